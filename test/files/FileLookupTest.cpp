// Every file library action whose reply is lost is answered by what the library lists, never
// by a guess: the route acts (once, twice, or not at all) and the connection closes without
// a reply, and the list the lookup reads may fail as a link or a service does. An upload is
// a file newer than the library's newest before it, of the name and the size it went with:
// found once, it is recorded finished; not there once the service can no longer be acting on
// it (never right after the reply was lost: the service may be slow), it goes again; two found, or
// a lookup that fails, is cut short, malformed or an error page, it stays waiting for its
// outcome, neither failed nor finished. A group file's removal is the file gone from the
// group's list. A second send after an unknown outcome looks it up first and goes only when
// the service is seen not to hold it. And none of these requests leaves outside the path.
#include "FilesFixture.h"

#include "files/FileStore.h"

#include "core/MVTtirraDataBase.h"

#include "platform/ui/Image.h"

#include <optional>

using namespace platform;
using sample_service::Fault;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

enum class Seen { Done, NotTaken, Unknown };

struct Case {
    const char* what;
    int acts;
    std::optional<Fault> lookupFault;
    Seen seen;
};

Fault body(const std::string& text) {
    Fault fault(Fault::Outcome::Body);
    fault.body = text;
    return fault;
}

std::vector<Case> cases(bool canMatchTwice) {
    std::vector<Case> all = {
        {"acted once", 1, std::nullopt, Seen::Done},
        // Not yet known while the service could still be acting on it; not taken after.
        {"never acted", 0, std::nullopt, Seen::Unknown},
        {"the list fails (500, an HTML page)", 1, Fault(Fault::Outcome::ServerError), Seen::Unknown},
        {"the list is cut short", 1, Fault(Fault::Outcome::CutShort), Seen::Unknown},
        {"the link drops the list", 1, Fault(Fault::Outcome::CloseBeforeActing), Seen::Unknown},
        {"the list is a page of 200", 1, body("<html><body>维护中</body></html>"), Seen::Unknown},
        {"the list's rows have no ids", 1, body(R"({"list":[{"resName":"x"}]})"), Seen::Unknown},
        {"the list is no list", 1, body(R"({"list":"none","success":false})"), Seen::Unknown},
    };
    if (canMatchTwice) all.push_back({"acted twice", 2, std::nullopt, Seen::Unknown});
    return all;
}

