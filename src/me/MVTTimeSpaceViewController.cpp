/*
 * Runs the screen of one person's space: a header with cover and avatar above a paged list of that
 * person's posts. Both the refresh and the load of a further page go through loadTimeline into the
 * shared post store; the replies come back to handleRefreshReply and handleMoreReply, which set
 * the footer and redraw the rows from dataArray_. The flags isLoading_, isMoring_ and isHaveMore_
 * keep loads from overlapping or running past the end. While isScanBackGround_ is set the same
 * screen serves as a preview of a new cover, and loading, row taps and the header's actions are
 * held back. Callbacks hold the screen weakly and do little or nothing once it is gone.
 */
#include "me/MVTTimeSpaceViewController.h"
#include "core/Routes.h"
#include "details/PostPages.h"

#include "me/MVTChageBgImageViewController.h"
#include "me/MVTPersonDetailViewController.h"
#include "me/MVTPrivacySettingViewController.h"
#include "me/SettingsStore.h"
#include "me/SpaceShared.h"

#include "contacts/ContactsShared.h"

#include "parts/PostRecord.h"

#include "account/MVTInterClassViewController.h"
#include "details/MVTDetailsViewController.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/VoicePlayer.h"
#include "shell/ListRedraw.h"
#include "shell/myTableView.h"

#include "core/FileDownload.h"
#include "core/CMOpenALSoundManager.h"
#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"
#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/UrlRequest.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <map>
#include <cstdio>

using namespace platform;

namespace {


}  // namespace

MVTTimeSpaceViewController::MVTTimeSpaceViewController() = default;
MVTTimeSpaceViewController::~MVTTimeSpaceViewController() = default;

std::string MVTTimeSpaceViewController::ownerId() const { return owner_.id; }

// The uid is compared when the owner has one, and the id only when it has none: with uid "7" and
// id "12" the signed-in user must be "7". ownerId() answers the id in both cases, so the two must
// not be swapped.
bool MVTTimeSpaceViewController::isOwnSpace() const { return owner_.uid.value_or(owner_.id) == space::currentUserId(); }

// ---- Loading and appearance

void MVTTimeSpaceViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // The list must exist before the table gets its data source, because the row methods read
    // dataArray_ without checking it for null.
    dataArray_ = PostStore::shared().makeList(PostList::Kind::Space, ownerId());
    {
        auto weak = weakAs<MVTTimeSpaceViewController>();
        postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
            if (auto self = weak.lock()) self->storeChanged(change);
        });
        settingsChanges_ = SettingsStore::shared().observe([weak](const SettingsChange& change) {
            if (auto self = weak.lock()) self->settingsChanged(change);
        });
    }
    view()->setBackgroundColor(Color::white(0.961));
    StatisticsKit::shared().beginLogPageView(kPageName);
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width();
    // On a 320 by 568 screen the table is 320 by 504. The confirm bar is placed to end at the same
    // height, so a change here has to be made there too.
    tableView_ = myTableView::make({0, 0, W, screen.height() - 44 - 20}, TableViewStyle::Plain);
    tableView_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBackgroundColor(Color::clear());
    auto self = std::static_pointer_cast<MVTTimeSpaceViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    headView_ = MVTPathView::make(ownerId(), false);
    headView_->setDelegate(self);
    tableView_->setTableHeaderView(headView_);
    headView_->setAvatorName(owner_.name);
    headView_->setAvatorImage(ownerId(), owner_.role);
    // The cover kept for this owner shows until the service says it changed.
    if (auto bytes = readFile(SettingsStore::coverFile(ownerId())); bytes && !bytes->empty()) headView_->setBgImage(*bytes);

    PagedListFooter::Style footerStyle;
    footerStyle.width = W;
    footerStyle.height = 60;
    footerStyle.inset = 5;
    footerStyle.rule = Color::white(0.882);
    std::weak_ptr<MVTTimeSpaceViewController> weak = self;
    footer_.install(*tableView_, footerStyle, [weak] {
        if (auto screen = weak.lock()) screen->loadMore();
    });
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    spinner->setFrame({210, 0, 50, 50});
    // showFooter finds the spinner again by this tag; no member keeps a pointer to it.
    spinner->setTag(kFooterSpinnerTag);
    footer_.moreBtn->addSubview(spinner);
    showFooter({pages_.texts().more, true});
    // Hidden until there are posts: numberOfRowsInSection shows or hides the button each time the
    // table asks for its row count.
    footer_.moreBtn->setHidden(true);

    refreshTimeline();
    stopToken_ = NotificationCenter::defaultCenter().addObserver(kToStopHomeAudioPlay, [weak](const Notification&) {
        if (auto screen = weak.lock()) screen->toStopHomeAudioPlay();
    });
}

