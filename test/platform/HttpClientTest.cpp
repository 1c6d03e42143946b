#include "platform/HttpClient.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"

#include <gtest/gtest.h>

using namespace platform;
using nlohmann::json;

namespace {

TEST(UrlEncodingTest, OnlyLettersDigitsDashUnderscoreAndDotStayUnescaped) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b&c", "a%20b%26c"},
        {"AZaz09-_.", "AZaz09-_."},
        {"~!*'()+,/:;=?@#", "%7E%21%2A%27%28%29%2B%2C%2F%3A%3B%3D%3F%40%23"},
        {"中", "%E4%B8%AD"},
        {"%", "%25"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEscape(c.in), c.out) << c.in;
}

TEST(UrlEncodingTest, QueryStringWritesTextsAndNumbersInTheirTextFormOrderedByName) {
    json params = {{"limit", 15}, {"dateline", "2026-01-05 08:00"}, {"ratio", 0.5}, {"flag", true}};
    EXPECT_EQ(queryString(params), "dateline=2026-01-05%2008%3A00&flag=1&limit=15&ratio=0.5");
    EXPECT_EQ(queryString(nullptr), "");
    EXPECT_EQ(queryString(json::object()), "");
    EXPECT_EQ(queryString(json::array({1, 2})), "");
}

TEST(UrlEncodingTest, DecodeUndoesEscapesAndKeepsMalformedOnes) {
    EXPECT_EQ(percentDecode("a%20b%26c"), "a b&c");
    EXPECT_EQ(percentDecode("a+b", true), "a b");
    EXPECT_EQ(percentDecode("a+b"), "a+b");
    EXPECT_EQ(percentDecode("100%"), "100%");
    EXPECT_EQ(percentDecode("%zz%4"), "%zz%4");
}

TEST(UrlEncodingTest, ResolveKeepsAbsoluteUrlsAndResolvesRelativeOnes) {
    EXPECT_EQ(resolveUrl("http://h/a/b", "http://other/x?y=1"), "http://other/x?y=1");
    EXPECT_EQ(resolveUrl("http://h/base/", "list?x=1"), "http://h/base/list?x=1");
    EXPECT_EQ(resolveUrl("http://h/base/", "/root"), "http://h/root");
    EXPECT_EQ(resolveUrl("not a url", "path"), "path");
}

