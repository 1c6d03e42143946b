// The Me tab: its header by role, the screens of its rows, the avatar change through the
// picker and the crop, and the change of user.

#include "SpaceFixture.h"

#include "albums/MVTCropImageNewViewController.h"
#include "me/MVTAboutTirraViewController.h"
#include "me/MVTUniversalViewSettingViewController.h"
#include "me/MVTUserSettingViewController.h"

#include "account/MVTAccountManagementViewController.h"
#include "composer/MVTSaveDynamicViewController.h"
#include "details/MVTRelevantMeViewController.h"
#include "top/MyTabBarController.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"

using namespace platform;
using sample_service::Reply;
using testing_support::SpaceTest;

namespace {

// Opens the Me tab as the root of a navigation stack and works it through its table, its avatar
// sheet and the screens it presents. Rows and header labels are looked up in the table at the
// moment of a check, because a reload may replace the cells. Avatar tests set the service's reply,
// run pickAvatar() and then wait for the upload and its outcome. The last test puts the page into
// a tab bar instead, since it depends on the page being hidden and shown again.
class MeTabTest : public SpaceTest {
protected:
    // The picker's sources are set through a static call and would outlive the test, so a later
    // test would find this one's library.
    void TearDown() override {
        ImagePickerController::resetSources();
        SpaceTest::TearDown();
    }
    // Builds a new page on each call. The loops below rely on this to get a header made from the
    // account as it stands at that moment.
    std::shared_ptr<MVTUserSettingViewController> openMe() {
        auto me = std::make_shared<MVTUserSettingViewController>();
        navigation = myNavigationController::withRoot(me);
        driver->show(navigation);
        driver->pump();
        return me;
    }
    static std::shared_ptr<TableViewCell> row(MVTUserSettingViewController& me, int section, int index) {
        return me.settingTable()->cellForRowAtIndexPath({section, index});
    }
    // Null when the header has no label with this tag, or no cell at all; the role test reads that
    // as "this line is not there".
    static std::shared_ptr<Label> headerLabel(MVTUserSettingViewController& me, int tag) {
        auto cell = row(me, 0, 0);
        return cell ? std::dynamic_pointer_cast<Label>(cell->viewWithTag(tag)) : nullptr;
    }
    // The root of the stack presented over the Me tab.
    static std::shared_ptr<ViewController> presentedRoot(MVTUserSettingViewController& me) {
        // With nothing presented, or something other than a navigation stack, the cast gives null,
        // so callers can assert on the result directly.
        auto stack = std::dynamic_pointer_cast<NavigationController>(me.presentedViewController());
        return stack && !stack->viewControllers().empty() ? stack->viewControllers().front() : nullptr;
    }
    // A picture in the photo library stand-in.
    std::filesystem::path libraryPicture() {
        const auto file = Paths::documentsDirectory() / "library" / "photo.png";
        // An EXPECT, because a fatal assertion can only return from a void function. The picture's
        // 30 by 20 is deliberately not square, so that the upload test can recognise its size.
        EXPECT_TRUE(writeFileAtomically(file, Image::imageWithColor(Color::rgb255(200, 40, 40), {30, 20})->pngData()));
        ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {file});
        return file;
    }
    // "相册" from the avatar's sheet, the first picture of the library, and the wait for
    // the upload to start 0.05 s after the crop.
    void pickAvatar(MVTUserSettingViewController& me) {
        // The library must have its file before the picker asks for it. A failed ASSERT in this
        // helper ends the helper alone; the calling test goes on to its own next check.
        libraryPicture();
        me.iconBtnClick();
        auto sheet = ActionSheet::topSheet();
        ASSERT_TRUE(sheet);
        // The library is the second of the sheet's other buttons, hence the + 1.
        sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex() + 1);
        driver->pump();
        auto picker = std::dynamic_pointer_cast<ImagePickerController>(me.presentedViewController());
        ASSERT_TRUE(picker);
        ASSERT_TRUE(picker->pickFileAtIndex(0));
        // The picker leaves for the square crop screen, whose "上传" hands the picture
        // back; the upload follows 0.05 s later.
        driver->settle();
        // Read again after settling: the picker presented before has given way to the stack that
        // holds the crop screen.
        auto stack = std::dynamic_pointer_cast<NavigationController>(me.presentedViewController());
        ASSERT_TRUE(stack);
        auto crop = std::dynamic_pointer_cast<MVTCropImageNewViewController>(stack->topViewController());
        ASSERT_TRUE(crop);
        ASSERT_TRUE(crop->originImg());
        EXPECT_EQ(crop->originImg()->orientation(), ImageOrientation::Up);
        crop->sendAction();
        driver->settle();
        ASSERT_FALSE(me.presentedViewController());
    }
};

