// A class's notices under load. Timed: page 1 of the class's 15 notices asked again over
// loopback from the sample service, parsed and listed, with every card built twice as the
// list builds it (its height comes from a fully built card, then the card is built again
// to be shown: that list reuses no cells); one full-screen frame of the list; and 45 new
// thumbnails arriving, whose writes of the defaults file are counted. Aims: 10 ms, 8 ms,
// and one write for each batch of thumbnails that arrived together.
#include "support/ScreenBench.h"

#include "notices/MVTNotiCell.h"
#include "notices/NoticeShared.h"
#include "notices/NotiViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The real-time bound of a wait for the sample service's replies: only a run that fails
// waits this long, so it is set for a machine far slower than a quiet one.
constexpr double kArrivalBound = 60;

const bench_support::BenchUser kTeacher{"1001", "teacher", "11,12", "王老师"};

// The class 11 notice list alone in a window, its first page listed and every thumbnail
// of it fetched once (a page shown once has them in the defaults store).
class NoticeBench {
public:
    std::shared_ptr<NotiViewController> showList(benchmark::State& state) {
        list_ = NotiViewController::initWithClassDic(NoticeClass::named("11", "三年级一班"));
        app_.window().setRootViewController(myNavigationController::withRoot(list_));
        const auto listed = [&] { return list_->myArray().size() >= 15 && !list_->isloading(); };
        if (!RunLoop::main().runUntil(listed, kArrivalBound)) {
            state.SkipWithError("the notices did not load");
            return nullptr;
        }
        // The cards are kept until their thumbnails show: a thumbnail is decoded for the
        // view that asked for it and kept decoded for later cards only once that view shows
        // it, so cards built and dropped at once would never see one.
        std::vector<std::shared_ptr<MVTNotiCell>> cards;
        for (int row = 0; row < 15; ++row) cards.push_back(list_->buildCell(row));
        if (!RunLoop::main().runUntil([&] { return allThumbnailsShown(cards); }, kArrivalBound)) {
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
        RunLoop::main().runUntil([&] { return !list->isloading(); }, kArrivalBound);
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
// fetch them; counts how often the defaults file was written for them. How many arrive in
// one turn of the main loop depends on the machine's load (under a heavy one each comes in a
// turn of its own), so the count alone proves nothing: what must hold at any speed is that a
// thumbnail is never written as it arrives, and that one write takes every thumbnail that
// arrived before it ran. Thumbnails that arrived with no write between them are a batch; the
// writes are then exactly the batches.
void BM_NoticeThumbnailsStored(benchmark::State& state) {
    bench_support::ScreenBench app("notice-thumbnails", kTeacher);
    const std::string png = Image::imageWithColor(Color::rgb255(40, 120, 200), {240, 240})->pngData();
    app.service().route("GET", "resource/view/img_thumb/91%@", [png](const sample_service::RecordedRequest&) {
        return sample_service::Reply::text(png, "image/png");
    });
    // The defaults store lives as long as the process, over every run of this benchmark: the
    // ids go on from the last run's, so that each thumbnail is one it has never seen.
    static long long nextId = 9100000;
    int writes = 0;
    int batches = 0;
    int arrived = 0;
    for (auto _ : state) {
        const int before = notices::thumbnailWrites();
        std::vector<std::string> ids;
        for (int i = 0; i < 45; ++i) ids.push_back(std::to_string(nextId++));
        // The writes done when each thumbnail arrived, and whether its bytes were written already.
        std::set<int> writesSeen;
        bool writtenAsItArrived = false;
        int waiting = 45;
        for (const std::string& id : ids)
            notices::loadThumbnail(id, false, [&, id](const std::string&) {
                writesSeen.insert(notices::thumbnailWrites());
                writtenAsItArrived = writtenAsItArrived || UserDefaults::standard().hasKey(id);
                --waiting;
            });
        const auto allWritten = [&] {
            if (waiting > 0) return false;
            for (const std::string& id : ids)
                if (!UserDefaults::standard().hasKey(id)) return false;
            return true;
        };
        if (!RunLoop::main().runUntil(allWritten, kArrivalBound)) {
            state.SkipWithError("the thumbnails did not arrive, or were not written");
            return;
        }
        if (writtenAsItArrived) {
            state.SkipWithError("a thumbnail rewrote the defaults file as it arrived");
            return;
        }
        const int written = notices::thumbnailWrites() - before;
        if (written > int(writesSeen.size())) {
            state.SkipWithError("the thumbnails that arrived together were written one by one");
            return;
        }
        writes += written;
        batches += int(writesSeen.size());
        arrived += 45;
    }
    const double runs = double(arrived) / 45;
    state.counters["writes_per_45"] = runs > 0 ? writes / runs : 0;
    state.counters["batches_per_45"] = runs > 0 ? batches / runs : 0;
}
BENCHMARK(BM_NoticeThumbnailsStored)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
