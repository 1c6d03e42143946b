#include "files/FileStore.h"

#include "files/MVTDownLoadViewController.h"
#include "files/MVTTransferTask.h"

#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "store/ServiceRequest.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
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
// The files a lookup reads a page.
constexpr int kLookupPage = 50;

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
    query.limit = kLookupPage;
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

// The group's files, newest first.
store_action::ListQuery groupFilesOf(const std::string& userId, const std::string& forumId, const std::string& fieldId) {
    store_action::ListQuery query;
    query.route = &routes::groupFiles;
    query.values = {userId, forumId, fieldId};
    query.rowsKey = "list";
    query.limit = kLookupPage;
    return query;
}

// The library an upload or a removal is in, for the results kept of it.
std::string libraryListOf(const store_action::Entry& entry) {
    if (auto values = segmentsOf(routes::groupFileSave, visibleTextOf(entry.record, "url")))
        return "files of group " + (*values)[1] + " " + (*values)[2];
    if (!textOf(entry.record, "forum").empty())
        return "files of group " + textOf(entry.record, "forum") + " " + textOf(entry.record, "field");
    return "files of the class of " + entry.userId;
}

// A library file as an upload compares it: its name as shown (with its suffix) and its size.
Json projectFile(const Json& file) {
    std::string shown = visibleTextOf(file, "resName");
    if (const Json& suffix = valueFor(file, "suffix"); !MVTPublicMethod::stringIsClassNull(suffix))
        shown += "." + visibleTextOf(suffix);
    const Json& size = valueFor(file, "size");
    return {{"fileName", isNoValue(valueFor(file, "resName")) ? Json() : Json(shown)},
            {"size", size.is_number_integer() ? size : Json()}};
}

// What an upload shows as in its library: the name it went with and its size.
Json uploadExpect(const Json& wire) { return {{"fileName", valueFor(wire, "fileName")}, {"size", valueFor(wire, "size")}}; }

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

using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;

// An upload: the library's file newer than its newest before the send, of the name and the
// size it went with.
Check uploadCheck() {
    return Check{.baseline = newestFile,
                 .read = [](const Lookup& l, auto told) {
                     const auto query = filesOf(visibleTextOf(l.entry.record, "url"));
                     if (!query) return told(store_action::Read{});
                     store_action::readNewer(*query, l.entry, told);
                 },
                 .project = &projectFile,
                 .list = &libraryListOf,
                 .applied = [](const Lookup& l, const Json&, auto told) {
                     told(FileStore::shared().uploadFound(l));
                 }};
}
Offer uploadOffer() {
    return Offer{.describe = [](const Entry& e) {
                     return store_action::inWords("上传文件“%@”", "上传一个文件", textOf(e.wire(), "fileName"));
                 },
                 .again = [](const Entry& e, auto done) { FileStore::shared().uploadAgain(e, done); },
                 .letGo = [](const Entry& e) { FileStore::shared().letUploadGo(e); },
                 // Seen not taken, its row among the transfers shows it failed, with 重新上传;
                 // while its outcome is not known, an alert asks.
                 .inItsPlace = [](const Entry& e) {
                     const auto task = queuedUpload(e.userId, e.item);
                     return task && !task->isUnknown();
                 }};
}

}  // namespace

namespace file_actions {

using store_action::Action;
const Action classUpload("files", "class upload", routes::classFileSave, Proof::NewRow, uploadCheck(), uploadLater,
                         uploadOffer());
const Action groupUpload("files", "group upload", routes::groupFileSave, Proof::NewRow, uploadCheck(), uploadLater,
                         uploadOffer());
// A removal: the group's files, read back past it, no longer list it. Its removal of a file
// that an unknown upload made settles that upload.
const Action groupRemove(
    "files", "group remove", routes::groupFileRemove, Proof::Gone,
    Check{.read = [](const Lookup& l,
                     auto told) {
              store_action::readCovering(groupFilesOf(l.session.userId(), textOf(l.entry.record, "forum"),
                                                      textOf(l.entry.record, "field")),
                                         l.entry.item, told);
          },
          .list = &libraryListOf,
          .applied = [](const Lookup& l, const Json&, auto told) { told(FileStore::shared().removeFound(l)); }},
    {},
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("删除文件“%@”", "删除一个文件", textOf(valueFor(e.record, "removed"), "resName"));
          },
          .again = [](const Entry& e, auto done) {
              FileStore::shared().removeGroupFile(textOf(e.record, "forum"), textOf(e.record, "field"), e.item,
                                                  valueFor(e.record, "removed"), done);
          }});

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
    request.expect = uploadExpect(request.record["wire"]);
    request.options.multipart = [name, bytes = std::move(bytes)](HttpMultipartForm& form) {
        form.appendPart("image", percentEscape(name), "application/octet-stream", bytes);
    };
    request.options.uploadProgress = [weak](long long sent, long long total) {
        if (auto task = weak.lock()) task->uploadProgressed(sent, total);
    };
    const std::string author = task->userId(), draft = task->draftId();
    auto ended = [this, weak, author, draft](const StoreOutcome& outcome) {
        // Sent again at the person's choice: told as a send is.
        if (auto again = again_.extract(author + " " + draft); !again.empty() && again.mapped()) again.mapped()(outcome);
        auto task = weak.lock();
        if (!task) return;
        if (outcome.done()) return task->complete();
        // Not yet known: it stays, marked, to be looked up again, never sent by itself.
        if (outcome.unknown()) return task->markUnknown();
        // What would show it in its library could not be read: it did not go, for want of
        // the network.
        if (outcome.notSent() && outcome.why == StoreOutcome::Why::NoBaseline && outcome.current)
            store_action::tellNotDone(outcome);
        // Refused, or it never reached the service: failed, offered again.
        task->reportFailure();
    };
    if (!action) {
        // No library's address: nothing can be asked; told as a failed upload.
        return send(file_actions::classUpload, std::move(request), {}, ended);
    }
    send(
        *action, std::move(request),
        [this, draft, name](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // Only a record is an answer (anything else: the library is read for it); only a
            // true "success" stored the file.
            if (!reply.isObject()) return finish(notTheReply(session));
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(uploadTaken(session, draft, name));
        },
        ended);
}

