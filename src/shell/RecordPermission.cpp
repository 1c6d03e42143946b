#include "shell/RecordPermission.h"

#include "core/MVTtirraDataBase.h"
#include "core/InternationalControl.h"

#include "platform/AudioSession.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"

#include <memory>

namespace shell {

namespace {

constexpr double kPermissionSystemVersion = 7.0;

constexpr const char* kMicrophoneMessage = "岚溪校讯需要访问您的麦克风。\n请启用麦克风-设置/隐私/麦克风";
constexpr const char* kMicrophoneButton = "知道了";

}  // namespace

bool checkRecordPermission(std::weak_ptr<platform::AlertViewDelegate> alertDelegate) {
    // Written only on the main thread. A handler that comes later, or on another thread,
    // leaves the answer that was returned (true); its alert still shows.
    auto answer = std::make_shared<bool>(true);
    if (platform::Screen::systemVersion() < kPermissionSystemVersion) return *answer;

    auto weak = std::move(alertDelegate);
    platform::AudioSession::shared().requestRecordPermission([answer, weak](bool granted) {
        if (granted) return;
        auto refused = [answer, weak] {
            // Only a user who has recorded before is told; the first request after
            // installing is the system's own question.
            if (!MVTtirraDataBase::selectSaveRecordPermission()) return;
            *answer = false;
            auto alert = platform::AlertView::make("", localized(kMicrophoneMessage), weak,
                                                   localized(kMicrophoneButton));
            alert->show();
        };
        if (platform::isMainThread()) refused();
        else platform::dispatchMain(refused);
    });
    return *answer;
}

}  // namespace shell
