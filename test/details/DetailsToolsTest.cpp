// The detail screen's tool bar (share link, report page, forward), its voice player and
// praisers strip, the comment cell, and the forward screen.

#include "details/DetailsFixture.h"
#include "details/MVTCommentCell.h"
#include "details/PostReport.h"
#include "core/CMOpenALSoundManager.h"

#include "shell/MVTReportViewController.h"

#include "platform/ShareKit.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"

using namespace platform;
using testing_support::DetailsTest;

namespace {

// Drives the detail screen's tool bar, voice player and praisers strip, the comment cell and the
// forward screen against the fixture's service, then reads back requests, frames, labels, toasts
// and alerts. The detail tests open a post through openPlain, while the forward screen's own tests
// show it as the root of a stack, with the fixture's opener as its delegate. A forward's result
// therefore reaches the detail screen in one case and the opener's turns in the other. Steps that
// wait on a reply call settle before they read; the voice and strip checks act on the screen
// directly.
class DetailsToolsTest : public DetailsTest {
protected:
    // The answer for the id is set before the screen opens, so opening finds zero counts and an
    // empty comment list already in place. A test that needs other counts has to set its own
    // answer.
    void openPlain(long long id, const Json& record) {
        answerFor(id, {{"success", 1}, {"commentCount", "0"}, {"likeCount", "0"}, {"love", "0"}}, Json::array());
        open(record);
    }
    // Finds a button by its accessibility value, not its drawn title, and looks only at the direct
    // children of the tool bar. A title that matches nothing gives nullptr.
    std::shared_ptr<Button> toolButton(const std::string& title) {
        for (const auto& view : details->buttomToolView()->subviews())
            if (auto button = std::dynamic_pointer_cast<Button>(view); button && button->accessibilityValue() == title)
                return button;
        return nullptr;
    }
    // The post, its id and the delegate are all set before the screen is shown. No detail screen
    // lies beneath, so a finished send is seen in opener->turns and not as the detail screen's
    // toast.
    std::shared_ptr<MVTForwardViewController> openForward(const Json& record) {
        auto forward = std::make_shared<MVTForwardViewController>();
        forward->initWithDic(Post::fromJson(record));
        forward->setModelName("feed");
        forward->setModelID(textOf(record, "id"));
        forward->setDelegate(opener);
        driver->show(myNavigationController::withRoot(forward));
        settle();
        return forward;
    }
};

TEST_F(DetailsToolsTest, TheShareLinkDependsOnTheIdAlone) {
    EXPECT_EQ(PostShare::keyFor("42"), "29ED0A7B1C7229461C882E83A0249F92");
    Json record = post(42, "今天<b>很好</b>");
    // A null title falls back to the default one. The content comes from the plain text passed
    // beside the post, which is why the bold tags of the record do not appear in it.
    record["title"] = nullptr;
    PostShare share = PostShare::of(Post::fromJson(record), "今天很好");
    EXPECT_EQ(share.title, "岚溪校讯动态");
    EXPECT_EQ(share.content, "今天很好");
    EXPECT_EQ(share.whereFrom, "feed");
    EXPECT_EQ(share.url, baseUrl() + "feed/share/42?key=29ED0A7B1C7229461C882E83A0249F92");
    record["title"] = "运动会";
    // With no text left to share, the fixed sentence takes its place. The last check shows that
    // the passed text decides this: the post holds a face code, yet the empty plain text still
    // brings the fallback.
    record["content"] = "";
    share = PostShare::of(Post::fromJson(record), "");
    EXPECT_EQ(share.title, "运动会");
    EXPECT_EQ(share.content, "来自岚溪校讯的分享");
    EXPECT_EQ(PostShare::of(Post::fromJson(post(42, "[em:1:]")), "").content, "来自岚溪校讯的分享");
}

TEST_F(DetailsToolsTest, AFailedShareShowsAsAToast) {
    openPlain(701, post(701, "分享我"));
    ASSERT_TRUE(driver->tap(toolButton("分享")));
    settle();
    ASSERT_TRUE(details->lastShare());
    EXPECT_FALSE(details->lastShare()->picture.empty());
    auto& kit = ShareKit::shared();
    // A platform has to be picked only if the share is waiting for one; a share that has already
    // ended goes straight on to the toast.
    if (kit.hasWaitingShare()) kit.choosePlatform(kit.platforms().front());
    settle();
    // rfind with position 0 is a prefix test, so only the opening words are fixed and the reason
    // after them may vary.
    EXPECT_EQ(toast().rfind("分享失败 ", 0), 0u) << toast();
}

TEST_F(DetailsToolsTest, TheReportAddressKeepsEachValueWhole) {
    Json record = post(42, "x", "2001");
    // The name holds the two characters that separate query fields, and a space. Left raw, the &
    // would end the value after "A". Encoded, & is %26, = is %3D, the space is %20 rather than a
    // plus sign, and 李 is its three UTF-8 bytes.
    record["name"] = "A&B=C 李";
    const std::string address = postReportAddress(Post::fromJson(record), "1001");
    // targetUid is the post's author and uid the signed-in user; swapping the two would report the
    // wrong person. The token's value is left open and only its place after type is checked.
    EXPECT_EQ(address.rfind(baseUrl() + "report/42?targetUid=2001&uid=1001&name=", 0), 0u) << address;
    EXPECT_NE(address.find("&name=A%26B%3DC%20%E6%9D%8E&type=essay&token="), std::string::npos) << address;
    EXPECT_NE(address.find("&mobile=1"), std::string::npos);

    openPlain(702, post(702, "x", "2001"));
    ASSERT_TRUE(driver->tap(toolButton("举报")));
    settle();
    auto report = std::dynamic_pointer_cast<MVTReportViewController>(details->presentedViewController());
    ASSERT_TRUE(report);
    auto request = service().lastRequest("/report/702");
    ASSERT_TRUE(request);
    // The same rule seen from the service's side: the name sent by the real button decodes back to
    // the whole text.
    EXPECT_EQ(request->queryValue("name"), "李明");
}

TEST_F(DetailsToolsTest, AForwardReportsOnceAndTheToastFollows) {
    openPlain(42, samplePost(42));
    ASSERT_TRUE(driver->tap(toolButton("转发")));
    settle();
    auto stack = details->presentedViewController();
    ASSERT_TRUE(stack && stack->asNavigationController());
    auto forward = std::dynamic_pointer_cast<MVTForwardViewController>(stack->asNavigationController()->viewControllers().front());
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->view()->tag(), 1);
    forward->messageTextView()->setText("转给大家");
    forward->sendButton();
    // The second press comes before settle, while the first send is still under way. The single
    // request counted below shows that it is dropped.
    forward->sendButton();
    settle();
    EXPECT_EQ(requestsTo("/services/norvo/user/1001/share/42").size(), 1u);
    EXPECT_FALSE(details->presentedViewController());
    // This forward was opened by the detail screen, which receives the result itself, so the
    // opener hears nothing.
    EXPECT_EQ(opener->turns.size(), 0u);
    EXPECT_EQ(toast(), "转发成功");
    // The toast comes 0.4 s after the forward screen's report.
    details->showTurnSuccessWith("再次成功");
    // 0.3 s is short of the delay, so the earlier toast must still be the one read. The next 0.2 s
    // brings the total to 0.5 s, past the 0.4 s mark.
    advance(0.3);
    EXPECT_EQ(toast(), "转发成功");
    advance(0.2);
    driver->pump();
    EXPECT_EQ(toast(), "再次成功");
    // The service's feed has the forward now.
    Json list = get("feed/1001/list/1", {{"limit", "1"}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["type"], "share");
    EXPECT_EQ(list[0]["content"], "转给大家");
}

TEST_F(DetailsToolsTest, TheForwardSendsItsPartsAndTheTeachersChoice) {
    auto forward = openForward(samplePost(41));
    ASSERT_TRUE(forward->permissionView());
    // -1 means that no choice has been made, and it is also the value sent in that state.
    EXPECT_EQ(forward->permissionNum(), -1);
    forward->choosePermission();
    auto sheet = driver->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tag(), MVTForwardViewController::kPermissionSheetTag);
    ASSERT_TRUE(driver->pressSheetButton(3));
    EXPECT_EQ(forward->permissionNum(), 3);
    EXPECT_EQ(MVTtirraDataBase::selectSaveVisibleWith("1001"), "3");
    // Button 0 takes the choice back, and the two records then differ: the screen holds -1 while
    // the database keeps "0". Buttons 2 and 3 are held under their own number.
    forward->choosePermission();
    ASSERT_TRUE(driver->pressSheetButton(0));
    EXPECT_EQ(forward->permissionNum(), -1);
    EXPECT_EQ(MVTtirraDataBase::selectSaveVisibleWith("1001"), "0");
    forward->choosePermission();
    ASSERT_TRUE(driver->pressSheetButton(2));
    forward->sendButton();
    settle();
    auto request = service().lastRequest("/services/norvo/user/1001/share/41");
    ASSERT_TRUE(request);
    // Both parts go out in this order even though nothing was typed; the message is then an empty
    // part, not a missing one.
    EXPECT_EQ(partNames(*request), (std::vector<std::string>{"message", "permission"}));
    EXPECT_EQ(partOf(*request, "message"), "");
    EXPECT_EQ(partOf(*request, "permission"), "2");
    EXPECT_EQ(opener->turns, std::vector<std::string>{"转发成功"});
}

