/*
 * Runs another program to its end, or kills it, and reports how it ended. The script is saved
 * beside the home folder and handed over on the command line, and the environment is built from
 * fixed entries, the caller's extras and whatever else this process has. The child's output goes
 * to a log file that is read back once the child has been reaped. If the script can't be written
 * or the spawn fails, the result keeps its defaults: not exited, code -1, signal 0, empty log.
 */
#include "support/AppProcess.h"
#include "support/PeerPrograms.h"

#include "platform/Files.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

AppProcessEnding runAppProcess(const std::string& program, const std::string& baseUrl,
                               const std::filesystem::path& home, const std::string& script, double seconds,
                               const std::vector<std::string>& extraEnvironment, const std::function<bool()>& killWhen) {
    AppProcessEnding ending;
    const std::filesystem::path scriptFile = home.string() + ".script", log = home.string() + ".log";
    if (!platform::writeFileAtomically(scriptFile, script)) return ending;
    std::vector<std::string> args = {program, "--headless", "--base-url", baseUrl,
                                     "--home", home.string(), "--script", scriptFile.string()};
    std::vector<std::string> env = {"LANGUAGE=zh_CN", "LANG=zh_CN.UTF-8", "ALSOFT_DRIVERS=null"};
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Compares names with their '=' included, so "LANG=" does not match "LANGUAGE=".
    auto named = [](const std::string& entry, const std::string& other) {
        return entry.substr(0, entry.find('=') + 1) == other.substr(0, other.find('=') + 1);
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& own : env) replaced = replaced || named(entry, own);
        // The program runs in the locale the test gives it, not the caller's.
        if (!replaced && !overridesLocale(entry)) env.push_back(entry);
    }
    // These pointers lead into the strings of args and env, so neither vector may change until the
    // spawn has returned.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Descriptor 1 must already be the log here, or errors would go wherever this process's own
    // output goes.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return ending;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > end || (killWhen && killWhen())) {
            kill(pid, SIGKILL);
            // Reaps the child and fills status. After the kill this normally gives exited false,
            // code -1 and signal 9; a child that ended just before it still reports its own
            // ending.
            waitpid(pid, &status, 0);
            break;
        }
        // Waiting on another process: it answers nothing this process could pump for.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ending.exited = WIFEXITED(status);
    ending.code = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ending.log = platform::readFile(log).value_or("");
    return ending;
}

}  // namespace testing_support
