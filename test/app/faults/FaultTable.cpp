#include "app/faults/FaultTable.h"
#include "app/faults/FaultGate.h"

#include "store/ServiceRequest.h"
#include "account/MVTLoginViewController.h"
#include "chat/ChatStore.h"
#include "core/MVTtirraDataBase.h"
#include "feed/MVTActivitiesViewController.h"
#include "feed/MVTHomeViewController.h"
#include "files/MVTDownLoadViewController.h"
#include "details/PostStore.h"
#include "details/PostPraise.h"
#include "shell/NetworkBannerView.h"
#include "store/Store.h"
#include "store/StoreAction.h"
#include "support/AppProcess.h"
#include "support/RawChangingRequests.h"

#include "platform/BackgroundQueue.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/RunLoop.h"
#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <memory>
#include <optional>
#include <set>

using namespace platform;
using sample_service::Fault;

namespace faults {

std::vector<std::pair<std::string, Row (*)()>>& registry() {
    static std::vector<std::pair<std::string, Row (*)()>> rows;
    return rows;
}

namespace {
std::map<std::string, RowMoment>& rowMoments() {
    static std::map<std::string, RowMoment> tests;
    return tests;
}
}  // namespace

RowMomentRegistration::RowMomentRegistration(const char* test, const char* row, Moment moment) {
    rowMoments().emplace(test, RowMoment{row, moment});
}

const RowMoment* rowMomentOfTest(const std::string& test) {
    const auto it = rowMoments().find(test);
    return it == rowMoments().end() ? nullptr : &it->second;
}

const Row& rowNamed(const std::string& name) {
    static std::map<std::string, Row> made;
    if (auto it = made.find(name); it != made.end()) return it->second;
    for (std::size_t i = 0; i < registry().size(); ++i) {
        if (registry()[i].first != name) continue;
        Row row = registry()[i].second();
        row.name = name;
        row.index = i;
        return made.emplace(name, std::move(row)).first->second;
    }
    static const Row none;
    ADD_FAILURE() << "no fault row named " << name;
    return none;
}

}  // namespace faults

namespace {

const char* passwordOf(const std::string& user) {
    if (user == "teacher") return "teacher123";
    if (user == "student") return "student123";
    if (user == "parent") return "parent123";
    if (user == "admin") return "admin123";
    return "newcomer123";
}

}  // namespace

void FaultTable::beforeLaunch() {
    if (freshLogin_) MVTtirraDataBase::deleteSaveUser();
}

void FaultTable::signInAs(const std::string& user) {
    freshLogin_ = true;
    signIn(user, passwordOf(user));
    freshLogin_ = false;
    ASSERT_TRUE(tabBar()) << messages.str();
    closeTheAdvert();
}

void FaultTable::quit() {
    if (row_)
        for (const Json& entry : journalEntries())
            if (textOf(entry, "state") != "notTaken") quitWhileUnknown_ = true;
    RoadTest::quit();
}

void FaultTable::startSignedOut() {
    // A start is a new program: one that still runs ends first, and nothing it had in flight
    // (a lookup reading the account) carries over into the new one.
    if (driver) quit();
    freshLogin_ = true;
    start();
    freshLogin_ = false;
    ASSERT_TRUE(waitFor([this] { return login() != nullptr; })) << messages.str();
    driver->settle();
}

void FaultTable::typeSignIn(const std::string& userName, const std::string& password) {
    ASSERT_TRUE(waitFor([this] { return login() != nullptr; }))
        << "no login screen; shown: " << shownTexts() << " alerts: " << alertTexts() << "\n" << messages.str();
    auto screen = login();
    for (const auto& [field, text] : {std::pair{screen->jidField(), userName}, std::pair{screen->passwordField(), password}}) {
        ASSERT_TRUE(field);
        ASSERT_TRUE(driver->tap(field));
        // What the field held is taken away key by key, as a thumb does.
        for (std::size_t left = field->text().size(); left > 0 && !field->text().empty(); --left) go("key backspace\n");
        ASSERT_EQ(field->text(), "");
        go("type " + text + "\n");
    }
    go("tap 登录\n");
}

std::shared_ptr<MVTLoginViewController> FaultTable::login() const {
    auto screen = app && app->window() ? std::dynamic_pointer_cast<MVTLoginViewController>(app->window()->rootViewController())
                                       : nullptr;
    return screen && !screen->presentedViewController() ? screen : nullptr;
}

void FaultTable::closeTheAdvert() {
    auto home = [this]() -> std::shared_ptr<MVTHomeViewController> {
        auto tabs = tabBar();
        auto stack = tabs && !tabs->viewControllers().empty() ? tabs->viewControllers().front()->asNavigationController()
                                                              : nullptr;
        return stack && !stack->viewControllers().empty()
                   ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front())
                   : nullptr;
    };
    // The home asks for the school's advert as its view loads; once the reply is in, an
    // overlay it named comes as soon as its picture is on the handset, at no set moment.
    ASSERT_TRUE(pumpUntil([&] { return home() && home()->isViewLoaded(); })) << "the home did not load";
    ASSERT_TRUE(settled());
    // What the start told meanwhile may have taken the home away again (a sign-in refused):
    // no advert to close then.
    const auto shown = home();
    if (!shown) return;
    auto overlay = shown->activitiesViewController();
    if (!overlay) return;
    // Its cross is touched once it shows (the overlay comes in with an animation). What the
    // start told meanwhile (the outcome of a lookup) may come over it at no set moment: the
    // person answers that alert first, by its first button, and then touches the cross. An alert
    // the overlay came over stays for the row to see.
    std::string answered;
    ASSERT_TRUE(waitFor([&] {
        if (!overlay->isViewLoaded() || !overlay->view()->superview()) return false;
        auto cross = overlay->closeButton();
        if (!cross || driver->visibleRectOf(*cross).isEmpty()) return false;
        auto hit = driver->window().viewAtPoint(driver->centerOf(*cross));
        if (hit && (hit == cross || hit->isDescendantOf(cross.get()))) return true;
        auto alert = driver->alert();
        if (alert && hit && (hit == alert || hit->isDescendantOf(alert.get()))) {
            answered += alert->title() + "|";
            toldInSchedule_ += alert->title() + "|" + alert->message() + "|";
            driver->pressAlertButton(0);
        }
        return false;
    })) << "the advert overlay did not come, or its cross cannot be touched: " << shownTexts() << " alerts " << alertTexts()
        << " answered " << answered;
    ASSERT_TRUE(driver->tap(overlay->closeButton()));
    ASSERT_TRUE(waitFor([&] { return !overlay->view()->superview(); })) << "the advert overlay stays";
}

void FaultTable::backToTheTabs() {
    for (int i = 0; i < 8; ++i) {
        while (driver->alert()) driver->pressAlertButton(0);
        auto tabs = tabBar();
        if (!tabs) return;
        auto selected = tabs->selectedViewController();
        auto stack = selected ? selected->asNavigationController() : nullptr;
        const bool presented = tabs->presentedViewController() ||
                               (stack && !stack->viewControllers().empty() &&
                                stack->viewControllers().front()->presentedViewController());
        const bool pushed = stack && stack->viewControllers().size() > 1;
        if (!presented && !pushed) return;
        if (!driver->goBack()) return;
        driver->settle();
        waitFor([] { return true; });
    }
}

void FaultTable::go(const std::string& script) { ASSERT_EQ(run(script), 0) << messages.str(); }

bool FaultTable::settled() {
    // Idle once nothing is on the wire, nothing waits on the main loop and what was read is in
    // the cache too (the database writer is behind the screen on a busy machine).
    const bool idle = pumpUntil([] {
        return HttpEngine::shared().activeCount() == 0 && !RunLoop::main().hasPendingTasks() &&
               BackgroundQueue::writer().isIdle();
    });
    driver->settle();
    return idle;
}

std::size_t FaultTable::actionRequests() const {
    const Route& route = *row_->route;
    std::size_t n = 0;
    for (const auto& request : service_->requests()) {
        if (request.method != route.method) continue;
        const std::string url = service_->baseUrl() + request.path.substr(1);
        if (routeOf(route.method, url) != &route) continue;
        if (!row_->values.empty() && request.arguments != row_->values) continue;
        ++n;
    }
    return n;
}

std::shared_ptr<ViewController> FaultTable::frontScreen() {
    std::shared_ptr<ViewController> container = tabBar();
    if (!container) return nullptr;
    while (auto presented = container->presentedViewController()) container = presented;
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(container))
        if (auto selected = tabs->selectedViewController()) container = selected;
    if (auto* stack = container->asNavigationController())
        if (auto top = stack->topViewController()) return top;
    return container;
}

std::string FaultTable::shownTexts() { return faults::textsOf(driver->window()); }

bool FaultTable::shows(const std::string& text) { return shownTexts().find(text) != std::string::npos; }

std::string FaultTable::alertTexts() const {
    std::string texts;
    for (const auto& alert : AlertView::visibleAlerts()) texts += alert->title() + "|" + alert->message() + "|";
    return texts;
}

std::string FaultTable::otherUser() const { return user_ == "teacher" ? "student" : "teacher"; }

namespace faults {

std::string textsOf(const View& view) {
    if (view.isHidden() || view.alpha() <= 0) return {};
    std::string texts = view.displayedText().empty() ? "" : view.displayedText() + "|";
    for (const auto& sub : view.subviews()) texts += textsOf(*sub);
    return texts;
}

long buttonTitled(const platform::AlertView& alert, const std::string& title) {
    for (long i = 0; i < alert.numberOfButtons(); ++i)
        if (alert.buttonTitleAtIndex(i) == title) return i;
    return -1;
}

const store_action::Action* actionOf(const Row& row) {
    if (row.action) return row.action;
    const store_action::Action* found = nullptr;
    for (const store_action::Action* action : store_action::Action::all()) {
        if (&action->route() != row.route) continue;
        if (found) return nullptr;  // several: the row must name its own
        found = action;
    }
    return found;
}

}  // namespace faults

