// The upload screen and its tasks: the classes that may see an upload, the grid of picks,
// photos and videos as they reach the service, uploads that cannot start or copy, a
// video task deleted while it copies, and the libraries' "+" drop-downs that open the
// screen, the class library's video choice included.
#include "FilesFixture.h"
#include "support/MovieWriter.h"

#include "files/FileStore.h"
#include "files/MVTFilesManagersViewController.h"
#include "files/MVTGroupFilesViewController.h"
#include "files/MVTUpLoadViewController.h"
#include "core/ServiceAddress.h"
#include "shell/myTableView.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <atomic>
#include <fstream>
#include <optional>

using namespace platform;
using sample_service::Reply;
namespace fs = std::filesystem;

namespace {

// Each test starts signed in as the teacher, with a library folder that the helpers fill with
// pictures or raw bytes. The tests then either drive the screen itself or hand files straight to
// the manager, and judge the result by its task list, the requests the service received and what
// is left in the temporary folder.
class UploadScreenTest : public testing_support::FilesTest {
protected:
    // Both paths are relative. requestsTo takes them as they are, setReply needs
    // "/services/norvo/" in front, and the code under test is given the full address from
    // serviceUrl.
    static constexpr const char* kClassSave = "user/1001/class/lib/save";
    static constexpr const char* kClasses = "teacher/1001/classes";

    void SetUp() override {
        FilesTest::SetUp();
        signIn("teacher");
        library = Paths::home() / PhotoLibrary::kHomeFolder;
        fs::create_directories(library);
    }
    void TearDown() override {
        // The picker's source files are set through a static call, so they belong to no single
        // picker and would carry over into the next test if they were not dropped here.
        ImagePickerController::resetSources();
        FilesTest::TearDown();
    }
    fs::path photo(const std::string& name, Color color) {
        const fs::path path = library / name;
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed out.
        std::ofstream(path, std::ios::binary) << Image::imageWithColor(color, {24, 16})->pngData();
        return path;
    }
    fs::path fileOfBytes(const std::string& name, const std::string& bytes) {
        const fs::path path = library / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The i / 8192 term makes neighbouring blocks differ. 8192 is a multiple of 256, so i * 131
    // alone would repeat exactly in every block, and a copy that swapped or repeated one would
    // still compare equal. With the term, byte 0 is 0, byte 8192 is 1 and byte 16384 is 2.
    static std::string patterned(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 8192) & 0xff);
        return bytes;
    }
    // The upload screen presented over a plain screen, as the libraries present it.
    std::shared_ptr<MVTUpLoadViewController> openUpload(int type, const std::string& whereFrom = "") {
        // The host is kept in the fixture because tests tell that the upload screen has closed by
        // the host no longer presenting anything. Type, origin and address are set before
        // presenting, so they are in place whenever the screen builds its view.
        host = showRoot(std::make_shared<ViewViewController>());
        auto upload = std::make_shared<MVTUpLoadViewController>();
        upload->setTypeOfFile(type);
        upload->setWhereFrom(whereFrom);
        upload->setFileUpUrl(serviceUrl(kClassSave));
        host->presentViewController(myNavigationController::withRoot(upload), false);
        driver->pump();
        return upload;
    }
    std::shared_ptr<MVTUpLoadTask> uploadTask(std::size_t index) const {
        // An index past the end throws, while a task that is not an upload comes back as null.
        return std::dynamic_pointer_cast<MVTUpLoadTask>(manager().tasks().at(index));
    }
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> names;
        // With an error code, a folder that cannot be opened gives an iterator already at its end,
        // so the list is empty instead of the test ending in an exception.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(Paths::temporaryDirectory(), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Every copy started on the background queue has handed its result to the main loop
    // and that result has been dealt with.
    void settleCopies() {
        // The order matters. Once the background queue is idle, every copy's result is already
        // queued for the main loop, and the marker posted afterwards runs behind them. Posted
        // before the wait, the marker could run ahead of a copy that had yet to finish.
        BackgroundQueue::shared().waitIdle();
        bool marker = false;
        dispatchMain([&marker] { marker = true; });
        ASSERT_TRUE(pumpUntil([&] { return marker; }));
    }

    // Keeps every progress value in the order it came, so a test can look at the last one: 1 after
    // a finished upload, -1 after a failed one.
    struct Spy : MVTUploadFileDelegate {
        std::vector<float> seen;
        void updateCellData(float progress, const std::string&) override { seen.push_back(progress); }
    };

    fs::path library;
    std::shared_ptr<ViewViewController> host;
};

