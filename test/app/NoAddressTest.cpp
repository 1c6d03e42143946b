// Every action and read a screen takes with an id its route cannot carry: the store answers
// that no request could be made, on the next turn, and nothing reaches the service, the
// journal or the files kept for sending again. The screens ask their store and show what it
// answers, so this answer is all that stands between a hostile id and the wire.

#include "support/ServiceFixture.h"

#include "account/AccountStore.h"
#include "albums/AlbumStore.h"
#include "chat/ChatConversationActions.h"
#include "contacts/FriendActions.h"
#include "contacts/GroupActions.h"
#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "details/PostComments.h"
#include "details/PostForward.h"
#include "details/PostVotes.h"
#include "files/FileStore.h"
#include "homework/HomeworkReads.h"
#include "microlessons/LessonStore.h"
#include "store/StoreAction.h"

#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// An id no route takes as one segment of its path.
constexpr const char* kHostile = "a/b";

// Runs each action and read from a table, so that one test body holds them all to the same
// contract. A row starts its call with a callback from the test; the test checks that the callback
// stayed silent during the call, pumps the run loop until it is told, then looks at the outcome
// and at what was left behind. Actions report a StoreOutcome, while reads are reduced to whether
// anything was read. The signed-in account is shared state, set before the calls are made.
struct ActionRow {
    const char* name;
    // The signed-in user (the user's id is a segment of most routes).
    const char* user;
    std::function<void(store_action::Done)> take;
};

// Built on first use. The lambdas only run when a test takes the row, so building the table
// touches no store.
const std::vector<ActionRow>& actionRows() {
    static const std::vector<ActionRow> rows = {
        {"vote answer", "1001", [](auto done) { PostVotes::answer("881", kHostile, "1", done); }},
        {"vote refresh", "1001", [](auto done) { PostVotes::refresh("881", kHostile, done); }},
        {"vote answer, signed-in id", "..", [](auto done) { PostVotes::answer("881", "5", "1", done); }},
        {"post comment", "1001",
         [](auto done) {
             CommentDraft draft;
             // The draft has text, so that an empty comment cannot be the reason for the refusal.
             draft.text = "好";
             PostComments::send("feed", kHostile, draft, done);
         }},
        {"notice comment", "1001",
         [](auto done) {
             CommentDraft draft;
             draft.text = "好";
             PostComments::send("notice", kHostile, draft, done);
         }},
        {"forward", "1001", [](auto done) { PostForward::forward(kHostile, "看看", "0", done); }},
        {"new group", "..", [](auto done) { GroupActions::createGroup("2001,3001", done); }},
        {"group album upload", "1001",
         [](auto done) {
             // A real picture, so there is something to upload and something that could be left in
             // the kept files, which the test then finds empty.
             const auto picture = platform::Image::imageWithColor(platform::Color::rgb255(30, 140, 60), {8, 8});
             AlbumStore::shared().uploadPhotos(AlbumPlace::ofGroup(kHostile, "5"), "9", "照片", {picture}, done);
         }},
        {"class album upload", "1001",
         [](auto done) {
             const auto picture = platform::Image::imageWithColor(platform::Color::rgb255(30, 140, 60), {8, 8});
             // A class place takes no id, so the hostile one goes in the second argument, where
             // the group row passes "9".
             AlbumStore::shared().uploadPhotos(AlbumPlace::ofClass(), kHostile, "照片", {picture}, done);
         }},
        {"group file removal", "1001",
         [](auto done) { FileStore::shared().removeGroupFile(kHostile, "5", "77", json::object(), done); }},
        {"friend removal", "1001",
         [](auto done) { FriendActions::removeFriend({{"id", kHostile}, {"name", "张新"}, {"role", "student"}}, done); }},
        {"conversation removal", "1001",
         [](auto done) {
             ChatConversationActions::removeConversation({{"uid", kHostile}, {"name", "张新"}, {"role", "student"}}, done);
         }},
        {"group conversation removal", "1001",
         [](auto done) {
             // The keys tell the two conversation rows apart: forumId and fieldId here, uid in the
             // one before.
             ChatConversationActions::removeConversation({{"forumId", kHostile}, {"fieldId", "5"}, {"name", "三班"}}, done);
         }},
        {"lesson view", "1001", [](auto done) { LessonStore::shared().viewed(kHostile, "", done); }},
        {"class by code", "1001", [](auto done) { AccountStore::shared().joinClassByCode(kHostile, false, done); }},
        {"class by id", "1001",
         [](auto done) { AccountStore::shared().joinClassById(kHostile, store_action::newDraftId(), done); }},
        {"school", "1001", [](auto done) { AccountStore::shared().joinSchool(kHostile, done); }},
    };
    return rows;
}

struct ReadRow {
    const char* name;
    // Reads, telling `failed` when it told nothing read.
    std::function<ServiceRequest(std::function<void(bool read)> told)> take;
};

