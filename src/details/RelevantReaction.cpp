/*
 * Turns a row's raw record into the texts and the picture flag of its reaction, reading markup
 * texts and plain display texts through different helpers.
 */
#include "details/RelevantReaction.h"

using namespace platform;

RelevantReaction RelevantReaction::of(const Post& row) {
    auto text = [&](const char* key) { return visibleTextOf(row.raw, key); };
    RelevantReaction reaction;
    // The comment and the message are laid out as markup, which reads its entities itself.
    reaction.comment = valueTextOf(row.raw, "comment");
    if (reaction.comment == "null") reaction.comment.clear();
    reaction.voiceComment = text("commentAudoResourceId");
    reaction.message = valueTextOf(row.raw, "message");
    reaction.quotedAuthor = text("fname");
    reaction.resourceId = text("resourceId");
    reaction.honourPath = text("decorationPicPath");
    const Json& isImage = valueFor(row.raw, "isImage");
    // A null flag already means a picture; otherwise its text is read as a number, so 1 gives true
    // and 0 gives false.
    reaction.resourceIsPicture = isImage.is_null() || integerValue(Json(textOf(isImage))) == 1;
    return reaction;
}
