// The account store's actions on the send path against the sample service: a school joined,
// a class joined by its code and a registration whose replies are lost, each looked up by
// signing the account in again; an application to a class, which nothing reads back. Each
// ends with one outcome that only what the service holds decides; nothing goes into the
// account record that the service was not seen to hold, and a second send of the same
// action looks the first one up before it goes.

#include "account/AccountStore.h"
#include "support/StoreActionTable.h"

#include "platform/Values.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Json;
using platform::textOf;
using testing_support::LookupFault;
using testing_support::LostReply;
using Kind = StoreOutcome::Kind;

namespace {

class AccountActionsTest : public testing_support::StoreActionTest {
protected:
    std::string onService(const std::string& userId, const char* field) {
        const auto user = service().data().userWithId(userId);
        return user ? user->value(field, "") : std::string();
    }
};

// The newcomer, a student without a school, joins school 1.
TEST_F(AccountActionsTest, ASchoolJoinWhoseReplyIsLostIsToldByTheAccountSignedInAgain) {
    signedInAs("2002", "newcomer", "newcomer123");
    auto join = [](store_action::Done done) { AccountStore::shared().joinSchool("1", std::move(done)); };
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        service().data().updateUser("2002", [](Json& user) { user["schoolId"] = ""; });
        MVTAccount::sharedInstance().setSchoolId("");
        service().clearRequests();
        LostReply lost(service(), routes::joinSchool, c.acts, false, routes::signIn, c.fault);
        auto first = outcomeOf(join);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(onService("2002", "schoolId"), c.acts ? "1" : "");
        EXPECT_EQ(MVTAccount::sharedInstance().schoolId().value_or(""), first->done() ? "1" : "") << "the account record";
        if (first->done()) continue;
        auto second = outcomeOf(join);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(requestsTo(routes::joinSchool), c.acts ? 1u : 2u) << "sent again though the service had it";
        EXPECT_EQ(MVTAccount::sharedInstance().schoolId().value_or(""), "1");
    }
    testing_support::expectAllThroughTheSendPath();
}

// The teacher joins class 13 by its code 300201: the one class his account has after that it
// had not before is the join's.
TEST_F(AccountActionsTest, AClassCodeJoinWhoseReplyIsLostIsToldByTheClassesTheAccountHasNow) {
    signedInAs("1001", "teacher", "teacher123");
    MVTAccount::sharedInstance().setSchoolId("1");
    auto join = [](store_action::Done done) { AccountStore::shared().joinClassByCode("300201", false, std::move(done)); };
    auto hasClass13 = [](const std::string& list) { return ("," + list + ",").find(",13,") != std::string::npos; };
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        service().data().updateUser("1001", [](Json& user) { user["classIds"] = "11,12"; });
        MVTAccount::sharedInstance().setClassId("11,12");
        service().clearRequests();
        LostReply lost(service(), routes::joinClassByCode, c.acts, false, routes::signIn, c.fault);
        auto first = outcomeOf(join);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(hasClass13(onService("1001", "classIds")), c.acts);
        EXPECT_EQ(hasClass13(MVTAccount::sharedInstance().classId().value_or("")), first->done()) << "the account record";
        if (first->done()) {
            EXPECT_EQ(AccountStore::recordedOf(*first), class_code_join::Recorded::Joined);
            continue;
        }
        auto second = outcomeOf(join);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(AccountStore::recordedOf(*second), class_code_join::Recorded::Joined);
        EXPECT_EQ(requestsTo(routes::joinClassByCode), c.acts ? 1u : 2u);
        EXPECT_EQ(MVTAccount::sharedInstance().classId().value_or(""), "13,11,12");
    }
    testing_support::expectAllThroughTheSendPath();
}

// A parent registers with the access code of a sample student: the account signing in with
// the credentials just sent is the one registered.
TEST_F(AccountActionsTest, ARegistrationWhoseReplyIsLostIsToldByTheAccountSigningIn) {
    MVTAccount::resetSharedInstanceForTests();
    int n = 0;
    for (const auto& c : testing_support::lostReplyCases()) {
        SCOPED_TRACE(c.name());
        const std::string mobile = "1590000" + std::to_string(1000 + ++n);
        const std::string draft = store_action::newDraftId();
        auto registration = [mobile, draft](store_action::Done done) {
            AccountStore::shared().registerUser(
                "parent", Json{{"mobile", mobile}, {"password", "secret12"}, {"name", "家长" + mobile}, {"childCode", "LM2001"}},
                mobile, "secret12", draft, std::move(done));
        };
        service().clearRequests();
        LostReply lost(service(), routes::registerUser, c.acts, false, routes::signIn, c.fault);
        auto first = outcomeOf(registration);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, c.expected());
        lost.end();
        EXPECT_EQ(service().data().userWithName(mobile).has_value(), c.acts);
        if (first->done()) {
            EXPECT_EQ(textOf(first->reply, "name"), "家长" + mobile) << "the new account to sign in";
            continue;
        }
        auto second = outcomeOf(registration);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        EXPECT_EQ(textOf(second->reply, "name"), "家长" + mobile);
        EXPECT_EQ(requestsTo(routes::registerUser), c.acts ? 1u : 2u) << "registered twice";
        int accounts = 0;
        for (const auto& user : service().data().users()) accounts += user.value("userName", "") == mobile;
        EXPECT_EQ(accounts, 1);
    }
    testing_support::expectAllThroughTheSendPath();
}

// An application shows nowhere the app can read: a lost reply stays unknown and the same
// application is not sent again; another application (a new draft) goes.
TEST_F(AccountActionsTest, AnApplicationWhoseReplyIsLostStaysUnknown) {
    signedInAs("1001", "teacher", "teacher123");
    service().setFault("GET", "services/norvo/%@/join/classid/%@",
                       sample_service::Fault(sample_service::Fault::Outcome::ActThenClose, 0, 1));
    const std::string draft = store_action::newDraftId();
    auto apply = [](const std::string& id) {
        return [id](store_action::Done done) { AccountStore::shared().joinClassById("13", id, std::move(done)); };
    };
    auto first = outcomeOf(apply(draft));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::Unknown);
    auto again = outcomeOf(apply(draft));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, Kind::Unknown);
    EXPECT_EQ(requestsTo(routes::joinClassById), 1u);
    auto other = outcomeOf(apply(store_action::newDraftId()));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::joinClassById), 2u);
    testing_support::expectAllThroughTheSendPath();
}

}  // namespace
