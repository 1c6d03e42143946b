// The notice card: heights of its parts, the voice button's place, the read line, file
// icons and the thumbnail cache.
#include "NoticeFixture.h"

#include "notices/MVTNotiCell.h"
#include "notices/NoticeShared.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <cmath>

using namespace platform;

namespace {

// Takes the place of the notice list as the card's delegate. It keeps the arguments of the calls
// the tests check and ignores the rest, so a card can be tested without a list or a viewer.
class RecordingCellDelegate : public MVTNotiCellDelegate {
public:
    void showImage(const std::vector<Attachment>& pictures, int index) override {
        shownPictures = pictures;
        shownIndex = index;
    }
    void againGetListData() override { ++retries; }
    void sendLinkWith(const std::string&, const std::string&) override {}
    void toDownLoadAttachWith(const std::string& id, const std::string& name, const std::string& type) override {
        file = {id, name, type};
    }
    void toOpenOrDownLoadAudio(const std::string&, const std::string&, int, bool) override {}
    void gotoPrivateNotificationViewControllerWithDic(const Notice&, int) override {}

    std::vector<Attachment> shownPictures;
    // Starts at -1, which is no picture's index, so a tap that reports the first picture (0)
    // differs from no report at all.
    int shownIndex = -1;
    int retries = 0;
    // Holds id, name and type in that order once a file is handed over, and is empty until then.
    std::vector<std::string> file;
};

// Picture attachments with consecutive ids given as text: pictures(3) holds 881001, 881002 and
// 881003, so pictures(3)[1] is 881002. Tests that need pictures not yet in the thumbnail cache
// pick later entries.
Json pictures(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"type", "image"}, {"id", std::to_string(881001 + i)}});
    return list;
}

class NoticeCellTest : public testing_support::NoticeTest {
protected:
    // Makes a card straight from JSON, through the same Notice::fromJson parsing the tests of the
    // read line use. The delegate is set before the card is filled, so it is in place for whatever
    // the filling wires up.
    std::shared_ptr<MVTNotiCell> build(const Json& notice) {
        auto cell = MVTNotiCell::make();
        cell->setDelegate(delegate);
        cell->reloadCellWith(Notice::fromJson(notice), 0);
        return cell;
    }
    // Shared by the cards of one test, so its counts add up over them. The fixture owns it, which
    // keeps it alive for the whole test whatever hold the card has on it.
    std::shared_ptr<RecordingCellDelegate> delegate = std::make_shared<RecordingCellDelegate>();
};

// A voice alone makes the card 55 + 60 = 115 points high. Beside pictures it adds only 35.
TEST_F(NoticeCellTest, ABareNoticeIsFiftyFivePointsAndAVoiceAddsSixtyWithoutPicturesAndThirtyFiveWith) {
    signIn("student");
    EXPECT_EQ(build({{"name", "王老师"}})->frame().height(), 55);
    const Json voice = {{"type", "audio"}, {"resModuleId", "880002"}};
    EXPECT_EQ(build({{"attachments", Json::array({voice})}})->frame().height(), 55 + 60);
    Json withPicture = pictures(1);
    withPicture.push_back(voice);
    // The height of a card with pictures is not written out as a number. Comparing against the
    // same card without the voice leaves just the 35 points the voice adds.
    const auto pictureOnly = build({{"attachments", pictures(1)}});
    const auto both = build({{"attachments", withPicture}});
    EXPECT_EQ(both->frame().height(), pictureOnly->frame().height() + 35);
    EXPECT_EQ(pictureOnly->thumbnails().size(), 1u);
}

// The offset follows the number of pictures and does not grow steadily: from 100 the button goes
// to 61 for one picture, 70 for two or three, 55 for four or six, and back to 61 for seven or
// nine. With no picture it stays at 100.
TEST_F(NoticeCellTest, TheVoiceButtonSitsByTheCountOfAllPictures) {
    struct Case {
        std::size_t pictures;
        double offset;
    } cases[] = {{0, 0}, {1, -39}, {2, -30}, {3, -30}, {4, -45}, {6, -45}, {7, -39}, {9, -39}};
    for (const auto& c : cases) EXPECT_EQ(MVTNotiCell::voiceButtonTop(100, c.pictures), 100 + c.offset) << c.pictures;
}

