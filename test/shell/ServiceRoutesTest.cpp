// Every service route the app's sources name is answered by the sample service, for each
// of its users: a route the app calls that the service lacks leaves a screen of the demo and
// of the road tests without its answer. The routes are the route literals of the sources
// ("user/%@/feed/%@/praise"), as the request code hands them to the address builders.
#include "sample_service/SampleService.h"
#include "support/SourceText.h"

#include "platform/HttpEngine.h"
#include "platform/UrlRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A literal that names a route: segments of names and "%@", at least one of them a name;
// not a file of the sources or the data (headers, pictures, the parts of an Office file),
// not a media type, not a folder of the app's home.
bool namesARoute(const std::string& text) {
    static const std::regex route(R"(^[A-Za-z%][A-Za-z0-9_%@.\-]*(/[A-Za-z0-9_%@.\-]+)+/?$)");
    if (!std::regex_match(text, route) || !std::regex_search(text, std::regex("[A-Za-z]{2}"))) return false;
    for (const char* end : {".h", ".inc", ".xml", ".png", ".cpp"})
        if (text.size() > std::strlen(end) && text.compare(text.size() - std::strlen(end), std::strlen(end), end) == 0)
            return false;
    for (const char* start : {"Library/", "Media/", "image/", "text/", "application/", "audio/", "video/", "multipart/", "word/",
                              "xl/", "ppt/"})
        if (text.rfind(start, 0) == 0) return false;
    return text.find("..") == std::string::npos;
}

// The end of the literal that begins at `at` (the index of its closing quote).
std::size_t literalEnd(const std::string& text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    return end;
}

// One piece of a joined address: a literal as it stands; a choice between literals in
// parentheses ("(wanted ? "/avatar" : "/avatar?x=1")") as its first; anything else "%@".
std::string pieceText(std::string piece) {
    piece = testing_support::trimmedSource(piece);
    if (piece.size() >= 2 && piece.front() == '"' && literalEnd(piece, 0) == piece.size() - 1)
        return testing_support::unescaped(piece.substr(1, piece.size() - 2));
    if (piece.size() >= 2 && piece.front() == '(' && piece.back() == ')') {
        const auto choice = piece.find('?');
        const auto first = choice == std::string::npos ? std::string::npos : piece.find_first_not_of(" \t\n", choice + 1);
        if (first != std::string::npos && piece[first] == '"')
            return testing_support::unescaped(piece.substr(first + 1, literalEnd(piece, first) - first - 1));
    }
    return "%@";
}

// The routes a source builds by joining pieces to the service's addresses
// ("servicePrefix() + "auth/" + name + "/" + password"), without a query.
std::vector<std::string> joinedRoutes(const std::string& text) {
    std::vector<std::string> routes;
    for (const char* start : {"servicePrefix() +", "baseUrl() +"}) {
        for (auto at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
            std::string route, piece;
            int depth = 0;
            for (std::size_t i = at + std::strlen(start); i < text.size(); ++i) {
                const char c = text[i];
                if (c == '"') {
                    const std::size_t end = literalEnd(text, i);
                    piece += text.substr(i, end - i + 1);
                    i = end;
                    continue;
                }
                if (c == '(' || c == '[' || c == '{') ++depth;
                if ((c == ')' || c == ']' || c == '}') && --depth < 0) break;
                const bool choice = c == '?' || (c == ':' && text[i + 1] != ':' && text[i - 1] != ':');
                if (depth == 0 && (c == ',' || c == ';' || choice)) break;
                if (depth == 0 && c == '+') {
                    route += pieceText(piece);
                    piece.clear();
                    continue;
                }
                piece += c;
            }
            if (!testing_support::trimmedSource(piece).empty()) route += pieceText(piece);
            route = route.substr(0, route.find('?'));
            if (route.rfind(sample_service::kServicePrefix, 0) == 0) continue;  // the addresses' own making
            // A route may begin with an empty segment ("/classcode/..." after the services
            // prefix, for a user without a school): it goes as it is.
            const std::string named = !route.empty() && route.front() == '/' ? route.substr(1) : route;
            if (namesARoute(named) || std::regex_match(named, std::regex("[A-Za-z]{2,}[A-Za-z0-9_]*/?"))) routes.push_back(route);
        }
    }
    return routes;
}

