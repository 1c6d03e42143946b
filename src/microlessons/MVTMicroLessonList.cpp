/*
 * Shows the school's lessons as a table with one section per course, and swaps in the page of open
 * lessons when the other title segment is tapped. Which segment is on is not stored: it is read
 * from whether the table is in the view, and the filter picker and its answer both go by that. A
 * tapped lesson passes a check of the network, which opens it, refuses it or asks first; the
 * question's answer comes back through the alert delegate and uses the lesson kept meanwhile. For
 * teachers an upload button leads to the upload status or through the video picker to the form.
 */
#include "microlessons/MVTMicroLessonList.h"

#include "account/MVTInterClassViewController.h"
#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "microlessons/MVTUploadForm.h"
#include "microlessons/MVTUploadStatus.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "microlessons/LessonUploadStore.h"
#include "microlessons/LessonReads.h"
#include "shell/myTableView.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <filesystem>

using namespace platform;

namespace {

// One opener serves the whole program. It is empty until setDetailOpener fills it, and while it is
// empty openDetail pushes the detail screen itself.
MVTMicroLessonViewController::DetailOpener& detailOpener() {
    static MVTMicroLessonViewController::DetailOpener opener;
    return opener;
}

// The height a course name needs in 16-point text across the screen less 20, at most 200.
double courseNameTextHeight(const std::string& name) {
    // The same width as the header's label in viewForHeaderInSection; if the two differed, the
    // name would wrap differently from what was measured.
    const double width = Screen::mainScreen().bounds().width() - 20;
    return std::min(200.0, TextMeasure::sizeWithFont(name, Font::systemFontOfSize(16), Size(width, 200), LineBreakMode::CharWrap).height);
}

}  // namespace

void MVTMicroLessonViewController::setDetailOpener(DetailOpener opener) { detailOpener() = std::move(opener); }

// Builds the screen from the top down and asks for the lessons last, when the page number and the
// table are in place. The open page is made here too, before the title buttons that use it, but
// its view is added when its segment is first tapped.
void MVTMicroLessonViewController::viewDidLoad() {
    MVTMicroListScreen::viewDidLoad();
    currentPage_ = 1;
    openMicro_ = std::make_shared<MVTOpenMicroViewController>();
    openMicro_->setDelegate(weakAs<openMicroDelegate>());
    initTitleView();
    StatisticsKit::shared().beginLogPageView(microlists::kPageName);
    auto weak = weakAs<MVTMicroLessonViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    setRightTextButton(localized("筛选"), [weak] {
        if (auto self = weak.lock()) self->toSelect();
    });
    initSearchView(*view(), "请输入课程名");
    const double height = Screen::mainScreen().bounds().height();
    const bool teacher = homework::currentRole() == "teacher";
    if (teacher) initUpButton();
    // The upload button takes the points from 40 to 80, so a teacher's table starts 40 lower and
    // is 40 shorter. On a screen 568 high it is 80 + 420 for a teacher and 40 + 460 otherwise,
    // both ending at 500.
    initmytableview({0, teacher ? 80.0 : 40.0, view()->bounds().width(), height - (teacher ? 148 : 108)});
    getCourseData();
}

void MVTMicroLessonViewController::initTitleView() {
    titleView_ = std::make_shared<ImageView>(Rect(0, 0, 160, 30));
    titleView_->setImage(Image::imageNamed("title_tailored"));
    // The segment buttons are subviews of this image view, so it has to let touches through to
    // them.
    titleView_->setUserInteractionEnabled(true);
    auto weak = weakAs<MVTMicroLessonViewController>();
    // The helper borrows the local variables by reference because it runs just below. The tap
    // handler inside it outlives this method and therefore copies the tag and the weak pointer.
    auto segment = [&](int tag, double x, const std::string& title, bool active, const char* picture) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({x, 0, 80, 30});
        button->setTag(tag);
        button->setTitle(localized(title));
        button->setTitleColor(active ? Color::whiteColor() : Color::black());
        button->setBackgroundImage(Image::imageNamed(picture));
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
        button->addTarget(ControlEventTouchUpInside, [weak, tag](Control&) {
            if (auto self = weak.lock()) self->recommendButtonClick(tag);
        });
        titleView_->addSubview(button);
        return button;
    };
    chatButton_ = segment(kSchoolSegmentTag, 0, "校内微课", true, "Segmented-left-active_big");
    linkManButton_ = segment(kOpenSegmentTag, 80, "开放微课", false, "Segmented-right_big");
    navigationItem().setTitleView(titleView_);
}

