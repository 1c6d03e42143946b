#include "core/Post.h"

using platform::Json;
using platform::valueFor;

namespace {

std::string countOf(const Json& record, const char* key) {
    std::string count = records::textOrEmpty(valueFor(record, key));
    return count.empty() ? "0" : count;
}

}  // namespace

Post Post::fromJson(const Json& record) {
    Post post;
    post.raw = record;
    if (!record.is_object()) {
        post.likeCount = post.commentCount = "";
        return post;
    }
    post.id = records::textOrEmpty(valueFor(record, "id"));
    post.type = records::textOrEmpty(valueFor(record, "type"));
    post.author = Person::fromJson(record);
    post.className = records::textOrEmpty(valueFor(record, "className"));
    post.title = records::textOrEmpty(valueFor(record, "title"));
    post.content = records::textOrEmpty(valueFor(record, "content"));
    post.time = records::textOrEmpty(valueFor(record, "dateline"));
    const std::string love = records::textOrEmpty(valueFor(record, "love"));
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
    if (!perm.empty()) post.perm = platform::integerValue(perm);
    const Json& attachments = valueFor(record, "attachments");
    if (attachments.is_array()) {
        for (const Json& entry : attachments) {
            if (!entry.is_object()) continue;
            Attachment attachment = Attachment::fromJson(entry);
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

bool Post::praised() const {
    return loved && records::textOrEmpty(valueFor(raw, "likeCount")) != "0";
}

std::string Post::visibleLikeCount() const { return platform::visibleCountTextOf(raw, "likeCount"); }

std::string Post::visibleCommentCount() const { return platform::visibleCountTextOf(raw, "commentCount"); }

bool Post::isOwnBy(const std::string& userId) const {
    if (userId.empty() || author.uid.empty()) return false;
    return author.uidNumber() == platform::integerValue(userId);
}

std::string Post::visibilityKey(const std::string& viewerRole) const {
    static const char* const student[] = {"", "班级可见", "我的好友可见", "我的老师可见", "我的同学可见", "我的家长可见"};
    static const char* const others[] = {"全校可见", "我的关系可见", "我的好友可见",
                                         "全校老师可见", "我的学生可见", "学生家长可见"};
    if (!perm || *perm < 0 || *perm > 4) return {};
    return (viewerRole == "student" ? student : others)[*perm + 1];
}

std::string Post::bodyText() const {
    if (type != "class_album") return content;
    std::string body;
    if (!title.empty()) body += "<li>" + title + "</li>";
    if (!content.empty()) body += "<li>" + content + "</li>";
    return body;
}
