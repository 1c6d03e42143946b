// The account store's actions on the send path against the sample service when a reply is
// lost: a school joined, a class joined by its code and a registration are looked up by
// signing the account in again, and the send path's one rule decides by what that read
// (support/StoreLookupTable.h): a null or a refusal where the answer belongs proves nothing,
// and "not joined" proves nothing while the service may still be acting. An application to
// a class, which nothing reads back, stays unknown.

#include "account/AccountStore.h"
#include "account/AccountActions.h"
#include "core/MVTtirraDataBase.h"
#include "support/StoreActionFixture.h"

#include "platform/Values.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using platform::Json;
using platform::textOf;
using sample_service::Fault;
using Kind = StoreOutcome::Kind;
using testing_support::LookupMoment;

namespace {

constexpr const char* kNewMobile = "15900001234";

struct Row {
    const char* name;
    // Who takes it: a sample user's id, name and password, or nobody (a registration).
    const char* userId;
    const char* userName;
    const char* password;
    std::function<void(store_action::Done)> act;
    const store_action::Action* action;
    // The account as a sign-in gives it, without what the lookup judges by.
    const char* misshapen;
    // The account record (or, for a registration, the outcome) holds what was done.
    std::function<bool(const StoreOutcome& last)> applied;
    std::function<void(sample_service::SampleService&)> secondCopy;  // none: an account has one of each
};

// A parent registers `mobile` with the access code of a sample student, as draft `draftId`.
void registerAParent(const std::string& mobile, const std::string& draftId, store_action::Done done) {
    AccountActions::Registration parent;
    parent.role = "parent";
    parent.account = mobile;
    parent.password = "secret12";
    parent.name = "李雷爸爸";
    parent.childCode = "LM2001";
    AccountActions::registerUser(parent, draftId, std::move(done));
}

bool hasClass13() {
    return ("," + MVTAccount::sharedInstance().classId().value_or("") + ",").find(",13,") != std::string::npos;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        // The newcomer, a student without a school, joins school 1.
        {"JoinSchool", "2002", "newcomer", "newcomer123",
         [](store_action::Done done) { AccountActions::joinSchool("1", std::move(done)); },
         &account_actions::joinSchool, R"({"name": "张新", "userId": "2002", "role": "student"})",
         [](const StoreOutcome&) { return MVTAccount::sharedInstance().schoolId().value_or("") == "1"; }, {}},
        // The teacher joins class 13 by its code.
        {"JoinClassByCode", "1001", "teacher", "teacher123",
         [](store_action::Done done) { AccountActions::joinClassByCode("300201", false, std::move(done)); },
         &account_actions::joinClassByCode, R"({"name": "王老师", "userId": "1001", "role": "teacher"})",
         [](const StoreOutcome& last) {
             return hasClass13() && AccountStore::recordedOf(last) == JoinRecorded::Joined;
         },
         {}},
        // A parent registers with the access code of a sample student.
        {"Register", "", "", "",
         [](store_action::Done done) { registerAParent(kNewMobile, "draft-registration", std::move(done)); },
         &account_actions::registerUser, R"({"success": 1})",
         [](const StoreOutcome& last) { return textOf(last.reply, "name") == "李雷爸爸"; }, {}},
    };
    return all;
}

class AccountLookupTest : public testing_support::StoreLookupTest<Row, rows> {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        MVTAccount::resetSharedInstanceForTests();
        if (*row().userId) {
            signedInAs(row().userId, row().userName, row().password);
            MVTAccount::sharedInstance().setClassId(row().userId == std::string("1001") ? "11,12" : "");
        }
    }
};

TEST_P(AccountLookupTest, TheOutcomeIsWhatTheServiceShows) {
    SCOPED_TRACE(std::string(row().name) + " " + testing_support::lookupMomentName(moment()));
    TableAction table;
    table.action = row().action;
    table.act = row().act;
    table.lookup = &routes::signIn;
    table.misshapen = row().misshapen;
    table.applied = row().applied;
    // A registration is nobody's yet: its entries are under no user.
    if (!*row().userId)
        table.unknownKept = [this] {
            std::size_t n = 0;
            for (const auto& stored : MVTtirraDataBase::selectJournalEntries(""))
                n += textOf(stored, "state") == "unknown" && textOf(stored, "action") == row().action->name();
            return n;
        };
    checkTableAction(moment(), table);
    // Whatever happened on the way, the service made the account at most once.
    if (!*row().userId) {
        int accounts = 0;
        for (const auto& user : service().data().users()) accounts += user.value("userName", "") == kNewMobile;
        EXPECT_LE(accounts, 1);
    }
}

