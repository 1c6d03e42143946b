#pragma once

// What the composers keep between posts: the audience the user last chose. The composers
// read it as they open and change it through here, never writing the local database
// themselves.

#include <string>

class ComposerStore {
public:
    ComposerStore() = delete;
    // The user's choice among the audiences, by its index in the sheet.
    static void rememberAudience(const std::string& userId, long index);
};
