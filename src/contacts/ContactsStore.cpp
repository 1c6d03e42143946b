/*
 * Holds what the contacts screens show (the receiver list, the friend applications and 联系人's
 * lists) and tells subscribers when it changes. Most changes run the same way: the cache file is
 * written, the new content is held in memory, then a ContactsChange is published for the session
 * that caused it. Readers get shared books that are replaced rather than edited, so one already
 * handed out keeps its content. The receiver list is tied to its cache file and read again when
 * that file changes, while applications live in memory only and belong to one user at a time.
 */
#include "contacts/ContactsStore.h"

#include "contacts/ContactsCacheStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/ContactsShared.h"
#include "contacts/GroupsStore.h"

#include "core/ListMerge.h"
#include "core/Records.h"

#include "platform/Files.h"
#include "platform/JsonText.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

using namespace platform;

namespace {

// Marks the book Listed without looking at the object, so callers must pass one that is known to
// list people.
std::shared_ptr<ReceiverBook> bookOf(Json object) {
    auto book = std::make_shared<ReceiverBook>();
    book->state = ReceiverBook::State::Listed;
    book->object = std::move(object);
    return book;
}

// A few thousand people are well under this; a larger file is no cache.
constexpr std::size_t kLetterListMaxBytes = 16u * 1024 * 1024;

// The space keeps the two parts apart: "1" with "23" gives "1 23" and "12" with "3" gives "12 3",
// which would otherwise be the same key.
std::string letterListKey(const std::string& userId, const std::string& type) { return userId + " " + type; }

}  // namespace

ContactsStore& ContactsStore::shared() {
    static ContactsStore store;
    return store;
}

// The path, stamp and user kept beside the books can stay: without a book they are not trusted,
// and the next read sets them anew.
void ContactsStore::resetForTests() {
    changes_ = ChangeFeed<ContactsChange>();
    book_.reset();
    applications_.reset();
    letterLists_.clear();
    GroupsStore::shared().resetForTests();
}

// Callers change the cache and the held data before this, so a session that has ended skips only
// the telling, not the change itself. Subscribers of the feed hear before the message centre does.
void ContactsStore::publish(const ActionSession& session, ContactsChange change) {
    change.userId = session.userId();
    if (!session.current()) return;
    changes_.publish(change);
    announce(change);
}

void ContactsStore::announce(const ContactsChange& change) {
    // The message centre (below the contacts) hears a friend removed by name.
    if (change.kind != ContactsChange::Kind::FriendRemoved) return;
    NotificationCenter::defaultCenter().postNotification(kFriendRemoved,
                                                         change.person ? change.person->entry() : Json::object());
}

// ---- The receiver list

std::shared_ptr<const ReceiverBook> ContactsStore::receivers() {
    const std::string user = contacts::accountUserId();
    const auto path = ContactsCacheStore::cachePath(user);
    const std::uint64_t generation = ContactsCacheStore::generation();
    // The held book serves only while user path, generation and file stamp all match. A change of
    // user, a write through the cache store or a file altered on disk makes the next call read
    // again.
    if (book_ && bookPath_ == path && bookGeneration_ == generation && bookStamp_ == ContactsCacheStore::stampOf(path))
        return book_;
    auto book = std::make_shared<ReceiverBook>();
    if (auto text = ContactsCacheStore::readText(user)) {
        // Blank text and the two printed forms of null count as an empty list, not as damage, so
        // they never reach the parser.
        if (text->empty() || *text == "<null>" || *text == "(null)") {
            book->state = ReceiverBook::State::Empty;
        } else {
            Json parsed = parseJson(*text);
            // Both tests are needed: the text must fit the sections and be an object, since
            // receiverSections builds from an object only. Anything else is Damaged and its
            // content is not held.
            if (listmerge::takes(parsed, contacts::kReceiverSections) && parsed.is_object())
                book = bookOf(std::move(parsed));
            else
                book->state = ReceiverBook::State::Damaged;
        }
    }
    book_ = std::move(book);
    bookPath_ = path;
    bookGeneration_ = generation;
    bookStamp_ = ContactsCacheStore::stampOf(path);
    return book_;
}

void ContactsStore::setDamagedReceiversAside() {
    ContactsCacheStore::setAside(contacts::accountUserId());
    // Dropping the book makes the next receivers() look at the disk again instead of returning the
    // Damaged state.
    book_.reset();
}

