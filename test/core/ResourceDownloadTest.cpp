// Resources of the sample service as the downloaders receive them: the sample voices and
// attachments by id, and the service's short text answer for an id it does not have.
#include "core/FileDownload.h"
#include "core/MVTVoiceJoiner.h"
#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "support/ServiceFixture.h"

#include <filesystem>

namespace fs = std::filesystem;
using sample_service::SampleService;

namespace {

// One id is seen from three sides here: url() names it on the running service, fetchIntoFile()
// brings it through FileDownload, and sampleFile() reads the original from the data directory for
// a byte-for-byte comparison.
class ResourceDownloadTest : public testing_support::ServiceTest {
protected:
    std::string url(const std::string& id) const {
        return baseUrl() + "resource/" + id + "/download?token=0123456789ABCDEF0123456789ABCDEF&timestamp=1767600000000&random=00000";
    }

    // What the one downloader stores of a resource, or nothing when the reply was not a
    // file (`outcome` says why).
    std::optional<std::string> fetchIntoFile(const std::string& id, download::Outcome* outcome = nullptr) {
        const fs::path target = home_ / "fetched" / id;
        // Completion comes through a callback, so `result` stays empty until pumpUntil sees it
        // filled. When the wait ends first, the function returns nothing and leaves `*outcome` as
        // the caller set it.
        std::optional<download::Result> result;
        long long lastReceived = 0, lastExpected = 0;
        auto running = download::FileDownload::start(
            url(id), target, download::Expect::file(), 60, [&](const download::Result& r) { result = r; },
            [&](long long received, long long expected) { lastReceived = received, lastExpected = expected; });
        if (!pumpUntil([&] { return result.has_value(); })) return std::nullopt;
        if (outcome) *outcome = result->outcome;
        if (result->outcome != download::Outcome::Stored) return std::nullopt;
        EXPECT_EQ(lastReceived, lastExpected);
        return platform::readFile(target);
    }

    static std::string sampleFile(const std::string& name) {
        // An absent sample reads as "<missing>", so the comparison fails with a readable text.
        return platform::readFile(SampleService::defaultDataDirectory() / "resources" / name).value_or("<missing>");
    }
};

TEST_F(ResourceDownloadTest, SampleResourcesComeWholeWithTheirTypeAndWithoutCredentials) {
    struct Case {
        std::string id, file, contentType;
        int voiceFrames;  // AMR frames when it is a voice, else 0
    } cases[] = {
        {"880001", "voice-1s.amr", "audio/amr", 50},
        {"880002", "voice-3s.amr", "audio/amr", 150},
        {"880003", "class-rules.txt", "text/plain; charset=utf-8", 0},
        {"880004", "homework.zip", "application/zip", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto data = fetchIntoFile(c.id);
        ASSERT_TRUE(data);
        EXPECT_EQ(*data, sampleFile(c.file));

        // Read before the direct fetch below, which asks for the same path and would otherwise be
        // the last request instead of the downloader's.
        auto request = service().lastRequest("resource/" + c.id + "/download");
        ASSERT_TRUE(request);
        EXPECT_FALSE(request->basicUser);
        // fetchIntoFile gives back only the bytes and an outcome, so the status and content type
        // come from a second, direct request.
        auto response = platform::HttpEngine::shared().fetch(platform::UrlRequest(url(c.id)));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.header("Content-Type"), c.contentType);

        if (c.voiceFrames) {
            // The sample voices are what the app's own encoder writes and decode again.
            EXPECT_EQ(data->substr(0, 6), "#!AMR\n");
            // Six bytes of header and 32 for each frame: 50 frames make 1606 bytes, 150 make 4806.
            EXPECT_EQ(data->size(), 6u + 32u * c.voiceFrames);
            auto amr = home_ / (c.id + ".amr");
            ASSERT_TRUE(platform::writeFileAtomically(amr, *data));
            EXPECT_EQ(MVTVoiceJoiner::amrToWav(amr, home_ / (c.id + ".wav")), c.voiceFrames);
        }
    }
    EXPECT_EQ(sampleFile("homework.zip").substr(0, 4), std::string("PK\x03\x04", 4));
}

TEST_F(ResourceDownloadTest, AnUnknownIdIsAnsweredWithTheShortNotFoundText) {
    const std::string notFound = "没有找到资源";
    // Six characters of three UTF-8 bytes each: the same 18 that Content-Length must show below.
    ASSERT_EQ(notFound.size(), 18u);
    // An unused number, a known id with a letter added, an encoded ".." and the name of the
    // manifest itself: an id has to match as a whole and is not taken as a path.
    for (const std::string id : {"999999", "880001x", "%2E%2E", "resources.json"}) {
        SCOPED_TRACE(id);
        // An ordinary reply with a length: the downloader recognises it and keeps nothing.
        download::Outcome outcome = download::Outcome::Stored;
        // `outcome` starts as Stored, so a wait that ended without a result, which leaves it
        // untouched, fails the next check.
        EXPECT_FALSE(fetchIntoFile(id, &outcome));
        EXPECT_EQ(outcome, download::Outcome::NotFound);
        EXPECT_FALSE(fs::exists(home_ / "fetched" / id));
        auto response = platform::HttpEngine::shared().fetch(platform::UrlRequest(url(id)));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.header("Content-Length"), "18");
    }
}

TEST_F(ResourceDownloadTest, ManifestEntriesOutsideTheDataFolderAreNotServed) {
    auto data = home_ / "data";
    fs::create_directories(data / "resources");
    // The file really exists, so the refusal of entries 1 and 2 cannot come from a missing target.
    ASSERT_TRUE(platform::writeFileAtomically(home_ / "secret.txt", "private"));
    ASSERT_TRUE(platform::writeFileAtomically(data / "resources" / "note.txt", "hello"));
    // Entry 1 climbs out with "..", entry 2 gives an absolute path, and entry 5 names no file.
    // Entry 4 points at the same note as entry 3, but its id is a number instead of a string, and
    // that alone makes it unknown.
    ASSERT_TRUE(platform::writeFileAtomically(data / "resources.json", R"([
        {"id": "1", "file": "../secret.txt"},
        {"id": "2", "file": ")" + (home_ / "secret.txt").string() + R"("},
        {"id": "3", "file": "resources/note.txt"},
        {"id": 4, "file": "resources/note.txt"},
        {"id": "5"}
    ])"));
    SampleService local({data, true, true});
    ASSERT_TRUE(local.start());
    auto fetch = [&](const std::string& id) {
        return platform::HttpEngine::shared()
            .fetch(platform::UrlRequest(local.baseUrl() + "resource/" + id + "/download?token=x"))
            .body;
    };
    EXPECT_EQ(fetch("1"), "没有找到资源");
    EXPECT_EQ(fetch("2"), "没有找到资源");
    EXPECT_EQ(fetch("3"), "hello");
    EXPECT_EQ(fetch("4"), "没有找到资源");
    EXPECT_EQ(fetch("5"), "没有找到资源");
    local.stop();
}

}  // namespace
