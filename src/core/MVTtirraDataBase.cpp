#include "core/MVTtirraDataBase.h"
#include "core/MVTDataBaseSalvage.h"

#include "platform/JsonText.h"
#include "platform/BackgroundQueue.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Paths.h"
#include "platform/Values.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <variant>

using Json = nlohmann::json;
using platform::textOf;

namespace {

// ---- Schema ----------------------------------------------------------------------------

// A table's creation, and the index made with it when it has one.
struct Schema {
    constexpr Schema(const char* creating, const char* indexing = nullptr) : table(creating), index(indexing) {}
    const char* table;
    const char* index;
};

// A conversation is listed from its index alone, in the order it is shown: a person's by
// (user, friend) with no forum, a forum's by (user, forum, field); the keys a chat opens
// with (send time, message id, status, success mark) are in the index, so a chat of
// thousands of messages reads none of their texts to open.
constexpr Schema kMSGtable{
    "CREATE TABLE IF NOT EXISTS MSGtable (id INTEGER PRIMARY KEY AUTOINCREMENT,msgid INTEGER,userid "
    "text,friendid text,forumid text,fieldid text,status integer,msg text,sendTime timestamp,attachments "
    "text,isread integer,issuccess integer,name text,role text,CONSTRAINT norepeat unique(msgid,userid))",
    "CREATE INDEX IF NOT EXISTS MSGconversation ON MSGtable "
    "(userid,forumid,fieldid,friendid,sendTime,msgid,status,issuccess)"};
constexpr const char* kDynamicTable =
    "CREATE TABLE IF NOT EXISTS dynamicTable (mid INTEGER PRIMARY KEY,id INTEGER ,name text,title "
    "text,content text,likeCount text,commentCount text,comments text,attachments text,share text,lesson "
    "text,userId text,links text,dateline text,uid text,type text,vote text,perm text,more text,role "
    "text,className text,love text,activity text,decoration text,likeUsers text,CONSTRAINT userServerId "
    "unique(id,userId))";
constexpr const char* kUserTable =
    "CREATE TABLE IF NOT EXISTS userTable (mid INTEGER,userId text PRIMARY KEY ,name text,userName "
    "text,password text,role text,power text,schoolId text)";
constexpr const char* kSaveUserTable =
    "CREATE TABLE IF NOT EXISTS saveUserTable (mid INTEGER,userName text,userPassword text,userId "
    "text,role text,status text,power text,schoolId text,ecampus text,name text,vfsUrl text,hideAppString "
    "text,hideSquare text,classId text,userLvl text,userIntegral text,userIntegralGet text)";
constexpr const char* kUserNewsSettingTable =
    "CREATE TABLE IF NOT EXISTS userNewsSettingTable (mid INTEGER,news text,chatNews text,MentionNews "
    "text,commenNews text,NotiNews text,HMNews text,feedNews text,defaultTime text,userId text PRIMARY "
    "KEY)";
constexpr const char* kSaveVersion = "CREATE TABLE IF NOT EXISTS SaveVersion (mid INTEGER,saveVersion text)";
constexpr const char* kSaveRecordPermission =
    "CREATE TABLE IF NOT EXISTS SaveRecordPermission (mid INTEGER,saveRecordPermission text)";
constexpr const char* kSaveVisible = "CREATE TABLE IF NOT EXISTS SaveVisible (mid INTEGER,saveVisible text,uid text)";
constexpr const char* kSaveDynamicTable =
    "CREATE TABLE IF NOT EXISTS saveDynamicTable (mid INTEGER,uid text,info text,dynamicId text PRIMARY KEY)";

// Posts and lessons waiting to be sent, each under the user who made it, with the files it
// owns: the queues live here so that a quit or a crash loses none of them.
constexpr const char* kUploadQueueTable =
    "CREATE TABLE IF NOT EXISTS upload_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, uid TEXT, "
    "entry TEXT, files TEXT)";

// The actions on their way to the service and those whose outcome nothing could tell yet,
// each under its user: written before its request leaves, gone once its outcome is known.
// `record` holds what identifies the action's result on the service (what went on the wire,
// the newest id the lookup's list held before it); `state` is "sending" or "unknown".
constexpr const char* kActionJournalTable =
    "CREATE TABLE IF NOT EXISTS action_journal (key TEXT PRIMARY KEY, uid TEXT, store TEXT, action TEXT, "
    "item TEXT, state TEXT, record TEXT, began INTEGER)";

// What the actions of the journal that ended done made on the service: each result's id in
// the list that shows it (`list`), under the entry's user and key, so that a later lookup
// leaves another entry's result out. Kept a while (`at`, seconds on the app's clock).
constexpr const char* kActionResultsTable =
    "CREATE TABLE IF NOT EXISTS action_results (uid TEXT, list TEXT, id TEXT, key TEXT, at INTEGER, "
    "PRIMARY KEY (uid, list, id))";

// Saved-user dictionary keys, in the order of the columns that hold them.
constexpr const char* kSaveUserKeys[] = {"userName", "userPassword", "userId",     "role",
                                         "status",   "power",        "schoolId",   "ecampus",
                                         "name",     "vfsUrl",       "hideString", "hideSquare",
                                         "classId",  "userLvl",      "userIntegral", "userIntegralGet"};
constexpr const char* kSaveUserColumns =
    "userName,userPassword,userId,role,status,power,schoolId,ecampus,name,vfsUrl,hideAppString,hideSquare,"
    "classId,userLvl,userIntegral,userIntegralGet";

constexpr const char* kUserKeys[] = {"userId", "name", "userName", "password", "role", "power", "schoolId"};

constexpr const char* kNewsSettingKeys[] = {"news",   "chatNews", "MentionNews", "commenNews",
                                            "NotiNews", "HMNews", "feedNews",    "defaultTime"};

// Feed columns after the row key, in table order. JSON columns hold a list or a dictionary.
// Text: a missing value is "(null)"; TextOrEmpty: the empty text; Love: "0" (not praised).
enum class Kind { Text, TextOrEmpty, Love, List, Dict, UserId };
struct FeedColumn {
    const char* name;
    Kind kind;
};
constexpr FeedColumn kFeedColumns[] = {
    {"id", Kind::Text},          {"name", Kind::Text},          {"title", Kind::Text},
    {"content", Kind::Text},     {"likeCount", Kind::Text},     {"commentCount", Kind::Text},
    {"comments", Kind::List},    {"attachments", Kind::List},   {"share", Kind::Dict},
    {"lesson", Kind::Dict},      {"userId", Kind::UserId},      {"links", Kind::List},
    {"dateline", Kind::Text},    {"uid", Kind::Text},           {"type", Kind::Text},
    {"vote", Kind::Dict},        {"perm", Kind::TextOrEmpty},   {"more", Kind::TextOrEmpty},
    {"role", Kind::TextOrEmpty}, {"className", Kind::TextOrEmpty}, {"love", Kind::Love},
    {"activity", Kind::Dict},    {"decoration", Kind::Dict},    {"likeUsers", Kind::List},
};
constexpr const char* kFeedColumnList =
    "id,name,title,content,likeCount,commentCount,comments,attachments,share,lesson,userId,links,dateline,"
    "uid,type,vote,perm,more,role,className,love,activity,decoration,likeUsers";

constexpr int kFeedPageSize = 15;

constexpr const char* kMSGColumnList =
    "id,msgid,userid,friendid,forumid,fieldid,status,msg,sendTime,attachments,isread,issuccess,name,role";

// ---- Values ----------------------------------------------------------------------------

// JSON text of a list or a dictionary; the empty text for anything else (a missing value too).
std::string jsonText(const Json& value) {
    if (!value.is_array() && !value.is_object()) return "";
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A list or dictionary read back from JSON text; `empty` when the text is empty, can't be
// parsed or holds something else.
Json parseContainer(const std::string& text, const Json& empty) {
    if (text.empty()) return empty;
    Json parsed = platform::parseJson(text);
    if (parsed.is_array() || parsed.is_object()) return parsed;
    return empty;
}

// The text of dict[key], or `fallback` when the key is missing.
std::string textOr(const Json& dict, const char* key, const char* fallback) {
    const Json& value = platform::valueFor(dict, key);
    return value.is_discarded() ? std::string(fallback) : textOf(value);
}

// ---- Connections -----------------------------------------------------------------------------

// The one writer: a single worker, so queued writes run in the order they were queued. The
// app finishes its writes when it goes to the background and before it ends.
platform::BackgroundQueue& writer() { return platform::BackgroundQueue::writer(); }

// The writer's one thread, known once it has run a write. (No thread_local here: see the
// linker note in the top CMakeLists.txt.)
std::atomic<std::thread::id> writerThread{};

// ---- Faults ------------------------------------------------------------------------------------

using SteadyClock = std::chrono::steady_clock;

// How long an operation waits for another program's lock on the file: on the main thread a
// frame or two, so that the screen goes on; on other threads a little longer. A queued write
// that still finds the file locked is tried again after a pause, until the lock goes (or a
// minute has passed): the writer keeps its queue.
constexpr auto kMainLockWait = std::chrono::milliseconds(40);
constexpr auto kWorkerLockWait = std::chrono::milliseconds(250);
constexpr auto kWriteRetryPause = std::chrono::milliseconds(250);
constexpr auto kWriteRetryFor = std::chrono::seconds(60);
constexpr auto kTurnSlice = std::chrono::milliseconds(2);

MVTDataBaseFault faultOfCode(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return MVTDataBaseFault::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT: return MVTDataBaseFault::Damaged;
        case SQLITE_READONLY:
        case SQLITE_PERM: return MVTDataBaseFault::ReadOnly;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_PROTOCOL:
        case SQLITE_NOLFS: return MVTDataBaseFault::IOError;
        default: return MVTDataBaseFault::None;
    }
}

// Since when (steady clock ticks) the operation holding the connection waits for another
// program's lock; 0 while none does.
std::atomic<SteadyClock::rep> lockWaitSince{0};
// A queued write found the file locked and waits to be tried again.
std::atomic<bool> writerStalled{false};
// The write running on the writer found the file locked.
std::atomic<bool> writerSawBusy{false};
// The disk the file is reached through (tests).
std::atomic<MVTDataBaseDiskFault> simulatedDisk{MVTDataBaseDiskFault::None};

bool lockWaitedLongerThan(SteadyClock::duration bound) {
    const auto since = lockWaitSince.load();
    return since != 0 && SteadyClock::now().time_since_epoch() - SteadyClock::duration(since) >= bound;
}

// SQLite's busy handler: waits in short slices until the bound of the calling thread.
int waitForLock(void*, int count) {
    if (count == 0) lockWaitSince.store(SteadyClock::now().time_since_epoch().count());
    const SteadyClock::duration bound = platform::isMainThread() ? SteadyClock::duration(kMainLockWait)
                                                                 : SteadyClock::duration(kWorkerLockWait);
    if (lockWaitedLongerThan(bound)) return 0;
    std::this_thread::sleep_for(kTurnSlice);
    return 1;
}

// The last fault of each thread, and the kinds already reported for the current file.
class Faults {
public:
    void note(MVTDataBaseFault fault) {
        std::function<void(MVTDataBaseFault)> observer;
        {
            std::lock_guard lock(mutex_);
            last_[std::this_thread::get_id()] = fault;
            // A file that takes no write is one thing to the user, whatever the disk said.
            const MVTDataBaseFault kind = fault == MVTDataBaseFault::IOError ? MVTDataBaseFault::ReadOnly : fault;
            if (fault == MVTDataBaseFault::None || !reported_.insert(kind).second) return;
            observer = observer_;
        }
        if (observer) platform::dispatchMain([observer, fault] { observer(fault); });
    }
    // A queued write that found the file locked notes so even when the kind was reported.
    void noteBusyWriter() {
        if (std::this_thread::get_id() == writerThread.load()) writerSawBusy = true;
    }
    MVTDataBaseFault last() {
        std::lock_guard lock(mutex_);
        auto found = last_.find(std::this_thread::get_id());
        return found == last_.end() ? MVTDataBaseFault::None : found->second;
    }
    // Another file: its faults are its own.
    void forgetReported() {
        std::lock_guard lock(mutex_);
        reported_.clear();
    }
    void setObserver(std::function<void(MVTDataBaseFault)> observer) {
        std::lock_guard lock(mutex_);
        observer_ = std::move(observer);
    }
    void setAside(std::string path) {
        std::lock_guard lock(mutex_);
        setAside_ = std::move(path);
    }
    std::string setAside() {
        std::lock_guard lock(mutex_);
        return setAside_;
    }
    void setSalvage(std::optional<MVTDataBaseSalvage> salvage) {
        std::lock_guard lock(mutex_);
        salvage_ = std::move(salvage);
    }
    std::optional<MVTDataBaseSalvage> salvage() {
        std::lock_guard lock(mutex_);
        return salvage_;
    }

private:
    std::mutex mutex_;
    std::map<std::thread::id, MVTDataBaseFault> last_;
    std::set<MVTDataBaseFault> reported_;
    std::function<void(MVTDataBaseFault)> observer_;
    std::string setAside_;
    std::optional<MVTDataBaseSalvage> salvage_;
};

Faults& faults() {
    static Faults all;
    return all;
}

// The time in a set-aside file's name: local time to the second.
std::string asideStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A path for SQLite's URI form: the characters that mean something in a URI escaped.
std::string uriPath(const std::string& path) {
    std::string escaped = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

using Value = std::variant<std::string, std::int64_t>;

void bindValues(sqlite3_stmt* statement, std::span<const Value> values) {
    int index = 1;
    for (const Value& value : values) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, index, std::get<std::int64_t>(value));
        }
        ++index;
    }
}

