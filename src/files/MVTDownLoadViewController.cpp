/*
 * Runs one queue of downloads and uploads and shows it in a table, next to a second table of
 * finished transfers. Tasks enter through downFileUrl or addUpLoadTask and wait in tasks_, where
 * only the front one is started; when it completes or is removed, it leaves the queue and
 * startHead tries the new front. Completion comes back as notifications, and for a download the
 * row showing it posts one when progress reaches 1. Tasks of accounts other than the shown one are
 * parked in held_ until showTransfersOf brings them back. Both tables read their vector by row
 * index, so a change to tasks_ or finishedList_ has to be followed by a reload.
 */
#include "files/MVTDownLoadViewController.h"

#include "files/FileStore.h"
#include "files/MVTShowFileViewController.h"

#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/SignOut.h"
#include "shell/myTableView.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <ctime>
#include <mutex>

using namespace platform;

namespace {

constexpr double kTransferRowHeight = 80;

// Returned by reference so that the accessor can fill the slot and resetForTesting can empty it.
std::shared_ptr<MVTDownLoadViewController>& transferManagerInstance() {
    static std::shared_ptr<MVTDownLoadViewController> instance;
    return instance;
}

double transferScreenWidth() { return Screen::mainScreen().bounds().width(); }

std::shared_ptr<Label> transferLabel(const Rect& frame, double size, const Color& color) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::systemFontOfSize(size));
    label->setTextColor(color);
    return label;
}

}  // namespace

// ---- Rows ---------------------------------------------------------------------------------

void downLodingCell::build() {
    // lblUrl_ doubles as the mark that the views exist, so a repeated updatecell does not add them
    // a second time.
    if (lblUrl_) return;
    const double w = transferScreenWidth();
    lblUrl_ = transferLabel({20, 0, w - 40, 30}, 16, Color::black());
    lblUrl_->setBackgroundColor(Color::whiteColor());
    progress_ = std::make_shared<ProgressView>();
    progress_->setFrame({20, 35, w - 40, 20});
    downLoading_ = transferLabel({20, 60, 150, 30}, 14, Color::gray());
    lblBytes_ = transferLabel({w - 160, 60, 120, 30}, 14, Color::gray());
    lblBytes_->setBackgroundColor(Color::whiteColor());
    for (const auto& view : std::vector<std::shared_ptr<View>>{lblUrl_, progress_, downLoading_, lblBytes_})
        contentView()->addSubview(view);
}

// Writes the waiting state first, then lets the failed and unconfirmed states overwrite it, and
// only then subscribes to the task. Without a task the row keeps its empty views.
void downLodingCell::updatecell() {
    build();
    if (!myTask_) return;
    const bool download = myTask_->isDownload();
    // A transfer already running also gets the waiting text here when its row is remade; the next
    // progress value turns it into the running text in updateCellData.
    downLoading_->setText(localized(download ? "正在等待下载…" : "正在等待上传…"));
    lblUrl_->setText(myTask_->shownName());
    lblBytes_->setText(myTask_->bytesProgress());
    // Negative progress stands for failure, so it is raised to 0 before it reaches the bar.
    progress_->setProgress(std::max(0.0f, myTask_->progress()));
    // A failed transfer keeps saying so when its row is made again.
    if (myTask_->isFailed()) {
        downLoading_->setText(localized(download ? "下载失败" : "上传失败"));
        lblBytes_->setText(localized("滑动删除失败任务"));
        progress_->setProgress(0);
    }
    // Does nothing for a failed upload, so the failure texts set just above stay.
    showUnconfirmed();
    // The row holds its task, so a strong capture in the task's callback could keep both alive
    // through each other. shared_from_this also requires that the row is owned by a shared_ptr, as
    // in cellForRowAtIndexPath.
    std::weak_ptr<downLodingCell> weak = std::static_pointer_cast<downLodingCell>(shared_from_this());
    // The progress arrives as text and std::stof throws if it is not a number. The locked pointer
    // keeps the row alive for the whole call, even if the update leads to a table reload.
    myTask_->receiveObject([weak, download](const TransferRelay& value) {
        auto row = weak.lock();
        if (!row) return;
        if (download)
            row->updateCellData(std::stof(value.progress), value.bytesProgress);
        else
            row->updateCellData(std::stof(value.progress));
    });
}