class FileLookupTest : public testing_support::FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        signIn("teacher");
        clearRequestsOutsideTheSendPath();
    }

    // The route `pattern` acts `acts` times (none: the service never took it) and, before
    // the reply that never comes, turns the lookup's list faulty; the connection then closes.
    void serve(const std::string& method, const std::string& pattern, const std::string& lookup, int acts,
               const std::optional<Fault>& lookupFault) {
        if (!handlers_.count(pattern)) handlers_[pattern] = service().handlerFor(method, "services/norvo/" + pattern);
        auto handler = handlers_[pattern];
        ASSERT_TRUE(handler);
        auto& service = this->service();
        auto hits = hits_;
        const std::string list = "services/norvo/" + lookup;
        service.route(method, "services/norvo/" + pattern, [=, &service](const RecordedRequest& request) {
            ++*hits;
            if (lookupFault) service.setFault("GET", list, *lookupFault);
            Reply reply = Reply::json({{"success", true}});
            for (int i = 0; i < acts; ++i) reply = handler(request);
            return reply;
        });
        service.setFault(method, "services/norvo/" + pattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
    }
    int recorded(const std::string& name) {
        int n = 0;
        for (const auto& record : FileStore::readFinishedTransfers("1001"))
            n += textOf(record.raw, "filePath") == "upLoad" && textOf(record.raw, "filename") == name;
        return n;
    }
    std::shared_ptr<MVTUpLoadTask> upload() {
        return manager().tasks().empty() ? nullptr : std::dynamic_pointer_cast<MVTUpLoadTask>(manager().tasks().front());
    }
    // The upload's outcome as the queue shows it, once it has one.
    Seen uploadEnded(const std::string& name) {
        std::optional<Seen> seen;
        EXPECT_TRUE(pumpUntil([&] {
            auto task = upload();
            if (!task) seen = Seen::Done;
            else if (task->isFailed()) seen = Seen::NotTaken;
            else if (task->isUnknown()) seen = Seen::Unknown;
            return seen.has_value();
        }));
        // Finished: recorded, nothing kept to go again; otherwise kept, marked, not recorded.
        int kept = 0;
        for (const auto& stored : MVTtirraDataBase::selectUploadQueueEntries(FileStore::kUploadKind, "1001"))
            kept += textOf(stored["entry"], "fileName") == name;
        EXPECT_EQ(recorded(name), seen == Seen::Done ? 1 : 0) << "recorded finished";
        EXPECT_EQ(kept, seen == Seen::Done ? 0 : 1) << "kept";
        return seen.value_or(Seen::Done);
    }

    void uploadTable(const std::string& save, const std::string& list, const std::string& url) {
        SCOPED_TRACE(save);
        int made = 0;
        auto queue = [&](const std::string& name) {
            manager().addUpLoadTask(Image::imageWithColor(Color::rgb255(30, 140, 60), {8, 8}), "", 1, name, {},
                                    UploadFields{}, serviceUrl(url));
        };
        for (const auto& c : cases(true)) {
            SCOPED_TRACE(c.what);
            MVTDownLoadViewController::resetForTesting();
            const std::string name = "来自iPhone的" + std::to_string(++made) + "照片.png";
            *hits_ = 0;
            serve("POST", save, list, c.acts, c.lookupFault);
            queue(name);
            EXPECT_EQ(int(uploadEnded(name)), int(c.seen));
            service().clearFaults();
            if (c.acts == 0) {
                // Once the service can no longer be acting on it, it is seen not to have it: the
                // upload shows failed, kept for the person's 重新上传, and goes no more by itself.
                serve("POST", save, list, 1, std::nullopt);
                service().clearFaults();
                advance(10 * 60);
                ASSERT_TRUE(pumpUntil([&] { return !upload() || !upload()->isUnknown(); }));
                EXPECT_EQ(int(uploadEnded(name)), int(Seen::NotTaken));
                EXPECT_EQ(*hits_, 1) << "requests the service saw";
                // The person's 重新上传: it goes once.
                upload()->retry();
                manager().startNext();
                EXPECT_EQ(int(uploadEnded(name)), int(Seen::Done));
                EXPECT_EQ(*hits_, 2) << "requests the service saw";
            }
        }
        // A slow service: it takes the file only after the reply was lost. Not yet known until
        // it can no longer be acting on it; then found there, finished, and never sent again.
        {
            SCOPED_TRACE("the service acts after the reply was lost");
            MVTDownLoadViewController::resetForTesting();
            const std::string name = "来自iPhone的" + std::to_string(++made) + "照片.png";
            *hits_ = 0;
            serve("POST", save, list, 0, std::nullopt);
            queue(name);
            ASSERT_EQ(int(uploadEnded(name)), int(Seen::Unknown));
            service().clearFaults();
            std::optional<RecordedRequest> taken;
            for (const auto& request : service().requests())
                if (request.method == "POST" && request.path.find("/lib/save") != std::string::npos) taken = request;
            ASSERT_TRUE(taken);
            handlers_[save](*taken);
            advance(10 * 60);
            ASSERT_TRUE(pumpUntil([&] { return !upload() || !upload()->isUnknown(); }));
            EXPECT_EQ(int(uploadEnded(name)), int(Seen::Done));
            EXPECT_EQ(*hits_, 1) << "sent again though the service had it";
        }
        // Unknown, then 重新上传: looked up first, sent only when not taken.
        for (int acts : {1, 0}) {
            SCOPED_TRACE(acts ? "the service had it" : "the service never had it");
            MVTDownLoadViewController::resetForTesting();
            const std::string name = "来自iPhone的" + std::to_string(++made) + "照片.png";
            *hits_ = 0;
            serve("POST", save, list, acts, Fault(Fault::Outcome::ServerError));
            queue(name);
            ASSERT_EQ(int(uploadEnded(name)), int(Seen::Unknown));
            // The lookups that go on meanwhile cannot tell: the list fails until the person's
            // 重新上传.
            advance(10 * 60);
            ASSERT_TRUE(waitForReplies());
            service().clearFaults();
            serve("POST", save, list, 1, std::nullopt);
            service().clearFaults();
            upload()->retry();
            manager().startNext();
            EXPECT_EQ(int(uploadEnded(name)), int(Seen::Done));
            EXPECT_EQ(*hits_, acts ? 1 : 2) << "requests the service saw";
        }
        EXPECT_TRUE(requestsOutsideTheSendPath().empty());
    }

    std::map<std::string, sample_service::SampleService::Handler> handlers_;
    std::shared_ptr<int> hits_ = std::make_shared<int>(0);
};