// The database file of the documents folder, kept open with its statements prepared once:
// opening the file, reading its schema and preparing each statement anew cost more than
// most operations themselves. One connection, taken in turn under its lock by the main
// thread, the writer and background work. (One, not one per thread: a connection that
// closes last on a file removes the file's log and shared index by their names, and would
// remove those of a new file at the same place while another connection still used them.)
//
// The file is looked at before each operation: when the home has moved (another account's
// or a test's), or the file was removed or replaced, the connection closes and opens the
// file that is there now.
//
// Journal: write-ahead log with synchronous=NORMAL. A committed transaction is in the log
// before the call returns, so the app ending or crashing never loses it; only the machine
// losing power can roll back the last commits since the log was last synced, and it never
// leaves the file damaged. What this file holds is mostly the service's replies cached (feed,
// messages), which come again, and settings that are asked again; the one record only a
// person made, a post whose upload failed, is written with a sync at its commit (Session's
// Durability::Synced).
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::timed_mutex& mutex() { return mutex_; }
    sqlite3* handle() const { return db_; }

    // Open on the file at `path`, as it is now; SQLite's answer when it can't be opened.
    int openOn(const std::string& path) {
        struct stat now {};
        const bool exists = ::stat(path.c_str(), &now) == 0;
        const bool same = exists && now.st_dev == device_ && now.st_ino == inode_;
        const MVTDataBaseDiskFault disk = simulatedDisk.load();
        if (db_ && path == path_ && same && disk == disk_) return SQLITE_OK;
        const bool replaced = db_ && path == path_;
        if (path != path_ && path != lastPath_) faults().forgetReported();
        close();
        // A log and shared index beside a file that is gone, or that another file has
        // replaced, belong to the file gone: the new file would take its pages from them.
        if (!exists || replaced) {
            std::error_code ignored;
            std::filesystem::remove(path + "-wal", ignored);
            std::filesystem::remove(path + "-shm", ignored);
        }
        lastPath_ = path;
        // No lock of SQLite's own: every use of the connection holds mutex_ (a Session).
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (int code = open(path, flags, disk); code != SQLITE_OK) return code;
        // Not a database, or locked: the operations find out, each with its table's creation.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        return SQLITE_OK;
    }

    // Opens the file at `path` for reading only, taking it as it stands: a folder that takes
    // nothing new has no room for the log's shared index. True when it opened.
    bool openForReading(const std::string& path) {
        close();
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        return open(uriPath(path) + "?immutable=1", flags, simulatedDisk.load(), path) == SQLITE_OK;
    }

    // Moves a damaged file aside with its log and shared index, under a name that says so
    // and when; the next operation makes a new file. False when the file could not be moved.
    bool setAside() {
        const std::string path = path_.empty() ? lastPath_ : path_;
        if (path.empty()) {
            close();
            return false;
        }
        std::string aside = path + ".damaged-" + asideStamp();
        std::error_code ec;
        for (int n = 2; std::filesystem::exists(aside, ec); ++n)
            aside = path + ".damaged-" + asideStamp() + "-" + std::to_string(n);
        // Moved while still open: the connection closing would remove the log and shared
        // index by their names.
        std::filesystem::rename(path, aside, ec);
        if (!ec) {
            for (const char* part : {"-wal", "-shm"}) {
                std::error_code ignored;
                if (std::filesystem::exists(path + part, ignored))
                    std::filesystem::rename(path + part, aside + part, ignored);
            }
        }
        close();
        faults().setSalvage(std::nullopt);
        if (ec) {
            platform::log("The damaged database could not be set aside: %s", ec.message().c_str());
            return false;
        }
        faults().setAside(aside);
        platform::log("The damaged database was set aside as %s", aside.c_str());
        keepWhatCanBeRead(path, aside);
        return true;
    }

    // The new file at `path`, made now, takes what can still be read of the person's own
    // unsent work in the file set aside as `aside`: nothing else would bring it back.
    void keepWhatCanBeRead(const std::string& path, const std::string& aside) {
        const std::vector<dbsalvage::TableSpec> tables = {
            {"saveDynamicTable", kSaveDynamicTable, "mid,uid,info,dynamicId"},
            {"upload_queue", kUploadQueueTable, "id,kind,uid,entry,files"},
            {"action_journal", kActionJournalTable, "key,uid,store,action,item,state,record,began"},
        };
        sqlite3* target = openOn(path) == SQLITE_OK ? db_ : nullptr;
        const auto kept = dbsalvage::salvage(aside, platform::Paths::temporaryDirectory().string(), tables, target);
        auto table = [](const dbsalvage::TableKept& from) {
            return MVTDataBaseSalvage::Table{from.kept, from.lost, from.whole};
        };
        faults().setSalvage(MVTDataBaseSalvage{table(kept[0]), table(kept[1]), table(kept[2])});
    }

    void close() {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        statements_.clear();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        path_.clear();
        device_ = 0;
        inode_ = 0;
    }

    // The statement prepared for this text, prepared now on its first use; null when SQLite
    // refuses it (the refusal is not kept: the schema may change).
    sqlite3_stmt* prepared(std::string_view sql) {
        if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        statements_.emplace(std::string(sql), statement);
        return statement;
    }

