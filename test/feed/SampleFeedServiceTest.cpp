#include "support/ServiceFixture.h"
#include "support/RawChangingRequests.h"

#include "core/MVTPublicMethod.h"

#include "platform/HttpEngine.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Values.h"
#include "platform/ui/Image.h"

#include <algorithm>

using namespace platform;

namespace {

// The sample service's class circle, asked the way the app asks it.
class SampleFeedServiceTest : public testing_support::ServiceTest {
protected:
    // The service is asked directly, as no screen of the app would.
    testing_support::RawChangingRequests raw;
    Json get(const std::string& path, const Json& parameters = nullptr) {
        auto request = MVTPublicMethod::requestWithMethod("GET", serviceUrl(path), parameters);
        HttpResponse response = HttpEngine::shared().fetch(*request);
        EXPECT_TRUE(response.ok()) << path;
        return Json::parse(response.body, nullptr, false);
    }
    Json post(const std::string& path, const Json& parameters) {
        auto request = MVTPublicMethod::requestWithMethod("POST", serviceUrl(path), parameters);
        return Json::parse(HttpEngine::shared().fetch(*request).body, nullptr, false);
    }
    static std::vector<long long> ids(const Json& list) {
        std::vector<long long> result;
        for (const auto& entry : list)
            if (entry.contains("id")) result.push_back(integerValue(entry["id"]));
        return result;
    }
    Json find(const Json& list, long long id) {
        for (const auto& entry : list)
            if (integerValue(valueFor(entry, "id")) == id) return entry;
        return nullptr;
    }
};

TEST_F(SampleFeedServiceTest, PagesAreNewestFirstAndOnlyOfTheUsersClasses) {
    Json first = get("feed/1001/list/1", {{"limit", "15"}});
    ASSERT_EQ(first.size(), 15u);
    const auto order = ids(first);
    EXPECT_EQ(order.front(), 42);
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
    Json next = get("feed/1001/list/1", {{"limit", "15"}, {"maxIdNotIncludeSelf", std::to_string(ids(first).back())}});
    EXPECT_LT(ids(next).front(), ids(first).back());

    // A pupil of class 11 does not see class 12's posts; the whole school's he does.
    Json pupil = get("feed/2001/list/1", {{"limit", "50"}});
    for (const auto& entry : pupil) EXPECT_NE(entry.value("content", ""), "二班今天的值日生是我[em:8:]");
    EXPECT_FALSE(find(pupil, 18).is_null());
    EXPECT_TRUE(get("feed/77/list/1", {{"limit", "15"}}).empty());

    // Own posts carry their visibility; others' do not.
    Json mine = get("feed/1001/list/1", {{"limit", "50"}, {"filter", "user:me"}});
    ASSERT_FALSE(mine.empty());
    for (const auto& entry : mine) EXPECT_EQ(textOf(entry, "uid"), "1001");
    EXPECT_TRUE(find(mine, 1).contains("perm"));
    EXPECT_FALSE(find(pupil, 1).contains("perm"));
    for (const auto& entry : get("feed/1001/list/1", {{"limit", "50"}, {"filter", "type:vote"}}))
        EXPECT_EQ(entry["type"], "vote");
    // The school circle is every class circle post of the school, other classes' included,
    // and no post of a personal space; each names its class, posts for the whole school none.
    Json school = get("feed/2001/list/1", {{"limit", "50"}, {"filter", "square:school"}});
    EXPECT_GT(school.size(), pupil.size());
    EXPECT_EQ(textOf(find(school, 36), "classId"), "12");
    EXPECT_EQ(textOf(find(school, 37), "classId"), "11");
    ASSERT_TRUE(find(school, 22).is_object());
    EXPECT_FALSE(find(school, 22).contains("classId"));
    EXPECT_FALSE(find(pupil, 37).contains("classId"));
    // Personal space posts are numbered from 501, class album photos from 901.
    for (const auto& entry : school) EXPECT_LT(integerValue(valueFor(entry, "id")), 501) << entry.dump();
}

TEST_F(SampleFeedServiceTest, PraiseTogglesAndTheRefreshReportsTheChange) {
    Json praised = get("user/1001/feed/2/praise");
    EXPECT_EQ(praised["success"], 1);
    EXPECT_EQ(praised["love"], 1);
    EXPECT_EQ(praised["count"], 1);
    Json refresh = get("feed/1001/list/1", {{"limit", "15"}, {"minIdNotIncludeSelf", "42"}, {"dateline", "0"}});
    ASSERT_EQ(refresh.size(), 1u);
    EXPECT_FALSE(refresh[0].contains("id"));
    EXPECT_EQ(refresh[0]["totalCount"], "0");
    EXPECT_FALSE(textOf(refresh[0], "updateTime").empty());
    Json change = find(refresh[0]["updateData"], 2);
    EXPECT_EQ(change["likeUsers"], "王老师");
    EXPECT_EQ(change["love"], 1);

    Json withdrawn = get("user/1001/feed/2/praise");
    EXPECT_EQ(withdrawn["love"], 0);
    EXPECT_EQ(withdrawn["count"], 0);
    EXPECT_EQ(get("user/1001/feed/999/praise")["message"], "该内容已被删除");

    Json newer = get("feed/1001/list/1", {{"limit", "15"}, {"minIdNotIncludeSelf", "37"}, {"dateline", "0"}});
    EXPECT_EQ(ids(newer), (std::vector<long long>{42, 41, 40, 39, 38}));
    EXPECT_EQ(newer[0]["totalCount"], "5");
}

TEST_F(SampleFeedServiceTest, VotesCountOnceAndKeepToTheirLimit) {
    EXPECT_EQ(post("user/1001/save/vote/502/answer", {{"answerIds", "5021"}})["success"], 0);
    EXPECT_EQ(post("user/1001/save/vote/502/answer", {{"answerIds", "5021,9"}})["success"], 0);
    Json answered = post("user/1001/save/vote/502/answer", {{"answerIds", "5021,5023"}});
    ASSERT_EQ(answered["success"], 1);
    EXPECT_EQ(answered["vote"]["showResult"], 1);
    EXPECT_EQ(answered["vote"]["count"], 1);
    EXPECT_EQ(answered["vote"]["answerList"][0]["count"], 1);
    EXPECT_EQ(post("user/1001/save/vote/502/answer", {{"answerIds", "5022,5024"}})["message"], "您已经投过票了");
    EXPECT_EQ(get("user/1001/refresh/502/vote")["vote"]["count"], 1);
    EXPECT_EQ(get("user/2001/refresh/501/vote")["vote"]["showResult"], 0);
}

TEST_F(SampleFeedServiceTest, CommentsAndPublishedPostsJoinTheFeed) {
    auto client = MVTPublicMethod::clientWithUrl(serviceUrl(""));
    auto send = [&](const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        auto request = client->multipartFormRequestWithMethod("POST", serviceUrl(path), nullptr, [&](HttpMultipartForm& form) {
            for (const auto& [name, value] : fields) form.appendPart(name, value);
        });
        return HttpEngine::shared().fetch(request).body;
    };
    Json reply = Json::parse(send("user/2001/1/feedcomment", {{"msg", "老师好[em:2:]"}}));
    ASSERT_EQ(reply["success"], 1);
    const Json comment = reply["comment"];
    for (const char* key : {"id", "uid", "name", "role", "content", "attachmentList", "createDate"})
        EXPECT_TRUE(comment.contains(key)) << key;
    EXPECT_EQ(comment["name"], "李明");
    EXPECT_EQ(comment["content"], "老师好[em:2:]");
    Json first = find(get("feed/2001/list/1", {{"limit", "50"}}), 1);
    EXPECT_EQ(first["commentCount"], 3);
    EXPECT_EQ(first["comments"][0]["id"], comment["id"]);

    const std::string id = send("postMessage/essay/2001/publish", {{"content", "新的动态"}, {"permission", "0"}});
    EXPECT_EQ(id, "43");
    Json list = get("feed/2001/list/1", {{"limit", "1"}});
    EXPECT_EQ(list[0]["content"], "新的动态");
    EXPECT_EQ(list[0]["perm"], "0");
    Json counts = get("user/1001/new/count", {{"feedId", "40"}});
    EXPECT_EQ(counts["newFeed"], 3);
    // The teacher's three new reactions, and the pupil's comment on his post.
    EXPECT_EQ(counts["count"], 4);
    Json pupil = get("user/2001/new/count", {{"feedId", "43"}});
    EXPECT_EQ(pupil["count"], 1);
    EXPECT_EQ(pupil["users"], Json::array({"1001"}));
}

TEST_F(SampleFeedServiceTest, PicturesComeFromTheSampleFolderByPlainNamesOnly) {
    for (const std::string path : {"resource/view/img_thumb/881001?size=m&token=x", "vfs/feed/transpic/881002.middle.png",
                                   "account/1001/avatar?default=false", "static/images/honor/reading.png",
                                   // a parent who writes posts, and a pupil of the homework statistics
                                   "account/3001/avatar?default=false", "account/2101/avatar?default=false"}) {
        HttpResponse response = HttpEngine::shared().fetch(UrlRequest(baseUrl() + path));
        EXPECT_TRUE(response.ok()) << path;
        EXPECT_TRUE(Image::isPicture(response.body)) << path;
    }
    for (const std::string path : {"resource/view/img_thumb/..%2Ffeed.json", "static/images/honor/..%2F..%2Ffeed.json",
                                   "account/nobody/avatar"})
        EXPECT_FALSE(HttpEngine::shared().fetch(UrlRequest(baseUrl() + path)).ok()) << path;
}

// Each user's reactions are to his own posts, from others: the teacher's sample history, a
// pupil's praise from his teacher and classmates, and whatever anyone does meanwhile, which
// the poll then counts for the author.
TEST_F(SampleFeedServiceTest, ReactionsAndPraiseAreThoseOfTheUserWhoAsks) {
    struct Asker {
        const char* id;
        const char* name;
        std::size_t atLeast;  // reactions on the first page
    };
    for (const Asker& asker : {Asker{"1001", "王老师", 10}, Asker{"2001", "李明", 5}, Asker{"3001", "李明家长", 2},
                               Asker{"2002", "张新", 0}}) {
        SCOPED_TRACE(asker.id);
        const Json reactions = get(std::string(asker.id) + "/relative/1/list");
        ASSERT_TRUE(reactions.is_array());
        EXPECT_GE(reactions.size(), asker.atLeast);
        for (const auto& reaction : reactions) {
            EXPECT_NE(textOf(reaction, "uid"), asker.id) << reaction.dump();
            // Comments and praise are of the user's own posts (a mention may be anywhere).
            const std::string type = textOf(reaction, "type");
            if (type == "comment" || type == "like") {
                EXPECT_EQ(textOf(reaction, "fname"), asker.name) << reaction.dump();
            }
        }
        for (const auto& praise : get(std::string("praise/") + asker.id + "/user/1"))
            EXPECT_NE(textOf(praise, "uid"), asker.id) << praise.dump();
        for (const std::string list : {"relative/", "comment/"})
            for (const auto& item : get(list + asker.id + "/message/1")) EXPECT_NE(textOf(item, "uid"), asker.id);
    }
    // The pupil's praise of his posts: 张老师's, on five of them.
    const Json pupilPraise = get("praise/2001/user/1");
    EXPECT_EQ(pupilPraise.size(), 5u);
    for (const auto& praise : pupilPraise) EXPECT_EQ(textOf(praise, "name"), "张老师");

    // The teacher praises the pupil's post and the pupil comments on the teacher's: the poll
    // counts each for the author (the lists read above cleared the counts), and each heads
    // the author's list.
    ASSERT_EQ(get("user/1001/feed/2/praise")["love"], 1);
    const Json pupilCount = get("user/2001/new/count", {{"feedId", "42"}});
    EXPECT_EQ(pupilCount["count"], 1);
    EXPECT_EQ(pupilCount["users"], Json::array({"1001"}));
    const Json pupil = get("2001/relative/1/list");
    ASSERT_FALSE(pupil.empty());
    EXPECT_EQ(textOf(pupil[0], "type"), "like");
    EXPECT_EQ(textOf(pupil[0], "uid"), "1001");
    EXPECT_EQ(textOf(pupil[0], "feedId"), "2");
    EXPECT_EQ(textOf(get("praise/2001/user/1")[0], "uid"), "1001");

    auto client = MVTPublicMethod::clientWithUrl(serviceUrl(""));
    auto request = client->multipartFormRequestWithMethod("POST", serviceUrl("user/2001/7/feedcomment"), nullptr,
                                                          [](HttpMultipartForm& form) { form.appendPart("msg", "明白了"); });
    ASSERT_EQ(Json::parse(HttpEngine::shared().fetch(request).body)["success"], 1);
    const Json teacherCount = get("user/1001/new/count", {{"feedId", "42"}});
    EXPECT_EQ(teacherCount["count"], 1);
    const Json users = teacherCount["users"];
    EXPECT_NE(std::find(users.begin(), users.end(), Json("2001")), users.end()) << users.dump();
    const Json teacher = get("1001/relative/1/list");
    ASSERT_FALSE(teacher.empty());
    EXPECT_EQ(textOf(teacher[0], "type"), "comment");
    EXPECT_EQ(textOf(teacher[0], "uid"), "2001");
    EXPECT_EQ(textOf(teacher[0], "comment"), "明白了");
    EXPECT_EQ(textOf(teacher[0], "feedId"), "7");
    // Only the comments kind, asked for by name, the new one first.
    const Json comments = get("1001/relative/1/list", {{"type", "comment"}});
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(textOf(comments[0], "comment"), "明白了");
    for (const auto& reaction : comments) EXPECT_EQ(textOf(reaction, "type"), "comment");
}

// A voice post is kept with its voice once: one audio attachment, whose bytes come back.
TEST_F(SampleFeedServiceTest, APublishedVoiceIsKeptOnce) {
    auto client = MVTPublicMethod::clientWithUrl(serviceUrl(""));
    const std::string voice = "#!AMR\n" + std::string(64, '\x3c');
    auto request = client->multipartFormRequestWithMethod(
        "POST", serviceUrl("postMessage/essay/2001/publish"), nullptr, [&](HttpMultipartForm& form) {
            form.appendPart("content", "听我读课文");
            form.appendPart("permission", "0");
            form.appendPart("duration", "3");
            form.appendPart("bg", "2");
            form.appendPart("amr", "voice.amr", "audio/amr", voice);
        });
    const std::string id = HttpEngine::shared().fetch(request).body;
    ASSERT_NE(id, "0");
    const Json post = find(get("feed/2001/list/1", {{"limit", "1"}}), integerValue(Json(id)));
    ASSERT_TRUE(post.is_object());
    Json voices = Json::array();
    for (const auto& attachment : post["attachments"])
        if (textOf(attachment, "type") == "audio") voices.push_back(attachment);
    ASSERT_EQ(voices.size(), 1u) << post["attachments"].dump();
    EXPECT_EQ(integerValue(voices[0]["duration"]), 3);
    EXPECT_EQ(textOf(voices[0], "bg"), "2");
    HttpResponse bytes =
        HttpEngine::shared().fetch(UrlRequest(baseUrl() + "resource/" + textOf(voices[0], "resModuleId") + "/download"));
    EXPECT_EQ(bytes.body, voice);
}

// The classes a teacher makes class albums in, as the album chooser asks for them.
TEST_F(SampleFeedServiceTest, ATeacherIsToldTheClassesHeMakesAlbumsIn) {
    const Json classes = get("teacher/1001/manager/classes");
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(textOf(classes[0], "id"), "11");
    EXPECT_EQ(textOf(classes[0], "name"), "三年级一班");
    EXPECT_EQ(textOf(classes[1], "name"), "三年级二班");
    for (const char* other : {"2001", "3001", "1101", "9999"}) EXPECT_EQ(get(std::string("teacher/") + other + "/manager/classes"), Json::array()) << other;
}

}  // namespace