// Title, header picture, bar buttons and confirm bar all follow isScanBackGround_ here, so a mode
// set while the screen was covered takes effect when it comes back.
void MVTTimeSpaceViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (isScanBackGround_) {
        setTitle(localized("背景预览"));
        headView_->setBgImage(imageData_);
    } else {
        headView_->setBackgroundColor(Color::rgb255(24, 33, 43));
        setTitle(localized("个人动态"));
    }
    rebuildNavigationBar();
    // The first appearance also stops the first load's spinner; the request runs on.
    headView_->stopAnimate();
    showConfirmBar(isScanBackGround_);
}

void MVTTimeSpaceViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageTimeLine);
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    // The token is taken on appearing and dropped on disappearing, so proximity changes restart
    // playback just while this screen is in front. stopToken_, by contrast, is taken once in
    // viewDidLoad.
    proximityToken_ =
        NotificationCenter::defaultCenter().addObserver(kProximityStateDidChangeNotification, [weak](const Notification&) {
            if (auto screen = weak.lock()) screen->playAgain();
        });
}

void MVTTimeSpaceViewController::viewDidDisappear(bool animated) {
    ViewViewController::viewDidDisappear(animated);
    if (downloading_)
        VoicePlayer::shared()->stopPlayAudio();
    proximityToken_ = {};
}

// When neither the preview nor the settings case applies, the right item is left untouched. That
// keeps the add-friend button, which handleRefreshReply puts there, when the screen appears again.
void MVTTimeSpaceViewController::rebuildNavigationBar() {
    auto back = MVTPublicMethod::navigationleftBarButton();
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock()) screen->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    if (isScanBackGround_) {
        navigationItem().setRightBarButtonItem(nullptr);
    } else if (isOwnSpace() && space::currentRole() != "parent") {
        auto settings = MVTPublicMethod::navigationrightBarButtonWithImage("person_setting");
        settings->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto screen = weak.lock()) screen->gotoSetting();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(settings));
    }
}

// The bar is built on the first showing and kept. Hiding only takes it out of the view, so a later
// showing reuses the same buttons and their targets.
void MVTTimeSpaceViewController::showConfirmBar(bool show) {
    if (!show) {
        if (confirmBar_) confirmBar_->removeFromSuperview();
        return;
    }
    if (!confirmBar_) {
        const Rect screen = Screen::mainScreen().bounds();
        // The bar covers the last 40 points of the table: on a screen 568 high it runs from 464 to
        // 504, where the table ends.
        confirmBar_ = std::make_shared<View>(Rect(0, screen.height() - 104, screen.width(), 40));
        confirmBar_->setBackgroundColor(Color::white(0.961));
        const Color rule = Color::rgb255(217, 222, 216);
        auto top = std::make_shared<View>(Rect(0, 0, screen.width(), 1));
        top->setBackgroundColor(rule);
        confirmBar_->addSubview(top);
        auto middle = std::make_shared<View>(Rect(159.5, 0, 1, 40));
        middle->setBackgroundColor(rule);
        confirmBar_->addSubview(middle);
        std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
        // Both buttons start at y 1 and are 39 high, which leaves the one-point rule at the top of
        // the 40-point bar uncovered. The rule between them starts at x 159.5, where the left
        // button ends and the right one begins.
        auto button = [&](const char* title, const Rect& frame, bool confirm) {
            auto b = Button::buttonWithType(ButtonType::Custom);
            b->setFrame(frame);
            b->setTitle(localized(title));
            b->setTitleColor(Color::black());
            // The target outlives this function, so it copies the weak pointer and the confirm
            // flag; the helper around it captures by reference and may only be used in this scope.
            b->addTarget(ControlEventTouchUpInside, [weak, confirm](Control&) {
                auto screen = weak.lock();
                if (!screen) return;
                if (confirm) screen->confirmCoverChange();
                else screen->cancelCoverChange();
            });
            confirmBar_->addSubview(b);
        };
        button("取消", {0, 1, 159, 39}, false);
        button("确定", {160, 1, 161, 39}, true);
    }
    view()->addSubview(confirmBar_);
}

