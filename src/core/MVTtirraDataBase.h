#pragma once

// The local database: the SQLite file "tirraData.sql" in the documents folder with its nine
// tables (chat message cache, feed cache, remembered accounts, the signed-in user, reminder
// settings, the last seen version, the recording mark, the chosen post visibility and the
// posts whose upload failed).
//
// Class-level operations only. The file stays open between operations, its statements
// prepared once; each operation creates its table when it is missing, so a dropped table
// comes back empty with the next operation on it. All database work is serialised by the
// connection's lock, since callers reach it from the main thread, the writer and background
// work. Every value is bound as a statement parameter; arguments never become part of the
// SQL text.
//
// Failures are never raised: an operation that can't run returns its empty result (false,
// an empty list or dictionary, the empty text, nothing, or -1 for the message inserts), and
// lastFault() tells a file that could not be read or written (locked, damaged, read-only,
// failing) apart from one that holds nothing. Each kind of fault is reported once per file
// to the fault observer. The inserts answer false when the file took no write; a row the
// table refuses is no failure of the file. A damaged file is set aside with its log and shared index (as
// "tirraData.sql.damaged-<time>") and a new one made in its place, holding what could still
// be read of the unsent posts, the upload queues and the action journal (lastSalvage()).
//
// Dictionaries are the service's own values (nlohmann::json). Values are stored as their
// "%@" text (platform::textOf), a missing value as "(null)"; nested lists and dictionaries
// as JSON text.

#include "core/MVTDataBaseDisk.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One row of the message cache as stored, read without building its dictionary: a long
// conversation is held in these and each message's dictionary made only when it is used.
// Where a stored message stands in its conversation (by send time, then by message id), as
// the table holds the two: a missing time is nothing, an id that is no number its text.
struct MVTMessageKey {
    std::optional<std::string> sendTime;
    std::variant<std::int64_t, std::string> msgid;
};

struct MVTMessageRow {
    std::int64_t nid = 0;  // the table's row number
    std::int64_t msgid = 0;
    std::string userid, friendid, forumid, fieldid;
    int status = 0;
    std::string msg, sendTime;
    std::string attachments;  // JSON text, empty when there are none
    int isread = 0;
    int issuccess = 0;
    std::string name, role;
    // False for a row read with its keys only (MVTtirraDataBase::selectMSGKeyRowswith) until
    // MVTtirraDataBase::completeMSGRows has read the rest.
    bool complete = true;

    // The message's dictionary, as MVTtirraDataBase::selectMSGListwith gives it.
    nlohmann::json record() const;
};

// What kept an operation from reading or writing the file. A row the table refuses, or a
// table missing when it is dropped, is no fault.
enum class MVTDataBaseFault {
    None,
    Busy,      // another program holds the file's lock
    Damaged,   // not a database, or a damaged one: it was set aside
    ReadOnly,  // the file or its folder takes no writes
    IOError,   // the disk failed or the file could not be opened
};

// What could be kept of the last damaged file as it was set aside: the rows SQLite could
// still read of the tables a person's own unsent work lives in, written into the new file.
struct MVTDataBaseSalvage {
    struct Table {
        int kept = 0;  // rows written into the new file
        int lost = 0;  // rows the file named that could not be read (or written)
        // False when part of the table could not be read at all: more than `lost` may be gone.
        bool whole = true;
    };
    Table unsentPosts;  // the box of unsent posts (草稿箱)
    Table queued;       // what waits to be sent: the queued posts, lessons and uploads
    Table journal;      // the actions on their way or of an outcome not yet known
};

class MVTtirraDataBase {
public:
    using Json = nlohmann::json;

    MVTtirraDataBase() = delete;

    // ---- Faults ---------------------------------------------------------------------------

    // The fault of the calling thread's last operation; None when it ran.
    static MVTDataBaseFault lastFault();
    // Called on the main run loop the first time each kind of fault happens on the current
    // file, so that the user is told once (a read-only file and a failing disk count as one
    // kind: the file takes no writes).
    static void setFaultObserver(std::function<void(MVTDataBaseFault)> observer);
    // Where the last damaged file was set aside; empty when none was.
    static std::string setAsidePath();
    // What was kept of it; nothing when no damaged file was set aside.
    static std::optional<MVTDataBaseSalvage> lastSalvage();
    // Tests: reach the file through a disk with this fault from the next operation on.
    static void simulateDiskFault(MVTDataBaseDiskFault fault);

