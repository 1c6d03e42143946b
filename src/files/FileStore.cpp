#include "files/FileStore.h"

#include "files/MVTDownLoadViewController.h"
#include "files/MVTTransferTask.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "shell/ServiceRequest.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Paths.h"
#include "platform/UrlEncoding.h"

#include <atomic>
#include <optional>
#include <vector>

using namespace platform;

namespace {

// The marks of a kept upload: it failed (it waits for the user), its outcome is not known
// yet, and (an earlier version's) its send began.
constexpr const char* kFailed = "failed";
constexpr const char* kUnknown = "unknown";
constexpr const char* kSendBegan = "sendBegan";
// The newest files an upload is looked for among, page by page; the files a removal is
// looked up in.
constexpr int kUploadLookupPage = 15;
constexpr int kUploadLookupPages = 7;
constexpr int kRemovalLookupPage = 100;

using Lookup = store_action::Lookup;
using Finish = store_action::Finish;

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

// The upload action of a library's upload address; nothing for an address of no library.
const store_action::Action* uploadActionOf(const std::string& url) {
    if (segmentsOf(routes::classFileSave, url)) return &file_actions::classUpload;
    if (segmentsOf(routes::groupFileSave, url)) return &file_actions::groupUpload;
    return nullptr;
}

// The files of the library an upload address is of, newest first, as the service lists them.
std::optional<store_action::ListQuery> filesOf(const std::string& uploadUrl) {
    store_action::ListQuery query;
    query.limit = kUploadLookupPage;
    query.maxPages = kUploadLookupPages;
    if (auto values = segmentsOf(routes::classFileSave, uploadUrl)) {
        query.route = &routes::classFiles;
        query.values = {(*values)[0]};
        return query;
    }
    if (auto values = segmentsOf(routes::groupFileSave, uploadUrl)) {
        query.route = &routes::groupFiles;
        query.values = {(*values)[0], (*values)[1], (*values)[2]};
        query.rowsKey = "list";
        return query;
    }
    return std::nullopt;
}

// A library file is the upload when it shows the name the upload went with and has its size.
bool isTheUpload(const Json& file, const Json& wire) {
    std::string shown = visibleTextOf(file, "resName");
    if (const std::string suffix = textOf(file, "suffix"); !MVTPublicMethod::stringIsClassNull(suffix))
        shown += "." + suffix;
    const auto size = valueFor(file, "size");
    return shown == textOf(wire, "fileName") && size.is_number_integer() &&
           size.get<long long>() == integerValue(valueFor(wire, "size"));
}

// The kept content goes with its entry (a video stays: it is the photo library's).
void forget(std::int64_t rowId, const Json& entry) {
    if (rowId >= 0) MVTtirraDataBase::deleteUploadQueueEntry(rowId);
    if (const std::string content = valueTextOf(entry, "content"); integerValue(valueFor(entry, "type")) == 1 && !content.empty()) {
        std::error_code ec;
        std::filesystem::remove(content, ec);
    }
}

// The task's stored entry as it now reads, on disk.
void rewrite(MVTUpLoadTask& task) {
    if (task.kept().rowId >= 0) MVTtirraDataBase::updateUploadQueueEntry(task.kept().rowId, task.kept().entry);
}

std::string uploadsFolder(const std::string& userId) { return Paths::documentsPath() + "/" + userId + "Uploads"; }

// The transfer manager's task of the upload `draft` of `userId`, shown or held aside.
std::shared_ptr<MVTUpLoadTask> queuedUpload(const std::string& userId, const std::string& draft) {
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    for (const auto& task : manager->allTasks())
        if (auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(task);
            upload && upload->userId() == userId && upload->draftId() == draft)
            return upload;
    return nullptr;
}

// The newest file of the library an upload goes to, before it goes.
void newestFile(const ActionSession&, const store_action::Entry& entry, std::function<void(Json)> told) {
    const auto query = filesOf(visibleTextOf(entry.record, "url"));
    if (!query) return told(nullptr);
    store_action::newestId(*query, std::move(told));
}

void uploadLater(const ActionSession& session, const store_action::Entry& entry, const StoreOutcome& outcome) {
    FileStore::shared().uploadFoundLater(session, entry, outcome);
}

}  // namespace

