/*
 * Shows a library's files in date sections and runs paging, refresh, uploads and downloads around
 * that table. buildLibrary makes the controls and asks for the first page; getDataObjects sends
 * each request, and refreshing_ keeps it to one at a time. A reply with files rebuilds the section
 * arrays and allDataArray_ from the store's library_ through dealWithDataFormNet, and titleArray_
 * lists the filled sections that table indexes refer to. Transfer reports arrive in
 * updateFileMangeView and updateCellData and show on one status button, where deleteTaskName_
 * silences a removed task.
 */
#include "files/FileLibraryScreen.h"

#include "files/MVTDownLoadViewController.h"
#include "files/MVTShowFileViewController.h"
#include "files/MVTUpLoadViewController.h"

#include "account/MVTInterClassViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "shell/DropNotice.h"
#include "store/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

using namespace platform;

namespace {

// Lets section() return a reference for an unknown key; a local empty vector would leave that
// reference dangling.
const std::vector<MVTFIleInfo> kNoLibraryFiles;

// Highest id first, and files with equal ids keep their order. The last element is therefore the
// lowest id, which toGetMoreCourseData relies on.
void sortLibraryFilesByIdDescending(std::vector<MVTFIleInfo>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const MVTFIleInfo& a, const MVTFIleInfo& b) { return a.idNumber() > b.idNumber(); });
}

}  // namespace

// "today" means the same local calendar day, not the last 24 hours: a file from 23:50 looked at at
// 00:10 is 20 minutes old and still falls in "recWeek". A file exactly kWeekSeconds old is already
// "earlier". A date on a coming day gives a negative age and lands in "recWeek".
std::string FileLibraryScreen::sectionKeyFor(long long dateline, long long now) {
    const std::time_t when = static_cast<std::time_t>(dateline), today = static_cast<std::time_t>(now);
    std::tm a{}, b{};
    // localtime_r fills a struct of our own; localtime may reuse one static buffer, so the second
    // call could overwrite the first result.
    localtime_r(&when, &a);
    localtime_r(&today, &b);
    if (a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday) return "today";
    if (now - dateline < static_cast<long long>(kWeekSeconds)) return "recWeek";
    return "earlier";
}

const std::vector<MVTFIleInfo>& FileLibraryScreen::section(const std::string& key) const {
    if (key == "today") return todayArray_;
    if (key == "recWeek") return recWeekArray_;
    if (key == "earlier") return earlierArray_;
    return kNoLibraryFiles;
}

