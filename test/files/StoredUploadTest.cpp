// A library upload is kept with its author from the moment it is queued, and its send is
// journaled before it goes: a quit (the queue forgotten, every request cancelled) never
// makes it go twice, nor lets it be told finished when the service has nothing. At the next
// start one whose send began is looked up among the library's files newer than the newest
// before it (found: recorded as finished; not taken, once the service can no longer be acting
// on it: shown failed, to go again at the person's 重新上传); one whose outcome the
// lookup cannot tell stays marked, is never shown failed nor sent by itself, and is looked up
// again (at a sign-in, or before 重新上传 sends anything). A failed one asks before it goes
// again; one that never began goes, once. And the upload screen's 上传 takes one tap.
#include "FilesFixture.h"
#include "support/ListScrolling.h"

#include "files/FileStore.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTUpLoadViewController.h"
#include "core/MVTtirraDataBase.h"
#include "store/StoreAction.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Image.h"

#include <atomic>
#include <fstream>
#include <map>

using namespace platform;
using sample_service::Fault;
namespace fs = std::filesystem;

namespace {

class StoredUploadTest : public testing_support::FilesTest {
protected:
    static constexpr const char* kClassSave = "user/1001/class/lib/save";
    static constexpr const char* kSavePattern = "services/norvo/user/%@/class/lib/save";
    static constexpr const char* kListPattern = "services/norvo/user/%@/class/lib/list";
    static constexpr const char* kName = "来自iPhone的1照片.png";

    void SetUp() override {
        FilesTest::SetUp();
        signIn("teacher");
    }
    void queuePhoto(const char* name = kName) {
        manager().addUpLoadTask(Image::imageWithColor(Color::rgb255(30, 140, 60), {8, 8}), "", 1, name, {},
                                UploadFields{}, serviceUrl(kClassSave));
    }
    // The program ends: its queue and its requests with it; what it stored stays.
    void quit() {
        MVTDownLoadViewController::resetForTesting();
        HttpRequestOperation::cancelAllOperations();
        store_action::forgetForTests();
    }
    Json kept() { return MVTtirraDataBase::selectUploadQueueEntries(FileStore::kUploadKind, "1001"); }
    // The teacher's journal entries of class file uploads.
    std::size_t journaled() {
        std::size_t entries = 0;
        for (const auto& stored : MVTtirraDataBase::selectJournalEntries("1001"))
            entries += textOf(stored, "action") == file_actions::classUpload.name();
        return entries;
    }
    std::shared_ptr<MVTUpLoadTask> upload(std::size_t index) {
        return std::dynamic_pointer_cast<MVTUpLoadTask>(manager().tasks().at(index));
    }
    // The transfer screen's row of the task at `index`, made afresh.
    std::shared_ptr<downLodingCell> row(int index) {
        auto table = manager().downloadingTable();
        table->reloadData();
        driver->settle();
        return std::dynamic_pointer_cast<downLodingCell>(table->cellForRowAtIndexPath({0, index}));
    }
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
        for (const auto& record : FileStore::readFinishedTransfers("1001"))
            n += textOf(record.raw, "filePath") == "upLoad" && textOf(record.raw, "filename") == name;
        return n;
    }
};