// The card shows fewer thumbnails than the notice has pictures, so the index and the list handed
// to the viewer must both refer to the full set.
TEST_F(NoticeCellTest, FivePicturesShowThreeThumbnailsAndTheThirdOpensTheViewerAtTwoWithAllFive) {
    signIn("student");
    Json attachments = pictures(5);
    attachments.push_back({{"type", "audio"}, {"resModuleId", "880002"}});
    auto cell = build({{"attachments", attachments}});
    ASSERT_EQ(cell->thumbnails().size(), 3u);
    // The thumbnail's side follows the screen's width. At 320 points it would be (320 - 71) / 4 =
    // 62.25.
    const double side = (Screen::mainScreen().bounds().width() - 71) / 4;
    const double y = 30;
    // The row's lower edge is rounded down before the offset is taken: with a side of 62.25, 30 +
    // 62.25 + 5 = 97.25 becomes 97, and the button sits at 52. The offset of 45 goes with the five
    // pictures attached. The three thumbnails shown would give 30.
    EXPECT_EQ(cell->recordBtn()->frame().y(), std::floor(y + side + 5) - 45);
    cell->tapImage(2);
    EXPECT_EQ(delegate->shownIndex, 2);
    EXPECT_EQ(delegate->shownPictures.size(), 5u);
}

