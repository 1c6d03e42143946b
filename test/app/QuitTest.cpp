// Quitting the app itself (the program, run headless by its script) while a lesson plays:
// whatever moment the quit comes at, the program ends with exit code 0 and OpenAL has no
// device left open to complain about.

#include "support/AppProcess.h"
#include "support/ServiceFixture.h"

#include <string>

namespace {

class QuitTest : public testing_support::ServiceTest {
protected:
    using Ending = testing_support::AppProcessEnding;
    // Runs the program on `script` with a home of its own; kills it when it has not ended
    // within `seconds` of real time.
    Ending runApp(const std::string& script, const std::filesystem::path& home, double seconds = 60) {
        return testing_support::runAppProcess(TIRRA_APP_BINARY, baseUrl(), home, script, seconds);
    }
};

TEST_F(QuitTest, QuittingAtAnyMomentOfALessonEndsWithExitZero) {
    // 李明 opens 王老师's lesson from 消息中心; the quit comes while it loads, as it starts
    // and while it plays.
    const std::string toTheLesson = "wait 1\ntap 用户名/邮箱/手机号\ntype student\nkey return\ntype student123\n"
                                    "key return\nwait 3\ntap 消息\nwait 1\ntap 消息中心\nwait 2\n"
                                    "tap 王老师发布了微课\n";
    for (const char* moment : {"0", "0.3", "1", "2", "4"}) {
        SCOPED_TRACE(moment);
        const Ending ending = runApp(toTheLesson + "wait " + moment + "\nquit\n", home_ / ("app" + std::string(moment)));
        EXPECT_TRUE(ending.exited) << "signal " << ending.signal << "\n" << ending.log;
        EXPECT_EQ(ending.code, 0) << ending.log;
        EXPECT_EQ(ending.log.find("not closed"), std::string::npos) << ending.log;
    }
}

}  // namespace
