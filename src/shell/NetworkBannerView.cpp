// The network banner drawn: one label, made on first use, that slides up over the key window.

#include "shell/NetworkBannerView.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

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

}  // namespace

void NetworkBannerView::show(int kind) {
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

    if (const char* key = networkMessageText(kind)) banner->setText(localized(key));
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

void showNetworkMessagesInBanner() {
    setNetworkBannerPresenter([](int kind) { NetworkBannerView::shared()->show(kind); });
}

}  // namespace shell
