// Actions on a group taken on its profile and left before the service answers: the rename,
// the leave and the dismissal complete (or are refused) as if the profile were still open,
// in the chat that opened it, the group list, its cache file and a profile opened again.

#include "ContactsFixture.h"

#include "chat/MVTChatViewController.h"
#include "contacts/MVTGroupDetailViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "shell/ViewViewController.h"

#include "platform/Files.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

using Json = nlohmann::json;
using sample_service::Fault;

namespace {

constexpr const char* kRenameRoute = "services/norvo/forum/%@/user/%@/name/update";
constexpr const char* kLeaveRoute = "services/norvo/forum/%@/user/%@/cancel";
constexpr const char* kGroupName = "读书兴趣小组";

class GroupActionsAfterLeavingTest : public testing_support::ContactsTest {
protected:
    // The group list as the root, its group 601 in a chat presented over it and the
    // profile pushed over the chat, each loaded from the service.
    void openProfile() {
        list = std::make_shared<MVTGroupListViewController>();
        showRoot(list);
        ASSERT_TRUE(waitFor([&] { return !list->isLoading() && listed(list->dataArray().rows()); }));
        chat = std::make_shared<MVTChatViewController>();
        chat->setTitle(kGroupName);
        stack = myNavigationController::withRoot(chat);
        list->presentViewController(stack, false);
        stack->pushViewController(openedProfile(), false);
        driver->pump();
    }
    std::shared_ptr<MVTGroupDetailViewController> openedProfile() {
        auto profile = std::make_shared<MVTGroupDetailViewController>();
        profile->setGroupId("601");
        profile->setGroupType("3");
        profileSeen = profile;
        return profile;
    }
    // The group's name as a profile pushed now shows it, from the service.
    std::string nameOnAProfileOpenedAgain() {
        auto again = openedProfile();
        stack->pushViewController(again, false);
        driver->pump();
        EXPECT_TRUE(waitFor([&] { return !again->isLoadIng(); }));
        const std::string shown = again->groupNameLabel() ? again->groupNameLabel()->text() : "";
        driver->goBack();
        driver->pump();
        return shown;
    }
    static bool listed(const Json& groups, const std::string& name = "") {
        for (const auto& group : groups)
            if (platform::textOf(group, "id") == "601" && (name.empty() || platform::textOf(group, "name") == name))
                return true;
        return false;
    }
    Json cachedGroups(const std::string& user) {
        auto text = platform::readFile(MVTGroupListViewController::cachePath(user), 1u << 20);
        Json cache = text ? Json::parse(*text, nullptr, false) : Json();
        return cache.is_object() && cache.contains("group") ? cache["group"] : Json::array();
    }
    std::shared_ptr<platform::View> onProfile(const std::string& label) {
        auto profile = profileSeen.lock();
        return driver->find([&](const platform::View& v) {
            return v.accessibilityLabel() == label && profile && v.isDescendantOf(profile->view().get());
        });
    }

