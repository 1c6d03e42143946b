// The app in a real window, used the way a new user uses it: its own X display (Xvfb),
// mouse clicks and typing sent with xdotool, the screen read back with xwd. Covers the
// window host's own work: mouse to touch, keys and text to the focused field (Return and
// Backspace included), clicks on the drawn keyboard, the window's size and scale, redraws
// (the feed's pull header closing by itself after a post) and hiding and showing the window. Where views are comes from the dump the host writes
// on SIGUSR1; what the window shows is checked in the captured picture at those places.

#include "support/PeerPrograms.h"
#include "support/ServiceFixture.h"

#include "platform/Files.h"
#include "platform/Values.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextView.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// ---- Programs ---------------------------------------------------------------------------

// The program's file in PATH; empty when there is none.
std::string pathOf(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string file = dirs.substr(start, end - start) + "/" + program;
        if (end > start && access(file.c_str(), X_OK) == 0) return file;
        start = end + 1;
    }
    return "";
}

// A program started in the background, its output going to `log`; stopped (TERM, then
// KILL when it lingers) when the object goes.
class SpawnedProgram {
public:
    SpawnedProgram() = default;
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;
    ~SpawnedProgram() { stop(); }

    // `ownGroup`: the program and all it starts form a process group of their own, which
    // stop() ends whole (a program that leaves helpers of its own behind).
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::filesystem::path& log, bool ownGroup = false) {
        status_.reset();
        ownGroup_ = ownGroup;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (auto& mine : env)
                replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            // The program runs in the locale the test gives it, not the caller's.
            replaced |= testing_support::overridesLocale(entry);
            if (!replaced) environment.push_back(entry);
        }
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        std::string program = args[0].find('/') == std::string::npos ? pathOf(args[0]) : args[0];
        if (program.empty()) return false;
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Goes with the test: a test killed at its time limit leaves no display or app.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            if (ownGroup) setpgid(0, 0);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(out);
        close(in);
        return pid_ > 0;
    }

    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            return false;
        }
        return true;
    }
    // How the program ended (waitpid's status), once running() has seen it end.
    std::optional<int> endStatus() const { return status_; }
    void stop() {
        if (!running()) return;
        const pid_t target = ownGroup_ ? -pid_ : pid_;
        kill(target, SIGTERM);
        for (auto end = SteadyClock::now() + std::chrono::seconds(5); SteadyClock::now() < end;) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                if (ownGroup_) kill(target, SIGKILL);  // what of the group is left
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(target, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ownGroup_ = false;
    std::optional<int> status_;
};

// Turns `condition` until it holds, `seconds` at most, looking every 50 ms. A wait that must
// end holding is given a minute: grabbing the window or the desktop takes seconds on a busy
// machine, and the bound costs nothing while the wait ends as it should.
bool holdsWithin(double seconds, const std::function<bool()>& condition) {
    auto end = SteadyClock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        if (condition()) return true;
        if (SteadyClock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// ---- The captured picture (xwd's format: a big-endian header, a colour map, pixels) ------

struct PixelColour {
    int r = 0, g = 0, b = 0;
    int distance(const PixelColour& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

class WindowPicture {
public:
    static std::optional<WindowPicture> parse(const std::string& bytes) {
        auto word = [&](size_t i) -> uint32_t {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        if (bytes.size() < 100 || word(1) != 7 || word(2) != 2) return std::nullopt;  // version 7, ZPixmap
        WindowPicture c;
        size_t headerSize = word(0);
        c.width_ = int(word(4));
        c.height_ = int(word(5));
        c.msbFirst_ = word(7) == 1;
        c.bytesPerPixel_ = int(word(11)) / 8;
        c.bytesPerLine_ = word(12);
        c.masks_[0] = word(14);
        c.masks_[1] = word(15);
        c.masks_[2] = word(16);
        size_t colours = word(19);
        c.offset_ = headerSize + colours * 12;
        if (c.bytesPerPixel_ < 3 || c.bytesPerPixel_ > 4 ||
            bytes.size() < c.offset_ + c.bytesPerLine_ * size_t(c.height_))
            return std::nullopt;
        c.bytes_ = bytes;
        return c;
    }

    int width() const { return width_; }
    int height() const { return height_; }

    PixelColour at(int x, int y) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset_ + size_t(y) * bytesPerLine_ +
                        size_t(x) * size_t(bytesPerPixel_);
        uint32_t v = 0;
        for (int i = 0; i < bytesPerPixel_; ++i)
            v |= uint32_t(p[i]) << (msbFirst_ ? 8 * (bytesPerPixel_ - 1 - i) : 8 * i);
        auto channel = [&](uint32_t mask) {
            if (!mask) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            return int(((v & mask) >> shift) * 255 / (mask >> shift));
        };
        return {channel(masks_[0]), channel(masks_[1]), channel(masks_[2])};
    }

    // How many pixels in the rectangle (pixels) lie within `tolerance` of `colour`.
    int count(int x0, int y0, int x1, int y1, const PixelColour& colour, int tolerance) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width_, x1); ++x)
                if (at(x, y).distance(colour) <= tolerance) ++n;
        return n;
    }

private:
    std::string bytes_;
    size_t offset_ = 0, bytesPerLine_ = 0;
    int width_ = 0, height_ = 0, bytesPerPixel_ = 4;
    bool msbFirst_ = false;
    uint32_t masks_[3] = {};
};

// ---- The dump ---------------------------------------------------------------------------

// The front-most node (last in drawing order) for which `match` holds.
const json* findDumpNode(const json& node, const std::function<bool(const json&)>& match) {
    const json* found = match(node) ? &node : nullptr;
    if (node.contains("subviews"))
        for (const auto& sub : node["subviews"])
            if (const json* inner = findDumpNode(sub, match)) found = inner;
    return found;
}

struct PointBox {
    double x = 0, y = 0, w = 0, h = 0;
    double midX() const { return x + w / 2; }
    double midY() const { return y + h / 2; }
};

PointBox boxOfFrame(const json& frame) { return {frame[0], frame[1], frame[2], frame[3]}; }

// The display number Xvfb writes to `fd` once it is ready; empty when it does not within
// 20 seconds.
std::string readDisplayNumber(int fd) {
    std::string text;
    pollfd ready{fd, POLLIN, 0};
    auto end = SteadyClock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos && SteadyClock::now() < end) {
        if (poll(&ready, 1, 100) <= 0) continue;
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
    }
    size_t newline = text.find('\n');
    return newline == std::string::npos ? "" : text.substr(0, newline);
}

class WindowRoadTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (pathOf("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
        ASSERT_TRUE(!pathOf("xdotool").empty() && !pathOf("xwd").empty())
            << "xdotool and xwd (x11-apps) are needed: bash scripts/setup";
        log_ = home_ / "window-road.log";
        dumpFile_ = home_ / "window-dump.json";
        if (withPhotos_) fillPhotoLibrary();

        // Xvfb picks a free display itself and writes its number to the pipe (inherited by
        // it) once it accepts clients. Without -noreset it starts over each time its last
        // client leaves (the test's own xdotool), and refuses a client that comes meanwhile:
        // the app, now and then.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ASSERT_TRUE(display_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1400x2400x24",
                                    "-nolisten", "tcp", "-noreset"},
                                   {}, log_));
        close(fds[1]);
        std::string number = readDisplayNumber(fds[0]);
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start:\n" << logText();
        displayName_ = ":";
        displayName_ += number;
        // A client must be answered before the app goes on the display, so that an app that
        // finds no display is the app's fault, not a server still coming up.
        ASSERT_TRUE(holdsWithin(60, [&] { return displayAnswers(); }))
            << "Xvfb on " << displayName_ << " answers no client:\n" << logText();

        // The desktop's X resources, as its settings daemon or xrdb sets them.
        if (!desktopResources_.empty())
            x("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER '" + desktopResources_ + "'");
        if (withInputMethod_) {
            ASSERT_NO_FATAL_FAILURE(startInputMethod());
            if (IsSkipped()) return;
        }
        ASSERT_NO_FATAL_FAILURE(startApp("app"));
    }

    // Starts the app on the display with its files in `home` and waits for its window.
    void startApp(const std::string& home) {
        ASSERT_TRUE(app_.start({TIRRA_APP_BINARY, "--base-url", baseUrl(), "--home", (home_ / home).string(),
                                "--dump", dumpFile_.string()},
                               {"DISPLAY=" + displayName_, "LANGUAGE=zh_CN", "LANG=zh_CN.UTF-8",
                                "ALSOFT_DRIVERS=null", withInputMethod_ ? "XMODIFIERS=@im=ibus" : "XMODIFIERS=",
                                // The desktop's settings, where ibus wrote the address of its bus.
                                "XDG_CONFIG_HOME=" + (home_ / "ibus" / ".config").string()},
                               log_));
        ASSERT_TRUE(holdsWithin(60, [&] {
            windowId_ = trimmed(x("xdotool search --name '^Tirra$'"));
            return !windowId_.empty() || !app_.running();
        }));
        ASSERT_FALSE(windowId_.empty()) << "no window (app " << (app_.running() ? "running" : "ended") << ", Xvfb "
                                        << (display_.running() ? "running" : "ended") << ", display "
                                        << (displayAnswers() ? "answers" : "answers no client") << "):\n"
                                        << logText();
        windowId_ = windowId_.substr(0, windowId_.find('\n'));
        // No window manager here: give the window the keyboard the way one would.
        x("xdotool windowfocus " + windowId_);
    }

    // The desktop's input method, as a Chinese user has it: ibus on its own session bus with
    // its pinyin engine, serving X programs (XIM) too, and its panel showing the candidates.
    // Skips the test without it.
    void startInputMethod() {
        if (pathOf("ibus-daemon").empty() || pathOf("dbus-run-session").empty() ||
            !std::filesystem::exists("/usr/share/ibus/component/libpinyin.xml"))
            GTEST_SKIP() << "ibus with its pinyin engine is not installed (scripts/setup installs it)";
        const auto home = home_ / "ibus";
        std::filesystem::create_directories(home);
        const auto ready = home / "ready";
        // Pinyin is the desktop's one engine: the panel, coming up, sets the first of them, and
        // the test goes on once it has. Nothing else may set it meanwhile: a second request
        // cancels the panel's, and a panel whose switch was cancelled dies (a segmentation
        // fault) at the first candidates it is given to show.
        const std::string script = "gsettings set org.freedesktop.ibus.general preload-engines \"['libpinyin']\"; "
                                   "ibus-daemon --xim --replace & for i in $(seq 600); do "
                                   "[ \"$(ibus engine 2>/dev/null)\" = libpinyin ] && break; sleep 0.1; done; touch '" +
                                   ready.string() + "'; wait";
        ASSERT_TRUE(inputMethod_.start({"dbus-run-session", "--", "sh", "-c", script},
                                       {"DISPLAY=" + displayName_, "HOME=" + home.string(), "LANG=C.UTF-8",
                                        // No accessibility bus: it would outlive the test.
                                        "NO_AT_BRIDGE=1", "GTK_A11Y=none"},
                                       log_, true));
        ASSERT_TRUE(holdsWithin(60, [&] {
            return std::filesystem::exists(ready) &&
                   x("xprop -root XIM_SERVERS").find("@server=ibus") != std::string::npos;
        })) << "ibus did not come up:\n" << logText();
    }

    void TearDown() override {
        app_.stop();
        inputMethod_.stop();
        display_.stop();
        ServiceTest::TearDown();
    }

    static std::string trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }

    // Whether the display answers a client (its size) now.
    bool displayAnswers() { return !trimmed(x("xdotool getdisplaygeometry")).empty(); }

    std::string logText() const { return platform::readFile(log_).value_or(""); }

    // Runs an X client on the test's display; answers what it printed.
    std::string x(const std::string& command) {
        std::string out;
        // A client that hangs is stopped after 10 s, so the test fails rather than stalls.
        std::string line = "DISPLAY=";
        line += displayName_ + " timeout 10 " + command + " 2>>" + log_.string();
        FILE* pipe = popen(testing_support::peerCommand(line).c_str(), "r");
        if (!pipe) return out;
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
        return out;
    }

    // What the window shows, from the host's dump.
    json dump() {
        std::filesystem::remove(dumpFile_);
        kill(app_.pid(), SIGUSR1);
        std::optional<std::string> text;
        holdsWithin(60, [&] { return (text = platform::readFile(dumpFile_)).has_value() || !app_.running(); });
        if (!text) return json();
        return json::parse(*text, nullptr, false);
    }

    // Dumps until `condition` holds on the dump (a minute at most); answers the last dump.
    json dumpUntil(const std::function<bool(const json&)>& condition) {
        json last;
        holdsWithin(60, [&] {
            last = dump();
            return (last.is_object() && condition(last)) || !app_.running();
        });
        return last;
    }

    // The view tree of a dump; an empty node when the dump did not come.
    static const json& treeOf(const json& d) {
        static const json nothing = json::object();
        return d.is_object() && d.contains("tree") ? d["tree"] : nothing;
    }

    static const json* byText(const json& d, const std::string& text) {
        return findDumpNode(treeOf(d), [&](const json& n) {
            return n.value("text", "") == text || n.value("placeholder", "") == text;
        });
    }

    // Where the screen sits in the window, from a dump: its top-left corner and window
    // pixels per point.
    void readPlacement(const json& d) {
        if (!d.is_object() || !d.contains("pixelsPerPoint")) return;
        scale_ = d["pixelsPerPoint"];
        if (d.contains("origin")) {
            originX_ = d["origin"][0];
            originY_ = d["origin"][1];
        }
    }
    // A click at a point of the screen (window points): of `button` (3 the right, 2 the
    // middle), `times` in a row (2: a double click).
    void click(double px, double py, int button = 1, int times = 1) {
        char at[96];
        std::snprintf(at, sizeof at, "%d %d click --repeat %d --delay 80 %d", int(std::lround(originX_ + px * scale_)),
                      int(std::lround(originY_ + py * scale_)), times, button);
        x("xdotool mousemove --window " + windowId_ + " " + at);
    }
    // A click at a point of the screen's own (upright) points through the window's turn,
    // as the dump says it stands (landscape: the screen shows on its side).
    void clickTurned(const json& d, double px, double py) {
        const std::string turn = d.is_object() ? d.value("turn", "none") : "none";
        if (turn == "left") click(py, 320 - px);
        else if (turn == "right") click(568 - py, px);
        else click(px, py);
    }
    // Where `text` (or a control labelled so) shows once it has come to rest: in the same place for a second and a
    // half (a list that loads, scrolls to its end or redraws its header moves its rows
    // under the pointer).
    std::optional<PointBox> restingBoxOf(const std::string& text) {
        return restingBoxWhere([&](const json& d) {
            const json* node = byText(d, text);
            return node ? node : byLabel(d, text);
        });
    }
    // The same for the node `find` picks out of a dump.
    std::optional<PointBox> restingBoxWhere(const std::function<const json*(const json&)>& find) {
        std::optional<PointBox> seen, resting;
        auto since = SteadyClock::now();
        holdsWithin(60, [&] {
            const json d = dump();
            const json* node = find(d);
            const std::optional<PointBox> now = node ? std::optional(boxOfFrame((*node)["frame"])) : std::nullopt;
            const bool same = now && seen && now->x == seen->x && now->y == seen->y && now->w == seen->w &&
                              now->h == seen->h;
            if (!same) since = SteadyClock::now();
            seen = now;
            if (same && SteadyClock::now() - since >= std::chrono::milliseconds(1500)) resting = now;
            return resting.has_value() || !app_.running();
        });
        return resting;
    }
    void clickText(const json& d, const std::string& text) {
        ASSERT_TRUE(byText(d, text)) << "nothing shows \"" << text << "\"";
        const auto b = restingBoxOf(text);
        ASSERT_TRUE(b) << "\"" << text << "\" does not come to rest";
        click(b->midX(), b->midY());
    }
    // A key of the drawn keyboard, by its title.
    std::optional<PointBox> drawnKey(const json& d, const std::string& title) {
        const json* keyboard =
            findDumpNode(treeOf(d), [](const json& n) { return n.value("class", "") == "Keyboard"; });
        if (!keyboard || !keyboard->contains("keys")) return std::nullopt;
        for (const auto& key : (*keyboard)["keys"])
            if (key.value("title", "") == title) return boxOfFrame(key["frame"]);
        return std::nullopt;
    }

    // The window's picture as the X server holds it. On a busy machine one xwd can come back
    // empty (stopped by its time-out, or the window being reconfigured as it reads): it is
    // asked again, and only a window that gives no picture for a minute fails the test.
    WindowPicture capture() {
        std::optional<WindowPicture> picture;
        holdsWithin(60, [&] { return (picture = WindowPicture::parse(x("xwd -silent -id " + windowId_))).has_value(); });
        EXPECT_TRUE(picture) << "xwd gave no picture:\n" << logText();
        return picture.value_or(WindowPicture());
    }
    // Pixels of the box (window points) near `colour` in the captured window.
    int pixelsLike(const WindowPicture& c, const PointBox& b, const PixelColour& colour, int tolerance = 40) const {
        return c.count(int(originX_ + b.x * scale_), int(originY_ + b.y * scale_), int(originX_ + (b.x + b.w) * scale_),
                       int(originY_ + (b.y + b.h) * scale_), colour, tolerance);
    }

    // A title of the tab bar (the bottom 49 points).
    static const json* tabTitle(const json& d, const std::string& text) {
        return findDumpNode(treeOf(d), [&](const json& n) {
            return n.value("text", "") == text && n.contains("frame") && n["frame"][1].get<double>() > 568 - 49;
        });
    }

    static const json* byLabel(const json& d, const std::string& label) {
        return findDumpNode(treeOf(d), [&](const json& n) { return n.value("accessibilityLabel", "") == label; });
    }

    static std::string fieldText(const json& d, const std::string& placeholder) {
        const json* node =
            findDumpNode(treeOf(d), [&](const json& n) { return n.value("placeholder", "") == placeholder; });
        return node ? node->value("text", "") : "<no field>";
    }

    // The node of the text input being edited (it holds the selection).
    static const json* editedInput(const json& d) {
        return findDumpNode(treeOf(d), [](const json& n) { return n.contains("selection"); });
    }
    // The text of the input being edited; "<none>" when none is.
    static std::string editedText(const json& d) {
        return editedInput(d) ? editedInput(d)->value("text", "") : "<none>";
    }
    // Holds the mouse button down on a point of the screen for `seconds`, as a finger holds.
    void press(double px, double py, double seconds) {
        char at[96];
        std::snprintf(at, sizeof at, "%d %d mousedown 1 sleep %.1f mouseup 1",
                      int(std::lround(originX_ + px * scale_)), int(std::lround(originY_ + py * scale_)), seconds);
        x("xdotool mousemove --window " + windowId_ + " " + at);
    }
    // Types characters the keyboard map has no key for into the edited field (at its end),
    // as a keyboard layout that has them would: a spare key is given each character in turn,
    // pressed, and keeps that character until the field shows it. (xdotool's own way maps a
    // key only for the moment it presses it: a window that reads the key a moment later, on
    // a busy machine, finds it mapped back to nothing, and the character is gone.)
    void typeByKeymap(const std::string& text) {
#ifdef TIRRA_MAP_KEY_BINARY
        const std::string mapKey = TIRRA_MAP_KEY_BINARY;
        const std::string key = trimmed(x(mapKey + " spare"));
        ASSERT_FALSE(key.empty()) << "no spare key in the keyboard map";
        std::string typed;
        for (size_t at = 0; at < text.size();) {
            const auto lead = static_cast<unsigned char>(text[at]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            unsigned long point = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (size_t i = 1; i < length && at + i < text.size(); ++i)
                point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
            typed += text.substr(at, length);
            at += length;
            char symbol[16];
            std::snprintf(symbol, sizeof symbol, "U%04lX", point);
            x(mapKey + " " + key + " " + std::to_string(point));
            x(std::string("xdotool key ") + symbol);
            const json d = dumpUntil([&](const json& j) {
                const json* input = editedInput(j);
                const std::string shown = input ? input->value("text", "") : "";
                return shown.size() >= typed.size() && shown.compare(shown.size() - typed.size(), typed.size(), typed) == 0;
            });
            const json* input = editedInput(d);
            ASSERT_TRUE(input) << "no field is edited";
            ASSERT_TRUE(input->value("text", "").ends_with(typed))
                << "typed \"" << typed << "\", the field holds \"" << input->value("text", "") << "\"";
        }
        x(mapKey + " " + key + " 0");
#else
        GTEST_FAIL() << "map-key was not built (it needs libx11-dev): bash scripts/setup; typing " << text;
#endif
    }
    // Puts `text` on the desktop's clipboard, held by xclip.
    void putOnClipboard(const std::string& text) {
        const auto file = home_ / "clipboard.txt";
        ASSERT_TRUE(platform::writeFileAtomically(file, text));
        x("sh -c 'xclip -selection clipboard -i " + file.string() + " >/dev/null 2>&1'");
    }

    // Clicks into the login screen's user field; answers the dump with it being edited.
    json editUserField() {
        const std::string userField = "用户名/邮箱/手机号";
        json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
        EXPECT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
        readPlacement(d);
        clickText(d, userField);
        d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
        EXPECT_TRUE(editedInput(d)) << "the click did not start editing the field";
        return d;
    }

    // Signs in from the login screen with the keyboard, as a person does; answers the dump
    // with the tab bar.
    json signIn(const std::string& user, const std::string& password) {
        const std::string userField = "用户名/邮箱/手机号";
        json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
        EXPECT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
        readPlacement(d);
        clickText(d, userField);
        x("xdotool type --delay 30 " + user);
        x("xdotool key Tab");
        x("xdotool type --delay 30 " + password);
        x("xdotool key Return");
        d = dumpUntil([&](const json& j) { return tabTitle(j, "消息") != nullptr; });
        EXPECT_TRUE(tabTitle(d, "消息")) << "not signed in:\n" << logText();
        return d;
    }
    // Opens the conversation with `person` from the 消息 tab.
    json openChat(json d, const std::string& person) {
        const json* tab = tabTitle(d, "消息");
        if (!tab) return d;
        click(boxOfFrame((*tab)["frame"]).midX(), boxOfFrame((*tab)["frame"]).midY());
        d = dumpUntil([&](const json& j) { return byText(j, person) != nullptr; });
        clickText(d, person);
        return dumpUntil([&](const json& j) { return byLabel(j, "图片") != nullptr; });
    }

    // The app's photo library: 32 pictures of one colour each (photo01.jpg ...) and a movie.
    static constexpr int kPhotos = 32;
    static platform::Color photoColour(int i) { return platform::Color::rgb255(200, 40 + i * 5, 40); }
    void fillPhotoLibrary() {
        const auto folder = home_ / "app" / "Media" / "PhotoLibrary";
        std::filesystem::create_directories(folder);
        for (int i = 1; i <= kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%02d.jpg", i);
            std::ofstream(folder / name, std::ios::binary)
                << platform::Image::imageWithColor(photoColour(i), {160, 120})->jpegData(0.9);
        }
        std::ofstream(folder / "clip.mp4", std::ios::binary) << "not shown by a picture picker";
    }

    bool withPhotos_ = false, withInputMethod_ = false;
    std::string desktopResources_;
    SpawnedProgram display_, app_, inputMethod_;
    std::string displayName_, windowId_;
    std::filesystem::path log_, dumpFile_;
    double scale_ = 1, originX_ = 0, originY_ = 0;
};

