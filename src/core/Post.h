#pragma once

// A post of the feed, a space or a detail screen (or a cached feed row), made once from
// the JSON it came as. As lenient as the service: a number may come as text, and null,
// "<null>", "(null)" or a missing key all mean "no value". The JSON stays as it came, for
// what is cached, forwarded or written back into the row.

#include "core/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One of the comments a post row shows under the post ("comments" of the post).
struct CommentPreview {
    // The writer's name.
    std::string name;
    // A voice comment ("attachmentList" holds an attachment): shown as one.
    bool voice = false;
    // "content" as the service wrote it (markup, entities unread); empty when it stands
    // for none.
    std::string text;
};

struct Post {
    // Made by fromJson: never brace-initialised from a dictionary's pairs.
    Post() = default;

    // "id" as text; empty when missing or null.
    std::string id;
    // "type": "class_album", "class_notice", ...; empty for a plain post.
    std::string type;
    // The writer, as the post names them ("uid" or "userId", "name", "role").
    Person author;
    // "className", the writer's class.
    std::string className;
    // "title" as text, and "content" as the service wrote it (markup, which the text view
    // reads with its entities); empty when they stand for none.
    std::string title;
    std::string content;
    // "dateline", the time it was written, as text.
    std::string time;
    // "love" says the signed-in user praised it: a value, not 0.
    bool loved = false;
    // "likeCount" and "commentCount" as text; "0" when they stand for none.
    std::string likeCount = "0";
    std::string commentCount = "0";
    // "likeUsers", who praised it, newest first (a refresh may name them without ids).
    std::vector<Person> praisers;
    // "perm", who may see it (0 to 4 name a circle); none when it names none.
    std::optional<long long> perm;
    // "attachments" split by kind, in list order.
    std::vector<Attachment> pictures;
    std::vector<Attachment> voices;
    std::vector<Attachment> files;
    // The post as it came.
    platform::Json raw;

    // A value that is not an object is no post: every field empty.
    static Post fromJson(const platform::Json& record);
    // The post once `fields` changed: each written by its key into the JSON it came as (one
    // that was no object becomes one), and every typed field read again from that, so the
    // two never disagree.
    Post withFields(const platform::Json& fields) const;

    // Praised as the heart shows it: loved, unless the service counts "0" likes. A love
    // without a count stays praised: the user's own praise is not undone by a missing count.
    bool praised() const;
    // The counts as a count label shows them: a number of 0 or more.
    std::string visibleLikeCount() const;
    std::string visibleCommentCount() const;
    // Written by the user with that id (ids compared as numbers).
    bool isOwnBy(const std::string& userId) const;
    // The Chinese key of the visibility label the writer sees for the viewer's role; empty
    // for no perm, one below 0 or above 4, or the student's first entry.
    std::string visibilityKey(const std::string& viewerRole) const;
    // What the cell draws as its text: for "class_album" the title and the content as
    // list items (each when not empty), otherwise the content.
    std::string bodyText() const;
    // The comments the post carries to show under it, in order; read on each call.
    std::vector<CommentPreview> commentPreviews() const;
    // A digest of every key and value of the post as it came, in order: posts that differ
    // anywhere differ in it (up to the odds of a 64-bit collision).
    std::uint64_t digest() const;

    // The praisers ("likeUsers" as it came) without the user's own entry: the entries
    // carrying the user's id; only when no entry carries an id (a list of names from a
    // refresh), the last entry with the user's name and every entry equal to it.
    static platform::Json praisersWithout(const platform::Json& praisers, const std::string& userId,
                                          const std::string& name);
};