TEST_F(UploadScreenTest, ClassIdsGoOnlyWhenSomeButNotAllClassesAreTickedInTickingOrder) {
    // Two ids are numbers and one is text. The screen must hold all three as text, which the
    // classIdArray check below relies on.
    const Json classes = {{{"id", 7}, {"level", "高一"}, {"name", "一班"}},
                          {{"id", 12}, {"level", "高一"}, {"name", "二班"}},
                          {{"id", "30"}, {"level", "高二"}, {"name", "三班"}}};
    // All rows begin ticked as 7, 12, 30. A tap on a ticked row takes its id out, and a tap on an
    // unticked one adds it at the end. So {0, 0, 2} goes from 12,30 to 12,30,7 and then to "12,7".
    // No value in classIds means the field must not be sent at all, which holds both for all
    // ticked and for none.
    struct Case {
        const char* what;
        std::vector<int> taps;  // rows tapped, in turn
        std::optional<std::string> classIds;
    } cases[] = {
        {"all ticked as loaded", {}, std::nullopt},
        {"none ticked means all", {0, 1, 2}, std::nullopt},
        {"untick all, then 12 and 7", {0, 1, 2, 1, 0}, "12,7"},
        {"untick the last", {2}, "7,12"},
        {"untick and tick again goes last", {0, 0, 2}, "12,7"},
        {"only the text id", {0, 1}, "30"},
    };
    const fs::path picked = photo("a.png", Color::red());
    for (const auto& c : cases) {
        // Clears the tasks of the case before. Otherwise an upload still on its way would break
        // the count of one below, and uploadTask(0) could return the wrong task.
        MVTDownLoadViewController::resetForTesting();
        service().setReply("GET", "/services/norvo/" + std::string(kClasses), Reply::json(classes));
        // Requests pile up over the whole test, so each case compares with the count taken just
        // before its screen opens.
        const std::size_t asked = requestsTo(kClasses).size();
        auto upload = openUpload(1);
        ASSERT_TRUE(pumpUntil([&] { return upload->dataArray().size() == 3; })) << c.what;
        EXPECT_EQ(requestsTo(kClasses).size(), asked + 1);
        EXPECT_EQ(upload->classIdArray(), std::vector<std::string>({"7", "12", "30"})) << c.what;
        auto table = upload->mytableview();
        EXPECT_EQ(upload->numberOfRowsInSection(*table, 0), 0);  // folded at first
        upload->btnClick();
        ASSERT_EQ(upload->numberOfRowsInSection(*table, 0), 3);
        for (int row : c.taps) upload->didSelectRowAtIndexPath(*table, {0, row});
        upload->addNewPicWith({PickedAsset{picked}});
        upload->toPostFiles();
        ASSERT_EQ(manager().tasks().size(), 1u) << c.what;
        // Read before anything pumps the main loop, while the task is still in the list. The
        // advance that follows gives the upload time to finish and leave it.
        const Json parms = uploadTask(0)->parms().raw;
        advance(1);
        if (c.classIds)
            EXPECT_EQ(parms, Json({{"classIds", *c.classIds}})) << c.what;
        else
            EXPECT_EQ(parms, Json::object()) << c.what;
        EXPECT_FALSE(host->presentedViewController()) << c.what;
    }
    // The last one reached the service with the ids as a field beside the picture.
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    const auto sent = requestsTo(kClassSave);
    // The requests of all six cases are in this list. Only the last case sends "30" alone, so that
    // value is enough to find it.
    const auto last = std::find_if(sent.begin(), sent.end(), [](const auto& r) {
        return !r.parts.empty() && r.parts[0].name == "classIds" && r.parts[0].bytes == "30";
    });
    ASSERT_NE(last, sent.end());
    ASSERT_EQ(last->parts.size(), 2u);
    EXPECT_EQ(last->parts[1].name, "image");

    // A group upload has no class section, asks for no classes and sends no ids.
    MVTDownLoadViewController::resetForTesting();
    const std::size_t asked = requestsTo(kClasses).size();
    auto group = openUpload(1, "group");
    EXPECT_FALSE(group->mytableview());
    group->addNewPicWith({PickedAsset{picked}});
    group->toPostFiles();
    ASSERT_EQ(manager().tasks().size(), 1u);
    EXPECT_EQ(uploadTask(0)->parms().raw, Json::object());
    settleCopies();
    EXPECT_EQ(requestsTo(kClasses).size(), asked);
}

