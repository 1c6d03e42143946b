/*
 * Reads a script line by line and turns each command into calls on the UI driver, stopping at
 * "quit" or at the first line with a nonzero code. An expectation that is not met gives 1 and a
 * line that cannot be carried out gives 2, each with a message that names the line. Waits for a
 * condition share one stepping loop, which moves the app on until the condition holds or the limit
 * is spent. Answered requests are noted by an observer as they come, so a script can also wait for
 * a reply that arrived earlier.
 */
#include "ScriptRunner.h"

#include "FrameTimes.h"
#include "LaunchApp.h"

#include "platform/Application.h"
#include "platform/DeviceOrientation.h"
#include "platform/Files.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"
#include "platform/Values.h"
#include "platform/WorkUnderway.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDriver.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <sstream>

using namespace platform;
using nlohmann::json;

namespace {
constexpr int kExpectFailed = 1;
// How long and in what steps "waitfor" looks for its text.
constexpr double kWaitForLimit = 30;
constexpr double kWaitForStep = 0.1;
// "waitreply": long enough for the new-item poll, which asks once a minute.
constexpr double kWaitReplyLimit = 150;
constexpr int kScriptError = 2;

bool parseNumber(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "2.5" passes, "2.5s" and an empty text do not.
    return end && *end == '\0' && !text.empty();
}

// A script's text is trimmed, so a label drawn with leading or trailing spaces is matched
// by its trimmed text too.
bool showsText(const View& v, const std::string& text) {
    if (v.accessibilityLabel() == text) return true;
    if (const std::string shown = v.displayedText(); shown == text || platform::trimmed(shown) == text) return true;
    auto* field = dynamic_cast<const TextField*>(&v);
    return field && field->placeholder() == text;
}

json dumpView(View& v) {
    // Null stands for the window, so frames at every depth of the tree share one coordinate space.
    Rect f = v.convertRectTo(v.bounds(), nullptr);
    json node = {{"class", v.className()},
                 {"frame", {f.x(), f.y(), f.width(), f.height()}},
                 {"tag", v.tag()},
                 {"hidden", v.isHidden()}};
    if (auto text = v.displayedText(); !text.empty()) node["text"] = text;
    if (auto* field = dynamic_cast<TextField*>(&v); field && !field->placeholder().empty())
        node["placeholder"] = field->placeholder();
    if (auto* input = dynamic_cast<platform::TextInput*>(&v); input && v.isFirstResponder()) {
        // Where the editing stands: the selection (UTF-16 units) and, in a field, where
        // each caret position lies (window x), as a person sees the characters.
        const Range selection = input->inputSelection();
        node["selection"] = {selection.location, selection.length};
        // What the desktop's input method is composing there, shown but not yet typed.
        if (const std::u16string composing = input->composition(); !composing.empty())
            node["composition"] = platform::fromUtf16(composing);
        if (auto* field = dynamic_cast<TextField*>(&v); field && field->text().size() <= 200) {
            json stops = json::array();
            // The position after the last unit counts too, so a text of 2 units gives 3 stops.
            // Each stop costs a caret query and an entry, which the length limit above keeps in
            // bounds.
            for (long i = 0; i <= static_cast<long>(input->inputText().size()); ++i) {
                Rect caret = field->caretRect(i);
                stops.push_back(v.convertPointTo({caret.x(), caret.midY()}, nullptr).x);
            }
            node["caretStops"] = std::move(stops);
        }
    }
    if (!v.accessibilityLabel().empty()) node["accessibilityLabel"] = v.accessibilityLabel();
    if (!v.accessibilityValue().empty()) node["accessibilityValue"] = v.accessibilityValue();
    if (!v.accessibilityHint().empty()) node["accessibilityHint"] = v.accessibilityHint();
    // A hidden view is listed alone, without keys or subviews. A subview with zero alpha is left
    // out altogether by the loop further down.
    if (v.isHidden()) return node;
    if (auto keyboard = Keyboard::shared().view(); keyboard.get() == &v) {
        json keys = json::array();
        for (const auto& key : Keyboard::shared().keys()) {
            // Key frames are relative to the keyboard's view and are converted like the view's own
            // frame.
            Rect k = v.convertRectTo(key.frame, nullptr);
            keys.push_back({{"title", key.title}, {"frame", {k.x(), k.y(), k.width(), k.height()}}});
        }
        node["keys"] = std::move(keys);
    }
    json children = json::array();
    for (auto& sub : v.subviews())
        if (sub->alpha() > 0) children.push_back(dumpView(*sub));
    if (!children.empty()) node["subviews"] = std::move(children);
    return node;
}
}  // namespace

