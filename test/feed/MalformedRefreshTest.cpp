// Refresh replies with no value where a value belongs (an "id", a count or a time that is
// null, "<null>" or "(null)"), given to both post lists, the class circle with its cache
// and the school circle: no listed or cached post is lost or overwritten with "<null>",
// nothing without a value is shown or sent back, and what a reply does give still arrives.

#include "FeedFixture.h"

#include "feed/MVTSquareViewController.h"

#include "platform/UserDefaults.h"

#include <deque>
#include <mutex>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

class MalformedRefreshTest : public testing_support::FeedTest {
protected:
    void SetUp() override {
        FeedTest::SetUp();
        // Each list gets the replies queued for it, then empty lists.
        service().route("GET", "services/norvo/feed/%@/list/1", [this](const RecordedRequest& request) {
            std::lock_guard guard(mutex_);
            auto& queue = request.queryValue("filter").value_or("") == "square:school" ? square_ : home_;
            if (queue.empty()) return Reply::json(Json::array());
            Reply reply = Reply::json(queue.front());
            queue.pop_front();
            return reply;
        });
    }
    void queue(bool square, const Json& reply) {
        std::lock_guard guard(mutex_);
        (square ? square_ : home_).push_back(reply);
    }
    // Two posts with counts, praisers and comment previews, as both lists hold them.
    static Json listedPosts() {
        Json list = posts(20, 2);
        for (auto& record : list) {
            record["commentCount"] = "3";
            record["likeCount"] = "2";
            record["love"] = "1";
            record["likeUsers"] = Json::array({{{"name", "小红"}, {"uid", "2002"}}});
            record["comments"] = Json::array({{{"id", 7}, {"name", "小红"}, {"content", "写得好"}}});
        }
        return list;
    }
    const PostList& listOf(bool square) const {
        return square ? home->squareViewController()->squareArray() : home->dataArray();
    }
    std::vector<RecordedRequest> listRequests(bool square) {
        std::vector<RecordedRequest> found;
        for (auto& r : service().requests())
            if (r.path == listPath() && (r.queryValue("filter").value_or("") == "square:school") == square)
                found.push_back(r);
        return found;
    }
    // A pull of the list, as the home's reload button or a page switch starts it.
    void refresh(bool square) {
        const size_t before = listRequests(square).size();
        if (square) home->squareViewController()->getNewData();
        else home->getNewData();
        ASSERT_TRUE(pumpUntil([&] { return listRequests(square).size() == before + 1; }));
        settle();
    }
    // The table of malformed refreshes, one after the other, on the school circle or the
    // class circle.
    void refreshEach(bool square);

    std::mutex mutex_;
    std::deque<Json> home_;
    std::deque<Json> square_;
};

bool hasNoValueText(const std::string& text) {
    return text.find("<null>") != std::string::npos || text.find("(null)") != std::string::npos;
}


