// What decides an action's outcome: what it sends (its content is part of what it is), and
// only what proves its result, by one rule for every lookup (a new row, an item gone, a
// state), with a lookup right after a lost reply never concluding "not taken", results kept
// apart from look-alikes, and an unknown that ends in the person's choice.

#include "support/ServiceFixture.h"
#include "support/StoreLookupTable.h"

#include "core/InternationalControl.h"
#include "shell/NetworkBannerView.h"
#include "store/StoreAction.h"

#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"

#include "platform/Files.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

using namespace platform;
using sample_service::Fault;
using sample_service::Reply;
using store_action::Entry;
using store_action::Proof;
using store_action::Read;
using Kind = StoreOutcome::Kind;

namespace send_path_proof {

// ---- The one rule, by itself -------------------------------------------------------------

Json projectText(const Json& row) {
    const auto orNull = [](const Json& value) { return isNoValue(value) ? Json() : value; };
    return Json{{"uid", orNull(valueFor(row, "uid"))}, {"content", orNull(valueFor(row, "content"))},
                {"love", orNull(valueFor(row, "love"))}};
}

Entry entryWith(Json record, const std::string& item = "7") {
    Entry entry;
    entry.item = item;
    entry.record = std::move(record);
    return entry;
}

Read whole(Json rows) { return Read{true, std::move(rows), Json()}; }

TEST(JudgeTest, EveryVerdictComesFromTheOneRule) {
    const Json expect{{"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}};
    const Json newRow{{"baseline", 10}, {"expect", expect}};
    const Json mine{{"id", 12}, {"uid", "1001"}, {"content", "明天 8:00 集合 &amp; 出发"}};
    const Json other{{"id", 11}, {"uid", "2001"}, {"content", nullptr}};
    const Json state{{"asked", {{"love", "1"}}}, {"before", {{"love", "0"}, {"likeCount", "3"}}}};
    const Json anyOther{{"asked", {{"love", "1"}}}, {"before", {{"love", nullptr}}}};
    struct Case {
        const char* what;
        Proof proof;
        Json record;
        Read read;
        bool settled;
        std::set<std::string> others;
        Kind kind;
        bool forNow;
    };
    const Case cases[] = {
        // A new row.
        {"one newer row shows every field (the service keeps the text unescaped)", Proof::NewRow, newRow,
         whole({mine, other}), false, {}, Kind::Done, false},
        {"the service trimmed it and wrote its line ends its own way", Proof::NewRow,
         Json{{"baseline", 10}, {"expect", {{"uid", "1001"}, {"content", "第一行\n第二行"}}}},
         whole({{{"id", 11}, {"uid", "1001"}, {"content", "  第一行\r\n第二行 \u3000"}}}), true, {}, Kind::Done, false},
        {"none newer, read back to the baseline, the service done acting", Proof::NewRow, newRow,
         whole({other, Json{{"id", 10}, {"uid", "2001"}}}), true, {}, Kind::NotSent, false},
        {"none newer, read past the baseline (its row gone)", Proof::NewRow, newRow,
         whole({other, Json{{"id", 8}, {"uid", "2001"}}}), true, {}, Kind::NotSent, false},
        {"none newer, the service may still be acting", Proof::NewRow, newRow,
         whole({other, Json{{"id", 9}, {"uid", "2001"}}}), false, {}, Kind::Unknown, true},
        // A read proves only what it covers.
        {"an empty page", Proof::NewRow, newRow, whole(Json::array()), true, {}, Kind::Unknown, false},
        {"a page that ends before the baseline", Proof::NewRow, newRow, whole({other}), true, {}, Kind::Unknown, false},
        {"an empty list that was empty before the send", Proof::NewRow,
         Json{{"baseline", 0}, {"expect", expect}}, whole(Json::array()), true, {}, Kind::NotSent, false},
        {"the match is at the baseline: an earlier one", Proof::NewRow, newRow,
         whole({Json{{"id", 10}, {"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}}}), true, {}, Kind::NotSent, false},
        {"two match", Proof::NewRow, newRow,
         whole({mine, Json{{"id", 13}, {"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}}}), true, {}, Kind::Unknown,
         false},
        {"two match, one another entry's result", Proof::NewRow, newRow,
         whole({mine, Json{{"id", 13}, {"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}}}), true, {"13"}, Kind::Done,
         false},
        {"a row of the user's without the compared text", Proof::NewRow, newRow,
         whole({Json{{"id", 12}, {"uid", "1001"}, {"content", "<null>"}}}), true, {}, Kind::Unknown, false},
        {"a row without an id", Proof::NewRow, newRow, whole({Json{{"uid", "1001"}, {"content", "x"}}}), true, {},
         Kind::Unknown, false},
        {"a read that was not whole", Proof::NewRow, newRow, Read{false, Json::array({mine}), Json()}, true, {},
         Kind::Unknown, false},
        // Gone.
        {"the item is not in a whole read that covers it", Proof::Gone, Json::object(),
         whole({Json{{"id", 9}}, Json{{"id", 3}}}), false, {}, Kind::Done, false},
        {"the item is there, the service done acting", Proof::Gone, Json::object(), whole({Json{{"id", 7}}}), true, {},
         Kind::NotSent, false},
        {"the item is there, the service may still be acting", Proof::Gone, Json::object(), whole({Json{{"id", "7"}}}),
         false, {}, Kind::Unknown, true},
        {"a refusal answered the read", Proof::Gone, Json::object(), Read{}, true, {}, Kind::Unknown, false},
        {"the whole list, in its own order, holds others and not the item", Proof::Gone, Json::object(),
         Read{true, Json::array({Json{{"id", 30}}}), Json(), true}, true, {}, Kind::Done, false},
        // A state.
        {"the state asked for", Proof::State, state, Read{true, Json::array(), Json{{"love", 1}}}, false, {}, Kind::Done,
         false},
        {"the state before, the service done acting", Proof::State, state, Read{true, Json::array(), Json{{"love", "0"}}},
         true, {}, Kind::NotSent, false},
        {"the state before, right after the time-out", Proof::State, state,
         Read{true, Json::array(), Json{{"love", "0"}}}, false, {}, Kind::Unknown, true},
        {"the state as null", Proof::State, state, Read{true, Json::array(), Json{{"love", nullptr}}}, true, {},
         Kind::Unknown, false},
        {"the state as \"<null>\"", Proof::State, state, Read{true, Json::array(), Json{{"love", "<null>"}}}, true, {},
         Kind::Unknown, false},
        {"no state in the record", Proof::State, state, Read{true, Json::array(), Json{{"likeCount", 4}}}, true, {},
         Kind::Unknown, false},
        {"a state other than asked, and nothing known of the state before", Proof::State,
         Json{{"asked", {{"love", "1"}}}}, Read{true, Json::array(), Json{{"love", "0"}}}, true, {}, Kind::Unknown, false},
        // An action that makes several rows (pictures uploaded together).
        {"as many newer rows as it makes", Proof::NewRow, Json{{"baseline", 10}, {"expect", expect}, {"rows", 2}},
         whole({mine, Json{{"id", 11}, {"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}}}), true, {}, Kind::Done, false},
        {"fewer newer rows than it makes", Proof::NewRow, Json{{"baseline", 10}, {"expect", expect}, {"rows", 2}},
         whole({mine, other}), true, {}, Kind::Unknown, false},
        {"more newer rows than it makes", Proof::NewRow, Json{{"baseline", 10}, {"expect", expect}, {"rows", 2}},
         whole({Json{{"id", 14}, {"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}}, mine,
                Json{{"id", 11}, {"uid", "1001"}, {"content", "明天 8:00 集合 & 出发"}}}),
         true, {}, Kind::Unknown, false},
        // A removal of several.
        {"none of the items left", Proof::Gone, Json{{"targets", {"7", "8"}}}, whole({Json{{"id", 9}}, Json{{"id", 3}}}),
         true, {}, Kind::Done, false},
        {"every item still there", Proof::Gone, Json{{"targets", {"7", "8"}}},
         whole({Json{{"id", 8}}, Json{{"id", "7"}}, Json{{"id", 3}}}), true, {}, Kind::NotSent, false},
        {"some of the items still there", Proof::Gone, Json{{"targets", {"7", "8"}}}, whole({Json{{"id", 8}}, Json{{"id", 3}}}),
         true, {}, Kind::Unknown, false},
        // Another's change meanwhile looks the same: only the state read before the send tells.
        {"a state other than asked, the state before recorded as never read", Proof::State, anyOther,
         Read{true, Json::array(), Json{{"love", "0"}}}, true, {}, Kind::Unknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto verdict = store_action::judge(c.proof, &projectText, entryWith(c.record), c.read, c.settled, c.others);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.forNow, c.forNow);
        if (c.kind == Kind::Done && c.record == newRow) {
            EXPECT_EQ(textOf(verdict.found, "id"), "12");
        }
        if (c.kind == Kind::Done && c.proof == Proof::NewRow) {
            EXPECT_EQ(verdict.rows.size(), std::size_t(std::max<long long>(1, integerValue(valueFor(c.record, "rows")))));
        }
    }
}

// A state read that does not carry the item's state proves nothing, whatever the action's
// project makes of it: neither the state asked for nor the one before.
TEST(JudgeTest, AStateReadBackBlankProvesNothing) {
    const Json state{{"asked", {{"love", "1"}}}, {"before", {{"love", "0"}}}};
    // A project that reads a missing field as "none" (a relation, a star): "0" is the state before.
    const store_action::Project noneAsZero = [](const Json& item) {
        const Json& love = valueFor(item, "love");
        return Json{{"love", isNoValue(love) ? Json("0") : love}};
    };
    // A project that hands over a list of what the item holds (who praised it) as its state.
    const store_action::Project asIs = [](const Json& item) { return Json{{"love", valueFor(item, "love")}}; };
    const auto item = [](Json record) { return Read{true, Json::array(), std::move(record)}; };
    struct Case {
        const char* what;
        store_action::Project project;
        Read read;
        Kind kind;
    };
    const Case cases[] = {
        {"a blank body", noneAsZero, item(Json()), Kind::Unknown},
        {"a record of nothing, {}", noneAsZero, item(Json::object()), Kind::Unknown},
        {"an empty list where the record belongs", noneAsZero, item(Json::array()), Kind::Unknown},
        {"a list of records where the record belongs", asIs, item(Json::array({Json{{"love", "0"}}})), Kind::Unknown},
        {"text where the record belongs", noneAsZero, item(Json("0")), Kind::Unknown},
        {"a record without the state", &projectText, item(Json{{"id", 7}, {"likeCount", 3}}), Kind::Unknown},
        {"the state as an empty list", asIs, item(Json{{"love", Json::array()}}), Kind::Unknown},
        {"the state as an empty record", asIs, item(Json{{"love", Json::object()}}), Kind::Unknown},
        {"a read that was not whole, holding the state before", asIs, Read{false, Json::array(), Json{{"love", "0"}}},
         Kind::Unknown},
        // What a whole record proves, beside them.
        {"a record holding the state before", noneAsZero, item(Json{{"id", 7}, {"love", "0"}}), Kind::NotSent},
        {"a record of the item whose project reads an absent field as the state before (a profile naming no relation)", noneAsZero, item(Json{{"id", 7}}),
         Kind::NotSent},
        {"a record holding the state asked for", asIs, item(Json{{"id", 7}, {"love", 1}}), Kind::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto verdict = store_action::judge(Proof::State, c.project, entryWith(state), c.read, true, {});
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_FALSE(verdict.forNow);
    }
}

// A state that carries no version (a picture served as it is) read as it was before the send
// may be a lagging copy's: where the action says so, it proves nothing at any time, while
// the state asked for still proves the action done and any other state proves nothing.
TEST(JudgeTest, AStateBeforeALaggingCopyServesAlikeProvesNothingWhereTheActionSaysSo) {
    const Json state{{"asked", {{"love", "1"}}}, {"before", {{"love", "0"}}}};
    const auto item = [](Json record) { return Read{true, Json::array(), std::move(record)}; };
    struct Case {
        const char* what;
        Read read;
        bool settled;
        bool stateBeforeProves;
        Kind kind;
        bool forNow;
    };
    const Case cases[] = {
        {"the state before, once settled, where it proves", item(Json{{"love", "0"}}), true, true, Kind::NotSent, false},
        {"the state before, not yet settled, where it proves", item(Json{{"love", "0"}}), false, true, Kind::Unknown, true},
        {"the state before, once settled, where it proves nothing", item(Json{{"love", "0"}}), true, false, Kind::Unknown,
         false},
        {"the state before, not yet settled, where it proves nothing", item(Json{{"love", "0"}}), false, false,
         Kind::Unknown, false},
        {"the state asked for, where the state before proves nothing", item(Json{{"love", "1"}}), true, false, Kind::Done,
         false},
        {"another state, where the state before proves nothing", item(Json{{"love", "2"}}), true, false, Kind::Unknown,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto verdict =
            store_action::judge(Proof::State, &projectText, entryWith(state), c.read, c.settled, {}, c.stateBeforeProves);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.forNow, c.forNow);
    }
}

TEST(JudgeTest, AnEmptyReadProvesARemovalOnlyOfAListThatHeldNothingElse) {
    const Json others{{"heldOthers", true}};
    const Json onlyIt{{"heldOthers", false}};
    const Json earlier = Json::object();  // an entry that kept nothing of what its list held
    const Read empty = whole(Json::array());
    const Read withoutIt = whole({Json{{"id", 9}}, Json{{"id", 3}}});
    struct Case {
        const char* what;
        Json record;
        Read read;
        Kind kind;
    };
    const Case cases[] = {
        {"an empty read of a list that held others (a page lost or answered empty)", others, empty, Kind::Unknown},
        {"an empty read of a list that held only the item", onlyIt, empty, Kind::Done},
        {"an empty read for an entry that kept nothing of its list", earlier, empty, Kind::Unknown},
        {"a read of other rows without the item, the list held others", others, withoutIt, Kind::Done},
        {"a read of other rows without the item, for an entry that kept nothing of its list", earlier, withoutIt,
         Kind::Done},
        {"an empty read of a list that held only the items removed together",
         Json{{"heldOthers", false}, {"targets", {"7", "8"}}}, empty, Kind::Done},
        {"an empty read of a list that held others beside the items removed together",
         Json{{"heldOthers", true}, {"targets", {"7", "8"}}}, empty, Kind::Unknown},
        {"an empty read that was not whole", onlyIt, Read{false, Json::array(), Json()}, Kind::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store_action::judge(Proof::Gone, nullptr, entryWith(c.record), c.read, true, {}).kind, c.kind);
    }
}

TEST(JudgeTest, WhatAListHeldBesidesTheRemovedIsTold) {
    store_action::Request one;
    one.item = "7";
    EXPECT_FALSE(store_action::othersListed(one, {"7"}));
    EXPECT_TRUE(store_action::othersListed(one, {})) << "a list without the item is not the list as it stands";
    EXPECT_TRUE(store_action::othersListed(one, {"7", "12"}));
    store_action::Request target = one;
    target.target = "40";
    EXPECT_TRUE(store_action::othersListed(target, {"7"}));
    EXPECT_FALSE(store_action::othersListed(target, {"40"}));
    store_action::Request several;
    several.item = "album 3";
    several.targets = {"7", "8"};
    EXPECT_FALSE(store_action::othersListed(several, {"8", "7"}));
    EXPECT_TRUE(store_action::othersListed(several, {"8", "7", "6"}));
    EXPECT_TRUE(store_action::othersListed(several, {"8"}));
}

// ---- Against the service ----------------------------------------------------------------

// What the service holds: notes (new rows of user 1001's list), hearts (a toggled state per
// item) and what acted.
struct Held {
    std::mutex mutex;
    Json notes = Json::array();  // newest first
    long long nextId = 100;
    std::map<std::string, int> hearts;
    int noteRequests = 0;
    int heartRequests = 0;
    // Reads of the list answered before every later one fails with an error page; -1: all.
    int readsAnswered = -1;
    // A read with a bound (a further page) fails with an error page.
    bool furtherPagesFail = false;
    // Rows of others the service lists above a note as it takes it.
    int othersAboveTheNote = 0;
};
Held& held() {
    static Held state;
    return state;
}

// What the actions' Later hooks heard.
std::vector<std::pair<Entry, StoreOutcome>>& laterHeard() {
    static std::vector<std::pair<Entry, StoreOutcome>> heard;
    return heard;
}
void heardLater(const ActionSession&, const Entry& entry, const StoreOutcome& outcome) {
    laterHeard().emplace_back(entry, outcome);
}

store_action::ListQuery notesQuery() {
    store_action::ListQuery query;
    query.route = &routes::feedList;
    query.values = {"1001"};
    return query;
}

Json projectNote(const Json& row) {
    return Json{{"uid", isNoValue(valueFor(row, "uid")) ? Json() : valueFor(row, "uid")},
                {"content", isNoValue(valueFor(row, "content")) ? Json() : valueFor(row, "content")}};
}

// A note: a new row of the user's list, its text as sent.
const store_action::Action note(
    "test", "note", routes::postPraise, Proof::NewRow,
    store_action::Check{
        .baseline = [](const ActionSession&, const Entry&,
                       std::function<void(Json)> told) { store_action::newestId(notesQuery(), told); },
        .read = [](const store_action::Lookup& l, auto told) { store_action::readNewer(notesQuery(), l.entry, told); },
        .project = &projectNote,
        .list = [](const Entry& e) { return "notes of " + e.userId; },
        .applied = [](const store_action::Lookup&, const Json& found, auto told) { told(Json{{"note", found}}); }},
    &heardLater,
    store_action::Offer{.describe = [](const Entry& e) { return store_action::inWords("评论“%@”", "一条评论", visibleTextOf(e.record, "text")); },
                        .again =
                            [](const Entry& e, auto done) {
                                store_action::Request request;
                                request.item = e.item + " again";
                                request.values = {"1001", "7"};
                                request.param = {{"text", visibleTextOf(e.record, "text")}};
                                request.record = {{"text", visibleTextOf(e.record, "text")}};
                                request.expect = {{"uid", "1001"}, {"content", visibleTextOf(e.record, "text")}};
                                store_action::send(note, request,
                                                   [](const ActionSession& s, const ServiceReply& reply, auto finish) {
                                                       if (!reply.succeeded()) return finish(store_action::refusal(s, reply));
                                                       StoreOutcome told = store_action::outcome(Kind::Done, s);
                                                       told.result = visibleTextOf(reply.json(), "id");
                                                       finish(told);
                                                   },
                                                   done);
                            }});

// A heart: a state toggled by each request on the item.
const store_action::Action heart(
    "test", "heart", routes::itemPraise, Proof::State,
    store_action::Check{.toggle = true,
                        .read =
                            [](const store_action::Lookup& l, auto told) {
                                store_action::readItem(routes::postState, {"1001", l.entry.item}, nullptr, told);
                            },
                        .project = [](const Json& item) {
                            return Json{{"love", isNoValue(valueFor(item, "love")) ? Json() : valueFor(item, "love")}};
                        }},
    &heardLater);

// A flag: a state set (not toggled) whose state before is read from the service as it goes.
Json projectLove(const Json& item) {
    return Json{{"love", isNoValue(valueFor(item, "love")) ? Json() : valueFor(item, "love")}};
}
const store_action::Action flag(
    "test", "flag", routes::itemPraise, Proof::State,
    store_action::Check{.baseline =
                            [](const ActionSession&, const Entry& e, std::function<void(Json)> told) {
                                store_action::readItem(routes::postState, {"1001", e.item}, nullptr,
                                                       [told](Read read) { told(read.whole ? read.item : Json()); });
                            },
                        .read =
                            [](const store_action::Lookup& l, auto told) {
                                store_action::readItem(routes::postState, {"1001", l.entry.item}, nullptr, told);
                            },
                        .project = &projectLove},
    &heardLater);

// A drop: a note of the list taken away.
const store_action::Action drop(
    "test", "drop", routes::commentDelete, Proof::Gone,
    store_action::Check{.read = [](const store_action::Lookup& l,
                                   auto told) { store_action::readCovering(notesQuery(), l.entry.item, told); },
                        .list = [](const Entry& e) { return "notes of " + e.userId; }},
    &heardLater);

// A photo: a new row of the user's list, its caption as sent; its files kept beside the
// journal to go again as they went.
void sendPhoto(const std::string& item, const std::string& caption,
               std::function<void(platform::HttpMultipartForm& form)> parts, store_action::Done done);
const store_action::Action photo(
    "test", "photo", routes::classAlbumUpload, Proof::NewRow,
    store_action::Check{
        .baseline = [](const ActionSession&, const Entry&,
                       std::function<void(Json)> told) { store_action::newestId(notesQuery(), told); },
        .read = [](const store_action::Lookup& l, auto told) { store_action::readNewer(notesQuery(), l.entry, told); },
        .project = &projectNote},
    &heardLater,
    store_action::Offer{
        .describe = [](const Entry& e) { return store_action::inWords("上传照片“%@”", "上传照片", visibleTextOf(e.record, "text")); },
        .again = [](const Entry& e, auto done) { sendPhoto(e.item, visibleTextOf(e.record, "text"), store_action::keptPartsOf(e), done); },
        .keepsFiles = true});

void sendPhoto(const std::string& item, const std::string& caption,
               std::function<void(platform::HttpMultipartForm& form)> parts, store_action::Done done) {
    store_action::Request request;
    request.item = item;
    request.values = {"1001", "7"};
    request.record = {{"text", caption}};
    request.expect = {{"uid", "1001"}, {"content", caption}};
    request.options.multipart = std::move(parts);
    store_action::send(
        photo, request,
        [](const ActionSession& s, const ServiceReply& reply, auto finish) {
            StoreOutcome told = store_action::outcome(Kind::Done, s);
            told.result = visibleTextOf(reply.json(), "id");
            finish(told);
        },
        std::move(done));
}

class SendPathProofTest : public testing_support::ServiceTest {
protected:
    static constexpr const char* kNotes = "services/norvo/feed/%@/list/1";
    static constexpr const char* kNote = "services/norvo/user/%@/feed/%@/praise";
    static constexpr const char* kHeart = "services/norvo/user/%@/%@/%@/praise";
    static constexpr const char* kState = "services/norvo/user/%@/feed/%@/stateCount";
    static constexpr const char* kDrop = "services/norvo/user/%@/comment/%@/delete";
    static constexpr const char* kPhoto = "services/norvo/class/%@/album/%@/upload/photo";

    void SetUp() override {
        ServiceTest::SetUp();
        MVTAccount::sharedInstance().setUserId("1001");
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
        store_action::forgetForTests();
        laterHeard().clear();
        {
            std::lock_guard lock(held().mutex);
            held().notes = Json::array({Json{{"id", 90}, {"uid", "2001"}, {"content", "早上好"}}});
            held().nextId = 100;
            held().hearts.clear();
            held().noteRequests = held().heartRequests = 0;
            held().readsAnswered = -1;
            held().furtherPagesFail = false;
            held().othersAboveTheNote = 0;
        }
        if (auto label = shell::NetworkBannerView::shared()->label()) label->setText("");
        this->service().route("GET", kNotes, [](const sample_service::RecordedRequest& request) {
            std::lock_guard lock(held().mutex);
            const auto older = request.queryValue("maxIdNotIncludeSelf");
            if (held().readsAnswered == 0 || (older && held().furtherPagesFail))
                return Reply::text("<html><body>500</body></html>", "text/html", 500);
            if (held().readsAnswered > 0) --held().readsAnswered;
            const long long limit = std::stoll(request.queryValue("limit").value_or("15"));
            Json page = Json::array();
            for (const auto& row : held().notes) {
                if (older && integerValue(valueFor(row, "id")) >= std::stoll(*older)) continue;
                if (static_cast<long long>(page.size()) < limit) page.push_back(row);
            }
            return Reply::json(page);
        });
        // The hearts' pattern takes any module: the notes' (added after) wins for its own.
        this->service().route("GET", kHeart, [](const sample_service::RecordedRequest& request) {
            std::lock_guard lock(held().mutex);
            ++held().heartRequests;
            int& love = held().hearts[request.arguments.at(2)];
            love = 1 - love;
            return Reply::json({{"success", 1}, {"love", love}});
        });
        this->service().route("GET", kNote, [](const sample_service::RecordedRequest& request) {
            std::lock_guard lock(held().mutex);
            ++held().noteRequests;
            const long long id = held().nextId++;
            held().notes.insert(held().notes.begin(),
                                   Json{{"id", id}, {"uid", "1001"}, {"content", request.queryValue("text").value_or("")}});
            for (; held().othersAboveTheNote > 0; --held().othersAboveTheNote)
                held().notes.insert(held().notes.begin(),
                                       Json{{"id", held().nextId++}, {"uid", "2001"}, {"content", "别人的"}});
            return Reply::json({{"success", 1}, {"id", id}});
        });
        this->service().route("POST", kPhoto, [](const sample_service::RecordedRequest& request) {
            std::lock_guard lock(held().mutex);
            ++held().noteRequests;
            std::string caption;
            Json files = Json::array();
            for (const auto& part : request.parts) {
                if (part.fileName.empty()) caption = part.bytes;
                else files.push_back({{"name", part.fileName}, {"type", part.contentType}, {"bytes", part.bytes}});
            }
            const long long id = held().nextId++;
            held().notes.insert(held().notes.begin(),
                                Json{{"id", id}, {"uid", "1001"}, {"content", caption}, {"files", files}});
            return Reply::json({{"success", 1}, {"id", id}});
        });
        this->service().route("GET", kState, [](const sample_service::RecordedRequest& request) {
            std::lock_guard lock(held().mutex);
            return Reply::json({{"success", 1}, {"love", held().hearts[request.arguments.at(1)]}});
        });
        this->service().route("GET", kDrop, [](const sample_service::RecordedRequest& request) {
            std::lock_guard lock(held().mutex);
            auto& notes = held().notes;
            const auto before = notes.size();
            Json kept = Json::array();
            for (const auto& row : notes)
                if (textOf(row, "id") != request.arguments.at(1)) kept.push_back(row);
            notes = std::move(kept);
            return Reply::json({{"success", notes.size() < before ? 1 : 0}});
        });
    }
    void TearDown() override {
        AlertView::clearVisible();
        store_action::forgetForTests();
        ServiceTest::TearDown();
    }

    // Sends `text` as a note on `item`; its outcome comes to `told`, and `then` runs as it is told.
    void sendNote(const std::string& item, const std::string& text, std::shared_ptr<std::optional<StoreOutcome>> told,
                  std::function<void()> then = {}) {
        store_action::Request request;
        request.item = item;
        request.values = {"1001", "7"};
        request.param = {{"text", text}};
        request.record = {{"text", text}};
        request.expect = {{"uid", "1001"}, {"content", text}};
        store_action::send(
            note, request,
            [](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
                if (!reply.succeeded()) return finish(store_action::refusal(session, reply));
                StoreOutcome done = store_action::outcome(Kind::Done, session, reply.json());
                done.result = visibleTextOf(reply.json(), "id");
                finish(done);
            },
            [told, then](const StoreOutcome& outcome) {
                *told = outcome;
                if (then) then();
            });
    }
    StoreOutcome noteOutcome(const std::string& item, const std::string& text) {
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        sendNote(item, text, told);
        EXPECT_TRUE(pumpUntil([told] { return told->has_value(); }));
        EXPECT_TRUE(waitForReplies());
        return told->value_or(StoreOutcome{});
    }
    // A heart tap on `item` asking for `asked`, shown as `shown` before.
    void tapHeart(const std::string& item, int asked, std::shared_ptr<std::optional<StoreOutcome>> told) {
        store_action::Request request;
        request.item = item;
        request.values = {"1001", "test", item};
        request.asked = {{"love", std::to_string(asked)}};
        request.before = {{"love", std::to_string(1 - asked)}};
        store_action::send(
            heart, request,
            [](const ActionSession& session, const ServiceReply&, store_action::Finish finish) {
                finish(store_action::outcome(Kind::Done, session));
            },
            [told](const StoreOutcome& outcome) { *told = outcome; });
    }
    std::vector<std::string> noteTexts() {
        std::lock_guard lock(held().mutex);
        std::vector<std::string> texts;
        for (const auto& row : held().notes)
            if (textOf(row, "uid") == "1001") texts.push_back(textOf(row, "content"));
        return texts;
    }
    static Json journal() { return MVTtirraDataBase::selectJournalEntries("1001"); }
    // The requests of `pattern` that reached the service, in order, as indexes among all.
    std::vector<std::size_t> requestsTo(const std::string& pattern) {
        std::vector<std::size_t> at;
        const auto requests = ServiceTest::service().requests();
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (testing_support::requestTo(requests[i], "GET", pattern.c_str())) at.push_back(i);
        return at;
    }
    std::string bannerText() {
        auto label = shell::NetworkBannerView::shared()->label();
        return label ? label->text() : std::string();
    }
    // The baseline is read; every read after it fails.
    static void readsFailAfterTheBaseline() {
        std::lock_guard lock(held().mutex);
        held().readsAnswered = 1;
    }
    static void readsAnswer() {
        std::lock_guard lock(held().mutex);
        held().readsAnswered = -1;
        held().furtherPagesFail = false;
    }
    // The test starts again from nothing (a case of a table that needs a clean home).
    void afresh() {
        TearDown();
        SetUp();
    }
    // The clock moves past the time the service may still be acting on a request just sent.
    void pastTheSettleTime() { advance(platform::UrlRequest::kDefaultTimeout + store_action::kSettleMargin + 1); }
    // Start after start (a sign-in each) over the person's day, until an outcome still unknown
    // is past the bound.
    void startsThroughTheBound() {
        for (int start = 0; start < store_action::kBoundStarts; ++start) {
            advance(store_action::kBoundSeconds / store_action::kBoundStarts + 1);
            store_action::signedIn("1001");
            ASSERT_TRUE(waitForReplies());
            RunLoop::main().pump();
        }
    }
    // Through the bound, while nothing can tell: the person chooses 重新发送, the service is
    // asked first and still cannot tell, and the person is asked again (`alert`), now knowing
    // it may go twice.
    void askedAgainPastTheBound(std::shared_ptr<AlertView>& alert) {
        ASSERT_NO_FATAL_FAILURE(startsThroughTheBound());
        alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return AlertView::topAlert() && AlertView::topAlert() != alert; }));
        alert = AlertView::topAlert();
    }
};

// The person sends a note, its reply is lost and nothing can tell; then other words on the
// same item: the earlier is looked up first (its outcome to its Later), then the new one goes
// and is told by its own reply.
TEST_F(SendPathProofTest, OtherContentOnAPendingItemIsANewActionSentOnceTheEarlierSettled) {
    ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::ActThenClose, 0, 1));
    readsFailAfterTheBaseline();
    ASSERT_EQ(noteOutcome("draft", "第一句").kind, Kind::Unknown);
    ASSERT_EQ(journal().size(), 1u);
    readsAnswer();

    const StoreOutcome second = noteOutcome("draft", "补充一句");
    EXPECT_EQ(second.kind, Kind::Done);
    EXPECT_EQ(textOf(second.fields, "id"), "101") << "told by its own reply";
    EXPECT_EQ(noteTexts(), (std::vector<std::string>{"补充一句", "第一句"})) << "each sent once";
    // The earlier was settled first, through its Later.
    ASSERT_EQ(laterHeard().size(), 1u);
    EXPECT_EQ(textOf(laterHeard()[0].first.record, "text"), "第一句");
    EXPECT_EQ(laterHeard()[0].second.kind, Kind::Done);
    EXPECT_EQ(laterHeard()[0].second.result, "100");
    const auto notes = requestsTo(kNote), reads = requestsTo(kNotes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [&](std::size_t at) { return at > notes[0] && at < notes[1]; }))
        << "the earlier was looked up before the new one went";
    EXPECT_TRUE(journal().empty());
}

// Other words while the earlier is still on its way: the new one waits for the earlier's
// outcome, then goes with its own.
TEST_F(SendPathProofTest, OtherContentWhileTheEarlierIsOnItsWayWaitsForItsOutcome) {
    // The first is held at the service until the second was asked for.
    Fault late(Fault::Outcome::Answer, 0, 1);
    late.hold = std::make_shared<sample_service::Hold>();
    ServiceTest::service().setFault("GET", kNote, late);
    auto first = std::make_shared<std::optional<StoreOutcome>>(), second = std::make_shared<std::optional<StoreOutcome>>();
    // Counted as the first's outcome is told: a count taken later, once the run loop's turn
    // is over, may already hold the second, which rightly goes right after it.
    auto sentWhenTheFirstEnded = std::make_shared<std::size_t>(0);
    sendNote("draft", "第一句", first,
             [this, sentWhenTheFirstEnded] { *sentWhenTheFirstEnded = requestsTo(kNote).size(); });
    ASSERT_TRUE(pumpUntil([this] { return !requestsTo(kNote).empty(); }));
    sendNote("draft", "改成这句", second);
    late.hold->release();
    ASSERT_TRUE(pumpUntil([&] { return first->has_value() && second->has_value(); }));
    EXPECT_EQ(*sentWhenTheFirstEnded, 1u) << "the second went before the first's outcome";
    EXPECT_TRUE((*first)->done());
    EXPECT_TRUE((*second)->done());
    EXPECT_NE(textOf((*first)->fields, "id"), textOf((*second)->fields, "id")) << "each told by its own reply";
    EXPECT_EQ(noteTexts(), (std::vector<std::string>{"改成这句", "第一句"}));
}

// A toggle: a tap while an earlier one is pending is the person's wish, sent once the earlier
// settled when the service does not have that state yet, and never swallowed.
TEST_F(SendPathProofTest, AToggleTappedWhileTheEarlierIsPendingEndsAsThePersonLastAsked) {
    struct Case {
        const char* what;
        int firstAsks, secondAsks;
        Fault firstFault;
        Kind secondTold;
        int requests;
        int endsAs;
    };
    const Case cases[] = {
        {"the same wish while the first is on its way", 1, 1, Fault(Fault::Outcome::Answer, 0, 1), Kind::Done, 1, 1},
        {"the other wish while the first is on its way", 1, 0, Fault(Fault::Outcome::Answer, 0, 1), Kind::Done, 2, 0},
        {"the same wish after the first's reply was lost, the service having acted", 1, 1,
         Fault(Fault::Outcome::ActThenClose, 0, 1), Kind::Done, 1, 1},
        {"the same wish after the first never reached the service", 1, 1,
         Fault(Fault::Outcome::CloseBeforeActing, 0, 1), Kind::Unknown, 0, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string item = "h" + std::to_string(index++);
        const std::size_t sent = requestsTo(kHeart).size();
        int before = 0;
        {
            std::lock_guard lock(held().mutex);
            before = held().heartRequests;
        }
        // The first is held at the service until the second tap.
        Fault firstFault = c.firstFault;
        firstFault.hold = std::make_shared<sample_service::Hold>();
        ServiceTest::service().setFault("GET", kHeart, firstFault);
        auto first = std::make_shared<std::optional<StoreOutcome>>(), second = std::make_shared<std::optional<StoreOutcome>>();
        tapHeart(item, c.firstAsks, first);
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kHeart).size() > sent || first->has_value(); }));
        tapHeart(item, c.secondAsks, second);
        firstFault.hold->release();
        ASSERT_TRUE(pumpUntil([&] { return first->has_value() && second->has_value(); }));
        ASSERT_TRUE(waitForReplies());
        ServiceTest::service().clearFaults();
        EXPECT_EQ((*second)->kind, c.secondTold);
        std::lock_guard lock(held().mutex);
        EXPECT_EQ(held().heartRequests - before, c.requests) << "the requests the service acted on";
        EXPECT_EQ(held().hearts[item], c.endsAs);
    }
    // The unknown one is looked up again once the service can no longer be acting: not taken,
    // and the wish that waited for it goes then.
    pastTheSettleTime();
    ASSERT_TRUE(pumpUntil([] { return !laterHeard().empty(); }));
    EXPECT_EQ(laterHeard().back().second.why, StoreOutcome::Why::NotTaken);
    ASSERT_TRUE(pumpUntil([] {
        std::lock_guard lock(held().mutex);
        return held().hearts["h3"] == 1;
    })) << "the waiting wish did not go";
    ASSERT_TRUE(waitForReplies());
    EXPECT_TRUE(journal().empty());
}

// A lookup decides only on a whole, well-formed read: a refusal of any wording, null,
// "<null>" and id-less rows, an error page, a cut body or a read that stops before the
// baseline leave the outcome unknown, and kept; a read back through many pages decides.
TEST_F(SendPathProofTest, ALookupDecidesOnlyOnAWholeRead) {
    const auto body = [](const std::string& text) {
        Fault fault(Fault::Outcome::Body);
        fault.body = text;
        return fault;
    };
    struct Case {
        const char* what;
        std::optional<Fault> lookup;  // from the first read after the baseline
        int othersAbove;
        bool furtherPagesFail;
        Kind told;
    };
    const Case cases[] = {
        {"a refusal", body(R"({"success":0,"message":"系统繁忙"})"), 0, false, Kind::Unknown},
        {"null", body("null"), 0, false, Kind::Unknown},
        {"rows without ids", body(R"([{"uid":"1001","content":"点名"}])"), 0, false, Kind::Unknown},
        {"a row whose id is \"<null>\"", body(R"([{"id":"<null>","uid":"1001","content":"点名"}])"), 0, false,
         Kind::Unknown},
        {"a row of the user whose text is null", body(R"([{"id":999,"uid":"1001","content":null}])"), 0, false,
         Kind::Unknown},
        {"an error page", Fault(Fault::Outcome::ServerError), 0, false, Kind::Unknown},
        {"a body cut short", Fault(Fault::Outcome::CutShort), 0, false, Kind::Unknown},
        {"the second page fails before the baseline", std::nullopt, 20, true, Kind::Unknown},
        {"seven pages of others' rows above it", std::nullopt, 100, false, Kind::Done},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string item = "n" + std::to_string(sent++);
        const std::size_t kept = store_action::unknownEntries(&note).size();
        // The lookup's fault goes on while the service holds the note.
        Fault lost(Fault::Outcome::ActThenClose, 0, 1);
        lost.hold = std::make_shared<sample_service::Hold>();
        ServiceTest::service().setFault("GET", kNote, lost);
        {
            std::lock_guard lock(held().mutex);
            held().othersAboveTheNote = c.othersAbove;
            held().furtherPagesFail = c.furtherPagesFail;
        }
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        sendNote(item, "点名", told);
        // The baseline is read as the service answers; the lookup meets the fault.
        ASSERT_TRUE(pumpUntil([this, sent] { return requestsTo(kNote).size() >= sent; }));
        if (c.lookup) ServiceTest::service().setFault("GET", kNotes, *c.lookup);
        lost.hold->release();
        ASSERT_TRUE(pumpUntil([told] { return told->has_value(); }));
        ASSERT_TRUE(waitForReplies());
        ServiceTest::service().clearFaults();
        readsAnswer();
        EXPECT_EQ((*told)->kind, c.told);
        EXPECT_EQ(store_action::unknownEntries(&note).size(), kept + (c.told == Kind::Unknown ? 1 : 0));
    }
    EXPECT_EQ(noteTexts().size(), sent) << "nothing was sent again";
}

// The service is slow: the reply is lost before it acted. The lookup right after finds
// nothing, which proves nothing yet: the outcome is unknown for now, kept and told so; once
// the service can no longer be acting, it is looked up again and its Later hears the truth.
TEST_F(SendPathProofTest, ALookupRightAfterALostReplyNeverConcludesNotTaken) {
    for (const bool actsLate : {true, false}) {
        SCOPED_TRACE(actsLate ? "the service acts after the time-out" : "the service never acts");
        if (!actsLate) afresh();
        ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
        const StoreOutcome outcome = noteOutcome("slow", "迟到的回复");
        EXPECT_EQ(outcome.kind, Kind::Unknown);
        store_action::tellNotDone(outcome);
        EXPECT_EQ(bannerText(), "暂时无法确认是否已送达,稍后将自动确认");
        ASSERT_EQ(journal().size(), 1u);
        if (actsLate) {
            std::lock_guard lock(held().mutex);
            held().notes.insert(held().notes.begin(),
                                   Json{{"id", held().nextId++}, {"uid", "1001"}, {"content", "迟到的回复"}});
        }
        // A pull before the settle time proves nothing more.
        advance(5);
        store_action::lookUpAgain("1001");
        ASSERT_TRUE(waitForReplies());
        RunLoop::main().pump();
        for (const auto& [entry, heard] : laterHeard()) EXPECT_NE(heard.kind, Kind::NotSent);
        pastTheSettleTime();
        ASSERT_TRUE(pumpUntil([] { return !laterHeard().empty() && !laterHeard().back().second.unknown(); }));
        EXPECT_EQ(laterHeard().back().second.kind, actsLate ? Kind::Done : Kind::NotSent);
        // Not taken: kept for the person, who is told (no screen waits for it).
        ASSERT_EQ(journal().size(), actsLate ? 0u : 1u);
        if (!actsLate) {
            EXPECT_EQ(textOf(journal()[0], "state"), "notTaken");
            auto alert = AlertView::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), "评论“迟到的回复”没有发出，是否重新发送？");
        }
        EXPECT_EQ(noteTexts().size(), actsLate ? 1u : 0u) << "never sent again by itself";
    }
}

// Without a baseline nothing proves a new row: the action does not go, and the network's
// failure is told.
TEST_F(SendPathProofTest, AnActionWhoseBaselineCannotBeReadIsNotSent) {
    const auto body = [](const std::string& text) {
        Fault fault(Fault::Outcome::Body);
        fault.body = text;
        return fault;
    };
    for (const auto& fault : {Fault(Fault::Outcome::ServerError), body(R"({"success":0,"message":"系统繁忙"})"),
                              body(R"([{"content":"无编号"}])")}) {
        ServiceTest::service().setFault("GET", kNotes, fault);
        const StoreOutcome outcome = noteOutcome("base", "要发的话");
        ServiceTest::service().clearFaults();
        EXPECT_EQ(outcome.kind, Kind::NotSent);
        EXPECT_EQ(outcome.why, StoreOutcome::Why::NoBaseline);
        EXPECT_TRUE(store_action::tellNotDone(outcome));
        EXPECT_EQ(bannerText(), "请求失败,请稍后再试");
        EXPECT_TRUE(requestsTo(kNote).empty());
        EXPECT_TRUE(journal().empty());
        // The banner goes down before the next case.
        advance(10);
        if (auto label = shell::NetworkBannerView::shared()->label()) label->setText("");
    }
}

// A state whose before is read from the service: without that read nothing goes; with it, a
// lookup once the service can no longer be acting tells the state before as not taken.
TEST_F(SendPathProofTest, AStatesBeforeIsReadFromTheServiceAsItGoes) {
    const auto setFlag = [this](std::shared_ptr<std::optional<StoreOutcome>> told) {
        store_action::Request request;
        request.item = "f1";
        request.values = {"1001", "test", "f1"};
        request.asked = {{"love", "1"}};
        store_action::send(
            flag, request,
            [](const ActionSession& session, const ServiceReply&, store_action::Finish finish) {
                finish(store_action::outcome(Kind::Done, session));
            },
            [told](const StoreOutcome& outcome) { *told = outcome; });
    };
    // The state cannot be read: nothing goes, and the network's failure is told.
    ServiceTest::service().setFault("GET", kState, Fault(Fault::Outcome::ServerError));
    auto told = std::make_shared<std::optional<StoreOutcome>>();
    setFlag(told);
    ASSERT_TRUE(pumpUntil([told] { return told->has_value(); }));
    ServiceTest::service().clearFaults();
    EXPECT_EQ((*told)->why, StoreOutcome::Why::NoBaseline);
    EXPECT_TRUE(requestsTo(kHeart).empty());
    EXPECT_TRUE(journal().empty());

    // Read as "0"; the request never reaches the service: unknown for now, then not taken.
    ServiceTest::service().setFault("GET", kHeart, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
    told = std::make_shared<std::optional<StoreOutcome>>();
    setFlag(told);
    ASSERT_TRUE(pumpUntil([told] { return told->has_value(); }));
    ASSERT_TRUE(waitForReplies());
    EXPECT_TRUE((*told)->unknown());
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(textOf(valueFor(valueFor(journal()[0], "record"), "before"), "love"), "0");
    pastTheSettleTime();
    ASSERT_TRUE(pumpUntil([] { return !laterHeard().empty(); }));
    EXPECT_EQ(laterHeard().back().second.why, StoreOutcome::Why::NotTaken);
    EXPECT_TRUE(journal().empty());
}

// The same text sent again as a new note (done, its id kept) while the first's outcome is
// unknown: the first's lookup leaves the second's row out, and decides.
TEST_F(SendPathProofTest, ALookAlikeMadeAfterIsLeftOutOfTheEarliersLookup) {
    for (const bool firstActed : {true, false}) {
        SCOPED_TRACE(firstActed ? "the first was taken" : "the first never reached the service");
        if (!firstActed) afresh();
        ServiceTest::service().setFault(
            "GET", kNote, Fault(firstActed ? Fault::Outcome::ActThenClose : Fault::Outcome::CloseBeforeActing, 0, 1));
        readsFailAfterTheBaseline();
        ASSERT_TRUE(noteOutcome("first", "同一句").unknown());
        readsAnswer();
        const StoreOutcome second = noteOutcome("second", "同一句");
        ASSERT_TRUE(second.done());
        pastTheSettleTime();
        store_action::lookUpAgain("1001");
        ASSERT_TRUE(pumpUntil([] { return !laterHeard().empty() && !laterHeard().back().second.unknown(); }));
        const auto& [entry, outcome] = laterHeard().back();
        EXPECT_EQ(entry.item, "first");
        EXPECT_EQ(outcome.kind, firstActed ? Kind::Done : Kind::NotSent);
        if (firstActed) {
            EXPECT_NE(outcome.result, second.result);
            EXPECT_EQ(outcome.result, "100");
        }
        // Not taken: kept for the person, and told.
        ASSERT_EQ(journal().size(), firstActed ? 0u : 1u);
        if (!firstActed) {
            EXPECT_EQ(textOf(journal()[0], "state"), "notTaken");
        }
    }
}

// The person removes the row that an unknown note made (the note shows in the list), alone
// or as one of several removed at once: the removal proves the note was taken.
TEST_F(SendPathProofTest, ARemovalOfAnUnknownEntrysResultSettlesItAsDone) {
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "removed with others" : "removed alone");
        if (several) afresh();
        ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::ActThenClose, 0, 1));
        readsFailAfterTheBaseline();
        ASSERT_TRUE(noteOutcome("kept", "删掉的那句").unknown());
        readsAnswer();
        Json row;
        {
            std::lock_guard lock(held().mutex);
            row = held().notes.front();
        }
        store_action::Request request;
        request.item = textOf(row, "id");
        request.values = {"1001", textOf(row, "id")};
        // Several removed at once are listed as an array; the others are no result of it.
        request.removed = several ? Json::array({Json{{"id", "1"}, {"text", "别的"}}, row}) : row;
        auto removed = std::make_shared<std::optional<StoreOutcome>>();
        store_action::send(
            drop, request,
            [](const ActionSession& session, const ServiceReply& reply, store_action::Finish finish) {
                finish(store_action::outcome(reply.succeeded() ? Kind::Done : Kind::Refused, session));
            },
            [removed](const StoreOutcome& outcome) { *removed = outcome; });
        ASSERT_TRUE(pumpUntil([removed] { return removed->has_value(); }));
        EXPECT_TRUE((*removed)->done());
        ASSERT_EQ(laterHeard().size(), 1u);
        EXPECT_EQ(laterHeard()[0].first.item, "kept");
        EXPECT_EQ(laterHeard()[0].second.kind, Kind::Done);
        EXPECT_TRUE(journal().empty()) << "nothing left to look up, nothing to send again";
        pastTheSettleTime();
        store_action::lookUpAgain("1001");
        ASSERT_TRUE(waitForReplies());
        EXPECT_TRUE(noteTexts().empty());
    }
}

// An outcome that stays unknown through three starts and a day is handed to the person, in
// the action's words: sent again as asked, or let go.
TEST_F(SendPathProofTest, AnUnknownPastTheBoundIsTheChoiceOfThePerson) {
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "sent again" : "let go");
        if (!again) afresh();
        ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
        readsFailAfterTheBaseline();
        ASSERT_TRUE(noteOutcome("bound", "记得带伞").unknown());
        // Every lookup fails: three starts over a day.
        for (int start = 0; start < store_action::kBoundStarts; ++start) {
            EXPECT_TRUE(AlertView::visibleAlerts().empty()) << "asked before the bound";
            advance(store_action::kBoundSeconds / store_action::kBoundStarts + 1);
            store_action::signedIn("1001");
            ASSERT_TRUE(waitForReplies());
            RunLoop::main().pump();
        }
        auto alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "评论“记得带伞”可能已经发出，是否重新发送？");
        ASSERT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "不再发送");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "重新发送");
        readsAnswer();
        alert->clickButtonAtIndex(again ? 1 : 0);
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
        EXPECT_EQ(noteTexts().size(), again ? 1u : 0u);
        // Nothing more is asked.
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        EXPECT_FALSE(AlertView::topAlert());
    }
}

// Past the bound the person chooses 重新发送; the service is asked first. What it took is
// told as sent and never goes twice; when it still cannot tell, the person is asked again,
// now knowing it may go twice, and that choice goes at once.
TEST_F(SendPathProofTest, SendingAgainPastTheBoundAsksTheServiceFirst) {
    for (const bool tells : {true, false}) {
        SCOPED_TRACE(tells ? "the lookup tells: it was taken" : "the lookup still cannot tell");
        if (!tells) afresh();
        ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::ActThenClose, 0, 1));
        readsFailAfterTheBaseline();
        ASSERT_TRUE(noteOutcome("bound", "带上水杯").unknown());
        ASSERT_NO_FATAL_FAILURE(startsThroughTheBound());
        auto alert = AlertView::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "评论“带上水杯”可能已经发出，是否重新发送？");
        if (tells) readsAnswer();
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        if (tells) {
            ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
            ASSERT_FALSE(laterHeard().empty());
            EXPECT_EQ(laterHeard().back().second.kind, Kind::Done);
            EXPECT_EQ(noteTexts().size(), 1u) << "sent twice";
            EXPECT_FALSE(AlertView::topAlert());
            continue;
        }
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        alert = AlertView::topAlert();
        EXPECT_EQ(alert->message(), "评论“带上水杯”可能已经发出，是否重新发送？");
        EXPECT_EQ(noteTexts().size(), 1u) << "sent before the person chose knowing it may go twice";
        readsAnswer();
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return noteTexts().size() == 2u; })) << "the person's choice went";
    }
}

