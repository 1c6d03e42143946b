#pragma once

// The posts' store: the rows of every screen that shows posts (the class and school
// circles, 我的, the detail screen, 与我相关, 提到我的, the class album's posts and the
// personal space), the actions on a post (or on an item of another module that is praised
// and commented as posts are) and their effects, in one place.
//
// A row is a record read once from the reply that brought it (core/Post.h), kept by its
// key (the item's module and id) and keeping the JSON it came as, so that what is cached
// or forwarded stays byte for byte. A screen holds a list of the store (ordered keys) and
// draws each row from its record; it keeps no copy of its own. An action is sent once,
// applied once here (to the row, the user's cached copy and every list), and published as
// one typed change naming the items that changed; every open screen that lists one of them
// redraws it. The screen that took the action hears its outcome too, for what only it shows
// (a toast, an alert, a heart growing).

#include "core/Advert.h"
#include "core/ListMerge.h"
#include "core/Post.h"
#include "core/RecordList.h"
#include "core/SpaceRecords.h"
#include "store/ServiceRequest.h"
#include "store/Store.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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

protected:
    const Post& noRecord() const override;

private:
    friend class PostStore;
    PostList(Kind kind, std::string scope, const Rows& rows)
        : RecordList(rows), kind_(kind), scope_(std::move(scope)) {}
    Kind kind_;
    std::string scope_;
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

// A comment as its screen hands it over: a text, or a voice (AMR bytes and its seconds),
// answering another comment when `replyId` is set. `id` names this comment while it is
// being written, the same for every send of it (a second 发送 after a failure): the store
// looks an earlier send of it up before it sends again. Made by the store when empty.
struct CommentDraft {
    std::string text;
    std::string voice;
    int duration = 0;
    std::string replyId;
    // The name of the one answered, shown with a comment on an item of another module.
    std::string replyName;
    // The recorded voice's WAV file (its name without ".wav"): once the service has stored
    // the comment, it is kept as that voice's file, so that it plays without a download.
    std::string recording;
};

// The actions on posts, as the send path knows them (each has its rows in the fault table).
namespace post_actions {
extern const store_action::Action praise;         // a post of the circles, toggled
extern const store_action::Action praiseItem;     // an item of another module
extern const store_action::Action remove;         // the user's own post
extern const store_action::Action vote;           // a post's vote answered
extern const store_action::Action comment;        // on a post
extern const store_action::Action commentItem;    // on an item of another module
extern const store_action::Action removeComment;  // the user's own comment
extern const store_action::Action forward;        // a post forwarded into the user's circle
}  // namespace post_actions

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
};

// A page a list took in.
struct PostPage {
    // The service replied (a page or not) to a page the store read; false when the request
    // failed on the way.
    bool replied = false;
    // The reply was a page of the list; otherwise the list stays as it was.
    bool taken = false;
    // How many rows the reply held (malformed ones too): what a footer compares with its page size.
    std::size_t received = 0;
    // How many usable rows the page held, and how many of them the list gained.
    std::size_t rows = 0;
    std::size_t added = 0;
    // What the service replied to a page the store read, for what of it is no post (a
    // space's info, a refusal's message).
    ServiceReply reply;
    // What a page of a personal space says of the space besides its posts.
    SpacePageInfo space() const { return SpacePageInfo::fromReply(reply); }
    // A refresh of the class circle (newer posts above the listed ones): what it brought.
    std::optional<CircleRefresh> refresh;
};

class PostStore {
public:
    using Done = store_action::Done;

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

