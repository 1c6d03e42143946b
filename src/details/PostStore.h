#pragma once

// The posts' store: the rows of every screen that shows posts (the class and school
// circles, 我的, the detail screen, 与我相关, 提到我的, the class album's posts and the
// personal space) and the effects that change them, in one place.
//
// A row is a record read once from the reply that brought it (core/Post.h), kept by its
// key (the item's module and id) and keeping the JSON it came as, so that what is cached
// or forwarded stays byte for byte. A screen holds a list of the store (ordered keys) and
// draws each row from its record; it keeps no copy of its own. An action (PostPraise,
// PostVotes, PostComments, PostDelete, PostForward) is sent once and applied once here,
// through the effects below (to the row, the user's cached copy and every list), and
// published as one typed change naming the items that changed; every open screen that
// lists one of them redraws it. The screen that took the action hears its outcome too, for
// what only it shows (a toast, an alert, a heart growing). Pages are read by PostPages,
// single items by PostReads.

#include "details/PostList.h"

#include "core/ListMerge.h"
#include "store/PageRead.h"
#include "store/Store.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Whether a record of an item shows the user's praise.
bool lovedIn(const platform::Json& record);
// What a record of an item keeps for the count once a comment is added: its count and
// newest comments, nothing more.
platform::Json shownCounts(const platform::Json& record);

class PostStore {
public:
    static PostStore& shared();

    // Every change while the token is held.
    [[nodiscard]] std::shared_ptr<void> observe(ChangeFeed<PostChange>::Handler handler) {
        return changes_.observe(std::move(handler));
    }

    // ---- Rows and lists

    // A new list of that kind for a screen, empty; kept while the screen holds it.
    std::shared_ptr<PostList> makeList(PostList::Kind kind, const std::string& scope = "");
    // The record of an item; null when no list holds it.
    std::shared_ptr<const Post> record(const PostKey& key) const;
    std::shared_ptr<const Post> post(const std::string& id) const { return record({"feed", id}); }
    // The item as shown (the store's row), else the user's cached copy of a post, else an
    // object with its id.
    platform::Json shown(const ActionSession& session, const PostKey& key) const;

    // Where a page goes in a list: after the listed rows, above them, in their place, or in
    // their place when it brings rows (see pages::Placement).
    using Placement = pages::Placement;
    // Takes a reply of a list route into `list` by the one page merge, by the posts' keys
    // (pages::merge with KeyedRules): only rows that name themselves, each read once into a
    // record; a row the store holds already takes the page's values in its place (keeping
    // what the page gives no value for) and is listed once. A reply that is no page changes nothing.
    // What moved: the whole list when rows came or went, else the rows whose record
    // changed; other open lists that show a changed row hear it as a change of the store.
    // `read`, when given, completes each usable row before it is kept.
    PageResult take(PostList& list, const platform::Json& reply, Placement placement,
               const ListShape& shape = ListShape{}, const std::function<void(platform::Json& row)>& read = {});
    // Puts rows (as a cache gives them back) after the list's rows.
    void append(PostList& list, const platform::Json& rows);
    // What a page of a space's timeline said of the space, and what a refresh of the class
    // circle brought, as the list's screen reads them once the page is told.
    void spaceRead(PostList& list, SpacePageInfo space) { list.space_ = std::move(space); }
    void refreshed(PostList& list, CircleRefresh refresh) { list.refresh_ = std::move(refresh); }
    // The item a detail screen shows, as its opener hands it over: the list holds it alone.
    void hold(PostList& list, const PostKey& key, const platform::Json& record);
    // Drops the list's rows (all of them, or those from `from` on).
    void clear(PostList& list, std::size_t from = 0);
    // Drops one row of the list.
    void removeRow(PostList& list, std::size_t row);

    // Tests: the rows the store holds.
    std::size_t rowCount() const { return rows_.size(); }

    // ---- Effects
    // What an action, a lookup or a read changes. Each is the user's of `session`: the
    // user's cached copy takes it whoever is signed in by then; the rows, and what screens
    // hear, only while that session is current. Every change of an item's fields goes
    // through one rule (update, below).

