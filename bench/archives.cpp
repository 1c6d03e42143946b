// Archives and the file screens. Timed: unpacking a zip of 400 files, about 100 MB (half
// text-like and deflated well, half like photos and hardly at all), by our confined writer
// beside `unzip -qo`, and a stored RAR 5 of the same files beside `bsdtar -xf`, each pair
// taken in the same iteration in turn (the peer's time includes starting its process);
// one full-screen frame (320 x 568 points at scale 2) of the class file list on the sample
// service's files and of the viewer's grid of those 400 files. The aims: zip ≤ 1.0 × unzip,
// RAR ≤ 1.2 × bsdtar, a frame ≤ 8 ms. The run ends with the median times and their ratios;
// without unzip or bsdtar (packages unzip, libarchive-tools) that peer is skipped with a
// message saying so. The archives are made at the start in a temporary folder.
#include "support/Peers.h"
#include "support/RarWriter.h"
#include "support/ScreenBench.h"
#include "support/ZipWriter.h"

#include "files/MVTDownLoadViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTShowFileViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/ScrollView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace platform;

namespace {

namespace fs = std::filesystem;
using BenchClock = std::chrono::steady_clock;

constexpr int kEntries = 400;
constexpr std::size_t kEntrySize = 256000;
const bench_support::BenchUser kTeacher{"1001", "teacher", "11,12", "王老师"};

// Deterministic bytes: a small linear congruential generator.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

std::string entryName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, i % 2 ? "照片%03d.jpg" : "资料%03d.txt", i);
    return name;
}

std::string entryData(int i) {
    Lcg rng{static_cast<std::uint64_t>(i) * 7919 + 1};
    std::string data(kEntrySize, '\0');
    std::size_t at = 0;
    if (i % 2) {
        for (; at < kEntrySize; ++at) data[at] = static_cast<char>(rng.next() & 0xff);
        return data;
    }
    const char* subjects[] = {"语文", "数学", "英语", "物理", "化学", "生物"};
    char line[96];
    while (at < kEntrySize) {
        const std::uint32_t r = rng.next();
        const int length = std::snprintf(line, sizeof line, "学生%04u %s 成绩 %u 分 第%u次测验\n", r % 2000,
                                         subjects[r % 6], 60 + r % 41, 1 + (r >> 8) % 12);
        for (int k = 0; k < length && at < kEntrySize; ++k) data[at++] = line[k];
    }
    return data;
}

struct Fixtures {
    bench_support::ScratchFolder scratch{"tirra-bench-archives"};
    fs::path folder = scratch.path;
    fs::path zip = folder / "资料.zip";
    fs::path rar = folder / "资料.rar";
    bool ready = false;
    Fixtures() {
        std::vector<testing_support::ZipEntry> zipEntries;
        std::vector<testing_support::RarEntry> rarEntries;
        for (int i = 0; i < kEntries; ++i) {
            testing_support::ZipEntry z;
            z.name = entryName(i);
            z.data = entryData(i);
            z.utf8Flag = true;
            // Made on a unix system: unzip takes the names as they are stored (from an
            // archive made on MS-DOS it would turn them to code page 437 first).
            z.unixMode = 0100644;
            testing_support::RarEntry r;
            r.name = z.name;
            r.data = z.data;
            zipEntries.push_back(std::move(z));
            rarEntries.push_back(std::move(r));
        }
        ready = testing_support::writeZipArchive(zip, zipEntries) &&
                writeFileAtomically(rar, testing_support::rar5Archive(rarEntries));
    }
};

Fixtures& fixtures() {
    static Fixtures made;
    return made;
}

using bench_support::programThere;
using bench_support::runQuietly;

std::string quoted(const fs::path& path) {
    std::string text(1, '\'');
    text.append(path.string());
    text.push_back('\'');
    return text;
}

