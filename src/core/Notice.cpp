/*
 * Turns JSON rows of notices, their receivers, course events, classes, channel threads and news
 * into typed records. The fromJson methods share one course: keep the row in `raw`, return the
 * defaults when it is not an object, then read the fields key by key. A notice borrows the post
 * reader to sort its attachments, and an opened class is made by reading a shortened row again.
 */
#include "core/Notice.h"

#include "core/Post.h"

using namespace platform;

NoticeReceiver NoticeReceiver::fromJson(const Json& row) {
    NoticeReceiver receiver;
    // Kept before the object test, so that even a value that is no receiver can be looked at
    // later.
    receiver.raw = row;
    if (!row.is_object()) return receiver;
    receiver.person = Person::fromJson(row);
    receiver.dateline = records::textOrEmpty(valueFor(row, "dateline"));
    receiver.reminded = records::textOrEmpty(valueFor(row, "smsType"));
    return receiver;
}

CourseEvent CourseEvent::fromJson(const Json& row) {
    CourseEvent event;
    event.raw = row;
    if (!row.is_object()) return event;
    event.id = textOf(row, "id");
    event.type = textOf(row, "type");
    event.author = visibleTextOf(row, "name");
    event.title = visibleTextOf(row, "title");
    event.read = boolValue(valueFor(row, "readed"));
    // Without the key `star` stays unset, which is not the same as false; with it, 1 gives true
    // and any other number false.
    if (row.contains("star")) event.star = integerValue(textOf(row, "star")) == 1;
    return event;
}

Notice Notice::fromJson(const platform::Json& row) {
    using platform::valueFor;
    Notice notice;
    notice.raw = row;
    if (!row.is_object()) return notice;
    const auto text = [&row](const char* key) { return records::textOrEmpty(valueFor(row, key)); };
    notice.id = text("id");
    notice.author = Person::fromJson(row);
    notice.title = text("title");
    // Laid out as markup, which reads its entities itself.
    notice.content = platform::valueTextOf(row, "content");
    notice.time = text("dateline");
    notice.readCount = platform::integerValue(valueFor(row, "readCount"));
    notice.unreadCount = platform::integerValue(valueFor(row, "notReadCount"));
    notice.receipt = platform::integerValue(valueFor(row, "receipt")) != 0;
    // The attachments are split as a post's are.
    Post asPost = Post::fromJson(row);
    // The whole row was read as a post just for this split. `asPost` is not used for anything
    // else, so its lists can be moved out rather than copied.
    notice.pictures = std::move(asPost.pictures);
    notice.voices = std::move(asPost.voices);
    notice.files = std::move(asPost.files);
    // front() needs a list that is not empty; a notice without a voice keeps voiceClicks empty.
    if (!notice.voices.empty()) notice.voiceClicks = records::textOrEmpty(valueFor(notice.voices.front().raw, "clicks"));
    const platform::Json& links = valueFor(row, "links");
    // Entries that are not objects are passed over, so a position in `links` need not be the
    // position in the row's list.
    if (links.is_array())
        for (const platform::Json& link : links)
            if (link.is_object())
                notice.links.push_back({platform::visibleTextOf(link, "url"), platform::visibleTextOf(link, "text")});
    return notice;
}

NoticeClass NoticeClass::fromJson(const Json& row) {
    NoticeClass group;
    group.raw = row;
    if (!row.is_object()) return group;
    group.id = records::textOrEmpty(valueFor(row, "id"));
    group.level = visibleTextOf(row, "level");
    group.name = visibleTextOf(row, "name");
    // Goes through text first, unlike "readed" of a course event, which is read from the JSON
    // value itself.
    group.newNotice = boolValue(textOf(row, "newNotice"));
    group.firstName = textOf(row, "firstName");
    return group;
}

// `raw` is left unset here, while opened() works from `raw` and not from these fields.
NoticeClass NoticeClass::named(const std::string& id, const std::string& name) {
    NoticeClass group;
    group.id = id;
    group.name = name;
    return group;
}

// Reading the shortened row again, rather than clearing fields on a copy, keeps `raw` and the
// fields in step: "newNotice" and "firstName" are gone from both.
NoticeClass NoticeClass::opened() const {
    Json kept = Json::object();
    // A key the row lacks is not added. The test is needed because `raw` is const here and looking
    // up a missing key in it is not allowed.
    for (const char* key : {"id", "name", "level"})
        if (raw.is_object() && raw.contains(key)) kept[key] = raw[key];
    return fromJson(kept);
}

ChannelThread ChannelThread::fromJson(const Json& row) {
    ChannelThread thread;
    thread.raw = row;
    if (!row.is_object()) return thread;
    thread.id = textOf(row, "tid");
    thread.subject = visibleTextOf(row, "subject");
    thread.author = visibleTextOf(row, "author");
    // A value that is not a string leaves the address empty instead of being turned into text.
    const Json& avatar = valueFor(row, "avatar");
    if (avatar.is_string()) thread.avatar = avatar.get<std::string>();
    thread.time = textOf(row, "dateline");
    thread.replies = intValue(valueFor(row, "replies"));
    return thread;
}

NewsItem NewsItem::fromJson(const Json& row, const std::string& idKey) {
    NewsItem item;
    item.raw = row;
    if (!row.is_object()) return item;
    // With "link" as the key, `id` and `link` are both read from the article's address.
    item.id = textOf(row, idKey);
    item.name = visibleTextOf(row, "name");
    item.title = visibleTextOf(row, "title");
    item.description = visibleTextOf(row, "description");
    item.link = textOf(row, "link");
    item.image = textOf(row, "image");
    return item;
}