void MVTTimeSpaceViewController::showHUD(bool show) { space::showOverlay(HUD_, view(), show); }

// ---- The timeline

void MVTTimeSpaceViewController::showFooter(PagedList::Footer footer, bool loading) {
    if (auto spinner = std::dynamic_pointer_cast<ActivityIndicatorView>(footer_.moreBtn->viewWithTag(kFooterSpinnerTag))) {
        if (loading) spinner->startAnimating();
        else spinner->stopAnimating();
        spinner->setHidden(!loading);
    }
    footer_.show(footer);
}

// Takes one load at a time. isLoading_ is set before sending and cleared by whichever way the load
// ends: failure, nothing sent, or handleRefreshReply, except when the service refuses access. A
// pull that comes during a load or in the preview just stops the header's animation.
void MVTTimeSpaceViewController::refreshTimeline() {
    if (isLoading_ || isScanBackGround_) {
        headView_->stopAnimate();
        return;
    }
    isLoading_ = true;
    headView_->startAnimate();
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    auto failed = [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->headView_->stopAnimate();
        MVTPublicMethod::showMessage(localized("刷新失败，请重试"), screen->view());
        screen->isLoading_ = false;
    };
    // A first page that brings no post leaves the list as it was.
    const bool sent = loadTimeline(PostStore::Placement::Renew, 1, [weak, failed](const PageResult& page) {
        auto screen = weak.lock();
        if (!screen) return;
        if (!page.replied()) return failed();
        screen->handleRefreshReply(page);
    });
    // With nothing sent the flag has to be put back here, otherwise the check at the top would
    // turn away every later refresh.
    if (!sent) {
        headView_->stopAnimate();
        isLoading_ = false;
    }
}

// Answers whether a request went out. On false the user has already been told that there is no
// network, so the callers only restore their flags and footer and show no second message. `wanted`
// is handed on with the load to tell whether its page is still of use.
bool MVTTimeSpaceViewController::loadTimeline(PostStore::Placement placement, int page, PostPages::Loaded loaded,
                                              std::function<bool()> wanted) {
    PostPages::PageLoad load;
    load.wanted = std::move(wanted);
    load.placement = placement;
    load.page = page;
    load.limit = kPageSize;
    // A timeline's post names no author: the space's owner is.
    load.owner = owner_.asAuthor();
    if (PostPages::loadPage(dataArray_, load, std::move(loaded))) return true;
    shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    return false;
}

