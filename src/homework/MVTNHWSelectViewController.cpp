#include "homework/MVTNHWSelectViewController.h"

#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {
constexpr const char* kTeacherCellId = "Cell";
const Color kTeacherSeparator = Color::rgba(0.851, 0.871, 0.847);
}  // namespace

void MVTNHWSelectViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    setTitle(localized("选择教师"));
    auto weak = weakAs<MVTNHWSelectViewController>();
    setBackButton([weak] {
        auto self = weak.lock();
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
    doneBtn_ = setRightTextButton(localized("完成"), [weak] {
        if (auto self = weak.lock()) self->toDone();
    });
    doneBtn_->setEnabled(false);
    listArr_.clear();
    initMyTableView();
    getSelectData();
}

void MVTNHWSelectViewController::initMyTableView() {
    const Rect screen = Screen::mainScreen().bounds();
    mytableview_ = homework::makeListTable({0, 0, screen.width(), screen.height() - 64});
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(mytableview_);
}

void MVTNHWSelectViewController::getSelectData() {
    auto weak = weakAs<MVTNHWSelectViewController>();
    const auto request = HomeworkReads::loadTeachers([weak](const HomeworkRead<std::vector<Person>>& read) {
        auto self = weak.lock();
        if (!self) return;
        self->showWaitingOverlay(false);
        // Enabled before the records are looked at, so a reply without records also ends the
        // waiting state.
        self->doneBtn_->setEnabled(true);
        if (!read.records) return;
        self->listArr_.insert(self->listArr_.end(), read.records->begin(), read.records->end());
        self->mytableview_->reloadData();
    });
    // The overlay goes up only for a request that really started, because the reply is what takes
    // it down.
    if (request) showWaitingOverlay(true);
}

bool MVTNHWSelectViewController::isChosen(const std::string& uid) const {
    return std::find(selectTeaArr_.begin(), selectTeaArr_.end(), uid) != selectTeaArr_.end();
}

int MVTNHWSelectViewController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(listArr_.size()); }

std::shared_ptr<TableViewCell> MVTNHWSelectViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                 const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kTeacherCellId);
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, kTeacherCellId);
        // Added only to a new cell, since a reused one already carries its line. It fills the last
        // half point of the 44 point row (43.5 + 0.5).
        auto line = std::make_shared<View>(Rect(10, 43.5, Screen::mainScreen().bounds().width() - 20, 0.5));
        line->setBackgroundColor(kTeacherSeparator);
        cell->contentView()->addSubview(line);
    }
    const Person& teacher = listArr_.at(indexPath.row);
    cell->textLabel()->setFont(Font::systemFontOfSize(16));
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setText(teacher.name);
    // Both cases are set, because a reused cell may still show the mark of another teacher.
    cell->setAccessoryType(isChosen(teacher.uid) ? TableViewCellAccessoryType::Checkmark
                                                             : TableViewCellAccessoryType::None);
    cell->setBackgroundColor(Color::clear());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

double MVTNHWSelectViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 44; }

void MVTNHWSelectViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(listArr_.size())) return;
    const std::string uid = listArr_[indexPath.row].uid;
    auto at = std::find(selectTeaArr_.begin(), selectTeaArr_.end(), uid);
    // A tap toggles: a uid already chosen is taken out, a new one goes to the end.
    if (at != selectTeaArr_.end())
        selectTeaArr_.erase(at);
    else
        selectTeaArr_.push_back(uid);
    tableView.reloadData();
}

void MVTNHWSelectViewController::toDone() {
    if (auto delegate = delegate_.lock()) {
        // Walking listArr_ gives the result in list order, not tap order: with rows A, B, C and
        // taps on C, then A, the delegate gets A, C. A preset uid that the service did not list is
        // dropped.
        std::vector<Person> chosen;
        for (const auto& teacher : listArr_)
            if (isChosen(teacher.uid)) chosen.push_back(teacher);
        delegate->whichTeacherDidSelectWith(chosen);
    }
    auto weak = weakAs<MVTNHWSelectViewController>();
    RunLoop::main().performAfter(kPopDelay, [weak] {
        auto self = weak.lock();
        if (self && self->navigationController()) self->navigationController()->popViewController(true);
    });
}
