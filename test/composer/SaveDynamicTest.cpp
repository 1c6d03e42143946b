// The box of unsent posts: the rows newest first, deleting after the question, sending
// again with the upload queue's parts, the replies that count as sent, broken rows and
// bad replies, the voice of a row, and the Me tab's row that opens the box.
#include "ComposerFixture.h"

#include "composer/MVTSaveDynamicViewController.h"
#include "core/MVTtirraDataBase.h"
#include "me/MVTUserSettingViewController.h"
#include "shell/myTableView.h"

#include "platform/Paths.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiDriver.h"

#include <sqlite3.h>

namespace {

using testing_support::ComposerTest;
using Json = nlohmann::json;
using sample_service::Reply;
using sample_service::RecordedRequest;

constexpr const char* kBoxPublish = "/services/norvo/postMessage/essay/12/publish";

class SaveDynamicTest : public ComposerTest {
protected:
    // The replies are cleared after the base set-up, so one set there cannot answer a test of this
    // class. Tests that need a certain publish reply set it themselves.
    void SetUp() override {
        ComposerTest::SetUp();
        service().clearReplies();
    }
    // An unsent post of the signed-in user with `pictures` picture files (and a voice).
    Json keep(const std::string& dynamicId, const std::string& content, int pictures, bool voice = false) {
        // File names carry the post's id and the picture's index, as in "p1700000002_0.jpg", so
        // deleting the pictures of one post cannot remove those of another.
        Json paths = Json::array();
        for (int i = 0; i < pictures; ++i)
            paths.push_back(pictureFile("p" + dynamicId + "_" + std::to_string(i) + ".jpg", 40, 30).string());
        Json post = {{"content", content}, {"relative", ""},        {"permission", "3"}, {"imagePath", paths},
                     {"vedioPath", ""},    {"vedioBg", ""},         {"dynamicId", dynamicId}};
        // The post stores only the bare take name, while the file on disk has "wavToAmr" added and
        // the extension amr. The file has the six-byte AMR header and 64 bytes after it, so it is
        // more than a bare header. The temporary stream closes at the end of its statement, so the
        // bytes are written before the row is inserted.
        if (voice) {
            const std::string take = "take" + dynamicId;
            std::ofstream(MVTPublicMethod::getPathByFileName(take + "wavToAmr", "amr"), std::ios::binary)
                << "#!AMR\n" << std::string(64, '\x3c');
            post["vedioPath"] = take;
            post["vedioBg"] = "2";
        }
        // The id is stored twice, inside the post and as the row's own column. The post is
        // returned so that a test can look up its picture paths after the row is gone.
        MVTtirraDataBase::insertSaveDynamicWithDic(post, dynamicId, "12");
        return post;
    }
    std::shared_ptr<MVTSaveDynamicViewController> openBox() {
        auto box = std::make_shared<MVTSaveDynamicViewController>();
        present(box);
        driver_->settle();
        return box;
    }
    // Requests to other paths are left out, so the counts and the order seen by the tests are
    // those of publish calls alone.
    std::vector<RecordedRequest> sends() {
        std::vector<RecordedRequest> found;
        for (auto& r : service().requests())
            if (r.path == kBoxPublish) found.push_back(r);
        return found;
    }
    // An ASSERT in here leaves only this helper, not the test that called it, so callers still
    // check the outcome themselves.
    void resend(MVTSaveDynamicViewController& box, int row) {
        auto cell = box.cellAt(row);
        ASSERT_TRUE(cell);
        // Earlier sends stay recorded, so the wait compares with the count taken before the tap.
        const size_t before = sends().size();
        ASSERT_TRUE(driver_->tap(cell->submitBtn()));
        // Both conditions are needed: the request is recorded before its reply has been handled,
        // and isSending drops only at the end. Waiting for the request alone could check the rows
        // too early.
        pumpUntil([&] { return sends().size() > before && !box.isSending(); });
        driver_->pump();
    }
    bool boxIsOpen() { return tabs_->presentedViewController() != nullptr; }
};

TEST_F(SaveDynamicTest, RowsNewestFirstAndAnEmptyBoxSaysSoAndLeaves) {
    // The older post is stored first, so the expected order is the reverse of the order of
    // insertion.
    keep("1700000001", "older", 0);
    keep("1700000009", "newer", 2);
    auto box = openBox();
    ASSERT_EQ(box->dataArray().size(), 2u);
    EXPECT_EQ(box->dataArray()[0].content, "newer");
    EXPECT_EQ(box->dataArray()[1].content, "older");
    closePresented();

    // The rows go straight from the database while no box is open, and a new box then has to find
    // it empty when it loads.
    MVTtirraDataBase::deleteSaveDynamicWith("12", "1700000001");
    MVTtirraDataBase::deleteSaveDynamicWith("12", "1700000009");
    auto empty = openBox();
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "暂无数据");
    // The box shows more than one kind of alert, and the tag tells this one from the delete
    // question.
    EXPECT_EQ(alert->tag(), MVTSaveDynamicViewController::kEmptyAlertTag);
    ASSERT_TRUE(driver_->pressAlertButton(0));
    driver_->settle();
    EXPECT_FALSE(boxIsOpen());
}

