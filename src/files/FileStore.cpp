#include "files/FileStore.h"

#include "files/MVTDownLoadViewController.h"
#include "files/MVTTransferTask.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UrlEncoding.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kStoreName = "files";
// The marks of a kept upload: when its send began (the app's clock, in seconds), and that
// it failed (it waits for the user).
constexpr const char* kSendBegan = "sendBegan";
constexpr const char* kFailed = "failed";
// How far back a file found on the service may date from the send that made it.
constexpr long long kSendClockSlack = 600;
// The newest files an upload is looked for among, and the files a removal is looked up in.
constexpr int kNewestFiles = 15;
constexpr int kRemovalLookup = 100;

long long nowSeconds() { return static_cast<long long>(platform::Clock::current()->now()); }

// The texts that fill the "%@" places of `route` in `url`; nothing when the address is not
// one of that route's.
std::optional<std::vector<std::string>> segmentsOf(const Route& route, const std::string& url) {
    const std::string prefix = route.prefix();
    if (url.rfind(prefix, 0) != 0) return std::nullopt;
    std::string path = url.substr(prefix.size());
    path = path.substr(0, path.find('?'));
    auto split = [](std::string_view text) {
        std::vector<std::string> parts;
        std::size_t from = 0;
        for (;;) {
            const auto slash = text.find('/', from);
            parts.emplace_back(text.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
            if (slash == std::string_view::npos) return parts;
            from = slash + 1;
        }
    };
    const auto pattern = split(route.pattern), parts = split(path);
    if (pattern.size() != parts.size()) return std::nullopt;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (pattern[i] == "%@")
            values.push_back(percentDecode(parts[i]));
        else if (pattern[i] != parts[i])
            return std::nullopt;
    }
    return values;
}

// The files of the library an upload address is of, newest first, as the service lists
// them now; nothing when it cannot tell or the address is of no library.
void newestFilesOf(const std::string& uploadUrl, std::function<void(const std::optional<Json>& files)> told) {
    auto answered = [told](const Json& list) { told(list.is_array() ? std::optional<Json>(list) : std::nullopt); };
    auto failed = [told](RequestFailure) { told(std::nullopt); };
    const Json query{{"limit", std::to_string(kNewestFiles)}};
    ServiceRequest sent;
    if (auto values = segmentsOf(routes::classFileSave, uploadUrl))
        sent = sendService(routes::classFiles, {(*values)[0]}, query, {},
                           [answered](const ServiceReply& reply) { answered(reply.json()); }, failed);
    else if (auto group = segmentsOf(routes::groupFileSave, uploadUrl))
        sent = sendService(routes::groupFiles, {(*group)[0], (*group)[1], (*group)[2]}, query, {},
                           [answered](const ServiceReply& reply) { answered(valueFor(reply.json(), "list")); }, failed);
    if (!sent) told(std::nullopt);
}

// The upload among the files: its name, its size and a time since its send began.
bool holdsUpload(const Json& files, const Json& entry) {
    const std::string name = textOf(entry, "fileName");
    const long long began = integerValue(valueFor(entry, kSendBegan));
    const bool sized = valueFor(entry, "size").is_number();
    for (const auto& file : files) {
        std::string shown = textOf(file, "resName");
        if (const std::string suffix = textOf(file, "suffix"); !MVTPublicMethod::stringIsClassNull(suffix))
            shown += "." + suffix;
        if (shown != name) continue;
        if (sized && integerValue(valueFor(file, "size")) != integerValue(valueFor(entry, "size"))) continue;
        if (integerValue(valueFor(file, "dateline")) < began - kSendClockSlack) continue;
        return true;
    }
    return false;
}

void lookUpEntry(const Json& entry, std::function<void(bool found)> told) {
    newestFilesOf(textOf(entry, "url"),
                  [entry, told](const std::optional<Json>& files) { told(files && holdsUpload(*files, entry)); });
}

// The kept content goes with its entry (a video stays: it is the photo library's).
void forget(std::int64_t rowId, const Json& entry) {
    if (rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(rowId);
    if (integerValue(valueFor(entry, "type")) == 1 && !textOf(entry, "content").empty()) {
        std::error_code ec;
        std::filesystem::remove(textOf(entry, "content"), ec);
    }
}

// The task's stored entry as it now reads, on disk.
void rewrite(MVTUpLoadTask& task) {
    if (task.storedRowId() >= 0) MVTtirraDataBase::updateUploadQueueEntry(task.storedRowId(), task.storedEntry());
}

// Nothing of the task is kept any more.
void forgetTask(MVTUpLoadTask& task) {
    forget(task.storedRowId(), task.storedEntry());
    task.setStored(-1, Json::object());
}

std::string uploadsFolder(const std::string& userId) { return Paths::documentsPath() + "/" + userId + "Uploads"; }

}  // namespace

