// Rendering a full screen (320 x 568 points at scale 2) that shows a navigation bar and a
// 20-row table of two labels each: time per frame. And a text of any length (8 MB in a
// label, 8 MB of post markup, one 100 KB word with no place to wrap) laid out and drawn on
// its first screen, then drawn again as a later frame.
#include "support/Bounds.h"

#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>

using namespace platform;

namespace {

class Rows : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView&, int) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText("第" + std::to_string(path.row + 1) + "条班级动态 Class post");
        cell->detailTextLabel()->setText("三年级二班 · 王老师");
        return cell;
    }
};

void BM_RenderScreenWithTable(benchmark::State& state) {
    bench_support::reportBound(state, bench_support::kListFrameMs);
    auto window = std::make_shared<Window>();
    window->setFrame(Screen::mainScreen().bounds());
    auto screen = std::make_shared<ViewController>();
    auto nav = std::make_shared<NavigationController>();
    nav->initWithRootViewController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect{0, 64, 320, 504});
    table->setRowHeight(25);  // 20 rows fill the screen
    table->setDataSource(rows);
    screen->view()->addSubview(table);
    // The window's frame loop: one picture drawn over on every frame.
    Screen& main = Screen::mainScreen();
    auto frame = makeImageContext(main.bounds().size, main.scale(), true);
    Renderer::renderInto(*frame, *window);  // warm the font caches
    for (auto _ : state) {
        Renderer::renderInto(*frame, *window);
        benchmark::DoNotOptimize(frame->pixels());
    }
}
BENCHMARK(BM_RenderScreenWithTable)->Unit(benchmark::kMillisecond);

enum class HugeText { Label, Markup, OneWordLabel };

// The text of that kind: 8 MB of sentences, or one 100 KB word.
std::string hugeText(HugeText kind) {
    if (kind == HugeText::OneWordLabel) return std::string(100 * 1000, 'w');
    const std::string line = "第一段作业说明：阅读课文并回答问题。Read the text and answer. ";
    const std::size_t times = (8u << 20) / line.size() + 1;
    std::string text(times * line.size(), ' ');
    for (std::size_t i = 0; i < times; ++i) std::copy(line.begin(), line.end(), text.begin() + std::ptrdiff_t(i * line.size()));
    return text;
}

// The view of that text at the width of a post, laid out to its whole height, in a screen.
std::shared_ptr<View> hugeTextScreen(HugeText kind, const std::string& text) {
    auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
    if (kind == HugeText::Markup) {
        auto view = std::make_shared<HtmlTextView>(Rect(10, 0, 300, 40));
        view->setHtml(text, HtmlTextOptions{});
        view->setFrame({10, 0, 300, view->contentHeightForWidth(300)});
        root->addSubview(view);
    } else {
        auto label = std::make_shared<Label>(Rect(10, 0, 300, 40));
        label->setNumberOfLines(0);
        label->setFont(Font::systemFontOfSize(15));
        label->setText(text);
        label->setFrame({10, 0, 300, label->sizeThatFits({300, 1e9}).height});
        root->addSubview(label);
    }
    return root;
}

void BM_HugeTextFirstScreen(benchmark::State& state) {
    bench_support::reportBound(state, bench_support::kTextFirstScreenMs);
    const auto kind = HugeText(state.range(0));
    const std::string text = hugeText(kind);
    for (auto _ : state) {
        TextMeasure::clearCache();  // laid out for real, as a text never seen before
        auto root = hugeTextScreen(kind, text);
        benchmark::DoNotOptimize(Renderer::render(*root, {320, 568}, 1));
    }
}
BENCHMARK(BM_HugeTextFirstScreen)->Arg(int(HugeText::Label))->Arg(int(HugeText::Markup))->Arg(int(HugeText::OneWordLabel))
    ->Unit(benchmark::kMillisecond);

void BM_HugeTextLaterFrame(benchmark::State& state) {
    bench_support::reportBound(state, bench_support::kScreenFrameMs * 2);
    const auto kind = HugeText(state.range(0));
    auto root = hugeTextScreen(kind, hugeText(kind));
    Renderer::render(*root, {320, 568}, 1);
    for (auto _ : state) benchmark::DoNotOptimize(Renderer::render(*root, {320, 568}, 1));
}
BENCHMARK(BM_HugeTextLaterFrame)->Arg(int(HugeText::Label))->Arg(int(HugeText::Markup))->Arg(int(HugeText::OneWordLabel))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