namespace {

constexpr const char* kMalformedBody = "{\"success\":\"1\",\"list\":[{\"id\":";

// The banner's texts that tell a disk that takes no writes.
bool isDiskMessage(const std::string& text) {
    return text == "存储空间已满,文件未能保存" || text == "存储位置不可写入,文件未能保存";
}

constexpr const char* kNotYetKnown = "暂时无法确认是否已送达,稍后将自动确认";
// A well-formed refusal, as a busy service answers any route.
constexpr const char* kRefusal = "{\"success\":0,\"message\":\"系统繁忙\"}";

// Whether a blank lookup, other content sent again or a second tap means something for
// `row`, and if not, why ("" for the other moments).
std::string whyNotWhilePending(const faults::Row& row, faults::Moment moment) {
    using faults::Moment;
    const store_action::Action* action = faults::actionOf(row);
    const bool asks = action && action->canLookUp();
    switch (moment) {
    case Moment::LookupBlank: return asks ? "" : "nothing can ask the service after this action";
    case Moment::ChangedResend:
        if (!row.changedAct) return "the action carries nothing the person can change";
        return asks ? "" : "nothing can ask the service after this action";
    case Moment::SecondTap:
        // A toggle's row names its control; a row without one is no toggle.
        return row.toggleControl || (action && action->toggle()) ? "" : "not a toggle";
    default: return "";
    }
}

// Why an earlier version's entry of `action`, written as today's record (the shape later
// versions wrote and the moment writes), cannot stand for what an earlier version left ("":
// it can). Some stores wrote some actions in a shape of their own (mapped and tested with the
// earlier journal itself), and some actions no earlier version journaled at all.
std::string whyNoEarlierEntry(const store_action::Action& action) {
    struct Earlier {
        const char* store;
        const char* action;  // nullptr: every other action of the store
        const char* why;
    };
    static constexpr const char* kOwnShape =
        "an earlier version wrote this action's entries in a shape of its own (mapped and tested with the earlier "
        "journal itself)";
    static constexpr const char* kNone = "no earlier version journaled this action: there is no earlier entry of it";
    static constexpr const char* kNoBaseline =
        "an earlier version's entry of this action kept no newest album from before it: an album it made cannot be "
        "told from an earlier one of the same words, so it is handed to the person, never settled at the start";
    static constexpr const char* kNoBefore =
        "an earlier version's entry of this action kept no name from before it: a rename never taken cannot be told "
        "from one taken and changed back, so it is handed to the person, never settled at the start";
    static const Earlier table[] = {
        {"posts", "praise", kOwnShape},
        {"posts", "praise item", kOwnShape},
        {"posts", "delete", kOwnShape},
        {"posts", "vote", kOwnShape},
        // The posts' other actions (a comment, a forward, a publish) were never journaled
        // under a name an earlier version's entry could carry.
        {"posts", nullptr, kNone},
        {"contacts", "remove friend", kOwnShape},
        {"contacts", "answer", kOwnShape},
        {"chat", "send", kOwnShape},
        {"chat", "remove", kOwnShape},
        {"chat", "remove conversation", kOwnShape},
        // The albums' and the files' own shapes are written by the moment as those versions
        // wrote them (earlierShape), but for what they never kept.
        {"albums", "class create", kNoBaseline},
        {"albums", "group create", kNoBaseline},
        {"albums", "class edit", kNoBefore},
        {"albums", "group edit", kNoBefore},
        {"albums", nullptr, ""},
        {"files", "group remove", ""},
        {"files", nullptr, kNone},
        {"settings", "avatar", "an earlier version's avatar entry kept no picture: it is kept apart and told, never "
                               "looked up"},
        {"settings", nullptr, kNone},
    };
    for (const Earlier& earlier : table)
        if (action.store() == earlier.store && (!earlier.action || action.name() == earlier.action)) return earlier.why;
    return "";
}

// How an earlier version wrote the entry of an action whose store kept a shape of its own
// (store/EarlierJournal.h), made from today's journal row `kept`: its action's name, its item
// and its detail. Nothing for an action whose earlier entries were today's record.
struct EarlierShape {
    std::string action, item;
    Json detail;
};
std::optional<EarlierShape> earlierShape(const Json& kept) {
    const std::string store = textOf(kept, "store"), action = textOf(kept, "action");
    const Json& record = valueFor(kept, "record");
    if (store == "files" && action == "group remove") {
        const std::string forum = textOf(record, "forum"), field = textOf(record, "field"), file = textOf(kept, "item");
        return EarlierShape{"remove", forum + "/" + field + "/" + file, {{"forum", forum}, {"field", field}, {"file", file}}};
    }
    if (store != "albums") return std::nullopt;
    // The album's place and the album, as each album entry kept them.
    const Json& place = valueFor(record, "place");
    const bool group = valueFor(place, "group") == true;
    const std::string album = textOf(record, "album");
    const std::string verb = action.substr(action.find(' ') + 1);
    Json detail = {{"action", verb}, {"group", group}, {"forum", textOf(place, "forum")}, {"field", textOf(place, "field")},
                   {"album", album}};
    if (verb == "upload") {
        // The ids of the album's first page before it: its newest is today's baseline.
        detail["before"] = Json::array({std::to_string(integerValue(valueFor(record, "baseline")))});
        detail["count"] = valueFor(valueFor(record, "wire"), "count");
    } else if (verb == "delete") {
        detail["photos"] = valueFor(record, "photos");
    }
    const std::string where = group ? "group " + textOf(place, "forum") + " " + textOf(place, "field") : "class";
    return EarlierShape{verb, verb + " " + where + " " + album, detail};
}

// Whether a moment of the proof's reads and the bound means something for `row`, and if
// not, why.
std::string whyNotOfTheProof(const faults::Row& row, faults::Moment moment) {
    using faults::Moment;
    const store_action::Action* action = faults::actionOf(row);
    if (!action || !action->canLookUp()) return "nothing can ask the service after this action";
    switch (moment) {
    case Moment::BaselineFails:
        if (!row.baselineReadAsItOpens.empty()) return row.baselineReadAsItOpens;
        return action->proof() == store_action::Proof::NewRow && action->check().baseline
                   ? ""
                   : "nothing is read before this action to prove its result";
    case Moment::TheBound:
        if (!row.notAskedPastTheBound.empty()) return row.notAskedPastTheBound;
        return action->offer().describe && action->offer().again ? "" : "the action offers no choice past the bound";
    case Moment::LookAlikeAfter:
        if (action->proof() != store_action::Proof::NewRow) return "the action makes nothing new";
        if (!row.noLookAlike.empty()) return row.noLookAlike;
        // Where the look-alike leaves the first unknown, the person's choice past the bound
        // ends it.
        if (!action->offer().describe || !action->offer().again || !row.notAskedPastTheBound.empty())
            return "the action offers no choice past the bound";
        return row.beforeTheTabs ? "the action is taken once, before the tabs" : "";
    case Moment::DeletedMeanwhile:
        if (action->proof() != store_action::Proof::NewRow) return "the action makes nothing new";
        return row.deleteWhatWasMade ? "" : "no delete of what the action makes is on this row's road";
    case Moment::EarlierEntry: return whyNoEarlierEntry(*action);
    case Moment::TakenThenBound: return whyNotOfTheProof(row, Moment::TheBound);
    case Moment::NotTakenLate:
        return row.quietWhenUnknown && !row.noResend.empty() ? "the person did not send this action: nothing is told of it"
                                                              : "";
    case Moment::DeleteWhileUnknown: {
        if (action->proof() != store_action::Proof::NewRow) return "the action makes nothing new";
        const bool chatOrUpload = action->store() == "chat" || action->name().find("upload") != std::string::npos;
        if (!chatOrUpload) return "only a chat message or an upload is deleted while its outcome is unknown";
        return row.deleteWhatWasMade || row.deleteWhileUnknown ? ""
                                                                : "no delete of what the action makes is on this row's road";
    }
    default: return "";
    }
}

// A blank answer for every lookup of `row`, by turns over the rows.
Fault blankFor(const faults::Row& row) {
    Fault blank(Fault::Outcome::Blank);
    const Fault::Blank turns[] = {Fault::Blank::Null, Fault::Blank::NullText, Fault::Blank::RowsWithoutIds};
    blank.blank = turns[row.index % 3];
    return blank;
}

// What the app does not hold yet at a moment, by the rows' names (every role of a row): each
// is skipped, named here with what still goes wrong, so that the gap is seen and a mend can
// take it out of the list.
std::string notHeldYet(const faults::Row& row, faults::Moment moment) {
    using faults::Moment;
    struct Gap {
        const char* row;
        Moment moment;
        const char* what;
    };
    // None at present: every moment of every row is held.
    static const std::vector<Gap> gaps;
    for (const Gap& gap : gaps)
        if (gap.moment == moment && row.name.rfind(gap.row, 0) == 0) return std::string("not held yet: ") + gap.what;
    return "";
}

// Whether `moment` means something for `row`, and if not, why.
std::string whyNot(const faults::Row& row, faults::Moment moment) {
    using faults::Moment;
    const store_action::Action* action = faults::actionOf(row);
    if (const std::string why = notHeldYet(row, moment); !why.empty()) return why;
    if (const std::string why = whyNotWhilePending(row, moment); !why.empty()) return why;
    if (moment == Moment::BaselineFails || moment == Moment::TheBound || moment == Moment::EarlierEntry ||
        moment == Moment::LookAlikeAfter || moment == Moment::DeletedMeanwhile || moment == Moment::TakenThenBound ||
        moment == Moment::NotTakenLate || moment == Moment::DeleteWhileUnknown)
        return whyNotOfTheProof(row, moment);
    if (moment != Moment::LookupRefused && moment != Moment::LateService && moment != Moment::LookupEmpty &&
        moment != Moment::LookupStale)
        return "";
    return action && action->canLookUp() ? "" : "nothing can ask the service after this action";
}

}  // namespace

