// The file viewer opening a downloaded photo: a phone's of 12 million pixels (4000 x 3000,
// grain in every pixel so that it costs what a camera's does), and beside it the same road
// with a JPEG of 64 x 32 pixels. Timed: the longest turn of the main thread (its tasks, the
// layout and the full-screen frame it draws, as the window host draws one each turn) from
// the viewer's opening until the photo has been drawn on the screen and ten frames after.
// The aim: no turn over 100 ms, a pause a person notices as a screen held still (decoded,
// or scaled to the screen, on the main thread it took 390 ms and more).
#include "support/PhotoWriters.h"
#include "support/ScreenBench.h"

#include "files/MVTDownLoadViewController.h"
#include "files/MVTShowFileViewController.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

using namespace platform;

namespace {

namespace fs = std::filesystem;
using BenchClock = std::chrono::steady_clock;

const bench_support::BenchUser kTeacher{"1001", "teacher", "11,12", "王老师"};

// A photo of the test picture's four colours, grain in every pixel.
bool writePhoto(const fs::path& path, int width, int height) {
    const auto quarters = testing_support::quarters(width, height);
    return testing_support::writeJpeg(path, {.width = width, .height = height, .quality = 92}, [&](int x, int y) {
        const uint32_t grain = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 27;
        const uint32_t rgb = quarters(x, y);
        auto channel = [&](int shift) {
            const int value = int((rgb >> shift) & 0xff) + (int(grain) - 16);
            return uint32_t(std::clamp(value, 0, 255)) << shift;
        };
        return channel(16) | channel(8) | channel(0);
    });
}

bool pictureShown(const MVTShowFileViewController& viewer) {
    auto web = viewer.fileViewDemo();
    if (!web || web->isLoading()) return false;
    for (const auto& view : web->scrollView()->subviews())
        if (auto picture = std::dynamic_pointer_cast<ImageView>(view); picture && picture->image()) return true;
    return false;
}

// Opens the photo in the viewer, from the screen under it as the libraries open it, and
// answers the longest main-thread turn until it shows and ten frames after (ms; negative
// when it never showed).
double openAndTime(Window& window, const std::shared_ptr<ViewViewController>& under, const fs::path& photo,
                   ImageGraphicsContext& frame) {
    double longest = 0;
    auto timed = [&](const std::function<void()>& turn) {
        const auto from = BenchClock::now();
        turn();
        Renderer::renderInto(frame, window);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(BenchClock::now() - from).count());
    };
    timed([&] { MVTShowFileViewController::openFile(*under, photo.string(), photo.filename().string(), [](auto) {}); });
    std::shared_ptr<MVTShowFileViewController> viewer;
    const auto giveUp = BenchClock::now() + std::chrono::seconds(20);
    while (BenchClock::now() < giveUp) {
        viewer = std::dynamic_pointer_cast<MVTShowFileViewController>(under->navigationController()->topViewController());
        if (viewer && pictureShown(*viewer)) break;
        timed([] { RunLoop::main().runOnce(0.004); });
    }
    if (!viewer || !pictureShown(*viewer)) return -1;
    for (int i = 0; i < 10; ++i) timed([] { RunLoop::main().runOnce(0.004); });
    under->navigationController()->popViewController(false);
    RunLoop::main().runUntil([] { return animationsInFlight() == 0; }, 10);
    BackgroundQueue::shared().waitIdle();
    return longest;
}

void timeOpening(benchmark::State& state, int width, int height, bool bounded) {
    if (bounded) bench_support::reportBound(state, bench_support::kNoticedPauseMs);
    bench_support::ScreenBench app("file-viewer", kTeacher);
    const fs::path downloads = MVTDownLoadViewController::downloadsFolder("1001");
    fs::create_directories(downloads);
    const fs::path photo = downloads / "993^运动会合影.jpg";
    if (!writePhoto(photo, width, height)) {
        state.SkipWithError("the photo could not be written");
        return;
    }
    auto under = std::make_shared<ViewViewController>();
    app.window().setRootViewController(myNavigationController::withRoot(under));
    RunLoop::main().runUntil([] { return false; }, 0.1);
    Screen& main = Screen::mainScreen();
    auto frame = makeImageContext(main.bounds().size, main.scale(), true);
    for (auto _ : state) {
        const double longest = openAndTime(app.window(), under, photo, *frame);
        if (longest < 0) {
            state.SkipWithError("the photo did not show");
            return;
        }
        state.SetIterationTime(longest / 1000);
    }
}

void BM_ViewerOpensA12MegapixelPhotoLongestTurn(benchmark::State& state) { timeOpening(state, 4000, 3000, true); }
BENCHMARK(BM_ViewerOpensA12MegapixelPhotoLongestTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ViewerOpensA64PixelPhotoLongestTurn(benchmark::State& state) { timeOpening(state, 64, 32, false); }
BENCHMARK(BM_ViewerOpensA64PixelPhotoLongestTurn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
