// Every action of the contacts store against the sample service when its reply is lost: the
// service is asked what it holds, and only a well-formed answer decides. Found once: done,
// and the screens hear it; not there: not taken, and nothing changes; a lookup that fails,
// is an error page (500 or 200), is cut short or has not the route's shape, or finds two:
// unknown, kept, and nothing changes. A second send after an unknown outcome looks the first
// up before anything goes, and sends only when the service has not got it.

#include "ContactsFixture.h"

#include "contacts/ContactsStore.h"
#include "contacts/FriendActions.h"
#include "contacts/GroupActions.h"
#include "contacts/NoticeActions.h"
#include "contacts/MVTGroupListViewController.h"

#include "support/ListScrolling.h"
#include "support/StoreLookupTable.h"

#include "platform/UserDefaults.h"

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using Json = nlohmann::json;
using sample_service::Fault;

namespace {

struct Way {
    const char* method;
    const char* pattern;
};

struct Row {
    const char* name;
    const char* user;
    const char* role;
    // The action, for the same item every time it is taken.
    std::function<void(store_action::Done)> act;
    const store_action::Action* action;
    Way sent;
    Way lookup;
    // A well-formed reply of the lookup's route without what it is judged by.
    const char* misshapen;
    // The action has effects the screens hear (a change of the store).
    bool heard = true;
    // The service made something new: a copy made meanwhile is a second match.
    std::function<void(sample_service::SampleService&)> secondCopy;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"Apply", "1001", "teacher",
         [](store_action::Done done) { FriendActions::applyForFriend("2002", "我是王老师", done); },
         &contacts_actions::applyForFriend, {"POST", "services/norvo/%@/friend/%@/apply"},
         {"GET", "services/norvo/user/%@/space/%@/info"}, R"({"success": 1, "name": "张新"})", false, {}},
        {"RemoveFriend", "2001", "student",
         [](store_action::Done done) {
             FriendActions::removeFriend({{"id", "1001"}, {"name", "王老师"}, {"role", "teacher"}}, done);
         },
         &contacts_actions::removeFriend, {"POST", "services/norvo/%@/friend/%@/remove"},
         {"GET", "services/norvo/user/%@/space/%@/info"}, R"({"success": 1})", true, {}},
        {"Answer", "1001", "teacher",
         [](store_action::Done done) {
             FriendActions::answerApplication(
                 *FriendApplication::fromJson({{"friend_id", 71}, {"uid", 2103}, {"name", "赵小明"}, {"role", "student"}}), true, done);
         },
         &contacts_actions::answerApplication, {"GET", "services/norvo/friend/%@/apply/deel"},
         {"GET", "services/norvo/friend/%@/apply/list"}, R"([{"name": "赵小明"}])", true, {}},
        {"CreateGroup", "1001", "teacher",
         [](store_action::Done done) { GroupActions::createGroup("2001,3001", done); },
         &contacts_actions::createGroup, {"GET", "services/norvo/forum/user/%@/create"},
         {"GET", "services/norvo/forum/%@/list"}, R"([{"name": "读书兴趣小组"}])", true,
         [](sample_service::SampleService& service) {
             sample_service::RecordedRequest again;
             again.method = "GET";
             again.arguments = {"1001"};
             again.query = {{"fuids", "2001,3001"}};
             service.handlerFor("GET", "services/norvo/forum/user/%@/create")(again);
         }},
        {"RemoveMember", "1001", "teacher",
         [](store_action::Done done) {
             GroupActions::operateMembers("601", "cancel=true&admin=false&uids=2003", done);
         },
         &contacts_actions::operateMembers, {"GET", "services/norvo/forum/%@/user/%@/member/operate"},
         {"GET", "services/norvo/forum/%@/user/%@/member/uid"}, R"([{"name": "陈小雨"}])", true, {}},
        // A list without administrators is no answer: taking it as "none left" said removed.
        {"CancelAdministrator", "1001", "teacher",
         [](store_action::Done done) {
             GroupActions::operateMembers("601", "cancel=true&admin=true&uids=2001", done, false);
         },
         &contacts_actions::operateMembers, {"GET", "services/norvo/forum/%@/user/%@/member/operate"},
         {"GET", "services/norvo/forum/%@/%@/member"}, R"({"ordinary": []})", true, {}},
        {"Rename", "1001", "teacher",
         [](store_action::Done done) { GroupActions::renameGroup("601", "3", "周五读书会", done); },
         &contacts_actions::renameGroup, {"POST", "services/norvo/forum/%@/user/%@/name/update"},
         {"GET", "services/norvo/%@/forum/%@/%@/data"}, R"({"total": 3})", true, {}},
        // A group left is no longer among the user's groups.
        {"Leave", "2001", "student", [](store_action::Done done) { GroupActions::leaveGroup("601", "3", done); },
         &contacts_actions::leaveGroup, {"GET", "services/norvo/forum/%@/user/%@/cancel"},
         {"GET", "services/norvo/forum/%@/list"}, R"([{"name": "读书兴趣小组"}])", true, {}},
        {"Setting", "1001", "teacher",
         [](store_action::Done done) { GroupActions::setMessageSetting("501", "1", 2, done); },
         &contacts_actions::messageSetting, {"POST", "services/norvo/%@/forum/%@/%@/set/update"},
         {"GET", "services/norvo/%@/forum/%@/%@/data"}, R"({"name": "三年级一班"})", true, {}},
        {"SaveNotice", "1001", "teacher",
         [](store_action::Done done) {
             NoticeActions::saveNotice("601", "3", "读书会改期", "本周六的读书会改到周日上午", {}, done);
         },
         &contacts_actions::saveNotice, {"POST", "services/norvo/forum/%@/%@/%@/notice/save"},
         {"GET", "services/norvo/forum/%@/%@/%@/notice/list"}, R"({"list": [{"title": "读书会改期"}]})", true,
         [](sample_service::SampleService& service) {
             sample_service::RecordedRequest again;
             again.method = "POST";
             again.arguments = {"1001", "601", "3"};
             again.parts = {{"title", "", "", "读书会改期"}, {"content", "", "", "本周六的读书会改到周日上午"}};
             service.handlerFor("POST", "services/norvo/forum/%@/%@/%@/notice/save")(again);
         }},
        {"RemoveNotice", "1001", "teacher",
         [](store_action::Done done) { NoticeActions::removeNotice("601", "3", "9117", done); },
         &contacts_actions::removeNotice, {"GET", "services/norvo/forum/%@/%@/%@/notice/remove"},
         {"GET", "services/norvo/forum/%@/%@/%@/notice/list"}, R"({"list": [{"title": "x"}]})", true, {}},
    };
    return all;
}