TEST_F(FileLookupTest, AClassUploadIsTheLibrarysNewerFileOfItsNameAndSize) {
    uploadTable("user/%@/class/lib/save", "user/%@/class/lib/list", "user/1001/class/lib/save");
}

TEST_F(FileLookupTest, AGroupUploadIsTheGroupsNewerFileOfItsNameAndSize) {
    uploadTable("forum/%@/%@/%@/lib/save", "forum/%@/%@/%@/lib/list", "forum/1001/601/3/lib/save");
}

TEST_F(FileLookupTest, AGroupFileRemovalIsTheFileGoneFromTheGroupsList) {
    const std::string remove = "forum/%@/%@/%@/lib/remove", list = "forum/%@/%@/%@/lib/list";
    auto save = service().handlerFor("POST", "services/norvo/forum/%@/%@/%@/lib/save");
    // A file of the group's own for each case, made at the service: its id, the newest.
    auto fresh = [&] {
        RecordedRequest request;
        request.arguments = {"1001", "601", "3"};
        request.parts = {{"image", "a.txt", "application/octet-stream", "text"}};
        save(request);
        return textOf(serviceGet("forum/1001/601/3/lib/list", {{"limit", "1"}})["list"][0], "id");
    };
    auto sent = [&](const std::string& file) {
        std::optional<StoreOutcome> told;
        FileStore::shared().removeGroupFile("601", "3", file, nullptr,
                                            [&told](const StoreOutcome& outcome) { told = outcome; });
        EXPECT_TRUE(pumpUntil([&] { return told.has_value(); }));
        return told.value_or(StoreOutcome{});
    };
    // The removals of the file each case sends (earlier cases' entries settle meanwhile).
    int removals = 0;
    std::string current;
    auto token = FileStore::shared().observe([&removals, &current](const FileChange& change) {
        if (change.resourceId == current) ++removals;
    });
    for (const auto& c : cases(false)) {
        SCOPED_TRACE(c.what);
        const std::string file = fresh();
        current = file;
        serve("GET", remove, list, c.acts, c.lookupFault);
        removals = 0;
        const StoreOutcome outcome = sent(file);
        const Seen seen = outcome.done()                                                         ? Seen::Done
                          : outcome.notSent() && outcome.why == StoreOutcome::Why::NotTaken ? Seen::NotTaken
                          : outcome.unknown()                                                    ? Seen::Unknown
                                                                                                 : Seen(-1);
        EXPECT_EQ(int(seen), int(c.seen));
        EXPECT_EQ(removals, c.seen == Seen::Done ? 1 : 0) << "applied";
        service().clearFaults();
        if (c.acts == 0) {
            // Once the service can no longer be acting on it: not taken, nothing applied.
            advance(10 * 60);
            ASSERT_TRUE(pumpUntil([] { return store_action::unknownEntries(&file_actions::groupRemove).empty(); }));
            EXPECT_EQ(removals, 0);
        }
    }
    for (int acts : {1, 0}) {
        SCOPED_TRACE(acts ? "the service had it" : "the service never had it");
        const std::string file = fresh();
        current = file;
        *hits_ = 0;
        serve("GET", remove, list, acts, Fault(Fault::Outcome::ServerError));
        ASSERT_TRUE(sent(file).unknown());
        // The lookups that go on meanwhile cannot tell either: the list fails until the
        // person sends the removal again.
        advance(10 * 60);
        ASSERT_TRUE(waitForReplies());
        service().clearFaults();
        serve("GET", remove, list, 1, std::nullopt);
        service().clearFaults();
        removals = 0;
        EXPECT_TRUE(sent(file).done());
        EXPECT_EQ(*hits_, acts ? 1 : 2) << "requests the service saw";
        EXPECT_EQ(removals, 1);
    }
    EXPECT_TRUE(requestsOutsideTheSendPath().empty());
}

}  // namespace