std::string caseName(const testing::TestParamInfo<testing_support::LookupCase>& info) {
    return testing_support::lookupCaseName(rows(), info);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, AccountLookupTest,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), false)),
                                          testing::ValuesIn(testing_support::everyLookupMoment())),
                         caseName);

class AccountActionsTest : public testing_support::StoreActionTest {};

// A sign-in that answers the lookup without what the join or registration is proved by: a
// null or "<null>" where the school or the classes belong, a refusal of any wording. The
// outcome stays unknown, kept, nothing is applied and nothing goes again.
TEST_F(AccountActionsTest, ALookupWithoutTheAnswerProvesNothing) {
    struct Case {
        const char* name;
        std::size_t row;  // of rows(): 0 the school, 1 the class by its code, 2 the registration
        const char* signIn;
    };
    const Case cases[] = {
        {"the school null", 0, R"({"name":"张新","userId":"2002","role":"student","schoolId":null,"classIds":""})"},
        {"the school <null>", 0, R"({"name":"张新","userId":"2002","role":"student","schoolId":"<null>","classIds":""})"},
        {"the classes null", 1, R"({"name":"王老师","userId":"1001","role":"teacher","schoolId":"1","classIds":null})"},
        {"the classes <null>", 1, R"({"name":"王老师","userId":"1001","role":"teacher","schoolId":"1","classIds":"<null>"})"},
        {"a refusal of the sign-in", 2, R"({"success":0,"message":"系统繁忙"})"},
    };
    for (const auto& c : cases) {
        const Row& row = rows()[c.row];
        SCOPED_TRACE(std::string(row.name) + ": " + c.name);
        service().clearRequests();
        store_action::forgetForTests();
        MVTAccount::resetSharedInstanceForTests();
        for (const char* user : {"1001", "2002", ""})
            for (const auto& entry : MVTtirraDataBase::selectJournalEntries(user)) MVTtirraDataBase::deleteJournalEntry(textOf(entry, "key"));
        if (*row.userId) {
            signedInAs(row.userId, row.userName, row.password);
            MVTAccount::sharedInstance().setClassId(row.userId == std::string("1001") ? "11,12" : "");
        }
        const StoreOutcome outcome =
            takeWithFaults(row.act, row.action->route(), routes::signIn, Fault(Fault::Outcome::ActThenClose, 0, 1),
                           testing_support::bodyFault(c.signIn), {});
        EXPECT_EQ(outcome.kind, Kind::Unknown);
        EXPECT_FALSE(row.applied(outcome)) << "applied by a lookup that proved nothing";
        EXPECT_EQ(requestsTo(row.action->route()), 1u);
        std::size_t kept = 0;
        for (const auto& entry : MVTtirraDataBase::selectJournalEntries(row.userId))
            kept += textOf(entry, "action") == row.action->name() && textOf(entry, "state") == "unknown";
        EXPECT_EQ(kept, 1u) << "kept, to be looked up again";
    }
}