private:
    int open(const std::string& name, int flags, MVTDataBaseDiskFault disk, const std::string& path = {}) {
        const int code = sqlite3_open_v2(name.c_str(), &db_, flags, dbdisk::accessName(disk));
        if (code != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return code;
        }
        path_ = path.empty() ? name : path;
        disk_ = disk;
        struct stat now {};
        if (::stat(path_.c_str(), &now) == 0) {
            device_ = now.st_dev;
            inode_ = now.st_ino;
        }
        sqlite3_busy_handler(db_, waitForLock, nullptr);
        return SQLITE_OK;
    }

    std::timed_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::string lastPath_;  // the file last opened, also after it was closed
    dev_t device_ = 0;
    ino_t inode_ = 0;
    MVTDataBaseDiskFault disk_ = MVTDataBaseDiskFault::None;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

Connection& theConnection() {
    static Connection connection;
    return connection;
}

std::string databasePath() { return (platform::Paths::documentsDirectory() / "tirraData.sql").string(); }

// One row of a select, read by position. NULL reads as the empty text or 0.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string text(int column) const {
        const auto* bytes = sqlite3_column_text(statement_, column);
        if (!bytes) return "";
        return std::string(reinterpret_cast<const char*>(bytes),
                           static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
    }
    std::int64_t int64(int column) const { return sqlite3_column_int64(statement_, column); }
    int int32(int column) const { return sqlite3_column_int(statement_, column); }
    sqlite3_stmt* statement() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

// Whether a session's commits wait for the disk (see Connection).
enum class Durability { Logged, Synced };

// One operation: the connection held, on the file of the current home, with the
// operation's table made when it is missing. What kept it from the file is its fault,
// noted for the calling thread when it ends.
class Session {
public:
    explicit Session(Schema schema, Durability durability = Durability::Logged)
        : connection_(theConnection()), lock_(connection_.mutex(), std::defer_lock) {
        if (!takeTurn()) {
            fault_ = MVTDataBaseFault::Busy;
            return;
        }
        if (!open(schema)) return;
        if (durability == Durability::Synced && run("PRAGMA synchronous=FULL", {})) synced_ = true;
    }
    ~Session() {
        if (synced_) run("PRAGMA synchronous=NORMAL", {});
        if (lock_.owns_lock()) {
            lockWaitSince.store(0);
            // Found damaged while reading: the next operation starts on a new file.
            if (fault_ == MVTDataBaseFault::Damaged && !setAside_) connection_.setAside();
        }
        if (fault_ == MVTDataBaseFault::Busy) faults().noteBusyWriter();
        faults().note(fault_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    explicit operator bool() const { return db_ != nullptr; }
    MVTDataBaseFault fault() const { return fault_; }

    // Runs one statement with its parameters; true when it ran to the end without an error
    // (also when it matched no row).
    bool run(std::string_view sql, std::initializer_list<Value> values) {
        return select(sql, values, [](const Row&) {});
    }

    // Runs a select and hands every row to `onRow`; false when the statement failed.
    template <class OnRow>
    bool select(std::string_view sql, std::initializer_list<Value> values, OnRow&& onRow) {
        return selectWith(sql, std::span<const Value>(values.begin(), values.size()), std::forward<OnRow>(onRow));
    }
    // The same with parameters counted at run time.
    template <class OnRow>
    bool selectWith(std::string_view sql, std::span<const Value> values, OnRow&& onRow) {
        if (!db_) return false;
        sqlite3_stmt* statement = connection_.prepared(sql);
        if (!statement) return failed();
        // A statement still stepping (a select whose rows run another select alike) is not
        // disturbed: this run gets a statement of its own.
        sqlite3_stmt* own = nullptr;
        if (sqlite3_stmt_busy(statement)) {
            if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &own, nullptr) != SQLITE_OK) {
                sqlite3_finalize(own);
                return failed();
            }
            statement = own;
        }
        bindValues(statement, values);
        int status;
        Row row(statement);
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) onRow(row);
        if (status != SQLITE_DONE) failed();
        if (own) {
            sqlite3_finalize(own);
        } else {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        return status == SQLITE_DONE;
    }

    // Notes the fault of a statement that failed; false.
    bool failed() {
        const MVTDataBaseFault fault = faultOfCode(sqlite3_extended_errcode(db_));
        if (fault != MVTDataBaseFault::None) fault_ = fault;
        return false;
    }

    std::int64_t lastRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : -1; }
    sqlite3* handle() const { return db_; }

private:
    // The turn at the connection, once the queued writes have run unless the writer itself
    // asks (an operation reads what was queued before it). The main thread waits no longer
    // than a frame or two for a turn that another program's lock holds up; nor does any
    // thread wait for a queued write that waits to be tried again (it reads what the file
    // holds). False when the turn did not come.
    bool takeTurn() {
        const bool main = platform::isMainThread();
        const auto heldUp = [main] { return main && lockWaitedLongerThan(kMainLockWait); };
        if (std::this_thread::get_id() != writerThread.load()) {
            while (!writer().waitIdleFor(kTurnSlice)) {
                if (writerStalled.load()) break;
                if (heldUp()) return false;
            }
        }
        if (!main) {
            lock_.lock();
            return true;
        }
        while (!lock_.try_lock_for(kTurnSlice))
            if (heldUp()) return false;
        return true;
    }

    // Opens the file and makes the table; a damaged file is set aside and a new one made, a
    // file in a folder that takes nothing new is read as it stands. False when the
    // operation can't go on.
    bool open(Schema schema) {
        const std::string path = databasePath();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (int code = connection_.openOn(path); code != SQLITE_OK) {
                fault_ = faultOfCode(code);
                return false;
            }
            db_ = connection_.handle();
            // Run each time: a table dropped (here or through another connection) comes back empty.
            if (run(schema.table, {}) && (!schema.index || run(schema.index, {}))) return true;
            const int code = sqlite3_extended_errcode(db_);
            platform::log("%s", sqlite3_errmsg(db_));
            db_ = nullptr;
            if (attempt > 0) return false;
            if (fault_ == MVTDataBaseFault::Damaged) {
                // Told as damaged all the same: what the file held is gone from here.
                setAside_ = connection_.setAside();
                if (!setAside_) return false;
            } else if ((code & 0xff) == SQLITE_CANTOPEN || code == SQLITE_READONLY_CANTINIT ||
                       code == SQLITE_READONLY_CANTLOCK) {
                if (!connection_.openForReading(path)) return false;
                fault_ = MVTDataBaseFault::ReadOnly;
            } else {
                return false;
            }
        }
        return false;
    }

    Connection& connection_;
    std::unique_lock<std::timed_mutex> lock_;
    sqlite3* db_ = nullptr;
    bool synced_ = false;
    bool setAside_ = false;
    MVTDataBaseFault fault_ = MVTDataBaseFault::None;
};

bool openStep(Schema schema) { return static_cast<bool>(Session(schema)); }

// Whether an insert's write reached the file: a row the table refused did, a fault did not.
bool tookWrite(const Session& session) { return session && session.fault() == MVTDataBaseFault::None; }

// Drops a table after its open step has made sure it exists.
bool dropTable(Schema schema, const char* dropStatement) {
    Session session(schema);
    return session && session.run(dropStatement, {});
}

// The text of the first column of the last row of a one-column preference table.
std::optional<std::string> lastValue(const char* creatingStatement, const char* sql,
                                     std::initializer_list<Value> values) {
    Session session(creatingStatement);
    std::optional<std::string> result;
    session.select(sql, values, [&](const Row& row) {
        result = row.isNull(0) ? std::nullopt : std::optional<std::string>(row.text(0));
    });
    return result;
}

// ---- Feed rows -------------------------------------------------------------------------