TEST_F(DetailsToolsTest, AStudentForwardsWithoutAChoiceAndRefusalsKeepTheScreen) {
    // The sign-in has to come before the screen is opened, as the role decides whether the
    // permission view is there at all.
    signIn("2001", "李明", "student", "11");
    auto forward = openForward(samplePost(41));
    EXPECT_FALSE(forward->permissionView());
    struct Case {
        sample_service::Reply reply;
        const char* alert;
    };
    // Covers a refusal with its own message, a reply that is an array instead of an object, a
    // server error, and refusals whose message is absent or null. Only the first may show the
    // service's words.
    const Case cases[] = {
        {sample_service::Reply::json({{"success", 0}, {"message", "不能转发"}}), "不能转发"},
        {sample_service::Reply::json(Json::array()), "转发失败，请重试"},
        {sample_service::Reply::text("", "text/plain", 500), "转发失败，请重试"},
        // A refusal without a message of its own: the generic title, never "(null)" or "<null>".
        {sample_service::Reply::json({{"success", 0}}), "转发失败，请重试"},
        {sample_service::Reply::json({{"success", 0}, {"message", nullptr}}), "转发失败，请重试"},
    };
    forward->messageTextView()->setText("看看");
    for (const auto& c : cases) {
        // Old alerts are cleared in each round, otherwise topAlert could return the one from the
        // case before and hide a missing alert.
        AlertView::clearVisible();
        service().setReply("POST", "/services/norvo/user/2001/share/41", c.reply);
        forward->sendButton();
        settle();
        ASSERT_TRUE(AlertView::topAlert());
        EXPECT_EQ(AlertView::topAlert()->title(), c.alert);
        // The sending flag must fall after a failure; if it stayed up, the next round's send would
        // be dropped like a double press.
        EXPECT_FALSE(forward->issending());
        EXPECT_EQ(forward->messageTextView()->text(), "看看");
        // Without a permission view the part is still sent, with the unset value -1.
        EXPECT_EQ(partOf(*service().lastRequest("/services/norvo/user/2001/share/41"), "permission"), "-1");
    }
    EXPECT_TRUE(opener->turns.empty());

    AlertView::clearVisible();
    // Leaving with text typed asks first. Button 0 of that alert keeps the text, so it is the one
    // that stays on the screen.
    forward->toback();
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->message(), "放弃此次编辑？");
    ASSERT_TRUE(driver->pressAlertButton(0));
    EXPECT_EQ(forward->messageTextView()->text(), "看看");
}

