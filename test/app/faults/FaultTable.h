#pragma once

// The fault table: every action the program sends (each store_action::Action) and every
// route that changes the service has a row here (a test fails for one without), and each
// row is run through the moments between an action and its outcome, as a person meets
// them:
//   - the screen left before a late reply;
//   - the reply lost after the service acted, on a connection the service kept alive;
//   - the app quit while the reply is late, then started again;
//   - another account switched to while the reply is late, then switched back;
//   - the app quit while the request is with the service, which never acts on it: started
//     again, and once the person's time has passed the request's time-out and the send
//     path's margin (until then the service could still be acting), the app finds it not
//     taken (a queued post then goes again by itself; nothing else is sent again);
//   - the app quit after the service acted, and at the next start every lookup fails (the
//     service down, a 500 page, a malformed body, a body cut short, by turns over the rows):
//     the outcome stays unknown, kept and not sent again; at the start after, the service
//     answers and the app agrees with it;
//   - a second copy of the app started on the same home while the request is held: it says
//     it does not start and leaves the first untouched;
//   - the disk takes no writes when the action is taken: nothing is sent and the disk's
//     message shows;
//   - the reply lost and its lookup failing (the banner says the outcome is not yet known),
//     then the person sends again as a person does (the row's resend): the first send is
//     looked up and the service acts once;
// and, where the action can be asked after (a lookup reads what proves it):
//   - the reply lost after the service acted, and the lookup answered by a well-formed
//     refusal: the outcome stays unknown, nothing is told as done or failed, nothing goes
//     again; at the start after, the service answers and the app agrees with it;
//   - the service slow, not dead: the app hears nothing back, looks up at once and finds
//     nothing yet; the service acts only then. Never told "not sent", never sent again: once
//     the service can no longer be acting, the lookup finds it done;
//   - the reply lost after the service acted, and every lookup answered well formed but with
//     nothing where its answer belongs (null, "<null>", rows without ids, by turns over the
//     rows): never told failed or not taken, never sent again; kept unknown while nothing
//     proves it; at the start after, the service answers and the app agrees with it;
//   - the read that comes before something new (what proves it) fails: nothing is sent, nothing
//     is kept as unknown, and the person is told where the action tells it;
//   - lookups fail start after start while a day passes: past the bound the person is told
//     it may already have been sent, and sends it again (the service holds it once) or lets
//     it go (nothing is sent, nothing kept), by turns over the rows;
//   - the journal holds the action as an earlier version wrote it, the service having taken
//     it or not: at the start it is settled as today's action would be;
//   - something new whose outcome is not known, made again alike from its screen opened
//     anew: both end done, or the first is handed to the person, never stuck or sent twice;
//   - something new whose outcome is not known, deleted by the person where the app shows
//     it: at the next start it is done, never offered or sent again;
//   - the reply lost, the service having acted or never taken it (by turns over the rows), and
//     every lookup answered by an empty page: an empty page proves nothing, so nothing is told
//     done or not taken and nothing goes again; at the start after, the app agrees with the
//     service;
//   - the reply lost after the service acted, and every lookup answered by a lagging copy (the
//     list as before the send): nothing goes again by itself, nothing is told done; once the
//     copy caught up, a person who was told it did not go and sends it again finds it there;
//   - the service took it, and lookups fail start after start while a day passes: past the
//     bound the person chooses 重新发送 with the service answering again, and the service
//     holds it once;
//   - the request never taken and its lookups failing, then a later lookup proves it not
//     taken: the person is told, what was sent is kept to go again, and the person's choice
//     (by turns over the rows: sent again, or let go) ends it;
// and, for a chat message or an upload the person can delete while its outcome is unknown:
//   - deleted while unknown: the service keeps none of it, or the person is told;
// and, where the person can change what the action carries (the row's changedAct):
//   - the reply lost and its lookup failing, then the person sends other content on the same
//     item: the first is looked up and settled, then the other goes; the service holds each
//     once (changedCheck);
// and, for a toggle (the row's toggleControl):
//   - the control tapped again while the first tap is on its way: once the first settled, the
//     service holds the state the person asked for last, and the control shows it;
// A moment that means nothing for a row (nothing can ask after its action) is skipped for it.
// After each, the service acted once or not at all (and as often as the row says it
// should), the journal holds nothing of the action, and the store, its cache, every screen
// that shows the item and the screen opened again agree with what the service holds.
//
// A row is written once, with the macro below, in a file of its subsystem
// (test/app/faults/FaultRows_<Subsystem>.cpp):
//
//   FAULT_ROW(PraiseFromTheClassCircle, routes::postPraise, "teacher") {
//       row.open = [](FaultTable& road) { ... };     // to the screen with the control, by touch
//       row.act = [](FaultTable& road) { ... };      // the action, by touch
//       row.check = [](FaultTable& road) { ... };    // the app agrees with the service
//   }
//
// and becomes a test a moment, FaultTable.<Name>_<Moment>. A check compares the app with the
// service; where it says what the service holds, it says it as road.acted() has it (the
// service took the action, or not at all).