TEST_F(WindowRoadTest, ANewUserSignsInByMouseAndKeyboardAndSwitchesTabs) {
    const std::string userField = "用户名/邮箱/手机号", passwordField = "密 码";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
    ASSERT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
    readPlacement(d);
    EXPECT_EQ(d["applicationState"], "active");

    // The window is the screen (320 x 568 points) at the host's scale.
    WindowPicture shot = capture();
    EXPECT_EQ(shot.width(), int(std::lround(320 * scale_)));
    EXPECT_EQ(shot.height(), int(std::lround(568 * scale_)));

    // A click in the user field brings up the drawn keyboard; its keys type into the field.
    clickText(d, userField);
    d = dumpUntil([&](const json& j) { return drawnKey(j, "下一项").has_value(); });
    ASSERT_TRUE(drawnKey(d, "下一项")) << "no keyboard with a 下一项 key after the click:\n" << logText();
    // The window shows it: the keyboard's blue Return key where the dump puts it.
    PointBox next = *drawnKey(d, "下一项");
    EXPECT_TRUE(holdsWithin(60, [&] {
        return pixelsLike(capture(), next, {0, 122, 255}) > int(next.w * next.h * scale_ * scale_ / 2);
    })) << "the window does not show the drawn keyboard's Return key";
    const PointBox t = *drawnKey(d, "t");
    click(t.midX(), t.midY());
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "t"; });
    ASSERT_EQ(fieldText(d, userField), "t") << "a click on the drawn t typed nothing";
    // The screen slides up above the keyboard: the window shows the field's empty white
    // right half where the dump puts the field now.
    const json* field = findDumpNode(treeOf(d), [&](const json& n) { return n.value("placeholder", "") == userField; });
    ASSERT_TRUE(field);
    PointBox blank = boxOfFrame((*field)["frame"]);
    blank = {blank.x + blank.w * 0.7, blank.y + blank.h * 0.3, blank.w * 0.25, blank.h * 0.4};
    const int blankPixels = int(blank.w * scale_) * int(blank.h * scale_);
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), blank, {255, 255, 255}, 6) > blankPixels * 9 / 10; }))
        << "the window does not show the field where it went";
    // Typing and Backspace on the physical keyboard go to the field, and the drawn keyboard
    // goes down for it.
    x("xdotool type --delay 30 eacherz");
    x("xdotool key BackSpace");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "teacher" && !drawnKey(j, "下一项"); });
    ASSERT_EQ(fieldText(d, userField), "teacher");
    EXPECT_FALSE(drawnKey(d, "下一项")) << "the drawn keyboard stays up while the physical one types";

    // The window shows it: the typed name in dark ink inside the field, no blue Return key.
    shot = capture();
    field = findDumpNode(treeOf(d), [&](const json& n) { return n.value("placeholder", "") == userField; });
    ASSERT_TRUE(field);
    EXPECT_GT(pixelsLike(shot, boxOfFrame((*field)["frame"]), {0, 0, 0}, 120), 20) << "the typed name does not show";
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), next, {0, 122, 255}) < 10; }))
        << "the window still shows the drawn keyboard";

    // Return moves to the password field, with no drawn keyboard; F8 brings it back, with a
    // 加入 key. Part of the password is clicked on the drawn keyboard: "123", then "3".
    x("xdotool key Return");
    d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("placeholder", "") == passwordField; });
    ASSERT_TRUE(editedInput(d) && editedInput(d)->value("placeholder", "") == passwordField)
        << "Return did not move to the password field";
    EXPECT_FALSE(drawnKey(d, "加入"));
    x("xdotool type --delay 30 teacher12");
    x("xdotool key F8");
    d = dumpUntil([&](const json& j) { return drawnKey(j, "加入").has_value(); });
    ASSERT_TRUE(drawnKey(d, "加入")) << "F8 did not bring the drawn keyboard back";
    auto digits = drawnKey(d, "123");
    ASSERT_TRUE(digits);
    click(digits->midX(), digits->midY());
    d = dumpUntil([&](const json& j) { return drawnKey(j, "3").has_value(); });
    auto three = drawnKey(d, "3");
    ASSERT_TRUE(three) << "the 123 key did not switch to digits";
    click(three->midX(), three->midY());
    std::string dots;
    for (int i = 0; i < 10; ++i) dots += "\u2022";  // the secure field shows one dot a character
    d = dumpUntil([&](const json& j) { return fieldText(j, passwordField) == dots; });
    ASSERT_EQ(fieldText(d, passwordField), dots);

    // Return in the password field signs in: the tab bar.
    x("xdotool key Return");
    d = dumpUntil([&](const json& j) { return tabTitle(j, "我") && tabTitle(j, "发现") && tabTitle(j, "动态"); });
    ASSERT_TRUE(tabTitle(d, "我") && tabTitle(d, "发现") && tabTitle(d, "动态")) << "not signed in:\n" << logText();

    // A post written in the window: once it is sent the feed refreshes, its pull header
    // opening and then closing again with no input at all (only captures look meanwhile).
    // Closed, the header's label lies under the bar; open, 60 points lower, over the rows.
    // (The 学校圈 page beside it, off the screen to the right, has one of its own.)
    auto feedHeader = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) {
            return n.value("text", "") == "下拉刷新..." && n["frame"][0].get<double>() < 320;
        });
    };
    d = dumpUntil([&](const json& j) { return feedHeader(j) && byText(j, "班级圈"); });
    const json* header = feedHeader(d);
    ASSERT_TRUE(header) << "the feed shows no pull header";
    PointBox pulled = boxOfFrame((*header)["frame"]);
    ASSERT_LE(pulled.y + pulled.h, 64.5) << "the pull header is open before anything was sent";
    pulled = {pulled.midX() - 40, pulled.y + 60, 80, pulled.h};
    const PixelColour headerInk{87, 108, 137};
    auto headerShows = [&] { return pixelsLike(capture(), pulled, headerInk, 30) > 10; };
    ASSERT_FALSE(headerShows());
    const json* plus = findDumpNode(treeOf(d), [](const json& n) {
        return n.value("class", "") == "Button" && !n.contains("text") && n.contains("frame") &&
               n["frame"][0].get<double>() > 250 && n["frame"][1].get<double>() >= 20 && n["frame"][1].get<double>() < 64;
    });
    ASSERT_TRUE(plus) << "no + in the feed's bar";
    click(boxOfFrame((*plus)["frame"]).midX(), boxOfFrame((*plus)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return byText(j, "图文") != nullptr; });
    clickText(d, "图文");
    d = dumpUntil([&](const json& j) { return byLabel(j, "文字内容") != nullptr && byText(j, "发布") != nullptr; });
    const json* body = byLabel(d, "文字内容");
    ASSERT_TRUE(body) << "the composer did not open:\n" << logText();
    click(boxOfFrame((*body)["frame"]).midX(), boxOfFrame((*body)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    // Keys type what they name; letters the keyboard has no key for come as a person at a
    // desktop brings them, pasted from the clipboard. (xdotool types such a letter by
    // mapping it to a spare key for the moment it presses it: a window that reads the key a
    // moment later, on a busy machine, finds the key mapped back to nothing. Every window
    // reads it so; the key itself was not lost.)
    const std::string typed = "Sent from the window, ", pasted = "café 你好", sent = typed + pasted;
    x("xdotool type --delay 30 '" + typed + "'");
    d = dumpUntil([&](const json& j) { return byText(j, typed) != nullptr || byText(j, trimmed(typed)) != nullptr; });
    x("sh -c 'printf %s \"" + pasted + "\" | xclip -selection clipboard >/dev/null 2>&1'");
    x("xdotool key ctrl+v");
    d = dumpUntil([&](const json& j) { return byText(j, sent) != nullptr; });
    ASSERT_TRUE(byText(d, sent)) << "the typed text is not in the composer, which holds \""
                                 << (byLabel(d, "文字内容") ? byLabel(d, "文字内容")->value("text", "") : "") << "\"";
    // The physical keyboard typed: no drawn one covers 发布, which sends.
    EXPECT_FALSE(drawnKey(d, "空格")) << "the drawn keyboard is up over the composer";
    // The refresh's answer is held until the window has shown the open header, as on a link
    // that stalls, so that the header stays open however long a capture takes on a busy
    // machine: every first page of the feed asked after the post. The hold is set as the post
    // is answered, before the app can know to refresh; a first page asked before that goes
    // as it would.
    auto refreshHeld = std::make_shared<sample_service::Hold>();
    sample_service::Fault posted(sample_service::Fault::Outcome::Answer, 0, 1);
    posted.then = [this, refreshHeld] {
        sample_service::Fault late;
        late.hold = refreshHeld;
        service().setFault("GET", "services/norvo/feed/%@/list/1", late);
    };
    service().setFault("POST", "services/norvo/postMessage/essay/%@/publish", posted);
    clickText(d, "发布");
    // The refresh follows the post's outcome: on a busy machine the post takes its time, and
    // the header is looked for once the feed asked for its first page after the post.
    auto firstPageAskedAfterThePost = [&] {
        bool posted = false;
        for (const auto& request : service().requests()) {
            if (request.method == "POST" && request.path.find("/publish") != std::string::npos) posted = true;
            else if (posted && request.method == "GET" && request.path.starts_with("/services/norvo/feed/") &&
                     request.path.ends_with("/list/1"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(holdsWithin(60, firstPageAskedAfterThePost))
        << "the post did not reach the service, or the feed did not ask for its first page after it:\n" << logText();
    EXPECT_TRUE(holdsWithin(60, headerShows)) << "the feed did not refresh after the post";
    refreshHeld->release();
    service().clearFaults();
    // The refresh's result bar lies over the open header for a moment, so its closing is
    // read from the tree: the header's label back under the bar.
    auto headerClosed = [&](const json& j) {
        const json* shown = feedHeader(j);
        return shown && boxOfFrame((*shown)["frame"]).y + boxOfFrame((*shown)["frame"]).h <= 64.5;
    };
    d = dumpUntil([&](const json& j) { return byText(j, sent) != nullptr && headerClosed(j); });
    EXPECT_TRUE(byText(d, sent)) << "the feed does not show the post";
    // The tree gives where the header goes; the window shows it there once it has slid up.
    EXPECT_TRUE(holdsWithin(60, [&] { return !headerShows(); })) << "the pull header stays open";
    header = feedHeader(d);
    ASSERT_TRUE(header);
    EXPECT_LE(boxOfFrame((*header)["frame"]).y + boxOfFrame((*header)["frame"]).h, 64.5);

    // Clicks on the tab bar switch tabs: the clicked title turns blue in the window.
    const PixelColour selected{97, 199, 249};
    for (const std::string tab : {"我", "发现"}) {
        PointBox title = boxOfFrame((*tabTitle(d, tab))["frame"]);
        click(title.midX(), title.midY());
        ASSERT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), title, selected) > 3; }))
            << "the " << tab << " tab was not selected";
        d = dump();
    }
    PointBox home = boxOfFrame((*tabTitle(d, "动态"))["frame"]);
    EXPECT_EQ(pixelsLike(capture(), home, selected), 0);

    // Hiding the window sends the app to the background; showing it brings it back.
    x("xdotool windowunmap " + windowId_);
    d = dumpUntil([](const json& j) { return j["applicationState"] == "background"; });
    EXPECT_EQ(d["applicationState"], "background");
    x("xdotool windowmap " + windowId_);
    d = dumpUntil([](const json& j) { return j["applicationState"] == "active"; });
    EXPECT_EQ(d["applicationState"], "active");
    EXPECT_TRUE(app_.running()) << logText();
}

