#include "sample_service/SampleService.h"

#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace sample_service {

namespace {

// Keeps the pairs in order, duplicates included; find() then returns the first of a name. Empty
// items are skipped and an item without "=" gets an empty value: "a=1&&b" gives a = "1" and b =
// "". Names and values are decoded after the split, so an escaped "&" or "=" stays inside its
// value.
Pairs splitPairs(const std::string& text) {
    Pairs pairs;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            size_t equals = item.find('=');
            std::string name = item.substr(0, equals);
            std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
            pairs.emplace_back(platform::percentDecode(name, true), platform::percentDecode(value, true));
        }
        start = end + 1;
    }
    return pairs;
}

std::optional<std::string> find(const Pairs& pairs, const std::string& name) {
    for (const auto& [key, value] : pairs)
        if (key == name) return value;
    return std::nullopt;
}

// The app escapes the non-ASCII text of some queries as "%uXXXX" (UTF-16 units) and marks
// such a query with "_app_encoding_tag_=1"; once the percent escapes are undone, "%uXXXX"
// is left to read back.
std::string decodeAppEscapes(const std::string& text) {
    // Everything is gathered as UTF-16 before the conversion back, because a character outside the
    // basic plane arrives as two escapes, such as "%uD83D%uDE00", and its halves mean nothing
    // apart.
    std::u16string units;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs all six characters with four hex digits; anything else, such as "%u12"
        // at the end, is kept as plain text.
        if (text.compare(i, 2, "%u") == 0 && i + 6 <= text.size() &&
            std::all_of(text.begin() + i + 2, text.begin() + i + 6, [](unsigned char c) { return std::isxdigit(c); })) {
            units += platform::toUtf16(plain);
            plain.clear();
            units += static_cast<char16_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
            // Five here and one from the loop step over the six characters of the escape.
            i += 5;
        } else {
            plain += text[i];
        }
    }
    return platform::fromUtf16(units + platform::toUtf16(plain));
}

// Drops parameters, spaces and case, so "Application/JSON; charset=utf-8" compares equal to
// "application/json".
std::string mediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

// "services/norvo/auth/%@/%@" -> ^services/norvo/auth/([^/]*)/([^/]*)$
std::regex patternRegex(const std::string& pattern) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string expression = "^";
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%@") == 0) {
            expression += "([^/]*)";
            ++i;
        } else {
            if (special.find(pattern[i]) != std::string::npos) expression += '\\';
            expression += pattern[i];
        }
    }
    return std::regex(expression + "$");
}

// Each socket of the process with its local and peer ports (the peer -1 for a socket with
// no peer, as a listening one).
void forEachSocket(const std::function<bool(int fd, int localPort, int peerPort)>& visit) {
    // Linux lists the open descriptors of a process in this folder.
    DIR* folder = opendir("/proc/self/fd");
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        // Skips the standard streams, the descriptor of this listing itself and the entries "."
        // and "..", which atoi turns into 0.
        if (fd <= 2 || fd == dirfd(folder)) continue;
        sockaddr_in peer{}, local{};
        socklen_t peerLength = sizeof peer, localLength = sizeof local;
        // Descriptors that are not sockets fail here, and sockets other than IPv4 are passed over,
        // which suffices as the service binds to 127.0.0.1.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET)
            continue;
        const bool connected = getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
        if (!visit(fd, ntohs(local.sin_port), connected ? ntohs(peer.sin_port) : -1)) break;
    }
    closedir(folder);
}

// Ends every connection to the service's port, idle ones kept alive included, so that a
// stop does not wait for each to time out.
void dropConnectionsTo(int servicePort) {
    forEachSocket([servicePort](int fd, int localPort, int peerPort) {
        // shutdown ends the traffic but leaves the descriptor open, so httplib still closes its
        // own socket and the number cannot be reused under it. The listening socket has no peer
        // and is left out.
        if (localPort == servicePort && peerPort >= 0) ::shutdown(fd, SHUT_RDWR);
        return true;
    });
}

// Ends the connection that carried a request, without a byte of reply: what a client sees
// of a link or a service that dies after (or before) taking a request. httplib does not
// hand its handlers the connection; it is the socket between the two ports.
void dropConnection(int clientPort, int servicePort) {
    forEachSocket([clientPort, servicePort](int fd, int localPort, int peerPort) {
        // Both ports must match in this direction. A client in the same process has a socket with
        // the two swapped, and that end is left alone.
        if (peerPort != clientPort || localPort != servicePort) return true;
        ::shutdown(fd, SHUT_RDWR);
        return false;
    });
}

