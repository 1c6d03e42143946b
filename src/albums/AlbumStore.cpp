/*
 * Keeps the album and photo records that open lists share, and applies to them what a page read or
 * a finished action brings. Lists hold ids in order, while the records sit in maps: one for the
 * class albums, one per group, and one per album for photos. Page replies come through the take
 * methods into a merge, after which records no live list names are dropped. Effects change records
 * and lists first, note in `moved` which lists changed, then publish one AlbumChange and return
 * the outcome.
 */
#include "albums/AlbumStore.h"

#include "albums/AlbumCommon.h"

#include "core/ListMerge.h"

#include "platform/Files.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

using namespace platform;

namespace {

// Deletes the thumbnail and the full picture of each photo, which are named by different keys of
// its record. An empty path or a file that was never cached is passed over.
void removeCachedPictures(const Json& photos) {
    for (const auto& photo : photos)
        for (const std::string& file : {albums::thumbnailFile(visibleTextOf(photo, "resourceId")),
                                        albums::fullPictureFile(visibleTextOf(photo, "resourceModuleId"))}) {
            // With an error code, a file that cannot be removed does not throw, and the rest of
            // the loop and the deletion's outcome still follow.
            std::error_code ec;
            if (!file.empty() && fileExists(file)) std::filesystem::remove(file, ec);
        }
}

}  // namespace

AlbumStore& AlbumStore::shared() {
    static AlbumStore store;
    return store;
}

void AlbumStore::publish(const ActionSession& session, AlbumChange change) {
    // What it would show belongs to the user it was sent for.
    if (session.current()) changes_.publish(change);
}

// ---- Effects

StoreOutcome AlbumStore::albumNamed(AlbumChange::Kind kind, const ActionSession& session, const AlbumPlace& place,
                                    const std::string& albumId, const std::string& name,
                                    const std::string& description, const std::string& item) {
    AlbumChange change{kind, place, albumId};
    change.name = name;
    change.description = description;
    change.item = item;
    // The rows are renamed before publishing, because observers look their list up in `moved`
    // while they handle the change. A created album changes no list here; its row arrives with a
    // later page.
    if (session.current() && kind == AlbumChange::Kind::Edited)
        change.moved = albumRenamed(place, albumId, name, description);
    publish(session, change);
    // The outcome is returned even when the session is no longer current and nothing was
    // published.
    StoreOutcome told = store_action::outcome(StoreOutcome::Kind::Done, session,
                                              Json{{"id", albumId}, {"name", name}, {"description", description}});
    // A new album is what the action made.
    if (kind == AlbumChange::Kind::Created) told.result = albumId;
    return told;
}

StoreOutcome AlbumStore::photosAdded(const ActionSession& session, const AlbumPlace& place, const std::string& albumId,
                                     const std::string& item) {
    // No list or record is touched: the new photos are not known here, so observers get only the
    // album and the item.
    AlbumChange change{AlbumChange::Kind::PhotosAdded, place, albumId};
    change.item = item;
    publish(session, change);
    return store_action::outcome(StoreOutcome::Kind::Done, session);
}

StoreOutcome AlbumStore::photosDeleted(const ActionSession& session, const AlbumPlace& place,
                                       const std::string& albumId, const Json& photos) {
    // The cached pictures are the device's, whoever is signed in now.
    removeCachedPictures(photos);
    AlbumChange change{AlbumChange::Kind::PhotosDeleted, place, albumId};
    // Runs before publish so that `moved` is filled in. It may drop the photos' records from the
    // store, which is why the change's photos are built from the argument and not from the maps.
    if (session.current()) change.moved = photosGone(place, albumId, photos);
    for (const Json& photo : photos) change.photos.push_back(AlbumPhoto::fromJson(photo));
    publish(session, change);
    return store_action::outcome(StoreOutcome::Kind::Done, session, Json{{"photos", photos}});
}

StoreOutcome AlbumStore::albumRemoved(const ActionSession& session, const AlbumPlace& place,
                                      const std::string& albumId) {
    AlbumChange change{AlbumChange::Kind::Removed, place, albumId};
    // `place` is taken to be a group: the removal looks through the group lists alone.
    if (session.current()) change.moved = groupAlbumGone(place, albumId);
    publish(session, change);
    return store_action::outcome(StoreOutcome::Kind::Done, session);
}

// ---- Taking a page in

template <class List>
PageResult AlbumStore::take(const std::shared_ptr<List>& list, const Json& reply, const ListShape& shape,
                            bool fromFirst, typename List::Rows& rows, void (AlbumStore::*prune)()) {
    if (!list) return {};
    // The merge fills both the list's order and the shared records. A first page takes the place
    // of the listed ids, and a later one goes after them.
    PageResult taken = pages::merge(*list, list->ids_, rows, reply, PageRules{shape, fromFirst ? pages::Placement::Instead : pages::Placement::After});
    // Pruning waits for the merge, since until then the new records are named by no list. A page
    // that was not taken leaves nothing to drop.
    if (taken.taken) (this->*prune)();
    return taken;
}