int FaultTable::acted() const {
    return gate_ ? gate_->acted.load() : 0;
}

Json FaultTable::journalEntries() const {
    Json entries = Json::array();
    const store_action::Action* action = faults::actionOf(*row_);
    if (!action) return entries;
    for (const auto& entry : MVTtirraDataBase::selectJournalEntries(actingUser_))
        if (textOf(entry, "store") == action->store() && textOf(entry, "action") == action->name())
            entries.push_back(entry);
    return entries;
}

std::string FaultTable::bannerText() const {
    auto label = shell::NetworkBannerView::shared()->label();
    return label ? label->text() : std::string();
}

std::set<std::string> FaultTable::homeFiles() const {
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.insert(it->path().lexically_relative(home_).string());
    return files;
}

void FaultTable::startAgain() {
    start();
    if (!row_->beforeTheTabs) {
        ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
        closeTheAdvert();
    }
    ASSERT_TRUE(settled());
}

void FaultTable::pastTheSettleTime() {
    double until = 0;
    for (const auto& entry : journalEntries()) {
        const Json& record = valueFor(entry, "record");
        const auto number = [&record](const char* key) {
            const Json& value = valueFor(record, key);
            return value.is_number() ? value.get<double>() : 0.0;
        };
        until = std::max(until, std::max(number("left"), number("ended")) + number("settle"));
    }
    if (until > platform::now()) advance(until - platform::now() + 1);
    ASSERT_TRUE(settled());
}

void FaultTable::pastTheBoundWhileTheStateBeforeProvesNothing(std::string& told) {
    const store_action::Action* action = faults::actionOf(*row_);
    if (!action || action->proof() != store_action::Proof::State || action->check().stateBeforeProves) return;
    const Json kept = journalEntries();
    if (kept.size() != 1 || textOf(kept[0], "state") != "unknown") return;
    for (int start = 1; start <= store_action::kBoundStarts && !journalEntries().empty(); ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " towards the bound");
        told += alertTexts();
        answerAlerts();
        quit();
        clock_->set(clock_->now() + store_action::kBoundSeconds / store_action::kBoundStarts + 1);
        const std::size_t before = toldInSchedule_.size();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        told += toldInSchedule_.substr(before);
    }
    told += alertTexts();
    // Past the bound, the state before proves it not taken: settled, and the person told.
    if (journalEntries().empty()) {
        EXPECT_NE(told.find("失败"), std::string::npos) << "found not taken past the bound, settled without a word: " << told;
    }
}

void FaultTable::notTakenTold() {
    std::string told;
    ASSERT_NO_FATAL_FAILURE(pastTheBoundWhileTheStateBeforeProvesNothing(told));
    const Json kept = journalEntries();
    // Nothing of it could go again (a toggle's wish, a screen that told it): settled.
    if (kept.empty()) return;
    ASSERT_EQ(kept.size(), 1u) << kept.dump();
    const store_action::Action* action = faults::actionOf(*row_);
    ASSERT_TRUE(action);
    // Nothing can ask the service after it: kept, as not yet known.
    if (!action->canLookUp()) return;
    ASSERT_EQ(textOf(kept[0], "state"), "notTaken") << kept.dump();
    const auto entry = store_action::entryOf(*action, textOf(kept[0], "item"), actingUser_);
    ASSERT_TRUE(entry);
    if (action->offer().inItsPlace && action->offer().inItsPlace(*entry)) {
        notTakenInItsPlace_ = true;
        return;
    }
    letGo_ = true;
    ASSERT_TRUE(chooseWhenToldNotSent(false)) << "a not-taken told to nobody: alerts " << alertTexts();
    EXPECT_EQ(journalEntries(), Json::array()) << "不再发送 left the entry";
}

void FaultTable::expectTheServiceAndTheJournal(int requests, int timesActed, bool replyHeard) {
    EXPECT_EQ(actionRequests(), std::size_t(requests)) << "the requests of the action that reached the service";
    EXPECT_EQ(gate_ ? gate_->acted.load() : 0, timesActed) << "the service acted that many times";
    const store_action::Action* action = faults::actionOf(*row_);
    if (action && !action->canLookUp() && !replyHeard) {
        // Nothing the service lists tells whether it acted: kept, as not yet known, once.
        const Json kept = journalEntries();
        ASSERT_EQ(kept.size(), 1u) << "the journal dropped an outcome nothing can tell: " << kept.dump();
        EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
    } else if (keptForThePerson_) {
        for (const Json& kept : journalEntries()) EXPECT_EQ(textOf(kept, "state"), "notTaken") << kept.dump();
    } else {
        Json kept = Json::array();
        // Kept for the person where its place tells it.
        for (const Json& entry : journalEntries())
            if (!notTakenInItsPlace_ || textOf(entry, "state") != "notTaken") kept.push_back(entry);
        EXPECT_EQ(kept, Json::array()) << "the journal still holds the action";
    }
    // Once the route is an action's, every request of it came through the one send path (a
    // second sender of it would be named here).
    if (!faults::actionOf(*row_)) return;
    for (const auto& outside : requestsOutsideTheSendPath())
        EXPECT_NE(outside.substr(outside.find(' ') + 1), std::string(row_->route->name))
            << "sent outside the send path: " << outside;
}

void FaultTable::setUpRoad(const Row& row, Moment moment, bool held, MomentTools& tools) {
    row_ = &row;
    moment_ = moment;
    user_ = row.user;
    // No transfer of an earlier road in this process runs on into this one, and no message
    // id of an earlier road's service (each road has a fresh one, counting from the same
    // ids) counts as one this road's sends already claimed.
    MVTDownLoadViewController::resetForTesting();
    ChatStore::shared().resetForTests();
    if (row.before) {
        // Made through the service's own routes, not as the app's actions.
        testing_support::RawChangingRequests raw;
        ASSERT_NO_FATAL_FAILURE(row.before(*this)) << "what the service holds before the road";
    }
    clearRequestsOutsideTheSendPath();
    const Route& route = *row.route;
    const std::string pattern = "services/norvo/" + std::string(route.pattern);
    const std::string method(route.method);
    auto gate = std::make_shared<faults::Gate>();
    gate_ = gate;
    // The action's handler: held back until let go, then counted as it finishes.
    auto handler = service().handlerFor(method, pattern);
    tools.handler = handler;
    ASSERT_TRUE(handler) << "the sample service has no route " << method << " " << pattern;
    sample_service::SampleService* onService = &service();
    service().route(method, pattern, [handler, gate, onService](const sample_service::RecordedRequest& request) {
        ++gate->waiting;
        onService->wait(gate->hold);
        if (gate->drop > 0) {
            // Dropped before the service took it: nothing is acted on, nobody waits for this.
            --gate->drop;
            ++gate->dropped;
            std::lock_guard lock(gate->mutex);
            if (gate->afterDropping) onService->setFault("*", sample_service::kEveryPath, *gate->afterDropping);
            gate->afterDropping.reset();
            return sample_service::Reply::silent(0);
        }
        {
            std::lock_guard lock(gate->mutex);
            if (gate->late) {
                // Kept for later; the route's fault closes the connection unanswered.
                gate->late = false;
                gate->lateRequest = request;
                return sample_service::Reply::silent(0);
            }
        }
        auto reply = handler(request);
        ++gate->acted;
        std::lock_guard lock(gate->mutex);
        if (gate->afterActing) onService->setFault("*", sample_service::kEveryPath, *gate->afterActing);
        gate->afterActing.reset();
        if (gate->lagAfterActing) onService->setLagging(true);
        gate->lagAfterActing = false;
        return reply;
    });
    if (!held) gate->let();
    // A lagging copy answers as the service did up to the action: what it answers is kept from
    // the start of the road.
    if (moment == Moment::LookupStale) service().setRemembering(true);
    if (row.beforeTheTabs) {
        ASSERT_NO_FATAL_FAILURE(startSignedOut());
    } else {
        // The account a switch goes to has signed in on this home before.
        if (moment == Moment::SwitchedAccounts) signInAs(otherUser());
        signInAs(user_);
    }
    row.open(*this);
    // A screen that did not open leaves nothing to act on.
    ASSERT_FALSE(HasFatalFailure()) << "the screen of the action did not open";
    ASSERT_TRUE(settled());
    service().clearRequests();
    actingUser_ = me();
    // What the banner says from here on is what the moment made it say.
    if (auto label = shell::NetworkBannerView::shared()->label()) label->setText("");
    tools.reachedTheService = [this, gate] {
        return pumpUntil([gate] { return gate->waiting > 0; });
    };
    tools.letGoAndWait = [this, gate] {
        gate->let();
        ASSERT_TRUE(pumpUntil([gate] { return gate->acted > 0; }));
    };
    tools.leave = [this, &row, letGoAndWait = tools.letGoAndWait] {
        // A screen that takes no touch while the request is out: the person waits for the
        // reply before going anywhere.
        if (row.waitsForTheReply) {
            letGoAndWait();
            ASSERT_TRUE(settled());
        }
        if (row.leave) row.leave(*this);
        else ASSERT_TRUE(driver->goBack()) << "no way back from the screen of the action";
        driver->settle();
    };
    // A read first: the client holds a connection to the service that it could reuse.
    tools.warmConnection = [this] {
        bool warm = false;
        // (Signed out, the poll of a user the service does not know.)
        sendService(routes::newCounts, {me().empty() ? std::string("0") : me()}, nullptr, {},
                    [&warm](const ServiceReply&) { warm = true; }, [&warm](RequestFailure) { warm = true; });
        ASSERT_TRUE(pumpUntil([&warm] { return warm; }));
        service().clearRequests();
    };
    // Every later request of the service meets `fault` once the action acted.
    tools.afterActing = [gate](const Fault& fault) {
        std::lock_guard lock(gate->mutex);
        gate->afterActing = fault;
    };
    // The outcome is not known yet, and the app says only that: the action kept in the
    // journal as unknown and sent once, the banner's words (none for an action the person
    // did not send), and no screen or alert telling it done or failed.
    tools.notYetKnown = [this, &row] {
        EXPECT_EQ(actionRequests(), 1u) << "sent again while its outcome was unknown";
        const Json kept = journalEntries();
        ASSERT_EQ(kept.size(), 1u) << "the journal dropped an outcome nothing could tell yet";
        EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
        EXPECT_EQ(bannerText(), row.quietWhenUnknown ? "" : kNotYetKnown) << "the banner";
        const std::string told = alertTexts() + shownTexts();
        for (const char* word : {"成功", "失败"})
            EXPECT_EQ(told.find(word), std::string::npos) << "told \"" << word << "\" while the outcome is unknown: " << told;
    };
}

