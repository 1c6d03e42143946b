#pragma once

// A receiver of a notice as the notice's read status lists one, made once from its row: who
// it is, when it read the notice, and how it was reminded. The row stays as it came.

#include "core/Records.h"

#include <optional>
#include <string>
#include <vector>

struct NoticeReceiver {
    // "uid", "name" and "role".
    Person person;
    // "dateline", when the receiver read it, as text; empty for none.
    std::string dateline;
    // "smsType", how the receiver was reminded: "pm" by private letter, "mobile" by SMS;
    // empty when not reminded.
    std::string reminded;
    // The row as it came (with a reminder sent since written in).
    platform::Json raw;

    // A value that is not an object is no receiver: every field empty.
    static NoticeReceiver fromJson(const platform::Json& row);
};

// An event of the user's notification centre (a course's homework, test or lesson), made once
// from its row. The row stays as it came (with its opening since written in).
struct CourseEvent {
    // "id" and "type" ("course_homework", "course_quiz", "course_media", ...) as text.
    std::string id;
    std::string type;
    // "name", who it is from, and "title", as visible text.
    std::string author;
    std::string title;
    // "readed": the user has opened it.
    bool read = false;
    // "star" of a homework event, when the row tells it.
    std::optional<bool> star;
    platform::Json raw;

    // A value that is not an object is no event: every field empty.
    static CourseEvent fromJson(const platform::Json& row);
};

// A class notice as the notice lists send it, made once from its row. A text the row gives
// no value ("", null, "<null>", "(null)") is empty. The row stays as it came.
struct Notice {
    std::string id;
    // The writer ("uid", "name", "role").
    Person author;
    std::string title;
    std::string content;
    // "dateline", when it was sent, as text.
    std::string time;
    // "readCount" and "notReadCount" read as numbers; "receipt": a receipt was asked for.
    long long readCount = 0;
    long long unreadCount = 0;
    bool receipt = false;
    // "attachments" split by kind, in list order; the first voice's "clicks".
    std::vector<Attachment> pictures;
    std::vector<Attachment> voices;
    std::vector<Attachment> files;
    std::string voiceClicks;
    // "links" that are dictionaries: their "url" and "text".
    struct Link {
        std::string url;
        std::string text;
    };
    std::vector<Link> links;
    platform::Json raw;

    // A value that is not an object is no notice: every field empty.
    static Notice fromJson(const platform::Json& row);
};

// A class of a teacher, or a receiver group of an administrator, as the notice lists' picker
// shows it, made once from its row. The row stays as it came (what opening it leaves since
// written in).
struct NoticeClass {
    // "id" as text; empty for none.
    std::string id;
    // "level" and "name" as visible text.
    std::string level;
    std::string name;
    // "newNotice": notices came that the user has not seen.
    bool newNotice = false;
    // "firstName", the key a receiver picker sorts and sections the group by; empty for none.
    std::string firstName;
    platform::Json raw;

    // A value that is not an object is no class: every field empty.
    static NoticeClass fromJson(const platform::Json& row);
    // A class known only by its id and name (one the account names, not a listed row).
    static NoticeClass named(const std::string& id, const std::string& name);
    // The class once opened: only what names it is kept, the new-notice mark gone.
    NoticeClass opened() const;
};

// A discussion thread of the teacher or parent channel, made once from its row. The row
// stays as it came.
struct ChannelThread {
    // "tid" as text: what names the thread and its page.
    std::string id;
    // "subject" and "author" as visible text ("author" empty for none); "avatar", the
    // picture's address when it is text.
    std::string subject;
    std::string author;
    std::string avatar;
    // "dateline" as text, "replies" as a number.
    std::string time;
    int replies = 0;
    platform::Json raw;

    // A value that is not an object is no thread: every field empty.
    static ChannelThread fromJson(const platform::Json& row);
};

// A channel of the campus news, or an article of one, made once from its row. The row stays
// as it came.
struct NewsItem {
    // What names it in its list: a channel's "id", an article's "link", as text.
    std::string id;
    // A channel's "name"; an article's "title" and "description", as visible text, its
    // "link" and "image" as text.
    std::string name;
    std::string title;
    std::string description;
    std::string link;
    std::string image;
    platform::Json raw;

    // A value that is not an object is no item: every field empty. `idKey`: "id" or "link".
    static NewsItem fromJson(const platform::Json& row, const std::string& idKey = "id");
};
