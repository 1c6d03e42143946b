#pragma once

// The posts' store's model: the key of an item, the lists screens hold (ordered keys, each
// row drawn from the store's record) and the one change every screen hears. The store
// (PostStore) keeps the records and sets the lists' keys.

#include "core/Post.h"
#include "core/RecordList.h"
#include "core/SpaceRecords.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PostStore;

// An item of the store: its module ("feed" for a post of the circles, a module's name for
// its items, "reaction" for a row of 与我相关, and kComments... for a comment) and its id as
// text.
struct PostKey {
    std::string module;
    std::string id;
    // A row of a list of reactions (提到我的): the reaction names the item but is a record of
    // its own (its text, author and time are the reaction's); it takes the item's counts.
    bool reaction = false;
    bool operator==(const PostKey&) const = default;
    bool sameItem(const PostKey& other) const { return module == other.module && id == other.id; }
    bool isPost(const std::string& postId) const { return module == "feed" && id == postId; }
};

// The module of the comments of an item.
std::string commentsModule(const std::string& module, const std::string& itemId);

// The text the store files an item's record under.
std::string recordKey(const PostKey& key);

// What a refresh of the class circle brought (the newer posts above the newest listed
// one, asked for with the time of the last refresh).
struct CircleRefresh {
    enum class Kind {
        Nothing,  // no list of posts: nothing changes
        Counts,   // only the counts of listed posts ("updateData")
        Posts,    // new posts: the list is the cache's first page again
    };
    Kind kind = Kind::Nothing;
    // "updateTime", the time to send back as the next refresh's "dateline"; empty for none.
    std::string updateTime;
    // "totalCount" of the new posts, when the reply gives one.
    std::optional<long long> total;
    // The new posts were more than the cache keeps in step with: it was emptied first.
    bool replaced = false;
    // The counts of listed posts were kept (an "updateData" with entries).
    bool counts = false;
    // An "updateData" entry named no post (no id): its counts were not taken, so the time
    // stays as it was and the next refresh asks for them again.
    bool keepsDateline = false;
};

// An ordered list of the store's rows, held by the screen that shows it and kept by the
// store while that screen holds it: a change removes a row from every list at once.
class PostList : public RecordList<Post, PostKey> {
public:
    enum class Kind {
        ClassCircle,   // the class circle: the user's cache first, then the service
        Filtered,      // the class circle under a filter (我的, by kind of author or post)
        SchoolCircle,  // 学校圈
        Relevant,      // 与我相关: the reactions to the user's posts
        Mentions,      // 提到我的 (and the other lists of reactions: items of any module)
        ClassAlbum,    // the class album's recent photo posts
        Space,         // a personal space's timeline
        Comments,      // an item's comments, newest first
        Item,          // the one item of a detail screen
        // One user's posts (the scope), read whole from the circles' list route with nothing
        // beside the user: the earlier space page's list.
        UserPosts,
    };

    Kind kind() const { return kind_; }
    // The filter of a Filtered list ("user:me", "type:vote"...), the owner of a Space.
    const std::string& scope() const { return scope_; }
    // The first row of the item with that id (any module); -1 when none.
    using RecordList::rowOf;
    int rowOf(const std::string& id) const;
    // What the latest page of a space's timeline said of the space besides its posts.
    const SpacePageInfo& space() const { return space_; }
    // What the latest refresh of the class circle brought.
    const CircleRefresh& refresh() const { return refresh_; }

protected:
    const Post& noRecord() const override;

private:
    friend class PostStore;
    PostList(Kind kind, std::string scope, const Rows& rows)
        : RecordList(rows), kind_(kind), scope_(std::move(scope)) {}
    Kind kind_;
    std::string scope_;
    SpacePageInfo space_;
    CircleRefresh refresh_;
};

// One change of the store, as every screen that shows one of its items hears it.
struct PostChange {
    enum class Kind {
        Praised,    // the item's praise, count and praisers
        Voted,      // the post's vote
        Commented,  // the item's comment count and newest comments; comment lists gained or lost a row
        Deleted,    // deleted here by the user: gone from every list
        Gone,       // the service no longer has it: gone from every list
        Updated,    // read again from the service or the cache (a page, a refresh's counts)
        Listed,     // a new post of the user (published, forwarded) put at the top of the lists that show it
    };
    PostChange(Kind kind, std::vector<PostKey> items, std::shared_ptr<const Post> record = nullptr)
        : kind(kind), items(std::move(items)), record(std::move(record)) {}

    Kind kind;
    // The items that changed (for Commented also the comment added or removed).
    std::vector<PostKey> items;
    // Deleted: the post as it was; Commented: the comment added, when one was.
    std::shared_ptr<const Post> record;

    bool isPost(const std::string& id) const;
    bool names(const PostKey& key) const;
    // What the change is to the list: the rows whose items changed, or the whole list when
    // rows came or went.
    ListChange in(const PostList& list) const;

private:
    friend class PostStore;
    std::vector<const PostList*> reshaped_;
};