// Past the bound the person sends again, knowing it may go twice, and that send never leaves
// the handset (no network; what would prove its result cannot be read): the entry stays as it
// was, with the files it kept. Once the service can tell, it is found not taken and offered
// again, and what goes then is what went first.
TEST_F(SendPathProofTest, SendingAgainThatNeverLeftKeepsTheEntry) {
    static const char kPicture[] = "\x89PNG\r\n picture \0 bytes";
    const std::string picture(kPicture, sizeof kPicture - 1);
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "no network" : "what proves its result cannot be read");
        afresh();
        const std::filesystem::path kept = Paths::documentsDirectory() / "JournalFiles";
        ServiceTest::service().setFault("POST", kPhoto, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
        readsFailAfterTheBaseline();
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        sendPhoto("again", "郊游", [&](HttpMultipartForm& form) {
            form.appendPart("description", "郊游");
            form.appendPart("image", "郊游.png", "application/octet-stream", picture);
        }, [told](const StoreOutcome& outcome) { *told = outcome; });
        ASSERT_TRUE(pumpUntil([told] { return told->has_value(); }));
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE((*told)->unknown());
        std::shared_ptr<AlertView> alert;
        ASSERT_NO_FATAL_FAILURE(askedAgainPastTheBound(alert));
        EXPECT_EQ(alert->message(), "上传照片“郊游”可能已经发出，是否重新发送？");
        const Json before = journal();
        ASSERT_EQ(before.size(), 1u);
        ASSERT_FALSE(std::filesystem::is_empty(kept));
        if (offline) Reachability::setOverride(ReachabilityState::offline());
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        RunLoop::main().pump();
        {
            std::lock_guard lock(held().mutex);
            EXPECT_EQ(held().noteRequests, 0) << "the send that never left reached the service";
        }
        EXPECT_EQ(journal(), before) << "what the person sent again is lost";
        // The service can tell at the next sign-in: not taken, and the person is told.
        Reachability::setOverride(ReachabilityState::viaWifi());
        readsAnswer();
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        EXPECT_FALSE(std::filesystem::is_empty(kept)) << "the files the entry kept went";
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        alert = AlertView::topAlert();
        EXPECT_EQ(alert->message(), "上传照片“郊游”没有发出，是否重新发送？");
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
        std::lock_guard lock(held().mutex);
        ASSERT_EQ(held().noteRequests, 1);
        EXPECT_EQ(held().notes.at(0)["files"],
                  Json::array({Json{{"name", "郊游.png"}, {"type", "application/octet-stream"}, {"bytes", picture}}}));
    }
}

