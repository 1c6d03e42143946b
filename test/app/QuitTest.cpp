// Quitting the app itself (the program, run headless by its script) while a lesson plays:
// whatever moment the quit comes at, the program ends with exit code 0 and OpenAL has no
// device left open to complain about.

#include "support/PeerPrograms.h"
#include "support/ServiceFixture.h"

#include "platform/Files.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class QuitTest : public testing_support::ServiceTest {
protected:
    struct Ending {
        bool exited = false;
        int code = -1;
        int signal = 0;
        std::string log;
    };
    // Runs the program on `script` with a home of its own; kills it when it has not ended
    // within `seconds` of real time.
    Ending runApp(const std::string& script, const std::filesystem::path& home, double seconds = 60) {
        const std::filesystem::path scriptFile = home.string() + ".script", log = home.string() + ".log";
        EXPECT_TRUE(platform::writeFileAtomically(scriptFile, script));
        std::vector<std::string> args = {TIRRA_APP_BINARY, "--headless", "--base-url", baseUrl(),
                                         "--home",         home.string(), "--script", scriptFile.string()};
        std::vector<std::string> env = {"LANGUAGE=zh_CN", "LANG=zh_CN.UTF-8", "ALSOFT_DRIVERS=null"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LANGUAGE=", 0) && entry.rfind("LANG=", 0) && entry.rfind("ALSOFT_DRIVERS=", 0) &&
                !testing_support::overridesLocale(entry))
                env.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        Ending ending;
        if (failed) return ending;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ending.exited = WIFEXITED(status);
        ending.code = ending.exited ? WEXITSTATUS(status) : -1;
        ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        ending.log = platform::readFile(log).value_or("");
        return ending;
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