namespace file_actions {

using store_action::Action;
const Action classUpload(
    "files", "class upload", routes::classFileSave,
    [](const Lookup& l, Finish f) { FileStore::shared().lookUpUpload(l, f); }, newestFile, uploadLater);
const Action groupUpload(
    "files", "group upload", routes::groupFileSave,
    [](const Lookup& l, Finish f) { FileStore::shared().lookUpUpload(l, f); }, newestFile, uploadLater);
const Action groupRemove("files", "group remove", routes::groupFileRemove,
                         [](const Lookup& l, Finish f) { FileStore::shared().lookUpRemoved(l, f); });

}  // namespace file_actions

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
               {"parms", task.parms().raw},
               {"draft", task.draftId()}};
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
    task.setKept({rowId, entry});
}

void FileStore::upload(const std::shared_ptr<MVTUpLoadTask>& task, std::string bytes) {
    using namespace store_action;
    const std::string url = task->upFileUrl(), name = task->fileName();
    const Action* action = uploadActionOf(url);
    std::weak_ptr<MVTUpLoadTask> weak = task;
    Request request;
    // Its author's, whoever is signed in when it goes.
    request.userId = task->userId();
    request.item = task->draftId();
    request.url = action ? url : std::string();
    request.param = task->parms().raw;
    request.options.timeout = MVTUpLoadTask::kUploadTimeout;
    // What the library's row of it shows: the name it went with and its size.
    request.record = {{"url", url}, {"wire", {{"fileName", name}, {"size", bytes.size()}}}};
    request.options.multipart = [name, bytes = std::move(bytes)](HttpMultipartForm& form) {
        form.appendPart("image", percentEscape(name), "application/octet-stream", bytes);
    };
    request.options.uploadProgress = [weak](long long sent, long long total) {
        if (auto task = weak.lock()) task->uploadProgressed(sent, total);
    };
    auto ended = [weak](const StoreOutcome& outcome) {
        auto task = weak.lock();
        if (!task) return;
        if (outcome.done()) return task->complete();
        // Not yet known: it stays, marked, to be looked up again, never sent by itself.
        if (outcome.unknown()) return task->markUnknown();
        // Refused, or it never reached the service: failed, offered again.
        task->reportFailure();
    };
    if (!action) {
        // No library's address: nothing can be asked; told as a failed upload.
        return send(file_actions::classUpload, std::move(request), {}, ended);
    }
    const std::string draft = task->draftId();
    send(
        *action, std::move(request),
        [this, draft, name](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // Only a record is an answer (anything else: the library is read for it); only a
            // true "success" stored the file.
            if (!reply.isObject()) return finish(notTheReply(session));
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(uploadTaken(session, draft, name, true));
        },
        ended);
}

StoreOutcome FileStore::uploadTaken(const ActionSession& session, const std::string& draft,
                                    const std::string& fileName, bool apply) {
    if (apply) {
        // Recorded among its author's finished transfers, whoever is signed in now.
        recordFinishedUpload(session.userId(), fileName);
        for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kUploadKind, session.userId())) {
            const Json entry = valueFor(stored, "entry");
            if (visibleTextOf(entry, "draft") == draft) forget(stored.value("rowId", std::int64_t{-1}), entry);
        }
        if (auto task = queuedUpload(session.userId(), draft)) task->setKept({});
    }
    return store_action::outcome(StoreOutcome::Kind::Done, session, Json{{"fileName", fileName}});
}

void FileStore::lookUpUpload(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const auto query = filesOf(visibleTextOf(lookup.entry.record, "url"));
    if (!query) return finish(unknown(lookup.session));
    const Json wire = lookup.entry.wire();
    // The library's files newer than the newest before the send, of the name and the size
    // the upload went with.
    findNewer(*query, lookup.entry.baseline(), [wire](const Json& file) { return isTheUpload(file, wire); },
              [this, lookup, wire, finish](const Found& found) {
                  if (found.kind == StoreOutcome::Kind::NotSent) return finish(notTaken(lookup.session));
                  if (found.kind != StoreOutcome::Kind::Done) return finish(unknown(lookup.session));
                  finish(uploadTaken(lookup.session, lookup.entry.item, textOf(wire, "fileName"), !lookup.overtaken()));
              });
}

