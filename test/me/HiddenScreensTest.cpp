// The screens no control opens: the signature editor, the early space page, the space
// access setting and the QR code generator, driven through the operations that would
// open and use them.

#include "SpaceFixture.h"

#include "me/MVTPersonalSpaceSettingViewController.h"
#include "me/MVTPersonalStatusChageViewController.h"
#include "me/MVTQRCodeEncoderViewController.h"
#include "me/MVTSpaceViewController.h"

#include "details/MVTDetailsViewController.h"
#include "details/PostStore.h"
#include "details/PostPraise.h"
#include "feed/MVTPersonCell.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/QrDecoder.h"
#include "platform/ui/QrEncoder.h"
#include "platform/ui/SavedPhotosAlbum.h"
#include "platform/ui/TextView.h"

using namespace platform;
using sample_service::Reply;
using testing_support::SpaceTest;

namespace {

// Puts a screen over a plain root in a new navigation stack and drives it by calling its methods
// directly. A test sets the account or a service reply first, then pushes the screen and pumps
// until its request, view or alert appears. It then compares what the screen shows with what the
// service received and what the account or store holds. The two QR tests skip push() and make the
// encoder the root of their own stack. root_ and navigation are replaced at a push, so a
// comparison with root_ concerns the latest push.
class HiddenScreensTest : public SpaceTest {
protected:
    // Pushed over a plain root, as an opener would push it.
    template <class T>
    std::shared_ptr<T> push(std::shared_ptr<T> screen = nullptr) {
        // Screens that need an owner before they load are built by the caller, given setUserDic()
        // and handed in; the others are made here with their default constructor.
        if (!screen) screen = std::make_shared<T>();
        // A new root for each call matters in the loops: a screen that failed to leave in one
        // round cannot satisfy the next round's check that root_ is on top.
        root_ = std::make_shared<ViewViewController>();
        navigation = myNavigationController::withRoot(root_);
        driver->show(navigation);
        // Pushed without animation, so callers can read the screen's views after the single pump
        // that follows.
        navigation->pushViewController(screen, false);
        driver->pump();
        return screen;
    }
    std::shared_ptr<ViewViewController> root_;
};

// The refused texts come before the accepted one. Nothing may have been sent after the refusals,
// so the single request at the end can belong to the accepted text alone.
TEST_F(HiddenScreensTest, SignatureLimitCounterAndSave) {
    // Set before the push, because the editor is expected to open with the account's signature
    // already in its text view.
    MVTAccount::sharedInstance().setStatus("旧签名");
    auto editor = push<MVTPersonalStatusChageViewController>();
    EXPECT_EQ(editor->statusTextView()->text(), "旧签名");
    EXPECT_EQ(editor->warringlabel()->text(), "输入的字符数不能超过45个");
    struct Case {
        std::size_t units;
        const char* counter;
    };
    // 45 is the last length within the limit and 46 is reported by its excess, 46 - 45 = 1. Going
    // on to 0 shows that the counter returns from the "over" wording to the plain count.
    for (Case c : {Case{45, "字符数最大为45，您已经输入了45个"}, Case{46, "字符数最大为45，您已经超出范围1个"},
                   Case{0, "字符数最大为45，您已经输入了0个"}}) {
        editor->statusTextView()->setText(std::string(c.units, 'a'));
        // The change callback is called by hand, so the counter is tested without relying on
        // setText() to raise it.
        editor->textViewDidChange(*editor->statusTextView());
        EXPECT_EQ(editor->warringlabel()->text(), c.counter);
    }
    // A character outside the basic plane counts two units: 23 of them and one more go over.
    editor->statusTextView()->setText("a" + std::string() + [] {
        // 1 + 23 × 2 = 47 units, over the limit of 45, although the text has just 24 code points.
        // A count by code points would let it through.
        std::string s;
        for (int i = 0; i < 23; ++i) s += "😀";
        return s;
    }());
    editor->sendStatus();
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->message(), "个性签名字符数超过了45个字符的限制");
    // Cleared so that the next topAlert() can only come from the next sendStatus().
    AlertView::clearVisible();
    // Equal to the account's signature and well within the limit, so this refusal is for the
    // missing change and not for the length.
    editor->statusTextView()->setText("旧签名");
    editor->sendStatus();
    ASSERT_TRUE(AlertView::topAlert());
    EXPECT_EQ(AlertView::topAlert()->message(), "个性签名没有变化,无法提交");
    AlertView::clearVisible();
    EXPECT_EQ(countTo("user/2001/update/status"), 0u);
    // Exactly 45 units are sent as the field "text"; the account takes it and the editor goes.
    const std::string text = std::string(44, 'b') + "签";
    // 44 letters and one Chinese character make 45 units but 47 bytes of UTF-8, so a limit counted
    // in bytes would refuse this text.
    editor->statusTextView()->setText(text);
    editor->sendStatus();
    // The request count can rise before the editor has handled the reply. Waiting for the overlay
    // to go as well means the checks below see the finished save.
    ASSERT_TRUE(pumpUntil([&] { return countTo("user/2001/update/status") == 1 && !hudShowing(editor->view()); }));
    // The streamed message is evaluated only when the expectation fails, so the null pointer of
    // the good case is not dereferenced.
    EXPECT_FALSE(AlertView::topAlert()) << AlertView::topAlert()->message();
    ASSERT_TRUE(pumpUntil([&] { return navigation->topViewController() == root_; }));
    const auto sent = requestsTo("user/2001/update/status");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    EXPECT_EQ(sent[0].parts[0].name, "text");
    EXPECT_EQ(sent[0].parts[0].bytes, text);
    EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), text);
    // The space header reads the new text from the service.
    EXPECT_EQ(service().data().userWithId("2001")->value("status", ""), text);
}