    // ---- Writes off the main thread ------------------------------------------------------

    // Runs `write` on the one database writer thread, after every write queued before it;
    // `done`, when given, then runs on the main run loop. Every other operation first waits
    // until the queued writes have run, so it reads what they wrote: a screen queues the
    // caching of a reply and draws at once, and a slow disk holds up only the writer.
    static void writeLater(std::function<void()> write, std::function<void()> done = {});
    // Blocks until every queued write has run (the app going away, tests).
    static void finishWrites();
    // Finishes the queued writes and closes the file; the next operation opens it again
    // (the app ending, tests that change how files are reached).
    static void close();

    // ---- Open steps: open the file and create the table; true when the table is usable --

    static bool creatMSGtable();
    static bool creatDynamicTable();
    static bool creatUsersTable();
    static bool creatSaveUserTable();
    static bool creatUserNewsSettingTable();
    static bool creatSaveVersion();
    static bool creatSaveRecordPermission();
    static bool creatSaveVisible();
    static bool creatSaveDynamicTable();

    // ---- Remembered accounts (userTable, one row per user id) ---------------------------

    // Keys "userId", "name", "userName", "password", "role", "power", "schoolId". A second
    // row for a user id already present is refused silently.
    static bool insertUsersTableWithDic(const Json& account);
    // Remembered accounts in stored order.
    static Json selectUsersTableData();
    static bool deleteUsersTableWith(const std::string& userId);
    static bool deleteUsersTableWithUserName(const std::string& userName);
    static bool deleteAllUsers();

    // ---- The signed-in user (saveUserTable, replaced as a whole, never updated) ---------

    // Keys "userName", "userPassword", "userId", "role", "status", "power", "schoolId",
    // "ecampus", "name", "vfsUrl", "hideString", "hideSquare", "classId", "userLvl",
    // "userIntegral", "userIntegralGet".
    static bool insertSaveUserTableWithDict(const Json& user);
    // The sixteen keys of the last row; an empty dictionary when there is none.
    static Json selectSaveUserTableData();
    // "userName", "userPassword" and "userId" of the last row; empty when there is none.
    static Json selectSaveUserUserNameAndPassward();
    static bool deleteSaveUser();

    // ---- Reminder settings (userNewsSettingTable, one row per user id) ------------------

    // Keys "news", "chatNews", "MentionNews", "commenNews", "NotiNews", "HMNews",
    // "feedNews" ("1"/"0") and "defaultTime" (poll period in seconds, as text).
    static bool insertUserNewsSettingWithDic(const Json& settings, const std::string& userId);
    // Stores the default reminder settings (every kind on, every 60 s) for a user who has none.
    static void ensureUserNewsSetting(const std::string& userId);
    // The eight keys of the user's row; an empty dictionary when the user has none.
    static Json selectUserNewsSettingDataWith(const std::string& userId);
    // Note the order: the homework value comes before the notice value.
    static bool upDataUserNewsSettingWith(const std::string& userId, const std::string& allSet,
                                          const std::string& chatSet, const std::string& mentionSet,
                                          const std::string& commenSet, const std::string& hmSet,
                                          const std::string& notiSet, const std::string& feedSet);
    static bool upDataUserNewsSettingWith(const std::string& userId, const std::string& space);
    static bool deleteUserNewsSettingDataWith(const std::string& userId);
    static bool deleteAllUserNewsSetting();

    // ---- Preferences ----------------------------------------------------------------------

    static bool insertSaveVersion(const std::string& version);
    // The version of the last row; the empty text when there is none.
    static std::string selectSaveVersion();
    static bool deleteSaveVersion();

    static bool insertSaveRecordPermission(const std::string& mark);
    // True once a mark has been stored.
    static bool selectSaveRecordPermission();

    // The value comes first here, the user id first in the update.
    static bool insertSaveVisible(const std::string& visible, const std::string& uid);
    // The user's last stored visibility; the empty text when there is none.
    static std::string selectSaveVisibleWith(const std::string& uid);
    static bool updateSaveVisibleWith(const std::string& uid, const std::string& visible);

    // ---- Dropping the caches ----------------------------------------------------------------

    static bool dropMSList();
    static bool deleteDynamicTable();

    // ---- Feed cache (dynamicTable, one row per post and signed-in user) ------------------

