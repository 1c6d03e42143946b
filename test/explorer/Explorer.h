#pragma once

// Walks the running app the way a restless finger would: from each starting screen it
// taps every visible control in turn, follows what opens (pushed and presented screens,
// overlays, action sheets), scrolls each list to its end and back, pulls it to refresh,
// turns the handset, sends the app to the background and back, and returns by each
// screen's own back or cancel control. Everything goes through the UI driver and the
// automation, in a fixed order on the run loop's manual clock.
//
// It notes a fault, with the path of steps that led to it, when one event keeps the main
// thread computing for more than 2 s (or standing still for more than 10 s), when an opened screen offers no way back, when a
// raw service reply (JSON, an HTML error page) shows as text, when a value the service gave
// none of shows as "(null)", "<null>", "null", "NaN" or the time 0 ("1970", "1-01"), and
// when a picture resource is missing. A crash or an abort prints the path from a signal handler before the
// process ends; a main thread stuck for good prints it from a watchdog.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
class UiDriver;
class View;
class ViewController;
}  // namespace platform

namespace explorer {

struct Figures {
    std::size_t screens = 0;   // distinct screens seen
    std::size_t controls = 0;  // controls tapped
    std::size_t events = 0;    // every touch, drag, turn, background/foreground, alert press
    double seconds = 0;        // real time of the walk
};

class Explorer {
public:
    // `relaunch` starts the app again signed in as the same user (after a sign-out or a
    // state the walk cannot leave); it answers whether the app is usable again.
    Explorer(platform::UiDriver& driver, std::function<bool()> relaunch);
    ~Explorer();
    Explorer(const Explorer&) = delete;
    Explorer& operator=(const Explorer&) = delete;

    // The driver to use after a relaunch.
    void setDriver(platform::UiDriver& driver) { driver_ = &driver; }

    // Walks from the screen in front now (the first screen after sign-in without a tab bar).
    void walkFront(const std::string& name);
    // Walks from each tab, tapping the tab buttons `tabButtons` answers with their names (in
    // the order the bar shows them; the bar itself is no screen's control).
    using TabButtons = std::function<std::vector<std::pair<std::string, std::shared_ptr<platform::View>>>()>;
    void walkTabs(const TabButtons& tabButtons);
    // Walks from the screen the automation's "launch NAME" opens.
    void walkLaunch(const std::string& name);

    const std::vector<std::string>& faults() const { return faults_; }
    Figures figures() const;
    // Names of the screens seen, in the order first seen.
    const std::vector<std::string>& screens() const { return screenOrder_; }

    // Installs the crash handlers that print the current path (once per process).
    static void installCrashReport();

private:
    struct Place;
    struct Lost {};  // the walk could not return to where it was: start again

    // ---- Where the walk is
    Place here() const;
    bool at(const Place& place) const;
    std::shared_ptr<platform::ViewController> frontController() const;
    std::vector<std::shared_ptr<platform::View>> overlays() const;
    // The overlays showing now that were not there at `place`.
    std::vector<std::shared_ptr<platform::View>> overlaysOver(const Place& place) const;

    // ---- Walking
    void explore(const Place& place, int depth);
    void exerciseScreen(const Place& place);
    // Taps `control` and follows whatever opens; answers false when the walk is lost.
    void follow(const std::shared_ptr<platform::View>& control, const std::string& label, const Place& place,
                int depth);
    void followOpened(const Place& from, int depth);
    void pressSheetButtons(const std::shared_ptr<platform::View>& control, const Place& place, int depth);
    bool returnTo(const Place& place, bool report);
    bool gone(const Place& place) const;
    // Back at `place` by its own controls, or by force after a fault; false when the
    // place is gone. Throws Lost when the walk cannot go on from here.
    bool regain(const Place& place);
    void forceBackTo(const Place& place);
    void restart();
    std::vector<std::shared_ptr<platform::View>> controls() const;
    std::shared_ptr<platform::View> backControl(const Place& place) const;
    std::string keyOf(const platform::View& view) const;
    static std::string labelOf(const platform::View& view);
    void scrollLists();
    void walkTabAt(const TabButtons& tabButtons, std::size_t index);

    // ---- Events
    bool tap(const std::shared_ptr<platform::View>& view);
    void script(const std::string& line);
    void drag(double x1, double y1, double x2, double y2);
    // Presses button `index` of the alert (or else the action sheet) in front.
    void press(bool alert, long index);
    void settle();
    void step(double seconds);
    void timed(const std::string& what, const std::function<void()>& work);

    // ---- Faults
    void check();
    // Texts of the dump that show a value the service gave none of: "null", "<null>",
    // "(null)", "NaN" or the time 0.
    void checkPlaceholders();
    void fault(const std::string& what);
    std::string pathText() const;
    void push(const std::string& step);
    void pop();
    void publishPath();
    static void trace(const std::string& line);

    platform::UiDriver* driver_;
    std::function<bool()> relaunch_;
    std::vector<std::string> path_;
    std::vector<std::string> faults_;
    std::set<std::string> faultKeys_;
    std::set<std::string> explored_;
    std::map<std::string, int> exploredCount_;
    std::set<std::string> seen_;
    std::vector<std::string> screenOrder_;
    std::size_t controls_ = 0, events_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::ostringstream scriptMessages_;
    std::weak_ptr<platform::View> tabBar_;

    // Log lines naming a missing picture, from any thread.
    std::mutex logMutex_;
    std::vector<std::string> missingPictures_;

    // The watchdog: when one event keeps the main thread busy too long it prints the
    // path and ends the process. The event's start in real time (0: none is running) and
    // the main thread's processor time then.
    std::atomic<double> eventStarted_{0};
    std::atomic<double> eventBusyBefore_{0};
    std::atomic<bool> stopping_{false};
    std::thread watchdog_;
};

}  // namespace explorer
