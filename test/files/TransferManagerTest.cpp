// The transfer manager and its tasks: one download at a time, refusals, exactly one
// completion, failures that leave no file, the idle limit, replies without a length, the
// finished list file, and uploads that count only on a true "success".
#include "FilesFixture.h"

#include "shell/SignOut.h"
#include "store/StoreAction.h"

#include "core/FileDownload.h"

#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Image.h"

using namespace platform;
using sample_service::Reply;

namespace {

// Signs the teacher in, makes the downloads folder, and counts what the manager announces:
// completions in `completes`, names taken off the list in `removedNames`. Tests describe the
// service's answer with serve(), queue with downFileUrl() or addUpLoadTask(), then pump the driver
// until tasks() is empty, because a transfer moves on while the driver is pumped.
class TransferManagerTest : public testing_support::FilesTest {
protected:
    // The token is a parameter so that one resource can be asked for under two different URLs: ids
    // match and tokens differ, which is how the duplicate check is shown to ignore the token.
    std::string address(const std::string& id, const std::string& token = "T1") const {
        return baseUrl() + "resource/" + id + "/download?token=" + token;
    }
    std::string local(const std::string& name) const { return downloadsFolder() + "/" + name; }
    // A download's hidden temporary file in the downloads folder: one is under way.
    bool writing() const {
        // The error_code forms keep the scan from throwing when the folder is absent or changes
        // while a download renames or deletes its file; an error ends the loop and counts as
        // nothing being written. Tests poll this both ways, for a download to begin and for its
        // leftovers to go.
        std::error_code ec;
        for (std::filesystem::directory_iterator it(downloadsFolder(), ec), end; !ec && it != end; it.increment(ec))
            if (download::isTemporaryName(it->path().filename().string())) return true;
        return false;
    }
    // The reply is copied into the route, so anything set on it, such as a hold, must be set
    // before this call. The hold itself is a shared pointer: releasing it through the test's own
    // Reply also releases the copy being served.
    void serve(const std::string& id, Reply reply) {
        service().route("GET", "resource/" + id + "/download", [reply](const auto&) { return reply; });
    }
    void SetUp() override {
        FilesTest::SetUp();
        signIn("teacher");
        std::filesystem::create_directories(downloadsFolder());
        completes = 0;
        completeToken = NotificationCenter::defaultCenter().addObserver(kDownCompleteNotification,
                                                                        [this](const Notification&) { ++completes; });
        removedNames.clear();
        cleanToken = NotificationCenter::defaultCenter().addObserver(
            kCleanDownLoadListBtnNotification, [this](const Notification& n) { removedNames.push_back(textOf(n.object)); });
    }
    // The observers go before the base class tears down, because their callbacks write to this
    // fixture's members.
    void TearDown() override {
        completeToken.reset();
        cleanToken.reset();
        FilesTest::TearDown();
    }
    int completes = 0;
    // Names as the clean notification carries them, without the id in front: "6605^坏.pdf" arrives
    // as "坏.pdf". Both a failed download and a removed one add to it.
    std::vector<std::string> removedNames;
    ObserverToken completeToken, cleanToken;
};

TEST_F(TransferManagerTest, TwoDownloadsRunInTurnAndAreRecordedOldestFirst) {
    // 3000 bytes are recorded below as "3 KB", which fixes the unit at 1000 bytes; with 1024 the
    // text would differ.
    serve("6601", Reply::text(std::string(3000, 'a'), "application/octet-stream"));
    serve("6602", Reply::text("second", "application/octet-stream"));
    auto first = manager().downFileUrl(address("6601"), local("6601^第一个.txt"));
    auto second = manager().downFileUrl(address("6602"), local("6602^第二个.txt"));
    ASSERT_TRUE(first && second);
    // Checked before any pumping: the head of the queue starts inside downFileUrl itself, and
    // whatever is queued behind it is marked waiting.
    EXPECT_FALSE(first->isWaitting());
    EXPECT_TRUE(second->isWaitting());
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_EQ(readFile(local("6601^第一个.txt")), std::string(3000, 'a'));
    EXPECT_EQ(readFile(local("6602^第二个.txt")), "second");
    EXPECT_EQ(completes, 2);
    auto records = FileStore::readFinishedTransfers("1001");
    ASSERT_EQ(records.size(), 2u);
    // The record's file name keeps the id and the caret, unlike the name sent when a download is
    // taken off the list; "filePath" holds the full path.
    EXPECT_EQ(textOf(records[0].raw, "filename"), "6601^第一个.txt");
    EXPECT_EQ(textOf(records[0].raw, "filesize"), "3 KB");
    EXPECT_EQ(textOf(records[1].raw, "filePath"), local("6602^第二个.txt"));
    EXPECT_TRUE(records[1].raw["time"].is_number());
}

TEST_F(TransferManagerTest, RefusesAFileAlreadyHereThenAnAddressAlreadyQueued) {
    // Never answered, so the download queued further down stays in the queue and the later
    // duplicate has something to collide with.
    serve("6603", Reply::held());
    ASSERT_TRUE(writeFileAtomically(local("6603^有了.doc"), "x"));
    // Nothing is queued yet, so this refusal can come only from the file standing in the folder,
    // though the address is a good one.
    EXPECT_FALSE(manager().downFileUrl(address("6603"), local("6603^有了.doc")));
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "文件已经下载，请勿重复下载");
    driver->pressAlertButton(0);
    // Token A is queued and token B is asked about: same resource, so the same task. The next call
    // also uses another file name, which leaves the existing-file check nothing to refuse; the
    // message proves that the queue check did it.
    ASSERT_TRUE(manager().downFileUrl(address("6603", "A"), local("6603^新.doc")));
    EXPECT_TRUE(manager().isHaveThisTask(address("6603", "B")));
    EXPECT_FALSE(manager().downFileUrl(address("6603", "B"), local("6603^另一个.doc")));
    EXPECT_EQ(driver->alert()->message(), "已经存在该下载进程，请勿重复");
    EXPECT_EQ(manager().tasks().size(), 1u);
}

