// The network banner: one label, made on first use, that slides up over the key window.

#include "store/NetworkBanner.h"

#include "core/InternationalControl.h"

#include "core/FileDownload.h"
#include "core/MVTtirraDataBase.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <memory>

namespace shell {

namespace {

constexpr double kBannerHeight = 26;
constexpr double kBannerSlide = 0.4;
constexpr double kBannerStay = 1.0;

const char* bannerText(int kind) {
    switch (kind) {
        case NetworkMessageNoNetwork: return "没有网络,请检查网络连接";
        case NetworkMessageBusy: return "网络堵车,请稍后再试";
        case NetworkMessageFailed: return "请求失败,请稍后再试";
        case NetworkMessageNoData: return "暂时没有数据";
        case NetworkMessageDiskFull: return "存储空间已满,文件未能保存";
        case NetworkMessageReadOnly: return "存储位置不可写入,文件未能保存";
        case NetworkMessageUnconfirmed: return "暂时无法确认是否已送达,稍后将自动确认";
        case NetworkMessageDataInUse: return "本地数据正被其他程序占用,请稍后再试";
        default: return nullptr;
    }
}

}  // namespace

void NetworkBanner::show(int kind) {
    auto& banner = label_;
    platform::Rect screen = platform::Screen::mainScreen().bounds();
    const platform::Rect hidden{0, screen.height(), screen.width(), kBannerHeight};
    const platform::Rect shown{0, screen.height() - kBannerHeight, screen.width(), kBannerHeight};

    if (!banner) {
        banner = std::make_shared<platform::Label>(hidden);
        banner->setBackgroundColor(platform::Color::rgb255(175, 75, 87));
        banner->setOpaque(true);
        banner->setTextColor(platform::Color::whiteColor());
        banner->setTextAlignment(platform::TextAlignment::Center);
        banner->setFont(platform::Font::boldSystemFontOfSize(14));
        banner->setNumberOfLines(1);
        banner->setCornerRadius(0);
        banner->setClipsToBounds(true);
        banner->setAlpha(0);
    }
    // A banner left in a window that is no longer the key one (that window went while it
    // showed, its slide never to end) shows nothing: it is taken back, or every later banner
    // would be dropped as one said over it.
    auto window = platform::Window::keyWindowRef();
    if (banner->window() != window.get()) {
        banner->removeFromSuperview();
        banner->setAlpha(0);
        banner->setFrame(hidden);
    }
    // A banner is showing while it is visible or still in the window: the slide-out sets
    // the alpha to 0 as soon as it is asked for, yet the banner stays in sight through the
    // pause and the slide until it leaves the window.
    if (banner->alpha() >= 0.01 || banner->superview()) return;

    if (const char* key = bannerText(kind)) banner->setText(localized(key));
    if (window) window->addOverlayView(banner);
    banner->setAlpha(0.1);

    auto label = banner;
    platform::animate(
        kBannerSlide,
        [label, shown] {
            label->setAlpha(1);
            label->setFrame(shown);
        },
        [label, hidden](bool) {
            platform::animate(
                kBannerSlide,
                [label, hidden] {
                    label->setAlpha(0);
                    label->setFrame(hidden);
                },
                [label](bool) { label->removeFromSuperview(); }, kBannerStay, platform::AnimationCurve::EaseOut);
        });
}

void tellDataNotWritten(MVTDataBaseFault fault) {
    switch (fault) {
        case MVTDataBaseFault::Busy: return showNetworkMessage(NetworkMessageDataInUse);
        case MVTDataBaseFault::ReadOnly: return showNetworkMessage(NetworkMessageReadOnly);
        // A full disk, or one that fails: what a write that did not take has always said.
        case MVTDataBaseFault::Damaged:
        case MVTDataBaseFault::IOError:
        case MVTDataBaseFault::None: return showNetworkMessage(NetworkMessageDiskFull);
    }
}

void tellStorageFaultsWithBanner() {
    download::setStorageFaultTeller([](download::Outcome fault) {
        showNetworkMessage(fault == download::Outcome::DiskFull ? NetworkMessageDiskFull : NetworkMessageReadOnly);
    });
}

}  // namespace shell
