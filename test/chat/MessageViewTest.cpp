// The message view: its layout and measures for text, pictures and voice, where its
// thumbnails come from, and what it reports to its delegate.

#include "ChatFixture.h"

#include "parts/ChatView.h"
#include "chat/MVTMsgView.h"
#include "core/MVTPublicMethod.h"
#include "top/MVTAppDelegate.h"
#include "shell/ViewViewController.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"

using Json = nlohmann::json;
using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// Builds message views from JSON and checks their layout, their thumbnails and their calls to a
// delegate. The fixture's make() parses the message, sizes the view with its own static measures,
// attaches a recording delegate and puts the view on the host's screen. Thumbnails load
// asynchronously, so those tests wait for a picture or a request before they check anything. The
// delegate only notes its calls in vectors, which the last test reads after taps, a long press and
// direct calls.
class RecordingDelegate : public MsgShowImageDelegate {
public:
    void showImage(const std::vector<Attachment>& pictures, int index) override {
        std::vector<std::string> ids;
        for (const auto& picture : pictures) ids.push_back(picture.id);
        shown.push_back({ids, index});
    }
    // An empty id is recorded as well: the view sends it when a second tap stops the clip.
    void playRecord(const std::optional<std::string>& id, Button&) override { played.push_back(id); }
    // The button's accessibility hint carries the resModuleId of the voice, so the hint tells
    // which clip was asked for.
    void toDownLoadAudioWith(Button& button) override { downloads.push_back(button.accessibilityHint()); }
    void longPressGestureWith(const std::shared_ptr<const ChatMessage>& message, int index) override {
        pressed.push_back({message->id, message->raw, index});
    }
    std::vector<std::pair<std::vector<std::string>, int>> shown;
    std::vector<std::optional<std::string>> played;
    std::vector<std::string> downloads;
    struct Press {
        std::string id;
        Json message;
        int index;
    };
    std::vector<Press> pressed;
};

Json pictureMessage(std::initializer_list<const char*> ids) {
    Json attachments = Json::array();
    for (const char* id : ids) attachments.push_back({{"id", id}, {"type", "image"}});
    return {{"id", 71}, {"sendTime", "1767000000"}, {"attachments", attachments}};
}

// The duration is a Json so that a test can pass null as well as a number.
Json voiceMessage(const Json& duration) {
    return {{"id", 72},
            {"sendTime", "1767000000"},
            {"attachments", {{{"id", 900}, {"type", "audio"}, {"resModuleId", "880001"}, {"duration", duration}}}}};
}

// Works out the expected time width apart from the view: the formatted time in a 10 point font,
// measured within 140 by 20.
double timeWidth(const Json& message) {
    std::string time = MVTAppDelegate::sharedAppDelegate()->getDateWith(textOf(message, "sendTime"));
    return TextMeasure::sizeWithFont(time, Font::systemFontOfSize(10), {140, 20}).width;
}

std::string squarePng(const Color& colour) { return Image::imageWithColor(colour, {8, 8})->pngData(); }