TEST_F(StoredUploadTest, AnUploadCutShortByAQuitIsLookedUpAtTheNextStartAndGoesAgainOnlyAtThePersonsChoiceWhenNotTaken) {
    struct Case {
        const char* what;
        Fault fault;
        bool acted;
        // The same photo uploaded before, a finished upload of the same name and size on
        // the service: never taken for this one.
        bool earlierCopy;
        const char* name;  // a name of its own: the other cases' files are on the service
        // The next start comes once the service can no longer be acting on it: its first
        // lookup proves it not taken.
        bool startsLate = false;
    } cases[] = {
        {"the service took it", Fault(Fault::Outcome::Answer, 0, 1), true, false, kName},
        {"the link broke before it acted", Fault(Fault::Outcome::CloseBeforeActing, 0, 1), false, false,
         "来自iPhone的2照片.png"},
        {"the link broke before it acted, an earlier copy on the service", Fault(Fault::Outcome::CloseBeforeActing, 0, 1),
         false, true, "来自iPhone的3照片.png"},
        {"the link broke before it acted, the next start an hour later", Fault(Fault::Outcome::CloseBeforeActing, 0, 1),
         false, false, "来自iPhone的4照片.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MVTDownLoadViewController::resetForTesting();
        if (c.earlierCopy) {
            queuePhoto(c.name);
            ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty() && recorded(c.name) == 1; }));
        }
        const int before = onService(c.name), recordedBefore = recorded(c.name);
        const std::size_t sent = requestsTo(kClassSave).size();
        std::atomic<int> acted{0};
        auto handler = service().handlerFor("POST", kSavePattern);
        ASSERT_TRUE(handler);
        service().route("POST", kSavePattern, [&](const auto& request) {
            auto reply = handler(request);
            ++acted;
            return reply;
        });
        // Held at the service until the app has quit.
        Fault late = c.fault;
        late.hold = std::make_shared<sample_service::Hold>();
        service().setFault("POST", kSavePattern, late);
        queuePhoto(c.name);
        ASSERT_EQ(kept().size(), 1u);
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassSave).size() == sent + 1; }));
        // Its journal entry is on disk before the request could be answered.
        ASSERT_EQ(journaled(), 1u);
        quit();
        service().clearFaults();
        late.hold->release();
        if (c.acted) {
            ASSERT_TRUE(pumpUntil([&] { return acted.load() > 0; }, 30));
        }

        if (c.startsLate) advance(60 * 60);
        // The next start of the same user: the library is read for it before anything goes.
        store_action::signedIn("1001");
        if (!c.acted && !c.startsLate) {
            // Right after, the service may still be acting on it: not yet known, nothing goes.
            ASSERT_TRUE(waitForReplies());
            driver->pump();
            EXPECT_EQ(requestsTo(kClassSave).size(), sent + 1) << "sent again while the service could still be acting";
            EXPECT_EQ(journaled(), 1u);
            advance(10 * 60);
        }
        if (!c.acted) {
            // Seen not taken: shown failed, kept, and sent again only at the person's 重新上传.
            ASSERT_TRUE(pumpUntil([&] { return manager().tasks().size() == 1 && upload(0)->isFailed(); }));
            driver->pump();
            EXPECT_EQ(requestsTo(kClassSave).size(), sent + 1) << "sent again by itself";
            EXPECT_EQ(kept().size(), 1u);
            upload(0)->retry();
            manager().startNext();
        }
        ASSERT_TRUE(pumpUntil([&] { return kept().empty() && manager().tasks().empty(); }));
        driver->pump();
        EXPECT_EQ(requestsTo(kClassSave).size(), sent + (c.acted ? 1 : 2)) << "sent again only when not taken";
        EXPECT_EQ(onService(c.name), before + 1);
        EXPECT_EQ(recorded(c.name), recordedBefore + 1) << "the finished transfers";
        EXPECT_EQ(journaled(), 0u);
        service().route("POST", kSavePattern, handler);
    }
}

