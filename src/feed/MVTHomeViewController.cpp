// The home feed's frame: construction, the table of four sections and its rows, the
// relevant-to-me bar, the publishing row, short messages and the notices it answers.

#include "feed/MVTHomeViewController.h"
#include "composer/PostQueue.h"
#include "details/PostStore.h"
#include "details/PostPages.h"

#include "parts/FeedListParts.h"
#include "feed/MVTPersonCell.h"
#include "parts/PostRecord.h"
#include "details/MVTRelevantMeViewController.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "shell/VoicePlayer.h"
#include "shell/AppTabBar.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/InternationalControl.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"

#include "platform/ProximitySensor.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <functional>

using namespace platform;

namespace {

constexpr double kTableChrome = 20 + 49 + 44;  // status bar, tab bar and navigation bar
const Color kRowGrey = Color::white(0.961);

}  // namespace

// The base list is told that its posts live in section 3 of the table. The school circle's
// controller is made here even for an account that hides the circle; only initSquare, called from
// viewDidLoad, depends on that setting.
MVTHomeViewController::MVTHomeViewController()
    : FeedPostList(kPostSection, VoicePlayer::VoicePageHome, PostList::Kind::ClassCircle), squareViewController_(std::make_shared<MVTSquareViewController>()) {}

MVTHomeViewController::~MVTHomeViewController() = default;

void MVTHomeViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    PostQueue::shared().setListener(weakAs<PostQueueListener>());
    StatisticsKit::shared().beginLogPageView("动态");
    // Only the value "n" shows the school circle; an account without the setting counts as hiding
    // it. This local is about the account, while the member squareShown_ says whether the circle's
    // page is the one in front.
    const bool squareShown = MVTAccount::sharedInstance().hideSquare().value_or("") == "n";
    titleColor_ = squareShown ? Color::whiteColor() : Color::black();
    if (Screen::systemVersion() >= 7) setEdgesForExtendedLayout(RectEdgeNone);
    initshowView();

    isSeleted_ = false;
    dynamicSelectStr_ = localized("班级圈");
    initTitleView();
    navigationItem().setTitleView(titleView_);

    // The table takes its row counts from the posts, newDynamicArray_ and advert_, so all three
    // are put in their starting state before initTable. The advert is asked for last, as its reply
    // may add a row to that table.
    startList(PostList::Kind::ClassCircle);
    newDynamicArray_.clear();
    advert_.reset();
    isLoading_ = true;
    initTable();
    getAdvertisementData();

    // With cached posts the feed is readable at once and only newer ones are asked for. With an
    // empty cache there is nothing to show, so the wait animation covers the view while getData
    // brings the first page.
    if (listFirstCachePage()) {
        toGetNewData();
    } else {
        Rect frame = view()->frame();
        view()->setFrame({frame.x(), frame.y(), frame.width(), Screen::mainScreen().bounds().height() - 114});
        MVTPublicMethod::showWaitAnimation(view(), true);
        PostPages::refreshFromNow(userId());
        getData();
    }
    if (squareShown) initSquare();
    // Old registrations are dropped before new ones are made; in the other order the screen would
    // lose the ones it has just made.
    clearHomeNoti();
    observeNotifications();
}

void MVTHomeViewController::clearHomeNoti() { observers_.clear(); }

void MVTHomeViewController::observeNotifications() {
    // The handlers run only while the screen lives.
    observePostStore();
    observe(kShowDidSelectItemNotification, [this](const Notification& n) { showDidSelectItem(n); });
    observe(kToStopHomeAudioPlay, [this](const Notification&) { toStopHomeAudioPlay(); });
    observe(VoicePlayer::kToShowHomeProgress, [this](const Notification& n) { toShowHomeProgress(n); });
}

void MVTHomeViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    auto player = VoicePlayer::shared();
    player->setNowPage(VoicePlayer::VoicePageHome);
    // A selected index other than 0 is taken as the tab being left: its page view is ended and the
    // home's begun, so index 2 ends "应用". With index 0 the home was already the current tab, for
    // example when a screen presented over it closes, and nothing is logged.
    if (auto* tabs = tabBarController(); tabs && tabs->selectedIndex() != 0) {
        const long index = long(tabs->selectedIndex());
        StatisticsKit::shared().endLogPageView(index == 1 ? "消息" : index == 2 ? "应用" : "我");
        StatisticsKit::shared().beginLogPageView("动态");
    }
    resumeVoiceObserver();
    resumeDetailsVoice();
    // The school circle's page lies inside this screen, so its appearing is passed on by hand, and
    // only while that page is in front. viewWillDisappear does the same for its going.
    if (squareShown_ && squareViewController_) squareViewController_->viewWillAppear(animated);
}

void MVTHomeViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    if (squareShown_ && squareViewController_) squareViewController_->viewWillDisappear(animated);
    pauseVoice();
}

// ---- Table

void MVTHomeViewController::initTable() { showList(); }

void MVTHomeViewController::makeListTable() {
    makeTable(*showAttachmentScrollView_, Screen::mainScreen().bounds().height() - kTableChrome, "动态");
}

int MVTHomeViewController::numberOfSectionsInTableView(TableView&) { return 4; }

int MVTHomeViewController::numberOfRowsInSection(TableView&, int section) {
    // Sections 0 to 2 have one row or none. The posts get one row more than there are posts, for
    // load-more: 20 posts make 21 rows, and row 20 is the load-more row. An empty list has no
    // load-more row either. The fields read here must change before rows are inserted or deleted,
    // because the table checks its new counts against them.
    switch (section) {
    case 0: return advert_ ? 1 : 0;
    case 1: return relevantMeShow_;
    case 2: return int(newDynamicArray_.size());
    default:
        // Asking for this count has a side effect: it tells heightKeys_ that a load begins, and
        // heightKeyForRowAtIndexPath takes the posts' keys from there.
        heightKeys_.startLoad();
        return posts_->empty() ? 0 : int(posts_->size()) + 1;
    }
}

double MVTHomeViewController::heightForHeaderInSection(TableView&, int) { return 0; }

std::shared_ptr<TableViewCell> MVTHomeViewController::fixedCell(TableView& tableView, int section) {
    const double W = Screen::mainScreen().bounds().width();
    const char* identifier = section == 0 ? "adCell" : section == 1 ? "reMeCell" : "newDyCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    // Fixed subviews are added only to a new cell; adding them again to a reused one would pile up
    // copies. The relevant-to-me view and the state label belong to the screen instead, and are
    // moved into whichever cell is being filled.
    const bool made = !cell;
    if (made) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
    auto content = cell->contentView();
    if (section != 0) content->setBackgroundColor(kRowGrey);
    if (section == 0) {
        if (made) fillAdvertCell(*content);
    } else if (section == 1) {
        if (made) {
            auto button = Button::buttonWithType(ButtonType::Custom);
            button->setFrame({0, 6, W, 44});
            button->setBackgroundColor(kRowGrey);
            button->setImage(Image::imageNamed("nhw_jian.png"));
            // The insets push the arrow to the right end: of the W x 44 button they leave a width
            // of W - (W - 24) - 17 = 7 and a height of 44 - 34 = 10.
            button->setImageEdgeInsets({17, W - 24, 17, 17});
            auto weak = weakAs<MVTHomeViewController>();
            button->addTarget(ControlEventTouchUpInside, [weak](Control&) {
                if (auto self = weak.lock()) self->toGoRelevantMeView();
            });
            content->addSubview(button);
        }
        // The bar is placed over the button but takes no touches itself, so a tap on the avatars
        // or the count still reaches the button. Its centre at 28 is the middle of the 56-point
        // row and also of the button (6 + 22).
        if (relevantMeView_) {
            relevantMeView_->removeFromSuperview();
            relevantMeView_->setCenter({W / 2 + 4, 28});
            content->addSubview(relevantMeView_);
        }
    } else if (section == 2) {
        if (made) {
            auto& account = MVTAccount::sharedInstance();
            auto avatar = Button::buttonWithType(ButtonType::Custom);
            avatar->setFrame({10, 10, 40, 40});
            avatar->setBackgroundColor(Color::clear());
            avatar->setCornerRadius(20);
            avatar->setClipsToBounds(true);
            avatar->setImage(Image::imageNamed("default_user"));
            avatar->setAccessibilityHint(userId());
            avatar->setAccessibilityValue(account.role().value_or(""));
            avatar->setUserInteractionEnabled(false);
            MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(userId(), "png"),
                                          account.role().value_or(""));
            content->addSubview(avatar);
            auto name = std::make_shared<Label>(Rect(55, 10, W - 60, 20));
            name->setBackgroundColor(Color::clear());
            name->setTextColor(Color::rgb255(54, 101, 53));
            name->setFont(Font::systemFontOfSize(16));
            name->setText(account.name().value_or(""));
            content->addSubview(name);
            // The line ends exactly at the bottom of the 60-point row: 59.4 + 0.6.
            auto line = std::make_shared<View>(Rect(10, 59.4, W - 20, 0.6));
            line->setBackgroundColor(Color::rgb255(217, 222, 216));
            content->addSubview(line);
        }
        // The label is kept by the screen so that addNewUpDynamic and newDynamicDidUpSucOrErr can
        // change its text without reloading the row. It does not exist until this row is first
        // built, hence their null checks.
        if (!stateLa_) {
            stateLa_ = std::make_shared<Label>(Rect(55, 30, W - 60, 20));
            stateLa_->setBackgroundColor(Color::clear());
            stateLa_->setTextColor(Color::white(0.333));
            stateLa_->setFont(Font::boldSystemFontOfSize(14));
        }
        stateLa_->removeFromSuperview();
        // The text is set on each fill from isFailState_, so a row rebuilt during the failure
        // notice still shows the failure.
        stateLa_->setText(isFailState_ ? kPublishFailedText : kPublishingText);
        content->addSubview(stateLa_);
    }
    return cell;
}