// The account's numbers stay the same for all four roles, so any difference in the header comes
// from the role alone.
TEST_F(MeTabTest, HeaderTextsFollowTheRole) {
    struct Case {
        const char* role;
        // The name's top edge: 27 when it stands alone, as for a parent, and 10 when another line
        // has to fit below it.
        double nameY;
        const char* level;    // "" : no level line
        const char* missing;  // "" : none
        const char* words;    // "" : no points line
        const char* points;
    };
    const Case cases[] = {
        {"parent", 27, "", "", "", ""},
        {"student", 10, "LV3(5分)", "还差40分升级", "", ""},
        {"teacher", 10, "", "", "经验积分: ", "40"},
        {"system", 10, "", "", "经验积分: ", "40"},
    };
    auto& account = MVTAccount::sharedInstance();
    // Level 3, 5 points earned and 40 still open: a student reads them as "LV3(5分)" and "还差40分升级",
    // while a teacher and a system account show the same 40 as their points.
    account.setUserLvl("3");
    account.setUserIntegralGet("5");
    account.setUserIntegral("40");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        account.setRole(c.role);
        auto me = openMe();
        auto name = headerLabel(*me, MVTUserSettingViewController::kNameLabelTag);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), "李明");
        EXPECT_EQ(name->frame().y(), c.nameY);
        // A missing label and an empty one both read as "", which lets the table of cases say "no
        // such line" with an empty text.
        auto text = [&](int tag) {
            auto label = headerLabel(*me, tag);
            return label ? label->text() : std::string();
        };
        EXPECT_EQ(text(MVTUserSettingViewController::kLevelLabelTag), c.level);
        EXPECT_EQ(text(MVTUserSettingViewController::kMissingLabelTag), c.missing);
        EXPECT_EQ(text(MVTUserSettingViewController::kPointsLabelTag), c.words);
        EXPECT_EQ(text(MVTUserSettingViewController::kPointsValueLabelTag), c.points);
        // The colours are checked only where the points line is expected; for the other roles
        // headerLabel() may return null.
        if (*c.words) {
            EXPECT_EQ(headerLabel(*me, MVTUserSettingViewController::kPointsLabelTag)->textColor(),
                      Color::rgb255(170, 170, 170));
            EXPECT_EQ(headerLabel(*me, MVTUserSettingViewController::kPointsValueLabelTag)->textColor(),
                      Color::rgb255(244, 168, 39));
        }
        // The avatar is there for every role, with whose picture it is.
        auto avatar = row(*me, 0, 0)->viewWithTag(MVTUserSettingViewController::kAvatarButtonTag);
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->accessibilityHint(), "2001");
        EXPECT_EQ(avatar->accessibilityValue(), c.role);
    }
}

