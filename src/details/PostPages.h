#pragma once

// The pages of the posts' lists: what a page of each list asks the service for, how the list
// takes the reply (through the store's take), and the class circle's cache and refreshes.
// Every page goes through sendForSession and is told only while the list is held.

#include "details/PostStore.h"

#include "core/SpaceRecords.h"
#include "store/PageRead.h"
#include "store/ServiceRequest.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class PostPages {
public:
    using Placement = PostStore::Placement;

    // A page of a list read from the service: told once with what the list took (`taken`
    // false when the request failed on the way, the reply was no page of it or came once
    // another user had signed in), while the list is held. What a space's page said of the
    // space and what a refresh of the class circle brought, the list keeps (PostList).
    using Loaded = pages::Told;
    struct PageLoad {
        // Older rows after the listed ones (After), newer ones above them (Before), or the
        // first page in place of the listed rows (Instead).
        Placement placement = Placement::After;
        // The page asked for, of a list read by page number (与我相关, a space), and the
        // rows a page holds (0: the list's usual).
        int page = 1;
        int limit = 0;
        // 与我相关's kind of reactions ("relative", "comment"...): empty for all.
        std::string type;
        // The owner of a space, whom its timeline's posts name as their author.
        Person owner;
        // Asked when the reply comes, before the list takes it: false leaves the list as it
        // was (a further page that a refresh begun since has overtaken), told as overtaken.
        // None: always.
        std::function<bool()> wanted;
        // Seconds without data before the request fails (0: the usual), and the largest
        // reply taken (0: any).
        double timeout = 0;
        std::size_t maxBytes = 0;
    };
    // Reads a page of the list from the service. False when nothing could be sent (no
    // network): `loaded` is not told; without an address it is told, later, as a request
    // that failed on the way. Lists read so far: the class album's photo posts, 与我相关, a
    // space's timeline, and the circles (the class circle, its filtered lists and the school
    // circle: a further page below the oldest listed post (After) or the newer posts above
    // the newest one (Before); see takeCircle), and a user's posts (one reply, the whole
    // list).
    static bool loadPage(const std::shared_ptr<PostList>& list, const PageLoad& load, Loaded loaded);

    // The next page of an item's comments (a Comments list): the first while the list is
    // empty, else the page below its oldest comment. The first page's newest comments are
    // the item's, in every list that shows it. Told as loadPage tells; false when nothing
    // could be sent (no network).
    static bool loadComments(const std::shared_ptr<PostList>& list, const PostKey& item, std::size_t pageSize,
                             double timeout, std::size_t maxBytes, Loaded loaded);
    // The address of an item's comments, or "" when a value cannot be one segment of the path.
    static std::string commentsUrl(const std::string& module, const std::string& itemId);

    // The lists of reactions to the user's items, read by page number from 1.
    enum class Reactions {
        Mentions,  // 提到我的
        Comments,  // the comments on the user's items
        Praise,    // their praise
    };
    // Page `page` of a list of reactions (a Mentions list), taken by the one page merge: the
    // first page in place of the list's rows (an empty one empties it), a further page after
    // them; a reaction a page names twice, or the list holds already, is one row, and a row of
    // ids and nulls leaves the listed reaction it names as it was. A reply that is no list, or
    // whose rows are all malformed, is replied but not taken; `received` is how many entries
    // it held, `rows` how many were rows. Told as loadPage tells; false when nothing could be
    // sent (no network, or no address).
    static bool loadReactions(const std::shared_ptr<PostList>& list, Reactions reactions, int page, double timeout,
                              std::size_t maxBytes, Loaded loaded);
    // The item a row of the comments on the user's items ("module", "moduleId") or of their
    // praise ("module_type", "module_type_id") names, as its detail screen opens it.
    static PostKey reactedItem(const Post& row, Reactions reactions);

    // Reads the user's newest posts and puts those newer than the lists hold at the top of
    // the lists that show the user's own posts (a post published or forwarded).
    static void readOwnNewPosts(const ActionSession& session);

    // What a read of a page or an item sends with: its time without data (0: the usual) and
    // its largest reply (0: any).
    static SendOptions readOptions(double timeout, std::size_t maxBytes);

    // ---- The class circle's cache and pages

    // Lists the cached posts from `offset` (a page) after the list's rows; false when the
    // cache has none there.
    static bool listCachedPage(PostList& list);
    // The rows of a page of the circles, and the filter of the school circle's.
    static constexpr int kCirclePage = 15;
    static constexpr const char* kSchoolCircleFilter = "square:school";
    // The new posts of a refresh that replace the cache rather than join it.
    static constexpr long long kRefreshReplaces = 16;
    // The defaults key of the time the user's class circle was last refreshed, sent back as
    // the next refresh's "dateline"; and the time a refresh sends when none is kept (the
    // millisecond time cut to 10 characters).
    static std::string refreshTimeKey(const std::string& userId) { return "user:" + userId; }
    static std::string nowRefreshTime();
    // The class circle opens with no cached posts: its next refresh asks from now on.
    static void refreshFromNow(const std::string& userId);

private:
    // The circles' pages: what a page of the list asks for, and how the list takes the
    // reply. A further page that is a list is a page (kept in the user's cache for the
    // class circle), even when none of its entries is a post; anything else is none. Newer
    // posts: the class circle takes them as a refresh (the time it brings kept for the next
    // one), a filtered list as a pull (takeNewer), the school circle above its rows.
    static platform::Json circleQuery(const PostList& list, Placement placement, const std::string& userId);
    static PageResult takeCircle(const ActionSession& session, PostList& list, const platform::Json& reply,
                                 Placement placement);
    // Takes a refresh of the class circle into the list and the user's cache: new posts go
    // into the cache (emptied first when more came than a refresh keeps in step with) and
    // the list becomes the cache's first page; the counts, praisers and newest comments
    // of listed posts ("updateData") are kept and shown.
    static CircleRefresh takeRefresh(const ActionSession& session, PostList& list, const platform::Json& reply);
    // Newer rows of a filtered list (a pull): above the listed ones, or, when the service
    // counts more new posts than a page holds ("totalCount" of the first), instead of them,
    // since a gap would stand between.
    static PageResult takeNewer(PostList& list, const platform::Json& reply, std::size_t pageSize);
    // A page of a list of reactions (see loadReactions).
    static PageResult takeRows(PostList& list, const platform::Json& reply, bool firstPage);
    // A page of `list` (any but the comments and the reactions) as `placement` puts it.
    static PageResult takePage(const ActionSession& session, PostList& list, const platform::Json& reply,
                               Placement placement, const Person& owner);
    // Sends `ask` for `list` through the one page reader, told as loadPage tells: a page
    // without an address fails, on the next turn, as one that failed on the way, unless
    // `noAddressFails` is false (then nothing is sent or told). False when nothing could be sent.
    static bool read(const std::shared_ptr<PostList>& list, const PageAsk& ask,
                     std::function<PageResult(const std::shared_ptr<PostList>& list, const platform::Json& reply)> take,
                     Loaded loaded, bool noAddressFails = true);
    // A post of a space's timeline names the space's owner as its author where it names
    // none (a timeline's posts name nobody).
    static void nameTheOwner(platform::Json& row, const Person& owner);
};
