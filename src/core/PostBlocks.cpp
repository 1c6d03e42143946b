/*
 * Picks out of a post's JSON the extra blocks it may carry: a badge, a vote, a lesson, an
 * activity, a shared post and links. PostBlocks::of runs one reader for each, and they depend on
 * the post alone, not on one another. A reader gives nothing when its object or the key that marks
 * it is missing, apart from the links, whose list is then empty, and a post of type "share", which
 * gives a share in any case. Blocks keep a copy of their JSON in `raw`.
 */
#include "core/PostBlocks.h"

using platform::Json;
using platform::valueFor;
using platform::visibleCountTextOf;
using platform::visibleTextOf;

namespace {

// The dictionary under the key, when it is one.
const Json* objectOf(const Json& record, const char* key) {
    const Json& value = valueFor(record, key);
    // The pointer leads into the post's own JSON, so it holds only while that lives unchanged; the
    // readers copy what they keep.
    return value.is_object() ? &value : nullptr;
}

double numberOf(const Json& record, const char* key) {
    // The value is turned into text and wrapped as JSON again, so that a number and a number sent
    // as text are read the same way.
    return platform::doubleValue(Json(visibleTextOf(record, key)));
}

int wholeOf(const Json& record, const char* key) { return platform::intValue(Json(visibleTextOf(record, key))); }

std::optional<std::string> givenText(const Json& record, const char* key) {
    const Json& value = valueFor(record, key);
    // No value gives nullopt and not an empty text, so a caller can tell a field that was not
    // given from one that was.
    if (platform::isNoValue(value)) return std::nullopt;
    return visibleTextOf(value);
}

}  // namespace

std::optional<PostVote> PostVote::of(const Post& post) {
    const Json* vote = objectOf(post.raw, "vote");
    // The key alone marks a vote, whatever its value is.
    if (!vote || !vote->contains("id")) return std::nullopt;
    PostVote read;
    read.raw = *vote;
    read.id = visibleTextOf(*vote, "id");
    read.title = visibleTextOf(*vote, "title");
    read.showResult = wholeOf(*vote, "showResult") != 0;
    // "count" is read twice: as the text a count label shows and, below, as a number.
    read.countText = visibleCountTextOf(*vote, "count");
    read.count = numberOf(*vote, "count");
    read.answerLimit = wholeOf(*vote, "answerLimit");
    const Json& answers = valueFor(*vote, "answerList");
    // Entries are not filtered, so answer 2 here is entry 2 of "answerList".
    if (answers.is_array())
        for (const Json& entry : answers) {
            VoteAnswer answer;
            answer.raw = entry;
            answer.id = visibleTextOf(entry, "id");
            answer.title = visibleTextOf(entry, "title");
            answer.countText = visibleCountTextOf(entry, "count");
            answer.count = numberOf(entry, "count");
            read.answers.push_back(std::move(answer));
        }
    return read;
}

std::optional<LessonCard> LessonCard::of(const Post& post) {
    const Json* lesson = objectOf(post.raw, "lesson");
    // A lesson is known by its "courseName", where a vote and an activity need an "id".
    if (!lesson || !lesson->contains("courseName")) return std::nullopt;
    LessonCard read;
    read.raw = *lesson;
    read.courseName = visibleTextOf(*lesson, "courseName");
    read.lessonName = visibleTextOf(*lesson, "lessonName");
    read.docCount = visibleCountTextOf(*lesson, "docCount");
    read.picCount = visibleCountTextOf(*lesson, "picCount");
    read.mediaCount = visibleCountTextOf(*lesson, "mediaCount");
    read.homeworkCount = visibleCountTextOf(*lesson, "homeworkCount");
    read.questionCount = visibleCountTextOf(*lesson, "questionCount");
    read.discussCount = visibleCountTextOf(*lesson, "discussCount");
    return read;
}

