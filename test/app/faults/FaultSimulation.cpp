// Random, seeded schedules of faults over the fault table's rows. Each seed names a row and
// draws what befalls its action: how its reply goes, how lookups are answered, what the person
// does on the screen the outcome left and after it (a quit, an account switch, time past the
// settle or the bound, a delete), and what the person chooses when asked. Then the service
// answers as it should and the app starts again; at the end every action keeps the same
// promises:
//   - the service holds it at most once, unless the person sent it again after being told it
//     did not go (or sent other content);
//   - what the service took the app shows as done (the row's own check);
//   - what the service did not take was told, or let go by the person; nothing of it went
//     again without the person;
//   - nothing is left unknown once lookups work;
//   - no kept file outlives the journal's entries;
//   - nothing was told "成功" that did not happen.
//
// A failure names its schedule. It replays with
//   TIRRA_SIMULATE_SCHEDULE='<its schedule>' test_app --gtest_filter=FaultSimulationReplay.Schedule
// and runs as a fixed row below (kFoundSchedules) from then on. The suite runs those and a
// few seeds (kSuiteSeeds), each set in one process. More seeds:
//   TIRRA_SIMULATE_SEEDS=FIRST:COUNT test_app --gtest_filter='Seeds/FaultSimulation.*'
// (scripts/test --simulate N runs them over every core).

#include "app/faults/FaultTable.h"
#include "app/faults/FaultGate.h"

#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "support/BannerTakedown.h"
#include "store/StoreAction.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <utility>

using namespace platform;
using sample_service::Fault;

