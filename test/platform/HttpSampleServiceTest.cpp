// The sample service that the other tests talk to: routes, fixed replies, credentials
// and what it records.
#include "platform/HttpEngine.h"
#include "platform/HttpClient.h"
#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "support/ServiceFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

using namespace platform;
using nlohmann::json;
using sample_service::Fault;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

class HttpSampleServiceTest : public testing_support::ServiceTest {
protected:
    HttpResponse fetch(const std::string& method, const std::string& url, bool credentials = true) {
        HttpClient client(baseUrl());
        if (credentials) client.setAuthorizationHeaderWithUsername("qwpan", "bragtolsen");
        return HttpEngine::shared().fetch(client.requestWithMethod(method, url));
    }
};

TEST_F(HttpSampleServiceTest, RouteArgumentsAreDecodedPathSegments) {
    service().route("GET", "services/norvo/user/%@/space/%@/info", [](const RecordedRequest& request) {
        return Reply::json({{"who", request.arguments.at(0)}, {"whose", request.arguments.at(1)}});
    });
    HttpResponse response = fetch("GET", serviceUrl("user/" + percentEscape("张 三") + "/space/12/info?refresh=true"));
    ASSERT_TRUE(response.ok()) << response.error->message;
    EXPECT_EQ(json::parse(response.body), (json{{"who", "张 三"}, {"whose", "12"}}));
    auto recorded = service().lastRequest("services/norvo/user/张 三/space/12/info");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->queryValue("refresh"), "true");
}

TEST_F(HttpSampleServiceTest, FixedRepliesWinOverRoutesAndLaterRoutesOverEarlierOnes) {
    service().route("*", "thing/%@", [](const RecordedRequest&) { return Reply::text("first"); });
    service().route("GET", "thing/%@", [](const RecordedRequest&) { return Reply::text("second"); });
    EXPECT_EQ(fetch("GET", "thing/1").body, "second");
    EXPECT_EQ(fetch("POST", "thing/1").body, "first");
    service().setReply("GET", "/thing/1", Reply::text("fixed"));
    EXPECT_EQ(fetch("GET", "thing/1").body, "fixed");
    EXPECT_EQ(fetch("GET", "thing/2").body, "second");
    EXPECT_EQ(fetch("GET", "nothing/here").statusCode, 404);
}

TEST_F(HttpSampleServiceTest, ServiceRoutesNeedTheFixedCredentialsAndResourcesDoNot) {
    service().setReply("GET", "resource/5/download", Reply::text("bytes", "application/octet-stream"));
    EXPECT_EQ(fetch("GET", serviceUrl("config/iphone-version"), false).statusCode, 401);
    EXPECT_EQ(fetch("GET", "resource/5/download", false).body, "bytes");

    HttpClient wrong(baseUrl());
    wrong.setAuthorizationHeaderWithUsername("qwpan", "guess");
    EXPECT_EQ(HttpEngine::shared().fetch(wrong.requestWithMethod("GET", serviceUrl("config/iphone-version"))).statusCode,
              401);
    // Refused requests are recorded too, with what they carried.
    auto recorded = service().lastRequest("services/norvo/config/iphone-version");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->basicPassword, "guess");
    EXPECT_FALSE(recorded->hasServiceCredentials());
}