ScriptRunner::ScriptRunner(UiDriver& driver, std::ostream& messages) : driver_(driver), messages_(messages) {
    // The observer captures this object, so it must not outlive it; the destructor takes it out
    // again.
    HttpRequestOperation::setAnsweredObserver([this](const HttpRequestOperation& operation) {
        std::string path = operation.request().url();
        path = path.substr(0, path.find_first_of("?#"));
        if (const auto scheme = path.find("://"); scheme != std::string::npos)
            path = path.substr(std::min(path.size(), path.find('/', scheme + 3)));
        answered_.push_back(path);
    });
}

ScriptRunner::~ScriptRunner() { HttpRequestOperation::setAnsweredObserver(nullptr); }

std::string ScriptRunner::dumpJson(View& root) {
    // Layout comes first so that the frames written are the current ones.
    root.layoutIfNeeded();
    // Bytes that are not valid UTF-8 are replaced; with the default handler the library would
    // throw on them.
    return dumpView(root).dump(1, ' ', false, json::error_handler_t::replace);
}

// The unnamed last argument is not used: callers return the exit code themselves.
bool ScriptRunner::fail(int number, const std::string& message, int) {
    messages_ << "script line " << number << ": " << message << "\n";
    return false;
}

int ScriptRunner::runFile(const std::filesystem::path& file) {
    auto text = readFile(file, 1 << 20);
    if (!text) {
        messages_ << "cannot read script " << file.string() << "\n";
        return kScriptError;
    }
    return runText(*text);
}

int ScriptRunner::runText(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the numbers in messages match the script's own
        // lines.
        ++number;
        bool quit = false;
        if (int code = runLine(platform::trimmed(line), number, quit); code != 0) return code;
        if (quit) break;
    }
    return 0;
}

bool ScriptRunner::isVisible(const View& v) const { return !driver_.visibleRectOf(v).isEmpty(); }

std::shared_ptr<View> ScriptRunner::findShowing(const std::string& text) const {
    auto all = driver_.findAll([&](const View& v) { return showsText(v, text) && isVisible(v); });
    return all.empty() ? nullptr : all.back();  // front-most: last in drawing order
}

bool ScriptRunner::underProgressOverlay(const View& target) const {
    const Rect shown = driver_.visibleRectOf(target);
    if (shown.isEmpty()) return false;
    // Only the middle of the visible part is tested. The walk goes up through the superviews
    // because the view hit may be a part inside the overlay.
    for (auto hit = driver_.window().viewAtPoint({shown.midX(), shown.midY()}); hit; hit = hit->superview())
        if (auto* overlay = dynamic_cast<const ProgressHUD*>(hit.get()); overlay && !overlay->isHidden()) return true;
    return false;
}

// A condition that holds after the first pump succeeds without any time being spent. It is asked
// again after the last step, before the limit is looked at, so what that step brings still counts.
bool ScriptRunner::stepUntil(const std::function<bool()>& done, double limit) {
    driver_.pump();
    // The clock moves no faster than real time while work is underway (a request on its
    // way, a background task), so that a run loop on a test's clock waits for what that
    // work brings as the app's own loop does, however slow the machine.
    auto stepBegan = std::chrono::steady_clock::now();
    for (double spent = 0; !done();) {
        if (spent >= limit) return false;
        // While work is underway, turns of 0.01 s are taken until 0.1 s of real time has passed,
        // with the condition asked after each; only then does the clock move a step. These turns
        // do not add to the time spent, only the step does.
        if (workUnderway()) {
            RunLoop::main().runOnce(0.01);
            if (std::chrono::steady_clock::now() - stepBegan < std::chrono::duration<double>(kWaitForStep)) continue;
        }
        driver_.advance(kWaitForStep);
        spent += kWaitForStep;
        stepBegan = std::chrono::steady_clock::now();
    }
    return true;
}

