#include "me/SettingsStore.h"

#include "me/MVTTimeSpaceViewController.h"
#include "me/MVTUserSettingViewController.h"
#include "me/SpaceShared.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"

#include <cstdio>
#include <filesystem>
#include <map>

using namespace platform;

namespace {

using Kind = SettingsOutcome::Kind;
constexpr double kRequestTimeout = 15;
constexpr double kUploadTimeout = 30;
// The largest avatar read back from the service.
constexpr std::size_t kLargestPicture = 8u * 1024 * 1024;
constexpr const char* kJournalStore = "settings";

bool lostOnTheWay(RequestFailure failure) {
    return failure == RequestFailure::NoReply || failure == RequestFailure::NotTheReply;
}

// The body of a reply taken as plain text.
std::string bodyOf(const ServiceReply& reply) {
    return reply.json().is_string() ? reply.json().get<std::string>() : std::string();
}

// A multipart upload with a 30-second limit whose reply is taken as plain text.
SendOptions uploadOptions(std::function<void(HttpMultipartForm&)> fill) {
    SendOptions options;
    options.timeout = kUploadTimeout;
    options.plainReply = true;
    options.multipart = std::move(fill);
    return options;
}

// A cover version as the space compares them: the number's decimal text.
std::string versionText(const Json& dateline) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", integerValue(textOf(dateline)));
    return text;
}

}  // namespace

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

unsigned& SettingsStore::coverChange(const std::string& ownerId) {
    static std::map<std::string, unsigned> changes;
    return changes[ownerId];
}

bool SettingsStore::running(const std::string& action) const { return running_.running(action); }

void SettingsStore::publish(const ActionSession& session, SettingsChange change) {
    if (session.current()) changes_.publish(change);
}

bool SettingsStore::send(const std::string& action, const Route& route, const Json& param, const SendOptions& options,
                         std::function<Kind(const ActionSession&, const ServiceReply&, std::string& refusal)> answered,
                         Lookup lookup, Done done, const Json& journal) {
    if (running_.running(action)) return false;
    const ActionSession session;
    // On disk before it goes, when a quit before the outcome leaves something to look up.
    const std::string journalKey =
        journal.is_null() ? std::string() : ActionJournal::begin(kJournalStore, action, session.userId(), session.userId(), journal);
    auto finish = [this, action, journalKey, session, done](SettingsOutcome outcome) {
        running_.end(action);
        if (!journalKey.empty()) ActionJournal::end(journalKey);
        outcome.current = session.current();
        if (done) done(outcome);
    };
    auto sent = sendService(
        route, {session.userId()}, param, options,
        [session, answered, finish](const ServiceReply& reply) {
            SettingsOutcome outcome;
            outcome.kind = answered(session, reply, outcome.message);
            finish(outcome);
        },
        [session, lookup, finish](RequestFailure failure) {
            SettingsOutcome outcome;
            outcome.failure = failure;
            // It may have been done: the service is asked, the action never sent again.
            if (!lostOnTheWay(failure) || !lookup) return finish(outcome);
            lookup(session, [finish, outcome](bool done) mutable {
                if (done) outcome.kind = SettingsOutcome::Kind::Done;
                finish(outcome);
            });
        });
    if (!sent) {
        if (!journalKey.empty()) ActionJournal::end(journalKey);
        return false;
    }
    running_.begin(action);
    return true;
}

bool SettingsStore::updatePrivacy(const Json& values, Done done) {
    Json parameters = Json::object();
    if (values.contains("spacePrivacy")) {
        parameters["spacePrivacy"] = textOf(values, "spacePrivacy");
        if (values.contains("messagePrivacy")) parameters["messagePrivacy"] = textOf(values, "messagePrivacy");
    }
    auto applied = [this, parameters](const ActionSession& session) {
        publish(session, {SettingsChange::Kind::Privacy, session.userId(), parameters});
    };
    auto answered = [applied](const ActionSession& session, const ServiceReply& reply, std::string& refusal) {
        // An empty answer ends there, with nothing changed and nothing told.
        if (!reply.json().is_object() || reply.json().empty()) return Kind::Empty;
        if (reply.succeeded()) {
            applied(session);
            return Kind::Done;
        }
        refusal = MVTPublicMethod::stringIsClassNull(valueFor(reply.json(), "message")) ? std::string()
                                                                                       : textOf(reply.json(), "message");
        return Kind::Refused;
    };
    // A lost reply: the privacy the service holds now is the one sent, or it was not taken.
    auto lookup = [applied, parameters](const ActionSession& session, std::function<void(bool)> told) {
        auto sent = sendService(
            routes::privacy, {session.userId()}, nullptr, {},
            [applied, parameters, session, told](const ServiceReply& reply) {
                if (!reply.json().is_object()) return told(false);
                for (const auto& [name, value] : parameters.items())
                    if (textOf(reply.json(), name) != textOf(value)) return told(false);
                applied(session);
                told(true);
            },
            [told](RequestFailure) { told(false); });
        if (!sent) told(false);
    };
    SendOptions options;
    options.timeout = kRequestTimeout;
    return send("privacy", routes::privacyUpdate, parameters, options, answered, lookup, std::move(done));
}