using testing_support::LookupMoment;

class ContactsLookupTest : public testing_support::ContactsTest,
                           public testing::WithParamInterface<testing_support::LookupCase> {
protected:
    const Row& row() const { return rows()[std::get<0>(GetParam())]; }
    LookupMoment moment() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        ContactsTest::SetUp();
        signIn(row().user, row().role, "11,12");
        ContactsCacheStore::writeObject(row().user, {{"friend", Json::array()}});
        changes = ContactsStore::shared().observe([this](const ContactsChange&) { ++changed; });
    }
    int heard() const { return changed; }
    std::size_t actionRequests() const {
        std::size_t n = 0;
        for (const auto& request : service_->requests()) n += testing_support::requestTo(request, row().sent.method, row().sent.pattern);
        return n;
    }
    // Takes the action with `actionFault` on its route; once its request has reached the
    // service, `lookupFault` (when given) is put on the lookup's route. The outcome.
    StoreOutcome take(std::optional<Fault> actionFault, std::optional<Fault> lookupFault, bool copyMeanwhile) {
        actionFault = testing_support::armedForTheLookup(
            service(), actionFault, row().lookup.method, row().lookup.pattern, lookupFault,
            copyMeanwhile && row().secondCopy ? std::function<void()>([this] { row().secondCopy(service()); })
                                              : std::function<void()>());
        if (actionFault) service().setFault(row().sent.method, row().sent.pattern, *actionFault);
        std::optional<StoreOutcome> told;
        row().act([&told](const StoreOutcome& outcome) { told = outcome; });
        EXPECT_TRUE(waitFor([&] { return told.has_value(); }));
        EXPECT_TRUE(waitForReplies());
        service().clearFaults();
        return told.value_or(StoreOutcome{});
    }
    std::size_t unknownKept() const { return store_action::unknownEntries(row().action).size(); }

    int changed = 0;
    std::shared_ptr<void> changes;
};

