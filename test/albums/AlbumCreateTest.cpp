// Album create and edit in their four modes: what each sends, the counters and cuts, the
// refusals that send nothing, the notifications and where each success leads.
#include "AlbumFixture.h"

#include "albums/AlbumStore.h"
#include "albums/AlbumReads.h"
#include "albums/MVTCreateAlbumViewController.h"
#include "albums/MVTSelectClassOrAlbumViewController.h"
#include "albums/MVTUpAlbumPicViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using namespace platform;
using sample_service::Reply;
using Create = MVTCreateAlbumViewController;

namespace {

// Group albums are created and edited through this one path. The numbers are the teacher 1001, the
// forum 31 and the field 41 that the tests pass to open(). An edit differs by carrying an id part.
constexpr const char* kGroupSave = "forum/1001/31/41/album/save";

// Opens the form in the mode a test asks for, answers its requests from the test service and
// records its two kinds of announcement: changes in the album store, counted in groupReloads, and
// the new-album notification, whose content is kept in newAlbum.
class AlbumCreateTest : public testing_support::AlbumTest {
protected:
    void SetUp() override {
        AlbumTest::SetUp();
        groupReloads = 0;
        // What makes an open group album list read its albums again: a group album made or
        // edited.
        groupChanges = AlbumStore::shared().observe([this](const AlbumChange& change) {
            // Class albums pass through the same store, so the place is checked too: creating or
            // editing one must leave the counter at 0.
            if (change.place.group &&
                (change.kind == AlbumChange::Kind::Created || change.kind == AlbumChange::Kind::Edited))
                ++groupReloads;
        });
        newAlbumToken = NotificationCenter::defaultCenter().addObserver(
            MVTUpAlbumPicViewController::kNewAlbumNotification, [this](const Notification& note) { newAlbum = note.object; });
    }
    // Both callbacks capture this fixture, so they are unsubscribed before the base class takes
    // its parts down.
    void TearDown() override {
        groupChanges.reset();
        newAlbumToken.reset();
        AlbumTest::TearDown();
    }
    // The arguments pick the mode: an album makes it an edit, a forum and field make it a group
    // album, and neither gives a new class album. The screen is configured before it is pushed, so
    // its view is built for that mode.
    std::shared_ptr<Create> open(const std::string& role, const Json& album = nullptr, const std::string& forum = "",
                                 const std::string& field = "") {
        signIn(role);
        screen = std::make_shared<Create>();
        if (album.is_object()) screen->setAlbum(Album::fromJson(album));
        screen->setForumId(forum);
        screen->setFieldId(field);
        showPushed(screen);
        return screen;
    }
    // Types through the driver, so the counter follows as it would for a user. The field keeps the
    // focus afterwards, which means a text over the limit stays uncut until the field is left or
    // Done is pressed.
    void typeInto(const std::shared_ptr<TextView>& field, const std::string& text) {
        field->becomeFirstResponder();
        field->setText("");
        driver->type(text);
    }
    // Gives "(none)" when no alert is up, so a missing alert fails as a readable comparison and
    // not as a null access.
    std::string alertTitle() {
        auto alert = driver->alert();
        return alert ? alert->title() : "(none)";
    }
    std::string alertMessage() {
        auto alert = driver->alert();
        return alert ? alert->message() : "(none)";
    }
    // Presses the first button if an alert is up; without one it just lets the screen settle.
    void dismissAlert() {
        if (driver->alert()) driver->pressAlertButton(0);
        driver->settle();
    }
    // Looks at the latest request to the path. It reads form fields, as the class requests send
    // them; the multipart group requests go through partsOf() instead.
    std::string formOf(const std::string& path, const std::string& name) {
        auto sent = requestsTo(path);
        return sent.empty() ? "(none)" : textOfOptional(sent.back().formValue(name));
    }
    // Parts are keyed by name, so a repeated name keeps its last bytes and the size of the map
    // counts distinct names.
    static std::map<std::string, std::string> partsOf(const sample_service::RecordedRequest& request) {
        std::map<std::string, std::string> parts;
        for (const auto& part : request.parts) parts[part.name] = part.bytes;
        return parts;
    }