// Progress of a download: below 0 means failure, otherwise x is the filled share of the bar, so
// 0.5 fills half of it.
void downLodingCell::updateCellData(float x, const std::string& text) {
    if (x < 0) {
        downLoading_->setText(localized("下载失败"));
        lblBytes_->setText(localized("滑动删除失败任务"));
        progress_->setProgress(0);
        return;
    }
    // Only the waiting text is replaced; any other status stays as it is.
    if (downLoading_->text() == localized("正在等待下载…")) downLoading_->setText(localized("正在下载…"));
    lblBytes_->setText(text);
    progress_->setProgress(x);
    // The comparison is exact: 0.99 posts nothing, 1 does. This is what makes handleCompleteTask
    // record the download and start the next transfer; a repeated post finds the task gone from
    // the queue and is ignored there.
    if (x == 1.0f && myTask_)
        NotificationCenter::defaultCenter().postNotification(kDownCompleteNotification, nullptr, nullptr, myTask_);
}

void downLodingCell::showUnconfirmed() {
    // An upload whose outcome is not known yet is no failure: it waits to be looked up.
    auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(myTask_);
    // Uploads only, and failure wins over an unknown outcome, so a task with both marks keeps its
    // failure texts.
    if (!upload || !upload->isUnknown() || upload->isFailed()) return;
    downLoading_->setText(localized("等待确认"));
    lblBytes_->setText(localized("稍后将自动确认"));
    progress_->setProgress(0);
}

// Progress of an upload. Unlike the download variant it posts no completion at 1, because a full
// bar does not yet mean that the service took the file; kUpLoadCompleteNotification ends it.
void downLodingCell::updateCellData(float x) {
    // Tested before the sign of x, so that a late or negative progress value cannot replace the
    // unconfirmed state.
    if (auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(myTask_); upload && upload->isUnknown())
        return showUnconfirmed();
    if (x < 0) {
        downLoading_->setText(localized("上传失败"));
        lblBytes_->setText(localized("滑动删除失败任务"));
        progress_->setProgress(0);
        return;
    }
    if (downLoading_->text() == localized("正在等待上传…")) downLoading_->setText(localized("正在上传…"));
    progress_->setProgress(x);
}

// The record, the isDownLoaded_ flag and the delegate must be set before the first call: status
// text, size label and button are built once from them. Later calls refresh only the name and the
// size.
void MyCompletedCell::updatecell() {
    const double w = transferScreenWidth();
    if (!lblUrl_) {
        lblUrl_ = transferLabel({20, 0, w - 70, 30}, 16, Color::black());
        lblUrl_->setBackgroundColor(Color::whiteColor());
        contentView()->addSubview(lblUrl_);
        const std::string status = localized(isDownLoaded_ ? "下载完成" : "上传完成");
        // The label is as wide as its text, so the font measured here has to be the one given to
        // the label, 14 in both places.
        downLoading_ = transferLabel(
            {20, 40, TextMeasure::sizeWithFont(status, Font::systemFontOfSize(14)).width, 30}, 14, Color::gray());
        downLoading_->setText(status);
        contentView()->addSubview(downLoading_);
        if (isDownLoaded_) {
            lblBytes_ = transferLabel({w - 160, 40, 150, 30}, 14, Color::gray());
            lblBytes_->setTextAlignment(TextAlignment::Right);
            contentView()->addSubview(lblBytes_);
            showButton_ = Button::buttonWithType(ButtonType::Custom);
            showButton_->setFrame({w - 50, 10, 40, 30});
            showButton_->setTitle(localized("查看"));
            showButton_->setTitleColor(Color::black());
            showButton_->titleLabel()->setFont(Font::systemFontOfSize(12));
            showButton_->setBorderColor(Color::gray());
            showButton_->setBorderWidth(1);
            showButton_->setCornerRadius(2);
            // The full path of the file travels to fileShow in the button's accessibility hint, so
            // changing the hint changes which file the button opens.
            const std::string userId = MVTAccount::sharedInstance().userId().value_or("");
            const std::string folder = MVTDownLoadViewController::downloadsFolder(userId);
            // The record's name is its own last path component: it cannot point elsewhere.
            showButton_->setAccessibilityHint(folder + "/" + fileDic_.storedName());
            // A copy of the weak delegate lets the handler work without reaching into the row;
            // once the delegate is gone a tap does nothing.
            auto delegate = delegate_;
            showButton_->addTarget(ControlEventTouchUpInside, [delegate](Control& control) {
                if (auto target = delegate.lock()) target->fileShow(static_cast<Button&>(control));
            });
            contentView()->addSubview(showButton_);
        }
    }
    const std::string name = filesShownName(fileDic_.fileName);
    // Downloaded names of 16 or more UTF-16 units become the first 7, dots and the last 8;
    // uploaded names are cut from 21 units on, to 10 and 8.
    lblUrl_->setText(isDownLoaded_ ? MVTDownLoadViewController::shortenedName(name, 16, 7, 8)
                                   : MVTDownLoadViewController::shortenedName(name, 21, 10, 8));
    // The size label exists only in rows of downloads.
    if (lblBytes_) lblBytes_->setText(fileDic_.fileSize);
}