// Past the bound the person sends again, knowing it may go twice, and the service refuses
// that copy: the refusal says nothing of the first send, which the service took here. The
// person is told the service's words, the entry stays as it was, and once the service can
// tell, the first is found done and nothing went twice.
TEST_F(SendPathProofTest, SendingAgainThatTheServiceRefusedKeepsTheEarlierEntry) {
    ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::ActThenClose, 0, 1));
    readsFailAfterTheBaseline();
    ASSERT_TRUE(noteOutcome("refused", "别忘了钥匙").unknown());
    std::shared_ptr<AlertView> alert;
    ASSERT_NO_FATAL_FAILURE(askedAgainPastTheBound(alert));
    EXPECT_EQ(alert->message(), "评论“别忘了钥匙”可能已经发出，是否重新发送？");
    const Json before = journal();
    ASSERT_EQ(before.size(), 1u);
    // The baseline of the copy is read; the service refuses the copy itself.
    readsFailAfterTheBaseline();
    Fault refusal(Fault::Outcome::Body, 0, 1);
    refusal.body = "{\"success\":0,\"message\":\"系统繁忙\"}";
    ServiceTest::service().setFault("GET", kNote, refusal);
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(pumpUntil([&] { return AlertView::topAlert() && AlertView::topAlert() != alert; }));
    EXPECT_EQ(AlertView::topAlert()->message(), "系统繁忙") << "the refusal was not told";
    AlertView::topAlert()->clickButtonAtIndex(0);
    EXPECT_EQ(journal(), before) << "the first send, whose outcome is not known, was dropped";
    // The service can tell at the next sign-in: the first was taken.
    readsAnswer();
    store_action::signedIn("1001");
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
    ASSERT_FALSE(laterHeard().empty());
    EXPECT_EQ(laterHeard().back().second.kind, Kind::Done);
    EXPECT_EQ(noteTexts(), std::vector<std::string>{"别忘了钥匙"});
    EXPECT_FALSE(AlertView::topAlert());
}