// Must run before a load or a transfer report reaches the screen, because setFooter, showProgress
// and others use these controls without a null check. The button closures hold the screen weakly,
// since the screen owns the buttons.
void FileLibraryScreen::buildLibrary(double tableTop, double tableHeight) {
    const double W = Screen::mainScreen().bounds().width(), H = Screen::mainScreen().bounds().height();
    StatisticsKit::shared().beginLogPageView(pageName());
    auto weak = weakAs<FileLibraryScreen>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->setAccessibilityLabel(localized("返回"));
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    // Without upload rights selectBtn_ stays null, which is why toPostFiles and setRightButton
    // test it before animating.
    if (canUpload()) {
        auto holder = std::make_shared<View>(Rect(0, 0, 44, 44));
        holder->setBackgroundColor(Color::clear());
        selectBtn_ = Button::buttonWithType(ButtonType::Custom);
        selectBtn_->setFrame({8, 0, 44, 44});
        selectBtn_->setImage(Image::imageNamed("add_nor_org"));
        selectBtn_->setImageEdgeInsets({10, 10, 10, 10});
        selectBtn_->setAccessibilityLabel("+");
        selectBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toPostFiles();
        });
        holder->addSubview(selectBtn_);
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(holder));
    }
    deleteTaskName_.clear();
    // The notification's object carries the name of the task that was removed; cleanDown uses it
    // to ignore late reports.
    cleanObserver_ = NotificationCenter::defaultCenter().addObserver(
        kCleanDownLoadListBtnNotification, [weak](const Notification& note) {
            if (auto self = weak.lock()) self->cleanDown(textOf(note.object));
        });

    mytableview_ = myTableView::make({0, tableTop, W, tableHeight}, TableViewStyle::Plain);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setBackgroundColor(Color::clear());
    view()->addSubview(mytableview_);
    addRefreshHeader(*mytableview_, weakAs<EGORefreshTableHeaderDelegate>());

    auto footer = std::make_shared<View>(Rect(0, 0, W, 60));
    footer->setBackgroundColor(Color::clear());
    moreBtn_ = Button::buttonWithType(ButtonType::Custom);
    moreBtn_->setFrame({5, 5, W - 10, 50});
    moreBtn_->setTitleColor(Color::darkGray());
    moreBtn_->titleLabel()->setFont(Font::systemFontOfSize(16));
    moreBtn_->setTitle(localized("点击加载更多"));
    moreBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toGetMoreCourseData();
    });
    footer->addSubview(moreBtn_);
    mytableview_->setTableFooterView(footer);

    showDownLoadListBtn_ = Button::buttonWithType(ButtonType::Custom);
    // On a screen 568 points high the button covers 464 to 504, the last 40 points of an area 64
    // points shorter than the screen, the same height the drop-down gets.
    showDownLoadListBtn_->setFrame({0, H - 104, W, 40});
    showDownLoadListBtn_->setBackgroundColor(Color::whiteColor());
    showDownLoadListBtn_->setTitle(localized("文件列表"));
    showDownLoadListBtn_->setTitleColor(Color::black());
    showDownLoadListBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->showDownLoadList();
    });
    progressTrack_ = std::make_shared<View>(Rect(0, 0, 0, 40));
    progressTrack_->setBackgroundColor(Color::rgb255(66, 166, 36, 0.5));
    // The track lies over the button, so it must let touches through or the filled part could not
    // be tapped.
    progressTrack_->setUserInteractionEnabled(false);
    showDownLoadListBtn_->addSubview(progressTrack_);
    view()->addSubview(showDownLoadListBtn_);

    // Comes last because the paths that send nothing end the header on the table at once, and the
    // replies write to the footer button.
    getDataObjects("");
}

// Takes the untranslated text and localizes it here, so callers pass the plain key. The button is
// disabled when another tap could bring nothing.
void FileLibraryScreen::setFooter(const std::string& text, bool enabled) {
    moreBtn_->setTitle(localized(text));
    moreBtn_->setEnabled(enabled);
}

// allDataArray_ is not touched; a full rebuild has to clear it as well.
void FileLibraryScreen::clearSections() {
    titleArray_.clear();
    todayArray_.clear();
    recWeekArray_.clear();
    earlierArray_.clear();
}

bool FileLibraryScreen::anyShown() const {
    return !todayArray_.empty() || !recWeekArray_.empty() || !earlierArray_.empty();
}