// ---- The manager --------------------------------------------------------------------------

std::shared_ptr<MVTDownLoadViewController> MVTDownLoadViewController::shareDownLoadViewController() {
    // Held over both the check and the whole setup, so two first callers cannot build two
    // managers. The mutex is not recursive: nothing run during setup, viewDidLoad included, may
    // call this accessor again.
    static std::mutex creation;
    std::lock_guard lock(creation);
    auto& instance = transferManagerInstance();
    if (!instance) {
        instance = std::make_shared<MVTDownLoadViewController>();
        // The observers are kept in the instance itself, so a strong capture would stop it from
        // being freed when the slot is reset.
        std::weak_ptr<MVTDownLoadViewController> weak = instance;
        // any_cast matches the exact type only: a sender posted as a shared_ptr to a derived task
        // class gives nullptr, and the notification is ignored.
        auto taskOf = [](const Notification& note) -> std::shared_ptr<MVTTransferTask> {
            if (auto task = std::any_cast<std::shared_ptr<MVTTransferTask>>(&note.sender)) return *task;
            return nullptr;
        };
        instance->downObserver_ =
            NotificationCenter::defaultCenter().addObserver(kDownCompleteNotification, [weak, taskOf](const Notification& n) {
                if (auto self = weak.lock())
                    if (auto task = taskOf(n)) self->handleCompleteTask(task);
            });
        instance->upObserver_ =
            NotificationCenter::defaultCenter().addObserver(kUpLoadCompleteNotification, [weak, taskOf](const Notification& n) {
                if (auto self = weak.lock())
                    if (auto task = taskOf(n)) self->hanleUpLoadTask(task);
            });
        instance->signOutObserver_ =
            NotificationCenter::defaultCenter().addObserver(kSignedOutNotification, [weak](const Notification&) {
                if (auto self = weak.lock()) self->stopAllTasks();
            });
        // Has to come after the instance is owned by its shared_ptr, because building the screen
        // takes weak pointers to the controller.
        instance->view();  // the screen with both tables at once
    }
    return instance;
}

// Stops queued and held tasks alike, then empties the slot so that the next access builds a new
// manager. The loop runs over a copy, so a stop that alters the queue does not disturb it.
void MVTDownLoadViewController::resetForTesting() {
    auto& instance = transferManagerInstance();
    if (instance)
        for (auto& task : instance->allTasks()) task->stop();
    instance.reset();
}

// The user id is joined to the word without a separator: user 42 gets the folder "42Downloads"
// under the documents path.
std::string MVTDownLoadViewController::downloadsFolder(const std::string& userId) {
    return Paths::documentsPath() + "/" + userId + "Downloads";
}