std::string feedValue(const Json& post, const FeedColumn& column, const std::string& userId) {
    switch (column.kind) {
        case Kind::Text: return textOf(post, column.name);
        case Kind::TextOrEmpty: return textOr(post, column.name, "");
        case Kind::Love: return textOr(post, column.name, "0");
        case Kind::List:
        case Kind::Dict: return jsonText(platform::valueFor(post, column.name));
        case Kind::UserId: return userId;
    }
    return "";
}

Json feedRecord(const Row& row) {
    Json post = Json::object();
    int index = 0;
    for (const FeedColumn& column : kFeedColumns) {
        switch (column.kind) {
            case Kind::UserId: break;
            case Kind::List: post[column.name] = parseContainer(row.text(index), Json::array()); break;
            case Kind::Dict: post[column.name] = parseContainer(row.text(index), Json::object()); break;
            case Kind::Love: post[column.name] = row.isNull(index) ? "0" : row.text(index); break;
            default: post[column.name] = row.text(index); break;
        }
        ++index;
    }
    return post;
}

// ---- Message rows ----------------------------------------------------------------------

constexpr const char* kMSGInsert =
    "INSERT INTO MSGtable(msgid,userid,friendid,forumid,fieldid,status,msg,sendTime,attachments,isread,"
    "issuccess,name,role) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Stores one message; the new row id, or nothing when SQLite refuses it.
std::optional<std::int64_t> storeMessage(Session& session, const Json& message,
                                         const std::string& userId) {
    bool group = message.is_object() && message.contains("forumId");
    std::string forumId = group ? std::to_string(platform::integerValue(message["forumId"])) : "";
    std::string fieldId =
        group ? std::to_string(platform::integerValue(platform::valueFor(message, "fieldId"))) : "";
    bool stored = session.run(
        kMSGInsert,
        {std::int64_t(platform::integerValue(platform::valueFor(message, "id"))), userId, textOf(message, "uid"),
         forumId, fieldId, textOf(message, "status"), textOf(message, "msg"), textOf(message, "sendTime"),
         jsonText(platform::valueFor(message, "attachments")), textOf(message, "isReaded"),
         textOr(message, "issuccess", "1"), textOr(message, "name", ""), textOr(message, "role", "")});
    if (!stored) return std::nullopt;
    return session.lastRowId();
}

// Stores a list of messages in one transaction with one prepared insert. A refused row
// fails alone; with `stopAtRefusal` the rows after it are not tried (those before it stay
// stored) and the answer is -1. Otherwise the row id of the last row stored, -1 for none.
std::int64_t storeMessages(const Json& messages, const std::string& userId, bool stopAtRefusal) {
    Session session(kMSGtable);
    if (!session || !messages.is_array()) return -1;
    session.run("BEGIN", {});
    std::int64_t last = -1;
    for (const Json& message : messages) {
        auto rowId = storeMessage(session, message, userId);
        if (rowId) {
            last = *rowId;
        } else if (stopAtRefusal) {
            last = -1;
            break;
        }
    }
    session.run("COMMIT", {});
    return last;
}

MVTMessageRow messageRow(const Row& row) {
    MVTMessageRow message;
    message.nid = row.int64(0);
    message.msgid = row.int64(1);
    message.userid = row.text(2);
    message.friendid = row.text(3);
    message.forumid = row.text(4);
    message.fieldid = row.text(5);
    message.status = row.int32(6);
    message.msg = row.text(7);
    message.sendTime = row.text(8);
    message.attachments = row.text(9);
    message.isread = row.int32(10);
    message.issuccess = row.int32(11);
    message.name = row.text(12);
    message.role = row.text(13);
    return message;
}

// The columns that order and identify a message, read for every row of a conversation the
// chat opens; the others are read by row number when the message is shown.
constexpr const char* kMSGKeyColumnList = "id,msgid,status,sendTime,issuccess";

MVTMessageRow messageKeyRow(const Row& row) {
    MVTMessageRow message;
    message.nid = row.int64(0);
    message.msgid = row.int64(1);
    message.status = row.int32(2);
    message.sendTime = row.text(3);
    message.issuccess = row.int32(4);
    message.complete = false;
    return message;
}

// Where a stored message goes in its conversation, as "ORDER BY sendTime,msgid" places it:
// the send time's column stores a time of digits as a number, and SQLite puts numbers
// (by value) before texts (byte by byte); message ids are numbers, one per user, so no
// two messages of a conversation tie.
struct MessageOrder {
    bool textTime = false;
    std::int64_t numberTime = 0;
    std::int64_t msgid = 0;
    std::size_t index = 0;  // position in the read order, where the row's send time text is
};

// The order of one row, or nothing when a value is of a kind the comparison here does not
// follow (a fractional or missing time, an id that is not a number).
std::optional<MessageOrder> messageOrder(sqlite3_stmt* statement, int msgidColumn, int sendTimeColumn) {
    MessageOrder order;
    if (sqlite3_column_type(statement, msgidColumn) != SQLITE_INTEGER) return std::nullopt;
    order.msgid = sqlite3_column_int64(statement, msgidColumn);
    switch (sqlite3_column_type(statement, sendTimeColumn)) {
        case SQLITE_INTEGER: order.numberTime = sqlite3_column_int64(statement, sendTimeColumn); break;
        case SQLITE_TEXT: order.textTime = true; break;
        default: return std::nullopt;
    }
    return order;
}

// The columns a conversation is read with, and where its ordering keys are among them.
struct ConversationColumns {
    const char* list;
    MVTMessageRow (*readRow)(const Row&);
    int msgidColumn;
    int sendTimeColumn;
};

const ConversationColumns kMSGAllColumns{kMSGColumnList, messageRow, 1, 8};
const ConversationColumns kMSGKeyColumns{kMSGKeyColumnList, messageKeyRow, 1, 3};

// Reads one conversation's rows, oldest first (by send time, then message id). The rows are
// read in the table's order and sorted here: SQLite's sorter costs more than the read for a
// long conversation. Should a row hold a value the sort here does not compare as SQLite
// does, SQLite sorts them all.
std::vector<MVTMessageRow> readConversation(const ConversationColumns& columns, const std::string& userId,
                                            const std::string& friendId, const std::optional<std::string>& forumId,
                                            const std::string& fieldId) {
    Session session(kMSGtable);
    if (!session) return {};
    std::string sql = std::string("SELECT ") + columns.list + " FROM MSGtable ";
    sql += forumId ? "where userid=? and forumid=? and fieldid=?"
                   : "where userid=? and friendid=? and forumid = '' and fieldid = ''";
    auto select = [&](const std::string& query, auto&& onRow) {
        if (forumId)
            session.select(query.c_str(), {userId, *forumId, fieldId}, onRow);
        else
            session.select(query.c_str(), {userId, friendId}, onRow);
    };

    // The rows are counted first: a list made to size is never moved as it grows.
    std::size_t count = 0;
    select("SELECT COUNT(*)" + sql.substr(sql.find(" FROM ")),
           [&](const Row& row) { count = static_cast<std::size_t>(std::max<std::int64_t>(0, row.int64(0))); });
    std::vector<MVTMessageRow> read;
    std::vector<MessageOrder> orders;
    read.reserve(count);
    orders.reserve(count);
    bool comparable = true;
    select(sql, [&](const Row& row) {
        if (!comparable) return;
        auto order = messageOrder(row.statement(), columns.msgidColumn, columns.sendTimeColumn);
        if (!order) {
            comparable = false;
            return;
        }
        order->index = read.size();
        orders.push_back(*order);
        read.push_back(columns.readRow(row));
    });

    if (!comparable) {
        std::vector<MVTMessageRow> messages;
        auto onRow = [&](const Row& row) { messages.push_back(columns.readRow(row)); };
        select(sql + " ORDER BY sendTime ASC,msgid ASC", onRow);
        return messages;
    }
    auto earlier = [&read](const MessageOrder& a, const MessageOrder& b) {
        if (a.textTime != b.textTime) return !a.textTime;
        if (a.textTime) {
            int byTime = read[a.index].sendTime.compare(read[b.index].sendTime);
            if (byTime != 0) return byTime < 0;
        } else if (a.numberTime != b.numberTime) {
            return a.numberTime < b.numberTime;
        }
        if (a.msgid != b.msgid) return a.msgid < b.msgid;
        return a.index < b.index;
    };
    // Rows are mostly stored in the order they were sent: then the list read is the answer.
    if (std::is_sorted(orders.begin(), orders.end(), earlier)) return read;
    std::sort(orders.begin(), orders.end(), earlier);
    std::vector<MVTMessageRow> messages;
    messages.reserve(orders.size());
    for (const MessageOrder& order : orders) messages.push_back(std::move(read[order.index]));
    return messages;
}