TEST_F(TransferManagerTest, ProgressIsOneOnlyWhenEveryByteIsInAndCompletesOnce) {
    std::vector<float> seen;
    // Writes through a plain pointer to the test's local vector, so the queue has to be empty
    // before the test returns.
    struct Spy : MVTTaskFileDelegate {
        std::vector<float>* seen;
        void updateFileMangeView(float p, const std::string&, const std::string&) override { seen->push_back(p); }
    };
    auto spy = std::make_shared<Spy>();
    spy->seen = &seen;
    serve("6604", Reply::trickle(std::string(100000, 'z'), 4, 0.05, "application/octet-stream"));
    auto task = manager().downFileUrl(address("6604"), local("6604^慢.bin"));
    task->setDelegateUp(spy);
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    ASSERT_FALSE(seen.empty());
    // A full bar must mean a finished file: 1 comes once, as the last value, and whatever precedes
    // it stays below 1. A value rounded up to 1 on a late part would break the count.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0f), 1);
    EXPECT_EQ(seen.back(), 1.0f);
    // Written as i + 1 < size() to leave out the last value without subtracting from an unsigned
    // size.
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_LT(seen[i], 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 1u);
    // A second "downComplete" for a task already gone records nothing.
    NotificationCenter::defaultCenter().postNotification(kDownCompleteNotification, nullptr, nullptr,
                                                         std::static_pointer_cast<MVTTransferTask>(task));
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 1u);
}