void MalformedRefreshTest::refreshEach(bool square) {
    const Json counts = {{"id", 20},           {"commentCount", nullptr}, {"likeCount", "<null>"},
                         {"love", "(null)"},   {"likeUsers", nullptr},    {"comments", nullptr}};
    Json newWithoutTotal = post(21, "新的一条");
    newWithoutTotal["totalCount"] = "<null>";
    newWithoutTotal["updateTime"] = nullptr;
    Json sentAgain = listedPosts()[0];
    for (const char* key : {"commentCount", "likeCount", "love", "likeUsers", "comments"}) sentAgain[key] = nullptr;
    sentAgain["content"] = "post 20";
    // Lists of rows of ids and nulls are no comments, praisers or attachments.
    const Json blankComments = Json::array({{{"id", 901}, {"uid", nullptr}, {"name", "<null>"}, {"content", nullptr}}});
    const Json blankPraisers = Json::array({{{"uid", nullptr}, {"name", nullptr}}, {{"uid", "<null>"}}});
    const Json blankAttachments = Json::array({{{"id", 71}, {"name", nullptr}, {"resPath", nullptr}}, {{"id", 72}}});
    Json sentWithBlankLists = listedPosts()[0];
    sentWithBlankLists["comments"] = blankComments;
    sentWithBlankLists["likeUsers"] = blankPraisers;
    sentWithBlankLists["attachments"] = blankAttachments;
    const Json idsAndNulls{{"id", 20},         {"uid", 1001},           {"classId", "11"},
                           {"content", nullptr}, {"dateline", "<null>"}, {"comments", blankComments},
                           {"likeUsers", blankPraisers}, {"attachments", blankAttachments}};
    struct Case {
        const char* name;
        Json reply;
        // Ids the list shows afterwards, newest first.
        std::vector<long long> listed;
    };
    const Case cases[] = {
        {"null id, many new", Json::array({{{"id", nullptr}, {"totalCount", 16}, {"updateTime", "1767600300"}}}), {20, 19}},
        {"<null> id, many new", Json::array({{{"id", "<null>"}, {"totalCount", "16"}}}), {20, 19}},
        {"(null) id, null time", Json::array({{{"id", "(null)"}, {"totalCount", 40}, {"updateTime", nullptr}}}), {20, 19}},
        {"updates with null counts",
         Json::array({{{"id", nullptr}, {"updateTime", "<null>"}, {"updateData", Json::array({counts})}}}),
         {20, 19}},
        {"null counts and total, then a post without id",
         Json::array({{{"totalCount", nullptr}, {"updateData", Json::array({counts})}}, {{"id", nullptr}, {"content", "x"}}}),
         {20, 19}},
        // A row that names a post and keeps only the refresh's accounts is no post: with a
        // total of 16 it would otherwise replace every listed and cached post.
        {"an id and a total of 16, every other key null",
         Json::array({{{"id", "9001"}, {"totalCount", 16}, {"updateTime", nullptr}, {"uid", nullptr}, {"name", nullptr},
                       {"content", nullptr}, {"dateline", nullptr}, {"type", nullptr}, {"attachments", nullptr}}}),
         {20, 19}},
        {"rows that keep only their ids",
         Json::array({{{"id", 9002}, {"uid", 1001}, {"classId", "11"}, {"totalCount", "20"}}, {{"id", 9003}, {"uid", 1002}}}),
         {20, 19}},
        {"a new post whose total is <null>", Json::array({newWithoutTotal, {{"id", "<null>"}}}), {21, 20, 19}},
        {"a listed post sent again without counts", Json::array({sentAgain}), {21, 20, 19}},
        {"a listed post sent again with lists of ids and nulls", Json::array({sentWithBlankLists}), {21, 20, 19}},
        {"a post of ids and nulls", Json::array({idsAndNulls}), {21, 20, 19}},
    };
    {
        if (square) queue(true, listedPosts());
        else MVTtirraDataBase::insertDynamicWithArr(listedPosts(), "1001");
        show();
        settle();
        ASSERT_NE(home->squareViewController(), nullptr);
        ASSERT_EQ(listOf(square).size(), 2u);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            queue(square, c.reply);
            refresh(square);
            if (HasFatalFailure()) return;

            std::vector<long long> ids;
            for (const auto& record : listOf(square)) ids.push_back(integerValue(valueFor(record.raw, "id")));
            EXPECT_EQ(ids, c.listed);
            // The listed posts keep every value the replies gave none for.
            for (const auto& record : listOf(square)) {
                if (integerValue(valueFor(record.raw, "id")) == 21) continue;
                EXPECT_EQ(textOf(record.raw, "commentCount"), "3");
                EXPECT_EQ(textOf(record.raw, "likeCount"), "2");
                EXPECT_EQ(textOf(record.raw, "love"), "1");
                EXPECT_EQ(record.raw["likeUsers"], listedPosts()[0]["likeUsers"]);
                EXPECT_EQ(record.raw["comments"], listedPosts()[0]["comments"]);
                EXPECT_EQ(record.raw.value("attachments", Json()), listedPosts()[0].value("attachments", Json()));
            }
            if (!square) {
                const Json cached = MVTtirraDataBase::selectDynamicData("1001", 0);
                ASSERT_EQ(cached.size(), c.listed.size());
                for (const auto& record : cached) {
                    for (const char* key : {"id", "commentCount", "likeCount", "love", "likeUsers", "comments"})
                        EXPECT_FALSE(hasNoValueText(valueFor(record, key).dump())) << record.dump();
                    if (textOf(record, "id") == "21") continue;
                    EXPECT_EQ(textOf(record, "commentCount"), "3");
                    EXPECT_EQ(textOf(record, "likeCount"), "2");
                    EXPECT_EQ(record["likeUsers"], listedPosts()[0]["likeUsers"]);
                }
                const auto time = UserDefaults::standard().stringForKey("user:1001");
                EXPECT_TRUE(!time || !hasNoValueText(*time)) << *time;
            }
            for (const std::string& text : driver->visibleTexts()) EXPECT_FALSE(hasNoValueText(text)) << text;
        }
        // The next refresh asks above a real post, at a real time.
        refresh(square);
        const auto last = listRequests(square).back();
        EXPECT_EQ(last.queryValue("minIdNotIncludeSelf").value_or(""), "21");
        EXPECT_FALSE(hasNoValueText(last.queryValue("dateline").value_or("")));
    }
}

