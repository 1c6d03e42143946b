/*
 * Runs a three-tab filter screen and passes the picked options to a delegate. Loading the view
 * starts a read of the options for the mode in whereFrom_, so the mode has to be set before that;
 * the answer is stored in allDataDic_, and then the tabs and the table are built. selectIndex_
 * names the current tab, dataArr_ holds just that tab's rows, and picks_ holds the choices of the
 * three tabs together, so changing tabs swaps the rows but leaves the choices made elsewhere
 * alone.
 */
#include "tests/MVTTestSelectViewController.h"
#include "core/Routes.h"

#include "core/InternationalControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "homework/HomeworkReads.h"

using namespace platform;

namespace {

const Color kPickerLineGrey = Color::rgb255(225, 225, 225);
const Color kPickerTabGreen = Color::rgb255(66, 165, 36);

double pickerWidth() { return Screen::mainScreen().bounds().width(); }

}  // namespace

// ---- The option cell.

MVTLCTSelectCell::MVTLCTSelectCell() = default;

// Building a cell takes two steps: the subviews are made in initWithStyle, and a cell that skipped
// it would have a null textLa_ and topView_ when reloadDataWith uses them.
std::shared_ptr<MVTLCTSelectCell> MVTLCTSelectCell::make(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MVTLCTSelectCell>();
    cell->initWithStyle(TableViewCellStyle::Default, reuseIdentifier);
    return cell;
}

// Laid out for rows of kRowHeight (44): the label covers y 1 to 43 and the bottom line sits at 43.
// Widths come from the screen, not from the cell, so on a screen 320 wide the lines are 300 and
// the label 260.
void MVTLCTSelectCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double W = pickerWidth();
    auto content = contentView();
    topView_ = std::make_shared<View>(Rect(10, 0.5, W - 20, 0.5));
    topView_->setBackgroundColor(kPickerLineGrey);
    topView_->setHidden(true);
    content->addSubview(topView_);
    textLa_ = std::make_shared<Label>(Rect(20, 1, W - 60, 42));
    textLa_->setBackgroundColor(Color::clear());
    textLa_->setFont(Font::systemFontOfSize(15));
    textLa_->setTextColor(Color::white(0.333));
    textLa_->setNumberOfLines(0);
    content->addSubview(textLa_);
    auto bottom = std::make_shared<View>(Rect(10, 43, W - 20, 0.5));
    bottom->setBackgroundColor(kPickerLineGrey);
    content->addSubview(bottom);
}

void MVTLCTSelectCell::reloadDataWith(const std::string& text, int row) {
    textLa_->setText(text);
    // Set for every row, not just shown for row 0: a reused cell that last served as the first row
    // would otherwise keep its top line further down the list.
    topView_->setHidden(row != 0);
}

// ---- The picker.

void MVTTestSelectViewController::viewDidLoad() {
    TestsScreen::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    setTitle(localized("筛选"));
    // The button handlers hold the screen weakly, so they neither keep it alive nor act once it is
    // gone.
    auto weak = weakAs<MVTTestSelectViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    setRightTextButton(localized("完成"), [weak] {
        if (auto self = weak.lock()) self->toDone();
    });
    // Loaded data and the current tab are reset before the read; picks_ is left alone because the
    // opener may already have set it through setPicks.
    allDataDic_.reset();
    dataArr_.clear();
    selectIndex_ = 1;
    getCourseData();
}

void MVTTestSelectViewController::goback() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void MVTTestSelectViewController::toDone() {
    // Reported before the screen is popped. If the delegate is already gone the choices are
    // dropped, but the picker still closes.
    if (auto delegate = this->delegate()) delegate->getLevel(picks_);
    goback();
}

// Returns the address of a shared route object, not a copy, which lets getCourseData recognise the
// open lessons by comparing pointers.
const Route* MVTTestSelectViewController::modeRoute() const {
    if (whereFrom_ == "test") return &routes::testSubjects;
    if (whereFrom_ == "micr") return &routes::lessonSubjects;
    if (whereFrom_ == "global_micro") return &routes::lessonCategories;
    return nullptr;
}

void MVTTestSelectViewController::getCourseData() {
    // A mode without a service path asks nothing: the picker stays empty, and "完成"
    // hands back the choices as they came.
    const Route* route = modeRoute();
    if (!route) return;
    auto weak = weakAs<MVTTestSelectViewController>();
    auto answered = [weak](const std::optional<FilterOptions>& options) {
        auto self = weak.lock();
        if (!options) return;
        // Stored before createSegment runs, because selecting the first tab there fills dataArr_
        // from allDataDic_; with the options still unset the first tab would come up empty.
        self->allDataDic_ = *options;
        self->dataArr_ = options->levels;
        // Tabs first, then the table: on the first answer toSelect finds no table to reload, and
        // initmytableview then creates one over the rows already chosen.
        self->createSegment();
        self->initmytableview();
    };
    // The open lessons' options are everyone's; the others' the signed-in user's (an id that
    // cannot be asked for is told as a failed read: the picker stays empty).
    const bool open = route == &routes::lessonCategories;
    const std::string owner = open ? std::string() : homework::currentUserId();
    const bool sent = readUnderOverlay<FilterOptions>(
        [route, owner, open](HomeworkReads::TestTold<FilterOptions> told, std::function<void()> earlier) {
            return HomeworkReads::readFilterOptions(*route, owner, open, std::move(told), std::move(earlier));
        },
        answered);
    if (!sent) quiz::showNetworkBanner(0);
}