TEST_F(TransferManagerTest, AFailureLeavesNoFileAndTheNextStarts) {
    // A 404 still has a body, "gone", which must not end up saved as the PDF.
    serve("6605", Reply::text("gone", "text/plain", 404));
    serve("6606", Reply::text("%PDF-1.4 ok", "application/octet-stream"));
    auto failing = manager().downFileUrl(address("6605"), local("6605^坏.pdf"));
    manager().downFileUrl(address("6606"), local("6606^好.pdf"));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_FALSE(fileExists(local("6605^坏.pdf")));
    EXPECT_EQ(readFile(local("6606^好.pdf")), "%PDF-1.4 ok");
    // A failure is announced through the same notification as a removal, and it leaves no record:
    // the single one counted next belongs to the second download.
    EXPECT_EQ(removedNames, std::vector<std::string>({"坏.pdf"}));
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 1u);
}

TEST_F(TransferManagerTest, ALinkThatStopsMovingFailsAfterTheIdleLimitNotBefore) {
    // Two seconds against a first reply of 30 parts 0.1 s apart, roughly 3 s altogether: it can
    // finish only if the limit starts again whenever bytes arrive. A limit on the whole transfer
    // would cut it off.
    MVTDownloadTask::setIdleTimeout(2);
    // Slow but moving: parts a twentieth of the limit apart finish, over longer than the
    // limit; a link that stalls after its first part trips it.
    serve("6607", Reply::trickle(std::string(4000, 'm'), 30, 0.1, "application/octet-stream"));
    Reply stalls = Reply::trickle(std::string(4000, 's'), 3, 0, "application/octet-stream");
    // This hold is not released anywhere in the test, so the idle limit is the one thing that can
    // end the second download and empty the queue.
    stalls.hold = std::make_shared<sample_service::Hold>();
    serve("6608", stalls);
    manager().downFileUrl(address("6607"), local("6607^动.bin"));
    manager().downFileUrl(address("6608"), local("6608^停.bin"));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_TRUE(fileExists(local("6607^动.bin")));
    EXPECT_FALSE(fileExists(local("6608^停.bin")));
    EXPECT_EQ(removedNames, std::vector<std::string>({"停.bin"}));
}

TEST_F(TransferManagerTest, AReplyWithoutLengthCompletesAtTheEndWithoutFailureTexts) {
    Reply chunked = Reply::text("no length here", "application/octet-stream");
    // Chunked transfer carries no Content-Length, so there is no total to work a fraction from
    // until the body ends.
    chunked.chunked = true;
    serve("6609", chunked);
    auto task = manager().downFileUrl(address("6609"), local("6609^无长度.txt"));
    std::vector<std::string> relayed;
    // The relay must stay silent while the length is unknown and then give "1.000000" once; an
    // extra entry here would be a made-up fraction or a failure text.
    task->receiveObject([&](const TransferRelay& value) { relayed.push_back(value.progress); });
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_EQ(relayed, std::vector<std::string>({"1.000000"}));
    EXPECT_EQ(readFile(local("6609^无长度.txt")), "no length here");
    EXPECT_EQ(completes, 1);
}

TEST_F(TransferManagerTest, RemovingTheRunningHeadStopsItDeletesItsFileAndStartsTheNext) {
    serve("6610", Reply::held());
    serve("6611", Reply::text("next", "application/octet-stream"));
    manager().downFileUrl(address("6610"), local("6610^慢.zip"));
    auto next = manager().downFileUrl(address("6611"), local("6611^下一个.zip"));
    // Removal does its work before returning: the notice is sent, no file stands under the name,
    // and the next task has left its waiting state, as the checks below see without pumping.
    manager().removeTask(0);
    EXPECT_EQ(removedNames, std::vector<std::string>({"慢.zip"}));
    EXPECT_FALSE(fileExists(local("6610^慢.zip")));
    EXPECT_FALSE(next->isWaitting());
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    manager().removeTask(5);  // past the end: nothing
}