void MVTMicroLessonViewController::initUpButton() {
    const double width = view()->bounds().width();
    upButton_ = Button::buttonWithType(ButtonType::Custom);
    upButton_->setFrame({0, 40, width, 40});
    upButton_->setBackgroundColor(Color::rgb255(249, 253, 248));
    auto line = std::make_shared<ImageView>(Rect(0, 0, width, 0.3));
    line->setImage(Image::imageNamed("line1"));
    upButton_->addSubview(line);
    const std::string text = localized("上传微课");
    const double labelWidth = TextMeasure::sizeWithFont(text, Font::systemFontOfSize(16)).width + 2;
    // Centres picture and text as one group. With a screen 320 wide and a label of 66, x is 115:
    // the picture covers 115 to 139, the label 139 to 205, and 115 remain on the right.
    const double x = (Screen::mainScreen().bounds().width() - 24 - labelWidth) / 2;
    auto picture = std::make_shared<ImageView>(Rect(x, 8, 24, 24));
    picture->setImage(Image::imageNamed("add_nor_org"));
    picture->setUserInteractionEnabled(false);
    upButton_->addSubview(picture);
    auto label = std::make_shared<Label>(Rect(x + 24, 0, labelWidth, 40));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(16));
    label->setTextColor(homework::kAccent);
    label->setText(text);
    // Picture and label lie on top of the button; with their own touches off, a tap on them counts
    // for the button.
    label->setUserInteractionEnabled(false);
    upButton_->addSubview(label);
    auto weak = weakAs<MVTMicroLessonViewController>();
    upButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toUpMicro();
    });
    view()->addSubview(upButton_);
}

void MVTMicroLessonViewController::goback() {
    // Closes the page log that viewDidLoad began, under the same page name.
    StatisticsKit::shared().endLogPageView(microlists::kPageName);
    dismissViewController(true);
}

// ---- The school request.

bool MVTMicroLessonViewController::sendListRequest(const LessonQuery& query, LessonReads::StillWanted wanted,
                                                   LessonReads::PageTold told) {
    // The list handed over is the one the table methods read their sections from. The result goes
    // back to the caller unchanged.
    return LessonReads::loadSchoolPage(dataArr_, query, std::move(wanted), std::move(told));
}

void MVTMicroLessonViewController::listReplied() {
    // The flag is lowered before the notice goes out, so a listener that reads it on the notice
    // finds it already down.
    MVTAccount::sharedInstance().setNewMicro(false);
    NotificationCenter::defaultCenter().postNotification("markUpside");
}

// ---- Segments and filters.

bool MVTMicroLessonViewController::showsSchoolSegment() const {
    // The school segment counts as shown when the table's parent is this screen's own view. Before
    // the table exists the answer is false. Code that moves the table elsewhere would therefore
    // also change where filters go.
    auto table = mytableview();
    return table && table->superview().get() == const_cast<MVTMicroLessonViewController*>(this)->view().get();
}

// Recolours both title buttons and exchanges the two pages in the view. Taking the table out or
// putting it back is also what switches showsSchoolSegment, so it can't be left out as mere
// drawing. A tag that is neither segment's changes nothing.
void MVTMicroLessonViewController::recommendButtonClick(int tag) {
    if (tag == kOpenSegmentTag) {
        chatButton_->setTitleColor(Color::black());
        chatButton_->setBackgroundImage(Image::imageNamed("Segmented-left_big"));
        linkManButton_->setTitleColor(Color::whiteColor());
        linkManButton_->setBackgroundImage(Image::imageNamed("Segmented-right-active_big"));
        titleView_->setImage(Image::imageNamed("title_character"));
        if (mytableview()) mytableview()->removeFromSuperview();
        const Rect screen = Screen::mainScreen().bounds();
        openMicro_->view()->setFrame({0, 0, screen.width(), screen.height() - 64});
        view()->addSubview(openMicro_->view());
    } else if (tag == kSchoolSegmentTag) {
        chatButton_->setTitleColor(Color::whiteColor());
        chatButton_->setBackgroundImage(Image::imageNamed("Segmented-left-active_big"));
        linkManButton_->setTitleColor(Color::black());
        linkManButton_->setBackgroundImage(Image::imageNamed("Segmented-right_big"));
        titleView_->setImage(Image::imageNamed("title_tailored"));
        // Asking for the view of a page not yet loaded would build it just to take it out again,
        // hence the test first.
        if (openMicro_->isViewLoaded()) openMicro_->view()->removeFromSuperview();
        // The parent test makes a second tap on the school segment harmless to the table's place
        // in the view.
        if (mytableview() && !mytableview()->superview()) view()->addSubview(mytableview());
    }
}