// Parts of a conversation's keys, read from its index in the order SQLite gives (the order
// readConversation gives): a page ending before a key, or every row from a key on. Rows of a
// missing send time come first in that order, and compare as nothing with a key: they are
// read apart.
class ConversationPart {
public:
    ConversationPart(const std::string& userId, const std::string& friendId,
                     const std::optional<std::string>& forumId, const std::string& fieldId)
        : values_{userId} {
        where_ = std::string("SELECT ") + kMSGKeyColumnList + " FROM MSGtable ";
        if (forumId) {
            where_ += "where userid=? and forumid=? and fieldid=?";
            values_.insert(values_.end(), {*forumId, fieldId});
        } else {
            where_ += "where userid=? and friendid=? and forumid = '' and fieldid = ''";
            values_.push_back(friendId);
        }
    }

    // Keeps to the rows that also meet `condition` (" and ...").
    ConversationPart& only(const char* condition) {
        where_ += condition;
        return *this;
    }

    MVTtirraDataBase::KeyPage before(const std::optional<MVTMessageKey>& key, std::size_t limit) {
        // One row more than the page tells whether older ones are stored.
        const std::size_t wanted = limit + 1;
        std::vector<Read> read;  // newest first
        if (!key) {
            select(" ORDER BY sendTime DESC,msgid DESC LIMIT ?", {}, wanted, read);
        } else if (key->sendTime) {
            select(" and (sendTime,msgid)<(?,?) ORDER BY sendTime DESC,msgid DESC LIMIT ?", keyValues(*key), wanted,
                   read);
            if (read.size() < wanted)
                select(" and sendTime IS NULL ORDER BY msgid DESC LIMIT ?", {}, wanted - read.size(), read);
        } else {
            select(" and sendTime IS NULL and msgid<? ORDER BY msgid DESC LIMIT ?", {msgidValue(*key)}, wanted, read);
        }
        MVTtirraDataBase::KeyPage page;
        if (read.size() > limit) {
            read.resize(limit);
            if (!read.empty()) page.olderBefore = read.back().key;
        }
        page.rows.reserve(read.size());
        for (auto at = read.rbegin(); at != read.rend(); ++at) page.rows.push_back(std::move(at->row));
        return page;
    }

    std::vector<MVTMessageRow> from(const MVTMessageKey& key) {
        std::vector<Read> read;
        if (key.sendTime)
            select(" and (sendTime,msgid)>=(?,?) ORDER BY sendTime ASC,msgid ASC", keyValues(key), 0, read);
        else
            select(" and (sendTime IS NOT NULL or msgid>=?) ORDER BY sendTime ASC,msgid ASC", {msgidValue(key)}, 0,
                   read);
        std::vector<MVTMessageRow> rows;
        rows.reserve(read.size());
        for (Read& one : read) rows.push_back(std::move(one.row));
        return rows;
    }

private:
    struct Read {
        MVTMessageRow row;
        MVTMessageKey key;
    };

    static Value msgidValue(const MVTMessageKey& key) {
        return std::visit([](const auto& id) { return Value(id); }, key.msgid);
    }
    // The bound time takes the column's numeric affinity: a time of digits compares as the
    // number stored.
    static std::vector<Value> keyValues(const MVTMessageKey& key) { return {*key.sendTime, msgidValue(key)}; }

    // Runs the conversation's select with `rest` after its conditions; a `limit` of 0 is none.
    void select(const char* rest, std::vector<Value> more, std::size_t limit, std::vector<Read>& read) {
        Session session(kMSGtable);
        if (!session) return;
        std::vector<Value> values = values_;
        values.insert(values.end(), more.begin(), more.end());
        if (limit > 0)
            values.push_back(static_cast<std::int64_t>(
                std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max())));
        session.selectWith(where_ + rest, values, [&](const Row& row) {
            MVTMessageKey key;
            if (!row.isNull(3)) key.sendTime = row.text(3);
            if (sqlite3_column_type(row.statement(), 1) == SQLITE_INTEGER)
                key.msgid = row.int64(1);
            else
                key.msgid = row.text(1);
            read.push_back({messageKeyRow(row), std::move(key)});
        });
    }

    std::string where_;
    std::vector<Value> values_;
};

}  // namespace

Json MVTMessageRow::record() const {
    // Keys go in in their sorted order, each placed at the end without a search.
    Json::object_t message;
    auto put = [&message](const char* key, Json value) { message.emplace_hint(message.end(), key, std::move(value)); };
    if (!attachments.empty()) {
        Json list = parseContainer(attachments, Json::array());
        if (!list.empty()) put("attachments", std::move(list));
    }
    put("fieldid", fieldid);
    put("forumid", forumid);
    put("friendid", friendid);
    put("id", std::to_string(msgid));
    put("isReaded", std::to_string(isread));
    put("issuccess", std::to_string(issuccess));
    put("msg", msg);
    put("name", name);
    put("nid", std::to_string(nid));
    put("role", role);
    put("sendTime", sendTime);
    put("status", std::to_string(status));
    put("uid", userid);
    return Json(std::move(message));
}

// ---- Writes off the main thread -------------------------------------------------------------

void MVTtirraDataBase::writeLater(std::function<void()> write, std::function<void()> done) {
    writer().async([write = std::move(write), done = std::move(done)]() mutable {
        writerThread.store(std::this_thread::get_id());
        // A write that found the file locked by another program runs again once the lock may
        // have gone; what it stored before the lock is refused as already stored or written
        // over alike.
        const auto giveUp = SteadyClock::now() + kWriteRetryFor;
        for (;;) {
            writerSawBusy = false;
            write();
            if (!writerSawBusy.load()) break;
            if (SteadyClock::now() >= giveUp) {
                platform::log("A queued write found the database locked for a minute and was given up");
                break;
            }
            writerStalled = true;
            std::this_thread::sleep_for(kWriteRetryPause);
        }
        writerStalled = false;
        if (done) platform::dispatchMain(std::move(done));
    });
}

void MVTtirraDataBase::finishWrites() { writer().waitIdle(); }

// ---- Faults ----------------------------------------------------------------------------------

MVTDataBaseFault MVTtirraDataBase::lastFault() { return faults().last(); }

void MVTtirraDataBase::setFaultObserver(std::function<void(MVTDataBaseFault)> observer) {
    faults().setObserver(std::move(observer));
}

std::string MVTtirraDataBase::setAsidePath() { return faults().setAside(); }

std::optional<MVTDataBaseSalvage> MVTtirraDataBase::lastSalvage() { return faults().salvage(); }

void MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault fault) { simulatedDisk = fault; }

void MVTtirraDataBase::close() {
    finishWrites();
    std::lock_guard lock(theConnection().mutex());
    theConnection().close();
}

// ---- Open steps ------------------------------------------------------------------------------

bool MVTtirraDataBase::creatMSGtable() { return openStep(kMSGtable); }
bool MVTtirraDataBase::creatDynamicTable() { return openStep(kDynamicTable); }
bool MVTtirraDataBase::creatUsersTable() { return openStep(kUserTable); }
bool MVTtirraDataBase::creatSaveUserTable() { return openStep(kSaveUserTable); }
bool MVTtirraDataBase::creatUserNewsSettingTable() { return openStep(kUserNewsSettingTable); }
bool MVTtirraDataBase::creatSaveVersion() { return openStep(kSaveVersion); }
bool MVTtirraDataBase::creatSaveRecordPermission() { return openStep(kSaveRecordPermission); }
bool MVTtirraDataBase::creatSaveVisible() { return openStep(kSaveVisible); }
bool MVTtirraDataBase::creatSaveDynamicTable() { return openStep(kSaveDynamicTable); }

// ---- Remembered accounts ---------------------------------------------------------------------

bool MVTtirraDataBase::insertUsersTableWithDic(const Json& account) {
    Session session(kUserTable);
    session.run("INSERT INTO userTable(userId,name,userName,password,role,power,schoolId) VALUES (?,?,?,?,?,?,?)",
                {textOf(account, "userId"), textOf(account, "name"), textOf(account, "userName"),
                 textOf(account, "password"), textOf(account, "role"), textOf(account, "power"),
                 textOf(account, "schoolId")});
    return tookWrite(session);
}

Json MVTtirraDataBase::selectUsersTableData() {
    Session session(kUserTable);
    Json accounts = Json::array();
    session.select("SELECT userId,name,userName,password,role,power,schoolId FROM userTable ORDER BY rowid", {},
                   [&](const Row& row) {
                       Json account = Json::object();
                       int index = 0;
                       for (const char* key : kUserKeys) account[key] = row.text(index++);
                       accounts.push_back(std::move(account));
                   });
    return accounts;
}

bool MVTtirraDataBase::deleteUsersTableWith(const std::string& userId) {
    Session session(kUserTable);
    return session.run("DELETE FROM userTable WHERE userId=?", {userId});
}

bool MVTtirraDataBase::deleteUsersTableWithUserName(const std::string& userName) {
    Session session(kUserTable);
    return session.run("DELETE FROM userTable WHERE userName=?", {userName});
}

bool MVTtirraDataBase::deleteAllUsers() { return dropTable(kUserTable, "DROP TABLE userTable"); }