// The bar's texts in a dump, joined (the title of the screen in front with its buttons).
std::string barTexts(const json& d) {
    std::string joined;
    std::function<void(const json&, bool)> walk = [&](const json& n, bool inBar) {
        inBar = inBar || n.value("class", "") == "NavigationBar";
        if (inBar && n.contains("text")) joined += (joined.empty() ? "" : "|") + n["text"].get<std::string>();
        if (n.contains("subviews"))
            for (const auto& sub : n["subviews"]) walk(sub, inBar);
    };
    if (d.is_object() && d.contains("tree")) walk(d["tree"], false);
    return joined;
}

// What a person meets at a desktop: the desktop's clipboard pastes into a field, the screen
// redraws by itself (the status bar clock at the turn of a minute), Escape leaves a pushed
// screen, and a window resized to twice its size, or to another shape, still takes clicks
// where the screen shows them.
TEST_F(WindowRoadTest, TheWindowTakesDesktopKeysRedrawsByItselfAndResizes) {
    const std::string userField = "用户名/邮箱/手机号";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
    ASSERT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
    readPlacement(d);

    // Ctrl+V pastes the desktop's clipboard; Ctrl+A, Ctrl+X cut it back out to the desktop.
    x("sh -c 'printf teacher | xclip -selection clipboard >/dev/null 2>&1'");
    clickText(d, userField);
    d = dumpUntil([&](const json& j) { return drawnKey(j, "下一项").has_value(); });
    x("xdotool key ctrl+v");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "teacher"; });
    ASSERT_EQ(fieldText(d, userField), "teacher") << logText();
    x("xdotool key ctrl+a ctrl+x");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField).empty(); });
    EXPECT_EQ(fieldText(d, userField), "");
    EXPECT_EQ(trimmed(x("xclip -selection clipboard -o")), "teacher");
    // Home and End move the caret: "eacher" typed, then "t" at the start.
    x("xdotool type --delay 30 eacher");
    x("xdotool key Home");
    x("xdotool type t");
    x("xdotool key End");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "teacher"; });
    ASSERT_EQ(fieldText(d, userField), "teacher");
    x("xdotool key Return");
    x("xdotool type --delay 30 teacher123");
    x("xdotool key Return");
    d = dumpUntil([&](const json& j) { return tabTitle(j, "我") && tabTitle(j, "联系人"); });
    ASSERT_TRUE(tabTitle(d, "联系人")) << "not signed in:\n" << logText();

    // The status bar clock turns to the next minute with no input at all.
    const PointBox clock{120, 0, 80, 20};
    auto clockPixels = [&](const WindowPicture& shot) {
        std::vector<int> out;
        for (int yy = int(originY_ + clock.y * scale_); yy < int(originY_ + (clock.y + clock.h) * scale_); ++yy)
            for (int xx = int(originX_ + clock.x * scale_); xx < int(originX_ + (clock.x + clock.w) * scale_); ++xx) {
                auto c = shot.at(xx, yy);
                out.push_back(c.r + c.g + c.b);
            }
        return out;
    };
    const auto before = clockPixels(capture());
    EXPECT_TRUE(holdsWithin(75, [&] { return clockPixels(capture()) != before; }))
        << "the clock did not move on by itself";

    // Escape leaves a pushed screen: a friend's profile, back to the contacts.
    PointBox contacts = boxOfFrame((*tabTitle(d, "联系人"))["frame"]);
    click(contacts.midX(), contacts.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "我的好友") != nullptr; });
    ASSERT_TRUE(byText(d, "我的好友")) << logText();
    clickText(d, "我的好友");
    d = dumpUntil([&](const json& j) { return byText(j, "赵老师") != nullptr; });
    ASSERT_TRUE(byText(d, "赵老师")) << logText();
    const std::string listBar = barTexts(d);
    clickText(d, "赵老师");
    d = dumpUntil([&](const json& j) { return barTexts(j) != listBar && !barTexts(j).empty(); });
    ASSERT_NE(barTexts(d), listBar) << "no profile was pushed";
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return barTexts(j) == listBar; });
    EXPECT_EQ(barTexts(d), listBar) << "Escape did not go back";

    // Twice the size: the screen is drawn at twice the scale and a click on 我 selects it.
    const double firstScale = scale_;
    const int width = int(std::lround(320 * scale_)), height = int(std::lround(568 * scale_));
    const PixelColour selected{97, 199, 249};
    // To the screen's corner first, so that all of the larger window can be seen and clicked.
    x("xdotool windowmove " + windowId_ + " 0 0");
    x("xdotool windowsize " + windowId_ + " " + std::to_string(width * 2) + " " + std::to_string(height * 2));
    d = dumpUntil([&](const json& j) { return j.value("pixelsPerPoint", 0.0) > firstScale * 1.9; });
    readPlacement(d);
    ASSERT_NEAR(scale_, firstScale * 2, 0.01) << logText();
    WindowPicture big = capture();
    EXPECT_EQ(big.width(), width * 2);
    PointBox me = boxOfFrame((*tabTitle(d, "我"))["frame"]);
    click(me.midX(), me.midY());
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), me, selected) > 3; })) << "我 was not selected";

    // Another shape: the screen keeps its own, centred between black bars, and clicks land
    // where it shows them.
    x("xdotool windowsize " + windowId_ + " " + std::to_string(width * 2) + " " + std::to_string(height));
    d = dumpUntil([&](const json& j) { return j.value("pixelsPerPoint", 0.0) < firstScale * 1.1; });
    readPlacement(d);
    EXPECT_NEAR(scale_, firstScale, 0.01);
    EXPECT_NEAR(originX_, width / 2.0, 1.0);
    WindowPicture wide = capture();
    EXPECT_GT(wide.count(0, 0, int(originX_) - 1, height, {0, 0, 0}, 10), int(originX_ - 1) * height * 9 / 10)
        << "no black bar left of the screen";
    const int rightBar = int(originX_) + width + 1;
    EXPECT_GT(wide.count(rightBar, 0, wide.width(), height, {0, 0, 0}, 10), (wide.width() - rightBar) * height * 9 / 10)
        << "no black bar right of the screen";
    d = dump();
    PointBox found = boxOfFrame((*tabTitle(d, "发现"))["frame"]);
    click(found.midX(), found.midY());
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), found, selected) > 3; })) << "发现 was not selected";
    EXPECT_TRUE(app_.running()) << logText();
}

// Text fields edit as on a desktop: a click between two characters puts the caret there,
// Ctrl+A shows its selection, Delete removes the character after the caret, Tab goes from
// the name to the password, Return presses the only button of an alert, and Escape puts the
// keyboard away without leaving the screen.
TEST_F(WindowRoadTest, TextFieldsEditAsOnADesktop) {
    const std::string userField = "用户名/邮箱/手机号", passwordField = "密 码";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
    ASSERT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
    readPlacement(d);
    clickText(d, userField);
    d = dumpUntil([&](const json& j) { return drawnKey(j, "下一项").has_value(); });
    x("xdotool type --delay 30 teacher");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "teacher"; });
    ASSERT_EQ(fieldText(d, userField), "teacher");

    // A click between "tea" and "cher" (a little right of the boundary), then a letter.
    const json* field = editedInput(d);
    ASSERT_TRUE(field && field->contains("caretStops")) << "the dump does not show the field being edited";
    const PointBox box = boxOfFrame((*field)["frame"]);
    const double between = (*field)["caretStops"][3].get<double>();
    click(between + 1, box.midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) && (*editedInput(j))["selection"][0] == 3; });
    x("xdotool type X");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "teaXcher"; });
    EXPECT_EQ(fieldText(d, userField), "teaXcher") << "the click did not place the caret between the characters";

    // Left, then Delete takes the X out again.
    x("xdotool key Left Delete");
    d = dumpUntil([&](const json& j) { return fieldText(j, userField) == "teacher"; });
    EXPECT_EQ(fieldText(d, userField), "teacher") << "Delete did not remove the character after the caret";

    // Ctrl+A: the window shows the selection's light blue behind the name, which it did not
    // before.
    const PixelColour selectionBlue{184, 218, 255};
    const int before = pixelsLike(capture(), box, selectionBlue, 24);
    x("xdotool key ctrl+a");
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), box, selectionBlue, 24) > before + 100; }))
        << "Ctrl+A shows no selection";

    // Tab goes to the password field; a wrong password brings an alert whose only button
    // Return presses.
    x("xdotool key Tab");
    d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("placeholder", "") == passwordField; });
    const json* password = editedInput(d);
    ASSERT_TRUE(password) << "Tab did not move to the password field";
    EXPECT_EQ(password->value("placeholder", ""), passwordField) << "Tab did not move to the password field";
    x("xdotool type --delay 30 wrongpass");
    x("xdotool key Return");
    auto alertShows = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) { return n.value("class", "") == "AlertView"; }) != nullptr;
    };
    d = dumpUntil(alertShows);
    ASSERT_TRUE(alertShows(d)) << "a wrong password brought no alert:\n" << logText();
    x("xdotool key Return");
    d = dumpUntil([&](const json& j) { return !alertShows(j); });
    EXPECT_FALSE(alertShows(d)) << "Return did not press the alert's button";
    EXPECT_TRUE(byText(d, userField)) << "the login screen went with the alert";

    // Escape while a field is edited (its drawn keyboard down for the physical one) ends the
    // editing; the login screen stays.
    if (!editedInput(d)) {
        clickText(d, passwordField);
        d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    }
    ASSERT_TRUE(editedInput(d));
    EXPECT_FALSE(drawnKey(d, "加入").has_value()) << "the drawn keyboard came back after typing";
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return editedInput(j) == nullptr; });
    EXPECT_FALSE(editedInput(d)) << "Escape left the field being edited";
    EXPECT_TRUE(byText(d, userField));
    EXPECT_TRUE(app_.running()) << logText();
}

// Chinese and mixed text in a field are edited by ICU's words, never across punctuation:
// Ctrl+Backspace takes one word, one punctuation mark or one emoji at a time, Ctrl+Left and
// Ctrl+Right stop at the same places (with Shift they select, and what is selected is the
// desktop's primary selection), a double click selects one word (the window's light blue
// over it alone) and Ctrl+Z takes back each edit (typing, a paste, a cut, a Ctrl+Backspace)
// with its caret, Ctrl+Shift+Z and Ctrl+Y make it again. A right click shows the edit menu
// at once, and a middle click pastes what another program selected.
TEST_F(WindowRoadTest, ChineseTextIsEditedByWordsAndEveryEditUndone) {
    if (pathOf("xclip").empty()) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    json d = editUserField();
    ASSERT_TRUE(editedInput(d)) << logText();
    using State = std::pair<std::string, std::pair<long, long>>;
    auto stateOf = [&](const json& j) {
        const json* input = editedInput(j);
        if (!input) return State{"<not edited>", {-1, -1}};
        return State{input->value("text", ""), {(*input)["selection"][0].get<long>(), (*input)["selection"][1].get<long>()}};
    };
    // Presses `keys` and waits until the field holds `text` with the selection at `at`.
    auto press = [&](const std::string& keys, const State& wanted) {
        x("xdotool key " + keys);
        d = dumpUntil([&](const json& j) { return stateOf(j) == wanted; });
        EXPECT_EQ(stateOf(d), wanted) << "after " << keys;
    };
    typeByKeymap("你好，世界。再见");
    d = dumpUntil([&](const json& j) { return stateOf(j) == State{"你好，世界。再见", {8, 0}}; });
    ASSERT_EQ(stateOf(d), (State{"你好，世界。再见", {8, 0}})) << "the typing did not arrive";
    press("ctrl+BackSpace", {"你好，世界。", {6, 0}});
    press("ctrl+BackSpace", {"你好，世界", {5, 0}});
    press("ctrl+Left", {"你好，世界", {3, 0}});
    press("ctrl+Left", {"你好，世界", {2, 0}});
    press("ctrl+Right", {"你好，世界", {3, 0}});
    press("ctrl+shift+Right", {"你好，世界", {3, 2}});
    EXPECT_TRUE(holdsWithin(60, [&] { return x("xclip -o -selection primary") == "世界"; }))
        << "the primary selection holds \"" << x("xclip -o -selection primary") << "\"";
    press("ctrl+shift+Left ctrl+shift+Left", {"你好，世界", {2, 1}});
    // Each Ctrl+Backspace back, then the typing in one step; and made again.
    press("ctrl+z", {"你好，世界。", {6, 0}});
    press("ctrl+z", {"你好，世界。再见", {8, 0}});
    press("ctrl+z", {"", {0, 0}});
    press("ctrl+shift+z", {"你好，世界。再见", {8, 0}});
    press("ctrl+y", {"你好，世界。", {6, 0}});

    // Mixed text with emoji, pasted over all of it: Latin and Chinese words apart, each emoji
    // alone. A cut and the paste are taken back with the selection they had.
    putOnClipboard("Hello世界 😀👍🏽！ok");
    press("ctrl+a ctrl+v", {"Hello世界 😀👍🏽！ok", {17, 0}});
    press("ctrl+BackSpace", {"Hello世界 😀👍🏽！", {15, 0}});
    press("ctrl+BackSpace", {"Hello世界 😀👍🏽", {14, 0}});
    press("ctrl+BackSpace", {"Hello世界 😀", {10, 0}});
    press("ctrl+BackSpace", {"Hello世界 ", {8, 0}});
    press("ctrl+shift+Left", {"Hello世界 ", {5, 3}});
    press("ctrl+x", {"Hello", {5, 0}});
    EXPECT_EQ(trimmed(x("xclip -selection clipboard -o")), "世界");
    press("ctrl+z", {"Hello世界 ", {5, 3}});
    press("ctrl+z", {"Hello世界 😀", {10, 0}});
    press("ctrl+z ctrl+z ctrl+z", {"Hello世界 😀👍🏽！ok", {17, 0}});
    press("ctrl+z", {"你好，世界。", {0, 6}});

    // A double click on 照片 of 今天的春游照片 selects that word alone: its light blue lies
    // over it and not over the words before it. Typing replaces it; Ctrl+Z brings it back.
    x("xdotool key ctrl+a");
    typeByKeymap("今天的春游照片");
    d = dumpUntil([&](const json& j) { return stateOf(j) == State{"今天的春游照片", {7, 0}}; });
    ASSERT_EQ(stateOf(d), (State{"今天的春游照片", {7, 0}}));
    const json* field = editedInput(d);
    ASSERT_TRUE(field && field->contains("caretStops"));
    const PointBox box = boxOfFrame((*field)["frame"]);
    const std::vector<double> stops = (*field)["caretStops"].get<std::vector<double>>();
    ASSERT_EQ(stops.size(), 8u);
    const auto stop = [&](int i) { return stops[size_t(i)]; };
    click((stop(5) + stop(6)) / 2, box.midY(), 1, 2);
    d = dumpUntil([&](const json& j) { return stateOf(j).second == std::pair<long, long>{5, 2}; });
    EXPECT_EQ(stateOf(d).second, (std::pair<long, long>{5, 2})) << "the double click did not select 照片";
    const PixelColour selectionBlue{184, 218, 255};
    // Across the middle of the line, where the selection's rectangle lies.
    const PointBox word{stop(5) + 1, box.midY() - 6, stop(7) - stop(5) - 2, 12};
    const PointBox before{stop(0) + 1, box.midY() - 6, stop(5) - stop(0) - 2, 12};
    EXPECT_TRUE(holdsWithin(60, [&] {
        const WindowPicture shot = capture();
        return pixelsLike(shot, word, selectionBlue, 24) > int(word.w * word.h * scale_ * scale_ / 3) &&
               pixelsLike(shot, before, selectionBlue, 24) == 0;
    })) << "the window does not show 照片 alone selected: " << pixelsLike(capture(), word, selectionBlue, 24)
        << " of its pixels in the selection's blue, " << pixelsLike(capture(), before, selectionBlue, 24)
        << " before it";
    x("xdotool type X");
    d = dumpUntil([&](const json& j) { return stateOf(j).first == "今天的春游X"; });
    EXPECT_EQ(stateOf(d).first, "今天的春游X");
    press("ctrl+z", {"今天的春游照片", {5, 2}});

    // A right click: the edit menu at once, with no hold; 全选 selects all, which another
    // program reads as the primary selection.
    click(stop(1), box.midY(), 3);
    d = dumpUntil([&](const json& j) { return byText(j, "全选") != nullptr; });
    ASSERT_TRUE(byText(d, "全选") && byText(d, "选择")) << "the right click showed no edit menu";
    clickText(d, "全选");
    d = dumpUntil([&](const json& j) { return stateOf(j).second == std::pair<long, long>{0, 7}; });
    EXPECT_TRUE(holdsWithin(60, [&] { return x("xclip -o -selection primary") == "今天的春游照片"; }));

    // A middle click pastes what another program selected where it lands.
    const auto primaryFile = home_ / "primary.txt";
    ASSERT_TRUE(platform::writeFileAtomically(primaryFile, "周末"));
    x("sh -c 'xclip -selection primary -i " + primaryFile.string() + " >/dev/null 2>&1'");
    click(stop(2), box.midY(), 2);
    d = dumpUntil([&](const json& j) { return stateOf(j).first == "今天周末的春游照片"; });
    EXPECT_EQ(stateOf(d), (State{"今天周末的春游照片", {4, 0}})) << "the middle click did not paste at its place";
    // Two more in quick succession at the same place paste twice: the second is no double
    // click selecting the word the paste would then replace.
    click(stop(2), box.midY(), 2, 2);
    d = dumpUntil([&](const json& j) { return stateOf(j).first == "今天周末周末周末的春游照片"; });
    EXPECT_EQ(stateOf(d).first, "今天周末周末周末的春游照片") << "two quick middle clicks did not paste twice";
    EXPECT_TRUE(app_.running()) << logText();
}

