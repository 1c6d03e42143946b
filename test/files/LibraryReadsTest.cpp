// A library's page (a class's, a group's) is told only to the user who asked: a reply or a
// failure that comes after another user signed in is told to nobody.

#include "files/FileStore.h"
#include "support/StoreActionFixture.h"

#include <gtest/gtest.h>

#include <string>

using platform::Json;
using testing_support::kLateReads;
using testing_support::LateRead;

namespace {

// Crosses a class library and a group library with the entries of kLateReads. Each pass makes a
// new list, starts readLibrary inside readAnsweredLate, and then compares two results with the
// entry's anotherSignedIn and fails flags: how often the callback ran, and how many rows the list
// took in.
class LibraryReadsTest : public testing_support::StoreActionTest {};

TEST_F(LibraryReadsTest, APageAnsweredAfterAnotherSignInIsToldToNobody) {
    const Json files = Json::array({{{"id", 71}, {"rid", 72}, {"resName", "教案"}, {"suffix", "doc"}, {"size", 10}}});
    struct Row {
        const char* name;
        const Route* route;
        FileStore::Library library;
        Json reply;
    };
    // The two replies differ in shape: the class library answers with the bare array, the group's
    // wraps the same array under "list".
    const Row rows[] = {
        {"class", &routes::classFiles, {}, files},
        {"group", &routes::groupFiles, {true, "31", "41", ""}, {{"list", files}}},
    };
    for (const Row& row : rows) {
        for (const LateRead& late : kLateReads) {
            SCOPED_TRACE(std::string(row.name) + ", " + late.name());
            int times = 0;
            PageResult page;
            const auto list = FileStore::makeLibraryList();
            readAnsweredLate(*row.route, row.reply, late, [&] {
                const auto sent =
                    FileStore::shared().readLibrary(list, row.library, std::nullopt, [&](const PageResult& told) {
                        ++times;
                        page = told;
                    });
                EXPECT_EQ(sent, FileStore::ReadSent::Sent);
            });
            // A failure is still told while the user is the same: one call, with taken false and
            // no rows.
            EXPECT_EQ(times, late.anotherSignedIn ? 0 : 1);
            // Checked apart from the callback count, since a read that tells nobody could still
            // leave its row in the list.
            EXPECT_EQ(list->size(), late.anotherSignedIn || late.fails ? 0u : 1u);
            if (!late.anotherSignedIn) {
                EXPECT_EQ(page.taken, !late.fails);
                EXPECT_EQ(page.rows, late.fails ? 0u : 1u);
            }
        }
    }
}

}  // namespace
