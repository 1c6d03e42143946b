// The chat cell: where the time line, the name, the avatar and the bubble go for texts,
// pictures and voice, own and others', the send marks, and where thumbnails come from.

#include "ChatFixture.h"

#include "chat/MVTChatCell.h"
#include "core/MVTPublicMethod.h"
#include "shell/ViewViewController.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cmath>

using Json = nlohmann::json;
using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

constexpr long long kSent = 1767000000;

Json textMessage(const std::string& status, const std::string& text = "好的") {
    return {{"id", "501"},        {"uid", "2001"},     {"status", status}, {"msg", text},
            {"sendTime", std::to_string(kSent)}, {"name", "李明"}, {"issuccess", "1"}};
}

Json pictures(const std::string& status, int count, const std::string& text = "") {
    Json message = textMessage(status, text);
    message["attachments"] = Json::array();
    for (int i = 0; i < count; ++i)
        message["attachments"].push_back({{"id", std::to_string(7700 + i)}, {"type", "image"}, {"resModuleId", "x"}});
    return message;
}

// Picture i of a bubble (every view's tag is 0 until set, the bubble's own included).
std::shared_ptr<ImageView> pictureAt(const MVTChatCell& cell, int i) {
    for (const auto& sub : cell.imageView()->subviews()) {
        auto picture = std::dynamic_pointer_cast<ImageView>(sub);
        if (picture && picture->tag() == i && !picture->accessibilityValue().empty()) return picture;
    }
    return nullptr;
}

std::string png(const Color& colour) { return Image::imageWithColor(colour, {8, 8})->pngData(); }

class ChatCellTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        signIn("1001", "teacher", "11,12");
        W = Screen::mainScreen().bounds().width();
        // Thumbnails nobody asked for in a case answer nothing usable.
        service().route("GET", "resource/view/img_thumb/%@",
                        [](const RecordedRequest&) { return Reply::text("none", "text/plain", 404); });
    }
    // Fills a new cell as the chat screen does; `above` is the sendTime of the row above.
    std::shared_ptr<MVTChatCell> fill(const Json& message, const Json& above = nullptr, bool forum = false,
                                      int index = 0) {
        auto cell = std::make_shared<MVTChatCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
        cell->setIsForum(forum);
        cell->setIndex(index);
        if (!above.is_null()) cell->setTimeString(platform::textOf(above));
        cell->initWith(std::make_shared<const ChatMessage>(ChatMessage::fromJson(message)), "2001", "student");
        return cell;
    }
    double W = 0;
};