bool FileStore::keptToSend(const std::string& userId, const std::string& draft) {
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kUploadKind, userId))
        if (visibleTextOf(valueFor(stored, "entry"), "draft") == draft) return true;
    return false;
}

StoreOutcome FileStore::uploadTaken(const ActionSession& session, const std::string& draft,
                                    const std::string& fileName) {
    // Recorded among its author's finished transfers, whoever is signed in now.
    recordFinishedUpload(session.userId(), fileName);
    for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(kUploadKind, session.userId())) {
        const Json entry = valueFor(stored, "entry");
        if (visibleTextOf(entry, "draft") == draft) forget(stored.value("rowId", std::int64_t{-1}), entry);
    }
    if (auto task = queuedUpload(session.userId(), draft)) task->setKept({});
    return store_action::outcome(StoreOutcome::Kind::Done, session, Json{{"fileName", fileName}});
}

Json FileStore::uploadFound(const store_action::Lookup& lookup) {
    return uploadTaken(lookup.session, lookup.entry.item, textOf(lookup.entry.wire(), "fileName")).fields;
}

void FileStore::uploadAgain(const store_action::Entry& entry, Done done) {
    auto task = queuedUpload(entry.userId, entry.item);
    // Nothing of it is kept any longer: nothing can go.
    if (!task || entry.userId != store_action::signedInUserId()) {
        if (done)
            RunLoop::main().post([done, entry] {
                StoreOutcome told = store_action::outcome(StoreOutcome::Kind::NotSent, ActionSession(entry.userId));
                told.why = StoreOutcome::Why::NoAddress;
                done(told);
            });
        return;
    }
    again_[entry.userId + " " + entry.item] = std::move(done);
    task->retry();
    MVTDownLoadViewController::shareDownLoadViewController()->startNext();
}

void FileStore::letUploadGo(const store_action::Entry& entry) {
    // Not to be sent again: it leaves the transfers, and nothing of it is kept. Left there as
    // failed, its 重新上传 would put up a second copy of a file the service may hold, and its
    // row would hold every download after it.
    auto task = queuedUpload(entry.userId, entry.item);
    if (!task) return;
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    const auto& shown = manager->tasks();
    for (std::size_t at = 0; at < shown.size(); ++at)
        if (shown[at] == task) return manager->removeTask(static_cast<int>(at));
    dropped(*task);
}

void FileStore::uploadFoundLater(const ActionSession& session, const store_action::Entry& entry,
                                 const StoreOutcome& outcome) {
    // Done, and its author still keeps it to send: nothing applied its effects yet (the
    // person's removal of the file it made settled it, not a lookup). Left kept, it would go
    // again at the next start.
    if (outcome.done() && keptToSend(session.userId(), entry.item))
        uploadTaken(session, entry.item, textOf(entry.wire(), "fileName"));
    auto task = queuedUpload(session.userId(), entry.item);
    // Another account's upload, or one deleted meanwhile: what the lookup applied is all.
    if (!task || !session.current()) return;
    if (outcome.done()) return task->complete();
    // Known not taken: one that was waiting for its outcome shows failed in its row, with
    // 重新上传 for the person; it never goes again by itself.
    if (outcome.notSent() && task->isUnknown() && !task->isWaitting()) task->reportFailure();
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
        // Its send went and its outcome never came (not known yet, or a quit on its way): its
        // row says so while the service is asked, and it never goes again by itself. Found
        // not taken, it shows failed with 重新上传, as one found so while the app ran; so
        // does one marked unknown that nothing is left to ask after.
        const store_action::Action* action = uploadActionOf(task->upFileUrl());
        const auto held = action ? store_action::entryOf(*action, task->draftId(), userId) : std::nullopt;
        if (held || entry.contains(kUnknown)) {
            if (held && !held->notTaken) task->markUnknown();
            else {
                task->markFailed();
                failed(*task);
            }
            manager->addTask(task);
            continue;
        }
        // It waits for its turn.
        manager->addTask(task);
    }
}

