#pragma once

// What a row of 与我相关 shows of a reaction besides who reacted, how and when (the row's
// post record has those): read once from the row's record. A text the record lacks
// (missing, null, "", "<null>", "(null)") is empty.

#include "core/Post.h"

#include <string>

struct RelevantReaction {
    // The comment's text ("comment"; the text "null" is none) and its voice
    // ("commentAudoResourceId").
    std::string comment;
    std::string voiceComment;
    // The post reacted to: its text ("message"), its author's name ("fname"), its
    // resource ("resourceId") and its honour picture's path ("decorationPicPath").
    std::string message;
    std::string quotedAuthor;
    std::string resourceId;
    std::string honourPath;
    // The resource is a picture: "isImage" null or 1 (a missing one names a medium).
    bool resourceIsPicture = false;

    static RelevantReaction of(const Post& row);
};
