#include "albums/AlbumReads.h"

#include "core/Routes.h"
#include "store/ServiceRequest.h"

#include "platform/RunLoop.h"

#include <memory>

using namespace platform;

namespace {

using AlbumPage = AlbumReads::AlbumPage;

// Reads a page of `list` from `url` (asked with `parameters`), taken into the store by
// `take`, told as loadClassAlbums.
template <class List>
bool readAlbumPage(const std::shared_ptr<List>& list, const Route& route, const std::string& url,
                   const Json& parameters, double timeout,
                   std::function<AlbumPage(const std::shared_ptr<List>& list, const Json& reply)> take,
                   AlbumReads::AlbumsLoaded loaded) {
    const ActionSession session;
    auto told = std::make_shared<AlbumReads::AlbumsLoaded>(std::move(loaded));
    std::weak_ptr<List> weak = list;
    // The list, while it lives, hears that nothing was taken.
    auto untaken = [weak, told] {
        if (weak.lock() && *told) (*told)(AlbumPage{});
    };
    if (url.empty()) {
        // An id that cannot be one segment of the address: the page fails as on the way.
        RunLoop::main().post(untaken);
        return true;
    }
    SendOptions options;
    options.timeout = timeout;
    // A reply that comes after the user changed is no one's: the list does not take it.
    const ServiceRequest sent = sendForSession(
        session, std::string(route.method), url, parameters, options,
        [weak, told, take = std::move(take)](const ServiceReply& reply) {
            auto held = weak.lock();
            if (!held) return;
            const AlbumPage taken = take(held, reply.json());
            if (*told) (*told)(taken);
        },
        [untaken](RequestFailure) { untaken(); }, untaken);
    return bool(sent);
}

}  // namespace

bool AlbumReads::loadClassAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                 AlbumsLoaded loaded) {
    if (!list) return false;
    const std::string page = refresh ? "1" : std::to_string(list->size() / kClassAlbumPage + 1);
    return readAlbumPage<AlbumList>(
        list, routes::classAlbums, routes::classAlbums.url({ActionSession().userId()}),
        Json{{"limit", std::to_string(kClassAlbumPage)}, {"page", page}}, timeout,
        [refresh](const std::shared_ptr<AlbumList>& held, const Json& reply) {
            return AlbumStore::shared().takeClassAlbums(held, reply, refresh);
        },
        std::move(loaded));
}

bool AlbumReads::loadGroupAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                 AlbumsLoaded loaded) {
    const auto place = AlbumStore::shared().groupOf(list);
    if (!place) return false;
    // The albums after the last one listed, by its id; the first ones ask for none.
    Json parameters = {{"limit", std::to_string(kGroupAlbumPage)}};
    if (!refresh && !list->empty()) parameters["maxIdNotIncludeSelf"] = list->idAt(list->size() - 1);
    return readAlbumPage<AlbumList>(
        list, routes::groupAlbums, routes::groupAlbums.url({ActionSession().userId(), place->forumId, place->fieldId}),
        parameters, timeout,
        [refresh](const std::shared_ptr<AlbumList>& held, const Json& reply) {
            return AlbumStore::shared().takeGroupAlbums(held, reply, refresh);
        },
        std::move(loaded));
}

bool AlbumReads::loadPhotos(const std::shared_ptr<PhotoList>& list, bool fromFirst, double timeout,
                            AlbumsLoaded loaded) {
    const auto scope = AlbumStore::shared().albumOf(list);
    if (!scope) return false;
    const auto& [place, albumId] = *scope;
    const std::string page = fromFirst ? "1" : std::to_string(list->size() / kPhotoPage + 1);
    const Route& route = place.group ? routes::groupAlbumPhotos : routes::classAlbumPhotos;
    const std::string url = place.group
                                ? route.url({ActionSession().userId(), place.forumId, place.fieldId, albumId})
                                : route.url({albumId});
    return readAlbumPage<PhotoList>(
        list, route, url, Json{{"limit", std::to_string(kPhotoPage)}, {"page", page}}, timeout,
        [fromFirst](const std::shared_ptr<PhotoList>& held, const Json& reply) {
            return AlbumStore::shared().takePhotos(held, reply, fromFirst);
        },
        std::move(loaded));
}

bool AlbumReads::loadChoices(bool classes, double timeout, ChoicesLoaded loaded) {
    const Route& route = classes ? routes::teacherManagedClasses : routes::albumClasses;
    const ActionSession session;
    const std::string url = route.url({session.userId()});
    if (url.empty()) return false;
    SendOptions options;
    options.timeout = timeout;
    auto told = std::make_shared<ChoicesLoaded>(std::move(loaded));
    const ServiceRequest sent = sendForSession(
        session, std::string(route.method), url, Json::object(), options,
        [told](const ServiceReply& reply) {
            std::vector<Choice> rows;
            if (reply.json().is_array())
                for (const Json& row : reply.json())
                    if (row.is_object()) rows.push_back({visibleTextOf(row, "id"), visibleTextOf(row, "name")});
            (*told)(rows);
        },
        [told](RequestFailure) { (*told)(std::nullopt); });
    return bool(sent);
}
