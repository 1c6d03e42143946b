// The post record read from the variants the feed, space and detail replies and the feed
// cache give: numbers as text, null, "<null>", "(null)", missing keys, other types.

#include "core/Post.h"
#include "core/PostBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using platform::Json;

namespace {

// One JSON record followed by what must be read from it. Identifiers and counts are text: a
// missing identifier is "" and a missing count "0". The permission is optional because 0 is a real
// value and must differ from none.
struct PostCase {
    const char* body;
    const char* id;
    const char* uid;
    const char* name;
    const char* body_text;
    bool loved;
    bool praised;
    const char* likeCount;
    const char* commentCount;
    std::optional<long long> perm;
};

TEST(PostTest, ReadsEachFieldLenientlyAndKeepsTheJson) {
    // The rows pin down rules that are easy to break. A praise needs the love flag, and an
    // explicit likeCount of "0" cancels it, yet a missing count does not, although both read as
    // "0". An empty uid falls back to userId, so 1001 becomes "1001". A class_album wraps title
    // and content in one list item each and leaves out the one that has no text. Placeholders such
    // as "<null>" and "(null)" count as missing, and an empty perm is no permission, while "-1" is
    // kept as -1.
    const PostCase cases[] = {
        {R"j({"id":7,"uid":12,"name":"王老师","content":"你好","love":1,"likeCount":3,"commentCount":"2","perm":0})j",
         "7", "12", "王老师", "你好", true, true, "3", "2", 0},
        {R"j({"id":"7","uid":"12","content":"你好","love":"1","likeCount":"0","perm":"4"})j",
         "7", "12", "", "你好", true, false, "0", "0", 4},
        {R"j({"id":null,"uid":"<null>","name":"(null)","content":"(null)","love":"<null>","likeCount":null,"commentCount":"<null>","perm":null})j",
         "", "", "", "", false, false, "0", "0", std::nullopt},
        {R"j({"name":"<null>","content":"<null>","love":"(null)","likeCount":"(null)","perm":""})j",
         "", "", "", "", false, false, "0", "0", std::nullopt},
        {R"j({"content":null,"love":"0","likeCount":"5"})j", "", "", "", "", false, false, "5", "0", std::nullopt},
        {R"j({"content":12,"love":true,"likeCount":1,"perm":"-1"})j", "", "", "", "12", true, true, "1", "0", -1},
        {R"j({"content":"赞过","love":1})j", "", "", "", "赞过", true, true, "0", "0", std::nullopt},
        {R"j({"uid":"","userId":1001,"name":"李明","content":"缓存"})j", "", "1001", "李明", "缓存", false, false, "0", "0",
         std::nullopt},
        {R"j({"type":"class_album","title":"春游","content":"照片"})j", "", "", "", "<li>春游</li><li>照片</li>",
         false, false, "0", "0", std::nullopt},
        {R"j({"type":"class_album","title":"<null>","content":"照片"})j", "", "", "", "<li>照片</li>", false, false,
         "0", "0", std::nullopt},
        {R"j({"type":"class_album","title":null,"content":"(null)"})j", "", "", "", "", false, false, "0", "0",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Post post = Post::fromJson(Json::parse(c.body));
        EXPECT_EQ(post.id, c.id);
        EXPECT_EQ(post.author.uid, c.uid);
        EXPECT_EQ(post.author.name, c.name);
        EXPECT_EQ(post.bodyText(), c.body_text);
        EXPECT_EQ(post.loved, c.loved);
        EXPECT_EQ(post.praised(), c.praised);
        EXPECT_EQ(post.likeCount, c.likeCount);
        EXPECT_EQ(post.commentCount, c.commentCount);
        EXPECT_EQ(post.perm, c.perm);
        // The record is kept as it came, placeholders and number types included; only the typed
        // fields are cleaned. Comparing the dumps shows a number that was turned into text.
        EXPECT_EQ(post.raw.dump(), Json::parse(c.body).dump());
    }
}

TEST(PostTest, NoObjectIsNoPost) {
    // Null, an array, a text and a number: none may throw or fill a field.
    for (const char* body : {"null", "[]", R"j("帖子")j", "12"}) {
        SCOPED_TRACE(body);
        const Post post = Post::fromJson(Json::parse(body));
        EXPECT_TRUE(post.id.empty());
        EXPECT_TRUE(post.author.uid.empty());
        EXPECT_TRUE(post.bodyText().empty());
        EXPECT_FALSE(post.praised());
        EXPECT_FALSE(post.perm);
        EXPECT_TRUE(post.pictures.empty() && post.voices.empty() && post.files.empty());
        // Even a value that is no object is kept, so it can be written out again unchanged.
        EXPECT_EQ(post.raw.dump(), Json::parse(body).dump());
    }
}

// A change of some fields leaves the typed post and the JSON it keeps in agreement: what the
// lists draw (the counts, the heart, the praisers) is the JSON that is cached and forwarded.
TEST(PostTest, ChangedFieldsAreReadAgainIntoTheTypedPostAndKeptInItsJson) {
    // The record before, the fields laid over it and the JSON expected after, followed by the
    // typed values that must agree with that JSON.
    struct Case {
        const char* before;
        const char* fields;
        const char* after;
        const char* likeCount;
        const char* commentCount;
        bool loved;
        std::size_t praisers;
    };
    const Case cases[] = {
        // A praise: count, heart and praisers move together; the other keys stay as they came.
        {R"j({"id":9,"content":"春游","likeCount":"2","love":"0","likeUsers":[{"uid":"7","name":"李"}],"extra":[1]})j",
         R"j({"likeCount":"3","love":"1","likeUsers":[{"uid":"5","name":"王"},{"uid":"7","name":"李"}]})j",
         R"j({"id":9,"content":"春游","likeCount":"3","love":"1","likeUsers":[{"uid":"5","name":"王"},{"uid":"7","name":"李"}],"extra":[1]})j",
         "3", "0", true, 2},
        // A count the service gives as "<null>" is no count, in both.
        {R"j({"id":9,"commentCount":"4"})j", R"j({"commentCount":"<null>"})j", R"j({"id":9,"commentCount":"<null>"})j",
         "0", "0", false, 0},
        // A key the record lacked is added.
        {R"j({"id":9})j", R"j({"commentCount":"1","comments":[]})j", R"j({"id":9,"commentCount":"1","comments":[]})j",
         "0", "1", false, 0},
        // A record that was no object becomes one holding the fields.
        {"null", R"j({"id":"3","love":1})j", R"j({"id":"3","love":1})j", "0", "0", true, 0},
        // Fields that are no object change nothing.
        {R"j({"id":9,"likeCount":"2"})j", "[1]", R"j({"id":9,"likeCount":"2"})j", "2", "0", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.fields);
        const Post before = Post::fromJson(Json::parse(c.before));
        // Fields replace whole values at the top level. In the first row the old list of one
        // praiser and the new list of two end as two, not three, so a caller must pass the
        // complete list.
        const Post after = before.withFields(Json::parse(c.fields));
        EXPECT_EQ(after.raw, Json::parse(c.after));
        EXPECT_EQ(after.likeCount, c.likeCount);
        EXPECT_EQ(after.commentCount, c.commentCount);
        EXPECT_EQ(after.loved, c.loved);
        EXPECT_EQ(after.praisers.size(), c.praisers);
        // The identifier is read from the merged JSON and not carried over: the row that starts
        // from null ends with "3".
        EXPECT_EQ(after.id, Post::fromJson(after.raw).id);
        // The post it was made from is as it was.
        EXPECT_EQ(before.raw, Json::parse(c.before));
    }
}

TEST(PostTest, AttachmentsAreSplitByKindInListOrderAndOthersAreSkipped) {
    // Only the types image and audio are told apart. Any other object, even one without a type
    // such as 5, is a file, while the text and the null are dropped.
    const Post post = Post::fromJson(Json::parse(R"j({"attachments":[
        {"id":1,"type":"image"},{"id":2,"type":"audio","duration":"5"},"stray",{"id":3,"type":"doc","name":"a"},
        {"id":4,"type":"image"},null,{"id":5},{"id":6,"type":"audio"}]})j"));
    // Joins the identifiers in order, so one comparison covers which attachments are in the list,
    // their order and their number.
    auto ids = [](const std::vector<Attachment>& list) {
        std::string joined;
        for (const auto& attachment : list) joined += attachment.id + ",";
        return joined;
    };
    EXPECT_EQ(ids(post.pictures), "1,4,");
    EXPECT_EQ(ids(post.voices), "2,6,");
    EXPECT_EQ(ids(post.files), "3,5,");
    // The duration arrived as the text "5" and is read as a number.
    EXPECT_EQ(post.voices[0].secondsNumber(), 5);
    // A placeholder in place of the list gives no attachments instead of an error.
    EXPECT_TRUE(Post::fromJson(Json::parse(R"j({"attachments":"<null>"})j")).files.empty());
}

// What a post row draws besides its text: the badge of a "decoration" post, the forwarded
// box (a forward's, or any post's that carries one naming its writer or its reason), an
// activity by its id with its cover as the picture viewer takes it, the links and the
// comments shown under the post, each read from the post as the service gave it.
TEST(PostTest, TheBlocksARowDrawsAreReadFromThePost) {
    // Each row carries its own check, since the blocks have little in common. The check gets the
    // post too, because comment previews are asked of the post and not of its blocks.
    struct Case {
        const char* body;
        std::function<void(const Post&, const PostBlocks&)> check;
    };
    // The rows pair a block with the nearest record that must not give it. A badge needs both the
    // decoration type and a picture. A post of type share has a share block even with nothing in
    // it, but one that is not shown; other types need a writer or a reason, so a title alone gives
    // none.
    const Case cases[] = {
        {R"j({"type":"decoration","decoration":{"img":"reading.png","name":"阅读之星","description":null}})j",
         [](const Post&, const PostBlocks& b) {
             // ASSERT leaves only this check, not the whole test, so the lines after it can read
             // the optional and the remaining rows still run.
             ASSERT_TRUE(b.badge);
             EXPECT_EQ(b.badge->picture, "reading.png");
             EXPECT_EQ(b.badge->name, "阅读之星");
             EXPECT_EQ(b.badge->description, "");
         }},
        {R"j({"type":"essay","decoration":{"img":"reading.png"}})j",
         [](const Post&, const PostBlocks& b) { EXPECT_FALSE(b.badge) << "not a badge post"; }},
        {R"j({"type":"decoration","decoration":{"img":"<null>","name":"阅读之星"}})j",
         [](const Post&, const PostBlocks& b) { EXPECT_FALSE(b.badge) << "no picture"; }},
        {R"j({"type":"share"})j",
         [](const Post&, const PostBlocks& b) {
             ASSERT_TRUE(b.share);
             EXPECT_FALSE(b.share->shown);
         }},
        {R"j({"type":"essay","share":{"name":"赵小红","content":"手工","sharemore":""}})j",
         [](const Post&, const PostBlocks& b) {
             ASSERT_TRUE(b.share);
             EXPECT_TRUE(b.share->shown);
             EXPECT_FALSE(b.share->reasonOnly);
             EXPECT_EQ(b.share->authorName, "赵小红");
             EXPECT_EQ(b.share->content, "手工");
             // The empty sharemore text still marks the forwarded content as cut.
             EXPECT_TRUE(b.share->cut);
         }},
        {R"j({"type":"essay","share":{"title":"t"}})j",
         [](const Post&, const PostBlocks& b) { EXPECT_FALSE(b.share) << "names neither writer nor reason"; }},
        {R"j({"type":"share","share":{"name":"李明","none":"原动态已删除","content":null}})j",
         [](const Post&, const PostBlocks& b) {
             ASSERT_TRUE(b.share);
             // The text under "none" becomes the reason and takes the place of the content,
             // although the forward also names its writer.
             EXPECT_TRUE(b.share->reasonOnly);
             EXPECT_EQ(b.share->reason, "原动态已删除");
         }},
        {R"j({"activity":{"id":7,"title":"读书节","coverId":"c9","location":"(null)"}})j",
         [](const Post&, const PostBlocks& b) {
             ASSERT_TRUE(b.activity);
             EXPECT_EQ(b.activity->id, "7");
             EXPECT_FALSE(b.activity->location);
             // The picture viewer expects an attachment record, so one is built from the cover
             // identifier alone: c9 fills both id and resModuleId, and isCover marks it.
             EXPECT_EQ(b.activity->coverPicture().raw, Json::parse(R"j({"id":"c9","resModuleId":"c9","isCover":"1"})j"));
         }},
        {R"j({"activity":{"id":null,"title":"读书节"}})j",
         [](const Post&, const PostBlocks& b) {
             // An activity without an identifier still gives a block, so code that draws it must
             // test for the empty id. Without a cover identifier the picture holds a null record.
             ASSERT_TRUE(b.activity);
             EXPECT_EQ(b.activity->id, "") << "drawn by no row";
             EXPECT_TRUE(b.activity->coverPicture().raw.is_null());
         }},
        {R"j({"links":[{"url":"http://a.invalid/","text":"甲"},5,{"url":null,"text":"乙"}]})j",
         [](const Post& p, const PostBlocks& b) {
             // Unlike a stray attachment, a stray link keeps its place as an entry with empty
             // fields. The number 5 is therefore the second of three, and the positions match the
             // list in the record.
             ASSERT_EQ(b.links.size(), 3u);
             EXPECT_EQ(b.links[0].url, "http://a.invalid/");
             EXPECT_EQ(b.links[1].text, "");
             EXPECT_EQ(b.links[2].url, "");
             EXPECT_EQ(PostLink::of(p).size(), 3u);
         }},
        {R"j({"comments":[{"name":"一","content":"NaN"},{"name":"二","content":"b","attachmentList":[{"id":1}]},
                          {"name":"三","content":4,"attachmentList":[]},"stray"]})j",
         [](const Post& p, const PostBlocks&) {
             const auto previews = p.commentPreviews();
             // The stray text counts here as well, as a fourth preview without a name.
             ASSERT_EQ(previews.size(), 4u);
             EXPECT_EQ(previews[0].text, "") << "a placeholder is no text";
             // An attachment list with an entry marks the comment as a voice comment; the empty
             // list of the third comment does not.
             EXPECT_TRUE(previews[1].voice);
             EXPECT_EQ(previews[2].text, "4");
             EXPECT_FALSE(previews[2].voice);
             EXPECT_EQ(previews[3].name, "");
         }},
    };
    for (const auto& c : cases) {
        // The checks sit in lambdas far from this loop, so the record is added to each failure
        // message to show which row it belongs to.
        SCOPED_TRACE(c.body);
        const Post post = Post::fromJson(Json::parse(c.body));
        c.check(post, PostBlocks::of(post));
    }
}