// The route formats the sources name, each once, without a query, with the forms it may
// take: a route of a file that also names a stem ("%@/forum/%@/%@/", which a helper joins
// to an operation) may be that stem's operation ("set/update").
std::map<std::string, std::set<std::string>> routesInSources(const fs::path& root) {
    std::map<std::string, std::set<std::string>> routes;
    for (const auto& [file, text] : testing_support::sourcesUnder(root)) {
        std::vector<std::string> named, stems;
        for (std::string literal : testing_support::stringLiterals(text)) {
            literal = literal.substr(0, literal.find('?'));
            if (literal.size() > 1 && literal.back() == '/' && namesARoute(literal.substr(0, literal.size() - 1)))
                stems.push_back(literal);
            else if (namesARoute(literal))
                named.push_back(literal);
        }
        for (auto& route : joinedRoutes(text)) routes[route].insert(route);
        for (const auto& route : named) {
            auto& forms = routes[route];
            forms.insert(route);
            for (const auto& stem : stems) forms.insert(stem + route);
        }
    }
    return routes;
}

std::string filled(std::string route, const std::string& value) {
    for (auto at = route.find("%@"); at != std::string::npos; at = route.find("%@", at + value.size()))
        route.replace(at, 2, value);
    return route;
}

// Answered by some route of the service, under the JSON services or on the base address,
// to a GET or a POST: anything but its "no such route".
bool answered(const std::string& base, const std::string& path) {
    for (const char* prefix : {sample_service::kServicePrefix, ""})
        for (const char* method : {"GET", "POST"}) {
            const HttpResponse response = HttpEngine::shared().fetch(UrlRequest(base + prefix + path, method));
            if (response.statusCode > 0 && !(response.statusCode == 404 && response.body.find("no such route") != std::string::npos))
                return true;
        }
    return false;
}

TEST(ServiceRoutesTest, EveryRouteTheAppNamesIsAnsweredForEveryUser) {
    const auto routes = routesInSources(TIRRA_SOURCE_DIR);
    // The walk finds what it looks for: routes built in every way the code builds them.
    ASSERT_GT(routes.size(), 100u);
    for (const char* known : {"user/%@/feed/%@/praise", "teacher/%@/manager/classes", "postMessage/essay/%@/publish",
                              "config/iphone-version", "micro/play", "auth/%@/%@", "registerValidate", "%@/friend/%@/apply"})
        EXPECT_TRUE(routes.count(known)) << known;

    sample_service::SampleService::Options options;
    options.dataDirectory = sample_service::SampleService::defaultDataDirectory();
    options.requireCredentials = false;
    options.recordRequests = false;
    sample_service::SampleService service(options);
    ASSERT_TRUE(service.start());
    std::vector<std::string> users;
    for (const auto& user : service.data().users()) users.push_back(user.value("userId", ""));
    ASSERT_GE(users.size(), 4u);

    std::vector<std::string> unanswered;
    for (const auto& [route, forms] : routes) {
        const bool perUser = route.find("%@") != std::string::npos;
        for (const auto& user : perUser ? users : std::vector<std::string>{""}) {
            const bool some = std::any_of(forms.begin(), forms.end(), [&](const std::string& form) {
                return answered(service.baseUrl(), filled(form, user));
            });
            if (!some) {
                unanswered.push_back(route + (perUser ? " (user " + user + ")" : ""));
                break;
            }
        }
    }
    std::string list;
    for (const auto& route : unanswered) list += "\n  " + route;
    EXPECT_TRUE(unanswered.empty()) << "the sample service does not answer:" << list;
}

}  // namespace