// The forwarded post's voice shows its length only when the service gives one; a
// placeholder text for "no value" shows no length.
TEST_F(DetailsToolsTest, TheForwardedVoiceShowsALengthOnlyWhenItHasOne) {
    struct Case {
        Json duration;
        const char* shown;
    };
    // The duration may come as a number or as text, and both give the same form. A null shown
    // means that no length label is expected.
    const Case cases[] = {{9, "9″"}, {"21", "21″"}, {nullptr, nullptr}, {"<null>", nullptr}, {"(null)", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration.dump());
        Json record = post(801, "语音", "1002");
        record["attachments"] = Json::array({{{"type", "audio"}, {"resModuleId", "880001"}, {"duration", c.duration}}});
        auto forward = openForward(record);
        std::vector<std::string> lengths;
        // The length is recognised by its closing double prime, so any other direct label of the
        // header ending in that sign would be counted too.
        for (const auto& view : forward->headView()->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(view); label && label->text().ends_with("″"))
                lengths.push_back(label->text());
        // The streamed lengths.front() is evaluated only when the check fails, which means the
        // list has at least one entry at that point.
        if (c.shown)
            EXPECT_EQ(lengths, std::vector<std::string>{c.shown});
        else
            EXPECT_TRUE(lengths.empty()) << lengths.front();
    }
}

