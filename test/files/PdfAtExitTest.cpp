// A program that ends while workers still read and draw PDFs ends cleanly: its exit waits
// for the calls into the PDF module under way, refuses those that come after, and only then
// destroys the static objects, poppler's among them.
#include "support/AppTest.h"
#include "support/PdfWriter.h"

#include "platform/Modules.h"
#include "platform/ui/DocumentPages.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

struct Ending {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string said;  // the end of what it wrote on its standard error
};

// Set in the environment of a program the tests below start: that program runs the test's
// body alone, and ends as any program does when main returns.
constexpr const char* kProgramVariable = "TIRRA_PDF_AT_EXIT_PROGRAM";

bool isTheProgram() { return std::getenv(kProgramVariable) != nullptr; }

// Runs this test program anew (a fresh process: not a copy of this one, whose earlier tests
// left threads and singletons behind) on the one test `test` with no core file, and waits for
// it. `keep` is a descriptor the program keeps as descriptor 3. How it ended, and what it
// said on its standard error (a crash's last words).
Ending endOfProgram(const std::string& test, int keep = -1) {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::string filter = "--gtest_filter=" + test;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    environment.push_back(std::string(kProgramVariable) + "=1");
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    FILE* said = std::tmpfile();
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        dup2(devNull, STDOUT_FILENO);
        if (said) dup2(fileno(said), STDERR_FILENO);
        if (keep >= 0) dup2(keep, 3);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    int status = 0;
    waitpid(pid, &status, 0);
    Ending ending;
    ending.exited = WIFEXITED(status);
    if (ending.exited) ending.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    if (said) {
        std::rewind(said);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, said)) > 0;) ending.said.append(buffer, n);
        std::fclose(said);
        if (ending.said.size() > 2000) ending.said.erase(0, ending.said.size() - 2000);
    }
    return ending;
}

// Whether `condition` came to hold within the bound of a wait, turning the processor over
// meanwhile (the child has no run loop to turn).
bool holdsWithin(const std::function<bool()>& condition, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

class PdfAtExitTest : public testing_support::AppTest {};

// Workers open a PDF poppler reads and draw its page, and open one it cannot read (poppler
// then makes and drops its global settings each time), over and over, while main returns.
// Before, the exit destroyed poppler's settings under them and the program crashed as it
// ended, now and then.
TEST_F(PdfAtExitTest, AProgramEndingWhileWorkersReadAndDrawPdfsEndsCleanly) {
    const auto readable = std::make_shared<const std::string>(testing_support::pdfOf(
        1, 300, 400, [](cairo_t* cr, int) { testing_support::paintRedAndBlueHalves(cr, 300, 400); }));
    const auto unreadable = std::make_shared<const std::string>("%PDF-1.4 nothing");
    constexpr int kWorkers = 3;
    if (isTheProgram()) {
        auto rounds = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < kWorkers; ++i)
            std::thread([readable, unreadable, rounds] {
                for (;;) {
                    if (auto pdf = PdfDocument::open(*readable)) pdf->renderPage(0, 150, 2);
                    PdfDocument::open(*unreadable);
                    ++*rounds;
                }
            }).detach();
        // The test, then main, returns with the workers under way.
        ASSERT_TRUE(holdsWithin([&] { return *rounds >= kWorkers; }, kWaitBound));
        return;
    }
    ASSERT_TRUE(PdfDocument::open(*readable)) << "the PDF module is missing";
    constexpr int kPrograms = 12;
    for (int program = 0; program < kPrograms; ++program) {
        const Ending ending = endOfProgram("PdfAtExitTest.AProgramEndingWhileWorkersReadAndDrawPdfsEndsCleanly");
        ASSERT_TRUE(ending.exited) << "program " << program << " ended by signal " << ending.signal << ": "
                                   << ending.said;
        ASSERT_EQ(ending.code, 0) << "program " << program << ": " << ending.said;
    }
}

// The order itself: a call into a module under way when main returns holds the exit before
// any static object goes, and a call asked for after the exit has begun is refused.
TEST_F(PdfAtExitTest, TheExitWaitsForACallUnderWayBeforeAnyStaticObjectGoesAndRefusesNewOnes) {
    if (isTheProgram()) {
        // A static object of the program's, made long after the modules' libraries.
        static struct Witness {
            std::atomic<bool> alive{true};
            ~Witness() { alive = false; }
        } witness;
        auto underWay = std::make_shared<std::atomic<bool>>(false);
        std::thread([underWay] {
            ModuleCall call;
            *underWay = bool(call);
            // Refused once the exit has begun; until this call ends, nothing static is gone.
            const bool refused = holdsWithin([] { return !ModuleCall(); }, kWaitBound);
            const char answer = !refused ? 'n' : witness.alive ? 'y' : 'd';
            (void)!write(3, &answer, 1);
        }).detach();
        ASSERT_TRUE(holdsWithin([&] { return underWay->load(); }, kWaitBound));
        return;
    }
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const Ending ending =
        endOfProgram("PdfAtExitTest.TheExitWaitsForACallUnderWayBeforeAnyStaticObjectGoesAndRefusesNewOnes", report[1]);
    close(report[1]);
    char answer = 0;
    const bool answered = read(report[0], &answer, 1) == 1;
    close(report[0]);
    EXPECT_TRUE(ending.exited && ending.code == 0) << ending.code << " " << ending.signal << ": " << ending.said;
    ASSERT_TRUE(answered) << "the exit did not wait for the call under way";
    EXPECT_NE(answer, 'n') << "a call asked for after the exit began was let through";
    EXPECT_NE(answer, 'd') << "a static object went while a call was under way";
    EXPECT_EQ(answer, 'y');
}

}  // namespace
