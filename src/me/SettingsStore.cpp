#include "me/SettingsStore.h"

#include "me/MVTUserSettingViewController.h"
#include "me/SpaceShared.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MyMD5.h"
#include "core/SavedUser.h"
#include "core/FileDownload.h"
#include "core/InternationalControl.h"
#include "core/Routes.h"
#include "parts/PostRecord.h"

#include "platform/BackgroundQueue.h"
#include "platform/UrlRequest.h"
#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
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

// The picture a route serves for `userId` (the avatar, the cover): told its bytes, or
// nothing when none came; then `missing` says the service answered, in a whole reply, that
// it has no such picture (a 404). What a 404 means is the route's own: only its caller
// decides by it.
void readPicture(const Route& route, const std::string& userId, const Json& param,
                 std::function<void(const std::optional<std::string>& bytes, bool missing)> told) {
    SendOptions options;
    options.plainReply = true;
    options.maxBytes = kLargestPicture;
    // A lookup's read: what it finds is the action's user's, whoever has signed in since.
    store_action::read(route, {userId}, param, options,
                       [told](const ServiceReply* reply, const std::optional<RequestFailed>& failed) {
                           if (reply && reply->json().is_string()) return told(reply->json().get<std::string>(), false);
                           told(std::nullopt,
                                failed && failed->failure == RequestFailure::Refused && failed->status == 404);
                       });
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

// What the service serves now as the user's avatar, as an avatar's lookup compares it: its
// picture's digest, or "none" when it answers, in a whole reply, that the user has none of
// their own (asked for no default picture). The bytes read are kept aside for the store.
void readAvatarState(const std::string& userId, std::function<void(store_action::Read read)> told) {
    readPicture(routes::avatar, userId, Json{{"default", "false"}},
                [told](const std::optional<std::string>& served, bool missing) {
                    store_action::Read read;
                    if (missing) {
                        read.whole = true;
                        read.item = {{"picture", "none"}};
                    } else if (served && Image::imageWithData(*served)) {
                        read.whole = true;
                        read.item = {{"picture", MyMD5::md5OfBytes(*served)}};
                        SettingsStore::shared().keepServed(*served);
                    }
                    told(std::move(read));
                });
}

// The space's cover as a cover's lookup reads it: its version as the one row of the covers
// the space has had (only the newest shows), with its picture's digest once it is newer than
// the version before the send.
void readCoverState(const std::string& userId, const store_action::Entry& entry,
                    std::function<void(store_action::Read read)> told) {
    const auto before = entry.baseline();
    readCoverVersion(userId, [userId, before, told](const std::optional<long long>& version) {
        store_action::Read read;
        if (!version) return told(std::move(read));
        if (before && *version <= *before) {
            read.whole = true;
            read.rows.push_back({{"id", *version}, {"kind", "cover"}});
            return told(std::move(read));
        }
        readPicture(routes::spaceCover, userId, nullptr, [version, told](const std::optional<std::string>& served, bool) {
            store_action::Read read;
            read.whole = true;
            Json row = {{"id", *version}, {"kind", "cover"}, {"picture", nullptr}};
            if (served && Image::imageWithData(*served)) {
                row["picture"] = MyMD5::md5OfBytes(*served);
                SettingsStore::shared().keepServed(*served);
            }
            read.rows.push_back(std::move(row));
            told(std::move(read));
        });
    });
}

using store_action::valueOrNull;

}  // namespace