// The forward screen's own forwarded box: white from x 55 to 10 points from the right,
// the text at x 65 with 14-point faces, pictures from x 65, file and link rows of 40 points
// at (55, G, W - 75) with a 0.6 border; a "none" box 44 high with a 16-point dark grey
// label at (75, 12, W - 95, 20).
TEST_F(DetailsToolsTest, TheForwardedBoxHasTheForwardScreensOwnFrames) {
    const double W = Screen::mainScreen().bounds().width();
    // The box is known by its first child having a white background. The white backing must
    // therefore stay the first subview; the frame check on subviews().front() relies on the same
    // order.
    auto boxOf = [](const std::shared_ptr<MVTForwardViewController>& forward) -> std::shared_ptr<View> {
        for (const auto& view : forward->headView()->subviews())
            if (!view->subviews().empty() && view->subviews().front()->backgroundColor() == Color::whiteColor())
                return view;
        return nullptr;
    };
    Json record = post(802, "转一下", "1002");
    record["share"] = {{"name", "王老师"}, {"content", "春游[em:1:]通知"}};
    // Two images, one document and one link: the document must join the link as a row and not take
    // a picture's place, giving two pictures and two rows.
    record["attachments"] = Json::array({{{"id", 881001}, {"type", "image"}},
                                         {{"id", 881002}, {"type", "image"}},
                                         {{"id", 770001}, {"type", "doc"}, {"name", "通知"}, {"resModuleId", "770001"}}});
    record["links"] = Json::array({{{"url", "http://example.invalid/"}, {"text", "链接"}}});
    auto forward = openForward(record);
    auto box = boxOf(forward);
    ASSERT_TRUE(box);
    const double G = box->frame().height();
    EXPECT_EQ(box->frame().width(), W);
    EXPECT_EQ(box->subviews().front()->frame(), (Rect{55, 0, W - 65, G}));
    std::shared_ptr<HtmlTextView> text;
    std::vector<Rect> pictures, rows;
    for (const auto& view : box->subviews()) {
        if (auto html = std::dynamic_pointer_cast<HtmlTextView>(view)) text = html;
        if (auto picture = std::dynamic_pointer_cast<ImageView>(view)) pictures.push_back(picture->frame());
        if (std::dynamic_pointer_cast<Button>(view)) {
            rows.push_back(view->frame());
            EXPECT_DOUBLE_EQ(view->borderWidth(), 0.6);
        }
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text->frame().x(), 65);
    EXPECT_NE(text->html().find("width=14 height=14"), std::string::npos) << text->html();
    // The side F comes from the screen width. At W = 375 it is (375 - 71) / 4 = 76, so the second
    // picture starts at 65 + 76 + 3 = 144. The pictures begin 5 points under the text.
    const double F = (W - 71) / 4, top = text->frame().maxY() + 5;
    EXPECT_EQ(pictures, (std::vector<Rect>{{65, top, F, F}, {65 + F + 3, top, F, F}}));
    // The rows start 10 points under the pictures and are 50 apart, which leaves 10 between two
    // rows of 40. The second ends at first + 90 and the box at first + 95, so 5 points stay free
    // below.
    const double first = top + F + 5 + 5;
    EXPECT_EQ(rows, (std::vector<Rect>{{55, first, W - 75, 40}, {55, first + 45 + 5, W - 75, 40}}));
    EXPECT_EQ(G, first + 45 + 5 + 45);

    Json gone = post(803, "转一下", "1002");
    // The "none" text replaces the content, which is null here. Its label is 20 high at y 12,
    // leaving 12 above and below in the 44-point box.
    gone["share"] = {{"name", "王老师"}, {"none", "原动态已删除"}, {"content", nullptr}};
    forward = openForward(gone);
    box = boxOf(forward);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->frame().width(), W);
    EXPECT_EQ(box->frame().height(), 44);
    auto none = std::dynamic_pointer_cast<Label>(driver->byText("原动态已删除"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->frame(), (Rect{75, 12, W - 95, 20}));
    EXPECT_EQ(none->font().pointSize(), 16);
    EXPECT_EQ(none->textColor(), Color::darkGray());
}

