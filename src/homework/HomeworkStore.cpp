/*
 * Keeps one record per homework id and lets the lists hold ids, so a change to a record shows in
 * each list that names it. Replies come in through the take methods, which merge a page into a
 * list and file its records; what the user does comes in through applied(), which changes the
 * record first and then publishes the change. Records are replaced, not altered in place. An id
 * needs its record before it goes into a list, and records that no live list names are dropped
 * when a new list is made. Hand-ins and exam groups are held in their own lists.
 */
#include "homework/HomeworkStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

// A page of homework: rows named by their id, each showing its text, time, counts or star;
// a row with none of them (an id and nulls) would show as an empty "[附件]" row.
const ListShape kHomeworkRows = ListShape{}.showing({"content", "dateline", "stdCount", "submitCount", "star"});
// A page of course homework: rows named by their id.
const ListShape kCourseHomeworkRows;
// A page of hand-ins: a row a pupil, named by the uid.
const ListShape kHandInRows = ListShape::byId("uid");

// A homework with the star or the read written into its row too, as a list shows it.
void setStar(Homework& homework, bool starred) {
    // The raw row and the field are written together, since a later page is merged with the raw
    // row. A homework without a row gets one that holds its id first.
    if (!homework.raw.is_object()) homework.raw = Json{{"id", homework.id}};
    homework.raw["star"] = starred ? "1" : "0";
    homework.star = starred;
}

}  // namespace

// Made at the first call and the same one for the whole run.
HomeworkStore& HomeworkStore::shared() {
    static HomeworkStore store;
    return store;
}

// ---- Lists

int HomeworkList::unreadCount() const {
    int unread = 0;
    for (std::size_t row = 0; row < size(); ++row) unread += at(row).unread();
    return unread;
}

// The store notes the list by a weak pointer, so the caller's pointer keeps it alive. Once that is
// gone, the next prune drops the list and the records it alone named.
std::shared_ptr<HomeworkList> HomeworkStore::makeList(HomeworkList::Kind kind) {
    prune();
    std::shared_ptr<HomeworkList> list(new HomeworkList(kind, rows_));
    lists_.push_back(list);
    return list;
}

std::shared_ptr<CourseHomeworkList> HomeworkStore::makeCourseList() {
    prune();
    std::shared_ptr<CourseHomeworkList> list(new CourseHomeworkList(courseRows_));
    courseLists_.push_back(list);
    return list;
}

std::shared_ptr<const CourseHomework> HomeworkStore::courseRecord(const std::string& id) const {
    const auto found = courseRows_.find(id);
    return found == courseRows_.end() ? nullptr : found->second;
}

PageResult HomeworkStore::takeCourse(CourseHomeworkList& list, const Json& reply) {
    return pages::merge(list, list.ids_, courseRows_, reply, PageRules{kCourseHomeworkRows, pages::Placement::After});
}

// Replaces the list only when the page's first row is not among those listed. With A and B listed,
// a page of C and A replaces them, while a page of A and C leaves the list as it is.
PageResult HomeworkStore::takeCourseRefresh(CourseHomeworkList& list, const Json& reply) {
    const Json listed = list.rows();
    const auto page = listmerge::page(reply, kCourseHomeworkRows);
    if (!page) return {};
    const Json& rows = page->pageRows;
    // Whole rows are compared, not ids, so a first row with a changed value counts as new too. An
    // empty page is never new.
    const bool firstIsNew =
        !rows.empty() && std::none_of(listed.begin(), listed.end(), [&](const Json& row) { return row == rows[0]; });
    if (firstIsNew) return pages::merge(list, list.ids_, courseRows_, reply, PageRules{kCourseHomeworkRows, pages::Placement::Instead});
    // Nothing was merged, yet the reply was good: it is reported as taken, with the count of rows
    // received, so that it is not mistaken for a failure.
    PageResult kept;
    kept.taken = true;
    kept.received = page->received;
    return kept;
}