#include "app/RoadFixture.h"

#include "core/Routes.h"
#include "store/StoreAction.h"

#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FaultTable;
class MVTLoginViewController;

namespace faults {

// Holds the action's request at the service until the test lets it go (FaultTable.cpp).
struct Gate;

struct Row {
    const Route* route = nullptr;
    // The sample user who takes the action ("teacher", "student", "parent"); a route that
    // several roles can take has a row for each.
    std::string user;
    // The values of the route's "%@" places in the request the action sends, for counting
    // the requests that reached the service; empty: every request to the route counts.
    std::vector<std::string> values;
    // What the service holds before the road starts, made through its own routes (an earlier
    // post of the author); optional.
    std::function<void(FaultTable&)> before;
    // From the signed-in tabs to the screen that holds the action's control, by touch.
    std::function<void(FaultTable&)> open;
    // The action, by touch: its request goes out.
    std::function<void(FaultTable&)> act;
    // Back from that screen as a person goes (the default: the screen's own back).
    std::function<void(FaultTable&)> leave;
    // With the outcome in, on the screens as the moment left them (before going back to the
    // tabs): the screens still open that show the item, and what the outcome showed (its
    // alert), agree with the service. Optional; screens a quit or a switch closed are gone.
    std::function<void(FaultTable&)> checkOpen;
    // With the outcome in (the app has nothing more in flight): the app agrees with the
    // service. It may open screens; it runs on the tabs of the user who acted.
    std::function<void(FaultTable&)> check;
    // How many requests of the action the service should see; 1 unless the row says.
    int expectedRequests = 1;
    // The action is taken before any tabs exist: a registration at the login screen, or a
    // school joined by a user without one on the screen his sign-in lands on. The road then
    // starts signed out on the login screen and `open` goes on from there, signing in where
    // it needs to; a start after a quit lands where the app's start takes it, not on the
    // tabs; for the account switch, `toTheLogin` goes back from the screen left to the login
    // screen, where the other account signs in while the reply is late. `check` runs
    // wherever the moment left the app.
    bool beforeTheTabs = false;
    std::function<void(FaultTable&)> toTheLogin;
    // The action of the send path the control sends; nothing: the one action of the route
    // (a row names its action where its route has several).
    const store_action::Action* action = nullptr;
    // After an outcome not yet known, the person's own way of sending the same thing again
    // (the default: `act` again, on the screen as the outcome left it).
    std::function<void(FaultTable&)> resend;
    // Why the person has no way to send the same action again (a lesson's view: opening the
    // lesson again is a view of its own); empty: `resend`. With a reason, an outcome not yet
    // known is left as it is.
    std::string noResend;
    // The screen takes no touch while the request is out (a progress cover over the tabs):
    // the person leaves, or switches accounts, only once the reply is in.
    bool waitsForTheReply = false;
    // An outcome not yet known is not told on the banner: the app takes the action by itself
    // as something opens (a conversation read, a lesson viewed), the person having sent
    // nothing, or the action's own place marks it (an upload, among the transfers).
    bool quietWhenUnknown = false;
    // Why any answer of the service to the action's own route is the action taken (its body
    // is not read): the simulation's refusing service, whose refusals never act, leaves that
    // route answering as it does, since a refusal there could only be taken for done.
    // Empty: the route's answer is read, and a refusal is one.
    std::string answerNotRead;
    // Why the lookup of a new row reads a record rather than a page of a list (a cover's
    // version is the space's own record): an empty page leaves it whole, and what it reads
    // proves the outcome. Empty: its read is a page, which an empty page leaves proving nothing.
    std::string readsARecord;
    // Why a removal is proved by another list than the one it takes the item from (an
    // acceptance, by the friends listing the applicant): an empty page empties that list as
    // well, and proves nothing even where the item's own list held nothing else.
    std::string provedByAnotherList;
    // Other content on the same item, sent by the person once the outcome of the first is
    // not yet known (other words of a comment or a forward, another name), by touch on the
    // screen as that outcome left it; none: the action carries nothing the person can change.
    std::function<void(FaultTable&)> changedAct;
    // With both outcomes in, in place of `check`: the service holds the first content and the
    // other once each (or, where the other replaces the first, the other, unless the first
    // came after it: firstCameAfterTheOther), and the app shows no more than that.
    std::function<void(FaultTable&)> changedCheck;
    // A toggle's control (a heart, a star) as the screen shows it now: tapped again while the
    // first tap is on its way. With it, what the control shows and what the service holds of
    // the item, true for on.
    std::function<std::shared_ptr<platform::View>(FaultTable&)> toggleControl;
    std::function<bool(FaultTable&)> toggleShown;
    std::function<bool(FaultTable&)> toggleHeld;
    // Where the action's own place tells that it did not go because what proves its result
    // could not be read first (the network's failure), when that is not the bottom banner:
    // checks that it tells so there (a queued post in the box of unsent posts, an upload
    // among the transfers, a lesson comment on its bar).
    std::function<void(FaultTable&)> toldNotSentInItsPlace;
    // The route of the read that comes before the send, where that read alone is to fail (the
    // action's own steps read others first): then it answers a 500 page. None: every request
    // fails (the service down, or a 500 page, by turns).
    const Route* baselineRoute = nullptr;
    // Why no read comes just before the send (its screen read what proves the result as it
    // opened): the moment where that read fails means nothing for the row.
    std::string baselineReadAsItOpens;
    // Where the person chooses for an outcome that stayed unknown past the bound, when that
    // is the action's own place rather than an alert (the box of unsent posts): there it says
    // that the action may already have been sent, and `again` takes 重新发送, else 不再发送.
    std::function<void(FaultTable&, bool again)> chooseInItsPlace;
    // Why the person is not asked past the bound for this action (what the journal keeps of
    // it cannot be sent again); empty: asked.
    std::string notAskedPastTheBound;
    // Why the same thing made again after an outcome not yet known is the same action, not a
    // look-alike of its own (one cover a user; a bar that keeps the same draft for the same
    // text): empty, a look-alike.
    std::string noLookAlike;
    // The person deletes what the action made, as the service lists it, from where the app
    // shows it. None: no delete of it is on this row's road.
    std::function<void(FaultTable&)> deleteWhatWasMade;
    // The person deletes what the action sent while its outcome is not known, on the screen
    // the outcome left (a chat message that still shows its resend mark). None: the delete
    // of what was made, from where the app shows it.
    std::function<void(FaultTable&)> deleteWhileUnknown;
    // Filled by the table: the row's name and its place among the rows.
    std::string name;
    std::size_t index = 0;
};

// The rows, as the files of the subsystems add them.
std::vector<std::pair<std::string, Row (*)()>>& registry();

struct Registration {
    Registration(const std::string& name, Row (*make)()) { registry().emplace_back(name, make); }
};

enum class Moment {
    LeftBeforeTheReply,
    ReplyLostAfterActing,
    QuitAndStartedAgain,
    SwitchedAccounts,
    QuitBeforeTaken,
    LookupFailsAtStart,
    SecondCopy,
    JournalNotWritten,
    ResentAfterFailure,
    LookupRefused,
    LateService,
    LookupBlank,
    ChangedResend,
    SecondTap,
    BaselineFails,
    TheBound,
    EarlierEntry,
    LookAlikeAfter,
    DeletedMeanwhile,
    LookupEmpty,
    LookupStale,
    TakenThenBound,
    NotTakenLate,
    DeleteWhileUnknown,
};

// A schedule of the simulation: what befalls one row's action, step by step, drawn from a
// seed (FaultSimulation.cpp). Its text replays it.
struct Schedule {
    std::uint64_t seed = 0;
    std::vector<std::string> steps;
    std::string text() const;
};
// The schedule `seed` draws for `row`.
Schedule drawSchedule(const Row& row, std::uint64_t seed);
// A schedule's text read back; nothing when it does not read.
std::optional<Schedule> readSchedule(const std::string& text);

// How every lookup fails at the start after a quit (LookupFailsAtStart), by turns over the
// rows.
enum class LookupFailure { ServiceDown, ServerError, Malformed, CutShort };

// The action a row sends: its own, or the one action of its route; nothing when its route
// has no action of the send path (or several, and the row names none).
const store_action::Action* actionOf(const Row& row);

// The row of that name.
const Row& rowNamed(const std::string& name);

// Each moment of a row is a test of its own, named <row>_<moment>: which row and moment a test
// of the table takes, known by its name before its fixture is set up (nullptr for another).
struct RowMoment {
    std::string row;
    Moment moment;
};
const RowMoment* rowMomentOfTest(const std::string& test);
struct RowMomentRegistration {
    RowMomentRegistration(const char* test, const char* row, Moment moment);
};

// The index of the alert's button of that title, or -1.
long buttonTitled(const platform::AlertView& alert, const std::string& title);

// Every text `view` and what it holds show, "|" between them (for checks).
std::string textsOf(const platform::View& view);

}  // namespace faults