// The position of a title in setInfoArray() is its row in section 1, so a change of order there
// has to be matched by the rows in the cases below.
TEST_F(MeTabTest, EveryRowPresentsItsScreenAndASystemAccountHasNoSpace) {
    auto me = openMe();
    ASSERT_EQ(me->setInfoArray(), (std::vector<std::string>{"动态", "与我相关", "草稿箱", "账号管理", "系统设置", "关于岚溪"}));
    struct Case {
        IndexPath path;
        std::string className;
    };
    const Case cases[] = {{{0, 0}, "MVTTimeSpaceViewController"},
                          {{1, 0}, "MVTTimeSpaceViewController"},
                          {{1, 1}, "MVTRelevantMeViewController"},
                          {{1, 2}, "MVTSaveDynamicViewController"},
                          {{1, 3}, "MVTAccountManagementViewController"},
                          {{1, 4}, "MVTUniversalViewSettingViewController"},
                          {{1, 5}, "MVTAboutTirraViewController"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        me->didSelectRowAtIndexPath(*me->settingTable(), c.path);
        driver->pump();
        auto screen = presentedRoot(*me);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), c.className);
        if (auto space = std::dynamic_pointer_cast<MVTTimeSpaceViewController>(screen)) {
            // Compares the whole dictionary, so an additional field fails the test just as a
            // missing one does. The header and the first row must hand over the same owner.
            EXPECT_EQ(space->userDict().raw, (Json{{"id", "2001"}, {"name", "李明"}, {"role", "student"}}));
        }
        // Dismissed before the next case, or presentedRoot() could return the screen of the
        // previous row.
        me->dismissViewController(false);
        driver->pump();
    }
    // The page was built while the role was still "student". Both ways to the space must now
    // present nothing, so the role has to be read at the tap and not when the page opens.
    MVTAccount::sharedInstance().setRole("system");
    for (IndexPath path : {IndexPath{0, 0}, IndexPath{1, 0}}) {
        me->didSelectRowAtIndexPath(*me->settingTable(), path);
        driver->pump();
        EXPECT_FALSE(me->presentedViewController());
    }
}

TEST_F(MeTabTest, TheRelevantCountRedrawsTheFeedRowWithoutABadge) {
    auto me = openMe();
    // Holding the old cell keeps its memory in use, so a new cell cannot get the same address and
    // the comparison of pointers below really tells a redraw.
    auto before = row(*me, 1, 0);
    MVTAccount::sharedInstance().setNewRelevantMe(5);
    me->reloadRelativeAndCommentCount();
    auto after = row(*me, 1, 0);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    std::vector<std::string> texts;
    // A std::function, because the lambda calls itself by name for the subviews and a plain auto
    // lambda could not capture itself.
    std::function<void(const View&)> collect = [&](const View& v) {
        if (auto* label = dynamic_cast<const Label*>(&v); label && !label->text().empty()) texts.push_back(label->text());
        for (const auto& sub : v.subviews()) collect(*sub);
    };
    collect(*after);
    // The title must be the only text in the row: a badge would add a second entry, such as "5".
    EXPECT_EQ(texts, std::vector<std::string>{"动态"});
}

TEST_F(MeTabTest, AnAvatarFromTheLibraryIsUploadedCachedAndShown) {
    auto me = openMe();
    const std::string cache = MVTUserSettingViewController::avatarFile("2001");
    // Text that is no picture, so the checks below can tell the new cache both by its difference
    // and by the fact that it decodes.
    ASSERT_TRUE(writeFileAtomically(cache, "old"));
    auto header = row(*me, 0, 0);
    pickAvatar(*me);
    ASSERT_TRUE(pumpUntil([&] { return countTo("user/2001/avatar/upload") == 1; }));
    const auto upload = requestsTo("user/2001/avatar/upload").front();
    ASSERT_EQ(upload.parts.size(), 1u);
    EXPECT_EQ(upload.parts[0].name, "image");
    // The file name travels percent-encoded because it holds Chinese characters; it is decoded
    // before the comparison.
    EXPECT_EQ(percentDecode(upload.parts[0].fileName), "来自" + MVTPublicMethod::currentDevicemodel() + "的头像图片.png");
    auto sent = Image::imageWithData(upload.parts[0].bytes);
    ASSERT_TRUE(sent);
    // The size of the library's picture: passing through the crop screen without moving anything
    // neither cuts nor scales it.
    EXPECT_EQ(sent->size(), Size(30, 20));
    // A different cell in the header row marks the end of the change. The cache is read straight
    // afterwards, so it must have been written by the time the row is redrawn.
    ASSERT_TRUE(pumpUntil([&] { return row(*me, 0, 0) != header; }));
    auto cached = readFile(cache);
    ASSERT_TRUE(cached);
    EXPECT_NE(*cached, "old");
    EXPECT_TRUE(Image::imageWithData(*cached));
    EXPECT_TRUE(fileExists(Paths::documentsDirectory() / "settingImage" / "icon.png"));
    EXPECT_FALSE(AlertView::topAlert());
}

