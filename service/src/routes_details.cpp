// The post detail screen's routes over the sample feed:
//   GET  services/norvo/user/<user>/feed/<post>/stateCount   the post's counts: "success"
//        (0 when there is no such post), "commentCount", "likeCount", "love", "content",
//        "shareContent" (extra text of a forwarded post, shown after its own text: none
//        here, the post's text is in its "share") and "likeUser" (the praisers' names
//        joined by ",")
//   GET  services/norvo/<module>/<id>/comments/1     a page of comments, newest first:
//        the first page without parameters, later ones with "limit" and
//        "maxIdNotIncludeSelf"; "{base}" in a comment becomes the service's base address
//   POST services/norvo/user/<user>/<module>/<id>/comment   a comment on an item of
//        another module: form "msg" and "replyId"
//   POST services/norvo/user/<user>/share/<post>      forwards a post: multipart "message"
//        and "permission"; the feed gains a "share" post of the user
//   GET  services/norvo/user/<user>/feed/<post>/message/delete   deletes the user's post
//   GET  services/norvo/<user>/praise/<module>/<id>/users   the praisers ("uid", "name",
//        "role")
//   GET  services/norvo/<user>/relative/<page>/list     the reactions to the user's posts
//        (others' comments and praise; the sample teacher's history besides), pages of 10
//        from 1, newest first; "type" ("relative", "comment", "like", "comment_like") keeps
//        one kind. Page 1 clears the user's relevant count of the poll
//   GET  services/norvo/praise/<user>/user/<page>      the praise of the user's items, pages
//        of 15 from 1 (the sample teacher: 30 records of several modules; others: the praise
//        of their posts)
//   GET  resource/<id>/download                        also the voices of new comments
#include "FeedStore.h"

#include <algorithm>