// A player reads a lesson in ranges (and again from a seek): each range brings those bytes
// of the clip, under one Content-Range field.
TEST_F(HttpSampleServiceTest, ALessonIsServedInTheRangesAskedFor) {
    const auto clip = readFile(sample_service::SampleService::defaultDataDirectory() / "micro/clip-1.mp4");
    ASSERT_TRUE(clip && clip->size() > 3000);
    const std::string url = "micro/play?id=960003";  // the clip the id ends on
    struct Case {
        std::string range;
        int status;
        std::size_t first, length;
    };
    const Case cases[] = {
        {"", 200, 0, clip->size()},
        {"bytes=0-", 206, 0, clip->size()},
        {"bytes=1000-", 206, 1000, clip->size() - 1000},
        {"bytes=1000-1999", 206, 1000, 1000},
        {"bytes=2000-999999", 206, 2000, clip->size() - 2000},
        {"bytes=" + std::to_string(clip->size()) + "-", 416, 0, 0},
    };
    for (const auto& c : cases) {
        HttpClient client(baseUrl());
        UrlRequest request = client.requestWithMethod("GET", url);
        if (!c.range.empty()) request.setValue(c.range, "Range");
        const HttpResponse response = HttpEngine::shared().fetch(request);
        SCOPED_TRACE(c.range);
        EXPECT_EQ(response.statusCode, c.status);
        if (c.status == 416) continue;
        EXPECT_TRUE(response.body == clip->substr(c.first, c.length)) << response.body.size() << " bytes came";
        const auto ranges = std::count_if(response.headers.begin(), response.headers.end(),
                                          [](const auto& field) { return field.first == "Content-Range"; });
        EXPECT_EQ(ranges, c.status == 206 ? 1 : 0);
        if (c.status == 206) {
            EXPECT_EQ(response.header("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                            std::to_string(c.first + c.length - 1) + "/" +
                                                            std::to_string(clip->size()));
        }
    }
}

TEST_F(HttpSampleServiceTest, VersionInfoNamesTheDownloadPageOnThisService) {
    HttpResponse response = fetch("GET", serviceUrl("config/iphone-version"));
    ASSERT_TRUE(response.ok());
    json version = json::parse(response.body);
    EXPECT_TRUE(version["version"].is_string());
    EXPECT_TRUE(version.contains("force"));
    EXPECT_TRUE(version.contains("info"));
    EXPECT_EQ(version["url"].get<std::string>().rfind(baseUrl(), 0), 0u);
}

TEST_F(HttpSampleServiceTest, SignInAnswersEveryRoleAndRefusesAWrongPassword) {
    struct Case {
        std::string user, password, role;
    } cases[] = {{"teacher", "teacher123", "teacher"}, {"student", "student123", "student"},
                 {"parent", "parent123", "parent"}, {"newcomer", "newcomer123", "student"}};
    for (const auto& c : cases) {
        HttpResponse response = fetch("GET", serviceUrl("auth/" + c.user + "/" + c.password + "?noSchoolLogin=true"));
        ASSERT_TRUE(response.ok()) << c.user;
        json reply = json::parse(response.body);
        EXPECT_EQ(reply["role"], c.role);
        for (const char* key : {"name", "userId", "schoolId", "classIds", "vfsUrl"}) EXPECT_TRUE(reply.contains(key)) << key;
        EXPECT_FALSE(reply.contains("password"));
    }
    json refused = json::parse(fetch("GET", serviceUrl("auth/teacher/wrong?noSchoolLogin=true")).body);
    EXPECT_FALSE(refused.contains("name"));
    EXPECT_FALSE(refused.contains("userId"));
    EXPECT_EQ(refused["message"], "用户名或密码错误");
}

TEST_F(HttpSampleServiceTest, UploadsAreAcceptedOnlyWithWhatTheyMustCarry) {
    struct Case {
        const char* path;
        std::vector<std::pair<std::string, std::string>> parts;
        bool accepted;
    } cases[] = {
        {"course/7/uploadSmallClass", {{"vedio", "mp4 bytes"}, {"courseId", "3"}}, true},
        {"course/7/uploadSmallClass", {{"courseId", "3"}}, false},
        {"course/7/uploadSmallClass", {{"vedio", "mp4 bytes"}}, false},
        {"user/7/77/feedcomment", {{"msg", "a b"}}, true},
        {"user/7/77/feedcomment", {{"msg", ""}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.parts.size()));
        HttpClient client(baseUrl());
        client.setAuthorizationHeaderWithUsername("qwpan", "bragtolsen");
        auto request = client.multipartFormRequestWithMethod("POST", serviceUrl(c.path), nullptr, [&](HttpMultipartForm& form) {
            for (auto& [name, bytes] : c.parts) form.appendPart(name, bytes);
        });
        HttpResponse response = HttpEngine::shared().fetch(request);
        ASSERT_TRUE(response.ok());
        json reply = json::parse(response.body);
        EXPECT_EQ(reply["success"], c.accepted ? 1 : 0);
    }
}

// Each fault mode, as a client sees it and as the route lives it: whether the route acted,
// and what came back.
TEST_F(HttpSampleServiceTest, FaultsDelayCloseOrReplaceWhatARouteAnswers) {
    std::atomic<int> acted{0};
    service().route("POST", "services/norvo/thing/%@", [&](const RecordedRequest&) {
        ++acted;
        return Reply::json({{"success", 1}});
    });
    struct Case {
        const char* fault;
        int acted;
        int status;           // 0: no reply at all
        const char* body;     // part of the body, when a reply came
        bool held;            // kept back: a request sent meanwhile is answered first
    } cases[] = {
        {"delay:1", 1, 200, "success", true},
        {"act-then-close", 1, 0, "", false},
        {"delay:1,close-before-acting", 0, 0, "", true},
        {"500", 0, 500, "<html>", false},
        {"body:{\"id\": null, \"a\": [1,2]}", 0, 200, "{\"id\": null, \"a\": [1,2]}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        acted = 0;
        service().clearRequests();
        const std::string entry = std::string("POST services/norvo/thing/%@=") + c.fault;
        // A delayed one is also held past its delay until the checks below are done, so that
        // a busy machine cannot see its delay run out first.
        auto past = std::make_shared<sample_service::Hold>();
        if (c.held) {
            auto parsed = Fault::parse(entry);
            ASSERT_TRUE(parsed);
            parsed->fault.hold = past;
            service().setFault(parsed->method, parsed->pattern, parsed->fault);
        } else {
            ASSERT_TRUE(service().setFaults(entry));
        }
        auto pending = std::async(std::launch::async, [&] { return fetch("POST", serviceUrl("thing/1")); });
        // Let go however this case ends: the pending fetch is waited for as it goes.
        const std::unique_ptr<sample_service::Hold, void (*)(sample_service::Hold*)> letGo(
            past.get(), [](sample_service::Hold* hold) { hold->release(); });
        if (c.held) {
            // Once it is in, a read sent after it comes back while it is still held, not acted on.
            ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/services/norvo/thing/1").has_value(); }));
            EXPECT_EQ(fetch("GET", serviceUrl("config/iphone-version")).statusCode, 200);
            EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "not held";
            EXPECT_EQ(acted.load(), 0);
            past->release();
        }
        HttpResponse response = pending.get();
        EXPECT_EQ(acted.load(), c.acted);
        EXPECT_EQ(response.statusCode, c.status);
        if (c.status == 0) {
            ASSERT_TRUE(response.error);
            EXPECT_EQ(response.error->kind, HttpError::Kind::Network);
        } else {
            EXPECT_NE(response.body.find(c.body), std::string::npos) << response.body;
        }
        // Other routes and methods are as they were.
        EXPECT_EQ(fetch("GET", serviceUrl("config/iphone-version")).statusCode, 200);
    }
    // "times" lets the route be itself again; clearFaults ends every fault.
    ASSERT_TRUE(service().setFaults("* services/norvo/thing/%@=500,times:1"));
    EXPECT_EQ(fetch("POST", serviceUrl("thing/2")).statusCode, 500);
    EXPECT_EQ(fetch("POST", serviceUrl("thing/2")).statusCode, 200);
    ASSERT_TRUE(service().setFaults("POST services/norvo/thing/%@=500"));
    service().clearFaults();
    EXPECT_EQ(fetch("POST", serviceUrl("thing/3")).statusCode, 200);
    // "*" is every path of its method: every read fails, whatever it asks, and the route
    // that changes something is itself.
    acted = 0;
    ASSERT_TRUE(service().setFaults("GET *=500"));
    EXPECT_EQ(fetch("GET", serviceUrl("config/iphone-version")).statusCode, 500);
    EXPECT_EQ(fetch("GET", baseUrl() + "no/such/path").statusCode, 500);
    EXPECT_EQ(fetch("POST", serviceUrl("thing/4")).statusCode, 200);
    EXPECT_EQ(acted.load(), 1);
    service().clearFaults();
    EXPECT_EQ(fetch("GET", serviceUrl("config/iphone-version")).statusCode, 200);
}

// Without values, every field of a JSON reply goes out as null, "<null>" or not at all, by
// turns, at any depth; the ids and "success" stay, and so do lists, other bodies and errors.
TEST_F(HttpSampleServiceTest, WithoutValuesEveryFieldOfAReplyGoesOutWithoutItsValue) {
    const json reply = json::parse(R"j({"success": true, "id": 7, "name": "王老师", "count": 3,
        "list": [{"uid": 1, "title": "一", "dateline": 1767000000, "likeUsers": [{"userId": 2, "name": "小红"}]},
                 {"resModuleId": "88", "friend_id": 9, "title": "二", "tags": ["a", "b"]}]})j");
    service().route("GET", "services/norvo/thing", [&](const RecordedRequest&) { return Reply::json(reply); });
    service().route("GET", "services/norvo/page", [](const RecordedRequest&) {
        return Reply::text("<html><body>页</body></html>", "text/html; charset=utf-8");
    });
    EXPECT_EQ(json::parse(fetch("GET", serviceUrl("thing")).body), reply);

    service().setWithoutValues(true);
    const json blank = json::parse(fetch("GET", serviceUrl("thing")).body);
    EXPECT_EQ(blank, sample_service::withoutValues(reply));
    // By turns: null, "<null>", missing, in the order the fields are kept (by name).
    EXPECT_EQ(blank, json::parse(R"j({"success": true, "id": 7, "count": null,
        "list": [{"uid": 1, "likeUsers": [{"userId": 2}], "dateline": "<null>", "title": null},
                 {"resModuleId": "88", "friend_id": 9, "tags": ["a", "b"], "title": "<null>"}]})j"));
    EXPECT_EQ(fetch("GET", serviceUrl("page")).body, "<html><body>页</body></html>");
    EXPECT_EQ(fetch("GET", serviceUrl("nothing")).statusCode, 404);
    service().setWithoutValues(false);
    EXPECT_EQ(json::parse(fetch("GET", serviceUrl("thing")).body), reply);
}

// A blank answer is well formed and says nothing: where the route's answer belongs (its
// list, or the fields of its record) stands null or "<null>", or the rows are there without
// what names them. The route still runs, and other replies (a page) go out as they are.
TEST_F(HttpSampleServiceTest, ABlankFaultAnswersWellFormedWithNothingWhereTheAnswerBelongs) {
    const json rows = json::parse(R"j([{"id": 5, "uid": 1, "content": "好", "likeUsers": [{"userId": 2, "name": "小红"}]}])j");
    const json page = json::parse(R"j({"success": 1, "totalCount": 1, "list": [{"id": 5, "dateline": 3}]})j");
    const json record = json::parse(R"j({"success": 1, "id": 42, "love": "1", "likeCount": 3})j");
    int acted = 0;
    for (const auto& [path, value] : {std::pair{"rows", rows}, std::pair{"page", page}, std::pair{"record", record}})
        service().route("GET", std::string("services/norvo/") + path, [&acted, value](const RecordedRequest&) {
            ++acted;
            return Reply::json(value);
        });
    struct Case {
        const char* fault;
        const char* path;
        const char* expected;
    } cases[] = {
        {"blank:null", "rows", "null"},
        {"blank:null", "page", R"j({"success": 1, "totalCount": null, "list": null})j"},
        {"blank:null", "record", R"j({"success": 1, "id": null, "love": null, "likeCount": null})j"},
        {"blank:<null>", "rows", R"j("<null>")j"},
        {"blank:<null>", "page", R"j({"success": 1, "totalCount": "<null>", "list": "<null>"})j"},
        {"blank:<null>", "record", R"j({"success": 1, "id": "<null>", "love": "<null>", "likeCount": "<null>"})j"},
        {"blank:no-ids", "rows", R"j([{"content": "好", "likeUsers": [{"name": "小红"}]}])j"},
        {"blank:no-ids", "page", R"j({"success": 1, "totalCount": 1, "list": [{"dateline": 3}]})j"},
        {"blank:no-ids", "record", R"j({"success": 1, "id": 42, "love": "1", "likeCount": 3})j"},
        {"blank:empty", "rows", "[]"},
        {"blank:empty", "page", R"j({"success": 1, "totalCount": 1, "list": []})j"},
        {"blank:empty", "record", R"j({"success": 1, "id": 42, "love": "1", "likeCount": 3})j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + c.path);
        ASSERT_TRUE(service().setFaults(std::string("GET *=") + c.fault));
        acted = 0;
        const HttpResponse response = fetch("GET", serviceUrl(c.path));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(json::parse(response.body), json::parse(c.expected));
        EXPECT_EQ(acted, 1) << "the route runs";
        service().clearFaults();
    }
    service().route("GET", "services/norvo/html", [](const RecordedRequest&) {
        return Reply::text("<html><body>页</body></html>", "text/html; charset=utf-8");
    });
    ASSERT_TRUE(service().setFaults("GET *=blank:null"));
    EXPECT_EQ(fetch("GET", serviceUrl("html")).body, "<html><body>页</body></html>");
}

// A lagging copy answers a read asked while it remembered as it answered then, though the
// route has changed what it holds since; a read asked only later, and a change, go through.
TEST_F(HttpSampleServiceTest, ALaggingServiceAnswersAReadAsItDidBefore) {
    int held = 1;
    service().route("GET", "services/norvo/count", [&held](const RecordedRequest&) { return Reply::json({{"held", held}}); });
    service().route("POST", "services/norvo/count", [&held](const RecordedRequest&) {
        ++held;
        return Reply::json({{"success", 1}});
    });
    service().setRemembering(true);
    EXPECT_EQ(json::parse(fetch("GET", serviceUrl("count?page=1")).body)["held"], 1);
    service().setRemembering(false);
    service().setLagging(true);
    EXPECT_EQ(fetch("POST", serviceUrl("count")).statusCode, 200);
    EXPECT_EQ(held, 2) << "a change goes through a lagging copy";
    EXPECT_EQ(json::parse(fetch("GET", serviceUrl("count?page=1")).body)["held"], 1) << "the read asked before";
    EXPECT_EQ(json::parse(fetch("GET", serviceUrl("count?page=2")).body)["held"], 2) << "a read not asked before";
    service().setLagging(false);
    EXPECT_EQ(json::parse(fetch("GET", serviceUrl("count?page=1")).body)["held"], 2) << "caught up";
}

TEST(SampleServiceFaultTest, TheProgramsFaultSyntaxReadsOrIsRefused) {
    using Outcome = Fault::Outcome;
    auto entry = Fault::parse("POST services/norvo/postMessage/essay/%@/publish=delay:3,act-then-close");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->method, "POST");
    EXPECT_EQ(entry->pattern, "services/norvo/postMessage/essay/%@/publish");
    EXPECT_EQ(entry->fault.outcome, Outcome::ActThenClose);
    EXPECT_EQ(entry->fault.delay, 3);
    entry = Fault::parse("GET a/b=times:2,body:x=1,y");  // the body takes the rest
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fault.outcome, Outcome::Body);
    EXPECT_EQ(entry->fault.body, "x=1,y");
    EXPECT_EQ(entry->fault.times, 2);
    entry = Fault::parse("GET *=blank:<null>,times:1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fault.outcome, Outcome::Blank);
    EXPECT_EQ(entry->fault.blank, Fault::Blank::NullText);
    EXPECT_EQ(entry->fault.times, 1);
    for (const char* bad : {"", "POST", "POST a/b", "POST a/b=", "POST =500", "POST a/b=delay:x", "POST a/b=delay:-1",
                            "POST a/b=times:0", "POST a/b=sometimes", "GET *=blank", "GET *=blank:nothing"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Fault::parse(bad));
    }
    sample_service::SampleService service;
    EXPECT_FALSE(service.setFaults("POST a/b=500; POST c=nonsense"));
}

// A service that took a request and lost the link before answering: the request was acted
// on once, and the client hears of a failure. curl on its own sends a request again when a
// kept connection closes before any reply byte; a post then became several.
TEST(HttpOnceOnTheWireTest, ARequestThatChangesTheServiceIsNotSentAgainWhenItsReplyIsLost) {
    sample_service::SampleService::Options options;
    options.requireCredentials = false;
    options.keepAlive = true;  // connections are reused, as with a real service
    sample_service::SampleService service(options);
    std::atomic<int> posts{0}, reads{0};
    service.route("POST", "publish", [&](const RecordedRequest&) {
        ++posts;
        return Reply::text("1");
    });
    service.route("GET", "list", [&](const RecordedRequest&) {
        ++reads;
        return Reply::text("[]");
    });
    ASSERT_TRUE(service.start());
    HttpClient client(service.baseUrl());
    for (const char* method : {"POST", "PUT", "DELETE", "GET"}) {
        SCOPED_TRACE(method);
        service.route(method, "publish", [&](const RecordedRequest&) {
            ++posts;
            return Reply::text("1");
        });
        posts = 0;
        // A kept connection to the service first, then the change that loses its reply.
        ASSERT_TRUE(HttpEngine::shared().fetch(client.requestWithMethod("GET", "list")).ok());
        service.setFault(method, "publish", Fault(Fault::Outcome::ActThenClose));
        UrlRequest change = client.requestWithMethod(method, "publish");
        change.setChangesService(true);  // for the GET: a removal by its address
        HttpResponse response = HttpEngine::shared().fetch(change);
        EXPECT_TRUE(response.error);
        EXPECT_EQ(posts.load(), 1);
        service.clearFaults();
        // The next change goes through as usual.
        EXPECT_EQ(HttpEngine::shared().fetch(client.requestWithMethod(method, "publish")).body, "1");
        EXPECT_EQ(posts.load(), 2);
    }
    service.stop();
}

}  // namespace