// Only the key "maxIdNotIncludeSelf" asks for a further page, and maxIdNotIncludeSelf_ must be set
// before that call. With another key, the empty one included, the read starts from the top.
void FileLibraryScreen::getDataObjects(const std::string& pagingKey) {
    // A call made while a request is out is dropped. A pulled header still closes, because the
    // running request ends it in finish.
    if (refreshing_) return;
    const std::optional<std::string> afterId =
        pagingKey == "maxIdNotIncludeSelf" ? std::optional(maxIdNotIncludeSelf_) : std::nullopt;
    auto weak = weakAs<FileLibraryScreen>();
    // The answers come only while the screen lives.
    auto finish = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Lowered before the possible reload below, which would otherwise return at once as a
        // second request.
        self->refreshing_ = false;
        self->doneLoadingTableViewData();
        // A reload asked for during the load runs now. The flag is cleared first, so it leads to
        // one extra load and not a loop.
        if (self->reloadAfterLoad_) {
            self->reloadAfterLoad_ = false;
            self->getDataObjects("");
        }
    };
    const auto sent = FileStore::shared().readLibrary(library_, library(), afterId, [weak, pagingKey, finish](const PageResult& page) {
        auto self = weak.lock();
        if (!self) return;
        self->showWaitingOverlay(false);
        // A reply that is no list of files (a refusal, another shape, files none of which
        // has an id) changes nothing: as a failed load.
        if (!page.taken) {
            self->mytableview_->reloadData();
            // The footer stays enabled after a failed load so that the user can try again.
            self->setFooter("点击加载更多", true);
            return finish();
        }
        if (page.received > 0) {
            // The sections are the library's files as the store lists them now.
            self->clearSections();
            // dealWithDataFormNet only appends, so without this and clearSections each reply would
            // list the earlier files twice.
            self->allDataArray_.clear();
            self->dealWithDataFormNet(std::vector<MVTFIleInfo>(self->library_->begin(), self->library_->end()));
            // A full page may have more behind it, a shorter one is the last. If the total is an
            // exact multiple of kPageSize, the next tap gets an empty page and the branch below
            // ends the list.
            if (page.received >= static_cast<std::size_t>(kPageSize))
                self->setFooter("点击加载更多", true);
            else
                self->setFooter("已经加载全部", false);
        } else if (self->anyShown()) {
            // An empty answer to a request for more means the end was reached. An empty answer to
            // a refresh says nothing about older files, so the footer keeps its state.
            if (pagingKey == "maxIdNotIncludeSelf") self->setFooter("已经加载全部", false);
            self->mytableview_->reloadData();
        } else {
            self->setFooter("暂无相关内容", false);
            self->mytableview_->reloadData();
        }
        finish();
    });
    // The flag and the overlay go up only for a request that really left; in the other cases no
    // reply would come to take them down.
    if (sent == FileStore::ReadSent::Sent) {
        refreshing_ = true;
        showWaitingOverlay(true);
        return;
    }
    // Offline, the banner says so; a library without usable ids has nothing to list.
    if (sent == FileStore::ReadSent::Offline) shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    doneLoadingTableViewData();
}

// Expects the section arrays and allDataArray_ to be empty and clears only titleArray_ itself. The
// time is read once, so all files of a pass are sorted into sections against the same moment.
void FileLibraryScreen::dealWithDataFormNet(const std::vector<MVTFIleInfo>& files) {
    const long long now = static_cast<long long>(platform::Clock::current()->now());
    titleArray_.clear();
    for (const MVTFIleInfo& info : files) {
        const std::string key = sectionKeyFor(info.datelineSeconds(), now);
        if (key == "today")
            todayArray_.push_back(info);
        else if (key == "recWeek")
            recWeekArray_.push_back(info);
        else
            earlierArray_.push_back(info);
        allDataArray_.push_back(info);
    }
    // allDataArray_ is sorted with the sections because its last element decides where the next
    // page starts.
    for (auto* files : {&todayArray_, &recWeekArray_, &earlierArray_, &allDataArray_})
        sortLibraryFilesByIdDescending(*files);
    // The order of the keys is the order on screen, and empty sections are left out: with files
    // only in "today" and "earlier", table section 1 is "earlier".
    for (const char* key : {"today", "recWeek", "earlier"})
        if (!section(key).empty()) titleArray_.push_back(key);
    mytableview_->reloadData();
}

void FileLibraryScreen::toGetMoreCourseData() {
    reloading_ = true;
    // With nothing listed there is no last id to continue from, so this becomes a first load.
    if (allDataArray_.empty()) {
        getDataObjects("");
        return;
    }
    // The list is sorted by falling id, so the last file is the lowest: with 90, 75 and 60 shown,
    // 60 is sent as the point to read on from.
    maxIdNotIncludeSelf_ = parameterTextOf(allDataArray_.back().resourceId);
    getDataObjects("maxIdNotIncludeSelf");
}

void FileLibraryScreen::reloadTableViewDataSource() {
    reloading_ = true;
    getDataObjects("");
}

void FileLibraryScreen::doneLoadingTableViewData() { endRefreshHeaderLoading(mytableview_.get()); }

void FileLibraryScreen::scrollViewDidScroll(ScrollView& scrollView) {
    ViewViewController::scrollViewDidScroll(scrollView);
    // Compared by address so that another scroll view reporting to this screen does not move the
    // table's refresh header.
    if (&scrollView == mytableview_.get()) refreshHeaderDidScroll(scrollView);
}

void FileLibraryScreen::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    if (&scrollView == mytableview_.get()) refreshHeaderDidEndDragging(scrollView);
}