// A road for one row and one moment: the real app, headless, against the sample service
// with connections kept alive.
class FaultTable : public testing_support::RoadTest {
public:
    using Row = faults::Row;
    using Moment = faults::Moment;
    // What the rows use of the road.
    using RoadTest::dragUntil;
    using RoadTest::app;
    using RoadTest::driver;
    using RoadTest::messages;
    using RoadTest::onPresentedTop;
    using RoadTest::onTabPresentedTop;
    using RoadTest::publishItem;
    using RoadTest::presentedOverTab;
    using RoadTest::run;
    using RoadTest::shownTop;
    using RoadTest::tabBar;
    using RoadTest::tapOnceReachable;
    using RoadTest::waitFor;
    using testing_support::AppTest::pumpUntil;
    using testing_support::AppTest::waitUntil;
    // Signs `user` in by the login screen and waits for the tabs.
    void signInAs(const std::string& user);
    // A start with nobody signed in: the login screen.
    void startSignedOut();
    // On the login screen shown now, whatever its fields hold: the name and password typed
    // over them, and 登录.
    void typeSignIn(const std::string& userName, const std::string& password);
    // The login screen, while it is the window's screen and nothing is presented over it.
    std::shared_ptr<MVTLoginViewController> login() const;
    // The school's advert overlay, where the home's advert brings one, closed by its cross
    // as a person does before touching the tabs under it.
    void closeTheAdvert();
    // Back from whatever is shown over the tabs (pushed and presented screens), by each
    // screen's own back.
    void backToTheTabs();
    // The first screen of the stack the tab bar presented (an Apps screen), while it is open
    // under whatever was pushed over it.
    template <class Screen>
    std::shared_ptr<Screen> presentedRoot() const {
        auto tabs = tabBar();
        auto presented = tabs ? tabs->presentedViewController() : nullptr;
        auto stack = presented ? presented->asNavigationController() : nullptr;
        return stack && !stack->viewControllers().empty()
                   ? std::dynamic_pointer_cast<Screen>(stack->viewControllers().front())
                   : nullptr;
    }
    // The test's home (the app's data folder).
    const std::filesystem::path& home() const { return home_; }
    // The signed-in user's id.
    static std::string me() { return MVTAccount::sharedInstance().userId().value_or(""); }
    // Whatever the app told meanwhile (alerts of outcomes) is answered with its first button.
    void answerAlerts() {
        while (driver->alert()) driver->pressAlertButton(0);
    }
    // The script, and fails the test when it does not run through.
    void go(const std::string& script);
    // Waits until the app has nothing in flight and the run loop is idle.
    bool settled();
    // serviceGet is the service fixture's.
    using RoadTest::serviceGet;
    // The requests to the row's route that reached the service.
    std::size_t actionRequests() const;
    // How many times the service acted on the row's action in this moment (0 when it never
    // took it: the app quit before it acted, or nothing was sent); a check says what the
    // service holds by it.
    int acted() const;
    // With other content sent (changedAct): the service acted on the first only after the
    // other (a late service acts as the person leaves). Where the other replaces the first,
    // the service then holds the first: its order wins.
    bool firstCameAfterTheOther() const { return actedBeforeTheOther_ == 0 && acted() >= 2; }
    // The journal's entries of the row's action for the user who took it (what the app still
    // has on its way or does not yet know the outcome of).
    platform::Json journalEntries() const;
    // The text the network banner showed last since the action was taken ("" for none).
    std::string bannerText() const;
    // The screen in front: past every presented screen, the selected tab, the top of its
    // stack; and that screen as a `Screen`, when it is one.
    std::shared_ptr<platform::ViewController> frontScreen();
    template <class Screen>
    std::shared_ptr<Screen> shown() {
        return std::dynamic_pointer_cast<Screen>(frontScreen());
    }
    // Every text shown on the window, "|" between them (for checks).
    std::string shownTexts();
    bool shows(const std::string& text);

