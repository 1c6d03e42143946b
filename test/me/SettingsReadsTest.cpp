// The settings store's reads for a screen (the privacy levels, the newest version, a person's
// profile and honour wall) answer only the user who asked: a reply or a failure that comes after another user signed in is
// told to nobody.

#include "me/SettingsStore.h"
#include "support/StoreActionFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using platform::Json;
using testing_support::kLateReads;
using testing_support::LateRead;

namespace {

// Puts every read in the table through each late reply of kLateReads and counts how often its
// caller is told. A row pairs a route and a good reply with a lambda that sends the read and boils
// its typed answer down to one failed flag, so a single loop serves four callback shapes. The
// expectations are checked once readAnsweredLate has returned. The second test sends the version
// check for anyone instead of the signed-in user.
class SettingsReadsTest : public testing_support::StoreActionTest {};

TEST_F(SettingsReadsTest, AReadAnsweredAfterAnotherSignInIsToldToNobody) {
    struct Row {
        const char* name;
        const Route* route;
        // Has to be a reply that the read accepts as good: the loop expects failed to equal
        // late.fails, so a refused body would break the cases that do not fail.
        Json reply;
        // Sends the read; `told` hears whether it failed.
        std::function<bool(std::function<void(bool failed)> told)> read;
    };
    const Row rows[] = {
        {"privacy",
         &routes::privacy,
         {{"spacePrivacy", 2}, {"messagePrivacy", 1}},
         [](std::function<void(bool)> told) {
             return SettingsStore::shared().readPrivacy(
                 [told](const std::optional<Privacy>& privacy, bool failed) { told(failed || !privacy); });
         }},
        {"newest version",
         &routes::newestVersion,
         {{"version", "2.1"}, {"url", "http://d"}},
         [](std::function<void(bool)> told) {
             // Version 2.1 against 2.0 with an address makes an Offer, so any other kind, Newest
             // included, counts as failed.
             return SettingsStore::shared().checkNewestVersion("2.0", [told](const SettingsStore::VersionCheck& check) {
                 told(check.kind != SettingsStore::VersionCheck::Kind::Offer);
             });
         }},
        {"profile",
         &routes::spaceInfo,
         {{"success", true}, {"id", "1002"}, {"name", "王老师"}},
         [](std::function<void(bool)> told) {
             return SettingsStore::shared().readProfile(
                 "1002", [told](const ProfileRead& read) { told(read.kind != ProfileRead::Kind::Read); });
         }},
        {"honours",
         &routes::spaceDecoration,
         {{"get", {{{"name", "勤学"}, {"img", "a.png"}}}}, {"no", Json::array()}},
         [](std::function<void(bool)> told) {
             return SettingsStore::shared().readHonours(
                 "1002", [told](const std::optional<HonourWall>& wall, bool failed) { told(failed || !wall); });
         }},
    };
    for (const Row& row : rows) {
        for (const LateRead& late : kLateReads) {
            SCOPED_TRACE(std::string(row.name) + ", " + late.name());
            // A count, not a flag, so that an answer told twice fails as well.
            int times = 0;
            bool failed = false;
            readAnsweredLate(*row.route, row.reply, late, [&] {
                EXPECT_TRUE(row.read([&](bool f) {
                    ++times;
                    failed = f;
                }));
            });
            EXPECT_EQ(times, late.anotherSignedIn ? 0 : 1);
            // When nobody is told, failed keeps its initial false and says nothing about the read,
            // so it is compared only where the callback ran.
            if (!late.anotherSignedIn) {
                EXPECT_EQ(failed, late.fails);
            }
        }
    }
}

// The check at launch is nobody's: its offer is told whoever has signed in meanwhile.
TEST_F(SettingsReadsTest, TheLaunchVersionCheckIsToldWhoeverSignsInMeanwhile) {
    for (const LateRead& late : kLateReads) {
        SCOPED_TRACE(late.name());
        std::vector<SettingsStore::VersionCheck::Kind> told;
        readAnsweredLate(routes::newestVersion, {{"version", "2.1"}, {"url", "http://d"}}, late, [&] {
            EXPECT_TRUE(SettingsStore::shared().checkNewestVersion(
                "2.0", [&](const SettingsStore::VersionCheck& check) { told.push_back(check.kind); },
                ActionSession::anyone()));
        });
        using Kind = SettingsStore::VersionCheck::Kind;
        // The one-element vector checks both that the callback ran exactly once and that it got
        // the right kind.
        EXPECT_EQ(told, std::vector<Kind>{late.fails ? Kind::Failed : Kind::Offer});
    }
}

}  // namespace