// Milliseconds of every timed unpacking, by who did it.
std::map<std::string, std::vector<double>>& samples() {
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// Why a peer was not timed, by archive kind.
std::map<std::string, std::string>& skipped() {
    static std::map<std::string, std::string> why;
    return why;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One pair per iteration, the order turned each time so that neither always runs on a
// warmer cache. The benchmark's own time is ours; the peer's median goes in a counter.
void compare(benchmark::State& state, bool zip, const std::string& peer, const std::string& peerPackage,
             const std::string& peerCommand) {
    Fixtures& files = fixtures();
    if (!files.ready) {
        state.SkipWithError("the archives could not be made");
        return;
    }
    const bool peerThere = programThere(peer);
    if (!peerThere) skipped()[zip ? "zip" : "rar"] = peer + " is not installed (package " + peerPackage + ")";
    const std::string ours = zip ? "zip ours" : "rar ours", theirs = zip ? "zip " + peer : "rar " + peer;
    const fs::path out = files.folder / "out";
    const fs::path peerOut = files.folder / "peer-out";
    int turn = 0;
    for (auto _ : state) {
        auto timeOurs = [&] {
            const auto start = BenchClock::now();
            const ArchiveOutcome outcome =
                zip ? extractZipArchive(files.zip, out) : extractRarArchive(files.rar, out);
            const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
            if (outcome.status != ArchiveStatus::Extracted || outcome.files != kEntries) return -1.0;
            return ms;
        };
        auto timePeer = [&] {
            fs::create_directories(peerOut);
            const auto start = BenchClock::now();
            const bool ok = runQuietly(peerCommand + " " + quoted(peerOut));
            const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
            return ok ? ms : -1.0;
        };
        double mine = 0, other = 0;
        if (turn++ % 2 == 0 || !peerThere) {
            mine = timeOurs();
            if (peerThere) other = timePeer();
        } else {
            other = timePeer();
            mine = timeOurs();
        }
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::remove_all(peerOut, ec);
        if (mine < 0 || other < 0) {
            state.SkipWithError(mine < 0 ? "our unpacking failed" : (peer + " failed").c_str());
            return;
        }
        state.SetIterationTime(mine / 1000);
        samples()[ours].push_back(mine);
        if (peerThere) samples()[theirs].push_back(other);
    }
    if (peerThere && !samples()[theirs].empty()) state.counters[peer + "_ms"] = median(samples()[theirs]);
}

void BM_UnpackZipBesideUnzip(benchmark::State& state) {
    // In a locale the machine lacks (a LANG never generated), unzip cannot turn the stored
    // UTF-8 names into file names and fails: it runs in the one UTF-8 locale every system has.
    compare(state, true, "unzip", "unzip", "LC_ALL=C.UTF-8 unzip -qo " + quoted(fixtures().zip) + " -d");
}
BENCHMARK(BM_UnpackZipBesideUnzip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void BM_UnpackStoredRar5BesideBsdtar(benchmark::State& state) {
    compare(state, false, "bsdtar", "libarchive-tools", "bsdtar -xf " + quoted(fixtures().rar) + " -C");
}
BENCHMARK(BM_UnpackStoredRar5BesideBsdtar)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

void BM_ClassFileListFrame(benchmark::State& state) {
    bench_support::ScreenBench app("archives-list", kTeacher);
    auto list = std::make_shared<MVTFilesManagersViewController>();
    app.window().setRootViewController(myNavigationController::withRoot(list));
    if (!RunLoop::main().runUntil([&] { return list->allDataArray().size() >= 15 && !list->refreshing(); })) {
        state.SkipWithError("the class files did not load");
        return;
    }
    list->mytableview()->layoutIfNeeded();
    bench_support::timeWindowFrames(state, app.window());
}
BENCHMARK(BM_ClassFileListFrame)->Unit(benchmark::kMillisecond);

void BM_ArchiveGridOf400Frame(benchmark::State& state) {
    if (!fixtures().ready) {
        state.SkipWithError("the archives could not be made");
        return;
    }
    bench_support::ScreenBench app("archives-grid", kTeacher);
    const fs::path downloads = MVTDownLoadViewController::downloadsFolder("1001");
    fs::create_directories(downloads);
    const fs::path zip = downloads / "9001^资料.zip";
    fs::copy_file(fixtures().zip, zip);
    auto root = std::make_shared<ViewViewController>();
    auto stack = myNavigationController::withRoot(root);
    app.window().setRootViewController(stack);
    auto viewer = std::make_shared<MVTShowFileViewController>();
    viewer->setUnEncodingURL(zip.string());
    viewer->setFileNameStr("资料.zip");
    viewer->unZipClick();
    stack->pushViewController(viewer, false);
    if (!RunLoop::main().runUntil([&] { return viewer->fileShowView() && viewer->fileTemp().size() == kEntries; })) {
        state.SkipWithError("the grid did not show");
        return;
    }
    bench_support::timeWindowFrames(state, app.window());
}
BENCHMARK(BM_ArchiveGridOf400Frame)->Unit(benchmark::kMillisecond);

void printComparison() {
    auto& all = samples();
    auto line = [&](const char* what, const std::string& ours, const std::string& peer) {
        if (!all.count(ours)) return;
        const double mine = median(all[ours]);
        const std::string kind = ours.substr(0, 3);
        if (all.count(peer) && !all[peer].empty())
            std::printf("  %s: ours %.1f ms, %s %.1f ms, ours/peer %.2f (medians of %zu)\n", what, mine,
                        peer.substr(4).c_str(), median(all[peer]), mine / median(all[peer]), all[ours].size());
        else
            std::printf("  %s: ours %.1f ms, peer skipped: %s\n", what, mine,
                        skipped().count(kind) ? skipped()[kind].c_str() : "not measured");
    };
    std::printf("\n400 files, %.1f MB unpacked:\n", kEntries * double(kEntrySize) / 1e6);
    line("zip", "zip ours", "zip unzip");
    line("stored RAR 5", "rar ours", "rar bsdtar");
}

}  // namespace

int main(int argc, char** argv) { return bench_support::runBenchmarksThen(argc, argv, printComparison); }