    std::shared_ptr<Create> screen;
    int groupReloads = 0;
    // Stays null until the notification arrives, and then holds the name and id of the new album.
    Json newAlbum;
    // Holding this handle keeps the store subscription alive; resetting it ends the subscription.
    std::shared_ptr<void> groupChanges;
    ObserverToken newAlbumToken;
};

TEST_F(AlbumCreateTest, ATeacherMustChooseAClassAndEveryoneMustNameTheAlbum) {
    open("teacher");
    ASSERT_TRUE(screen->classBtn());
    EXPECT_EQ(screen->classLa()->text(), "请选择班级");
    // Class and name are both missing here, and the class is asked for first. Once a class is
    // chosen, the same press complains about the name.
    screen->doneCreateAlbum();
    EXPECT_EQ(alertTitle(), "请选择班级");
    dismissAlert();
    screen->whichSelectdWith("一年级1班", "11");
    EXPECT_EQ(screen->classLa()->text(), "一年级1班");
    screen->doneCreateAlbum();
    EXPECT_EQ(alertTitle(), "请填写相册名称");
    dismissAlert();
    // Gives a wrongly started request the chance to reach the service before its absence is
    // checked.
    driver->pump();
    EXPECT_TRUE(requestsTo("class/11/1001/album/add").empty());

    // The class row opens the chooser of classes with the current one ticked.
    driver->tap(screen->classBtn());
    driver->settle();
    auto chooser = std::dynamic_pointer_cast<MVTSelectClassOrAlbumViewController>(top());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->idStr(), "11");
}

TEST_F(AlbumCreateTest, CountersCountUtf16UnitsAndLeavingTheFieldCutsTheText) {
    open("teacher");
    typeInto(screen->nameTextView(), "一二三四五六七八九十一二三四五六七八九十");
    // Typing is not stopped at the limit: all 20 characters stand in the field, one UTF-16 unit
    // each, and the counter reports 20 against 15.
    EXPECT_EQ(screen->nameLimitLa()->text(), "最多15字 已输入20字");
    // Moving the focus ends the editing of the name, which cuts it from 20 to 15 units and takes
    // the typed count off the label.
    screen->detailsTextView()->becomeFirstResponder();
    EXPECT_EQ(utf16Length(screen->nameTextView()->text()), 15u);
    EXPECT_EQ(screen->nameLimitLa()->text(), "最多15字");
    driver->type(std::string(31, 'a'));
    EXPECT_EQ(screen->detailLimitLa()->text(), "选填 最多30字 已输入31字");
    driver->settle();
    // While the details are edited the form sits 90 points higher, and closing the keyboard brings
    // it back to 0.
    EXPECT_EQ(screen->bgView()->frame().y(), -90);
    // Closing the keyboard counts as leaving the field too, so the 31 letters become 30.
    screen->toDoneKeyboard();
    driver->settle();
    EXPECT_EQ(screen->detailsTextView()->text(), std::string(30, 'a'));
    EXPECT_EQ(screen->bgView()->frame().y(), 0);
    // An emoji is two units.
    typeInto(screen->nameTextView(), "😀a");
    // Two units for the emoji and one for the letter make 3, where counting characters would give
    // 2.
    EXPECT_EQ(screen->nameLimitLa()->text(), "最多15字 已输入3字");
}

TEST_F(AlbumCreateTest, AStudentsClassAlbumGoesToClassMinusOneAndYesOpensTheUpload) {
    const std::string path = "class/-1/2001/album/add";
    // The id comes as a number here and as a string in the chooser test; the screen holds it as
    // text either way, here "880".
    service().setReply("POST", servicePath(path), Reply::json({{"success", 1}, {"albumId", 880}}));
    open("student");
    EXPECT_FALSE(screen->classBtn());
    // A student gets no class row and so chooses nothing: the class id is already "-1" and goes
    // into the path as it is.
    EXPECT_EQ(screen->classId(), "-1");
    typeInto(screen->nameTextView(), "运动会");
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(path, 1, screen->view()));
    EXPECT_EQ(formOf(path, "power"), "3");
    EXPECT_EQ(formOf(path, "name"), "运动会");
    // An empty description is sent as an empty value and does not block the create.
    EXPECT_EQ(formOf(path, "description"), "");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "创建成功，是否添加图片？");
    EXPECT_EQ(groupReloads, 0);
    EXPECT_EQ(screen->newAlbumId(), "880");
    // The album exists now, so Done is gone and the form cannot create it a second time. After a
    // refusal the button stays.
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    // Button 1 accepts the offer and opens the upload with the new id; button 0, pressed in the
    // group test, declines it.
    driver->pressAlertButton(1);
    driver->settle();
    auto upload = std::dynamic_pointer_cast<MVTUpAlbumPicViewController>(top());
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->albumId(), "880");
}

