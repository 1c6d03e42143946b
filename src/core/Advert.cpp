/*
 * Reads the school's adverts from a reply and decides which viewers a banner admits. The list
 * parser sorts entries by picture size into two slots, and the role code read here is what the
 * admission check later switches on.
 */
#include "core/Advert.h"

using namespace platform;

Advert Advert::fromJson(const Json& entry) {
    Advert advert;
    advert.raw = entry;
    if (!entry.is_object()) return advert;
    advert.url = textOf(entry, "url");
    advert.resourceId = textOf(entry, "resourceModuleId");
    advert.title = visibleTextOf(entry, "title");
    // A role of no value names nobody: it is never read as 0, everyone.
    if (!isNoValue(valueFor(entry, "role"))) advert.role = integerValue(textOf(entry, "role"));
    return advert;
}

bool Advert::admits(const std::string& viewerRole) const {
    if (!role) return false;
    const bool teacher = viewerRole == "teacher" || viewerRole == "admin";
    const bool parent = viewerRole == "parent";
    const bool student = viewerRole == "student";
    // Codes 1, 2 and 4 stand for teachers, parents and students, and sums combine them: 5 is 1 +
    // 4, teachers and students. 7 is not listed, so it admits nobody; everyone is 0.
    switch (*role) {
    case 0: return true;
    case 1: return teacher;
    case 2: return parent;
    case 3: return teacher || parent;
    case 4: return student;
    case 5: return teacher || student;
    case 6: return parent || student;
    default: return false;
    }
}

AdvertsListed AdvertsListed::fromReply(const Json& reply) {
    AdvertsListed found;
    if (!reply.is_array()) return found;
    for (const auto& entry : reply) {
        if (!entry.is_object()) continue;
        const std::string size = textOf(entry, "picSize");
        // A later entry replaces an earlier one: of two with size "1", the second stays.
        if (size == "1") found.banner = Advert::fromJson(entry);
        else if (size == "0" || size == "(null)") found.overlay = Advert::fromJson(entry);
    }
    return found;
}
