// Quitting the app itself (the program, run headless by its script) while a lesson plays:
// whatever moment the quit comes at, the program ends with exit code 0 and OpenAL has no
// device left open to complain about. And a quit in the middle of a post's upload: the
// post waits in 草稿箱 at the next start, goes from there once, under its author, and
// leaves nothing behind.

#include "support/AppProcess.h"
#include "support/ServiceFixture.h"

#include "composer/PostQueue.h"
#include "store/StoreAction.h"

#include "platform/Files.h"
#include "platform/ui/Image.h"

#include <sqlite3.h>

#include <mutex>
#include <set>
#include <string>

namespace {

class QuitTest : public testing_support::ServiceTest {
protected:
    using Ending = testing_support::AppProcessEnding;
    // Runs the program on `script` with a home of its own; kills it when it has not ended
    // within `seconds` of real time.
    Ending runApp(const std::string& script, const std::filesystem::path& home, double seconds = 60,
                  const std::vector<std::string>& extraEnvironment = {}) {
        return testing_support::runAppProcess(TIRRA_APP_BINARY, baseUrl(), home, script, seconds, extraEnvironment);
    }
};

TEST_F(QuitTest, QuittingAtAnyMomentOfALessonEndsWithExitZero) {
    // 李明 opens 王老师's lesson from 消息中心; the quit comes while it loads, as it starts
    // and while it plays.
    // Each step waits for what it taps, not a fixed time.
    const std::string toTheLesson = "waitfor 用户名/邮箱/手机号\ntap 用户名/邮箱/手机号\ntype student\nkey return\n"
                                    "type student123\nkey return\nwaitfor 消息\ntap 消息\nwaitfor 消息中心\n"
                                    "tap 消息中心\nwaitfor 王老师发布了微课\ntap 王老师发布了微课\n";
    for (const char* moment : {"0", "0.3", "1", "2", "4"}) {
        SCOPED_TRACE(moment);
        const Ending ending = runApp(toTheLesson + "wait " + moment + "\nquit\n", home_ / ("app" + std::string(moment)));
        EXPECT_TRUE(ending.exited) << "signal " << ending.signal << "\n" << ending.log;
        EXPECT_EQ(ending.code, 0) << ending.log;
        EXPECT_EQ(ending.log.find("not closed"), std::string::npos) << ending.log;
    }
}

// Every file of an app's home, relative to it.
std::set<std::string> homeListing(const std::filesystem::path& home) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), home).string());
    return names;
}

// Those of them that a composer makes: picture copies ("dyna…") and takes (WAV and AMR).
std::set<std::string> composersOwn(const std::set<std::string>& listing) {
    std::set<std::string> own;
    for (const auto& name : listing) {
        const std::string file = std::filesystem::path(name).filename().string();
        if (file.rfind("dyna", 0) == 0 || file.ends_with(".wav") || file.ends_with("wavToAmr.amr")) own.insert(name);
    }
    return own;
}

// The files that the stored upload queue of the app's home lists, and how many entries it holds.
std::pair<std::vector<std::string>, int> queuedFiles(const std::filesystem::path& home) {
    std::vector<std::string> files;
    int entries = 0;
    sqlite3* db = nullptr;
    const auto path = home / "Documents" / "tirraData.sql";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT files FROM upload_queue", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                ++entries;
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                for (const auto& file : nlohmann::json::parse(text ? text : "[]", nullptr, false))
                    if (file.is_string()) files.push_back(file.get<std::string>());
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return {files, entries};
}

TEST_F(QuitTest, APostCutShortByAQuitGoesOnceUnderItsAuthorAtTheNextStart) {
    const auto library = home_ / "library";
    std::filesystem::create_directories(library);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(platform::writeFileAtomically(
            library / ("photo" + std::to_string(i + 1) + ".jpg"),
            platform::Image::imageWithColor(platform::Color::rgb255(60 + 100 * i, 120, 200), {640, 480})->jpegData(0.9)));
    // The service counts the posts it publishes and whose they are.
    const std::string publish = "services/norvo/postMessage/essay/%@/publish";
    auto publishes = service().handlerFor("POST", publish);
    ASSERT_TRUE(publishes);
    std::mutex mutex;
    std::vector<std::string> authors;
    service().route("POST", publish, [&](const sample_service::RecordedRequest& request) {
        {
            std::lock_guard lock(mutex);
            authors.push_back(request.arguments.at(0));
        }
        return publishes(request);
    });
    auto published = [&] {
        std::lock_guard lock(mutex);
        return authors;
    };
    // The first run's upload never gets through: the link holds it until the app has quit.
    sample_service::Fault held(sample_service::Fault::Outcome::CloseBeforeActing);
    held.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", publish, held);
    const auto appHome = home_ / "app";
    const Ending first = runApp(
        "waitfor 用户名/邮箱/手机号\ntap 用户名/邮箱/手机号\ntype student\nkey return\ntype student123\n"
        "key return\nwaitfor 消息\ntap +\nwaitfor 图文\ntap 图文\nwait 1\ntap #100000\nwaitfor 相 册\ntap 相 册\n"
        "wait 1\ntap #1\ntap #2\ntap 完成\nwait 2\n"
        "tap 文字内容\ntype 春游的照片\ntap 完成\ntap 发布\nwait 2\nquit\n",
        appHome, 60, {"TIRRA_PHOTO_LIBRARY=" + library.string()});
    EXPECT_TRUE(first.exited && first.code == 0) << first.log;
    held.hold->release();
    ASSERT_TRUE(service().lastRequest("services/norvo/postMessage/essay/2001/publish")) << first.log;
    EXPECT_TRUE(published().empty());
    const auto [files, entries] = queuedFiles(appHome);
    EXPECT_EQ(entries, 1);
    ASSERT_EQ(files.size(), 2u);  // the two pictures
    for (const auto& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    // The home holds no picture copy or take but the waiting post's.
    std::set<std::string> queued;
    for (const auto& file : files) queued.insert(std::filesystem::relative(file, appHome).string());
    const auto listed = homeListing(appHome);
    EXPECT_EQ(composersOwn(listed), queued);

    // The next start signs 李明 in again; the post waits in 草稿箱 and never goes by itself
    // (its outcome was not known). Once the service can no longer be acting on the first
    // run's request (its time-out and the send path's margin since it left, real time for a
    // process on the system clock), 发送 asks the service first and the post goes: once, as
    // his.
    service().clearFaults();
    const Ending second = runApp(
        "waitfor 消息\ntap 我\nwait 1\ntap 草稿箱\nwaitfor 春游的照片\nwait " +
            std::to_string(static_cast<int>(PostQueue::kPostUploadTimeout + store_action::kSettleMargin) + 5) +
            "\ntap 发送\nwaitreply services/norvo/postMessage/essay/%@/publish\nwait 2\nquit\n",
        appHome, 300);
    EXPECT_TRUE(second.exited && second.code == 0) << second.log;
    EXPECT_EQ(published(), std::vector<std::string>{"2001"}) << second.log;
    const auto [left, waiting] = queuedFiles(appHome);
    EXPECT_EQ(waiting, 0);
    for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    // Nothing else of the home went, and no file is left that nothing refers to.
    const auto after = homeListing(appHome);
    for (const auto& name : listed)
        if (!queued.count(name)) {
            EXPECT_TRUE(after.count(name)) << name;
        }
    EXPECT_EQ(composersOwn(after), std::set<std::string>{});
}

}  // namespace