bool SettingsStore::updateSpaceAccess(int code, Done done) {
    auto answered = [](const ActionSession&, const ServiceReply& reply, std::string&) {
        return space::uploadRefused(bodyOf(reply)) ? Kind::Refused : Kind::Done;
    };
    SendOptions options = uploadOptions([code](HttpMultipartForm& form) { form.appendPart("set", std::to_string(code)); });
    return send("access", routes::spaceAccessUpdate, nullptr, options, answered, {}, std::move(done));
}

bool SettingsStore::updateStatus(const std::string& text, Done done) {
    auto applied = [this, text](const ActionSession& session) {
        // The account record is the signed-in user's: another's is left alone (its own
        // sign-in reads the signature from the service).
        if (session.current()) MVTAccount::sharedInstance().setStatus(text);
        publish(session, {SettingsChange::Kind::Status, session.userId(), Json::object(), text});
    };
    auto answered = [applied](const ActionSession& session, const ServiceReply& reply, std::string&) {
        if (space::uploadRefused(bodyOf(reply))) return Kind::Refused;
        applied(session);
        return Kind::Done;
    };
    // A lost reply: the signature the service shows is the one sent, or it was not taken.
    auto lookup = [applied, text](const ActionSession& session, std::function<void(bool)> told) {
        auto sent = sendService(
            routes::spaceInfo, {session.userId(), session.userId()}, nullptr, {},
            [applied, text, session, told](const ServiceReply& reply) {
                const bool taken = reply.json().is_object() && reply.json().contains("status") &&
                                   textOf(reply.json(), "status") == text;
                if (taken) applied(session);
                told(taken);
            },
            [told](RequestFailure) { told(false); });
        if (!sent) told(false);
    };
    return send("status", routes::statusUpdate, nullptr,
                uploadOptions([text](HttpMultipartForm& form) { form.appendPart("text", text); }), answered, lookup,
                std::move(done));
}

void SettingsStore::keepAvatar(const ActionSession& session, const std::string& picture) {
    const std::string file = MVTUserSettingViewController::avatarFile(session.userId());
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    writeFileAtomically(file, picture);
    // The copy under the settings folder is no user's own: only the one signed in writes it.
    if (session.current())
        if (auto image = Image::imageWithData(picture)) MVTPublicMethod::saveBackGroudImage(image, "icon");
    publish(session, {SettingsChange::Kind::Avatar, session.userId()});
}

bool SettingsStore::uploadAvatar(const std::string& bytes, const std::string& fileName, const std::string& kept,
                                 Done done) {
    auto answered = [this, kept](const ActionSession& session, const ServiceReply& reply, std::string&) {
        if (space::uploadRefused(bodyOf(reply))) return Kind::Refused;
        keepAvatar(session, kept);
        return Kind::Done;
    };
    // A lost reply: the avatar the service serves now is the picture sent, or it was not taken.
    auto lookup = [this, bytes, kept](const ActionSession& session, std::function<void(bool)> told) {
        SendOptions options;
        options.plainReply = true;
        options.maxBytes = kLargestPicture;
        auto sent = sendService(
            routes::avatar, {session.userId()}, Json{{"default", "false"}}, options,
            [this, bytes, kept, session, told](const ServiceReply& reply) {
                const bool taken = bodyOf(reply) == bytes;
                if (taken) keepAvatar(session, kept);
                told(taken);
            },
            [told](RequestFailure) { told(false); });
        if (!sent) told(false);
    };
    return send("avatar", routes::avatarUpload, nullptr,
                uploadOptions([bytes, fileName](HttpMultipartForm& form) {
                    form.appendPart("image", fileName, "application/octet-stream", bytes);
                }),
                answered, lookup, std::move(done), Json{{"action", "avatar"}});
}

