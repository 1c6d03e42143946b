/*
 * Reads pages of albums and photos from the service, and the rows the album forms choose from. The
 * page reads work out what follows the rows a list already holds, then share readAlbumPage, which
 * sends the ask and hands the reply to one of AlbumStore's take methods. The merging is the
 * store's, so nothing is kept here between calls. loadChoices goes past the store and builds its
 * rows straight from the reply.
 */
#include "albums/AlbumReads.h"

#include "core/Routes.h"
#include "store/ServiceRequest.h"

#include "platform/RunLoop.h"

#include <memory>

using namespace platform;

namespace {

// Reads a page of `list` as `ask` says, taken into the store by `take`, told as
// loadClassAlbums. A page whose address cannot be made fails, on the next turn, as one
// that failed on the way.
template <class List>
bool readAlbumPage(const std::shared_ptr<List>& list, PageAsk ask,
                   std::function<PageResult(const std::shared_ptr<List>& list, const Json& reply)> take,
                   AlbumReads::AlbumsLoaded loaded) {
    ask.toldAfterSignOut = true;
    auto told = std::make_shared<AlbumReads::AlbumsLoaded>(std::move(loaded));
    const auto sent = pages::read<List>(list, ask, std::move(take), [told](const PageResult& page) {
        if (*told) (*told)(page);
    });
    // No request went out here, so no reply will come to end the caller's wait. True is returned
    // because the posted turn still tells the callback, and posting it keeps the callback from
    // running before this call has returned.
    if (sent == pages::Sent::NoAddress) {
        // Held weakly, so the waiting turn does not keep a closed screen's list alive; if the list
        // goes first, the callback is not called.
        std::weak_ptr<List> weak = list;
        RunLoop::main().post([weak, told] {
            if (weak.lock() && *told) (*told)(PageResult{});
        });
        return true;
    }
    return sent == pages::Sent::Sent;
}

SendOptions within(double timeout) {
    SendOptions options;
    options.timeout = timeout;
    return options;
}

}  // namespace

bool AlbumReads::loadClassAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                 AlbumsLoaded loaded) {
    if (!list) return false;
    // Whole pages listed, plus one: 20 albums ask for page 3, and so do 25, which reads again the
    // page the last five came from. An empty list asks for page 1 either way.
    const std::string page = refresh ? "1" : std::to_string(list->size() / kClassAlbumPage + 1);
    return readAlbumPage<AlbumList>(
        list,
        PageAsk(routes::classAlbums, {ActionSession().userId()},
                Json{{"limit", std::to_string(kClassAlbumPage)}, {"page", page}}, within(timeout)),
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
    // Paged by id, not by number: with 90, 84 and 71 listed, the ask carries 71. The empty check
    // also keeps size() - 1 from wrapping round.
    if (!refresh && !list->empty()) parameters["maxIdNotIncludeSelf"] = list->idAt(list->size() - 1);
    return readAlbumPage<AlbumList>(
        list,
        PageAsk(routes::groupAlbums, {ActionSession().userId(), place->forumId, place->fieldId}, parameters,
                within(timeout)),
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
    const Json parameters = {{"limit", std::to_string(kPhotoPage)}, {"page", page}};
    // A group's photos are addressed by user, forum, field and album; a class album's by the album
    // id alone.
    const PageAsk ask = place.group ? PageAsk(routes::groupAlbumPhotos,
                                              {ActionSession().userId(), place.forumId, place.fieldId, albumId},
                                              parameters, within(timeout))
                                    : PageAsk(routes::classAlbumPhotos, {albumId}, parameters, within(timeout));
    return readAlbumPage<PhotoList>(
        list, ask,
        [fromFirst](const std::shared_ptr<PhotoList>& held, const Json& reply) {
            return AlbumStore::shared().takePhotos(held, reply, fromFirst);
        },
        std::move(loaded));
}

bool AlbumReads::loadChoices(bool classes, double timeout, ChoicesLoaded loaded) {
    const Route& route = classes ? routes::teacherManagedClasses : routes::albumClasses;
    const ActionSession session;
    const std::string url = route.url({session.userId()});
    // Unlike the page reads, a missing address is answered by false at once and the callback is
    // never told.
    if (url.empty()) return false;
    SendOptions options;
    options.timeout = timeout;
    auto told = std::make_shared<ChoicesLoaded>(std::move(loaded));
    const ServiceRequest sent = sendForSession(
        session, std::string(route.method), url, Json::object(), options,
        [told](const ServiceReply& reply) {
            std::vector<Choice> rows;
            // A reply that is no array leaves `rows` empty and is still told, so the caller can
            // tell it from a failure, which comes as nullopt.
            if (reply.json().is_array())
                for (const Json& row : reply.json())
                    if (row.is_object()) rows.push_back({visibleTextOf(row, "id"), visibleTextOf(row, "name")});
            (*told)(rows);
        },
        [told](RequestFailure) { (*told)(std::nullopt); });
    return bool(sent);
}