namespace sample_service {

namespace {

// Used only when the request has no "limit"; a given limit has its own range of 1 to 50.
constexpr std::size_t kDetailsPageSize = 15;

// Ids and times may be stored as strings or as integers, and this brings both to one text so that
// they can be compared. Everything else, null included, becomes empty, which callers treat as
// absent.
std::string detailsText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

// Text that does not start with a number, is empty or is out of range gives 0 and no exception.
// Digits followed by other characters count up to the first that does not fit: "12abc" gives 12.
long long detailsNumber(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

// A page of a newest-first list: the first `limit` entries, or those after `maxId`.
nlohmann::json pageOf(const nlohmann::json& comments, const RecordedRequest& request, const std::string& baseUrl) {
    const auto limitText = request.queryValue("limit");
    // An unreadable limit becomes 0 and is raised to 1, while 500 is lowered to 50.
    const std::size_t limit = limitText ? std::size_t(std::clamp<long long>(detailsNumber(*limitText), 1, 50))
                                        : kDetailsPageSize;
    const auto maxId = request.queryValue("maxIdNotIncludeSelf");
    nlohmann::json page = nlohmann::json::array();
    // The list of an item nobody has commented on can be null, and that is answered as an empty
    // page.
    if (!comments.is_array()) return page;
    for (const auto& comment : comments) {
        // The id itself is excluded, so a client passes the last id it has seen. With ids 9, 8, 7,
        // 6, a maxId of 8 and a limit of 2, the page holds 7 and 6. Skipped entries do not count
        // towards the limit.
        if (maxId && detailsNumber(detailsText(comment.value("id", nlohmann::json()))) >= detailsNumber(*maxId))
            continue;
        if (page.size() >= limit) break;
        // The base address is filled into a copy, so the stored comment keeps its placeholder for
        // later answers.
        nlohmann::json shown = comment;
        if (shown.contains("content") && shown["content"].is_string())
            shown["content"] = withBase(shown["content"].get<std::string>(), baseUrl);
        page.push_back(shown);
    }
    return page;
}


constexpr long long kReactionsPage = 10;
constexpr long long kPraiseMePage = 15;

// Page `page` (from 1) of `size` entries.
nlohmann::json pageNumbered(const nlohmann::json& all, long long page, long long size) {
    nlohmann::json shown = nlohmann::json::array();
    // Page numbers come from detailsNumber, so an unreadable one arrives as 0 and ends here; going
    // on would produce a negative index.
    if (page < 1) return shown;
    // For 25 entries in pages of 10, page 3 holds indexes 20 to 24 and page 4 is empty.
    for (long long i = (page - 1) * size; i < page * size && i < (long long)all.size(); ++i) shown.push_back(all[i]);
    return shown;
}

// A row of the fixed history. An absent value is an empty string and must not be a null pointer,
// because curatedReactions looks at the first character of the comment, voice and resource id.
struct SampleReaction {
    const char* type;
    const char* uid;
    long long postId;
    const char* comment;
    const char* voice;        // resource id of a voice comment
    const char* resourceId;   // the quoted post's picture, mood or video
    const char* isImage;
};

// One reaction to a post of the feed as the reaction list sends it.
nlohmann::json reactionRecord(FeedStore& store, SampleService& service, const std::string& id, const std::string& type,
                              const std::string& uid, long long postId, long long dateline) {
    // The caller must hold the store's lock: the posts are searched here, and the pointer from
    // find is used until the record is complete.
    auto user = service.data().userWithId(uid);
    // People without an account of the sample are named as their posts name them.
    if (!user)
        for (const auto& stored : store.posts)
            if (detailsText(stored.value("uid", nlohmann::json())) == uid) user = stored;
    const nlohmann::json* post = store.find(postId);
    // Times, post ids and counts are sent as strings in this list, unlike the praise records
    // further down, which use numbers for the id and dateline.
    nlohmann::json record = {{"id", id},
                             {"uid", uid},
                             {"name", user ? user->value("name", "") : ""},
                             {"role", user ? user->value("role", "") : ""},
                             {"type", type},
                             {"dateline", std::to_string(dateline)},
                             {"feedId", std::to_string(postId)},
                             {"likeCount", "0"},
                             {"love", "0"},
                             {"commentCount", "0"}};
    // A reaction can outlive its post. It is then listed with the fields above only, without the
    // quoted part.
    if (post) {
        const std::string kind = post->value("type", "");
        record["feedType"] = kind;
        record["fname"] = post->value("name", "");
        record["attachments"] = post->value("attachments", nlohmann::json::array());
        std::string message = post->value("content", "");
        // A vote may have no text of its own, so its title serves as the quoted message.
        if (message.empty() && post->contains("vote") && (*post)["vote"].is_object())
            message = (*post)["vote"].value("title", "");
        // The post is const here, and reading a missing key of a const json with [] is not
        // allowed, so a post of this type must carry a "decoration" object.
        if (kind == "decoration") {
            const std::string img = (*post)["decoration"].value("img", "");
            record["decorationPicPath"] = "/static/images/honor/" + img;
        }
        // Without any text the key is left out and not sent empty.
        if (!message.empty()) record["message"] = message;
    }
    return record;
}

// The sample teacher's history: twenty-five reactions to his posts, newest first: faces,
// lines, a voice comment, quotes with pictures, a mood, an honour picture and a video. They
// stand for what the posts of the sample data gathered.
constexpr const char* kCuratedReactionsUser = "1001";

nlohmann::json curatedReactions(FeedStore& store, SampleService& service) {
    // The rows are listed newest first, and their order alone decides the ids and times given out
    // below.
    static const SampleReaction kReactions[] = {
        {"comment", "2001", 9, "王老师，我选了两个答案[em:12:]", "", "", ""},
        {"like", "1002", 9, "", "", "", ""},
        {"relative", "2003", 5, "@王老师 照片拍得真好</br>下次还想去", "", "881001", "1"},
        {"comment", "3001", 1, "收到，孩子会按时完成[em:3:]", "", "", ""},
        {"comment_like", "2004", 1, "我也觉得[em:5:]", "", "", ""},
        {"comment", "2001", 7, "", "880001", "", ""},
        {"like", "2003", 5, "", "", "881002", "1"},
        {"comment", "1002", 15, "文件已下载</br>谢谢王老师</br>[em:1:]", "", "", ""},
        {"relative", "9001", 19, "恭喜获得新勋章", "", "", ""},
        {"comment", "2004", 20, "相册里有我[em:8:]", "", "881004", "1"},
        {"like", "3001", 1, "", "", "", ""},
        {"comment", "2003", 29, "明天见", "", "53", "1"},
        {"relative", "2001", 38, "@王老师 请看这个视频", "", "881005", "0"},
        {"comment_like", "1002", 9, "投票结果出来了吗", "", "", ""},
        {"comment", "2001", 5, "这张是我拍的", "", "881003", "1"},
        {"like", "2004", 15, "", "", "", ""},
        {"comment", "3001", 7, "", "880001", "", ""},
        {"relative", "2003", 1, "@王老师 好的", "", "", ""},
        {"comment", "1002", 29, "<b>加粗</b>的字&amp;符号", "", "", ""},
        {"like", "2001", 20, "", "", "881006", "1"},
        {"comment_like", "2003", 38, "我也参加", "", "", ""},
        {"comment", "9001", 9, "请大家都来投票[em:20:]", "", "", ""},
        {"relative", "2004", 29, "@王老师 收到", "", "", ""},
        {"like", "1002", 1, "", "", "", ""},
        {"comment", "2001", 15, "null", "", "", ""},
    };
    nlohmann::json all = nlohmann::json::array();
    // Ids rise while times fall: the first row is 7001 at the start time, and the last is 7025,
    // twenty-four hours earlier. A row inserted in the middle shifts the ids and times of all that
    // follow it.
    long long id = 7001;
    long long dateline = 1767800000;
    for (const auto& reaction : kReactions) {
        nlohmann::json record =
            reactionRecord(store, service, std::to_string(id++), reaction.type, reaction.uid, reaction.postId, dateline);
        dateline -= 3600;
        // Empty columns add no key. The last row's comment is the four-letter text "null", not a
        // null value, so it is sent like any other comment.
        if (*reaction.comment) record["comment"] = reaction.comment;
        if (*reaction.voice) record["commentAudoResourceId"] = reaction.voice;
        // isImage describes the resource, so the two keys are sent together or not at all.
        if (*reaction.resourceId) {
            record["resourceId"] = reaction.resourceId;
            record["isImage"] = reaction.isImage;
        }
        all.push_back(record);
    }
    return all;
}

// The reactions to a user's posts: the comments and praise others gave them, newest first
// (for the sample teacher, those given while the service runs, after his history).
nlohmann::json reactionsTo(const std::string& userId, FeedStore& store, SampleService& service) {
    // The sample teacher's older reactions come from the fixed list, so those found in the posts
    // must be held back for him.
    const bool curated = userId == kCuratedReactionsUser;
    // Each record is paired with its time as a number, because the record itself carries the time
    // as text, which is no sound basis for sorting.
    std::vector<std::pair<long long, nlohmann::json>> found;
    for (const auto& post : store.posts) {
        if (detailsText(post.value("uid", nlohmann::json())) != userId) continue;
        const long long postId = detailsNumber(detailsText(post.value("id", nlohmann::json())));
        const long long posted = detailsNumber(detailsText(post.value("dateline", nlohmann::json())));
        for (const auto& comment : post.value("comments", nlohmann::json::array())) {
            const std::string uid = detailsText(comment.value("uid", nlohmann::json()));
            const long long commentId = detailsNumber(detailsText(comment.value("id", nlohmann::json())));
            // Left out are comments without an author, the user's own, and for the sample teacher
            // those with an id below the first live one, which his history stands in for.
            if (uid.empty() || uid == userId || (curated && commentId < store.firstLiveCommentId)) continue;
            const long long when = detailsNumber(detailsText(comment.value("createDate", nlohmann::json())));
            nlohmann::json record =
                reactionRecord(store, service, std::to_string(900000000LL + commentId), "comment", uid, postId, when);
            // A comment consisting only of a voice has no text, and the key is then omitted.
            if (const std::string text = comment.value("content", ""); !text.empty()) record["comment"] = text;
            for (const auto& attachment : comment.value("attachmentList", nlohmann::json::array()))
                if (attachment.value("type", "") == "audio")
                    record["commentAudoResourceId"] = detailsText(attachment.value("resModuleId", nlohmann::json()));
            found.emplace_back(when, record);
        }
        for (const auto& praiser : post.value("praisers", nlohmann::json::array())) {
            const std::string uid = detailsText(praiser.value("uid", nlohmann::json()));
            // Whether a praise carries its own time tells the live ones from the seeded ones. A
            // seeded praise is dated by its post, and the sample teacher's are skipped.
            const bool live = praiser.contains("dateline");
            if (uid.empty() || uid == userId || (curated && !live)) continue;
            const long long when = live ? detailsNumber(detailsText(praiser["dateline"])) : posted;
            // Praise has no id of its own, so one is computed from post and praiser and stays the
            // same on every request: post 5 and user 2003 give 800052003. As long as post ids stay
            // below 10000, the result remains under the comment range.
            const long long id = 800000000LL + postId * 10000 + detailsNumber(uid) % 10000;
            found.emplace_back(when, reactionRecord(store, service, std::to_string(id), "like", uid, postId, when));
        }
    }
    // Praises dated by their post share one time, and the stable sort keeps those in stored order,
    // so pages do not shuffle between requests.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    nlohmann::json all = nlohmann::json::array();
    for (auto& [when, record] : found) all.push_back(std::move(record));
    // The history is appended after sorting, so it follows the live reactions whatever its dates
    // are.
    if (curated)
        for (auto& record : curatedReactions(store, service)) all.push_back(std::move(record));
    return all;
}

// Thirty praises of the sample teacher's items, newest first, of several modules: his
// history, as the reactions above are.
nlohmann::json samplePraiseOfMe(SampleService& service) {
    static const char* const kPraisers[] = {"2001", "2003", "3001", "1002", "2004", "9001"};
    // An empty resourceId means the item has no picture; the loop below then adds no key.
    struct Item {
        const char* module;
        const char* id;
        const char* resourceId;
    };
    // Items of other modules that the item route knows (school-circle.json), and a few it
    // does not.
    static const Item kItems[] = {{"feed", "9", ""},           {"feed", "5", "881001"},   {"course_quiz", "504", ""},
                                  {"class_notice", "503", ""},  {"feed", "1", ""},         {"course_doc", "502", ""},
                                  {"feed", "20", "881004"},     {"pm", "507", ""},          {"course_image", "4301", "55"},
                                  {"post_message", "5201", ""}, {"feed", "29", ""},        {"course_homework", "4401", ""},
                                  {"course_video", "4501", ""}, {"feed", "38", ""},        {"course_forum", "4601", ""}};
    nlohmann::json all = nlohmann::json::array();
    long long dateline = 1767790000;
    for (int i = 0; i < 30; ++i) {
        // Thirty records run twice through the fifteen items and five times through the six
        // praisers. The second visit to an item is 15 steps later, which shifts the praiser by 3,
        // so each item is praised by two different people: the first by 2001 and then by 1002.
        const Item& item = kItems[i % 15];
        const char* uid = kPraisers[i % 6];
        const auto user = service.data().userWithId(uid);
        // Ids run from 8001 to 8030 and the times fall by half an hour per record, so the list
        // needs no sorting. In pages of 15 it fills exactly two.
        nlohmann::json record = {{"id", 8001 + i},
                                 {"uid", uid},
                                 {"name", user ? user->value("name", "") : ""},
                                 {"role", user ? user->value("role", "") : ""},
                                 {"dateline", dateline},
                                 {"module_type", item.module},
                                 {"module_type_id", item.id}};
        if (*item.resourceId) record["resourceId"] = item.resourceId;
        dateline -= 1800;
        all.push_back(record);
    }
    return all;
}

}  // namespace

// Handlers capture the store by value but the service by reference, so the service must outlive
// its routes. find returns a pointer into the store, so a handler that uses it keeps the lock
// until the answer is built or the change is made.
void addDetailsRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    auto store = FeedStore::of(service, dataDirectory);