std::shared_ptr<TableViewCell> MVTHomeViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                           const IndexPath& indexPath) {
    if (indexPath.section != kPostSection) return fixedCell(tableView, indexPath.section);
    return postCell(indexPath.row, kRowGrey);
}

double MVTHomeViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    switch (indexPath.section) {
    case 0: return adH_;
    case 1: return 56;
    case 2: return 60;
    default:
        // This test must come first: the load-more row has the index posts_->size(), for which
        // there is no post to measure.
        if (indexPath.row >= int(posts_->size())) return 40;
        // The row is as high as the cell built for it says.
        return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
    }
}

std::string MVTHomeViewController::heightKeyForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // The banner's height is part of the key, so a change of adH_ gives the advert row a new key
    // and an old height is not taken for it. With adH_ at 80 the advert row's key is
    // "fixed:0:80.000000" and the load-more row's is "fixed:3:80.000000".
    if (indexPath.section != kPostSection || indexPath.row >= int(posts_->size()))
        return "fixed:" + std::to_string(indexPath.section) + ":" + std::to_string(adH_);
    return heightKeys_.keyFor(posts_->at(size_t(indexPath.row)));
}

// ---- Relevant-to-me bar

void MVTHomeViewController::initTheRelevantMeView() {
    ++relevantMeViewCount_;
    // The bar is built once, before the row is inserted below, because fixedCell only puts it into
    // the row if it exists. The tag 12 lets toChangeRelevantMeView find the text part again and
    // move it.
    if (!relevantMeView_) {
        relevantMeView_ = std::make_shared<View>(Rect(0, 0, 92, 36));
        relevantMeView_->setBackgroundColor(Color::clear());
        relevantMeView_->setUserInteractionEnabled(false);
        auto text = std::make_shared<View>(Rect(0, 0, 92, 36));
        text->setTag(12);
        text->setUserInteractionEnabled(false);
        auto title = std::make_shared<Label>(Rect(0, 8, 56, 20));
        title->setBackgroundColor(Color::clear());
        title->setFont(Font::systemFontOfSize(14));
        title->setTextAlignment(TextAlignment::Right);
        title->setTextColor(Color::rgb255(119, 119, 119));
        title->setText(localized("与我相关"));
        text->addSubview(title);
        relevantMeLa_ = std::make_shared<Label>(Rect(57.5, 7.5, 21, 21));
        relevantMeLa_->setBackgroundColor(Color::clear());
        relevantMeLa_->setFont(Font::systemFontOfSize(14));
        relevantMeLa_->setTextAlignment(TextAlignment::Center);
        relevantMeLa_->setTextColor(Color::red());
        relevantMeLa_->setText("0");
        text->addSubview(relevantMeLa_);
        relevantMeView_->addSubview(text);
    }
    const int count = MVTAccount::sharedInstance().newRelevantMe();
    if (count > 0) {
        if (relevantMeShow_ == 0) {
            // The row count changes before the table is told, as numberOfRowsInSection returns
            // this field.
            relevantMeShow_ = 1;
            if (table_) table_->insertRowsAtIndexPaths({{1, 0}}, TableViewRowAnimation::Bottom);
        }
        if (auto* tabs = dynamic_cast<AppTabBar*>(tabBarController())) {
            const Json& users = tabs->relevantMeUsersArr();
            if (users.is_array() && !users.empty() && users.size() != relevantMeUsers_.size()) {
                relevantMeUsers_.clear();
                for (const auto& user : users) relevantMeUsers_.push_back(textOf(user));
            }
        }
        // The label still holds the previous count here, so the avatars are rebuilt only when the
        // number has changed. The label must be updated after this comparison, and
        // relevantMeUsers_ before it, since the rebuild reads the ids.
        if (integerValue(relevantMeLa_->text()) != count) toChangeRelevantMeView();
        relevantMeLa_->setText(std::to_string(count));
    } else {
        if (relevantMeShow_ == 1) {
            relevantMeShow_ = 0;
            if (table_) table_->deleteRowsAtIndexPaths({{1, 0}}, TableViewRowAnimation::None);
        }
        // Users and label go back to empty and "0", so the next positive count differs from the
        // label and draws the bar afresh.
        relevantMeUsers_.clear();
        relevantMeLa_->setText("0");
    }
}

