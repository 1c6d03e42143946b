// A class's notices under load. Timed: page 1 of the class's 15 notices asked again over
// loopback from the sample service, parsed and listed, with every card built twice as the
// list builds it (its height comes from a fully built card, then the card is built again
// to be shown: that list reuses no cells); one full-screen frame of the list; and 45 new
// thumbnails arriving, whose writes of the defaults file are counted. Aims: 10 ms, 8 ms,
// and far fewer than 45 writes.
#include "support/ScreenBench.h"

#include "notices/MVTNotiCell.h"
#include "notices/NoticeShared.h"
#include "notices/NotiViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace platform;

namespace {

const bench_support::BenchUser kTeacher{"1001", "teacher", "11,12", "王老师"};

// The class 11 notice list alone in a window, its first page listed and every thumbnail
// of it fetched once (a page shown once has them in the defaults store).
class NoticeBench {
public:
    std::shared_ptr<NotiViewController> showList(benchmark::State& state) {
        list_ = NotiViewController::initWithClassDic(NoticeClass::named("11", "三年级一班"));
        app_.window().setRootViewController(myNavigationController::withRoot(list_));
        if (!RunLoop::main().runUntil([&] { return list_->myArray().size() >= 15 && !list_->isloading(); }, 10)) {
            state.SkipWithError("the notices did not load");
            return nullptr;
        }
        // The cards are kept until their thumbnails show: a thumbnail is decoded for the
        // view that asked for it and kept decoded for later cards only once that view shows
        // it, so cards built and dropped at once would never see one.
        std::vector<std::shared_ptr<MVTNotiCell>> cards;
        for (int row = 0; row < 15; ++row) cards.push_back(list_->buildCell(row));
        if (!RunLoop::main().runUntil([&] { return allThumbnailsShown(cards); }, 10)) {
            state.SkipWithError("the thumbnails did not arrive");
            return nullptr;
        }
        // A card built now shows them at once.
        if (!allThumbnailsShown({list_->buildCell(0)})) {
            state.SkipWithError("a new card does not show the thumbnails kept");
            return nullptr;
        }
        list_->mytableview()->layoutIfNeeded();
        return list_;
    }
    Window& window() { return app_.window(); }

private:
    static bool allThumbnailsShown(const std::vector<std::shared_ptr<MVTNotiCell>>& cards) {
        for (const auto& card : cards)
            for (const auto& thumbnail : card->thumbnails())
                if (!thumbnail->image()) return false;
        return true;
    }

    bench_support::ScreenBench app_{"notices", kTeacher};
    std::shared_ptr<NotiViewController> list_;
};

void BM_NoticePageLoadedAndBuiltTwice(benchmark::State& state) {
    bench_support::reportBound(state, bench_support::kFirstScreenMs);
    NoticeBench bench;
    auto list = bench.showList(state);
    if (!list) return;
    for (auto _ : state) {
        list->reloadTableViewDataSource();
        RunLoop::main().runUntil([&] { return !list->isloading(); }, 10);
        for (int row = 0; row < 15; ++row) {
            benchmark::DoNotOptimize(list->buildCell(row)->frame().height());
            benchmark::DoNotOptimize(list->buildCell(row));
        }
    }
}
BENCHMARK(BM_NoticePageLoadedAndBuiltTwice)->Unit(benchmark::kMillisecond);

void BM_NoticeListFrame(benchmark::State& state) {
    NoticeBench bench;
    if (!bench.showList(state)) return;
    bench_support::timeWindowFrames(state, bench.window());
}
BENCHMARK(BM_NoticeListFrame)->Unit(benchmark::kMillisecond);

// 45 thumbnails the store has never seen, fetched at once as three pages of cards would
// fetch them; counts how often the defaults file was written for them.
void BM_NoticeThumbnailsStored(benchmark::State& state) {
    bench_support::ScreenBench app("notice-thumbnails", kTeacher);
    const std::string png = Image::imageWithColor(Color::rgb255(40, 120, 200), {240, 240})->pngData();
    app.service().route("GET", "resource/view/img_thumb/91%@", [png](const sample_service::RecordedRequest&) {
        return sample_service::Reply::text(png, "image/png");
    });
    long long nextId = 9100000;
    int writes = 0;
    int arrived = 0;
    for (auto _ : state) {
        const int before = notices::thumbnailWrites();
        int waiting = 45;
        for (int i = 0; i < 45; ++i)
            notices::loadThumbnail(std::to_string(nextId++), false, [&](const std::string&) { --waiting; });
        if (!RunLoop::main().runUntil([&] { return waiting == 0; }, 10)) {
            state.SkipWithError("the thumbnails did not arrive");
            return;
        }
        RunLoop::main().pump();
        writes += notices::thumbnailWrites() - before;
        arrived += 45;
    }
    const double runs = double(arrived) / 45;
    state.counters["writes_per_45"] = runs > 0 ? writes / runs : 0;
    if (runs > 0 && writes / runs >= 45) state.SkipWithError("every thumbnail rewrote the defaults file");
}
BENCHMARK(BM_NoticeThumbnailsStored)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