void FaultTable::SetUp() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (std::string(test->test_suite_name()) == "FaultTable")
        if (const faults::RowMoment* planned = faults::rowMomentOfTest(test->name()))
            if (const std::string why = whyNot(faults::rowNamed(planned->row), planned->moment); !why.empty()) {
                skippedBeforeTheRoad_ = true;
                GTEST_SKIP() << why;
            }
    RoadTest::SetUp();
}

void FaultTable::TearDown() {
    if (!skippedBeforeTheRoad_) RoadTest::TearDown();
}

void FaultTable::runRow(const Row& row, Moment moment) {
    ASSERT_TRUE(row.route && row.open && row.act && row.check) << "an incomplete row";
    const bool held = moment != Moment::ReplyLostAfterActing && moment != Moment::ResentAfterFailure &&
                      moment != Moment::JournalNotWritten && moment != Moment::LookupRefused &&
                      moment != Moment::LateService && moment != Moment::LookupBlank &&
                      moment != Moment::ChangedResend;
    MomentTools tools;
    ASSERT_NO_FATAL_FAILURE(setUpRoad(row, moment, held, tools));
    auto gate = gate_;
    const std::string pattern = "services/norvo/" + std::string(row.route->pattern);
    const std::string method(row.route->method);
    const auto& handler = tools.handler;
    const auto& reachedTheService = tools.reachedTheService;
    const auto& letGoAndWait = tools.letGoAndWait;
    const auto& leave = tools.leave;
    const auto& warmConnection = tools.warmConnection;
    const auto& afterActing = tools.afterActing;
    const auto& notYetKnown = tools.notYetKnown;
    int requests = row.expectedRequests, timesActed = 1;
    // Whether the app heard the action's reply (or, for a resend, the reply of the send that
    // looked it up); otherwise its outcome is for a lookup to tell.
    bool replyHeard = true;
    switch (moment) {
    case Moment::LeftBeforeTheReply:
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        leave();
        letGoAndWait();
        ASSERT_TRUE(settled());
        break;
    case Moment::ReplyLostAfterActing:
        replyHeard = false;
        warmConnection();
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        row.act(*this);
        ASSERT_TRUE(settled());
        break;
    case Moment::QuitAndStartedAgain:
        replyHeard = false;
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        quit();
        letGoAndWait();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        break;
    case Moment::QuitBeforeTaken: {
        replyHeard = false;
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        quit();
        // The request that reached the service is dropped there: it never acts on it.
        gate->drop = 1;
        gate->let();
        ASSERT_TRUE(pumpUntil([gate] { return gate->dropped > 0; }));
        ASSERT_NO_FATAL_FAILURE(startAgain());
        // Right after the start the service may still be acting on the request: nothing can
        // say it was not taken until the settle time has passed since it left. The person's
        // time passes until then, and the entry is looked up again.
        ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
        // Seen not taken: kept for the person and told, never sent again by itself.
        ASSERT_NO_FATAL_FAILURE(notTakenTold());
        timesActed = 0;
        requests = 1;
        break;
    }
    case Moment::LookupFailsAtStart: {
        replyHeard = false;
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        quit();
        letGoAndWait();
        // The next start finds every lookup failing, one way or another over the rows.
        const auto failure = faults::LookupFailure(row.index % 4);
        const int port = service().port();
        switch (failure) {
        case faults::LookupFailure::ServiceDown: service().stop(); break;
        case faults::LookupFailure::ServerError:
            service().setFault("*", sample_service::kEveryPath, Fault(Fault::Outcome::ServerError));
            break;
        case faults::LookupFailure::Malformed: {
            Fault malformed(Fault::Outcome::Body);
            malformed.body = kMalformedBody;
            service().setFault("*", sample_service::kEveryPath, malformed);
            break;
        }
        case faults::LookupFailure::CutShort:
            service().setFault("*", sample_service::kEveryPath, Fault(Fault::Outcome::CutShort));
            break;
        }
        const std::string how[] = {"the service down", "a 500 page", "a malformed body", "a body cut short"};
        SCOPED_TRACE("every lookup failing with " + how[int(failure)]);
        ASSERT_NO_FATAL_FAILURE(startAgain());
        // Nothing can tell yet: the outcome stays unknown, kept, and is not sent again.
        EXPECT_EQ(actionRequests(), 1u) << "sent again while its outcome was unknown";
        const Json kept = journalEntries();
        ASSERT_EQ(kept.size(), 1u) << "the journal dropped the action whose outcome nothing could tell"
                                   << (faults::actionOf(row) ? "" : " (its route has no action of the send path)");
        EXPECT_EQ(textOf(kept[0], "state"), "unknown");
        // The start after finds the service answering again.
        quit();
        if (failure == faults::LookupFailure::ServiceDown) {
            ASSERT_TRUE(service().start(port)) << "the service could not come back on its port";
        }
        service().clearFaults();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        break;
    }
    case Moment::SecondCopy: {
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        // A second copy of the program on the same home, while the first waits for its reply
        // (and for nothing else: what the first writes to its home is all written).
        ASSERT_TRUE(pumpUntil([] {
            return HttpEngine::shared().activeCount() <= 1 && !RunLoop::main().hasPendingTasks();
        }));
        BackgroundQueue::shared().waitIdle();
        BackgroundQueue::writer().waitIdle();
        MVTtirraDataBase::finishWrites();
        // What the second copy could spoil: the files of the home (none made or taken away),
        // the defaults, the journal and the queued posts.
        const auto filesBefore = homeFiles();
        const auto defaultsBefore = readFile(UserDefaults::standard().file()).value_or("");
        const Json journalBefore = MVTtirraDataBase::selectJournalEntries(actingUser_);
        const Json queueBefore = MVTtirraDataBase::selectUploadQueueEntries("post", actingUser_);
        const auto second = testing_support::runAppProcess(TIRRA_APP_BINARY, baseUrl(), home_, "wait 1\nquit\n", 60);
        std::error_code ec;
        std::filesystem::remove(home_.string() + ".script", ec);
        std::filesystem::remove(home_.string() + ".log", ec);
        EXPECT_TRUE(second.exited && second.code == 75) << "the second copy ended with " << second.code << " (signal "
                                                        << second.signal << "):\n" << second.log;
        EXPECT_NE(second.log.find("this copy does not start"), std::string::npos) << second.log;
        EXPECT_EQ(homeFiles(), filesBefore) << "the second copy made or took away files of the first one's home";
        EXPECT_EQ(readFile(UserDefaults::standard().file()).value_or(""), defaultsBefore) << "the defaults";
        EXPECT_EQ(MVTtirraDataBase::selectJournalEntries(actingUser_), journalBefore) << "the journal";
        EXPECT_EQ(MVTtirraDataBase::selectUploadQueueEntries("post", actingUser_), queueBefore) << "the queued posts";
        letGoAndWait();
        ASSERT_TRUE(settled());
        break;
    }
    case Moment::JournalNotWritten: {
        // The disk takes no writes as the action is taken.
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::FailingDisk);
        row.act(*this);
        ASSERT_TRUE(settled());
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
        // Not sent, and said so.
        EXPECT_TRUE(isDiskMessage(bannerText())) << "the banner says \"" << bannerText() << "\""
                                                 << (faults::actionOf(row) ? "" : " (its route has no action of the send path)");
        requests = 0;
        timesActed = 0;
        break;
    }
    case Moment::ResentAfterFailure: {
        warmConnection();
        // The reply is lost, and so is every lookup after it.
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        afterActing(Fault(Fault::Outcome::ServerError));
        row.act(*this);
        ASSERT_TRUE(settled());
        const Json kept = journalEntries();
        ASSERT_EQ(kept.size(), 1u) << "an outcome nothing could tell is not in the journal"
                                   << (faults::actionOf(row) ? "" : " (its route has no action of the send path)");
        EXPECT_EQ(textOf(kept[0], "state"), "unknown");
        if (row.quietWhenUnknown) {
            EXPECT_EQ(bannerText(), "") << "the banner told of an action the person did not send";
        } else {
            EXPECT_EQ(bannerText(), kNotYetKnown) << "the banner";
        }
        // The service answers again; the person sends once more.
        service().clearFaults();
        // A row without a way to send again leaves the outcome as the lost reply left it.
        if (!row.noResend.empty()) {
            replyHeard = false;
            break;
        }
        if (row.resend) row.resend(*this);
        else row.act(*this);
        ASSERT_TRUE(settled());
        // What nothing can look up is not sent again: its outcome stays unknown.
        if (faults::actionOf(row) && !faults::actionOf(row)->canLookUp()) replyHeard = false;
        break;
    }
    case Moment::LookupRefused: {
        replyHeard = false;
        warmConnection();
        // The reply is lost after the service acted; every lookup after it is answered, but
        // by a refusal.
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        Fault refusal(Fault::Outcome::Body);
        refusal.body = kRefusal;
        afterActing(refusal);
        row.act(*this);
        ASSERT_TRUE(settled());
        ASSERT_NO_FATAL_FAILURE(notYetKnown());
        // Nor once the service can no longer be acting: a refusal proves nothing.
        ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
        EXPECT_EQ(actionRequests(), 1u) << "sent again while its outcome was unknown";
        ASSERT_EQ(journalEntries().size(), 1u) << "a refusal ended the action";
        // At the start after, the service answers again: the app agrees with it.
        quit();
        service().clearFaults();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        break;
    }
    case Moment::LateService: {
        warmConnection();
        // The service takes the request and keeps it; the app hears nothing back, as after
        // its time-out, and asks at once what the service holds: nothing yet.
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        {
            std::lock_guard lock(gate->mutex);
            gate->late = true;
        }
        row.act(*this);
        ASSERT_TRUE(settled());
        ASSERT_NO_FATAL_FAILURE(notYetKnown());
        // Only now does the service act.
        std::optional<sample_service::RecordedRequest> late;
        {
            std::lock_guard lock(gate->mutex);
            late = gate->lateRequest;
        }
        ASSERT_TRUE(late) << "the service never got the request";
        handler(*late);
        ++gate->acted;
        // Once the service can no longer be acting, the lookup finds it done.
        ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
        const std::string told = alertTexts() + shownTexts();
        EXPECT_EQ(told.find("失败"), std::string::npos) << "told not sent of what the service took late: " << told;
        break;
    }
    case Moment::LookupBlank: {
        replyHeard = false;
        warmConnection();
        // The reply is lost after the service acted; every lookup after it is answered well
        // formed, with nothing where its answer belongs.
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        const Fault blank = blankFor(row);
        const char* how[] = {"null", "\"<null>\"", "rows without ids"};
        SCOPED_TRACE(std::string("every lookup answered with ") + how[int(blank.blank)]);
        afterActing(blank);
        row.act(*this);
        ASSERT_TRUE(settled());
        ASSERT_NO_FATAL_FAILURE(blankProvedNothing(notYetKnown));
        // Nor once the service can no longer be acting.
        ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
        ASSERT_NO_FATAL_FAILURE(blankProvedNothing([] {}));
        // At the start after, the service answers again: the app agrees with it.
        quit();
        service().clearFaults();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        break;
    }
    case Moment::ChangedResend: {
        ASSERT_TRUE(row.changedCheck) << "a row with other content to send says what the service then holds";
        warmConnection();
        // The reply is lost, and so is every lookup after it.
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        afterActing(Fault(Fault::Outcome::ServerError));
        row.act(*this);
        ASSERT_TRUE(settled());
        ASSERT_NO_FATAL_FAILURE(notYetKnown());
        // The service answers again; the person sends something else on the same item: the
        // first is settled, then the other goes.
        service().clearFaults();
        row.changedAct(*this);
        ASSERT_TRUE(settled());
        requests = 2 * row.expectedRequests;
        timesActed = 2;
        break;
    }
    case Moment::SecondTap: {
        ASSERT_TRUE(row.toggleControl && row.toggleShown && row.toggleHeld)
            << "a toggle's row names its control, what it shows and what the service holds";
        const bool firstShown = row.toggleShown(*this);
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        driver->settle();
        const bool wish = tappedAgain(firstShown);
        if (HasFatalFailure()) return;
        letGoAndWait();
        ASSERT_TRUE(settled());
        EXPECT_EQ(row.toggleHeld(*this), wish) << "the service holds other than the person asked for last";
        EXPECT_EQ(row.toggleShown(*this), wish) << "the control shows other than the person asked for last";
        // The second tap went only when it asked for what the first did not leave.
        timesActed = wish == !firstShown ? 1 : 2;
        requests = timesActed;
        break;
    }
    case Moment::BaselineFails:
    case Moment::TheBound:
    case Moment::EarlierEntry:
    case Moment::LookAlikeAfter:
    case Moment::DeletedMeanwhile:
    case Moment::LookupEmpty:
    case Moment::LookupStale:
    case Moment::TakenThenBound:
    case Moment::NotTakenLate:
    case Moment::DeleteWhileUnknown: {
        // An earlier version's entry is settled by its lookup alone.
        replyHeard = moment != Moment::EarlierEntry;
        ASSERT_NO_FATAL_FAILURE(momentOfTheProof(tools, requests, timesActed));
        break;
    }
    case Moment::SwitchedAccounts: {
        if (row.beforeTheTabs) {
            ASSERT_TRUE(row.toTheLogin) << "a row taken before the tabs says how its user goes back to the login";
            row.act(*this);
            ASSERT_TRUE(reachedTheService());
            leave();
            row.toTheLogin(*this);
            ASSERT_NO_FATAL_FAILURE(typeSignIn(otherUser(), passwordOf(otherUser())));
            ASSERT_TRUE(waitFor([this] { return tabBar() != nullptr; })) << messages.str();
            const std::string other = MVTAccount::sharedInstance().userId().value_or("");
            letGoAndWait();
            ASSERT_TRUE(settled());
            closeTheAdvert();
            // The reply was the earlier session's: the account signed in since stays.
            EXPECT_EQ(MVTAccount::sharedInstance().userId().value_or(""), other) << "the late reply took the session over";
            EXPECT_TRUE(tabBar()) << "the late reply left the tabs";
            break;
        }
        row.act(*this);
        ASSERT_TRUE(reachedTheService());
        leave();
        // The accounts are switched on 我, under whatever the screens left open.
        backToTheTabs();
        const std::string mine = MVTAccount::sharedInstance().userId().value_or("");
        go("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + otherUser() + "\ntap " + otherUser() + "\n");
        ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId().value_or(mine) != mine; }))
            << messages.str();
        // The reply comes to the other account's session.
        letGoAndWait();
        ASSERT_TRUE(settled());
        go("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + user_ + "\ntap " + user_ + "\n");
        ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId() == std::optional<std::string>(mine); }))
            << messages.str();
        closeTheAdvert();
        ASSERT_TRUE(settled());
        break;
    }
    }
    gate->let();
    service().clearFaults();
    expectTheServiceAndTheJournal(requests, timesActed, replyHeard);
    if (row.checkOpen) row.checkOpen(*this);
    backToTheTabs();
    if (moment == Moment::ChangedResend) row.changedCheck(*this);
    else row.check(*this);
}

