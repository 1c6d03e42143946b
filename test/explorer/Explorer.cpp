#include "Explorer.h"

#include "ScriptRunner.h"

#include "platform/Dates.h"
#include "platform/HttpEngine.h"
#include "platform/Log.h"
#include "platform/Values.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/Window.h"

#include <cxxabi.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <typeinfo>

using namespace platform;

namespace explorer {

namespace {

// How far and how wide the walk goes: deep enough for every screen a tap reaches from the
// starting screens, bounded so that a user's walk stays within a CI run.
constexpr int kMaxDepth = 8;
constexpr int kMaxControlsPerScreen = 80;
constexpr int kMaxCellsPerClass = 8;
constexpr int kMaxWalksPerScreen = 3;
constexpr int kMaxScrollDrags = 25;
// One event may keep the main thread computing this long (its own processor time, which a
// busy machine does not stretch); waiting, it may stand still for the second bound. The
// process ends once one event has computed for the third, or stood for the fourth (a main
// thread that waits for ever): both far past what a machine twenty times slower takes.
constexpr double kBusyFault = 2.0;
constexpr double kStillFault = 10.0;
constexpr double kBusyFatal = 30.0;
constexpr double kStillFatal = 600.0;
// Replies of the sample service arrive in real time; a screen waits this long at most.
constexpr double kSettleBound = 20.0;

// Controls that leave a screen, as people read them.
const char* const kBackWords[] = {"返回", "取消", "关闭", "完成", "退出全屏", "Back", "Cancel", "Close", "Done"};
// Without words, the control in the top left corner (within this many points) leads back.
constexpr double kCorner = 80;

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The processor time a thread's clock (this thread's, by default) has counted, in seconds.
double threadBusyNow(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <class T>
std::string classNameOf(const T& object) {
    int status = 0;
    const char* mangled = typeid(object).name();
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

// At most `limit` characters (code points), on one line.
std::string shortText(const std::string& text, std::size_t limit = 40) {
    std::string out;
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80 && ++points > limit) {
            out += "…";
            break;
        }
        out += c == '\n' || c == '\r' || c == '\t' ? ' ' : text[i];
    }
    return out;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A service reply shown as it came: a JSON document, or an HTML (error) page.
bool looksLikeRawReply(const std::string& text) {
    const std::string t = lowerAscii(platform::trimmed(text));
    if (t.empty()) return false;
    if ((t.front() == '{' || t.rfind("[{", 0) == 0) && t.find("\":") != std::string::npos) return true;
    const char* const markers[] = {"<html", "<!doctype", "<body", "<head>", "<title>", "</h1>", "</div>",
                                   "404 not found", "500 internal server error", "internal server error"};
    for (const char* marker : markers)
        if (t.find(marker) != std::string::npos) return true;
    return false;
}

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether `word` stands in `text` as a word of its own (no letter, digit or "_" beside it).
bool hasWord(const std::string& text, const std::string& word) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at > 0 && isWordCharacter(text[at - 1]);
        const bool after = at + word.size() < text.size() && isWordCharacter(text[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

// The time 0 written as the app's time texts write a time: the year, or the month and day
// ("1-01", "01-01") with no year before it and the epoch's time of day after it. (A real
// time on the first of January shows its own time of day.)
bool showsEpoch(const std::string& text) {
    const std::string year = platform::formatDate(0, "yyyy");
    if (text.find(year + "-") != std::string::npos || text.find(year + "年") != std::string::npos) return true;
    const platform::DateParts day = platform::dateParts(0);
    const std::string clock = " " + platform::formatDate(0, "HH:mm");
    char shortDay[16], longDay[16];
    std::snprintf(shortDay, sizeof shortDay, "%d-%02d", day.month, day.day);
    std::snprintf(longDay, sizeof longDay, "%02d-%02d", day.month, day.day);
    for (const std::string& form : {std::string(longDay) + clock, std::string(shortDay) + clock}) {
        for (auto at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
            const bool before = at > 0 && (std::isdigit(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-');
            const bool after = at + form.size() < text.size() && std::isdigit(static_cast<unsigned char>(text[at + form.size()]));
            if (!before && !after) return true;
        }
    }
    return false;
}

// What a value the service gave none of shows as when a screen prints it itself.
std::string placeholderIn(const std::string& text) {
    for (const char* word : {"null", "NaN"})
        if (hasWord(text, word)) return word;
    return showsEpoch(text) ? "the time 0" : "";
}

bool hasDigits(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isShown(const View& view) {
    for (const View* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled()) return false;
        if (v->window() == v) return true;
    }
    return false;
}

bool isTappable(const View& view);

// What a finger would find on an overlay, a line a view (at most 40 lines), for a fault
// whose cause lies in what shows.
void describeTree(const View& view, int depth, std::string& out) {
    if (std::count(out.begin(), out.end(), '\n') >= 40) return;
    const Rect f = view.frame();
    char line[256];
    std::snprintf(line, sizeof line, "%*s%s (%.0f,%.0f %.0fx%.0f)%s%s%s%s \"%s\"\n", depth * 2 + 6, "",
                  classNameOf(view).c_str(), f.x(), f.y(), f.width(), f.height(), view.isHidden() ? " hidden" : "",
                  view.alpha() <= 0.01 ? " clear" : "", view.isUserInteractionEnabled() ? "" : " untouchable",
                  isTappable(view) ? " tappable" : "", view.accessibilityLabel().substr(0, 40).c_str());
    out += line;
    for (const auto& sub : view.subviews()) describeTree(*sub, depth + 1, out);
}

bool hasAncestorOfClass(const View& view, const char* className) {
    for (auto v = view.superview(); v; v = v->superview())
        if (v->className() == className) return true;
    return false;
}

std::shared_ptr<TableViewCell> cellOf(const View& view) {
    for (auto v = view.superview(); v; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v)) return cell;
    return nullptr;
}

bool isTappable(const View& view) {
    if (auto* control = dynamic_cast<const Control*>(&view)) return control->isEnabled();
    if (dynamic_cast<const TableViewCell*>(&view) || dynamic_cast<const TextView*>(&view)) return true;
    for (const auto& gesture : view.gestureRecognizers())
        if (gesture->isEnabled() && dynamic_cast<const TapGestureRecognizer*>(gesture.get())) return true;
    return false;
}

// ---- The crash report: the path of the walk, kept where a signal handler can read it.
char crashPath[16384] = "(the walk has not started)";
struct sigaction previousActions[NSIG];
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void writeAll(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= std::size_t(n);
    }
}

void onCrash(int signal) {
    writeAll("\nexplorer: the app crashed (signal ");
    char number[16];
    std::snprintf(number, sizeof number, "%d", signal);
    writeAll(number);
    writeAll(", ");
    writeAll(strsignal(signal));
    writeAll(") after this path:\n  ");
    writeAll(crashPath);
    writeAll("\n");
    // The handler that was there before (the default, or a sanitizer's) reports the rest:
    // the signal raised again waits until this handler returns, and then goes to it, whether
    // it came from a fault or was raised.
    sigaction(signal, &previousActions[signal], nullptr);
    raise(signal);
}

}  // namespace

struct Explorer::Place {
    std::weak_ptr<ViewController> root;        // the window's root screen
    std::weak_ptr<ViewController> controller;  // the screen in front
    std::vector<const View*> overlays;         // window overlays showing over it
    bool byOverlay = false;                    // an overlay makes this place...
    std::weak_ptr<View> overlay;               // ...this one
    std::string name;
    std::string title;                         // the screen's title: another title, another case

    // The overlay that made this place has closed: there is no coming back to it.
    bool overlayGone() const {
        if (!byOverlay) return false;
        auto o = overlay.lock();
        return !o || !o->window() || o->isHidden();
    }
};

void Explorer::installCrashReport() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : kCrashSignals) {
        struct sigaction action {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        sigaction(signal, &action, &previousActions[signal]);
    }
}

Explorer::Explorer(UiDriver& driver, std::function<bool()> relaunch)
    : driver_(&driver), relaunch_(std::move(relaunch)), started_(std::chrono::steady_clock::now()) {
    installCrashReport();
    setLogSink([this](const std::string& line) {
        if (line.find("missing picture resource") == std::string::npos) return;
        std::lock_guard guard(logMutex_);
        missingPictures_.push_back(line);
    });
    // The main thread's processor clock, which the watchdog reads from its own thread.
    clockid_t mainClock = CLOCK_THREAD_CPUTIME_ID;
    const bool mainClockKnown = pthread_getcpuclockid(pthread_self(), &mainClock) == 0;
    watchdog_ = std::thread([this, mainClock, mainClockKnown] {
        while (!stopping_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const double began = eventStarted_, busyBefore = eventBusyBefore_;
            if (began <= 0) continue;
            const bool computed = mainClockKnown && threadBusyNow(mainClock) - busyBefore > kBusyFatal;
            if (computed || realNow() - began > kStillFatal) {
                writeAll("\nexplorer: one event has kept the main thread busy for more than 30 s; the path:\n  ");
                writeAll(crashPath);
                writeAll("\n");
                std::_Exit(3);
            }
        }
    });
}

Explorer::~Explorer() {
    stopping_ = true;
    watchdog_.join();
    setLogSink(nullptr);
    std::snprintf(crashPath, sizeof crashPath, "(the walk has ended)");
}

Figures Explorer::figures() const {
    Figures f;
    f.screens = seen_.size();
    f.controls = controls_;
    f.events = events_;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return f;
}

// ---- Where the walk is

std::shared_ptr<ViewController> Explorer::frontController() const {
    auto c = driver_->window().rootViewController();
    for (int guard = 0; c && guard < 64; ++guard) {
        if (auto presented = c->presentedViewController(); presented && presented != c) {
            c = presented;
            continue;
        }
        if (auto* tabs = c->asTabBarController()) {
            if (auto selected = tabs->selectedViewController()) {
                c = selected;
                continue;
            }
        }
        if (auto* stack = c->asNavigationController()) {
            if (auto top = stack->topViewController()) {
                c = top;
                continue;
            }
        }
        break;
    }
    return c;
}

// Views over the screens that no screen owns: a picture viewer, a drop-down menu, an advert.
std::vector<std::shared_ptr<View>> Explorer::overlays() const {
    std::vector<const View*> screenViews;
    for (auto c = driver_->window().rootViewController(); c; c = c->presentedViewController()) {
        if (!c->isViewLoaded()) break;
        screenViews.push_back(c->view().get());
        if (c->presentedViewController() == c) break;
    }
    auto keyboard = Keyboard::shared().view();
    std::vector<std::shared_ptr<View>> out;
    for (const auto& sub : driver_->window().subviews()) {
        if (sub == keyboard || std::find(screenViews.begin(), screenViews.end(), sub.get()) != screenViews.end()) continue;
        if (sub->isHidden() || sub->alpha() <= 0.01) continue;
        // Alerts and sheets are answered, progress boxes and toasts go by themselves.
        const std::string cls = sub->className();
        if (cls == "AlertView" || cls == "ActionSheet" || cls == "ProgressHUD" || !sub->isUserInteractionEnabled())
            continue;
        out.push_back(sub);
    }
    return out;
}

std::vector<std::shared_ptr<View>> Explorer::overlaysOver(const Place& place) const {
    auto shown = overlays();
    std::erase_if(shown, [&](const std::shared_ptr<View>& o) {
        return std::find(place.overlays.begin(), place.overlays.end(), o.get()) != place.overlays.end();
    });
    return shown;
}

Explorer::Place Explorer::here() const {
    Place place;
    place.root = driver_->window().rootViewController();
    auto front = frontController();
    place.controller = front;
    auto shown = overlays();
    for (const auto& o : shown) place.overlays.push_back(o.get());
    place.name = front ? classNameOf(*front) : "(no screen)";
    if (front) place.title = front->title().empty() ? front->navigationItem().title() : front->title();
    return place;
}

bool Explorer::at(const Place& place) const {
    if (driver_->alert() || driver_->sheet()) return false;
    auto front = frontController();
    if (!front || front != place.controller.lock()) return false;
    // Overlays that went by themselves (an advert closed on its tap) do not count.
    return overlaysOver(place).empty();
}

// ---- The path

void Explorer::push(const std::string& step) {
    path_.push_back(step);
    publishPath();
    trace(crashPath);
}

// EXPLORER_TRACE=1 prints every step as it is taken.
void Explorer::trace(const std::string& line) {
    static const bool on = std::getenv("EXPLORER_TRACE") != nullptr;
    if (on) std::fprintf(stderr, "explorer: %s\n", line.c_str());
}

void Explorer::pop() {
    if (!path_.empty()) path_.pop_back();
    publishPath();
}

std::string Explorer::pathText() const {
    std::string text;
    for (const auto& step : path_) text += (text.empty() ? "" : " > ") + step;
    return text.empty() ? "(start)" : text;
}

void Explorer::publishPath() { std::snprintf(crashPath, sizeof crashPath, "%s", pathText().c_str()); }

void Explorer::fault(const std::string& what) {
    if (!faultKeys_.insert(what).second) return;
    trace("fault: " + what);
    faults_.push_back(what + "\n    path: " + pathText());
}

// ---- Events

void Explorer::timed(const std::string& what, const std::function<void()>& work) {
    const double began = realNow(), busyBefore = threadBusyNow();
    eventBusyBefore_ = busyBefore;
    eventStarted_ = began;
    work();
    eventStarted_ = 0;
    const double took = realNow() - began, busy = threadBusyNow() - busyBefore;
    if (busy > kBusyFault || took > kStillFault) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.1f s (%.1f s computing)", took, busy);
        fault(std::string("the main thread was held ") + seconds + " by one event (" + what + ")");
    }
}

void Explorer::step(double seconds) {
    timed("a turn of the run loop", [&] { driver_->advance(seconds); });
}

bool Explorer::tap(const std::shared_ptr<View>& view) {
    auto landing = UiDriver::Landing::NotShowing;
    timed("a tap", [&] { landing = driver_->touchLikeAFinger(view); });
    if (landing != UiDriver::Landing::Touched) return false;
    ++events_;
    return true;
}

void Explorer::script(const std::string& line) {
    ScriptRunner runner(*driver_, scriptMessages_);
    timed(line, [&] {
        if (runner.runText(line) != 0) fault("the automation refused \"" + line + "\": " + scriptMessages_.str());
    });
    ++events_;
}

void Explorer::press(bool alert, long index) {
    timed(alert ? "an alert button" : "a sheet button",
          [&] { alert ? driver_->pressAlertButton(index) : driver_->pressSheetButton(index); });
    ++events_;
    settle();
}

void Explorer::drag(double x1, double y1, double x2, double y2) {
    timed("a drag", [&] { driver_->drag({x1, y1}, {x2, y2}, 12, 0.016); });
    ++events_;
}

// Lets what the last event asked for arrive (service replies come in real time) and the
// transitions end: turns the loop on its clock until nothing is in flight for a while.
void Explorer::settle() {
    const double deadline = realNow() + kSettleBound;
    int quiet = 0;
    while (realNow() < deadline && quiet < 16) {
        step(0.05);
        // A playing movie keeps the loop busy for good: only the service's replies are waited for.
        const bool busy = HttpEngine::shared().activeCount() > 0;
        quiet = busy ? 0 : quiet + 1;
    }
    check();
}

// ---- Faults seen on the screen and in the log

void Explorer::check() {
    for (const auto& view : driver_->findAll([](const View& v) { return !v.displayedText().empty(); })) {
        if (driver_->visibleRectOf(*view).isEmpty()) continue;
        const std::string text = view->displayedText();
        if (looksLikeRawReply(text))
            fault("a raw service reply shows as text on " + here().name + ": \"" + shortText(text, 80) + "\"");
    }
    checkPlaceholders();
    std::vector<std::string> lines;
    {
        std::lock_guard guard(logMutex_);
        lines.swap(missingPictures_);
    }
    for (const auto& line : lines) fault(line);
}

void Explorer::checkPlaceholders() {
    // The texts of the visible tree as the automation's dump writes them.
    const Json dump = Json::parse(ScriptRunner::dumpJson(driver_->window()), nullptr, false);
    const Rect window = driver_->window().bounds();
    std::function<void(const Json&)> visit = [&](const Json& node) {
        if (!node.is_object() || node.value("hidden", false)) return;
        const Json& frame = valueFor(node, "frame");
        if (frame.is_array() && frame.size() == 4) {
            const Rect shown(frame[0].get<double>(), frame[1].get<double>(), frame[2].get<double>(),
                             frame[3].get<double>());
            if (shown.intersection(window).isEmpty()) return;
        }
        for (const char* key : {"text", "placeholder"}) {
            const std::string text = node.value(key, std::string());
            if (const std::string found = placeholderIn(text); !found.empty())
                fault("a value the service gave none of shows as " + found + " on " + here().name + ": \"" +
                      shortText(text, 80) + "\"");
        }
        if (const Json& subviews = valueFor(node, "subviews"); subviews.is_array())
            for (const auto& sub : subviews) visit(sub);
    };
    visit(dump);
}

// ---- Controls

std::string Explorer::labelOf(const View& view) {
    if (!view.accessibilityLabel().empty()) return shortText(view.accessibilityLabel());
    if (auto text = platform::trimmed(view.displayedText()); !text.empty()) return shortText(text);
    std::string found;
    std::function<void(const View&)> visit = [&](const View& v) {
        for (const auto& sub : v.subviews()) {
            if (!found.empty()) return;
            if (sub->isHidden()) continue;
            if (auto text = platform::trimmed(sub->displayedText()); !text.empty()) found = shortText(text);
            else visit(*sub);
        }
    };
    visit(view);
    return found;
}

std::string Explorer::keyOf(const View& view) const {
    const std::string cls = classNameOf(view);
    const auto frame = view.convertRectTo(view.bounds(), nullptr);
    auto rounded = [](double v) { return std::to_string(long(std::lround(v / 10.0))); };
    if (dynamic_cast<const TableViewCell*>(&view)) return "cell|" + cls + "|" + labelOf(view);
    // Any other control is known by its place, not by what it shows now: a text input
    // whatever it holds, a play button that turned into pause, a slider at any time.
    if (auto cell = cellOf(view)) {
        // The same control in every cell of a kind is one control.
        const auto inCell = view.convertRectTo(view.bounds(), cell.get());
        return "in-cell|" + classNameOf(*cell) + "|" + cls + "|" + std::to_string(view.tag()) + "@" +
               rounded(inCell.x()) + "," + rounded(inCell.y());
    }
    return "control|" + cls + "|" + std::to_string(view.tag()) + "@" + rounded(frame.x()) + "," + rounded(frame.y());
}

std::vector<std::shared_ptr<View>> Explorer::controls() const {
    auto keyboard = Keyboard::shared().view();
    auto tabBar = tabBar_.lock();
    auto all = driver_->findAll([&](const View& v) {
        if (tabBar && (v.isDescendantOf(tabBar.get()) || &v == tabBar.get())) return false;
        if (keyboard && (v.isDescendantOf(keyboard.get()))) return false;
        if (v.className() == "AlertView" || hasAncestorOfClass(v, "AlertView")) return false;
        if (v.className() == "ActionSheet" || hasAncestorOfClass(v, "ActionSheet")) return false;
        if (isTappable(v)) return isShown(v);
        // The texts of a view that reads where its tap lands (a drop-down list drawn as one
        // view) are each a control of their own.
        if (v.displayedText().empty() || v.isHidden() || v.alpha() <= 0.01) return false;
        for (auto owner = v.superview(); owner; owner = owner->superview()) {
            if (owner->isHidden() || owner->alpha() <= 0.01) return false;
            if (dynamic_cast<Control*>(owner.get()) || dynamic_cast<TableViewCell*>(owner.get())) return false;
            if (isTappable(*owner)) return isShown(*owner);
        }
        return false;
    });
    // Only what a finger reaches: another screen lying over a control keeps it out.
    std::erase_if(all, [&](const std::shared_ptr<View>& v) {
        const Rect shown = driver_->visibleRectOf(*v);
        if (shown.isEmpty()) return true;
        auto hit = driver_->window().viewAtPoint({shown.midX(), shown.midY()});
        return hit && UiDriver::screenOf(*hit) != UiDriver::screenOf(*v);
    });
    return all;
}

std::shared_ptr<View> Explorer::backControl(const Place& place) const {
    (void)place;
    auto front = frontController();
    auto showing = [&](const std::shared_ptr<View>& v) { return v && isShown(*v) && !driver_->visibleRectOf(*v).isEmpty(); };
    // A window overlay that opened: its own close control.
    auto over = overlaysOver(place);
    std::shared_ptr<View> newest = over.empty() ? nullptr : over.back();
    if (!newest && front) {
        if (auto* stack = front->navigationController(); stack && !stack->isNavigationBarHidden()) {
            auto& bar = stack->navigationBar();
            if (showing(bar.backButtonShown())) return bar.backButtonShown();
            if (showing(bar.leftViewShown())) return bar.leftViewShown();
        }
    }
    std::shared_ptr<View> found, corner;
    for (const auto& v : controls()) {
        if (newest && v != newest && !v->isDescendantOf(newest.get())) continue;
        const std::string label = platform::trimmed(labelOf(*v));
        for (const char* word : kBackWords)
            if (label == word) found = v;  // the front-most one
        // A picture of an arrow in the top left corner of a bar of the screen's own.
        const Rect shown = driver_->visibleRectOf(*v);
        if (!corner && shown.midX() < kCorner && shown.midY() < kCorner && dynamic_cast<Control*>(v.get())) corner = v;
    }
    return found ? found : corner;
}

// ---- Walking

void Explorer::walkTabAt(const TabButtons& tabButtons, std::size_t index) {
    auto buttons = tabButtons();
    if (index >= buttons.size() || !buttons[index].second) return;
    const auto& [name, button] = buttons[index];
    tabBar_ = button->superview();
    push("tab " + name);
    // What shows over the tabs on its own (an advert over the whole window) is walked and
    // closed first, as a person would before reaching the bar.
    settle();
    Place bare = here();
    bare.overlays.clear();
    if (!at(bare)) followOpened(bare, 0);
    if (tap(button)) {
        settle();
        auto place = here();
        if (seen_.insert(place.name).second) screenOrder_.push_back(place.name);
        explore(place, 0);
    }
    pop();
}

void Explorer::walkTabs(const TabButtons& tabButtons) {
    const std::size_t count = tabButtons().size();
    if (count == 0) fault("no tab bar to walk from");
    for (std::size_t i = 0; i < count; ++i) {
        try {
            walkTabAt(tabButtons, i);
        } catch (const Lost&) {
            path_.clear();
            restart();
        }
    }
}

void Explorer::walkLaunch(const std::string& name) {
    try {
        // The Apps tab first, as the place to come back to.
        auto tabs = std::dynamic_pointer_cast<TabBarController>(driver_->window().rootViewController());
        if (!tabs) {
            fault("no tab bar to launch \"" + name + "\" from");
            return;
        }
        push("launch " + name);
        script("launch " + name);
        settle();
        // Where the launch started: the Apps tab as it is under what the launch opened.
        Place apps;
        apps.root = driver_->window().rootViewController();
        if (auto* stack = tabs->selectedViewController() ? tabs->selectedViewController()->asNavigationController() : nullptr)
            apps.controller = stack->topViewController();
        else
            apps.controller = tabs->selectedViewController();
        if (auto controller = apps.controller.lock()) apps.name = classNameOf(*controller);
        if (!at(apps)) followOpened(apps, 0);
        pop();
    } catch (const Lost&) {
        path_.clear();
        restart();
    }
}

void Explorer::walkFront(const std::string& name) {
    try {
        push(name);
        auto place = here();
        if (seen_.insert(place.name).second) screenOrder_.push_back(place.name);
        explore(place, 0);
        pop();
    } catch (const Lost&) {
        path_.clear();
        restart();
    }
}

void Explorer::restart() {
    trace("lost: starting the app again");
    AlertView::clearVisible();
    ActionSheet::clearVisible();
    if (!relaunch_ || !relaunch_()) throw std::runtime_error("the app did not start again");
    settle();
}

void Explorer::exerciseScreen(const Place& place) {
    scrollLists();
    if (!regain(place)) return;
    script("rotate left");
    settle();
    script("rotate portrait");
    settle();
    script("background");
    step(0.5);
    script("foreground");
    settle();
    regain(place);
}

void Explorer::scrollLists() {
    std::vector<std::shared_ptr<View>> lists = driver_->findAll([](const View& v) {
        auto* scroll = dynamic_cast<const ScrollView*>(&v);
        return scroll && scroll->isScrollEnabled() && isShown(v);
    });
    for (const auto& view : lists) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(view);
        if (!scroll || !isShown(*scroll)) continue;
        const Rect shown = driver_->visibleRectOf(*scroll);
        if (shown.height() < 120 || shown.width() < 60) continue;
        // Only a list in front: the finger must land on it.
        const Point middle{shown.midX(), shown.midY()};
        auto hit = driver_->window().viewAtPoint(middle);
        if (!hit || UiDriver::screenOf(*hit) != UiDriver::screenOf(*scroll)) continue;
        if (scroll->isPagingEnabled() && scroll->contentSize().width > scroll->bounds().width() + 1) {
            // Pages side by side: a finger swipes through them to the last one.
            push("swipe through " + classNameOf(*scroll));
            int still = 0;
            for (int i = 0; i < kMaxScrollDrags && still < 2 && isShown(*scroll); ++i) {
                const double before = scroll->contentOffset().x;
                drag(shown.x() + shown.width() * 0.8, shown.midY(), shown.x() + shown.width() * 0.2, shown.midY());
                settle();
                still = std::abs(scroll->contentOffset().x - before) < 0.5 ? still + 1 : 0;
            }
            pop();
            continue;
        }
        const bool vertical = scroll->contentSize().height > scroll->bounds().height() + 1 ||
                              scroll->alwaysBounceVertical() || dynamic_cast<TableView*>(scroll.get());
        if (!vertical) continue;
        push("scroll " + classNameOf(*scroll));
        const double x = shown.midX(), top = shown.y() + shown.height() * 0.25, bottom = shown.y() + shown.height() * 0.75;
        // To the end (a list that loads more pages loads them on the way)...
        int still = 0;
        for (int i = 0; i < kMaxScrollDrags && still < 2 && isShown(*scroll); ++i) {
            const double before = scroll->contentOffset().y;
            drag(x, bottom, x, top);
            settle();
            still = std::abs(scroll->contentOffset().y - before) < 0.5 ? still + 1 : 0;
        }
        // ...and back to its top...
        for (int i = 0; i < kMaxScrollDrags && isShown(*scroll); ++i) {
            if (scroll->contentOffset().y <= -scroll->contentInset().top + 0.5) break;
            drag(x, top, x, bottom);
            settle();
        }
        // ...then a pull to refresh.
        if (isShown(*scroll)) {
            push("pull to refresh");
            drag(x, shown.y() + 20, x, shown.y() + std::min(shown.height() * 0.8, 260.0));
            settle();
            pop();
        }
        pop();
    }
}

