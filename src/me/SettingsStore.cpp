#include "me/SettingsStore.h"

#include "me/MVTUserSettingViewController.h"
#include "me/SpaceShared.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MyMD5.h"
#include "core/FileDownload.h"
#include "core/Routes.h"
#include "parts/PostRecord.h"

#include "platform/BackgroundQueue.h"
#include "platform/UrlRequest.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"

#include <cstdio>
#include <filesystem>
#include <map>

using namespace platform;
using store_action::Finish;
using store_action::Lookup;
using store_action::signedInUserId;

namespace {

constexpr double kRequestTimeout = 15;
constexpr double kUploadTimeout = 30;
// The largest picture read back from the service.
constexpr std::size_t kLargestPicture = 8u * 1024 * 1024;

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

// What identifies a picture sent: its digest and its size.
Json pictureWire(const std::string& bytes) { return {{"md5", MyMD5::md5OfBytes(bytes)}, {"size", bytes.size()}}; }
bool isPictureSent(const Json& wire, const std::string& bytes) {
    return textOf(wire, "md5") == MyMD5::md5OfBytes(bytes) && textOf(wire, "size") == std::to_string(bytes.size());
}

// The picture a route serves for `userId` (the avatar, the cover): told its bytes, or
// nothing when none came; then `missing` says the service answered, in a whole reply, that
// it has no such picture (a 404). What a 404 means is the route's own: only its caller
// decides by it.
void readPicture(const Route& route, const std::string& userId, const Json& param,
                 std::function<void(const std::optional<std::string>& bytes, bool missing)> told) {
    SendOptions options;
    options.plainReply = true;
    options.maxBytes = kLargestPicture;
    auto sent = sendService(
        route, {userId}, param, options,
        [told](const ServiceReply& reply) {
            if (!reply.json().is_string()) return told(std::nullopt, false);
            told(reply.json().get<std::string>(), false);
        },
        [told](const RequestFailed& failed) {
            told(std::nullopt, failed.failure == RequestFailure::Refused && failed.status == 404);
        });
    if (!sent) told(std::nullopt, false);
}

// The space's cover version as its timeline tells it (0 for a space that never had a cover
// of its own): nothing when the timeline cannot be read.
void readCoverVersion(const std::string& userId, std::function<void(const std::optional<long long>& version)> told) {
    store_action::read(routes::spacePosts, {userId, userId}, Json{{"page", "1"}, {"limit", "1"}},
                       [told](const Json* reply) {
                           const Json& info = reply ? valueFor(*reply, "spaceInfo") : Json();
                           if (!info.is_object()) return told(std::nullopt);
                           const Json& dateline = valueFor(info, "dateline");
                           told(MVTPublicMethod::stringIsClassNull(dateline) ? 0 : integerValue(textOf(dateline)));
                       });
}

}  // namespace

namespace settings_actions {

using store_action::Action;
const Action privacy("settings", "privacy", routes::privacyUpdate,
                     [](const Lookup& l, Finish f) { SettingsStore::shared().lookUpPrivacy(l, f); });
// Nothing reads the space's access level back.
const Action access("settings", "access", routes::spaceAccessUpdate, {});
const Action status("settings", "status", routes::statusUpdate,
                    [](const Lookup& l, Finish f) { SettingsStore::shared().lookUpStatus(l, f); });
const Action avatar("settings", "avatar", routes::avatarUpload,
                    [](const Lookup& l, Finish f) { SettingsStore::shared().lookUpAvatar(l, f); });
const Action cover(
    "settings", "cover", routes::coverUpload, [](const Lookup& l, Finish f) { SettingsStore::shared().lookUpCover(l, f); },
    // The cover's version before the send: a later one says the service took a cover.
    [](const ActionSession& session, const store_action::Entry&, std::function<void(Json)> told) {
        readCoverVersion(session.userId(), [told](const std::optional<long long>& version) {
            told(version ? Json(*version) : Json(nullptr));
        });
    });

}  // namespace settings_actions

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