// Opens the filter picker for the segment on show, preset with that segment's current picks, so
// the user goes on from the last choice. The answer arrives in getLevel.
void MVTMicroLessonViewController::toSelect() {
    auto picker = std::make_shared<MVTTestSelectViewController>();
    picker->setDelegate(weakAs<MVTTestSelectViewDelegate>());
    const bool school = showsSchoolSegment();
    picker->setWhereFrom(school ? "micr" : microlists::kOpenKind);
    // The cast gives both branches the base type, so the reference binds to the live screen; two
    // different derived types would not compile here.
    const MVTMicroListScreen& source = school ? static_cast<const MVTMicroListScreen&>(*this) : *openMicro_;
    picker->setPicks(source.filters());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

// The segment is looked up again when the picks arrive, and they go to the list that is on show:
// this screen's own or the open page's.
void MVTMicroLessonViewController::getLevel(const FilterPicks& picks) {
    if (showsSchoolSegment())
        applyFilters(picks);
    else
        openMicro_->getLevelForOpen(picks);
}

// ---- Opening lessons.

void MVTMicroLessonViewController::showAlert(const std::string& title, const std::string& message, int tag,
                                             const std::string& cancel, const std::vector<std::string>& others) {
    lastAlert_ = AlertView::make(title, message, weakAs<AlertViewDelegate>(), cancel, others);
    lastAlert_->setTag(tag);
    lastAlert_->show();
}

// Wraps the lesson in a list of one at position 0, so it goes through the same network check and
// opens with its kind and itself as its list.
void MVTMicroLessonViewController::showMicroLesson(const Lesson& lesson, const std::string& microType) {
    showMicroLesson(std::vector<Lesson>{lesson}, 0, microType);
}

// Opens the lesson at a position according to the connection: type 1 opens it at once, 0 shows a
// refusal, and another value asks before playing. A position outside the list, such as 3 in a list
// of 3, is ignored and leaves the kept lesson as it was.
void MVTMicroLessonViewController::showMicroLesson(const std::vector<Lesson>& lessons, int at,
                                                   const std::string& microType) {
    if (at < 0 || std::size_t(at) >= lessons.size()) return;
    const std::size_t index = std::size_t(at);
    movieDictionary_ = lessons[index];
    switch (MVTPublicMethod::netWorkConnectType()) {
    case 1:
        sureToShowMovie(lessons, index, microType);
        break;
    case 0:
        showAlert(localized("提示"), localized("您现在的网络连接异常,无法访问视频资源"), 0, localized("知道了"));
        break;
    default:
        // The answer opens the lesson with its list and kind (kept here), so an open lesson
        // stays an open lesson.
        pendingLessons_ = lessons;
        pendingIndex_ = index;
        pendingKind_ = microType;
        showAlert(localized("提示"), localized("您现在未使用WIFI连接网络,是否继续播放视频"), kMobileListAlertTag,
                  localized("取消"), {localized("确认访问")});
        break;
    }
}

void MVTMicroLessonViewController::showMicroLesson(const Lesson& lesson) { showLessonAlone(lesson); }

// The same check for a lesson without list or kind. The kept list is emptied first, so a list from
// an earlier question can't be opened by a later answer; the kept index may stay, as no index is
// inside an empty list.
void MVTMicroLessonViewController::showLessonAlone(const Lesson& lesson) {
    movieDictionary_ = lesson;
    pendingLessons_.clear();
    pendingKind_.clear();
    switch (MVTPublicMethod::netWorkConnectType()) {
    case 1:
        sureToShowMovie();
        break;
    case 0:
        showAlert(localized("提示"), localized("您现在的网络连接异常,无法访问视频资源"), 0, localized("知道了"));
        break;
    default:
        showAlert(localized("提示"), localized("您现在未使用WIFI连接网络,是否继续播放视频"),
                  kMobileSingleAlertTag, localized("取消"), {localized("确认访问")});
        break;
    }
}

void MVTMicroLessonViewController::sureToShowMovie(const std::vector<Lesson>& lessons, std::size_t index,
                                                   const std::string& microType) {
    openDetail(lessons[index], lessons, microType);
}

// Opens the kept lesson alone, with no related lessons and an empty kind.
void MVTMicroLessonViewController::sureToShowMovie() { openDetail(movieDictionary_, {}, ""); }

void MVTMicroLessonViewController::openDetail(const Lesson& movieDic, const std::vector<Lesson>& aboutArray,
                                              const std::string& moduleType) {
    if (auto& opener = detailOpener())
        opener(*this, movieDic, aboutArray, moduleType);
    else
        MVTLessionMovieDetailViewController::openFromList(*this, movieDic, aboutArray, moduleType);
}

// Opens a lesson picked in the search after a short delay. The lesson is copied into the task, and
// the weak pointer lets the task do nothing if the screen has gone by then.
void MVTMicroLessonViewController::toGotoDidSearchedExamWith(const Lesson& picked) {
    auto weak = weakAs<MVTMicroLessonViewController>();
    RunLoop::main().performAfter(kSearchedOpenDelay, [weak, picked] {
        if (auto self = weak.lock()) self->showLessonAlone(picked);
    });
}

// ---- Upload.

void MVTMicroLessonViewController::toUpMicro() {
    // The class comes first: a user without one gets the join alert, whatever the upload slot
    // holds. Its answer returns to alertViewClickedButtonAtIndex.
    if (MVTPublicMethod::isUnClassId()) {
        lastAlert_ = MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    // The signed-in user's own lesson holds the slot: its status, not the picker.
    if (!LessonUploadStore::shared().upMicroArr().empty()) {
        toSubmitMicroView();
        return;
    }
    toSelectAssets();
}

void MVTMicroLessonViewController::toSelectAssets() {
    auto picker = std::make_shared<AssetsPickerController>();
    picker->setMaximumNumberOfSelection(1);
    picker->setAssetsFilter(AssetsFilter::Videos);
    // It closes at once after the pick, so the upload form pushed 0.01 s later shows on
    // the list itself.
    picker->setClosesAnimated(false);
    picker->setDelegate(weakAs<AssetsPickerControllerDelegate>());
    presentViewController(picker, true);
}

void MVTMicroLessonViewController::assetsPickerControllerDidFinishPickingAssets(AssetsPickerController&,
                                                                                const std::vector<PickedAsset>& assets) {
    // The picker is limited to one video, so the first entry is the whole choice; an empty pick
    // ends here.
    if (assets.empty()) return;
    checkPickedVideo(assets.front().file.string());
}

// Gives the text of the refusal, or an empty string when the video may be uploaded. Size is tested
// before format, and a file of exactly kMaxVideoBytes passes. The extension is what follows the
// last dot, in lower case: "a.b.MP4" gives "mp4" and passes, while "clip.avi" is refused. A name
// without a dot is compared whole.
std::string MVTMicroLessonViewController::refusalOfVideo(const std::string& fileName, std::int64_t bytes) {
    if (bytes > kMaxVideoBytes) return "视频大于1G，暂不支持上传";
    const auto dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension != "mov" && extension != "mp4") return "暂不支持mov、mp4格式外视频上传";
    return "";
}

void MVTMicroLessonViewController::checkPickedVideo(const std::string& path) {
    // With the error code passed in, a missing or unreadable file sets it instead of throwing; the
    // size is then meaningless, which is why the log prints -1.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const std::string name = std::filesystem::path(path).filename().string();
    platform::log("file name = %s , size = %lld", name.c_str(), error ? -1LL : (long long)size);
    // A file that cannot be read is no video to upload.
    const std::string refusal = error ? "暂不支持mov、mp4格式外视频上传" : refusalOfVideo(name, std::int64_t(size));
    if (!refusal.empty()) {
        showAlert("", localized(refusal), 0, localized("知道了"));
        return;
    }
    // The slot was empty when the picker opened but may have been filled since, so it is looked at
    // again before the form is shown.
    if (!LessonUploadStore::shared().upMicroArr().empty()) return;
    auto weak = weakAs<MVTMicroLessonViewController>();
    RunLoop::main().performAfter(kPickedPushDelay, [weak, path] {
        if (auto self = weak.lock()) self->toUpMicroInfoView(path);
    });
}

void MVTMicroLessonViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The join-class alert uses this same delegate. It is offered the answer first, because its
    // button 1 must not be taken for a yes to playing a video.
    if (MVTInterClassViewController::answerJoinClassAlert(*this, alert, index)) return;
    // Index 0 is the cancel button and 1 the first of the others, here the consent to play. The
    // refusal alerts have just a cancel button and end here.
    if (index != 1) return;
    // The bound guards against a list emptied since the question was asked; such an answer falls
    // to the branch below and opens the kept lesson alone.
    if (alert.tag() == kMobileListAlertTag && pendingIndex_ < pendingLessons_.size()) {
        // The lesson opens with its list and kind, as on WiFi.
        sureToShowMovie(pendingLessons_, pendingIndex_, pendingKind_);
    } else if (alert.tag() == kMobileSingleAlertTag || alert.tag() == kMobileListAlertTag) {
        sureToShowMovie();
    }
}