std::optional<ActivityCard> ActivityCard::of(const Post& post) {
    const Json* activity = objectOf(post.raw, "activity");
    if (!activity || !activity->contains("id")) return std::nullopt;
    ActivityCard read;
    read.raw = *activity;
    read.id = visibleTextOf(*activity, "id");
    // These stay unset when the activity does not give them, while `id` is a plain text.
    read.title = givenText(*activity, "title");
    read.start = givenText(*activity, "start");
    read.end = givenText(*activity, "end");
    read.location = givenText(*activity, "location");
    read.organiser = givenText(*activity, "name");
    read.description = givenText(*activity, "description");
    read.coverId = givenText(*activity, "coverId");
    return read;
}

Attachment ActivityCard::coverPicture() const {
    // Without a cover the result is an empty Attachment, so a caller that must know tests coverId.
    if (!coverId) return {};
    // Builds a row such as an attachment list would hold, with the one id under both keys, so that
    // the cover goes through the same reader as other attachments.
    return Attachment::fromJson(Json{{"id", *coverId}, {"resModuleId", *coverId}, {"isCover", "1"}});
}

std::optional<PostBadge> PostBadge::of(const Post& post) {
    // Both the type and the object are needed: a "decoration" object in a post of another type is
    // not read.
    if (post.type != "decoration") return std::nullopt;
    const Json* badge = objectOf(post.raw, "decoration");
    if (!badge) return std::nullopt;
    PostBadge read;
    read.picture = visibleTextOf(*badge, "img");
    // A badge without a picture is no badge, even when it has a name.
    if (read.picture.empty()) return std::nullopt;
    read.raw = *badge;
    read.name = visibleTextOf(*badge, "name");
    read.description = visibleTextOf(*badge, "description");
    return read;
}

std::optional<SharedPost> SharedPost::of(const Post& post) {
    const Json* share = objectOf(post.raw, "share");
    const bool forward = visibleTextOf(post.raw, "type") == "share";
    // A post of type "share" passes whatever it carries; any other needs a "share" object with
    // "name" or "none" in it.
    if (!forward && !(share && (share->contains("name") || share->contains("none")))) return std::nullopt;
    SharedPost read;
    // A forward without its object still gives a SharedPost, with its fields at their defaults.
    if (!share) return read;
    read.raw = *share;
    // Can be false only for a forward, whose object may lack both keys.
    read.shown = share->contains("name") || share->contains("none");
    const Json& content = valueFor(*share, "content");
    // Stricter than the blank test below: with "none" and a content of "", reasonOnly is false
    // although hasContent is false too; with a null content reasonOnly is true.
    read.reasonOnly = share->contains("none") && (content.is_null() || content.is_discarded());
    read.reason = visibleTextOf(*share, "none");
    read.authorName = Person::fromJson(*share).name;
    read.title = visibleTextOf(*share, "title");
    const bool blank = content.is_null() || content.is_discarded() ||
                       (content.is_string() && (content.get_ref<const std::string&>().empty() ||
                                                content.get_ref<const std::string&>() == "<null>"));
    read.hasContent = !blank;
    // Laid out as markup, which reads its entities itself.
    read.content = platform::valueTextOf(content);
    // The key's presence is enough here, whereas "more" of the post itself must also have a
    // visible text.
    read.cut = share->contains("sharemore");
    return read;
}

std::vector<PostLink> PostLink::of(const Post& post) {
    std::vector<PostLink> links;
    const Json& list = valueFor(post.raw, "links");
    // Unlike a notice's links, entries that are not objects are kept, and each link carries its
    // own entry as its third member.
    if (list.is_array())
        for (const Json& entry : list) links.push_back({visibleTextOf(entry, "url"), visibleTextOf(entry, "text"), entry});
    return links;
}

PostBlocks PostBlocks::of(const Post& post) {
    PostBlocks blocks;
    // More than one block can be set for the same post, as no reader looks at what another found.
    blocks.badge = PostBadge::of(post);
    blocks.vote = PostVote::of(post);
    blocks.lesson = LessonCard::of(post);
    blocks.activity = ActivityCard::of(post);
    blocks.share = SharedPost::of(post);
    blocks.links = PostLink::of(post);
    // A "more" without visible text does not count as cut.
    blocks.cut = post.raw.contains("more") && !visibleTextOf(post.raw, "more").empty();
    blocks.viewCount = wholeOf(post.raw, "viewCount");
    return blocks;
}
