/*
 * Drives the home screen through playing voices and opening attachments, with posts taken from the
 * local database and files fetched from a test service. A pressed voice is downloaded, converted
 * to WAV and then played. The app delegate holds what is playing and the rows mirror it, so the
 * tests compare the two. Because fetching and converting finish later, the tests pump until a
 * visible state changes before they check files and rows. One test stands apart and builds a voice
 * bubble directly, without a screen.
 */
#include "FeedFixture.h"

#include "parts/PostRecord.h"
#include "parts/VoiceBubble.h"
#include "core/InternationalControl.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "shell/MVTWebViewController.h"

#include "core/MVTPublicMethod.h"

#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform;
using sample_service::Reply;

namespace {

class FeedVoiceTest : public testing_support::FeedTest {
protected:
    // The bg value picks the background track: "3" plays 3.mp3 along with the voice, while "0"
    // plays none.
    static Json voicePost(long long id, long long resource, const std::string& bg) {
        Json record = post(id);
        record["attachments"] =
            Json::array({{{"type", "audio"}, {"resModuleId", resource}, {"duration", 1}, {"bg", bg}}});
        return record;
    }
    // The posts go into the cache before show(), and the service answers the list request with an
    // empty array, so the rows come from the cache alone, in the given order.
    void showPosts(const Json& list) {
        MVTtirraDataBase::insertDynamicWithArr(list, "1001");
        service().setReply("GET", listPath(), Reply::json(Json::array()));
        show();
        settle();
    }
    // Looks the cell up on every call, so after a reload it returns the button of the rebuilt row
    // and not a stale one.
    std::shared_ptr<Button> voiceButton(int row) { return home->cellAtRow(row)->recordBtn(); }
    // Calls the row's handler directly, so a press does not depend on the row being on screen or
    // its button being enabled.
    void pressVoice(int row) { home->cellAtRow(row)->selfplayrecord(*voiceButton(row)); }
    std::shared_ptr<MVTAppDelegate> app() { return MVTAppDelegate::sharedAppDelegate(); }
    // Null when nothing is presented, when what is presented is no navigation controller, or when
    // its stack is empty.
    std::shared_ptr<ViewController> presentedRoot() {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(home->presentedViewController());
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
    }
};

// The bubble of personal space and group announcements shows a length only when the
// service gives one; a placeholder text for "no value" shows no length.
TEST(VoiceBubbleTest, TheBubbleShowsALengthOnlyWhenTheVoiceHasOne) {
    struct Case {
        Json duration;
        const char* seconds;
    };
    // A length may come as a number or as text. A null in the second column means that no label is
    // expected.
    const Case cases[] = {{4, "4"}, {"12", "12"}, {nullptr, nullptr}, {"", nullptr}, {"<null>", nullptr}, {"(null)", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration.dump());
        const VoiceBubble bubble = VoiceBubble::make(
            Attachment::fromJson({{"type", "audio"}, {"resModuleId", 880001}, {"duration", c.duration}}), 0, 0, 1);
        std::vector<std::string> texts;
        for (const auto& view : bubble.button->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(view)) texts.push_back(label->text());
        // The whole list is compared, so a second label would fail too. The message after the
        // empty check is evaluated only on failure, when front() has an element to return.
        if (c.seconds)
            EXPECT_EQ(texts, std::vector<std::string>{post::fill(localized("%@ 秒"), {c.seconds})});
        else
            EXPECT_TRUE(texts.empty()) << texts.front();
    }
}

TEST_F(FeedVoiceTest, AVoiceIsFetchedConvertedAndPlayedThenPausedResumedAndSwitched) {
    showPosts(Json::array({voicePost(11, 880001, "3"), voicePost(10, 880002, "0")}));
    pressVoice(0);
    EXPECT_TRUE(home->downloading());
    // Either sign of loading is enough: this fails only if the button is enabled while the loading
    // view is hidden.
    EXPECT_FALSE(voiceButton(0)->isEnabled() && home->cellAtRow(0)->loadView()->isHidden());
    ASSERT_TRUE(pumpUntil([&] { return !app()->nowPlayPath().empty(); }));
    EXPECT_FALSE(home->downloading());
    EXPECT_EQ(app()->nowPlayPath(), post::wavFile("880001"));
    EXPECT_TRUE(fileExists(post::voiceFile("880001")));
    EXPECT_EQ(app()->nowPlayId(), "11");
    EXPECT_EQ(app()->soundMgr()->nowbgAudio(), "3.mp3");
    EXPECT_TRUE(voiceButton(0)->isSelected());
    EXPECT_EQ(AudioRoute::shared().currentOverride(), AudioRouteOverride::Speaker);
    EXPECT_EQ(AudioSession::shared().category(), AudioSessionCategory::MediaPlayback);
    // A rebuilt row shows the voice still playing.
    home->myTable()->reloadData();
    // Forces the layout now, so the rebuilt cell exists when its button is looked up.
    home->myTable()->layoutIfNeeded();
    EXPECT_TRUE(voiceButton(0)->isSelected());

    // A second press on the same row pauses: playing ends but the path stays set, which tells a
    // pause from a stop.
    pressVoice(0);
    EXPECT_FALSE(app()->isPlaying());
    EXPECT_EQ(app()->nowPlayPath(), post::wavFile("880001"));
    // Held to the ear while paused: the voice plays on, not from the start.
    ProximitySensor::shared().setNear(true);
    EXPECT_TRUE(app()->isPlaying());
    ProximitySensor::shared().setNear(false);
    EXPECT_TRUE(app()->isPlaying());

    // Another row: the first stops, the second plays alone (no background track).
    pressVoice(1);
    // Waits for the second voice's own path, since a path that is merely not empty could still be
    // the first voice's.
    ASSERT_TRUE(pumpUntil([&] { return app()->nowPlayPath() == post::wavFile("880002"); }));
    EXPECT_FALSE(voiceButton(0)->isSelected());
    EXPECT_TRUE(voiceButton(1)->isSelected());
    EXPECT_EQ(app()->soundMgr()->nowbgAudio(), "");
    EXPECT_EQ(home->myTable()->tag(), 1);
}

TEST_F(FeedVoiceTest, AVoiceThatCannotBeFetchedOrConvertedIsNeverPlayed) {
    showPosts(Json::array({voicePost(21, 999999, ""), voicePost(20, 123456, "")}));
    // The service has no such voice: the row goes back to idle.
    pressVoice(0);
    ASSERT_TRUE(pumpUntil([&] { return !home->downloading(); }));
    driver->settle();
    EXPECT_TRUE(app()->nowPlayPath().empty());
    EXPECT_TRUE(voiceButton(0)->isEnabled());
    EXPECT_TRUE(home->cellAtRow(0)->loadView()->isHidden());
    EXPECT_FALSE(fileExists(post::voiceFile("999999")));

    // A stored voice that is no AMR file (an earlier version kept the service's answer):
    // nothing plays, no WAV file appears, and it counts as missing: it is asked for again.
    ASSERT_TRUE(writeFileAtomically(post::voiceFile("123456"), "not a voice"));
    // Forgets the requests of the first press, so the one found below must come from pressing row
    // 1.
    service().clearRequests();
    pressVoice(1);
    // No download may be running yet right after the press, and the wait below would then end at
    // once. Settling first lets the failed conversion lead to the new fetch.
    driver->settle();
    ASSERT_TRUE(pumpUntil([&] { return !home->downloading(); }));
    EXPECT_TRUE(app()->nowPlayPath().empty());
    EXPECT_FALSE(fileExists(post::wavFile("123456")));
    EXPECT_FALSE(fileExists(post::voiceFile("123456")));
    EXPECT_TRUE(service().lastRequest("/resource/123456/download"));
    EXPECT_FALSE(voiceButton(1)->isSelected());
}

// The play and stop calls carry no row, so the detail screen is opened for row 0 before they are
// made.
TEST_F(FeedVoiceTest, TheDetailScreensVoiceEventsShowOnItsRow) {
    showPosts(Json::array({voicePost(31, 880001, "")}));
    home->toPresentViewWith(0);
    settle();
    home->toPlayOrStopAudio(true);
    EXPECT_TRUE(voiceButton(0)->isSelected());
    home->toPlayOrStopAudio(false);
    EXPECT_FALSE(voiceButton(0)->isSelected());
    // Selects the row once more, so that the stop call after it has something to clear.
    home->toPlayOrStopAudio(true);
    home->detalsStopAudio();
    EXPECT_FALSE(voiceButton(0)->isSelected());
}

TEST_F(FeedVoiceTest, AttachmentsOpenFromTheCacheOrAreFetchedUnderTheOverlay) {
    showPosts(Json::array({post(40)}));
    // The cached name is "attachs_" plus the resource id, with the type as its extension. Writing
    // that file beforehand makes the attachment count as already fetched.
    const std::string cachedFile = MVTPublicMethod::getPathByFileName("attachs_880003", "txt");
    ASSERT_TRUE(writeFileAtomically(cachedFile, "班级公约"));
    const auto before = service().requestCount();
    home->toDownLoadAttachWith("880003", "班级公约", "txt");
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTWebViewController>(presentedRoot()));
    EXPECT_EQ(service().requestCount(), before);
    home->dismissViewController(false);
    settle();