// Lengths count UTF-16 units, so a common Chinese character counts as one although it takes three
// bytes in UTF-8. With 16, 7 and 8, a 15-unit name stays whole and a 16-unit one loses just its
// eighth unit to the dots. from must not be less than tail, or the start of the tail would fall
// below zero.
std::string MVTDownLoadViewController::shortenedName(const std::string& name, std::size_t from, std::size_t head,
                                                     std::size_t tail) {
    const std::u16string wide = toUtf16(name);
    if (wide.size() < from) return name;
    return fromUtf16(wide.substr(0, head)) + "···" + fromUtf16(wide.substr(wide.size() - tail));
}

// Takes the untranslated message, since localizing happens here. The alert is kept in showAlert_
// so that viewWillDisappear can close it.
void MVTDownLoadViewController::showRefusal(const std::string& message) {
    showAlert_ = AlertView::make(localized("提醒"), localized(message), {}, localized("知道了"), {});
    showAlert_->show();
}

// Returns the queued task, or nullptr when the file is already stored, the URL is already queued
// or no task can be made; only the first two show a notice.
std::shared_ptr<MVTDownloadTask> MVTDownLoadViewController::downFileUrl(const std::string& url,
                                                                        const std::string& filePath,
                                                                        std::optional<std::uintmax_t> listedSize) {
    // A stored copy that is not the file (the service's not-found answer an earlier version
    // kept, or shorter than its list says) is removed here and fetched again.
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(filePath, ec);
    // A regular file has to pass the usability check against the listed size. Anything else that
    // exists at the path, such as a folder, counts as taken, and the download is refused.
    if (regular ? download::storedFileUsable(filePath, libraryFileExpect(listedSize)) : fileExists(filePath)) {
        showRefusal("文件已经下载，请勿重复下载");
        return nullptr;
    }
    if (isHaveThisTask(url)) {
        showRefusal("已经存在该下载进程，请勿重复");
        return nullptr;
    }
    auto task = MVTDownloadTask::initWithUrl(url, filePath);
    if (!task) return nullptr;
    // Must precede addTask, which starts the task at once when the queue was empty.
    task->setListedSize(listedSize);
    addTask(task);
    return task;
}

void MVTDownLoadViewController::addUpLoadTask(std::shared_ptr<Image> image, const std::string& video, int type,
                                              const std::string& fileName, std::weak_ptr<MVTUploadFileDelegate> delegate,
                                              const UploadFields& parms, const std::string& fileUpUrl) {
    auto task = MVTUpLoadTask::initWithData(std::move(image), video, type, fileName, parms, fileUpUrl);
    // Delegate and stored copy are both set up before addTask, since the upload may start inside
    // that call.
    task->setDelegateFile(std::move(delegate));
    // Kept with its author from now on, until its outcome is known.
    FileStore::shared().keep(*task);
    addTask(task);
}

void MVTDownLoadViewController::addTask(const std::shared_ptr<MVTTransferTask>& task) {
    tasks_.push_back(task);
    if (downloadingTable_) downloadingTable_->reloadData();
    // Fewer than two means the new task is alone and may start now. With one already queued the
    // size becomes 2, and the newcomer waits until startHead reaches it.
    if (tasks_.size() < 2) startHead();
}