TEST_F(ChatCellTest, TheTimeLineAndTheGroupNameMoveTheRowDown) {
    struct Case {
        const char* what;
        std::string status;
        Json above;
        bool forum;
        bool time;
        bool name;
        double avatarY, bubbleY, nameY;
    };
    const Case cases[] = {
        {"own, first row", "1", nullptr, false, true, false, 30, 35, 0},
        {"own, 120 s later", "1", std::to_string(kSent - 120), false, false, false, 5, 10, 0},
        {"own, 121 s later", "1", std::to_string(kSent - 121), false, true, false, 30, 35, 0},
        {"others', 120 s later", "0", std::to_string(kSent - 120), false, false, false, 0, 10, 0},
        {"others', 121 s later", "0", std::to_string(kSent - 121), false, true, false, 30, 35, 0},
        {"others' in a group", "0", std::to_string(kSent - 60), true, false, true, 0, 30, 0},
        {"others' in a group, with time", "0", std::to_string(kSent - 600), true, true, true, 30, 55, 30},
        {"own in a group", "1", std::to_string(kSent - 60), true, false, false, 5, 10, 0},
        // The times of rows far apart do not overflow.
        {"a time far back", "0", "-9000000000000000000", false, true, false, 30, 35, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cell = fill(textMessage(c.status), c.above, c.forum);
        EXPECT_EQ(cell->timeLabel() != nullptr, c.time);
        ASSERT_EQ(cell->nameLabel() != nullptr, c.name);
        if (c.name) {
            EXPECT_EQ(cell->nameLabel()->frame().x(), 60);
            EXPECT_EQ(cell->nameLabel()->frame().y(), c.nameY);
            EXPECT_EQ(cell->nameLabel()->text(), "李明");
        }
        ASSERT_TRUE(cell->avatar());
        EXPECT_EQ(cell->avatar()->frame().y(), c.avatarY);
        EXPECT_EQ(cell->avatar()->frame().x(), c.status == "1" ? W - 50 : 10);
        EXPECT_EQ(cell->imageView()->frame().y(), c.bubbleY);
        // The row is as high as the bubble and what stands above it, plus 20.
        EXPECT_DOUBLE_EQ(cell->frame().height(), cell->imageView()->frame().height() + 20 + (c.time ? 30 : 0) +
                                                     (c.name ? 20 : 0));
    }
}

TEST_F(ChatCellTest, BubblesOfTextPicturesAndVoiceTakeTheirSizes) {
    const double edge = W - 60;
    // A text bubble of own messages ends two points short of the pictures' edge.
    auto ownText = fill(textMessage("1", "明天交作业"));
    const double b = std::floor(ownText->widthOfStrings("明天交作业", static_cast<int>(W - 140)));
    const Rect text = ownText->imageView()->frame();
    EXPECT_EQ(text.width(), b + 23);
    EXPECT_EQ(text.x() + text.width(), W - 62);
    const Rect othersText = fill(textMessage("0", "明天交作业"))->imageView()->frame();
    EXPECT_EQ(othersText.x(), 60);
    EXPECT_EQ(othersText.width(), b + 20);

    // Four pictures without text: two rows of three, 245 x 160.
    auto four = fill(pictures("1", 4));
    EXPECT_EQ(four->heightOfMessage(ChatMessage::fromJson(pictures("1", 4))), 160);
    EXPECT_EQ(four->widthOfMessage(ChatMessage::fromJson(pictures("1", 4))), 240);
    EXPECT_EQ(four->imageView()->frame(), Rect(edge - 245, 30, 245, 160));
    auto others = fill(pictures("0", 4));
    EXPECT_EQ(others->imageView()->frame(), Rect(60, 30, 245, 160));
    auto fourth = pictureAt(*others, 3);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->frame(), Rect(10, 80, 70, 70));
    EXPECT_EQ(pictureAt(*four, 3)->frame(), Rect(5, 80, 70, 70));
    // However many pictures, the content is at most 250 wide.
    EXPECT_EQ(four->widthOfMessage(ChatMessage::fromJson(pictures("1", 40))), 240);
    EXPECT_EQ(four->heightOfMessage(ChatMessage::fromJson(pictures("1", 7))), 240);

    // A long text with one picture: the text decides the width, the picture goes under it.
    const std::string longText(60, 'w');
    auto mixed = fill(pictures("0", 1, longText));
    ASSERT_TRUE(mixed->textView());
    const double textWidth = mixed->textView()->frame().width();
    const double textHeight = mixed->textView()->frame().height();
    ASSERT_GT(textWidth, mixed->widthOfMessage(ChatMessage::fromJson(pictures("0", 1, longText))));
    EXPECT_EQ(mixed->imageView()->frame().width(), textWidth + 25);
    EXPECT_EQ(mixed->imageView()->frame().height(), textHeight + 10 + 80 + 5);
    ASSERT_TRUE(pictureAt(*mixed, 0));
    EXPECT_EQ(pictureAt(*mixed, 0)->frame().y(), textHeight + 10 + 5);

    // Nothing to show: the bubble keeps its first size at 60, own or not.
    for (const char* status : {"0", "1"}) {
        Json empty = textMessage(status, "");
        EXPECT_EQ(fill(empty)->imageView()->frame(), Rect(60, 30, 85, 40)) << status;
    }
}

TEST_F(ChatCellTest, AVoiceShowsItsSecondsAndNeverItsText) {
    struct Case {
        Json duration;
        const char* shown;
    };
    const Case cases[] = {{3, "3秒"}, {"12", "12秒"}, {nullptr, "0秒"}, {"", "0秒"}, {"<null>", "0秒"}};
    for (const auto& c : cases) {
        Json message = textMessage("0", "这段文字不显示");
        message["attachments"] =
            Json::array({{{"id", "9"}, {"type", "audio"}, {"resModuleId", "880001"}, {"duration", c.duration}}});
        auto cell = fill(message);
        ASSERT_TRUE(cell->voiceButton());
        EXPECT_EQ(cell->voiceButton()->accessibilityHint(), "880001");
        std::string label;
        for (const auto& sub : cell->voiceButton()->subviews())
            if (auto shown = std::dynamic_pointer_cast<Label>(sub)) label = shown->text();
        EXPECT_EQ(label, c.shown) << c.duration.dump();
        EXPECT_EQ(cell->imageView()->frame().height(), 40);
        EXPECT_EQ(cell->imageView()->frame().x(), 60);
        EXPECT_FALSE(cell->textView() && cell->textView()->superview());
    }
}

