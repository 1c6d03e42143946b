// The settings store's actions on the send path against the sample service when a reply is
// lost: privacy, the signature, the avatar and the cover are each looked up in what the
// service holds now, and only a well-formed answer decides (support/StoreLookupTable.h);
// the space's access level, which nothing reads back, stays unknown; another value while
// one is not yet known is another action and goes at once.

#include "me/MVTTimeSpaceViewController.h"
#include "me/MVTUserSettingViewController.h"
#include "me/SettingsStore.h"
#include "core/MVTtirraDataBase.h"
#include "store/Questions.h"
#include "support/StoreActionFixture.h"

#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using platform::Json;
using platform::textOf;
using sample_service::Fault;
using Kind = StoreOutcome::Kind;
using testing_support::LookupMoment;

namespace {

// A picture all of one colour, as a phone would send it.
std::string drawnPicture(int shade) {
    return platform::Image::imageWithColor(platform::Color::rgb255(shade, 100, 200 - shade), {40, 40})->pngData();
}

const std::string& avatarPicture() {
    static const std::string bytes = drawnPicture(40);
    return bytes;
}

const std::string& coverPicture() {
    static const std::string bytes = drawnPicture(90);
    return bytes;
}

struct Row {
    const char* name;
    std::function<void(store_action::Done)> act;
    const store_action::Action* action;
    const Route* lookup;
    // A well-formed answer of the lookup's route without what it judges by.
    const char* misshapen;
    SettingsChange::Kind change;
    // What the user's own record and files hold once the action is applied.
    std::function<bool()> kept;
    std::function<void(sample_service::SampleService&)> secondCopy;  // none: each sets a value
};

const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        {"Privacy",
         [](store_action::Done done) {
             SettingsStore::shared().updatePrivacy(Privacy{"1", "2"}, std::move(done));
         },
         &settings_actions::privacy, &routes::privacy, R"({"success": 1})", SettingsChange::Kind::Privacy,
         [] { return true; }, {}},
        {"Signature", [](store_action::Done done) { SettingsStore::shared().updateStatus("新学期加油", std::move(done)); },
         &settings_actions::status, &routes::spaceInfo, R"({"name": "王老师"})", SettingsChange::Kind::Status,
         [] { return MVTAccount::sharedInstance().status().value_or("") == "新学期加油"; }, {}},
        {"Avatar",
         [](store_action::Done done) {
             SettingsStore::shared().uploadAvatar(avatarPicture(), "avatar.png", avatarPicture(), std::move(done));
         },
         &settings_actions::avatar, &routes::avatar, R"({"success": 1})", SettingsChange::Kind::Avatar,
         [] {
             return platform::readFile(MVTUserSettingViewController::avatarFile("1001"), 1u << 20).value_or("") ==
                    avatarPicture();
         },
         {}},
        {"OwnCover",
         [](store_action::Done done) {
             SettingsStore::shared().uploadCover("", coverPicture(), "cover.png", coverPicture(), std::move(done));
         },
         &settings_actions::cover, &routes::spacePosts, R"({"list": []})", SettingsChange::Kind::Cover,
         [] {
             return platform::readFile(SettingsStore::coverFile("1001"), 1u << 20).value_or("") ==
                    coverPicture();
         },
         {}},
        // 星空, one of the built-in covers.
        {"BuiltInCover",
         [](store_action::Done done) { SettingsStore::shared().uploadCover("154", "", "", "", std::move(done)); },
         &settings_actions::cover, &routes::spacePosts, R"({"list": []})", SettingsChange::Kind::Cover,
         [] {
             return !platform::UserDefaults::standard().objectForKey(SettingsStore::coverVersionKey("1001")).is_null();
         },
         {}},
    };
    return all;
}

class SettingsLookupTest : public testing_support::StoreLookupTest<Row, rows> {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        signedInAs("1001", "teacher", "teacher123");
        token_ = SettingsStore::shared().observe([this](const SettingsChange& change) {
            if (change.kind == row().change) ++changed;
        });
    }
    int changed = 0;
    std::shared_ptr<void> token_;
};