TEST_F(TransferManagerTest, SigningOutStopsEveryTransferAndLeavesNoPartialFile) {
    Reply stalls = Reply::trickle(std::string(4000, 'p'), 4, 0, "application/octet-stream");
    // Not released, so the download is certainly still unfinished when the sign-out comes.
    stalls.hold = std::make_shared<sample_service::Hold>();
    serve("6620", stalls);
    serve("6621", Reply::text("waiting", "application/octet-stream"));
    manager().downFileUrl(address("6620"), local("6620^半.bin"));
    auto waiting = manager().downFileUrl(address("6621"), local("6621^等.bin"));
    // Half of it is in, under a name of its own: nothing stands under the file's name yet.
    ASSERT_TRUE(pumpUntil([&] { return writing(); }));
    // Bytes gather under a temporary name, so a file under the real name can be taken as complete;
    // the already-downloaded check relies on that.
    EXPECT_FALSE(fileExists(local("6620^半.bin")));
    NotificationCenter::defaultCenter().postNotification(kSignedOutNotification);
    // The queue is empty as soon as the notification has been posted, while the temporary file may
    // take a few more pumps to go, hence the wait for writing() to turn false.
    EXPECT_TRUE(manager().tasks().empty());
    EXPECT_FALSE(fileExists(local("6620^半.bin")));
    ASSERT_TRUE(pumpUntil([&] { return !writing(); }));
    // Gives a waiting task that had wrongly been left startable the time to start and write its
    // file.
    advance(3);
    driver->pump();
    EXPECT_TRUE(waiting->isWaitting());  // never started
    EXPECT_FALSE(fileExists(local("6621^等.bin")));
    EXPECT_FALSE(fileExists(FileStore::finishedListPath(MVTAccount::sharedInstance().userId().value_or(""))));
    EXPECT_EQ(completes, 0);
}

TEST_F(TransferManagerTest, AnotherAccountNeitherSeesNorRunsNorCancelsTheTransfersOfTheOneBefore) {
    const std::string bytes(4000, 's');
    // The first run stalls after its first part until the teacher is back.
    Reply slow = Reply::trickle(bytes, 4, 0, "application/octet-stream");
    // Both runs of this download share the one hold: the first stalls on it, and the second, after
    // the release further down, gets through at once.
    slow.hold = std::make_shared<sample_service::Hold>();
    serve("6630", slow);
    const std::string save = "user/1001/class/lib/save";
    // The teacher's download under way, an upload of his waiting behind it.
    manager().downFileUrl(address("6630"), local("6630^慢.bin"));
    // Queued second on purpose: it has not begun when the account changes, so a later request for
    // it before the teacher returns would mean that the student's session sent it.
    manager().addUpLoadTask(Image::imageWithColor(Color::rgb255(10, 200, 30), {20, 20}), "", 1, "来自iPhone的1照片.png",
                            {}, UploadFields{}, serviceUrl(save));
    ASSERT_TRUE(pumpUntil([&] { return writing(); }));

    // The student signs in on the same app (账号管理): his sign-in takes up his own transfers.
    signIn("student");
    store_action::signedIn("2001");
    // Checked without pumping: the teacher's queue is already out of view when signedIn returns.
    // His tasks are set aside, not cancelled, since the same two are expected back later.
    EXPECT_TRUE(manager().tasks().empty());
    showPushed(MVTDownLoadViewController::shareDownLoadViewController());
    EXPECT_EQ(manager().downloadingTable()->numberOfRowsInSection(0), 0) << "the teacher's rows on the student's screen";
    // Nothing of the teacher's runs meanwhile: no part of the download is written, and the
    // upload does not go.
    ASSERT_TRUE(pumpUntil([&] { return !writing(); }));
    EXPECT_FALSE(fileExists(local("6630^慢.bin")));
    // The student's own download runs, and is his.
    const std::string mine = MVTDownLoadViewController::downloadsFolder("2001") + "/6631^我的.txt";
    std::filesystem::create_directories(MVTDownLoadViewController::downloadsFolder("2001"));
    serve("6631", Reply::text("mine", "application/octet-stream"));
    // Runs although the teacher's download never finished, so one account's stalled head must not
    // block another's queue.
    ASSERT_TRUE(manager().downFileUrl(address("6631"), mine));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    EXPECT_EQ(readFile(mine), "mine");
    EXPECT_TRUE(requestsTo(save).empty()) << "the teacher's upload went while the student was signed in";
    EXPECT_EQ(FileStore::readFinishedTransfers("2001").size(), 1u);
    // The teacher's interrupted download counts as neither finished nor failed for good: no record
    // of it may appear in his list or in the student's.
    EXPECT_TRUE(FileStore::readFinishedTransfers("1001").empty());

    // Back to the teacher: his transfers again, the download from its first byte, the upload
    // once, each recorded in his list.
    slow.hold->release();
    signIn("teacher");
    store_action::signedIn("1001");
    // Both are back before anything is pumped: the download that was cut off and the upload that
    // never began.
    EXPECT_EQ(manager().tasks().size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    // The whole 4000 bytes compared: had the second run been appended to what the first left, the
    // file would be longer than this.
    EXPECT_EQ(readFile(local("6630^慢.bin")), bytes);
    EXPECT_EQ(requestsTo(save).size(), 1u);
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 2u);
    EXPECT_EQ(FileStore::readFinishedTransfers("2001").size(), 1u);
}

