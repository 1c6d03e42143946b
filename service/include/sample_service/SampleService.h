#pragma once

#include "sample_service/SampleData.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sample_service {

// The fixed Basic credentials that every route under "services/norvo/" requires.
inline constexpr const char* kServiceUser = "qwpan";
inline constexpr const char* kServicePassword = "bragtolsen";
inline constexpr const char* kServicePrefix = "services/norvo/";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One request as the service received it.
struct RecordedRequest {
    struct Part {
        std::string name;
        std::string fileName;     // empty for a text field
        std::string contentType;  // empty for a text field
        std::string bytes;
    };

    std::string method;
    std::string path;    // decoded, with its leading "/": "/services/norvo/auth/a/b"
    std::string target;  // as sent: path and query, still escaped
    std::string rawQuery;
    Pairs query;         // decoded, in the order sent
    Pairs headers;
    std::string body;    // raw body, except for multipart requests (see parts)
    Pairs form;          // fields of an application/x-www-form-urlencoded body
    std::vector<Part> parts;  // parts of a multipart/form-data body, in order
    std::optional<std::string> basicUser;  // decoded Basic credentials, when sent
    std::optional<std::string> basicPassword;
    std::vector<std::string> arguments;    // what the "%@" of the matched route stood for
    int clientPort = -1;                   // the port of the client's end of the connection

    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;  // empty when absent
    std::optional<std::string> queryValue(const std::string& name) const;
    std::optional<std::string> formValue(const std::string& name) const;
    bool hasServiceCredentials() const;
};

// Holds the replies (and faults) that name it until the test lets them go: no clock decides
// when they go, however slow the machine. Stopping the service lets every one go.
class Hold {
public:
    // Lets every reply held on it go, now and later.
    void release();
    // How many requests wait on it now.
    int waiting() const;
    // The service's side: waits until released.
    void wait();

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
    int waiting_ = 0;
};

// What a route answers. `delay` (real seconds) holds the answer back; stopping the
// service ends the wait at once.
struct Reply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    double delay = 0;
    Pairs headers;
    // Sent in chunks, without a Content-Length, so the client learns the size only as the
    // body arrives.
    bool chunked = false;
    // A slow link: the body goes in `pieces` parts (chunked). Before each part after the
    // first the service waits `interval` real seconds (stopping the service ends the wait)
    // and then calls `pace` with the part's number, when set, on its own thread: a test can
    // hold a part there until it lets it go.
    int pieces = 0;
    double interval = 0;
    std::function<void(int part)> pace;
    // When set, the answer waits (after `delay`) until the test releases it; a reply in
    // pieces sends its first piece and then waits: a link that stalls until let go.
    std::shared_ptr<Hold> hold;

    static Reply json(const nlohmann::json& value, int status = 200);
    static Reply text(std::string body, std::string contentType = "text/plain; charset=utf-8", int status = 200);
    // Holds the answer back for `seconds`.
    static Reply silent(double seconds);
    // An empty answer held until `hold` is released; by default one that nothing releases
    // but the service's stop: a route that never answers within a test.
    static Reply held(std::shared_ptr<Hold> hold = std::make_shared<Hold>());
    // The text in `pieces` parts, `interval` seconds apart: data that keeps moving slowly,
    // or, with a long interval, a link that stalls after the first part.
    static Reply trickle(std::string body, int pieces, double interval,
                         std::string contentType = "text/plain; charset=utf-8");
};

