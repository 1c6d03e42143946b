#include "homework/HomeworkStudentActions.h"

#include "homework/HomeworkLookups.h"
#include "homework/HomeworkReads.h"

#include "core/InternationalControl.h"
#include "core/Routes.h"

#include "platform/HttpMultipartForm.h"

#include <algorithm>

using namespace platform;
using namespace homework_lookups;
using store_action::signedInUserId;

namespace {

// A star waits this long for its reply.
constexpr double kStarTimeout = 20;

// The user's starred homework, to its end: the homework listed there or not.
void readStar(const store_action::Lookup& lookup, std::function<void(store_action::Read)> told) {
    const std::string hwId = lookup.entry.item;
    store_action::readToItsEnd(homeworkListOf(lookup.session.userId(), {{"flag", "3"}}),
                               [hwId, told](store_action::Read read) {
                                   read.item = Json{{"starred", rowWithId(read.rows, hwId)}};
                                   told(std::move(read));
                               });
}

Json projectStar(const Json& item) { return Json{{"star", valueFor(item, "starred").is_object() ? "1" : "0"}}; }

// Files as a hand-in compares them: each by its kind and size, a voice with its length, in
// one order.
std::string joinedFiles(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    std::string joined;
    for (const auto& file : files) joined += (joined.empty() ? "" : ",") + file;
    return joined;
}

// The user's own answer to the homework, as its answers list gives it: a list of hand-in rows.
void readHandIn(const store_action::Lookup& lookup, std::function<void(store_action::Read)> told) {
    store_action::read(routes::homeworkAnswers, {lookup.session.userId(), lookup.entry.item},
                       HomeworkReads::pageQuery(1), [told](const Json* reply) {
                           store_action::Read read;
                           read.whole = reply && reply->is_array() &&
                                        std::all_of(reply->begin(), reply->end(), [](const Json& row) { return row.is_object(); });
                           if (read.whole) read.item = Json{{"answers", *reply}};
                           told(std::move(read));
                       });
}

// The files of the hand-in the rows show ("" for none): a hand-in row lists them under
// "answers", an earlier form of the list gives the files themselves. A file without its kind
// or size, or files that are no list, leave it unread (null).
Json projectHandIn(const Json& item) {
    const Json none{{"files", nullptr}};
    const Json& rows = valueFor(item, "answers");
    if (!rows.is_array()) return none;
    std::vector<std::string> files;
    auto add = [&files](const Json& file) {
        const std::string kind = visibleTextOf(file, "fileType"), size = visibleTextOf(file, "size");
        if (kind.empty() || size.empty()) return false;
        files.push_back(kind + ":" + size);
        if (kind != "audio") return true;
        const std::string duration = visibleTextOf(file, "duration");
        if (duration.empty()) return false;
        files.push_back("duration:" + duration);
        return true;
    };
    for (const auto& row : rows) {
        if (!row.contains("answers")) {
            if (!add(row)) return none;
            continue;
        }
        if (!row["answers"].is_array()) return none;
        for (const auto& file : row["answers"])
            if (!add(file)) return none;
    }
    return Json{{"files", joinedFiles(std::move(files))}};
}

// The files a hand-in's form carries, as projectHandIn reads them on the service.
std::string filesOfForm(const HttpMultipartForm& form) {
    std::vector<std::string> files;
    for (const auto& part : form.parts()) {
        const auto size = std::to_string(part.file.empty() ? part.bytes.size() : part.fileSize);
        if (part.name == "amr") files.push_back("audio:" + size);
        else if (part.name == "image") files.push_back("image:" + size);
        else if (part.name == "duration") files.push_back("duration:" + part.bytes);
    }
    return joinedFiles(std::move(files));
}

void starFound(const store_action::Lookup& lookup, const Json&, std::function<void(Json)> told) {
    const bool star = textOf(valueFor(lookup.entry.record, "asked"), "star") == "1";
    told(HomeworkStore::shared()
             .applied(lookup.session, {HomeworkChange::Kind::Starred, lookup.entry.item}, true, Json{{"star", star}})
             .fields);
}

void handInFound(const store_action::Lookup& lookup, const Json&, std::function<void(Json)> told) {
    told(HomeworkStore::shared().applied(lookup.session, {HomeworkChange::Kind::HandedIn, lookup.entry.item}).fields);
}

// A star whose outcome stayed unknown, in words for the person's choice, and sent again as
// the person chose.
store_action::Offer starOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return localized(textOf(valueFor(entry.record, "asked"), "star") == "1" ? "给作业加星标" : "取消作业星标");
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                HomeworkStudentActions::star(entry.item, textOf(valueFor(entry.record, "asked"), "star") == "1",
                                             std::move(done));
            }};
}