// Covers both ways out of the editor after an unsent text. A failed send must keep the typed text,
// the account's signature and the editor itself; leaving then depends on whether the account has a
// signature.
TEST_F(HiddenScreensTest, SignatureFailuresAndLeaving) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // One reply is JSON that denies success, the other a plain 500. Both must end in the same
    // message, so the editor has to look at the body as well as the status.
    const Case cases[] = {{"false success", Reply::json({{"success", 0}})},
                          {"server error", Reply::text("x", "text/plain", 500)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertView::clearVisible();
        // The empty signature serves twice: it makes the text typed below count as a change, and
        // it sends goback() down the path that asks nothing.
        MVTAccount::sharedInstance().setStatus("");
        service().setReply("POST", "services/norvo/user/2001/update/status", c.reply);
        auto editor = push<MVTPersonalStatusChageViewController>();
        editor->statusTextView()->setText("新的");
        editor->sendStatus();
        ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
        EXPECT_EQ(AlertView::topAlert()->message(), "发送失败,请重新发送");
        EXPECT_EQ(editor->statusTextView()->text(), "新的");
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), "");
        EXPECT_EQ(navigation->topViewController(), editor);
        // Without a signature, back leaves at once.
        AlertView::clearVisible();
        // The typed text still differs from the account's empty signature here, so a changed text
        // alone must not raise the question.
        editor->goback();
        driver->pump();
        EXPECT_FALSE(AlertView::topAlert());
        EXPECT_TRUE(pumpUntil([&] { return navigation->topViewController() == root_; }));
    }
    // With one, a changed text asks first; "取消" stays.
    MVTAccount::sharedInstance().setStatus("有");
    auto editor = push<MVTPersonalStatusChageViewController>();
    editor->statusTextView()->setText("变了");
    editor->goback();
    auto alert = AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), MVTPersonalStatusChageViewController::kLeaveAlertTag);
    // Button 0 stays and button 1 leaves. The second goback() has to raise a new alert, because
    // this one has been answered.
    alert->clickButtonAtIndex(0);
    driver->pump();
    EXPECT_EQ(navigation->topViewController(), editor);
    editor->goback();
    AlertView::topAlert()->clickButtonAtIndex(1);
    EXPECT_TRUE(pumpUntil([&] { return navigation->topViewController() == root_; }));
}

