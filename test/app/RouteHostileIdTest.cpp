// Ids from the service against every builder that puts them into a request path: each
// hostile id either stops the request (no address) or lands as one escaped segment, so
// the path the service reads stays inside its route.

#include "account/AccountReads.h"
#include "account/AccountActions.h"
#include "albums/AlbumCommon.h"
#include "chat/MVTChatViewController.h"
#include "contacts/GroupShared.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Routes.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "details/MVTDetailsViewController.h"
#include "details/PostStore.h"
#include "details/PostComments.h"
#include "details/PostPages.h"
#include "details/PostPraise.h"
#include "details/PostReport.h"
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "top/MVTAppDelegate.h"
#include "support/ServiceFixture.h"

#include "platform/UrlEncoding.h"

#include <functional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// Runs one shared table of awkward ids through the code that builds request addresses, and
// compares each outcome with the segment the table expects. The first test checks the escaping
// functions by themselves, the second checks the address builders, and the third sends album
// thumbnail requests to the sample service and reads back the paths it recorded. The tests share
// the table, so a new row reaches them all. An empty expected segment stands for refusal
// throughout: no segment, an empty address, no request.
struct HostileId {
    const char* name;
    // Kept as JSON so that null, a number and an object reach pathSegment with their own types, as
    // they would in a service reply. The address builders take text, so those tests convert it
    // through textOfId first.
    json value;
    // The segment it becomes; empty: it cannot be one and nothing is sent.
    std::string segment;
};

// The table is built on the first call and handed out by reference afterwards. Expected segments
// are written in escaped form: the "%" of an id that already looks escaped becomes "%25", so
// "%2e%2e" is expected as "%252e%252e" and a single decoding gives back the literal text, not two
// dots. The object row has no usable text form and is skipped wherever ids are passed as text; the
// picture test counts on there being exactly one such row.
const std::vector<HostileId>& hostileIds() {
    static const std::vector<HostileId> ids = {
        {"parent folders", "../../x", ""},
        {"two dots", "..", ""},
        {"one dot", ".", ""},
        {"a slash", "a/b", ""},
        {"a backslash", "a\\b", ""},
        {"a query", "?x=1", "%3Fx%3D1"},
        {"escaped dots", "%2e%2e", "%252e%252e"},
        {"escaped slash", "a%2Fb", "a%252Fb"},
        {"a line break", "a\nb", ""},
        {"empty", "", ""},
        {"null", nullptr, ""},
        {"the null text", "<null>", ""},
        {"the missing text", "(null)", ""},
        {"a number", 42, "42"},
        {"an object", json::object({{"id", 1}}), ""},
        {"10 KB", std::string(10 * 1024, 'a'), ""},
        {"a plain id", "881001", "881001"},
        {"Chinese", "照片", "%E7%85%A7%E7%89%87"},
    };
    return ids;
}

// The text a screen holds for the id, as it reads it from the reply.
std::string textOfId(const json& value) { return platform::textOf(value); }

// Whether `segment` is one segment of a path once the service has decoded it once (a "?"
// it decodes is a character of the segment then, no longer the start of a query).
bool staysOneSegment(const std::string& segment) {
    // Decodes exactly once, as the service does. "%252e%252e" becomes "%2e%2e" and passes, while
    // "%2e%2e" would become ".." and fail. The checks must look at the decoded text, because an
    // escaped slash or dot is invisible in the raw segment.
    const std::string decoded = platform::percentDecode(segment);
    return !decoded.empty() && decoded != "." && decoded != ".." && decoded.find('/') == std::string::npos &&
           decoded.find('\\') == std::string::npos;
}

class RouteHostileIdTest : public testing_support::ServiceTest {};

TEST_F(RouteHostileIdTest, APathSegmentIsEscapedOrRefused) {
    // The id's name is added to each expectation, since one loop covers the whole table and a
    // failure would otherwise not tell which row caused it.
    for (const auto& id : hostileIds()) {
        const auto segment = pathSegment(id.value);
        // value_or turns a refusal into an empty string, which matches the table's empty segment.
        // A returned segment that is itself empty would look the same here, but staysOneSegment
        // below rejects empty text, so the two cases are still told apart.
        EXPECT_EQ(segment.value_or(""), id.segment) << id.name;
        if (segment) {
            EXPECT_TRUE(staysOneSegment(*segment)) << id.name;
        }
        // A screen that kept the id as text gives the same answer.
        if (!id.value.is_object()) {
            EXPECT_EQ(pathSegment(textOfId(id.value)).value_or(""), id.segment) << id.name;
        }
    }
    // The values fill the placeholders in order, and text and numbers may be mixed: "1001" and
    // 2301 give "1001/friend/2301/apply".
    EXPECT_EQ(routePath("%@/friend/%@/apply", {"1001", 2301}).value_or(""), "1001/friend/2301/apply");
    // One refused value refuses the whole path, even when the other values are good.
    EXPECT_FALSE(routePath("%@/friend/%@/apply", {"1001", "../2301"}));
    // The number of values must match the number of placeholders: one value for two places is
    // refused here, and two values for one place on the next line.
    EXPECT_FALSE(routePath("%@/friend/%@/apply", {"1001"}));
    EXPECT_FALSE(routePath("%@/apply", {"1001", "2301"}));
}