    // A moment that means nothing for its row is skipped before the sample service and the app
    // start: the table has hundreds of them, and each start is a tenth of a second of a core.
    void SetUp() override;
    void TearDown() override;
    void runRow(const Row& row, Moment moment);
    // The row through a schedule of faults and the person's steps, then a healthy settle;
    // the invariants of every action are checked at the end.
    void runSchedule(const Row& row, const faults::Schedule& schedule);
    const Row& row() const { return *row_; }
    // The program ends (the road's quit), noting whether the action's outcome was still
    // unknown to it.
    void quit();
    // The person let the action go when asked past the bound (nothing of it is kept).
    bool letGo() const { return letGo_; }
    // The program that took the action ended while it still had it on its way or did not
    // know its outcome: what that run alone kept for it (a registration's password) is gone.
    bool quitWhileUnknown() const { return quitWhileUnknown_; }
    // Found not taken (rightly or from a copy that lags), kept in its own place for the
    // person, who has not chosen yet.
    bool keptForThePerson() const { return keptForThePerson_ || notTakenInItsPlace_; }
    // The person deleted what the action made while its outcome was not known.
    bool deletedMeanwhile() const {
        return moment_ == Moment::DeletedMeanwhile || deletedInSchedule_;
    }
    Moment moment() const { return moment_; }
    // The titles and messages of the alerts shown now, "|" between them.
    std::string alertTexts() const;
    sample_service::SampleService& sampleService() { return service(); }

protected:
    // A sign-in starts from the login screen; a start after a quit signs the saved user in.
    void beforeLaunch() override;

private:
    bool quitWhileUnknown_ = false;
    // The program starts again on the same home, and comes to its tabs (or wherever a row
    // taken before the tabs lands).
    void startAgain();
    // The table's own expectations after the moment: the service acted as often as it should
    // and the journal holds nothing of the action (or, for an action nothing can look up whose
    // reply never came, holds it as not yet known).
    void expectTheServiceAndTheJournal(int requests, int acted, bool replyHeard);
    // The app's clock moves past the time the service could still be acting on the row's
    // action (its time-out and the send path's margin since it left), firing what waits.
    void pastTheSettleTime();
    // Where the row's action is kept unknown by a read of the state before, which proves
    // nothing of it until the bound (a lagging copy serves it alike): the person's days pass,
    // start after start, with the service answering as it is, until the entry is past the
    // bound. What was told meanwhile is added to `told`. Nothing happens for any other entry.
    void pastTheBoundWhileTheStateBeforeProvesNothing(std::string& told);
    // While every lookup is answered blank: the action was sent once and nothing told it
    // failed; kept in the journal, it is unknown (and `notYetKnown` holds).
    void blankProvedNothing(const std::function<void()>& notYetKnown);
    // The toggle's control tapped again while the first tap (which found it showing
    // `firstShown`) is on its way: the state the person asked for last.
    bool tappedAgain(bool firstShown);
    // Every file of the home, by its path in it.
    std::set<std::string> homeFiles() const;