// A slow service: the join reaches it, the app stops waiting, and right after, the account
// shows no join yet. That is no proof the service will not act: the outcome is unknown for
// now. The service then joins; once it can no longer be acting, the lookup finds the join,
// the account record takes it and the screen waiting for a join hears of it.
TEST_F(AccountActionsTest, AJoinTheServiceMakesAfterTheAppStoppedWaitingIsFoundLater) {
    struct Case {
        std::size_t row;  // of rows()
        std::function<bool()> joined;
    };
    const Case cases[] = {
        {0, [] { return MVTAccount::sharedInstance().schoolId().value_or("") == "1"; }},
        {1, [] { return hasClass13(); }},
    };
    for (const auto& c : cases) {
        const Row& row = rows()[c.row];
        SCOPED_TRACE(row.name);
        store_action::forgetForTests();
        MVTAccount::resetSharedInstanceForTests();
        signedInAs(row.userId, row.userName, row.password);
        MVTAccount::sharedInstance().setClassId(row.userId == std::string("1001") ? "11,12" : "");
        int found = 0;
        auto token = AccountStore::shared().observe([&found](const AccountChange& change) {
            found += change.kind == AccountChange::Kind::JoinFound;
        });
        testing_support::SlowRoute slow(service(), std::string(row.action->route().method),
                                        testing_support::servicePattern(row.action->route()));
        const auto outcome = outcomeOf(row.act);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Kind::Unknown) << "called not joined while the service could still be acting";
        ASSERT_TRUE(slow.came());
        EXPECT_EQ(store_action::unknownEntries(row.action).size(), 1u);
        EXPECT_FALSE(c.joined());

        slow.end(true);
        advance(10 * 60);
        EXPECT_TRUE(pumpUntil([&] { return store_action::unknownEntries(row.action).empty(); }));
        EXPECT_TRUE(waitForReplies());
        EXPECT_TRUE(c.joined()) << "the account record lacks the join the service made";
        EXPECT_EQ(found, 1) << "the screen waiting for a join heard of it";
        EXPECT_EQ(requestsTo(row.action->route()), 1u) << "sent again";
    }
}

// A registration the service makes only after the app stopped waiting, found by a later
// lookup of the same run: the new account and the credentials it was registered with (which
// only this run holds) are told to the screens, once, so that the person is signed in as the
// reply would have done. Not while somebody else has signed in meanwhile.
TEST_F(AccountActionsTest, ARegistrationFoundLaterInItsRunIsToldWithItsCredentials) {
    for (const bool otherSignedIn : {false, true}) {
        SCOPED_TRACE(otherSignedIn ? "a teacher signed in meanwhile" : "nobody signed in");
        store_action::forgetForTests();
        MVTAccount::resetSharedInstanceForTests();
        const std::string mobile = otherSignedIn ? "15900004321" : kNewMobile;
        const std::string draft = "draft-" + mobile;
        std::vector<AccountChange> told;
        auto token = AccountStore::shared().observe([&told](const AccountChange& change) {
            if (change.kind == AccountChange::Kind::RegistrationFound) told.push_back(change);
        });
        testing_support::SlowRoute slow(service(), "POST", testing_support::servicePattern(routes::registerUser));
        const auto outcome = outcomeOf([&](store_action::Done done) { registerAParent(mobile, draft, std::move(done)); });
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Kind::Unknown);
        slow.end(true);
        if (otherSignedIn) signedInAs("1001", "teacher", "teacher123");
        advance(10 * 60);
        EXPECT_TRUE(pumpUntil([] { return store_action::unknownEntries(&account_actions::registerUser).empty() &&
                                          MVTtirraDataBase::selectJournalEntries("").empty(); }));
        EXPECT_TRUE(waitForReplies());
        if (otherSignedIn) {
            EXPECT_TRUE(told.empty()) << "told over the account signed in meanwhile";
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(textOf(told[0].answer, "name"), "李雷爸爸");
        EXPECT_EQ(told[0].userName, mobile);
        EXPECT_EQ(told[0].password, "secret12");
        EXPECT_FALSE(AccountStore::shared().registeringWith(draft)) << "its password outlives its outcome";
    }
}

// An application shows nowhere the app can read: a lost reply stays unknown and the same
// application is not sent again; another application (a new draft) goes.
TEST_F(AccountActionsTest, AnApplicationWhoseReplyIsLostStaysUnknown) {
    signedInAs("1001", "teacher", "teacher123");
    service().setFault("GET", "services/norvo/%@/join/classid/%@", Fault(Fault::Outcome::ActThenClose, 0, 1));
    auto apply = [this](const std::string& draft) {
        return outcomeOf([draft](store_action::Done done) { AccountActions::joinClassById("13", draft, std::move(done)); });
    };
    EXPECT_EQ(apply("draft-application")->kind, Kind::Unknown);
    EXPECT_EQ(apply("draft-application")->kind, Kind::Unknown);
    EXPECT_EQ(requestsTo(routes::joinClassById), 1u);
    EXPECT_EQ(apply("draft-another")->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::joinClassById), 2u);
    testing_support::checkNothingOutsideTheSendPath(account_actions::joinClassById);
}

