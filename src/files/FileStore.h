#pragma once

// The files' store: the actions on the class and group file libraries, in one place for
// every screen. Each goes through the one send path (store/StoreAction.h).
//
// The library uploads are the store's queue, which the transfer manager's screens show: an
// upload is kept on disk with its author and its draft id from the moment it is queued until
// its outcome is known, and it is sent only through the send path, whose journal entry (on
// disk before a byte goes) makes any later send of the same upload look the first one up:
// after a lost reply, a quit or a second copy of the app, the library's files newer than the
// newest before the send are read for it. Found: done and recorded as finished. Seen not
// taken: it goes again. Unknown: it stays, marked, and is looked up again at the next start,
// sign-in and pull. A failed one is offered again, never sent by itself.
//
// Uploads and transfers belong to their account: another account signed in neither sees,
// sends, retries, cancels nor finishes them.

#include "core/FileRecord.h"
#include "core/RecordList.h"
#include "core/SchoolClass.h"
#include "store/PageRead.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <memory>
#include <string>

class MVTUpLoadTask;

// The files of a library as its pages listed them, each once.
class LibraryList : public RecordList<MVTFIleInfo> {
private:
    friend class FileStore;
    LibraryList() = default;
};

// One change of a library, as every screen listing it applies it.
struct FileChange {
    enum class Kind {
        Removed,  // a group file deleted: `resourceId`
    };
    Kind kind;
    std::string forumId, fieldId;
    std::string resourceId;
};

class FileStore {
public:
    using Done = store_action::Done;

    static FileStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<FileChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- Uploads (the transfer manager's upload tasks call these)

    // Keeps a queued upload with its author: its content in a file of the user's, the entry
    // (with the upload's draft id) in the database. The task learns its stored entry; one
    // that cannot be kept runs in memory only.
    void keep(MVTUpLoadTask& task);
    // Sends the task's content (`bytes`) through the send path. The task hears its outcome:
    // complete(), reportFailure() or markUnknown(); its progress as the body goes.
    void upload(const std::shared_ptr<MVTUpLoadTask>& task, std::string bytes);
    // Its send failed, or was refused: kept as failed, to be offered again, never sent by
    // itself.
    void failed(MVTUpLoadTask& task);
    // Its outcome is not known yet: kept, marked, to be looked up again.
    void unconfirmed(MVTUpLoadTask& task);
    // The user deleted its row: nothing of it is kept (a send on its way still ends, and is
    // recorded as finished when the service took it).
    void dropped(MVTUpLoadTask& task);
    // The user sends a failed (or unconfirmed) one again: its marks go.
    void retried(MVTUpLoadTask& task);
    // The uploads an earlier run (or another account's session) left of `userId`, taken up
    // as that user signs in: one that never went waits in the queue again; one whose send
    // went and whose outcome never came waits for its lookup, never going by itself; a
    // failed one shows failed. The transfer manager shows that user's transfers from now on.
    void resume(const std::string& userId);

    // ---- Reading a library

    // The library a screen lists: the class files (those matching `name`, when one is given)
    // or the files of the group `forumId` (field `fieldId`).
    struct Library {
        bool group = false;
        std::string forumId, fieldId;
        std::string name;
    };
    enum class ReadSent { Sent, NoAddress, Offline };
    // A new list of a library's files for a screen, empty.
    static std::shared_ptr<LibraryList> makeLibraryList();
    // Reads fifteen files of `library`, those after `afterId` when one is given, into `list`
    // by the one page merge: only rows that name a file; the first page again takes the
    // list's place when it brings files (one that brings none leaves the list as it is),
    // another comes after the listed files. Told once, on the main thread, while the list
    // lives and the user who asked is signed in; a failure on the way and a reply that is no
    // list of files (one none of whose rows has an id) as a page not taken.
    ReadSent readLibrary(const std::shared_ptr<LibraryList>& list, const Library& library,
                         const std::optional<std::string>& afterId, pages::Told told);
    // Takes the file `resourceId` out of the list (one removed from the library).
    static void drop(LibraryList& list, const std::string& resourceId);
    // Empties the list (another search of the library).
    static void clear(LibraryList& list);
    static constexpr int kLibraryPage = 15;

    // ---- The user's finished transfers, as the transfer screen lists them

    // The list's file in the documents folder.
    static std::string finishedListPath(const std::string& userId);
    // The list as it is stored (an unreadable list gives what a lenient reading can).
    static std::vector<FinishedTransfer> readFinishedTransfers(const std::string& userId);
    // The list to show: a download whose stored file is the service's error page (as an
    // earlier version kept one) leaves it, and the list is written back without it.
    static std::vector<FinishedTransfer> finishedTransfers(const std::string& userId);
    // A finished download (the file it was stored as, its size as its progress told it) or
    // upload joins the list, now.
    static void recordFinishedDownload(const std::string& userId, const std::string& filePath, const std::string& size);
    static void recordFinishedUpload(const std::string& userId, const std::string& fileName);
    // The user cleared the list.
    static void forgetFinishedTransfers(const std::string& userId);

    // ---- Group files

    // Deletes the file `resourceId` of the group's library; `listed` is its row as the library
    // listed it (null when unknown).
    void removeGroupFile(const std::string& forumId, const std::string& fieldId, const std::string& resourceId,
                         const platform::Json& listed, Done done);

    // ---- What the lookups found (after a lost reply, at the next start, sign-in and pull)
    // An upload or a removal found done: its effects for the lookup's session.
    platform::Json uploadFound(const store_action::Lookup& lookup);
    platform::Json removeFound(const store_action::Lookup& lookup);
    // An upload's outcome found by a later lookup: the queue takes it up.
    void uploadFoundLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome);
    // The person's choice for an upload whose outcome stayed unknown: sent again (its kept
    // content, its task queued again), or let go (it leaves the transfers, nothing of it kept).
    void uploadAgain(const store_action::Entry& entry, Done done);
    void letUploadGo(const store_action::Entry& entry);