    // Where a page goes in a list.
    enum class Placement {
        After,    // a further page: after the listed rows
        Before,   // newer rows: above the listed ones, in the page's order
        Instead,  // the first page again: the list becomes the page
        Renew,    // the first page again when it brings rows; one that brings none leaves the list
    };
    // Takes a reply of a list route into `list`, read by the one list merge: only rows that
    // name themselves, each read once into a record; a row the store holds already takes
    // the page's values in its place (keeping what the page gives no value for) and is
    // listed once. A reply that is no page changes nothing.
    // `read`, when given, completes each usable row before it is kept.
    PostPage take(PostList& list, const platform::Json& reply, Placement placement,
                  const ListShape& shape = ListShape{}, const std::function<void(platform::Json& row)>& read = {});
    // Newer rows of a filtered list or a circle (a pull): above the listed ones, or, when the
    // service counts more new posts than a page holds ("totalCount" of the first), instead of
    // them, since a gap would stand between.
    PostPage takeNewer(PostList& list, const platform::Json& reply, std::size_t pageSize);
    // The rows of a reply that is a plain list (dictionaries naming themselves by their id,
    // as the lists of reactions to the user send them): after the list's rows, or in their
    // place for a first page that brings any. How many rows it brought.
    std::size_t takeRows(PostList& list, const platform::Json& reply, bool firstPage);
    // A page of a list read from the service by the store: told once with what the list
    // took (`taken` false when the request failed on the way, the reply was no page of it
    // or came once another user had signed in), while the list is held.
    using Loaded = std::function<void(const PostPage& page)>;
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
        // was (a further page that a refresh begun since has overtaken). None: always.
        std::function<bool()> wanted;
        // Seconds without data before the request fails (0: the usual), and the largest
        // reply taken (0: any).
        double timeout = 0;
        std::size_t maxBytes = 0;
    };
    // Reads a page of the list from the service. False when nothing could be sent (no
    // network): `loaded` is not told; without an address it is told, later, as a request
    // that failed on the way. Lists the store reads so far: the class album's photo posts,
    // 与我相关, a space's timeline, and the circles (the class circle, its filtered lists
    // and the school circle: a further page below the oldest listed post (After) or the
    // newer posts above the newest one (Before); see takeCircle), and a user's posts (one
    // reply, the whole list).
    bool loadPage(const std::shared_ptr<PostList>& list, const PageLoad& load, Loaded loaded);
    // Reads the post a row of 与我相关 reacted to, shown as the kind the row names, as its
    // detail screen opens it: told once with the post's id and the post (null when the
    // reply was none), or that it failed (the request on the way, or a row naming no
    // usable post). False when nothing could be sent (no network).
    using PostRead = std::function<void(const std::string& postId, std::shared_ptr<const Post> post, bool failed)>;
    bool readReactedPost(const Post& reaction, double timeout, std::size_t maxBytes, PostRead read);
    // The honour block of a "decoration" post rebuilt from its content's markup: the
    // picture after the last "/honor/" (its ending made ".gif") and the last span's text,
    // name before the first "：", description after the last. Null without both.
    static platform::Json decorationFromContent(const std::string& content);

    // ---- The detail screen and the lists of reactions to the user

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
    bool readItemState(const PostKey& key, double timeout, std::size_t maxBytes, StateRead told);
    // Reads the item a row of a list of reactions names ("user/<me>/<module>/<id>/message"):
    // told once with the item (null when the reply was none) or that the request failed
    // (also, at once, for a module or id that cannot be part of the address). False when
    // nothing could be sent (no network).
    using ItemRead = std::function<void(std::shared_ptr<const Post> item, bool failed)>;
    bool readItem(const PostKey& key, double timeout, std::size_t maxBytes, ItemRead told);
    // The addresses of the actions on an item, or "" when a value (the module's name, an
    // id) cannot be one segment of the path: the praise of a post ("feed") or of another
    // module's item, a comment on either, an item's comments, the delete of a comment.
    static std::string praiseUrl(const std::string& userId, const std::string& module, const std::string& itemId);
    static std::string commentUrl(const std::string& userId, const std::string& module, const std::string& itemId);
    static std::string commentsUrl(const std::string& module, const std::string& itemId);
    static std::string commentDeleteUrl(const std::string& userId, const std::string& commentId);
    // Reads who praised the item: told once, while the user is signed in, with the praisers
    // the reply lists (its entries that are dictionaries), or with none when the request
    // failed on the way (also, at once, for an item that cannot be part of the address).
    // False when nothing could be sent (no network).
    using PraisersRead = std::function<void(std::optional<std::vector<Person>> praisers)>;
    bool readPraisers(const PostKey& key, std::size_t maxBytes, PraisersRead told);
    // The next page of an item's comments (a Comments list): the first while the list is
    // empty, else the page below its oldest comment. The first page's newest comments are
    // the item's, in every list that shows it. Told as loadPage tells; false when nothing
    // could be sent (no network).
    bool loadComments(const std::shared_ptr<PostList>& list, const PostKey& item, std::size_t pageSize,
                      double timeout, std::size_t maxBytes, Loaded loaded);
    // The lists of reactions to the user's items, read by page number from 1.
    enum class Reactions {
        Mentions,  // 提到我的
        Comments,  // the comments on the user's items
        Praise,    // their praise
    };
    // Page `page` of a list of reactions (a Mentions list): the first page's rows replace the
    // list's when it brings any, a further page's follow them. A reply that is no list is
    // replied but not taken; `received` is how many entries it held, `rows` how many were
    // rows. Told as loadPage tells; false when nothing could be sent (no network).
    bool loadReactions(const std::shared_ptr<PostList>& list, Reactions reactions, int page, double timeout,
                       std::size_t maxBytes, Loaded loaded);
    // The item a row of the comments on the user's items ("module", "moduleId") or of their
    // praise ("module_type", "module_type_id") names, as its detail screen opens it.
    static PostKey reactedItem(const Post& row, Reactions reactions);

    // Puts rows (as a cache gives them back) after the list's rows.
    void append(PostList& list, const platform::Json& rows);
    // The item a detail screen shows, as its opener hands it over: the list holds it alone.
    void hold(PostList& list, const PostKey& key, const platform::Json& record);
    // Drops the list's rows (all of them, or those from `from` on).
    void clear(PostList& list, std::size_t from = 0);
    // Drops one row of the list.
    void removeRow(PostList& list, std::size_t row);

    // ---- The class circle's cache

    // Lists the cached posts from `offset` (a page) after the list's rows; false when the
    // cache has none there.
    bool listCachedPage(PostList& list);
    // A page of the class circle as the service sent it, kept in the user's cache (written
    // later, on the cache's writer).
    void keepPage(const ActionSession& session, const platform::Json& reply);
    // What a refresh of the class circle brought.
    using CircleRefresh = ::CircleRefresh;
    // Takes a refresh of the class circle into the list and the user's cache: new posts go
    // into the cache (emptied first when more came than a refresh keeps in step with) and
    // the list becomes the cache's first page; the counts, praisers and newest comments
    // of listed posts ("updateData") are kept and shown.
    CircleRefresh takeRefresh(const ActionSession& session, PostList& list, const platform::Json& reply);
    // The new posts of a refresh that replace the cache rather than join it.
    static constexpr long long kRefreshReplaces = 16;

    // ---- The circles' pages
    // The rows of a page of the circles, and the filter of the school circle's.
    static constexpr int kCirclePage = 15;
    static constexpr const char* kSchoolCircleFilter = "square:school";
    // The defaults key of the time the user's class circle was last refreshed, sent back as
    // the next refresh's "dateline"; and the time a refresh sends when none is kept (the
    // millisecond time cut to 10 characters).
    static std::string refreshTimeKey(const std::string& userId) { return "user:" + userId; }
    static std::string nowRefreshTime();
    // The class circle opens with no cached posts: its next refresh asks from now on.
    static void refreshFromNow(const std::string& userId);

    // ---- Actions
    // Each action goes through the send path for the signed-in user and tells `done` exactly
    // once (on the main thread) while that user is signed in; its effects on the stored post
    // are that user's whoever is signed in by then. Done: the change is published (`already`
    // for a praise the service had); Refused (`gone` when the item is gone from the service,
    // published as Gone); NotSent (why); Unknown.

    // Praises the item `itemId` of `module` ("feed" for a post) or takes the praise back, as
    // the service toggles it: the tap asks for the other state than the one shown. A tap
    // while an earlier one is pending is the person's new wish, sent once the earlier settled
    // when the service does not have that state yet (see store_action::Check::toggle).
    void praise(const std::string& module, const std::string& itemId, Done done);
    // Deletes the user's own post.
    void deletePost(const std::string& postId, Done done);
    // Answers a post's vote with the chosen answers ("a,b"), or asks for its newest counts
    // (a read: Done, Refused or NotSent). Refused: `message` is the service's "message".
    void answerVote(const std::string& postId, const std::string& voteId, const std::string& answerIds, Done done);
    void refreshVote(const std::string& postId, const std::string& voteId, Done done);
    // The service refused with nothing at all (no body, or an empty record): nothing to tell.
    static bool answeredNothing(const StoreOutcome& outcome);
    // Refused by an answer that is no record (or none): it says nothing either way.
    static bool refusedWithoutARecord(const StoreOutcome& outcome);
    // True while the delete of the post, the vote on it, or the delete of the comment is on
    // its way (whatever its content).
    bool deleting(const std::string& postId) const;
    bool voting(const std::string& postId) const;
    bool deletingComment(const std::string& commentId) const;
    // Comments on the item. Done: the comment is first in the item's comment lists, its
    // count and newest comments the item's now. Refused: `message` is the service's "message".
    void comment(const std::string& module, const std::string& itemId, const CommentDraft& draft, Done done);
    // Deletes the user's own comment of that id on the item; the next comment a list holds
    // moves up into the newest ones.
    void deleteComment(const std::string& module, const std::string& itemId, const std::string& commentId, Done done);
    // Forwards the post with the user's words `message` to the audience `permission`: an
    // action on the post, whose words and audience are what it sends (a second 发送 of the
    // same after a failure looks the first up before it goes; other words go once the
    // earlier forward has settled). Done: the service took it. Refused: `message` is the
    // service's "message".
    void forward(const std::string& postId, const std::string& message, const std::string& permission, Done done);
    // A post of the user's was published: the lists that show the user's posts put it at
    // the top once the service lists it.
    void postPublished(const ActionSession& session);

    // The state of an item as the detail screen read it from the service: its counts,
    // praise and praisers (a value the reply gives none keeps the item's).
    void stateRead(const ActionSession& session, const PostKey& key, const std::string& likeCount,
                   const std::string& commentCount, bool loved, std::optional<std::vector<std::string>> praisers);
    // The newest comments of an item as its first page of comments (the list) shows them.
    void newestCommentsRead(const ActionSession& session, const PostKey& key, const PostList& comments);
    // The item is gone from the service.
    void postGone(const ActionSession& session, const std::string& module, const std::string& itemId);
    // The user deleted the post.
    void postDeleted(const ActionSession& session, const std::string& postId, const platform::Json& record);

    // The praisers of `record` once the user praised it (first) or took the praise back.
    static platform::Json praisersAfter(const platform::Json& record, bool loved, const std::string& userId,
                                        const std::string& name);

    // The actions' parts for the send path (see post_actions): a praise's reader, and what
    // each action applies once a lookup found it done (after a lost reply, at the next
    // start, sign-in or pull), telling what changed.
    void readPraise(const store_action::Lookup& lookup, std::function<void(store_action::Read read)> told);
    void praiseFound(const store_action::Lookup& lookup, const platform::Json& found,
                     std::function<void(platform::Json fields)> told);
    void deleteFound(const store_action::Lookup& lookup, std::function<void(platform::Json fields)> told);
    void voteFound(const store_action::Lookup& lookup, const platform::Json& found,
                   std::function<void(platform::Json fields)> told);
    void commentFound(const store_action::Lookup& lookup, const platform::Json& found,
                      std::function<void(platform::Json fields)> told);
    void commentDeleteFound(const store_action::Lookup& lookup, std::function<void(platform::Json fields)> told);
    void forwardFound(const store_action::Lookup& lookup, std::function<void(platform::Json fields)> told);
    // Past the bound, what the person is offered: the action in words ("评论“补充一句”"; empty
    // for one that cannot be sent again), and the same comment or forward sent again.
    static std::string describe(const store_action::Entry& entry);
    void commentAgain(const store_action::Entry& entry, Done done);
    void forwardAgain(const store_action::Entry& entry, Done done);

    // Tests: the rows the store holds.
    std::size_t rowCount() const { return rows_.size(); }

    // ---- The home feed's adverts

    // Asks for the adverts of the user's school for the user's role. `told` hears what the
    // reply lists, on the main thread, while the same user is signed in; a failure is logged
    // and no one is told (the feed shows no advert). False when nothing was sent (no school
    // with a usable id, or no network).
    static bool askForAdverts(double timeout, std::size_t maxBytes, std::function<void(const AdvertsListed& listed)> told);