// The classes an upload screen lists are read by the files' store into the screen's list:
// only a list reply for the user who asked, while the list is held, changes it; a row's
// missing grade or name shows as nothing.
TEST_F(UploadScreenTest, TheClassListChangesOnlyByAListReplyForItsAskerWhileItIsHeld) {
    const std::string path = "/services/norvo/" + std::string(kClasses);
    // The bare 5 and the null are no rows and must be skipped, which leaves ids 7 and 12. The
    // second row has a null grade and the text "<null>" as its name, the two forms of a missing
    // value that must show as nothing.
    const Json classes = {{{"id", 7}, {"level", "高一"}, {"name", "一班"}},
                          5,
                          {{"id", "12"}, {"level", nullptr}, {"name", "<null>"}},
                          nullptr};
    auto& store = FileStore::shared();
    int told = 0;
    // Waits for the request to end and not for the callback, because several of the replies below
    // must never cause a callback. The callers check the counter afterwards.
    auto read = [&](const std::shared_ptr<FileStore::UploadClasses>& list) {
        ServiceRequest request;
        EXPECT_EQ(store.readUploadClasses(list, [&told] { ++told; }, &request), FileStore::ReadSent::Sent);
        EXPECT_TRUE(pumpUntil([&] { return !request.isRunning(); }));
    };
    auto ids = [](const FileStore::UploadClasses& list) {
        std::vector<std::string> seen;
        for (const auto& row : list.rows()) seen.push_back(row.id);
        return seen;
    };
    service().setReply("GET", path, Reply::json(classes));
    auto list = FileStore::makeUploadClasses();
    read(list);
    ASSERT_EQ(told, 1);
    ASSERT_EQ(ids(*list), std::vector<std::string>({"7", "12"}));

    // A failed read, or a reply that is no list, keeps the rows and tells nothing.
    const std::pair<const char*, Reply> kept[] = {
        {"service error", Reply::json(Json::array({{{"id", 30}}}), 500)},
        {"not JSON", Reply::text("<html>", "text/html")},
        {"an object", Reply::json({{"success", false}})},
        {"null", Reply::json(nullptr)},
    };
    // The service error carries a proper list with id 30, so only its status can be the reason for
    // keeping the old rows. The counter is shared by the whole test and must stay at the 1 from
    // the first read.
    for (const auto& [what, reply] : kept) {
        service().setReply("GET", path, reply);
        read(list);
        EXPECT_EQ(told, 1) << what;
        EXPECT_EQ(ids(*list), std::vector<std::string>({"7", "12"})) << what;
    }

    // A reply that comes after another user signed in, or after the list was let go (its
    // screen left), changes nothing and tells nobody.
    // The service holds each until then.
    Reply late = Reply::json(classes);
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", path, late);
    auto other = FileStore::makeUploadClasses();
    {
        ServiceRequest request;
        ASSERT_EQ(store.readUploadClasses(other, [&told] { ++told; }, &request), FileStore::ReadSent::Sent);
        // The user changes while the reply is held, so the request was made for the teacher but
        // its answer arrives under the parent. Releasing the hold before this sign-in would let
        // the reply through as an ordinary one.
        signIn("parent");
        late.hold->release();
        ASSERT_TRUE(pumpUntil([&] { return !request.isRunning(); }));
        EXPECT_TRUE(other->rows().empty());
        signIn("teacher");
    }
    // The first hold has been released and would no longer stop anything, so the next reply gets a
    // hold of its own.
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", path, late);
    {
        ServiceRequest request;
        auto left = FileStore::makeUploadClasses();
        std::weak_ptr<FileStore::UploadClasses> gone = left;
        ASSERT_EQ(store.readUploadClasses(left, [&told] { ++told; }, &request), FileStore::ReadSent::Sent);
        left.reset();
        // Shows that neither the store nor the running request keeps the list alive. If one did,
        // the reply would still find a list to fill and would call back for a screen that has
        // left.
        ASSERT_TRUE(gone.expired());
        late.hold->release();
        ASSERT_TRUE(pumpUntil([&] { return !request.isRunning(); }));
    }
    // Covers both held replies at once: the counter has not moved since the very first read.
    EXPECT_EQ(told, 1);

    // The screen shows the rows read, grade and name, and no "<null>" for a missing value.
    service().setReply("GET", path, Reply::json(classes));
    auto upload = openUpload(1);
    ASSERT_TRUE(pumpUntil([&] { return upload->classIdArray().size() == 2; }));
    auto table = upload->mytableview();
    upload->btnClick();
    ASSERT_EQ(upload->numberOfRowsInSection(*table, 0), 2);
    std::vector<std::string> shown;
    for (int row = 0; row < 2; ++row) {
        auto cell = upload->cellForRowAtIndexPath(*table, {0, row});
        // Collects the text of every label in the cell, so a stray "<null>" in a further label
        // would show up as an extra entry. Grade and name share one label: "高一" and "一班" give
        // "高一一班".
        for (const auto& sub : cell->contentView()->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(sub)) shown.push_back(label->text());
    }
    EXPECT_EQ(shown, std::vector<std::string>({"高一一班", ""}));
}

