// The posts' store reads for the user who asked: an answer (a reply or a failure) that comes
// once another user has signed in is told to nobody and changes nothing the store or the
// asker's cache holds; only a page of the post lists is told, as one that failed, so that
// its screen ends its load.

#include "details/DetailsFixture.h"

#include "details/PostStore.h"
#include "details/PostPages.h"
#include "details/PostReads.h"

#include <functional>
#include <memory>
#include <optional>

using namespace platform;
using sample_service::Fault;
using sample_service::Reply;

namespace testing_support {
namespace {

class PostReadsAfterSignInTest : public DetailsTest {};

// What a read told: how often, and the page when it was a page of a list.
struct Told {
    int times = 0;
    std::optional<PageResult> page;
};

struct LateRead {
    const char* name;
    // The route (GET) whose answer comes late, and what it would reply.
    const char* pattern;
    Json reply;
    // Sends the read for post 40 of the user signed in; `list` is the list a page read fills.
    std::function<bool(const std::shared_ptr<PostList>& list, const std::shared_ptr<Told>& told)> send;
    // The list the read fills (an unused one for a read of one item).
    PostList::Kind listKind;
    std::string scope;
    // A page of the post lists is told once, as not replied; the other reads are not told.
    bool endsAsFailed;
};

std::function<void(const PageResult&)> pageTo(const std::shared_ptr<Told>& told) {
    return [told](const PageResult& page) {
        ++told->times;
        told->page = page;
    };
}

TEST_F(PostReadsAfterSignInTest, AnAnswerThatComesOnceAnotherUserSignedInIsToldToNobodyAndKeptNowhere) {
    const Json comment = {{"id", "901"}, {"uid", "2001"}, {"name", "李明"}, {"content", "晚到的评论"}};
    Json mention = post(902, "提到你");
    mention["module"] = "feed";
    mention["moduleId"] = "40";
    const LateRead reads[] = {
        // A late "gone": the post would leave the cache and every list.
        {"item state", "services/norvo/user/%@/feed/%@/stateCount", Json{{"success", 0}},
         [](const std::shared_ptr<PostList>&, const std::shared_ptr<Told>& told) {
             return PostReads::readItemState({"feed", "40"}, 0, 0,
                                                      [told](const PostReads::ItemState&) { ++told->times; });
         },
         PostList::Kind::Item, "", false},
        {"item", "services/norvo/user/%@/%@/%@/message", post(40, "读到的"),
         [](const std::shared_ptr<PostList>&, const std::shared_ptr<Told>& told) {
             return PostReads::readItem({"feed", "40"}, 0, 0,
                                                 [told](std::shared_ptr<const Post>, bool) { ++told->times; });
         },
         PostList::Kind::Item, "", false},
        {"praisers", "services/norvo/%@/praise/%@/%@/users", Json::array({{{"uid", "2001"}, {"name", "李明"}}}),
         [](const std::shared_ptr<PostList>&, const std::shared_ptr<Told>& told) {
             return PostReads::readPraisers(
                 {"feed", "40"}, 0, [told](std::optional<std::vector<Person>>) { ++told->times; });
         },
         PostList::Kind::Item, "", false},
        // The first page of comments would be the post's newest comments, cached too.
        {"comments", "services/norvo/%@/%@/comments/1", Json::array({comment}),
         [](const std::shared_ptr<PostList>& list, const std::shared_ptr<Told>& told) {
             return PostPages::loadComments(list, {"feed", "40"}, 10, 0, 0, pageTo(told));
         },
         PostList::Kind::Comments, commentsModule("feed", "40"), false},
        {"reactions", "services/norvo/comment/%@/message/%@", Json::array({mention}),
         [](const std::shared_ptr<PostList>& list, const std::shared_ptr<Told>& told) {
             return PostPages::loadReactions(list, PostPages::Reactions::Comments, 1, 0, 0, pageTo(told));
         },
         PostList::Kind::Mentions, "", false},
        {"space page", "services/norvo/user/%@/space/%@/feed/list", Json{{"list", Json::array({post(40, "空间")})}},
         [](const std::shared_ptr<PostList>& list, const std::shared_ptr<Told>& told) {
             PostPages::PageLoad load;
             load.placement = PostStore::Placement::Instead;
             return PostPages::loadPage(list, load, pageTo(told));
         },
         PostList::Kind::Space, "1001", true},
        // The post a reaction names, opened from 与我相关: it would open, or a failure be told
        // (the busy banner), to the user signed in since. Only its end is told.
        {"reacted post", "services/norvo/user/%@/feed/%@/message", post(40, "读到的"),
         [](const std::shared_ptr<PostList>&, const std::shared_ptr<Told>& told) {
             const Post reaction = Post::fromJson(Json{{"feedId", "40"}, {"feedType", "feed"}});
             return PostReads::readReactedPost(
                 reaction, 0, 0, [told](const std::string&, std::shared_ptr<const Post> post, bool failed) {
                     if (post || failed) ++told->times;
                 });
         },
         PostList::Kind::Item, "", false},
        // The user's own posts read after one was published would go to the top of 我的.
        {"own new posts", "services/norvo/feed/%@/list/1", Json::array({post(50, "新发的", "1001")}),
         [](const std::shared_ptr<PostList>&, const std::shared_ptr<Told>&) {
             PostPages::readOwnNewPosts(ActionSession());
             return true;
         },
         PostList::Kind::Filtered, "user:me", false},
    };
    const Json cachedBefore = post(40, "缓存的");
    for (const auto& read : reads) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(read.name) + (fails ? ", a late failure" : ", a late reply"));
            signIn("1001", "王老师", "teacher", "11,12");
            MVTtirraDataBase::deleteDynamicWith("1001", "40");
            MVTtirraDataBase::insertDynamicWithArr(Json::array({cachedBefore}), "1001");
            const Json cachedAtStart = cachedPost(40);
            ASSERT_TRUE(cachedAtStart.is_object());
            service().clearFaults();
            // Held at the service until the other user has signed in.
            auto held = std::make_shared<sample_service::Hold>();
            if (fails) {
                Fault failure(Fault::Outcome::ServerError);
                failure.hold = held;
                service().setFault("GET", read.pattern, failure);
            } else {
                service().route("GET", read.pattern, [reply = read.reply, held](const sample_service::RecordedRequest&) {
                    Reply late = Reply::json(reply);
                    late.hold = held;
                    return late;
                });
            }
            auto list = PostStore::shared().makeList(read.listKind, read.scope);
            auto told = std::make_shared<Told>();
            const std::size_t before = service().requests().size();
            ASSERT_TRUE(read.send(list, told));
            ASSERT_TRUE(pumpUntil([&] { return service().requests().size() > before; }));
            signIn("2002", "张老师", "teacher", "11");
            held->release();
            settle();
            if (read.endsAsFailed) {
                EXPECT_EQ(told->times, 1);
                ASSERT_TRUE(told->page.has_value());
                EXPECT_FALSE(told->page->replied());
                EXPECT_FALSE(told->page->taken);
            } else {
                EXPECT_EQ(told->times, 0);
            }
            EXPECT_TRUE(list->empty());
            // The asker's cached post is as it was; the user signed in since has none of it.
            EXPECT_EQ(cachedPost(40), cachedAtStart);
            EXPECT_TRUE(MVTtirraDataBase::selectDynamicData("2002", 0).empty());
        }
    }
}

}  // namespace
}  // namespace testing_support