TEST_F(StoredUploadTest, AnUploadWhoseOutcomeIsNotKnownStaysMarkedAndIsLookedUpBeforeAnythingGoes) {
    // Where it is looked up again: at the next sign-in, by 重新上传 on its row, or at a pull
    // of the class files.
    enum class Again { SignIn, Row, Pull };
    struct Case {
        const char* what;
        bool taken;  // the service stored it before the connection closed without a reply
        Again again;
        std::size_t requests;
    } cases[] = {
        {"the service took it; the next sign-in looks", true, Again::SignIn, 1},
        {"the service took it; 重新上传 looks first", true, Again::Row, 1},
        {"the service took it; a pull of the library looks", true, Again::Pull, 1},
        {"the service never got it; the next sign-in looks, then 重新上传 sends it", false, Again::SignIn, 2},
        {"the service never got it; 重新上传 looks, then it goes", false, Again::Row, 2},
        {"the service never got it; a pull looks, then 重新上传 sends it", false, Again::Pull, 2},
    };
    auto save = service().handlerFor("POST", kSavePattern);
    // The class files, whose pull the person may make meanwhile.
    auto library = std::make_shared<MVTFilesManagersViewController>();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertView::clearVisible();
        showRoot(std::static_pointer_cast<ViewViewController>(MVTDownLoadViewController::shareDownLoadViewController()));
        const std::string name = "来自iPhone的" + std::to_string(10 + n++) + "照片.png";
        const std::size_t sent = requestsTo(kClassSave).size();
        // The route stores the file (or not), the library's list fails from then on, and the
        // connection closes without a reply.
        auto& svc = service();
        // Waiting for the person's 重新上传, the list fails until the tap: the lookups that go on
        // meanwhile cannot tell.
        const int listFails = c.again == Again::Row ? -1 : 1;
        service().route("POST", kSavePattern, [&svc, save, taken = c.taken, listFails](const sample_service::RecordedRequest& request) {
            svc.setFault("GET", kListPattern, Fault(Fault::Outcome::ServerError, 0, listFails));
            return taken ? save(request) : sample_service::Reply::json({{"success", true}});
        });
        service().setFault("POST", kSavePattern, Fault(Fault::Outcome::ActThenClose, 0, 1));
        queuePhoto(name.c_str());
        ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassSave).size() == sent + 1; }));
        ASSERT_TRUE(pumpUntil([&] { return manager().tasks().size() == 1 && upload(0)->isUnknown(); }));
        // Not failed: it waits for its outcome, said so on its row, and nothing goes.
        EXPECT_FALSE(upload(0)->isFailed());
        auto cell = row(0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->downLoading()->text(), "等待确认");
        EXPECT_EQ(cell->lblBytes()->text(), "稍后将自动确认");
        ASSERT_EQ(kept().size(), 1u);
        EXPECT_TRUE(kept()[0]["entry"].value("unknown", false));
        ASSERT_EQ(journaled(), 1u);
        EXPECT_EQ(recorded(name.c_str()), 0);
        advance(5);
        driver->pump();
        EXPECT_EQ(requestsTo(kClassSave).size(), sent + 1) << "sent again by itself";

        service().route("POST", kSavePattern, save);
        // Looked up again once the service can no longer be acting on it.
        advance(10 * 60);
        switch (c.again) {
        case Again::Row:
            driver->settle();
            EXPECT_EQ(requestsTo(kClassSave).size(), sent + 1) << "sent again by itself";
            service().clearFaults();
            ASSERT_TRUE(driver->tap(cell));
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->title(), "等待确认");
            ASSERT_TRUE(driver->pressAlertButton(0));  // "重新上传"
            break;
        case Again::SignIn: store_action::signedIn("1001"); break;
        case Again::Pull:
            // The class files pulled down from their top and let go, as a finger does.
            // A person pulls a list they see: the library's first page is shown first (a
            // page landing under the finger moves the list it drags).
            showRoot(library);
            ASSERT_TRUE(pumpUntil([&] {
                auto table = library->mytableview();
                return table->numberOfSections() > 0 && table->numberOfRowsInSection(0) > 0;
            }));
            driver->settle();
            testing_support::pullDown(*driver, library->mytableview());
            break;
        }
        if (!c.taken && c.again != Again::Row) {
            // Seen not taken: its row shows it failed, and it goes at the person's 重新上传.
            ASSERT_TRUE(pumpUntil([&] { return manager().tasks().size() == 1 && upload(0)->isFailed(); }));
            driver->pump();
            EXPECT_EQ(requestsTo(kClassSave).size(), sent + 1) << "sent again by itself";
            showRoot(std::static_pointer_cast<ViewViewController>(MVTDownLoadViewController::shareDownLoadViewController()));
            driver->settle();
            auto failed = row(0);
            ASSERT_TRUE(failed && driver->tap(failed));
            ASSERT_TRUE(driver->alert());
            EXPECT_EQ(driver->alert()->title(), "上传失败");
            ASSERT_TRUE(driver->pressAlertButton(0));  // "重新上传"
        }
        ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
        driver->pump();
        EXPECT_EQ(requestsTo(kClassSave).size(), sent + c.requests);
        EXPECT_EQ(onService(name.c_str()), 1);
        EXPECT_EQ(recorded(name.c_str()), 1);
        EXPECT_TRUE(kept().empty());
        EXPECT_EQ(journaled(), 0u);
    }
}