TEST_F(AlbumCreateTest, FromTheChooserANewAlbumIsAnnouncedAndTheUploadIsShownAgain) {
    const std::string path = "class/12/1001/album/add";
    service().setReply("POST", servicePath(path), Reply::json({{"success", "1"}, {"albumId", "881"}}));
    signIn("teacher");
    // Starts at the upload screen and goes through its chooser, because the form behaves
    // differently when it is reached that way.
    auto upload = showPushed(std::make_shared<MVTUpAlbumPicViewController>());
    upload->toSelectAlbum();
    driver->settle();
    auto chooser = std::dynamic_pointer_cast<MVTSelectClassOrAlbumViewController>(top());
    ASSERT_TRUE(chooser);
    chooser->createNewAlbum();
    driver->settle();
    screen = std::dynamic_pointer_cast<Create>(top());
    ASSERT_TRUE(screen);
    // The marker on the view is how the form tells that it was opened to supply an album to a
    // waiting upload.
    EXPECT_EQ(screen->view()->accessibilityValue(), Create::kUpNewAlbumMarker);
    screen->whichSelectdWith("一年级2班", "12");
    typeInto(screen->nameTextView(), "春游");
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(path, 1, screen->view()));
    driver->settle();
    EXPECT_EQ(newAlbum, (Json{{"name", "春游"}, {"id", "881"}}));
    // The very same upload object must be on top again, with the form and the chooser gone.
    // Opening a second upload would fail here.
    EXPECT_EQ(top(), upload);
    // The question about adding pictures is left out, since the user is already in the middle of
    // an upload.
    EXPECT_FALSE(driver->alert());
}

TEST_F(AlbumCreateTest, RefusedOrUnusableCreateRepliesKeepTheFormAndTheDoneButton) {
    const std::string path = "class/11/1001/album/add";
    struct Case {
        Reply reply;
        const char* shown;
    } cases[] = {
        {Reply::json({{"success", 0}, {"message", "相册名称已存在"}}), "相册名称已存在"},
        {Reply::json({{"success", false}}), "创建相册失败"},
        // A reason without a value is no reason: never an empty or "<null>" alert.
        {Reply::json({{"success", false}, {"message", nullptr}}), "创建相册失败"},
        {Reply::json({{"success", false}, {"message", "<null>"}}), "创建相册失败"},
        {Reply::json({{"success", false}, {"message", ""}}), "创建相册失败"},
        {Reply::json(Json::array({1, 2})), "创建相册失败"},
        {Reply::text("<html>error</html>", "text/html"), "创建相册失败"},
        {Reply::json({{"success", 1}}, 500), "创建相册失败"},
    };
    for (const auto& c : cases) {
        service().setReply("POST", servicePath(path), c.reply);
        open("teacher");
        screen->whichSelectdWith("一年级1班", "11");
        typeInto(screen->nameTextView(), "相册");
        // Requests to this path pile up from case to case, so each case waits for one more than it
        // found.
        const auto before = requestsTo(path).size();
        screen->doneCreateAlbum();
        ASSERT_TRUE(waitFor(path, before + 1, screen->view()));
        ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
        EXPECT_EQ(alertTitle(), c.shown);
        // A refusal must leave the form ready for another try: Done can be pressed and the typed
        // name is still there.
        EXPECT_TRUE(screen->rightBtn()->isUserInteractionEnabled());
        EXPECT_TRUE(screen->navigationItem().rightBarButtonItem());
        EXPECT_EQ(screen->nameTextView()->text(), "相册");
        dismissAlert();
    }
    // Offline nothing is sent and the button works again.
    Reachability::setOverride(ReachabilityState::offline());
    // Goes on with the screen of the last case, whose form is complete, so being offline is the
    // one reason for nothing to be sent.
    const auto before = requestsTo(path).size();
    screen->doneCreateAlbum();
    driver->pump();
    EXPECT_EQ(requestsTo(path).size(), before);
    EXPECT_TRUE(screen->rightBtn()->isUserInteractionEnabled());
}