// Past the bound the person sends again, knowing it may go twice; the first was taken, the
// copy never reached the service and its reply is lost too. The copy's lookup covers the
// first send as well: once the service can tell, the note is found there, told as sent, and
// nothing says it did not go or offers it again. One copy or both on the service is done;
// none at all (the first never taken either) is "not taken".
TEST_F(SendPathProofTest, ACopyWhoseOutcomeIsNotKnownCoversTheFirstSend) {
    for (const bool firstTaken : {true, false}) {
        SCOPED_TRACE(firstTaken ? "the service took the first" : "the service took neither");
        afresh();
        ServiceTest::service().setFault(
            "GET", kNote, Fault(firstTaken ? Fault::Outcome::ActThenClose : Fault::Outcome::CloseBeforeActing, 0, 1));
        readsFailAfterTheBaseline();
        ASSERT_TRUE(noteOutcome("covered", "记得带伞").unknown());
        std::shared_ptr<AlertView> alert;
        ASSERT_NO_FATAL_FAILURE(askedAgainPastTheBound(alert));
        EXPECT_EQ(alert->message(), "评论“记得带伞”可能已经发出，是否重新发送？");
        // The copy's baseline is read; the copy never reaches the service.
        readsFailAfterTheBaseline();
        ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        RunLoop::main().pump();
        ASSERT_EQ(journal().size(), 1u) << journal().dump();
        // Long after, the service can tell.
        pastTheSettleTime();
        readsAnswer();
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        if (firstTaken) {
            ASSERT_TRUE(pumpUntil([&] { return journal().empty(); })) << "still kept: " << journal().dump();
            ASSERT_FALSE(laterHeard().empty());
            EXPECT_EQ(laterHeard().back().second.kind, Kind::Done) << "the note the service holds was not found";
            EXPECT_FALSE(AlertView::topAlert()) << AlertView::topAlert()->message();
        } else {
            ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() && AlertView::topAlert()->message().find("没有发出") != std::string::npos; }));
            EXPECT_EQ(AlertView::topAlert()->message(), "评论“记得带伞”没有发出，是否重新发送？");
            ASSERT_EQ(journal().size(), 1u);
            EXPECT_EQ(textOf(journal()[0], "state"), "notTaken");
        }
        EXPECT_EQ(noteTexts().size(), firstTaken ? 1u : 0u);
    }
}

