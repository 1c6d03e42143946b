/*
 * Runs the lesson detail screen: a video on top, and below it three tabs for description, comments
 * and related lessons. A lesson handed over by a list is shown in viewDidAppear, while one opened
 * by its id is first loaded in viewWillAppear; both paths meet in showLessonSteps, which brings up
 * the player or, for a link lesson, a web page, and then the tabs. The record in movieDic_ drives
 * title, video and tabs, so it has to be set before any of them is built. Choosing a related
 * lesson swaps that record and restarts the video within the same screen.
 */
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "microlessons/LessonStore.h"
#include "core/Routes.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "shell/AppOrientation.h"
#include "store/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/MVTInterface.h"
#include "shell/myTableView.h"

#include "platform/DeviceOrientation.h"
#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"

#include <cstdio>

using namespace platform;

namespace {

Size lessonScreenSize() { return Screen::mainScreen().bounds().size; }

const Color kTabGrey = Color::rgb255(180, 180, 180);
const Color kTabGreen = Color::rgb255(55, 153, 28);
const Color kInfoGrey = Color::rgb255(60, 60, 60);

// A text, or `empty` where it is none.
std::string shownOr(const std::string& text, const std::string& empty) { return text.empty() ? empty : text; }

}  // namespace

MVTLessionMovieDetailViewController::~MVTLessionMovieDetailViewController() = default;

std::string MVTLessionMovieDetailViewController::text(const char* key) const { return localized(key); }

// Builds the address the player streams from. An id that pathSegment does not accept gives an
// empty address; the token is made from the id as it came, not from the segment.
std::string MVTLessionMovieDetailViewController::streamUrl(const std::string& resourceId) {
    const auto id = pathSegment(resourceId);
    if (!id) return "";
    return routes::lessonPlay.url({}) + "?id=" + *id + "&token=" + shell::getTokenWith(resourceId);
}

std::string MVTLessionMovieDetailViewController::thumbnailUrl(const std::string& resourceId) {
    const auto id = pathSegment(resourceId);
    if (!id) return "";
    return routes::resourceThumbnail.urlOfSegments({*id}) + "?size=m&token=" + shell::getTokenWith(resourceId);
}

// Wraps the address in a small page whose frame is 10 points narrower than the screen: a width of
// 320 is written as "310.000000px".
std::string MVTLessionMovieDetailViewController::iframeHtml(const std::string& address, double width) {
    char number[64];
    std::snprintf(number, sizeof number, "%f", width - 10);
    return "<iframe src='" + address +
           "' allowtransparency='true' scrolling='no' border='0' frameborder='0' style='width:" + number +
           "px;height:200px;'></iframe>";
}

// Opens a lesson whose record is already in hand; a list outside a navigation controller opens
// nothing. Everything is set before the push, because viewDidLoad already reads the record and the
// module type. An empty module type leaves the screen's own default in place.
void MVTLessionMovieDetailViewController::openFromList(ViewController& list, const Lesson& movieDic,
                                                       const std::vector<Lesson>& aboutArray, const std::string& moduleType) {
    auto* navigation = list.navigationController();
    if (!navigation) return;
    auto detail = std::make_shared<MVTLessionMovieDetailViewController>();
    detail->setMovieDic(movieDic);
    detail->setAboutArray(aboutArray);
    if (!moduleType.empty()) detail->setModuleType(moduleType);
    navigation->pushViewController(detail, true);
}

// Opens a lesson of which only the id is known. The flag makes viewWillAppear fetch the record and
// keeps viewDidAppear from showing a lesson that is not there yet.
void MVTLessionMovieDetailViewController::openById(NavigationController& navigation, const std::string& movieId) {
    auto detail = std::make_shared<MVTLessionMovieDetailViewController>();
    detail->setMovieId(movieId);
    detail->setIsNewShow(true);
    navigation.pushViewController(detail, true);
}

// Decides which comments are asked for, where comments are sent and deleted, and whether related
// lessons are loaded from the service.
bool MVTLessionMovieDetailViewController::isOpenLesson() const { return moduleType_ == "global_micro"; }