void FileLibraryScreen::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // Rows are built anew on a reload, so changes to files made on another screen show on return.
    // The table is null until buildLibrary has run.
    if (mytableview_) mytableview_->reloadData();
}

void FileLibraryScreen::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    // A notice still on screen is dismissed before its pointer is dropped, so it does not stay
    // over the next screen.
    if (showAlert_) {
        if (showAlert_->isVisible()) showAlert_->dismissWithClickedButtonIndex(0, true);
        showAlert_.reset();
    }
}

// Ends the page count begun in buildLibrary and closes an open menu before leaving.
void FileLibraryScreen::goback() {
    StatisticsKit::shared().endLogPageView(pageName());
    removeTitleSelectView();
    leave();
}

void FileLibraryScreen::showHUDWithBool(bool show) { showWaitingOverlay(show); }

void FileLibraryScreen::showDownLoadList() {
    if (auto stack = navigationController())
        stack->pushViewController(MVTDownLoadViewController::shareDownLoadViewController(), true);
}

void FileLibraryScreen::toPostFiles() {
    // A user without a class gets the join alert and no menu; the answer comes back in
    // alertViewClickedButtonAtIndex.
    if (MVTPublicMethod::isUnClassId()) {
        MVTInterClassViewController::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    // A second tap on the button closes the open menu instead of stacking another.
    if (titleSelectView_) {
        removeTitleSelectView();
        return;
    }
    auto plus = selectBtn_;
    // A turn of 45 degrees makes the plus a cross while the menu is open; setRightButton turns it
    // back.
    if (plus) animate(0.3, [plus] { plus->setTransform(AffineTransform::rotation(-M_PI / 4)); });
    const double H = Screen::mainScreen().bounds().height();
    titleSelectView_ = makeDropDown({0, 0, view()->bounds().width(), H - 64});
    // The delegate is set before the titles, because setSelectViewWith is what fills the menu.
    titleSelectView_->setDelegate(weakAs<filelib::MVTTitleDownSelectViewDelegate>());
    view()->addSubview(titleSelectView_);
    titleSelectView_->setSelectViewWith({localized("上传照片"), localized("上传视频")});
}

void FileLibraryScreen::removeTitleSelectView() {
    // The local copy keeps the menu alive through the call, even if setRightButton resets
    // titleSelectView_ meanwhile.
    if (auto menu = titleSelectView_) menu->selfremoveFromSuperview();
}

void FileLibraryScreen::setRightButton() {
    auto plus = selectBtn_;
    if (plus) animate(0.3, [plus] { plus->setTransform(AffineTransform::identity()); });
    titleSelectView_.reset();
}

void FileLibraryScreen::buttonClick(Button& button) {
    // The tag is read before the menu closes, since the button belongs to that menu. Tag 0 becomes
    // type 1 and other tags become type 2.
    const long tag = button.tag();
    removeTitleSelectView();
    typeOfFile_ = tag == 0 ? 1 : 2;
    auto upload = std::make_shared<MVTUpLoadViewController>();
    upload->setTypeOfFile(typeOfFile_);
    upload->setUpTaskdelegateFile(std::dynamic_pointer_cast<MVTUploadFileDelegate>(shared_from_this()));
    if (isGroupLibrary()) upload->setWhereFrom("group");
    upload->setFileUpUrl(uploadUrl());
    presentViewController(myNavigationController::withRoot(upload), true);
}

void FileLibraryScreen::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    MVTInterClassViewController::answerJoinClassAlert(*this, alert, index);
}