// Works on copies of the list's rows and writes them back at the end, so a reply that is not taken
// leaves the list untouched.
PageResult HomeworkStore::takeHandIns(HandInList& list, const Json& reply) {
    // The pupils listed, by uid.
    std::vector<std::string> uids;
    std::unordered_map<std::string, HandIn> held;
    for (const auto& handIn : list.rows_) {
        uids.push_back(listmerge::idOf(handIn.raw, kHandInRows));
        held.emplace(uids.back(), handIn);
    }
    pages::KeyedRules<std::string> rules;
    rules.shape = kHandInRows;
    rules.placement = pages::Placement::After;
    // A row without a uid gets no key, and neither does one without answers when the list is for
    // answered hand-ins.
    rules.keyOf = [answeredOnly = list.answeredOnly_](const Json& row) -> std::optional<std::string> {
        std::string uid = listmerge::idOf(row, kHandInRows);
        if (uid.empty() || (answeredOnly && !HandIn::fromJson(row).hasAnswers())) return std::nullopt;
        return uid;
    };
    rules.keep = [&held](const std::string& uid, Json row) { return pages::keepIn(held, uid, std::move(row)); };
    std::vector<std::string> changed;
    // No body is a page without rows.
    PageResult taken = pages::merge(uids, reply.is_null() ? Json::array() : reply, rules, changed);
    if (!taken.taken) return taken;
    // Grows by what the merge reports as received, not by the rows now listed.
    list.received_ += taken.received;
    std::vector<HandIn> rows;
    // at() throws for a uid without a record, so whatever the merge lists must have been filed in
    // `held` by `keep`.
    for (const auto& uid : uids) rows.push_back(held.at(uid));
    list.rows_ = std::move(rows);
    return taken;
}

// Groups are told apart by place alone, so a group on a new page is not matched with one already
// held. With three groups held, a page of two gets the keys "3" and "4"; a first page starts at
// "0".
PageResult HomeworkStore::takeExamPage(ExamGroupList& list, const Json& reply, bool lessons, bool firstPage) {
    // Each group held under its place in the list, a page's after the groups kept.
    std::vector<std::string> places;
    if (!firstPage)
        for (std::size_t place = 0; place < list.groups_.size(); ++place) places.push_back(std::to_string(place));
    pages::KeyedRules<std::string> rules;
    rules.shape = ListShape::nested(lessons ? "resList" : "examList");
    rules.placement = pages::Placement::After;
    // The counter belongs to the lambda and goes up with each call, which is why it is mutable.
    rules.keyOf = [next = places.size()](const Json&) mutable { return std::optional(std::to_string(next++)); };
    std::vector<ExamGroup> filed;
    // Groups wait here until the merge has succeeded.
    rules.keep = [&filed](const std::string&, Json row) {
        filed.push_back(ExamGroup::fromJson(row));
        return true;
    };
    std::vector<std::string> changed;
    PageResult taken = pages::merge(places, reply, rules, changed);
    // Stands before the clear below, so a first page that fails leaves the old groups on show.
    if (!taken.taken) return taken;
    if (firstPage) list.groups_.clear();
    for (auto& group : filed) list.groups_.push_back(std::move(group));
    // The merge was given no places for a first page and knows nothing of the groups just cleared,
    // so the change has to cover the whole list.
    if (firstPage) taken.change = ListChange::all();
    return taken;
}

// Counts up the first exam with that id and returns its section and row, so the caller can redraw
// that row alone. nullopt means nothing was changed.
std::optional<std::pair<std::size_t, std::size_t>> HomeworkStore::countCompleted(ExamGroupList& list,
                                                                                  const std::string& examId) {
    if (examId.empty()) return std::nullopt;
    for (std::size_t section = 0; section < list.groups_.size(); ++section) {
        ExamGroup& group = list.groups_[section];
        for (std::size_t row = 0; row < group.exams.size(); ++row) {
            if (group.exams[row].id != examId) continue;
            group.exams[row] = group.exams[row].withOneMoreCompleted();
            // The group's row keeps the count too.
            group.raw["examList"][row] = group.exams[row].raw;
            return std::pair(section, row);
        }
    }
    return std::nullopt;
}