void MVTLessionMovieDetailViewController::setTitleFromRecord() {
    setTitle(movieDic_.fileName);
}

void MVTLessionMovieDetailViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    setTitleFromRecord();
    pointArray_.clear();
    // The closures below hold the screen weakly: the screen owns the buttons and tokens that keep
    // them, so a strong hold would keep it alive after it is left.
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    lessonsToken_ = LessonStore::shared().observe([weak](const LessonChange& change) {
        if (auto self = weak.lock()) self->lessonChanged(change);
    });
    auto& centre = NotificationCenter::defaultCenter();
    orientationToken_ = centre.addObserver(Device::kOrientationDidChangeNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->movieChange();
    });
    const double W = lessonScreenSize().width;
    // Made here although it is seen only in the comment list, because initPointTableView takes the
    // height of the list's header from it.
    commentBut_ = std::make_shared<Button>(Rect{10, 5, W - 20, 35});
    commentBut_->setImage(Image::imageNamed("todiscuss.png"));
    commentBut_->setBackgroundColor(Color::clear());
    // The button is only a picture (a pencil in an empty field): its name is for those who
    // cannot see it, and for scripts.
    commentBut_->setAccessibilityLabel(localized("写评论"));
    commentBut_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->showCommentMessageTextView();
    });
    // The field is named by a pointer to the member rather than handed over as an object, since
    // showCommentMessageTextView makes a new field each time the bar opens.
    keyboardFollower_.follow(weak, &MVTLessionMovieDetailViewController::messageTextView_,
                             &MVTLessionMovieDetailViewController::sitCommentBarOn);
    movieChanged_ = false;
    // Zero stands for no comments asked for yet, so the first visit to the comment tab of a lesson
    // with another number loads them.
    micResourceId_ = 0;
    // Only open lessons ask for their related ones; the others work with the list they were given.
    if (isOpenLesson()) getCourseData();
}

void MVTLessionMovieDetailViewController::viewWillAppear(bool animated) {
    HomeworkScreen::viewWillAppear(animated);
    if (isNewShow_) getDetailInfoOFMicro();
}

// For a lesson opened by id this step is left to the reply in getDetailInfoOFMicro, as there may
// be no record at this point.
void MVTLessionMovieDetailViewController::viewDidAppear(bool animated) {
    HomeworkScreen::viewDidAppear(animated);
    if (!isNewShow_) showLessonSteps();
}

// Runs on each appearance of a handed-over lesson, so also after the full-screen player is
// dismissed. Clearing isShow_ lets the next turn to landscape present the player again, and the
// status bar is asked for anew.
void MVTLessionMovieDetailViewController::showLessonSteps() {
    isShow_ = false;
    setStatusBarState(false);
    setNeedsStatusBarAppearanceUpdate();
    if (movieDic_.link) {
        // The flag was set when the page's video went full screen, so this appearance is the
        // return from it. Skipping showInternetMovie once keeps the page from reloading and the
        // view from being counted twice.
        if (isAppearWhenMovieDone_)
            isAppearWhenMovieDone_ = false;
        else
            showInternetMovie();
    } else {
        initShowView();
    }
    initDetailView();
}