class MessageViewTest : public testing_support::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        signIn("1001", "teacher", "11,12");
        host = showRoot(std::make_shared<ViewViewController>());
        delegate = std::make_shared<RecordingDelegate>();
    }
    std::shared_ptr<MVTMsgView> make(const Json& json, int tag = 0) {
        auto message = std::make_shared<const ChatMessage>(ChatMessage::fromJson(json));
        auto view = std::make_shared<MVTMsgView>();
        // The tag comes back as the index of a long press, 7 in the delegate test.
        view->setTag(tag);
        // Both measures are static and need only the message, so the frame is known before the
        // view is set up.
        view->initWithFrame({10, 100, MVTMsgView::widthOfMessage(*message), MVTMsgView::heightOfMessage(*message)},
                            message, "2001");
        view->setDelegate(delegate);
        host->view()->addSubview(view);
        driver->pump();
        return view;
    }
    std::shared_ptr<ViewViewController> host;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(MessageViewTest, MeasuresAndPlacesTextPicturesAndVoice) {
    const Json text = {{"id", 70}, {"sendTime", "1767000000"}, {"msg", "明天带[em:1:]尺子"}};
    // The expected sizes come from the same parser and the same wrapping width, 230, so the
    // emoticon code counts as the view draws it, not as plain characters.
    const auto pieces = ChatView::parserMessage("明天带[em:1:]尺子");
    const double textHeight = ChatView::heightOfStrings(pieces, 230);
    struct Case {
        const char* what;
        Json message;
        double height, width;
    };
    // Each height is the content plus 20 for the time: one row of pictures gives 80 + 20 = 100,
    // two rows give 160 + 20 = 180, a voice 20 + 20 = 40. The width is the larger of the content
    // and the time plus 25; four pictures fill three columns of 80, and 240 exceeds any time
    // measured within 140. All cases share one sendTime, so the time of the text message serves
    // for each.
    const Case cases[] = {
        {"two pictures", pictureMessage({"11", "12"}), 100, std::max(timeWidth(text) + 25, 160.0)},
        {"four pictures", pictureMessage({"11", "12", "13", "14"}), 180, 240},
        {"voice with a null duration", voiceMessage(nullptr), 40, std::max(timeWidth(text) + 25, 70.0)},
        {"text", text, textHeight + 20,
         std::max(timeWidth(text) + 25, ChatView::widthOfStrings(pieces, 230))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(MVTMsgView::heightOfMessage(ChatMessage::fromJson(c.message)), c.height);
        EXPECT_DOUBLE_EQ(MVTMsgView::widthOfMessage(ChatMessage::fromJson(c.message)), c.width);
        auto view = make(c.message);
        // The time sits 20 points above the bottom the measure gives.
        EXPECT_DOUBLE_EQ(view->timelb()->frame().y(), c.height - 20);
        EXPECT_DOUBLE_EQ(view->timelb()->frame().height(), 20);
    }

    auto pictures = make(pictureMessage({"11", "12", "13", "14"}));
    ASSERT_EQ(pictures->thumbnails().size(), 4u);
    // Thumbnails are 70 wide with a margin of 5 on each side, so they repeat every 80 points,
    // three to a row. Index 3 therefore starts the second row at x = 5, y = 80 + 5 = 85.
    EXPECT_EQ(pictures->thumbnails()[0]->frame(), Rect(5, 5, 70, 70));
    EXPECT_EQ(pictures->thumbnails()[1]->frame(), Rect(85, 5, 70, 70));
    EXPECT_EQ(pictures->thumbnails()[3]->frame(), Rect(5, 85, 70, 70));
    EXPECT_EQ(pictures->thumbnails()[3]->tag(), 3);

    auto voice = make(voiceMessage(nullptr));
    // A null duration reads as zero seconds.
    EXPECT_EQ(voice->durationLb()->text(), "0秒");
    // The button covers the whole view, so a tap anywhere on a voice message reaches it.
    EXPECT_EQ(voice->voiceButton()->frame(), voice->bounds());
    EXPECT_EQ(voice->imageV()->frame(), Rect(0, 0, 18, 18));

    auto withText = make(text);
    ASSERT_TRUE(withText->chatV());
    EXPECT_DOUBLE_EQ(withText->chatV()->frame().height(), textHeight);
    EXPECT_EQ(withText->chatV()->myTextColor(), Color::whiteColor());
}

TEST_F(MessageViewTest, DarkOnLightTurnsTheTextGreyAndTheVoiceDark) {
    Json message = voiceMessage(5);
    // With a text added, one message has both a chat view and voice controls to recolour.
    message["msg"] = "听一下";
    auto view = make(message);
    // Held here so that the replaced view can still be examined after the change.
    auto white = view->chatV();
    ASSERT_TRUE(white);
    // The text is recoloured by putting a new chat view in the old one's frame. The old one must
    // leave its superview, or both texts would be drawn over each other.
    view->chageVoiceImage();
    EXPECT_NE(view->chatV(), white);
    EXPECT_FALSE(white->superview());
    EXPECT_EQ(view->chatV()->frame(), white->frame());
    EXPECT_NE(view->chatV()->myTextColor(), Color::whiteColor());
    EXPECT_EQ(view->durationLb()->textColor(), Color::black());
    EXPECT_EQ(view->timelb()->textColor(), Color::white(0.6));
    EXPECT_EQ(view->imageV()->image(), Image::imageNamed("icon_52"));
    EXPECT_EQ(view->imageV()->animationImages().size(), 4u);
}

TEST_F(MessageViewTest, ThumbnailsComeFromTheFileThenTheDefaultsThenTheService) {
    // One colour for each source, so the picture shown tells where it came from.
    const std::string fromFile = squarePng(Color::red()), fromDefaults = squarePng(Color::rgb255(0, 160, 0)),
                      fromService = squarePng(Color::blue());
    ASSERT_TRUE(writeFileAtomically(Paths::documentsDirectory() / "41", fromFile));
    UserDefaults::standard().setData("42", fromDefaults);
    service().route("GET", "resource/view/img_thumb/%@",
                    [fromService](const RecordedRequest&) { return Reply::text(fromService, "image/png"); });
    // "41.png" names no file: it is fetched like any id missing from both.
    auto view = make(pictureMessage({"41", "42", "43", "41.png"}));
    const auto& pictures = view->thumbnails();
    // The kept ones are decoded off the main thread and come a moment later, unfetched.
    const std::string red = Image::imageWithData(fromFile)->pngData(),
                      green = Image::imageWithData(fromDefaults)->pngData();
    ASSERT_TRUE(waitFor([&] { return pictures[0]->image()->pngData() == red && pictures[1]->image()->pngData() == green; }));
    ASSERT_TRUE(waitFor([&] {
        return pictures[2]->image()->pngData() == Image::imageWithData(fromService)->pngData() &&
               pictures[3]->image()->pngData() == Image::imageWithData(fromService)->pngData();
    }));
    // Checked only after all four pictures have come, when the fetches for the other two are known
    // to have run.
    EXPECT_FALSE(service().lastRequest("/resource/view/img_thumb/41"));
    EXPECT_FALSE(service().lastRequest("/resource/view/img_thumb/42"));
    auto fetched = service().lastRequest("/resource/view/img_thumb/43");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->queryValue("size"), "m");
    EXPECT_TRUE(fetched->queryValue("token"));
    // What came is kept in the defaults, also under an id that names no file.
    EXPECT_EQ(UserDefaults::standard().dataForKey("43"), fromService);
    EXPECT_EQ(UserDefaults::standard().dataForKey("41.png"), fromService);
    // A fetched picture goes to the defaults alone; no file is written for it.
    EXPECT_FALSE(std::filesystem::exists(Paths::documentsDirectory() / "43"));
}