// ---- The signed-in user ----------------------------------------------------------------------

bool MVTtirraDataBase::insertSaveUserTableWithDict(const Json& user) {
    Session session(kSaveUserTable);
    if (!session) return false;
    std::string sql = std::string("INSERT INTO saveUserTable (") + kSaveUserColumns +
                      ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    const auto t = [&](int i) -> Value { return textOf(user, kSaveUserKeys[i]); };
    session.run(sql.c_str(), {t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10), t(11),
                              t(12), t(13), t(14), t(15)});
    return tookWrite(session);
}

Json MVTtirraDataBase::selectSaveUserTableData() {
    Session session(kSaveUserTable);
    Json user = Json::object();
    std::string sql = std::string("SELECT ") + kSaveUserColumns + " FROM saveUserTable ORDER BY rowid";
    session.select(sql.c_str(), {}, [&](const Row& row) {
        int index = 0;
        for (const char* key : kSaveUserKeys) user[key] = row.text(index++);
    });
    return user;
}

Json MVTtirraDataBase::selectSaveUserUserNameAndPassward() {
    Session session(kSaveUserTable);
    Json user = Json::object();
    session.select("SELECT userName,userPassword,userId FROM saveUserTable ORDER BY rowid", {},
                   [&](const Row& row) {
                       user["userName"] = row.text(0);
                       user["userPassword"] = row.text(1);
                       user["userId"] = row.text(2);
                   });
    return user;
}

bool MVTtirraDataBase::deleteSaveUser() { return dropTable(kSaveUserTable, "DROP TABLE saveUserTable"); }

// ---- Reminder settings -----------------------------------------------------------------------

void MVTtirraDataBase::ensureUserNewsSetting(const std::string& userId) {
    if (selectUserNewsSettingDataWith(userId).contains("defaultTime")) return;
    insertUserNewsSettingWithDic(Json{{"news", "1"},   {"chatNews", "1"}, {"MentionNews", "1"}, {"commenNews", "1"},
                                      {"HMNews", "1"}, {"NotiNews", "1"}, {"feedNews", "1"},    {"defaultTime", "60"}},
                                 userId);
}

bool MVTtirraDataBase::insertUserNewsSettingWithDic(const Json& settings, const std::string& userId) {
    Session session(kUserNewsSettingTable);
    const auto t = [&](int i) -> Value { return textOf(settings, kNewsSettingKeys[i]); };
    session.run(
        "INSERT INTO userNewsSettingTable (news,chatNews,MentionNews,commenNews,NotiNews,HMNews,feedNews,"
        "defaultTime,userId) VALUES (?,?,?,?,?,?,?,?,?)",
        {t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), userId});
    return tookWrite(session);
}

Json MVTtirraDataBase::selectUserNewsSettingDataWith(const std::string& userId) {
    Session session(kUserNewsSettingTable);
    Json settings = Json::object();
    session.select(
        "SELECT news,chatNews,MentionNews,commenNews,NotiNews,HMNews,feedNews,defaultTime FROM "
        "userNewsSettingTable WHERE userId=?",
        {userId}, [&](const Row& row) {
            int index = 0;
            for (const char* key : kNewsSettingKeys) settings[key] = row.text(index++);
        });
    return settings;
}

bool MVTtirraDataBase::upDataUserNewsSettingWith(const std::string& userId, const std::string& allSet,
                                                 const std::string& chatSet, const std::string& mentionSet,
                                                 const std::string& commenSet, const std::string& hmSet,
                                                 const std::string& notiSet, const std::string& feedSet) {
    Session session(kUserNewsSettingTable);
    return session.run(
        "update userNewsSettingTable set news=?,chatNews=?,MentionNews=?,commenNews=?,NotiNews=?,HMNews=?,"
        "feedNews=? where userId=?",
        {allSet, chatSet, mentionSet, commenSet, notiSet, hmSet, feedSet, userId});
}

bool MVTtirraDataBase::upDataUserNewsSettingWith(const std::string& userId, const std::string& space) {
    Session session(kUserNewsSettingTable);
    return session.run("update userNewsSettingTable set defaultTime=? where userId=?", {space, userId});
}

bool MVTtirraDataBase::deleteUserNewsSettingDataWith(const std::string& userId) {
    Session session(kUserNewsSettingTable);
    return session.run("DELETE FROM userNewsSettingTable WHERE userId=?", {userId});
}

bool MVTtirraDataBase::deleteAllUserNewsSetting() {
    return dropTable(kUserNewsSettingTable, "DROP TABLE userNewsSettingTable");
}

// ---- Preferences -----------------------------------------------------------------------------

bool MVTtirraDataBase::insertSaveVersion(const std::string& version) {
    Session session(kSaveVersion);
    session.run("INSERT INTO SaveVersion (saveVersion) VALUES (?)", {version});
    return tookWrite(session);
}

std::string MVTtirraDataBase::selectSaveVersion() {
    return lastValue(kSaveVersion, "SELECT saveVersion FROM SaveVersion ORDER BY rowid", {}).value_or("");
}

bool MVTtirraDataBase::deleteSaveVersion() { return dropTable(kSaveVersion, "DROP TABLE SaveVersion"); }

bool MVTtirraDataBase::insertSaveRecordPermission(const std::string& mark) {
    Session session(kSaveRecordPermission);
    session.run("INSERT INTO SaveRecordPermission (saveRecordPermission) VALUES (?)", {mark});
    return tookWrite(session);
}

bool MVTtirraDataBase::selectSaveRecordPermission() {
    return lastValue(kSaveRecordPermission,
                     "SELECT saveRecordPermission FROM SaveRecordPermission ORDER BY rowid", {})
        .has_value();
}

bool MVTtirraDataBase::insertSaveVisible(const std::string& visible, const std::string& uid) {
    Session session(kSaveVisible);
    session.run("INSERT INTO saveVisible (saveVisible,uid) VALUES (?,?)", {visible, uid});
    return tookWrite(session);
}

std::string MVTtirraDataBase::selectSaveVisibleWith(const std::string& uid) {
    return lastValue(kSaveVisible, "SELECT saveVisible FROM saveVisible where uid=? ORDER BY rowid", {uid})
        .value_or("");
}

bool MVTtirraDataBase::updateSaveVisibleWith(const std::string& uid, const std::string& visible) {
    Session session(kSaveVisible);
    return session.run("update saveVisible set saveVisible=? where uid=?", {visible, uid});
}

// ---- Dropping the caches -----------------------------------------------------------------------

bool MVTtirraDataBase::dropMSList() { return dropTable(kMSGtable, "DROP TABLE MSGtable"); }
bool MVTtirraDataBase::deleteDynamicTable() { return dropTable(kDynamicTable, "DROP TABLE dynamicTable"); }

// ---- Feed cache --------------------------------------------------------------------------------

void MVTtirraDataBase::insertDynamicWithArr(const Json& posts, const std::string& userId) {
    Session session(kDynamicTable);
    if (!session || !posts.is_array()) return;
    std::string sql = std::string("INSERT INTO dynamicTable(") + kFeedColumnList +
                      ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // One transaction for the whole list: a page is written at once, not row by row.
    session.run("BEGIN", {});
    for (const Json& post : posts) {
        const auto v = [&](int i) -> Value { return feedValue(post, kFeedColumns[i], userId); };
        // A post that is already cached is refused by the table; the others are still stored.
        session.run(sql.c_str(), {v(0),  v(1),  v(2),  v(3),  v(4),  v(5),  v(6),  v(7),
                                  v(8),  v(9),  v(10), v(11), v(12), v(13), v(14), v(15),
                                  v(16), v(17), v(18), v(19), v(20), v(21), v(22), v(23)});
    }
    session.run("COMMIT", {});
}

Json MVTtirraDataBase::selectDynamicData(const std::string& userId, int offset) {
    Session session(kDynamicTable);
    Json posts = Json::array();
    std::string sql = std::string("SELECT ") + kFeedColumnList +
                      " FROM dynamicTable where userId=? ORDER BY id DESC LIMIT ?,?";
    session.select(sql.c_str(), {userId, std::int64_t(offset), std::int64_t(kFeedPageSize)},
                   [&](const Row& row) { posts.push_back(feedRecord(row)); });
    return posts;
}

Json MVTtirraDataBase::selectDynamicWithId(const std::string& userId, const std::string& postId) {
    Session session(kDynamicTable);
    Json post = nullptr;
    std::string sql = std::string("SELECT ") + kFeedColumnList + " FROM dynamicTable where userId=? and id=? LIMIT 1";
    session.select(sql.c_str(), {userId, postId}, [&](const Row& row) { post = feedRecord(row); });
    return post;
}

std::optional<std::string> MVTtirraDataBase::selectTheFirst(const std::string& userId) {
    Session session(kDynamicTable);
    std::optional<std::string> id;
    session.select("SELECT id FROM dynamicTable where userId=? ORDER BY id DESC LIMIT 1", {userId},
                   [&](const Row& row) { id = row.text(0); });
    return id;
}