void FaultTable::blankProvedNothing(const std::function<void()>& notYetKnown) {
    EXPECT_EQ(actionRequests(), 1u) << "sent again while its outcome was unknown";
    const std::string told = alertTexts() + shownTexts();
    EXPECT_EQ(told.find("失败"), std::string::npos) << "told failed on a blank answer: " << told;
    // What the blank left as it was may prove the action done (a picture served, a record
    // outside any list, a list with no rows): the entry then goes, and the row's check finds
    // the app agreeing with the service, which acted once. Kept, it is unknown, and said so.
    const Json kept = journalEntries();
    if (kept.empty()) return;
    ASSERT_EQ(kept.size(), 1u) << kept.dump();
    EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
    notYetKnown();
}

bool FaultTable::tappedAgain(bool firstShown) {
    // What the person sees decides what the second tap asks for: the control, when the touch
    // reaches it, for the other state than it shows now; when something covers it (the
    // progress cover of a send), the touch asks nothing and the first tap's wish stands.
    const bool shownNow = row_->toggleShown(*this);
    auto control = row_->toggleControl(*this);
    EXPECT_TRUE(control) << "the control is gone while its first tap is on its way";
    if (!control) return !firstShown;
    const bool reached = driver->tap(control);
    driver->settle();
    return reached ? !shownNow : !firstShown;
}

void FaultTable::momentOfTheProof(MomentTools& tools, int& requests, int& timesActed) {
    switch (moment_) {
    case Moment::BaselineFails: return baselineFails(tools, requests, timesActed);
    case Moment::TheBound: return theBound(tools, requests, timesActed);
    case Moment::EarlierEntry: return earlierEntry(tools, requests, timesActed);
    case Moment::LookAlikeAfter: return lookAlikeAfter(tools, requests, timesActed);
    case Moment::DeletedMeanwhile: return deletedMeanwhile(tools, requests, timesActed);
    case Moment::LookupEmpty:
    case Moment::LookupStale: return emptyOrLagging(tools, requests, timesActed);
    case Moment::TakenThenBound: return theBound(tools, requests, timesActed, true);
    case Moment::NotTakenLate: return notTakenLate(tools, requests, timesActed);
    case Moment::DeleteWhileUnknown: return deleteWhileUnknown(tools, requests, timesActed);
    default: FAIL() << "not a moment of the proof";
    }
}

void FaultTable::chooseWhenAsked(bool again) {
    const std::string maybeSent = "可能已经发出";
    if (row_->chooseInItsPlace) {
        EXPECT_EQ(alertTexts().find(maybeSent), std::string::npos) << "asked in an alert as well as in its place";
        ASSERT_NO_FATAL_FAILURE(row_->chooseInItsPlace(*this, again));
    } else {
        ASSERT_TRUE(waitFor([this, &maybeSent] {
            auto alert = driver->alert();
            return alert && alert->message().find(maybeSent) != std::string::npos;
        })) << "the person was not asked: alerts " << alertTexts() << " shown " << shownTexts() << " journal "
            << journalEntries().dump();
        const std::string choice = again ? "重新发送" : "不再发送";
        const long button = faults::buttonTitled(*driver->alert(), choice);
        ASSERT_GE(button, 0) << "no " << choice << " on the alert " << alertTexts();
        ASSERT_TRUE(driver->pressAlertButton(button));
    }
    ASSERT_TRUE(settled());
}

