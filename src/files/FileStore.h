#pragma once

// The files' store: the actions on the class and group file libraries, in one place for
// every screen. An upload to a library is kept on disk with its author from the moment it
// is queued until its outcome is known, and the moment its send began is marked before a
// byte goes: a reply that is lost, a quit or a switch never makes it go twice. Its outcome
// is then looked up among the library's newest files; found, it is done; not found, or
// when the service cannot tell, it shows as a failed upload that the user may send again.
// A group file's removal is sent once and looked up the same way.

#include "shell/ServiceRequest.h"
#include "shell/Store.h"

#include "platform/Values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MVTUpLoadTask;

// One change of a library, as every screen listing it applies it.
struct FileChange {
    enum class Kind {
        Removed,  // a group file deleted: `resourceId`
    };
    Kind kind;
    std::string forumId, fieldId;
    std::string resourceId;
};

// How an action ended, for the screen that took it.
struct FileOutcome {
    enum class Kind { Done, Refused, Failed };
    Kind kind = Kind::Failed;
    RequestFailure failure = RequestFailure::NoReply;
    platform::Json reply;
    bool current = true;  // the user who acted is still signed in
};

class FileStore {
public:
    using Done = std::function<void(const FileOutcome& outcome)>;

    static FileStore& shared();

    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<FileChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- Uploads (the transfer manager's upload tasks call these)

    // Keeps a queued upload with its author: its content in a file of the user's, the entry
    // in the database. The task learns its stored entry; one that cannot be kept runs in
    // memory only.
    void keep(MVTUpLoadTask& task);
    // The mark that its send begins, on disk before the request goes out.
    void sendBegins(MVTUpLoadTask& task);
    // The service took it: the stored entry and its content go.
    void uploaded(MVTUpLoadTask& task);
    // It failed, or was refused: kept as failed, to be offered again, never sent by itself.
    void failed(MVTUpLoadTask& task);
    // The user deleted its row: nothing of it is kept.
    void dropped(MVTUpLoadTask& task);
    // The user sends a failed one again: its marks go.
    void retried(MVTUpLoadTask& task);
    // Its reply was lost: whether the library's newest files hold it (false when the service
    // cannot tell).
    void lookUp(const MVTUpLoadTask& task, std::function<void(bool found)> told);
    // The uploads a quit (or a sign-out) left of `userId`, taken up as that user signs in:
    // one never sent goes now; one whose send began is looked up (found: recorded as
    // finished; otherwise shown failed); a failed one is shown failed.
    void resume(const std::string& userId);

    // ---- Group files

    // Deletes the file `resourceId` of the group's library.
    bool removeGroupFile(const std::string& forumId, const std::string& fieldId, const std::string& resourceId,
                         Done done);
    bool running(const std::string& forumId, const std::string& resourceId) const;
    // A removal of an earlier run whose reply never came (ActionJournal).
    void reconcile(const platform::Json& entry, std::function<void()> finished);

    // The stored kind of the upload entries.
    static constexpr const char* kUploadKind = "libraryFile";

private:
    FileStore() = default;
    void publish(const ActionSession& session, const FileChange& change);
    // Whether the group's file list still holds the file; nothing when it cannot tell.
    void lookUpRemoved(const ActionSession& session, const platform::Json& detail,
                       std::function<void(std::optional<bool> gone)> told);

    ChangeFeed<FileChange> changes_;
    ActionsInFlight running_;
};
