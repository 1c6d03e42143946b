#pragma once

// What the album screens read of the service: the pages of the class albums, a group's albums
// and an album's photos (taken into the store's lists, AlbumStore::take*), and the classes or
// class albums the album forms choose from.

#include "albums/AlbumStore.h"
#include "store/PageRead.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlbumReads {
public:
    // What a page came to: whether the list took it, the rows it held, and what moved.
    using AlbumsLoaded = std::function<void(const PageResult& page)>;

    // Reads the first page again (`refresh`: the list becomes it) or the page after the
    // listed albums, ten to a page, within `timeout` seconds. Told once while the list is
    // held; a reply that comes once another user signed in is no page of the list. False
    // when nothing could be sent (no network); without an address it is told, later, as a
    // request that failed on the way.
    static bool loadClassAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                AlbumsLoaded loaded);
    static constexpr int kClassAlbumPage = 10;

    // Reads the first albums of the list's group again (`refresh`: the list becomes them) or
    // those after the last listed one, fifteen at a time, within `timeout` seconds; told as
    // loadClassAlbums. False for a list the store did not make for a group.
    static bool loadGroupAlbums(const std::shared_ptr<AlbumList>& list, bool refresh, double timeout,
                                AlbumsLoaded loaded);
    static constexpr int kGroupAlbumPage = 15;

    // Reads the first page of the list's album again (`fromFirst`: the list becomes it) or the
    // page after the listed photos, fifteen to a page, within `timeout` seconds; told as
    // loadClassAlbums.
    static bool loadPhotos(const std::shared_ptr<PhotoList>& list, bool fromFirst, double timeout,
                           AlbumsLoaded loaded);
    static constexpr int kPhotoPage = 15;

    // ---- What the album forms choose from

    // A class or a class album to choose: its id and name.
    struct Choice {
        std::string id;
        std::string name;
    };
    using ChoicesLoaded = std::function<void(const std::optional<std::vector<Choice>>& rows)>;
    // Reads the classes the teacher manages (`classes`) or else the class albums the user
    // may add photos to, within `timeout` seconds; told once while the user who asked is
    // signed in: with the rows of a reply that is a list (its elements that are not objects
    // left out), no rows for another reply, nothing after a failure. False when nothing
    // could be sent (no network, an account id that cannot be one segment).
    static bool loadChoices(bool classes, double timeout, ChoicesLoaded loaded);
};