std::shared_ptr<const Homework> HomeworkStore::record(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

// Hands out a copy, because held records are const. Changes to it count for nothing until keep()
// files it. An id not held gives a homework made from the id alone.
Homework HomeworkStore::editable(const std::string& id) const {
    if (auto held = record(id)) return *held;
    Homework made = Homework::fromJson(Json{{"id", id}});
    return made;
}

void HomeworkStore::keep(Homework homework) {
    // Copied before the move below, which may leave the homework without its id.
    const std::string id = homework.id;
    // A new record takes the old one's place; whoever still holds the old pointer goes on seeing
    // the old values.
    rows_[id] = std::make_shared<const Homework>(std::move(homework));
}

namespace {

// Drops the records no live list of `lists` holds.
template <class List, class Rows>
void dropUnheld(std::vector<std::weak_ptr<List>>& lists, Rows& rows) {
    // Lists that are gone leave first, then the ids of the live ones are gathered, and a record
    // named by none of them is erased.
    std::erase_if(lists, [](const auto& list) { return list.expired(); });
    std::set<std::string> held;
    for (const auto& weak : lists)
        if (auto list = weak.lock()) held.insert(list->ids().begin(), list->ids().end());
    std::erase_if(rows, [&held](const auto& row) { return !held.count(row.first); });
}

}  // namespace

void HomeworkStore::prune() {
    dropUnheld(lists_, rows_);
    dropUnheld(courseLists_, courseRows_);
}

// A first page takes the place of the list's ids, a later one goes after them. A homework that is
// held already is built from both its new row and its old one.
PageResult HomeworkStore::take(HomeworkList& list, const Json& reply, bool firstPage) {
    return pages::merge<Homework>(list, list.ids_, rows_, reply, PageRules{kHomeworkRows, firstPage ? pages::Placement::Instead : pages::Placement::After},
                                  [this](const Json& row) {
                                      auto held = record(Homework::fromJson(row).id);
                                      if (!held) return Homework::fromJson(row);
                                      Homework homework = Homework::fromJson(listmerge::keepingValues(row, held->raw));
                                      // What the details read and the hand-in stay with the homework.
                                      homework.details = held->details;
                                      homework.handedIn = held->handedIn;
                                      return homework;
                                  });
}

// An id without a record is passed over, as the list would have nothing to show for it. A row past
// the end means the end: row 9 in a list of three puts it at 3.
void HomeworkStore::insert(HomeworkList& list, std::size_t row, const std::string& id) {
    if (!record(id)) return;
    list.ids_.insert(list.ids_.begin() + static_cast<long>(std::min(row, list.ids_.size())), id);
}

// Takes the id out of this list alone; the record stays for other lists until a prune.
void HomeworkStore::remove(HomeworkList& list, const std::string& id) { std::erase(list.ids_, id); }

// Keeps the rows before `from`: 5 leaves the first five, and a value past the end leaves all.
// Clearing from 0 also counts as a new load, even when the list is empty.
void HomeworkStore::clear(HomeworkList& list, std::size_t from) {
    if (from == 0) ++list.loads_;
    if (from < list.ids_.size()) list.ids_.erase(list.ids_.begin() + static_cast<long>(from), list.ids_.end());
}

void HomeworkStore::hold(HomeworkList& list, const std::string& id) {
    // The record is filed first, so the id in the list has something behind it.
    if (!record(id)) keep(editable(id));
    list.ids_ = {id};
}

void HomeworkStore::holdNamed(HomeworkList& list, const std::vector<std::pair<std::string, std::optional<bool>>>& homework) {
    list.ids_.clear();
    for (const auto& [id, star] : homework) {
        if (id.empty()) continue;
        Homework named = editable(id);
        // The given star is a fallback: a homework already starred here is not unstarred by it.
        if (star && !named.star) setStar(named, *star);
        keep(std::move(named));
        list.ids_.push_back(id);
    }
}

HomeworkStore::Content HomeworkStore::takeContent(const std::string& hwId, const ServiceReply& reply) {
    const Json& body = reply.json();
    // A body that is neither null nor an object changes nothing, not even the read mark.
    if (!body.is_null() && !body.is_object()) return Content::NoHomework;
    // A reply that is no refusal has read the homework on the service.
    const bool gone = reply.hasSuccess() && !reply.succeeded();
    // One that holds none of a content's keys ({}, each null) tells nothing of it: not
    // whether it was answered, nor that it was read.
    if (!gone && !body.is_null() && !Homework::Content::isContent(body)) return Content::NoHomework;
    // Details are filed before contentRead below, which marks held records only; a homework first
    // met here can thus be marked read too.
    if (!hwId.empty() && !body.is_null() && !gone) {
        Homework homework = editable(hwId);
        homework.details = Homework::Content::fromJson(body);
        keep(std::move(homework));
    }
    contentRead(hwId);
    if (body.is_null()) return Content::Nothing;
    return gone ? Content::Gone : Content::Taken;
}

// The record is written only if it is held and unread, but the change is published for any id that
// is not empty, so screens hear of it even when the store holds no such homework.
void HomeworkStore::contentRead(const std::string& hwId) {
    if (hwId.empty()) return;
    if (auto held = record(hwId); held && held->unread()) {
        Homework homework = *held;
        homework.raw["readed"] = "1";
        homework.read = true;
        keep(std::move(homework));
    }
    publishChange(ActionSession(), {HomeworkChange::Kind::Read, hwId});
}

// ---- Effects

void HomeworkStore::publishChange(const ActionSession& session, HomeworkChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

// Changes the store and publishes nothing; applied() does that afterwards. A change from a session
// that has ended, or one without an id, is dropped.
void HomeworkStore::applyToRecord(const ActionSession& session, const HomeworkChange& change, const Json& row) {
    if (!session.current() || change.itemId.empty()) return;
    using Kind = HomeworkChange::Kind;
    switch (change.kind) {
    case Kind::Starred: {
        Homework homework = editable(change.itemId);
        // The row decides both ways, so the same kind of change sets the star and takes it away.
        setStar(homework, valueFor(row, "star") == true);
        keep(std::move(homework));
        break;
    }
    case Kind::HandedIn: {
        Homework homework = editable(change.itemId);
        homework.handedIn = true;
        keep(std::move(homework));
        break;
    }
    case Kind::Published: {
        // Built from the row alone, so nothing of an earlier record is carried over. No list gets
        // the id here; insert() can add it now that the record is there.
        Homework homework = Homework::fromJson(row);
        keep(std::move(homework));
        break;
    }
    case Kind::CourseHomeworkAssigned:
        // A course homework that is not held is not made here. The raw row is copied and parsed
        // again, so the fields and the row agree.
        if (auto held = courseRecord(change.itemId)) {
            Json assigned = held->raw;
            assigned["shareTargets"] = valueFor(row, "shareTargets");
            courseRows_[change.itemId] = std::make_shared<const CourseHomework>(CourseHomework::fromJson(assigned));
        }
        break;
    case Kind::CourseHomeworkDeleted:
        // The id leaves the live lists before the record goes, so none of them names a homework
        // without a record.
        for (const auto& weak : courseLists_)
            if (auto list = weak.lock()) std::erase(list->ids_, change.itemId);
        courseRows_.erase(change.itemId);
        break;
    // The remaining kinds, such as answers taken or a settled request, change no record and are
    // only published.
    default:
        break;
    }
}

StoreOutcome HomeworkStore::applied(const ActionSession& session, HomeworkChange change, bool apply, const Json& row) {
    // The outcome tells what changed: the answers taken, else the homework's row.
    const bool answers = change.kind == HomeworkChange::Kind::TestAnswered;
    // Made before the change is moved into publishChange below, since its answers are read here.
    StoreOutcome told = store_action::outcome(
        StoreOutcome::Kind::Done, session,
        answers ? Json{{"answers", change.answers}, {"completes", change.completes}} : row);
    if (apply) {
        // The record comes first, so a listener that asks the store on hearing the change finds
        // the new values. Without `apply` neither step runs and only the outcome is returned.
        applyToRecord(session, change, row);
        publishChange(session, std::move(change));
    }
    return told;
}

// Publishes only whether the request was done and for which item, and changes no record. An
// outcome still unknown is not published, as nothing is settled yet.
void HomeworkStore::settledLater(const ActionSession& session, const store_action::Entry& entry,
                                 const StoreOutcome& outcome) {
    // What the service took was applied as the lookup found it; the screen that sent it
    // and is still open hears how it ended.
    if (outcome.unknown()) return;
    HomeworkChange settled{HomeworkChange::Kind::Settled, entry.item};
    settled.done = outcome.done();
    publishChange(session, std::move(settled));
}
