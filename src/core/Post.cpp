/*
 * Reads a post's JSON into typed fields, and answers from them or from the kept JSON what a screen
 * asks about it. The JSON in `raw` is the source: a change is written into a copy of it and the
 * whole post read again, and the digest and the comment previews come from it directly. Setting a
 * typed field by hand therefore changes neither `raw` nor the digest.
 */
#include "core/Post.h"

#include "platform/Markup.h"

#include <functional>
#include <string_view>

using platform::Json;
using platform::valueFor;

namespace {

// A 64-bit mix (from splitmix64) to fold one value into the running digest.
std::uint64_t mixDigest(std::uint64_t digest, std::uint64_t value) {
    // The shifted digest makes the order of values count, so 1 then 2 ends elsewhere than 2 then
    // 1. The unsigned sums and products are meant to wrap.
    std::uint64_t z = digest ^ (value + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The length goes in beside the hash. std::hash is only sure to repeat within one run of the
// program, so a digest is for comparing in memory, not for storing.
std::uint64_t digestText(std::uint64_t digest, std::string_view text) {
    return mixDigest(mixDigest(digest, text.size()), std::hash<std::string_view>{}(text));
}

std::uint64_t digestValue(std::uint64_t digest, const Json& value) {
    // The type goes in first, so 1, "1" and true differ, and so do a signed and an unsigned 1. For
    // null it is the whole contribution.
    digest = mixDigest(digest, std::uint64_t(value.type()));
    switch (value.type()) {
    case Json::value_t::object:
        digest = mixDigest(digest, value.size());
        for (auto entry = value.begin(); entry != value.end(); ++entry)
            digest = digestValue(digestText(digest, entry.key()), *entry);
        return digest;
    case Json::value_t::array:
        // The size marks where a nested list ends: without it [[1], 2] and [[1, 2]] would feed in
        // the same types and numbers.
        digest = mixDigest(digest, value.size());
        for (const auto& entry : value) digest = digestValue(digest, entry);
        return digest;
    case Json::value_t::string: return digestText(digest, value.get_ref<const std::string&>());
    case Json::value_t::boolean: return mixDigest(digest, value.get<bool>() ? 1 : 0);
    case Json::value_t::number_integer: return mixDigest(digest, std::uint64_t(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned: return mixDigest(digest, value.get<std::uint64_t>());
    case Json::value_t::number_float: return mixDigest(digest, std::hash<double>{}(value.get<double>()));
    default: return digest;
    }
}

std::string countOf(const Json& record, const char* key) {
    std::string count = records::textOrEmpty(valueFor(record, key));
    return count.empty() ? "0" : count;
}

}  // namespace

Post Post::fromJson(const Json& record) {
    Post post;
    post.raw = record;
    if (!record.is_object()) {
        // The counts start as "0" in a new Post, so they are cleared by hand to leave a value that
        // is no post with every field empty.
        post.likeCount = post.commentCount = "";
        return post;
    }
    post.id = records::textOrEmpty(valueFor(record, "id"));
    post.type = records::textOrEmpty(valueFor(record, "type"));
    post.author = Person::fromJson(record);
    post.className = records::textOrEmpty(valueFor(record, "className"));
    post.title = records::textOrEmpty(valueFor(record, "title"));
    // Laid out as markup, which reads its entities itself.
    post.content = platform::valueTextOf(record, "content");
    post.time = records::textOrEmpty(valueFor(record, "dateline"));
    const std::string love = records::textOrEmpty(valueFor(record, "love"));
    // Both no value and a 0 mean not praised.
    post.loved = !love.empty() && platform::integerValue(love) != 0;
    post.likeCount = countOf(record, "likeCount");
    post.commentCount = countOf(record, "commentCount");
    const Json& praisers = valueFor(record, "likeUsers");
    if (praisers.is_array())
        for (const Json& entry : praisers) {
            if (entry.is_object()) {
                post.praisers.push_back(Person::fromJson(entry));
            } else if (entry.is_string()) {
                // A refresh may name a praiser alone.
                Person named;
                named.name = entry.get<std::string>();
                post.praisers.push_back(std::move(named));
            }
        }
    const std::string perm = records::textOrEmpty(valueFor(record, "perm"));
    // Left unset when there is no value, because 0 is a visibility of its own.
    if (!perm.empty()) post.perm = platform::integerValue(perm);
    const Json& attachments = valueFor(record, "attachments");
    if (attachments.is_array()) {
        for (const Json& entry : attachments) {
            if (!entry.is_object()) continue;
            Attachment attachment = Attachment::fromJson(entry);
            // The picture test comes first, then the voice test; whatever is neither becomes a
            // file, so an attachment lands in exactly one list.
            if (attachment.isPicture())
                post.pictures.push_back(std::move(attachment));
            else if (attachment.isVoice())
                post.voices.push_back(std::move(attachment));
            else
                post.files.push_back(std::move(attachment));
        }
    }
    return post;
}

Post Post::withFields(const Json& fields) const {
    // Works on a copy, so this post stays as it was. A key in `fields` replaces the old value
    // whole: a new "likeUsers" list is not merged with the old one.
    Json record = raw.is_object() ? raw : Json::object();
    if (fields.is_object())
        for (const auto& [name, value] : fields.items()) record[name] = value;
    return fromJson(record);
}

bool Post::praised() const {
    // Asks `raw` and not likeCount, which turns a missing count into "0". Here a missing count
    // gives "", which is not "0", so a loved post stays praised.
    return loved && records::textOrEmpty(valueFor(raw, "likeCount")) != "0";
}

std::string Post::visibleLikeCount() const { return platform::visibleCountTextOf(raw, "likeCount"); }

std::string Post::visibleCommentCount() const { return platform::visibleCountTextOf(raw, "commentCount"); }

bool Post::isOwnBy(const std::string& userId) const {
    // An empty id on either side is no match, and is ruled out before the ids are compared as
    // numbers.
    if (userId.empty() || author.uid.empty()) return false;
    return author.uidNumber() == platform::integerValue(userId);
}

std::string Post::visibilityKey(const std::string& viewerRole) const {
    static const char* const student[] = {"", "班级可见", "我的好友可见", "我的老师可见", "我的同学可见", "我的家长可见"};
    static const char* const others[] = {"全校可见", "我的关系可见", "我的好友可见",
                                         "全校老师可见", "我的学生可见", "学生家长可见"};
    if (!perm || *perm < 0 || *perm > 4) return {};
    // perm 0 to 4 picks entries 1 to 5, so the test above keeps the index inside both tables: perm
    // 0 is "班级可见" for a student and "我的关系可见" for any other role.
    return (viewerRole == "student" ? student : others)[*perm + 1];
}

std::string Post::bodyText() const {
    if (type != "class_album") return content;
    std::string body;
    // The title is plain text and is escaped, so a "<" in it shows as written; the content is
    // markup already, and escaping it would show its tags as text.
    if (!title.empty()) body += "<li>" + platform::escapeHtml(title) + "</li>";
    if (!content.empty()) body += "<li>" + content + "</li>";
    return body;
}

std::vector<CommentPreview> Post::commentPreviews() const {
    std::vector<CommentPreview> previews;
    const Json& comments = valueFor(raw, "comments");
    if (!comments.is_array()) return previews;
    for (const Json& comment : comments) {
        const Json& voice = valueFor(comment, "attachmentList");
        // Every entry gives one preview, so the order and number are those of the row's list. An
        // empty "attachmentList" does not make a voice comment.
        previews.push_back({Person::fromJson(comment).name, voice.is_array() && !voice.empty(),
                            platform::valueTextOf(comment, "content")});
    }
    return previews;
}

std::uint64_t Post::digest() const { return digestValue(0, raw); }

Json Post::praisersWithout(const Json& praisers, const std::string& userId, const std::string& name) {
    // The user's own entry is known by its id ("uid", or "userId"); only when no entry
    // carries one (a missing, null or empty one is none) is it the last one of the user's
    // name, with every entry equal to it. Someone else of the same name stays.
    bool anyId = false;
    // The whole list is looked through first, since a single entry with an id decides how the
    // user's own entry is found.
    for (const auto& entry : praisers)
        if (entry.is_object() && !Person::fromJson(entry).uid.empty()) anyId = true;
    Json kept = Json::array();
    if (anyId) {
        bool removed = false;
        for (const auto& entry : praisers) {
            // Ids are compared as text here, not as numbers as in isOwnBy. In such a list an entry
            // that has the user's name but no id stays.
            const bool own = entry.is_object() && Person::fromJson(entry).uid == userId;
            if (own) removed = true;
            else kept.push_back(entry);
        }
        // When nothing was removed the list goes back as it came.
        return removed ? kept : praisers;
    }
    const Json* last = nullptr;
    for (const auto& entry : praisers)
        if (entry.is_object() && platform::visibleTextOf(entry, "name") == name) last = &entry;
    // This also covers an empty list and a null, which comes back as null and not as an empty
    // list.
    if (!last) return praisers;
    // Whole entries are compared: with two equal entries for the name both go, but an entry of
    // that name that differs in any other key stays.
    const Json match = *last;
    for (const auto& entry : praisers)
        if (entry != match) kept.push_back(entry);
    return kept;
}