bool MVTtirraDataBase::updateDynamicData(const std::string& userId, const std::string& postId,
                                         const std::string& comments, const std::string& commentCount) {
    Session session(kDynamicTable);
    return session.run("update dynamicTable set comments=?,commentCount=? where userId=? and id=?",
                       {comments, commentCount, userId, postId});
}

bool MVTtirraDataBase::updateDynamicDataWithIDWithComments(const std::string& userId, const std::string& postId,
                                                           const std::string& comments) {
    Session session(kDynamicTable);
    return session.run("update dynamicTable set comments=? where userId=? and id=?", {comments, userId, postId});
}

bool MVTtirraDataBase::updateDynamicDataWithIDWithcommentCount(const std::string& userId,
                                                               const std::string& postId,
                                                               const std::string& commentCount) {
    Session session(kDynamicTable);
    return session.run("update dynamicTable set commentCount=? where userId=? and id=?",
                       {commentCount, userId, postId});
}

bool MVTtirraDataBase::updateDynamicData(const std::string& userId, const std::string& postId,
                                         const std::string& likeCount, const std::string& love,
                                         const std::string& likeUsers) {
    Session session(kDynamicTable);
    return session.run("update dynamicTable set likeCount=?,love=?,likeUsers=? where userId=? and id=?",
                       {likeCount, love, likeUsers, userId, postId});
}

bool MVTtirraDataBase::updateDynamicDataWithIDWithLikeCount(const std::string& userId, const std::string& postId,
                                                            const std::string& likeCount) {
    Session session(kDynamicTable);
    return session.run("update dynamicTable set likeCount=?,love=? where userId=? and id=?",
                       {likeCount, std::string("1"), userId, postId});
}

bool MVTtirraDataBase::updateDynamicData(const std::string& userId, const std::string& postId, const Json& vote) {
    Session session(kDynamicTable);
    return session.run("update dynamicTable set vote=? where userId=? and id=?", {jsonText(vote), userId, postId});
}

bool MVTtirraDataBase::deleteDynamicWith(const std::string& userId, const std::string& postId) {
    Session session(kDynamicTable);
    return session.run("DELETE FROM dynamicTable WHERE userId=? and id=?", {userId, postId});
}

bool MVTtirraDataBase::deleteDynamicWith(const std::string& userId) {
    Session session(kDynamicTable);
    return session.run("DELETE FROM dynamicTable WHERE userId=?", {userId});
}

// ---- Message cache -----------------------------------------------------------------------------

std::int64_t MVTtirraDataBase::insertMSGtablewith(const Json& messages, const std::string& userId) {
    return storeMessages(messages, userId, true);
}

std::int64_t MVTtirraDataBase::insertMSGtable(const Json& messages, const std::string& userId) {
    return storeMessages(messages, userId, false);
}

bool MVTtirraDataBase::deleteMSGRow(std::int64_t rowId) {
    Session session(kMSGtable);
    return session.run("DELETE FROM MSGtable WHERE id=?", {rowId});
}

std::optional<int> MVTtirraDataBase::selectMSGSendState(std::int64_t rowId) {
    Session session(kMSGtable);
    std::optional<int> state;
    session.select("SELECT issuccess FROM MSGtable WHERE id=?", {rowId}, [&](const Row& row) { state = row.int32(0); });
    return state;
}

std::vector<MVTMessageRow> MVTtirraDataBase::selectMSGRowswith(const std::string& userId,
                                                                const std::string& friendId,
                                                                const std::optional<std::string>& forumId,
                                                                const std::string& fieldId) {
    return readConversation(kMSGAllColumns, userId, friendId, forumId, fieldId);
}

std::vector<MVTMessageRow> MVTtirraDataBase::selectMSGKeyRowswith(const std::string& userId,
                                                                   const std::string& friendId,
                                                                   const std::optional<std::string>& forumId,
                                                                   const std::string& fieldId) {
    return readConversation(kMSGKeyColumns, userId, friendId, forumId, fieldId);
}

MVTtirraDataBase::KeyPage MVTtirraDataBase::selectMSGKeyPageBefore(const std::string& userId,
                                                                   const std::string& friendId,
                                                                   const std::optional<std::string>& forumId,
                                                                   const std::string& fieldId,
                                                                   const std::optional<MVTMessageKey>& before,
                                                                   std::size_t limit) {
    if (limit == 0) return {};
    return ConversationPart(userId, friendId, forumId, fieldId).before(before, limit);
}

std::optional<std::int64_t> MVTtirraDataBase::selectMSGReceivedIdBefore(const std::string& userId,
                                                                         const std::string& friendId,
                                                                         const std::optional<std::string>& forumId,
                                                                         const std::string& fieldId,
                                                                         const MVTMessageKey& before) {
    // The other side's rows are those whose status has a 0, as the chat tells them.
    auto page = ConversationPart(userId, friendId, forumId, fieldId).only(" and instr(status,'0')>0").before(before, 1);
    if (page.rows.empty()) return std::nullopt;
    return page.rows.back().msgid;
}

std::vector<MVTMessageRow> MVTtirraDataBase::selectMSGKeyRowsFrom(const std::string& userId,
                                                                   const std::string& friendId,
                                                                   const std::optional<std::string>& forumId,
                                                                   const std::string& fieldId,
                                                                   const MVTMessageKey& from) {
    return ConversationPart(userId, friendId, forumId, fieldId).from(from);
}