RecordedRequest recordOf(const httplib::Request& request) {
    RecordedRequest record;
    record.method = request.method;
    record.clientPort = request.remote_port;
    record.path = request.path;
    record.target = request.target;
    // The query is taken from the target as sent, since the escapes must still be there when it is
    // split into pairs.
    if (auto mark = request.target.find('?'); mark != std::string::npos) {
        record.rawQuery = request.target.substr(mark + 1);
        record.query = splitPairs(record.rawQuery);
        if (find(record.query, "_app_encoding_tag_") == "1")
            for (auto& pair : record.query) pair.second = decodeAppEscapes(pair.second);
    }
    for (const auto& [name, value] : request.headers) record.headers.emplace_back(name, value);
    std::string authorization = request.get_header_value("Authorization");
    if (authorization.rfind("Basic ", 0) == 0) {
        std::string decoded = platform::base64Decode(authorization.substr(6));
        // The password begins after the first colon and may contain others; without a colon the
        // whole text is the user name.
        size_t colon = decoded.find(':');
        record.basicUser = decoded.substr(0, colon);
        record.basicPassword = colon == std::string::npos ? std::string() : decoded.substr(colon + 1);
    }
    return record;
}

}  // namespace

bool RecordedRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return platform::sameHeaderName(header.first, name); });
}

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (platform::sameHeaderName(key, name)) return value;
    return {};
}

std::optional<std::string> RecordedRequest::queryValue(const std::string& name) const { return find(query, name); }

std::optional<std::string> RecordedRequest::formValue(const std::string& name) const { return find(form, name); }

bool RecordedRequest::hasServiceCredentials() const {
    return basicUser == kServiceUser && basicPassword == kServicePassword;
}

Reply Reply::json(const nlohmann::json& value, int status) {
    Reply reply;
    reply.status = status;
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // handler would throw in the middle of a request.
    reply.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

Reply Reply::text(std::string body, std::string contentType, int status) {
    Reply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

// Opens the hold for good: present waiters wake, and a later wait() returns at once. Releasing
// twice does no harm.
void Hold::release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    released_.notify_all();
}

int Hold::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void Hold::wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // The condition is checked before sleeping, so a release that came before the wait is not
    // lost. The count around it lets waiting() tell how many requests are stuck here.
    released_.wait(lock, [this] { return open_; });
    --waiting_;
}

// Carries just a delay; handle() sits it out after the route has acted and before it sends
// anything.
Reply Reply::silent(double seconds) {
    Reply reply;
    reply.delay = seconds;
    return reply;
}

Reply Reply::held(std::shared_ptr<Hold> hold) {
    Reply reply;
    reply.hold = std::move(hold);
    return reply;
}

// A number of pieces above zero makes handle() send the body in chunks, with the interval before
// each piece but the first.
Reply Reply::trickle(std::string body, int pieces, double interval, std::string contentType) {
    Reply reply = text(std::move(body), std::move(contentType));
    reply.pieces = pieces;
    reply.interval = interval;
    return reply;
}

// Reads "METHOD PATTERN=WHAT", with WHAT a comma-separated list. "POST a/b=delay:3,act-then-close"
// gives the method "POST", the pattern "a/b", a delay of 3 seconds and the outcome ActThenClose.
// An unknown item or a bad number refuses the whole entry, and of several outcomes the last one
// counts.
std::optional<Fault::Entry> Fault::parse(const std::string& text) {
    const size_t space = text.find(' ');
    // The first "=" after the space ends the pattern, so a pattern cannot contain one, while the
    // part after it can.
    const size_t equals = text.find('=', space == std::string::npos ? 0 : space);
    if (space == std::string::npos || equals == std::string::npos || space == 0 || equals == space + 1)
        return std::nullopt;
    Entry entry;
    entry.method = text.substr(0, space);
    entry.pattern = text.substr(space + 1, equals - space - 1);
    std::string rest = text.substr(equals + 1);
    if (rest.empty()) return std::nullopt;
    while (!rest.empty()) {
        if (rest.rfind("body:", 0) == 0) {  // takes the rest, commas and all
            entry.fault.outcome = Outcome::Body;
            entry.fault.body = rest.substr(5);
            break;
        }
        const size_t comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        const size_t colon = item.find(':');
        const std::string name = item.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        char* end = nullptr;
        if (name == "delay" && !value.empty()) {
            entry.fault.delay = std::strtod(value.c_str(), &end);
            // strtod stops at the first character it cannot use; anything left over, as in "3s",
            // refuses the entry.
            if (*end || entry.fault.delay < 0) return std::nullopt;
        } else if (name == "times" && !value.empty()) {
            entry.fault.times = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            if (*end || entry.fault.times < 1) return std::nullopt;
        } else if (item == "act-then-close") {
            entry.fault.outcome = Outcome::ActThenClose;
        } else if (item == "close-before-acting") {
            entry.fault.outcome = Outcome::CloseBeforeActing;
        } else if (item == "500") {
            entry.fault.outcome = Outcome::ServerError;
        } else if (item == "cut-short") {
            entry.fault.outcome = Outcome::CutShort;
        } else if (name == "blank" && (value == "null" || value == "<null>" || value == "no-ids" || value == "empty")) {
            entry.fault.outcome = Outcome::Blank;
            entry.fault.blank = value == "null"     ? Blank::Null
                                : value == "<null>" ? Blank::NullText
                                : value == "empty"  ? Blank::EmptyLists
                                                    : Blank::RowsWithoutIds;
        } else {
            return std::nullopt;
        }
    }
    return entry;
}