TEST(UrlEncodingTest, ResolveGivesWhatCurlGivesForPlainAndUnusualPaths) {
    struct Case {
        std::string base, path, resolved;
    } cases[] = {
        // Plain paths, joined without curl.
        {"http://h/a/b", "c", "http://h/a/c"},
        {"http://h", "x", "http://h/x"},
        {"http://h:8080/a/b?q=1", "c?d=1&e=%2F", "http://h:8080/a/c?d=1&e=%2F"},
        {"https://h/a/", "/x/y?z=a:b@c", "https://h/x/y?z=a:b@c"},
        {"http://127.0.0.1:23456/", "services/norvo/feed/12/list/1?limit=15",
         "http://127.0.0.1:23456/services/norvo/feed/12/list/1?limit=15"},
        {"http://h/%7Ea/b", "c..d/e.", "http://h/%7Ea/c..d/e."},
        // Anything else as curl reads it.
        {"http://h/a/b/", "../c", "http://h/a/c"},
        {"http://h/a/b", "./c/./d/../e", "http://h/a/c/e"},
        {"http://h/a", "x y", "http://h/x%20y"},
        {"http://h/a", "图片.png", "http://h/%e5%9b%be%e7%89%87.png"},
        {"http://h/a", "x?y z", "http://h/x?y+z"},
        {"http://h/a", "-/?", "http://h/-/"},
        {"http://h:/a", "z", "http://h/z"},
        {"http://h:99999/a", "x", "x"},
        {"HTTP://H/a", "x", "http://H/x"},
        {"http://h/a/b", "//h2", "http://h2/"},
        {"http://h/a/b?q=1#f", "?x", "http://h/a/b?x"},
        {"http://h/a/", "a:b", "a:b"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolveUrl(c.base, c.path), c.resolved) << c.base << " + " << c.path;
}

TEST(HttpClientTest, BasicAuthorizationFollowsRfc7617) {
    HttpClient client("http://127.0.0.1/");
    client.setAuthorizationHeaderWithUsername("qwpan", "bragtolsen");
    EXPECT_EQ(client.defaultValueForHeader("authorization"), "Basic cXdwYW46YnJhZ3RvbHNlbg==");
    // RFC 7617's own example.
    client.setAuthorizationHeaderWithUsername("Aladdin", "open sesame");
    EXPECT_EQ(client.defaultValueForHeader("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    UrlRequest request = client.requestWithMethod("GET", "x");
    EXPECT_EQ(request.valueForHttpHeaderField("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    client.clearAuthorizationHeader();
    EXPECT_FALSE(client.requestWithMethod("GET", "x").hasHttpHeaderField("Authorization"));
}

TEST(HttpClientTest, UserAgentIsSentAndCanBeChanged) {
    HttpClient client("http://127.0.0.1/");
    EXPECT_EQ(client.requestWithMethod("GET", "x").valueForHttpHeaderField("User-Agent"), HttpClient::defaultUserAgent());
    client.setUserAgent("demo/2");
    EXPECT_EQ(client.requestWithMethod("GET", "x").valueForHttpHeaderField("user-agent"), "demo/2");
}

TEST(HttpClientTest, ParametersGoToTheQueryOrTheBodyByMethod) {
    HttpClient client("http://h/");
    struct Case {
        std::string method, url;
        json params;
        std::string expectedUrl, expectedBody;
        bool formType;
    } cases[] = {
        {"GET", "http://h/list", {{"limit", 15}}, "http://h/list?limit=15", "", false},
        {"GET", "http://h/list?x=1", {{"limit", 15}}, "http://h/list?x=1&limit=15", "", false},
        {"HEAD", "http://h/list", {{"a", "b"}}, "http://h/list?a=b", "", false},
        {"DELETE", "http://h/list?x=1", {{"a", "b"}}, "http://h/list?x=1&a=b", "", false},
        {"GET", "http://h/list", nullptr, "http://h/list", "", false},
        {"GET", "http://h/list", json::object(), "http://h/list", "", false},
        {"POST", "http://h/send", {{"content", "a b&c"}, {"n", 2}}, "http://h/send", "content=a%20b%26c&n=2", true},
        {"PUT", "http://h/send?x=1", {{"k", "v"}}, "http://h/send?x=1", "k=v", true},
        {"POST", "http://h/send", nullptr, "http://h/send", "", false},
    };
    for (const auto& c : cases) {
        UrlRequest request = client.requestWithMethod(c.method, c.url, c.params);
        SCOPED_TRACE(c.method + " " + c.url);
        EXPECT_EQ(request.httpMethod(), c.method);
        EXPECT_EQ(request.url(), c.expectedUrl);
        EXPECT_EQ(request.httpBody(), c.expectedBody);
        EXPECT_EQ(request.valueForHttpHeaderField("Content-Type"),
                  c.formType ? "application/x-www-form-urlencoded; charset=utf-8" : "");
    }
}

TEST(HttpClientTest, NewRequestHasFifteenSecondTimeout) {
    EXPECT_DOUBLE_EQ(HttpClient("http://h/").requestWithMethod("GET", "x").timeoutInterval(), 15.0);
    EXPECT_DOUBLE_EQ(UrlRequest("http://h/").timeoutInterval(), 15.0);
}

TEST(HttpMultipartFormTest, BodyHoldsThePartsInOrderWithTheirHeaders) {
    HttpClient client("http://h/");
    client.setAuthorizationHeaderWithUsername("u", "p");
    UrlRequest request = client.multipartFormRequestWithMethod(
        "POST", "http://h/upload", {{"uid", 12}}, [](HttpMultipartForm& form) {
            form.appendPart("content", "你好");
            form.appendPart("pic", "a.jpg", "image/jpeg", std::string("\xff\xd8\x00\x01", 4));
        });
    std::string type = request.valueForHttpHeaderField("Content-Type");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
    std::string boundary = type.substr(type.find('=') + 1);
    std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n12\r\n" +
                           "--" + boundary + "\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\n你好\r\n" +
                           "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.jpg\"\r\n"
                           "Content-Type: image/jpeg\r\n\r\n" +
                           std::string("\xff\xd8\x00\x01", 4) + "\r\n--" + boundary + "--\r\n";
    ASSERT_TRUE(request.httpBodyStream());
    EXPECT_EQ(request.httpBodyStream()->readAll(1 << 20).value_or(""), expected);
    EXPECT_EQ(request.httpBodyLength(), expected.size());
    EXPECT_EQ(request.valueForHttpHeaderField("Authorization"), "Basic dTpw");
}

TEST(HttpMultipartFormTest, NamesCannotBreakOutOfTheirHeaderAndBoundaryAvoidsContent) {
    HttpMultipartForm form;
    form.appendPart("x\"\r\nEvil: 1", "f\".txt", "text/plain\r\nEvil: 2", "data");
    std::string body = form.bodyStream()->readAll(1 << 20).value_or("");
    EXPECT_EQ(body.find("\r\nEvil"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"x%22%0D%0AEvil: 1\"; filename=\"f%22.txt\""), std::string::npos) << body;

    HttpMultipartForm clash;
    clash.appendPart("a", "text");
    std::string first = clash.boundary();
    clash.appendPart("b", "--" + first + "--");
    EXPECT_NE(clash.boundary(), first);
}

TEST(HttpMultipartFormTest, MissingFileIsRefused) {
    HttpMultipartForm form;
    EXPECT_FALSE(form.appendPartWithFile("f", "/no/such/file", "", "image/png"));
    EXPECT_TRUE(form.parts().empty());
}

}  // namespace