void FaultTable::loseTheReplyAndItsLookups(MomentTools& tools, bool acted) {
    gate_->let();
    tools.warmConnection();
    // The action's connection closes unanswered, after the service acted or before it took
    // the request; every request after it meets a 500 page.
    service().setFault(std::string(row_->route->method), "services/norvo/" + std::string(row_->route->pattern),
                       Fault(Fault::Outcome::ActThenClose, 0, 1));
    std::lock_guard lock(gate_->mutex);
    if (acted) {
        gate_->afterActing = Fault(Fault::Outcome::ServerError);
    } else {
        gate_->drop = 1;
        gate_->afterDropping = Fault(Fault::Outcome::ServerError);
    }
}

void FaultTable::unknownAfterItsLookups(MomentTools& tools, bool acted) {
    ASSERT_NO_FATAL_FAILURE(loseTheReplyAndItsLookups(tools, acted));
    row_->act(*this);
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(tools.notYetKnown());
}

void FaultTable::baselineFails(MomentTools&, int& requests, int& timesActed) {
    const Row& row = *row_;
    gate_->let();
    // The read that comes before the send fails: the service down for it, or a 500 page, by
    // turns over the rows.
    const bool down = !row.baselineRoute && row.index % 2 == 0;
    SCOPED_TRACE(down ? "the service down" : "a 500 page");
    const int port = service().port();
    if (down) service().stop();
    else if (row.baselineRoute)
        service().setFault(std::string(row.baselineRoute->method), "services/norvo/" + std::string(row.baselineRoute->pattern),
                           Fault(Fault::Outcome::ServerError));
    else service().setFault("*", sample_service::kEveryPath, Fault(Fault::Outcome::ServerError));
    row.act(*this);
    ASSERT_TRUE(settled());
    if (down) {
        ASSERT_TRUE(service().start(port)) << "the service could not come back on its port";
    }
    service().clearFaults();
    // Nothing went, and nothing is kept as not yet known.
    requests = 0;
    timesActed = 0;
    EXPECT_NE(bannerText(), kNotYetKnown) << "told not yet known of what never went";
    EXPECT_EQ(journalEntries(), Json::array()) << "kept what never went";
    // Told where the action tells it.
    if (row.toldNotSentInItsPlace) {
        ASSERT_NO_FATAL_FAILURE(row.toldNotSentInItsPlace(*this));
    } else {
        const std::string banner = bannerText();
        EXPECT_TRUE(banner == "请求失败,请稍后再试" || banner == "没有网络,请检查网络连接")
            << "the banner says \"" << banner << "\"";
    }
}

void FaultTable::theBound(MomentTools& tools, int& requests, int& timesActed, bool taken) {
    const Row& row = *row_;
    // The request is lost before the service took it (or, `taken`, after it acted), and so is
    // every lookup after it.
    ASSERT_NO_FATAL_FAILURE(unknownAfterItsLookups(tools, taken));
    constexpr const char* kMaybeSent = "可能已经发出";
    // Start after start the lookups fail, while the person's day passes (the app is not
    // running meanwhile: its clock only moves).
    for (int start = 1; start <= store_action::kBoundStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        quit();
        clock_->set(clock_->now() + store_action::kBoundSeconds / store_action::kBoundStarts + 1);
        ASSERT_NO_FATAL_FAILURE(startAgain());
        EXPECT_EQ(actionRequests(), 1u) << "sent again while its outcome was unknown";
        const Json kept = journalEntries();
        ASSERT_EQ(kept.size(), 1u) << "the journal dropped an outcome nothing could tell";
        EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
        if (start < store_action::kBoundStarts) {
            EXPECT_EQ(alertTexts().find(kMaybeSent), std::string::npos) << "asked before the bound: " << alertTexts();
        }
    }
    // Past the bound: the person is asked, and chooses (by turns over the rows; where the
    // service took it, 重新发送 with the link back); the service answers again.
    const bool again = taken || row.index % 2 == 0;
    SCOPED_TRACE(again ? "sent again" : "let go");
    letGo_ = !again;
    service().clearFaults();
    ASSERT_NO_FATAL_FAILURE(chooseWhenAsked(again));
    // Sent again, the service holds it once (what it took is asked after first, never sent
    // twice); let go, it holds what it took. Either way the choice ended the action: nothing
    // of it is kept.
    requests = taken ? row.expectedRequests : again ? 2 : 1;
    timesActed = taken || again ? 1 : 0;
    EXPECT_EQ(journalEntries(), Json::array()) << "the choice left the action in the journal";
    // What the starts read while the service failed is read again at the start after.
    quit();
    ASSERT_NO_FATAL_FAILURE(startAgain());
}

void FaultTable::earlierEntry(MomentTools& tools, int& requests, int& timesActed) {
    const Row& row = *row_;
    // The service took it, or never did, by turns over the rows; the app quit before it heard.
    const bool taken = row.index % 2 == 0;
    SCOPED_TRACE(taken ? "taken by the service" : "never taken");
    row.act(*this);
    ASSERT_TRUE(tools.reachedTheService());
    quit();
    if (taken) {
        ASSERT_NO_FATAL_FAILURE(tools.letGoAndWait());
    } else {
        gate_->drop = 1;
        gate_->let();
        ASSERT_TRUE(pumpUntil([this] { return gate_->dropped > 0; }));
    }
    // Its entry as an earlier version wrote it: named without what went on the wire, and what
    // the store recorded as its detail, without what today's send path adds.
    const Json kept = journalEntries();
    ASSERT_EQ(kept.size(), 1u) << "the action was not in the journal: " << kept.dump();
    Json detail = valueFor(kept[0], "record");
    for (const char* added : {"fingerprint", "parts", "kept", "left", "ended", "settle", "answered", "lookups", "nextLook", "starts"})
        detail.erase(added);
    const std::string store = textOf(kept[0], "store");
    std::string action = textOf(kept[0], "action"), item = textOf(kept[0], "item");
    // A store that kept a shape of its own: as it wrote it.
    if (const auto shape = earlierShape(kept[0])) {
        action = shape->action;
        item = shape->item;
        detail = shape->detail;
    }
    ASSERT_TRUE(MVTtirraDataBase::deleteJournalEntry(textOf(kept[0], "key")));
    ASSERT_TRUE(MVTtirraDataBase::insertJournalEntry({{"key", store + " " + action + " " + item + " " + actingUser_},
                                                      {"user", actingUser_},
                                                      {"store", store},
                                                      {"action", action},
                                                      {"item", item},
                                                      {"state", "sending"},
                                                      {"record", {{"detail", detail}}},
                                                      {"began", 0}}));
    ASSERT_NO_FATAL_FAILURE(startAgain());
    // Not taken can only be told once the service can no longer be acting on it.
    if (!taken) {
        ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    }
    // As today's action after a quit: taken, it is found done; not taken, nothing is sent
    // again by itself, and the person is told.
    if (!taken) {
        ASSERT_NO_FATAL_FAILURE(notTakenTold());
    }
    timesActed = taken ? 1 : 0;
    requests = taken ? row.expectedRequests : 1 + timesActed;
}

void FaultTable::unknownAndLeft(MomentTools& tools) {
    // The reply is lost after the service acted, and so is every lookup after it.
    ASSERT_NO_FATAL_FAILURE(unknownAfterItsLookups(tools, true));
    // The service answers again; the person leaves the screen, back to the tabs.
    service().clearFaults();
    answerAlerts();
    if (row_->leave) row_->leave(*this);
    else driver->goBack();
    driver->settle();
    answerAlerts();
    backToTheTabs();
}

void FaultTable::lookAlikeAfter(MomentTools& tools, int& requests, int& timesActed) {
    const Row& row = *row_;
    ASSERT_NO_FATAL_FAILURE(unknownAndLeft(tools));
    // The person makes the same again from its screen opened anew.
    ASSERT_NO_FATAL_FAILURE(row.open(*this));
    ASSERT_TRUE(settled());
    ASSERT_NO_FATAL_FAILURE(row.act(*this));
    ASSERT_TRUE(settled());
    // The next start looks the first up, the look-alike's result left out of it.
    quit();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    // Where the look-alike's reply did not name what it made, the two cannot be told apart:
    // the first stays unknown, and is handed to the person at the bound (who lets it go).
    if (const Json kept = journalEntries(); !kept.empty()) {
        ASSERT_EQ(kept.size(), 1u) << kept.dump();
        EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
        for (int start = 1; start <= store_action::kBoundStarts && !journalEntries().empty(); ++start) {
            quit();
            clock_->set(clock_->now() + store_action::kBoundSeconds / store_action::kBoundStarts + 1);
            ASSERT_NO_FATAL_FAILURE(startAgain());
        }
    }
    // Settled meanwhile (a later lookup told the two apart), or asked.
    if (!journalEntries().empty()) {
        letGo_ = true;
        ASSERT_NO_FATAL_FAILURE(chooseWhenAsked(false));
    }
    // Each went once, as the person sent it: nothing was sent again by itself.
    requests = 2 * row.expectedRequests;
    timesActed = 2;
}

void FaultTable::deletedMeanwhile(MomentTools& tools, int& requests, int& timesActed) {
    const Row& row = *row_;
    ASSERT_NO_FATAL_FAILURE(unknownAndLeft(tools));
    // The person deletes what the service made where the app shows it.
    ASSERT_NO_FATAL_FAILURE(row.deleteWhatWasMade(*this));
    ASSERT_TRUE(settled());
    // The service made it: nothing tells the person it never went.
    constexpr const char* kNeverWent = "没有发出";
    EXPECT_EQ(alertTexts().find(kNeverWent), std::string::npos) << alertTexts();
    answerAlerts();
    // At the next start, and once the service can no longer be acting, nothing of it goes
    // (whether a lookup of the app's own reads found it before the delete, or the delete
    // settled it).
    quit();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    EXPECT_EQ(alertTexts().find(kNeverWent), std::string::npos) << alertTexts();
    requests = row.expectedRequests;
    timesActed = 1;
}