void MVTTimeSpaceViewController::handleRefreshReply(const PageResult& page) {
    // The facts about the space come from the list, not from `page`; the page only tells about the
    // posts. They are checked in order: a usable reply, a refusal, the space's details, then the
    // posts.
    const SpacePageInfo reply = dataArray_->space();
    headView_->stopAnimate();
    // Anything but a dictionary is a reply the service did not mean: the posts stay.
    if (!reply.replied) {
        MVTPublicMethod::showMessage(localized("刷新失败，请重试"), view());
        isLoading_ = false;
        return;
    }
    if (reply.refused) {
        PostStore::shared().clear(*dataArray_);
        // The table must be reloaded right after the list is cleared, since its row methods read
        // dataArray_ directly. The new row count also hides the load-more button.
        tableView_->reloadData();
        headView_->setHiddenOrShow(false);
        MVTPublicMethod::showMessage(localized("无权限访问该用户信息"), view());
        return;  // isLoading_ stays set: this space sends nothing more
    }
    if (reply.info) {
        const SpaceInfo& info = *reply.info;
        if (info.coverVersion) compareCoverVersion(*info.coverVersion);
        essayCount_ = info.essayCount;
        viewCount_ = info.viewCount;
        headView_->setDetail(info.signature, essayCount_, viewCount_);
        // The button is offered only in someone else's space, when neither the viewer nor the
        // owner is a parent and the service reports the two as unrelated.
        if (!isOwnSpace() && space::currentRole() != "parent" && info.role != "parent" && info.unrelated) {
            auto holder = std::make_shared<View>(Rect(0, 0, 44, 44));
            holder->setBackgroundColor(Color::clear());
            addFriendButton_ = Button::buttonWithType(ButtonType::Custom);
            // Insets of 10 on each side of the 44-point button leave 24 by 24 for the icon, and
            // the x of 8 moves it to the right within its holder.
            addFriendButton_->setFrame({8, 0, 44, 44});
            addFriendButton_->setImage(Image::imageNamed("add_nor_org"));
            addFriendButton_->setImageEdgeInsets({10, 10, 10, 10});
            std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
            addFriendButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
                if (auto screen = weak.lock()) screen->addFriend();
            });
            holder->addSubview(addFriendButton_);
            navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(holder));
        }
    }
    if (page.taken && page.received != 0) {
        // restartLoads comes first so that paging starts over and this page counts as the first. A
        // loadMore still under way then holds an outdated ticket: its reply frees isMoring_ but
        // touches neither footer nor page count. A refresh that brings no posts does not get here
        // and leaves such a load valid.
        pages_.restartLoads();
        pages_.pageArrived();
        const PagedList::Footer footer = pages_.footerAfterPage(page.received, false);
        // isHaveMore_ mirrors the footer, because willDisplayCell reads it to decide whether
        // reaching the last row loads another page.
        isHaveMore_ = footer.enabled;
        showFooter(footer);
        shell::redrawMoved(*tableView_, page.change);
    } else if (reply.succeeded) {
        MVTPublicMethod::showMessage(localized("没有新的动态了"), view());
    } else {
        MVTPublicMethod::showMessage(reply.message.empty() ? localized("刷新失败，请重试") : reply.message, view());
    }
    isLoading_ = false;
}

// Reached from the footer button and from willDisplayCell. isMoring_ is set before anything is
// sent, so showing the last row again cannot ask for the same page twice. A refresh may run at the
// same time; the ticket sorts that out.
void MVTTimeSpaceViewController::loadMore() {
    if (isScanBackGround_ || isMoring_) return;
    isMoring_ = true;
    showFooter({"加载中...", false}, true);
    const int ticket = pages_.loadTicket();
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    // A page asked for the list before a refresh: the refresh has set the footer and the
    // next page of its own list.
    auto failed = [weak, ticket] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->isMoring_ = false;
        if (screen->pages_.loadCounts(ticket)) screen->moreFailed();
    };
    // Used twice: the load gets it as its `wanted` test, and the reply checks it again before
    // acting. It is also false once the screen is gone.
    auto counts = [weak, ticket] {
        auto screen = weak.lock();
        return screen && screen->pages_.loadCounts(ticket);
    };
    const bool sent = loadTimeline(
        PostStore::Placement::After, pages_.page(),
        [weak, counts, failed](const PageResult& page) {
            auto screen = weak.lock();
            if (!screen) return;
            // Cleared before the ticket is checked. If an outdated reply returned first, the flag
            // would stay set and no further page could be loaded.
            screen->isMoring_ = false;
            if (!counts()) return;
            if (!page.replied()) return failed();
            screen->handleMoreReply(page);
        },
        counts);
    // Unlike moreFailed this shows no message, because loadTimeline has already shown one. The
    // footer goes back to its state after a failure, so the page can be asked for again.
    if (!sent) {
        isMoring_ = false;
        showFooter(pages_.footerAfterFailure());
    }
}