// A fault in force. The source text identifies the rule when the same method and pattern are set
// again, and fault.times is counted down in place by takeFault().
struct SampleService::FaultRule {
    std::string method;
    std::regex pattern;
    std::string source;
    Fault fault;
};

// A registered route. The regex matches requests; the source is what handlerFor() compares.
struct SampleService::Route {
    std::string method;
    std::regex pattern;
    Handler handler;
    std::string source;  // the pattern as given, normalized
};

SampleService::SampleService() : SampleService(Options{}) {}

SampleService::SampleService(Options options)
    : options_(std::move(options)),
      data_(options_.dataDirectory.empty() ? std::make_unique<SampleData>()
                                           : std::make_unique<SampleData>(options_.dataDirectory)),
      withoutValues_(options_.withoutValues) {
    // Without a data folder the service starts with no routes, and its user adds those it needs.
    // The argument has been moved away by now, so options_ is read instead.
    if (!options_.dataDirectory.empty()) addSampleRoutes(*this);
}

SampleService::~SampleService() { stop(); }

std::filesystem::path SampleService::defaultDataDirectory() { return TIRRA_SERVICE_DATA; }

std::string SampleService::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// Routes, faults, fixed replies and request paths all pass through here, so "/a/b" and "a/b" mean
// the same. One leading slash is removed, no more.
std::string SampleService::normalized(const std::string& path) {
    return path.empty() || path[0] != '/' ? path : path.substr(1);
}

// Binds first and listens on a thread afterwards, so a port in use is reported by the return
// value. Port 0 takes any free port, which baseUrl() then shows. On a running service it returns
// true and ignores the port.
bool SampleService::start(int port) {
    if (running_) return true;
    server_ = std::make_unique<httplib::Server>();
    // Enough workers for many requests at once and for a few held back by a delay.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // A reply leaves at once: httplib writes its head and its body apart, and with Nagle's
    // wait the body stayed back until the client's delayed acknowledgement of the head, some
    // 40 ms a request on loopback.
    server_->set_tcp_nodelay(true);
    if (options_.keepAlive) {
        // A stop waits for idle connections at most this long.
        server_->set_keep_alive_timeout(1);
    } else {
        // One request per connection: no idle connection keeps a worker (or stop()) waiting.
        server_->set_keep_alive_max_count(1);
    }

    // httplib cuts an asked-for range out of every reply by itself. The routes that offer
    // ranges answer them whole (206, their own Content-Range and only those bytes), and a
    // second cut sent wrong bytes under two Content-Range fields: the routes alone answer.
    auto leaveRangesToTheRoutes = [](const httplib::Request& request) {
        const_cast<httplib::Request&>(request).ranges.clear();  // httplib's own request, not const
    };
    auto plain = [this, leaveRangesToTheRoutes](const httplib::Request& request, httplib::Response& response) {
        leaveRangesToTheRoutes(request);
        handle(response, recordOf(request));
    };
    auto withBody = [this, leaveRangesToTheRoutes](const httplib::Request& request, httplib::Response& response,
                                                   const httplib::ContentReader& reader) {
        leaveRangesToTheRoutes(request);
        RecordedRequest record = recordOf(request);
        if (request.is_multipart_form_data()) {
            reader(
                [&](const httplib::MultipartFormData& part) {
                    // httplib announces a part before it delivers the part's bytes, possibly in
                    // several calls, so the bytes are appended to the newest part.
                    record.parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t length) {
                    if (!record.parts.empty()) record.parts.back().bytes.append(data, length);
                    return true;
                });
        } else {
            reader([&](const char* data, size_t length) {
                record.body.append(data, length);
                return true;
            });
            // The raw body stays in the record as well; form values are filled in for this one
            // content type.
            if (mediaType(request.get_header_value("Content-Type")) == "application/x-www-form-urlencoded")
                record.form = splitPairs(record.body);
        }
        handle(response, std::move(record));
    };
    server_->Get(".*", plain);
    server_->Options(".*", plain);
    server_->Post(".*", withBody);
    server_->Put(".*", withBody);
    server_->Patch(".*", withBody);
    server_->Delete(".*", withBody);

    // httplib's default sockets take SO_REUSEPORT, with which a second copy of the service
    // binds the same port and silently takes part of the requests. Only SO_REUSEADDR here,
    // so that a port left in TIME_WAIT can be bound again but a port in use cannot.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                      : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    // A failed bind leaves no server behind, so stop() has nothing to do and start() can be called
    // again with another port.
    if (port_ <= 0) {
        server_.reset();
        port_ = 0;
        return false;
    }
    {
        std::lock_guard lock(waitMutex_);
        // Cleared for a restart: after an earlier stop() every wait would otherwise end at once.
        stopping_ = false;
    }
    // The thread uses the server through a plain pointer, so the server has to outlive it; stop()
    // joins the thread before it frees the server.
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // stop() only reaches a server that is already listening: wait for it to begin.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running_ = true;
    return true;
}