TEST_F(MalformedRefreshTest, TheClassCircleKeepsItsPostsAndCacheWhateverARefreshLacks) { refreshEach(false); }

// Changed counts whose entry names no post were not taken: the refresh time stays where it
// was, so the next refresh asks for them again, and once they come whole, the listed post
// and its cache row have them.
TEST_F(MalformedRefreshTest, CountsThatNameNoPostAreAskedForAgain) {
    const Json nameless[] = {
        Json{{"commentCount", "5"}},
        Json{{"id", nullptr}, {"commentCount", "5"}},
        Json{{"id", "<null>"}, {"commentCount", "5"}},
        Json("20"),
    };
    MVTtirraDataBase::insertDynamicWithArr(listedPosts(), "1001");
    UserDefaults::standard().setString("user:1001", "1767600000");
    show();
    settle();
    ASSERT_EQ(listOf(false).size(), 2u);
    for (const Json& entry : nameless) {
        SCOPED_TRACE(entry.dump());
        const Json whole{{"id", 19}, {"commentCount", "4"}};
        queue(false, Json::array({{{"updateTime", "1767600500"}, {"updateData", Json::array({whole, entry})}}}));
        refresh(false);
        if (HasFatalFailure()) return;
        EXPECT_EQ(UserDefaults::standard().stringForKey("user:1001"), "1767600000");
        // What named its post was still taken.
        EXPECT_EQ(textOf(MVTtirraDataBase::selectDynamicWithId("1001", "19"), "commentCount"), "4");
        EXPECT_EQ(textOf(MVTtirraDataBase::selectDynamicWithId("1001", "20"), "commentCount"), "3");
    }
    queue(false, Json::array({{{"updateTime", "1767600600"}, {"updateData", Json::array({{{"id", 20}, {"commentCount", "5"}}})}}}));
    refresh(false);
    if (HasFatalFailure()) return;
    EXPECT_EQ(listRequests(false).back().queryValue("dateline").value_or(""), "1767600000");
    EXPECT_EQ(UserDefaults::standard().stringForKey("user:1001"), "1767600600");
    EXPECT_EQ(textOf(MVTtirraDataBase::selectDynamicWithId("1001", "20"), "commentCount"), "5");
    EXPECT_EQ(textOf(listOf(false).at(0).raw, "commentCount"), "5");
}

// A new post whose attachments and comments are rows of ids and nulls shows none of them:
// no empty link box, no empty comment.
TEST_F(MalformedRefreshTest, ANewPostsListsOfIdsAndNullsShowNothing) {
    MVTtirraDataBase::insertDynamicWithArr(listedPosts(), "1001");
    show();
    settle();
    ASSERT_EQ(listOf(false).size(), 2u);
    Json fresh = post(21, "新的一条");
    fresh["comments"] = Json::array({{{"id", 901}, {"uid", nullptr}, {"name", "<null>"}, {"content", nullptr}}});
    fresh["attachments"] = Json::array({{{"id", 71}, {"name", nullptr}, {"resPath", nullptr}}, {{"id", 72}}});
    queue(false, Json::array({fresh}));
    refresh(false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(listOf(false).size(), 3u);
    const Post& shown = listOf(false).at(0);
    EXPECT_EQ(shown.content, "新的一条");
    EXPECT_TRUE(shown.commentPreviews().empty());
    EXPECT_TRUE(shown.files.empty());
    EXPECT_TRUE(shown.pictures.empty());
    EXPECT_TRUE(shown.voices.empty());
}

TEST_F(MalformedRefreshTest, TheSchoolCircleKeepsItsPostsWhateverARefreshLacks) { refreshEach(true); }

}  // namespace