// Follows one page through its taps. Each opened screen is popped again before the next step, so a
// check of topViewController() cannot be met by a screen left from the step before.
TEST_F(HiddenScreensTest, EarlySpaceRowsDetailsNamesAndVoiceLock) {
    auto page = std::make_shared<MVTSpaceViewController>();
    page->setUserDic(SpaceOwner::fromJson({{"id", "1001"}, {"name", "王老师"}}));
    push(page);
    // The table is built when the list's reply is handled, not when the page loads. Without this
    // wait the dereference below could meet a null pointer.
    ASSERT_TRUE(pumpUntil([&] { return page->essayTable() != nullptr; }));
    EXPECT_EQ(page->title(), "王老师");
    const auto list = requestsTo("feed/1001/list/1");
    ASSERT_EQ(list.size(), 1u);
    const int posts = int(page->dataArray().size());
    ASSERT_GE(posts, 1);
    auto& table = *page->essayTable();
    // Row 0 is the header, so post n of dataArray() stands in row n + 1; a single post gives two
    // rows.
    EXPECT_EQ(table.numberOfRowsInSection(0), posts + 1);
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).height(), MVTSpaceViewController::kHeaderRowHeight);
    EXPECT_GT(table.rectForRowAtIndexPath({0, 1}).height(), 0);
    // The second row is the first post.
    page->didSelectRowAtIndexPath(table, {0, 1});
    driver->pump();
    auto detail = std::dynamic_pointer_cast<MVTDetailsViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->modelID(), page->dataArray().idAt(0).id);
    navigation->popViewController(false);
    driver->pump();
    // A tap on the header row opens nothing, so the page itself must still be on top.
    page->didSelectRowAtIndexPath(table, {0, 0});
    driver->pump();
    EXPECT_EQ(navigation->topViewController(), page);
    // A name opens another early page titled with it.
    page->chooseNamed(Person::fromJson({{"uid", "2001"}, {"name", "李明"}}));
    driver->pump();
    auto next = std::dynamic_pointer_cast<MVTSpaceViewController>(navigation->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->title(), "李明");
    navigation->popViewController(false);
    driver->pump();
    // A voice request only locks scrolling until the stop request.
    page->playRecord(std::string("55"), 3);
    // An id as the first argument locks the table and nullopt unlocks it; the second argument,
    // here 3, is kept as the table's tag.
    EXPECT_FALSE(table.isScrollEnabled());
    EXPECT_EQ(table.tag(), 3);
    page->playRecord(std::nullopt, 3);
    EXPECT_TRUE(table.isScrollEnabled());
}

// The page lists the store's records: a praise taken elsewhere redraws the post's row, and
// a post gone from the service leaves the page, without the list being asked for again.
TEST_F(HiddenScreensTest, EarlySpaceRowsFollowTheStore) {
    auto page = std::make_shared<MVTSpaceViewController>();
    page->setUserDic(SpaceOwner::fromJson({{"id", "1001"}, {"name", "王老师"}}));
    push(page);
    ASSERT_TRUE(pumpUntil([&] { return page->essayTable() != nullptr; }));
    const auto asked = requestsTo("feed/1001/list/1");
    ASSERT_EQ(asked.size(), 1u);
    // Neither of these two names may appear in the list's query; a request with no query at all
    // passes too.
    for (const auto& [name, value] : asked[0].query) EXPECT_TRUE(name != "filter" && name != "limit") << name;
    ASSERT_GE(page->dataArray().size(), 1u);
    auto& table = *page->essayTable();
    // Copied, not referenced: the id is still needed after its post has been removed from
    // dataArray().
    const std::string first = page->dataArray().idAt(0).id;
    const auto record = PostStore::shared().post(first);
    ASSERT_TRUE(record);
    // The record keeps its count as text. The number is taken before the praise, so the expected
    // value below does not depend on later changes to the store.
    const long long praises = std::stoll(record->likeCount);
    // Looks the cell up afresh on each call, since a redraw may put another cell in the row. A
    // missing cell or label gives a readable text in the failure message instead of a crash.
    auto praiseShown = [&] {
        auto cell = std::dynamic_pointer_cast<MVTPersonCell>(table.cellForRowAtIndexPath({0, 1}));
        auto label = cell ? std::dynamic_pointer_cast<Label>(cell->praiseButton()->viewWithTag(MVTPersonCell::kPraiseCountTag))
                          : nullptr;
        return label ? label->text() : std::string("(no row)");
    };
    // The row is drawn before the praise.
    driver->settle();
    ASSERT_EQ(praiseShown(), std::to_string(praises));
    // Becomes true only for an outcome that is done, so a failed praise shows up as a timeout of
    // the wait.
    bool done = false;
    PostPraise::praise("feed", first, [&done](const StoreOutcome& outcome) { done = outcome.done(); });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    driver->pump();
    // Praise works as a toggle: with 7 praises the row must show 8 if the record was not loved
    // yet, and 6 if it was.
    EXPECT_EQ(praiseShown(), std::to_string(record->loved ? praises - 1 : praises + 1));
    // A post the service no longer has: its row goes.
    const std::size_t before = page->dataArray().size();
    PostStore::shared().postGone(ActionSession(), "feed", first);
    driver->pump();
    EXPECT_EQ(page->dataArray().size(), before - 1);
    EXPECT_LT(page->dataArray().rowOf(first), 0);
    // With the header row, before posts filled before + 1 rows, so one post fewer leaves exactly
    // before rows. With 4 posts that is 5 rows, then 4.
    EXPECT_EQ(table.numberOfRowsInSection(0), int(before));
    // Still the first request alone: both the new count and the removed row came through the
    // store.
    EXPECT_EQ(requestsTo("feed/1001/list/1").size(), 1u);
}