unsigned& SettingsStore::coverChange(const std::string& ownerId) {
    static std::map<std::string, unsigned> changes;
    return changes[ownerId];
}

bool SettingsStore::running(const std::string& kind) const {
    namespace actions = settings_actions;
    const auto latest = latest_.find(kind);
    if (latest == latest_.end()) return false;
    if (kind == "privacy") return store_action::onItsWay(actions::privacy, latest->second);
    if (kind == "access") return store_action::onItsWay(actions::access, latest->second);
    if (kind == "status") return store_action::onItsWay(actions::status, latest->second);
    if (kind == "avatar") return store_action::onItsWay(actions::avatar, latest->second);
    if (kind == "cover") return store_action::onItsWay(actions::cover, latest->second);
    return false;
}

bool SettingsStore::isEmptyAnswer(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && valueFor(outcome.fields, "emptyAnswer") == true;
}

void SettingsStore::publish(const ActionSession& session, SettingsChange change) {
    if (session.current()) changes_.publish(change);
}

void SettingsStore::send(const store_action::Action& action, const std::string& kind, store_action::Request request,
                         store_action::Action::Answered answered, Done done) {
    // A send of the same value while it is on its way is told so and counts for nothing.
    if (!store_action::onItsWay(action, request.item)) {
        latest_[kind] = request.item;
        ++sends_[kind];
    }
    store_action::send(action, std::move(request), std::move(answered), std::move(done));
}

std::function<bool()> SettingsStore::mayApply(const std::string& kind, const Lookup& lookup) {
    const unsigned began = sends_[kind];
    return [this, kind, began, overtaken = lookup.overtaken] { return sends_[kind] == began && !overtaken(); };
}

// ---- Privacy

void SettingsStore::applyPrivacy(const ActionSession& session, const Privacy& privacy) {
    publish(session, {SettingsChange::Kind::Privacy, session.userId(), privacy});
}

bool SettingsStore::readPrivacy(std::function<void(const std::optional<Privacy>& privacy, bool failed)> told) {
    const ActionSession session;
    const std::string url = routes::privacy.url({session.userId()});
    if (url.empty()) {
        RunLoop::main().post([told] { told(std::nullopt, true); });
        return true;
    }
    const ServiceRequest sent = sendForSession(
        session, std::string(routes::privacy.method), url, nullptr, SendOptions{},
        [told](const ServiceReply& reply) { told(Privacy::fromReply(reply.json()), false); },
        [told](RequestFailure) { told(std::nullopt, true); });
    return bool(sent);
}

void SettingsStore::updatePrivacy(const Privacy& privacy, Done done) {
    using namespace store_action;
    Json parameters = Json::object();
    if (privacy.space) {
        parameters["spacePrivacy"] = *privacy.space;
        if (privacy.message) parameters["messagePrivacy"] = *privacy.message;
    }
    Request request;
    request.item = textOf(parameters, "spacePrivacy") + "/" + textOf(parameters, "messagePrivacy");
    request.values = {signedInUserId()};
    request.param = parameters;
    request.options.timeout = kRequestTimeout;
    request.record = {{"wire", parameters}};
    send(
        settings_actions::privacy, "privacy", std::move(request),
        [this, parameters](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // An empty answer ends there, with nothing changed and nothing told.
            if (!reply.json().is_object() || reply.json().empty()) {
                StoreOutcome told = refusal(session, reply);
                told.fields = {{"emptyAnswer", true}};
                return finish(told);
            }
            if (!reply.succeeded()) return finish(refusal(session, reply));
            applyPrivacy(session, Privacy::fromJson(parameters));
            finish(outcome(StoreOutcome::Kind::Done, session, parameters));
        },
        std::move(done));
}