void SettingsStore::reconcile(const Json& entry, std::function<void()> finished) {
    if (textOf(valueFor(entry, "detail"), "action") != "avatar") return finished();
    const ActionSession session(textOf(entry, "user"));
    // Whatever became of the upload, the avatar kept is the one the service serves now.
    SendOptions options;
    options.plainReply = true;
    options.maxBytes = kLargestPicture;
    auto sent = sendService(
        routes::avatar, {session.userId()}, Json{{"default", "false"}}, options,
        [this, session, finished](const ServiceReply& reply) {
            const std::string picture = bodyOf(reply);
            if (Image::imageWithData(picture)) keepAvatar(session, picture);
            finished();
        },
        [finished](RequestFailure) { finished(); });
    if (!sent) finished();
}

namespace {
// Avatar uploads of an earlier run whose outcome it never heard are looked up once their
// user is signed in again.
[[maybe_unused]] const bool reconcilerSet =
    (ActionJournal::setReconciler(kJournalStore,
                                  [](const Json& entry, std::function<void()> done) {
                                      SettingsStore::shared().reconcile(entry, std::move(done));
                                  }),
     true);
}  // namespace

void SettingsStore::keepCover(const ActionSession& session, const std::string& version, const std::string& picture) {
    const std::string owner = session.userId();
    ++coverChange(owner);
    // The file is written whole, and only then is the version stored, so a version never
    // names a cover that is not kept.
    writeFileAtomically(MVTTimeSpaceViewController::coverFile(owner), picture);
    UserDefaults::standard().setString(MVTTimeSpaceViewController::coverVersionKey(owner), version);
    UserDefaults::standard().synchronize();
    publish(session, {SettingsChange::Kind::Cover, owner, Json::object(), "", picture});
}

bool SettingsStore::uploadCover(const std::string& frontId, const std::string& bytes, const std::string& fileName,
                                const std::string& kept, Done done) {
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    const Json known = UserDefaults::standard().objectForKey(MVTTimeSpaceViewController::coverVersionKey(me));
    const std::string before = known.is_null() ? std::string() : textOf(known);
    auto answered = [this, kept](const ActionSession& session, const ServiceReply& reply, std::string&) {
        // A JSON answer with a false "success" is a refusal, never a cover version.
        const std::string body = bodyOf(reply);
        if (space::uploadRefused(body)) return Kind::Refused;
        keepCover(session, body, kept);
        return Kind::Done;
    };
    // A lost reply: a cover version other than the one kept says the service took a cover.
    auto lookup = [this, kept, before](const ActionSession& session, std::function<void(bool)> told) {
        auto sent = sendService(
            routes::spacePosts, {session.userId(), session.userId()}, Json{{"page", "1"}, {"limit", "1"}}, {},
            [this, kept, before, session, told](const ServiceReply& reply) {
                const Json& dateline = valueFor(valueFor(reply.json(), "spaceInfo"), "dateline");
                if (MVTPublicMethod::stringIsClassNull(dateline) || versionText(dateline) == before) return told(false);
                keepCover(session, versionText(dateline), kept);
                told(true);
            },
            [told](RequestFailure) { told(false); });
        if (!sent) told(false);
    };
    const Json parameters = frontId.empty() ? Json(nullptr) : Json{{"front", frontId}};
    auto fill = [frontId, bytes, fileName](HttpMultipartForm& form) {
        if (frontId.empty()) form.appendPart("image", fileName, "application/octet-stream", bytes);
    };
    return send("cover", routes::coverUpload, parameters, uploadOptions(fill), answered, lookup, std::move(done));
}

void SettingsStore::keepReminders(const std::string& userId, const std::array<std::string, 7>& kinds) {
    MVTtirraDataBase::ensureUserNewsSetting(userId);
    // The database takes the homework value before the notice value.
    MVTtirraDataBase::upDataUserNewsSettingWith(userId, kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5],
                                                kinds[6]);
}

void SettingsStore::keepReminderInterval(const std::string& userId, const std::string& seconds) {
    MVTtirraDataBase::ensureUserNewsSetting(userId);
    MVTtirraDataBase::upDataUserNewsSettingWith(userId, seconds);
}