TEST_F(SaveDynamicTest, DeletingAsksFirstThenRemovesFilesRowAndEntry) {
    keep("1700000001", "keep me", 0);
    const Json post = keep("1700000002", "delete me", 2);
    auto box = openBox();
    // Row 0 is the newer post, the one with two picture files, because its id is the higher one.
    auto cell = box->cellAt(0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver_->tap(cell->deleteBtn()));
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "确认删除？");
    EXPECT_EQ(alert->tag(), MVTSaveDynamicViewController::kDeleteAlertTag);
    // Button 0 is the refusal, and both entries must still be there after it.
    ASSERT_TRUE(driver_->pressAlertButton(0));
    EXPECT_EQ(box->dataArray().size(), 2u);

    ASSERT_TRUE(driver_->tap(box->cellAt(0)->deleteBtn()));
    ASSERT_TRUE(driver_->pressAlertButton(1));
    // A deletion has to reach three places: the picture files, the box's own array and the stored
    // row. A stored row left behind would come back the next time the box opens.
    for (const auto& path : post["imagePath"]) EXPECT_FALSE(std::filesystem::exists(path.get<std::string>()));
    ASSERT_EQ(box->dataArray().size(), 1u);
    EXPECT_EQ(box->dataArray()[0].content, "keep me");
    EXPECT_EQ(MVTtirraDataBase::selectSaveDynamicData("12").size(), 1u);
    EXPECT_TRUE(driver_->find([](const platform::View& v) { return v.displayedText() == "图说删除成功"; }));
    // Three seconds are longer than the notice lasts. The box stays open because a post is left;
    // it leaves by itself only after the last one.
    driver_->advance(3.0);
    EXPECT_TRUE(boxIsOpen());
}

TEST_F(SaveDynamicTest, ResendPartsAndFileNamesForOneAndThreePictures) {
    const std::string model = MVTPublicMethod::currentDevicemodel();
    struct Case {
        int pictures;
        std::vector<std::string> names;
    };
    // A single picture has no number in its file name, while several are numbered from 1.
    const Case cases[] = {
        {1, {"来自" + model + "的图片.png"}},
        {3, {"来自" + model + "的图片1.png", "来自" + model + "的图片2.png", "来自" + model + "的图片3.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        // Both cases use the same id, so requests of the first are cleared before the second is
        // checked.
        service().clearRequests();
        keep("1700000001", "", c.pictures, true);
        auto box = openBox();
        // Held back until the sending title is seen, however fast the tap returns.
        Reply refused = Reply::text("0");
        // The reply waits on this hold, which keeps the box in its sending state until the test
        // releases it.
        refused.hold = std::make_shared<sample_service::Hold>();
        // setReply is given the path without its leading slash, hence substr(1), while recorded
        // requests are compared with the slash.
        service().setReply("POST", std::string(kBoxPublish).substr(1), refused);
        auto cell = box->cellAt(0);
        ASSERT_TRUE(driver_->tap(cell->submitBtn()));
        EXPECT_EQ(box->cellAt(0)->submitBtn()->titleForState(platform::ControlStateNormal), "正在发送");
        // The release has to come before the wait, since isSending cannot drop while the reply is
        // held back.
        refused.hold->release();
        pumpUntil([&] { return !sends().empty() && !box->isSending(); });
        driver_->pump();
        const auto request = sends().back();
        std::vector<std::string> names, files;
        for (const auto& part : request.parts) {
            names.push_back(part.name);
            // File names contain Chinese characters and arrive percent-encoded, so they are
            // decoded before the comparison.
            if (part.name == "image") files.push_back(platform::percentDecode(part.fileName));
        }
        // No text: no "content" part, but always "permission".
        std::vector<std::string> expected{"permission"};
        // The order of the parts is checked as well as their names. One picture gives permission,
        // image, amr, duration, bg; three pictures give three image parts in the same place.
        for (int i = 0; i < c.pictures; ++i) expected.push_back("image");
        for (const char* name : {"amr", "duration", "bg"}) expected.push_back(name);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(files, c.names);
        for (const auto& part : request.parts) {
            if (part.name == "bg") {
                EXPECT_EQ(part.bytes, "2");
            }
        }
        // "0" keeps the post, its files and its row.
        EXPECT_EQ(box->dataArray().size(), 1u);
        // The title goes back from the sending text, so the row can be sent again.
        EXPECT_EQ(box->cellAt(0)->submitBtn()->titleForState(platform::ControlStateNormal), "发送");
        EXPECT_TRUE(driver_->find([](const platform::View& v) { return v.displayedText() == "图说发送失败"; }));
        EXPECT_EQ(MVTtirraDataBase::selectSaveDynamicData("12").size(), 1u);
        service().clearReplies();
        // The box is closed before its row is deleted, and the next case then stores a post under
        // the same id and opens a new box.
        closePresented();
        MVTtirraDataBase::deleteSaveDynamicWith("12", "1700000001");
    }
}

TEST_F(SaveDynamicTest, ANonZeroReplyRemovesTheFilesAndTheRowAndTheLastPostClosesTheBox) {
    const Json post = keep("1700000001", "again", 2, true);
    auto box = openBox();
    // A text other than "0" counts as sent, here "12345". The test above shows the other side,
    // where "0" keeps everything.
    service().setReply("POST", std::string(kBoxPublish).substr(1), Reply::text("12345"));
    resend(*box, 0);
    EXPECT_TRUE(box->dataArray().empty());
    EXPECT_TRUE(MVTtirraDataBase::selectSaveDynamicData("12").empty());
    for (const auto& path : post["imagePath"]) EXPECT_FALSE(std::filesystem::exists(path.get<std::string>()));
    // The voice file is looked up under its converted name, as the post itself holds only
    // "take1700000001".
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("take1700000001wavToAmr", "amr")));
    EXPECT_TRUE(driver_->find([](const platform::View& v) { return v.displayedText() == "图说发送成功"; }));
    // The box is already empty here but must stay open while the notice is shown.
    EXPECT_TRUE(boxIsOpen());
    // The notice slides away (in 0.4 s, out from 1.5 s for 0.4 s), then the box leaves.
    driver_->advance(2.0);
    driver_->settle();
    EXPECT_FALSE(boxIsOpen());
}