TEST_F(UploadScreenTest, TheGridGrowsByRowsOfFourAndTheAddButtonLeavesAtNine) {
    auto upload = openUpload(1);
    // Nothing picked: "上传" says so and the screen stays; leaving closes at once.
    upload->toPostFiles();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "您还未选择文件，无法上传");
    driver->pressAlertButton(0);
    EXPECT_TRUE(host->presentedViewController());

    // The count is of picks, but the add button takes a slot too until there are nine. Three picks
    // and the button fill one row, four need a second, eight need a third, and nine without the
    // button still fit in three. Each row adds 73, a 65 slot and a gap of 8, on top of a first gap
    // of 8: 8 + 73 = 81, then 154, then 227.
    const std::pair<std::size_t, double> heights[] = {{0, 81}, {3, 81}, {4, 154}, {7, 154}, {8, 227}, {9, 227}};
    for (const auto& [count, height] : heights)
        EXPECT_EQ(MVTUpLoadViewController::panelHeightFor(count), height) << count;
    const fs::path picked = photo("p.png", Color::blue());
    // The same file seven times counts as seven picks, since duplicates are not merged. With the
    // button in slot 7, counted from 0, the second row is exactly full.
    upload->addNewPicWith(std::vector<PickedAsset>(7, PickedAsset{picked}));
    EXPECT_EQ(upload->picBgView()->frame().height(), 154);
    EXPECT_EQ(upload->mytableview()->frame().y(), upload->picBgView()->frame().maxY());
    EXPECT_EQ(upload->addBtn()->frame(), MVTUpLoadViewController::slotFrame(7));
    // Slot 5 is the second column of the second row, so both its offsets are 8 + 73 = 81.
    EXPECT_EQ(MVTUpLoadViewController::slotFrame(5), Rect(81, 81, 65, 65));
    upload->toAddPic();
    auto picker = std::dynamic_pointer_cast<AssetsPickerController>(upload->presentedViewController());
    ASSERT_TRUE(picker);
    // Nine at most less the seven already picked leaves two for the picker.
    EXPECT_EQ(picker->maximumNumberOfSelection(), 2u);
    EXPECT_EQ(picker->assetsFilter(), AssetsFilter::Photos);
    picker->cancel();
    advance(1);
    ASSERT_FALSE(upload->presentedViewController());

    upload->addNewPicWith({PickedAsset{picked}, PickedAsset{picked}, PickedAsset{picked}});
    EXPECT_EQ(upload->pickCount(), 9u);  // the tenth is not taken
    EXPECT_TRUE(upload->addBtn()->isHidden());
    upload->toAddPic();
    EXPECT_FALSE(upload->presentedViewController());

    // A tap on a preview offers "删除"; the add button comes back in slot 8.
    auto tap = driver->find([&](const View& v) {
        // The tag alone could belong to another view, so the parent and the button type are
        // checked as well. Tags follow the picks' places from 0, which makes 4 the fifth preview.
        return v.superview() == upload->picBgView() && v.tag() == 4 && dynamic_cast<const Button*>(&v);
    });
    ASSERT_TRUE(tap);
    ASSERT_TRUE(driver->tap(tap));
    // This call is given no index: it removes the pick whose preview was tapped last, so the tap
    // has to come first.
    upload->cancelBtnClick();
    EXPECT_EQ(upload->pickCount(), 8u);
    EXPECT_FALSE(upload->addBtn()->isHidden());
    EXPECT_EQ(upload->addBtn()->frame(), MVTUpLoadViewController::slotFrame(8));

    // Leaving with picks asks first: "取消" stays, "确定" closes.
    upload->goback();
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "您已经选择了文件,还未上传,是否退出");
    driver->pressAlertButton(0);
    EXPECT_TRUE(host->presentedViewController());
    upload->goback();
    driver->pressAlertButton(1);
    advance(1);
    ASSERT_FALSE(host->presentedViewController());
    // Leaving drops the picks without queueing any of them.
    EXPECT_TRUE(manager().tasks().empty());
}

