#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class UiDriver;
class View;
}
class FrameTimes;

// Runs an automation script against the app, one command per line:
//   wait SECONDS          turn the run loop for that long
//   tap TEXT | tap #TAG   a finger on the front-most visible view showing TEXT (text,
//                         title, placeholder or accessibility label), or with that tag:
//                         it lands on the centre of the part that shows and touches
//                         whatever is there; refused when another screen (an alert, a
//                         sheet, the keyboard, a presented screen) lies over it; waits,
//                         as waitfor, while its screen's progress overlay lies over it,
//                         while it is not yet on the screen (sliding in, laid out again)
//                         and, when nothing shows TEXT yet, while a request or other work
//                         is on its way that may bring it
//   longpress [Ns] TEXT   hold a finger on it for N seconds (default 1); TEXT or #TAG
//   drag X1 Y1 X2 Y2      drag in window points
//   launch NAME           select the Apps tab and run its tap handler for a launcher
//                         named NAME (a screen the grid may not show)
//   type TEXT             type into the first responder
//   key return|backspace  press that key in the first responder
//   background            the app goes to the background (as when the window is minimised)
//   foreground            the app comes back to the front
//   rotate WAY            turn the handset: portrait, left, right, upside-down, face-up
//   alert N               press button N of the visible alert or action sheet
//   screenshot FILE.png   the screen as a picture
//   dump FILE.json        the visible view tree
//   expect TEXT           fail (exit 1) unless a visible view shows TEXT
//   waitfor TEXT          wait until a visible view shows TEXT (a reply on a busy machine
//                         may take longer than a fixed wait); fail as expect after 30 s
//   waitreply ROUTE       wait until the service has answered (or failed) a request of
//                         ROUTE ("%@" for one path segment, as "services/norvo/user/%@/new/count")
//                         once more than this script has waited for so far: what shows only
//                         after a reply is waited for by its cause; fail as expect after 150 s
//   frames reset          forget the frame times recorded so far (with --frame-stats)
//   frames print TITLE    print the histogram of the frames since the last reset or
//                         print to the messages, under TITLE, and start a new record
//   quit                  stop here
// Blank lines and lines starting with "#" are skipped. A script error (unknown command,
// nothing to tap, a file that cannot be written) stops with exit code 2.
class ScriptRunner {
public:
    ScriptRunner(platform::UiDriver& driver, std::ostream& messages);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Where the host records its frame times; none: "frames" lines do nothing.
    void setFrameTimes(FrameTimes* times) { frameTimes_ = times; }

    int runFile(const std::filesystem::path& file);
    int runText(const std::string& text);

    // The visible tree as JSON (class, frame in window points, text, tag, hidden,
    // accessibility values, subviews; the keyboard lists its keys with their titles and
    // frames).
    static std::string dumpJson(platform::View& root);

private:
    int runLine(const std::string& line, int number, bool& quit);
    std::shared_ptr<platform::View> findShowing(const std::string& text) const;
    // Some part of it shows on screen.
    bool isVisible(const platform::View& v) const;
    bool fail(int number, const std::string& message, int code);
    // Turns the run loop, the clock on by a tenth of a second a step, until `done` holds
    // (true) or `limit` seconds of the clock have passed (false).
    bool stepUntil(const std::function<bool()>& done, double limit);
    // A progress overlay (ProgressHUD) is what a finger on the middle of `target` would land on.
    bool underProgressOverlay(const platform::View& target) const;

    // Requests answered since the runner began: the paths of their addresses, in order.
    std::vector<std::string> answered_;
    // How many answers of each ROUTE "waitreply" has waited for.
    std::map<std::string, std::size_t> waitedReplies_;

    platform::UiDriver& driver_;
    std::ostream& messages_;
    FrameTimes* frameTimes_ = nullptr;
};