void MVTTimeSpaceViewController::moreFailed() {
    showFooter(pages_.footerAfterFailure());
    MVTPublicMethod::showMessage(localized("加载失败，请重试"), view());
}

void MVTTimeSpaceViewController::handleMoreReply(const PageResult& page) {
    // A reply without a list of posts (or with posts none of which has an id) is no page:
    // the same page is offered again.
    if (!page.taken) {
        moreFailed();
        return;
    }
    if (page.received != 0) {
        pages_.pageArrived();
        const PagedList::Footer footer = pages_.footerAfterPage(page.received, false);
        isHaveMore_ = footer.enabled;
        showFooter(footer);
        shell::redrawMoved(*tableView_, page.change);
    } else {
        // A valid page without posts marks the end of the list. Clearing the flag stops
        // willDisplayCell from asking again each time the last row comes into view.
        isHaveMore_ = false;
        showFooter({pages_.texts().allLoaded, false});
        MVTPublicMethod::showMessage(localized("没有更多了"), view());
    }
}

// ---- Cover

void MVTTimeSpaceViewController::compareCoverVersion(const std::string& version) {
    // The store fetches a cover of another version; the header shows it by the store's change.
    SettingsStore::shared().refreshCover(ownerId(), version);
}

// Only the owner can change the cover, and not while one is being previewed. The choice arrives in
// actionSheetClickedButtonAtIndex, which knows this sheet by its tag.
void MVTTimeSpaceViewController::goToChageBgImage() {
    if (isScanBackGround_ || !isOwnSpace()) return;
    auto sheet = ActionSheet::make("", weakAs<MVTTimeSpaceViewController>(), localized("取消"), "",
                                   {localized("更换背景")});
    sheet->setTag(kCoverSheetTag);
    sheet->showInView(view().get());
}

void MVTTimeSpaceViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    if (sheet.tag() != kCoverSheetTag) return ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
    if (index != sheet.firstOtherButtonIndex()) return;
    // The chooser is made once and kept, so cancelCoverChange brings back the same one.
    if (!chooser_) chooser_ = std::make_shared<MVTChageBgImageViewController>();
    if (auto* navigation = navigationController()) navigation->pushViewController(chooser_, true);
}

// Cancelling leads to the picture chooser, without animation, and not to the timeline. The back
// button does the same during a preview.
void MVTTimeSpaceViewController::cancelCoverChange() {
    if (!chooser_) chooser_ = std::make_shared<MVTChageBgImageViewController>();
    if (auto* navigation = navigationController()) navigation->pushViewController(chooser_, false);
}

void MVTTimeSpaceViewController::confirmCoverChange() {
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    // The store keeps the cover and its version, and its change redraws the header.
    showHUD(true);
    HUD_->setLabelText(localized("正在更换空间背景"));
    SettingsStore::shared().uploadCover(imageId_, "", "", imageData_, [weak](const StoreOutcome& outcome) {
        auto screen = weak.lock();
        if (screen) screen->showHUD(false);
        if (outcome.done()) {
            if (!screen) return;
            screen->setTitle(localized("个人空间"));
            // The flag must be cleared before the bar is rebuilt, because rebuildNavigationBar
            // reads it to choose the right button. When the upload fails none of this runs: the
            // preview and its confirm bar stay, and the user can confirm again.
            screen->isScanBackGround_ = false;
            screen->rebuildNavigationBar();
            screen->showConfirmBar(false);
            return;
        }
        if (!outcome.current) return;
        // A refusal shows the alert at once, without calling tellNotDone. For another failure
        // tellNotDone goes first, and the alert follows only if it answers false. Neither needs
        // the screen, so the user is told even after leaving it.
        if (outcome.kind == StoreOutcome::Kind::Refused || !store_action::tellNotDone(outcome))
            AlertView::make(localized("提示"), "更换空间背景失败,请重新更改", {}, "确定")->show();
    });
}