// Past the bound the person sends again, knowing it may go twice, and the copy meets an error
// page: the service is asked at once, and its read, reaching back past the first send's
// baseline, shows neither taken. The person is told so, with the choice, as any "not taken"
// found with no screen waiting; nothing goes by itself.
TEST_F(SendPathProofTest, ACopyFoundNotTakenAtOnceIsToldWithTheChoice) {
    ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
    readsFailAfterTheBaseline();
    ASSERT_TRUE(noteOutcome("error page", "记得带伞").unknown());
    std::shared_ptr<AlertView> alert;
    ASSERT_NO_FATAL_FAILURE(askedAgainPastTheBound(alert));
    EXPECT_EQ(alert->message(), "评论“记得带伞”可能已经发出，是否重新发送？");
    readsAnswer();
    ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::ServerError, 0, 1));
    alert->clickButtonAtIndex(1);
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(pumpUntil([] {
        return AlertView::topAlert() && AlertView::topAlert()->message().find("没有发出") != std::string::npos;
    })) << "neither went, and the person was not told";
    EXPECT_EQ(AlertView::topAlert()->message(), "评论“记得带伞”没有发出，是否重新发送？");
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(textOf(journal()[0], "state"), "notTaken");
    EXPECT_TRUE(noteTexts().empty());
    // Kept for the person: it goes when they choose it.
    AlertView::topAlert()->clickButtonAtIndex(1);
    ASSERT_TRUE(waitForReplies());
    ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
    EXPECT_EQ(noteTexts(), std::vector<std::string>{"记得带伞"});
}