void MVTHomeViewController::toChangeRelevantMeView() {
    // The tag 100 marks the rings and avatars of the last build; the text part with its tag 12
    // stays. relevantMeView_ must exist, which initTheRelevantMeView sees to before it calls this.
    relevantMeView_->removeSubviewsWhere([&](const View& view) { return view.tag() == 100; });
    const double W = Screen::mainScreen().bounds().width();
    // At most three people are drawn, and the bar widens by 30 for each. Five users give k = 3: a
    // bar 186 wide, rings at x = 2, 32 and 62, and the text from 94 to 186. Without users the bar
    // is 96 wide and holds the text alone.
    const int k = int(std::min<std::size_t>(relevantMeUsers_.size(), 3));
    relevantMeView_->setFrame({0, 0, 30.0 * k + 96, 36});
    // Setting the frame moves the bar to the origin, so it has to be centred again afterwards.
    relevantMeView_->setCenter({W / 2 + 4, 28});
    if (auto text = relevantMeView_->viewWithTag(12)) text->setFrame({30.0 * k + 4, 0, 92, 36});
    for (int i = 0; i < k; ++i) {
        const double x = 2 + 30.0 * i;
        auto ring = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
        ring->setFrame({x, 2, 32, 32});
        ring->setCornerRadius(16);
        ring->setClipsToBounds(true);
        ring->setTag(100);
        relevantMeView_->addSubview(ring);
        auto avatar = Button::buttonWithType(ButtonType::Custom);
        avatar->setFrame({x + 2, 4, 30, 30});
        avatar->setCornerRadius(14);
        avatar->setClipsToBounds(true);
        avatar->setBackgroundColor(Color::rgb255(242, 242, 242));
        avatar->setImage(Image::imageNamed("default_user"));
        const std::string& id = relevantMeUsers_[size_t(i)];
        avatar->setAccessibilityHint(id);
        avatar->setAccessibilityValue("student");
        avatar->setUserInteractionEnabled(false);
        avatar->setTag(100);
        MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(id, "png"), "student");
        relevantMeView_->addSubview(avatar);
    }
}

void MVTHomeViewController::toGoRelevantMeView() {
    presentViewController(myNavigationController::withRoot(std::make_shared<MVTRelevantMeViewController>()), true);
}

// ---- Publishing row