TEST_F(UploadScreenTest, PhotosGoAsImagePartsNamedByTheirPlaceAtUploadEvenBeforeTheirPreviews) {
    auto upload = openUpload(1);
    upload->addNewPicWith({PickedAsset{photo("r.png", Color::rgb255(220, 20, 20))},
                           PickedAsset{photo("g.png", Color::rgb255(20, 220, 20))},
                           PickedAsset{photo("b.png", Color::rgb255(20, 20, 220))}});
    ASSERT_TRUE(pumpUntil([&] { return upload->pickImage(0) && upload->pickImage(1) && upload->pickImage(2); }));
    // The first goes; then one more is picked and "上传" comes before its preview is made.
    ASSERT_TRUE(driver->tap(driver->find([&](const View& v) {
        return v.superview() == upload->picBgView() && v.tag() == 0 && dynamic_cast<const Button*>(&v);
    })));
    // With the red photo gone, the green one moves to place 0 and the blue one to place 1, and the
    // yellow one joins at place 2. The names and colours checked below follow these new places.
    upload->cancelBtnClick();
    upload->addNewPicWith({PickedAsset{photo("y.png", Color::rgb255(230, 230, 20))}});
    // Nothing pumps the main loop between picking and posting, so the preview is still missing
    // here. The upload must carry the yellow picture all the same.
    ASSERT_FALSE(upload->pickImage(2));
    upload->toPostFiles();
    ASSERT_EQ(manager().tasks().size(), 3u);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassSave).size() == 3 && manager().tasks().empty(); }));

    // Green, blue and yellow as 0xRRGGBB, in upload order: 20 is 0x14, 220 is 0xdc and 230 is
    // 0xe6. The deleted red must not turn up.
    const std::array<std::uint32_t, 3> colours = {0x14dc14, 0x1414dc, 0xe6e614};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto parts = requestsTo(kClassSave)[i].parts;
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].name, "image");
        EXPECT_EQ(parts[0].contentType, "application/octet-stream");
        // The number is the place at upload, counted from 1. The green photo was picked second but
        // goes out as 1.
        const std::string name = "来自iPhone的" + std::to_string(i + 1) + "照片.png";
        EXPECT_EQ(parts[0].fileName, percentEscape(name));
        EXPECT_EQ(parts[0].fileName.find("来"), std::string::npos);  // escaped, not raw UTF-8
        EXPECT_EQ(percentDecode(parts[0].fileName), name);
        auto sent = Image::imageWithData(parts[0].bytes);
        ASSERT_TRUE(sent) << i;
        const std::uint32_t pixel = sent->pixelAt(sent->pixelWidth() / 2, sent->pixelHeight() / 2);
        // Compares red, green and blue one at a time in the middle of the picture. The margin of
        // 12 leaves room for small colour changes from encoding, yet is far too narrow to confuse
        // two of the photos.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((pixel >> shift) & 0xff), int((colours[i] >> shift) & 0xff), 12) << i;
    }
    auto records = FileStore::readFinishedTransfers("1001");
    ASSERT_EQ(records.size(), 3u);
    // The record keeps the readable name, while the request above carried the escaped one.
    EXPECT_EQ(textOf(records[2].raw, "filename"), "来自iPhone的3照片.png");
}

TEST_F(UploadScreenTest, VideosAreCopiedWholeIntoTheTemporaryFolderSentAndTheirCopiesGo) {
    // Atomic, so that the service may run the handler on a thread other than the one that reads
    // the count below.
    std::atomic<int> copiesSeen{0};
    service().route("POST", "services/norvo/" + std::string(kClassSave), [&copiesSeen](const auto& request) {
        // The copy is in the temporary folder while its body is on the way.
        std::error_code ec;
        // The test does not know the copy's name, so it is recognised by its extension and by
        // having exactly the size of the body received. This works for the empty video too, where
        // both sizes are 0.
        for (const auto& entry : fs::directory_iterator(Paths::temporaryDirectory(), ec))
            if (entry.path().extension() == ".MOV" && fs::file_size(entry.path()) == request.parts.at(0).bytes.size())
                ++copiesSeen;
        return Reply::json({{"success", true}});
    });
    auto spy = std::make_shared<Spy>();
    // Sizes around the 8192-byte reads; any type but 1 is a video.
    const std::pair<std::size_t, int> cases[] = {{0, 2}, {8191, 2}, {8192, 2}, {8193, 3}, {3 * 8192 + 7, 2}};
    int n = 0;
    // Against reads of 8192 bytes, the sizes stand for no data, one short read, one full read, a
    // full read plus a single byte, and three full reads plus 7 bytes, 24583 in all. Lost tails
    // and wrongly handled last blocks show at these edges.
    for (const auto& [size, type] : cases) {
        const std::string bytes = patterned(size);
        const fs::path video = fileOfBytes("clip" + std::to_string(size) + ".MOV", bytes);
        const std::size_t sent = requestsTo(kClassSave).size();
        manager().addUpLoadTask(nullptr, video.string(), type, "来自iPhone的1视频.mov", spy, UploadFields{},
                                serviceUrl(kClassSave));
        ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); })) << size;
        ASSERT_EQ(requestsTo(kClassSave).size(), sent + 1) << size;
        const auto part = requestsTo(kClassSave).back().parts.at(0);
        EXPECT_EQ(part.name, "image");
        EXPECT_EQ(percentDecode(part.fileName), "来自iPhone的1视频.mov");
        EXPECT_TRUE(part.bytes == bytes) << size;
        // The expected count rises by one per video, so each upload must have had exactly one
        // matching copy on disk while its body arrived.
        EXPECT_EQ(copiesSeen.load(), ++n) << size;
        EXPECT_TRUE(tempFiles().empty()) << size;
        EXPECT_EQ(fs::file_size(video), size);  // the library keeps its own
        advance(1);  // the next copy's name comes from a later time
    }
    EXPECT_EQ(spy->seen.back(), 1.0f);
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), std::size(cases));
}