template <class List>
const AlbumStore::Scoped<List>* AlbumStore::scopeOfList(const std::vector<Scoped<List>>& lists,
                                                        const std::shared_ptr<List>& list) {
    // Without this check a null list would match an entry whose screen has gone, as an expired
    // weak pointer also locks to null.
    if (!list) return nullptr;
    const auto scope = std::find_if(lists.begin(), lists.end(),
                                    [&](const Scoped<List>& entry) { return entry.list.lock() == list; });
    // Points into the vector, so it must not be used after a prune, which may erase or move the
    // entries.
    return scope == lists.end() ? nullptr : &*scope;
}

// ---- The class albums' list

std::shared_ptr<AlbumList> AlbumStore::makeClassAlbumList() {
    std::shared_ptr<AlbumList> list(new AlbumList(albums_));
    // Kept weakly: the screen owns the list, and the next prune clears the entry once the screen
    // lets go.
    albumLists_.push_back(list);
    return list;
}

PageResult AlbumStore::takeClassAlbums(const std::shared_ptr<AlbumList>& list, const Json& reply,
                                                  bool fromFirst) {
    return take(list, reply, ListShape{}, fromFirst, albums_, &AlbumStore::pruneAlbums);
}

AlbumStore::Moved AlbumStore::albumRenamed(const AlbumPlace& place, const std::string& albumId,
                                           const std::string& name, const std::string& description) {
    // For a group with no records yet, the lookup adds an empty map, and the search below then
    // finds nothing.
    auto& rows = place.group ? groupAlbums_[scopeOf(place, "")] : albums_;
    const auto held = rows.find(albumId);
    if (held == rows.end()) return {};
    // Records are const and shared, so the renamed one takes the old one's place in the map.
    // Whoever still holds the pointer groupAlbum gave out keeps the old name.
    held->second = std::make_shared<const Album>(held->second->renamed(name, description));
    // The rows of the album in each list of its place.
    Moved moved;
    // Notes the row numbers at which a list shows the album: in a list of 4, 9, 7, renaming 9
    // reports row 1. Lists that do not show it are left out of `moved`.
    auto rowsOf = [&](const std::shared_ptr<AlbumList>& list) {
        std::vector<int> shown;
        for (std::size_t row = 0; row < list->size(); ++row)
            if (list->idAt(row) == albumId) shown.push_back(int(row));
        if (!shown.empty()) moved.emplace_back(list.get(), ListChange::changed(std::move(shown)));
    };
    // Class lists share one set of records, so each live one is searched; group lists count only
    // when they are of the same forum and field.
    if (place.group) {
        for (const auto& entry : groupAlbumLists_)
            if (auto list = entry.list.lock(); list && entry.place == place) rowsOf(list);
    } else {
        for (const auto& weak : albumLists_)
            if (auto list = weak.lock()) rowsOf(list);
    }
    return moved;
}

void AlbumStore::pruneAlbums() {
    std::set<std::string> listed;
    // One pass drops the dead lists and gathers the ids of the live ones. With lists 1, 2 and 2,
    // 3, closing the first drops record 1 but keeps 2, which the other still shows.
    std::erase_if(albumLists_, [&](const std::weak_ptr<AlbumList>& weak) {
        auto list = weak.lock();
        if (!list) return true;
        listed.insert(list->ids().begin(), list->ids().end());
        return false;
    });
    std::erase_if(albums_, [&](const auto& entry) { return !listed.count(entry.first); });
}

// ---- A group's albums

template <class List>
void AlbumStore::pruneScoped(std::vector<Scoped<List>>& lists, std::map<std::string, typename List::Rows>& rows) {
    // Ids are gathered per scope, so the same id listed in another group or album does not keep a
    // record alive here.
    std::map<std::string, std::set<std::string>> listed;
    std::erase_if(lists, [&](const Scoped<List>& entry) {
        auto list = entry.list.lock();
        if (!list) return true;
        listed[scopeOf(entry.place, entry.albumId)].insert(list->ids().begin(), list->ids().end());
        return false;
    });
    for (auto& [scope, held] : rows) {
        // A scope with no live list gets an empty set, so all its records go. Its emptied map
        // stays under its key, which keeps references to that map valid.
        const auto& kept = listed[scope];
        std::erase_if(held, [&](const auto& entry) { return !kept.count(entry.first); });
    }
}

std::shared_ptr<AlbumList> AlbumStore::makeGroupAlbumList(const AlbumPlace& place) {
    // An empty album id makes the key of the group itself: forum 12, field 3 gives "group album 12
    // 3 ".
    std::shared_ptr<AlbumList> list(new AlbumList(groupAlbums_[scopeOf(place, "")]));
    groupAlbumLists_.push_back({place, "", list});
    return list;
}