// The upload is the store's whatever the user does meanwhile: its overlay only tells, the
// menu under it takes a finger (another account may sign in), and the avatar offers no
// second change until the first has its outcome.
TEST_F(MeTabTest, WhileTheAvatarUploadsTheMenuTakesAFingerAndTheAvatarWaits) {
    // The service takes the request but holds its answer, which keeps the upload under way for the
    // rest of the test.
    service().setReply("POST", "services/norvo/user/2001/avatar/upload", Reply::held());
    auto me = openMe();
    pickAvatar(*me);
    ASSERT_TRUE(pumpUntil([&] { return countTo("user/2001/avatar/upload") == 1 && hudShowing(me->view()); }));
    auto avatar = me->view()->viewWithTag(MVTUserSettingViewController::kAvatarButtonTag);
    ASSERT_TRUE(avatar);
    // The landing proves that the finger reached the avatar and was not caught by the overlay, so
    // the missing sheet below is the avatar's own refusal.
    ASSERT_EQ(driver->touchLikeAFinger(avatar), UiDriver::Landing::Touched);
    driver->settle();
    EXPECT_FALSE(ActionSheet::topSheet()) << "no second change while the first uploads";
    ASSERT_EQ(driver->touchLikeAFinger(driver->byText("账号管理")), UiDriver::Landing::Touched);
    driver->settle();
    auto accounts = presentedRoot(*me);
    EXPECT_TRUE(accounts && accounts->className() == "MVTAccountManagementViewController");
    // Still one request after both touches: opening another screen did not start the upload again.
    EXPECT_EQ(countTo("user/2001/avatar/upload"), 1u);
}

