// Albums: a 4032 x 3024 camera JPEG decoded into a picture ready to show, beside djpeg
// decoding the same file (its time includes starting the process); the square crop's turn
// and cut of that picture at 30°; one photo-grid row filled from three cached thumbnails;
// full-screen frames (320 x 568 points at scale 2) of the photo grid and of the recent
// photos; a 12000 x 9000 photo decoded scaled down within bounded memory. The aims:
// decoding ≤ 1.3 × djpeg, the cut ≤ 0.25 s, the row ≤ 4 ms, a frame ≤ 8 ms, the large
// photo's peak memory ≤ 120 MB (whole, it would take 432 MB). The run ends with the two
// decoding times and their ratio (without djpeg, package libjpeg-turbo-progs, the peer is
// skipped with a message saying so) and the large photo's time, size and peak memory.
#include "support/Peers.h"
#include "support/PhotoWriters.h"
#include "support/ScreenBench.h"

#include "albums/AlbumCommon.h"
#include "albums/ImageCropperView.h"
#include "albums/MVTAlbumDetalsViewController.h"
#include "albums/MVTClassAlbumViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

using namespace platform;

namespace {

namespace fs = std::filesystem;
using BenchClock = std::chrono::steady_clock;

// A camera-sized photo: a sky, hills, a few hundred soft shapes and fine grain, so the
// JPEG carries detail as a real photo does (about as many bytes per pixel).
std::string cameraJpeg() {
    const double w = 4032, h = 3024;
    auto ctx = makeImageContext({w, h}, 1, true);
    ctx->fillRect({0, 0, w, h * 0.55}, Color::rgb255(120, 170, 225));
    ctx->fillRect({0, h * 0.55, w, h * 0.45}, Color::rgb255(70, 130, 60));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 600; ++i) {
        const double side = 20 + 260 * unit(rng);
        ctx->fillRect({unit(rng) * w, unit(rng) * h, side, side * (0.3 + unit(rng))},
                      Color::rgba(unit(rng), unit(rng), unit(rng), 0.35 + 0.5 * unit(rng)));
    }
    auto picture = ctx->image();
    // Grain: every pixel nudged, as a sensor's noise does.
    auto grainy = makeImageContext({w, h}, 1, true);
    grainy->drawImage(*picture, {0, 0, w, h});
    for (int y = 0; y < int(h); y += 3)
        for (int x = 0; x < int(w); x += 7)
            grainy->fillRect({double(x), double(y), 2, 1}, Color::rgba(unit(rng), unit(rng), unit(rng), 0.12));
    return grainy->image()->jpegData(0.9);
}

