// Lesson video: decoding a 60-second 720p30 H.264 + AAC file as the player does (pictures
// scaled to fit a 320 x 200 view at scale 2, as BGRA; the sound as 16-bit stereo at
// 44.1 kHz), paired with Debian's ffmpeg doing the same work on the same file: its pictures
// scaled to the size the player made them, with the same scaler and into the same pixel
// format, its sound made the same, and both thrown away (decoding to nothing, ffmpeg would
// leave out the scaling, about a quarter of the work). Both take their decoding threads from
// the cores they may run on: one each, pinned to one core as scripts/bench runs them. The
// pair runs several times, the two in turns, and the median of every pair's ratio is
// printed at the end (aim: at most 1.1; ffmpeg also makes the file, and without it that
// measurement is skipped with a message); one 720p picture scaled to the view's pixels as
// the player scales it (aim: 2 ms); one full-screen frame of the lesson detail while its
// clip plays (aim: 8 ms).
#include "support/Peers.h"
#include "support/ScreenBench.h"

#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "shell/myNavigationController.h"

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/media/MovieDecoder.h"
#include "platform/ui/Animation.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace platform;

namespace {

constexpr int kViewWidth = 640, kViewHeight = 400;  // 320 x 200 points at scale 2
// A 720p picture fitted into the view, its shape kept.
constexpr int kPictureWidth = 640, kPictureHeight = 360;

bool haveFfmpeg() { return bench_support::programThere("ffmpeg"); }

// The 60-second test file (two seconds in a smoke run), made once per run with ffmpeg; empty
// when it cannot be made.
std::filesystem::path testMovie() {
    static std::filesystem::path made;
    static bool tried = false;
    if (tried) return made;
    tried = true;
    const auto folder = makeTemporaryFolder("tirra-bench-video");
    const auto path = folder / "lesson-720p.mp4";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440 -t " +
        std::string(bench_support::smokeRun() ? "2" : "60") +
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest '" +
        path.string() + "'";
    if (std::system(command.c_str()) == 0) made = path;
    return made;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kPairs = 7;
// One pair in a smoke run.
int pairsToRun() { return bench_support::smokeRun() ? 1 : kPairs; }

// Every pair's ratio, of every repetition.
std::vector<double>& allRatios() {
    static std::vector<double> ratios;
    return ratios;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds to decode the whole file as the player does: the consumer sleeps until the
// decoder says something changed, takes every picture and all the sound. `shown` is the
// last picture taken.
double decodeAsThePlayerDoes(const std::filesystem::path& movie, long& pictures, MovieFrame& shown) {
    const auto start = std::chrono::steady_clock::now();
    std::mutex mutex;
    std::condition_variable changed;
    long changes = 0;
    auto opened = MovieDecoder::open(movie.string(), kViewWidth, kViewHeight, [&] {
        {
            std::lock_guard lock(mutex);
            ++changes;
        }
        changed.notify_one();
    });
    MovieDecoder& decoder = *opened;
    MovieFrame frame;
    std::vector<std::int16_t> sound(4096 * MovieDecoder::kChannels);
    long seen = 0;
    while (decoder.state() != MovieDecoderState::Failed &&
           !(decoder.state() == MovieDecoderState::Ended && !decoder.hasQueuedFrame())) {
        if (decoder.takeFrameDueAt(1e12, frame)) ++pictures;
        while (decoder.readSound(sound.data(), 4096) > 0) {
        }
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return changes != seen; });
        seen = changes;
    }
    const double took = seconds(std::chrono::steady_clock::now() - start);
    shown = std::move(frame);
    return took;
}

// Seconds ffmpeg takes to decode the file as the player does, its results thrown away; -1
// when it fails. The player makes a picture smaller by averaging the area each pixel covers,
// as ffmpeg's scaler is told to here; the null output takes the pictures as they come and
// the sound as 16-bit samples.
double ffmpegDecode(const std::filesystem::path& movie, int width, int height) {
    const auto before = std::chrono::steady_clock::now();
    const std::string command = "ffmpeg -v error -i '" + movie.string() + "' -vf scale=" + std::to_string(width) +
                                ":" + std::to_string(height) + ":flags=area,format=bgra -ac " +
                                std::to_string(MovieDecoder::kChannels) + " -ar " +
                                std::to_string(MovieDecoder::kSampleRate) + " -f null -";
    if (std::system(command.c_str()) != 0) return -1;
    return seconds(std::chrono::steady_clock::now() - before);
}

void BM_DecodeLessonAgainstFfmpeg(benchmark::State& state) {
    if (!haveFfmpeg()) {
        state.SkipWithError("ffmpeg is not installed (scripts/setup --bench installs it): nothing to compare with");
        return;
    }
    const auto movie = testMovie();
    if (movie.empty()) {
        state.SkipWithError("ffmpeg could not make the 720p H.264 test file");
        return;
    }
    // One run of each is too few to tell: a busy moment of the machine lands on one of the
    // two. Pairs in turns, ours first and ffmpeg first, and the median of their ratios.
    std::vector<double> ratios;
    double ours = 0, theirs = 0;
    long pictures = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < pairsToRun(); ++pair) {
            double ourSeconds = 0, theirSeconds = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (pair % 2 == 0)) {
                    long taken = 0;
                    MovieFrame last;
                    ourSeconds = decodeAsThePlayerDoes(movie, taken, last);
                    pictures += taken;
                    if (last.width != kPictureWidth || last.height != kPictureHeight) {
                        state.SkipWithError("the player made its pictures at another size than the view's fit");
                        return;
                    }
                } else {
                    theirSeconds = ffmpegDecode(movie, kPictureWidth, kPictureHeight);
                    if (theirSeconds < 0) {
                        state.SkipWithError("ffmpeg could not decode the test file");
                        return;
                    }
                }
            }
            ours += ourSeconds;
            theirs += theirSeconds;
            ratios.push_back(ourSeconds / theirSeconds);
            std::printf("pair %d: player %.2f s, ffmpeg %.2f s, ratio %.3f\n", pair + 1, ourSeconds, theirSeconds,
                        ratios.back());
            std::fflush(stdout);
        }
    }
    state.counters["player_s"] = ours / pairsToRun();
    state.counters["ffmpeg_s"] = theirs / pairsToRun();
    state.counters["median_ratio"] = median(ratios);
    state.counters["pictures"] = double(pictures) / pairsToRun();
    allRatios().insert(allRatios().end(), ratios.begin(), ratios.end());
}
BENCHMARK(BM_DecodeLessonAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_Scale720pPictureToView(benchmark::State& state) {
    std::vector<std::uint8_t> planes[3] = {std::vector<std::uint8_t>(1280 * 720, 90),
                                          std::vector<std::uint8_t>(640 * 360, 120),
                                          std::vector<std::uint8_t>(640 * 360, 140)};
    const std::uint8_t* source[4] = {planes[0].data(), planes[1].data(), planes[2].data(), nullptr};
    const int sourceStrides[4] = {1280, 640, 640, 0};
    std::vector<std::uint8_t> pixels(std::size_t(kPictureWidth) * kPictureHeight * 4);
    std::uint8_t* target[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {kPictureWidth * 4, 0, 0, 0};
    // As the player makes a picture smaller: each pixel the average of the area it covers.
    SwsContext* scaler = sws_getContext(1280, 720, AV_PIX_FMT_YUV420P, kPictureWidth, kPictureHeight,
                                        AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        sws_scale(scaler, source, sourceStrides, 0, 720, target, targetStrides);
        benchmark::DoNotOptimize(pixels.data());
    }
    sws_freeContext(scaler);
}
BENCHMARK(BM_Scale720pPictureToView)->Unit(benchmark::kMillisecond);

void BM_PlayingLessonFrame(benchmark::State& state) {
    bench_support::ScreenBench app{"video", {"2001", "student", "11", "李明"}};
    auto detail = std::make_shared<MVTLessionMovieDetailViewController>();
    detail->setMovieId("6001");
    detail->setIsNewShow(true);
    app.window().setRootViewController(myNavigationController::withRoot(detail));
    RunLoop::main().runUntil(
        [&] {
            auto player = detail->player() ? detail->player()->moviePlayer() : nullptr;
            return player && player->picturesShown() > 0;
        },
        10);
    if (!detail->player() || !detail->player()->moviePlayer() || detail->player()->moviePlayer()->picturesShown() == 0)
        std::abort();
    RunLoop::main().runUntil([] { return animationsInFlight() == 0; }, 10);
    bench_support::timeWindowFrames(state, app.window(), bench_support::kScreenFrameMs);
    detail->player()->stopWhenBack();
}
BENCHMARK(BM_PlayingLessonFrame)->Unit(benchmark::kMillisecond);

void printMedian() {
    const auto& ratios = allRatios();
    if (ratios.empty()) return;
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("Lesson decoding, player / ffmpeg: median ratio %.3f of %zu pairs (%.2f-%.2f; aim: at most 1.1)\n",
                median(ratios), ratios.size(), *least, *most);
}

}  // namespace

int main(int argc, char** argv) { return bench_support::runBenchmarksThen(argc, argv, printMedian); }