// 复制 on a chat bubble puts the bubble's text on the desktop's clipboard: another program
// reads it, and Ctrl+V in the chat's input pastes it. A 2,000-character paste leaves the
// caret's line on the screen.
TEST_F(WindowRoadTest, TheAppsCopyReachesTheDesktopClipboard) {
    if (pathOf("xclip").empty()) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    putOnClipboard("old text on the desktop");
    json d = signIn("teacher", "teacher123");
    ASSERT_TRUE(tabTitle(d, "消息")) << "not signed in:\n" << logText();
    d = openChat(d, "李明");
    const std::string bubble = "好的王老师，我已经写完一半了";
    d = dumpUntil([&](const json& j) { return byText(j, bubble) != nullptr; });
    const json* said = byText(d, bubble);
    ASSERT_TRUE(said) << "the chat does not show the bubble:\n" << logText();
    // The chat scrolls to its newest message once it has loaded: pressed where it rests.
    const auto b = restingBoxOf(bubble);
    ASSERT_TRUE(b) << "the bubble does not come to rest";
    press(b->midX(), b->midY(), 1.2);
    d = dumpUntil([&](const json& j) { return byText(j, "复制") != nullptr; });
    clickText(d, "复制");
    EXPECT_TRUE(holdsWithin(60, [&] { return trimmed(x("xclip -selection clipboard -o")) == bubble; }))
        << "xclip reads \"" << trimmed(x("xclip -selection clipboard -o")) << "\"";

    // The chat's input (its one text view, at the bottom, above the keyboard once that is
    // up): Ctrl+V pastes the bubble's text, not what the desktop held before.
    auto input = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) { return n.value("class", "") == "TextView" && n.contains("frame"); });
    };
    d = dump();
    ASSERT_TRUE(input(d) && boxOfFrame((*input(d))["frame"]).y > 400) << "no input at the bottom of the chat";
    PointBox field = boxOfFrame((*input(d))["frame"]);
    click(field.midX(), field.midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    x("xdotool key ctrl+v");
    d = dumpUntil([&](const json& j) { return input(j) && input(j)->value("text", "") == bubble; });
    EXPECT_EQ(input(d) ? input(d)->value("text", "") : "<no input>", bubble);

    // A long paste from the desktop: the input shows the caret (its blue) at the end.
    std::string longText;
    for (int i = 0; i < 2000; ++i) longText += char('a' + i % 26);
    putOnClipboard(longText);
    x("xdotool key ctrl+a ctrl+v");
    d = dumpUntil([&](const json& j) { return input(j) && input(j)->value("text", "") == longText; });
    ASSERT_TRUE(input(d) && input(d)->value("text", "") == longText) << "the long paste did not arrive";
    field = boxOfFrame((*input(d))["frame"]);
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), field, {0, 122, 255}, 30) > 4; }))
        << "the caret is not on the screen after a long paste";
    EXPECT_TRUE(app_.running()) << logText();
}

// In a chat: a right click on a bubble shows the message's menu at once (no hold); typing
// on the physical keyboard in the input leaves the input bar at the bottom of the screen
// with no drawn keyboard; text of more lines than the input shows stays inside its rounded
// box, the line scrolled out of it cut at the box's inner edge rather than drawn across
// its border.
TEST_F(WindowRoadTest, ARightClickOnABubbleShowsItsMenuAndTheChatInputKeepsToItsBox) {
    if (pathOf("xclip").empty()) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    json d = openChat(signIn("teacher", "teacher123"), "李明");
    const std::string bubble = "好的王老师，我已经写完一半了";
    d = dumpUntil([&](const json& j) { return byText(j, bubble) != nullptr; });
    ASSERT_TRUE(byText(d, bubble)) << "the chat does not show the bubble:\n" << logText();
    const auto b = restingBoxOf(bubble);
    ASSERT_TRUE(b) << "the bubble does not come to rest";
    click(b->midX(), b->midY(), 3);
    d = dumpUntil([&](const json& j) { return byText(j, "复制") != nullptr; });
    EXPECT_TRUE(byText(d, "复制") && byText(d, "删除")) << "a right click on the bubble showed no menu";
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return byText(j, "复制") == nullptr; });

    auto input = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) { return n.value("class", "") == "TextView" && n.contains("frame"); });
    };
    ASSERT_TRUE(input(d)) << "the chat has no input";
    PointBox box = boxOfFrame((*input(d))["frame"]);
    click(box.midX(), box.midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    ASSERT_TRUE(editedInput(d)) << "the click did not start editing the input";
    // Six lines pasted, then one more letter typed: the input grows to its most and shows
    // the last of them.
    putOnClipboard("第一行文字\n第二行文字\n第三行文字\n第四行文字\n第五行文字\n第六行文字");
    x("xdotool key ctrl+v");
    x("xdotool type a");
    d = dumpUntil([&](const json& j) {
        return input(j) && input(j)->value("text", "").ends_with("第六行文字a") && boxOfFrame((*input(j))["frame"]).h > 60;
    });
    ASSERT_TRUE(input(d) && input(d)->value("text", "").ends_with("第六行文字a")) << "the paste did not arrive";
    EXPECT_FALSE(drawnKey(d, "发送")) << "a drawn keyboard is up while the physical one types";
    box = boxOfFrame((*input(d))["frame"]);
    EXPECT_GT(box.y + box.h, 568 - 20) << "the input bar is not at the bottom of the screen";
    // Between the box's top edge and its inner edge (the text's top inset) no ink shows:
    // the line above the visible ones is cut inside the box. Below it, the lines show.
    const PointBox rim{box.x + 16, box.y + 1.5, box.w - 32, 5};
    const PointBox lines{box.x + 8, box.y + 10, box.w - 16, box.h - 20};
    EXPECT_TRUE(holdsWithin(60, [&] {
        const WindowPicture shot = capture();
        return pixelsLike(shot, rim, {0, 0, 0}, 300) == 0 && pixelsLike(shot, lines, {0, 0, 0}, 200) > 40;
    })) << "the input draws its text across its rim";
    EXPECT_TRUE(app_.running()) << logText();
}

// A conversation whose last message is longer than its row keeps its preview on its one
// line, cut with "…", and starts it where the line starts: the message's leading line break
// is no space at its head, and nothing of it is drawn over the next row.
TEST_F(WindowRoadTest, AWrappedMessagePreviewKeepsToItsRow) {
    httplib::Client phone("127.0.0.1", service().port());
    phone.set_basic_auth(sample_service::kServiceUser, sample_service::kServicePassword);
    ASSERT_TRUE(phone.Get("/services/norvo/pm/1001/conversation/2001"));
    const std::string message = "王老师，今天的作业我已经全部写完了，明天上学的时候交给您可以吗？还有第三题我想再问一下";
    const httplib::MultipartFormDataItems form = {{"msg", "</br>" + message, "", ""}};
    const auto sent = phone.Post("/services/norvo/pm/2001/send/1001", form);
    ASSERT_TRUE(sent && sent->status == 200);
    json d = signIn("teacher", "teacher123");
    const json* tab = tabTitle(d, "消息");
    ASSERT_TRUE(tab) << "not signed in:\n" << logText();
    click(boxOfFrame((*tab)["frame"]).midX(), boxOfFrame((*tab)["frame"]).midY());
    auto preview = [&](const json& j) {
        return findDumpNode(treeOf(j), [&](const json& n) {
            return n.value("class", "") == "ChatView" && n.value("accessibilityLabel", "").find(message) != std::string::npos;
        });
    };
    d = dumpUntil([&](const json& j) { return preview(j) != nullptr && byText(j, "三年级一班") != nullptr; });
    ASSERT_TRUE(preview(d)) << "the list shows no row with the long message:\n" << logText();
    EXPECT_EQ(preview(d)->value("accessibilityLabel", ""), message) << "the preview does not start with the text";
    ASSERT_TRUE(restingBoxOf("三年级一班")) << "the list does not come to rest";
    d = dump();
    ASSERT_TRUE(preview(d));
    const std::optional<PointBox> line = boxOfFrame((*preview(d))["frame"]);
    const PixelColour ink{119, 119, 119};
    // Right below the preview's line, where a second line would begin (over the next row,
    // clear of its name and time), no ink; the line itself has it from its very start.
    const PointBox below{150, line->y + line->h + 2, 55, 18};
    const PointBox start{line->x, line->y + 3, 4, line->h - 6};
    EXPECT_TRUE(holdsWithin(60, [&] {
        const WindowPicture shot = capture();
        return pixelsLike(shot, below, ink, 150) == 0 && pixelsLike(shot, start, ink, 150) > 0 &&
               pixelsLike(shot, {line->x, line->y, line->w, line->h}, ink, 150) > 200;
    })) << "the preview spills out of its row or starts with a space";
    EXPECT_TRUE(app_.running()) << logText();
}

// A landscape turn on the lesson player gives the window the landscape shape at the same
// scale, clicks land on the turned player's buttons, and F9 gives the portrait shape back.
TEST_F(WindowRoadTest, ALandscapeTurnReshapesTheWindow) {
    const std::string userField = "用户名/邮箱/手机号";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
    ASSERT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
    readPlacement(d);
    const double firstScale = scale_;
    clickText(d, userField);
    x("xdotool type --delay 30 student");
    x("xdotool key Tab");
    x("xdotool type --delay 30 student123");
    x("xdotool key Return");
    d = dumpUntil([&](const json& j) { return tabTitle(j, "消息") != nullptr; });
    ASSERT_TRUE(tabTitle(d, "消息")) << "not signed in:\n" << logText();
    PointBox tab = boxOfFrame((*tabTitle(d, "消息"))["frame"]);
    click(tab.midX(), tab.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "消息中心") != nullptr; });
    clickText(d, "消息中心");
    d = dumpUntil([&](const json& j) { return byText(j, "王老师发布了微课") != nullptr; });
    clickText(d, "王老师发布了微课");
    d = dumpUntil([&](const json& j) { return byLabel(j, "fullscreen") != nullptr; });
    ASSERT_TRUE(byLabel(d, "fullscreen")) << "the lesson player did not show:\n" << logText();

    // F10: wider than high, 568 x 320 points at the scale the window had.
    x("xdotool key F10");
    d = dumpUntil([&](const json& j) { return j.value("turn", "none") != "none"; });
    ASSERT_NE(d.value("turn", "none"), "none") << "the window did not turn";
    readPlacement(d);
    EXPECT_NEAR(scale_, firstScale, 0.01);
    ASSERT_TRUE(holdsWithin(60, [&] { return capture().width() > capture().height(); }));
    WindowPicture wide = capture();
    EXPECT_EQ(wide.width(), int(std::lround(568 * firstScale)));
    EXPECT_EQ(wide.height(), int(std::lround(320 * firstScale)));

    // The turned player's full-screen button takes a click where the window shows it.
    const json* button = byLabel(d, "fullscreen");
    ASSERT_TRUE(button) << "no full-screen button in landscape";
    PointBox b = boxOfFrame((*button)["frame"]);
    clickTurned(d, b.midX(), b.midY());
    d = dumpUntil([&](const json& j) { return byLabel(j, "退出全屏") != nullptr; });
    ASSERT_TRUE(byLabel(d, "退出全屏")) << "the click missed the full-screen button";

    // The full-screen movie stands upright in the landscape window: its picture (the
    // lesson's green) across the whole width, its control bar along the bottom over it. A
    // player laid sideways shows a narrow upright strip and its bar down one edge.
    const PixelColour picture{90, 179, 90}, barOverPicture{59, 103, 59}, barOverBlack{14, 14, 14};
    // How much of a band across the window (`from` to `to` points from the top) is `colour`.
    auto share = [&](const WindowPicture& shot, double from, double to, const PixelColour& colour) {
        const int y0 = int(from * scale_), y1 = int(to * scale_);
        return double(shot.count(0, y0, shot.width(), y1, colour, 24)) / double(shot.width() * (y1 - y0));
    };
    EXPECT_TRUE(holdsWithin(60, [&] {
        const WindowPicture shot = capture();
        return shot.width() > shot.height() && share(shot, 100, 140, picture) > 0.95 &&
               share(shot, 320 - 20, 320 - 14, barOverPicture) > 0.5;
    })) << "the full-screen player is not upright: the middle band is " << share(capture(), 100, 140, picture)
        << " picture, the bottom band " << share(capture(), 320 - 20, 320 - 14, barOverPicture) << " bar";

    // F9: portrait again, the same size as before, the movie still filling the screen,
    // upright: its picture across the width, its bar along the bottom. Leaving the full
    // screen gives the whole lesson page back, its title and the player under the bar.
    x("xdotool key F9");
    d = dumpUntil([&](const json& j) { return j.value("turn", "") == "none"; });
    EXPECT_EQ(d.value("turn", ""), "none");
    EXPECT_TRUE(holdsWithin(60, [&] { return capture().height() > capture().width(); }));
    EXPECT_EQ(capture().width(), int(std::lround(320 * firstScale)));
    EXPECT_TRUE(holdsWithin(60, [&] {
        const WindowPicture shot = capture();
        return shot.height() > shot.width() && share(shot, 270, 300, picture) > 0.95 &&
               share(shot, 568 - 20, 568 - 14, barOverBlack) > 0.5;
    })) << "the full-screen player is not upright in portrait";
    d = dumpUntil([&](const json& j) { return byLabel(j, "退出全屏") != nullptr; });
    ASSERT_TRUE(byLabel(d, "退出全屏")) << "the full screen ended with the turn";
    const PointBox leave = boxOfFrame((*byLabel(d, "退出全屏"))["frame"]);
    click(leave.midX(), leave.midY());
    d = dumpUntil([&](const json& j) { return byLabel(j, "fullscreen") != nullptr && !barTexts(j).empty(); });
    ASSERT_TRUE(byLabel(d, "fullscreen")) << "the full screen did not end";
    EXPECT_NE(barTexts(d).find("分数的初步认识"), std::string::npos) << "the lesson page has no bar: " << barTexts(d);
    const json* player = findDumpNode(treeOf(d), [](const json& n) { return n.value("class", "") == "MoviePlayerView"; });
    ASSERT_TRUE(player);
    EXPECT_GE(boxOfFrame((*player)["frame"]).y, 64) << "the player lies under the bar";
    EXPECT_TRUE(app_.running()) << logText();
}

// A mouse wheel turned past the top of a chat loads its older messages, as a finger's pull
// does: the chat opens on its newest ten, and the wheel brings the ones before them.
TEST_F(WindowRoadTest, AWheelPastTheTopOfAChatLoadsItsOlderMessages) {
    // 李明 has written twelve messages more. 王老师 is known to the service as signed in, so
    // nobody answers them in 王老师's name.
    httplib::Client phone("127.0.0.1", service().port());
    phone.set_basic_auth(sample_service::kServiceUser, sample_service::kServicePassword);
    ASSERT_TRUE(phone.Get("/services/norvo/pm/1001/conversation/2001"));
    for (int i = 1; i <= 12; ++i) {
        const httplib::MultipartFormDataItems form = {{"msg", "后来的第" + std::to_string(i) + "条", "", ""}};
        const auto sent = phone.Post("/services/norvo/pm/2001/send/1001", form);
        ASSERT_TRUE(sent && sent->status == 200);
    }
    json d = openChat(signIn("teacher", "teacher123"), "李明");
    const std::string newest = "后来的第12条", older = "好的王老师，我已经写完一半了";
    d = dumpUntil([&](const json& j) { return byText(j, newest) != nullptr; });
    ASSERT_TRUE(byText(d, newest)) << "the chat does not show the newest message:\n" << logText();
    EXPECT_FALSE(byText(d, older)) << "the chat opened with its older messages";

    // The wheel over the list, once it has come to rest at its newest message: up to the
    // top and on past it, in one spin.
    const auto resting = restingBoxOf(newest);
    ASSERT_TRUE(resting) << "the chat does not come to rest";
    char at[64];
    std::snprintf(at, sizeof at, "%d %d", int(std::lround(originX_ + 160 * scale_)),
                  int(std::lround(originY_ + resting->midY() * scale_)));
    x("xdotool mousemove --window " + windowId_ + " " + at + " click --repeat 24 --delay 50 4");
    d = dumpUntil([&](const json& j) { return byText(j, older) != nullptr; });
    EXPECT_TRUE(byText(d, older)) << "the wheel past the top loaded no older messages:\n" << logText();
    EXPECT_TRUE(app_.running()) << logText();
}

