#include "composer/ComposerStore.h"

#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"

namespace {

// The list held, and whose it is.
struct HeldRecipients {
    std::string userId;
    std::vector<Recipient> list;
    ChangeFeed<RecipientsChange> changes;
};

HeldRecipients& held() {
    static HeldRecipients recipients;
    return recipients;
}

std::string signedInUser() { return MVTAccount::sharedInstance().userId().value_or(""); }

// The list of `userId` as the cache file holds it.
std::vector<Recipient> cachedList(const std::string& userId) {
    return recipientsOf(recipientListFromReply(readRecipientCache(userId)));
}

}  // namespace

void ComposerStore::rememberAudience(const std::string& userId, long index) {
    const std::string stored = std::to_string(index);
    if (!MVTtirraDataBase::selectSaveVisibleWith(userId).empty())
        MVTtirraDataBase::updateSaveVisibleWith(userId, stored);
    else
        MVTtirraDataBase::insertSaveVisible(stored, userId);
}

bool ComposerStore::openRecipients() {
    HeldRecipients& state = held();
    state.userId = signedInUser();
    state.list = cachedList(state.userId);
    return !state.list.empty();
}

const std::vector<Recipient>& ComposerStore::recipients() {
    static const std::vector<Recipient> none;
    const HeldRecipients& state = held();
    return state.userId == signedInUser() ? state.list : none;
}

ServiceRequest ComposerStore::fetchRecipients(std::function<void(RecipientsFetch)> done) {
    const ActionSession session;
    return sendForSession(
        session, routes::postRecipients, {session.userId()}, nullptr, {},
        [session, done](const ServiceReply& reply) {
            const nlohmann::json list = recipientListFromReply(reply.json());
            if (list.empty()) {
                if (done) done(RecipientsFetch::Nobody);
                return;
            }
            HeldRecipients& state = held();
            // What the screen shows is compared, or the file when the list held is another
            // user's: an unchanged list writes nothing.
            if (state.userId != session.userId()) {
                state.userId = session.userId();
                state.list = cachedList(session.userId());
            }
            if (list != recipientEntries(state.list)) {
                state.list = recipientsOf(list);
                writeRecipientCache(session.userId(), list);
                state.changes.publish(RecipientsChange{});
            } else if (readRecipientCache(session.userId()).empty()) {
                // The list held is the service's but its file names nobody (removed since it
                // was read): it is written again for the next start.
                writeRecipientCache(session.userId(), list);
            }
            if (done) done(RecipientsFetch::Listed);
        },
        [done](const RequestFailed&) {
            if (done) done(RecipientsFetch::Failed);
        });
}

bool ComposerStore::prefetchRecipients(bool again) {
    const std::string userId = signedInUser();
    if (userId.empty()) return true;
    if (!again && !readRecipientCache(userId).empty()) return true;
    return bool(fetchRecipients({}));
}

std::shared_ptr<void> ComposerStore::observeRecipients(ChangeFeed<RecipientsChange>::Handler handler) {
    return held().changes.observe(std::move(handler));
}