// The local sample service: HTTP on loopback only, for the tests (in-process, a free
// port) and for scripts/run (the tirra-sample-service program). Every request is
// recorded. Routes are patterns on the path, where "%@" stands for one path segment
// (or part of one), as in "services/norvo/auth/%@/%@"; a method of "*" matches any.
// Later routes win over earlier ones, and replies set with setReply win over routes.
// What the service does with the requests of one route besides, or instead of, answering
// them: the ways a real link and a real service fail. Tests set them with setFault;
// the tirra-sample-service program takes them with --fault or TIRRA_SERVICE_FAULTS.
struct Fault {
    enum class Outcome {
        Answer,             // the route acts and answers, `delay` seconds late
        ActThenClose,       // the route acts, then the connection closes with no reply byte
        CloseBeforeActing,  // the connection closes with no reply byte; the route never runs
        ServerError,        // 500 with an HTML page; the route never runs
        Body,               // 200 with `body` as it stands; the route never runs
        CutShort,           // the route acts; its reply announces its whole length, sends the
                            // first half of its body and the connection closes
        Blank,              // the route acts; its JSON reply goes out well formed, but with
                            // nothing where its answer belongs (see `blank` and blankAnswer)
    };
    // What a Blank reply holds where its answer belongs.
    enum class Blank {
        Null,            // null: the rows of a list, every field of a record ("success" kept)
        NullText,        // the same as the text "<null>"
        RowsWithoutIds,  // the rows of every list as they are, without the fields that name them
        EmptyLists,      // every list with no rows, the rest as it is: an empty page
    };
    Fault(Outcome outcome = Outcome::Answer, double delay = 0, int times = -1)
        : outcome(outcome), delay(delay), times(times) {}

    Outcome outcome;
    // Real seconds before the outcome (stopping the service ends the wait).
    double delay;
    // When set, the outcome waits (after `delay`) until the test releases it.
    std::shared_ptr<Hold> hold;
    // How many requests it serves before the route is itself again; -1: every one.
    int times;
    std::string body;
    Blank blank = Blank::Null;
    // A test's next step, taken on the service's thread once the route ran (or would have)
    // and before anything goes back: what it sets for the requests that follow is in place
    // before the client can know to send them, however slow the machine.
    std::function<void()> then;

    // One fault in the program's syntax, "METHOD PATTERN=WHAT[,WHAT]": WHAT is "delay:S",
    // "act-then-close", "close-before-acting", "500", "cut-short", "blank:null",
    // "blank:<null>", "blank:no-ids", "blank:empty", "body:TEXT" (the rest of the entry) or "times:N".
    // Nothing when it does not read.
    struct Entry;
    static std::optional<Entry> parse(const std::string& text);
};

// The pattern of a fault that every path takes ("GET *=500": every read fails).
inline constexpr const char* kEveryPath = "*";

struct Fault::Entry {
    std::string method;   // "*" for any
    std::string pattern;  // a route pattern, "%@" for one segment; "*" every path
    Fault fault;
};

class SampleService {
public:
    using Handler = std::function<Reply(const RecordedRequest& request)>;

    struct Options {
        // Serve the sample data (school, classes, users, version) from this folder; empty:
        // no sample routes, only what tests add.
        std::filesystem::path dataDirectory;
        // Answer 401 to requests under "services/norvo/" without the fixed credentials.
        bool requireCredentials = true;
        // Keep every request for requests() (tests). The long-running program does not.
        bool recordRequests = true;
        // Keep connections open for further requests (up to a second idle), as real
        // services do, so that clients meet connections reused and closed under them;
        // otherwise each connection carries one request.
        bool keepAlive = true;
        // Answer every JSON reply without values (see withoutValues); setWithoutValues
        // turns it on and off while the service runs.
        bool withoutValues = false;
    };