void MVTHomeViewController::addNewUpDynamic() {
    ++addNewUpDynamicCount_;
    // The failure state is cleared even if the row is already there, so that a row left from an
    // earlier post reads as publishing again.
    isFailState_ = false;
    if (stateLa_) stateLa_->setText(kPublishingText);
    // One row serves however many posts are being sent; a second insert would not match the count.
    // The "1" is only a marker, as the array's size is what the table reads.
    if (!newDynamicArray_.empty()) return;
    newDynamicArray_ = {"1"};
    if (table_) table_->insertRowsAtIndexPaths({{2, 0}}, TableViewRowAnimation::Bottom);
}

bool MVTHomeViewController::inShownTabBar() {
    auto* tabs = tabBarController();
    // False without a tab bar, and also in a tab bar other than the shown one, so a home screen
    // that has been replaced ignores the queue's reports on sending.
    return tabs && AppTabBar::shown().get() == tabs;
}

void MVTHomeViewController::postSendWillStart() {
    if (inShownTabBar()) addNewUpDynamic();
}

void MVTHomeViewController::postSendDidEnd(bool sent, bool queueEmpty) {
    if (inShownTabBar()) newDynamicDidUpSucOrErr(sent, queueEmpty);
}

void MVTHomeViewController::moodPublished() { toGetNewData(); }

void MVTHomeViewController::newDynamicDidUpSucOrErr(bool succeeded, bool queueEmpty) {
    upDynamicResults_.push_back(succeeded);
    auto weak = weakAs<MVTHomeViewController>();
    if (succeeded) {
        // Only the last post of a queue brings a refresh. Three posts sent in a row report an
        // empty queue once, with the third, and the feed is fetched once. The row goes at once in
        // each case, and the next postSendWillStart brings it back.
        if (queueEmpty) {
            RunLoop::main().performAfter(1.0, [weak] {
                if (auto self = weak.lock()) self->newFeedReloadData();
            });
        }
        removeNewUpDynamic();
        return;
    }
    isFailState_ = true;
    if (stateLa_) stateLa_->setText(kPublishFailedText);
    // The row stays for a moment so that the failure text can be read. The screen is held weakly,
    // so the delayed call does nothing once the home is gone.
    RunLoop::main().performAfter(0.4, [weak] {
        if (auto self = weak.lock()) self->removeNewUpDynamic();
    });
}

void MVTHomeViewController::removeNewUpDynamic() {
    isFailState_ = false;
    // Without a row there is nothing to delete, so repeated calls are harmless; deleting a row the
    // table does not have would break its count.
    if (newDynamicArray_.empty()) return;
    newDynamicArray_.clear();
    if (table_) table_->deleteRowsAtIndexPaths({{2, 0}}, TableViewRowAnimation::Top);
}

// ---- Messages and notices

void MVTHomeViewController::showTurnSuccessWith(const std::string& text) {
    // The message is placed by the table's lower edge, or by the view's height while there is no
    // table yet.
    feedlist::showTurnToast(showTurnLa_, *view(), table_ ? table_->frame().maxY() : view()->bounds().height(), text);
}

void MVTHomeViewController::synchronousDeleteFormHome() {
    // The store has taken the post out of this list and out of the user's cache.
    if (table_) table_->reloadData();
}

void MVTHomeViewController::toShowHomeProgress(const Notification& notification) {
    showVoiceProgress(notification);
}

bool MVTHomeViewController::listFirstCachePage() {
    // The cached posts are put straight into the list the table reads, so the table is shown after
    // that. On false viewDidLoad turns to the service instead.
    if (!PostPages::listCachedPage(*posts_)) return false;
    initTable();
    return true;
}

std::shared_ptr<AttachmentDownloadOverlay> MVTHomeViewController::downloadOverlay() {
    if (!downLoadBgView_) {
        // Files of the feed are only files: an "amr" attachment opens like any other.
        AttachmentDownloadOverlay::Options options;
        options.amrIsVoice = false;
        options.voiceAction = AttachmentDownloadOverlay::VoiceAction::AsFile;
        options.overlayFillsHostView = true;
        // Made on first use and then kept. The overlay gets this screen only as weak references,
        // since the screen owns the overlay and strong ones would keep both alive.
        downLoadBgView_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), options, {},
                                                          weakAs<AlertViewDelegate>());
    }
    return downLoadBgView_;
}