TEST_F(TransferManagerTest, ClearingTheListKeepsTheFilesAndACorruptListIsKeptAside) {
    serve("6612", Reply::text("kept", "application/octet-stream"));
    manager().downFileUrl(address("6612"), local("6612^留着.txt"));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    showPushed(MVTDownLoadViewController::shareDownLoadViewController());
    manager().goFinishedView();
    EXPECT_EQ(manager().finishedList().size(), 1u);
    manager().cleanFinish();
    // Button 1 is the confirming one here; clearing waits for this answer and does nothing at
    // cleanFinish() alone.
    driver->pressAlertButton(1);
    EXPECT_TRUE(manager().finishedList().empty());
    EXPECT_FALSE(fileExists(FileStore::finishedListPath("1001")));
    EXPECT_TRUE(fileExists(local("6612^留着.txt")));
    // Refused because the file is still in the folder. The duplicate check goes by the disk, not
    // by the finished list, so clearing the list does not allow a second download.
    EXPECT_FALSE(manager().downFileUrl(address("6612"), local("6612^留着.txt")));

    const std::string list = FileStore::finishedListPath("1001");
    ASSERT_TRUE(writeFileAtomically(list, "<plist><array><dict>broken"));
    // A list that cannot be parsed reads as empty instead of failing, so the screen and later
    // downloads carry on.
    EXPECT_TRUE(FileStore::readFinishedTransfers("1001").empty());
    serve("6613", Reply::text("new", "application/octet-stream"));
    manager().downFileUrl(address("6613"), local("6613^新.txt"));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    // The damaged bytes are moved aside under ".unreadable" rather than overwritten when the next
    // record is written, and the new list then starts with that record alone.
    EXPECT_EQ(readFile(list + ".unreadable"), "<plist><array><dict>broken");
    EXPECT_EQ(FileStore::readFinishedTransfers("1001").size(), 1u);
}

TEST_F(TransferManagerTest, EveryFileNameComesBackFromTheFinishedListAsItWas) {
    // Characters that XML 1.0 forbids (\x01, \x1f), that a parser alters (a bare \r is read as
    // \n), or that need escaping (& < > and "]]>"). The first name is split in two literals
    // because \x takes every hex digit after it: "\x01b" would be one escape and swallow the b.
    const std::vector<std::string> names = {
        "6620^a\x01" "b.txt", "6621^a&b<c>\"d'.txt", "6622^x\ry\tz.doc", "6623^]]>.txt", "6624^\x1f\x7f.bin", "6625^普通.txt",
    };
    for (const auto& name : names) {
        // The id is what stands before the caret: "6620" for the first name.
        const std::string id = name.substr(0, name.find('^'));
        serve(id, Reply::text("x", "application/octet-stream"));
        ASSERT_TRUE(manager().downFileUrl(address(id), local(name)));
        ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    }
    auto records = FileStore::readFinishedTransfers("1001");
    ASSERT_EQ(records.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(textOf(records[i].raw, "filename"), names[i]) << i;
        EXPECT_EQ(textOf(records[i].raw, "filePath"), local(names[i])) << i;
    }
    // The reading above could also succeed through the recovery of a damaged list; no file set
    // aside means that the list was well formed throughout.
    EXPECT_FALSE(fileExists(FileStore::finishedListPath("1001") + ".unreadable"));
}