void MVTTestSelectViewController::createSegment() {
    // The tabs are built once; a later call keeps them along with their current selection.
    if (segView_) return;
    segView_ = std::make_shared<View>(Rect((pickerWidth() - 300) / 2, 15, 300, 30));
    segView_->setBackgroundColor(Color::clear());
    const bool open = isOpenLessons();
    const char* titles[3] = {open ? "学段" : "年级", "学科", open ? "主题" : "教师"};
    auto weak = weakAs<MVTTestSelectViewController>();
    for (int i = 0; i < 3; ++i) {
        auto tab = Button::buttonWithType(ButtonType::Custom);
        tab->setFrame({100.0 * i, 0, 100, 30});
        tab->setTag(kFirstTabTag + i);
        tab->setTitle(localized(titles[i]));
        tab->titleLabel()->setFont(Font::boldSystemFontOfSize(14));
        tab->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toSelect(static_cast<Button&>(control));
        });
        segView_->addSubview(tab);
    }
    view()->addSubview(segView_);
    // Opens on the first tab through the same path as a tap. The cast relies on segView_ holding
    // nothing but the buttons added above, in tag order.
    toSelect(*std::static_pointer_cast<Button>(segView_->subviews().front()));
}

void MVTTestSelectViewController::toSelect(Button& tapped) {
    // Tags start at kFirstTabTag (11), so taking off 10 gives the tab numbers 1 to 3 that the
    // image names, ofTab and choiceOfTab work with. Tag 12 is tab 2, drawn with
    // "Segmented-2-act.png" when current.
    const int n = tapped.tag() - 10;
    for (const auto& sub : segView_->subviews()) {
        auto tab = std::dynamic_pointer_cast<Button>(sub);
        if (!tab) continue;
        const int number = tab->tag() - 10;
        const bool current = tab.get() == &tapped;
        tab->setBackgroundImage(Image::imageNamed("Segmented-" + std::to_string(number) + (current ? "-act.png" : ".png")));
        if (number == 1 && current) tab->setBackgroundImage(Image::imageNamed("Segmented-1.png"), ControlStateHighlighted);
        tab->setTitleColor(current ? Color::whiteColor() : kPickerTabGreen);
        // The current tab takes no taps, so it cannot be selected twice in a row; it becomes
        // tappable again when another tab is selected.
        tab->setUserInteractionEnabled(!current);
    }
    selectIndex_ = n;
    // selectIndex_ and dataArr_ change together before the reload, since the rows come from one
    // and their checkmarks from the other.
    dataArr_ = allDataDic_ ? allDataDic_->ofTab(n) : std::vector<FilterChoice>();
    if (mytableview_) mytableview_->reloadData();
}

void MVTTestSelectViewController::initmytableview() {
    if (mytableview_) {
        mytableview_->reloadData();
        return;
    }
    const Rect screen = Screen::mainScreen().bounds();
    // Starts at y 60, which is 15 below the tabs (they end at 45). The width follows the view, the
    // height the screen.
    mytableview_ = std::make_shared<TableView>(Rect(0, 60, view()->bounds().width(), screen.height() - 124));
    mytableview_->setBackgroundColor(Color::clear());
    mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    view()->addSubview(mytableview_);
}

std::optional<FilterChoice>& MVTTestSelectViewController::choiceOfTab(int tab) {
    if (tab == 1) return picks_.level;
    if (tab == 2) return picks_.subject;
    return picks_.third;
}

bool MVTTestSelectViewController::matchesChoice(const FilterChoice& option) const {
    // The cast only lets this const method reuse choiceOfTab; the choice is read here, not
    // changed.
    const auto& choice = const_cast<MVTTestSelectViewController*>(this)->choiceOfTab(selectIndex_);
    return choice && choice->sameAs(option);
}

int MVTTestSelectViewController::numberOfRowsInSection(TableView&, int) { return int(dataArr_.size()); }

std::shared_ptr<TableViewCell> MVTTestSelectViewController::cellForRowAtIndexPath(TableView& table,
                                                                                 const IndexPath& path) {
    // Null both when no cell waits for reuse and when the waiting one has another type; either way
    // a new cell is made.
    auto cell = std::dynamic_pointer_cast<MVTLCTSelectCell>(table.dequeueReusableCellWithIdentifier("LCTSelectCell"));
    if (!cell) {
        cell = MVTLCTSelectCell::make("LCTSelectCell");
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    const FilterChoice& option = dataArr_[std::size_t(path.row)];
    cell->reloadDataWith(option.name, path.row);
    // Both accessory values are assigned, because a reused cell may still carry the checkmark of
    // its former row.
    cell->setAccessoryType(matchesChoice(option) ? TableViewCellAccessoryType::Checkmark
                                                 : TableViewCellAccessoryType::None);
    return cell;
}

double MVTTestSelectViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

void MVTTestSelectViewController::didSelectRowAtIndexPath(TableView& table, const IndexPath& path) {
    if (path.row < 0 || std::size_t(path.row) >= dataArr_.size()) return;
    const FilterChoice& option = dataArr_[std::size_t(path.row)];
    // A reference, so clearing or replacing it edits picks_ directly. The option is copied in, and
    // so outlasts the change of dataArr_ on the next tab.
    auto& choice = choiceOfTab(selectIndex_);
    if (matchesChoice(option))
        choice.reset();
    else
        choice = option;
    table.reloadData();
}