// The desktop knows the window's process (for its task list and its "force quit") and shows
// the app's own picture for it: the blue ring that heads the logo, on a clear ground.
TEST_F(WindowRoadTest, TheWindowNamesItsProcessAndCarriesTheAppsIcon) {
    EXPECT_EQ(trimmed(x("xdotool getwindowpid " + windowId_)), std::to_string(app_.pid()));
    // Printed as plain numbers: the width, the height, then each pixel as 0xAARRGGBB. The
    // picture comes once the first frame is on the screen.
    const auto printIcon = [&] { return x("xprop -id " + windowId_ + " -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON"); };
    std::string printed;
    EXPECT_TRUE(holdsWithin(60, [&] { return (printed = printIcon()).find("_NET_WM_ICON(CARDINAL)") != std::string::npos; }))
        << printed;
    std::vector<unsigned long> icon;
    for (size_t at = printed.find(' '); at != std::string::npos && at < printed.size();) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(printed.c_str() + at, &end, 10);
        if (end == printed.c_str() + at) break;
        icon.push_back(value);
        at = printed.find_first_of("0123456789", size_t(end - printed.c_str()));
    }
    ASSERT_GE(icon.size(), 2u) << printed;
    ASSERT_EQ(icon[0], 64u);
    ASSERT_EQ(icon[1], 64u);
    ASSERT_EQ(icon.size(), 2u + 64 * 64);
    auto pixel = [&](int px, int py) { return icon[2 + size_t(py) * 64 + size_t(px)]; };
    auto alpha = [](unsigned long argb) { return int(argb >> 24 & 0xff); };
    auto blueish = [](unsigned long argb) {
        const int r = int(argb >> 16 & 0xff), g = int(argb >> 8 & 0xff), b = int(argb & 0xff);
        return b > 200 && b > r + 60 && g > r;
    };
    EXPECT_EQ(alpha(pixel(0, 0)), 0) << "the corners are clear";
    EXPECT_EQ(alpha(pixel(63, 63)), 0) << "the corners are clear";
    // The ring, left of the centre and above it.
    for (const auto& [px, py] : {std::pair{8, 32}, std::pair{32, 8}, std::pair{55, 32}}) {
        EXPECT_EQ(alpha(pixel(px, py)), 255) << px << "," << py;
        EXPECT_TRUE(blueish(pixel(px, py))) << std::hex << pixel(px, py) << " at " << std::dec << px << "," << py;
    }
}

// The window's close button (the window manager's WM_DELETE_WINDOW) ends the app at once and
// cleanly, from an open chat that polls the service; so does another program that destroys
// the window.
TEST_F(WindowRoadTest, ClosingTheWindowEndsTheAppAtOnce) {
#ifndef TIRRA_CLOSE_WINDOW_BINARY
    GTEST_SKIP() << "built without X11";
#else
    struct Case {
        const char* how;
        std::string command;
    };
    for (const Case& c : {Case{"the close button", TIRRA_CLOSE_WINDOW_BINARY},
                          Case{"the window destroyed", "xdotool windowclose"}}) {
        SCOPED_TRACE(c.how);
        if (!app_.running()) {
            ASSERT_NO_FATAL_FAILURE(startApp("again"));
        }
        openChat(signIn("teacher", "teacher123"), "李明");
        // The app ends by itself, as it is, with nothing it waits for on the way out (how long
        // that takes is the cold start's exit figure of scripts/bench).
        x(c.command + " " + windowId_);
        ASSERT_TRUE(holdsWithin(60, [&] { return !app_.running(); })) << "the app goes on:\n" << logText();
        ASSERT_TRUE(app_.endStatus());
        EXPECT_TRUE(WIFEXITED(*app_.endStatus()) && WEXITSTATUS(*app_.endStatus()) == 0) << logText();
    }
#endif
}

// A second start on the home of the copy in the window, while that window is hidden (a
// click on the launcher with the app minimised): the window shows again with the app in
// front, no other window of the app comes, and the second start ends with 75.
TEST_F(WindowRoadTest, ASecondStartBringsTheFirstCopysWindowForward) {
    ASSERT_TRUE(dumpUntil([](const json& j) { return j.contains("tree"); }).is_object());
    x("xdotool windowunmap " + windowId_);
    json d = dumpUntil([](const json& j) { return j["applicationState"] == "background"; });
    ASSERT_EQ(d["applicationState"], "background");

    SpawnedProgram second;
    ASSERT_TRUE(second.start({TIRRA_APP_BINARY, "--base-url", baseUrl(), "--home", (home_ / "app").string()},
                             {"DISPLAY=" + displayName_, "LANGUAGE=zh_CN", "LANG=zh_CN.UTF-8", "ALSOFT_DRIVERS=null"},
                             log_));
    ASSERT_TRUE(holdsWithin(60, [&] { return !second.running(); })) << "the second start goes on:\n" << logText();
    ASSERT_TRUE(second.endStatus());
    EXPECT_TRUE(WIFEXITED(*second.endStatus()) && WEXITSTATUS(*second.endStatus()) == 75) << logText();

    EXPECT_NE(x("xwininfo -id " + windowId_).find("IsViewable"), std::string::npos) << "the window stays hidden";
    d = dumpUntil([](const json& j) { return j["applicationState"] == "active"; });
    EXPECT_EQ(d["applicationState"], "active");
    EXPECT_EQ(trimmed(x("xdotool search --onlyvisible --name '^Tirra$'")), windowId_);
    EXPECT_TRUE(app_.running()) << logText();
}

// The copy that holds the home has no window to bring forward (it runs without one): the
// second start says so in a small window of its own, in the app's words, and ends with 75
// once the person presses its 确定.
TEST_F(WindowRoadTest, ASecondStartWithNoWindowToBringForwardSaysSoInAWindowOfItsOwn) {
    const auto other = home_ / "windowless";
    std::filesystem::create_directories(other);
    const int held = open((other / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    struct Release {
        int fd;
        ~Release() { close(fd); }
    } release{held};

    SpawnedProgram second;
    ASSERT_TRUE(second.start({TIRRA_APP_BINARY, "--base-url", baseUrl(), "--home", other.string()},
                             {"DISPLAY=" + displayName_, "LANGUAGE=zh_CN", "LANG=zh_CN.UTF-8", "ALSOFT_DRIVERS=null"},
                             log_));
    // The window of the app's class whose title says it.
    const std::string words = "本应用已在运行，不能再打开一个。";
    std::string id;
    ASSERT_TRUE(holdsWithin(60, [&] {
        std::istringstream windows(x("xdotool search --class '^Tirra$'"));
        for (std::string each; std::getline(windows, each);)
            if (x("xprop -id " + each + " _NET_WM_NAME").find("\"" + words + "\"") != std::string::npos) id = each;
        return !id.empty() || !second.running();
    }));
    ASSERT_FALSE(id.empty()) << "no window says so:\n" << logText();

    // The words in dark pixels on its light ground, and its 确定 in the app's blue.
    const PixelColour ink{51, 51, 51}, blue{65, 166, 219};
    std::optional<WindowPicture> picture;
    ASSERT_TRUE(holdsWithin(60, [&] {
        picture = WindowPicture::parse(x("xwd -silent -id " + id));
        return picture && picture->count(0, 0, picture->width(), picture->height() / 2, ink, 60) > 50 &&
               picture->count(0, 0, picture->width(), picture->height(), blue, 30) > 500;
    })) << "the window shows no words or no button";
    int left = picture->width(), top = picture->height(), right = 0, bottom = 0;
    for (int py = 0; py < picture->height(); ++py)
        for (int px = 0; px < picture->width(); ++px)
            if (picture->at(px, py).distance(blue) <= 30) {
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
    EXPECT_TRUE(second.running()) << "it waits for the person";

    x("xdotool mousemove --window " + id + " " + std::to_string((left + right) / 2) + " " +
      std::to_string((top + bottom) / 2) + " click 1");
    ASSERT_TRUE(holdsWithin(60, [&] { return !second.running(); })) << "确定 did not close it";
    ASSERT_TRUE(second.endStatus());
    EXPECT_TRUE(WIFEXITED(*second.endStatus()) && WEXITSTATUS(*second.endStatus()) == 75) << logText();
    // Of the home it found held, it made nothing.
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(other))
        if (entry.is_regular_file() && entry.path().filename() != ".lock") made.push_back(entry.path().string());
    EXPECT_TRUE(made.empty()) << made.front();
    // The copy in the window is another's, on its own home, and goes on.
    EXPECT_TRUE(app_.running()) << logText();
}

class WindowPickerRoadTest : public WindowRoadTest {
protected:
    void SetUp() override {
        withPhotos_ = true;
        WindowRoadTest::SetUp();
    }
    static const json* byTextOrLabel(const json& d, const std::string& text) {
        return findDumpNode(treeOf(d), [&](const json& n) {
            return n.value("text", "") == text || n.value("accessibilityLabel", "") == text;
        });
    }
};

// The chat's 相册 is the photo picker: the camera roll's thumbnails (the pictures' own
// colours in the window), no movie, scrolled by the wheel to the last of 32 pictures, a
// click on which sends it.
TEST_F(WindowPickerRoadTest, TheChatsPicturePickerShowsThumbnailsScrollsAndOffersNoVideo) {
    json d = signIn("teacher", "teacher123");
    ASSERT_TRUE(tabTitle(d, "消息")) << "not signed in:\n" << logText();
    d = openChat(d, "李明");
    ASSERT_TRUE(byLabel(d, "图片")) << "the chat has no 图片 button";
    PointBox add = boxOfFrame((*byLabel(d, "图片"))["frame"]);
    click(add.midX(), add.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "相册") != nullptr; });
    clickText(d, "相册");
    d = dumpUntil([&](const json& j) { return byText(j, "相机胶卷") != nullptr && byLabel(j, "photo01.jpg"); });
    ASSERT_TRUE(byText(d, "相机胶卷")) << "the picker did not open:\n" << logText();
    EXPECT_TRUE(byText(d, "取消"));
    EXPECT_FALSE(byTextOrLabel(d, "clip.mp4")) << "the picture picker offers a movie";
    EXPECT_FALSE(byText(d, "Cancel"));

    // The first tile shows its picture's colour.
    PointBox first = boxOfFrame((*byLabel(d, "photo01.jpg"))["frame"]);
    // Thumbnails are made off the main thread: each shows once it is made.
    EXPECT_TRUE(holdsWithin(60, [&] {
        return pixelsLike(capture(), first, {200, 45, 40}, 30) > int(first.w * first.h * scale_ * scale_ / 2);
    })) << "the tile shows no thumbnail";

    // The last picture lies below the screen until the wheel scrolls the grid.
    const std::string last = "photo32.jpg";
    ASSERT_TRUE(byLabel(d, last));
    EXPECT_GT(boxOfFrame((*byLabel(d, last))["frame"]).y, 568);
    char at[64];
    std::snprintf(at, sizeof at, "%d %d", int(std::lround(originX_ + first.midX() * scale_)),
                  int(std::lround(originY_ + 300 * scale_)));
    x("xdotool mousemove --window " + windowId_ + " " + at + " click --repeat 12 --delay 20 5");
    d = dumpUntil([&](const json& j) {
        const json* tile = byLabel(j, last);
        return tile && boxOfFrame((*tile)["frame"]).y + boxOfFrame((*tile)["frame"]).h < 568;
    });
    ASSERT_TRUE(byLabel(d, last));
    PointBox lastTile = boxOfFrame((*byLabel(d, last))["frame"]);
    ASSERT_LT(lastTile.y + lastTile.h, 568) << "the wheel did not scroll the picker";
    EXPECT_TRUE(holdsWithin(60, [&] {
        // The grid may still be taking the wheel's last turns: the tile is looked at where it is.
        const json now = dump();
        if (const json* tile = byLabel(now, last)) lastTile = boxOfFrame((*tile)["frame"]);
        return pixelsLike(capture(), lastTile, {200, 200, 40}, 30) > int(lastTile.w * lastTile.h * scale_ * scale_ / 2);
    })) << "the scrolled tile shows no thumbnail";
    click(lastTile.midX(), lastTile.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "相机胶卷") == nullptr; });
    EXPECT_FALSE(byText(d, "相机胶卷")) << "a click on a picture did not pick it";
    EXPECT_TRUE(app_.running()) << logText();
}

// The post composer with a physical keyboard: no drawn keyboard comes while its text is
// edited, and its picture row and its publish button show and take clicks. A click where
// the drawn keyboard would be, on the page's bare ground, brings it back; 添加图片 → 相册
// then opens the photo grid with no keyboard left over it (its lower rows show their
// pictures) and typed letters reach nothing under it.
TEST_F(WindowPickerRoadTest, ThePostComposerAndItsPickerTakeClicksWithAPhysicalKeyboard) {
    json d = signIn("teacher", "teacher123");
    ASSERT_TRUE(tabTitle(d, "动态")) << "not signed in:\n" << logText();
    const json* plus = findDumpNode(treeOf(d), [](const json& n) {
        return n.value("accessibilityLabel", "") == "+" && n.contains("frame") && n["frame"][1].get<double>() < 64;
    });
    ASSERT_TRUE(plus) << "no + in the feed's bar";
    click(boxOfFrame((*plus)["frame"]).midX(), boxOfFrame((*plus)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return byText(j, "图文") != nullptr; });
    clickText(d, "图文");
    d = dumpUntil([&](const json& j) { return byLabel(j, "文字内容") != nullptr && byText(j, "发布") != nullptr; });
    const json* body = byLabel(d, "文字内容");
    ASSERT_TRUE(body) << "the composer did not open:\n" << logText();
    click(boxOfFrame((*body)["frame"]).midX(), boxOfFrame((*body)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    ASSERT_TRUE(editedInput(d)) << "the click did not start editing the text";
    typeByKeymap("春游照片");
    d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("text", "") == "春游照片"; });
    ASSERT_TRUE(editedInput(d) && editedInput(d)->value("text", "") == "春游照片") << "the typing did not arrive";
    EXPECT_FALSE(drawnKey(d, "空格")) << "the drawn keyboard is up while the physical one types";
    // Nothing lies over the bottom of the page: the publish button shows its own blue at
    // its left end (its title in the middle).
    const json* publish = findDumpNode(treeOf(d), [](const json& n) {
        return n.value("class", "") == "Button" && n.value("text", "") == "发布";
    });
    ASSERT_TRUE(publish) << "no 发布 button";
    const PointBox send = boxOfFrame((*publish)["frame"]);
    const PointBox end{send.x + 8, send.y + 6, 20, send.h - 12};
    EXPECT_TRUE(holdsWithin(60, [&] {
        return pixelsLike(capture(), end, {66, 168, 222}, 40) > int(end.w * end.h * scale_ * scale_ * 9 / 10);
    })) << "the publish button does not show: " << pixelsLike(capture(), end, {66, 168, 222}, 40) << " of its pixels";

    // A click on the bare page below the form, where the keyboard would be: it comes back,
    // with the text still edited.
    click(160, 470);
    d = dumpUntil([&](const json& j) { return drawnKey(j, "空格").has_value(); });
    ASSERT_TRUE(drawnKey(d, "空格")) << "a click where the keyboard would be did not bring it back";
    EXPECT_TRUE(editedInput(d));

    // 添加图片 → 相册: the grid, with no keyboard over it.
    const json* addPicture = byText(d, "添加图片");
    ASSERT_TRUE(addPicture) << "no 添加图片 in the composer";
    click(boxOfFrame((*addPicture)["frame"]).midX(), boxOfFrame((*addPicture)["frame"]).y - 15);
    auto album = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) {
            std::string t = n.value("text", "");
            std::erase(t, ' ');
            return t == "相册";
        });
    };
    d = dumpUntil([&](const json& j) { return album(j) != nullptr; });
    ASSERT_TRUE(album(d)) << "no 相册 in the sheet:\n" << logText();
    click(boxOfFrame((*album(d))["frame"]).midX(), boxOfFrame((*album(d))["frame"]).midY());
    const std::string low = "photo24.jpg";
    d = dumpUntil([&](const json& j) { return byText(j, "相机胶卷") != nullptr && byLabel(j, low) && !drawnKey(j, "空格"); });
    ASSERT_TRUE(byText(d, "相机胶卷")) << "the picker did not open:\n" << logText();
    EXPECT_FALSE(drawnKey(d, "空格")) << "the drawn keyboard lies over the picker";
    EXPECT_FALSE(editedInput(d)) << "the composer's text is still edited under the picker";
    ASSERT_TRUE(byLabel(d, low));
    const PointBox tile = boxOfFrame((*byLabel(d, low))["frame"]);
    ASSERT_GT(tile.y, 568 - 216) << "the tile lies above where the keyboard would be";
    EXPECT_TRUE(holdsWithin(60, [&] {
        return pixelsLike(capture(), tile, {200, 40 + 24 * 5, 40}, 30) > int(tile.w * tile.h * scale_ * scale_ / 2);
    })) << "the lower rows of the grid do not show their pictures";
    // Letters typed now reach nothing: the composer's text is as it was after the picker.
    x("xdotool type xyz");
    clickText(d, "取消");
    d = dumpUntil([&](const json& j) { return byText(j, "相机胶卷") == nullptr && byLabel(j, "文字内容"); });
    EXPECT_EQ(byLabel(d, "文字内容") ? byLabel(d, "文字内容")->value("text", "") : "", "春游照片");
    EXPECT_TRUE(app_.running()) << logText();
}