TEST_P(SettingsLookupTest, TheOutcomeIsWhatTheServiceShows) {
    SCOPED_TRACE(std::string(row().name) + " " + testing_support::lookupMomentName(moment()));
    TableAction table;
    table.action = row().action;
    table.act = row().act;
    table.lookup = row().lookup;
    table.misshapen = row().misshapen;
    // The screens heard the change, and the user's own record and files hold it.
    table.applied = [this](const StoreOutcome&) { return changed > 0 && row().kept(); };
    table.nothingApplied = [this] { return changed == 0; };
    checkTableAction(moment(), table);
}

std::string caseName(const testing::TestParamInfo<testing_support::LookupCase>& info) {
    return testing_support::lookupCaseName(rows(), info);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, SettingsLookupTest,
                         testing::Combine(testing::ValuesIn(testing_support::lookupRows(rows(), false)),
                                          testing::ValuesIn(testing_support::everyLookupMoment())),
                         caseName);

class SettingsActionsTest : public testing_support::StoreActionTest {
protected:
    void SetUp() override {
        StoreActionTest::SetUp();
        signedInAs("1001", "teacher", "teacher123");
    }
    std::optional<StoreOutcome> status(const std::string& text) {
        return outcomeOf([text](store_action::Done done) { SettingsStore::shared().updateStatus(text, std::move(done)); });
    }
};

// Another signature while the last one is not yet known is another action: the last one is
// looked up first (and what it finds applied), then the new one goes, and the service and
// the account end with the newest.
TEST_F(SettingsActionsTest, AnotherSignatureGoesOnceTheLastOneIsLookedUp) {
    const StoreOutcome first = takeWithFaults(
        [](store_action::Done done) { SettingsStore::shared().updateStatus("第一版", std::move(done)); },
        routes::statusUpdate, routes::spaceInfo, Fault(Fault::Outcome::ActThenClose, 0, 1),
        Fault(Fault::Outcome::ServerError, 0, 1), {});
    EXPECT_EQ(first.kind, Kind::Unknown);
    auto second = status("第二版");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::statusUpdate), 2u);
    EXPECT_EQ(textOf(serviceGet("user/1001/space/1001/info"), "status"), "第二版");
    store_action::lookUpAgain("1001");
    ASSERT_TRUE(waitForReplies());
    EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), "第二版");
    EXPECT_TRUE(store_action::unknownEntries(&settings_actions::status).empty());
}

// A signature set again while the last one is not known, and done: the last one is only what
// the newer wrote over. Looked up once the service can no longer be acting on it, it ends:
// found done where it came after the newer (the account then shows what the service holds),
// and otherwise with nothing told, never offered to go again over the newer, past the bound
// or before.
TEST_F(SettingsActionsTest, ASignatureSetAgainEndsTheOneNotKnown) {
    std::vector<std::string> offered;
    store_action::setPresenter(
        [&offered](const store_action::Question& question, store_action::Answered) { offered.push_back(question.text); });
    const std::string method(routes::statusUpdate.method), pattern = testing_support::servicePattern(routes::statusUpdate);
    const auto handler = service().handlerFor(method, pattern);
    ASSERT_TRUE(handler);
    for (const bool actsLate : {false, true}) {
        SCOPED_TRACE(actsLate ? "the first acted on after the second" : "the first never taken");
        offered.clear();
        // The first reaches the service, which keeps it and closes the connection.
        auto held = std::make_shared<std::optional<sample_service::RecordedRequest>>();
        service().route(method, pattern, [held](const sample_service::RecordedRequest& request) {
            *held = request;
            return sample_service::Reply::json(Json::object());
        });
        service().setFault(method, pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        const std::string firstText = actsLate ? "第三版" : "第一版", secondText = actsLate ? "第四版" : "第二版";
        const auto first = status(firstText);
        service().route(method, pattern, handler);
        ASSERT_TRUE(first && held->has_value());
        EXPECT_EQ(first->kind, Kind::Unknown);
        advance(1);
        const auto second = status(secondText);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->kind, Kind::Done);
        if (actsLate) handler(**held);
        const std::string holds = textOf(serviceGet("user/1001/space/1001/info"), "status");
        EXPECT_EQ(holds, actsLate ? firstText : secondText);
        // The first's settle time, then the person's days, start after start, past the bound.
        advance(10 * 60);
        EXPECT_TRUE(waitForReplies());
        platform::RunLoop::main().pump();
        for (int start = 0; start < store_action::kBoundStarts; ++start) {
            advance(store_action::kBoundSeconds / store_action::kBoundStarts + 1);
            store_action::signedIn("1001");
            EXPECT_TRUE(waitForReplies());
            platform::RunLoop::main().pump();
        }
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("1001").empty());
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), holds);
        EXPECT_TRUE(offered.empty()) << offered.front();
        EXPECT_EQ(requestsTo(routes::statusUpdate), actsLate ? 4u : 2u);
    }
    store_action::setPresenter({});
}