    // Missing on the service: said so, nothing stored.
    home->toDownLoadAttachWith("999999", "没有的", "doc");
    ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->title(), "没有找到资源");
    EXPECT_FALSE(fileExists(MVTPublicMethod::getPathByFileName("attachs_999999", "doc")));
    // The next step waits for any alert, so this one has to go first or that wait would end on it.
    AlertView::clearVisible();

    // A failed transfer.
    service().setReply("GET", "/resource/880004/download", Reply::text("broken", "text/plain", 500));
    home->toDownLoadAttachWith("880004", "寒假作业", "zip");
    ASSERT_TRUE(pumpUntil([] { return AlertView::topAlert() != nullptr; }));
    EXPECT_EQ(AlertView::topAlert()->title(), "下载失败");
    EXPECT_FALSE(fileExists(MVTPublicMethod::getPathByFileName("attachs_880004", "zip")));
    AlertView::clearVisible();

    // Cancelled while it runs.
    service().setReply("GET", "/resource/880004/download", Reply::held());
    home->toDownLoadAttachWith("880004", "寒假作业", "zip");
    // Makes sure a transfer is really under way, as cancelling would otherwise prove nothing. The
    // held reply keeps it from finishing first.
    ASSERT_TRUE(home->downloadOverlay()->download());
    home->toCancelDownLoad();
    settle();
    // Cancelling is silent, unlike the failed transfer of the same resource above, and leaves no
    // partial file under the final name.
    EXPECT_FALSE(AlertView::topAlert());
    EXPECT_FALSE(fileExists(MVTPublicMethod::getPathByFileName("attachs_880004", "zip")));

    // Ids and types that are not plain names name no file and fetch nothing.
    const auto count = service().requestCount();
    // The path parts are tried once in the id and once in the type, since both go into the file
    // name.
    home->toDownLoadAttachWith("../../x", "x", "txt");
    home->toDownLoadAttachWith("5", "x", "../txt");
    pumpUntil([] { return true; }, 0.2);
    EXPECT_EQ(service().requestCount(), count);
}

}  // namespace