// What an earlier version kept of its queued uploads still shows and goes, once: one never
// begun goes; a failed one waits for the person; one whose send began (the earlier version
// kept no journal of it, nor the library's newest file before it) shows failed, for the
// person, when the library has no file of its name and size, and otherwise waits for its
// outcome, neither finished nor failed, since an earlier file of the same name and size
// cannot be told from it.
TEST_F(StoredUploadTest, UploadsAnEarlierVersionKeptStillShowAndNoneGoesTwice) {
    const std::string bytes = Image::imageWithColor(Color::rgb255(90, 30, 160), {6, 6})->pngData();
    const double began = clock_->now();
    int made = 0;
    auto keepAsBefore = [&](const std::string& name, Json marks) {
        const std::string content = (Paths::documentsPath() + "/1001Uploads/earlier-") + std::to_string(++made) + ".jpg";
        ASSERT_TRUE(writeFileAtomically(content, bytes));
        Json entry{{"url", serviceUrl(kClassSave)}, {"fileName", name}, {"type", 1}, {"parms", Json::object()},
                   {"content", content}, {"size", bytes.size()}};
        entry.update(marks);
        ASSERT_GE(MVTtirraDataBase::insertUploadQueueEntry(FileStore::kUploadKind, "1001", entry, Json::array({content})), 0);
    };
    // "已在库中.png" is in the library already, as the earlier version's send may have left it.
    auto save = service().handlerFor("POST", kSavePattern);
    sample_service::RecordedRequest earlier;
    earlier.arguments = {"1001"};
    earlier.parts = {{"image", percentEscape("已在库中.png"), "application/octet-stream", bytes}};
    save(earlier);
    keepAsBefore("从未开始.png", Json::object());
    keepAsBefore("失败了.png", {{"sendBegan", began}, {"failed", true}});
    keepAsBefore("没有送到.png", {{"sendBegan", began}});
    keepAsBefore("已在库中.png", {{"sendBegan", began}});

    store_action::signedIn("1001");
    auto task = [&](const std::string& name) -> std::shared_ptr<MVTUpLoadTask> {
        for (std::size_t i = 0; i < manager().tasks().size(); ++i)
            if (upload(i)->fileName() == name) return upload(i);
        return nullptr;
    };
    auto shown = [&](const std::string& name) {
        for (std::size_t i = 0; i < manager().tasks().size(); ++i)
            if (upload(i)->fileName() == name) return row(int(i))->downLoading()->text();
        return std::string("(none)");
    };
    // The one never begun went; the failed one and the one not on the service show failed,
    // for the person; the one that cannot be told waits for its outcome.
    ASSERT_TRUE(pumpUntil([&] {
        return onService("从未开始.png") == 1 && manager().tasks().size() == 3 && task("没有送到.png") &&
               task("没有送到.png")->isFailed() && task("已在库中.png") && task("已在库中.png")->isUnknown();
    }));
    EXPECT_EQ(recorded("从未开始.png"), 1);
    EXPECT_EQ(shown("失败了.png"), "上传失败");
    EXPECT_EQ(shown("没有送到.png"), "上传失败");
    EXPECT_EQ(shown("已在库中.png"), "等待确认");
    EXPECT_EQ(requestsTo(kClassSave).size(), 1u) << "sent again by itself";
    // The person gives the failed one up and sends the other again: it goes, once.
    for (std::size_t i = 0; i < manager().tasks().size(); ++i)
        if (upload(i)->fileName() == "失败了.png") manager().removeTask(int(i));
    task("没有送到.png")->retry();
    manager().startNext();
    ASSERT_TRUE(pumpUntil([&] { return onService("没有送到.png") == 1 && manager().tasks().size() == 1; }));
    driver->pump();
    EXPECT_EQ(recorded("没有送到.png"), 1);
    EXPECT_EQ(requestsTo(kClassSave).size(), 2u);
    EXPECT_EQ(onService("已在库中.png"), 1);
    EXPECT_EQ(recorded("已在库中.png"), 0);
    EXPECT_EQ(shown("已在库中.png"), "等待确认");
    EXPECT_EQ(onService("失败了.png"), 0);
    // The one left is kept, now with an id of its own that every later send of it goes by.
    ASSERT_EQ(kept().size(), 1u);
    for (const auto& stored : kept()) EXPECT_FALSE(textOf(stored["entry"], "draft").empty());
}