// The player is stopped before the screen is popped, and the keyboard is no longer followed, so
// neither goes on working for a screen that is leaving.
void MVTLessionMovieDetailViewController::goback() {
    if (show_) {
        show_->stop();
        show_->stopWhenBack();
    }
    keyboardFollower_.stop();
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// Loads the record for movieId_ and then goes the same way as a handed-over lesson. It is called
// on every appearance of a lesson opened by id.
void MVTLessionMovieDetailViewController::getDetailInfoOFMicro() {
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    const LessonSent sent = LessonStore::shared().loadLesson(movieId_, [weak](const LessonRead<std::optional<Lesson>>& read) {
        auto self = weak.lock();
        if (!self) return;
        self->showWaitingOverlay(false);
        if (!read.current) return;
        if (read.failed) {
            // The comment list exists only if its tab has been opened; without this check a failed
            // read would put an empty list over the description.
            if (self->pointTableView_) self->initPointTableView();
            return;
        }
        // A reply that is no record shows nothing: there is no lesson to play.
        if (!read.value) return;
        // The record goes in first, because the title and showLessonSteps both read it.
        self->movieDic_ = *read.value;
        self->setTitleFromRecord();
        self->showLessonSteps();
    });
    if (sent == LessonSent::NoAddress) {
        // A lesson without a usable id has no record to read: as when the read fails.
        if (pointTableView_) initPointTableView();
    } else if (sent == LessonSent::Offline) {
        shell::showNetworkMessage(0);
    } else {
        showWaitingOverlay(true);
    }
}

// Fetches the related lessons of an open lesson, which may bring a description with them. When
// there is no usable id or no record comes back, the handed-over list stays.
void MVTLessionMovieDetailViewController::getCourseData() {
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    const LessonSent sent =
        LessonStore::shared().loadRelated(movieDic_.id, [weak](const LessonRead<std::optional<RelatedLessons>>& read) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            // Only a record replaces the handed-over lessons.
            if (!read.current || !read.value) return;
            self->aboutArray_ = read.value->lessons;
            if (read.value->description) {
                // The description is written into its view only when that view is built, so the
                // tabs are thrown away to show the new text. They are rebuilt at once if the
                // screen is in a window, and otherwise by showLessonSteps when it appears.
                self->movieDic_ = self->movieDic_.withDescription(*read.value->description);
                if (self->movieDetailView_) self->movieDetailView_->removeFromSuperview();
                self->movieDetailView_.reset();
                self->descriptionView_.reset();
                if (self->isViewLoaded() && self->view()->window()) self->initDetailView();
            }
        });
    if (sent == LessonSent::Offline)
        shell::showNetworkMessage(0);
    else if (sent == LessonSent::Sent)
        showWaitingOverlay(true);
}

// Makes the player and starts the video on the first call only. Later calls, as after landscape,
// just restore the frame and put the view back, so the video is not started over and no second
// view is counted.
void MVTLessionMovieDetailViewController::initShowView() {
    const double W = lessonScreenSize().width;
    if (show_) {
        show_->view()->setFrame({0, 0, W, kTopHeight});
    } else {
        show_ = MVTCustomMoviePlayerViewController::make();
        show_->view()->setFrame({0, 0, W, kTopHeight});
        show_->setMovieSourceId(movieDic_.resourceId);
        // The address must be set before showMp4video, whose readyPlayer makes the movie player
        // for it.
        show_->setMovieURL(streamUrl(movieDic_.resourceId));
        showMp4video();
    }
    view()->addSubview(show_->view());
}

void MVTLessionMovieDetailViewController::showMp4video() {
    toSendViewCount();
    show_->readyPlayer();
}

void MVTLessionMovieDetailViewController::toSendViewCount() {
    // The view changes nothing shown: only a view that could not go for want of a network is
    // told (a lesson no request can be made for is not).
    LessonStore::shared().viewed(movieDic_.id, moduleType_, [](const StoreOutcome& outcome) {
        if (outcome.current && outcome.notSent() && outcome.why == StoreOutcome::Why::NoNetwork)
            store_action::tellNotDone(outcome);
    });
}

// Runs for every page shown, so the earlier tokens are let go before new ones are taken; that way
// one entering or leaving is not handled several times.
void MVTLessionMovieDetailViewController::observePageVideo() {
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    auto& centre = NotificationCenter::defaultCenter();
    enterToken_.reset();
    exitToken_.reset();
    enterToken_ = centre.addObserver(kPageVideoEnteredFullscreen, [weak](const Notification&) {
        if (auto self = weak.lock()) self->hengpingchuli();
    });
    exitToken_ = centre.addObserver(kPageVideoWillExitFullscreen, [weak](const Notification&) {
        if (auto self = weak.lock()) self->shupingchuli();
    });
}