TEST_P(ContactsLookupTest, TheOutcomeIsWhatTheServiceShows) {
    SCOPED_TRACE(std::string(row().name) + " " + testing_support::lookupMomentName(moment()));
    testing_support::LookupRoad road;
    // The same action on the same item, first and again.
    road.take = [this](bool, std::optional<Fault> action, std::optional<Fault> lookup, bool copy) {
        return take(action, lookup, copy);
    };
    road.applied = [this] { return !row().heard || heard() > 0; };
    road.nothingApplied = [this] { return heard() == 0; };
    road.actionRequests = [this] { return actionRequests(); };
    road.unknownKept = [this] { return unknownKept(); };
    road.misshapen = row().misshapen;
    road.action = row().action;
    road.settle = testing_support::settleBy(*row().action, [this](double seconds) { advance(seconds); }, [this] {
        EXPECT_TRUE(waitForReplies());
        driver->pump();
    });
    testing_support::checkLookupMoment(moment(), road);
    testing_support::checkNothingOutsideTheSendPath(*row().action);
}

std::string caseName(const testing::TestParamInfo<testing_support::LookupCase>& info) {
    return testing_support::lookupCaseName(rows(), info);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, ContactsLookupTest,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), false)),
                                          testing::ValuesIn(testing_support::everyLookupMoment())),
                         caseName);
// What makes something new can find two copies of it.
INSTANTIATE_TEST_SUITE_P(MakingNew, ContactsLookupTest,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), true)),
                                          testing::Values(LookupMoment::TwoCopies)),
                         caseName);

}  // namespace

namespace {

// An action whose outcome is not yet known is looked up again when a list of the contacts
// tab is pulled to refresh by a finger: a rename the service took is then told to the lists.
class ContactsPullTest : public testing_support::ContactsTest {};

TEST_F(ContactsPullTest, APullLooksUpAnActionWhoseOutcomeIsNotYetKnown) {
    signIn("1001", "teacher", "11,12");
    std::optional<StoreOutcome> told;
    // Held at the service until the lookup's fault is in place.
    Fault lost(Fault::Outcome::ActThenClose, 0, 1);
    lost.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", "services/norvo/forum/%@/user/%@/name/update", lost);
    GroupActions::renameGroup("601", "3", "周五读书会", [&](const StoreOutcome& outcome) { told = outcome; });
    ASSERT_TRUE(waitFor([&] { return !requestsTo("forum/601/user/1001/name/update").empty(); }));
    service().setFault("GET", "services/norvo/%@/forum/%@/%@/data", Fault(Fault::Outcome::ServerError));
    lost.hold->release();
    ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
    ASSERT_EQ(told->kind, StoreOutcome::Kind::Unknown);
    service().clearFaults();

    auto renamed = changesOf({ContactsChange::Kind::GroupRenamed});
    auto list = std::make_shared<MVTGroupListViewController>();
    showRoot(list);
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    EXPECT_FALSE(store_action::unknownEntries(&contacts_actions::renameGroup).empty()) << "opening is no pull";
    testing_support::pullDown(*driver, list->mytableview());
    ASSERT_TRUE(waitFor([&] { return store_action::unknownEntries(&contacts_actions::renameGroup).empty(); }));
    EXPECT_TRUE(waitFor([&] { return renamed->count == 1; }));
    EXPECT_EQ(requestsTo("forum/601/user/1001/name/update").size(), 1u);
}

}  // namespace

