// A library upload is kept with its author from the moment it is queued: a quit (the queue
// forgotten, every request cancelled) never makes it go twice. At the next start one whose
// send began is looked up among the library's newest files (found: recorded as finished;
// not found: shown failed with its question, sent again only when the user asks); one that
// never began goes, once. And the upload screen's 上传 takes one tap.
#include "FilesFixture.h"

#include "files/FileStore.h"
#include "files/MVTUpLoadViewController.h"
#include "core/MVTtirraDataBase.h"
#include "shell/Store.h"
#include "shell/myTableView.h"

#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Image.h"

#include <atomic>
#include <fstream>

using namespace platform;
using sample_service::Fault;
namespace fs = std::filesystem;

namespace {

class StoredUploadTest : public testing_support::FilesTest {
protected:
    static constexpr const char* kClassSave = "user/1001/class/lib/save";
    static constexpr const char* kSavePattern = "services/norvo/user/%@/class/lib/save";
    static constexpr const char* kName = "来自iPhone的1照片.png";

    void SetUp() override {
        FilesTest::SetUp();
        signIn("teacher");
    }
    void queuePhoto(const char* name = kName) {
        manager().addUpLoadTask(Image::imageWithColor(Color::rgb255(30, 140, 60), {8, 8}), "", 1, name, {},
                                Json::object(), serviceUrl(kClassSave));
    }
    // The program ends: its queue and its requests with it; what it stored stays.
    void quit() {
        MVTDownLoadViewController::resetForTesting();
        HttpRequestOperation::cancelAllOperations();
        ActionsInFlight::forgetAllForTests();
    }
    Json kept() { return MVTtirraDataBase::selectUploadQueueEntries(FileStore::kUploadKind, "1001"); }
    int onService(const char* name = kName) {
        int n = 0;
        UrlRequest request(serviceUrl("user/1001/class/lib/list?limit=100"));
        request.setValue("Basic " + std::string("cXdwYW46YnJhZ3RvbHNlbg=="), "Authorization");
        const Json list = Json::parse(HttpEngine::shared().fetch(request).body, nullptr, false);
        if (!list.is_array()) return -1;
        for (const auto& file : list)
            n += textOf(file, "resName") + "." + textOf(file, "suffix") == name;
        return n;
    }
    int recorded(const char* name = kName) {
        int n = 0;
        for (const auto& record : MVTDownLoadViewController::readFinishedList("1001"))
            n += textOf(record, "filePath") == "upLoad" && textOf(record, "filename") == name;
        return n;
    }
};

TEST_F(StoredUploadTest, AnUploadCutShortByAQuitIsLookedUpAtTheNextStartNeverSentAgain) {
    struct Case {
        const char* what;
        Fault fault;
        bool acted;
        const char* name;  // a name of its own: the other case's file is on the service
    } cases[] = {
        {"the service took it", Fault(Fault::Outcome::Answer, 2, 1), true, kName},
        {"the link broke before it acted", Fault(Fault::Outcome::CloseBeforeActing, 0.5, 1), false,
         "来自iPhone的2照片.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTDownLoadViewController::resetForTesting();
        for (const auto& stored : kept()) MVTtirraDataBase::deleteUploadQueueEntry(stored.value("rowId", std::int64_t{-1}));
        const int before = onService(c.name);
        const std::size_t sent = requestsTo(kClassSave).size();
        std::atomic<int> acted{0};
        auto handler = service().handlerFor("POST", kSavePattern);
        ASSERT_TRUE(handler);
        service().route("POST", kSavePattern, [&](const auto& request) {
            auto reply = handler(request);
            ++acted;
            return reply;
        });
        service().setFault("POST", kSavePattern, c.fault);
        queuePhoto(c.name);
        ASSERT_EQ(kept().size(), 1u);
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassSave).size() == sent + 1; }));
        // Its mark is on disk before the reply could come.
        EXPECT_TRUE(kept()[0]["entry"].contains("sendBegan"));
        quit();
        service().clearFaults();
        if (c.acted) {
            ASSERT_TRUE(pumpUntil([&] { return acted.load() > 0; }, 30));
        }

        // The next start of the same user.
        ActionJournal::reconcileFor("1001");
        if (c.acted) {
            ASSERT_TRUE(pumpUntil([&] { return kept().empty(); }));
            EXPECT_EQ(recorded(c.name), 1);
            EXPECT_TRUE(manager().tasks().empty());
        } else {
            ASSERT_TRUE(pumpUntil([&] { return manager().tasks().size() == 1 && manager().tasks()[0]->isFailed(); }));
            EXPECT_EQ(recorded(c.name), 0);
            ASSERT_EQ(kept().size(), 1u);  // kept, failed, for another start too
            EXPECT_TRUE(kept()[0]["entry"].value("failed", false));
        }
        driver->pump();
        EXPECT_EQ(requestsTo(kClassSave).size(), sent + 1) << "sent again by itself";
        EXPECT_EQ(onService(c.name), before + (c.acted ? 1 : 0));
        service().route("POST", kSavePattern, handler);
    }
}