// The record, the user and role looking at it, and the two answers expected: whether the post is
// that user's own and which visibility text it carries.
struct OwnCase {
    const char* body;
    const char* userId;
    const char* role;
    bool own;
    const char* visibility;
};

TEST(PostTest, OwnPostsAndTheirVisibilityKey) {
    // Identifiers are compared as numbers, so "012" belongs to user "12". A missing identifier is
    // not zero: "<null>" does not match user "0", and an empty user owns nothing. The text depends
    // on the role as well as the permission: 0 gives 我的关系可见 for a teacher and 班级可见 for a student.
    // Permissions outside the known values, here -1 and 5, and missing ones give an empty text.
    const OwnCase cases[] = {
        {R"j({"uid":12,"perm":0})j", "12", "teacher", true, "我的关系可见"},
        {R"j({"uid":"12","perm":"0"})j", "12", "student", true, "班级可见"},
        {R"j({"uid":"012","perm":4})j", "12", "parent", true, "学生家长可见"},
        {R"j({"uid":"13","perm":3})j", "12", "teacher", false, "我的学生可见"},
        {R"j({"uid":"12","perm":-1})j", "12", "student", true, ""},
        {R"j({"uid":"12","perm":5})j", "12", "teacher", true, ""},
        {R"j({"uid":"12","perm":null})j", "12", "teacher", true, ""},
        {R"j({"uid":"<null>","perm":"1"})j", "0", "teacher", false, "我的好友可见"},
        {R"j({"uid":"12"})j", "", "teacher", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Post post = Post::fromJson(Json::parse(c.body));
        EXPECT_EQ(post.isOwnBy(c.userId), c.own);
        // Ownership and visibility are independent: the post of user 13 is not the reader's own
        // but still has its text. A caller that wants the text on own posts only must test both.
        EXPECT_EQ(post.visibilityKey(c.role), c.visibility);
    }
}

}  // namespace