TEST_F(RouteHostileIdTest, EveryAddressBuilderKeepsTheIdInsideItsRoute) {
    // One row of the builder table: a call with the id left open, and the fixed text expected on
    // both sides of it. Where a builder takes several values, separate rows put the hostile id in
    // different positions while the others stay harmless.
    struct Builder {
        const char* name;
        std::function<std::string(const std::string&)> build;
        std::string before;  // the route up to the id
        std::string after;   // what follows the id (its start when it carries a token)
    };
    const std::string base = baseUrl();
    const std::string prefix = ServiceAddress::servicePrefix();
    // Some builders take no account or school argument, yet their expected routes contain them:
    // the class code join starts with "1001/" and the class code lookup with "1/". Both values
    // must be set before the builders run.
    MVTAccount::sharedInstance().setUserId("1001");
    MVTAccount::sharedInstance().setSchoolId("1");
    // Rows start from either the base address or the service prefix, depending on the route. The
    // resource rows pass the token "T" themselves and can expect it in full; the album and lesson
    // rows stop at "token=", because the value that follows is not fixed by the row.
    const std::vector<Builder> builders = {
        {"avatar", [](const std::string& id) { return ServiceAddress::avatarUrl(id); }, base + "account/",
         "/avatar?default=false"},
        {"avatar, service default", [](const std::string& id) { return ServiceAddress::avatarUrl(id, true); },
         base + "account/", "/avatar"},
        {"resource thumbnail", [](const std::string& id) { return ServiceAddress::resourceThumbnailUrl(id, "m", "T"); },
         base + "resource/view/img_thumb/", "?size=m&token=T"},
        {"resource download", [](const std::string& id) { return ServiceAddress::resourceDownloadUrl(id, "T"); },
         base + "resource/", "/download?token=T"},
        {"album thumbnail", [](const std::string& id) { return albums::thumbnailUrl(id, "m"); },
         base + "resource/view/img_thumb/", "?size=m&token="},
        {"album picture", [](const std::string& id) { return albums::downloadUrl(id); },
         base + "resource/", "/download?token="},
        {"lesson stream", [](const std::string& id) { return MVTLessionMovieDetailViewController::streamUrl(id); },
         base + "micro/play?id=", "&token="},
        {"lesson thumbnail",
         [](const std::string& id) { return MVTLessionMovieDetailViewController::thumbnailUrl(id); },
         base + "resource/view/img_thumb/", "?size=m&token="},
        // The service routes of the screens; the account's own id is "1001" unless the row
        // puts the hostile value there.
        {"detail praise, module name",
         [](const std::string& id) { return PostPraise::url("1001", id, "881"); },
         prefix + "user/1001/", "/881/praise"},
        {"detail praise, item id",
         [](const std::string& id) { return PostPraise::url("1001", "feed", id); },
         prefix + "user/1001/feed/", "/praise"},
        {"detail praise, account id",
         [](const std::string& id) { return PostPraise::url(id, "feed", "881"); },
         prefix + "user/", "/feed/881/praise"},
        {"detail comment, module id",
         [](const std::string& id) { return PostComments::url("1001", "notice", id); },
         prefix + "user/1001/notice/", "/comment"},
        {"detail comment, module",
         [](const std::string& id) { return PostComments::url("1001", id, "881"); },
         prefix + "user/1001/", "/881/comment"},
        {"detail comments page",
         [](const std::string& id) { return PostPages::commentsUrl("notice", id); },
         prefix + "notice/", "/comments/1"},
        {"detail comment delete",
         [](const std::string& id) { return PostComments::deleteUrl("1001", id); },
         prefix + "user/1001/comment/", "/delete"},
        {"group member operate",
         [](const std::string& id) { return groups::memberOperateUrl(id, "1001", "cancel=true&admin=false&uids=2"); },
         prefix + "forum/", "/user/1001/member/operate?cancel=true&admin=false&uids=2"},
        {"group data",
         [](const std::string& id) { return routes::groupData.url({"1001", id, "3"}); },
         prefix + "1001/forum/", "/3/data"},
        {"group setting, group type",
         [](const std::string& id) { return routes::groupSettings.url({"1001", "71", id}); },
         prefix + "1001/forum/71/", "/set/update"},
        {"group notices, forum id",
         [](const std::string& id) { return routes::groupNotices.url({"1001", id, "5"}); },
         prefix + "forum/1001/", "/5/notice/list"},
        {"group notices, field id",
         [](const std::string& id) { return routes::groupNoticeSave.url({"1001", "71", id}); },
         prefix + "forum/1001/71/", "/notice/save"},
        {"chat send", [](const std::string& id) { return routes::chatSend.url({"1001", id}); },
         prefix + "pm/1001/send/", ""},
        {"chat send, account id", [](const std::string& id) { return routes::chatSend.url({id, "2002"}); },
         prefix + "pm/", "/send/2002"},
        {"chat remove", [](const std::string& id) { return routes::chatRemove.url({"1001", id}); },
         prefix + "pm/1001/remove/", ""},
        {"chat conversation",
         [](const std::string& id) { return routes::conversation.url({"1001", id}); },
         prefix + "pm/1001/conversation/", ""},
        {"conversation remove",
         [](const std::string& id) { return routes::conversationRemove.url({"1001", id}); },
         prefix + "pm/1001/removeSession/", ""},
        {"school join",
         [](const std::string& id) { return AccountActions::joinSchoolUrl("1001", id); },
         prefix + "1001/join/school/", ""},
        {"class join",
         [](const std::string& id) { return AccountActions::joinClassUrl("1001", id); },
         prefix + "1001/join/classid/", ""},
        {"class code lookup", [](const std::string& id) { return AccountReads::classQueryUrl(id); },
         prefix + "1/classcode/", "/info"},
        {"class code join", [](const std::string& id) { return AccountActions::joinCodeUrl(id); },
         prefix + "1001/json/join/classcode/", ""},
        {"post report page",
         [](const std::string& id) {
             // The id goes in as the post's own id, while uid 2002 is expected back as targetUid
             // and the last argument, "1001", as uid. Only the path segment is hostile in this
             // row.
             return postReportAddress(Post::fromJson(nlohmann::json{{"id", id}, {"uid", "2002"}, {"type", "feed"}}), "1001");
         },
         base + "report/", "?targetUid=2002&uid=1001"},
        {"queued post publish, account id", [](const std::string& id) { return routes::publishPost.url({id}); },
         prefix + "postMessage/essay/", "/publish"},
    };
    for (const auto& builder : builders)
        for (const auto& id : hostileIds()) {
            if (id.value.is_object()) continue;
            const std::string url = builder.build(textOfId(id.value));
            const std::string where = std::string(builder.name) + ", " + id.name;
            // A refused id must give a wholly empty address, not a route with a gap where the id
            // belongs. The two calls after it check that an empty address yields neither a request
            // nor a client.
            if (id.segment.empty()) {
                EXPECT_EQ(url, "") << where;
                // No address makes no request, whatever screen asks.
                EXPECT_FALSE(MVTPublicMethod::requestWithMethod("GET", url)) << where;
                EXPECT_FALSE(MVTPublicMethod::clientWithUrl(url)) << where;
                continue;
            }
            // Compares only the start of the address, as long as the three expected pieces
            // together, so a token value after them does not matter. For the id "?x=1" the avatar
            // row expects "account/%3Fx%3D1/avatar?default=false" after the base. An address that
            // is too short fails the comparison, since substr just returns what there is.
            EXPECT_EQ(url.substr(0, builder.before.size() + id.segment.size() + builder.after.size()),
                      builder.before + id.segment + builder.after)
                << where;
        }
}