    // Stores the posts in list order; a post already cached for the user is skipped and the
    // rest are stored.
    static void insertDynamicWithArr(const Json& posts, const std::string& userId);
    // At most 15 posts from `offset` on, highest id first.
    static Json selectDynamicData(const std::string& userId, int offset);
    // The user's cached post of that id; null when it is not cached.
    static Json selectDynamicWithId(const std::string& userId, const std::string& postId);
    // Id of the user's newest cached post; nothing when there is none.
    static std::optional<std::string> selectTheFirst(const std::string& userId);

    // The comment and praise updates take texts that the caller has already serialised
    // (comments and praisers as JSON text). Three of them take three texts each, so their
    // names join the keywords of their selectors instead of overloading updateDynamicData.
    static bool updateDynamicData(const std::string& userId, const std::string& postId,
                                  const std::string& comments, const std::string& commentCount);
    static bool updateDynamicDataWithIDWithComments(const std::string& userId, const std::string& postId,
                                                    const std::string& comments);
    static bool updateDynamicDataWithIDWithcommentCount(const std::string& userId,
                                                        const std::string& postId,
                                                        const std::string& commentCount);
    static bool updateDynamicData(const std::string& userId, const std::string& postId,
                                  const std::string& likeCount, const std::string& love,
                                  const std::string& likeUsers);
    // Sets the praise count and marks the post as praised (love "1").
    static bool updateDynamicDataWithIDWithLikeCount(const std::string& userId, const std::string& postId,
                                                     const std::string& likeCount);
    // Stores the vote dictionary as JSON text.
    static bool updateDynamicData(const std::string& userId, const std::string& postId, const Json& vote);
    // Three texts belong to one of the joined names above, never to the vote update.
    static bool updateDynamicData(const std::string&, const std::string&, const std::string&) = delete;

    static bool deleteDynamicWith(const std::string& userId, const std::string& postId);
    static bool deleteDynamicWith(const std::string& userId);

    // ---- Message cache (MSGtable, one row per message and signed-in user) ----------------
    // A conversation is a group one when a forum id is given, a private one otherwise.

    // Stores the messages in list order, in one transaction; stops at a message already
    // cached (the rows before it stay stored) and returns -1. Otherwise the row id of the
    // last stored message (-1 when nothing was stored).
    static std::int64_t insertMSGtablewith(const Json& messages, const std::string& userId);
    // Stores a page in one transaction, each message on its own, skipping those already
    // cached; the row id of the last one stored, or -1 when none was.
    static std::int64_t insertMSGtable(const Json& messages, const std::string& userId);
    // The conversation, oldest first (by send time, then message id).
    static Json selectMSGListwith(const std::string& userId, const std::string& friendId,
                                  const std::optional<std::string>& forumId, const std::string& fieldId);
    // The same rows in the same order, as stored (see MVTMessageRow::record).
    static std::vector<MVTMessageRow> selectMSGRowswith(const std::string& userId, const std::string& friendId,
                                                        const std::optional<std::string>& forumId,
                                                        const std::string& fieldId);
    // The same rows in the same order with only what orders and identifies them (row number,
    // message id, status, success mark, send time): a long conversation is listed without
    // reading every text; completeMSGRows reads the rest of the rows about to be shown.
    static std::vector<MVTMessageRow> selectMSGKeyRowswith(const std::string& userId, const std::string& friendId,
                                                           const std::optional<std::string>& forumId,
                                                           const std::string& fieldId);
    // A page of a conversation, keys only as above, oldest first: the newest `limit` rows
    // that come before `before` in the order above (the newest of all without `before`).
    struct KeyPage {
        std::vector<MVTMessageRow> rows;
        // The first row's key while rows older than the page are stored.
        std::optional<MVTMessageKey> olderBefore;
    };
    static KeyPage selectMSGKeyPageBefore(const std::string& userId, const std::string& friendId,
                                          const std::optional<std::string>& forumId, const std::string& fieldId,
                                          const std::optional<MVTMessageKey>& before, std::size_t limit);
    // The message id of the newest row from the other side that comes before `before`.
    static std::optional<std::int64_t> selectMSGReceivedIdBefore(const std::string& userId,
                                                                 const std::string& friendId,
                                                                 const std::optional<std::string>& forumId,
                                                                 const std::string& fieldId,
                                                                 const MVTMessageKey& before);
    // The rows from `from` (itself included) to the newest, keys only, oldest first.
    static std::vector<MVTMessageRow> selectMSGKeyRowsFrom(const std::string& userId, const std::string& friendId,
                                                           const std::optional<std::string>& forumId,
                                                           const std::string& fieldId, const MVTMessageKey& from);
    // Reads the other columns of these rows by row number and marks them complete. A row no
    // longer stored keeps its keys and empty texts.
    static void completeMSGRows(const std::vector<MVTMessageRow*>& rows);
    // Message id of the user's latest message; nothing when there is none.
    static std::optional<std::string> selectFirstMSG(const std::string& userId);
    // Whether a message with this service id is cached, for any user.
    static bool isExitMSGList(const std::string& msgId);
    // With a service id: sets it, the success mark and the send time of the row; with an
    // empty one: marks the row as failed.
    static bool updateMSGList(std::int64_t rowId, const std::string& sendTime, const std::string& msgId);
    static bool setunread(const std::string& userId, const std::string& friendId,
                          const std::optional<std::string>& forumId, const std::string& fieldId);
    static bool deleteMSGListwith(const std::string& userId, const std::string& friendId,
                                  const std::string& time, const std::optional<std::string>& forumId,
                                  const std::string& fieldId);
    static bool deleteMSGListwith(const std::string& userId, const std::string& friendId,
                                  const std::optional<std::string>& forumId, const std::string& fieldId);
    static bool deleteMSGListwith(const std::string& msgId);
    // Deletes the one row with this table row number (a temporary row of a send, which
    // may share its send time with a message of the service).
    static bool deleteMSGRow(std::int64_t rowId);
    // The "issuccess" of row `rowId`; nothing when there is no such row.
    static std::optional<int> selectMSGSendState(std::int64_t rowId);