// An answer without posts and a failed answer are told apart by the table: the first leaves none,
// the second builds one that holds the header row alone.
TEST_F(HiddenScreensTest, EarlySpaceWithoutPostsOrService) {
    struct Case {
        const char* name;
        Reply reply;
        bool table;
    };
    const Case cases[] = {{"empty list", Reply::json(Json::array()), false},
                          {"an object", Reply::json({{"list", Json::array()}}), false},
                          {"server error", Reply::text("x", "text/plain", 500), true},
                          {"not JSON", Reply::text("<html>"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setReply("GET", "services/norvo/feed/2002/list/1", c.reply);
        auto page = std::make_shared<MVTSpaceViewController>();
        page->setUserDic(SpaceOwner::fromJson({{"id", "2002"}, {"name", "张新"}}));
        // The service's record of requests spans the loop, so each round waits for one more than
        // it found: the third round starts at 2 and waits for 3.
        const std::size_t before = countTo("feed/2002/list/1");
        push(page);
        ASSERT_TRUE(pumpUntil([&] { return countTo("feed/2002/list/1") == before + 1; }));
        // A failure builds the table when its reply is handled: wait for it; an empty
        // answer must leave none, so a few turns of the loop are given to go wrong.
        if (c.table) {
            ASSERT_TRUE(pumpUntil([&] { return page->essayTable() != nullptr; }));
        }
        for (int i = 0; i < 5; ++i) driver->pump();
        EXPECT_EQ(page->essayTable() != nullptr, c.table);
        if (page->essayTable()) {
            EXPECT_EQ(page->essayTable()->numberOfRowsInSection(0), 1);
        }
    }
}

// Choosing a row and saving a level are separate operations: the taps move the checkmark without a
// request, and toSetNewSetting() sends the code.
TEST_F(HiddenScreensTest, AccessLevelsCheckOneRowAndSaveOneAtATime) {
    auto page = push<MVTPersonalSpaceSettingViewController>();
    auto& table = *page->myTable();
    // Collects the checked rows instead of looking at one, so a checkmark left behind on an
    // earlier row fails the comparison.
    auto checked = [&] {
        std::vector<int> rows;
        for (int r = 0; r < 4; ++r)
            if (table.cellForRowAtIndexPath({0, r})->accessoryType() == TableViewCellAccessoryType::Checkmark)
                rows.push_back(r);
        return rows;
    };
    EXPECT_TRUE(checked().empty());
    page->didSelectRowAtIndexPath(table, {0, 2});
    EXPECT_EQ(checked(), std::vector<int>{2});
    // A second tap on the same row must not clear its checkmark.
    page->didSelectRowAtIndexPath(table, {0, 2});
    EXPECT_EQ(checked(), std::vector<int>{2});
    EXPECT_EQ(countTo("2001/forum/set/update"), 0u);
    page->toSetNewSetting(MVTPersonalSpaceSettingViewController::codeOfRow(2));
    page->toSetNewSetting(MVTPersonalSpaceSettingViewController::codeOfRow(0));
    // No pump separates the two calls above, so the second comes while the first is still loading.
    // One request in all is expected: the second is neither sent beside the first nor queued after
    // it.
    EXPECT_TRUE(page->isLoadIng());
    ASSERT_TRUE(pumpUntil([&] { return !page->isLoadIng() && !hudShowing(page->view()); }));
    const auto sent = requestsTo("2001/forum/set/update");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    EXPECT_EQ(sent[0].parts[0].name, "set");
    EXPECT_EQ(sent[0].parts[0].bytes, "1");
    EXPECT_FALSE(AlertView::topAlert());
    // A refused save says so and leaves the checkmark.
    page->toSetNewSetting(7);
    ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->message(), "设置失败,请重新设置");
    // The loading state must end on failure too. While it is set a further save is dropped, so a
    // state left on would block later attempts.
    EXPECT_FALSE(page->isLoadIng());
    EXPECT_EQ(checked(), std::vector<int>{2});
}

TEST_F(HiddenScreensTest, QrPictureDecodesBackWithTheLogoInTheMiddle) {
    auto stack = myNavigationController::withRoot(std::make_shared<MVTQRCodeEncoderViewController>());
    navigation = stack;
    driver->show(stack);
    driver->pump();
    auto page = std::dynamic_pointer_cast<MVTQRCodeEncoderViewController>(stack->topViewController());
    ASSERT_TRUE(page);
    // An empty text gives no picture.
    page->getQRCodeImage();
    EXPECT_FALSE(page->QRCodeImageView()->image());
    // One text mixes ASCII with Chinese and the other is Chinese alone. Decoding the drawn picture
    // tests the text's encoding and the drawing together, not just that some image appeared.
    for (const std::string text : {"https://example.test/班级/11", "第二个"}) {
        page->textView()->setText(text);
        page->getQRCodeImage();
        auto picture = page->QRCodeImageView()->image();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), Size(260, 260));
        // An undecodable picture gives "?", which fails the comparison with the text shown instead
        // of reading an empty optional.
        EXPECT_EQ(QrDecoder::decode(*picture).value_or("?"), text);
    }
    // The logo sits in the middle, whole points.
    auto base = Image::imageWithColor(Color::whiteColor(), {260, 260});
    auto logo = Image::imageWithColor(Color::rgb255(255, 0, 0), {41, 41});
    auto merged = MVTQRCodeEncoderViewController::addSubImage(base, logo);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->size(), Size(260, 260));
    // (260 - 41) / 2 = 109.5 is cut to 109, so the logo covers points 109 to 149. The four probes
    // sit on both sides of its first and last corner and catch a shift by one point.
    EXPECT_EQ(merged->colorAt(109, 109), Color::rgb255(255, 0, 0));
    EXPECT_EQ(merged->colorAt(108, 108), Color::whiteColor());
    EXPECT_EQ(merged->colorAt(149, 149), Color::rgb255(255, 0, 0));
    EXPECT_EQ(merged->colorAt(150, 150), Color::whiteColor());
    // The encoder picks the smallest version at the highest level.
    auto small = QrEncoder::encode("a", QrEncoder::H, 0);
    ASSERT_TRUE(small);
    // A version 1 QR code is 21 modules wide and each further version adds 4, so 21 proves that
    // the smallest one was chosen.
    EXPECT_EQ(small->width, 21);
}