// A "not taken" found by a later lookup with no screen waiting: the entry and the files it
// kept stay for the person, who is told; nothing looks it up or sends it by itself (starts
// included) until the person chooses. 不再发送 lets the files go.
TEST_F(SendPathProofTest, ANotTakenFoundLaterIsToldAndKeptForThePerson) {
    const auto keptFiles = [] {
        std::size_t count = 0;
        std::error_code error;
        for (const auto& file : std::filesystem::directory_iterator(Paths::documentsDirectory() / "JournalFiles", error))
            count += file.is_regular_file();
        return count;
    };
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "sent again" : "let go");
        afresh();
        ServiceTest::service().setFault("POST", kPhoto, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        sendPhoto("trip", "秋游", [](HttpMultipartForm& form) {
            form.appendPart("description", "秋游");
            form.appendPart("image", "秋游.png", "application/octet-stream", std::string("\x89PNG picture"));
        }, [told](const StoreOutcome& outcome) { *told = outcome; });
        ASSERT_TRUE(pumpUntil([told] { return told->has_value(); }));
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE((*told)->unknown());
        // No pull, no start: the app asks once the service can no longer be acting.
        pastTheSettleTime();
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        auto alert = AlertView::topAlert();
        EXPECT_EQ(alert->message(), "上传照片“秋游”没有发出，是否重新发送？");
        ASSERT_EQ(journal().size(), 1u);
        EXPECT_EQ(textOf(journal()[0], "state"), "notTaken");
        // A sign-in keeps its files and asks nothing of the service about it; the choice
        // stays the person's, asked once.
        const std::size_t readsBefore = requestsTo(kNotes).size();
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        RunLoop::main().pump();
        EXPECT_EQ(requestsTo(kNotes).size(), readsBefore);
        EXPECT_EQ(keptFiles(), 1u);
        ASSERT_EQ(journal().size(), 1u);
        EXPECT_EQ(textOf(journal()[0], "state"), "notTaken");
        ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
        alert->clickButtonAtIndex(again ? 1 : 0);
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
        {
            std::lock_guard lock(held().mutex);
            EXPECT_EQ(held().noteRequests, again ? 1 : 0);
        }
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        EXPECT_EQ(keptFiles(), 0u);
        EXPECT_FALSE(AlertView::topAlert());
    }
}