TEST_F(UploadScreenTest, AnUploadThatCannotStartCopyOrSucceedReportsFailureAndStays) {
    auto spy = std::make_shared<Spy>();
    int completes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(kUpLoadCompleteNotification,
                                                                 [&](const Notification&) { ++completes; });
    const auto picture = Image::imageWithColor(Color::rgb255(20, 200, 20), {8, 8});
    struct Case {
        const char* what;
        bool offline;
        bool video;  // a video whose file went away
        std::optional<Reply> reply;
        // When false, the request count must not move at all: the task has to fail before anything
        // is sent.
        bool reachesService;
    } cases[] = {
        {"no network", true, false, std::nullopt, false},
        {"video gone before its copy", false, true, std::nullopt, false},
        {"no success in the reply", false, false, Reply::json({{"message", "full"}}), true},
        {"success false", false, false, Reply::json({{"success", false}}), true},
        {"not JSON", false, false, Reply::text("<html>", "text/html"), true},
        {"service error", false, false, Reply::json({{"success", true}}, 500), true},
    };
    // The service error answers "success": true with status 500, so a task that looked only at the
    // body would wrongly finish. The two cases without a reply never get as far as the service.
    for (const auto& c : cases) {
        MVTDownLoadViewController::resetForTesting();
        spy->seen.clear();
        if (c.reply) service().setReply("POST", "/services/norvo/" + std::string(kClassSave), *c.reply);
        // Set before the task is added, since an upload at the head of the list starts right away
        // and would otherwise meet the network state of the case before.
        Reachability::setOverride(c.offline ? ReachabilityState::offline() : ReachabilityState::viaWifi());
        const std::size_t sent = requestsTo(kClassSave).size();
        if (c.video)
            manager().addUpLoadTask(nullptr, (library / "gone.mov").string(), 2, "来自iPhone的1视频.mov", spy,
                                    UploadFields{}, serviceUrl(kClassSave));
        else
            manager().addUpLoadTask(picture, "", 1, "来自iPhone的1照片.png", spy, UploadFields{},
                                    serviceUrl(kClassSave));
        // Waits for a negative value, the sign of failure, because ordinary progress may be
        // reported before it.
        ASSERT_TRUE(pumpUntil([&] { return !spy->seen.empty() && spy->seen.back() < 0; })) << c.what;
        EXPECT_EQ(spy->seen.back(), -1.0f) << c.what;
        EXPECT_EQ(requestsTo(kClassSave).size(), sent + (c.reachesService ? 1 : 0)) << c.what;
        EXPECT_EQ(manager().tasks().size(), 1u) << c.what;  // kept at the head until deleted
        EXPECT_EQ(completes, 0) << c.what;
        EXPECT_TRUE(FileStore::readFinishedTransfers("1001").empty()) << c.what;
        EXPECT_TRUE(tempFiles().empty()) << c.what;
    }
    // The override is global and would otherwise outlive this test.
    Reachability::setOverride(ReachabilityState::viaWifi());
}