private:
    PostStore();
    void publish(const ActionSession& session, PostChange change);
    static Done toldInItsSession(Done done);

    // The item as shown (the store's row), else the user's cached copy of a post, else an
    // object with its id.
    platform::Json shown(const ActionSession& session, const PostKey& key) const;
    // Writes `fields` into the held row of the item (while the session is current); true
    // when there is one. `reactionsToo`: an action's effect, also shown by the reactions that
    // name the item (a count read for the item alone is the item's).
    bool patch(const ActionSession& session, const PostKey& key, const platform::Json& fields,
               bool reactionsToo = false);
    // The key a row of the list is held by; empty when it names no item.
    static PostKey keyFor(const PostList& list, const platform::Json& row);
    // Holds the record under its key, replaced by a fresher one; true when it differs from
    // the one held before.
    bool keepRecord(const PostKey& key, platform::Json record, bool keepingValues);
    // Takes the item out of every list (and the reactions to a post); the lists it left.
    std::vector<const PostList*> removeEverywhere(const PostKey& key);
    void live(const std::function<void(PostList& list)>& each);
    // Drops the rows no list holds any longer.
    void prune();

    void praiseChanged(const ActionSession& session, const PostKey& key, const std::string& count, bool loved,
                       const platform::Json& praisers);
    void commentsChanged(const ActionSession& session, const PostKey& key, const std::string& count,
                         const platform::Json& newest, bool byAction = true);
    void voteChanged(const ActionSession& session, const std::string& postId, const platform::Json& vote);
    // A vote's answer or its newest counts: the stored vote takes it, or stays on a refusal.
    void voteAnswered(const ActionSession& session, const std::string& postId, const ServiceReply& reply,
                      const store_action::Finish& finish);
    // The item's count and newest comments once `row` is its newest comment, or once the
    // comment of that id is gone; stored and published for the session's user. `serviceCount`:
    // the count as the service gave it after storing the comment (else the count before, plus one).
    platform::Json commentAdded(const ActionSession& session, const PostKey& key, const platform::Json& shown,
                                const platform::Json& row, const std::optional<long long>& serviceCount = std::nullopt);
    platform::Json commentRemoved(const ActionSession& session, const PostKey& key, const platform::Json& shown,
                                  const std::string& commentId, const platform::Json& loaded);
    // A comment stored by the service (from its reply, or as the item's comments list it).
    platform::Json commentStored(const ActionSession& session, const PostKey& key, const platform::Json& shown,
                                 const platform::Json& comment, bool listed, const std::string& replyName = "",
                                 const std::optional<long long>& serviceCount = std::nullopt);
    // Asks the service for the post's praise and comment counts.
    void lookUpState(const ActionSession& session, const std::string& postId,
                     std::function<void(const std::optional<platform::Json>& state)> told);
    // A post of a space's timeline names the space's owner as its author where it names
    // none (a timeline's posts name nobody).
    static void nameTheOwner(platform::Json& row, const Person& owner);
    void keepRefresh(const ActionSession& session, PostList& list, const platform::Json& reply, bool replaces);
    // The circles' pages: what a page of the list asks for, and how the list takes the
    // reply. A further page that is a list is a page (kept in the user's cache for the
    // class circle), even when none of its entries is a post; anything else is none. Newer
    // posts: the class circle takes them as a refresh (the time it brings kept for the next
    // one), a filtered list as a pull (takeNewer), the school circle above its rows.
    static platform::Json circleQuery(const PostList& list, Placement placement, const std::string& userId);
    PostPage takeCircle(const ActionSession& session, PostList& list, const platform::Json& reply, Placement placement);
    // The counts, praisers and newest comments a refresh brought for held posts, kept and
    // shown; false when it held no entry.
    bool keepCounts(const ActionSession& session, const platform::Json& updates);
    // Reads the user's newest posts above the newest the lists hold and puts the user's new
    // ones at the top of the lists that show them.
    void listNewOwnPosts(const ActionSession& session);

    ChangeFeed<PostChange> changes_;
    std::unordered_map<std::string, std::shared_ptr<const Post>> rows_;
    std::vector<std::weak_ptr<PostList>> lists_;
};