// A lookup that cannot tell is followed by others while the app runs, each after a longer
// pause, with no pull or start: the outcome comes as soon as the service answers.
TEST_F(SendPathProofTest, LookupsGoOnWhileTheAppRuns) {
    ServiceTest::service().setFault("GET", kNote, Fault(Fault::Outcome::ActThenClose, 0, 1));
    readsFailAfterTheBaseline();
    ASSERT_TRUE(noteOutcome("running", "午饭见").unknown());
    const std::size_t reads = requestsTo(kNotes).size();
    pastTheSettleTime();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kNotes).size() > reads; }));
    ASSERT_TRUE(waitForReplies());
    RunLoop::main().pump();
    ASSERT_EQ(journal().size(), 1u);
    readsAnswer();
    advance(60);
    ASSERT_TRUE(pumpUntil([] { return !laterHeard().empty() && laterHeard().back().second.done(); }));
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(noteTexts().size(), 1u);
}

// A photo and a recording uploaded, the reply and every lookup lost: past the bound the person
// is asked, and what goes again is what went (the recording's own file gone meanwhile, and a
// caption's picture read from the journal's copy). Where the copy was not made (a full disk)
// or no longer is as it went, nothing can go again and nothing is asked; the copies go once
// no entry holds them.
TEST_F(SendPathProofTest, FilesKeptBesideTheJournalGoAgainAsTheyWent) {
    static const char kPicture[] = "\x89PNG\r\n\x1a\n picture bytes \0 end";
    const std::string picture(kPicture, sizeof kPicture - 1), voice(70000, 'v');
    enum class Copy { Kept, NotMade, Changed };
    struct Case {
        const char* what;
        Copy copy;
    };
    for (const Case& c : {Case{"kept as they went", Copy::Kept}, Case{"the disk was full as it went", Copy::NotMade},
                          Case{"a copy changed since", Copy::Changed}}) {
        SCOPED_TRACE(c.what);
        afresh();
        const std::filesystem::path kept = Paths::documentsDirectory() / "JournalFiles";
        const std::filesystem::path recording = Paths::temporaryDirectory() / "answer.amr";
        ASSERT_TRUE(writeFileAtomically(recording, voice));
        if (c.copy == Copy::NotMade) platform::setStorageFault(kept, ENOSPC);
        ServiceTest::service().setFault("POST", kPhoto, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
        readsFailAfterTheBaseline();
        auto told = std::make_shared<std::optional<StoreOutcome>>();
        sendPhoto("album", "春游", [&](HttpMultipartForm& form) {
            form.appendPart("description", "春游");
            form.appendPart("image", "春游.png", "application/octet-stream", picture);
            form.appendPartWithFile("voice", recording, "answer.amr", "audio/amr");
        }, [told](const StoreOutcome& outcome) { *told = outcome; });
        ASSERT_TRUE(pumpUntil([told] { return told->has_value(); }));
        ASSERT_TRUE(waitForReplies());
        // The action went whatever was kept.
        EXPECT_TRUE((*told)->unknown());
        platform::setStorageFault(kept, 0);
        std::filesystem::remove(recording);
        if (c.copy == Copy::Changed) {
            std::vector<std::filesystem::path> copies;
            for (const auto& file : std::filesystem::directory_iterator(kept)) copies.push_back(file.path());
            ASSERT_EQ(copies.size(), 2u);
            for (const auto& copy : copies)
                if (std::filesystem::file_size(copy) == picture.size()) {
                    ASSERT_TRUE(writeFileAtomically(copy, "other bytes"));
                }
        }
        ASSERT_NO_FATAL_FAILURE(startsThroughTheBound());
        readsAnswer();
        auto alert = AlertView::topAlert();
        if (c.copy != Copy::Kept) {
            EXPECT_FALSE(alert) << "asked to send again what could not go as it went";
            ASSERT_EQ(journal().size(), 1u);
            EXPECT_EQ(textOf(journal()[0], "state"), "unknown");
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "上传照片“春游”可能已经发出，是否重新发送？");
        alert->clickButtonAtIndex(1);
        ASSERT_TRUE(waitForReplies());
        ASSERT_TRUE(pumpUntil([&] { return journal().empty(); }));
        {
            std::lock_guard lock(held().mutex);
            // The first never reached it.
            ASSERT_EQ(held().noteRequests, 1);
            const Json& made = held().notes.at(0);
            EXPECT_EQ(textOf(made, "content"), "春游");
            EXPECT_EQ(made["files"], Json::array({Json{{"name", "春游.png"}, {"type", "application/octet-stream"}, {"bytes", picture}},
                                                  Json{{"name", "answer.amr"}, {"type", "audio/amr"}, {"bytes", voice}}}));
        }
        // No entry holds them any more: the next sign-in lets them go.
        EXPECT_FALSE(std::filesystem::is_empty(kept));
        store_action::signedIn("1001");
        ASSERT_TRUE(waitForReplies());
        EXPECT_TRUE(std::filesystem::is_empty(kept));
    }
}

}  // namespace send_path_proof