TEST_F(AlbumCreateTest, AGroupAlbumIsOneMultipartFormAndItsCreateReloadsTheGroupList) {
    // The group service names the new album's id "id", while the class service answers with
    // "albumId".
    service().setReply("POST", servicePath(kGroupSave), Reply::json({{"success", 1}, {"id", 990}}));
    open("teacher", nullptr, "31", "41");
    EXPECT_FALSE(screen->classBtn());
    typeInto(screen->nameTextView(), "群活动");
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(kGroupSave, 1, screen->view()));
    const auto parts = partsOf(requestsTo(kGroupSave).back());
    // Exactly name and description. There is no id part, which is what makes this a create, and
    // the empty description is still sent.
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.at("name"), "群活动");
    EXPECT_EQ(parts.at("description"), "");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    // Counted as soon as the create succeeds, while the question is still on screen, so the group
    // list does not depend on how the user answers.
    EXPECT_EQ(groupReloads, 1);
    EXPECT_EQ(screen->newAlbumId(), "990");
    driver->pressAlertButton(0);
    driver->settle();
    EXPECT_NE(top(), screen);
}

TEST_F(AlbumCreateTest, AGroupEditSendsOnlyChangesAndHandsThemBackInTheAlbum) {
    const Json album = {{"id", 700}, {"name", "旧名"}, {"description", "旧的描述"}};
    open("teacher", album, "31", "41");
    EXPECT_EQ(screen->nameTextView()->text(), "旧名");
    EXPECT_EQ(screen->nameLimitLa()->text(), "最多15字 已输入2字");
    // Nothing has been edited yet, so the form says so and sends no request.
    screen->doneCreateAlbum();
    EXPECT_EQ(alertTitle(), "提示");
    EXPECT_EQ(alertMessage(), "相册信息未更改");
    dismissAlert();
    EXPECT_TRUE(requestsTo(kGroupSave).empty());

    // The group service gives its reason under "msg", where the class service uses "message".
    service().setReply("POST", servicePath(kGroupSave), Reply::json({{"success", 0}, {"msg", "无权修改"}}));
    screen->nameTextView()->setText("新名");
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(kGroupSave, 1, screen->view()));
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "无权修改");
    // The new name stands in the field, but the album itself must not change before the service
    // has accepted the edit.
    EXPECT_EQ(screen->album()->name, "旧名");
    dismissAlert();

    // A refusal without a reason is a failed edit, not an empty alert.
    service().setReply("POST", servicePath(kGroupSave), Reply::json({{"success", 0}, {"msg", nullptr}}));
    // The same screen and text are sent again, so the number of requests to wait for rises to 2
    // here and to 3 for the accepted try.
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(kGroupSave, 2, screen->view()));
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "编辑相册失败");
    EXPECT_EQ(screen->album()->name, "旧名");
    dismissAlert();

    service().setReply("POST", servicePath(kGroupSave), Reply::json({{"success", 1}}));
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(kGroupSave, 3, screen->view()));
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "编辑相册成功");
    const auto parts = partsOf(requestsTo(kGroupSave).back());
    EXPECT_EQ(parts.at("id"), "700");
    EXPECT_EQ(parts.at("name"), "新名");
    EXPECT_EQ(screen->album()->name, "新名");
    // The description was not edited, so the old one must survive when the new name is put into
    // the album.
    EXPECT_EQ(screen->album()->description, "旧的描述");
    // Three tries were sent and one was accepted: the two refusals announced nothing.
    EXPECT_EQ(groupReloads, 1);
    // Its button leaves the screen.
    driver->pressAlertButton(0);
    driver->settle();
    EXPECT_NE(top(), screen);
}