TEST_F(DetailsToolsTest, TheForwardedPostViewShowsUpToNinePicturesAndOwnVisibility) {
    Json record = post(800, "九张", "1001");
    record["perm"] = 2;
    Json pictures = Json::array();
    // Twelve pictures use only six ids, each twice. Nine shown therefore proves both the limit and
    // that repeated ids are not merged.
    for (int i = 0; i < 12; ++i) pictures.push_back({{"id", 881001 + i % 6}, {"type", "image"}});
    record["attachments"] = pictures;
    auto forward = openForward(record);
    const double side = (Screen::mainScreen().bounds().width() - 71) / 4;
    int shown = 0;
    // Pictures of the post are told from other image views in the header by their exact width, so
    // this side must follow the screen's own formula.
    for (const auto& view : forward->headView()->subviews())
        if (auto picture = std::dynamic_pointer_cast<ImageView>(view); picture && picture->frame().width() == side) ++shown;
    EXPECT_EQ(shown, 9);
    EXPECT_TRUE(driver->byText("全校老师可见"));
    // The label depends on the viewer's role as well as on perm: the value 2 that a teacher sees
    // named gives a parent nothing. For 0 both student and teacher get a label, but a different
    // one, while -1 and the unknown 7 give an empty text.
    EXPECT_EQ(postVisibilityLabel(Post::fromJson(record), "1001", "parent"), "");
    record["perm"] = -1;
    EXPECT_EQ(postVisibilityLabel(Post::fromJson(record), "1001", "teacher"), "");
    record["perm"] = 0;
    EXPECT_EQ(postVisibilityLabel(Post::fromJson(record), "1001", "student"), "班级可见");
    EXPECT_EQ(postVisibilityLabel(Post::fromJson(record), "1001", "teacher"), "我的关系可见");
    record["perm"] = 7;
    EXPECT_EQ(postVisibilityLabel(Post::fromJson(record), "1001", "teacher"), "");
}