// The reads hand back different optional types; each row turns its own into a bool with
// has_value(), so one loop can judge them all. `told` is captured by copy because the callback
// runs after the row's lambda has returned.
const std::vector<ReadRow>& readRows() {
    static const std::vector<ReadRow> rows = {
        {"test sheet",
         [](auto told) {
             return HomeworkReads::readTestSheet(
                 "1001", kHostile, [told](const auto& sheet) { told(sheet.has_value()); }, {});
         }},
        {"test sheet, answerer",
         [](auto told) {
             // The same read as the row above with the two ids changed over, so each position is
             // tried with the other one valid.
             return HomeworkReads::readTestSheet(
                 kHostile, "31", [told](const auto& sheet) { told(sheet.has_value()); }, {});
         }},
        {"test pupils",
         [](auto told) {
             return HomeworkReads::readTestPupils(
                 kHostile, [told](const auto& pupils) { told(pupils.has_value()); }, {});
         }},
        {"filter options",
         [](auto told) {
             return HomeworkReads::readFilterOptions(
                 routes::testSubjects, kHostile, false, [told](const auto& options) { told(options.has_value()); }, {});
         }},
    };
    return rows;
}

class NoAddressTest : public testing_support::ServiceTest {
protected:
    // Fills the account directly, with no sign-in request. Role, school and class are fixed and
    // ordinary, so in a row whose user is ".." that id is the only bad segment: "new group" passes
    // the plain ids 2001 and 3001 and must still be refused.
    void signIn(const std::string& user) {
        MVTAccount::sharedInstance().setUserId(user);
        MVTAccount::sharedInstance().setRole("teacher");
        MVTAccount::sharedInstance().setSchoolId("1");
        MVTAccount::sharedInstance().setClassId("11");
    }
    // A folder that was never created counts as empty. The order matters, since is_empty throws on
    // a missing path.
    static bool keptNoFile() {
        const auto kept = platform::Paths::documentsDirectory() / "JournalFiles";
        return !std::filesystem::exists(kept) || std::filesystem::is_empty(kept);
    }
};

TEST_F(NoAddressTest, AnActionWithoutAnAddressIsToldSoAndSendsNothing) {
    for (const auto& row : actionRows()) {
        SCOPED_TRACE(row.name);
        signIn(row.user);
        // Cleared for each row, so a request found below belongs to this row.
        service().clearRequests();
        std::optional<StoreOutcome> told;
        // Counted apart from `told`, which would simply be overwritten by a second telling and
        // hide it.
        int tellings = 0;
        row.take([&](const StoreOutcome& outcome) {
            told = outcome;
            ++tellings;
        });
        // Never inside the call: a screen sets up its overlay after it and takes it down then.
        EXPECT_FALSE(told);
        // An ASSERT, because the checks below dereference `told`.
        ASSERT_TRUE(pumpUntil([&] { return told.has_value(); }));
        // One more turn gives a second telling the chance to arrive before the count is checked.
        platform::RunLoop::main().pump();
        EXPECT_EQ(tellings, 1);
        EXPECT_EQ(told->kind, StoreOutcome::Kind::NotSent);
        EXPECT_EQ(told->why, StoreOutcome::Why::NoAddress);
        EXPECT_TRUE(told->noAddress());
        EXPECT_TRUE(told->current);
        // The message is only evaluated when the check fails, and then the list has a front() to
        // name.
        EXPECT_TRUE(service().requests().empty()) << service().requests().front().path;
        // The journal is read under the row's own user, ".." included.
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries(row.user).empty());
        EXPECT_TRUE(keptNoFile());
    }
}

TEST_F(NoAddressTest, AReadWithoutAnAddressIsToldAsOneThatFailedAndSendsNothing) {
    signIn("1001");
    for (const auto& row : readRows()) {
        SCOPED_TRACE(row.name);
        service().clearRequests();
        // Three states are told apart: empty while nothing has been told, false for a failed read
        // and true for one that read something.
        std::optional<bool> read;
        const ServiceRequest request = row.take([&](bool got) { read = got; });
        // The screen waits on it as on any read: its overlay goes when it is told.
        EXPECT_TRUE(request);
        EXPECT_FALSE(read);
        ASSERT_TRUE(pumpUntil([&] { return read.has_value(); }));
        EXPECT_FALSE(*read);
        // Once told, the handle must also say that it has ended, although no request was ever
        // made.
        EXPECT_FALSE(request.isRunning());
        EXPECT_TRUE(service().requests().empty()) << service().requests().front().path;
    }
}

TEST_F(NoAddressTest, AReadWithoutAnAddressCancelledBeforeItIsToldTellsNobody) {
    signIn("1001");
    bool told = false;
    ServiceRequest request = HomeworkReads::readTestPupils(kHostile, [&](const auto&) { told = true; }, {});
    // Must come before the pump: the answer is already waiting for the next turn, and cancelling
    // has to withdraw it.
    request.cancel();
    // The turn in which the answer would have been told; without it the check below would pass
    // whether or not the cancel worked.
    platform::RunLoop::main().pump();
    EXPECT_FALSE(told);
}

}  // namespace