namespace faults {

namespace {

// How the action's own reply goes.
const char* const kReplies[] = {"reply-heard", "reply-lost", "never-taken", "late"};
// How every lookup is answered until the service heals ("down-N": the next N requests of any
// route meet a 500 page).
const char* const kLookups[] = {"lookups-answer", "lookups-refused", "lookups-blank", "lookups-empty",
                                "lookups-stale",  "down-1",          "down-3",        "down-8"};
// What comes after the screen is left.
const char* const kAfter[] = {"quit", "switch", "past-settle", "past-bound", "heal", "delete"};

// Rows by name: a seed names the same row whatever order the files registered them in.
std::vector<std::string> rowNames() {
    std::vector<std::string> names;
    for (const auto& [name, make] : registry()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

bool taken(const std::string& reply) { return reply == "reply-heard" || reply == "reply-lost"; }

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Words that tell the person that something did not go.
bool toldNotSent(const std::string& text) {
    return has(text, "没有发出") || has(text, "发送失败") || has(text, "上传失败") || has(text, "未发送");
}

// The banner's words for a request that failed. As the answer to the person's own send (what
// proves its result could not be read first, or the service refused it) they say it did not
// go; the app says the same of a read that failed (a list at a start), which says nothing of
// the action, so they count only as the banner a send of the person left.
constexpr const char* kRequestFailed = "请求失败,请稍后再试";

}  // namespace

std::string Schedule::text() const {
    std::string text = "seed=" + std::to_string(seed) + ":";
    for (const auto& step : steps) text += " " + step;
    return text;
}

Schedule drawSchedule(const Row& row, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
    Schedule schedule;
    schedule.seed = seed;
    const std::string reply = kReplies[pick(std::size(kReplies))];
    schedule.steps.push_back(reply);
    schedule.steps.push_back(kLookups[pick(std::size(kLookups))]);
    // On the screen as the outcome left it: the person sends again, or other content.
    // (Only an outcome not known leaves something to send again.)
    const bool canResend = row.noResend.empty() && !row.waitsForTheReply && reply != "reply-heard";
    const int onScreen = int(pick(4));
    if (onScreen == 1 && canResend) schedule.steps.push_back("resend");
    if (onScreen == 2 && row.changedAct && reply != "reply-heard") schedule.steps.push_back("changed");
    schedule.steps.push_back("leave");
    const std::size_t after = pick(4);
    for (std::size_t i = 0; i < after; ++i) {
        const std::string step = kAfter[pick(std::size(kAfter))];
        if (step == "switch" && row.beforeTheTabs) continue;
        // Only what the service made can be deleted where the app shows it. Once other content
        // went after it, a row's delete could take either (the newest photo, the newest
        // announcement): what the service then holds is not what the row's checks know.
        if (step == "delete" && (!row.deleteWhatWasMade || !taken(reply) ||
                                 std::count(schedule.steps.begin(), schedule.steps.end(), "delete") ||
                                 std::count(schedule.steps.begin(), schedule.steps.end(), "changed")))
            continue;
        schedule.steps.push_back(step);
    }
    schedule.steps.push_back(pick(2) ? "choose-again" : "choose-let-go");
    return schedule;
}

std::optional<Schedule> readSchedule(const std::string& text) {
    std::istringstream in(text);
    std::string head;
    if (!(in >> head) || head.rfind("seed=", 0) != 0 || head.back() != ':') return std::nullopt;
    Schedule schedule;
    char* end = nullptr;
    const std::string number = head.substr(5, head.size() - 6);
    schedule.seed = std::strtoull(number.c_str(), &end, 10);
    if (number.empty() || *end) return std::nullopt;
    for (std::string step; in >> step;) schedule.steps.push_back(step);
    if (schedule.steps.size() < 3) return std::nullopt;
    return schedule;
}

}  // namespace faults

int FaultTable::answerAsThePerson(bool again, bool& letGoChosen, bool lookupsCannotTell) {
    int resentWhenToldNotSent = 0;
    if (const std::string banner = bannerText(); !banner.empty()) toldInSchedule_ += banner + "|";
    // The "may already have been sent" the person last chose to send again: that tap asks the
    // service first, and only when it cannot tell is the same choice put again, now sending
    // at once. A copy chosen then, told it may go twice, is the person's own.
    std::string askedFirst;
    for (int i = 0; i < 6 && driver->alert(); ++i) {
        auto alert = driver->alert();
        const std::string text = alert->title() + "|" + alert->message();
        toldInSchedule_ += text + "|";
        long button = 0;
        const long resend = faults::buttonTitled(*alert, "重新发送"), letGo = faults::buttonTitled(*alert, "不再发送");
        const bool maybeSent = faults::has(text, "可能已经发出");
        const std::string asked = std::exchange(askedFirst, std::string());
        if (again && resend >= 0) {
            button = resend;
            if (faults::toldNotSent(text) || (lookupsCannotTell && maybeSent && text == asked))
                ++resentWhenToldNotSent;
            else if (maybeSent)
                askedFirst = text;
        } else if (!again && letGo >= 0) {
            button = letGo;
            letGoChosen = true;
        }
        driver->pressAlertButton(button);
        if (!settled()) ADD_FAILURE() << "the app did not settle after " << text;
    }
    return resentWhenToldNotSent;
}

void FaultTable::runSchedule(const Row& row, const faults::Schedule& schedule) {
    ASSERT_TRUE(row.route && row.open && row.act && row.check) << "an incomplete row";
    const std::string replay = row.name + " " + schedule.text();
    SCOPED_TRACE("schedule " + replay + "\nreplay: TIRRA_SIMULATE_SCHEDULE='" + replay +
                 "' test_app --gtest_filter=FaultSimulationReplay.Schedule");
    const auto& steps = schedule.steps;
    const auto scheduled = [&steps](const char* step) { return std::count(steps.begin(), steps.end(), step) > 0; };
    const std::string reply = steps[0], lookups = steps[1];
    const bool again = scheduled("choose-again");
    // A lagging copy answers as the service did before the action: what it answers is kept
    // from the start of the road.
    if (lookups == "lookups-stale") service().setRemembering(true);
    MomentTools tools;
    ASSERT_NO_FATAL_FAILURE(
        setUpRoad(row, scheduled("switch") ? Moment::SwitchedAccounts : Moment::ReplyLostAfterActing, false, tools));
    auto gate = gate_;
    const std::string method(row.route->method), pattern = "services/norvo/" + std::string(row.route->pattern);
    const store_action::Action* action = faults::actionOf(row);
    const bool asks = action && action->canLookUp();

    // How lookups are answered until the service heals.
    std::optional<Fault> lookupFault;
    if (lookups == "lookups-refused") {
        lookupFault = Fault(Fault::Outcome::Body);
        lookupFault->body = "{\"success\":0,\"message\":\"系统繁忙\"}";
    } else if (lookups == "lookups-blank") {
        lookupFault = Fault(Fault::Outcome::Blank);
        lookupFault->blank = Fault::Blank(schedule.seed % 3);
    } else if (lookups == "lookups-empty") {
        lookupFault = Fault(Fault::Outcome::Blank);
        lookupFault->blank = Fault::Blank::EmptyLists;
    } else if (lookups.rfind("down-", 0) == 0) {
        lookupFault = Fault(Fault::Outcome::ServerError, 0, std::atoi(lookups.c_str() + 5));
    }
    const bool lagging = lookups == "lookups-stale";
    const auto faultLookups = [&] {
        if (lookupFault) service().setFault("*", sample_service::kEveryPath, *lookupFault);
        if (lagging) service().setLagging(true);
    };
    // Whether a lagging copy's read ended the action while the service held it: it answered as
    // before the action, which no read tells from "not taken". An action that then settles in
    // its place (a toggle, a choice) shows the state that read gave until something reads it
    // again; one told that it did not go keeps what the person sent (a message's failed row)
    // or was let go, and what was cached as before (the contacts) stays so until read again.
    // Nothing went twice by itself, which the promises below still hold it to.
    bool endedByTheLaggingCopy = false;
    bool lookupsHealed = false;
    bool lags = lagging;
    const auto lagEnds = [&] {
        if (lags && acted() > 0 && journalEntries().empty() &&
            (settlesInItsPlace() || faults::toldNotSent(toldInSchedule_)))
            endedByTheLaggingCopy = true;
        lags = false;
        service().setLagging(false);
    };
    const auto healed = [&] {
        lookupsHealed = true;
        lagEnds();
        service().clearFaults();
    };

    // The action, its reply as the schedule says.
    tools.warmConnection();
    if (reply != "reply-heard") service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
    {
        std::lock_guard lock(gate->mutex);
        if (reply == "reply-lost") {
            gate->afterActing = lookupFault;
            gate->lagAfterActing = lagging;
        } else if (reply == "never-taken") {
            gate->drop = 1;
            gate->afterDropping = lookupFault;
        } else if (reply == "late") {
            gate->late = true;
        }
    }
    bool letGoChosen = false;
    // What the banner said as the answer to each of the person's own sends, "|" between.
    std::string bannersOfTheSends;
    const auto bannerOfTheSend = [&] { bannersOfTheSends += bannerText() + "|"; };
    int allowed = 1;        // how many times the service may hold it
    int sentByThePerson = 0;  // sends after the first, by the person's own tap
    row.act(*this);
    ASSERT_TRUE(settled());
    bannerOfTheSend();
    if (reply != "reply-lost") faultLookups();
    // A refusal on a route whose answer is not read could only be taken for done: that route
    // answers as it does (what the person sends again there, the service takes).
    if (!row.answerNotRead.empty() && lookups == "lookups-refused") service().setFault(method, pattern, Fault());
    // A reply to the start's sign-in check that says no, or names the person's fields blank,
    // refuses the person's credentials, as a changed password does: the app goes to the login
    // screen, as it must, and the schedule has no person to go on with. The check is answered
    // as it is (set after the gate's faults, it wins over them).
    if (lookups == "lookups-refused" || lookups == "lookups-blank")
        service().setFault("GET", "services/norvo/" + std::string(routes::signIn.pattern), Fault());
    if (reply == "never-taken" && lagging) service().setLagging(true);
    // Another upload (the changed content) whose reply came blank or emptied named nothing it
    // made: its row and the first's, both newer than the first's baseline, are look-alikes no
    // lookup tells apart, however well the service answers from then on.
    bool lookAlikeUnnamed = false;
    // Refused, blank, empty or down, until healed, no lookup tells whether the service holds it.
    const auto step = [&] {
        allowed += answerAsThePerson(again, letGoChosen, (lookupFault && !lookupsHealed) || lookAlikeUnnamed);
    };
    // The person sends again on the screen as the outcome left it, alerts and all.
    if (steps[2] == "resend" || steps[2] == "changed") {
        toldInSchedule_ += bannerText() + "|" + alertTexts();
        // Heard: the banner has gone (a banner still up keeps the next one off the screen), and
        // what it says from here on is the answer to the send that follows.
        testing_support::takeDownNetworkBanner();
    } else {
        step();
    }

    bool changed = false;
    for (std::size_t i = 2; i < steps.size(); ++i) {
        const std::string& now = steps[i];
        SCOPED_TRACE("at " + now);
        // Settled meanwhile (a late reply, a lookup), nothing is left to send again.
        if ((now == "resend" || now == "changed") && journalEntries().empty()) continue;
        if (now == "resend") {
            // Sent again while a lagging copy answers: the copy's "not taken" is a proof no read
            // tells from the real one, and what the person's tap sends on it is the person's
            // own (a toggle's tap waits for the first to settle, then goes on that proof).
            if (faults::toldNotSent(toldInSchedule_) || lags) ++allowed;
            ++sentByThePerson;
            if (row.resend) row.resend(*this);
            else row.act(*this);
            ASSERT_TRUE(settled());
            bannerOfTheSend();
        } else if (now == "changed") {
            changed = true;
            lookAlikeUnnamed = action && action->proof() == store_action::Proof::NewRow && !lookupsHealed &&
                               (lookups == "lookups-blank" || lookups == "lookups-empty");
            actedBeforeTheOther_ = acted();
            ++allowed;
            ++sentByThePerson;
            row.changedAct(*this);
            ASSERT_TRUE(settled());
            bannerOfTheSend();
        } else if (now == "leave") {
            // A late service acts only now, after the app's first lookups.
            if (reply == "late") {
                std::optional<sample_service::RecordedRequest> late;
                {
                    std::lock_guard lock(gate->mutex);
                    late = gate->lateRequest;
                }
                if (late) {
                    tools.handler(*late);
                    ++gate->acted;
                }
            }
            answerAlerts();
            if (row.leave) row.leave(*this);
            else driver->goBack();
            driver->settle();
            step();
            backToTheTabs();
        } else if (now == "quit") {
            quit();
            ASSERT_NO_FATAL_FAILURE(startAgain());
        } else if (now == "switch") {
            // The other account signs in: the service answers for it.
            healed();
            const std::string mine = me();
            go("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + otherUser() + "\ntap " + otherUser() + "\n");
            ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId().value_or(mine) != mine; }));
            ASSERT_TRUE(settled());
            step();
            backToTheTabs();
            go("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + user_ + "\ntap " + user_ + "\n");
            ASSERT_TRUE(waitFor([&mine] { return MVTAccount::sharedInstance().userId() == std::optional<std::string>(mine); }));
            closeTheAdvert();
            ASSERT_TRUE(settled());
        } else if (now == "past-settle") {
            ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
        } else if (now == "past-bound") {
            for (int start = 1; start <= store_action::kBoundStarts; ++start) {
                quit();
                clock_->set(clock_->now() + store_action::kBoundSeconds / store_action::kBoundStarts + 1);
                // No copy lags a day behind: by the start that reaches the bound it caught up.
                if (start == store_action::kBoundStarts) lagEnds();
                ASSERT_NO_FATAL_FAILURE(startAgain());
                step();
            }
        } else if (now == "heal") {
            healed();
        } else if (now == "delete") {
            healed();
            backToTheTabs();
            ASSERT_NO_FATAL_FAILURE(row.deleteWhatWasMade(*this));
            ASSERT_TRUE(settled());
            deletedInSchedule_ = true;
        }
        if (now == "choose-again" || now == "choose-let-go") break;
        step();
    }