void MVTTimeSpaceViewController::settingsChanged(const SettingsChange& change) {
    // Changes of other kinds or for other users are passed over. During a preview the owner's own
    // cover is too, as it would replace the picture being previewed.
    if (change.kind != SettingsChange::Kind::Cover || change.userId != ownerId() || isScanBackGround_) return;
    headView_->setBgImage(change.picture);
}

// ---- Friend application

void MVTTimeSpaceViewController::addFriend() {
    // With no class to act from, the user is shown the join-class alert in place of the
    // application.
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<MVTTimeSpaceViewController>());
        return;
    }
    space::showApplyAlert(weakAs<MVTTimeSpaceViewController>(), false, "");
}

void MVTTimeSpaceViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The join-class alert reports to this method too, so its handler is asked first and answers
    // true when the alert was its own. Of the rest, only button 1 of the application alert goes
    // on.
    if (MVTInterClassViewController::answerJoinClassAlert(*this, alert, index)) return;
    if (alert.tag() != kApplyAlertTag || index != 1) return;
    const std::string text = space::applyAlertText(alert);
    if (!space::applyTextFits(text)) {
        // A text that does not fit is not sent: the alert opens again with what was typed, so
        // nothing has to be written anew.
        space::showApplyAlert(weakAs<MVTTimeSpaceViewController>(), true, text);
        return;
    }
    sendFriendApplication(text);
}

// showHUD(true) is matched by one showHUD(false) on each way out: success, failure and nothing
// sent. A new way out needs its own, or the overlay would stay over the screen.
void MVTTimeSpaceViewController::sendFriendApplication(const std::string& script) {
    showHUD(true);
    std::weak_ptr<MVTTimeSpaceViewController> weak = weakAs<MVTTimeSpaceViewController>();
    const bool sent = contacts::sendFriendApplication(
        *this, ownerId(), script,
        [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->showHUD(false);
            MVTPublicMethod::showMessage(localized("好友申请成功"), screen->view());
            // Taking the button away keeps the user from applying twice. It can return only when a
            // later refresh still reports the two as unrelated.
            screen->navigationItem().setRightBarButtonItem(nullptr);
            screen->addFriendButton_.reset();
        },
        [weak](bool tell) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->showHUD(false);
            if (tell) AlertView::make(localized("提示"), localized("请求添加好友失败"), {}, localized("确定"))->show();
        });
    if (!sent) showHUD(false);
}

// ---- Navigation

bool MVTTimeSpaceViewController::performResponderAction(const std::string& action) {
    if (action != MVTPathView::kAvatarAction) return false;
    goToPersonDetail();
    return true;
}

void MVTTimeSpaceViewController::goToPersonDetail() {
    if (isScanBackGround_) return;
    playRecord(std::nullopt, 0);
    auto* navigation = navigationController();
    // This hint marks a timeline that was opened from the profile. Going back then shows that
    // profile again instead of stacking a second one on top.
    if (view()->accessibilityHint() == "personalDetail") {
        if (navigation) navigation->popViewController(true);
        return;
    }
    auto profile = std::make_shared<MVTPersonDetailViewController>();
    profile->setUserDict(owner_.asProfileUser());
    profile->view()->setAccessibilityValue("push");
    profile->view()->setAccessibilityHint("timeSpace");
    if (navigation) navigation->pushViewController(profile, true);
}

void MVTTimeSpaceViewController::gotoSetting() {
    playRecord(std::nullopt, 0);
    auto privacy = std::make_shared<MVTPrivacySettingViewController>();
    privacy->view()->setAccessibilityHint("personalSpace");
    if (auto* navigation = navigationController()) navigation->pushViewController(privacy, true);
}

void MVTTimeSpaceViewController::goback() {
    StatisticsKit::shared().endLogPageView(kPageName);
    if (isScanBackGround_) {
        cancelCoverChange();
        return;
    }
    playRecord(std::nullopt, 0);
    // The value "push" on the view tells that the screen was pushed and must be popped; without it
    // the screen is dismissed. Code that pushes this screen has to set it.
    if (view()->accessibilityValue() == "push") {
        if (auto* navigation = navigationController()) navigation->popViewController(true);
        return;
    }
    dismissViewController(false);
}