// The row's button carries the file id in its accessibility value. Forgetting the muted name first
// lets a file whose task was removed earlier show its progress again when it is fetched anew.
void FileLibraryScreen::fileDown(Button& button) {
    deleteTaskName_.clear();
    const std::string downloading = localized("下载中");
    button.setTitle(downloading);
    // The button is resized to the new text with its right edge 5 points from the screen's: on 320
    // points a text 36 wide starts at x 279 and ends at 315.
    const double w = TextMeasure::sizeWithFont(downloading, Font::systemFontOfSize(12)).width;
    const Rect frame = button.frame();
    button.setFrame({Screen::mainScreen().bounds().width() - 5 - w, frame.y(), w, frame.height()});
    const std::string id = button.accessibilityValue();
    const std::string token = shell::getTokenWith(id);
    const std::string url = ServiceAddress::resourceDownloadUrl(id, token);
    // The size the list gave for this file goes with the download: a shorter body is not it.
    std::optional<std::uintmax_t> listedSize;
    for (const auto& file : allDataArray_)
        if (textOf(file.resourceId) == id) listedSize = fileListedSize(file);
    auto task =
        MVTDownLoadViewController::shareDownLoadViewController()->downFileUrl(url, button.accessibilityHint(), listedSize);
    // The task may be null, and then no progress will be reported to this screen.
    if (task) task->setDelegateUp(weakAs<MVTTaskFileDelegate>());
}

// The path comes from the button's accessibility hint. A notice raised while opening is kept in
// showAlert_, so that viewWillDisappear can dismiss it.
void FileLibraryScreen::fileShow(Button& button) {
    const std::string path = button.accessibilityHint();
    MVTShowFileViewController::openFile(*this, path, filesShownName(path),
                                        [this](std::shared_ptr<AlertView> notice) { showAlert_ = std::move(notice); });
}

void FileLibraryScreen::showProgress(float progress, const std::string& name) {
    // Late reports of a removed task would otherwise bring its name and bar back after cleanDown.
    if (name == deleteTaskName_) return;
    showDownLoadListBtn_->setTitle(name);
    // The track is taken off when a transfer ends, so it is put back at zero width and does not
    // start from the last file's length.
    if (!progressTrack_->superview()) {
        progressTrack_->setFrame({0, 0, 0, 40});
        showDownLoadListBtn_->addSubview(progressTrack_);
    }
    // Half way on a view 320 points wide gives a track of 160. A value outside this range changes
    // only the title and leaves the track where it is.
    if (progress >= 0 && progress < 1.1f) {
        const double width = progress * view()->bounds().width();
        auto track = progressTrack_;
        animateWithSpring(0.5, 0, 0.8, 1.0, [track, width] { track->setFrame({0, 0, width, 40}); });
    }
}

// The text is an untranslated key: the button shows it alone, the notice shows it after the file's
// name.
void FileLibraryScreen::showFailure(const std::string& name, const std::string& text) {
    deleteTaskName_.clear();
    showDownLoadListBtn_->setTitle(localized(text));
    progressTrack_->removeFromSuperview();
    showReloadNews(name + localized(text));
}

void FileLibraryScreen::updateFileMangeView(float progress, const std::string&, const std::string& fileName) {
    // A download reports failure as exactly -1 and completion as exactly 1. Both values are exact
    // in a float, so comparing with == works.
    if (progress == -1.0f) {
        showFailure(fileName, "下载失败");
        return;
    }
    showProgress(progress, fileName);
    if (progress == 1.0f) {
        // A failure said before no longer holds once a download has come whole.
        shell::hideDropNotice(newsLabel_);
        // Reloaded so that the finished file's row is built again from its new state.
        mytableview_->reloadData();
        cleanDownLoadListBtn();
    }
}

// No failure notice here: the status button goes back to its resting title and the rows are drawn
// again.
void FileLibraryScreen::downloadNotStored(const std::string&) {
    cleanDownLoadListBtn();
    mytableview_->reloadData();
}

void FileLibraryScreen::updateCellData(float progress, const std::string& fileName) {
    // For uploads a negative value of any size is a failure, unlike the single -1 of downloads. A
    // finished upload only resets the status button and does not reload the table.
    if (progress < 0) {
        showFailure(fileName, "上传失败");
        return;
    }
    showProgress(progress, fileName);
    if (progress == 1.0f) cleanDownLoadListBtn();
}

// Used when a transfer ends by itself, so it also clears the muted name; cleanDown resets the
// button the same way but sets that name.
void FileLibraryScreen::cleanDownLoadListBtn() {
    deleteTaskName_.clear();
    showDownLoadListBtn_->setTitle(localized("文件列表"));
    progressTrack_->removeFromSuperview();
}