// Tells whether url begins with a queued task's URL cut before "?token". A queued
// "x/f.pdf?token=1" therefore matches "x/f.pdf?token=2", so a renewed token does not let the same
// file in twice.
bool MVTDownLoadViewController::isHaveThisTask(const std::string& url) const {
    if (MVTPublicMethod::stringIsClassNull(url)) return false;
    for (const auto& task : tasks_) {
        // An empty URL would give an empty prefix, and that matches every url.
        if (MVTPublicMethod::stringIsClassNull(task->url())) continue;
        // Without "?token", find returns npos and substr keeps the whole URL.
        const std::string prefix = task->url().substr(0, task->url().find("?token"));
        if (url.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Starts the front task if it is still waiting and otherwise does nothing, so it can be called
// after any change to the queue. A front task in another state is not skipped: those behind it
// wait until it is removed or retried.
void MVTDownLoadViewController::startHead() {
    if (tasks_.empty()) return;
    auto head = tasks_.front();
    if (!head->isWaitting()) return;
    head->start();
    if (downloadingTable_) downloadingTable_->reloadData();
}

void MVTDownLoadViewController::record(const std::shared_ptr<MVTTransferTask>& task) {
    if (!task->isDownload()) return FileStore::recordFinishedUpload(task->userId(), task->fileName());
    // The text before the slash is stored as the size, so "3M/3M" is recorded as "3M"; without a
    // slash the whole text is used.
    const std::string& bytes = task->bytesProgress();
    FileStore::recordFinishedDownload(task->userId(), task->filePath(), bytes.substr(0, bytes.find('/')));
}

void MVTDownLoadViewController::saveUpFinishedFile(const std::shared_ptr<MVTTransferTask>& task) { record(task); }

// Only a task still in tasks_ is recorded, which keeps a repeated notification from recording it
// twice. The iterator is used after record, so record must not change tasks_.
void MVTDownLoadViewController::handleCompleteTask(const std::shared_ptr<MVTTransferTask>& task) {
    auto found = std::find(tasks_.begin(), tasks_.end(), task);
    if (found == tasks_.end()) return;
    record(task);
    tasks_.erase(found);
    startHead();
    if (downloadingTable_) downloadingTable_->reloadData();
}

// An upload ends when the service took it: the files' store has recorded it among its
// author's finished transfers (also when another account is signed in by then); here it
// leaves the queue and the next one starts.
void MVTDownLoadViewController::hanleUpLoadTask(const std::shared_ptr<MVTTransferTask>& task) {
    // An upload can get its outcome while its account is not the shown one, so it is looked for
    // among the held tasks too. In that case the visible queue stays untouched.
    std::erase(held_, task);
    auto found = std::find(tasks_.begin(), tasks_.end(), task);
    if (found == tasks_.end()) return;
    tasks_.erase(found);
    startHead();
    if (downloadingTable_) downloadingTable_->reloadData();
}

// Returns a copy, queue first and held tasks after it, so callers may change the queue while
// looping over it.
std::vector<std::shared_ptr<MVTTransferTask>> MVTDownLoadViewController::allTasks() const {
    std::vector<std::shared_ptr<MVTTransferTask>> all = tasks_;
    all.insert(all.end(), held_.begin(), held_.end());
    return all;
}

// Splits queued and held tasks anew by owner. With a1 and b1 queued and b2 held, switching to user
// b gives the queue b2, b1 and leaves a1 held.
void MVTDownLoadViewController::showTransfersOf(const std::string& userId) {
    std::vector<std::shared_ptr<MVTTransferTask>> shown, held;
    // This user's transfers held while another account was signed in come back first, in
    // the order they were queued.
    for (const auto& task : held_) (task->userId() == userId ? shown : held).push_back(task);
    for (const auto& task : tasks_) {
        if (task->userId() == userId) {
            shown.push_back(task);
            continue;
        }
        // Another account's: neither shown nor run until it is signed in again. A download
        // under way starts again then (nothing of it is kept meanwhile); an upload already
        // sent ends by its outcome, which its store applies to its account.
        if (auto download = std::dynamic_pointer_cast<MVTDownloadTask>(task)) download->putBack();
        held.push_back(task);
    }
    // Both vectors are replaced before the reload and startHead, which read tasks_. If the front
    // task is already running, startHead leaves it alone.
    tasks_ = std::move(shown);
    held_ = std::move(held);
    if (downloadingTable_) downloadingTable_->reloadData();
    startHead();
}

void MVTDownLoadViewController::startNext() { startHead(); }

// Takes the task out of the queue just as deleting its row does, partial file included; a task no
// longer queued is ignored.
void MVTDownLoadViewController::taskFiledDetail(const std::shared_ptr<MVTTransferTask>& task) {
    auto found = std::find(tasks_.begin(), tasks_.end(), task);
    if (found != tasks_.end()) removeTask(static_cast<int>(found - tasks_.begin()));
}

// Stops the task, drops what was kept of it, takes it off the queue and then starts the new front.
// An index out of range is ignored.
void MVTDownLoadViewController::removeTask(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tasks_.size()) return;
    // The copied pointer keeps the task alive after the erase, as its name is still needed for the
    // notification.
    auto task = tasks_[static_cast<std::size_t>(index)];
    task->stop();
    // A deleted upload is not kept for a later start.
    if (auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(task)) FileStore::shared().dropped(*upload);
    // The partial file of an unfinished download goes with it.
    if (task->isDownload() && fileExists(task->filePath())) {
        // With an error code, remove does not throw; a file that cannot be deleted does not stop
        // the task from leaving the queue.
        std::error_code ec;
        std::filesystem::remove(task->filePath(), ec);
    }
    // The index was checked at the top, so stop and dropped must not change tasks_ in between. The
    // erase comes before startHead, which would otherwise look at the removed task.
    tasks_.erase(tasks_.begin() + index);
    if (downloadingTable_) downloadingTable_->reloadData();
    NotificationCenter::defaultCenter().postNotification(kCleanDownLoadListBtnNotification, task->shownName());
    startHead();
    if (downloadingTable_) downloadingTable_->reloadData();
}

// Empties the queue at sign-out. Unlike removeTask it does not call FileStore's dropped for
// uploads and posts no list notification.
void MVTDownLoadViewController::stopAllTasks() {
    // Another account's held transfers go too: nothing of them was under way.
    held_.clear();
    if (tasks_.empty()) return;
    // Removed from the back, so that no later task starts as the head goes.
    while (!tasks_.empty()) {
        // Stopping comes before the file is deleted, so that the download is no longer under way
        // when its partial file goes.
        auto task = tasks_.back();
        task->stop();
        if (task->isDownload() && fileExists(task->filePath())) {
            std::error_code ec;
            std::filesystem::remove(task->filePath(), ec);
        }
        tasks_.pop_back();
    }
    if (downloadingTable_) downloadingTable_->reloadData();
}

// The path comes from the hint set in MyCompletedCell, and its last component serves as the file
// name. A notice from the viewer goes to showAlert_, where viewWillDisappear can close it.
void MVTDownLoadViewController::fileShow(Button& button) {
    const std::string path = button.accessibilityHint();
    MVTShowFileViewController::openFile(*this, path, std::filesystem::path(path).filename().string(),
                                        [this](std::shared_ptr<AlertView> notice) { showAlert_ = std::move(notice); });
}

// Reads the list for whoever is signed in now; reloading the table is left to the caller.
void MVTDownLoadViewController::loadFinishedfiles() {
    finishedList_ = FileStore::finishedTransfers(MVTAccount::sharedInstance().userId().value_or(""));
}

void MVTDownLoadViewController::cleanFinish() {
    // Has its own delegate because the controller's alert handler only answers alerts tagged as
    // failed uploads.
    class CleanAnswer : public AlertViewDelegate {
    public:
        explicit CleanAnswer(std::weak_ptr<MVTDownLoadViewController> owner) : owner_(std::move(owner)) {}
        void alertViewClickedButtonAtIndex(AlertView& alert, long index) override {
            auto self = owner_.lock();
            if (!self || index == alert.cancelButtonIndex()) return;
            // The account is read when the button is tapped, not when the question was shown.
            FileStore::forgetFinishedTransfers(MVTAccount::sharedInstance().userId().value_or(""));
            self->finishedList_.clear();
            if (self->finishedTable_) self->finishedTable_->reloadData();
        }

    private:
        std::weak_ptr<MVTDownLoadViewController> owner_;
    };
    // The static keeps the answer object alive after this method returns, while the alert waits
    // for a tap; the next call replaces it.
    static std::shared_ptr<CleanAnswer> answer;
    answer = std::make_shared<CleanAnswer>(weakAs<MVTDownLoadViewController>());
    showAlert_ = AlertView::make(localized("提醒"), localized("确定要删除下载完成记录吗？"), answer, localized("取消"),
                                 {localized("确定")});
    showAlert_->show();
}

// Buttons and tables must exist before selectTab, which colours the one and hides or shows the
// other.
void MVTDownLoadViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    auto back = MVTPublicMethod::navigationleftBarButton();
    auto weak = weakAs<MVTDownLoadViewController>();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock())
            if (auto stack = self->navigationController()) stack->popViewController(true);
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    initTitleView();
    initTableView();
    selectTab(false);
}