TEST_F(UploadScreenTest, AVideoTaskDeletedWhileItCopiesIsNeverSentAndItsCopyGoes) {
    auto spy = std::make_shared<Spy>();
    // 64 blocks of 8192 bytes, 524288 in all, give the copy work to do while the task is removed.
    // Should it finish first, its result still has to wait for the main loop, which is not pumped
    // before the removal, so the outcome is the same.
    const fs::path video = fileOfBytes("long.mov", patterned(64 * 8192));
    // The task leaves the manager's list in both passes. The flag decides whether the test's own
    // pointer keeps the object alive, so the copy's result once finds a removed task and once
    // finds none. The temporary copy must go either way.
    for (bool keepInList : {true, false}) {
        MVTDownLoadViewController::resetForTesting();
        manager().addUpLoadTask(nullptr, video.string(), 2, "来自iPhone的1视频.mov", spy, UploadFields{},
                                serviceUrl(kClassSave));
        auto task = uploadTask(0);
        ASSERT_FALSE(task->isWaitting());  // started: its copy runs
        manager().removeTask(0);
        if (!keepInList) task.reset();  // nothing holds it any more
        settleCopies();
        EXPECT_TRUE(tempFiles().empty()) << keepInList;
    }
    // The next upload goes, and it is the only one the service sees.
    manager().addUpLoadTask(Image::imageWithColor(Color::red(), {8, 8}), "", 1, "来自iPhone的1照片.png", spy,
                            UploadFields{}, serviceUrl(kClassSave));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    // The count runs over the whole test, so a request from either deleted task would make it more
    // than one.
    ASSERT_EQ(requestsTo(kClassSave).size(), 1u);
    EXPECT_TRUE(Image::isPicture(requestsTo(kClassSave)[0].parts.at(0).bytes));
}

TEST_F(UploadScreenTest, ThePlusDropDownsOpenTheUploadScreenForPhotosOrVideos) {
    struct Case {
        bool group;
        double strip;
        std::string url;
    } cases[] = {
        {false, 50, ServiceAddress::servicePrefix() + "user/1001/class/lib/save"},
        {true, 40, ServiceAddress::servicePrefix() + "forum/1001/601/3/lib/save"},
    };
    // The strip must span the full width of the screen, whichever library opens it.
    const double W = Screen::mainScreen().bounds().width();
    for (const auto& c : cases) {
        std::shared_ptr<FileLibraryScreen> screen;
        if (c.group) {
            auto group = std::make_shared<MVTGroupFilesViewController>();
            group->setForumId("601");
            group->setFieldId("3");
            group->setIsmanager("2");
            showPushed(group);
            screen = group;
        } else {
            screen = showRoot(std::make_shared<MVTFilesManagersViewController>());
        }
        // The library's first refresh has to end before "+" is used.
        ASSERT_TRUE(pumpUntil([&] { return !screen->refreshing(); }));
        auto plus = screen->selectBtn();
        ASSERT_TRUE(plus);
        ASSERT_TRUE(driver->tap(plus));
        auto menu = screen->titleSelectView();
        ASSERT_TRUE(menu) << c.group;
        // Lets the opening movement finish, so that the strip's frame and the turn of "+" are
        // measured at rest.
        advance(1);
        EXPECT_EQ(menu->titleView()->frame(), Rect(0, 0, W, c.strip)) << c.group;
        // In a rotation, b is the sine of the angle. An eighth of a turn backwards gives about
        // -0.7071, and the upright button gives 0 again after closing.
        EXPECT_NEAR(plus->transform().b, std::sin(-M_PI / 4), 1e-9);
        ASSERT_EQ(menu->buttons().size(), 2u);
        EXPECT_EQ(menu->buttons()[1]->tag(), 1);
        // The class library's choices carry icons, the group's plain titles.
        auto icon = driver->find([&](const View& v) {
            return dynamic_cast<const ImageView*>(&v) && v.superview() == menu->buttons()[1];
        });
        // The two looks exclude each other: with an icon the button has an empty title, without
        // one it reads "上传视频".
        EXPECT_EQ(icon != nullptr, !c.group);
        EXPECT_EQ(menu->buttons()[1]->titleForState(ControlStateNormal), c.group ? "上传视频" : "");

        // A tap on the veil below the strip closes the drop-down and turns "+" back.
        ASSERT_TRUE(driver->tapPoint(menu->convertPointTo({W / 2, 300}, nullptr)));
        // The screen lets go of the drop-down at once, while the view itself stays up until its
        // closing movement ends. That is why the superview is checked only after the advance.
        EXPECT_TRUE(menu->closing());
        EXPECT_FALSE(screen->titleSelectView());
        advance(1);
        EXPECT_FALSE(menu->superview());
        EXPECT_NEAR(plus->transform().b, 0, 1e-9);

        // "+" again, then "上传视频".
        ASSERT_TRUE(driver->tap(plus));
        advance(1);
        ASSERT_TRUE(driver->tap(screen->titleSelectView()->buttons()[1]));
        advance(1);
        auto stack = std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController());
        ASSERT_TRUE(stack) << c.group;
        auto upload = std::dynamic_pointer_cast<MVTUpLoadViewController>(stack->topViewController());
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->typeOfFile(), 2);
        EXPECT_EQ(upload->title(), "上传视频");
        EXPECT_EQ(upload->fileUpUrl(), c.url);
        EXPECT_EQ(upload->whereFrom(), c.group ? "group" : "");
        EXPECT_FALSE(screen->titleSelectView());
        // Nothing has been picked, so the screen closes without asking first.
        upload->goback();
        advance(1);
        ASSERT_FALSE(screen->presentedViewController());
    }
}