struct PhotoFile {
    fs::path folder = makeTemporaryFolder("tirra-bench-albums-photo");
    fs::path jpeg = folder / "camera.jpg";
    PhotoFile() { writeFileAtomically(jpeg, cameraJpeg()); }
    ~PhotoFile() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

PhotoFile& photo() {
    static PhotoFile file;
    return file;
}

std::map<std::string, double>& meanMs() {
    static std::map<std::string, double> m;
    return m;
}

void record(const std::string& what, BenchClock::duration spent, benchmark::IterationCount iterations) {
    if (iterations > 0) meanMs()[what] = std::chrono::duration<double, std::milli>(spent).count() / double(iterations);
}

using bench_support::runQuietly;

bool djpegThere() {
    static const bool there = bench_support::programThere("djpeg");
    return there;
}

void BM_DecodeCameraJpeg(benchmark::State& state) {
    const auto file = photo().jpeg;
    const auto start = BenchClock::now();
    for (auto _ : state) {
        auto picture = Image::imageWithContentsOfFile(file);
        if (!picture || picture->pixelWidth() != 4032) state.SkipWithError("the photo did not decode");
        benchmark::DoNotOptimize(picture);
    }
    record("ours", BenchClock::now() - start, state.iterations());
}
BENCHMARK(BM_DecodeCameraJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DjpegCameraJpeg(benchmark::State& state) {
    if (!djpegThere()) {
        state.SkipWithError("peer skipped: djpeg is not installed (libjpeg-turbo-progs)");
        return;
    }
    const std::string command = "djpeg -outfile /dev/null '" + photo().jpeg.string() + "'";
    const auto start = BenchClock::now();
    for (auto _ : state) {
        if (!runQuietly(command)) {
            state.SkipWithError("djpeg failed");
            return;
        }
    }
    record("djpeg", BenchClock::now() - start, state.iterations());
}
BENCHMARK(BM_DjpegCameraJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

struct HugePhoto {
    fs::path folder = makeTemporaryFolder("tirra-bench-albums-huge");
    fs::path jpeg = folder / "huge.jpg";
    bool written = false;
    HugePhoto() {
        testing_support::JpegSpec spec;
        spec.width = 12000;
        spec.height = 9000;
        spec.quality = 85;
        written = testing_support::writeJpeg(jpeg, spec, testing_support::quarters(12000, 9000));
    }
    ~HugePhoto() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

struct HugeFigures {
    int width = 0, height = 0;
    double peakMb = -1;
};
HugeFigures& hugeFigures() {
    static HugeFigures figures;
    return figures;
}

void BM_DecodeHugePhotoScaledDown(benchmark::State& state) {
    static HugePhoto huge;
    if (!huge.written) {
        state.SkipWithError("the 12000 x 9000 photo could not be written");
        return;
    }
    long long peak = 0;
    const auto start = BenchClock::now();
    for (auto _ : state) {
        ImageRef picture;
        peak = std::max(peak, testing_support::peakMemoryDuring([&] { picture = Image::imageWithContentsOfFile(huge.jpeg); }));
        if (!picture) {
            state.SkipWithError("the large photo did not decode");
            return;
        }
        hugeFigures().width = picture->pixelWidth();
        hugeFigures().height = picture->pixelHeight();
    }
    record("huge", BenchClock::now() - start, state.iterations());
    hugeFigures().peakMb = peak < 0 ? -1 : double(peak) / (1024 * 1024);
    state.counters["peak_MB"] = hugeFigures().peakMb;
}
BENCHMARK(BM_DecodeHugePhotoScaledDown)->Unit(benchmark::kMillisecond)->UseRealTime();

// A phone's HEIF photo near the bound: a grid of 72 tiles, 4608 x 4096 (18.9 Mpixel),
// decoded and scaled down to fit 4096 x 4096. (The suite bounds its work in decodes of a
// megapixel; its time is measured here.)
void BM_DecodeHeifGridNearTheBound(benchmark::State& state) {
    const fs::path folder = makeTemporaryFolder("tirra-bench-albums-heif");
    const fs::path tileFile = folder / "tile.heic";
    std::string grid;
    if (testing_support::writeHeic(tileFile, 512, 512, testing_support::quarters(512, 512))) {
        std::ifstream in(tileFile, std::ios::binary);
        const std::string tile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        grid = testing_support::heifGrid(tile, 8, 9, 4608, 4096, 4608, 4096);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (grid.empty()) {
        state.SkipWithError("the HEIC tile could not be written");
        return;
    }
    for (auto _ : state) {
        auto picture = Image::imageWithData(grid);
        if (!picture) state.SkipWithError("the grid did not decode");
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_DecodeHeifGridNearTheBound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnAndCutAt30Degrees(benchmark::State& state) {
    auto picture = Image::imageWithContentsOfFile(photo().jpeg);
    auto cropper = std::make_shared<ImageCropperView>(Rect(0, 154, 320, 320));
    cropper->setImage(picture);
    cropper->imageView()->setTransform(AffineTransform::rotation(M_PI / 6));
    for (auto _ : state) {
        cropper->finishCropping();
        if (!cropper->cropImage()) state.SkipWithError("the cut gave no picture");
        benchmark::DoNotOptimize(cropper->cropImage());
    }
}
BENCHMARK(BM_TurnAndCutAt30Degrees)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sample service with its albums, a home of its own and 王老师 signed in.
class AlbumBench {
public:
    Window& window() { return app_.window(); }
    template <class Screen>
    void show(std::shared_ptr<Screen> screen) {
        app_.window().setRootViewController(myNavigationController::withRoot(screen));
    }
    // Turns the run loop until the condition holds and every picture came.
    static void settle(const std::function<bool()>& condition) {
        RunLoop::main().runUntil(condition, 10);
        BackgroundQueue::shared().waitIdle();
        RunLoop::main().runUntil([] { return animationsInFlight() == 0; }, 10);
        RunLoop::main().runUntil([] { return false; }, 0.2);
    }

private:
    bench_support::ScreenBench app_{"albums", {"1001", "teacher", "11,12", "王老师"}};
};

void BM_GridRowFromCachedThumbnails(benchmark::State& state) {
    AlbumBench bench;
    // Three thumbnails of 240 x 180 points in their cache files, as the grid left them.
    std::vector<AlbumPhoto> photos;
    for (int i = 0; i < 3; ++i) {
        const std::string id = std::to_string(990001 + i);
        auto ctx = makeImageContext({240, 180}, 1, true);
        ctx->fillRect({0, 0, 240, 180}, Color::rgb255(40 * i, 120, 200));
        ctx->fillRect({30, 40, 120, 80}, Color::rgb255(230, 180, 60));
        writeFileAtomically(albums::thumbnailFile(id), ctx->image()->jpegData(0.8));
        photos.push_back(
            AlbumPhoto::fromJson({{"id", 880001 + i}, {"resourceId", id}, {"resourceModuleId", std::to_string(995001 + i)}}));
    }
    auto cell = MVTAlbumDetailsCell::make();
    for (auto _ : state) {
        cell->reloadDataWith(photos, std::vector<bool>(photos.size(), false));
        benchmark::DoNotOptimize(cell.get());
    }
}
BENCHMARK(BM_GridRowFromCachedThumbnails)->Unit(benchmark::kMillisecond);

void BM_PhotoGridFrame(benchmark::State& state) {
    AlbumBench bench;
    auto grid = std::make_shared<MVTAlbumDetalsViewController>();
    grid->setAlbumId("502");
    grid->setNameStr("春游");
    grid->setIsmanagerStr("1");
    grid->setAlbum(Album::fromJson(Json{{"id", "502"}, {"name", "春游"}}));
    bench.show(grid);
    AlbumBench::settle([&] { return grid->picDataArr().size() == 15; });
    bench_support::timeWindowFrames(state, bench.window());
}
BENCHMARK(BM_PhotoGridFrame)->Unit(benchmark::kMillisecond);

void BM_RecentPhotosFrame(benchmark::State& state) {
    AlbumBench bench;
    auto album = std::make_shared<MVTClassAlbumViewController>();
    bench.show(album);
    AlbumBench::settle([&] { return album->picDataArr().size() == 15; });
    bench_support::timeWindowFrames(state, bench.window());
}
BENCHMARK(BM_RecentPhotosFrame)->Unit(benchmark::kMillisecond);

void printComparison() {
    auto& m = meanMs();
    if (m.count("huge")) {
        const auto& huge = hugeFigures();
        std::printf("\n12000 x 9000 JPEG, decoded scaled down to %d x %d in %.0f ms; peak memory %s\n", huge.width,
                    huge.height, m["huge"],
                    huge.peakMb < 0 ? "not readable here"
                                    : (std::to_string(int(std::lround(huge.peakMb))) + " MB above before (whole: 432 MB)").c_str());
    }
    if (!m.count("ours")) return;
    std::printf("\n4032 x 3024 JPEG, mean wall time per decode:\n");
    if (m.count("djpeg"))
        std::printf("  ours %.2f ms, djpeg %.2f ms (process start included), ours/djpeg %.2f\n", m["ours"], m["djpeg"],
                    m["ours"] / m["djpeg"]);
    else
        std::printf("  ours %.2f ms, djpeg not measured%s\n", m["ours"],
                    djpegThere() ? "" : " (not installed: libjpeg-turbo-progs)");
}

}  // namespace

int main(int argc, char** argv) { return bench_support::runBenchmarksThen(argc, argv, printComparison); }