// ---- The table: one section per course, one row of its lessons.

int MVTMicroLessonViewController::numberOfSectionsInTableView(TableView&) { return int(dataArr_->size()); }

// The course's lessons lie side by side in one cell, so the section picks the course and the row
// number is not used.
int MVTMicroLessonViewController::numberOfRowsInSection(TableView&, int) { return 1; }

double MVTMicroLessonViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTMicroLessonViewController::cellForRowAtIndexPath(TableView& table,
                                                                                  const IndexPath& path) {
    auto cell = std::dynamic_pointer_cast<MVTMicroLessonCell>(table.dequeueReusableCellWithIdentifier("microLessonCell"));
    if (cell) {
        // A reused cell still carries another course's thumbnails, and filling it would add the
        // new ones on top of them.
        cell->cleanView();
    } else {
        cell = MVTMicroLessonCell::make("microLessonCell");
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(Color::clear());
    }
    cell->setDelegate(weakAs<microLessonDelegate>());
    cell->reuseCellWithArray(dataArr_->at(std::size_t(path.section)).lessons);
    return cell;
}

// The text height plus 15, or 35 for a name up to 20 high: a name measuring 40 gives 55, and the
// cap of 200 gives 215. The header view below works out its own height in the same way, so the two
// must be changed together.
double MVTMicroLessonViewController::heightForHeaderInSection(TableView&, int section) {
    const double height = courseNameTextHeight(dataArr_->at(std::size_t(section)).name);
    return height > 20 ? height + 15 : 35;
}