void MVTtirraDataBase::completeMSGRows(const std::vector<MVTMessageRow*>& rows) {
    if (rows.empty()) return;
    std::map<std::int64_t, MVTMessageRow*> byNid;
    for (MVTMessageRow* row : rows) {
        row->complete = true;
        byNid[row->nid] = row;
    }
    Session session(kMSGtable);
    // One placeholder per row number; the numbers themselves are bound.
    std::string sql = std::string("SELECT ") + kMSGColumnList + " FROM MSGtable WHERE id IN (?";
    for (std::size_t i = 1; i < byNid.size(); ++i) sql += ",?";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    if (!session || sqlite3_prepare_v2(session.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        if (session) session.failed();
        return;
    }
    int index = 1;
    for (const auto& [nid, row] : byNid) sqlite3_bind_int64(statement, index++, nid);
    Row row(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        auto found = byNid.find(row.int64(0));
        if (found == byNid.end()) continue;
        // The keys the list was ordered by stay as they were read.
        MVTMessageRow full = messageRow(row);
        MVTMessageRow& target = *found->second;
        target.userid = std::move(full.userid);
        target.friendid = std::move(full.friendid);
        target.forumid = std::move(full.forumid);
        target.fieldid = std::move(full.fieldid);
        target.msg = std::move(full.msg);
        target.attachments = std::move(full.attachments);
        target.isread = full.isread;
        target.name = std::move(full.name);
        target.role = std::move(full.role);
    }
    sqlite3_finalize(statement);
}

Json MVTtirraDataBase::selectMSGListwith(const std::string& userId, const std::string& friendId,
                                         const std::optional<std::string>& forumId, const std::string& fieldId) {
    Json messages = Json::array();
    for (const MVTMessageRow& row : selectMSGRowswith(userId, friendId, forumId, fieldId))
        messages.push_back(row.record());
    return messages;
}

std::optional<std::string> MVTtirraDataBase::selectFirstMSG(const std::string& userId) {
    Session session(kMSGtable);
    std::optional<std::string> msgId;
    session.select("SELECT msgid FROM MSGtable where userid=? ORDER BY sendTime DESC LIMIT 1", {userId},
                   [&](const Row& row) { msgId = std::to_string(row.int64(0)); });
    return msgId;
}

bool MVTtirraDataBase::isExitMSGList(const std::string& msgId) {
    Session session(kMSGtable);
    std::int64_t count = 0;
    session.select("SELECT COUNT(*) FROM MSGtable WHERE msgid=?", {msgId},
                   [&](const Row& row) { count = row.int64(0); });
    return count > 0;
}

bool MVTtirraDataBase::updateMSGList(std::int64_t rowId, const std::string& sendTime, const std::string& msgId) {
    Session session(kMSGtable);
    if (!msgId.empty()) {
        return session.run("update MSGtable set msgid=?,issuccess=1,sendTime=? where id=?",
                           {std::int64_t(platform::integerValue(msgId)), sendTime, rowId});
    }
    return session.run("update MSGtable set issuccess=0 where id=?", {rowId});
}

bool MVTtirraDataBase::setunread(const std::string& userId, const std::string& friendId,
                                 const std::optional<std::string>& forumId, const std::string& fieldId) {
    Session session(kMSGtable);
    if (forumId) {
        return session.run("update MSGtable set isread=0 where userId=? and forumid=? and fieldid=? and status=0",
                           {userId, *forumId, fieldId});
    }
    return session.run("update MSGtable set isread=0 where userId=? and friendid=? and status=0",
                       {userId, friendId});
}

bool MVTtirraDataBase::deleteMSGListwith(const std::string& userId, const std::string& friendId,
                                         const std::string& time, const std::optional<std::string>& forumId,
                                         const std::string& fieldId) {
    Session session(kMSGtable);
    if (forumId) {
        return session.run("DELETE FROM MSGtable WHERE userid=? and forumid=? and fieldid=? and sendTime=?",
                           {userId, *forumId, fieldId, time});
    }
    return session.run("DELETE FROM MSGtable WHERE userid=? and friendid=? and sendTime=?",
                       {userId, friendId, time});
}

bool MVTtirraDataBase::deleteMSGListwith(const std::string& userId, const std::string& friendId,
                                         const std::optional<std::string>& forumId, const std::string& fieldId) {
    Session session(kMSGtable);
    if (forumId) {
        return session.run("DELETE FROM MSGtable WHERE userid=? and forumid=? and fieldid=?",
                           {userId, *forumId, fieldId});
    }
    return session.run("DELETE FROM MSGtable WHERE userid=? and friendid=?", {userId, friendId});
}

bool MVTtirraDataBase::deleteMSGListwith(const std::string& msgId) {
    Session session(kMSGtable);
    return session.run("DELETE FROM MSGtable WHERE msgid=?", {msgId});
}

// ---- Files the rows name -----------------------------------------------------------------------

std::optional<std::vector<std::string>> MVTtirraDataBase::fileReferences() {
    std::vector<std::string> texts;
    const auto collect = [&texts](const Row& row) {
        for (int column = 0; column < sqlite3_column_count(row.statement()); ++column)
            if (!row.isNull(column)) texts.push_back(row.text(column));
    };
    {
        Session session(kSaveDynamicTable);
        if (!session.select("SELECT info FROM saveDynamicTable", {}, collect)) return std::nullopt;
        // The upload queues, where they are kept.
        bool queued = false;
        if (!session.select("SELECT 1 FROM sqlite_master WHERE type='table' AND name='upload_queue'", {},
                            [&queued](const Row&) { queued = true; }))
            return std::nullopt;
        if (queued && !session.select("SELECT entry,files FROM upload_queue", {}, collect)) return std::nullopt;
    }
    Session session(kMSGtable);
    if (!session.select("SELECT attachments FROM MSGtable WHERE attachments<>''", {}, collect)) return std::nullopt;
    return texts;
}

// ---- Unsent posts ------------------------------------------------------------------------------

bool MVTtirraDataBase::insertSaveDynamicWithDic(const Json& post, const std::string& dynamicId,
                                                const std::string& userId) {
    Session session(kSaveDynamicTable, Durability::Synced);
    session.run("INSERT INTO saveDynamicTable (uid,info,dynamicId) VALUES (?,?,?)",
                {userId, jsonText(post), dynamicId});
    return tookWrite(session);
}

Json MVTtirraDataBase::selectSaveDynamicData(const std::string& userId) {
    Session session(kSaveDynamicTable);
    Json posts = Json::array();
    session.select("SELECT info FROM saveDynamicTable where uid=? ORDER BY dynamicId DESC", {userId},
                   [&](const Row& row) {
                       Json info = parseContainer(row.text(0), Json::object());
                       posts.push_back(info.is_object() ? std::move(info) : Json::object());
                   });
    return posts;
}

// ---- Upload queues ---------------------------------------------------------------------------

std::int64_t MVTtirraDataBase::insertUploadQueueEntry(const std::string& kind, const std::string& userId,
                                                      const Json& entry, const Json& files) {
    Session session(kUploadQueueTable, Durability::Synced);
    if (!session.run("INSERT INTO upload_queue (kind,uid,entry,files) VALUES (?,?,?,?)",
                     {kind, userId, jsonText(entry), jsonText(files.is_array() ? files : Json::array())}))
        return -1;
    return session.lastRowId();
}

Json MVTtirraDataBase::selectUploadQueueEntries(const std::string& kind, const std::string& userId) {
    Session session(kUploadQueueTable);
    Json entries = Json::array();
    session.select("SELECT id,entry FROM upload_queue WHERE kind=? AND uid=? ORDER BY id", {kind, userId},
                   [&](const Row& row) {
                       Json entry = parseContainer(row.text(1), Json::object());
                       if (entry.is_object()) entries.push_back({{"rowId", row.int64(0)}, {"entry", std::move(entry)}});
                   });
    return entries;
}

bool MVTtirraDataBase::deleteUploadQueueEntry(std::int64_t rowId) {
    Session session(kUploadQueueTable, Durability::Synced);
    return session.run("DELETE FROM upload_queue WHERE id=?", {rowId});
}

bool MVTtirraDataBase::updateUploadQueueEntry(std::int64_t rowId, const Json& entry) {
    Session session(kUploadQueueTable, Durability::Synced);
    return session.run("UPDATE upload_queue SET entry=? WHERE id=?", {jsonText(entry), rowId}) && tookWrite(session);
}

bool MVTtirraDataBase::deleteSaveDynamicWith(const std::string& userId, const std::string& dynamicId) {
    Session session(kSaveDynamicTable, Durability::Synced);
    return session.run("DELETE FROM saveDynamicTable WHERE uid=? and dynamicId=?", {userId, dynamicId});
}

// ---- The action journal ------------------------------------------------------------------

bool MVTtirraDataBase::insertJournalEntry(const Json& entry) {
    Session session(kActionJournalTable, Durability::Synced);
    if (!session.run("BEGIN IMMEDIATE", {})) return false;
    const bool written =
        session.run("INSERT OR REPLACE INTO action_journal (key,uid,store,action,item,state,record,began) "
                    "VALUES (?,?,?,?,?,?,?,?)",
                    {textOf(entry, "key"), textOf(entry, "user"), textOf(entry, "store"), textOf(entry, "action"),
                     textOf(entry, "item"), textOf(entry, "state"), jsonText(entry.value("record", Json::object())),
                     static_cast<std::int64_t>(entry.value("began", 0LL))});
    if (!written || !session.run("COMMIT", {})) {
        session.run("ROLLBACK", {});
        return false;
    }
    return tookWrite(session);
}

bool MVTtirraDataBase::updateJournalEntry(const std::string& key, const std::string& state, const Json& record) {
    Session session(kActionJournalTable, Durability::Synced);
    return session.run("UPDATE action_journal SET state=?, record=? WHERE key=?", {state, jsonText(record), key}) &&
           tookWrite(session);
}

bool MVTtirraDataBase::deleteJournalEntry(const std::string& key) {
    Session session(kActionJournalTable, Durability::Synced);
    return session.run("DELETE FROM action_journal WHERE key=?", {key}) && tookWrite(session);
}

Json MVTtirraDataBase::selectJournalEntries(const std::string& userId) {
    Session session(kActionJournalTable);
    Json entries = Json::array();
    session.select("SELECT key,uid,store,action,item,state,record,began FROM action_journal WHERE uid=? "
                   "ORDER BY began, key",
                   {userId}, [&](const Row& row) {
                       entries.push_back({{"key", row.text(0)},
                                          {"user", row.text(1)},
                                          {"store", row.text(2)},
                                          {"action", row.text(3)},
                                          {"item", row.text(4)},
                                          {"state", row.text(5)},
                                          {"record", parseContainer(row.text(6), Json::object())},
                                          {"began", row.int64(7)}});
                   });
    return entries;
}

std::optional<Json> MVTtirraDataBase::selectJournalRecords() {
    Session session(kActionJournalTable);
    Json records = Json::array();
    if (!session.select("SELECT record FROM action_journal", {},
                        [&](const Row& row) { records.push_back(parseContainer(row.text(0), Json::object())); }))
        return std::nullopt;
    return records;
}

bool MVTtirraDataBase::insertActionResult(const std::string& userId, const std::string& list, const std::string& id,
                                          const std::string& key, std::int64_t at) {
    Session session(kActionResultsTable, Durability::Synced);
    return session.run("INSERT OR REPLACE INTO action_results (uid,list,id,key,at) VALUES (?,?,?,?,?)",
                       {userId, list, id, key, at}) &&
           tookWrite(session);
}

Json MVTtirraDataBase::selectActionResults(const std::string& userId, const std::string& list) {
    Session session(kActionResultsTable);
    Json results = Json::array();
    session.select("SELECT id,key,at FROM action_results WHERE uid=? AND list=? ORDER BY at", {userId, list},
                   [&](const Row& row) {
                       results.push_back({{"id", row.text(0)}, {"key", row.text(1)}, {"at", row.int64(2)}});
                   });
    return results;
}

bool MVTtirraDataBase::deleteActionResultsBefore(std::int64_t at) {
    Session session(kActionResultsTable, Durability::Synced);
    return session.run("DELETE FROM action_results WHERE at<?", {at}) && tookWrite(session);
}