namespace settings_actions {

using store_action::Action;
using store_action::Check;
using store_action::Entry;
using store_action::Offer;
using store_action::Proof;
// The levels the service holds, against those asked for and those it held before the send.
const Action privacy(
    "settings", "privacy", routes::privacyUpdate, Proof::State,
    Check{.baseline =
              [](const ActionSession& s, const Entry&, std::function<void(Json)> told) {
                  store_action::readItem(routes::privacy, {s.userId()}, nullptr,
                                         [told](store_action::Read read) { told(read.whole ? read.item : Json()); });
              },
          .read = [](const Lookup& l,
                     auto told) { store_action::readItem(routes::privacy, {l.session.userId()}, nullptr, told); },
          .project = [](const Json& item) {
              return Json{{"spacePrivacy", valueOrNull(valueFor(item, "spacePrivacy"))},
                          {"messagePrivacy", valueOrNull(valueFor(item, "messagePrivacy"))}};
          },
          .applied = [](const Lookup& l, const Json&, auto told) { told(SettingsStore::shared().privacyFound(l)); }},
    {},
    Offer{.describe = [](const Entry&) { return store_action::inWords("", "修改隐私设置", ""); },
          .again = [](const Entry& e, auto done) {
              SettingsStore::shared().updatePrivacy(Privacy::fromJson(valueFor(e.record, "asked")), done);
          }});
// Nothing reads the space's access level back.
const Action access("settings", "access", routes::spaceAccessUpdate);
// The signature the user's profile shows, against the one asked for and the one before.
const Action status(
    "settings", "status", routes::statusUpdate, Proof::State,
    Check{.baseline =
              [](const ActionSession& s, const Entry&, std::function<void(Json)> told) {
                  store_action::readItem(routes::spaceInfo, {s.userId(), s.userId()}, nullptr,
                                         [told](store_action::Read read) { told(read.whole ? read.item : Json()); });
              },
          .read = [](const Lookup& l, auto told) {
              store_action::readItem(routes::spaceInfo, {l.session.userId(), l.session.userId()}, nullptr, told);
          },
          .project = [](const Json& item) { return Json{{"status", valueOrNull(valueFor(item, "status"))}}; },
          .applied = [](const Lookup& l, const Json&, auto told) { told(SettingsStore::shared().statusFound(l)); }},
    {},
    Offer{.describe = [](const Entry& e) {
              return store_action::inWords("个性签名“%@”", "修改个性签名", textOf(valueFor(e.record, "asked"), "status"));
          },
          .again = [](const Entry& e, auto done) {
              SettingsStore::shared().updateStatus(visibleTextOf(valueFor(e.record, "asked"), "status"), done);
          }});
// The avatar the service serves, against the picture sent and the one it served before. The
// picture is not kept once it went: nothing can send it again. The avatar carries no version,
// so the one served before, read again, may be a lagging copy's as well as a sign that the
// upload was never taken: only past the bound does it prove the latter, and the person is told
// then; until that, the lookups go on, and the picture sent, once read, is kept and shown.
const Action avatar(
    "settings", "avatar", routes::avatarUpload, Proof::State,
    Check{.baseline =
              [](const ActionSession& s, const Entry&, std::function<void(Json)> told) {
                  readAvatarState(s.userId(), [told](store_action::Read read) { told(read.whole ? read.item : Json()); });
              },
          .read = [](const Lookup& l, auto told) { readAvatarState(l.session.userId(), told); },
          .project = [](const Json& item) { return Json{{"picture", valueOrNull(valueFor(item, "picture"))}}; },
          .applied = [](const Lookup& l, const Json& found, auto told) {
              told(SettingsStore::shared().avatarFound(l, found));
          },
          .stateBeforeProves = false},
    [](const ActionSession&, const Entry&, const StoreOutcome& outcome) {
        // Found later; done shows itself as the kept avatar changes.
        if (outcome.notSent() && outcome.current) SettingsStore::tellAvatarNotChanged();
    });
// A cover: a version of the space's cover newer than the one before the send, showing the
// picture sent (a built-in cover shows nothing the app can compare: the newer version is it).
const Action cover("settings", "cover", routes::coverUpload, Proof::NewRow,
                   Check{.baseline =
                             [](const ActionSession& session, const Entry&, std::function<void(Json)> told) {
                                 readCoverVersion(session.userId(), [told](const std::optional<long long>& version) {
                                     told(version ? Json(*version) : Json(nullptr));
                                 });
                             },
                         .read = [](const Lookup& l, auto told) { readCoverState(l.session.userId(), l.entry, told); },
                         .project = [](const Json& row) {
                             return Json{{"kind", valueOrNull(valueFor(row, "kind"))},
                                         {"picture", valueOrNull(valueFor(row, "picture"))}};
                         },
                         .applied = [](const Lookup& l, const Json& found, auto told) {
                             told(SettingsStore::shared().coverFound(l, found));
                         }});

}  // namespace settings_actions

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

unsigned& SettingsStore::coverChange(const std::string& ownerId) {
    static std::map<std::string, unsigned> changes;
    return changes[ownerId];
}

// Each setting is one item (its kind): another value while one is pending goes once that
// one settled.
bool SettingsStore::savingAvatar() const { return store_action::onItsWay(settings_actions::avatar, "avatar"); }