TEST_F(DetailsToolsTest, CommentCellSizes) {
    // A bubble of -1 means that the exact width is not fixed and only has to exceed the 80 points
    // of a short voice.
    struct Case {
        Json comment;
        const char* duration;
        double bubble;
        double height;
    };
    auto voice = [](const Json& duration) {
        return Json{{"id", 1}, {"uid", "2001"}, {"name", "李明"}, {"content", ""},
                    {"attachmentList", Json::array({{{"resModuleId", "880001"}, {"duration", duration}}})},
                    {"createDate", 1767500000}};
    };
    // 75 seconds split into 1 minute and 15 seconds; 5 stays in seconds alone, and a null duration
    // reads as 0 with the smallest bubble.
    const Case cases[] = {
        {voice(5), "5秒", 80, 50},
        {voice(75), "1分15秒", -1, 50},
        {voice(nullptr), "0秒", 80, 50},
    };
    // One cell serves every case in turn, as a table reuses its cells, so whatever a reload fails
    // to reset shows up in the next case.
    auto cell = MVTCommentCell::make();
    for (const auto& c : cases) {
        cell->reloadDataWithDic(Post::fromJson(c.comment), "0");
        EXPECT_EQ(cell->duraLa()->text(), c.duration);
        EXPECT_FALSE(cell->videoBtn()->isHidden());
        EXPECT_TRUE(cell->commentTextView()->isHidden());
        if (c.bubble > 0) {
            EXPECT_DOUBLE_EQ(cell->videoBtn()->frame().width(), c.bubble);
        }
        else EXPECT_GT(cell->videoBtn()->frame().width(), 80);
        EXPECT_DOUBLE_EQ(cell->frame().height(), c.height);
    }
    // The same cell then shows texts: nothing of the voice stays.
    for (const char* empty : {"", "<null>"}) {
        // An empty text and the placeholder "<null>" both hide the text view, and the height stays
        // at 50. The time is taken from showTime as it is given.
        cell->reloadDataWithDic(Post::fromJson(Json{{"id", 2}, {"name", "李明"}, {"content", empty}, {"showTime", "01-02 08:00"}}),
                                "0");
        EXPECT_TRUE(cell->videoBtn()->isHidden());
        EXPECT_TRUE(cell->commentTextView()->isHidden());
        EXPECT_DOUBLE_EQ(cell->frame().height(), 50);
        EXPECT_EQ(cell->timelb()->text(), "01-02 08:00");
    }
    cell->reloadDataWithDic(Post::fromJson(Json{{"id", 3}, {"name", "李明"}, {"content", "好"}, {"replyName", "王老师"}}), "0");
    EXPECT_FALSE(cell->commentTextView()->isHidden());
    EXPECT_GE(cell->frame().height(), 65);
    EXPECT_EQ(cell->whoLabel()->text(), "回复 王老师 ");
    // The separator is placed from the final height, with its top 0.6 above the cell's lower edge,
    // so it has to move whenever the text makes the cell taller.
    EXPECT_DOUBLE_EQ(cell->downLine()->frame().y(), cell->frame().height() - 0.6);

    const std::string base = "http://127.0.0.1:1/";
    // A face code and the stored image of the same face under the base address must give the same
    // markup. The same path on another host is not treated as that face, so 12.png must not appear
    // for it.
    EXPECT_EQ(MVTCommentCell::commentHtml("[em:12:]", base),
              MVTCommentCell::commentHtml("<img src=\"" + base + "static/images/face/12.gif\" class=\"face\">", base));
    EXPECT_EQ(MVTCommentCell::commentHtml("<img src=\"http://elsewhere/static/images/face/12.gif\" class=\"face\">", base)
                  .find("12.png"),
              std::string::npos);
}