    // The stored kind of the upload entries.
    static constexpr const char* kUploadKind = "libraryFile";

    // ---- The classes an upload may be shown to

    // The signed-in teacher's classes as one upload screen lists them, in the service's
    // order; empty until they are read.
    class UploadClasses {
    public:
        const std::vector<SchoolClass>& rows() const { return rows_; }

    private:
        friend class FileStore;
        std::vector<SchoolClass> rows_;
    };
    // A new list, empty.
    static std::shared_ptr<UploadClasses> makeUploadClasses();
    // Reads the classes into `list`. A reply that is a list of them replaces its rows (what
    // is no class left out) and `listed` is told, on the main thread; a failed request or a
    // reply of another shape keeps the rows as they were and tells nothing. Nor is anything
    // told or changed once the list is gone (its screen was left) or another user has
    // signed in. `sent`, when given, gets the request.
    ReadSent readUploadClasses(const std::shared_ptr<UploadClasses>& list, std::function<void()> listed,
                               ServiceRequest* sent = nullptr);

private:
    FileStore() = default;
    void publish(const ActionSession& session, const FileChange& change);
    // The service holds the upload `draft` of `userId` named `fileName`: it is recorded among
    // that user's finished transfers, and nothing of it is kept to go again.
    StoreOutcome uploadTaken(const ActionSession& session, const std::string& draft, const std::string& fileName);
    // The upload `draft` of `userId` is still kept in the queue, to go (or to be offered) again.
    static bool keptToSend(const std::string& userId, const std::string& draft);
    // An upload an earlier version began to send and never heard of (no journal entry): the
    // library is read for it before it may go again.
    void resumeBegun(const std::shared_ptr<MVTUpLoadTask>& task);

    ChangeFeed<FileChange> changes_;
    // What hears an upload sent again at the person's choice, by "<author> <draft>".
    std::map<std::string, Done> again_;
};

// The actions on the file libraries, as the send path knows them.
namespace file_actions {
extern const store_action::Action classUpload;
extern const store_action::Action groupUpload;
extern const store_action::Action groupRemove;
}  // namespace file_actions