bool SettingsStore::isEmptyAnswer(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && valueFor(outcome.fields, "emptyAnswer") == true;
}

void SettingsStore::publish(const ActionSession& session, SettingsChange change) {
    if (session.current()) changes_.publish(change);
}

void SettingsStore::keepServed(const std::string& picture) {
    served_.emplace_back(MyMD5::md5OfBytes(picture), picture);
    // A picture read for a lookup is wanted by that lookup alone: a few are enough.
    while (served_.size() > kServedKept) served_.erase(served_.begin());
}

std::optional<std::string> SettingsStore::served(const Json& digest) const {
    const std::string wanted = visibleTextOf(digest);
    for (auto it = served_.rbegin(); it != served_.rend(); ++it)
        if (it->first == wanted) return it->second;
    return std::nullopt;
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
    request.item = "privacy";
    request.values = {signedInUserId()};
    request.param = parameters;
    request.options.timeout = kRequestTimeout;
    request.record = {{"wire", parameters}};
    // The levels asked for, against those the service held before (read as it goes).
    request.asked = parameters;
    store_action::send(
        settings_actions::privacy, std::move(request),
        [this, parameters](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // An empty answer ends there, with nothing changed and nothing told.
            if (!reply.json().is_object() || reply.json().empty()) {
                StoreOutcome told = refusal(session, reply);
                told.fields = {{"emptyAnswer", true}};
                return finish(told);
            }
            if (!reply.succeeded()) {
                // The levels' reason is its "message" alone.
                StoreOutcome told = refusal(session, reply);
                told.message = visibleTextOf(reply.json(), "message");
                return finish(std::move(told));
            }
            applyPrivacy(session, Privacy::fromJson(parameters));
            finish(outcome(StoreOutcome::Kind::Done, session, parameters));
        },
        std::move(done));
}

Json SettingsStore::privacyFound(const Lookup& lookup) {
    const Json asked = valueFor(lookup.entry.record, "asked");
    applyPrivacy(lookup.session, Privacy::fromJson(asked));
    return asked;
}

// ---- The space's access level