// The homework composer with a physical keyboard: the content typed shows without the
// placeholder over it, and its bottom row's picture button opens the photo picker.
TEST_F(WindowPickerRoadTest, TheHomeworkComposerTakesClicksWithAPhysicalKeyboard) {
    json d = signIn("teacher", "teacher123");
    ASSERT_TRUE(tabTitle(d, "发现")) << "not signed in:\n" << logText();
    const PointBox found = boxOfFrame((*tabTitle(d, "发现"))["frame"]);
    click(found.midX(), found.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "作业") != nullptr; });
    clickText(d, "作业");
    d = dumpUntil([&](const json& j) { return byLabel(j, "新作业") != nullptr; });
    ASSERT_TRUE(byLabel(d, "新作业")) << "the homework list did not open:\n" << logText();
    click(boxOfFrame((*byLabel(d, "新作业"))["frame"]).midX(), boxOfFrame((*byLabel(d, "新作业"))["frame"]).midY());
    d = dumpUntil([&](const json& j) { return byLabel(j, "添加作业内容") != nullptr && byLabel(j, "getPhotoLibrary"); });
    const json* content = findDumpNode(treeOf(d), [](const json& n) {
        return n.value("class", "") == "TextView" && n.value("accessibilityLabel", "") == "添加作业内容";
    });
    ASSERT_TRUE(content) << "the homework composer did not open:\n" << logText();
    const PointBox area = boxOfFrame((*content)["frame"]);
    click(area.midX(), area.midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    x("xdotool type --delay 40 'read ch3'");
    auto placeholderShown = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) {
            return n.value("class", "") == "Label" && n.value("text", "") == "添加作业内容" && !n.value("hidden", false);
        }) != nullptr;
    };
    d = dumpUntil([&](const json& j) {
        return editedInput(j) && editedInput(j)->value("text", "") == "read ch3" && !placeholderShown(j);
    });
    ASSERT_TRUE(editedInput(d) && editedInput(d)->value("text", "") == "read ch3") << "the typing did not arrive";
    EXPECT_FALSE(placeholderShown(d)) << "the placeholder shows over the typed content";
    EXPECT_FALSE(drawnKey(d, "换行")) << "the drawn keyboard is up while the physical one types";
    const json* library = byLabel(d, "getPhotoLibrary");
    ASSERT_TRUE(library);
    click(boxOfFrame((*library)["frame"]).midX(), boxOfFrame((*library)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return byText(j, "相机胶卷") != nullptr; });
    EXPECT_TRUE(byText(d, "相机胶卷")) << "the picture button at the bottom did not open the picker:\n" << logText();
    EXPECT_TRUE(app_.running()) << logText();
}

}  // namespace

namespace {

// The mean colour of the box (window points) in the captured window.
PixelColour meanColour(const WindowPicture& c, double originX, double originY, double scale, const PointBox& b) {
    long r = 0, g = 0, bl = 0, n = 0;
    for (int y = int(originY + b.y * scale); y < int(originY + (b.y + b.h) * scale) && y < c.height(); ++y)
        for (int x = int(originX + b.x * scale); x < int(originX + (b.x + b.w) * scale) && x < c.width(); ++x) {
            const PixelColour p = c.at(x, y);
            r += p.r, g += p.g, bl += p.b, ++n;
        }
    if (n == 0) return {};
    return {int(r / n), int(g / n), int(bl / n)};
}

// The feed's comment bar sits on the drawn keyboard and, while the keyboard is down for the
// physical one, at the bottom of the window: opened with it down (as after signing in by
// keyboard) the bar shows at the bottom, F8 lifts it onto the keyboard, and a key typed
// lowers it again with the keyboard. Its colour shows where the dump says it is.
TEST_F(WindowRoadTest, TheCommentBarSitsOnTheDrawnKeyboardAndAtTheBottomWithoutIt) {
    json d = signIn("teacher", "teacher123");
    ASSERT_TRUE(tabTitle(d, "消息")) << "not signed in:\n" << logText();
    // A post's comment bubble on the screen (the school's circle beside it is off it).
    auto bubbleOf = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) {
            if (n.value("accessibilityLabel", "") != "评论" || !n.contains("frame")) return false;
            const PointBox b = boxOfFrame(n["frame"]);
            return b.x >= 0 && b.x + b.w <= 320 && b.y > 64 && b.y + b.h < 568 - 49;
        });
    };
    d = dumpUntil([&](const json& j) { return bubbleOf(j) != nullptr; });
    ASSERT_TRUE(bubbleOf(d)) << "the feed shows no comment bubble:\n" << logText();
    const auto bubble = restingBoxWhere(bubbleOf);
    ASSERT_TRUE(bubble) << "the feed does not come to rest";
    // The bar's input lies 9 points below the bar's top, 50 from its left; the bar is 50 high.
    auto barTop = [&](const json& j) -> std::optional<double> {
        const json* input = findDumpNode(treeOf(j), [](const json& n) {
            return n.value("class", "") == "TextView" && n.contains("frame") && n["frame"][0].get<double>() == 50;
        });
        if (!input) return std::nullopt;
        return boxOfFrame((*input)["frame"]).y - 9;
    };
    const PixelColour barColour{246, 248, 245};
    auto barShowsAt = [&](double top) {
        const PointBox band{50, top + 1.5, 200, 6};
        return holdsWithin(60, [&] { return pixelsLike(capture(), band, barColour, 8) > int(200 * 6 * scale_ * scale_ * 0.8); });
    };
    auto keyboardUp = [&](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) { return n.value("class", "") == "Keyboard"; }) != nullptr;
    };

    // Signed in by typing, so the drawn keyboard is down: the bar opens at the bottom.
    click(bubble->midX(), bubble->midY());
    d = dumpUntil([&](const json& j) { return barTop(j) && std::abs(*barTop(j) - (568 - 50)) < 1; });
    ASSERT_TRUE(barTop(d)) << "the bar did not open:\n" << logText();
    EXPECT_NEAR(*barTop(d), 568 - 50, 1) << "the bar is not at the bottom of the window";
    EXPECT_FALSE(keyboardUp(d));
    EXPECT_TRUE(barShowsAt(568 - 50)) << "the window does not show the bar at its bottom";
    x("xdotool type --delay 30 good");
    d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("text", "") == "good"; });
    EXPECT_EQ(editedText(d), "good") << "the bar's input took no keys";

    // F8: the drawn keyboard comes up and the bar sits on it.
    x("xdotool key F8");
    d = dumpUntil([&](const json& j) { return keyboardUp(j) && barTop(j) && std::abs(*barTop(j) - (568 - 216 - 50)) < 1; });
    ASSERT_TRUE(keyboardUp(d)) << "F8 brought no keyboard";
    EXPECT_NEAR(barTop(d).value_or(-1), 568 - 216 - 50, 1) << "the bar does not sit on the keyboard";
    EXPECT_TRUE(barShowsAt(568 - 216 - 50)) << "the window does not show the bar on the keyboard";

    // A key typed lowers the keyboard: the bar goes down with it, not left over an empty half.
    x("xdotool type s");
    d = dumpUntil([&](const json& j) { return !keyboardUp(j) && barTop(j) && std::abs(*barTop(j) - (568 - 50)) < 1; });
    EXPECT_FALSE(keyboardUp(d));
    EXPECT_NEAR(barTop(d).value_or(-1), 568 - 50, 1) << "the bar stayed where the keyboard was";
    EXPECT_TRUE(barShowsAt(568 - 50));
    EXPECT_EQ(editedText(d), "goods");
    EXPECT_TRUE(app_.running()) << logText();
}

// The chat's input shows every glyph whole at the height it has: after a long paste, while
// it is still one line tall, and emptied, while it is still tall. Whole means the ink of the
// line it shows spans what the same line spans drawn with room for all of its lines, from
// its Chinese tops to its Latin descenders (a box that left a line 16 points between its
// insets cut 3 of them; one scrolled to a caret taller than its line showed no line at
// all). After a paste of three paragraphs over what it held, the last of them shows, and a
// triple click there selects it.
TEST_F(WindowRoadTest, TheChatInputShowsItsGlyphsWholeAtEveryHeight) {
    if (pathOf("xclip").empty()) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    json d = openChat(signIn("teacher", "teacher123"), "李明");
    auto input = [](const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) { return n.value("class", "") == "TextView" && n.contains("frame"); });
    };
    ASSERT_TRUE(input(d)) << "the chat has no input:\n" << logText();
    PointBox box = boxOfFrame((*input(d))["frame"]);
    click(box.midX(), box.midY());
    d = dumpUntil([&](const json& j) { return editedInput(j) != nullptr; });
    ASSERT_TRUE(editedInput(d)) << "the click did not start editing the input";
    // Pixels of a row taken for ink: near black, the text's colour (not the blue caret nor
    // the grey border).
    auto isInk = [](const PixelColour& p) { return p.distance({0, 0, 0}) <= 200; };
    // The first and the last row of the box (inside its rounded border) with ink, in points
    // below the box's top; nothing when there is none.
    auto inkRows = [&](const PointBox& b) -> std::optional<std::pair<double, double>> {
        const WindowPicture shot = capture();
        std::optional<std::pair<double, double>> rows;
        for (int y = int(originY_ + (b.y + 1) * scale_); y < int(originY_ + (b.y + b.h - 1) * scale_); ++y) {
            bool dark = false;
            for (int x = int(originX_ + (b.x + 8) * scale_); x < int(originX_ + (b.x + b.w - 8) * scale_) && !dark; ++x)
                dark = x >= 0 && x < shot.width() && y >= 0 && y < shot.height() && isInk(shot.at(x, y));
            if (!dark) continue;
            const double at = (y - originY_) / scale_ - b.y;
            rows = rows ? std::pair{rows->first, at} : std::pair{at, at};
        }
        return rows;
    };
    // How many points the ink of the last line of `text` spans drawn whole: in an input as
    // wide as the box with room for every line, in the window's fonts, at its scale, read
    // over the same columns.
    auto wholeSpanOf = [&](const std::string& text, double width) -> double {
        constexpr double kRoom = 400;
        auto view = std::make_shared<platform::TextView>(platform::Rect(0, 0, width, kRoom));
        view->setFont(platform::Font::systemFontOfSize(16));
        view->setText(text);
        const auto image = platform::Renderer::render(*view, {width, kRoom}, scale_);
        const auto lines = platform::TextLayoutGeometry(platform::toUtf16(text),
                                                        platform::Font::systemFontOfSize(16).withEvenLines(),
                                                        width - view->textContainerInset().left -
                                                            view->textContainerInset().right)
                               .lineExtents();
        const double top = view->caretRectForPosition(0).y() + lines.back().first;
        const double bottom = view->caretRectForPosition(0).y() + lines.back().second;
        std::optional<int> first, last;
        for (int y = int(top * scale_); y < int(std::ceil(bottom * scale_)) && y < image->pixelHeight(); ++y) {
            bool dark = false;
            for (int x = int(8 * scale_); x < int((width - 8) * scale_) && !dark; ++x) {
                const uint32_t p = image->pixelAt(x, y);
                dark = isInk({int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)});
            }
            if (!dark) continue;
            if (!first) first = y;
            last = y;
        }
        return first ? (*last - *first) / scale_ : 0;
    };
    // The box shows the last line of `text` whole: its ink spans what the line drawn whole
    // spans, a pixel either way (no more: nothing of the line above shows either).
    auto wholeLineShows = [&](const PointBox& b, const std::string& text) {
        const double whole = wholeSpanOf(text, b.w);
        EXPECT_GT(whole, 12) << "\"" << text << "\" drawn whole has no ink";
        std::optional<std::pair<double, double>> rows;
        const bool held = holdsWithin(60, [&] {
            rows = inkRows(b);
            return rows && std::abs(rows->second - rows->first - whole) <= 1 / scale_ + 1e-6;
        });
        EXPECT_TRUE(held) << "the ink of the box's line spans "
                          << (rows ? std::to_string(rows->second - rows->first) : std::string("nothing"))
                          << " points where the line whole spans " << whole << ": cut";
        return held;
    };

    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "春游照片gjpqy";
    putOnClipboard(longText);
    x("xdotool key ctrl+v");
    d = dumpUntil([&](const json& j) { return input(j) && input(j)->value("text", "") == longText; });
    ASSERT_TRUE(input(d) && input(d)->value("text", "") == longText) << "the paste did not arrive";
    box = boxOfFrame((*input(d))["frame"]);
    EXPECT_LT(box.h, 40) << "the input was to keep its height until the next change";
    wholeLineShows(box, longText);

    // Emptied: the box keeps its height of several lines until the next change, showing no
    // ink left over; what is typed then shows whole.
    x("xdotool type z");
    d = dumpUntil([&](const json& j) { return input(j) && boxOfFrame((*input(j))["frame"]).h > 60; });
    x("xdotool key ctrl+a BackSpace");
    d = dumpUntil([&](const json& j) { return input(j) && input(j)->value("text", "").empty(); });
    ASSERT_TRUE(input(d) && input(d)->value("text", "").empty()) << "the input was not emptied";
    box = boxOfFrame((*input(d))["frame"]);
    EXPECT_GT(box.h, 60) << "the emptied input was to keep its height until the next change";
    EXPECT_TRUE(holdsWithin(60, [&] { return !inkRows(box); })) << "the emptied input still shows ink";
    typeByKeymap("中");
    x("xdotool type gy");
    d = dumpUntil([&](const json& j) { return input(j) && input(j)->value("text", "") == "中gy"; });
    box = boxOfFrame((*input(d))["frame"]);
    wholeLineShows(box, "中gy");

    // A triple click on the last of three paragraphs selects it (第三段, after two breaks).
    const std::string paragraphs = "第一段\n第二段内容\n第三段";
    putOnClipboard(paragraphs);
    x("xdotool key ctrl+a ctrl+v");
    d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("text", "") == paragraphs; });
    ASSERT_TRUE(editedInput(d) && editedInput(d)->value("text", "") == paragraphs) << "the paragraphs were not pasted";
    box = boxOfFrame((*input(d))["frame"]);
    EXPECT_TRUE(wholeLineShows(box, paragraphs)) << "the input does not show its last paragraph";
    const auto rows = inkRows(box);
    ASSERT_TRUE(rows) << "the input shows no text";
    click(box.x + 30, box.y + rows->second - 6, 1, 3);
    d = dumpUntil([&](const json& j) {
        return editedInput(j) && (*editedInput(j))["selection"] == json::array({10, 3});
    });
    EXPECT_EQ(editedInput(d) ? (*editedInput(d))["selection"] : json(), json::array({10, 3}))
        << "the triple click did not select the last paragraph";
    EXPECT_TRUE(app_.running()) << logText();
}

// The editing keys of GTK and Qt in a field: Ctrl+Delete takes the word after the caret,
// Ctrl+Home and Ctrl+End go to the ends (with Shift they select), Shift+Delete cuts to the
// desktop's clipboard, Shift+Insert pastes from it and Ctrl+Insert copies to it; a triple
// click selects the whole line.
TEST_F(WindowRoadTest, TheDesktopsOlderEditingKeysWork) {
    if (pathOf("xclip").empty()) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    json d = editUserField();
    ASSERT_TRUE(editedInput(d)) << logText();
    using State = std::pair<std::string, json>;
    auto stateOf = [&](const json& j) {
        const json* in = editedInput(j);
        return in ? State{in->value("text", ""), (*in)["selection"]} : State{"<not edited>", json()};
    };
    auto press = [&](const std::string& keys, const std::string& text, long at, long length) {
        x("xdotool key " + keys);
        const State wanted{text, json::array({at, length})};
        d = dumpUntil([&](const json& j) { return stateOf(j) == wanted; });
        EXPECT_EQ(stateOf(d), wanted) << "after " << keys;
    };
    x("xdotool type --delay 30 'hello big world'");
    d = dumpUntil([&](const json& j) { return stateOf(j).first == "hello big world"; });
    ASSERT_EQ(stateOf(d).first, "hello big world");
    press("ctrl+Home", "hello big world", 0, 0);
    press("ctrl+Delete", " big world", 0, 0);
    press("ctrl+Delete", " world", 0, 0);
    press("ctrl+End", " world", 6, 0);
    press("ctrl+shift+Home", " world", 0, 6);
    press("shift+Delete", "", 0, 0);
    EXPECT_TRUE(holdsWithin(60, [&] { return x("xclip -o -selection clipboard") == " world"; }))
        << "Shift+Delete did not cut to the clipboard: it holds \"" << x("xclip -o -selection clipboard") << "\"";
    putOnClipboard("teacher one");
    press("shift+Insert", "teacher one", 11, 0);
    press("ctrl+shift+Home", "teacher one", 0, 11);
    press("Left", "teacher one", 0, 0);
    press("ctrl+shift+End", "teacher one", 0, 11);
    putOnClipboard("something else");
    x("xdotool key ctrl+Insert");
    EXPECT_TRUE(holdsWithin(60, [&] { return x("xclip -o -selection clipboard") == "teacher one"; }))
        << "Ctrl+Insert did not copy: the clipboard holds \"" << x("xclip -o -selection clipboard") << "\"";
    // A triple click in the field selects all of its line.
    press("End", "teacher one", 11, 0);
    const json* field = editedInput(d);
    ASSERT_TRUE(field && field->contains("caretStops"));
    const PointBox box = boxOfFrame((*field)["frame"]);
    click((*field)["caretStops"][2].get<double>(), box.midY(), 1, 3);
    d = dumpUntil([&](const json& j) { return stateOf(j).second == json::array({0, 11}); });
    EXPECT_EQ(stateOf(d).second, json::array({0, 11})) << "the triple click did not select the line";
    EXPECT_TRUE(app_.running()) << logText();
}