// Plays a link lesson in a web view that is made once and reused for later link lessons. It is
// added to the screen each time, because showMovie takes it off when a lesson with a stream
// follows.
void MVTLessionMovieDetailViewController::showInternetMovie() {
    toSendViewCount();
    observePageVideo();
    const double W = lessonScreenSize().width;
    if (!registerWeb_) {
        registerWeb_ = std::make_shared<WebView>(Rect{0, 0, W, kTopHeight});
        registerWeb_->setBackgroundColor(Color::black());
        registerWeb_->setScalesPageToFit(false);
        registerWeb_->scrollView()->setBounces(false);
        registerWeb_->setDelegate(weakAs<MVTLessionMovieDetailViewController>().lock());
    }
    view()->addSubview(registerWeb_);
    registerWeb_->loadHTMLString(iframeHtml(movieDic_.filepath, W), "");
    registerWeb_->addJavascriptInterfaces(std::make_shared<MVTInterface>(), "serverinfo");
}

// The page's video has gone full screen: the next appearance of this screen is marked as the
// return from it, for showLessonSteps to use up. shupingchuli sets the orientation flag back on
// the way out.
void MVTLessionMovieDetailViewController::hengpingchuli() {
    isAppearWhenMovieDone_ = true;
    if (auto orientation = AppOrientation::shared()) orientation->setIsFull(false);
}

void MVTLessionMovieDetailViewController::shupingchuli() {
    if (auto orientation = AppOrientation::shared()) orientation->setIsFull(true);
}

void MVTLessionMovieDetailViewController::webViewDidStartLoad(WebView&) { showHUDWithBool(true); }

void MVTLessionMovieDetailViewController::webViewDidFinishLoad(WebView&) { showHUDWithBool(false); }

// A failed load does not reach webViewDidFinishLoad, so the waiting sign raised at the start has
// to be taken down here as well.
void MVTLessionMovieDetailViewController::webViewDidFailLoadWithError(WebView&, const HttpError&) {
    showHUDWithBool(false);
    alert(text("加载失败"), "", kPageFailedAlertTag, text("知道了"));
}

// Gives null before the tabs are built and for a tag that is not a button's, so callers must
// check.
std::shared_ptr<Button> MVTLessionMovieDetailViewController::tabButton(int tag) const {
    if (!movieDetailView_) return nullptr;
    return std::dynamic_pointer_cast<Button>(movieDetailView_->viewWithTag(tag));
}

// Builds the tab row and the description once; later calls only put the same area back on the
// screen. getCourseData clears movieDetailView_ to force a new build.
void MVTLessionMovieDetailViewController::initDetailView() {
    if (!movieDetailView_) {
        const double W = lessonScreenSize().width;
        movieDetailView_ = std::make_shared<View>(Rect{0, kTopHeight, W, view()->bounds().height() - kTopHeight});
        movieDetailView_->setBackgroundColor(Color::clear());
        const double w = movieDetailView_->bounds().width();
        const struct {
            double x;
            const char* title;
            // Each tab takes a third of the width: at 320 points they start at 0, 106.7 and 213.3.
            // They are 39 points high, the dividing line takes the next one, and the tab contents
            // begin at 40.
            int tag;
        } tabs[] = {{0, "详情", kDescriptionTab}, {w / 3, "评论", kCommentTab}, {2 * w / 3, "相关", kAboutTab}};
        auto weak = weakAs<MVTLessionMovieDetailViewController>();
        for (const auto& tab : tabs) {
            auto button = std::make_shared<Button>(Rect{tab.x, 0, w / 3, 39});
            button->setBackgroundColor(Color::clear());
            button->setTitle(text(tab.title));
            button->setTitleColor(tab.tag == kDescriptionTab ? kTabGreen : kTabGrey);
            // The tab on show takes no touches, so its contents are not rebuilt by a second tap;
            // ChangeDetailViewShow keeps this up for all three.
            button->setUserInteractionEnabled(tab.tag != kDescriptionTab);
            button->setTag(tab.tag);
            const int tag = tab.tag;
            button->addTarget(ControlEventTouchUpInside, [weak, tag](Control&) {
                if (auto self = weak.lock()) self->ChangeDetailViewShow(tag);
            });
            movieDetailView_->addSubview(button);
        }
        // One label serves both the empty comment list and the empty related tab, so each tab
        // change takes it off before it is placed again.
        movieInfoLabel_ = std::make_shared<Label>(Rect{0, 40, W, 100});
        movieInfoLabel_->setBackgroundColor(Color::clear());
        movieInfoLabel_->setTextAlignment(TextAlignment::Center);
        initDescriptionView();
        movieDetailView_->addSubview(std::make_shared<ImageView>(Image::imageNamed("line_10")));
        movieDetailView_->subviews().back()->setFrame({0, 39, W, 1});
    }
    view()->addSubview(movieDetailView_);
}

