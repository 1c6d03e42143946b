#pragma once

// The blocks a post may carry besides its text and attachments (a vote, a lesson card, an
// activity, the post it forwards, links), read once from the post's JSON so that the rows
// that draw them read fields. Lenient as the service: a number may come as text, and null,
// "<null>" or a missing key mean "no value". Each keeps the JSON it came as.

#include "core/Post.h"

#include <optional>
#include <string>
#include <vector>

// One answer of a vote.
struct VoteAnswer {
    std::string id;
    std::string title;
    // "count" as a count label shows it (0 for none), and read as a number.
    std::string countText;
    double count = 0;
    platform::Json raw;
};

// The vote of a post ("vote", a dictionary that names its "id").
struct PostVote {
    std::string id;
    // The question.
    std::string title;
    // The results are shown rather than the choices ("showResult" not 0).
    bool showResult = false;
    // All votes cast, as a count label shows them and as a number.
    std::string countText;
    double count = 0;
    // How many answers may be chosen ("answerLimit"; 0 when none).
    int answerLimit = 0;
    std::vector<VoteAnswer> answers;
    platform::Json raw;

    static std::optional<PostVote> of(const Post& post);
};

// A lesson shared as a post ("lesson", a dictionary that names its "courseName").
struct LessonCard {
    std::string courseName;
    std::string lessonName;
    // The counts of documents, pictures, media, homework, questions and discussions, as
    // count labels show them.
    std::string docCount, picCount, mediaCount, homeworkCount, questionCount, discussCount;
    platform::Json raw;

    static std::optional<LessonCard> of(const Post& post);
};

// An activity posted ("activity", a dictionary that names its "id"). A field the activity
// gives no value is none.
struct ActivityCard {
    // "id" as text; empty when it has none.
    std::string id;
    std::optional<std::string> title, start, end, location, organiser, description, coverId;
    platform::Json raw;

    static std::optional<ActivityCard> of(const Post& post);
    // The cover as the picture viewer takes it (its id as the picture's and the resource's,
    // marked a cover); an empty attachment without a cover.
    Attachment coverPicture() const;
};

// The badge a "decoration" post announces ("decoration": its picture's name "img", its
// "name" and "description"). None for another type or a badge without a picture.
struct PostBadge {
    std::string picture;
    std::string name;
    std::string description;
    platform::Json raw;

    static std::optional<PostBadge> of(const Post& post);
};

// The post a forward carries under "share" (a forward has "type" "share"; a post of another
// type that carries the dictionary is drawn as one too).
struct SharedPost {
    // The forwarded post is still there to show: "share" names its writer ("name") or
    // says why it is not shown ("none").
    bool shown = false;
    // Only the reason is shown: "none" is given and there is no "content".
    bool reasonOnly = false;
    std::string reason;
    // The writer's name, and "title" ("转发" when that post was itself a forward).
    std::string authorName;
    std::string title;
    // "content" as text, and whether it holds any; "sharemore": the service cut it.
    std::string content;
    bool hasContent = false;
    bool cut = false;
    platform::Json raw;

    // None for a post that is no forward and carries no "share" dictionary.
    static std::optional<SharedPost> of(const Post& post);
};

// A link of a post ("links").
struct PostLink {
    std::string url;
    std::string text;
    platform::Json raw;

    // The post's links in order.
    static std::vector<PostLink> of(const Post& post);
};

// All of a post's blocks, and what the row shows beside them.
struct PostBlocks {
    std::optional<PostBadge> badge;
    std::optional<PostVote> vote;
    std::optional<LessonCard> lesson;
    std::optional<ActivityCard> activity;
    std::optional<SharedPost> share;
    std::vector<PostLink> links;
    // "more": the service cut the post's text.
    bool cut = false;
    // "viewCount" as a whole number (0 for none).
    int viewCount = 0;

    static PostBlocks of(const Post& post);
};