void SettingsStore::updateSpaceAccess(int code, Done done) {
    using namespace store_action;
    Request request;
    request.item = "access";
    request.values = {signedInUserId()};
    request.options = uploadOptions([code](HttpMultipartForm& form) { form.appendPart("set", std::to_string(code)); });
    request.record = {{"wire", {{"set", code}}}};
    store_action::send(
        settings_actions::access, std::move(request),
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
    request.item = "status";
    request.values = {signedInUserId()};
    request.options = uploadOptions([text](HttpMultipartForm& form) { form.appendPart("text", text); });
    request.record = {{"wire", {{"text", text}}}};
    // The signature asked for, against the one the service showed before (read as it goes).
    request.asked = {{"status", text}};
    store_action::send(
        settings_actions::status, std::move(request),
        [this, text](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (space::uploadRefused(bodyOf(reply))) return finish(refusal(session, reply));
            applyStatus(session, text);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

Json SettingsStore::statusFound(const Lookup& lookup) {
    const std::string text = visibleTextOf(valueFor(lookup.entry.record, "asked"), "status");
    applyStatus(lookup.session, text);
    return Json::object();
}

// ---- The avatar

void SettingsStore::keepAvatar(const ActionSession& session, const std::string& picture) {
    MVTPublicMethod::keepFaceImage(session.userId(), picture);
    // The copy under the settings folder is no user's own: only the one signed in writes it.
    if (session.current())
        if (auto image = Image::imageWithData(picture)) MVTPublicMethod::saveBackGroudImage(image, "icon");
    publish(session, {SettingsChange::Kind::Avatar, session.userId()});
}

void SettingsStore::uploadAvatar(const std::string& bytes, const std::string& fileName, const std::string& kept,
                                 Done done) {
    using namespace store_action;
    Request request;
    request.item = "avatar";
    request.values = {signedInUserId()};
    request.options = uploadOptions([bytes, fileName](HttpMultipartForm& form) {
        form.appendPart("image", fileName, "application/octet-stream", bytes);
    });
    request.record = {{"wire", pictureWire(bytes)}};
    // The picture sent, against the avatar the service served before (read as it goes).
    request.asked = {{"picture", MyMD5::md5OfBytes(bytes)}};
    store_action::send(
        settings_actions::avatar, std::move(request),
        [this, kept](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            if (space::uploadRefused(bodyOf(reply))) return finish(refusal(session, reply));
            keepAvatar(session, kept);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

void SettingsStore::tellAvatarNotChanged() {
    // The button's title is not looked up in the string table.
    AlertView::make(localized("提示"), localized("更改头像失败,请重新更改"), {}, "确定")->show();
}

Json SettingsStore::avatarFound(const Lookup& lookup, const Json& found) {
    // The avatar kept is the one the service serves now (the picture sent).
    if (const auto picture = served(valueFor(found, "picture"))) keepAvatar(lookup.session, *picture);
    return Json::object();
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
    request.item = "cover";
    request.values = {signedInUserId()};
    if (!frontId.empty()) request.param = {{"front", frontId}};
    request.options = uploadOptions([frontId, bytes, fileName](HttpMultipartForm& form) {
        if (frontId.empty()) form.appendPart("image", fileName, "application/octet-stream", bytes);
    });
    request.record = {{"wire", frontId.empty() ? pictureWire(bytes) : Json{{"front", frontId}}}};
    // A version of the cover newer than the one before, showing the picture sent (a built-in
    // cover's picture is the service's own: not compared).
    request.expect = {{"kind", "cover"}};
    if (frontId.empty()) request.expect["picture"] = MyMD5::md5OfBytes(bytes);
    store_action::send(
        settings_actions::cover, std::move(request),
        [this, kept](const ActionSession& session, const ServiceReply& reply, Finish finish) {
            // A JSON answer with a false "success" is a refusal, never a cover version.
            const std::string body = bodyOf(reply);
            if (space::uploadRefused(body)) return finish(refusal(session, reply));
            keepCover(session, body, kept);
            finish(outcome(StoreOutcome::Kind::Done, session));
        },
        std::move(done));
}

Json SettingsStore::coverFound(const Lookup& lookup, const Json& found) {
    // Kept with its version; a cover that could not be read is fetched by the space as it
    // opens.
    if (const auto picture = served(valueFor(found, "picture")))
        keepCover(lookup.session, versionText(valueFor(found, "id")), *picture);
    return Json::object();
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
    // An answer after a sign-out or a switch is the earlier user's: nobody is told it.
    const ServiceRequest sent = sendForSession<ProfileRead>(
        session, routes::spaceInfo, {session.userId(), userId}, nullptr, SendOptions{}, &ProfileRead::fromReply,
        told, [told](RequestFailure) { told(ProfileRead{}); });
    return bool(sent);
}

bool SettingsStore::refreshStanding(std::function<void(bool taken)> told) {
    const ActionSession session;
    const ServiceRequest sent = sendForSession(
        session, routes::spaceInfo, {session.userId(), session.userId()}, Json{{"refresh", "true"}}, SendOptions{},
        [told](const ServiceReply& reply) {
            if (!reply.hasSuccess()) return told(false);
            auto& account = MVTAccount::sharedInstance();
            const std::string role = account.role().value_or("");
            const Json& body = reply.json();
            auto take = [&body](const char* key, auto setter) {
                const Json& value = valueFor(body, key);
                if (!MVTPublicMethod::stringIsClassNull(value)) setter(textOf(value));
            };
            // A student's points left and won; a teacher's points are what they won.
            if (role == "student") {
                take("creditLevel", [&](const std::string& v) { account.setUserLvl(v); });
                take("creditLast", [&](const std::string& v) { account.setUserIntegral(v); });
                take("creditGet", [&](const std::string& v) { account.setUserIntegralGet(v); });
            } else if (role != "parent") {
                take("creditGet", [&](const std::string& v) { account.setUserIntegral(v); });
            }
            take("status", [&](const std::string& v) { account.setStatus(v); });
            rewriteSavedUserFromAccount();
            told(true);
        },
        [told](RequestFailure) { told(false); }, [told] { told(false); });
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
    const ServiceRequest sent = sendForSession<std::optional<HonourWall>>(
        session, routes::spaceDecoration, {session.userId(), userId}, nullptr, SendOptions{},
        [](const ServiceReply& reply) { return HonourWall::fromReply(reply.json()); },
        [told](const std::optional<HonourWall>& wall) { told(wall, false); },
        [told](RequestFailure) { told(std::nullopt, true); });
    return bool(sent);
}