FileStore& FileStore::shared() {
    static FileStore store;
    return store;
}

void FileStore::publish(const ActionSession& session, const FileChange& change) {
    if (session.current()) changes_.publish(change);
}

// ---- Uploads

void FileStore::keep(MVTUpLoadTask& task) {
    Json entry{{"url", task.upFileUrl()},
               {"fileName", task.fileName()},
               {"type", task.fileType()},
               {"parms", task.parms()}};
    Json files = Json::array();
    if (task.fileType() == 1) {
        // The picture as it will be sent, in a file of the author's.
        if (task.image()) {
            static std::atomic<long long> made{0};
            const std::string bytes = MVTPublicMethod::imageData(task.image());
            const std::string file = uploadsFolder(task.userId()) + "/" + std::to_string(nowSeconds()) + "-" +
                                     std::to_string(++made) + ".jpg";
            if (!bytes.empty() && writeFileAtomically(file, bytes)) {
                entry["content"] = file;
                entry["size"] = bytes.size();
                files.push_back(file);
            }
        }
    } else if (!task.video().empty()) {
        entry["content"] = task.video().string();
        std::error_code ec;
        const auto size = std::filesystem::file_size(task.video(), ec);
        if (!ec) entry["size"] = size;
    }
    // Without its content kept, a quit would leave nothing to send: it runs in memory only.
    const std::int64_t rowId = entry.contains("content")
                                   ? MVTtirraDataBase::insertUploadQueueEntry(kUploadKind, task.userId(), entry, files)
                                   : -1;
    task.setStored(rowId, entry);
}

void FileStore::sendBegins(MVTUpLoadTask& task) {
    Json& entry = task.storedEntry();
    entry[kSendBegan] = nowSeconds();
    entry.erase(kFailed);
    rewrite(task);
}

void FileStore::uploaded(MVTUpLoadTask& task) { forgetTask(task); }

void FileStore::failed(MVTUpLoadTask& task) {
    Json& entry = task.storedEntry();
    entry[kFailed] = true;
    rewrite(task);
}

void FileStore::dropped(MVTUpLoadTask& task) { forgetTask(task); }

void FileStore::retried(MVTUpLoadTask& task) {
    Json& entry = task.storedEntry();
    entry.erase(kFailed);
    entry.erase(kSendBegan);
    rewrite(task);
}

void FileStore::lookUp(const MVTUpLoadTask& task, std::function<void(bool found)> told) {
    lookUpEntry(task.storedEntry(), std::move(told));
}

void FileStore::resume(const std::string& userId) {
    const Json kept = MVTtirraDataBase::selectUploadQueueEntries(kUploadKind, userId);
    if (!kept.is_array() || kept.empty()) return;
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    for (const auto& stored : kept) {
        const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
        const Json entry = valueFor(stored, "entry");
        // Queued in this run already, or being looked up.
        const std::string key = "upload " + std::to_string(rowId);
        const bool queued = std::any_of(manager->tasks().begin(), manager->tasks().end(), [rowId](const auto& task) {
            auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(task);
            return upload && upload->storedRowId() == rowId;
        });
        if (queued || running_.running(key)) continue;
        auto task = MVTUpLoadTask::restored(rowId, entry);
        if (!task) {
            forget(rowId, entry);
            continue;
        }
        if (entry.contains(kFailed)) {
            task->markFailed();
            manager->addTask(task);
            continue;
        }
        if (!entry.contains(kSendBegan)) {
            // Never sent: it goes now, once.
            manager->addTask(task);
            continue;
        }
        // Its send began and its outcome never came: the service is asked.
        running_.begin(key);
        lookUpEntry(entry, [this, key, task](bool found) {
            running_.end(key);
            auto manager = MVTDownLoadViewController::shareDownLoadViewController();
            if (found) {
                manager->saveUpFinishedFile(task);
                forget(task->storedRowId(), task->storedEntry());
                return;
            }
            // Not found, or the service could not tell: failed, for the user to send again.
            task->markFailed();
            failed(*task);
            manager->addTask(task);
        });
    }
}