TEST_F(MeTabTest, AvatarFailuresKeepTheCacheAndSay) {
    struct Case {
        const char* name;
        Reply reply;
        bool fails;
    };
    // Failure means a bad status or a JSON body that denies success. The last two replies show
    // that an unreadable or very large body, here 3 MiB, must not turn a finished upload into an
    // error.
    const Case cases[] = {
        {"false success", Reply::json({{"success", false}}), true},
        {"server error", Reply::text("oops", "text/plain", 500), true},
        // Any other body of a good status is a done upload.
        {"not JSON", Reply::text("<html>ok</html>"), false},
        {"huge", Reply::text(std::string(3 * 1024 * 1024, 'x')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertView::clearVisible();
        service().setReply("POST", "services/norvo/user/2001/avatar/upload", c.reply);
        const std::string cache = MVTUserSettingViewController::avatarFile("2001");
        // A fresh picture: the header shows it and fetches nothing.
        const std::string old = Image::imageWithColor(Color::rgb255(1, 2, 3), {4, 4})->pngData();
        ASSERT_TRUE(writeFileAtomically(cache, old));
        auto me = openMe();
        // Requests add up over the cases, so the wait below is for one more than this round found.
        const std::size_t before = countTo("user/2001/avatar/upload");
        pickAvatar(*me);
        ASSERT_TRUE(pumpUntil([&] { return countTo("user/2001/avatar/upload") == before + 1 && !hudShowing(me->view()); }));
        if (c.fails) {
            ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
            EXPECT_EQ(AlertView::topAlert()->message(), "更改头像失败,请重新更改");
            // Compared inside EXPECT_TRUE so that a failure does not print the raw bytes of two
            // pictures.
            EXPECT_TRUE(readFile(cache).value_or("") == old);
        } else {
            // A file that cannot be read counts as the old one, so the wait goes on until new
            // content is really there.
            ASSERT_TRUE(pumpUntil([&] { return readFile(cache).value_or(old) != old; }));
            EXPECT_FALSE(AlertView::topAlert());
        }
    }
}

TEST_F(MeTabTest, NoCameraAndNoCropSendNothing) {
    auto me = openMe();
    me->takePhoto();
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->message(), "设备没有照相功能");
    // A crop that ends without a picture arrives as a null image and has to be ignored.
    me->cropImageViewControllerDidFinished(nullptr);
    // An upload would start 0.05 s after the crop; moving the clock 1 s on makes the count of zero
    // meaningful.
    advance(1);
    driver->pump();
    EXPECT_EQ(countTo("user/2001/avatar/upload"), 0u);
}

// Prepares all three tables first, so that finding them empty afterwards shows they were cleared
// by the button.
TEST_F(MeTabTest, ChangeOfUserDropsTheTablesAndShowsAnEmptyLogin) {
    MVTtirraDataBase::insertUsersTableWithDic({{"userName", "liming"}, {"password", "pw"}, {"userId", "2001"}});
    MVTtirraDataBase::insertUserNewsSettingWithDic({{"news", "1"}, {"defaultTime", "60"}}, "2001");
    // Settings of a user other than the one signed in. They must go too, so clearing by the
    // current user's id would not be enough.
    MVTtirraDataBase::insertUserNewsSettingWithDic({{"news", "1"}, {"defaultTime", "60"}}, "1001");
    saveSignedInUser(teacherReply(), "wang", "pw");
    auto me = openMe();
    ASSERT_TRUE(me->quitButton());
    EXPECT_EQ(me->quitButton()->titleForState(ControlStateNormal), "更改用户");
    driver->tap(me->quitButton());
    driver->pump();
    EXPECT_TRUE(MVTtirraDataBase::selectUsersTableData().empty());
    EXPECT_TRUE(MVTtirraDataBase::selectUserNewsSettingDataWith("2001").empty());
    EXPECT_TRUE(MVTtirraDataBase::selectUserNewsSettingDataWith("1001").empty());
    // Either an empty object or a value that is no object counts as "nothing saved"; only an
    // object with content fails.
    EXPECT_FALSE(MVTtirraDataBase::selectSaveUserTableData().is_object() &&
                 !MVTtirraDataBase::selectSaveUserTableData().empty());
    ASSERT_TRUE(app->loginViewController());
    EXPECT_FALSE(MVTAccount::sharedInstance().userId().has_value());
}

// The page remembers the user it was last shown for and compares on its next showing, so the order
// here is: show, leave, sign in as another, show again.
TEST_F(MeTabTest, AnotherUserOnShowingRebuildsTheBarAndSelectsTheFeed) {
    auto me = std::make_shared<MVTUserSettingViewController>();
    std::vector<std::shared_ptr<ViewController>> stacks;
    // The Me page goes to index 3, away from index 0 where the selection must end. The cast is
    // needed because the two branches have unrelated pointer types with no conversion between
    // them.
    for (int i = 0; i < 5; ++i)
        stacks.push_back(myNavigationController::withRoot(i == 3 ? std::static_pointer_cast<ViewController>(me)
                                                                  : std::make_shared<ViewViewController>()));
    auto tabs = std::make_shared<MyTabBarController>();
    tabs->addMyitems();
    tabs->setViewControllers(stacks);
    // Starting on another tab makes the selection of index 3 below the page's first showing.
    tabs->setSelectedIndex(0);
    driver->show(tabs);
    driver->pump();
    tabs->setSelectedIndex(3);
    driver->pump();
    // The first showing records user 2001 and leaves the selection alone; only a change from a
    // recorded user moves it.
    EXPECT_EQ(me->oldUserId(), 2001);
    EXPECT_EQ(tabs->selectedIndex(), 3);
    tabs->setSelectedIndex(0);
    // Signed in while the Me page is hidden, so the page can notice the difference, 1001 against
    // 2001, only when it is shown again.
    signIn("1001");
    tabs->setSelectedIndex(3);
    driver->pump();
    EXPECT_EQ(me->oldUserId(), 1001);
    // Index 3 was asked for, yet 0 is selected: the page itself moves the selection to the feed
    // while it is being shown.
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

}  // namespace