void MVTDownLoadViewController::initTitleView() {
    const std::string left = localized("进行中"), right = localized("已完成");
    const Font bold = Font::boldSystemFontOfSize(14);
    // Both halves get the width of the wider text plus 10, but at least 60: a widest text of 42
    // gives 60, one of 70 gives 80 and a title 160 wide.
    const double w = std::max(60.0, std::max(TextMeasure::sizeWithFont(left, bold).width,
                                             TextMeasure::sizeWithFont(right, bold).width) + 10);
    auto title = std::make_shared<ImageView>(Rect(0, 0, 2 * w, 30));
    title->setImage(Image::imageNamed("title_tailored"));
    title->setUserInteractionEnabled(true);
    auto weak = weakAs<MVTDownLoadViewController>();
    auto make = [&](const std::string& text, int tag, double x, bool finished) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({x, 0, w, 30});
        button->setTag(tag);
        button->setTitle(text);
        button->titleLabel()->setFont(bold);
        // Captures by value because the tap comes long after this method and its locals are gone;
        // the outer lambda may use references as it runs only here.
        button->addTarget(ControlEventTouchUpInside, [weak, finished](Control&) {
            if (auto self = weak.lock()) finished ? self->goFinishedView() : self->goDownloadingView();
        });
        title->addSubview(button);
        return button;
    };
    downloadingViewBtn_ = make(left, 101, 0, false);
    finieshedViewBtn_ = make(right, 102, w, true);
    navigationItem().setTitleView(title);
}