// The sent number is the plain sum of both counts, and only the read number is clamped: -1 and 5
// give 4 sent but 0 read. A receipt changes the wording from 已读 to 回执, counts given as text are
// accepted, and two zeros or no counts give an empty line.
TEST_F(NoticeCellTest, TheReadLineClampsReadAtZeroAndCountsSentFromBothNumbers) {
    struct Case {
        Json notice;
        std::string text;
    } cases[] = {
        {{{"readCount", -1}, {"notReadCount", 5}}, "0人已读/发送4人"},
        {{{"readCount", 3}, {"notReadCount", 2}, {"receipt", 1}}, "3人回执/发送5人"},
        {{{"readCount", "2"}, {"notReadCount", "0"}}, "2人已读/发送2人"},
        {{{"readCount", 0}, {"notReadCount", 0}}, ""},
        {Json::object(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MVTNotiCell::readLineText(Notice::fromJson(c.notice)), c.text) << c.notice.dump();
    signIn("student");
    EXPECT_EQ(build({{"readCount", 1}, {"notReadCount", 1}})->readButton()->currentTitle(), "1人已读/发送2人");
    // An empty read line means no button at all, so callers of readButton() have to expect null.
    EXPECT_FALSE(build(Json::object())->readButton());
}

TEST_F(NoticeCellTest, AFileTypeInCapitalsShowsTheLowerCaseIconKeepsItsLabelAndHandsOverLowerCase) {
    signIn("student");
    auto cell = build({{"attachments", Json::array({{{"type", "ZIP"}, {"resModuleId", "880004"}, {"name", "复习资料"}}})}});
    // The button carries the attachment's resModuleId as its accessibility hint, which is how it
    // is found here among the card's views.
    auto button = std::dynamic_pointer_cast<Button>(
        testing_support::findInside(cell->bgView(), [](const View& v) { return v.accessibilityHint() == "880004"; }));
    ASSERT_TRUE(button);
    auto label = std::dynamic_pointer_cast<Label>(button->viewWithTag(MVTNotiCell::kLinkLabelTag));
    EXPECT_EQ(label->text(), "复习资料.ZIP");
    // Calls the button's handler directly. The label keeps the sender's "ZIP" while the delegate
    // gets "zip" apart from the name, so the type must not be taken from the label's text.
    cell->toDownLoadAttachWith(*button);
    EXPECT_EQ(delegate->file, (std::vector<std::string>{"880004", "复习资料", "zip"}));
    EXPECT_EQ(notices::fileIconName("zip"), "zip.png");
    EXPECT_EQ(notices::fileIconName("docx"), "word.png");
    // A type without an icon of its own falls back to the link icon.
    EXPECT_EQ(notices::fileIconName("exe"), "link.png");
}

// Each piece between the line breaks becomes a list item, and the emoticon code and the medal's
// web address are both turned into names of bundled pictures.
TEST_F(NoticeCellTest, BodyLinesBecomeListItemsWithEmoticonsAndMedalsFromTheApplication) {
    const std::string markup = notices::noticeBodyMarkup(
        "一</br>二[em:12:]<img src=\"http://x.cn/static/images/honor/honor_meyo.gif\" class=\"honor-icon\"/>");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the markup begins with a list item.
    EXPECT_EQ(markup.rfind("<li>", 0), 0u);
    EXPECT_NE(markup.find("</li><li>"), std::string::npos);
    EXPECT_NE(markup.find("src='12.png'"), std::string::npos);
    EXPECT_NE(markup.find("src='honor_meyo.gif'"), std::string::npos);
    EXPECT_EQ(markup.find("http://x.cn"), std::string::npos);
}

TEST_F(NoticeCellTest, TheBodyIsMeasuredAtTheWidthItIsShownAt) {
    signIn("student");
    std::string content;
    // Forty times six characters make 240, long enough to wrap, so that a height measured at
    // another width would show.
    for (int i = 0; i < 40; ++i) content += "通知内容很长";
    auto cell = build({{"content", content}});
    auto body = std::dynamic_pointer_cast<HtmlTextView>(
        testing_support::findInside(cell->bgView(), [](const View& v) { return v.className() == "HtmlTextView"; }));
    ASSERT_TRUE(body);
    // The frame is 10 points higher than the content needs at the body's own width. Changing the
    // body's width without measuring again breaks this equality.
    EXPECT_EQ(body->frame().height(), body->contentHeightForWidth(body->frame().width()) + 10);
}

TEST_F(NoticeCellTest, OnePictureIsFetchedBigSeveralMediumAndACachedOneWithoutARequest) {
    signIn("student");
    // The card is dropped at once, and only the cache is waited for, so the thumbnail has to be
    // stored even when its card is gone.
    build({{"attachments", pictures(1)}});
    ASSERT_TRUE(pumpUntil([&] { return notices::cachedThumbnail("881001").has_value(); }));
    auto first = service().lastRequest("/resource/view/img_thumb/881001");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->queryValue("size"), "big");
    // Takes the second and third ids, which have not been fetched yet. A cached one would send no
    // request whose size could be checked.
    build({{"attachments", Json::array({pictures(3)[1], pictures(3)[2]})}});
    ASSERT_TRUE(pumpUntil([&] {
        return notices::cachedThumbnail("881002").has_value() && notices::cachedThumbnail("881003").has_value();
    }));
    EXPECT_EQ(service().lastRequest("/resource/view/img_thumb/881003")->queryValue("size"), "m");

    // Both came (on a busy machine in either order): nothing of them is on its way any more.
    ASSERT_TRUE(waitForReplies());
    // Cleared only after the earlier replies are in, so the count at the end belongs to the two
    // cards built below.
    service().clearRequests();
    auto cell = build({{"attachments", pictures(1)}});
    // Decoded off the main thread, and kept decoded: the next card shows it at once.
    ASSERT_TRUE(pumpUntil([&] { return cell->thumbnails()[0]->image() != nullptr; }));
    auto again = build({{"attachments", pictures(1)}});
    // Nothing is pumped between building this card and looking at it, so the picture must be set
    // during the build itself.
    EXPECT_TRUE(again->thumbnails()[0]->image());
    // Gives a request that was merely queued the chance to go out before the count is read.
    driver->pump();
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(NoticeCellTest, ThumbnailsThatArriveTogetherWriteTheDefaultsFileOnce) {
    // The counter is compared with its value at the start, since it may already hold writes made
    // before this test.
    const int before = notices::thumbnailWrites();
    // All 45 are stored without a pump in between, which is what lets them share one write.
    for (int i = 0; i < 45; ++i) {
        std::string key = "t";
        key += std::to_string(i);
        notices::storeThumbnail(key, "bytes");
    }
    // Read back before the file is written, then from the file.
    EXPECT_EQ(notices::cachedThumbnail("t44"), "bytes");
    EXPECT_EQ(notices::thumbnailWrites(), before);
    driver->pump();
    EXPECT_EQ(notices::thumbnailWrites(), before + 1);
    // Without the reload the next check could be answered from memory and would say nothing about
    // the file.
    UserDefaults::reloadStandard();
    EXPECT_EQ(UserDefaults::standard().dataForKey("t44"), "bytes");
}

TEST_F(NoticeCellTest, TheFooterShowsMoreNoMoreOrTheRetryThatAsksAgain) {
    signIn("student");
    // Builds a footer for each pair of flags and checks that its height is 40 whatever the text.
    // When both flags are set the failure wins, and the retry text is shown instead of 更多...
    auto footer = [&](bool more, bool failed) {
        auto cell = MVTNotiCell::make();
        cell->setDelegate(delegate);
        cell->reloadMoreWith(more, failed);
        EXPECT_EQ(cell->frame().height(), 40);
        return cell;
    };
    EXPECT_EQ(footer(true, false)->footerLabel()->text(), "更多...");
    EXPECT_EQ(footer(false, false)->footerLabel()->text(), "没有更多了");
    auto failed = footer(true, true);
    EXPECT_EQ(failed->footerLabel()->text(), "加载失败,点击重新加载");
    // Relies on the retry button being the last view added to the footer's content, so a view
    // added after it would break this lookup.
    auto retry = std::dynamic_pointer_cast<Button>(failed->contentView()->subviews().back());
    ASSERT_TRUE(retry);
    failed->toAgainLoadData(*retry);
    EXPECT_EQ(delegate->retries, 1);
    // The button is disabled by its own tap, so tapping twice cannot ask for the page twice.
    EXPECT_FALSE(retry->isEnabled());
}

}  // namespace

namespace {

TEST_F(NoticeCellTest, ABodyPictureFromTheWebShowsTheMedalUntilItComesThenFitsItsBoxAboutItsCentre) {
    signIn("student");
    const std::string address = service().baseUrl() + "news/pictures/article-1.png";
    auto cell = build({{"content", "看图<img src=\"" + address + "\" width=16 height=16/>[em:12:]"}});
    ASSERT_TRUE(cell->bodyView());
    cell->bodyView()->layoutSubviews();  // as when the row is shown
    std::vector<std::shared_ptr<LazyImageView>> pictures;
    for (const auto& sub : cell->bodyView()->subviews())
        if (auto picture = std::dynamic_pointer_cast<LazyImageView>(sub)) pictures.push_back(picture);
    ASSERT_EQ(pictures.size(), 2u);
    // The order of the two picture views is not relied on. The remote one is known by its address,
    // and the other must be the emoticon.
    auto remote = pictures[0]->url() == address ? pictures[0] : pictures[1];
    auto emoticon = remote == pictures[0] ? pictures[1] : pictures[0];
    // The emoticon comes from the application and is there before any loading, while the remote
    // picture shows the medal as its placeholder.
    EXPECT_EQ(emoticon->image(), Image::imageNamed("12.png"));
    EXPECT_EQ(remote->image(), Image::imageNamed("honor_meyo.gif"));
    // Building the card (as for a row height) fetches nothing.
    driver->pump();
    EXPECT_FALSE(service().lastRequest("/news/pictures/article-1.png"));

    // Taken before loading, because the frame is fitted to the picture once it arrives.
    const Rect before = remote->frame();
    remote->startLoading();
    // The emoticon is told to load as well, so the single request counted at the end shows that a
    // bundled picture asks the service for nothing.
    emoticon->startLoading();
    ASSERT_TRUE(pumpUntil([&] { return remote->image() != Image::imageNamed("honor_meyo.gif"); }));
    // The 160-point picture is shown within the 36-point box, about the same centre.
    EXPECT_DOUBLE_EQ(remote->frame().width(), 36);
    EXPECT_DOUBLE_EQ(remote->frame().height(), 36);
    EXPECT_DOUBLE_EQ(remote->frame().midX(), before.midX());
    EXPECT_DOUBLE_EQ(remote->frame().midY(), before.midY());
    EXPECT_EQ(service().requestCount(), 1u);
}

}  // namespace

namespace {

// A title without a place to break wraps inside the card: the label lies within the card
// and is as high as its wrapped lines.
TEST_F(NoticeCellTest, ATitleWithoutBreakPointsWrapsInsideTheCard) {
    signIn("student");
    // Three kinds of unbroken text: 200 equal letters, a long web address, and Chinese characters
    // followed by 80 digits.
    const std::string titles[] = {std::string(200, 'a'), "http://example.com/" + std::string(120, 'x'),
                                  "通知" + std::string(80, '7')};
    for (const auto& title : titles) {
        SCOPED_TRACE(title.substr(0, 24));
        const auto cell = build({{"name", "王老师"}, {"title", title}, {"content", "明天带伞"}});
        const auto card = cell->bgView();
        std::shared_ptr<Label> label;
        // The title has no accessor here, so its label is found by text among the card's direct
        // subviews. Being direct, its frame is in the card's own coordinates and can be held
        // against the card's bounds.
        for (const auto& view : card->subviews())
            if (auto found = std::dynamic_pointer_cast<Label>(view); found && found->text() == title) label = found;
        ASSERT_TRUE(label);
        const Rect frame = label->frame();
        EXPECT_GE(frame.minX(), 0);
        EXPECT_LE(frame.maxX(), card->bounds().width());
        // Measures with the label's own font, width, break mode and line limit, so the frame is
        // compared with the text as this label lays it out.
        EXPECT_LE(TextMeasure::size(title, label->font(), frame.width(), label->lineBreakMode(), label->numberOfLines()).height,
                  frame.height());
    }
}

}  // namespace