// Answers 0 to go on, or the code the script ends with. The line must come trimmed, since the
// command is whatever stands before the first space.
int ScriptRunner::runLine(const std::string& line, int number, bool& quit) {
    if (line.empty() || line[0] == '#') return 0;
    size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string arg = space == std::string::npos ? "" : platform::trimmed(line.substr(space + 1));
    auto error = [&](const std::string& message) {
        fail(number, message, kScriptError);
        return kScriptError;
    };

    if (command == "quit") {
        quit = true;
        return 0;
    }
    if (command == "wait") {
        double seconds = 0;
        if (!parseNumber(arg, seconds) || seconds < 0 || seconds > 3600) return error("wait wants seconds");
        driver_.advance(seconds);
        return 0;
    }
    if (command == "tap" || command == "longpress") {
        // "longpress 2.5s TEXT" holds the finger that long (default 1 s): a voice take
        // must be held for more than 1.1 s.
        double hold = command == "tap" ? 0 : 1.0;
        if (command == "longpress") {
            const size_t gap = arg.find(' ');
            double seconds = 0;
            // The first word is a hold only when it is a number followed by "s". "longpress 2.5s
            // Send" holds "Send" for 2.5 s, while "longpress Notes now" fails to parse "Note" and
            // keeps the whole text with the default hold.
            if (gap != std::string::npos && gap > 1 && arg[gap - 1] == 's' &&
                parseNumber(arg.substr(0, gap - 1), seconds)) {
                if (seconds <= 0 || seconds > 600) return error("longpress wants a hold of 0 to 600 s");
                hold = seconds;
                arg = platform::trimmed(arg.substr(gap + 1));
            }
        }
        if (arg.empty()) return error(command + " wants a text or #TAG");
        double tag = 0;
        // A lone "#" is not a tag; it is searched for as text.
        if (arg.size() > 1 && arg[0] == '#' && !parseNumber(arg.substr(1), tag)) return error("bad tag " + arg);
        // Searches anew on each call, because views may be replaced while the waits below let the
        // app run. Of several views with the tag the last is taken, as findShowing does for a
        // text.
        auto find = [&]() -> std::shared_ptr<View> {
            if (arg.size() > 1 && arg[0] == '#') {
                auto all = driver_.findAll([&](const View& v) { return v.tag() == int(tag) && isVisible(v); });
                return all.empty() ? nullptr : all.back();
            }
            return findShowing(arg);
        };
        std::shared_ptr<View> target = find();
        // A text that a reply on its way is still to bring (a list's rows) is waited for, as
        // a person waits for it; with nothing on its way, one that does not show is an error.
        if (!target && workUnderway()) {
            stepUntil([&] { return (target = find()) != nullptr || !workUnderway(); }, kWaitForLimit);
            // The wait above also ends when the work does, perhaps before its result is laid out,
            // so one more step is allowed for the text to show.
            if (!target) stepUntil([&] { return (target = find()) != nullptr; }, kWaitForStep);
        }
        if (!target) return error("nothing to tap showing \"" + arg + "\"");
        // A person waits while what they mean to touch is on its way onto the screen (a
        // screen sliding in, a list laid out again as its reply comes) and while the
        // screen's progress overlay lies over it: a finger there would do nothing.
        auto reachable = [&] {
            // The earlier target is kept when the search finds nothing, so it stays non-null for
            // the tests here and for the touch.
            if (auto again = find()) target = again;
            return !driver_.visibleRectOf(*target).isEmpty() && !underProgressOverlay(*target);
        };
        // Running out of time is not an error by itself: only the overlay case is reported here,
        // and the landing of the touch decides the rest.
        if (!stepUntil(reachable, kWaitForLimit)) {
            if (underProgressOverlay(*target)) return error("\"" + arg + "\" stays under a progress overlay");
        }
        auto landing = driver_.touchLikeAFinger(target, hold);
        if (landing == UiDriver::Landing::Covered) return error("\"" + arg + "\" is under another screen");
        if (landing == UiDriver::Landing::NotShowing) return error("\"" + arg + "\" is not on screen");
        return 0;
    }
    if (command == "launch") {
        if (arg.empty()) return error("launch wants a launcher's name");
        if (!launchAppNamed(driver_, arg)) return error("no Apps tab to launch \"" + arg + "\" from");
        return 0;
    }
    if (command == "drag") {
        std::istringstream in(arg);
        double x1, y1, x2, y2;
        if (!(in >> x1 >> y1 >> x2 >> y2)) return error("drag wants X1 Y1 X2 Y2");
        driver_.drag({x1, y1}, {x2, y2});
        return 0;
    }
    if (command == "type") {
        if (!View::firstResponder()) return error("nothing is focused to type into");
        driver_.type(arg);
        return 0;
    }
    if (command == "key") {
        // A script line cannot contain a newline, so these strokes have names and go through the
        // same call as typed text.
        const std::string keys[][2] = {{"return", "\n"}, {"backspace", "\b"}};
        for (const auto& [name, stroke] : keys) {
            if (arg != name) continue;
            if (!View::firstResponder()) return error("nothing is focused to press " + arg + " in");
            driver_.type(stroke);
            return 0;
        }
        return error("key wants return or backspace");
    }
    if (command == "background" || command == "foreground") {
        if (!arg.empty()) return error(command + " takes nothing more");
        if (command == "background") Application::shared().enterBackground();
        else Application::shared().becomeActive();
        driver_.pump();
        return 0;
    }
    if (command == "rotate") {
        DeviceOrientation orientation;
        // The name "face-down" is refused even if the lookup accepts it.
        if (!Device::orientationNamed(arg, orientation) || arg == "face-down")
            return error("rotate wants portrait, left, right, upside-down or face-up");
        Device::current().setOrientation(orientation);
        driver_.pump();
        return 0;
    }
    if (command == "alert") {
        double index = 0;
        if (!parseNumber(arg, index)) return error("alert wants a button index");
        // An alert comes before a sheet: while one is up the sheet is not tried, even if the alert
        // has no such button.
        bool pressed = driver_.alert() ? driver_.pressAlertButton(long(index))
                                       : driver_.sheet() && driver_.pressSheetButton(long(index));
        if (!pressed) return error("no alert or sheet with button " + arg);
        return 0;
    }
    if (command == "screenshot") {
        if (arg.empty()) return error("screenshot wants a file name");
        // Pumped first so that changes still pending can reach the picture.
        driver_.pump();
        if (!Renderer::writePNG(driver_.window(), arg)) return error("cannot write " + arg);
        return 0;
    }
    if (command == "dump") {
        if (arg.empty()) return error("dump wants a file name");
        if (!writeFileAtomically(arg, dumpJson(driver_.window()))) return error("cannot write " + arg);
        return 0;
    }
    if (command == "expect") {
        if (arg.empty()) return error("expect wants a text");
        // Looks just once after a pump; "waitfor" is the command that gives a text time to appear.
        driver_.pump();
        if (!findShowing(arg)) {
            fail(number, "expected to see \"" + arg + "\"", kExpectFailed);
            return kExpectFailed;
        }
        return 0;
    }
    if (command == "waitfor") {
        if (arg.empty()) return error("waitfor wants a text");
        if (!stepUntil([&] { return findShowing(arg) != nullptr; }, kWaitForLimit)) {
            fail(number, "waited in vain to see \"" + arg + "\"", kExpectFailed);
            return kExpectFailed;
        }
        return 0;
    }
    if (command == "waitreply") {
        // Recorded paths have lost their query and fragment, so a route with "?" or "#" could not
        // match one.
        if (arg.empty() || arg.find_first_of(" ?#") != std::string::npos) return error("waitreply wants a route");
        // The route's "%@" stands for one segment; the address may have a path of its own
        // before it.
        std::string expression = "(^|/)";
        for (std::size_t i = 0; i < arg.size(); ++i) {
            if (arg.compare(i, 2, "%@") == 0) {
                expression += "[^/]*";
                ++i;
            } else {
                if (std::string(R"(\^$.|?*+()[]{})").find(arg[i]) != std::string::npos) expression += '\\';
                expression += arg[i];
            }
        }
        const std::regex route(expression + "$");
        auto count = [&] {
            return std::size_t(std::count_if(answered_.begin(), answered_.end(),
                                             [&](const std::string& path) { return std::regex_search(path, route); }));
        };
        // A reference into the stored counts, so the update below is remembered for the next wait
        // on the same route text. The first wait starts from 0 and is met by an answer that came
        // before this line ran; a later one needs a newer answer.
        std::size_t& waited = waitedReplies_[arg];
        if (!stepUntil([&] { return count() > waited; }, kWaitReplyLimit)) {
            fail(number, "waited in vain for an answer to " + arg, kExpectFailed);
            return kExpectFailed;
        }
        // Counted again so that answers which came together are used up together: with 3 at hand,
        // one "waitreply" takes all 3 and the next waits for a fourth.
        waited = count();
        return 0;
    }
    if (command == "frames") {
        const bool print = arg.rfind("print ", 0) == 0 && arg.size() > 6;
        if (arg != "reset" && !print) return error("frames wants reset or print TITLE");
        if (frameTimes_ && print) frameTimes_->print(messages_, platform::trimmed(arg.substr(6)));
        // Both forms clear the times, so each print covers the frames since the last "frames"
        // command. Without frame times set, the command succeeds and does nothing.
        if (frameTimes_) frameTimes_->clear();
        return 0;
    }
    return error("unknown command \"" + command + "\"");
}
