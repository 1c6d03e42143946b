// The contacts store's reads answered once another user has signed in: the answer is the
// earlier user's, so nobody hears of it and nothing is kept or held for either user.

#include "ContactsFixture.h"
#include "contacts/ContactsReads.h"
#include "contacts/GroupsStore.h"

#include "contacts/MVTGroupListViewController.h"

#include "platform/HttpRequestOperation.h"

#include <filesystem>

namespace {

using Json = nlohmann::json;
using sample_service::Reply;

std::string file(const std::filesystem::path& path) { return std::filesystem::exists(path) ? "file" : "none"; }

std::string receiverCache(const std::string& userId) {
    const auto object = ContactsCacheStore::readObject(userId);
    return object ? object->dump() : std::string("none");
}

class ReadsAfterAnotherSignInTest : public testing_support::ContactsTest {
protected:
    bool answered() {
        return waitFor([] { return platform::HttpRequestOperation::runningOperations() == 0; });
    }
};

TEST_F(ReadsAfterAnotherSignInTest, AnAnswerForTheEarlierUserIsHeardByNobodyAndKeptForNobody) {
    using Heard = std::function<void()>;
    struct Case {
        const char* what;
        std::string path;  // "%@" for the user
        Json reply;        // a usable answer: taken in when its user is still signed in
        std::function<void(Heard)> fetch;
        // What the store keeps and holds of the answer, for both users; nothing where only
        // the one who asked hears of it (a page of announcements is held by its list).
        std::function<std::string()> kept;
    };
    auto& store = ContactsStore::shared();
    ServiceRequest noticeRequest;
    std::shared_ptr<NoticeBook> noticeList;
    const Case cases[] = {
        {"the receiver list", "pm/%@/receivers/group/classify",
         Json{{"friend", {{{"userId", 1002}, {"name", "赵老师"}, {"role", "teacher"}}}},
              {"teacher", {{{"userId", 1002}, {"name", "赵老师"}, {"role", "teacher"}}}}},
         [&](Heard heard) { ContactsReads::fetchReceivers([heard](auto) { heard(); }); },
         [&] {
             return receiverCache("1001") + " " + receiverCache("2001") + " " +
                    std::to_string(static_cast<int>(store.receivers()->state));
         }},
        {"the group list", "forum/%@/list", Json::array({{{"id", 12}, {"name", "读书兴趣小组"}, {"fieldId", 3}}}),
         [&](Heard heard) { ContactsReads::fetchGroups([heard](auto) { heard(); }); },
         [&] {
             return file(MVTGroupListViewController::cachePath("1001")) + " " +
                    file(MVTGroupListViewController::cachePath("2001")) + " " + std::to_string(GroupsStore::shared().groups()->size());
         }},
        {"the friend applications", "friend/%@/apply/list",
         Json::array({{{"friend_id", 71}, {"uid", 2002}, {"name", "李华"}, {"role", "student"}}}),
         [&](Heard heard) { ContactsReads::fetchApplications([heard](auto) { heard(); }); },
         [&] { return std::to_string(store.applications()->size()); }},
        {"a page of announcements", "forum/%@/601/3/notice/list",
         Json{{"list", Json::array({{{"id", 100}, {"rescourseId", 5100}, {"title", "公告"}, {"name", "王老师"},
                                     {"dateline", 1765000000}, {"content", "内容"}}})}},
         [&](Heard heard) {
             noticeList = GroupsStore::shared().noticeList("601");
             ContactsReads::fetchNotices(noticeList, "601", "3", false, noticeRequest, [heard](const PageResult& page) {
                 if (page.taken && page.received > 0) heard();
             });
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.resetForTests();
        for (const std::string user : {"1001", "2001"}) {
            std::string path = "/services/norvo/" + c.path;
            path.replace(path.find("%@"), 2, user);
            service().setReply("GET", path, Reply::json(c.reply));
        }
        signIn("1001", "teacher", "11,12");
        bool heardByTheEarlier = false;
        c.fetch([&] { heardByTheEarlier = true; });
        // Another user signs in before the answer can come (it comes on the run loop).
        signIn("2001", "student", "11");
        const std::string before = c.kept ? c.kept() : "";
        ASSERT_TRUE(answered());
        driver->pump();
        EXPECT_FALSE(heardByTheEarlier);
        if (c.kept) {
            EXPECT_EQ(c.kept(), before);
        }

        // The same answer for the user signed in is heard and taken in.
        bool heard = false;
        c.fetch([&] { heard = true; });
        ASSERT_TRUE(waitFor([&] { return heard; }));
        if (c.kept) {
            EXPECT_NE(c.kept(), before);
        }
    }
}

}  // namespace