void FileStore::resumeBegun(const std::shared_ptr<MVTUpLoadTask>& task) {
    using namespace store_action;
    const Action* action = uploadActionOf(task->upFileUrl());
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    if (!action) {
        // An address of no library: nothing can go or be asked.
        task->markFailed();
        manager->addTask(task);
        return;
    }
    // What the earlier version kept: the name and the size, and no newest file from before
    // the send (a file that matches cannot be told from an earlier one of the same). It joins
    // the journal as an entry of that version, without what went on the wire: looked up with
    // the others as the user signs in, and by any send of it as its own.
    const Json wire = {{"fileName", task->fileName()}, {"size", valueFor(task->kept().entry, "size")}};
    const std::string key = action->store() + " " + action->name() + " " + task->draftId() + " " + task->userId();
    if (!entryOf(*action, task->draftId(), task->userId()) &&
        !MVTtirraDataBase::insertJournalEntry({{"key", key},
                                               {"user", task->userId()},
                                               {"store", action->store()},
                                               {"action", action->name()},
                                               {"item", task->draftId()},
                                               {"state", "sending"},
                                               {"record", {{"url", task->upFileUrl()}, {"wire", wire}, {"expect", uploadExpect(wire)}}},
                                               {"began", 0}}))
        logText("journal: the upload " + key + " an earlier version began could not be noted");
    task->kept().entry.erase(kSendBegan);
    task->markUnknown();
    manager->addTask(task);
}

// ---- Group files

void FileStore::removeGroupFile(const std::string& forumId, const std::string& fieldId, const std::string& resourceId,
                                const Json& listed, Done done) {
    using namespace store_action;
    Request request;
    request.item = resourceId;
    request.values = {signedInUserId(), forumId, fieldId};
    request.param = {{"ids", resourceId}};
    request.record = {{"forum", forumId}, {"field", fieldId}, {"wire", {{"ids", resourceId}}}};
    // The file as its library listed it: an upload whose outcome is unknown and that made it
    // is settled by its removal.
    if (listed.is_object() && !listed.empty()) {
        request.removed = listed;
        request.record["removed"] = listed;
    }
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

Json FileStore::removeFound(const store_action::Lookup& lookup) {
    publish(lookup.session, {FileChange::Kind::Removed, textOf(lookup.entry.record, "forum"),
                             textOf(lookup.entry.record, "field"), lookup.entry.item});
    return Json::object();
}

namespace {
// What an earlier run (or another account's session) left of a user is taken up once that
// user is signed in: the uploads it kept.
[[maybe_unused]] const bool resumerSet = (store_action::setResumer("files", [](const std::string& userId) {
    FileStore::shared().resume(userId);
}), true);
}  // namespace

// ---- Reading a library

std::shared_ptr<LibraryList> FileStore::makeLibraryList() { return std::shared_ptr<LibraryList>(new LibraryList()); }

FileStore::ReadSent FileStore::readLibrary(const std::shared_ptr<LibraryList>& list, const Library& library,
                                           const std::optional<std::string>& afterId, pages::Told told) {
    const ActionSession session;
    Json parameters = {{"limit", std::to_string(kLibraryPage)}};
    if (afterId) parameters["maxIdNotIncludeSelf"] = *afterId;
    PageAsk ask = library.group ? PageAsk(routes::groupFiles, {session.userId(), library.forumId, library.fieldId},
                                          parameters)
                                : PageAsk(routes::classFiles, {session.userId()}, parameters);
    if (!ask.url.empty() && !library.group && !library.name.empty())
        ask.url += "?name=" + MVTPublicMethod::encodeURLWhenChinese(library.name);
    // Files named by their id, under "list" in a group's library.
    const PageRules rules{library.group ? ListShape::under({"list"}) : ListShape{},
                          afterId ? pages::Placement::After : pages::Placement::Renew};
    switch (pages::read<LibraryList>(
        list, ask,
        [rules](const std::shared_ptr<LibraryList>& held, const Json& reply) {
            return pages::merge(*held, held->ids_, held->ownRecords(), reply, rules);
        },
        std::move(told))) {
    case pages::Sent::Sent: return ReadSent::Sent;
    case pages::Sent::NoAddress: return ReadSent::NoAddress;
    case pages::Sent::Offline: break;
    }
    return ReadSent::Offline;
}

void FileStore::drop(LibraryList& list, const std::string& resourceId) {
    for (const auto& id : std::vector<std::string>(list.ids())) {
        if (auto file = list.find(id); file && textOf(file->resourceId) == resourceId) list.remove(id);
    }
}

void FileStore::clear(LibraryList& list) {
    list.ids_.clear();
    list.ownRecords().clear();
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
