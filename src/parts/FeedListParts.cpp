/*
 * Carries the moving parts and small helpers of a feed list. The bars and the overlay live in
 * pointers owned by the caller: a show function fills the pointer when needed, and later calls
 * reuse or replace what it holds. The animation blocks hold their own shared copies of the views,
 * so these last until the animation ends. The row height keys combine a record's digest with a
 * suffix that is refreshed at each load.
 */
#include "parts/FeedListParts.h"

#include "parts/PostRecord.h"

#include "core/InternationalControl.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace feedlist {

void PostHeightKeys::startLoad() {
    const auto& account = MVTAccount::sharedInstance();
    shared_ = "|" + std::to_string(Screen::mainScreen().bounds().width()) + "|" + account.userId().value_or("") + "|" +
              account.role().value_or("") + "|" + InternationalControl::getUserlanguage();
}

std::string PostHeightKeys::keyFor(const Post& record) {
    // The suffix begins with "|", so it is empty only before the first load. Later changes of
    // width, user, role or language reach the keys only through startLoad.
    if (shared_.empty()) startLoad();
    return std::to_string(record.digest()) + shared_;
}

void showReloadNews(std::shared_ptr<Label>& label, View& host, const std::string& text) {
    const double W = Screen::mainScreen().bounds().width();
    if (!label) {
        label = messageBar({5, 5, W - 10, 26});
        host.addSubview(label);
    }
    label->setText(text);
    // Put back above the host on each call, its lower edge at -30 + 26 = -4, so a bar that is
    // already showing slides in afresh.
    label->setFrame({5, -30, W - 10, 26});
    label->setAlpha(0);
    auto bar = label;
    animate(0.4, [bar, W] {
        bar->setFrame({5, 5, W - 10, 26});
        bar->setAlpha(1);
    });
}

void fadeReloadNews(const std::shared_ptr<Label>& label, std::function<void()> done) {
    const double W = Screen::mainScreen().bounds().width();
    animate(
        0.4,
        [label, W] {
            // A missing label skips the movement only; done is still handed to the animation.
            if (!label) return;
            label->setFrame({5, -30, W - 10, 26});
            label->setAlpha(0);
        },
        [done = std::move(done)](bool) {
            if (done) done();
        },
        0.5, AnimationCurve::EaseIn);
}

void showTurnToast(std::shared_ptr<Label>& label, View& host, double bottom, const std::string& text) {
    const double W = Screen::mainScreen().bounds().width();
    if (!label) {
        label = messageBar({5, bottom + 5, W - 10, 26});
        label->setAlpha(0);
    }
    label->setText(text);
    label->setFrame({5, bottom + 5, W - 10, 26});
    // Added on every call, since the end of the toast takes the label out of its host while the
    // caller's pointer keeps it.
    host.addSubview(label);
    auto bar = label;
    animate(
        0.4,
        [bar, bottom, W] {
            bar->setFrame({5, bottom - 44, W - 10, 26});
            bar->setAlpha(1);
        },
        [bar, bottom, W](bool) {
            // Started from the first animation's completion, so the wait of one second counts from
            // the moment the bar is fully up. With bottom at 500 the top edge goes from 505 to 456
            // and back.
            animate(
                0.4,
                [bar, bottom, W] {
                    bar->setFrame({5, bottom + 5, W - 10, 26});
                    bar->setAlpha(0);
                },
                [bar](bool) { bar->removeFromSuperview(); }, 1.0, AnimationCurve::EaseIn);
        },
        0.1, AnimationCurve::EaseIn);
}

void showHUD(std::shared_ptr<View>& hud, const std::shared_ptr<View>& host, bool show) {
    auto overlay = std::dynamic_pointer_cast<ProgressHUD>(hud);
    if (!show) {
        if (overlay) overlay->hide(true);
        return;
    }
    // Hiding leaves the old overlay in hud, so it is removed here before a new one takes its
    // place; otherwise two could lie over the host.
    if (overlay) overlay->removeFromSuperview();
    hud = ProgressHUD::showHUDAddedTo(host, true);
}

void animateHeart(const std::shared_ptr<View>& heart, const Rect& from, const Rect& to, std::function<void()> done) {
    heart->setFrame(from);
    animate(
        0.3, [heart, to] { heart->setFrame(to); },
        [done = std::move(done)](bool) {
            if (done) done();
        });
}

std::string alreadyPraisedCount(const std::string& shown) { return integerValue(shown) == 0 ? "1" : shown; }

}  // namespace feedlist