// Closes the input bar, marks the chosen tab and swaps the contents. The other tabs' views are
// only taken off the screen, not dropped, so they come back without being built again.
void MVTLessionMovieDetailViewController::ChangeDetailViewShow(int tag) {
    hideKeyboard();
    if (messageTextView_) messageTextView_->resignFirstResponder();
    for (int each : {kDescriptionTab, kCommentTab, kAboutTab}) {
        auto button = tabButton(each);
        if (!button) continue;
        button->setTitleColor(each == tag ? kTabGreen : kTabGrey);
        button->setUserInteractionEnabled(each != tag);
    }
    auto leave = [](const std::shared_ptr<View>& view) {
        if (view) view->removeFromSuperview();
    };
    if (tag == kDescriptionTab) {
        leave(pointTableView_);
        leave(aboutView_);
        leave(movieInfoLabel_);
        // After a related lesson was chosen, the kept description still shows the earlier lesson's
        // uploader and text, so it is dropped and built from the present record.
        if (movieChanged_) {
            leave(descriptionView_);
            descriptionView_.reset();
        }
        initDescriptionView();
    } else if (tag == kCommentTab) {
        leave(descriptionView_);
        leave(aboutView_);
        leave(movieInfoLabel_);
        // Equal numbers mean the comments of this very lesson were already asked for, and the list
        // in hand is shown. After a switch to another lesson they differ, and the comments are
        // loaded.
        if (micResourceId_ == movieDic_.resourceNumber()) {
            initPointTableView();
            if (pointArray_.empty()) {
                movieInfoLabel_->setText(text("暂无评论"));
                pointTableView_->addSubview(movieInfoLabel_);
            }
        } else {
            initPointArray();
        }
    } else if (tag == kAboutTab) {
        leave(descriptionView_);
        leave(pointTableView_);
        leave(movieInfoLabel_);
        initAboutView();
    }
}

// An empty text is shown as "未知", so a lesson without an uploader's name still has something
// beside the title.
std::shared_ptr<Label> MVTLessionMovieDetailViewController::newLabelForInfo(const std::string& shown, const Rect& rect,
                                                                            const Color& colour) const {
    auto label = std::make_shared<Label>(rect);
    label->setText(shownOr(shown, text("未知")));
    label->setNumberOfLines(0);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(16));
    label->setTextColor(colour);
    return label;
}

void MVTLessionMovieDetailViewController::initDescriptionView() {
    if (!descriptionView_) {
        const double W = lessonScreenSize().width;
        descriptionView_ = std::make_shared<View>(Rect{0, 40, W, movieDetailView_->bounds().height() - 40});
        descriptionView_->setBackgroundColor(Color::clear());
        const std::string uploaderTitle = text("上传者") + ":";
        const double titleWidth = TextMeasure::sizeWithFont(uploaderTitle, Font::systemFontOfSize(16)).width;
        descriptionView_->addSubview(newLabelForInfo(uploaderTitle, {14, 20, titleWidth, 20}, kInfoGrey));
        // The name starts 5 points after the measured title, so the two stay apart whatever length
        // the title has in the chosen language.
        descriptionView_->addSubview(
            newLabelForInfo(movieDic_.author, {14 + titleWidth + 5, 20, 150, 20}, kTabGreen));
        // The text box is 220 points high when the screen's view is taller than 500, and 130
        // otherwise; longer descriptions scroll inside it.
        const double height = view()->bounds().height() > 500 ? 220 : 130;
        auto description = std::make_shared<TextView>(Rect{10, 40, W - 20, height});
        description->setFont(Font::systemFontOfSize(18));
        description->setTextColor(kInfoGrey);
        description->setBackgroundColor(Color::clear());
        description->setEditable(false);
        description->setText(shownOr(movieDic_.description, text("暂无描述")));
        descriptionView_->addSubview(description);
    }
    movieDetailView_->addSubview(descriptionView_);
}