TEST_F(UploadScreenTest, TheClassVideoChoiceOffersOnlyTheLibrarysVideosAndUploadsThem) {
    testing_support::MovieSpec mov;
    // Strong blue, so that this clip's still can be told apart by its low colour byte further
    // down.
    mov.color = std::array<std::uint8_t, 3>{30, 60, 220};
    ASSERT_TRUE(testing_support::writeMovie(library / "a-clip.MOV", mov));
    testing_support::MovieSpec mp4;
    mp4.container = "mp4";
    ASSERT_TRUE(testing_support::writeMovie(library / "b-clip.mp4", mp4));
    photo("c-photo.png", Color::red());
    // The whole folder is offered as the source, photo included. It is up to the picker's filter
    // to leave the photo out.
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, PhotoLibrary::assetsInFolder(library));

    auto screen = showRoot(std::make_shared<MVTFilesManagersViewController>());
    ASSERT_TRUE(pumpUntil([&] { return !screen->refreshing(); }));
    ASSERT_TRUE(driver->tap(screen->selectBtn()));
    advance(1);
    ASSERT_TRUE(driver->tap(driver->byAccessibilityLabel("上传视频")));
    advance(1);
    auto stack = std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController());
    ASSERT_TRUE(stack);
    auto upload = std::dynamic_pointer_cast<MVTUpLoadViewController>(stack->topViewController());
    ASSERT_TRUE(upload);
    // No class reply is set in this test, so the rows are those the service gives by itself.
    // Waiting for both makes the missing "classIds" below mean that all are ticked, not that the
    // list had yet to load.
    ASSERT_TRUE(pumpUntil([&] { return upload->classIdArray().size() == 2; }));

    ASSERT_TRUE(driver->tap(driver->byAccessibilityLabel("addPic")));
    advance(1);
    auto picker = std::dynamic_pointer_cast<AssetsPickerController>(upload->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->assetsFilter(), AssetsFilter::Videos);
    EXPECT_EQ(picker->maximumNumberOfSelection(), 9u);
    const std::vector<fs::path> videos = {library / "a-clip.MOV", library / "b-clip.mp4"};
    ASSERT_EQ(picker->offered(), videos);
    // Picked against the order offered: b-clip first, then a-clip. The previews, file names and
    // requests must all follow this order.
    ASSERT_TRUE(picker->toggleAssetAtIndex(1));
    ASSERT_TRUE(picker->toggleAssetAtIndex(0));
    picker->finish();
    advance(1);
    ASSERT_FALSE(upload->presentedViewController());
    // In the order picked, each shown by its first picture.
    ASSERT_EQ(upload->pickCount(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return upload->pickImage(0) && upload->pickImage(1); }));
    // Place 1 is a-clip, made in the colour 30, 60, 220, so the lowest byte of the pixel should be
    // near 220. The margin of 16 allows for losses in the video's encoding.
    auto still = upload->pickImage(1);
    const std::uint32_t middle = still->pixelAt(still->pixelWidth() / 2, still->pixelHeight() / 2);
    EXPECT_NEAR(int(middle & 0xff), 220, 16);

    upload->toPostFiles();
    advance(1);
    ASSERT_FALSE(screen->presentedViewController());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kClassSave).size() == 2 && manager().tasks().empty(); }));
    for (std::size_t i = 0; i < 2; ++i) {
        const auto parts = requestsTo(kClassSave)[i].parts;
        ASSERT_EQ(parts.size(), 1u);  // both classes ticked: no "classIds"
        EXPECT_EQ(percentDecode(parts[0].fileName), "来自iPhone的" + std::to_string(i + 1) + "视频.mov");
        // Request 0 must match videos[1], the mp4, and request 1 must match videos[0]. The mp4 is
        // sent under a ".mov" name too, but its bytes are unchanged.
        EXPECT_TRUE(parts[0].bytes == *readFile(videos[1 - i])) << i;
    }
    auto records = FileStore::readFinishedTransfers("1001");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(textOf(records[1].raw, "filename"), "来自iPhone的2视频.mov");
}

}  // namespace