void SettingsStore::lookUpPrivacy(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json sent = lookup.entry.wire();
    auto fresh = mayApply("privacy", lookup);
    // The privacy the service holds now is the one sent, or it was not taken.
    read(routes::privacy, {lookup.session.userId()}, nullptr, [this, lookup, sent, fresh, finish](const Json* reply) {
        if (!reply || !reply->is_object() || !sent.is_object()) return finish(unknown(lookup.session));
        for (const auto& [name, value] : sent.items()) {
            if (!reply->contains(name)) return finish(unknown(lookup.session));
            if (textOf(*reply, name) != textOf(value)) return finish(notTaken(lookup.session));
        }
        if (fresh()) applyPrivacy(lookup.session, Privacy::fromJson(sent));
        finish(outcome(StoreOutcome::Kind::Done, lookup.session, sent));
    });
}

// ---- The space's access level

void SettingsStore::updateSpaceAccess(int code, Done done) {
    using namespace store_action;
    Request request;
    request.item = std::to_string(code);
    request.values = {signedInUserId()};
    request.options = uploadOptions([code](HttpMultipartForm& form) { form.appendPart("set", std::to_string(code)); });
    request.record = {{"wire", {{"set", code}}}};
    send(
        settings_actions::access, "access", std::move(request),
        [](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (space::uploadRefused(bodyOf(reply))) return finish(refusal(session, reply));
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

// ---- The signature

void SettingsStore::applyStatus(const ActionSession& session, const std::string& text) {
    // The account record is the signed-in user's: another's is left alone (its own sign-in
    // reads the signature from the service).
    if (session.current()) MVTAccount::sharedInstance().setStatus(text);
    publish(session, {SettingsChange::Kind::Status, session.userId(), {}, text});
}

void SettingsStore::updateStatus(const std::string& text, Done done) {
    using namespace store_action;
    Request request;
    request.item = MyMD5::md5OfBytes(text);
    request.values = {signedInUserId()};
    request.options = uploadOptions([text](HttpMultipartForm& form) { form.appendPart("text", text); });
    request.record = {{"wire", {{"text", text}}}};
    send(
        settings_actions::status, "status", std::move(request),
        [this, text](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (space::uploadRefused(bodyOf(reply))) return finish(refusal(session, reply));
            applyStatus(session, text);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

void SettingsStore::lookUpStatus(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const std::string text = textOf(lookup.entry.wire(), "text");
    const std::string me = lookup.session.userId();
    auto fresh = mayApply("status", lookup);
    // The signature the service shows is the one sent, or it was not taken.
    read(routes::spaceInfo, {me, me}, nullptr, [this, lookup, text, fresh, finish](const Json* reply) {
        if (!reply || !reply->is_object() || !reply->contains("status")) return finish(unknown(lookup.session));
        if (textOf(*reply, "status") != text) return finish(notTaken(lookup.session));
        if (fresh()) applyStatus(lookup.session, text);
        finish(outcome(StoreOutcome::Kind::Done, lookup.session));
    });
}

// ---- The avatar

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

void SettingsStore::uploadAvatar(const std::string& bytes, const std::string& fileName, const std::string& kept,
                                 Done done) {
    using namespace store_action;
    Request request;
    request.item = MyMD5::md5OfBytes(bytes);
    request.values = {signedInUserId()};
    request.options = uploadOptions([bytes, fileName](HttpMultipartForm& form) {
        form.appendPart("image", fileName, "application/octet-stream", bytes);
    });
    request.record = {{"wire", pictureWire(bytes)}};
    send(
        settings_actions::avatar, "avatar", std::move(request),
        [this, kept](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (space::uploadRefused(bodyOf(reply))) return finish(refusal(session, reply));
            keepAvatar(session, kept);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

void SettingsStore::lookUpAvatar(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json wire = lookup.entry.wire();
    auto fresh = mayApply("avatar", lookup);
    // The avatar the service serves now is the picture sent (then it is the one kept), or it
    // was not taken. Asked for no default picture, the service answers a user without an
    // avatar of their own with a 404: then no upload took either.
    readPicture(routes::avatar, lookup.session.userId(), Json{{"default", "false"}},
                [this, lookup, wire, fresh, finish](const std::optional<std::string>& served, bool missing) {
                    if (missing) return finish(notTaken(lookup.session));
                    if (!served || !Image::imageWithData(*served)) return finish(unknown(lookup.session));
                    // An upload an earlier version noted without what it sent: the avatar kept
                    // is the one the service serves now, as that version did.
                    const bool earlierVersion = !wire.is_object();
                    if (!earlierVersion && !isPictureSent(wire, *served)) return finish(notTaken(lookup.session));
                    if (fresh()) keepAvatar(lookup.session, *served);
                    finish(outcome(StoreOutcome::Kind::Done, lookup.session));
                });
}

// ---- The cover

namespace {
// A cover larger than this is no cover.
constexpr std::size_t kCoverByteLimit = 8u * 1024 * 1024;
}  // namespace

std::string SettingsStore::coverVersionKey(const std::string& ownerId) { return ownerId + "_spaceBGDateLine"; }

std::string SettingsStore::coverFile(const std::string& ownerId) {
    return MVTPublicMethod::getPathByFileName(ownerId + "_backGround", "png");
}

void SettingsStore::refreshCover(const std::string& owner, const std::string& version) {
    const Json stored = UserDefaults::standard().objectForKey(coverVersionKey(owner));
    // A cover kept for this version needs no fetch; the header already shows it.
    if (!MVTPublicMethod::stringIsClassNull(stored) && textOf(stored) == version &&
        MVTPublicMethod::fileExistsAtPath(coverFile(owner)))
        return;
    // The owner id names the cover file: anything but a plain name is not fetched.
    if (!post::isPlainName(owner)) return;
    const std::string url = routes::spaceCover.url({owner});
    const std::string file = coverFile(owner);
    const unsigned change = ++coverChange(owner);
    dispatchBackground([this, url, file, owner, version, change] {
        platform::ImageRef image = download::fetchPicture(UrlRequest(url), kCoverByteLimit).image;
        if (!image) return;
        // Kept as a JPEG of the whole quality, whatever form the service sent it in.
        auto jpeg = std::make_shared<std::string>(image->jpegData(1.0));
        dispatchMain([this, owner, version, change, file, jpeg] {
            if (coverChange(owner) != change || download::storeBytes(file, *jpeg) != download::Outcome::Stored)
                return;
            UserDefaults::standard().setString(coverVersionKey(owner), version);
            UserDefaults::standard().synchronize();
            changes_.publish({SettingsChange::Kind::Cover, owner, {}, "", *jpeg});
        });
    });
}

void SettingsStore::keepCover(const ActionSession& session, const std::string& version, const std::string& picture) {
    const std::string owner = session.userId();
    ++coverChange(owner);
    // The file is written whole, and only then is the version stored, so a version never
    // names a cover that is not kept.
    writeFileAtomically(coverFile(owner), picture);
    UserDefaults::standard().setString(coverVersionKey(owner), version);
    UserDefaults::standard().synchronize();
    publish(session, {SettingsChange::Kind::Cover, owner, {}, "", picture});
}

void SettingsStore::uploadCover(const std::string& frontId, const std::string& bytes, const std::string& fileName,
                                const std::string& kept, Done done) {
    using namespace store_action;
    Request request;
    request.item = frontId.empty() ? MyMD5::md5OfBytes(bytes) : "front " + frontId;
    request.values = {signedInUserId()};
    if (!frontId.empty()) request.param = {{"front", frontId}};
    request.options = uploadOptions([frontId, bytes, fileName](HttpMultipartForm& form) {
        if (frontId.empty()) form.appendPart("image", fileName, "application/octet-stream", bytes);
    });
    request.record = {{"wire", frontId.empty() ? pictureWire(bytes) : Json{{"front", frontId}}}};
    send(
        settings_actions::cover, "cover", std::move(request),
        [this, kept](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // A JSON answer with a false "success" is a refusal, never a cover version.
            const std::string body = bodyOf(reply);
            if (space::uploadRefused(body)) return finish(refusal(session, reply));
            keepCover(session, body, kept);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

void SettingsStore::lookUpCover(const Lookup& lookup, Finish finish) {
    using namespace store_action;
    const Json wire = lookup.entry.wire();
    const auto before = lookup.entry.baseline();
    const std::string me = lookup.session.userId();
    auto fresh = mayApply("cover", lookup);
    // The cover's version says whether the service took a cover since the send; the cover it
    // serves says whether it is the picture sent.
    readCoverVersion(me, [this, lookup, wire, before, me, fresh, finish](const std::optional<long long>& version) {
        if (!version) return finish(unknown(lookup.session));
        const bool ownPicture = !wire.contains("front");
        if (before && *version == *before) return finish(notTaken(lookup.session));
        // A built-in cover is told by the version alone: a later one than before the send.
        if (!ownPicture && !(before && *version > *before)) return finish(unknown(lookup.session));
        readPicture(routes::spaceCover, me, nullptr,
                    [this, lookup, wire, ownPicture, version, fresh, finish](const std::optional<std::string>& served,
                                                                             bool) {
                        const bool picture = served && Image::imageWithData(*served);
                        if (ownPicture) {
                            if (!picture) return finish(unknown(lookup.session));
                            if (!isPictureSent(wire, *served)) return finish(notTaken(lookup.session));
                        }
                        // Kept with its version; a cover that could not be read is fetched by
                        // the space as it opens.
                        if (picture && fresh()) keepCover(lookup.session, versionText(Json(*version)), *served);
                        finish(outcome(StoreOutcome::Kind::Done, lookup.session));
                    });
    });
}

// ---- Reminders

void SettingsStore::keepReminders(const std::string& userId, const std::array<std::string, 7>& kinds) {
    MVTtirraDataBase::ensureUserNewsSetting(userId);
    // The database takes the homework value before the notice value.
    MVTtirraDataBase::upDataUserNewsSettingWith(userId, kinds[0], kinds[1], kinds[2], kinds[3], kinds[4], kinds[5],
                                                kinds[6]);
}

SettingsStore::Reminders SettingsStore::reminders(const std::string& userId) {
    const Json row = MVTtirraDataBase::selectUserNewsSettingDataWith(userId);
    const auto on = [&row](const char* key) { return textOf(row, key) == "1"; };
    Reminders read;
    read.all = on("news");
    read.circle = on("feedNews");
    read.chat = on("chatNews");
    read.mentions = on("MentionNews");
    read.comments = on("commenNews");
    read.homework = on("HMNews");
    read.notices = on("NotiNews");
    read.interval = isNoValue(valueFor(row, "defaultTime")) ? std::string() : textOf(row, "defaultTime");
    return read;
}

void SettingsStore::keepReminderInterval(const std::string& userId, const std::string& seconds) {
    MVTtirraDataBase::ensureUserNewsSetting(userId);
    MVTtirraDataBase::upDataUserNewsSettingWith(userId, seconds);
}

bool SettingsStore::readProfile(const std::string& userId, std::function<void(const ProfileRead& read)> told) {
    const ActionSession session;
    const std::string url = routes::spaceInfo.url({session.userId(), userId});
    if (url.empty()) {
        RunLoop::main().post([told] { told(ProfileRead{}); });
        return true;
    }
    const ServiceRequest sent = sendService(
        std::string(routes::spaceInfo.method), url, nullptr, SendOptions{},
        [told](const ServiceReply& reply) { told(ProfileRead::fromReply(reply)); },
        [told](RequestFailure) { told(ProfileRead{}); });
    return bool(sent);
}

bool SettingsStore::readHonours(const std::string& userId,
                                std::function<void(const std::optional<HonourWall>& wall, bool failed)> told) {
    const ActionSession session;
    const std::string url = routes::spaceDecoration.url({session.userId(), userId});
    if (url.empty()) {
        RunLoop::main().post([told] { told(std::nullopt, true); });
        return true;
    }
    const ServiceRequest sent = sendService(
        std::string(routes::spaceDecoration.method), url, nullptr, SendOptions{},
        [told](const ServiceReply& reply) { told(HonourWall::fromReply(reply.json()), false); },
        [told](RequestFailure) { told(std::nullopt, true); });
    return bool(sent);
}