void MVTDownLoadViewController::initTableView() {
    const Rect screen = Screen::mainScreen().bounds();
    // Both tables share one frame, data source and delegate. selectTab leaves one of them visible,
    // and the callbacks tell them apart by address.
    auto make = [&] {
        auto table = myTableView::make({0, 0, screen.width(), screen.height() - 64}, TableViewStyle::Plain);
        table->setDataSource(weakAs<TableViewDataSource>().lock());
        table->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(table);
        return table;
    };
    downloadingTable_ = make();
    finishedTable_ = make();
}

// Switches buttons, tables and the clear button together. The finished list is read from the store
// before its table reloads; the null checks let the method run before the controls are built.
void MVTDownLoadViewController::selectTab(bool finished) {
    finishedSelected_ = finished;
    if (downloadingViewBtn_) {
        downloadingViewBtn_->setTitleColor(finished ? Color::black() : Color::whiteColor());
        downloadingViewBtn_->setBackgroundImage(Image::imageNamed(finished ? "Segmented-right" : "Segmented-left-active"));
        finieshedViewBtn_->setTitleColor(finished ? Color::whiteColor() : Color::black());
        finieshedViewBtn_->setBackgroundImage(Image::imageNamed(finished ? "Segmented-right-active" : "Segmented-left"));
    }
    if (downloadingTable_) downloadingTable_->setHidden(finished);
    if (finishedTable_) finishedTable_->setHidden(!finished);
    if (finished) {
        auto clean = MVTPublicMethod::navigationrightBarButton(localized(" 清空 "));
        auto weak = weakAs<MVTDownLoadViewController>();
        clean->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->cleanFinish();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(clean));
        loadFinishedfiles();
        if (finishedTable_) finishedTable_->reloadData();
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
        if (downloadingTable_) downloadingTable_->reloadData();
    }
}

void MVTDownLoadViewController::goDownloadingView() { selectTab(false); }
void MVTDownLoadViewController::goFinishedView() { selectTab(true); }

// The queue or the finished records may have changed while the screen was hidden, so the visible
// table is refreshed from its source.
void MVTDownLoadViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (finishedSelected_) {
        loadFinishedfiles();
        if (finishedTable_) finishedTable_->reloadData();
    } else if (downloadingTable_) {
        downloadingTable_->reloadData();
    }
}

void MVTDownLoadViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    if (showAlert_) {
        // The delegate goes first, because index 0 would otherwise count as an answer: for a
        // failed upload it means sending again.
        showAlert_->setDelegate({});
        if (showAlert_->isVisible()) showAlert_->dismissWithClickedButtonIndex(0, false);
        showAlert_.reset();
    }
}