TEST_F(TransferManagerTest, AListThatIsNotWellFormedKeepsTheRecordsThatCanStillBeRead) {
    // As an older writer left it: a raw control character in the second name.
    const std::string record = "\t<dict>\n\t\t<key>filePath</key>\n\t\t<string>%P</string>\n\t\t<key>filename</key>\n"
                               "\t\t<string>%N</string>\n\t\t<key>time</key>\n\t\t<date>2026-01-05T08:00:00Z</date>\n"
                               "\t\t<key>filesize</key>\n\t\t<string>1 KB</string>\n\t</dict>\n";
    // Fills one record from the template: %P with the local path and %N with the bare name,
    // unescaped, so that a control character reaches the file raw.
    auto with = [&](const std::string& name) {
        std::string text = record;
        text.replace(text.find("%P"), 2, local(name));
        text.replace(text.find("%N"), 2, name);
        return text;
    };
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n" +
                              with("6630^旧.txt") + with("6631^a\x01.txt") + "</array>\n</plist>\n";
    const std::string list = FileStore::finishedListPath("1001");
    ASSERT_TRUE(writeFileAtomically(list, bytes));
    auto records = FileStore::readFinishedTransfers("1001");
    // Asks for the first record and leaves open whether the second, damaged one is recovered too;
    // for the same reason the count further down is "at least 2".
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(textOf(records[0].raw, "filename"), "6630^旧.txt");

    serve("6632", Reply::text("new", "application/octet-stream"));
    manager().downFileUrl(address("6632"), local("6632^新.txt"));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    records = FileStore::readFinishedTransfers("1001");
    ASSERT_GE(records.size(), 2u);
    // The recovered record must survive the rewrite and stay ahead of the new one, keeping the
    // list oldest first.
    EXPECT_EQ(textOf(records.front().raw, "filename"), "6630^旧.txt");
    EXPECT_EQ(textOf(records.back().raw, "filename"), "6632^新.txt");
    // The list is set aside here as well, byte for byte, even though part of it could be read:
    // what recovery dropped is still on the disk.
    EXPECT_EQ(readFile(list + ".unreadable"), bytes);
}