    // What a moment of its own function uses of the road runRow set up.
    struct MomentTools {
        std::function<void()> warmConnection;
        std::function<void()> notYetKnown;
        std::function<bool()> reachedTheService;
        std::function<void()> letGoAndWait;
        // Back from the action's screen as a person goes (after the reply, where the screen
        // takes no touch until then).
        std::function<void()> leave;
        // Every later request of the service meets the fault once the action acted.
        std::function<void(const sample_service::Fault&)> afterActing;
        // The action's own handler at the service, before the road held it.
        sample_service::SampleService::Handler handler;
    };
    // Signs in, opens the row's screen and holds the action at the service (let go at once
    // unless `held`): the road every moment and schedule starts from.
    void setUpRoad(const Row& row, Moment moment, bool held, MomentTools& tools);
    // Every lookup after a lost reply answered by an empty page or a lagging copy.
    void emptyOrLagging(MomentTools& tools, int& requests, int& timesActed);
    // A later lookup proves not taken after an outcome not known: told, kept, and chosen.
    void notTakenLate(MomentTools& tools, int& requests, int& timesActed);
    // Told that the action did not go, the person chooses where it is told (an alert, or the
    // row's own place): 重新发送 (`again`) or 不再发送. False when nothing told it.
    bool chooseWhenToldNotSent(bool again);
    // Found not taken and settled, not kept: fine where nothing is left to send again (a
    // toggle, an action that keeps nothing); otherwise `told` must say it failed.
    void settledAndTold(const std::string& told);
    // Whether a "not taken" of this row's action may settle without a word: a toggle's wish,
    // or an action that keeps nothing to send again, shows what the service holds in its
    // place (the row's check says whether it does).
    bool settlesInItsPlace() const;
    // Whether the journal's kept "not taken" `kept` waits in its action's own place, where
    // the person chooses; then marked so for the checks at the end.
    bool keptInItsPlace(const platform::Json& kept);
    // Something new, deleted by the person while its outcome is still unknown.
    void deleteWhileUnknown(MomentTools& tools, int& requests, int& timesActed);
    // What a schedule's steps saw the app tell (alerts, the banner, the screens), in order.
    std::string toldInSchedule_;
    // How often the service had acted as a schedule's person sent other content; -1: none sent.
    int actedBeforeTheOther_ = -1;
    bool deletedInSchedule_ = false;
    // Found not taken, the action is kept in its own place for the person, who has not chosen
    // yet: the journal may hold it as not taken.
    bool keptForThePerson_ = false;
    // Whatever the app tells now is noted; alerts that ask are answered with `again`
    // (重新发送) or else 不再发送; others with their first button. Returns how many of the
    // answers sent again after the app told it did not go, or, while no lookup can tell
    // (`lookupsCannotTell`), after it asked the service first, found nothing and told that it
    // may go twice.
    int answerAsThePerson(bool again, bool& letGoChosen, bool lookupsCannotTell);
    // The action's reply is lost, the service having acted (`acted`) or never taken it, and
    // so is every lookup after it.
    void loseTheReplyAndItsLookups(MomentTools& tools, bool acted);
    // The action taken so: its outcome is not known, and the app says only that.
    void unknownAfterItsLookups(MomentTools& tools, bool acted);
    // Something new whose reply and lookups are lost (its outcome not known); then the
    // service answers again and the person leaves its screen for the tabs.
    void unknownAndLeft(MomentTools& tools);
    // The moments below, by moment_.
    void momentOfTheProof(MomentTools& tools, int& requests, int& timesActed);
    // A "not taken" found after an outcome was not known: kept for the person and told, by an
    // alert naming it (answered 不再发送 here, and what was kept goes), or in its own place
    // (its entry stays for the person's tap; the row's check reads the place).
    void notTakenTold();
    // The moment ended with a not-taken kept in its place for the person.
    bool notTakenInItsPlace_ = false;
    // Past the bound, the person is asked where the row says (an alert by default) and takes
    // 重新发送 (`again`) or 不再发送.
    void chooseWhenAsked(bool again);
    // The read that proves the action's result fails before it: nothing is sent, and the
    // failure is told where the action tells it.
    void baselineFails(MomentTools& tools, int& requests, int& timesActed);
    // Lookups fail start after start while a day passes: the person is asked, and chooses.
    void theBound(MomentTools& tools, int& requests, int& timesActed, bool taken = false);
    // The journal holds the action as an earlier version wrote it, and the service took it
    // or never did: at the start it is today's action's entry, settled as that one would be.
    void earlierEntry(MomentTools& tools, int& requests, int& timesActed);
    // Something new whose outcome is not known, then the person makes the same again from a
    // screen opened anew: the look-alike is done with its own id, and the first is still
    // settled by the one rule, never stuck and never sent twice by itself.
    void lookAlikeAfter(MomentTools& tools, int& requests, int& timesActed);
    // Something new whose outcome is not known, which the person deletes where the app shows
    // it: at the next start it is done (its result deleted), never sent again.
    void deletedMeanwhile(MomentTools& tools, int& requests, int& timesActed);