namespace {

// A group's name or message setting whose outcome is not known yet, then set otherwise: the
// second is the person's new wish, sent with its own entry and ended by its own outcome,
// never by the earlier's.
class ContactsChangedAgainTest : public testing_support::ContactsTest {};

TEST_F(ContactsChangedAgainTest, ASecondValueGoesAndIsToldByItsOwnOutcome) {
    struct Case {
        const char* what;
        const char* method;
        const char* pattern;
        const char* path;
        std::function<void(store_action::Done)> first;
        std::function<void(store_action::Done)> second;
    };
    const std::vector<Case> cases = {
        {"rename", "POST", "services/norvo/forum/%@/user/%@/name/update", "forum/601/user/1001/name/update",
         [](store_action::Done done) { GroupActions::renameGroup("601", "3", "周五读书会", done); },
         [](store_action::Done done) { GroupActions::renameGroup("601", "3", "周六读书会", done); }},
        {"setting", "POST", "services/norvo/%@/forum/%@/%@/set/update", "1001/forum/501/1/set/update",
         [](store_action::Done done) { GroupActions::setMessageSetting("501", "1", 2, done); },
         [](store_action::Done done) { GroupActions::setMessageSetting("501", "1", 1, done); }},
    };
    signIn("1001", "teacher", "11,12");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<StoreOutcome> first, second;
        // The first never reaches the service's store, and its lookup cannot tell (the state
        // before it was read).
        service().setFault(c.method, c.pattern,
                           *testing_support::armedForTheLookup(service(), Fault(Fault::Outcome::CloseBeforeActing, 0, 1),
                                                               "GET", "services/norvo/%@/forum/%@/%@/data",
                                                               Fault(Fault::Outcome::ServerError), {}));
        c.first([&](const StoreOutcome& outcome) { first = outcome; });
        ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
        ASSERT_EQ(first->kind, StoreOutcome::Kind::Unknown);
        service().clearFaults();

        c.second([&](const StoreOutcome& outcome) { second = outcome; });
        ASSERT_TRUE(waitFor([&] { return second.has_value(); }));
        EXPECT_TRUE(waitForReplies());
        EXPECT_EQ(second->kind, StoreOutcome::Kind::Done);
        EXPECT_EQ(requestsTo(c.path).size(), 2u) << "the second value went";
    }
}

}  // namespace

namespace {

// A group's message setting an earlier version sent just before it quit, noted in its
// journal (the defaults key "actionsOnTheirWay", what it recorded under "detail"): the service
// took it. At the next sign-in it is looked up by what the group's data shows, and the
// screens hear the setting.
class ContactsEarlierVersionTest : public testing_support::ContactsTest {};

TEST_F(ContactsEarlierVersionTest, ASettingAnEarlierVersionLeftOnItsWayIsLookedUpAndConfirmed) {
    signIn("1001", "teacher", "11,12");
    sample_service::RecordedRequest sent;
    sent.method = "POST";
    sent.arguments = {"1001", "501", "1"};
    sent.parts = {{"set", "", "", "2"}};
    service().handlerFor("POST", "services/norvo/%@/forum/%@/%@/set/update")(sent);
    platform::UserDefaults::standard().setObject(
        "actionsOnTheirWay", {{"contacts setting 501 1001",
                               {{"store", "contacts"},
                                {"action", "setting"},
                                {"item", "501"},
                                {"user", "1001"},
                                {"detail", {{"fieldId", "1"}, {"wire", {{"set", 2}}}}}}}});
    std::optional<int> heard;
    auto observing = ContactsStore::shared().observe([&heard](const ContactsChange& change) {
        if (change.kind == ContactsChange::Kind::GroupSetting && change.groupId == "501") heard = change.setting;
    });

    store_action::signedIn("1001");
    ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
    EXPECT_EQ(*heard, 2);
    EXPECT_TRUE(waitFor([&] { return !store_action::entryOf(contacts_actions::messageSetting, "501"); })) << "settled";
    EXPECT_TRUE(requestsTo("1001/forum/501/1/set/update").empty()) << "never sent again";
}

}  // namespace
