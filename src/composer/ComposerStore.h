#pragma once

// What the composers keep between posts: the audience the user last chose, and the people
// a post may mention (the mention picker's list, kept per user in its cache file). The
// composers read them as they open and change them through here, never writing the local
// database, the cache file or a request themselves.

#include "core/RecipientList.h"
#include "store/ServiceRequest.h"
#include "store/Store.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The mention list of the signed-in user was replaced by the service's newer one.
struct RecipientsChange {};

class ComposerStore {
public:
    ComposerStore() = delete;
    // The user's choice among the audiences, by its index in the sheet.
    static void rememberAudience(const std::string& userId, long index);

    // ---- The people a post may mention
    enum class RecipientsFetch {
        Listed,  // the service named people; the list is theirs (kept when it changed)
        Nobody,  // the reply named nobody (or was no list): the list stays as it was
        Failed,  // no reply: the list stays as it was
    };
    // Reads the signed-in user's cache file into the list (keys and order made again from
    // the names, so a file of an older version still falls into its sections); false when
    // it holds nobody.
    static bool openRecipients();
    // The list of the signed-in user, sorted by key; empty before openRecipients.
    static const std::vector<Recipient>& recipients();
    // Asks the service for the signed-in user's list. A reply whose list differs from the
    // one held replaces it and the cache file, whether or not the asking screen still
    // lives, and is published; `done` is told the outcome. A reply or failure that comes
    // once another person has signed in changes nothing and tells nobody. The answer is
    // false when nothing was sent (no network, no address).
    static ServiceRequest fetchRecipients(std::function<void(RecipientsFetch)> done);
    // Fetches the signed-in user's list ahead of any composer while its cache file names
    // nobody, or whatever it holds when `again`; the file stays until a list replaces it.
    // False when the list had to be asked for and nothing could be sent.
    static bool prefetchRecipients(bool again);
    [[nodiscard]] static std::shared_ptr<void> observeRecipients(ChangeFeed<RecipientsChange>::Handler handler);
};