// Escape in the window closes the layer in front and nothing more: the class album's "+"
// menu (the album stays; a second Escape leaves it), the kinds of 与我相关 over its list
// and the contacts' "+" menu, each pressed as soon as the layer shows, while it may still
// be coming in. The layer's pixels go with it: the album and the contacts are no longer
// dimmed, the kinds' chosen blue is gone.
TEST_F(WindowRoadTest, EscapeClosesTheLayerInFrontAndLeavesTheScreenUnderIt) {
    json d = signIn("teacher", "teacher123");
    ASSERT_TRUE(tabTitle(d, "发现")) << "not signed in:\n" << logText();
    const auto meanOf = [&](const WindowPicture& c, const PointBox& b) { return meanColour(c, originX_, originY_, scale_, b); };
    // The box's colour once it has stayed the same for a second (pictures still loading
    // change it).
    const auto restingMean = [&](const PointBox& b) {
        PixelColour last{-1000, 0, 0}, resting{-1000, 0, 0};
        auto since = SteadyClock::now();
        holdsWithin(60, [&] {
            const PixelColour now = meanOf(capture(), b);
            if (now.distance(last) > 3) since = SteadyClock::now();
            last = now;
            if (SteadyClock::now() - since >= std::chrono::seconds(1)) resting = now;
            return resting.r >= 0;
        });
        return resting;
    };

    // 发现 → 班级相册, its "+" menu over the album.
    PointBox found = boxOfFrame((*tabTitle(d, "发现"))["frame"]);
    click(found.midX(), found.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "班级相册") != nullptr; });
    clickText(d, "班级相册");
    d = dumpUntil([&](const json& j) { return barTexts(j).find("班级相册") != std::string::npos && byLabel(j, "+"); });
    ASSERT_NE(barTexts(d).find("班级相册"), std::string::npos) << "the album did not open:\n" << logText();
    // The album's content below where the menu's bar comes down: dimmed while it shows.
    const PointBox content{20, 64 + 60, 280, 200};
    const PixelColour album = restingMean(content);
    ASSERT_GE(album.r, 0) << "the album does not come to rest";
    PointBox plus = boxOfFrame((*byLabel(d, "+"))["frame"]);
    click(plus.midX(), plus.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "上传照片") != nullptr; });
    ASSERT_TRUE(byText(d, "上传照片")) << "the + menu did not open:\n" << logText();
    EXPECT_TRUE(holdsWithin(60, [&] { return meanOf(capture(), content).distance(album) > 30; }))
        << "the menu does not dim the album";

    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return byText(j, "上传照片") == nullptr; });
    EXPECT_FALSE(byText(d, "上传照片")) << "Escape did not close the + menu";
    EXPECT_NE(barTexts(d).find("班级相册"), std::string::npos) << "Escape left the album with its menu";
    EXPECT_TRUE(holdsWithin(60, [&] { return meanOf(capture(), content).distance(album) <= 12; }))
        << "the album still shows dimmed";
    // Now the album's own going back.
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return barTexts(j).find("班级相册") == std::string::npos; });
    EXPECT_EQ(barTexts(d).find("班级相册"), std::string::npos) << "the second Escape did not leave the album";

    // 我 → 与我相关, the kinds under its title.
    ASSERT_TRUE(tabTitle(d, "我")) << logText();
    PointBox me = boxOfFrame((*tabTitle(d, "我"))["frame"]);
    click(me.midX(), me.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "与我相关") != nullptr; });
    clickText(d, "与我相关");
    d = dumpUntil([&](const json& j) { return barTexts(j).find("与我相关") != std::string::npos; });
    ASSERT_NE(barTexts(d).find("与我相关"), std::string::npos) << "与我相关 did not open:\n" << logText();
    // Where the panel of kinds comes down, under the title: its chosen kind in blue.
    const PointBox panel{80, 64 + 10, 160, 200};
    const PixelColour chosen{97, 199, 249};
    ASSERT_GE(restingMean(panel).r, 0) << "the list does not come to rest";
    const int blueBefore = pixelsLike(capture(), panel, chosen, 40);
    const json* title = findDumpNode(treeOf(d), [](const json& n) {
        return n.value("text", "") == "与我相关" && n.contains("frame") && n["frame"][1].get<double>() < 64;
    });
    ASSERT_TRUE(title) << "no title to open the kinds with";
    click(boxOfFrame((*title)["frame"]).midX(), boxOfFrame((*title)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return byText(j, "提到我的") != nullptr; });
    ASSERT_TRUE(byText(d, "提到我的")) << "the kinds did not open:\n" << logText();
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), panel, chosen, 40) > blueBefore + 20; }))
        << "the panel of kinds does not show";

    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return byText(j, "提到我的") == nullptr; });
    EXPECT_FALSE(byText(d, "提到我的")) << "Escape did not close the kinds";
    EXPECT_NE(barTexts(d).find("与我相关"), std::string::npos) << "Escape left 与我相关 with its kinds";
    EXPECT_TRUE(holdsWithin(60, [&] { return pixelsLike(capture(), panel, chosen, 40) <= blueBefore + 3; }))
        << "the panel of kinds still shows";
    // Now 与我相关's own going back.
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) {
        return barTexts(j).find("与我相关") == std::string::npos && tabTitle(j, "联系人") != nullptr;
    });
    ASSERT_EQ(barTexts(d).find("与我相关"), std::string::npos) << "the second Escape did not leave 与我相关";
    ASSERT_TRUE(tabTitle(d, "联系人")) << logText();

    // 联系人, its "+" menu over the list, Escape as soon as the menu shows.
    PointBox contacts = boxOfFrame((*tabTitle(d, "联系人"))["frame"]);
    click(contacts.midX(), contacts.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "我的好友") != nullptr && byLabel(j, "+"); });
    ASSERT_TRUE(byText(d, "我的好友") && byLabel(d, "+")) << "the contacts did not show:\n" << logText();
    const std::string contactsBar = barTexts(d);
    const PointBox list{20, 64 + 60, 280, 200};
    const PixelColour undimmed = restingMean(list);
    ASSERT_GE(undimmed.r, 0) << "the contacts do not come to rest";
    plus = boxOfFrame((*byLabel(d, "+"))["frame"]);
    click(plus.midX(), plus.midY());
    d = dumpUntil([&](const json& j) { return byText(j, "创建群组") != nullptr; });
    ASSERT_TRUE(byText(d, "创建群组")) << "the contacts' + menu did not open:\n" << logText();
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return byText(j, "创建群组") == nullptr; });
    EXPECT_FALSE(byText(d, "创建群组")) << "Escape did not close the contacts' + menu";
    EXPECT_EQ(barTexts(d), contactsBar) << "Escape left the contacts with their menu";
    EXPECT_TRUE(holdsWithin(60, [&] { return meanOf(capture(), list).distance(undimmed) <= 12; }))
        << "the contacts still show dimmed";
    EXPECT_TRUE(app_.running()) << logText();
}

// On a 192-dpi desktop (Xft.dpi of its X resources) the window opens at twice the handset's
// scale, as GTK and Qt draw there: four window pixels a point, the type as large to the eye
// as on a 96-dpi desktop.
class WindowHiDpiRoadTest : public WindowRoadTest {
protected:
    void SetUp() override {
        desktopResources_ = "Xft.antialias:\t1\nXft.dpi:\t192\n";
        WindowRoadTest::SetUp();
    }
};

TEST_F(WindowHiDpiRoadTest, TheWindowFollowsTheDesktopsScale) {
    const std::string userField = "用户名/邮箱/手机号";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) != nullptr; });
    ASSERT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
    EXPECT_EQ(d.value("pixelsPerPoint", 0.0), 4.0) << "the window does not follow the desktop's 192 dpi";
    const std::string shape = x("xdotool getwindowgeometry --shell " + windowId_);
    EXPECT_NE(shape.find("WIDTH=1280"), std::string::npos) << shape;
    EXPECT_NE(shape.find("HEIGHT=2272"), std::string::npos) << shape;
    // The screen fills the window at that scale, with no bars beside it.
    EXPECT_EQ(d["origin"], json::array({0.0, 0.0})) << "the screen does not fill the window";
    EXPECT_TRUE(app_.running()) << logText();
}

// With ibus and its pinyin engine as the desktop's input method, as a Chinese user types:
// spoken with over its own bus as GTK and Qt do, focused only while a field that composes is
// edited. What it composes is drawn in the field (underlined at the caret) and what it
// commits is typed there; the caret's rectangle it is given keeps its candidates off the
// line; keys typed elsewhere, or into a password, are keys.
class WindowInputMethodRoadTest : public WindowRoadTest {
protected:
    void SetUp() override {
        withInputMethod_ = true;
        WindowRoadTest::SetUp();
    }
    static std::string styleOf(const json& d) {
        return d.is_object() && d.contains("inputMethod") ? d["inputMethod"].value("style", "") : "";
    }
    static bool methodFocused(const json& d) {
        return d.is_object() && d.contains("inputMethod") && d["inputMethod"].value("focused", false);
    }
    // The caret's rectangle last given to the method, in window pixels.
    static std::optional<PointBox> caretOf(const json& d) {
        if (!d.is_object() || !d.contains("inputMethod") || !d["inputMethod"].contains("caret")) return std::nullopt;
        const json& c = d["inputMethod"]["caret"];
        return PointBox{c[0].get<double>(), c[1].get<double>(), c[2].get<double>(), c[3].get<double>()};
    }
    static std::string compositionOf(const json& d) {
        const json* input = editedInput(d);
        return input ? input->value("composition", "") : "";
    }
    // The windows of ibus's panel on the screen now (its candidates among them), each as
    // x y width height on the desktop.
    std::vector<PointBox> panelWindows() {
        std::vector<PointBox> shown;
        const std::string ids = x("xdotool search --onlyvisible --class ibus-ui-gtk3");
        for (size_t start = 0; start < ids.size();) {
            size_t end = ids.find('\n', start);
            if (end == std::string::npos) end = ids.size();
            const std::string id = trimmed(ids.substr(start, end - start));
            start = end + 1;
            if (id.empty()) continue;
            const std::string shape = x("xdotool getwindowgeometry --shell " + id);
            auto value = [&](const std::string& key) {
                const size_t at = shape.find(key + "=");
                return at == std::string::npos ? 0.0 : std::atof(shape.c_str() + at + key.size() + 1);
            };
            const PointBox box{value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
            if (box.w > 1 && box.h > 1) shown.push_back(box);
        }
        return shown;
    }
    // Where the app's window lies on the desktop.
    std::pair<double, double> windowOrigin() {
        const std::string shape = x("xdotool getwindowgeometry --shell " + windowId_);
        auto value = [&](const std::string& key) {
            const size_t at = shape.find(key + "=");
            return at == std::string::npos ? 0.0 : std::atof(shape.c_str() + at + key.size() + 1);
        };
        return {value("X"), value("Y")};
    }

    static const json* chatInput(const json& j) {
        return findDumpNode(treeOf(j), [](const json& n) { return n.value("class", "") == "TextView" && n.contains("frame"); });
    }
    // Clicks into the chat's input; answers the dump with it edited and the method focused.
    json editChatInput(const json& d) {
        const json* input = chatInput(d);
        EXPECT_TRUE(input) << "the chat has no input:\n" << logText();
        if (!input) return d;
        const PointBox box = boxOfFrame((*input)["frame"]);
        click(box.midX(), box.midY());
        const json edited = dumpUntil([&](const json& j) { return editedInput(j) && methodFocused(j); });
        EXPECT_TRUE(editedInput(edited)) << "the click did not start editing the input";
        EXPECT_TRUE(methodFocused(edited)) << "the method is not focused in the chat's input";
        return edited;
    }
    // The longest run of dark pixels along one row of the picture, within the pixels from
    // (x0, y0) to (x1, y1): an underline is one, longer than any stroke of a glyph.
    static int longestDarkRun(const WindowPicture& shot, int x0, int y0, int x1, int y1) {
        int longest = 0;
        for (int y = std::max(0, y0); y < std::min(shot.height(), y1); ++y) {
            int run = 0;
            for (int x = std::max(0, x0); x < std::min(shot.width(), x1); ++x) {
                run = shot.at(x, y).distance({0, 0, 0}) <= 200 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    }

    // On the sign-in screen: edits the user name, the method focused there, and pastes
    // `text` into it (a paste is never composed).
    json pasteIntoUserName(const std::string& text) {
        const std::string userField = "用户名/邮箱/手机号";
        json d = dumpUntil([&](const json& j) { return byText(j, userField) && styleOf(j) == "ibus"; });
        EXPECT_EQ(styleOf(d), "ibus") << "the app does not speak with ibus on its bus:\n" << logText();
        readPlacement(d);
        clickText(d, userField);
        d = dumpUntil([&](const json& j) { return editedInput(j) && methodFocused(j); });
        EXPECT_TRUE(methodFocused(d)) << "editing the user name did not focus the method";
        putOnClipboard(text);
        x("xdotool key ctrl+v");
        d = dumpUntil([&](const json& j) { return editedText(j) == text; });
        EXPECT_EQ(editedText(d), text);
        return d;
    }

    // Signs in with pinyin on as a Chinese user does: the user name pasted, the password
    // typed (a password takes the letters typed, never the method's characters).
    json signInWithPinyinOn() {
        const std::string passwordField = "密 码";
        json d = pasteIntoUserName("teacher");
        clickText(d, passwordField);
        d = dumpUntil([&](const json& j) {
            return editedInput(j) && editedInput(j)->value("placeholder", "") == passwordField && !methodFocused(j);
        });
        EXPECT_FALSE(methodFocused(d)) << "the method is focused in the password";
        x("xdotool type --delay 60 teacher123");
        const std::string tenBullets = "••••••••••";
        d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("text", "") == tenBullets; });
        const json* password = editedInput(d);
        EXPECT_EQ(password ? password->value("text", "") : "<none>", tenBullets)
            << "the password holds something else than the ten letters typed";
        EXPECT_EQ(compositionOf(d), "") << "the method composed in the password";
        EXPECT_TRUE(panelWindows().empty()) << "candidates show what is typed into the password";
        x("xdotool key Return");
        d = dumpUntil([&](const json& j) { return tabTitle(j, "消息") != nullptr; });
        EXPECT_TRUE(tabTitle(d, "消息")) << "not signed in with the password typed in pinyin mode:\n" << logText();
        return d;
    }

    // Leaves the chat with 李明 by its back arrow while its input is edited and "ni" is
    // composed there; answers the dump once 消息 shows again.
    json leaveAComposingChatByItsBackArrow() {
        json d = editChatInput(openChat(signInWithPinyinOn(), "李明"));
        x("xdotool type --delay 80 ni");
        d = dumpUntil([&](const json& j) { return !compositionOf(j).empty(); });
        EXPECT_NE(compositionOf(d), "") << "nothing is composed in the chat's input:\n" << logText();
        const json* back = byLabel(d, "返回");
        EXPECT_TRUE(back) << "the chat shows no back arrow";
        if (!back) return d;
        const PointBox arrow = boxOfFrame((*back)["frame"]);
        click(arrow.midX(), arrow.midY());
        d = dumpUntil([&](const json& j) { return tabTitle(j, "我") && !chatInput(j); });
        EXPECT_TRUE(tabTitle(d, "我") && !chatInput(d)) << "the back arrow did not leave the chat:\n" << logText();
        EXPECT_FALSE(methodFocused(d)) << "the method stayed focused after the chat was left";
        return d;
    }
    // Opens a row of 我 by its text; answers the dump once `shows` holds.
    json openFromMe(json d, const std::string& row, const std::function<bool(const json&)>& shows) {
        const json* me = tabTitle(d, "我");
        EXPECT_TRUE(me) << "no tab 我";
        if (!me) return d;
        click(boxOfFrame((*me)["frame"]).midX(), boxOfFrame((*me)["frame"]).midY());
        d = dumpUntil([&](const json& j) { return byText(j, row) != nullptr; });
        clickText(d, row);
        return dumpUntil(shows);
    }
    // Clicks into the password field `field` picks out of a dump, types "mima" and a space in
    // pinyin mode: the field holds the five letters typed, nothing composed, no candidates.
    void typePasswordInPinyinMode(const json& shown, const std::function<const json*(const json&)>& field) {
        const json* password = field(shown);
        ASSERT_TRUE(password) << "no password field shows:\n" << logText();
        const PointBox box = boxOfFrame((*password)["frame"]);
        click(box.midX(), box.midY());
        auto passwordEdited = [&](const json& j) { return editedInput(j) && editedInput(j) == field(j); };
        json d = dumpUntil(passwordEdited);
        ASSERT_TRUE(passwordEdited(d)) << "the click did not edit the password";
        EXPECT_FALSE(methodFocused(d)) << "the method is focused in the password";
        x("xdotool type --delay 80 mima");
        x("xdotool key space");
        const std::string fiveBullets = "•••••";
        d = dumpUntil([&](const json& j) { return editedText(j) == fiveBullets; });
        EXPECT_EQ(editedText(d), fiveBullets) << "the password holds something else than the letters typed";
        EXPECT_EQ(compositionOf(d), "") << "the method composed in the password";
        EXPECT_TRUE(panelWindows().empty()) << "candidates show what is typed into the password";
        EXPECT_TRUE(app_.running()) << logText();
    }
};

TEST_F(WindowInputMethodRoadTest, PinyinIsComposedAtTheCaretWithTheDrawnKeyboardDown) {
    const std::string userField = "用户名/邮箱/手机号";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) && styleOf(j) == "ibus"; });
    ASSERT_TRUE(byText(d, userField)) << "the login screen did not show:\n" << logText();
    ASSERT_EQ(styleOf(d), "ibus") << "the app does not speak with ibus on its bus";
    EXPECT_FALSE(methodFocused(d)) << "the method is focused with no field edited";
    readPlacement(d);
    clickText(d, userField);
    d = dumpUntil([&](const json& j) { return editedInput(j) && drawnKey(j, "下一项"); });
    ASSERT_TRUE(editedInput(d)) << "the click did not start editing the field";
    ASSERT_TRUE(drawnKey(d, "下一项")) << "a fresh launch shows the drawn keyboard for the field";

    // Composing: the keys go to the method, nothing is typed yet, the drawn keyboard goes.
    x("xdotool type --delay 80 ni");
    d = dumpUntil([&](const json& j) { return editedInput(j) && !drawnKey(j, "下一项") && !compositionOf(j).empty(); });
    EXPECT_FALSE(drawnKey(d, "下一项")) << "the drawn keyboard stayed up while the method composed";
    EXPECT_EQ(editedText(d), "") << "the pinyin went into the field";
    x("xdotool type --delay 80 hao");
    x("xdotool key space");
    d = dumpUntil([&](const json& j) { return editedInput(j) && editedInput(j)->value("text", "") == "你好"; });
    ASSERT_EQ(editedText(d), "你好") << logText();
    EXPECT_EQ(compositionOf(d), "") << "the composition stayed after it was typed";

    // The caret given to the method: at the caret's left edge, as tall as the field's line,
    // in window pixels; told again as the caret moves.
    auto caretAt = [&](const json& j, int position) {
        const json* field = editedInput(j);
        const auto caret = caretOf(j);
        if (!field || !caret || !field->contains("caretStops") || int((*field)["caretStops"].size()) <= position)
            return false;
        const PointBox box = boxOfFrame((*field)["frame"]);
        const double x = originX_ + (*field)["caretStops"][size_t(position)].get<double>() * scale_;
        return std::abs(caret->x - x) <= 2 && caret->y >= originY_ + box.y * scale_ &&
               caret->y + caret->h <= originY_ + (box.y + box.h) * scale_ + 1 && caret->h >= 10 * scale_;
    };
    d = dumpUntil([&](const json& j) { return caretAt(j, 2); });
    EXPECT_TRUE(caretAt(d, 2)) << "the caret given " << d["inputMethod"].dump() << " is not the caret";
    x("xdotool key Left");
    d = dumpUntil([&](const json& j) { return caretAt(j, 1); });
    EXPECT_TRUE(caretAt(d, 1)) << "the caret given did not follow the caret: " << d["inputMethod"].dump();
    EXPECT_TRUE(app_.running()) << logText();
}