// A registration an earlier run sent and never heard the end of: journaled under nobody,
// its password gone with that run. It is settled by a sign-in of its account, or by the
// service calling its account text free; "taken" comes as a refusal, as "系统繁忙" would, and
// tells nothing. It is never sent again by itself.
struct EarlierRegistration {
    const char* name;
    const char* role;
    const char* account;
    // What the check of the account text answers instead of the service's own answer.
    std::optional<Fault> checkFault;
    // The sample user signed in meanwhile; nobody when empty.
    const char* signedIn;
    const char* checkKey;  // the form key the check goes with; none when it need not go
    bool kept;             // kept as unknown; gone otherwise
};

Fault bodyFault(const char* body) {
    Fault fault(Fault::Outcome::Body);
    fault.body = body;
    return fault;
}

TEST_F(AccountActionsTest, AnEarlierRunsRegistrationIsSettledOnlyByWhatTheServiceTells) {
    const std::vector<EarlierRegistration> cases = {
        {"taken, said as a refusal", "student", "newcomer", {}, "", "username", true},
        {"a refusal of other words", "parent", kNewMobile, bodyFault(R"({"success":0,"message":"系统繁忙"})"), "", "mobile", true},
        {"free: the service never took it", "parent", kNewMobile, {}, "", "mobile", false},
        {"a student's mobile number goes as one", "student", kNewMobile, {}, "", "mobile", false},
        {"a 500 page", "student", "newcomer", Fault(Fault::Outcome::ServerError), "", "username", true},
        {"a body cut off", "parent", kNewMobile, bodyFault(R"({"success":)"), "", "mobile", true},
        {"neither yes nor no", "parent", kNewMobile, bodyFault(R"({"success":"yes"})"), "", "mobile", true},
        {"no answer in the reply", "parent", kNewMobile, bodyFault(R"({"message":"ok"})"), "", "mobile", true},
        {"a refusal in other words than taken", "student", "newcomer", bodyFault(R"({"success":0,"message":"系统繁忙"})"), "",
         "username", true},
        {"its own account signed in", "student", "newcomer", Fault(Fault::Outcome::ServerError), "2002", nullptr, false},
    };
    const std::string validatePattern = "services/norvo/" + std::string(routes::registerValidate.pattern);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearFaults();
        service().clearRequests();
        store_action::forgetForTests();
        MVTAccount::resetSharedInstanceForTests();
        // The entry as the earlier run left it on its way.
        const std::string key = "account register draft-earlier ";
        ASSERT_TRUE(MVTtirraDataBase::insertJournalEntry(
            {{"key", key},
             {"user", ""},
             {"store", "account"},
             {"action", "register"},
             {"item", "draft-earlier"},
             {"state", "sending"},
             {"record",
              {{"wire", {{"role", c.role}, {"account", c.account}}},
               {"asked", {{"account", "exists"}}},
               {"before", {{"account", "free"}}}}},
             {"began", 1}}));
        if (c.checkFault) service().setFault("POST", validatePattern, *c.checkFault);
        if (*c.signedIn) {
            signedInAs(c.signedIn, c.account, "unknown-password");
            store_action::signedIn(c.signedIn);
        } else {
            store_action::lookUpAgain("");
        }
        auto state = [] {
            for (const auto& stored : MVTtirraDataBase::selectJournalEntries(""))
                if (textOf(stored, "action") == "register") return textOf(stored, "state");
            return std::string();
        };
        ASSERT_TRUE(pumpUntil([&] { return state() != "sending"; }));
        EXPECT_TRUE(waitForReplies());
        EXPECT_EQ(state(), c.kept ? "unknown" : "");
        EXPECT_EQ(requestsTo(routes::registerUser), 0u) << "sent again by itself";
        if (c.checkKey) {
            bool asked = false;
            for (const auto& request : service().requests())
                if (request.path.find("registerValidate") != std::string::npos)
                    asked = request.formValue(c.checkKey) == std::optional<std::string>(c.account);
            EXPECT_TRUE(asked) << "the check did not go with " << c.checkKey;
        }
        MVTtirraDataBase::deleteJournalEntry(key);
    }
}

}  // namespace