// Wakes what is waiting, ends the connections and only then joins, because a worker stuck in a
// delay, a hold or an idle read would keep the join from finishing. A second call finds no server
// and returns.
void SampleService::stop() {
    if (!server_) return;
    std::vector<std::shared_ptr<Hold>> holds;
    {
        std::lock_guard lock(waitMutex_);
        stopping_ = true;
        // The flag is set and the holds are taken under one lock. A request entering wait(hold)
        // therefore either sees stopping_ or has its hold in this list, and none is left asleep.
        holds.swap(holds_);
    }
    waitCondition_.notify_all();
    for (const auto& hold : holds) hold->release();
    server_->stop();
    dropConnectionsTo(port_);
    if (thread_.joinable()) thread_.join();
    server_.reset();
    running_ = false;
}

void SampleService::route(const std::string& method, const std::string& pattern, Handler handler) {
    auto route = std::make_shared<Route>(
        Route{method, patternRegex(normalized(pattern)), std::move(handler), normalized(pattern)});
    std::lock_guard lock(mutex_);
    // Added at the end and searched from there, so a later route wins over an earlier one that
    // matches the same path.
    routes_.push_back(std::move(route));
}

// Compares the pattern text, not what it matches, and returns the newest such handler. A new route
// can fetch the one it covers this way and pass on requests it does not want; the result is empty
// when there is none, so callers must test it.
SampleService::Handler SampleService::handlerFor(const std::string& method, const std::string& pattern) const {
    const std::string wanted = normalized(pattern);
    std::lock_guard lock(mutex_);
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
        if ((*it)->method == method && (*it)->source == wanted) return (*it)->handler;
    return {};
}

void SampleService::setReply(const std::string& method, const std::string& path, Reply reply) {
    std::string key = method + " " + normalized(path);
    std::lock_guard lock(mutex_);
    // Keeps one reply for each method and path, so the latest one set holds.
    std::erase_if(replies_, [&](const auto& entry) { return entry.first == key; });
    replies_.emplace_back(key, std::move(reply));
}

void SampleService::clearReplies() {
    std::lock_guard lock(mutex_);
    replies_.clear();
}

void SampleService::setFault(const std::string& method, const std::string& pattern, Fault fault) {
    const std::string source = normalized(pattern);
    // "*" alone is every path: a service that fails whatever it is asked.
    std::regex expression = source == kEveryPath ? std::regex(".*") : patternRegex(source);
    auto rule = std::make_shared<FaultRule>(FaultRule{method, std::move(expression), source, std::move(fault)});
    std::lock_guard lock(mutex_);
    // Setting a fault again for the same method and pattern replaces the old rule, along with what
    // was left of its count.
    std::erase_if(faults_, [&](const auto& old) { return old->method == method && old->source == source; });
    faults_.push_back(std::move(rule));
}

