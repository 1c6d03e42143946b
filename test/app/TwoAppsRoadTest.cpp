// Two people signed in to one sample service, each in an app of their own: 王老师 in the
// app this test drives, 李明 in the program run on a script beside it. 李明 sends 王老师 a
// voice and a text; 王老师 plays the voice as the service gives it out, and the service's
// automatic answer never speaks for 王老师, whose app is signed in.

#include "RoadFixture.h"
#include "chat/MVTChatViewController.h"

#include "support/AppProcess.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"

#include <filesystem>

using namespace platform;

namespace {

constexpr const char* kStudentSends = "services/norvo/pm/2001/send/1001";

class TwoAppsRoadTest : public testing_support::RoadTest {};

TEST_F(TwoAppsRoadTest, AVoiceFromTheOtherAppPlaysAndNoAnswerSpeaksForASignedInPerson) {
    signIn("teacher", "teacher123");
    // 王老师's app asks for the conversations: the service knows that an app speaks for them.
    ASSERT_EQ(run("tap 消息\nwait 2\nexpect 李明\n"), 0) << messages.str();

    // 李明, in the other app: a voice held for two seconds, then a text. Each step waits for
    // what it taps, and each send for the service's answer, before the script goes on and quits.
    const std::string script =
        "waitfor 用户名/邮箱/手机号\ntap 用户名/邮箱/手机号\ntype student\nkey return\ntype student123\n"
        "key return\nwaitfor 消息\ntap 消息\nwaitfor 王老师\ntap 王老师\nwaitfor 语音\ntap 语音\nwait 1\n"
        "longpress 2s 按住说话\nwaitreply services/norvo/pm/%@/send/%@\n"
        "tap 语音\nwait 1\ntype 老师，我录好了\nkey return\nwaitreply services/norvo/pm/%@/send/%@\nquit\n";
    const auto student = testing_support::runAppProcess(TIRRA_APP_BINARY, baseUrl(), home_ / "student", script, 90,
                                                        {"TIRRA_MICROPHONE=tone"});
    ASSERT_TRUE(student.exited && student.code == 0) << student.code << " " << student.signal << "\n" << student.log;
    std::string voiceBytes, voiceId;
    for (const auto& request : service().requests()) {
        if (request.path != std::string("/") + kStudentSends) continue;
        for (const auto& part : request.parts)
            if (part.name == "audio") voiceBytes = part.bytes;
    }
    ASSERT_FALSE(voiceBytes.empty()) << "the other app sent no voice\n" << student.log;

    ASSERT_EQ(run("tap 李明\nwait 2\n"), 0) << messages.str();
    auto chat = [this] { return onTabPresentedTop<MVTChatViewController>(); };
    ASSERT_TRUE(waitFor([&] {
        auto screen = chat();
        return screen && !screen->dataArray().empty() && textOf(screen->dataArray().back(), "msg") == "老师，我录好了";
    })) << messages.str();
    // The text is the last message: nobody answered it in 王老师's name.
    const auto& rows = chat()->dataArray();
    for (const auto& row : rows)
        if (row.contains("attachments") && textOf(row["attachments"][0], "type") == "audio")
            voiceId = textOf(row["attachments"][0], "resModuleId");
    ASSERT_FALSE(voiceId.empty());

    // 王老师 plays it: the service hands out the very voice 李明's app sent.
    auto button = std::dynamic_pointer_cast<Button>(driver->find([&](const View& v) {
        return dynamic_cast<const Button*>(&v) && v.accessibilityHint() == voiceId && !driver->visibleRectOf(v).isEmpty();
    }));
    ASSERT_TRUE(button);
    ASSERT_TRUE(driver->tap(button));
    const auto downloads = Paths::documentsDirectory() / "Downloads";
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(downloads / (voiceId + ".wav")) && chat()->isPlay(); }));
    EXPECT_EQ(readFile(downloads / (voiceId + ".amr")).value_or(""), voiceBytes);
    EXPECT_GT(std::filesystem::file_size(downloads / (voiceId + ".wav")), 44u);
    EXPECT_FALSE(driver->byText("音频下载失败"));
}

}  // namespace