    bool letGo_ = false;
    bool freshLogin_ = false;
    // Skipped before the road was set up: nothing to take down.
    bool skippedBeforeTheRoad_ = false;
    std::shared_ptr<faults::Gate> gate_;
    std::string actingUser_;
    // The other account a switch goes to: one that has signed in on this home before (a
    // row taken before the tabs signs it in at the switch).
    std::string otherUser() const;
    const Row* row_ = nullptr;
    Moment moment_ = Moment::LeftBeforeTheReply;
    std::string user_;
};

#define FAULT_ROW_TEST(name, moment)                                                            \
    static const faults::RowMomentRegistration registerMoment##name##_##moment(#name "_" #moment, #name, \
                                                                              faults::Moment::moment); \
    TEST_F(FaultTable, name##_##moment) { runRow(faults::rowNamed(#name), faults::Moment::moment); }

// A row named `name` for `route_`, taken by `user_`; the body fills `row`.
#define FAULT_ROW(name, route_, user_)                                                        \
    static void fill##name(faults::Row& row);                                                 \
    static faults::Row make##name() {                                                         \
        faults::Row row;                                                                      \
        row.route = &(route_);                                                                \
        row.user = (user_);                                                                   \
        fill##name(row);                                                                      \
        return row;                                                                           \
    }                                                                                         \
    static const faults::Registration register##name(#name, &make##name);                     \
    FAULT_ROW_TEST(name, LeftBeforeTheReply)                                                  \
    FAULT_ROW_TEST(name, ReplyLostAfterActing)                                                \
    FAULT_ROW_TEST(name, QuitAndStartedAgain)                                                 \
    FAULT_ROW_TEST(name, SwitchedAccounts)                                                    \
    FAULT_ROW_TEST(name, QuitBeforeTaken)                                                     \
    FAULT_ROW_TEST(name, LookupFailsAtStart)                                                  \
    FAULT_ROW_TEST(name, SecondCopy)                                                          \
    FAULT_ROW_TEST(name, JournalNotWritten)                                                   \
    FAULT_ROW_TEST(name, ResentAfterFailure)                                                  \
    FAULT_ROW_TEST(name, LookupRefused)                                                       \
    FAULT_ROW_TEST(name, LateService)                                                         \
    FAULT_ROW_TEST(name, LookupBlank)                                                         \
    FAULT_ROW_TEST(name, ChangedResend)                                                       \
    FAULT_ROW_TEST(name, SecondTap)                                                           \
    FAULT_ROW_TEST(name, BaselineFails)                                                       \
    FAULT_ROW_TEST(name, TheBound)                                                            \
    FAULT_ROW_TEST(name, EarlierEntry)                                                        \
    FAULT_ROW_TEST(name, LookAlikeAfter)                                                      \
    FAULT_ROW_TEST(name, DeletedMeanwhile)                                                    \
    FAULT_ROW_TEST(name, LookupEmpty)                                                         \
    FAULT_ROW_TEST(name, LookupStale)                                                         \
    FAULT_ROW_TEST(name, TakenThenBound)                                                      \
    FAULT_ROW_TEST(name, NotTakenLate)                                                        \
    FAULT_ROW_TEST(name, DeleteWhileUnknown)                                                  \
    static void fill##name(faults::Row& row)