    // The healthy settle: the service answers as it should; the app starts again and its time
    // passes until nothing can still be acting, a few times over.
    gate->let();
    healed();
    for (int round = 0; round < 3; ++round) {
        answerAlerts();
        quit();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        ASSERT_NO_FATAL_FAILURE(pastTheSettleTime());
        const int before = allowed;
        step();
        sentByThePerson += allowed - before;
    }
    // A read of the state before proves some actions not taken only past the bound: the
    // person's days pass until then.
    std::string toldByTheBound;
    ASSERT_NO_FATAL_FAILURE(pastTheBoundWhileTheStateBeforeProvesNothing(toldByTheBound));
    toldInSchedule_ += toldByTheBound;
    // Other content went while the first was not known, and where neither reply named what it
    // made, two look-alike rows newer than the first's baseline cannot be told apart: the first
    // stays unknown and is handed to the person at the bound, who lets it go, as a look-alike
    // made again is (LookAlikeAfter).
    if (const Json kept = journalEntries(); changed && action && action->proof() == store_action::Proof::NewRow &&
                                            kept.size() == 1 && textOf(kept[0], "state") == "unknown") {
        for (int start = 1; start <= store_action::kBoundStarts && !journalEntries().empty(); ++start) {
            quit();
            clock_->set(clock_->now() + store_action::kBoundSeconds / store_action::kBoundStarts + 1);
            ASSERT_NO_FATAL_FAILURE(startAgain());
        }
        if (!journalEntries().empty()) {
            toldInSchedule_ += alertTexts();
            letGoChosen = true;
            ASSERT_NO_FATAL_FAILURE(chooseWhenAsked(false));
            // The files it kept go at the next start, as the healthy settle's starts let go of
            // what was let go before them.
            quit();
            ASSERT_NO_FATAL_FAILURE(startAgain());
        }
    }
    letGo_ = letGoChosen;
    toldInSchedule_ += alertTexts();
    const int held = acted();
    SCOPED_TRACE("the service acted " + std::to_string(held) + " times; told: " + toldInSchedule_);