TEST_F(DetailsToolsTest, ThePlayerJumpsFifteenSecondsAndTheStripComesAndGoes) {
    Json record = post(810, "听");
    record["attachments"] = Json::array({{{"type", "audio"}, {"resModuleId", "880001"}, {"duration", 60}, {"bg", "7"}}});
    openPlain(810, record);
    ASSERT_TRUE(details->prossSlider());
    EXPECT_EQ(details->allLength(), 60);
    // These buttons are never put on the screen: the handler is called directly and tells back (0)
    // from ahead (1) by the tag.
    auto rewind = std::make_shared<Button>();
    rewind->setTag(0);
    auto ahead = std::make_shared<Button>();
    ahead->setTag(1);
    struct Jump {
        double at;
        std::shared_ptr<Button> button;
        double value;
        const char* shown;
    };
    // The slider holds a fraction of the 60 seconds. From 10 s, going back 15 would fall below
    // zero and lands on the floor of 0.005, shown as 00:00. From 40 s it reaches 25 s, and from 20
    // s going ahead reaches 35 s.
    const Jump jumps[] = {{10.0 / 60, rewind, 0.005, "00:00"}, {40.0 / 60, rewind, 25.0 / 60, "00:25"},
                          {20.0 / 60, ahead, 35.0 / 60, "00:35"}};
    for (const auto& jump : jumps) {
        details->prossSlider()->setValue(jump.at);
        details->toRewindOrForward(*jump.button);
        EXPECT_NEAR(details->prossSlider()->value(), jump.value, 1e-9);
        EXPECT_EQ(details->currentLa()->text(), jump.shown);
        // A jump must not leave the moving state on, as progress reports are ignored while it
        // lasts.
        EXPECT_FALSE(details->changing());
    }
    // Ahead within the last 15 seconds stops playback.
    details->prossSlider()->setValue(50.0 / 60);
    details->toRewindOrForward(*ahead);
    EXPECT_FALSE(details->changing());
    EXPECT_TRUE(MVTAppDelegate::sharedAppDelegate()->nowPlayPath().empty());
    // While the thumb moves, progress is ignored.
    details->prossSlider()->setValue(50.0 / 60);
    details->changingSliderValue();
    details->setNowPlay(1);
    NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToShowDetailsProgress, "0.900000");
    EXPECT_NEAR(details->prossSlider()->value(), 50.0 / 60, 1e-9);
    // Letting go of the thumb ends the moving state, so the next report of 0.5 is taken. A report
    // of 1.0 is the end of the voice and sends the slider back to 0.005 instead of leaving it
    // full.
    details->toChangeValueForAudio();
    NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToShowDetailsProgress, "0.500000");
    EXPECT_NEAR(details->prossSlider()->value(), 0.5, 1e-9);
    NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToShowDetailsProgress, "1.000000");
    EXPECT_NEAR(details->prossSlider()->value(), 0.005, 1e-9);
    // A voice that stops before its last progress (the end reached between two reports, or
    // stopped by another list) goes back to its start as well.
    for (const char* stop : {kToStopDetailsRecord, "toStopDetailsAudio"}) {
        // The playing state is set again in each round because the stop before it ended playback.
        // 0.95 of 60 seconds is 57, hence 00:57 before the stop.
        details->setNowPlay(1);
        NotificationCenter::defaultCenter().postNotification(MVTAppDelegate::kToShowDetailsProgress, "0.950000");
        ASSERT_NEAR(details->prossSlider()->value(), 0.95, 1e-9);
        EXPECT_EQ(details->currentLa()->text(), "00:57");
        NotificationCenter::defaultCenter().postNotification(stop);
        EXPECT_NEAR(details->prossSlider()->value(), 0.005, 1e-9) << stop;
        EXPECT_EQ(details->currentLa()->text(), "00:00") << stop;
    }

    // The height is noted first, so the strip is measured as a change: 40 points more with a name,
    // and exactly the old height once the names are empty. A strip added twice or not fully taken
    // away would show here.
    const double before = details->headView()->frame().height();
    details->setNameString("王老师");
    details->newLike();
    EXPECT_DOUBLE_EQ(details->headView()->frame().height(), before + 40);
    EXPECT_EQ(details->nameMember()->superview(), details->headView());
    // The grown header must still be the table's header view, since the strip sits inside it and
    // scrolls with it.
    EXPECT_EQ(details->mytableview()->tableHeaderView(), details->headView());
    details->setNameString("");
    details->newLike();
    EXPECT_DOUBLE_EQ(details->headView()->frame().height(), before);
    EXPECT_FALSE(details->nameMember()->superview());
}

}  // namespace