void MVTLessionMovieDetailViewController::initAboutView() {
    // A lesson the course notices open by its id is a school lesson whose course list was
    // not handed over: it has nothing related to offer, and says so.
    const bool schoolLesson = moduleType_ == "micro" || isNewShow_;
    if ((schoolLesson && aboutArray_.size() < 2) || (isOpenLesson() && aboutArray_.empty())) {
        movieInfoLabel_->setText(text("暂无相关视频"));
        movieDetailView_->addSubview(movieInfoLabel_);
        return;
    }
    const double W = lessonScreenSize().width;
    if (!aboutView_) {
        aboutView_ = std::make_shared<View>(Rect{0, 40, W, 160});
        aboutView_->setBackgroundColor(Color::clear());
    }
    // The strip is rebuilt on each call, since choosing a lesson changes which ones it offers; the
    // old one is found by its tag and removed, or the two would lie on top of each other.
    if (auto old = aboutView_->viewWithTag(kStripTag)) old->removeFromSuperview();
    auto strip = std::make_shared<ScrollView>(Rect{0, 0, W, 160});
    strip->setBackgroundColor(Color::clear());
    strip->setCornerRadius(2);
    strip->setBorderWidth(1);
    strip->setBorderColor(Color::clear());
    strip->setClipsToBounds(true);
    strip->setTag(kStripTag);
    // The lesson now playing is taken out, so the strip offers only others. This has to come
    // before the pictures are made, because their positions are used as indexes into aboutArray_.
    for (std::size_t i = 0; i < aboutArray_.size(); ++i)
        if (aboutArray_[i].raw == movieDic_.raw) {
            aboutArray_.erase(aboutArray_.begin() + std::ptrdiff_t(i));
            break;
        }
    auto weak = weakAs<MVTLessionMovieDetailViewController>();
    const auto placeholder = Image::imageNamed("microholder");
    for (std::size_t i = 0; i < aboutArray_.size(); ++i) {
        // Pictures are 158 points wide with a gap of 10, so the third one (i = 2) starts at 346.
        const double x = 10 + 168.0 * double(i);
        const Lesson& lesson = aboutArray_[i];
        auto thumbnail = std::make_shared<ImageView>(Rect{x, 10, 158, 99});
        thumbnail->setTag(int(i));
        thumbnail->setUserInteractionEnabled(true);
        ImageLoader::setImageWithURL(thumbnail, thumbnailUrl(lesson.resourceId), placeholder);
        auto button = std::make_shared<Button>(Rect{0, 0, 158, 99});
        button->setTag(int(i));
        // The button carries the position, not the lesson; showMovie looks it up in aboutArray_
        // and ignores one that is out of range.
        const int index = int(i);
        button->addTarget(ControlEventTouchUpInside, [weak, index](Control&) {
            if (auto self = weak.lock()) self->showMovie(index);
        });
        thumbnail->addSubview(button);
        strip->addSubview(thumbnail);
        auto caption = std::make_shared<Label>(Rect{x, 110, 158, 40});
        caption->setFont(Font::systemFontOfSize(14));
        caption->setTextAlignment(TextAlignment::Left);
        caption->setNumberOfLines(0);
        caption->setTextColor(kInfoGrey);
        caption->setBackgroundColor(Color::clear());
        caption->setText(lesson.fileName);
        strip->addSubview(caption);
    }
    // Leaves a little room after the last picture: three lessons give 512 points, while the third
    // picture ends at 504.
    strip->setContentSize({169.0 * double(aboutArray_.size()) + 5, 160});
    aboutView_->addSubview(strip);
    movieDetailView_->addSubview(aboutView_);
}