void Explorer::explore(const Place& place, int depth) {
    // A screen is walked once for each of a few titles it shows (a chat with a person and
    // with a group).
    if (explored_.count(place.name + "|" + place.title) || exploredCount_[place.name] >= kMaxWalksPerScreen) return;
    explored_.insert(place.name + "|" + place.title);
    ++exploredCount_[place.name];
    exerciseScreen(place);
    std::set<std::string> tried, before;
    std::map<std::string, int> cellsTapped;
    for (int n = 0; n < kMaxControlsPerScreen; ++n) {
        if (!regain(place)) break;
        if (View::firstResponder()) driver_->window().endEditing(true);
        // An opened screen's way back is kept for the return; a first screen has none.
        auto back = depth > 0 ? backControl(place) : nullptr;
        std::vector<std::pair<std::string, std::shared_ptr<View>>> candidates;
        for (const auto& control : controls()) {
            if (back && (control == back || back->isDescendantOf(control.get()) || control->isDescendantOf(back.get())))
                continue;
            candidates.emplace_back(keyOf(*control), control);
        }
        // Controls before the texts of views that read where a tap lands, and both before a
        // view that holds them (the backdrop of a menu closes it).
        auto holdsAnother = [&](const std::shared_ptr<View>& view) {
            for (const auto& other : candidates)
                if (other.second != view && other.second->isDescendantOf(view.get())) return true;
            return false;
        };
        std::vector<bool> holds;
        for (const auto& candidate : candidates) holds.push_back(holdsAnother(candidate.second));
        std::vector<std::size_t> order(candidates.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto rank = [&](std::size_t i) { return (holds[i] ? 2 : 0) + (isTappable(*candidates[i].second) ? 0 : 1); };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
        std::vector<std::pair<std::string, std::shared_ptr<View>>> sorted;
        for (std::size_t i : order) sorted.push_back(candidates[i]);
        candidates.swap(sorted);
        // What the last tap brought up on this screen (a menu) comes first.
        std::shared_ptr<View> next;
        std::string key;
        for (const bool onlyNew : {true, false}) {
            for (const auto& [k, control] : candidates) {
                if (tried.count(k) || (onlyNew && before.count(k))) continue;
                if (auto* cell = dynamic_cast<TableViewCell*>(control.get());
                    cell && cellsTapped[classNameOf(*cell)] >= kMaxCellsPerClass)
                    continue;
                next = control;
                key = k;
                break;
            }
            if (next) break;
        }
        if (!next) break;
        if (auto* cell = dynamic_cast<TableViewCell*>(next.get())) ++cellsTapped[classNameOf(*cell)];
        tried.insert(key);
        before.clear();
        for (const auto& candidate : candidates) before.insert(candidate.first);
        follow(next, labelOf(*next), place, depth);
    }
}

void Explorer::follow(const std::shared_ptr<View>& control, const std::string& label, const Place& place, int depth) {
    push("tap \"" + label + "\" (" + classNameOf(*control) + ") on " + place.name);
    if (!tap(control)) {
        pop();
        return;
    }
    ++controls_;
    settle();
    // A text input gets a few characters, so that what sends or searches has something to
    // send.
    if (auto focused = View::firstResponder(); focused && focused == control) {
        timed("typing", [&] { driver_->type("测试"); });
        ++events_;
        settle();
    }
    if (driver_->sheet()) {
        pressSheetButtons(control, place, depth);
    } else if (auto alert = driver_->alert()) {
        push("alert \"" + shortText(alert->title() + " " + alert->message()) + "\": cancel");
        press(true, alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : 0);
        pop();
    }
    if (driver_->window().rootViewController() != place.root.lock()) {
        // Signed out, or a first screen of another kind: start again from the top.
        pop();
        throw Lost{};
    }
    if (!at(place)) followOpened(place, depth);
    pop();
}

void Explorer::pressSheetButtons(const std::shared_ptr<View>& control, const Place& place, int depth) {
    const std::string key = keyOf(*control);
    auto sheet = driver_->sheet();
    const long count = sheet->numberOfButtons();
    const long cancel = sheet->cancelButtonIndex();
    std::string title = sheet->title();
    for (long i = 0; i < count; ++i) {
        if (i == cancel) continue;
        if (!driver_->sheet()) {
            // Open it again from the same control.
            if (!regain(place)) return;
            std::shared_ptr<View> again;
            for (const auto& c : controls())
                if (keyOf(*c) == key) again = c;
            if (!again || !tap(again)) return;
            settle();
            if (!driver_->sheet()) return;
        }
        sheet = driver_->sheet();
        push("sheet button \"" + shortText(sheet->buttonTitleAtIndex(i)) + "\"");
        press(false, i);
        if (auto alert = driver_->alert()) press(true, alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : 0);
        if (driver_->window().rootViewController() != place.root.lock()) {
            pop();
            throw Lost{};
        }
        if (!driver_->sheet() && !at(place)) followOpened(place, depth);
        pop();
    }
    if (auto left = driver_->sheet()) press(false, left->cancelButtonIndex() >= 0 ? left->cancelButtonIndex() : 0);
}

void Explorer::followOpened(const Place& from, int depth) {
    if (View::firstResponder()) {
        driver_->window().endEditing(true);
        settle();
        if (at(from)) return;
    }
    auto now = here();
    // An overlay over the same screen is a screen of its own.
    if (auto front = now.controller.lock(); front && front == from.controller.lock()) {
        if (auto over = overlaysOver(from); !over.empty()) {
            const std::string label = labelOf(*over.back());
            now.name = "overlay " + classNameOf(*over.back()) + (hasDigits(label) ? "" : " \"" + label + "\"");
            now.byOverlay = true;
            now.overlay = over.back();
        }
    }
    if (seen_.insert(now.name).second) screenOrder_.push_back(now.name);
    if (depth < kMaxDepth && !driver_->alert() && !driver_->sheet()) explore(now, depth + 1);
    regain(from);
}

// A screen that a step closed for good (a viewer closed by its own control, a screen a
// later one replaced) is done with; the walk goes on from the one below it.
bool Explorer::gone(const Place& place) const {
    if (place.overlayGone()) return true;
    auto controller = place.controller.lock();
    if (!controller) return true;
    // Still in the window's tree of screens: in a container up to the root, or up to a
    // screen presented by one that is.
    for (ViewController* c = controller.get(); c;) {
        while (c->parentViewController()) c = c->parentViewController();
        if (c == driver_->window().rootViewController().get()) return false;
        c = c->presentingViewController();
    }
    return true;
}

bool Explorer::regain(const Place& place) {
    if (driver_->window().rootViewController() != place.root.lock()) {
        trace("lost: the first screen changed");
        throw Lost{};
    }
    if (gone(place)) return false;
    if (!at(place) && !returnTo(place, true)) forceBackTo(place);
    return !gone(place);
}

bool Explorer::returnTo(const Place& place, bool report) {
    const std::string leaving = here().name;
    bool sawBack = false, waited = false;
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (at(place)) return true;
        if (gone(place)) return false;
        if (auto alert = driver_->alert()) {
            // Leaving may ask to confirm (discard what was typed): confirm it.
            const long other = alert->firstOtherButtonIndex();
            const long index = other >= 0 ? other : (alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : 0);
            push("alert \"" + shortText(alert->title() + " " + alert->message()) + "\"");
            press(true, index);
            pop();
            continue;
        }
        if (auto sheet = driver_->sheet()) {
            press(false, sheet->cancelButtonIndex() >= 0 ? sheet->cancelButtonIndex() : sheet->numberOfButtons() - 1);
            continue;
        }
        if (View::firstResponder()) {
            driver_->window().endEditing(true);
            settle();
            continue;
        }
        auto back = backControl(place);
        if (!back && !waited) {
            // A screen still loading (a movie fading in, a page on its way) may show its
            // controls a moment later: look again once it has settled, as a person would.
            waited = true;
            settle();
            continue;
        }
        if (!back) {
            // A viewer closes with a tap on itself, and a screen whose bars a tap hid
            // shows them again.
            auto over = overlaysOver(place);
            std::shared_ptr<View> middle = over.empty() ? nullptr : over.back();
            if (auto front = frontController(); !middle && front && front->isViewLoaded()) middle = front->view();
            if (!middle || attempt > 1) break;
            push("tap the middle of " + classNameOf(*middle));
            const bool touched = tap(middle);
            if (touched) settle();
            pop();
            if (!touched) break;
            continue;
        }
        sawBack = true;
        push("back \"" + labelOf(*back) + "\" on " + here().name);
        const bool touched = tap(back);
        if (touched) settle();
        pop();
        if (!touched) break;
    }
    if (at(place)) return true;
    if (report && !gone(place) && driver_->window().rootViewController() == place.root.lock()) {
        // Still on a pushed or presented screen, or under an overlay.
        auto front = frontController();
        bool opened = false;
        if (front) {
            ViewController* outer = front.get();
            while (outer->parentViewController()) outer = outer->parentViewController();
            auto* stack = front->navigationController();
            opened = outer->presentingViewController() ||
                     (stack && stack->viewControllers().size() > 1 && front != stack->viewControllers().front());
        }
        std::string over, tree;
        for (const auto& o : overlaysOver(place)) {
            over += (over.empty() ? " (under " : ", ") + classNameOf(*o) + " \"" + labelOf(*o) + "\"";
            describeTree(*o, 0, tree);
        }
        if (!over.empty()) over += ")";
        if (opened || !over.empty())
            fault((sawBack ? leaving + over + " has a back or cancel control that does not lead back"
                           : leaving + over + " has no way back (no back, cancel or close control)") +
                  (tree.empty() ? "" : "\n" + tree));
    }
    return false;
}