    std::shared_ptr<MVTGroupListViewController> list;
    std::shared_ptr<MVTChatViewController> chat;
    std::shared_ptr<myNavigationController> stack;
    std::weak_ptr<MVTGroupDetailViewController> profileSeen;
};

TEST_F(GroupActionsAfterLeavingTest, TheActionCompletesOrIsRefusedAfterTheProfileWasLeft) {
    enum class Action { Rename, Leave };
    struct Row {
        const char* what;
        const char* user;
        Action action;
        Fault::Outcome outcome;
        const char* body;   // the refusal's body
        const char* alert;  // the message of the alert shown wherever the user is, or none
        bool done;          // the service acted
        bool appKnows;      // ... and the app was told so
    };
    const char* renameRefusal = R"({"success": false, "msg": "名称已被使用"})";
    const Row rows[] = {
        {"rename answered", "1001", Action::Rename, Fault::Outcome::Answer, "", nullptr, true, true},
        {"rename refused", "1001", Action::Rename, Fault::Outcome::Body, renameRefusal, "名称已被使用", false, false},
        // A reply lost after the service acted: the group's data tells that it did.
        {"rename taken, no reply", "1001", Action::Rename, Fault::Outcome::ActThenClose, "", nullptr, true, true},
        {"leave refused", "2001", Action::Leave, Fault::Outcome::Body, R"({"success": false})", "离开群组,请重试", false,
         false},
        {"leave taken, no reply", "2001", Action::Leave, Fault::Outcome::ActThenClose, "", nullptr, true, true},
        {"dismiss answered", "1001", Action::Leave, Fault::Outcome::Answer, "", nullptr, true, true},
    };
    int renames = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        platform::AlertView::clearVisible();
        const bool teacher = std::string(row.user) == "1001";
        signIn(row.user, teacher ? "teacher" : "student", teacher ? "11,12" : "11");
        // The name on the service before this row.
        const std::string before = renames == 0 ? kGroupName : "读书会" + std::to_string(renames);
        const std::string wanted = "读书会" + std::to_string(renames + 1);
        openProfile();
        ASSERT_TRUE(waitFor([&] { auto p = profileSeen.lock(); return p && !p->isLoadIng(); }));
        service().clearRequests();
        auto lists = changesOf({ContactsChange::Kind::GroupsRead, ContactsChange::Kind::GroupRenamed});

        Fault fault;
        fault.outcome = row.outcome;
        fault.hold = std::make_shared<sample_service::Hold>();
        fault.body = row.body;
        fault.times = 1;
        const std::string route = row.action == Action::Rename ? kRenameRoute : kLeaveRoute;
        service().setFault(row.action == Action::Rename ? "POST" : "GET", route, fault);

        // The action by touch, confirmed in its alert.
        if (row.action == Action::Rename) {
            ASSERT_TRUE(driver->tap(onProfile("修改群名称")));
            ASSERT_TRUE(driver->alert());
            driver->alert()->textFieldAtIndex(0)->setText(wanted);
        } else {
            ASSERT_TRUE(driver->tapText(teacher ? "解散群组" : "离开群组"));
            ASSERT_TRUE(driver->alert());
        }
        ASSERT_TRUE(driver->pressAlertButton(1));
        driver->pump();
        // Back to the chat before the reply: the profile is gone.
        ASSERT_TRUE(driver->goBack());
        driver->settle();
        EXPECT_EQ(stack->topViewController(), chat);
        EXPECT_TRUE(profileSeen.expired());

        fault.hold->release();
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        std::size_t sent = 0;
        for (const auto& r : service().requests())
            if (r.path.find(row.action == Action::Rename ? "/name/update" : "/cancel") != std::string::npos) ++sent;
        EXPECT_EQ(sent, 1u);
        if (row.alert) {
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->message(), row.alert);
            platform::AlertView::clearVisible();
        } else {
            EXPECT_FALSE(driver->alert());
        }
        EXPECT_EQ(lists->count, row.appKnows ? 1 : 0);

        if (row.action == Action::Rename) {
            const std::string now = row.done ? wanted : before;
            if (row.done) ++renames;
            // The chat that opened the profile, the list under it and its cache.
            EXPECT_EQ(chat->title(), row.appKnows ? wanted : kGroupName);
            if (row.appKnows) {
                ASSERT_TRUE(waitFor([&] { return !list->isLoading() && listed(list->dataArray().rows(), now); }));
                EXPECT_TRUE(listed(cachedGroups(row.user), now));
            }
            // A profile opened again shows what the service holds.
            EXPECT_EQ(nameOnAProfileOpenedAgain(), now);
        } else if (row.appKnows) {
            // The chat of the group closed, and the group left the list and its cache.
            EXPECT_FALSE(list->presentedViewController());
            ASSERT_TRUE(waitFor([&] { return !list->isLoading() && !listed(list->dataArray().rows()); }));
            EXPECT_FALSE(listed(cachedGroups(row.user)));
            EXPECT_FALSE(driver->byText(before));
        } else {
            // The chat stays where the user is.
            EXPECT_EQ(list->presentedViewController(), stack);
            EXPECT_EQ(stack->topViewController(), chat);
        }
        if (list->presentedViewController()) list->dismissViewController(false);
        driver->settle();
    }
}

}  // namespace