    // At most once, unless the person sent it again after being told it did not go.
    EXPECT_LE(held, allowed) << "the service holds it more often than the person sent it after being told";
    // Nothing went again without the person.
    if (reply == "never-taken" && sentByThePerson == 0 && !again) {
        EXPECT_EQ(held, 0) << "what the service never took went again without the person";
    }
    const Json kept = journalEntries();
    // Proved not taken and kept in its own place (an upload among the transfers, a post in the
    // box of unsent posts): told there, where the person chooses; the row's check reads it.
    const bool toldInItsPlace = kept.size() == 1 && textOf(kept[0], "state") == "notTaken" && keptInItsPlace(kept[0]);
    if (asks) {
        for (const Json& entry : kept)
            EXPECT_TRUE(textOf(entry, "state") == "notTaken") << "left unknown though lookups work: " << entry.dump();
    }
    // Nothing told done that did not happen.
    if (held == 0) {
        EXPECT_FALSE(faults::has(toldInSchedule_, "成功")) << "told done of what the service never took";
    }
    // What the service does not hold was told, or let go, or (nothing of it left to send
    // again) shows as the service holds it, which the row's check below says.
    const bool quiet = (row.quietWhenUnknown && !row.noResend.empty()) || settlesInItsPlace();
    if (asks && held == 0 && !letGoChosen && !quiet) {
        const bool toldAtASend = faults::has(bannersOfTheSends, faults::kRequestFailed);
        EXPECT_TRUE(faults::toldNotSent(toldInSchedule_ + shownTexts()) || toldAtASend || row.chooseInItsPlace ||
                    toldInItsPlace)
            << "what the service never took was not told; the journal keeps " << kept.dump();
    }
    // No kept file outlives the journal.
    if (MVTtirraDataBase::selectJournalEntries(actingUser_).empty()) {
        std::error_code ec;
        const auto folder = Paths::documentsDirectory() / "JournalFiles";
        const bool none = !std::filesystem::exists(folder, ec) || std::filesystem::is_empty(folder, ec);
        EXPECT_TRUE(none) << "files kept for the journal outlive its entries";
    }
    // The app agrees with the service, as the row's check has it.
    backToTheTabs();
    if (changed) {
        if (held == 2 && kept.empty()) row.changedCheck(*this);
    } else if (held <= 1 && (kept.empty() || toldInItsPlace) && !endedByTheLaggingCopy) {
        row.check(*this);
    }
}

namespace {

// Schedules the simulation found failing once: they run for ever after.
const char* const kFoundSchedules[] = {
    // A late vote read back from a lagging copy, which no read tells from one never taken: it
    // settles as the copy shows it, and nothing votes again by itself.
    "AnswerAVoteOnItsDetailAsAStudent seed=4: late lookups-stale leave past-settle choose-again",
    // Never taken, then proved so: ended without telling the person.
    "ApplyForAFriendFoundBySearch seed=5: never-taken lookups-answer leave past-settle choose-again",
    "ChangePrivacyAsAStudent seed=10: never-taken lookups-blank leave past-settle choose-again",
    "ChangeTheCoverToAnOwnPictureAsTheAdministrator seed=19: never-taken lookups-stale leave past-bound past-settle "
    "heal choose-again",
    "ChangeTheSignatureAsAParent seed=21: never-taken down-3 leave past-bound past-settle choose-again",
    "CommentFromThePostsRowInTheClassCircleAsAParent seed=26: never-taken down-3 leave past-bound choose-let-go",
    "GroupManagerDeletesGroupAlbumPhotos seed=62: never-taken lookups-blank leave switch past-settle past-settle "
    "choose-let-go",
    "PublishAnAnnouncementAsAnAdministrator seed=95: never-taken lookups-blank leave heal past-settle quit choose-let-go",
    "RegisterAsAParent seed=97: never-taken lookups-refused leave choose-let-go",
    "RemindTheUnreadBySmsOnTheReadStatus seed=98: never-taken down-8 leave past-settle choose-let-go",
    "RemoveAConversationFromTheMessageCentreAsAParent seed=100: never-taken lookups-empty leave heal choose-let-go",
    "RemoveACourseEventAsTheStudent seed=102: never-taken down-1 resend leave heal past-bound heal choose-again",
    "RemoveAMemberFromTheGroup seed=106: never-taken lookups-answer leave choose-let-go",
    "PraiseAClassNoticeFromTheMentions seed=209: never-taken lookups-stale leave choose-let-go",
    // Starts whose every read is answered blank: the home never loads (once, the program
    // crashed).
    "PraiseAClassNoticeFromTheMentionsAsAStudent seed=211: late lookups-blank leave past-settle past-bound choose-again",
    // A queued post the service never took went again by itself.
    "PublishAPictureAloneAfterAnotherAsAParent seed=87: never-taken down-1 leave choose-let-go",
    "PublishAPostFromTheComposerAsAParent seed=89: never-taken down-3 leave quit past-bound past-bound choose-let-go",
    // Another mood sent while the first, held on its way, had not reached the service: the
    // other is the day's mood and the first is declined.
    "PublishAMoodAsAStudent seed=2214: late lookups-answer changed leave switch choose-let-go",
    // A message the person let go of, which the service had: read back as sent.
    "SendAChatMessageToAStudent seed=1444: late lookups-empty leave past-bound choose-let-go",
    // An upload proved not taken, kept failed among the transfers for the person: told there.
    "TeacherUploadsAPhotoToTheClassFiles seed=1059: never-taken lookups-answer resend leave choose-let-go",
    "GroupManagerUploadsAPhotoToTheGroupFiles seed=1128: never-taken down-3 leave switch choose-let-go",
    // Past the bound, a second 重新发送 whose send never left the handset: the entry lost, and
    // nothing told.
    "CommentOnALessonAsTheTeacher seed=3489: never-taken lookups-refused leave past-bound choose-again",
    "SendAChatMessageToTheTeacher seed=1711: never-taken lookups-refused resend leave past-bound past-settle "
    "past-bound choose-again",
    "GroupManagerUploadsAPhotoToTheGroupFiles seed=2857: never-taken lookups-refused leave past-settle past-bound "
    "choose-again",
    // An upload the service took late, let go by the person while its outcome was not known:
    // no finished transfer claims it.
    "TeacherUploadsAPhotoToTheClassFiles seed=2788: late lookups-empty resend leave past-bound choose-let-go",
    // Past the bound, while no lookup could tell: the person chose to send again, the app
    // asked the service first, found nothing and said it may go twice; chosen again then, the
    // copy is the person's own.
    "AssignACourseHomeworkToOneMoreClass seed=2270: late lookups-blank resend leave past-bound choose-again",
    "CommentOnALessonAsTheTeacher seed=1361: reply-lost lookups-empty leave quit past-bound delete choose-again",
    "DeleteOwnPostOnItsDetailAsAParent seed=2307: reply-lost lookups-empty resend leave quit past-bound switch "
    "choose-again",
    "DeleteOwnPostOnItsDetailAsAStudent seed=2574: reply-lost lookups-empty resend leave past-bound choose-again",
    "ForwardAPostFromItsDetailAsAParent seed=2710: reply-lost lookups-empty leave past-bound choose-again",
    "GroupCreatorDeletesAGroupAlbum seed=2181: reply-lost lookups-empty leave past-bound choose-again",
    "GroupCreatorDeletesAGroupFile seed=1118: reply-lost lookups-empty leave past-bound past-settle choose-again",
    "GroupCreatorUploadsToAGroupAlbum seed=1388: late lookups-empty leave past-bound choose-again",
    "GroupManagerRenamesAGroupAlbum seed=1260: late lookups-empty leave past-bound choose-again",
    "RemoveAConversationFromTheMessageCentreAsAParent seed=2760: reply-lost lookups-blank leave past-bound quit "
    "choose-again",
    "RemoveAConversationFromTheMessageCentreAsAStudent seed=1830: late lookups-empty leave past-bound choose-again",
    "RemoveAnAnnouncement seed=2103: late lookups-empty leave past-bound heal choose-again",
    "TeacherDeletesClassAlbumPhotos seed=3318: late lookups-empty leave past-bound quit past-settle choose-again",
    "TeacherUploadsAPhotoToTheClassFiles seed=3054: late lookups-empty leave past-bound past-bound choose-again",
    // A setting set again, done, while the first was not known: the first stayed unknown for
    // ever (once, offered to go again over the newer, and sent).
    "ChangeTheSignatureAsAStudent seed=2283: never-taken lookups-answer changed leave quit quit switch choose-again",
    "ChangeTheSignatureAsAStudent seed=2682: never-taken lookups-stale changed leave switch heal choose-let-go",
    "ChangeTheSignatureAsTheAdministrator seed=2816: never-taken down-1 changed leave switch choose-again",
    "ChangeTheSignatureAsTheAdministrator seed=3082: never-taken down-1 changed leave choose-again",
    "ChangeTheSignatureAsTheTeacher seed=3083: never-taken down-1 changed leave choose-again",
    "RenameTheGroup seed=2772: never-taken lookups-answer changed leave choose-let-go",
    "RenameTheGroup seed=3038: reply-lost lookups-stale changed leave choose-again",
    "SetTheGroupsMessages seed=1846: never-taken lookups-answer changed leave choose-again",
    // The first setting, late, came after the one set again: the service holds the first, and
    // so does the app.
    "ChangeTheSignatureAsTheAdministrator seed=4146: late lookups-empty changed leave choose-let-go",
    "RenameTheGroup seed=4102: late down-1 changed leave choose-again",
    "SetTheGroupsMessagesAsAParent seed=10359: late lookups-answer changed leave quit past-settle heal choose-let-go",
    // A post sent again from the box of unsent posts, which stays open over the tabs: the
    // person closes it before going on.
    "PublishAPictureAloneAfterAnotherAsAParent seed=1550: never-taken down-3 resend leave choose-again",
    "PublishAPictureAloneAfterAnotherAsAParent seed=2215: reply-lost lookups-refused resend leave past-bound "
    "past-settle choose-let-go",
    "PublishAPictureAloneAfterAnotherAsAParent seed=3013: never-taken down-1 resend leave past-settle choose-let-go",
    "PublishAPostFromTheComposer seed=2083: never-taken lookups-answer resend leave past-bound choose-let-go",
    "PublishAPostFromTheComposer seed=2216: never-taken lookups-stale resend leave choose-again",
    "PublishAPostFromTheComposer seed=2881: reply-lost lookups-refused resend leave delete past-bound choose-let-go",
    "PublishAPostFromTheComposer seed=3147: never-taken lookups-refused resend leave choose-let-go",
    "PublishAPostFromTheComposerAsAParent seed=1153: late down-1 resend leave switch quit choose-let-go",
    "PublishAPostFromTheComposerAsAParent seed=2217: never-taken lookups-answer resend leave choose-let-go",
    "PublishAPostFromTheComposerAsAParent seed=3148: never-taken down-3 resend leave choose-again",
    "PublishAPostFromTheComposerAsAParent seed=3414: never-taken lookups-answer resend leave choose-let-go",
    "PublishAPostFromTheComposerAsAStudent seed=2351: reply-lost lookups-refused resend leave past-bound heal "
    "heal choose-again",
    "PublishAPostFromTheComposerAsAStudent seed=3415: late down-1 resend leave choose-again",
    "PublishAPostFromTheComposerAsTheAdministrator seed=1820: reply-lost down-3 resend leave past-settle "
    "past-bound choose-let-go",
    "PublishAPostFromTheComposerAsTheAdministrator seed=2485: never-taken lookups-answer resend leave switch "
    "choose-again",
    "PublishATextWithMarkupSignsAsAStudent seed=1689: never-taken lookups-answer resend leave past-settle "
    "past-bound choose-let-go",
    "PublishATextWithMarkupSignsAsAStudent seed=2487: reply-lost lookups-empty resend leave delete choose-again",
    "PublishTheTextOfAnEarlierPostAgain seed=1160: late down-1 resend leave heal choose-again",
    "PublishTheTextOfAnEarlierPostAgain seed=1426: reply-lost lookups-stale resend leave quit choose-again",
    "PublishTheTextOfAnEarlierPostAgain seed=2889: never-taken lookups-empty resend leave choose-again",
    "PublishTheTextOfAnEarlierPostAgain seed=3421: never-taken lookups-answer resend leave heal heal past-bound "
    "choose-again",
    // A class code sent again while the service fails: the class it names may not be found,
    // which the app says instead of asking to join.
    "JoinAClassByItsCodeAsANewcomer seed=2861: late lookups-refused resend leave quit past-bound heal choose-let-go",
    "JoinAClassByItsCodeAsANewcomer seed=3127: reply-lost down-3 resend leave choose-let-go",
    "JoinAClassByItsCodeAsTheTeacher seed=1399: late lookups-refused resend leave choose-let-go",
    "JoinAClassByItsCodeAsTheTeacher seed=1665: never-taken down-1 resend leave past-settle choose-again",
    "JoinAClassByItsCodeAsTheTeacher seed=1931: never-taken lookups-refused resend leave choose-let-go",
    "JoinAClassByItsCodeAsTheTeacher seed=3261: reply-lost down-3 resend leave choose-let-go",
    // The school's advert answered blank at a start: an overlay that names no picture the app
    // can fetch never shows, and is not held as if it would.
    "AnswerAVoteOnItsDetailAsAParent seed=1067: reply-lost lookups-blank leave past-settle past-settle "
    "past-bound choose-again",
    "AnswerAVoteOnItsDetailAsAParent seed=1865: late lookups-blank resend leave past-bound choose-again",
    "ApplyForAFriendFoundBySearchAsAParent seed=1070: never-taken lookups-blank leave quit choose-let-go",
    "ChangeTheCoverToAnOwnPictureAsAParent seed=2678: never-taken lookups-blank leave quit heal quit choose-let-go",
    "ChangeTheCoverToAnOwnPictureAsAParent seed=3077: reply-heard lookups-blank leave past-bound heal choose-again",
    "DeleteOwnCommentOnThePostsDetailAsAParent seed=3368: reply-heard lookups-blank leave quit past-settle heal "
    "choose-again",
    "DeleteOwnPostOnItsDetailAsAParent seed=1376: never-taken lookups-blank leave quit quit choose-again",
    // A registration whose outcome came in while its screens were still open (the tabs, and
    // the advert over them, where the person goes back), came only to a later lookup of the
    // same run (the new account is signed in then), or was not known when the run ended (its
    // password went with it: nothing signs it in).
    "RegisterAsAParent seed=1161: late lookups-stale leave choose-let-go",
    "RegisterAsAParent seed=1294: reply-lost down-1 leave choose-let-go",
    "RegisterAsAParent seed=1427: late down-3 resend leave heal past-settle choose-again",
    "RegisterAsAParent seed=1693: late down-1 leave quit past-settle choose-again",
    "RegisterAsAParent seed=1826: late down-1 resend leave heal choose-let-go",
    "RegisterAsAParent seed=1959: reply-heard lookups-answer leave quit past-bound choose-let-go",
    "RegisterAsAParent seed=2092: reply-lost lookups-answer leave choose-again",
    "RegisterAsAParent seed=2225: reply-heard down-1 leave past-bound past-bound choose-again",
    "RegisterAsAParent seed=2358: reply-heard lookups-empty leave choose-let-go",
    "RegisterAsAParent seed=2624: reply-lost lookups-answer leave quit choose-again",
    "RegisterAsAParent seed=2757: late lookups-stale leave choose-again",
    "RegisterAsAParent seed=2890: reply-lost lookups-refused resend leave past-bound quit choose-again",
    "RegisterAsAParent seed=3023: late lookups-blank leave past-settle past-bound choose-let-go",
    "RegisterAsAParent seed=3422: reply-heard down-8 leave heal choose-again",
    // The message centre's list read blank at a start stays empty until the person asks for it
    // again: the group is reached once the tab has read it anew.
    "GroupManagerUploadsToAGroupAlbum seed=2592: reply-lost lookups-blank leave past-bound past-settle delete "
    "choose-again",
    // Let go while no lookup could tell, an action the service took is unknown to the app: the
    // contacts pulled down show the friend; a deleted post, opened, says it is gone.
    "AcceptAFriendRequest seed=11837: late lookups-blank leave past-bound past-bound choose-let-go",
    "AcceptAFriendRequestAsAStudent seed=12104: late lookups-empty resend leave quit past-bound quit choose-let-go",
    "DeleteOwnPostOnItsDetailAsAStudent seed=11485: late lookups-blank leave past-bound past-bound choose-let-go",
    "RemoveAFriendOnTheProfileAsAStudent seed=11542: reply-lost lookups-blank leave past-bound switch choose-let-go",
    // A group the service made late, let go by the person while no lookup could tell: the
    // group list opens on what it kept, and pulled down shows the group.
    "CreateAGroupOfTwoFriends seed=3761: late lookups-blank leave past-bound heal choose-let-go",
    // Past the bound, the copy the person sent again knowing it may go twice was refused by
    // the service, which held the first: the refusal dropped the first's entry, and the group
    // stayed listed though left.
    "LeaveTheGroup seed=3795: late lookups-refused resend leave past-bound heal choose-again",
    // Past the bound, a reminder sent again met a refusing service, whose answer the app
    // does not read: taken for done, nothing told, though the service never reminded.
    "RemindTheUnreadBySmsOnTheReadStatus seed=4221: never-taken lookups-refused leave past-bound choose-again",
    // Starts whose reads were refused leave the 消息 tab's list empty: 消息中心 is reached once
    // the tab has read it anew.
    "CommentOnALessonAsTheTeacher seed=10804: reply-heard lookups-refused leave past-bound delete choose-again",
    // A photo whose reply was lost, then another sent to the same album while it was not
    // known: two photos newer than the first's baseline, the other's named by its reply (its
    // picture's module id) and so none of the first's.
    "GroupManagerUploadsToAGroupAlbum seed=11237: reply-lost lookups-empty changed leave choose-again",
    "GroupManagerUploadsToAGroupAlbum seed=11902: reply-lost lookups-empty changed leave quit heal choose-let-go",
    // Past the bound, the friend request sent again met a refusing service: the refusal ended
    // the first's entry without a word.
    "ApplyForAFriendFoundBySearch seed=11709: never-taken lookups-refused leave past-bound quit past-settle "
    "choose-again",
    // A late message, or a friend removal, read back from a lagging copy as before the action:
    // proved not taken while the service held it, told, and kept or let go; nothing went twice.
    "SendAChatMessageToTheTeacher seed=5568: late lookups-stale leave past-settle choose-let-go",
    "SendAChatMessageToAStudent seed=4370: late lookups-stale leave past-bound heal choose-let-go",
    "RemoveAFriendOnTheProfileAsAStudent seed=3429: late lookups-stale leave past-settle switch choose-let-go",
    // A message delete the person let go of while the service had deleted it: the chat opened
    // again reads its place and drops it.
    "DeleteOwnChatMessageToTheTeacherAsAParent seed=1105: reply-lost lookups-blank leave past-bound choose-let-go",
    // Sent again past the bound and refused (the message gone, the friend no longer one, or
    // the service busy): the first send, which the service took, is still looked up and told.
    "DeleteOwnChatMessageToTheTeacher seed=1902: late lookups-refused leave past-settle past-bound switch choose-again",
    "RemoveAFriendOnTheProfileAsAStudent seed=3828: reply-lost lookups-refused leave past-bound choose-again",
    // Failing before the mends above, each for one of their causes.
    "RemoveAGroupConversationFromTheMessageCentre seed=12474: late lookups-refused leave past-bound heal choose-again",
    "SendAChatMessageToTheTeacher seed=11819: late lookups-stale leave past-settle heal past-settle choose-again",
    "SendAChatMessageToAStudent seed=11685: late lookups-stale resend leave past-bound quit choose-again",
    "RemoveAGroupConversationFromTheMessageCentre seed=10612: late lookups-stale leave past-settle quit choose-let-go",
    // Starts whose reads were refused left the 消息 tab's list empty on the way to the group's
    // announcements (once, the program crashed on the profile that never opened).
    "PublishAnAnnouncementAsAnAdministrator seed=13129: reply-lost lookups-refused resend leave past-bound delete "
    "past-settle choose-again",
    // A message of unknown outcome, fetched and then deleted where it shows as sent: the
    // delete compared the stored row, filed under the account, with what the send made, filed
    // under the other person, and the send stayed unknown with its resend mark.
    "SendAChatMessageToAStudent seed=11419: reply-lost down-8 resend leave heal delete choose-let-go",
    "SendAChatMessageToAStudent seed=10488: reply-lost lookups-refused resend leave delete switch choose-let-go",
    // A delete let go while nothing could tell, of the conversation's newest message: the
    // chat's page of what is newer comes back empty, which proves nothing; the message stays.
    "DeleteOwnChatMessageToAStudent seed=11610: late lookups-empty leave past-bound heal choose-let-go",
    // A conversation removed by the service and let go while nothing could tell: the centre's
    // full first page proves nothing of it, and its messages, which the service still holds,
    // stay cached.
    "RemoveAConversationFromTheMessageCentre seed=3956: reply-lost lookups-refused leave past-settle past-bound "
    "choose-let-go",
    "RemoveAGroupConversationFromTheMessageCentre seed=13006: late lookups-blank leave past-bound choose-let-go",
    // A late photo, then another sent to the same album while it was not known, whose reply
    // came back naming its picture: two photos newer than the first's baseline, read from a
    // copy that lagged until healed. The other's named photo is none of the first's: the
    // first is proved done by its own, and nothing is offered again at the bound.
    "GroupCreatorUploadsToAGroupAlbum seed=12560: late lookups-stale changed leave heal past-bound choose-again",
    // Another mood sent while the first stays unknown and the service is down: what would
    // show the other could not be read, so it did not go and the network's failure is the
    // answer; the banner of the first, still up as the person tapped, had kept it off.
    "PublishAMoodAsAStudent seed=12189: reply-lost down-3 changed leave past-settle switch heal choose-again",
    // A message the service took, sent again at the bound: the copy never left, or its own
    // outcome was not known and it never reached the service. The first send is kept (or
    // covered by the copy's lookup) and names the row the copy left: that row shows the
    // message the service holds.
    "SendAChatMessageToAStudent seed=20330: late lookups-blank leave past-bound heal choose-again",
    "SendAChatMessageInTheClassGroup seed=31235: late lookups-refused resend leave past-settle past-settle "
    "past-bound choose-again",
    "SendAChatMessageToTheTeacherAsAParent seed=30041: reply-lost lookups-blank resend leave quit past-bound delete "
    "choose-again",
    // A join sent again at the bound that the service answered with an error page, then read
    // as not joined: neither went, and the person is told so with the choice.
    "JoinAClassByItsCodeAsANewcomer seed=36244: never-taken down-8 leave past-bound quit past-bound choose-again",
    // A comment sent again at the bound whose own outcome was not known: the first comment's
    // entry was dropped with it, and the copy read as not taken was offered again while the
    // service held the first. Then the class circle's refreshes, answered without the post's
    // id in their changed counts, moved its time on: the cached count never caught up.
    "CommentFromThePostsRowInTheClassCircleAsAParent seed=37931: reply-lost lookups-blank leave past-bound "
    "past-bound choose-let-go",
    "SendAChatMessageToTheTeacherAsAParent seed=39750: late lookups-refused leave past-bound past-bound quit "
    "choose-again",
    "SendAChatMessageToTheTeacherAsAParent seed=34297: late lookups-refused resend leave past-settle past-bound "
    "past-bound choose-again",
    "SendAChatMessageToTheTeacher seed=36956: late lookups-blank leave quit past-bound choose-again",
    // Starts whose reads of the message centre brought no page: the centre stayed without the
    // conversation, so the message to delete was nowhere to tap until a pull.
    "SendAChatMessageInTheClassGroup seed=37885: reply-lost lookups-blank resend leave past-bound past-bound delete "
    "choose-let-go",
    "SendAChatMessageToAStudent seed=39748: reply-heard down-8 leave quit delete choose-let-go",
    "SendAChatMessageToAStudent seed=34428: reply-lost lookups-refused leave quit past-settle delete choose-let-go",
    "SendAChatMessageToTheTeacherAsAParent seed=33366: reply-lost lookups-blank leave quit delete choose-let-go",
    // Deletes of a message not known to be sent, on a machine so busy that a wait ran out, or
    // that the message table was read before the writer had stored what the chat read.
    "DeleteOwnChatMessageToAStudent seed=38210: reply-lost lookups-empty leave past-bound past-settle past-settle "
    "choose-let-go",
    "DeleteOwnChatMessageToAStudent seed=39540: late lookups-refused leave quit past-bound choose-let-go",
    "DeleteOwnChatMessageToTheTeacherAsAParent seed=42468: late lookups-empty leave past-bound choose-let-go",
    "DeleteOwnChatMessageToTheTeacherAsAParent seed=49783: late lookups-empty resend leave past-bound past-bound "
    "choose-let-go",
    // A praise tapped again while the first was held by a late service and every read lagged:
    // the tap waited for the first to settle, the lagging copy read it as not taken, and the
    // tap went as the person asked.
    "PraiseFromTheClassCircleAsTheAdministrator seed=48893: late lookups-stale resend leave past-settle choose-again",
    // A group let go after a lagging copy read it as not made, and another made meanwhile:
    // the list opens on what it kept (the lagging copy's), and shows both when pulled.
    "CreateAGroupOfTwoFriends seed=34883: reply-lost lookups-stale changed leave past-bound past-settle "
    "choose-let-go",
    "CreateAGroupOfTwoFriends seed=38873: late lookups-stale changed leave past-bound switch choose-let-go",
    // Another photo uploaded while every list came back empty: its reply named nothing, and
    // the two new photos stayed look-alikes after the lookups healed. At the bound the person
    // chose to send again, was asked once more (nothing could tell), and sent it.
    "GroupCreatorUploadsToAGroupAlbum seed=46475: reply-lost lookups-empty changed leave switch past-bound "
    "past-settle choose-again",
};

// The seeds every run of the suite draws; TIRRA_SIMULATE_SEEDS=FIRST:COUNT draws others
// instead (scripts/test --simulate N).
constexpr std::uint64_t kSuiteSeeds = 24;

std::vector<std::uint64_t> seedsToRun() {
    std::uint64_t first = 1, count = kSuiteSeeds;
    if (const char* asked = std::getenv("TIRRA_SIMULATE_SEEDS")) {
        const std::string text = asked;
        const auto colon = text.find(':');
        first = std::strtoull(text.substr(0, colon).c_str(), nullptr, 10);
        count = colon == std::string::npos ? 1 : std::strtoull(text.substr(colon + 1).c_str(), nullptr, 10);
    }
    std::vector<std::uint64_t> seeds;
    for (std::uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
    return seeds;
}

// "<row> seed=N: steps".
void runScheduleText(FaultTable& road, const std::string& text) {
    const auto space = text.find(' ');
    ASSERT_NE(space, std::string::npos) << "no schedule in \"" << text << "\"";
    const auto schedule = faults::readSchedule(text.substr(space + 1));
    ASSERT_TRUE(schedule) << "the schedule does not read: " << text;
    road.runSchedule(faults::rowNamed(text.substr(0, space)), *schedule);
}

}  // namespace

class FaultSimulation : public FaultTable, public testing::WithParamInterface<std::uint64_t> {};

TEST_P(FaultSimulation, Schedule) {
    const auto names = faults::rowNames();
    ASSERT_FALSE(names.empty());
    const std::uint64_t seed = GetParam();
    const faults::Row& row = faults::rowNamed(names[seed % names.size()]);
    runSchedule(row, faults::drawSchedule(row, seed));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultSimulation, testing::ValuesIn(seedsToRun()));
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FaultSimulation);

class FaultSimulationFound : public FaultTable, public testing::WithParamInterface<const char*> {};

TEST_P(FaultSimulationFound, Schedule) { runScheduleText(*this, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Found, FaultSimulationFound, testing::ValuesIn(kFoundSchedules));

class FaultSimulationReplay : public FaultTable {};

TEST_F(FaultSimulationReplay, Schedule) {
    const char* text = std::getenv("TIRRA_SIMULATE_SCHEDULE");
    if (!text) GTEST_SKIP() << "TIRRA_SIMULATE_SCHEDULE names no schedule to replay";
    runScheduleText(*this, text);
}

// A seed draws the same schedule every time, its text reads back as itself, and each step
// it draws is one the simulation knows.
TEST(FaultSimulationSchedules, ASeedDrawsOneScheduleWhoseTextReplaysIt) {
    const auto names = faults::rowNames();
    ASSERT_FALSE(names.empty());
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        const faults::Row& row = faults::rowNamed(names[seed % names.size()]);
        const faults::Schedule drawn = faults::drawSchedule(row, seed);
        EXPECT_EQ(faults::drawSchedule(row, seed).steps, drawn.steps) << seed;
        const auto read = faults::readSchedule(drawn.text());
        ASSERT_TRUE(read) << drawn.text();
        EXPECT_EQ(read->seed, seed);
        EXPECT_EQ(read->steps, drawn.steps);
        if (std::count(drawn.steps.begin(), drawn.steps.end(), "switch")) {
            EXPECT_FALSE(row.beforeTheTabs) << drawn.text();
        }
        if (std::count(drawn.steps.begin(), drawn.steps.end(), "delete")) {
            EXPECT_TRUE(row.deleteWhatWasMade) << drawn.text();
        }
    }
    EXPECT_FALSE(faults::readSchedule("seed=x: reply-lost lookups-blank leave"));
    EXPECT_FALSE(faults::readSchedule("reply-lost lookups-blank leave"));
}