void FileStore::uploadFoundLater(const ActionSession& session, const store_action::Entry& entry,
                                 const StoreOutcome& outcome) {
    auto task = queuedUpload(session.userId(), entry.item);
    // Another account's upload, or one deleted meanwhile: what the lookup applied is all.
    if (!task || !session.current()) return;
    if (outcome.done()) return task->complete();
    // Known not taken: one that was waiting for its outcome goes again in its turn.
    if (outcome.notSent() && task->isUnknown() && !task->isWaitting()) {
        task->retry();
        MVTDownLoadViewController::shareDownLoadViewController()->startNext();
    }
}

void FileStore::dropped(MVTUpLoadTask& task) {
    forget(task.kept().rowId, task.kept().entry);
    task.setKept({});
}

void FileStore::retried(MVTUpLoadTask& task) {
    Json& entry = task.kept().entry;
    entry.erase(kFailed);
    entry.erase(kUnknown);
    entry.erase(kSendBegan);
    rewrite(task);
}

void FileStore::failed(MVTUpLoadTask& task) {
    Json& entry = task.kept().entry;
    entry.erase(kUnknown);
    entry[kFailed] = true;
    rewrite(task);
}

void FileStore::unconfirmed(MVTUpLoadTask& task) {
    Json& entry = task.kept().entry;
    entry.erase(kFailed);
    entry[kUnknown] = true;
    rewrite(task);
}

void FileStore::resume(const std::string& userId) {
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    // From now on the manager shows and runs this user's transfers alone.
    manager->showTransfersOf(userId);
    const Json kept = MVTtirraDataBase::selectUploadQueueEntries(kUploadKind, userId);
    if (!kept.is_array()) return;
    for (const auto& stored : kept) {
        const std::int64_t rowId = stored.value("rowId", std::int64_t{-1});
        const Json entry = valueFor(stored, "entry");
        // Queued in this run already (perhaps held while another account was signed in).
        bool queued = false;
        for (const auto& task : manager->allTasks())
            if (auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(task); upload && upload->kept().rowId == rowId)
                queued = true;
        if (queued) continue;
        auto task = MVTUpLoadTask::restored({rowId, entry});
        if (!task) {
            forget(rowId, entry);
            continue;
        }
        // The draft id an entry of an earlier version was given goes with it from now on.
        if (!entry.contains("draft")) {
            task->kept().entry["draft"] = task->draftId();
            rewrite(*task);
        }
        if (entry.contains(kFailed)) {
            task->markFailed();
            manager->addTask(task);
            continue;
        }
        // An earlier version marked its send as begun and kept no journal entry of it.
        if (entry.contains(kSendBegan)) {
            resumeBegun(task);
            continue;
        }
        // It waits for its turn; an earlier send of it (the journal holds it) is looked up
        // before it goes, so that the service never gets it twice.
        manager->addTask(task);
    }
}

void FileStore::resumeBegun(const std::shared_ptr<MVTUpLoadTask>& task) {
    using namespace store_action;
    // What the earlier version kept: the name and the size; no newest file from before the
    // send, so a file that matches cannot be told from an earlier one of the same.
    Entry entry;
    entry.item = task->draftId();
    entry.userId = task->userId();
    entry.record = {{"url", task->upFileUrl()},
                    {"wire", {{"fileName", task->fileName()}, {"size", valueFor(task->kept().entry, "size")}}}};
    task->markUnknown();
    MVTDownLoadViewController::shareDownLoadViewController()->addTask(task);
    std::weak_ptr<MVTUpLoadTask> weak = task;
    lookUpUpload(Lookup{ActionSession(task->userId()), entry, [] { return false; }}, [weak](StoreOutcome told) {
        auto task = weak.lock();
        if (!task || !told.notSent()) return;
        // Not on the service: it goes in its turn.
        task->retry();
        MVTDownLoadViewController::shareDownLoadViewController()->startNext();
    });
}

// ---- Group files

bool FileStore::running(const std::string&, const std::string& resourceId) const {
    return store_action::onItsWay(file_actions::groupRemove, resourceId);
}

void FileStore::removeGroupFile(const std::string& forumId, const std::string& fieldId, const std::string& resourceId,
                                Done done) {
    using namespace store_action;
    Request request;
    request.item = resourceId;
    request.values = {signedInUserId(), forumId, fieldId};
    request.param = {{"ids", resourceId}};
    request.record = {{"forum", forumId}, {"field", fieldId}, {"wire", {{"ids", resourceId}}}};
    send(
        file_actions::groupRemove, std::move(request),
        [this, forumId, fieldId, resourceId](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.isObject()) return finish(notTheReply(session));
            // Only a true "success" deleted the file: a refusal leaves it in place.
            if (!reply.succeeded()) return finish(refusal(session, reply));
            publish(session, {FileChange::Kind::Removed, forumId, fieldId, resourceId});
            StoreOutcome told = outcome(StoreOutcome::Kind::Done, session);
            told.reply = reply.json();
            finish(std::move(told));
        },
        std::move(done));
}