// Call this after the cache write: it records the file's stamp as it now stands. Held before the
// write, the book would look outdated and be read back from disk. After a failed write the stamp
// is that of the unchanged file, so the newer list held here keeps being served.
void ContactsStore::hold(const std::string& userId, Json object) {
    book_ = bookOf(std::move(object));
    bookPath_ = ContactsCacheStore::cachePath(userId);
    bookGeneration_ = ContactsCacheStore::generation();
    bookStamp_ = ContactsCacheStore::stampOf(bookPath_);
}

std::shared_ptr<const ContactSections> ContactsStore::receiverSections(bool blankBeforeTeacherCount) {
    auto book = receivers();
    if (book->state != ReceiverBook::State::Listed || !book->object.is_object()) return nullptr;
    const std::string role = contacts::accountRole();
    // The two spellings of the teacher count have a slot each, so screens asking for different
    // ones do not rebuild each other's sections.
    HeldSections& held = heldSections_[blankBeforeTeacherCount ? 1 : 0];
    // Books are compared by identity, which is enough because a changed list always arrives as a
    // new book. The role counts too, as the sections are built for it.
    if (held.book != book || held.role != role || !held.sections) {
        // The list held before is let go first: its memory serves the new one.
        held = {};
        ReceiverSections built;
        buildReceiverSections(book->object, role, built, blankBeforeTeacherCount);
        addNewFriendEntry(role, built);
        held = {book, role, contactSectionsOf(std::move(built))};
    }
    return held.sections;
}

void ContactsStore::receiversListed(const Json& rows) {
    const ActionSession session;
    // Not kept when the cache cannot be written: the lists still show what came.
    ContactsCacheStore::writeObject(session.userId(), rows);
    hold(session.userId(), rows);
    publish(session, ContactsChange{ContactsChange::Kind::ReceiversRead});
}

void ContactsStore::friendWroteFirst(const Json& entry) {
    const ActionSession session;
    Json written;
    using FriendChange = ContactsCacheStore::FriendChange;
    // Any result other than Written ends here, so the held list stays and nobody is told of a
    // friend who was not added.
    if (ContactsCacheStore::addFriendOnce(session.userId(), entry, &written) != FriendChange::Written)
        return;
    hold(session.userId(), std::move(written));
    ContactsChange change{ContactsChange::Kind::FriendAdded};
    change.person = Contact::fromJson(entry);
    publish(session, std::move(change));
}

// ---- Friends

void ContactsStore::friendApplied(const ActionSession& session, const std::string& uid) {
    ContactsChange change{ContactsChange::Kind::FriendApplied};
    change.person = Contact::fromJson(Json{{"userId", uid}});
    publish(session, std::move(change));
}

void ContactsStore::friendRemoved(const ActionSession& session, const Json& entry, const Json& reply) {
    // The person leaves the friends of the cache, found by who they are: the profile's id
    // is text where the cache may hold a number.
    Json written;
    // The list is held anew only if the cache was changed, but the removal is published either
    // way.
    if (ContactsCacheStore::removePerson(session.userId(), valueFor(entry, "userId"), &written) ==
        ContactsCacheStore::FriendChange::Written)
        hold(session.userId(), std::move(written));
    // The lists hear of it with the person as the reply names them, or as the profile did.
    const bool named = reply.is_object() && reply.contains("id");
    // A reply without an "id", or one that is no object, falls back to the profile's entry.
    const Json removed =
        named ? ContactsCacheStore::friendEntry(valueFor(reply, "name"), valueFor(reply, "role"), valueFor(reply, "id"))
              : entry;
    ContactsChange change{ContactsChange::Kind::FriendRemoved};
    change.person = Contact::fromJson(removed);
    publish(session, std::move(change));
}

bool ContactsStore::friendAccepted(const ActionSession& session, const Json& record) {
    // An acceptance whose reply was lost is known only now, by its lookup, perhaps at a later
    // start, after a contacts list read before the service took it was cached: the list is
    // read again, so that the cache holds the new friend as the service lists them.
    // Meanwhile they show at once.
    if (session.current()) ContactsReads::fetchReceivers([](ContactsReads::ReceiversFetch) {});
    return appendAcceptedFriend(session, record);
}

// True only when the cache was written with the new friend; otherwise nothing is held or
// published. The id comes from the record's "uid" and is stored as a friend entry.
bool ContactsStore::appendAcceptedFriend(const ActionSession& session, const Json& record) {
    const Json entry =
        ContactsCacheStore::friendEntry(valueFor(record, "name"), valueFor(record, "role"), valueFor(record, "uid"));
    Json written;
    using FriendChange = ContactsCacheStore::FriendChange;
    if (ContactsCacheStore::appendFriend(session.userId(), entry, &written) != FriendChange::Written)
        return false;
    hold(session.userId(), std::move(written));
    ContactsChange change{ContactsChange::Kind::FriendAdded};
    change.person = Contact::fromJson(entry);
    publish(session, std::move(change));
    return true;
}