void FaultTable::emptyOrLagging(MomentTools& tools, int& requests, int& timesActed) {
    const Row& row = *row_;
    const bool lagging = moment_ == Moment::LookupStale;
    // An empty page proves neither: half its roads lose the request before the service took
    // it. A lagging copy lists what the service holds as before it took it.
    const bool taken = lagging || row.index % 2 == 0;
    SCOPED_TRACE(lagging ? "every lookup answered as before the send"
                         : taken ? "taken, every lookup answered by an empty page"
                                 : "never taken, every lookup answered by an empty page");
    tools.warmConnection();
    service().setFault(std::string(row.route->method), "services/norvo/" + std::string(row.route->pattern),
                       Fault(Fault::Outcome::ActThenClose, 0, 1));
    Fault empty(Fault::Outcome::Blank);
    empty.blank = Fault::Blank::EmptyLists;
    {
        std::lock_guard lock(gate_->mutex);
        if (lagging) gate_->lagAfterActing = true;
        else if (taken) gate_->afterActing = empty;
        else {
            gate_->drop = 1;
            gate_->afterDropping = empty;
        }
    }
    row.act(*this);
    // Held at the service: what the app kept of the list before the send is in its journal.
    ASSERT_TRUE(tools.reachedTheService());
    const store_action::Action* action = faults::actionOf(row);
    // A list that held nothing before, read whole and empty, covers everything newer than
    // that: it proves "not taken" (the app cannot tell an empty page from it), and so does a
    // lagging copy that reaches back past what the list held before. The person is told, and
    // chooses; nothing goes by itself.
    bool proof = false;
    // A removal from a list that held nothing else before the send: an empty read is that
    // list once the item is gone, and proves the removal done (the app cannot tell a lost
    // page from it either). From a list that held others it proves nothing.
    bool goneProof = false;
    const Json keptAtTheService = journalEntries();
    for (const Json& entry : keptAtTheService) {
        const Json& record = valueFor(entry, "record");
        const Json& baseline = valueFor(record, "baseline");
        if (action && action->proof() == store_action::Proof::NewRow && baseline.is_number())
            proof = lagging || baseline == 0;
        if (action && action->proof() == store_action::Proof::Gone && !lagging && row.provedByAnotherList.empty())
            goneProof = valueFor(record, "heldOthers").is_boolean() && !valueFor(record, "heldOthers").get<bool>();
    }
    // A lagging copy serves a state before that no version tells from the state never changed:
    // where the action says so, that read proves nothing either.
    const bool stateBeforeProvesNothing =
        action && action->proof() == store_action::Proof::State && !action->check().stateBeforeProves;
    if (lagging && action && action->proof() == store_action::Proof::State && !stateBeforeProvesNothing) proof = true;
    if (!row.readsARecord.empty()) proof = true;
    // A state read outside any list (an item's record) carries its state whatever an empty
    // page does to the lists in it (or is no proof, where it carries none).
    const bool stateRead = action && action->proof() == store_action::Proof::State;
    // Likewise a state read from a list that held nothing of it before (its state before is
    // none at all, as a hand-in's answers before the first): read whole and empty, it covers
    // everything the action could have made.
    if (action && action->proof() == store_action::Proof::State)
        for (const Json& entry : journalEntries()) {
            const Json& before = valueFor(valueFor(entry, "record"), "before");
            if (!before.is_object() || before.empty()) continue;
            bool none = true;
            for (const auto& [field, value] : before.items()) none = none && value == "";
            proof = proof || none;
        }
    gate_->let();
    ASSERT_TRUE(settled());
    std::string toldSoFar;
    const auto provedNothing = [&] {
        EXPECT_EQ(actionRequests(), 1u) << "sent again by itself";
        const std::string told = alertTexts() + shownTexts();
        toldSoFar += told;
        if (goneProof) {
            EXPECT_EQ(told.find("失败"), std::string::npos) << "told failed of a removal its read proves: " << told;
            EXPECT_TRUE(journalEntries().empty()) << "a removal its read proves is kept: " << journalEntries().dump();
            return;
        }
        if (!taken) {
            EXPECT_EQ(told.find("成功"), std::string::npos) << "told done of what the service never took: " << told;
        }
        if (!proof) {
            EXPECT_EQ(told.find("失败"), std::string::npos) << "told failed on an empty page: " << told;
        }
        const Json kept = journalEntries();
        // Where what the read left proves the action done (a record outside any list), the
        // entry goes; the service took it then. Where it proves it not taken, a screen that
        // waited or the store's own row may have told it instead of the journal's keeping it.
        if (kept.empty() && (taken || proof || stateRead)) {
            if ((proof || stateRead) && !taken) {
                ASSERT_NO_FATAL_FAILURE(settledAndTold(told));
            }
            return;
        }
        ASSERT_EQ(kept.size(), 1u) << "the read ended what it could not prove: " << kept.dump()
                                   << "\nkept as it reached the service: " << keptAtTheService.dump();
        // A lagging copy cannot be told from not taken: kept either way, never ended.
        // A state read outside any list (an item's record) still proves it not taken: kept
        // for the person, and told (or, a toggle or an action that keeps nothing to send
        // again, settled above).
        if (lagging && stateBeforeProvesNothing) {
            EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
        } else if (lagging) {
            EXPECT_NE(textOf(kept[0], "state"), "sending") << kept.dump();
        } else if (!((proof || stateRead) && textOf(kept[0], "state") == "notTaken")) {
            EXPECT_EQ(textOf(kept[0], "state"), "unknown") << kept.dump();
        }
    };
    ASSERT_NO_FATAL_FAILURE(provedNothing());
    // Nor once the service can no longer be acting.
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    ASSERT_NO_FATAL_FAILURE(provedNothing());
    // The service answers as it is again. Told meanwhile that it did not go, the person sends
    // it again where it took it: it is asked after first, and found; where it never took it,
    // the person lets it go.
    service().clearFaults();
    service().setLagging(false);
    if (const Json kept = journalEntries(); !kept.empty() && textOf(kept[0], "state") == "notTaken") {
        if (keptInItsPlace(kept[0])) {
            requests = 1;
            timesActed = taken ? 1 : 0;
            return;
        }
        letGo_ = !taken;
        ASSERT_TRUE(chooseWhenToldNotSent(taken)) << "not told that it did not go: alerts " << alertTexts();
    }
    quit();
    const std::size_t toldBeforeTheStart = toldInSchedule_.size();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    // What the lookup at the start found is told at no set moment: over the advert, the
    // alert was seen and answered there by its first button, and is on the screen no more;
    // it was told all the same. Asked there (不再发送), the person let it go.
    toldSoFar += toldInSchedule_.substr(toldBeforeTheStart);
    if (toldInSchedule_.find("没有发出") != std::string::npos) letGo_ = true;
    if (taken) {
        requests = row.expectedRequests;
        timesActed = 1;
        return;
    }
    requests = 1;
    timesActed = 0;
    // Never taken: now proved so (past the bound, where only that proves it), kept, told, and
    // let go by the person (unless a screen or the store's row told it already, or the person
    // let it go above).
    ASSERT_NO_FATAL_FAILURE(pastTheBoundWhileTheStateBeforeProvesNothing(toldSoFar));
    const Json kept = journalEntries();
    if (kept.empty()) {
        // A removal from a list that held only the item was taken for done: nothing was left
        // to tell.
        if (!letGo_ && !goneProof) {
            ASSERT_NO_FATAL_FAILURE(settledAndTold(toldSoFar + alertTexts() + shownTexts()));
        }
        return;
    }
    ASSERT_EQ(kept.size(), 1u) << "found not taken, what was sent is not kept to go again";
    ASSERT_EQ(textOf(kept[0], "state"), "notTaken") << kept.dump();
    if (keptInItsPlace(kept[0])) return;
    letGo_ = true;
    ASSERT_TRUE(chooseWhenToldNotSent(false)) << "not told that it did not go: alerts " << alertTexts();
}

bool FaultTable::keptInItsPlace(const Json& kept) {
    // Kept in its own place (the box of unsent posts, the transfers): the person finds it
    // there; the journal holds it for them meanwhile.
    const store_action::Action* action = faults::actionOf(*row_);
    const auto entry = action ? store_action::entryOf(*action, textOf(kept, "item"), actingUser_) : std::nullopt;
    EXPECT_TRUE(entry) << kept.dump();
    if (!entry || !action->offer().inItsPlace || !action->offer().inItsPlace(*entry)) return false;
    keptForThePerson_ = true;
    notTakenInItsPlace_ = true;
    return true;
}

void FaultTable::settledAndTold(const std::string& told) {
    // Settled rather than kept, where nothing is left to send again: a toggle's wish or an
    // action that keeps nothing shows what the service holds in its place; a screen that
    // still waited for it, or the store's own row, tells it failed where the form or the row
    // still holds what went.
    ASSERT_TRUE(faults::actionOf(*row_));
    if (settlesInItsPlace()) return;
    EXPECT_TRUE(told.find("失败") != std::string::npos || told.find("重新上传") != std::string::npos)
        << "found not taken, settled without a word: " << told;
}

bool FaultTable::settlesInItsPlace() const {
    const store_action::Action* action = faults::actionOf(*row_);
    return action && (action->toggle() || !action->offer().again);
}

