#pragma once

// The reads of one item of the posts' store (a detail screen's item, its state and
// praisers, the post a reaction names) and the home feed's adverts: each through
// sendForSession, told only while the user it was sent for is signed in; what a read says
// of an item the store holds goes into its rows through the store's effects.

#include "details/PostStore.h"

#include "core/Advert.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PostReads {
public:
    // Reads the post a row of 与我相关 reacted to, shown as the kind the row names, as its
    // detail screen opens it: told once with the post's id and the post (null when the
    // reply was none), or that it failed (the request on the way, or a row naming no
    // usable post). False when nothing could be sent (no network).
    using PostRead = std::function<void(const std::string& postId, std::shared_ptr<const Post> post, bool failed)>;
    static bool readReactedPost(const Post& reaction, double timeout, std::size_t maxBytes, PostRead read);
    // The honour block of a "decoration" post rebuilt from its content's markup: the
    // picture after the last "/honor/" (its ending made ".gif") and the last span's text,
    // name before the first "：", description after the last. Null without both.
    static platform::Json decorationFromContent(const std::string& content);

    // What the service said of an item's state as its detail screen asked for it.
    struct ItemState {
        enum class Kind {
            NoAnswer,  // the request failed on the way, or the reply says nothing of the item
            Unclear,   // "success" is neither yes nor no: the item stays, the request failed
            Gone,      // the service no longer has it: taken out of every list already
            Present,   // its counts and praise are the item's now (a value it gives none keeps the item's)
        };
        Kind kind = Kind::NoAnswer;
        // Present: the item's text, its share text ("shareContent", visible text) and the
        // praisers' names as sent ("likeUser", joined by ","; none when it names none).
        std::string content;
        std::string shareContent;
        std::optional<std::string> praiserNames;
    };
    using StateRead = std::function<void(const ItemState& state)>;
    // Asks the service for the state of a detail screen's item (the circles' state route,
    // whatever the item's module) and keeps what it says: told once, while the user is
    // signed in. An item whose id cannot be part of the address is told NoAnswer at once.
    // False when nothing could be sent (no network).
    static bool readItemState(const PostKey& key, double timeout, std::size_t maxBytes, StateRead told);
    // Reads the item a row of a list of reactions names ("user/<me>/<module>/<id>/message"):
    // told once with the item (null when the reply was none) or that the request failed
    // (also, at once, for a module or id that is no plain name: see post::addressName).
    // False when nothing could be sent (no network).
    using ItemRead = std::function<void(std::shared_ptr<const Post> item, bool failed)>;
    static bool readItem(const PostKey& key, double timeout, std::size_t maxBytes, ItemRead told);
    // Reads who praised the item: told once, while the user is signed in, with the praisers
    // the reply lists (its entries that are dictionaries), or with none when the request
    // failed on the way (also, at once, for an item that cannot be part of the address).
    // False when nothing could be sent (no network).
    using PraisersRead = std::function<void(std::optional<std::vector<Person>> praisers)>;
    static bool readPraisers(const PostKey& key, std::size_t maxBytes, PraisersRead told);

    // Asks for the adverts of the user's school for the user's role. `told` hears what the
    // reply lists, on the main thread, while the same user is signed in; a failure is logged
    // and no one is told (the feed shows no advert). False when nothing was sent (no school
    // with a usable id, or no network).
    static bool askForAdverts(double timeout, std::size_t maxBytes,
                              std::function<void(const AdvertsListed& listed)> told);
};