void FileLibraryScreen::cleanDown(const std::string& name) {
    // From now on showProgress ignores this name, until a new download, a failure or a finished
    // transfer clears it.
    deleteTaskName_ = name;
    showDownLoadListBtn_->setTitle(localized("文件列表"));
    progressTrack_->removeFromSuperview();
    // The task is gone from the transfer manager (failed or deleted): its row offers 下载
    // again rather than still saying 下载中.
    if (mytableview_) mytableview_->reloadData();
}

// Only failures are said here: the notice stays whole under the title bar long enough to be
// read before it rises.
void FileLibraryScreen::showReloadNews(const std::string& text) {
    shell::showDropNotice(newsLabel_, *view(), text, shell::kDropNoticeHold);
}

int FileLibraryScreen::numberOfSectionsInTableView(TableView&) { return static_cast<int>(titleArray_.size()); }

// Table section numbers go through titleArray_ to a key and from there to the array. at() throws
// on a stale index instead of reading past the end.
int FileLibraryScreen::numberOfRowsInSection(TableView&, int index) {
    return static_cast<int>(section(titleArray_.at(static_cast<std::size_t>(index))).size());
}

std::shared_ptr<TableViewCell> FileLibraryScreen::cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTFileInfoCell>(tableView.dequeueReusableCellWithIdentifier("LCTSelectCell"));
    if (!cell) {
        cell = std::make_shared<MVTFileInfoCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "LCTSelectCell");
    }
    // A reused cell still holds the last row's views, the separator added below among them;
    // without this they would pile up.
    cell->contentView()->removeAllSubviews();
    cell->setDelegate(weakAs<fileDownLoadDelegate>());
    const auto& files = section(titleArray_.at(static_cast<std::size_t>(indexPath.section)));
    const MVTFIleInfo& file = files.at(static_cast<std::size_t>(indexPath.row));
    // A copy an earlier version named without the id is this file's only when no other
    // listed file could own it (the same earlier name and size).
    bool shared = false;
    // With ids 7 and 9 both having the earlier name "a.pdf" and 100 bytes, each row finds the
    // other and both are marked shared. An empty earlier name skips the search and leaves the mark
    // false.
    if (const std::string earlier = fileEarlierName(file); !earlier.empty())
        for (const auto& other : allDataArray_)
            shared = shared || (textOf(other.resourceId) != textOf(file.resourceId) && fileEarlierName(other) == earlier &&
                                fileListedSize(other) == fileListedSize(file));
    cell->setEarlierCopyShared(shared);
    // The shared mark and the file are both set before initCell, so the row is built with them in
    // place.
    cell->setFileInfo(file);
    cell->initCell();
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto line = std::make_shared<View>(Rect(0, 69, Screen::mainScreen().bounds().width(), 0.3));
    line->setBackgroundColor(Color::white(0.85));
    cell->contentView()->addSubview(line);
    return cell;
}

double FileLibraryScreen::heightForRowAtIndexPath(TableView&, const IndexPath&) { return MVTFileInfoCell::kRowHeight; }

double FileLibraryScreen::heightForHeaderInSection(TableView&, int) { return 26; }

std::shared_ptr<View> FileLibraryScreen::viewForHeaderInSection(TableView&, int index) {
    // Covers the keys sectionKeyFor can return. A new key must be added here, in section() and in
    // the title loop of dealWithDataFormNet, or its files go unlisted or at() throws.
    static const std::map<std::string, std::string> titles = {
        {"today", "今天"}, {"recWeek", "最近一周"}, {"earlier", "更早"}};
    auto label = std::make_shared<Label>(Rect(0, 0, Screen::mainScreen().bounds().width(), 26));
    label->setBackgroundColor(Color::whiteColor());
    label->setTextColor(isGroupLibrary() ? Color::black() : Color::white(0.333));
    label->setText("  " + localized(titles.at(titleArray_.at(static_cast<std::size_t>(index)))));
    return label;
}

// Tapping a row opens nothing; the reload just draws the rows afresh. Fetching and opening go
// through fileDown and fileShow, which take the row's button.
void FileLibraryScreen::didSelectRowAtIndexPath(TableView& tableView, const IndexPath&) { tableView.reloadData(); }