bool FaultTable::chooseWhenToldNotSent(bool again) {
    constexpr const char* kNotSent = "没有发出";
    const bool told = waitFor([this] {
        auto alert = driver->alert();
        return alert && (alert->title() + alert->message()).find(kNotSent) != std::string::npos;
    });
    if (!told) return false;
    const std::string choice = again ? "重新发送" : "不再发送";
    const long button = faults::buttonTitled(*driver->alert(), choice);
    EXPECT_GE(button, 0) << "no " << choice << " on the alert " << alertTexts();
    if (button < 0) return false;
    driver->pressAlertButton(button);
    EXPECT_TRUE(settled());
    return true;
}

void FaultTable::notTakenLate(MomentTools& tools, int& requests, int& timesActed) {
    const Row& row = *row_;
    // The request is lost before the service took it, and so is every lookup after it.
    ASSERT_NO_FATAL_FAILURE(unknownAfterItsLookups(tools, false));
    // The service answers again while the app runs; once it can no longer be acting, a lookup
    // proves the request not taken.
    service().clearFaults();
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    std::string toldByTheBound;
    ASSERT_NO_FATAL_FAILURE(pastTheBoundWhileTheStateBeforeProvesNothing(toldByTheBound));
    EXPECT_EQ(actionRequests(), 1u) << "found not taken, it went again without the person";
    const Json kept = journalEntries();
    const std::string told = toldByTheBound + alertTexts() + shownTexts();
    EXPECT_EQ(told.find("成功"), std::string::npos) << "told done of what the service never took: " << told;
    requests = 1;
    timesActed = 0;
    if (kept.empty()) {
        ASSERT_NO_FATAL_FAILURE(settledAndTold(told));
        return;
    }
    ASSERT_EQ(kept.size(), 1u) << "found not taken, what was sent is not kept to go again";
    ASSERT_EQ(textOf(kept[0], "state"), "notTaken") << kept.dump();
    // A queue keeps it in its own place, where the person finds it (a transfer's row shows it
    // failed, with 重新上传).
    const store_action::Action* action = faults::actionOf(row);
    ASSERT_TRUE(action);
    const auto entry = store_action::entryOf(*action, textOf(kept[0], "item"), actingUser_);
    ASSERT_TRUE(entry);
    if (row.chooseInItsPlace || (action->offer().inItsPlace && action->offer().inItsPlace(*entry))) {
        keptForThePerson_ = true;
        return;
    }
    // Told, the person chooses by turns over the rows: sent again, the service takes it once.
    const bool again = row.index % 2 == 0;
    SCOPED_TRACE(again ? "sent again" : "let go");
    letGo_ = !again;
    ASSERT_TRUE(chooseWhenToldNotSent(again)) << "nobody was told it did not go: alerts " << alertTexts() << " shown "
                                              << shownTexts();
    requests = again ? 2 : 1;
    timesActed = again ? 1 : 0;
    quit();
    ASSERT_NO_FATAL_FAILURE(startAgain());
}

void FaultTable::deleteWhileUnknown(MomentTools& tools, int& requests, int& timesActed) {
    const Row& row = *row_;
    // The reply is lost after the service acted, and every lookup fails.
    ASSERT_NO_FATAL_FAILURE(unknownAfterItsLookups(tools, true));
    if (row.deleteWhileUnknown) {
        // Still unknown, and the lookups still failing, the person deletes it on its screen.
        ASSERT_NO_FATAL_FAILURE(row.deleteWhileUnknown(*this));
        ASSERT_TRUE(settled());
    } else {
        // Still unknown, the person leaves its screen and deletes it where the app shows it.
        answerAlerts();
        if (row.leave) row.leave(*this);
        else driver->goBack();
        driver->settle();
        answerAlerts();
        backToTheTabs();
        // The screens that show it read the service as they open: it answers again only now,
        // no lookup of the app's having been due since.
        service().clearFaults();
        ASSERT_NO_FATAL_FAILURE(row.deleteWhatWasMade(*this));
        ASSERT_TRUE(settled());
    }
    // Either the delete is carried to the service, or the person is told that it could not be.
    const bool told = driver->alert() != nullptr;
    const std::string alerts = alertTexts();
    answerAlerts();
    service().clearFaults();
    quit();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
    answerAlerts();
    EXPECT_EQ(alertTexts().find("没有发出"), std::string::npos) << alertTexts();
    // Told, the service may still hold it, and the app shows it; not told, the service holds
    // none of it.
    deletedInSchedule_ = !told;
    SCOPED_TRACE(told ? "told at the delete: " + alerts : "deleted without a word");
    requests = row.expectedRequests;
    timesActed = 1;
}

namespace {

// The routes that change the service with no row yet, but for those still waiting for theirs
// and those no control of the app sends: they are named here so that the gap is seen, and a
// route added later cannot pass unnoticed.
const std::set<std::string>& waitingForTheirRow() {
    static const std::set<std::string> routes = {
        // The access screen of the space is opened by no other screen, and a choice on it only
        // moves its mark: no touch sends this route.
        "spaceAccessUpdate",
    };
    return routes;
}

}  // namespace

TEST(FaultTableCoverage, EveryRouteThatChangesTheServiceHasARow) {
    std::set<std::string> covered;
    for (const auto& [name, make] : faults::registry()) covered.insert(std::string(make().route->name));
    for (const Route* route : allRoutes()) {
        const std::string name(route->name);
        if (!route->changes()) continue;
        if (covered.count(name)) {
            EXPECT_FALSE(waitingForTheirRow().count(name)) << name << " has its row now: take it off the waiting list";
        } else if (!waitingForTheirRow().count(name)) {
            ADD_FAILURE() << "no row of the fault table for " << name << " (" << route->method << " " << route->pattern
                          << ")";
        }
    }
}

// Every action the program sends through the one send path has its row: a second sender of
// a route (the comment bar of the class circle beside the detail screen's) is an action of
// its own, and passes unnoticed no more than a new route does.
TEST(FaultTableCoverage, EveryActionTheProgramSendsHasARow) {
    std::map<const store_action::Action*, std::vector<std::string>> rows;
    for (const auto& [name, make] : faults::registry()) {
        const faults::Row row = make();
        const store_action::Action* action = faults::actionOf(row);
        if (row.action) {
            EXPECT_EQ(&row.action->route(), row.route) << name << " names an action of another route";
        }
        if (action) rows[action].push_back(name);
        // A route that several actions send needs rows that say which.
        else {
            int sending = 0;
            for (const store_action::Action* each : store_action::Action::all()) sending += &each->route() == row.route;
            EXPECT_EQ(sending, 0) << name << ": its route is sent by " << sending << " actions; the row names none";
        }
    }
    EXPECT_FALSE(store_action::Action::all().empty());
    for (const store_action::Action* action : store_action::Action::all()) {
        // An action of a route no touch sends waits with its route.
        if (waitingForTheirRow().count(std::string(action->route().name))) {
            EXPECT_FALSE(rows.count(action)) << action->title() << " has its row now: take its route off the waiting list";
            continue;
        }
        EXPECT_TRUE(rows.count(action)) << "no row of the fault table for the action \"" << action->title() << "\" ("
                                        << action->route().method << " " << action->route().pattern << ")";
    }
}

class SendPathGuardTest : public testing_support::ServiceTest {
protected:
    void TearDown() override {
        setSendPathEnforced(true);
        clearRequestsOutsideTheSendPath();
        testing_support::ServiceTest::TearDown();
    }
    std::size_t requestsTo(const std::string& path) {
        std::size_t n = 0;
        for (const auto& request : service().requests()) n += request.path == path;
        return n;
    }
};

// Code that sends a route that changes the service by itself, not through the one send path,
// is refused once the guard is enforced: the request never leaves, and the guard names it.
// The same route sent through the send path goes, and so does a read.
TEST_F(SendPathGuardTest, AChangingRouteSentOutsideTheSendPathIsRefused) {
    const std::string praisePath = "/services/norvo/user/1001/feed/42/praise";
    clearRequestsOutsideTheSendPath();
    setSendPathEnforced(true);

    bool answered = false, failed = false;
    auto outside = sendService(routes::postPraise, {"1001", "42"}, nullptr, {},
                               [&](const ServiceReply&) { answered = true; }, [&](RequestFailure) { failed = true; });
    if (outside) {
        ASSERT_TRUE(pumpUntil([&] { return answered || failed; }));
    }
    EXPECT_FALSE(answered) << "a changing route went outside the send path";
    EXPECT_EQ(requestsTo(praisePath), 0u) << "the refused request reached the service";
    EXPECT_EQ(requestsOutsideTheSendPath(), std::vector<std::string>{"GET postPraise"});

    // A read goes as before.
    bool read = false;
    sendService(routes::newCounts, {"1001"}, nullptr, {}, [&](const ServiceReply&) { read = true; },
                [&](RequestFailure) { read = true; });
    ASSERT_TRUE(pumpUntil([&] { return read; }));
    EXPECT_EQ(requestsTo("/services/norvo/user/1001/new/count"), 1u);

    // Through the send path the same route goes, once, and nothing more is named.
    clearRequestsOutsideTheSendPath();
    store_action::Request request;
    request.item = "feed/42";
    request.values = {"1001", "42"};
    request.userId = "1001";
    request.record = {{"module", "feed"}, {"itemId", "42"}, {"before", {{"love", "0"}}}};
    std::optional<StoreOutcome> outcome;
    store_action::send(
        post_actions::praise, std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
            finish(store_action::outcome(reply.succeeded() ? StoreOutcome::Kind::Done : StoreOutcome::Kind::Refused,
                                         session));
        },
        [&](const StoreOutcome& told) { outcome = told; });
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->done()) << int(outcome->kind) << " " << int(outcome->why);
    EXPECT_EQ(requestsTo(praisePath), 1u);
    EXPECT_TRUE(requestsOutsideTheSendPath().empty());
}