    // ---- Files the rows name ------------------------------------------------------------

    // The stored texts that may name a file of the home: the unsent posts, the upload
    // queues' entries and their files, the cached messages' attachments. Nothing when any
    // of them could not be read: then no file counts as unreferenced.
    static std::optional<std::vector<std::string>> fileReferences();

    // ---- Unsent posts (saveDynamicTable, one row per "dynamicId") ------------------------

    // False when the file took no write (see lastFault()); a post whose "dynamicId" is
    // already stored is refused by the table, which is no failure of the file.
    static bool insertSaveDynamicWithDic(const Json& post, const std::string& dynamicId,
                                         const std::string& userId);
    // The user's unsent posts, newest first.
    static Json selectSaveDynamicData(const std::string& userId);
    static bool deleteSaveDynamicWith(const std::string& userId, const std::string& dynamicId);

    // ---- Upload queues: what waits to be sent ("post", "lesson"), under the user who made
    // it, with the paths of the files it owns; kept across quits until it is sent, moved to
    // the unsent posts or given up. Versions never drop it.
    // The new entry's row id; -1 when it could not be stored.
    static std::int64_t insertUploadQueueEntry(const std::string& kind, const std::string& userId,
                                               const Json& entry, const Json& files);
    // That user's entries of the kind, oldest first: {"rowId": n, "entry": {...}}.
    static Json selectUploadQueueEntries(const std::string& kind, const std::string& userId);
    static bool deleteUploadQueueEntry(std::int64_t rowId);
    // Replaces the stored entry (its mark that a send began, kept before the send goes out).
    static bool updateUploadQueueEntry(std::int64_t rowId, const Json& entry);

    // ---- The action journal: the actions on their way and those whose outcome is not yet
    // known, under the user who took them ({"key", "user", "store", "action", "item",
    // "state", "record", "began"}). Versions never drop it.
    // Written in one transaction before the action's request leaves: false when the file
    // took no write (then nothing may be sent).
    static bool insertJournalEntry(const Json& entry);
    static bool updateJournalEntry(const std::string& key, const std::string& state, const Json& record);
    static bool deleteJournalEntry(const std::string& key);
    // That user's entries, oldest first.
    static Json selectJournalEntries(const std::string& userId);
    // Every user's entries' records (what files the journal still keeps); nullopt when the
    // file could not be read.
    static std::optional<Json> selectJournalRecords();
    // ---- What the journal's actions made: a result's id in the list that shows it, under its
    // user and its entry's key, with when it was known (seconds). Kept until pruned.
    static bool insertActionResult(const std::string& userId, const std::string& list, const std::string& id,
                                   const std::string& key, std::int64_t at);
    // That user's results in `list`: [{"id", "key", "at"}], oldest first.
    static Json selectActionResults(const std::string& userId, const std::string& list);
    static bool deleteActionResultsBefore(std::int64_t at);
};