// A signature set back to one not yet known that another, done, wrote over: that one is not
// what the service holds, and the one set back goes.
TEST_F(SettingsActionsTest, ASignatureSetBackOverTheNewerGoes) {
    const auto lost = [](store_action::Done done) { SettingsStore::shared().updateStatus("第一版", std::move(done)); };
    EXPECT_EQ(takeWithFaults(lost, routes::statusUpdate, routes::spaceInfo,
                             Fault(Fault::Outcome::CloseBeforeActing, 0, 1), {}, {})
                  .kind,
              Kind::Unknown);
    advance(1);
    EXPECT_EQ(status("第二版")->kind, Kind::Done);
    advance(1);
    const auto back = status("第一版");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::statusUpdate), 3u);
    EXPECT_EQ(textOf(serviceGet("user/1001/space/1001/info"), "status"), "第一版");
    EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), "第一版");
    EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("1001").empty());
}

// A setting's lookup decides by the state the service held just before the send: when that
// cannot be read, nothing goes, and the network's failure is told (the screen's own failure
// text is not: nothing failed on the service).
TEST_F(SettingsActionsTest, ASettingWhoseStateBeforeCannotBeReadIsNotSent) {
    for (const auto& row : rows()) {
        if (row.action == &settings_actions::cover) continue;  // a cover's version: a new row's baseline
        SCOPED_TRACE(row.name);
        const std::string method(row.lookup->method), pattern = testing_support::servicePattern(*row.lookup);
        service().setFault(method, pattern, Fault(Fault::Outcome::ServerError));
        const std::size_t before = requestsTo(row.action->route());
        auto told = outcomeOf(row.act);
        service().clearFaults();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->kind, Kind::NotSent);
        EXPECT_EQ(told->why, StoreOutcome::Why::NoBaseline);
        EXPECT_TRUE(store_action::tellNotDone(*told)) << "told as the screen's own failure";
        EXPECT_EQ(requestsTo(row.action->route()), before) << "sent without the state before";
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("1001").empty());
    }
}

// Nothing reads the access level back: a lost reply stays unknown, the same level set again
// only says so (nothing goes), and another level goes.
TEST_F(SettingsActionsTest, AnAccessLevelWhoseReplyIsLostStaysUnknown) {
    service().setFault("POST", "services/norvo/%@/forum/set/update", Fault(Fault::Outcome::ActThenClose, 0, 1));
    auto set = [this](int level) {
        return outcomeOf([level](store_action::Done done) { SettingsStore::shared().updateSpaceAccess(level, std::move(done)); });
    };
    EXPECT_EQ(set(2)->kind, Kind::Unknown);
    EXPECT_EQ(set(2)->kind, Kind::Unknown);
    EXPECT_EQ(requestsTo(routes::spaceAccessUpdate), 1u);
    EXPECT_EQ(set(1)->kind, Kind::Done);
    EXPECT_EQ(requestsTo(routes::spaceAccessUpdate), 2u);
    testing_support::checkNothingOutsideTheSendPath(settings_actions::access);
}

}  // namespace