// A kept upload goes with the form fields it was kept with; fields kept as anything but a
// record go as none, and the picture alone goes.
TEST_F(StoredUploadTest, AKeptUploadGoesWithTheFieldsItWasKeptWith) {
    const std::string bytes = Image::imageWithColor(Color::rgb255(20, 90, 160), {6, 6})->pngData();
    struct Case {
        const char* name;
        Json parms;
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {"班级.png", {{"classIds", "12,11"}}, {{"classIds", "12,11"}}},
        {"全部.png", Json::object(), {}},
        {"空.png", nullptr, {}},
        {"列表.png", Json::array({"12"}), {}},
        {"文字.png", "classIds=12", {}},
    };
    int made = 0;
    for (const auto& c : cases) {
        const std::string content = (Paths::documentsPath() + "/1001Uploads/kept-") + std::to_string(++made) + ".jpg";
        ASSERT_TRUE(writeFileAtomically(content, bytes));
        const Json entry{{"url", serviceUrl(kClassSave)}, {"fileName", c.name}, {"type", 1}, {"parms", c.parms},
                         {"content", content}, {"size", bytes.size()}};
        ASSERT_GE(MVTtirraDataBase::insertUploadQueueEntry(FileStore::kUploadKind, "1001", entry, Json::array({content})), 0);
    }
    store_action::signedIn("1001");
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassSave).size() == std::size(cases) && manager().tasks().empty(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sent = requestsTo(kClassSave);
        const auto request = std::find_if(sent.begin(), sent.end(), [&](const auto& r) {
            return !r.parts.empty() && percentDecode(r.parts.back().fileName) == c.name;
        });
        ASSERT_NE(request, sent.end());
        std::vector<std::pair<std::string, std::string>> fields;
        for (std::size_t i = 0; i + 1 < request->parts.size(); ++i)
            fields.emplace_back(request->parts[i].name, request->parts[i].bytes);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(request->parts.back().name, "image");
        EXPECT_TRUE(request->parts.back().bytes == bytes);
    }
    EXPECT_TRUE(kept().empty());
}

// A picture that cannot be kept on the disk (its folder cannot be made) still goes, from
// memory, once; nothing of it is kept for a later start.
TEST_F(StoredUploadTest, APictureThatCannotBeKeptGoesFromMemory) {
    ASSERT_TRUE(writeFileAtomically(Paths::documentsPath() + "/1001Uploads", "a file where the folder would be"));
    queuePhoto();
    EXPECT_TRUE(kept().empty());
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_EQ(requestsTo(kClassSave).size(), 1u);
    EXPECT_EQ(onService(), 1);
    EXPECT_EQ(recorded(), 1);
}

TEST_F(StoredUploadTest, AFailedUploadAsksBeforeItGoesAgainAndOneThatNeverBeganGoesOnce) {
    // Two queued; the service refuses the first, the second waits behind it when the program
    // quits.
    Fault refused(Fault::Outcome::Body, 0, 1);
    refused.body = R"({"success":false,"message":"busy"})";
    service().setFault("POST", kSavePattern, refused);
    queuePhoto();
    queuePhoto("来自iPhone的2照片.png");
    ASSERT_TRUE(pumpUntil([&] { return !manager().tasks().empty() && manager().tasks()[0]->isFailed(); }));
    ASSERT_EQ(requestsTo(kClassSave).size(), 1u);
    ASSERT_EQ(kept().size(), 2u);
    quit();

    store_action::signedIn("1001");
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