std::optional<AlbumPlace> AlbumStore::groupOf(const std::shared_ptr<AlbumList>& list) const {
    const auto* scope = scopeOfList(groupAlbumLists_, list);
    if (!scope) return std::nullopt;
    // Returned by value, so the caller's place stays good when the store's lists are pruned later.
    return scope->place;
}

std::shared_ptr<const Album> AlbumStore::groupAlbum(const AlbumPlace& place, const std::string& albumId) const {
    // Searched with find, so asking about a group that was never listed adds no entry.
    const auto rows = groupAlbums_.find(scopeOf(place, ""));
    if (rows == groupAlbums_.end()) return nullptr;
    const auto held = rows->second.find(albumId);
    return held == rows->second.end() ? nullptr : held->second;
}

PageResult AlbumStore::takeGroupAlbums(const std::shared_ptr<AlbumList>& list, const Json& reply,
                                                  bool fromFirst) {
    const auto* scope = scopeOfList(groupAlbumLists_, list);
    if (!scope) return {};
    // The scope is used up in building the key, before take can prune the vector it points into.
    return take(list, reply, ListShape::under({"list"}), fromFirst, groupAlbums_[scopeOf(scope->place, "")],
                &AlbumStore::pruneGroupAlbums);
}

AlbumStore::Moved AlbumStore::groupAlbumGone(const AlbumPlace& place, const std::string& albumId) {
    Moved moved;
    for (const auto& entry : groupAlbumLists_) {
        if (!(entry.place == place)) continue;
        // Only the lists that really held the id are reported as changed, so other lists of the
        // group need not reload.
        if (auto list = entry.list.lock(); list && std::erase(list->ids_, albumId) > 0)
            moved.emplace_back(list.get(), ListChange::all());
    }
    // Has to follow the loop: while a list still names the album its record counts as listed, and
    // pruning erases from the vector being walked.
    pruneGroupAlbums();
    return moved;
}

void AlbumStore::pruneGroupAlbums() { pruneScoped(groupAlbumLists_, groupAlbums_); }

// ---- The photos of an album

std::string AlbumStore::scopeOf(const AlbumPlace& place, const std::string& albumId) {
    // A key of the store's own, not an address.
    return place.group ? "group album " + place.forumId + " " + place.fieldId + " " + albumId : "class album " + albumId;
}

std::shared_ptr<PhotoList> AlbumStore::makePhotoList(const AlbumPlace& place, const std::string& albumId) {
    // Photos are kept per album: album 7 of a class is under "class album 7", apart from an album
    // 7 in any group.
    std::shared_ptr<PhotoList> list(new PhotoList(photos_[scopeOf(place, albumId)]));
    photoLists_.push_back({place, albumId, list});
    return list;
}

std::optional<std::pair<AlbumPlace, std::string>> AlbumStore::albumOf(const std::shared_ptr<PhotoList>& list) const {
    const auto* scope = scopeOfList(photoLists_, list);
    if (!scope) return std::nullopt;
    return std::make_pair(scope->place, scope->albumId);
}

PageResult AlbumStore::takePhotos(const std::shared_ptr<PhotoList>& list, const Json& reply,
                                             bool fromFirst) {
    // A list makePhotoList did not make, or a null one, has no album to file the photos under, so
    // nothing is taken.
    const auto* scope = scopeOfList(photoLists_, list);
    if (!scope) return {};
    // A photo is its pictures, which the service names by their resources' ids.
    const ListShape shape = (scope->place.group ? ListShape::under({"list"}) : ListShape{})
                                .showing({"resourceId", "rId", "resourceModuleId"});
    return take(list, reply, shape, fromFirst, photos_[scopeOf(scope->place, scope->albumId)],
                &AlbumStore::prunePhotos);
}

AlbumStore::Moved AlbumStore::photosGone(const AlbumPlace& place, const std::string& albumId, const Json& photos) {
    const char* key = deleteKeyOf(place);
    std::set<std::string> gone;
    // Photos that are no array count as none, and no row is then removed.
    for (const auto& photo : photos.is_array() ? photos : Json::array()) gone.insert(visibleTextOf(photo, key));
    const auto rows = photos_.find(scopeOf(place, albumId));
    if (rows == photos_.end()) return {};
    Moved moved;
    for (const auto& entry : photoLists_) {
        if (!(entry.place == place) || entry.albumId != albumId) continue;
        auto list = entry.list.lock();
        if (!list) continue;
        const auto removed = std::erase_if(list->ids_, [&](const std::string& id) {
            // Rows are listed by id, but a class album deletes by resourceModuleId, so the key is
            // read from the stored record. If photo 31 has resourceModuleId 88 and the deletion
            // names 88, row 31 goes. An id without a record stays.
            const auto found = rows->second.find(id);
            return found != rows->second.end() && gone.count(visibleTextOf(found->second->raw, key)) > 0;
        });
        if (removed > 0) moved.emplace_back(list.get(), ListChange::all());
    }
    // Comes last because the loop above reads the records that this drops.
    prunePhotos();
    return moved;
}

void AlbumStore::prunePhotos() { pruneScoped(photoLists_, photos_); }