TEST_F(RouteHostileIdTest, TheServiceReadsEveryPictureRequestInsideItsRoute) {
    // The album thumbnails go out for real: the service records each path as it decodes it.
    std::size_t answered = 0, sendable = 0;
    for (const auto& id : hostileIds()) {
        if (id.value.is_object()) continue;
        // Counts the ids that should reach the service. With the present table these are six: the
        // query, the two escaped forms, the number, the plain id and the Chinese text.
        if (!id.segment.empty()) ++sendable;
        // Called for refused ids too, with an empty address. The callback is expected to run in
        // that case as well, with or without a picture, so it counts answers and not successes.
        albums::fetchPicture(albums::thumbnailUrl(textOfId(id.value), "m"), "",
                             [&answered](std::shared_ptr<platform::Image>) { ++answered; });
    }
    // Every row except the single object one: 18 rows give 17 answers. Another object row in the
    // table would make this number too high and the wait below would fail.
    const std::size_t expected = hostileIds().size() - 1;
    ASSERT_TRUE(pumpUntil([&] { return answered == expected; }));
    // Read only after all answers are in, so the record is complete. The count must equal the
    // sendable ids exactly, which shows that the refused ones sent nothing.
    const auto requests = service().requests();
    EXPECT_EQ(requests.size(), sendable);
    const std::string route = "/resource/view/img_thumb/";
    for (const auto& request : requests) {
        // Has to be a fatal check: a path shorter than the route would make the substr below
        // throw. The recorded path is already decoded, so whatever follows the route is the id as
        // the service sees it.
        ASSERT_EQ(request.path.compare(0, route.size(), route), 0) << request.path;
        const std::string id = request.path.substr(route.size());
        EXPECT_NE(id, "..") << request.target;
        // The id sent as "a%252Fb" arrives as "a%2Fb" and passes; a real slash here would mean the
        // id had spread over two segments.
        EXPECT_EQ(id.find('/'), std::string::npos) << request.target;
        // Asks only that the token parameter is there, whatever its value, so the query written
        // after the id still arrived as a query.
        EXPECT_TRUE(request.queryValue("token").has_value()) << request.target;
    }
}

}  // namespace