// A hand-in whose outcome stayed unknown, in words for the person's choice, and sent again
// with its files as they went (the send path sends nothing again when they are not kept
// so). The recording and pictures are kept while the outcome is open.
store_action::Offer handInOffer() {
    return store_action::Offer{
        .describe =
            [](const store_action::Entry& entry) {
                return store_action::inWords("作业“%@”的答案", "一份作业答案", visibleTextOf(entry.record, "title"));
            },
        .again =
            [](const store_action::Entry& entry, store_action::Done done) {
                HomeworkStudentActions::handIn(entry.item, store_action::keptPartsOf(entry), std::move(done));
            },
        .keepsFiles = true};
}

}  // namespace

namespace homework_actions {

// A star is a toggle: the user's starred homework, read to its end, lists it or not.
const store_action::Action star("homework", "star", routes::homeworkStar, store_action::Proof::State,
                  store_action::Check{.toggle = true,
                        .read = [](const store_action::Lookup& l, auto told) { readStar(l, told); },
                        .project = &projectStar,
                        .applied = [](const store_action::Lookup& l, const Json& found,
                                      auto told) { starFound(l, found, told); }},
                  store_action::storeLater<HomeworkStore>, starOffer());
// A hand-in: the user's own answer on the service is the one sent (its files by kind and size).
const store_action::Action handIn("homework", "hand in", routes::homeworkHandIn, store_action::Proof::State,
                    store_action::Check{.read = [](const store_action::Lookup& l, auto told) { readHandIn(l, told); },
                          .project = &projectHandIn,
                          .applied = [](const store_action::Lookup& l, const Json& found,
                                        auto told) { handInFound(l, found, told); }},
                    store_action::storeLater<HomeworkStore>, handInOffer());

}  // namespace homework_actions

void HomeworkStudentActions::star(const std::string& hwId, bool star, store_action::Done done) {
    using namespace store_action;
    Request request;
    request.item = hwId;
    request.values = {signedInUserId(), hwId};
    request.param = {{"flag", star ? "1" : "0"}};
    request.options.timeout = kStarTimeout;
    request.record = {{"wire", {{"star", star}}}};
    // A toggle: the state it asks for, against the state the screen showed.
    request.asked = {{"star", star ? "1" : "0"}};
    request.before = {{"star", star ? "0" : "1"}};
    const HomeworkChange starred{HomeworkChange::Kind::Starred, hwId};
    send(
        homework_actions::star, std::move(request),
        [starred, star](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(HomeworkStore::shared().applied(session, starred, true, Json{{"star", star}}));
        },
        std::move(done));
}

void HomeworkStudentActions::handIn(const std::string& hwId, FormParts parts, store_action::Done done) {
    using namespace store_action;
    const std::string url = routes::homeworkHandIn.url({signedInUserId(), hwId});
    // The form is made once: what it carries is what the lookup compares.
    auto form = std::make_shared<HttpMultipartForm>();
    if (parts) parts(*form);
    Request request;
    request.item = hwId;
    request.url = url.empty() ? url : url + "?default=false";
    if (request.url.empty()) request.values = {signedInUserId(), hwId};
    request.options.timeout = kSendTimeout;
    request.options.multipart = [form](HttpMultipartForm& target) { target.appendParts(*form); };
    // The user's answer on the service is then these files; before, none (unless the store
    // saw the homework answered already: then what was there is not known here).
    request.asked = {{"files", filesOfForm(*form)}};
    auto held = HomeworkStore::shared().record(hwId);
    if (!held || !held->answered()) request.before = {{"files", ""}};
    // Its words, for the person's choice past the bound.
    if (held && held->content) request.record = {{"title", *held->content}};
    const HomeworkChange handedIn{HomeworkChange::Kind::HandedIn, hwId};
    send(
        homework_actions::handIn, std::move(request),
        [handedIn](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (!reply.succeeded()) return finish(refusal(session, reply));
            finish(HomeworkStore::shared().applied(session, handedIn));
        },
        std::move(done));
}

bool HomeworkStudentActions::starring(const std::string& hwId) {
    return store_action::onItsWay(homework_actions::star, hwId);
}

bool HomeworkStudentActions::handingIn(const std::string& hwId) {
    return store_action::onItsWay(homework_actions::handIn, hwId);
}