TEST_F(MessageViewTest, AFailedThumbnailKeepsThePlaceholderAndStoresNothing) {
    service().route("GET", "resource/view/img_thumb/%@",
                    [](const RecordedRequest&) { return Reply::text("not a picture", "text/plain"); });
    auto view = make(pictureMessage({"44"}));
    ASSERT_TRUE(waitFor([&] { return service().lastRequest("/resource/view/img_thumb/44").has_value(); }));
    // The request having arrived does not mean its reply was handled. Without this wait the checks
    // could pass before the bad body reached the view.
    driver->settle();
    EXPECT_EQ(view->thumbnails()[0]->image(), Image::imageNamed("default_user"));
    // Thumbnails are read from the defaults before the service is asked, so a bad body kept there
    // would stand in the way of a later fetch.
    EXPECT_FALSE(UserDefaults::standard().hasKey("44"));
}

// An attachment that names no file fetches and keeps nothing under a placeholder for its id.
TEST_F(MessageViewTest, AnAttachmentWithoutAnIdIsNeitherFetchedNorKept) {
    service().route("GET", "resource/view/img_thumb/%@",
                    [](const RecordedRequest&) { return Reply::text(squarePng(Color::blue()), "image/png"); });
    Json message = pictureMessage({"45"});
    // The attachment without an id goes first, and the one with id 45 after it proves that loading
    // went on past it.
    message["attachments"].insert(message["attachments"].begin(), Json{{"type", "image"}});
    auto view = make(message);
    ASSERT_EQ(view->thumbnails().size(), 2u);
    ASSERT_TRUE(waitFor([&] { return service().lastRequest("/resource/view/img_thumb/45").has_value(); }));
    driver->settle();
    // Collects every thumbnail path instead of asking for one, so a request under an unexpected
    // name would show up too.
    std::vector<std::string> thumbnailsAsked;
    for (const auto& request : service().requests())
        if (request.path.find("/img_thumb/") != std::string::npos) thumbnailsAsked.push_back(request.path);
    EXPECT_EQ(thumbnailsAsked, std::vector<std::string>{"/resource/view/img_thumb/45"});
    // The attachment still takes its place in the grid, with the default picture.
    EXPECT_EQ(view->thumbnails()[0]->image(), Image::imageNamed("default_user"));
    EXPECT_FALSE(UserDefaults::standard().hasKey("(null)"));

    // A voice without its resource: a tap downloads nothing by a placeholder name.
    Json voice = voiceMessage(3);
    voice["attachments"][0].erase("resModuleId");
    auto clip = make(voice);
    EXPECT_EQ(clip->voiceButton()->accessibilityHint(), "");
}