// ---- Group files

bool FileStore::running(const std::string& forumId, const std::string& resourceId) const {
    return running_.running("remove " + forumId + " " + resourceId);
}

bool FileStore::removeGroupFile(const std::string& forumId, const std::string& fieldId, const std::string& resourceId,
                                Done done) {
    const std::string key = "remove " + forumId + " " + resourceId;
    if (running_.running(key)) return false;
    const ActionSession session;
    const Json detail{{"forum", forumId}, {"field", fieldId}, {"file", resourceId}};
    const std::string journal =
        ActionJournal::begin(kStoreName, "remove", forumId + "/" + fieldId + "/" + resourceId, session.userId(), detail);
    auto finish = [this, key, journal, session, done](FileOutcome outcome) {
        running_.end(key);
        ActionJournal::end(journal);
        outcome.current = session.current();
        if (done) done(outcome);
    };
    auto removed = [this, session, forumId, fieldId, resourceId] {
        publish(session, {FileChange::Kind::Removed, forumId, fieldId, resourceId});
    };
    // It may have been done: the group's files say whether the file is still there.
    auto unknown = [this, session, detail, finish, removed](RequestFailure failure) {
        lookUpRemoved(session, detail, [finish, removed, failure](std::optional<bool> gone) {
            FileOutcome outcome;
            outcome.failure = failure;
            if (gone.value_or(false)) {
                outcome.kind = FileOutcome::Kind::Done;
                removed();
            }
            finish(outcome);
        });
    };
    auto sent = sendService(
        routes::groupFileRemove, {session.userId(), forumId, fieldId}, Json{{"ids", resourceId}}, {},
        [finish, removed, unknown](const ServiceReply& reply) {
            if (!reply.isObject()) return unknown(RequestFailure::NotTheReply);
            FileOutcome outcome;
            outcome.reply = reply.json();
            // Only a true "success" deleted the file: a refusal leaves it in place.
            outcome.kind = reply.succeeded() ? FileOutcome::Kind::Done : FileOutcome::Kind::Refused;
            if (reply.succeeded()) removed();
            finish(outcome);
        },
        [finish, unknown](RequestFailure failure) {
            if (failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply) return unknown(failure);
            FileOutcome outcome;
            outcome.failure = failure;
            finish(outcome);
        });
    if (!sent) {
        ActionJournal::end(journal);
        return false;
    }
    running_.begin(key);
    return true;
}

void FileStore::lookUpRemoved(const ActionSession& session, const Json& detail,
                              std::function<void(std::optional<bool> gone)> told) {
    const std::string file = textOf(detail, "file");
    auto sent = sendService(
        routes::groupFiles, {session.userId(), textOf(detail, "forum"), textOf(detail, "field")},
        Json{{"limit", std::to_string(kRemovalLookup)}}, {},
        [told, file](const ServiceReply& reply) {
            const Json& list = valueFor(reply.json(), "list");
            if (!list.is_array()) return told(std::nullopt);
            const bool listed = std::any_of(list.begin(), list.end(), [&](const Json& item) {
                return textOf(valueFor(item, "id")) == file;
            });
            // A list that may go on past what was asked cannot tell that a file is gone.
            if (!listed && list.size() >= std::size_t(kRemovalLookup)) return told(std::nullopt);
            told(!listed);
        },
        [told](RequestFailure) { told(std::nullopt); });
    if (!sent) told(std::nullopt);
}

void FileStore::reconcile(const Json& entry, std::function<void()> finished) {
    const ActionSession session(textOf(entry, "user"));
    const Json detail = valueFor(entry, "detail");
    lookUpRemoved(session, detail, [this, session, detail, finished](std::optional<bool> gone) {
        if (gone.value_or(false))
            publish(session, {FileChange::Kind::Removed, textOf(detail, "forum"), textOf(detail, "field"),
                              textOf(detail, "file")});
        finished();
    });
}

namespace {
// What an earlier run left of a user is taken up once that user is signed in again: the
// uploads it kept, and the removals whose outcome it never heard.
[[maybe_unused]] const bool resumerSet = (ActionJournal::setResumer(kStoreName, [](const std::string& userId) {
    FileStore::shared().resume(userId);
}), ActionJournal::setReconciler(kStoreName, [](const Json& entry, std::function<void()> done) {
    FileStore::shared().reconcile(entry, std::move(done));
}), true);
}  // namespace