std::shared_ptr<View> MVTMicroLessonViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = Screen::mainScreen().bounds().width();
    const std::string& name = dataArr_->at(std::size_t(section)).name;
    const double textHeight = courseNameTextHeight(name);
    auto header = std::make_shared<View>(Rect(0, 0, width, textHeight > 20 ? textHeight + 15 : 35));
    header->setBackgroundColor(Color::rgb255(244, 249, 243));
    auto line = std::make_shared<ImageView>(Rect(0, 0, width, 0.3));
    line->setImage(Image::imageNamed("line1"));
    header->addSubview(line);
    // The label starts at 12 and is at least 20 high, which leaves 3 points below it in both
    // cases: 12 + 20 of 35, or 12 + 40 of 55.
    auto label = std::make_shared<Label>(Rect(10, 12, width - 20, std::max(20.0, textHeight)));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::systemFontOfSize(16));
    label->setTextColor(Color::rgb255(74, 123, 57));
    label->setNumberOfLines(0);
    label->setText(name);
    header->addSubview(label);
    return header;
}

void MVTMicroLessonViewController::toUpMicroInfoView(const std::string& path) {
    auto form = std::make_shared<MVTUpMicroInfoViewController>();
    // The form gets its video before it is pushed, so the path is set by the time it appears.
    form->setMicroAssetWith(path);
    if (auto navigation = navigationController()) navigation->pushViewController(form, true);
}

void MVTMicroLessonViewController::toSubmitMicroView() {
    auto status = std::make_shared<MVTSubmitMicroViewController>();
    if (auto navigation = navigationController()) navigation->pushViewController(status, true);
}