int MVTDownLoadViewController::numberOfRowsInSection(TableView& tableView, int) {
    // Any table other than the finished one is answered from the queue.
    if (&tableView == finishedTable_.get()) return static_cast<int>(finishedList_.size());
    return static_cast<int>(tasks_.size());
}

// Builds a new cell for each request instead of reusing old ones. at() throws for a row beyond the
// vector, so a table must not be left showing more rows than its list has.
std::shared_ptr<TableViewCell> MVTDownLoadViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (&tableView == finishedTable_.get()) {
        auto cell = std::make_shared<MyCompletedCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "MyCompletedCell");
        const FinishedTransfer& record = finishedList_.at(row);
        // All setters come before updatecell, which builds the row's views from these values.
        cell->setFileDic(record);
        cell->setIsDownLoaded(!record.isUpload());
        cell->setDelegate(weakAs<fileShowDelegate>());
        cell->setTag(indexPath.row);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->updatecell();
        return cell;
    }
    auto cell = std::make_shared<downLodingCell>();
    cell->initWithStyle(TableViewCellStyle::Default, "MyCell");
    cell->setMyTask(tasks_.at(row));
    cell->setTag(indexPath.row);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->updatecell();
    return cell;
}

double MVTDownLoadViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kTransferRowHeight; }

// Limits deleting to the queue, which is why commitEditingStyle can pass the row to removeTask
// without checking the table.
bool MVTDownLoadViewController::canEditRowAtIndexPath(TableView& tableView, const IndexPath&) {
    return &tableView == downloadingTable_.get();
}

void MVTDownLoadViewController::commitEditingStyle(TableView&, TableViewCellEditingStyle style,
                                                   const IndexPath& indexPath) {
    if (style == TableViewCellEditingStyle::Delete) removeTask(indexPath.row);
}

void MVTDownLoadViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (&tableView != downloadingTable_.get() || indexPath.row < 0 ||
        static_cast<std::size_t>(indexPath.row) >= tasks_.size())
        return;
    auto task = tasks_[static_cast<std::size_t>(indexPath.row)];
    auto upload = std::dynamic_pointer_cast<MVTUpLoadTask>(task);
    // A failed upload is sent again only when the user asks for it; one whose outcome is not
    // known is looked up before anything goes (the files' store sends it only when the
    // service is seen not to hold it).
    const bool unknown = upload && upload->isUnknown() && !upload->isWaitting();
    if (!upload || (!upload->isFailed() && !unknown)) return;
    // The task itself is remembered, weakly, rather than its row, since rows can shift while the
    // alert is open.
    askedTask_ = task;
    // Sending again is the cancel button and giving up is the first other button, which the
    // handler sees as index 1.
    showAlert_ = unknown ? AlertView::make(localized("等待确认"), localized("暂时无法确认是否已送达,稍后将自动确认"),
                                           weakAs<AlertViewDelegate>(), localized("重新上传"), {localized("取消上传")})
                         : AlertView::make(localized("上传失败"), "", weakAs<AlertViewDelegate>(), localized("重新上传"),
                                           {localized("取消上传")});
    showAlert_->setTag(kFailedUploadAlertTag);
    showAlert_->show();
}

void MVTDownLoadViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() != kFailedUploadAlertTag) return;
    // Taken and cleared at once, so one question is answered once. If the task was freed or left
    // the queue meanwhile, nothing happens.
    auto task = askedTask_.lock();
    askedTask_.reset();
    auto found = std::find(tasks_.begin(), tasks_.end(), task);
    if (!task || found == tasks_.end()) return;
    // Index 1 gives the upload up; every other index sends it again.
    if (index == 1) {
        removeTask(static_cast<int>(found - tasks_.begin()));
        return;
    }
    // The cast holds because didSelectRowAtIndexPath sets askedTask_ only after the task proved to
    // be an upload.
    std::static_pointer_cast<MVTUpLoadTask>(task)->retry();
    if (downloadingTable_) downloadingTable_->reloadData();
    // Starts the retried upload at once if it is at the front and waiting again; further back it
    // waits its turn.
    startHead();
}

std::string MVTDownLoadViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&,
                                                                                         const IndexPath&) {
    return localized("删除任务");
}