bool ContactsStore::saveAcceptedFriend(const FriendApplication& application) {
    return appendAcceptedFriend(ActionSession(), application.raw);
}

// ---- Friend applications

std::shared_ptr<const ApplicationBook> ContactsStore::applications() {
    // Never returns null: a first call or a change of user starts an empty book, so one user's
    // applications are not shown to the next.
    if (!applications_ || applicationsUser_ != contacts::accountUserId()) {
        applications_ = std::make_shared<ApplicationBook>();
        applicationsUser_ = contacts::accountUserId();
    }
    return applications_;
}

void ContactsStore::holdApplications(std::shared_ptr<ApplicationBook> book) {
    applications_ = std::move(book);
    applicationsUser_ = contacts::accountUserId();
    publish(ActionSession(), ContactsChange{ContactsChange::Kind::ApplicationsListed});
}

PageResult ContactsStore::applicationsFetched(const Json& reply) {
    // The page is merged into a copy, so a reply that is not taken leaves the held book untouched
    // and unpublished.
    auto book = std::make_shared<ApplicationBook>(*applications());
    PageResult page = pages::merge(*book, book->ids_, book->ownRecords(), reply, PageRules{ListShape::byId("friend_id")});
    if (!page.taken) return page;
    pages::dropUnlisted(book->ownRecords(), book->ids_);
    holdApplications(std::move(book));
    return page;
}

void ContactsStore::applicationsUnread() { holdApplications(std::make_shared<ApplicationBook>()); }

void ContactsStore::applicationAnswered(const ActionSession& session, const std::string& friendId) {
    if (!session.current()) return;
    const auto held = applications();
    // The answer is published even when the application is not in the held book, so screens that
    // show it by its id still hear.
    if (held->find(friendId)) {
        auto book = std::make_shared<ApplicationBook>(*held);
        book->remove(friendId);
        applications_ = std::move(book);
    }
    ContactsChange change{ContactsChange::Kind::ApplicationAnswered};
    change.applicationId = friendId;
    publish(session, std::move(change));
}

// ---- 联系人's lists

std::filesystem::path ContactsStore::letterListPath(const std::string& userId, const std::string& type) {
    return Paths::documentsDirectory() / (userId + "_" + type + "_receivers.txt");
}

// Looks in memory only. Null means that nothing is held for this user and type yet, and
// readLetterList may still find a file.
std::shared_ptr<const LetterList> ContactsStore::letterList(const std::string& type) const {
    const auto found = letterLists_.find(letterListKey(contacts::accountUserId(), type));
    return found == letterLists_.end() ? nullptr : found->second;
}

ContactsStore::LetterFile ContactsStore::readLetterList(const std::string& type) {
    const std::string userId = contacts::accountUserId();
    const auto path = letterListPath(userId, type);
    const auto text = readFile(path, kLetterListMaxBytes);
    if (!text) return LetterFile::Missing;
    if (text->empty()) return LetterFile::Blank;
    // A damaged file is set aside, so that the list is asked for again.
    const auto rows = listmerge::readCache(path, ListShape::byId("userId"), kLetterListMaxBytes);
    // A file with an empty list also counts as Unlisted, and what was held before stays.
    if (!rows || rows->empty()) return LetterFile::Unlisted;
    letterLists_[letterListKey(userId, type)] = LetterList::ofRows(*rows);
    return LetterFile::Listed;
}

void ContactsStore::keepLetterList(const std::string& userId, const std::string& type, const Json& people) {
    auto sorted = LetterList::sorted(people);
    auto& held = letterLists_[letterListKey(userId, type)];
    Json rows = sorted->rows();
    // The comparison uses the sorted rows, so people already held in that form cause no write.
    if (held && held->rows() == rows) return;
    const auto path = letterListPath(userId, type);
    if (auto text = readFile(path, kLetterListMaxBytes)) {
        const Json present = parseJson(*text);
        if (present.is_array() && !present.empty()) std::filesystem::remove(path);
    }
    // Bytes that are not valid UTF-8 are replaced, where the strict default would throw and leave
    // the list unsaved.
    writeFileAtomically(path, rows.dump(-1, ' ', false, Json::error_handler_t::replace));
    // What is held is what the file now holds.
    held = std::move(sorted);
}