TEST_F(MessageViewTest, TapsAndPressesGoToTheDelegate) {
    auto pictures = make(pictureMessage({"11", "12"}), 7);
    // Tapping the second thumbnail reports index 1 together with all pictures of the message, not
    // just the tapped one.
    driver->tap(pictures->thumbnails()[1]);
    ASSERT_EQ(delegate->shown.size(), 1u);
    EXPECT_EQ(delegate->shown[0].second, 1);
    EXPECT_EQ(delegate->shown[0].first, (std::vector<std::string>{"11", "12"}));
    driver->longPress(pictures);
    ASSERT_EQ(delegate->pressed.size(), 1u);
    EXPECT_EQ(delegate->pressed[0].id, "71");
    EXPECT_EQ(delegate->pressed[0].index, 7);

    // A clip not yet downloaded is asked for; a downloaded one plays, then stops.
    auto voice = make(voiceMessage(3));
    // No wav file exists for 880001 yet, so this call asks for a download and plays nothing.
    voice->selfplayVedio(*voice->voiceButton());
    EXPECT_EQ(delegate->downloads, std::vector<std::string>{"880001"});
    // The file only has to exist under the clip's name; its four bytes are never played, since the
    // delegate just records the call.
    ASSERT_TRUE(writeFileAtomically(MVTPublicMethod::getPathByFileName("880001", "wav"), "RIFF"));
    voice->selfplayVedio(*voice->voiceButton());
    voice->selfplayVedio(*voice->voiceButton());
    ASSERT_EQ(delegate->played.size(), 2u);
    EXPECT_EQ(delegate->played[0], "880001");
    // The second call on the same clip carries no id, which means stop.
    EXPECT_FALSE(delegate->played[1]);

    // The delegate is held weakly: once gone, taps reach nobody.
    delegate.reset();
    // The fixture held the owning pointer, so after the reset both calls must cope with a delegate
    // that is gone.
    voice->selfplayVedio(*voice->voiceButton());
    pictures->tapImage(0);
}

}  // namespace