    service.route("GET", "services/norvo/user/%@/feed/%@/stateCount", [store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        std::lock_guard guard(store->mutex);
        const nlohmann::json* stored = store->find(detailsNumber(request.arguments.at(1)));
        if (!stored) return Reply::json({{"success", 0}});
        // The counts are read from the presented form of the post. It is const here, so
        // commentCount, likeCount and love must be present in it.
        const nlohmann::json post = store->present(*stored, userId, "");
        std::string names;
        for (const auto& praiser : post.value("likeUsers", nlohmann::json::array()))
        {
            // The comma goes in front of every name but the first, so there is none at the end.
            if (!names.empty()) names += ',';
            names += praiser.value("name", "");
        }
        nlohmann::json reply = {{"success", 1},
                                {"commentCount", post["commentCount"]},
                                {"likeCount", post["likeCount"]},
                                {"love", post["love"]},
                                {"content", ""}};
        if (post.contains("share") && post["share"].is_object()) reply["shareContent"] = "";
        // With no names to show the key is omitted.
        if (!names.empty()) reply["likeUser"] = names;
        return Reply::json(reply);
    });

    service.route("GET", "services/norvo/%@/%@/comments/1", [&service, store](const RecordedRequest& request) {
        const std::string module = request.arguments.at(0), id = request.arguments.at(1);
        std::lock_guard guard(store->mutex);
        // Comments on posts live inside the post; those on other modules live in otherComments
        // under "module/id", for example "class_notice/503". The comment route below writes under
        // the same key, so the two must change together.
        if (module == "feed") {
            const nlohmann::json* stored = store->find(detailsNumber(id));
            if (!stored) return Reply::json(nlohmann::json::array());
            return Reply::json(pageOf(stored->value("comments", nlohmann::json::array()), request, service.baseUrl()));
        }
        return Reply::json(pageOf(store->otherComments[module + "/" + id], request, service.baseUrl()));
    });

