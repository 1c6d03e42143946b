#pragma once

// Reading a post as the service sent it (or as the cache gave it back): values may be
// texts or numbers, nested values lists and dictionaries, and keys may be missing or of
// another type. Nothing here throws, whatever the record holds.

#include "platform/Values.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace post {

using platform::Json;

// Missing, JSON null, the empty text or "<null>".
bool isBlank(const Json& value);
// The same, and "(null)" too.
bool isBlankOrNullText(const Json& value);
// The text record[key] shows as (platform::visibleTextOf): empty for a value that is none.
std::string text(const Json& record, const std::string& key);
// record[key] when it is a list; an empty list otherwise.
const Json& listOf(const Json& record, const std::string& key);
// The vote a vote or vote-refresh reply brings, for a post that holds `held` (its vote as
// shown, when known): a reply that says success and holds a vote naming itself by its id.
// Where the reply's vote gives no value, the held vote's stays. Nothing for any other reply
// (a refusal, no vote, "vote": {}, a vote without its id, a vote with an empty list of
// choices): the held vote is left as it is.
std::optional<Json> voteOfReply(const Json& reply, const Json& held = Json());

// Ids in lists and notifications: a post matches an id when its "id" reads the same as
// text, or, when both are numbers, as 64-bit integers.
bool hasId(const Json& record, const std::string& id);
// The index of the first item of `list` with that id (hasId), or -1: a reply finds its
// item by id when it lands, wherever a refresh or a removal has moved it meanwhile. An
// empty id finds nothing.
template <class List>
int indexWithId(const List& list, const std::string& id) {
    if (id.empty()) return -1;
    int index = 0;
    for (const Json& item : list) {
        if (hasId(item, id)) return index;
        ++index;
    }
    return -1;
}

// A value that may name a file or a path segment: letters, digits, "_", "-" and "." only,
// not starting with ".", at most 100 characters. Ids, types and picture names from the
// service are checked with it before they name files.
bool isPlainName(const std::string& text);
// A module or an item's id as a value of a request's address: the name when it is plain,
// else no value, of which no address is made.
Json addressName(const std::string& name);

// Files of a downloaded voice in the download folder: "audio<id>" as it came (AMR) and
// "audio<id>.wav", the converted voice that plays.
std::string voiceFile(const std::string& resourceId);
std::string wavFile(const std::string& resourceId);
// Whether the voice is stored, ready to play. What an earlier version kept under its name
// although it was the service's answer (no AMR voice) is removed, so that it is fetched again.
bool hasStoredVoice(const std::string& resourceId);

// A format with "%@" and "%d" placeholders filled in order with the texts given.
std::string fill(std::string format, std::initializer_list<std::string> arguments);

// How post markup is turned into the HTML the text view shows.
struct TextConversion {
    // Key whose presence adds the "显示更多" suffix ("more" or "sharemore"), or none.
    const char* suffixKey = nullptr;
    // True: the key's presence alone counts; false: its "%@" text must not be empty.
    bool suffixByPresence = false;
    // Size of the emoticon pictures ("[em:N:]").
    int faceSize = 16;
    // Also turn the service's face pictures ("<img src="http://…/static/images/face/N.gif"
    // class="face">") into emoticons (forwarded text).
    bool servicePictures = false;
};
// The markup with its suffix, emoticons and "</br>" lines converted.
std::string convertText(const std::string& markup, const Json& record, const TextConversion& conversion);
// The same for a text whose record is read already: `cut` says the record carries the
// suffix's key as the conversion counts it.
std::string convertText(const std::string& markup, bool cut, const TextConversion& conversion);

}  // namespace post
