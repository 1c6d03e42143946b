// Long documents opened in the viewer's web view, as the class files' viewer opens them: a
// spreadsheet of 20,000 rows of 20 cells (400,000 shared strings; the page shows its first
// 2,000 rows) and a PDF of 6,000 pages. Both are read and laid out on a worker under the
// waiting overlay, while the main thread goes on turning: its tasks, layout and a frame of
// the window each turn.
//
// Each benchmark's time is one figure of an opening, from its start until the first rows
// or the first page are drawn:
//   *_LongestTurn  the longest single turn of the main thread, by the main thread's own
//                  processor time (what else the machine runs does not count): bound three
//                  frames
//   *_FrameMedian  the median time to draw a frame of the window meanwhile: bound half a
//                  list screen's frame
// with the whole opening's time beside it ("open_ms", no bound).

#include "support/Bounds.h"
#include "support/PdfWriter.h"
#include "support/SheetWriter.h"
#include "support/ThreadTime.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

using namespace platform;

namespace {

// The main thread held once while a long document opens: three frames.
constexpr double kOpeningTurnMs = 50;

struct Home {
    Home() {
        folder = makeTemporaryFolder("tirra-bench-documents");
        Paths::setHome(folder);
        Screen::mainScreen().reset();
    }
    ~Home() {
        BackgroundQueue::shared().waitIdle();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

struct Opening {
    double longestTurnMs = 0;
    double frameMedianMs = 0;
    double openMs = 0;
    bool shown = false;
};

// Loads `path` into a web view of a full-screen window and turns the main thread until
// `shown` holds of it (at most two minutes).
Opening open(const std::filesystem::path& path, const std::function<bool(WebView&)>& shown) {
    auto window = std::make_shared<Window>();
    window->setFrame(Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    auto web = std::make_shared<WebView>(Screen::mainScreen().bounds());
    window->addSubview(web);
    auto frame = makeImageContext(Screen::mainScreen().bounds().size, Screen::mainScreen().scale(), true);

    Opening opening;
    std::vector<double> frames;
    const auto started = std::chrono::steady_clock::now();
    auto turn = [&](const std::function<void()>& work) {
        const double from = testing_support::threadCpuSeconds();
        work();
        window->layoutIfNeeded();
        const double drawFrom = testing_support::threadCpuSeconds();
        Renderer::renderInto(*frame, *window);
        const double to = testing_support::threadCpuSeconds();
        frames.push_back((to - drawFrom) * 1e3);
        opening.longestTurnMs = std::max(opening.longestTurnMs, (to - from) * 1e3);
    };
    turn([&] { web->loadRequest(UrlRequest(WebView::fileUrlWithPath(path.string()))); });
    const auto giveUp = started + std::chrono::minutes(2);
    while (!(opening.shown = !web->isLoading() && shown(*web)) && std::chrono::steady_clock::now() < giveUp)
        turn([] { RunLoop::main().runOnce(0.016); });
    opening.openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::sort(frames.begin(), frames.end());
    opening.frameMedianMs = frames[frames.size() / 2];

    web->removeFromSuperview();
    window->setHidden(true);
    BackgroundQueue::shared().waitIdle();
    RunLoop::main().pump();
    return opening;
}

enum class Figure { LongestTurn, FrameMedian };

void timeOpenings(benchmark::State& state, Figure figure, const std::filesystem::path& path,
                  const std::function<bool(WebView&)>& shown) {
    bench_support::reportBound(state, figure == Figure::LongestTurn ? kOpeningTurnMs : bench_support::kListFrameMs / 2);
    double openMs = 0;
    for (auto _ : state) {
        const Opening opening = open(path, shown);
        if (!opening.shown) {
            state.SkipWithError("the document was not shown within two minutes");
            break;
        }
        state.SetIterationTime((figure == Figure::LongestTurn ? opening.longestTurnMs : opening.frameMedianMs) / 1e3);
        openMs = std::max(openMs, opening.openMs);
    }
    state.counters["open_ms"] = openMs;
}

void largeSheet(benchmark::State& state, Figure figure) {
    Home home;
    const auto path = home.folder / "grades.xlsx";
    if (!testing_support::writeSharedStringSheet(path, "成绩汇总", 20000, 20)) {
        state.SkipWithError("the spreadsheet could not be written");
        return;
    }
    timeOpenings(state, figure, path, [](WebView& web) { return !web.pageText().empty(); });
}

// The first page drawn: a page picture at the top of the PDF's pages.
bool firstPdfPageDrawn(WebView& web) {
    for (const auto& view : web.scrollView()->subviews()) {
        if (view->className() != "PdfPagesView") continue;
        for (const auto& page : view->subviews()) {
            auto picture = std::dynamic_pointer_cast<ImageView>(page);
            if (picture && picture->image() && page->frame().minY() <= 20) return true;
        }
    }
    return false;
}

void longPdf(benchmark::State& state, Figure figure) {
    Home home;
    const double width = 300, height = 400;
    const std::string pdf = testing_support::numberedRedAndBluePdf(6000, width, height);
    const auto path = home.folder / "handout.pdf";
    if (!writeFileAtomically(path, pdf)) {
        state.SkipWithError("the PDF could not be written");
        return;
    }
    timeOpenings(state, figure, path, firstPdfPageDrawn);
}

void BM_LargeSheetOpening_LongestTurn(benchmark::State& state) { largeSheet(state, Figure::LongestTurn); }
void BM_LargeSheetOpening_FrameMedian(benchmark::State& state) { largeSheet(state, Figure::FrameMedian); }
void BM_LongPdfOpening_LongestTurn(benchmark::State& state) { longPdf(state, Figure::LongestTurn); }
void BM_LongPdfOpening_FrameMedian(benchmark::State& state) { longPdf(state, Figure::FrameMedian); }

BENCHMARK(BM_LargeSheetOpening_LongestTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeSheetOpening_FrameMedian)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongPdfOpening_LongestTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongPdfOpening_FrameMedian)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