TEST_F(TransferManagerTest, TheFinishedListWordsSizesInTheUsersLanguage) {
    // "eleven byte" is itself 11 bytes long, the figure looked for on the screen.
    serve("6630", Reply::text("eleven byte", "application/octet-stream"));
    manager().downFileUrl(address("6630"), local("6630^短.txt"));
    ASSERT_TRUE(pumpUntil([&] { return manager().tasks().empty(); }));
    showPushed(MVTDownLoadViewController::shareDownLoadViewController());
    manager().goFinishedView();
    driver->settle();
    EXPECT_TRUE(driver->byText("11 字节")) << driver->dump();

    // The edges of the wording: zero has a text of its own, 999 is still counted in bytes, 1000 is
    // the first KB, and 1234567 / 1000000 = 1.23 shows as "1.2 MB", one decimal.
    const std::pair<long long, const char*> sizes[] = {
        {0, "零 KB"}, {1, "1 字节"}, {999, "999 字节"}, {1000, "1 KB"}, {1234567, "1.2 MB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(MVTDownloadTask::formatByteCount(bytes), text) << bytes;
}

TEST_F(TransferManagerTest, AnUploadIsMultipartAndCountsOnlyOnATrueSuccess) {
    struct Spy : MVTUploadFileDelegate {
        std::vector<float> seen;
        void updateCellData(float p, const std::string&) override { seen.push_back(p); }
    };
    auto spy = std::make_shared<Spy>();
    int uploaded = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(kUpLoadCompleteNotification,
                                                                 [&](const Notification&) { ++uploaded; });
    const std::string path = "user/1001/class/lib/save";
    // Counts the requests: the first is answered true, the second false. Both are ordinary JSON
    // replies, so the value of "success" alone decides.
    int answer = 0;
    service().route("POST", "services/norvo/" + path, [&answer](const auto&) {
        return ++answer == 1 ? Reply::json({{"success", true}}) : Reply::json({{"success", false}});
    });
    const std::string url = serviceUrl(path);
    auto picture = Image::imageWithColor(Color::rgb255(10, 200, 30), {20, 20});
    manager().addUpLoadTask(picture, "", 1, "来自iPhone的1照片.png", spy, UploadFields::forClasses("12,11"), url);
    manager().addUpLoadTask(picture, "", 1, "来自iPhone的2照片.png", spy, UploadFields{}, url);
    // A negative progress value is how the delegate learns of a failure, so this waits for the
    // second upload's refusal and not just for its request.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(path).size() == 2 && !spy->seen.empty() && spy->seen.back() < 0; }));
    const auto first = requestsTo(path).front();
    ASSERT_EQ(first.parts.size(), 2u);
    // Form fields go ahead of the picture, which is the last part; the picture's file name travels
    // percent-encoded and is decoded before it is compared.
    EXPECT_EQ(first.parts[0].name, "classIds");
    EXPECT_EQ(first.parts[0].bytes, "12,11");
    EXPECT_EQ(first.parts[1].name, "image");
    EXPECT_EQ(first.parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(percentDecode(first.parts[1].fileName), "来自iPhone的1照片.png");
    EXPECT_TRUE(Image::isPicture(first.parts[1].bytes));
    // Its body's progress came before the answer, below 1 until the service took it.
    EXPECT_TRUE(std::any_of(spy->seen.begin(), spy->seen.end(), [](float p) { return p > 0 && p < 1; }));
    // Both uploads report to the same spy, so a single 1 shows that the refused one never claimed
    // to be complete although its body had been sent.
    EXPECT_EQ(std::count(spy->seen.begin(), spy->seen.end(), 1.0f), 1);
    // The first answered success and was recorded; the second's false stays at the head.
    EXPECT_EQ(uploaded, 1);
    EXPECT_EQ(manager().tasks().size(), 1u);
    auto records = FileStore::readFinishedTransfers("1001");
    ASSERT_EQ(records.size(), 1u);
    // An upload has no local file to point to: its record holds "upLoad" in place of the path and
    // "-100" where a download has its size text.
    EXPECT_EQ(textOf(records[0].raw, "filePath"), "upLoad");
    EXPECT_EQ(textOf(records[0].raw, "filesize"), "-100");
}

TEST_F(TransferManagerTest, ShortenedNamesCountUtf16Units) {
    // Names of `from` units or more become the first `head` units, "···" and the last `tail`
    // units. With 16, 7, 8 the 15 letters to o stay whole, while the 16 to p give "abcdefg" and
    // "ijklmnop", dropping the h. The Chinese names tell units from bytes: the last one is 11
    // units but 33 bytes in UTF-8, and it is shortened exactly at its limit of 11.
    struct Case {
        std::string name;
        std::size_t from, head, tail;
        std::string shown;
    } cases[] = {
        {"一二三四五六七八九十十一十二十三十四", 16, 7, 8, "一二三四五六七···十一十二十三十四"},  // 18 units
        {"abcdefghijklmno", 16, 7, 8, "abcdefghijklmno"},
        {"abcdefghijklmnop", 16, 7, 8, "abcdefg···ijklmnop"},
        {"abcdefghijklmnopqrst", 21, 10, 8, "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrstu", 21, 10, 8, "abcdefghij···nopqrstu"},
        {"期中复习资料期中复习资", 11, 3, 6, "期中复···料期中复习资"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVTDownLoadViewController::shortenedName(c.name, c.from, c.head, c.tail), c.shown) << c.name;
}

}  // namespace