// Switches the screen to a related lesson: the records are exchanged first, then the strip and
// title are renewed, and last the video is started in the player or the web page.
void MVTLessionMovieDetailViewController::showMovie(int index) {
    if (index < 0 || std::size_t(index) >= aboutArray_.size()) return;
    // A copy, not a reference: adding to aboutArray_ may move its elements, and initAboutView
    // erases the chosen one.
    const Lesson chosen = aboutArray_[std::size_t(index)];
    // Must be worked out while movieDic_ is still the old lesson; the description tab uses it to
    // tell whether its view is outdated.
    movieChanged_ = movieDic_.resourceNumber() != chosen.resourceNumber();
    bool held = false;
    for (const auto& lesson : aboutArray_) held = held || lesson.raw == movieDic_.raw;
    // The lesson being left returns to the list so that it can be chosen again. With A playing and
    // B, C listed, choosing B gives B, C, A, and initAboutView then takes B out, leaving C, A.
    if (!held) aboutArray_.push_back(movieDic_);
    movieDic_ = chosen;
    initAboutView();
    setTitleFromRecord();
    const double W = lessonScreenSize().width;
    if (movieDic_.link) {
        // The player is stopped and taken off but kept, ready for a later lesson that has a
        // stream.
        if (show_) {
            show_->stop();
            show_->view()->removeFromSuperview();
        }
        showInternetMovie();
        return;
    }
    // Coming from a link lesson, the page is blanked and taken off before the player is brought up
    // in the same place.
    if (registerWeb_) {
        registerWeb_->loadHTMLString("", "");
        registerWeb_->removeFromSuperview();
    }
    if (show_) {
        show_->stop();
    } else {
        show_ = MVTCustomMoviePlayerViewController::make();
        show_->view()->setFrame({0, 0, W, kTopHeight});
    }
    view()->addSubview(show_->view());
    show_->setMovieSourceId(movieDic_.resourceId);
    show_->setMovieURL(streamUrl(movieDic_.resourceId));
    showMp4video();
    // The player was added last and would lie above the tabs; at the back it cannot cover them.
    view()->sendSubviewToBack(show_->view());
}

// Follows the handset's turns, but only once a player exists, since a page's video reports full
// screen through its own notifications.
void MVTLessionMovieDetailViewController::movieChange() {
    if (!show_) return;
    // A link lesson on show keeps the page: the stopped player of an earlier lesson is not
    // brought up over it.
    if (movieDic_.link) return;
    const auto orientation = Device::current().orientation();
    if (orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight) {
        // The player is presented once per stay in landscape, so a turn from one landscape side to
        // the other only rotates it. showLessonSteps clears the flag when this screen is back.
        if (!isShow_) {
            isShow_ = true;
            hideKeyboard();
            // The view leaves this screen before its controller is presented, since it cannot be
            // embedded here and presented at the same time; initShowView puts it back afterwards.
            show_->view()->removeFromSuperview();
            presentViewController(show_, false);
        }
    }
    // Called for every orientation, portrait included, because the player itself sets its frame
    // and ends the presentation.
    show_->movieChangeOrientation();
}

// This screen is the delegate of each alert made here, so the tag is what
// alertViewClickedButtonAtIndex has to go by. It is set before the alert is shown.
void MVTLessionMovieDetailViewController::alert(const std::string& title, const std::string& message, int tag,
                                                const std::string& cancel, const std::vector<std::string>& others) {
    lastAlert_ = AlertView::make(title, message, weakAs<AlertViewDelegate>(), cancel, others);
    lastAlert_->setTag(tag);
    lastAlert_->show();
}