TEST_F(StoredUploadTest, AFailedUploadAsksBeforeItGoesAgainAndOneThatNeverBeganGoesOnce) {
    // Two queued; the first fails on the way (the service cannot tell it had it), the
    // second waits behind it when the program quits.
    service().setFault("POST", kSavePattern, Fault(Fault::Outcome::CloseBeforeActing, 0, 1));
    queuePhoto();
    queuePhoto("来自iPhone的2照片.png");
    ASSERT_TRUE(pumpUntil([&] { return !manager().tasks().empty() && manager().tasks()[0]->isFailed(); }));
    ASSERT_EQ(requestsTo(kClassSave).size(), 1u);
    ASSERT_EQ(kept().size(), 2u);
    quit();

    ActionJournal::reconcileFor("1001");
    // The failed one shows failed at the head; the other one goes once it is the head.
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().size() == 2; }));
    auto failed = manager().tasks()[0]->isFailed() ? manager().tasks()[0] : manager().tasks()[1];
    ASSERT_TRUE(failed->isFailed());
    EXPECT_EQ(failed->fileName(), kName);

    // Its row says so, and asks before it goes again.
    showRoot(std::static_pointer_cast<ViewViewController>(MVTDownLoadViewController::shareDownLoadViewController()));
    auto table = manager().downloadingTable();
    table->reloadData();
    const int row = manager().tasks()[0] == failed ? 0 : 1;
    auto cell = std::dynamic_pointer_cast<downLodingCell>(table->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->downLoading()->text(), "上传失败");
    driver->settle();
    ASSERT_TRUE(driver->tap(cell));
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "上传失败");
    ASSERT_TRUE(driver->pressAlertButton(0));  // "重新上传"
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_EQ(requestsTo(kClassSave).size(), 3u);  // the failed one again, the waiting one once
    EXPECT_EQ(onService(), 1);
    EXPECT_EQ(onService("来自iPhone的2照片.png"), 1);
    EXPECT_TRUE(kept().empty());
}

TEST_F(StoredUploadTest, ASecondTapOnUploadWhileTheScreenClosesQueuesNothing) {
    const fs::path library = Paths::home() / PhotoLibrary::kHomeFolder;
    fs::create_directories(library);
    std::ofstream(library / "d.png", std::ios::binary) << Image::imageWithColor(Color::red(), {16, 16})->pngData();
    auto host = showRoot(std::make_shared<ViewViewController>());
    auto upload = std::make_shared<MVTUpLoadViewController>();
    upload->setTypeOfFile(1);
    upload->setFileUpUrl(serviceUrl(kClassSave));
    host->presentViewController(myNavigationController::withRoot(upload), false);
    driver->pump();
    upload->addNewPicWith({PickedAsset{library / "d.png"}});
    ASSERT_TRUE(pumpUntil([&] { return upload->pickImage(0) != nullptr; }));
    auto send = driver->byText("上传");
    ASSERT_TRUE(send);
    ASSERT_TRUE(driver->tap(send));
    driver->advance(0.15);
    ASSERT_TRUE(driver->tap(send));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty() && requestsTo(kClassSave).size() >= 1; }));
    driver->settle();
    EXPECT_EQ(requestsTo(kClassSave).size(), 1u);
    EXPECT_EQ(recorded(), 1);
}

}  // namespace