    service.route("POST", "services/norvo/user/%@/%@/%@/comment", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0), module = request.arguments.at(1),
                          id = request.arguments.at(2);
        const std::string text = request.formValue("msg").value_or("");
        // Refused before the lock is taken and before a comment id is used up.
        if (text.empty()) return Reply::json({{"success", 0}});
        const auto user = service.data().userWithId(userId);
        std::lock_guard guard(store->mutex);
        // One comment is built in two shapes. This one goes back to the sender, with "message" and
        // "dateline"; the row below is stored, with the "content" and "createDate" that the
        // comment page shows.
        nlohmann::json comment = {{"id", store->nextCommentId++},
                                  {"uid", userId},
                                  {"name", user ? user->value("name", "") : ""},
                                  {"message", text},
                                  {"dateline", FeedStore::now()},
                                  {"moduleType", module},
                                  {"moduleTypeId", id}};
        // Id and time are copied from the first shape and not taken afresh, so the answer and the
        // stored row agree and the counter moves once.
        nlohmann::json row = {{"id", comment["id"]},         {"uid", userId},
                              {"name", comment["name"]},     {"role", user ? user->value("role", "") : ""},
                              {"content", text},             {"attachmentList", nlohmann::json::array()},
                              {"createDate", comment["dateline"]}, {"module", module}, {"moduleId", id}};
        nlohmann::json& list = store->otherComments[module + "/" + id];
        if (!list.is_array()) list = nlohmann::json::array();
        // The front is the right place because pageOf takes its entries in stored order and
        // expects the newest first.
        list.insert(list.begin(), row);
        return Reply::json({{"success", 1}, {"comment", comment}});
    });

    service.route("POST", "services/norvo/user/%@/share/%@", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        // The permission stays "-1" unless a part replaces it; if a part is repeated, the last one
        // counts.
        std::string message, permission = "-1";
        for (const auto& part : request.parts) {
            if (part.name == "message") message = part.bytes;
            if (part.name == "permission") permission = part.bytes;
        }
        const auto user = service.data().userWithId(userId);
        if (!user) return Reply::json({{"success", 0}, {"message", "用户不存在"}});
        std::lock_guard guard(store->mutex);
        // The pointer is valid only while the posts stay put. Everything needed from the original
        // is read before push_back, which may move them.
        const nlohmann::json* original = store->find(detailsNumber(request.arguments.at(1)));
        if (!original) return Reply::json({{"success", 0}, {"message", "该动态已被删除"}});
        const std::string originalText = original->value("content", "");
        // The forwarded post copies the class, attachments, name and text of the original and
        // begins without praise or comments. It therefore stays complete if the original is
        // deleted later. When a forwarded post is itself forwarded, the quoted text is that post's
        // own message, not the one it quotes.
        nlohmann::json forwarded = {{"id", store->nextPostId++},
                                    {"uid", detailsNumber(userId)},
                                    {"name", user->value("name", "")},
                                    {"role", user->value("role", "")},
                                    {"dateline", FeedStore::now()},
                                    {"type", "share"},
                                    {"title", ""},
                                    {"content", message},
                                    {"classId", original->value("classId", nlohmann::json("all"))},
                                    {"attachments", original->value("attachments", nlohmann::json::array())},
                                    {"links", nlohmann::json::array()},
                                    {"praisers", nlohmann::json::array()},
                                    {"comments", nlohmann::json::array()},
                                    {"perm", detailsNumber(permission)},
                                    {"share", {{"name", original->value("name", "")}, {"content", originalText}}}};
        // Records the time of change under the new post's id, within the same lock as the
        // insertion.
        store->changed[forwarded["id"].get<long long>()] = FeedStore::now();
        store->posts.push_back(forwarded);
        return Reply::json({{"success", 1}});
    });

    service.route("GET", "services/norvo/user/%@/feed/%@/message/delete", [store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        const long long id = detailsNumber(request.arguments.at(1));
        std::lock_guard guard(store->mutex);
        auto& posts = store->posts;
        for (auto it = posts.begin(); it != posts.end(); ++it) {
            // The id is matched first and the owner second, so someone else's post gets its own
            // message, distinct from the one for a post that no longer exists.
            if (detailsNumber(detailsText((*it)["id"])) != id) continue;
            if (detailsText((*it)["uid"]) != userId) return Reply::json({{"success", 0}, {"message", "只能删除自己的动态"}});
            // Comments and praise are part of the post and disappear with it, while forwarded
            // copies are posts of their own and stay. The iterator is invalid after this, hence
            // the immediate return.
            posts.erase(it);
            return Reply::json({{"success", 1}});
        }
        return Reply::json({{"success", 0}, {"message", "该内容已被删除"}});
    });

    service.route("GET", "services/norvo/%@/praise/%@/%@/users", [&service, store](const RecordedRequest& request) {
        std::lock_guard guard(store->mutex);
        // Only feed posts keep a list of praisers; other modules get an empty one.
        if (request.arguments.at(1) != "feed") return Reply::json(nlohmann::json::array());
        const nlohmann::json* stored = store->find(detailsNumber(request.arguments.at(2)));
        nlohmann::json praisers = nlohmann::json::array();
        if (!stored) return Reply::json(praisers);
        // Each praiser is taken by value, so filling in a role changes the answer and not the
        // store. A role already in the entry takes precedence over the account's.
        for (nlohmann::json praiser : stored->value("praisers", nlohmann::json::array())) {
            const auto user = service.data().userWithId(detailsText(praiser.value("uid", nlohmann::json())));
            if (user && !praiser.contains("role")) praiser["role"] = user->value("role", "");
            praisers.push_back(praiser);
        }
        return Reply::json(praisers);
    });

    // The sample teacher has three new reactions until the list's first page is read.
    {
        std::lock_guard guard(store->mutex);
        // Written only when there is no entry yet, so a count that the store already holds is not
        // set back to 3.
        if (!store->relevant.contains("1001"))
            store->relevant["1001"] = {{"count", 3}, {"users", nlohmann::json::array({"2001", "1002"})}};
    }
    service.route("GET", "services/norvo/%@/relative/%@/list", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        const long long page = detailsNumber(request.arguments.at(1));
        const std::string type = request.queryValue("type").value_or("");
        std::lock_guard guard(store->mutex);
        // Reading page 1 clears the count whatever "type" is asked for; later pages leave it
        // alone. A user without an entry does not gain one.
        if (page == 1 && store->relevant.contains(userId)) store->relevant[userId]["count"] = 0;
        nlohmann::json kept = nlohmann::json::array();
        // Filtering comes before paging, so a page is filled with the chosen kind. With type
        // "like", the six praises in the sample teacher's history come after any live ones and
        // take up places in the same pages.
        for (const auto& reaction : reactionsTo(userId, *store, service))
            if (type.empty() || reaction.value("type", "") == type) kept.push_back(reaction);
        return Reply::json(pageNumbered(kept, page, kReactionsPage));
    });

    service.route("GET", "services/norvo/praise/%@/user/%@", [&service, store](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        const long long page = detailsNumber(request.arguments.at(1));
        // This list is built from constants and account data without touching the posts, so it is
        // answered before the lock is taken.
        if (userId == kCuratedReactionsUser) return Reply::json(pageNumbered(samplePraiseOfMe(service), page, kPraiseMePage));
        // Anyone else: the praise of the user's posts, newest first.
        std::lock_guard guard(store->mutex);
        std::vector<std::pair<long long, nlohmann::json>> found;
        for (const auto& post : store->posts) {
            if (detailsText(post.value("uid", nlohmann::json())) != userId) continue;
            const std::string postId = detailsText(post.value("id", nlohmann::json()));
            for (const auto& praiser : post.value("praisers", nlohmann::json::array())) {
                const std::string uid = detailsText(praiser.value("uid", nlohmann::json()));
                // Praise without a uid and the user's praise of their own posts do not count, as
                // in reactionsTo.
                if (uid.empty() || uid == userId) continue;
                // A praise without its own time takes that of the post. The key is checked first
                // because praiser is const and [] needs it to exist.
                const long long when = detailsNumber(detailsText(
                    praiser.contains("dateline") ? praiser["dateline"] : post.value("dateline", nlohmann::json())));
                const auto user = service.data().userWithId(uid);
                // The same formula as in reactionsTo, so one praise has the same id in both lists,
                // though here it is a number. If the formula changes, change both.
                nlohmann::json record = {{"id", 800000000LL + detailsNumber(postId) * 10000 + detailsNumber(uid) % 10000},
                                         {"uid", uid},
                                         {"name", user ? user->value("name", "") : praiser.value("name", "")},
                                         {"role", user ? user->value("role", "") : ""},
                                         {"dateline", when},
                                         {"module_type", "feed"},
                                         {"module_type_id", postId}};
                // The first image stands for the post; the loop stops there, and a post without
                // images sends no resourceId.
                for (const auto& attachment : post.value("attachments", nlohmann::json::array()))
                    if (attachment.value("type", "") == "image") {
                        record["resourceId"] = detailsText(attachment.value("resModuleId", nlohmann::json()));
                        break;
                    }
                found.emplace_back(when, record);
            }
        }
        // As in reactionsTo, the stable sort keeps praises of equal time in stored order from one
        // page to the next.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        nlohmann::json all = nlohmann::json::array();
        for (auto& [when, record] : found) all.push_back(std::move(record));
        return Reply::json(pageNumbered(all, page, kPraiseMePage));
    });

    // Voices of comments and posts and pictures of posts sent meanwhile; every other
    // resource as the resource routes have it.
    auto resources = service.handlerFor("GET", "resource/%@/download");
    // This takes over a path that may already have a handler. The earlier one was fetched just
    // before, so it must be registered before this function runs; anything not found in the store
    // is passed on to it.
    service.route("GET", "resource/%@/download", [store, resources](const RecordedRequest& request) {
        if (auto picture = store->picture(request.arguments.at(0)))
            return Reply::text(*picture, "application/octet-stream");
        {
            // The inner block releases the lock before the earlier handler is called, so that
            // handler does not run while the store is held.
            std::lock_guard guard(store->mutex);
            auto found = store->voices.find(request.arguments.at(0));
            if (found != store->voices.end()) return Reply::text(found->second, "audio/amr");
        }
        // If no earlier handler was registered, the not-found text is sent in its place.
        return resources ? resources(request) : Reply::text(kResourceNotFound, "text/plain; charset=utf-8");
    });
}

}  // namespace sample_service