TEST_F(AlbumCreateTest, AClassEditSendsPowerThreeCutsItsTextsAndRefusesAnEmptyName) {
    const Json album = {{"id", 502}, {"name", "春游"}, {"description", ""}, {"classId", 11}, {"classFullName", "一年级1班"}};
    // In an edit the first number is the album's id 502, where the create path has the class id.
    const std::string path = "class/502/1001/album/edit";
    service().setReply("POST", servicePath(path), Reply::json({{"success", 1}}));
    open("teacher", album);
    EXPECT_EQ(screen->title(), "编辑相册");
    ASSERT_TRUE(screen->classBtn());
    EXPECT_EQ(screen->classLa()->text(), "一年级1班");
    // An existing album keeps its class: the row is there to show it, but it does not open the
    // chooser.
    EXPECT_FALSE(screen->classBtn()->isUserInteractionEnabled());
    EXPECT_EQ(screen->classId(), "11");

    typeInto(screen->nameTextView(), "");
    screen->doneCreateAlbum();
    EXPECT_EQ(alertTitle(), "请填写相册名称");
    dismissAlert();
    EXPECT_TRUE(requestsTo(path).empty());

    typeInto(screen->nameTextView(), "一二三四五六七八九十一二三四五六七八九十");
    // Done is pressed with the name field still focused, so the cut cannot rely on the field being
    // left. The 20 characters typed must go out as 15.
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(path, 1, screen->view()));
    EXPECT_EQ(formOf(path, "power"), "3");
    EXPECT_EQ(formOf(path, "name"), "一二三四五六七八九十一二三四五");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "编辑相册成功");
    EXPECT_EQ(groupReloads, 0);
    // The album takes over the shortened text that was sent, not the 20 characters that were
    // typed.
    EXPECT_EQ(screen->album()->name, "一二三四五六七八九十一二三四五");

    service().setReply("POST", servicePath(path), Reply::json({{"success", "0"}}));
    dismissAlert();
    // A new screen with the original album. Nothing is edited, and the request still goes out,
    // unlike the group form, which refuses an unchanged album.
    open("teacher", album);
    screen->doneCreateAlbum();
    ASSERT_TRUE(waitFor(path, 2, screen->view()));
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "编辑相册失败");
    EXPECT_TRUE(screen->rightBtn()->isUserInteractionEnabled());
}

// What the album forms choose from is read for the user who asked: the classes or albums
// answered, or a failure, after another user signed in are told to nobody; the same while
// that user is still signed in are told.
TEST_F(AlbumCreateTest, ChoicesAnsweredAfterAnotherSignInAreToldToNobody) {
    service().setReply("GET", servicePath("teacher/1001/manager/classes"),
                       Reply::json(Json::array({{{"id", "11"}, {"name", "一年级1班"}}})));
    service().setReply("GET", servicePath("1001/class/album/power/list"),
                       Reply::json(Json::array({{{"id", 7}, {"name", "春游"}}})));
    struct Case {
        const char* what;
        bool classes;
        bool fails;
        bool otherUser;
    };
    const Case cases[] = {
        {"classes answered", true, false, false},
        {"albums failed", false, true, false},
        {"classes answered after another sign-in", true, false, true},
        {"albums answered after another sign-in", false, false, true},
        {"classes failed after another sign-in", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        signIn("teacher");
        if (c.fails)
            service().setFault("GET", c.classes ? "services/norvo/teacher/%@/manager/classes"
                                                : "services/norvo/%@/class/album/power/list",
                               sample_service::Fault(sample_service::Fault::Outcome::ServerError, 0, 1));
        // The outer vector counts the calls and the optional inside tells their result: rows for
        // an answer, no value for a failure.
        std::vector<std::optional<std::vector<AlbumReads::Choice>>> told;
        ASSERT_TRUE(AlbumReads::loadChoices(c.classes, 10,
                                            [&told](const auto& rows) { told.push_back(rows); }));
        // Before the answer is handled.
        if (c.otherUser) signIn("student");
        // Waits for the traffic to end and not for the callback, because in the cases with another
        // user no callback may come.
        ASSERT_TRUE(waitForQuiet());
        if (c.otherUser) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        // Told exactly once, for a failure as well as for an answer.
        ASSERT_EQ(told.size(), 1u);
        ASSERT_EQ(told[0].has_value(), !c.fails);
        if (c.fails) continue;
        ASSERT_EQ(told[0]->size(), 1u);
        // Of the cases, just "classes answered" gets this far, so the values are those of the
        // class reply.
        EXPECT_EQ(told[0]->at(0).id, "11");
        EXPECT_EQ(told[0]->at(0).name, "一年级1班");
    }
}

}  // namespace
