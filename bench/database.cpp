// The local database under the loads the screens put on it: a feed refresh stores a page of
// 15 posts and reads the first page back; the chat stores 10,000 messages as one page (one
// transaction, one prepared insert; the aim is 0.5 s) and reads a whole conversation. And a
// read on the main thread while another program holds the file's lock: the main thread
// waits a moment, not the seconds a worker waits.

#include "core/MVTtirraDataBase.h"
#include "support/Bounds.h"
#include "support/OtherProgramsLock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::json;

namespace {

// Also the divisor that spreads the messages over friends: 10000 / 200 gives 50 of them, so it
// must stay a multiple of kConversation for the conversations to come out equal.
constexpr int kMessages = 10000;
constexpr int kConversation = 200;  // messages per friend
const std::string kUser = "1001";

// A fresh home folder for this program, removed at exit.
struct BenchHome {
    BenchHome() : path(platform::makeTemporaryFolder("tirra-bench-db")) {
        setenv("TIRRA_QUIET", "1", 1);
        platform::Paths::setHome(path);
    }
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the program.
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
// The folder is made on the first call and shared by all benchmarks after it, so rows stored by
// one are still there for the next. Each benchmark calls this before it touches the database,
// because the constructor is what points Paths at the temporary folder.
BenchHome& home() {
    static BenchHome instance;
    return instance;
}

// Posts differ only in their id; the caller must pass a new one for each post it wants stored as a
// separate row.
Json post(long long id) {
    return {{"id", id},
            {"uid", "12"},
            {"name", "张老师"},
            {"role", "teacher"},
            {"className", "三年级二班"},
            {"dateline", "1700000000"},
            {"perm", "0"},
            {"type", "1"},
            {"title", ""},
            {"content", "今天的作业是第三课的练习, it's due tomorrow. 今天的作业是第三课的练习。"},
            {"likeCount", 3},
            {"commentCount", 2},
            {"love", "0"},
            {"likeUsers", Json::array({{{"uid", "3"}, {"name", "王"}}, {{"uid", "4"}, {"name", "李"}}})},
            {"comments", Json::array({{{"id", 5}, {"uid", "3"}, {"content", "好的"}},
                                      {{"id", 6}, {"uid", "4"}, {"content", "收到"}}})},
            {"attachments", Json::array({{{"id", "a1"}, {"type", "image"}, {"name", "1.jpg"}}})},
            {"links", Json::array()},
            {"vote", Json::object()},
            {"decoration", Json::object()},
            {"lesson", Json::object()},
            {"activity", Json::object()},
            {"share", Json::object()},
            {"more", "0"}};
}

// The friend is n % 50, so message 57 belongs to "2007". For n = 3661 the time is "2024-05-02
// 13:01:01". Times repeat (n = 0 and n = 1440 give the same one), so only the id tells messages
// apart.
Json message(int n) {
    char sendTime[32];
    std::snprintf(sendTime, sizeof sendTime, "2024-05-%02d %02d:%02d:%02d", 1 + n / 3600 % 28, n / 60 % 24,
                  n % 60, n % 60);
    return {{"id", 5000000000LL + n},
            {"uid", std::to_string(2000 + n % (kMessages / kConversation))},
            {"msg", "消息 " + std::to_string(n)},
            {"sendTime", sendTime},
            {"status", n % 2},
            {"isReaded", 1}};
}

void BM_FeedStorePageAndReadFirstPage(benchmark::State& state) {
    home();
    // Static, so ids go on rising when the library calls this function again for a repetition:
    // every page holds new posts, and the stored feed grows through the run.
    static long long nextId = 1;
    for (auto _ : state) {
        Json page = Json::array();
        // The page is built inside the timed loop, so its cost is part of the figure.
        for (int i = 0; i < 15; ++i) page.push_back(post(nextId++));
        MVTtirraDataBase::insertDynamicWithArr(page, kUser);
        Json first = MVTtirraDataBase::selectDynamicData(kUser, 0);
        if (first.size() != 15) state.SkipWithError("first page is not full");
        benchmark::DoNotOptimize(first);
    }
}
BENCHMARK(BM_FeedStorePageAndReadFirstPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Tells BM_ReadOneConversation whether it has to store the messages itself, as when a benchmark
// filter leaves the storing benchmark out.
bool messagesStored = false;

void BM_StoreTenThousandMessagesInOnePage(benchmark::State& state) {
    home();
    Json all = Json::array();
    for (int n = 0; n < kMessages; ++n) all.push_back(message(n));
    for (auto _ : state) {
        // Each pass stores the same 10,000 ids, so the list is dropped first; the drop is timed
        // too.
        MVTtirraDataBase::dropMSList();
        if (MVTtirraDataBase::insertMSGtable(all, kUser) < 0) {
            state.SkipWithError("the messages were not stored");
            break;
        }
    }
    messagesStored = true;
    // Lets the library print messages per second beside the time per page.
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_StoreTenThousandMessagesInOnePage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadOneConversation(benchmark::State& state) {
    home();
    if (!messagesStored) {
        Json all = Json::array();
        for (int n = 0; n < kMessages; ++n) all.push_back(message(n));
        MVTtirraDataBase::insertMSGtable(all, kUser);
        messagesStored = true;
    }
    for (auto _ : state) {
        // Friend "2007" has messages 7, 57, 107 and so on to 9957, which makes the 200 checked
        // below.
        Json conversation = MVTtirraDataBase::selectMSGListwith(kUser, "2007", std::nullopt, "");
        if (conversation.size() != kConversation) state.SkipWithError("conversation is not complete");
        benchmark::DoNotOptimize(conversation);
    }
}
BENCHMARK(BM_ReadOneConversation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MainThreadReadWhileAnotherProgramHoldsTheLock(benchmark::State& state) {
    bench_support::reportBound(state, bench_support::kNoticedPauseMs);
    home();
    platform::RunLoop::main().pump();  // this thread is the main one
    // The order matters: the row is stored and the database closed while the file is still free,
    // before the lock is taken.
    MVTtirraDataBase::insertSaveUserTableWithDict({{"userName", "teacher"}});
    MVTtirraDataBase::close();
    testing_support::OtherProgramsLock holder(true);
    for (auto _ : state) benchmark::DoNotOptimize(MVTtirraDataBase::selectSaveUserUserNameAndPassward());
    // Checked while the lock is still held: any fault but Busy means the last read did not run
    // into it, and the time would not be that of a wait.
    if (MVTtirraDataBase::lastFault() != MVTDataBaseFault::Busy) state.SkipWithError("the file was not found locked");
    // The file is shared with the other benchmarks, so the lock is given back before this one
    // ends.
    holder.release();
    MVTtirraDataBase::close();
}
BENCHMARK(BM_MainThreadReadWhileAnotherProgramHoldsTheLock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