TEST_F(SaveDynamicTest, BadRowsAndBadRepliesLoseNothing) {
    // A row whose text is no post stays where it is; the box shows the others.
    {
        // The row is written with plain SQL because insertSaveDynamicWithDic takes a JSON value
        // and so cannot be handed broken text. The table has to be created first, or the INSERT
        // would find nothing to write to.
        sqlite3* db = nullptr;
        MVTtirraDataBase::creatSaveDynamicTable();
        ASSERT_EQ(sqlite3_open((platform::Paths::documentsDirectory() / "tirraData.sql").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "INSERT INTO saveDynamicTable (uid,info,dynamicId) VALUES ('12','{broken','1700000005')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    Json post = keep("1700000001", "pictures gone", 0);
    // imagePath is a string here instead of an array, which must neither hide the row nor stop its
    // resend. The first row with this id is deleted before the changed post is stored, so the id
    // has one row.
    post["imagePath"] = "not a list";
    MVTtirraDataBase::deleteSaveDynamicWith("12", "1700000001");
    MVTtirraDataBase::insertSaveDynamicWithDic(post, "1700000001", "12");
    Json missing = keep("1700000002", "a file is gone", 2);
    // Only the first of the two files is removed, so exactly one picture can still be sent.
    std::filesystem::remove(missing["imagePath"][0].get<std::string>());

    auto box = openBox();
    // Three rows are stored and two are shown, as the broken one cannot be read as a post.
    ASSERT_EQ(box->dataArray().size(), 2u);
    // The page is a little over 3 MiB (3 << 20 is 3145728 bytes), to see that a very large reply
    // is not taken for success either.
    const std::string huge = "<html>" + std::string(3 << 20, 'x');
    for (const Reply& reply : {Reply::text("<html><body>502</body></html>", "text/html"), Reply::text(""),
                               Reply::text(huge, "text/html")}) {
        service().setReply("POST", std::string(kBoxPublish).substr(1), reply);
        // Row numbers stay valid through the loop because none of these replies removes a row.
        // Three replies for two rows make six sends.
        for (int row = 0; row < 2; ++row) resend(*box, row);
    }
    EXPECT_EQ(box->dataArray().size(), 2u);
    // A picture that is gone is left out of the resend, as the queue leaves it out.
    const auto all = sends();
    ASSERT_GE(all.size(), 2u);
    size_t images = 0;
    // The comparison adds 1 for an image part and 0 for others.
    for (const auto& part : all.back().parts) images += part.name == "image";
    EXPECT_EQ(images, 0u);
    const auto& fromMissing = all[all.size() - 2];
    images = 0;
    for (const auto& part : fromMissing.parts) images += part.name == "image";
    EXPECT_EQ(images, 1u);
    // Three rows are still stored: the broken one too.
    sqlite3* db = nullptr;
    sqlite3_open((platform::Paths::documentsDirectory() / "tirraData.sql").c_str(), &db);
    int count = 0;
    // SQLite passes the count to the callback as text. The lambda captures nothing, so it can
    // serve as a C function pointer, and the result goes out through the pointer to count.
    sqlite3_exec(db, "SELECT count(*) FROM saveDynamicTable", [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::atoi(values[0]);
        // A value other than zero would make sqlite3_exec stop with an error.
        return 0;
    }, &count, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(count, 3);
}

TEST_F(SaveDynamicTest, TheRowEscapesTypedMarkupAndShowsFacesAndVisibility) {
    // Typed characters are escaped, but the tag made from the face code must stay real markup.
    // Escaping after the face was put in would show the img tag as text.
    EXPECT_EQ(MVTSaveDynamicCell::markupOf("a<b & [em:3:]"),
              "a&lt;b &amp; <img src=\"3.png\" width=\"16\" height=\"16\" style=\"vertical-align:middle;\">");
    // The typed break is the exception to the escaping: it splits the text into list items, and
    // the item before it ends in a white dot.
    EXPECT_EQ(MVTSaveDynamicCell::markupOf("one</br>two"),
              "<li>one<span style=\"color:white;\">.</span></li><li>two</li>");
    struct Case {
        const char* permission;
        const char* role;
        const char* key;
    };
    // The key depends on the code and the role together: "1" has a text for a student and none for
    // a parent. The codes "-1", "9" and an empty one give no text for a teacher.
    for (const auto& c : {Case{"-1", "teacher", ""}, Case{"3", "teacher", "我的学生可见"},
                          Case{"1", "student", "我的好友可见"}, Case{"1", "parent", ""}, Case{"", "teacher", ""},
                          Case{"9", "teacher", ""}})
        EXPECT_EQ(MVTSaveDynamicCell::visibilityKey(c.permission, c.role), c.key) << c.permission << " " << c.role;
    double side = 0;
    int columns = 0;
    // Five pictures go in three columns with gaps of 3 points: (320 - 2 * 3) / 3 = 104.67. Four go
    // in two columns: (320 - 3) / 2 = 158.5.
    MVTSaveDynamicCell::pictureGrid(5, 320, side, columns);
    EXPECT_NEAR(side, 104.67, 0.01);
    EXPECT_EQ(columns, 3);
    MVTSaveDynamicCell::pictureGrid(4, 320, side, columns);
    EXPECT_DOUBLE_EQ(side, 158.5);
    EXPECT_EQ(columns, 2);
}

TEST_F(SaveDynamicTest, ASecondRowsPlayStopsTheFirst) {
    for (const char* id : {"1700000001", "1700000002", "1700000003"}) keep(id, "voice", 0, true);
    auto box = openBox();
    std::vector<std::string> stops;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        MVTSaveDynamicViewController::kToStopSaveAudioPlay, [&](const platform::Notification&) { stops.push_back("stop"); });
    auto app = MVTAppDelegate::sharedAppDelegate();
    // The newest take belongs to row 0. The table's tag holds the row that plays, which is how the
    // second call below can be told from the first.
    box->playRecord("take1700000003", 0);
    EXPECT_EQ(box->myTable()->tag(), 0);
    EXPECT_EQ(app->nowPlayPage(), MVTAppDelegate::VoicePageSave);
    EXPECT_EQ(app->nowPage(), MVTAppDelegate::VoicePageSave);
    // With a path set, the app counts as playing, so starting row 2 has to send the stop
    // notification first.
    app->setNowPlayPath("playing");
    box->playRecord("take1700000001", 2);
    EXPECT_EQ(box->myTable()->tag(), 2);
    EXPECT_FALSE(stops.empty());
    box->goback();
    driver_->settle();
    // Leaving resets both page marks to 0, so the app no longer names the box as the page of a
    // voice.
    EXPECT_EQ(app->nowPage(), 0);
    EXPECT_EQ(app->nowPlayPage(), 0);
}

TEST_F(SaveDynamicTest, TheMeTabsRowOpensTheBox) {
    keep("1700000001", "from me", 0);
    tabs_->setSelectedIndex(3);
    driver_->settle();
    ASSERT_TRUE(driver_->tapText("草稿箱"));
    driver_->settle();
    auto presented = tabs_->presentedViewController();
    ASSERT_TRUE(presented);
    // The box is presented inside a navigation controller, so it is looked for as the first
    // controller of the stack and not as the presented one.
    auto stack = presented->asNavigationController();
    ASSERT_TRUE(stack);
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTSaveDynamicViewController>(stack->viewControllers().front()));
}

}  // namespace