void FileStore::lookUpRemoved(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string forumId = textOf(lookup.entry.record, "forum"), fieldId = textOf(lookup.entry.record, "field");
    const std::string file = lookup.entry.item;
    ListQuery query;
    query.route = &routes::groupFiles;
    query.values = {lookup.session.userId(), forumId, fieldId};
    query.rowsKey = "list";
    query.limit = kRemovalLookupPage;
    query.rowsHaveIds = true;
    // Gone when the group's files, read to their end, no longer list it.
    findInPages(query, [file](const Json& item) { return textOf(valueFor(item, "id")) == file; },
                [this, lookup, forumId, fieldId, file, finish](bool read, const Json* row) {
                    if (!read) return finish(unknown(lookup.session));
                    if (row) return finish(notTaken(lookup.session));
                    if (!lookup.overtaken()) publish(lookup.session, {FileChange::Kind::Removed, forumId, fieldId, file});
                    finish(outcome(StoreOutcome::Kind::Done, lookup.session));
                });
}

namespace {
// What an earlier run (or another account's session) left of a user is taken up once that
// user is signed in: the uploads it kept.
[[maybe_unused]] const bool resumerSet = (store_action::setResumer("files", [](const std::string& userId) {
    FileStore::shared().resume(userId);
}), true);
}  // namespace

// ---- Reading a library

FileStore::ReadSent FileStore::readLibrary(const Library& library, const std::optional<std::string>& afterId,
                                           std::function<void(const FilesPage& page)> told) {
    const ActionSession session;
    std::string url = library.group ? routes::groupFiles.url({session.userId(), library.forumId, library.fieldId})
                                    : routes::classFiles.url({session.userId()});
    // A library without usable ids has nothing to list.
    if (url.empty()) return ReadSent::NoAddress;
    if (!library.group && !library.name.empty()) url += "?name=" + MVTPublicMethod::encodeURLWhenChinese(library.name);
    Json parameters = {{"limit", std::to_string(kLibraryPage)}};
    if (afterId) parameters["maxIdNotIncludeSelf"] = *afterId;
    // Files named by their id, under "list" in a group's library.
    const ListShape shape = library.group ? ListShape::under({"list"}) : ListShape{};
    auto tell = std::make_shared<std::function<void(const FilesPage&)>>(std::move(told));
    const ServiceRequest sent = sendForSession(
        session, "GET", url, parameters, {},
        [shape, tell](const ServiceReply& reply) {
            FilesPage read;
            if (const auto page = listmerge::page(reply.json(), shape)) {
                read.taken = true;
                read.received = page->received;
                if (page->pageRows.is_array())
                    for (const Json& item : page->pageRows)
                        if (auto info = MVTFIleInfo::fromItem(item)) read.files.push_back(std::move(*info));
            }
            (*tell)(read);
        },
        [tell](RequestFailure) { (*tell)(FilesPage{}); });
    return sent ? ReadSent::Sent : ReadSent::Offline;
}

// ---- The classes an upload may be shown to

std::shared_ptr<FileStore::UploadClasses> FileStore::makeUploadClasses() { return std::make_shared<UploadClasses>(); }

FileStore::ReadSent FileStore::readUploadClasses(const std::shared_ptr<UploadClasses>& list,
                                                 std::function<void()> listed, ServiceRequest* sent) {
    const ActionSession session;
    const std::string url = routes::teacherClasses.url({session.userId()});
    if (url.empty()) return ReadSent::NoAddress;
    std::weak_ptr<UploadClasses> weak = list;
    const ServiceRequest request = sendForSession(
        session, "GET", url, Json::object(), {},
        [weak, listed = std::move(listed)](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held || !reply.json().is_array()) return;
            held->rows_ = SchoolClass::listFromJson(reply.json());
            if (listed) listed();
        },
        [](RequestFailure) {});
    if (sent) *sent = request;
    return request ? ReadSent::Sent : ReadSent::Offline;
}