// ---- Table

std::optional<std::string> MVTTimeSpaceViewController::previousDateline(int row) const {
    if (row <= 0 || row > int(dataArray_->size())) return std::nullopt;
    return dataArray_->at(std::size_t(row - 1)).time;
}

int MVTTimeSpaceViewController::numberOfRowsInSection(TableView&, int) {
    footer_.moreBtn->setHidden(dataArray_->empty());
    return int(dataArray_->size());
}

std::shared_ptr<TableViewCell> MVTTimeSpaceViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= int(dataArray_->size())) return std::make_shared<TableViewCell>();
    // A new cell is built on each call, as a cell lays itself out for one post when made; none is
    // reused.
    return MVTTimeSpaceCell::make(dataArray_->at(std::size_t(row)), previousDateline(row), row,
                                  weakAs<MVTTimeSpaceViewController>());
}

double MVTTimeSpaceViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= int(dataArray_->size())) return 0;
    // Measures by building the whole cell from the same post, dateline and row as
    // cellForRowAtIndexPath, so the two heights agree. No delegate is given, since this cell is
    // never shown.
    return MVTTimeSpaceCell::make(dataArray_->at(std::size_t(row)), previousDateline(row), row)->frame().height();
}

std::string MVTTimeSpaceViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= int(dataArray_->size())) return {};
    const auto previous = previousDateline(row);
    // Joins what the row's height depends on: the post's raw data and the time above, which
    // decides whether a date is drawn. "-" stands for no row above. The row index is left out, so
    // a post that moves along with the one above it keeps its key. Anything new that changes a
    // cell's height must be added here.
    return dataArray_->at(std::size_t(row)).raw.dump() + "|" + previous.value_or("-");
}

void MVTTimeSpaceViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    // With 20 posts, showing row 19 loads the next page, provided no such load is running and the
    // footer still offers more.
    if (indexPath.row == int(dataArray_->size()) - 1 && !isMoring_ && isHaveMore_) loadMore();
}

void MVTTimeSpaceViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const int row = indexPath.row;
    if (isScanBackGround_ || row < 0 || row >= int(dataArray_->size())) return;
    // Voice playback is assigned to the details page before that page is pushed; viewDidAppear
    // assigns it back to the timeline on return.
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageDetails);
    // The record names the space's owner as its author, as the store read it.
    auto details = std::make_shared<MVTDetailsViewController>();
    details->setMyDict(dataArray_->at(std::size_t(row)));
    details->setModelName("feed");
    details->setModelID(dataArray_->idAt(std::size_t(row)).id);
    details->setSelfIndexStr(std::to_string(row));
    details->view()->setTag(kDetailViewTag);
    details->view()->setAccessibilityHint("feed");
    if (auto* navigation = navigationController()) navigation->pushViewController(details, true);
}

void MVTTimeSpaceViewController::scrollViewDidScroll(ScrollView& scrollView) {
    // The table is not the only scroll view that reports here. The one with the paging tag belongs
    // to the base class and must not move the header.
    if (scrollView.tag() == kPagingViewTag) return ViewViewController::scrollViewDidScroll(scrollView);
    headView_->setOffsetY(scrollView.contentOffset().y);
}

void MVTTimeSpaceViewController::scrollViewWillBeginDragging(ScrollView& scrollView) {
    if (scrollView.tag() == kPagingViewTag) return;
    headView_->scrollViewWillBeginDragging();
}

void MVTTimeSpaceViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (scrollView.tag() == kPagingViewTag) return;
    headView_->scrollViewDidEndDragging();
}

void MVTTimeSpaceViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    if (scrollView.tag() == kPagingViewTag) return;
    // A pull starts its refresh here, once the list has come to rest, and not when the finger
    // lifts. The header remembers that it was pulled far enough, and a header already loading is
    // left alone.
    if (headView_->refresh() && !headView_->isLoading()) {
        refreshTimeline();
    }
}