    SampleService();
    explicit SampleService(Options options);
    ~SampleService();
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    // Binds 127.0.0.1:`port` (0: a free port) and serves on a thread of its own. False when
    // the port is taken, also by another copy of the service: two never share a port.
    bool start(int port = 0);
    void stop();
    bool isRunning() const { return running_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    std::string baseUrl() const;

    // Adds a route. `pattern` with or without its leading "/".
    void route(const std::string& method, const std::string& pattern, Handler handler);
    // The handler of the latest route added with exactly this method and pattern, or
    // nothing: a route added later for the same pattern can hand requests on to it.
    Handler handlerFor(const std::string& method, const std::string& pattern) const;
    // A fixed answer for one method and path (exact, no query), e.g. set by a test.
    void setReply(const std::string& method, const std::string& path, Reply reply);
    void clearReplies();
    // Faults of a route (see Fault): `pattern` as for route(), matched against the path
    // decoded, or kEveryPath ("*") for every path the service is asked; a later fault for
    // the same method and pattern replaces the earlier one, and a fault set later wins
    // where two match.
    void setFault(const std::string& method, const std::string& pattern, Fault fault);
    // Entries separated by ";" in the program's syntax (Fault::parse); false, and nothing
    // set, when one does not read.
    bool setFaults(const std::string& entries);
    void clearFaults();
    // Every JSON reply a route or a set reply answers with success goes out without
    // values: each field goes out as null, as "<null>" or not at all, by turns, except
    // the fields that name something (ids) and "success". What a screen makes of a reply
    // that gives nothing shows here.
    void setWithoutValues(bool on) { withoutValues_ = on; }
    bool withoutValues() const { return withoutValues_; }
    // A lagging copy of the service. While remembering, the reply of each read that succeeds
    // is kept by what it asked (its method and target); while lagging, a read asked so before
    // answers as it did then, whatever the routes changed since (a read not asked before
    // answers as it is now).
    void setRemembering(bool on);
    void setLagging(bool on);

    // Waits on the calling thread (a route's, holding its request inside the handler) until
    // `hold` is released or the service stops; true when it stopped.
    bool wait(const std::shared_ptr<Hold>& hold);

    std::vector<RecordedRequest> requests() const;
    // The last request to `path` (any method), if any.
    std::optional<RecordedRequest> lastRequest(const std::string& path) const;
    std::size_t requestCount() const;
    void clearRequests();

    const Options& options() const { return options_; }
    // The users and the school as the routes have changed them so far.
    SampleData& data() { return *data_; }

    // The data folder of the source tree (service/data).
    static std::filesystem::path defaultDataDirectory();

private:
    struct Route;
    struct FaultRule;
    void handle(httplib::Response& response, RecordedRequest record);
    std::optional<Fault> takeFault(const std::string& method, const std::string& path);
    // Waits `seconds` of real time or until the service stops; true when it stopped.
    bool wait(double seconds);
    static std::string normalized(const std::string& path);

    Options options_;
    std::unique_ptr<SampleData> data_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    bool running_ = false;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Route>> routes_;
    std::vector<std::pair<std::string, Reply>> replies_;  // "METHOD path" -> reply
    std::vector<RecordedRequest> requests_;
    std::vector<std::shared_ptr<FaultRule>> faults_;
    std::atomic<bool> withoutValues_{false};
    bool remembering_ = false;
    bool lagging_ = false;
    std::map<std::string, std::string> remembered_;  // "METHOD target" -> the body it answered

    std::mutex waitMutex_;
    std::condition_variable waitCondition_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Hold>> holds_;  // what requests wait on now: let go on stop
};

// Adds the routes of every area over the data in options().dataDirectory (called by the
// constructor when a data folder is given). One function per area.
void addSampleRoutes(SampleService& service);
void addConfigRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
void addAccountRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The new-item poll ("user/%@/new/count") as the routes added before answer it, with the
// fields of one more area: `add` sets them in that answer (one that is no object goes out as
// it is). Each area that has something new to tell extends the poll so.
void extendPoll(SampleService& service, std::function<void(const RecordedRequest& request, nlohmann::json& answer)> add);
// Downloads of resources by id ("resource/%@/download"), listed in resources.json.
void addResourceRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The class circle: its list, praise, votes, new-post counts and the post pictures.
void addFeedRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Comments on feed posts ("user/%@/%@/feedcomment", multipart part "msg").
void addCommentRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The post detail screen: counts, comment pages, other modules' comments, forwarding.
void addDetailsRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Publishing posts ("postMessage/essay/%@/publish"): answers the new post's number.
void addPostRoutes(SampleService& service);
// A user's level and points ("user/%@/space/%@/info").
void addPollRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The people a post may mention ("postMessage/essay/%@/recipient").
void addComposerRoutes(SampleService& service);
// Joining a class by its class code, and the QR code of a class.
void addJoinRoutes(SampleService& service);
// The school's stages, grades and classes, school search and joining a school.
void addSchoolRoutes(SampleService& service);
// Registration ("registerValidate", "register/%@").
void addRegisterRoutes(SampleService& service);
// Web pages for the page screens: an advert page with pictures ("pages/advert",
// "pages/pictures/%@") and the report page ("report/%@").
void addPageRoutes(SampleService& service);
// Homework of the sample classes: lists, stars, content, hand-ins, publishing, answering,
// the recipients picker, the homework pictures ("resource/hw%@/download") and avatars.
void addHomeworkRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Tests: the test list, answer sheets and posted answers, completion lists, filter options,
// lesson groups and the formula pictures ("img_src/%@").
void addTestRoutes(SampleService& service);
// Personal spaces: timelines, profile figures, honors, friends, privacy and covers.
void addSpaceRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Messages: conversation lists, conversations, sending, read marks and removals (chat.json).
void addChatRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Class albums, their photos and photo posts, and the album pictures drawn as JPEG
// ("resource/view/img_thumb/77%@", "resource/78%@/download").
void addAlbumRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The school's advert, the mentions and comments-on-me lists, items of every module and
// their praise (routes_school.cpp).
void addSchoolCircleRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The course-based homework chain (subjects, courses, classes, course homework) and the
// school timetable page ("app/courseSchedule").
void addCourseHomeworkRoutes(SampleService& service);
// Receiver lists, the user's groups, group creation and member operations, the class
// receivers of notices and friend applications (contacts.json).
void addContactsRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Group profiles, member lists by rank or role, renaming, message settings, leaving, and the
// receivers by class-mates and friends; follows the contacts routes' member changes.
void addGroupRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Group announcements: pages, removal, saving, and their pictures.
void addGongGaoRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Class notices: pages of a class or receiver group, classes and receiver groups, read
// lists, reminders and publishing.
void addNoticeRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// Lesson lists: the school and open lessons, a teacher's courses and the upload of a lesson.
void addMicroListRoutes(SampleService& service);
// Lesson detail: lessons by id, recommendations, view logs and comments.
void addMicroRoutes(SampleService& service);
// Class and group file libraries: lists, uploads, group removal and the files' bytes.
void addFileRoutes(SampleService& service, const std::filesystem::path& dataDirectory);
// The 18-byte body answered for a resource id the service does not have.
inline constexpr const char* kResourceNotFound = "没有找到资源";

// `reply` without values, as the service answers with setWithoutValues: every field of
// every object in it, at any depth, becomes null, "<null>" or missing by turns (the
// first null), except the ids ("id", "uid", "tid", a key ending in "Id", "ID" or "_id")
// and "success". Lists and objects are kept and their fields taken in turn; a reply that
// is no object or list stays as it is.
nlohmann::json withoutValues(nlohmann::json reply);

// `reply` as a Blank fault answers it (`how`): a list becomes null (or "<null>"), and so
// does every field of a record but "success"; or, for RowsWithoutIds, every row of every
// list, at any depth, loses the fields that name it (as withoutValues tells them), a record
// outside lists staying as it is.
nlohmann::json blankAnswer(nlohmann::json reply, Fault::Blank how);

// Reads a JSON file of the data folder; null when missing or unreadable.
nlohmann::json readDataFile(const std::filesystem::path& dataDirectory, const std::string& name);

// `text` with each "{base}" in it replaced by `base` (the service's address, ending in "/").
std::string withBase(std::string text, const std::string& base);

}  // namespace sample_service