// A password typed with pinyin on is the letters typed: the method is never focused in it,
// so nothing composes and no candidate shows it in clear; the account signs in with it.
TEST_F(WindowInputMethodRoadTest, APasswordTypedInPinyinModeIsTheLettersTyped) {
    json d = signInWithPinyinOn();
    ASSERT_TRUE(tabTitle(d, "消息")) << logText();
    EXPECT_TRUE(app_.running()) << logText();
}

// A chat left by its back arrow while pinyin was composed in its input takes the method's
// focus and what it composed along: a password typed next is the letters typed, on the
// sign-in screen after 更改用户 and on 添加账号 (both password fields of the app).
TEST_F(WindowInputMethodRoadTest, APasswordTypedAfterLeavingAChatByItsBackArrowIsTheLettersTyped) {
    json d = openFromMe(leaveAComposingChatByItsBackArrow(), "更改用户",
                        [&](const json& j) { return byText(j, "密 码") != nullptr; });
    typePasswordInPinyinMode(d, [](const json& j) { return byText(j, "密 码"); });
}

TEST_F(WindowInputMethodRoadTest, APasswordTypedOnAddAccountAfterLeavingAChatIsTheLettersTyped) {
    json d = openFromMe(leaveAComposingChatByItsBackArrow(), "账号管理",
                        [&](const json& j) { return byText(j, "添加账号") != nullptr; });
    clickText(d, "添加账号");
    // The screen's two fields (170 points wide, on its picture), name above password.
    auto password = [](const json& j) -> const json* {
        std::vector<const json*> fields;
        findDumpNode(treeOf(j), [&](const json& n) {
            if (n.value("class", "") == "TextField" && n.contains("frame") && n["frame"][2].get<double>() == 170)
                fields.push_back(&n);
            return false;
        });
        return fields.size() == 2 ? (boxOfFrame((*fields[0])["frame"]).y > boxOfFrame((*fields[1])["frame"]).y
                                         ? fields[0]
                                         : fields[1])
                                  : nullptr;
    };
    d = dumpUntil([&](const json& j) { return password(j) != nullptr; });
    typePasswordInPinyinMode(d, password);
}

// A sheet put over the edited field takes the keys as a desktop's modal dialog does: pinyin
// typed while it shows composes nothing in the field beneath and shows no candidates; once
// it is closed the field takes them again.
TEST_F(WindowInputMethodRoadTest, KeysTypedWhileASheetCoversTheEditedFieldComposeNothingBeneath) {
    const std::string userField = "用户名/邮箱/手机号";
    json d = dumpUntil([&](const json& j) { return byText(j, userField) && styleOf(j) == "ibus"; });
    ASSERT_EQ(styleOf(d), "ibus") << "the app does not speak with ibus on its bus:\n" << logText();
    readPlacement(d);
    clickText(d, userField);
    d = dumpUntil([&](const json& j) { return editedInput(j) && methodFocused(j); });
    ASSERT_TRUE(methodFocused(d)) << "editing the user name did not focus the method";
    clickText(d, "我要注册");
    d = dumpUntil([&](const json& j) { return byText(j, "请选择角色") != nullptr && !methodFocused(j); });
    ASSERT_TRUE(byText(d, "请选择角色")) << "the sheet did not show:\n" << logText();
    ASSERT_TRUE(editedInput(d)) << "the field beneath is no longer edited";
    EXPECT_FALSE(methodFocused(d)) << "the method stayed focused in the field under the sheet";
    x("xdotool type --delay 80 ni");
    EXPECT_FALSE(holdsWithin(3, [&] { return !panelWindows().empty(); })) << "candidates show over the sheet";
    d = dump();
    EXPECT_EQ(compositionOf(d), "") << "the keys composed in the field under the sheet";
    EXPECT_EQ(editedText(d), "") << "the keys typed into the field under the sheet";

    // Closed, the field takes the keys again: they compose there.
    x("xdotool key Escape");
    d = dumpUntil([&](const json& j) { return !byText(j, "请选择角色") && methodFocused(j); });
    ASSERT_FALSE(byText(d, "请选择角色")) << "Escape did not close the sheet";
    EXPECT_TRUE(methodFocused(d)) << "the method is not focused in the field again";
    x("xdotool type --delay 80 ni");
    d = dumpUntil([&](const json& j) { return !compositionOf(j).empty(); });
    EXPECT_NE(compositionOf(d), "") << "the field composes nothing once the sheet is gone";
    EXPECT_TRUE(app_.running()) << logText();
}

// Keys typed where no field is edited are keys: on 消息 "women" composes nothing (no
// candidates over the tab bar) and nothing of it lands in the next field opened; in that
// field the same keys compose, their candidates shown.
TEST_F(WindowInputMethodRoadTest, NothingComposesOnAScreenWithoutAnEditedField) {
    json d = signInWithPinyinOn();
    ASSERT_TRUE(tabTitle(d, "消息")) << logText();
    const json* tab = tabTitle(d, "消息");
    click(boxOfFrame((*tab)["frame"]).midX(), boxOfFrame((*tab)["frame"]).midY());
    d = dumpUntil([&](const json& j) { return byText(j, "李明") != nullptr && !editedInput(j); });
    ASSERT_TRUE(byText(d, "李明")) << "消息 did not show:\n" << logText();
    EXPECT_FALSE(methodFocused(d)) << "the method is focused on 消息";
    x("xdotool type --delay 60 women");
    // Given the time to show, no candidates come.
    EXPECT_FALSE(holdsWithin(3, [&] { return !panelWindows().empty(); }))
        << "candidates show over 消息 with no field edited";
    d = dump();
    EXPECT_FALSE(methodFocused(d));

    d = editChatInput(openChat(d, "李明"));
    ASSERT_TRUE(editedInput(d)) << logText();
    EXPECT_EQ(editedInput(d)->value("text", ""), "") << "what was typed on 消息 landed in the chat's input";
    EXPECT_EQ(compositionOf(d), "") << "what was typed on 消息 is composed in the chat's input";
    // The positive side: here the method composes and shows its candidates.
    x("xdotool type --delay 80 ni");
    d = dumpUntil([&](const json& j) { return !compositionOf(j).empty(); });
    EXPECT_NE(compositionOf(d), "") << "the method composes nothing in the chat's input";
    EXPECT_TRUE(holdsWithin(60, [&] { return !panelWindows().empty(); })) << "no candidates show for the input";
    EXPECT_TRUE(app_.running()) << logText();
}

// The pre-edit is drawn in the field at the caret, underlined, and goes when the field is
// left: nothing of it is typed there or anywhere after.
TEST_F(WindowInputMethodRoadTest, ThePreeditIsInTheFieldsPixelsAndGoesWithTheField) {
    json d = editChatInput(openChat(signInWithPinyinOn(), "李明"));
    ASSERT_TRUE(editedInput(d)) << logText();
    PointBox box = boxOfFrame((*editedInput(d))["frame"]);
    // Inside the box, its border left out.
    auto underline = [&](const WindowPicture& shot) {
        return longestDarkRun(shot, int(originX_ + (box.x + 8) * scale_), int(originY_ + (box.y + 2) * scale_),
                              int(originX_ + (box.x + box.w - 8) * scale_), int(originY_ + (box.y + box.h - 2) * scale_));
    };
    const int runBefore = underline(capture());

    x("xdotool type --delay 80 nihao");
    d = dumpUntil([&](const json& j) { return compositionOf(j).size() >= 4; });
    ASSERT_GE(compositionOf(d).size(), 4u) << "nothing is composed:\n" << logText();
    EXPECT_EQ(editedInput(d)->value("text", ""), "") << "the composition was typed before it was chosen";
    // Underlined in the field: a line under the composed text, longer than any stroke of a
    // glyph (the text of five letters is wider than 30 points).
    int run = 0;
    EXPECT_TRUE(holdsWithin(60, [&] { return (run = underline(capture())) >= int(25 * scale_); }))
        << "the field shows no underlined composition (longest dark run " << run << " pixels, "
        << runBefore << " before)";

    // Leaving the field (a tap on the list) cancels the composition: nothing of it is typed.
    click(160, 200);
    d = dumpUntil([&](const json& j) { return !editedInput(j); });
    EXPECT_FALSE(editedInput(d)) << "the tap on the list did not end the editing";
    EXPECT_FALSE(methodFocused(d)) << "the method stayed focused after the field was left";
    EXPECT_TRUE(holdsWithin(60, [&] { return underline(capture()) < int(25 * scale_); }))
        << "the composition still shows in the field it left";
    d = editChatInput(dumpUntil([&](const json& j) { return chatInput(j) != nullptr; }));
    ASSERT_TRUE(editedInput(d)) << "the input could not be edited again";
    x("xdotool key space");
    d = dumpUntil([&](const json& j) { return editedInput(j) && !editedInput(j)->value("text", "").empty(); });
    const std::string text = editedInput(d) ? editedInput(d)->value("text", "") : "";
    EXPECT_EQ(text.find("你"), std::string::npos) << "the cancelled composition was typed: \"" << text << "\"";
    EXPECT_TRUE(app_.running()) << logText();
}

// A click that moves the caret in the field being composed in drops the composition, as
// GTK's and Qt's inputs do: its underline goes, nothing of it lands where the caret went,
// and the key that would have chosen it types itself there.
TEST_F(WindowInputMethodRoadTest, AClickThatMovesTheCaretDropsTheComposition) {
    json d = pasteIntoUserName("abc");
    ASSERT_EQ(editedText(d), "abc");
    x("xdotool type --delay 80 nihao");
    d = dumpUntil([&](const json& j) { return compositionOf(j).size() >= 4; });
    ASSERT_GE(compositionOf(d).size(), 4u) << "nothing is composed:\n" << logText();
    const json* field = editedInput(d);
    ASSERT_TRUE(field && field->contains("caretStops"));
    const PointBox box = boxOfFrame((*field)["frame"]);
    const double start = (*field)["caretStops"][0].get<double>();
    auto underline = [&] {
        return longestDarkRun(capture(), int(originX_ + (box.x + 2) * scale_), int(originY_ + box.y * scale_),
                              int(originX_ + (box.x + box.w - 2) * scale_), int(originY_ + (box.y + box.h) * scale_));
    };
    ASSERT_TRUE(holdsWithin(60, [&] { return underline() >= int(25 * scale_); }))
        << "the field shows no underlined composition";

    // The caret goes to the field's start.
    click(start, box.midY());
    auto dropped = [&](const json& j) {
        return editedInput(j) && (*editedInput(j))["selection"] == json::array({0, 0}) && compositionOf(j).empty();
    };
    d = dumpUntil(dropped);
    ASSERT_TRUE(editedInput(d) && (*editedInput(d))["selection"] == json::array({0, 0}))
        << "the click did not put the caret at the field's start";
    EXPECT_EQ(compositionOf(d), "") << "the composition stayed after the caret moved";
    EXPECT_EQ(editedText(d), "abc");
    EXPECT_TRUE(methodFocused(d)) << "the method left the field still edited";
    EXPECT_TRUE(holdsWithin(60, [&] { return underline() < int(25 * scale_); }))
        << "the dropped composition still shows underlined";
    x("xdotool key space");
    d = dumpUntil([&](const json& j) { return editedText(j) != "abc"; });
    EXPECT_EQ(editedText(d), " abc") << "the key that would have chosen the composition did not type itself";
    EXPECT_TRUE(app_.running()) << logText();
}

// At the window's bottom, where the desktop has no room below the chat's input, the
// candidates go above the line being edited: the input stays visible on the desktop.
TEST_F(WindowInputMethodRoadTest, TheCandidatesAtTheBottomOfTheWindowLeaveTheFieldVisible) {
    json d = openChat(signInWithPinyinOn(), "李明");
    // The window down to the desktop's bottom edge.
    const std::string size = x("xdotool getdisplaygeometry");
    const double desktopHeight = std::atof(size.c_str() + size.find(' ') + 1);
    const std::string shape = x("xdotool getwindowgeometry --shell " + windowId_);
    const size_t heightAt = shape.find("HEIGHT=");
    ASSERT_NE(heightAt, std::string::npos) << shape;
    const double windowHeight = std::atof(shape.c_str() + heightAt + 7);
    x("xdotool windowmove " + windowId_ + " 100 " + std::to_string(int(desktopHeight - windowHeight)));
    ASSERT_TRUE(holdsWithin(60, [&] { return std::abs(windowOrigin().second - (desktopHeight - windowHeight)) < 1; }))
        << "the window did not move down";
    d = editChatInput(d);
    ASSERT_TRUE(editedInput(d)) << logText();
    // Typed on the physical keyboard, the drawn one goes down: the input sits at the bottom.
    x("xdotool type --delay 80 ni");
    d = dumpUntil([&](const json& j) {
        return !compositionOf(j).empty() && editedInput(j) && boxOfFrame((*editedInput(j))["frame"]).y > 568 - 100;
    });
    ASSERT_FALSE(compositionOf(d).empty()) << "nothing is composed:\n" << logText();
    const PointBox box = boxOfFrame((*editedInput(d))["frame"]);
    ASSERT_GT(box.y, 568 - 100) << "the input is not at the window's bottom";
    std::vector<PointBox> candidates;
    ASSERT_TRUE(holdsWithin(60, [&] { return !(candidates = panelWindows()).empty(); })) << "no candidates show";

    // The input on the desktop, and the candidates apart from it. ibus shows its panel and
    // then places it by the caret the app gave: on a busy machine the panel can be caught on
    // its way there, so the test looks until it rests apart from the input (or the bound).
    const auto [windowX, windowY] = windowOrigin();
    const PointBox field{windowX + originX_ + box.x * scale_, windowY + originY_ + box.y * scale_, box.w * scale_,
                         box.h * scale_};
    auto covers = [&](const PointBox& c) {
        return c.x < field.x + field.w && field.x < c.x + c.w && c.y < field.y + field.h && field.y < c.y + c.h;
    };
    holdsWithin(60, [&] {
        candidates = panelWindows();
        return !candidates.empty() && std::none_of(candidates.begin(), candidates.end(), covers);
    });
    ASSERT_FALSE(candidates.empty()) << "the candidates went away";
    for (const PointBox& c : candidates) {
        EXPECT_FALSE(covers(c)) << "the candidates at " << c.x << "," << c.y << " (" << c.w << "x" << c.h
                                << ") cover the input at " << field.x << "," << field.y << " (" << field.w << "x"
                                << field.h << ")";
    }
    // What the desktop shows there is the input: its composition, underlined, among its pixels
    // (looked at until the app's next frame has reached the desktop, or the bound). Where the
    // input lies is read again each time: on a busy machine the layout the first dump showed
    // can still be settling (the drawn keyboard going down) when the candidates appear.
    int longest = 0;
    PointBox shown = field;
    std::string composed;
    holdsWithin(60, [&] {
        const json now = dump();
        if (const json* input = editedInput(now)) {
            const PointBox at = boxOfFrame((*input)["frame"]);
            const auto [originX, originY] = windowOrigin();
            shown = {originX + originX_ + at.x * scale_, originY + originY_ + at.y * scale_, at.w * scale_,
                     at.h * scale_};
            composed = compositionOf(now);
        }
        const auto desktop = WindowPicture::parse(x("xwd -silent -root"));
        if (!desktop) return false;
        longest = longestDarkRun(*desktop, int(shown.x + 8 * scale_), int(shown.y + 2 * scale_),
                                 int(shown.x + shown.w - 8 * scale_), int(shown.y + shown.h - 2 * scale_));
        return longest >= int(8 * scale_);
    });
    EXPECT_GE(longest, int(8 * scale_)) << "the desktop does not show the input's underlined composition at "
                                        << shown.x << "," << shown.y << " (" << shown.w << "x" << shown.h
                                        << "), composing \"" << composed << "\"";
    EXPECT_TRUE(app_.running()) << logText();
}

}  // namespace
