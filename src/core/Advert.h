#pragma once

// The school's advert as the service lists it, made once from its entry: a banner above the
// feed's posts ("picSize" 1) or an overlay above the whole window ("picSize" 0). The entry
// stays as it came.

#include "core/Records.h"

#include <optional>
#include <string>

struct Advert {
    // "url", the page it opens, and "resourceModuleId", its picture, as text.
    std::string url;
    std::string resourceId;
    // "title", the opened page's title, as visible text.
    std::string title;
    // "role", the code of the roles a banner shows to; none when the entry names none.
    std::optional<long long> role;
    platform::Json raw;

    // A value that is not an object is no advert: every field empty.
    static Advert fromJson(const platform::Json& entry);

    // The banner shows to the user of that role: code 0 to everyone, 1 teachers (and
    // admins), 2 parents, 3 teachers and parents, 4 students, 5 teachers and students,
    // 6 parents and students; no code or another one to nobody.
    bool admits(const std::string& viewerRole) const;

};

// What the advert route's reply names: its last banner and its last overlay ("picSize" "0"
// or one that reads "(null)"); neither for a reply that is no list.
struct AdvertsListed {
    std::optional<Advert> banner;
    std::optional<Advert> overlay;

    static AdvertsListed fromReply(const platform::Json& reply);
};