TEST_F(ChatCellTest, TheSendStateDecidesTheMark) {
    struct Case {
        const char* state;
        bool failed;
        bool turning;
    };
    for (const Case& c : {Case{"0", true, false}, Case{"2", false, true}, Case{"1", false, false}}) {
        SCOPED_TRACE(c.state);
        Json message = textMessage("1");
        message["issuccess"] = c.state;
        auto cell = fill(message, nullptr, false, 4);
        auto mark = cell->sendMark();
        auto button = std::dynamic_pointer_cast<Button>(mark);
        auto turning = std::dynamic_pointer_cast<ImageView>(mark);
        EXPECT_EQ(button != nullptr, c.failed);
        EXPECT_EQ(turning != nullptr && turning->isAnimating(), c.turning);
        if (button) {
            EXPECT_EQ(button->tag(), 100004);
            const Rect bubble = cell->imageView()->frame();
            EXPECT_EQ(button->frame(), Rect(bubble.x() - 30, bubble.y() + bubble.height() / 2 - 15, 29, 29));
        }
    }
}

TEST_F(ChatCellTest, AFirstMessageOfANewFriendIsOnlyItsNotice) {
    Json message = textMessage("0", "李明已经是你的好友了");
    message["name"] = "friend-first-pm";
    auto cell = fill(message);
    EXPECT_FALSE(cell->avatar());
    EXPECT_FALSE(cell->textView());
    EXPECT_TRUE(cell->gestureRecognizers().empty());
    EXPECT_EQ(cell->frame(), Rect(0, 0, W, 60 + 20 + 30));
}

TEST_F(ChatCellTest, ThumbnailsComeFromTheDownloadsFolderElseFromTheService) {
    const std::string cached = png(Color::red()), fetched = png(Color::blue());
    ASSERT_TRUE(writeFileAtomically(MVTPublicMethod::getPathByFileName("account_7700", "png"), cached));
    service().route("GET", "resource/view/img_thumb/%@", [fetched](const RecordedRequest& request) {
        if (request.path.find("7702") != std::string::npos) return Reply::text("not a picture", "text/plain");
        return Reply::text(fetched, "image/png");
    });
    Json message = pictures("0", 3);
    message["attachments"].push_back({{"id", "7700.png"}, {"type", "image"}});
    auto cell = fill(message);
    auto picture = [&](int i) { return pictureAt(*cell, i); };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(picture(i)) << i;
    // The kept one is decoded off the main thread, and comes unfetched.
    ASSERT_TRUE(waitFor([&] {
        return picture(0)->image()->pngData() == Image::imageWithData(cached)->pngData() &&
               picture(1)->image()->pngData() == Image::imageWithData(fetched)->pngData() &&
               picture(3)->image()->pngData() == Image::imageWithData(fetched)->pngData() &&
               service().lastRequest("/resource/view/img_thumb/7702").has_value();
    }));
    driver->settle();
    EXPECT_FALSE(service().lastRequest("/resource/view/img_thumb/7700"));
    auto asked = service().lastRequest("/resource/view/img_thumb/7701");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->queryValue("size"), "m");
    EXPECT_TRUE(asked->queryValue("token"));
    // What came is kept for the next time; what did not decode keeps the placeholder.
    EXPECT_EQ(readFile(MVTPublicMethod::getPathByFileName("account_7701", "png")).value_or(""), fetched);
    EXPECT_EQ(picture(2)->image(), Image::imageNamed("171"));
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("account_7702", "png")));
    // An id that is no plain name is shown but names no file.
    EXPECT_FALSE(std::filesystem::exists(MVTPublicMethod::getPathByFileName("account_7700.png", "png")));
}

}  // namespace