    // The item's praise, count and praisers as an action left them.
    void praiseChanged(const ActionSession& session, const PostKey& key, const std::string& count, bool loved,
                       const platform::Json& praisers);
    // The service says the user praised the item already: it shows praised with `count`.
    void praisedAlready(const ActionSession& session, const PostKey& key, const std::string& count);
    // The post's vote as the service answered it.
    void voteChanged(const ActionSession& session, const std::string& postId, const platform::Json& vote);
    // The item's count and newest comments once `row` is its newest comment, or once the
    // comment of that id is gone; stored and published for the session's user. `shown`: the
    // item as shown when the action was taken. `serviceCount`: the count as the service gave
    // it after storing the comment (else the count before, plus one). What changed, as an
    // outcome's fields.
    platform::Json commentAdded(const ActionSession& session, const PostKey& key, const platform::Json& shown,
                                const platform::Json& row, const std::optional<long long>& serviceCount = std::nullopt);
    platform::Json commentRemoved(const ActionSession& session, const PostKey& key, const platform::Json& shown,
                                  const std::string& commentId, const platform::Json& loaded);
    // The comments the lists of the item's comments hold, newest first, up to `limit`: the
    // first list's that holds any.
    platform::Json listedComments(const PostKey& key, std::size_t limit);
    // The state of an item as the detail screen read it from the service: its counts,
    // praise and praisers (a value the reply gives none keeps the item's).
    void stateRead(const ActionSession& session, const PostKey& key, const std::string& likeCount,
                   const std::string& commentCount, bool loved, std::optional<std::vector<std::string>> praisers);
    // The newest comments of an item as its first page of comments (the list) shows them.
    void newestCommentsRead(const ActionSession& session, const PostKey& key, const PostList& comments);
    // A page of the class circle as the service sent it, kept in the user's cache (written
    // later, on the cache's writer).
    void keepPage(const ActionSession& session, const platform::Json& reply);
    // The new posts of a refresh of the class circle kept in the user's cache (emptied first
    // when they `replace` it), and the list the cache's first page again.
    void keepRefresh(const ActionSession& session, PostList& list, const platform::Json& reply, bool replaces);
    // The counts, praisers and newest comments a refresh of the class circle brought for
    // held posts ("updateData"), kept and shown; false when it held no entry.
    bool keepCounts(const ActionSession& session, const platform::Json& updates);
    // Whether a list the session's user holds shows the user's own posts (我的, a filter, the
    // user's space); and the user's newest posts as the service lists them: the user's new
    // ones go to the top of those lists.
    bool showsOwnPosts(const ActionSession& session) const;
    void ownPostsListed(const ActionSession& session, const platform::Json& rows);
    // The item is gone from the service.
    void postGone(const ActionSession& session, const std::string& module, const std::string& itemId);
    // The user deleted the post.
    void postDeleted(const ActionSession& session, const std::string& postId, const platform::Json& record);

    // How many of an item's comments it shows as its newest.
    static constexpr std::size_t kNewestComments = 3;

private:
    PostStore();
    void publish(const ActionSession& session, PostChange change);
    // The one rule by which an item changes: `fields` written into the held row of the item
    // (its kept JSON and its typed record together, see Post::withFields), while the session
    // is current; true when there is one. `reactionsToo`: an action's effect, also shown by
    // the reactions that name the item (a count read for the item alone is the item's).
    bool update(const ActionSession& session, const PostKey& key, const platform::Json& fields,
                bool reactionsToo = false);
    // The key a row of the list is held by; empty when it names no item (a reaction is held
    // by a key of its own all the same).
    static PostKey keyFor(const PostList& list, const platform::Json& row);
    // Holds the record under its key, replaced by a fresher one; true when it differs from
    // the one held before.
    bool keepRecord(const PostKey& key, platform::Json record, bool keepingValues);
    // Takes the item out of every list (and the reactions to a post); the lists it left.
    std::vector<const PostList*> removeEverywhere(const PostKey& key);
    void live(const std::function<void(PostList& list)>& each);
    // Drops the rows no list holds any longer.
    void prune();
    void commentsChanged(const ActionSession& session, const PostKey& key, const std::string& count,
                         const platform::Json& newest, bool byAction = true);

    ChangeFeed<PostChange> changes_;
    std::unordered_map<std::string, std::shared_ptr<const Post>> rows_;
    std::vector<std::weak_ptr<PostList>> lists_;
};
