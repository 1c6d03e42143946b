// Ids from the service against every builder that puts them into a request path: each
// hostile id either stops the request (no address) or lands as one escaped segment, so
// the path the service reads stays inside its route.

#include "albums/AlbumCommon.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "support/ServiceFixture.h"

#include "platform/UrlEncoding.h"

#include <functional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

struct HostileId {
    const char* name;
    json value;
    // The segment it becomes; empty: it cannot be one and nothing is sent.
    std::string segment;
};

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
    const std::string decoded = platform::percentDecode(segment);
    return !decoded.empty() && decoded != "." && decoded != ".." && decoded.find('/') == std::string::npos &&
           decoded.find('\\') == std::string::npos;
}

class RouteHostileIdTest : public testing_support::ServiceTest {};

TEST_F(RouteHostileIdTest, APathSegmentIsEscapedOrRefused) {
    for (const auto& id : hostileIds()) {
        const auto segment = pathSegment(id.value);
        EXPECT_EQ(segment.value_or(""), id.segment) << id.name;
        if (segment) {
            EXPECT_TRUE(staysOneSegment(*segment)) << id.name;
        }
        // A screen that kept the id as text gives the same answer.
        if (!id.value.is_object()) {
            EXPECT_EQ(pathSegment(textOfId(id.value)).value_or(""), id.segment) << id.name;
        }
    }
    EXPECT_EQ(routePath("%@/friend/%@/apply", {"1001", 2301}).value_or(""), "1001/friend/2301/apply");
    EXPECT_FALSE(routePath("%@/friend/%@/apply", {"1001", "../2301"}));
    EXPECT_FALSE(routePath("%@/friend/%@/apply", {"1001"}));
    EXPECT_FALSE(routePath("%@/apply", {"1001", "2301"}));
}

TEST_F(RouteHostileIdTest, EveryAddressBuilderKeepsTheIdInsideItsRoute) {
    struct Builder {
        const char* name;
        std::function<std::string(const std::string&)> build;
        std::string before;  // the route up to the id
        std::string after;   // what follows the id (its start when it carries a token)
    };
    const std::string base = baseUrl();
    const std::vector<Builder> builders = {
        {"avatar", [](const std::string& id) { return ServiceAddress::avatarUrl(id); }, base + "account/",
         "/avatar?default=false"},
        {"avatar, service default", [](const std::string& id) { return ServiceAddress::avatarUrl(id, true); },
         base + "account/", "/avatar"},
        {"resource thumbnail", [](const std::string& id) { return ServiceAddress::resourceThumbnailUrl(id, "m", "T"); },
         base + "resource/view/img_thumb/", "?size=m&token=T"},
        {"resource download", [](const std::string& id) { return ServiceAddress::resourceDownloadUrl(id, "T"); },
         base + "resource/", "/download?token=T"},
        {"album thumbnail", [base](const std::string& id) {
             const std::string path = albums::thumbnailPath(id, "m");
             return path.empty() ? path : base + path;
         },
         base + "resource/view/img_thumb/", "?size=m&token="},
        {"album picture", [base](const std::string& id) {
             const std::string path = albums::downloadPath(id);
             return path.empty() ? path : base + path;
         },
         base + "resource/", "/download?token="},
        {"lesson stream", [](const std::string& id) { return MVTLessionMovieDetailViewController::streamUrl(id); },
         base + "micro/play?id=", "&token="},
        {"lesson thumbnail",
         [](const std::string& id) { return MVTLessionMovieDetailViewController::thumbnailUrl(id); },
         base + "resource/view/img_thumb/", "?size=m&token="},
    };
    for (const auto& builder : builders)
        for (const auto& id : hostileIds()) {
            if (id.value.is_object()) continue;
            const std::string url = builder.build(textOfId(id.value));
            const std::string where = std::string(builder.name) + ", " + id.name;
            if (id.segment.empty()) {
                EXPECT_EQ(url, "") << where;
                continue;
            }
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
        if (!id.segment.empty()) ++sendable;
        albums::fetchPicture(albums::thumbnailPath(textOfId(id.value), "m"), "",
                             [&answered](std::shared_ptr<platform::Image>) { ++answered; });
    }
    const std::size_t expected = hostileIds().size() - 1;
    ASSERT_TRUE(pumpUntil([&] { return answered == expected; }, 20));
    const auto requests = service().requests();
    EXPECT_EQ(requests.size(), sendable);
    const std::string route = "/resource/view/img_thumb/";
    for (const auto& request : requests) {
        ASSERT_EQ(request.path.compare(0, route.size(), route), 0) << request.path;
        const std::string id = request.path.substr(route.size());
        EXPECT_NE(id, "..") << request.target;
        EXPECT_EQ(id.find('/'), std::string::npos) << request.target;
        EXPECT_TRUE(request.queryValue("token").has_value()) << request.target;
    }
}

}  // namespace