// Saving goes through the sheet raised by a long press on the picture. The presses that must offer
// nothing come first, while no earlier sheet could be mistaken for theirs.
TEST_F(HiddenScreensTest, QrSaveTellsWhetherTheAlbumTookIt) {
    auto stack = myNavigationController::withRoot(std::make_shared<MVTQRCodeEncoderViewController>());
    navigation = stack;
    driver->show(stack);
    driver->pump();
    auto page = std::dynamic_pointer_cast<MVTQRCodeEncoderViewController>(stack->topViewController());
    // A short press offers nothing, nor a press on an empty view.
    driver->longPress(page->QRCodeImageView(), 0.5);
    EXPECT_FALSE(ActionSheet::topSheet());
    page->textView()->setText("保存我");
    page->getQRCodeImage();
    // The view has a picture now, so it is the press of 0.2 s that is too short; 0.5 s is enough
    // in the rounds below.
    driver->longPress(page->QRCodeImageView(), 0.2);
    EXPECT_FALSE(ActionSheet::topSheet());
    // The second round shows that a save leaves the sheet usable again and that the same picture
    // becomes a second file and does not replace the first.
    for (int round = 0; round < 2; ++round) {
        driver->longPress(page->QRCodeImageView(), 0.5);
        auto sheet = ActionSheet::topSheet();
        ASSERT_TRUE(sheet);
        sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex());
        driver->pump();
        ASSERT_TRUE(page->showSaveLa());
        EXPECT_EQ(page->showSaveLa()->text(), "图片保存成功");
    }
    EXPECT_EQ(SavedPhotosAlbum::savedFiles().size(), 2u);
    // An album that refuses the file is the failure toast, not the success one.
    auto label = page->showSaveLa();
    // The success toast has to fade before the failing save. Otherwise its remaining alpha could
    // not be told from a toast wrongly shown again.
    advance(2);
    driver->pump();
    EXPECT_EQ(label->alpha(), 0);
    // A plain file under the folder's own path makes writing into the album impossible. The folder
    // and the two saved pictures must be removed first, or the file could not take that path.
    std::filesystem::remove_all(SavedPhotosAlbum::folder());
    ASSERT_TRUE(writeFileAtomically(SavedPhotosAlbum::folder(), "not a folder"));
    driver->longPress(page->QRCodeImageView(), 0.5);
    auto sheet = ActionSheet::topSheet();
    ASSERT_TRUE(sheet);
    sheet->clickButtonAtIndex(sheet->firstOtherButtonIndex());
    driver->pump();
    EXPECT_EQ(label->alpha(), 0);
}

}  // namespace