// The walk's own way out after a fault: not a person's step, only a way to go on.
void Explorer::forceBackTo(const Place& place) {
    AlertView::clearVisible();
    ActionSheet::clearVisible();
    driver_->window().endEditing(true);
    auto target = place.controller.lock();
    if (gone(place)) return;
    auto selectTabOf = [](const std::shared_ptr<ViewController>& screen) {
        auto* tabs = screen->tabBarController();
        for (std::size_t i = 0; tabs && i < tabs->viewControllers().size(); ++i) {
            const auto& tab = tabs->viewControllers()[i];
            auto* nav = tab->asNavigationController();
            const bool holds = tab == screen || (nav && std::find(nav->viewControllers().begin(), nav->viewControllers().end(),
                                                                    screen) != nav->viewControllers().end());
            if (holds) tabs->setSelectedIndex(long(i));
        }
    };
    for (int guard = 0; guard < 12 && !at(place); ++guard) {
        auto front = frontController();
        if (!front) break;
        if (front == target) {
            for (const auto& o : overlaysOver(place)) o->removeFromSuperview();
            break;
        }
        if (front->presentingViewController()) {
            front->dismissViewController(false);
        } else if (auto* stack = front->navigationController()) {
            const auto& screens = stack->viewControllers();
            if (std::find(screens.begin(), screens.end(), target) != screens.end())
                stack->popToViewController(target.get(), false);
            else if (screens.size() > 1)
                stack->popToRootViewController(false);
            else
                selectTabOf(target);
        } else {
            selectTabOf(target);
        }
        settle();
    }
    if (!at(place) && !gone(place)) {
        trace("lost: cannot return to " + place.name + " from " + here().name);
        throw Lost{};
    }
}

}  // namespace explorer