// All entries are parsed before the first is installed, so one bad entry returns false and leaves
// the faults in force as they were. Entries are cut at every ";", which means a "body:" given here
// cannot contain one. Blank entries are skipped.
bool SampleService::setFaults(const std::string& entries) {
    std::vector<Fault::Entry> parsed;
    size_t start = 0;
    while (start < entries.size()) {
        size_t end = entries.find(';', start);
        if (end == std::string::npos) end = entries.size();
        std::string text = entries.substr(start, end - start);
        text.erase(0, text.find_first_not_of(" \t\n"));
        // For a blank entry the search finds nothing and npos + 1 wraps to 0, so the text simply
        // ends up empty.
        text.erase(text.find_last_not_of(" \t\n") + 1);
        if (!text.empty()) {
            auto entry = Fault::parse(text);
            if (!entry) return false;
            parsed.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    for (auto& entry : parsed) setFault(entry.method, entry.pattern, std::move(entry.fault));
    return true;
}

void SampleService::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void SampleService::setRemembering(bool on) {
    std::lock_guard lock(mutex_);
    remembering_ = on;
    // Switching on starts a new memory; switching off keeps the remembered bodies, ready for
    // setLagging().
    if (on) remembered_.clear();
}

// While lagging, a successful GET gets the body remembered for the same target, and handle()
// remembers nothing new. A target that was not remembered gets its current answer.
void SampleService::setLagging(bool on) {
    std::lock_guard lock(mutex_);
    lagging_ = on;
}

// Returns a copy of the newest fault that matches and uses up one of its turns. With times = 2 the
// rule serves two requests and is then removed; a count of 0 never runs out.
std::optional<Fault> SampleService::takeFault(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.rbegin(); it != faults_.rend(); ++it) {
        FaultRule& rule = **it;
        if ((rule.method != "*" && rule.method != method) || !std::regex_match(path, rule.pattern)) continue;
        // Copied first, since the erase below may free the rule.
        Fault fault = rule.fault;
        // A reverse iterator refers to the element before its base, so next(it).base() is the
        // plain iterator to this very rule.
        if (rule.fault.times > 0 && --rule.fault.times == 0) faults_.erase(std::next(it).base());
        return fault;
    }
    return std::nullopt;
}

bool SampleService::wait(double seconds) {
    std::unique_lock lock(waitMutex_);
    // Returns true when the service is stopping and false when the time ran out, so callers can
    // give up early.
    return waitCondition_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

bool SampleService::wait(const std::shared_ptr<Hold>& hold) {
    {
        std::lock_guard lock(waitMutex_);
        // Checked under the same lock that stop() uses; once stopping has begun no one would
        // release a hold added here.
        if (stopping_) return true;
        holds_.push_back(hold);
    }
    // Waits without waitMutex_, which stop() and the other waiting requests need meanwhile.
    hold->wait();
    std::lock_guard lock(waitMutex_);
    // stop() may have emptied the list already. Several requests can share one hold, and each
    // removes a single entry.
    if (auto it = std::find(holds_.begin(), holds_.end(), hold); it != holds_.end()) holds_.erase(it);
    return stopping_;
}

std::vector<RecordedRequest> SampleService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<RecordedRequest> SampleService::lastRequest(const std::string& path) const {
    std::string wanted = normalized(path);
    std::lock_guard lock(mutex_);
    // Searches from the newest request back. The paths are compared without the query, so any
    // query matches.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (normalized(it->path) == wanted) return *it;
    return std::nullopt;
}

std::size_t SampleService::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void SampleService::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Order matters here: the reply or route is chosen and the request recorded, then the fault takes
// effect before acting, then the handler runs, then the body is altered, and last the response is
// written. HEAD is treated as GET when routes, replies and faults are chosen.
void SampleService::handle(httplib::Response& response, RecordedRequest record) {
    const std::string path = normalized(record.path);
    std::optional<Reply> reply;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        std::string method = record.method == "HEAD" ? "GET" : record.method;
        // A fixed reply is looked up by the decoded path without the query and keeps the routes
        // from being searched at all.
        for (const auto& [key, fixed] : replies_)
            if (key == method + " " + path) reply = fixed;
        if (!reply) {
            // Segments are told apart on the path as sent, so an escaped "/" inside a value
            // (a password, say) stays in its segment; each value is then decoded. A path
            // that matches no route that way is tried once more decoded.
            const std::string raw = normalized(record.target.substr(0, record.target.find('?')));
            for (bool escaped : {true, false}) {
                // Newest route first, and the search ends at the first match with a handler, so a
                // special route must be added after the general one it overrides.
                for (auto it = routes_.rbegin(); it != routes_.rend() && !handler; ++it) {
                    const Route& route = **it;
                    if (route.method != "*" && route.method != method) continue;
                    std::smatch match;
                    if (!std::regex_match(escaped ? raw : path, match, route.pattern)) continue;
                    for (size_t i = 1; i < match.size(); ++i)
                        record.arguments.push_back(escaped ? platform::percentDecode(match[i].str())
                                                           : match[i].str());
                    handler = route.handler;
                }
                if (handler) break;
            }
        }
        // Recorded before any fault acts, so a request whose connection is dropped still shows in
        // the log. The lock ends with this block; handlers run without it and a slow one does not
        // hold up other requests.
        if (options_.recordRequests) requests_.push_back(record);
    }

    const std::optional<Fault> fault = takeFault(record.method == "HEAD" ? "GET" : record.method, path);
    using Outcome = Fault::Outcome;
    auto drop = [&] { dropConnection(record.clientPort, port_); };
    // A delay cut short by a stop drops the connection without running the handler, so no route
    // acts on a request during a shutdown.
    if (fault && fault->delay > 0 && wait(fault->delay)) return drop();
    if (fault && fault->hold && wait(fault->hold)) return drop();
    if (fault && fault->outcome == Outcome::CloseBeforeActing) {
        // The handler does not run on this path, but the fault's callback does.
        if (fault->then) fault->then();
        return drop();
    }

    // The credentials come ahead of everything below: a 401 replaces even a fixed reply, and a
    // request without them does not reach a handler. The 500 and the given body likewise take the
    // place of the route, so it does not act either.
    if (options_.requireCredentials && path.rfind(kServicePrefix, 0) == 0 && !record.hasServiceCredentials()) {
        reply = Reply::json({{"error", "unauthorized"}}, 401);
        reply->headers.emplace_back("WWW-Authenticate", "Basic realm=\"norvo\"");
    } else if (fault && fault->outcome == Outcome::ServerError) {
        reply = Reply::text("<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server "
                            "Error</h1><p>The server could not complete the request.</p></body></html>",
                            "text/html; charset=utf-8", 500);
    } else if (fault && fault->outcome == Outcome::Body) {
        reply = Reply::text(fault->body, "application/json; charset=utf-8");
    } else if (!reply && handler) {
        reply = handler(record);
    } else if (!reply) {
        reply = Reply::json({{"error", "no such route"}, {"path", record.path}}, 404);
    }
    if (fault && fault->then) fault->then();
    // By now the handler has changed whatever it changes, and the client learns nothing of it: the
    // case of a reply lost on its way.
    if (fault && fault->outcome == Outcome::ActThenClose) return drop();
    // Only successful JSON is blanked. A body that does not parse comes back discarded and is sent
    // as it was.
    if (fault && fault->outcome == Outcome::Blank && reply->status < 300 &&
        mediaType(reply->contentType) == "application/json") {
        nlohmann::json value = nlohmann::json::parse(reply->body, nullptr, false);
        if (!value.is_discarded()) reply->body = blankAnswer(std::move(value), fault->blank).dump();
    }
    // Replies touched by a fault are kept out, so a memory holds the service's regular answers.
    // The key is the full target with its query, shared by GET and HEAD; the bodies are remembered
    // before withoutValues changes them.
    if (reply->status < 300 && !fault && (record.method == "GET" || record.method == "HEAD")) {
        std::lock_guard lock(mutex_);
        const std::string asked = "GET " + record.target;
        if (lagging_) {
            // The handler has run all the same; just the body is old, while status and headers are
            // those of the new reply.
            if (auto it = remembered_.find(asked); it != remembered_.end()) reply->body = it->second;
        } else if (remembering_) {
            remembered_[asked] = reply->body;
        }
    }
    // A body given by a fault is sent as written; other JSON answers, remembered ones included,
    // lose their values here.
    if (withoutValues_ && reply->status < 300 && !(fault && fault->outcome == Outcome::Body) &&
        mediaType(reply->contentType) == "application/json") {
        nlohmann::json value = nlohmann::json::parse(reply->body, nullptr, false);
        if (!value.is_discarded()) reply->body = sample_service::withoutValues(std::move(value)).dump();
    }

    if (reply->delay > 0) wait(reply->delay);
    // A reply in pieces uses its hold later, between the first piece and the second, so it is not
    // waited for here.
    if (reply->hold && reply->pieces == 0) wait(reply->hold);
    response.status = reply->status;
    for (const auto& [name, value] : reply->headers) response.set_header(name, value);
    if (fault && fault->outcome == Outcome::CutShort) {
        // The whole length is announced; half the body goes, then the connection closes.
        auto body = std::make_shared<std::string>(std::move(reply->body));
        response.set_content_provider(body->size(), reply->contentType,
                                      [body](size_t offset, size_t, httplib::DataSink& sink) {
                                          // Integer division: of 10 bytes 5 go out, of 7 bytes 3.
                                          // Returning false then makes httplib give up the
                                          // connection before the announced length is reached.
                                          const size_t half = body->size() / 2;
                                          if (offset < half) sink.write(body->data() + offset, half - offset);
                                          return false;
                                      });
    } else if (reply->pieces > 0) {
        // The provider runs after handle() has returned and the reply is gone, so the lambda
        // shares ownership of the body.
        auto body = std::make_shared<std::string>(std::move(reply->body));
        // Rounds up, so the pieces cover the whole body: 10 bytes in 4 pieces make 3, 3, 3 and 1.
        // Rounding can also give fewer pieces than asked, as 10 bytes in 6 pieces are five of 2.
        // The minimum of 1 keeps an empty body from causing a division by zero below.
        const size_t pieceSize = std::max<size_t>(1, (body->size() + reply->pieces - 1) / reply->pieces);
        response.set_chunked_content_provider(
            reply->contentType,
            [this, body, pieceSize, interval = reply->interval, pace = reply->pace, hold = reply->hold](
                size_t offset, httplib::DataSink& sink) {
                // The offset counts the bytes already sent, so it tells which piece is due: at 3
                // bytes a piece, offset 6 is part 2.
                const int part = static_cast<int>(offset / pieceSize);
                if (part == 1 && hold && wait(hold)) return false;
                if (part > 0) {
                    std::unique_lock lock(waitMutex_);
                    if (waitCondition_.wait_for(lock, std::chrono::duration<double>(interval),
                                                [this] { return stopping_; }))
                        return false;
                    // The pace callback runs unlocked, so it may take its time without blocking
                    // stop() or other waits.
                    lock.unlock();
                    if (pace) pace(part);
                }
                const size_t length = std::min(pieceSize, body->size() - offset);
                if (length > 0 && !sink.write(body->data() + offset, length)) return false;
                // Tells httplib to write the closing chunk. An empty body gets here on the first
                // call.
                if (offset + length >= body->size()) sink.done();
                return true;
            });
    } else if (reply->chunked) {
        auto body = std::make_shared<std::string>(std::move(reply->body));
        response.set_chunked_content_provider(reply->contentType, [body](size_t offset, httplib::DataSink& sink) {
            // Sends up to 64 KiB a call: 150000 bytes go as 65536, 65536 and 18928.
            size_t length = std::min<size_t>(64 * 1024, body->size() - offset);
            if (length > 0 && !sink.write(body->data() + offset, length)) return false;
            if (offset + length >= body->size()) sink.done();
            return true;
        });
    } else {
        response.set_content(reply->body, reply->contentType);
    }
}

namespace {

// Tells the fields by which a client finds its way, which the blanking functions treat apart. A
// suffix needs something before it and its case counts: "classId" matches, while "Id" alone and
// "paid" do not.
bool namesSomething(const std::string& key) {
    auto endsWith = [&key](const char* end) {
        const std::string tail = end;
        return key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    return key == "id" || key == "uid" || key == "tid" || key == "success" || endsWith("Id") || endsWith("ID") ||
           endsWith("_id");
}

// Walks the whole reply with one running turn, so the three kinds of missing value spread over all
// its objects. Keys come in sorted order: of id, name, text and time, id stays, name becomes null,
// text becomes "<null>" and time is removed, if the turn starts at 0. Plain values directly inside
// an array are kept.
void blankFields(nlohmann::json& value, std::size_t& turn) {
    if (value.is_array()) {
        for (auto& element : value) blankFields(element, turn);
        return;
    }
    if (!value.is_object()) return;
    std::vector<std::string> gone;
    for (auto& [key, field] : value.items()) {
        if (field.is_object() || field.is_array()) {
            blankFields(field, turn);
            continue;
        }
        if (namesSomething(key)) continue;
        switch (turn++ % 3) {
            case 0: field = nullptr; break;
            case 1: field = "<null>"; break;
            default: gone.push_back(key); break;
        }
    }
    // Removed after the loop, because erasing a key during the walk would invalidate its iterator.
    for (const auto& key : gone) value.erase(key);
}

}  // namespace

nlohmann::json withoutValues(nlohmann::json reply) {
    std::size_t turn = 0;
    blankFields(reply, turn);
    return reply;
}

namespace {

// Removes naming fields from objects that are direct elements of an array. In
// {"id":1,"rows":[{"id":2,"owner":{"uid":"3"}}]} just the 2 goes: the outer id is in no list, and
// the owner is an object within a row, not a row.
void rowsWithoutIds(nlohmann::json& value, bool inList) {
    if (value.is_array()) {
        for (auto& element : value) rowsWithoutIds(element, true);
        return;
    }
    if (!value.is_object()) return;
    std::vector<std::string> naming;
    for (auto& [key, field] : value.items()) {
        if (inList && key != "success" && namesSomething(key)) naming.push_back(key);
        else rowsWithoutIds(field, false);
    }
    for (const auto& key : naming) value.erase(key);
}

// Empties each array, at whatever depth of nested objects, and leaves the other fields as they
// are, so a reply keeps its shape but has no rows.
void emptyLists(nlohmann::json& value) {
    if (value.is_array()) {
        value = nlohmann::json::array();
        return;
    }
    if (value.is_object())
        for (auto& [key, field] : value.items()) emptyLists(field);
}

}  // namespace

nlohmann::json blankAnswer(nlohmann::json reply, Fault::Blank how) {
    if (how == Fault::Blank::EmptyLists) {
        emptyLists(reply);
        return reply;
    }
    if (how == Fault::Blank::RowsWithoutIds) {
        rowsWithoutIds(reply, false);
        return reply;
    }
    // The two remaining kinds replace whole top-level fields without going deeper:
    // {"success":true,"rows":[1]} becomes {"success":true,"rows":null}. A reply that is itself an
    // array becomes the single blank value.
    const nlohmann::json none = how == Fault::Blank::Null ? nlohmann::json() : nlohmann::json("<null>");
    if (reply.is_array()) return none;
    if (reply.is_object())
        for (auto& [key, field] : reply.items())
            if (key != "success") field = none;
    return reply;
}

// Returns a JSON null both for a file that could not be read and for one that does not parse, so
// callers check for the type they expect and need no error handling.
nlohmann::json readDataFile(const std::filesystem::path& dataDirectory, const std::string& name) {
    auto text = platform::readFile(dataDirectory / name, 16u * 1024 * 1024);
    if (!text) return nullptr;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

// The order of these calls is part of the behaviour. The newest matching route answers, and a
// route that passes requests on looks up its predecessor while it is being added, so moving a call
// can change who answers a path.
void addSampleRoutes(SampleService& service) {
    const auto& folder = service.options().dataDirectory;
    addConfigRoutes(service, folder);
    addAccountRoutes(service, folder);
    addResourceRoutes(service, folder);
    addCommentRoutes(service, folder);
    addPostRoutes(service);
    addPollRoutes(service, folder);
    addComposerRoutes(service);
    addJoinRoutes(service);
    addSchoolRoutes(service);
    addRegisterRoutes(service);
    addPageRoutes(service);
    addFeedRoutes(service, folder);
    addTestRoutes(service);
    addDetailsRoutes(service, folder);
    // Its "resource/%@/download" (the advert pictures) hands every other id to the routes
    // before it, so it too comes before the homework files.
    addSchoolCircleRoutes(service, folder);
    // Library files: their "resource/%@/download" hands other ids to the routes before.
    addFileRoutes(service, folder);
    // Chat voices: its "resource/%@/download" hands other ids to the routes before.
    addChatRoutes(service, folder);
    // After the routes that answer every "resource/%@/download", so that its own
    // "resource/hw%@/download" stays the one that answers homework files.
    addHomeworkRoutes(service, folder);
    addSpaceRoutes(service, folder);
    addAlbumRoutes(service, folder);
    addCourseHomeworkRoutes(service);
    addContactsRoutes(service, folder);
    addGroupRoutes(service, folder);
    addGongGaoRoutes(service, folder);
    addNoticeRoutes(service, folder);
    addMicroListRoutes(service);
    addMicroRoutes(service);
}

std::string withBase(std::string text, const std::string& base) {
    // The search goes on after the inserted base, so the loop ends even if the base itself
    // contained "{base}".
    for (std::size_t at = text.find("{base}"); at != std::string::npos; at = text.find("{base}", at + base.size()))
        text.replace(at, 6, base);
    return text;
}

}  // namespace sample_service
