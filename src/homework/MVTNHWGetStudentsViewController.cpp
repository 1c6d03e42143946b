/*
 * Lets a user pick homework recipients, as whole classes or as single pupils. The classes load
 * first and become a strip of tabs; the current tab's pupils then load into a grid, and both
 * replies are kept in roster_. Taps in the grid, the select-all button and picks from the name
 * search change chosen_, where a class stands either as whole or as a list of pupils. Buttons and
 * tab texts are updated by hand after such a change, so code that touches chosen_ must also
 * refresh them. Finishing hands the choice to the delegate and leaves the screen.
 */
#include "homework/MVTNHWGetStudentsViewController.h"

#include "core/ServiceAddress.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "core/InternationalControl.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>

using namespace platform;
using homework::kAccent;

namespace {

// The search bar fills the first 44 points, the class strip the next 44, and the grid starts below
// both at 88.
constexpr double kPickerStripTop = 44;
constexpr double kPickerGridTop = 88;
// Tags that find a tab's two labels and a pupil button's check mark again after they are built.
constexpr int kPickerTabNameTag = 1;
constexpr int kPickerTabTextTag = 2;
constexpr int kPickerCheckTag = 3;
// Student buttons and their name labels in the grid (the select-all button has neither).
constexpr int kPickerStudentButtonTag = 500;
constexpr int kPickerStudentNameTag = 501;
const Color kPickerBorderGrey = Color::rgba(0.851, 0.871, 0.847);

Rect pickerScreenBounds() { return Screen::mainScreen().bounds(); }

}  // namespace

// Builds the views from back to front and starts the class request last, because its reply fills
// the strip and the grid made here. The button closures hold the screen weakly, so a button does
// not keep its own screen alive.
void MVTNHWGetStudentsViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    setTitle(localized("作业接收人"));
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    setRightTextButton(localized("完成"), [weak] {
        if (auto self = weak.lock()) self->toDone();
    });

    const Rect screen = pickerScreenBounds();
    // From system 7 on the content reaches under the 20 point status bar, so the header picture is
    // 64 high instead of 44.
    const bool seven = Screen::systemVersion() >= 7;
    topBackground_ = std::make_shared<ImageView>(Rect(0, 0, screen.width(), seven ? 64 : 44));
    topBackground_->setImage(Image::imageNamed(seven ? "header_bg_7" : "header_bg"));
    // Shown by showNagView during a search, when it stands in for the hidden navigation bar.
    topBackground_->setHidden(true);
    view()->addSubview(topBackground_);

    contentView_ = std::make_shared<View>(Rect(0, 0, screen.width(), screen.height() - 64));
    contentView_->setBackgroundColor(Color::clear());
    view()->addSubview(contentView_);

    searchBar_ = std::make_shared<SearchBar>(Rect(0, 0, screen.width(), 44));
    searchBar_->setPlaceholder(localized("请输入接收人姓名"));
    searchBar_->setDelegate(weakAs<SearchBarDelegate>());
    contentView_->addSubview(searchBar_);
    cancelBtn_ = Button::buttonWithType(ButtonType::Custom);
    // Starts just past the right edge of the screen; showNagView slides it in by 50 points as the
    // search bar narrows by the same amount.
    cancelBtn_->setFrame({screen.width(), 0, 50, 44});
    cancelBtn_->setTitle(localized("取消"));
    cancelBtn_->setTitleColor(kAccent);
    cancelBtn_->setTitleColor(Color::lightGray(), ControlStateHighlighted);
    cancelBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    cancelBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toCancelSearchBar();
    });
    contentView_->addSubview(cancelBtn_);

    classScrol_ = std::make_shared<ScrollView>(Rect(0, kPickerStripTop, screen.width(), 44));
    classScrol_->setShowsHorizontalScrollIndicator(false);
    contentView_->addSubview(classScrol_);
    // Hairlines at the strip's two edges: the lower one starts at 87.5 and, being half a point
    // high, ends where the grid begins at 88.
    for (double y : {kPickerStripTop, 87.5}) {
        auto line = std::make_shared<ImageView>(Rect(0, y, screen.width(), 0.5));
        line->setImage(Image::imageNamed("line1.png"));
        contentView_->addSubview(line);
    }
    // 152 is the 64 points of status and navigation bar plus the 88 points above the grid.
    studentScrol_ = std::make_shared<ScrollView>(Rect(0, kPickerGridTop, screen.width(), screen.height() - 152));
    contentView_->addSubview(studentScrol_);

    selectAllBtn_ = Button::buttonWithType(ButtonType::Custom);
    // Takes the first cell of the grid; showSelectClassStudentInfo starts the pupils at the second
    // cell to leave it free.
    selectAllBtn_->setFrame({10, 10, 52, 52});
    selectAllBtn_->setBackgroundColor(Color::whiteColor());
    selectAllBtn_->setCornerRadius(2);
    selectAllBtn_->setBorderWidth(0.5);
    selectAllBtn_->setBorderColor(kPickerBorderGrey);
    selectAllBtn_->titleLabel()->setFont(Font::systemFontOfSize(16));
    selectAllBtn_->titleLabel()->setNumberOfLines(2);
    selectAllBtn_->setTitle(localized("全选"));
    selectAllBtn_->setTitleColor(kAccent);
    // The selected state means the current class is chosen whole, and a tap then clears it, hence
    // the other title and colour.
    selectAllBtn_->setTitle(localized("重置"), ControlStateSelected);
    selectAllBtn_->setTitleColor(Color::red(), ControlStateSelected);
    selectAllBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toSelectAllOrClear(static_cast<Button&>(control));
    });
    // Stays hidden until at least one class has come, since a tap acts on the current class.
    selectAllBtn_->setHidden(true);
    selectAllBtn_->setSelected(false);
    studentScrol_->addSubview(selectAllBtn_);

    // Dims the strip and the grid during a search and covers them, so that they take no taps
    // meanwhile; the table of hits lies on it.
    searchBgView_ = std::make_shared<View>(Rect(0, kPickerStripTop, screen.width(), screen.height() - 64));
    searchBgView_->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
    searchBgView_->setHidden(true);
    contentView_->addSubview(searchBgView_);
    searchTable_ = myTableView::make({0, 0, screen.width(), screen.height() - 64}, TableViewStyle::Plain);
    searchTable_->setBackgroundColor(homework::kBackgroundGrey);
    searchTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    searchTable_->setDataSource(weakAs<TableViewDataSource>().lock());
    searchTable_->setDelegate(weakAs<TableViewDelegate>().lock());
    searchTable_->setHidden(true);
    searchBgView_->addSubview(searchTable_);

    // Clears the loaded data and the pictures but not chosen_, so a selection set beforehand is
    // still there when the tabs and the grid are drawn.
    roster_ = PupilRoster();
    faceImageDic_.clear();
    getClassData();
}

// Replaces the whole-class half of the selection and passes the pupil half back in as it stands.
// No view is refreshed here: showClassInfo reads chosen_ when it builds the tabs.
void MVTNHWGetStudentsViewController::setSelectClassDic(const HomeworkRecipients::WholeClasses& selection) {
    chosen_ = HomeworkRecipients::fromMaps(selection, selectStudentsDic());
}

// The counterpart for single pupils, keeping the whole classes.
void MVTNHWGetStudentsViewController::setSelectStudentsDic(const HomeworkRecipients::PupilsByClass& selection) {
    chosen_ = HomeworkRecipients::fromMaps(selectClassDic(), selection);
}

// Localizes the word and the unit itself, so callers pass the untranslated word. The number goes
// in as text, although its place in the pattern is written %d.
std::string MVTNHWGetStudentsViewController::countText(const char* word, std::size_t count) const {
    return homework::fill("%@ %d %@", {localized(word), std::to_string(count), localized("人")});
}

// Puts the waiting overlay up when a request was really started; the reply takes it down before it
// looks at the records, so a failed load does not leave it standing.
void MVTNHWGetStudentsViewController::getClassData() {
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    const auto request =
        HomeworkReads::loadRecipientClasses([weak](const HomeworkRead<std::vector<SchoolClass>>& read) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            if (!read.records) return;
            self->roster_.addClasses(*read.records);
            // With no class there is no tab to make current, and showClassInfo would still go on
            // to ask for pupils.
            if (self->roster_.classes().empty()) return;
            self->selectAllBtn_->setHidden(false);
            self->showClassInfo();
        });
    if (request) showWaitingOverlay(true);
}

// Lays the tabs out from left to right, makes the first one current and loads its pupils. A name
// 40 points wide gives a tab of 50, so from x = 10 the next tab starts at 70.
void MVTNHWGetStudentsViewController::showClassInfo() {
    const double width = pickerScreenBounds().width();
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    double x = 10;
    bool first = true;
    for (const auto& schoolClass : roster_.classes()) {
        const std::string& classId = schoolClass.id;
        const std::string& name = schoolClass.name;
        // Must measure with the same font as the name label below, or the names no longer fit
        // their tabs.
        const double w = TextMeasure::sizeWithFont(name, Font::systemFontOfSize(14)).width + 10;
        auto tab = Button::buttonWithType(ButtonType::Custom);
        tab->setFrame({x, 2, w, 40});
        // The tab carries its class id here; tabOfClass and classBtnClicked read it back.
        tab->setAccessibilityValue(classId);
        tab->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->classBtnClicked(static_cast<Button&>(control));
        });
        auto nameLabel = std::make_shared<Label>(Rect(2, 0, w - 4, 22));
        nameLabel->setTag(kPickerTabNameTag);
        nameLabel->setFont(Font::systemFontOfSize(14));
        nameLabel->setTextColor(first ? kAccent : Color::darkGray());
        nameLabel->setTextAlignment(TextAlignment::Center);
        nameLabel->setText(name);
        nameLabel->setUserInteractionEnabled(false);
        tab->addSubview(nameLabel);
        auto text = std::make_shared<Label>(Rect(2, 20, w - 4, 18));
        text->setTag(kPickerTabTextTag);
        text->setFont(Font::systemFontOfSize(12));
        text->setTextColor(Color::lightGray());
        text->setTextAlignment(TextAlignment::Center);
        text->setUserInteractionEnabled(false);
        if (isWhole(classId))
            text->setText(localized("已全选"));
        else if (pupilCount(classId) != 0)
            text->setText(countText("已选", pupilCount(classId)));
        else
            text->setText(localized("未选择"));
        tab->addSubview(text);
        if (first) {
            // The current tab takes no taps, so its grid is not rebuilt for nothing.
            // classBtnClicked moves this state along with the colour.
            tab->setUserInteractionEnabled(false);
            if (!underline_) {
                // The tab covers 2 to 42 in height, so the line lies directly under it, drawn in
                // by 5 points on either side.
                underline_ = std::make_shared<View>(Rect(x + 5, 42, w - 10, 1));
                underline_->setBackgroundColor(kAccent);
                classScrol_->addSubview(underline_);
            }
            // Has to be set before getStudentsData, which takes the class to load from it.
            selectClassId_ = classId;
        }
        classScrol_->addSubview(tab);
        x += w + 10;
        first = false;
    }
    // Set just when the tabs run past the screen; classBtnClicked compares this width with the
    // screen's to decide whether to scroll.
    if (x > width) classScrol_->setContentSize({x, 44});
    getStudentsData();
}

// The strip also holds the underline, which the cast to Button skips. Null when the class has no
// tab.
std::shared_ptr<Button> MVTNHWGetStudentsViewController::tabOfClass(const std::string& classId) const {
    for (const auto& sub : classScrol_->subviews()) {
        auto tab = std::dynamic_pointer_cast<Button>(sub);
        if (tab && tab->accessibilityValue() == classId) return tab;
    }
    return nullptr;
}

// Reads the text back from the label on the tab, not from chosen_; empty for a class without a
// tab.
std::string MVTNHWGetStudentsViewController::selectionTextOf(const std::string& classId) const {
    auto tab = tabOfClass(classId);
    auto label = tab ? std::dynamic_pointer_cast<Label>(tab->viewWithTag(kPickerTabTextTag)) : nullptr;
    return label ? label->text() : "";
}

// Changes the label alone. Callers update chosen_ first, since the count they pass in is taken
// from it.
void MVTNHWGetStudentsViewController::changeClassSelectCountWith(const std::string& classId, const std::string& text) {
    auto tab = tabOfClass(classId);
    if (!tab) return;
    if (auto label = std::dynamic_pointer_cast<Label>(tab->viewWithTag(kPickerTabTextTag))) label->setText(text);
}

// Removes by tag, so the select-all button, a child of the same scroll view, survives.
void MVTNHWGetStudentsViewController::clearGrid() {
    studentScrol_->removeSubviewsWhere([&](const View& sub) { return sub.tag() == kPickerStudentButtonTag || sub.tag() == kPickerStudentNameTag; });
}

// Makes the tapped class current: moves the highlight, scrolls the strip, then fills the grid from
// the roster or, failing that, by a request.
void MVTNHWGetStudentsViewController::classBtnClicked(Button& tapped) {
    const double width = pickerScreenBounds().width();
    for (const auto& sub : classScrol_->subviews()) {
        auto tab = std::dynamic_pointer_cast<Button>(sub);
        if (!tab) continue;
        const bool current = tab.get() == &tapped;
        tab->setUserInteractionEnabled(!current);
        if (auto name = std::dynamic_pointer_cast<Label>(tab->viewWithTag(kPickerTabNameTag)))
            name->setTextColor(current ? kAccent : Color::darkGray());
    }
    const Rect tab = tapped.frame();
    auto line = underline_;
    animate(0.2, [line, tab] { line->setFrame({tab.x() + 5, 42, tab.width() - 10, 1}); });
    const double contentWidth = classScrol_->contentSize().width;
    if (contentWidth > width) {
        // Brings the tab to 10 points from the left edge, but not past the end of the strip. On a
        // 320 wide screen with 600 of content, a tab at 200 gives 510, below 600, so the offset is
        // 190; a tab at 300 gives 610, so the offset is the end, 280.
        const double offset = tab.x() + width - 10 >= contentWidth ? contentWidth - width : tab.x() - 10;
        classScrol_->setContentOffset({offset, 0}, true);
    }
    selectClassId_ = tapped.accessibilityValue();
    // Emptied before the pupils are there, because studentsBtnClicked files a tap under
    // selectClassId_ and the old class's pupils would otherwise land in the new one.
    clearGrid();
    selectAllBtn_->setSelected(isWhole(selectClassId_));
    if (roster_.pupils().contains(selectClassId_))
        showSelectClassStudentInfo();
    else
        getStudentsData();
}

// Loads the pupils of the class current at the call. The id is copied into the reply's closure
// because selectClassId_ may change before the reply comes; the pupils are then filed under their
// own class and the grid is left alone.
void MVTNHWGetStudentsViewController::getStudentsData() {
    const std::string classId = selectClassId_;
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    const auto request =
        HomeworkReads::loadClassPupils(classId, [weak, classId](const HomeworkRead<std::vector<Pupil>>& read) {
            auto self = weak.lock();
            if (!self) return;
            self->showWaitingOverlay(false);
            if (!read.records) return;
            self->roster_.setPupils(classId, *read.records);
            // Another class may have been chosen while this one's pupils came.
            if (classId != self->selectClassId_) return;
            self->selectAllBtn_->setSelected(self->isWhole(classId));
            self->showSelectClassStudentInfo();
        });
    if (request) showWaitingOverlay(true);
}

// Keeps the selected state and the check mark in step. studentsBtnClicked tells from the selected
// state which way a tap goes, so change neither on its own.
void MVTNHWGetStudentsViewController::setChosen(Button& button, bool chosen) {
    button.setSelected(chosen);
    if (auto check = button.viewWithTag(kPickerCheckTag)) check->setHidden(!chosen);
}

// Rebuilds the grid from the roster and chosen_, so it can be called again at any time for the
// current class.
void MVTNHWGetStudentsViewController::showSelectClassStudentInfo() {
    const std::string classId = selectClassId_;
    const auto& students = roster_.pupilsOf(classId);
    clearGrid();
    if (students.empty()) {
        selectAllBtn_->setSelected(false);
        selectAllBtn_->setEnabled(false);
        return;
    }
    // A class whose pupils were picked one by one, before its list was known, becomes a whole
    // class here. Using at least instead of equal also covers a selection with more ids than the
    // list.
    if (pupilCount(classId) >= students.size()) {
        selectAllBtn_->setSelected(true);
        chosen_.setWhole(classId, std::to_string(students.size()));
    }
    // Undoes the disabling that an empty class shown earlier left behind.
    selectAllBtn_->setEnabled(true);

    const double width = pickerScreenBounds().width();
    // Five columns of 52 with margins of 10 use 280 points, and the rest is shared by the four
    // gaps. At a width of 320 the pitch is 62, so the last column runs from 258 to 310.
    const double pitch = (width - 280) / 4 + 52;
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    for (std::size_t j = 0; j < students.size(); ++j) {
        // Cell 0 belongs to the select-all button. The pupil at index 4 gets k = 5 and so opens
        // the second row, at x = 10 and y = 82.
        const std::size_t k = j + 1;
        const double x = pitch * static_cast<double>(k % 5) + 10;
        // A row is 72 high: the 52 point button and the 20 point name under it.
        const double y = 72 * static_cast<double>(k / 5) + 10;
        const std::string& uid = students[j].uid;
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({x, y, 52, 52});
        button->setCornerRadius(2);
        button->setClipsToBounds(true);
        button->setTag(kPickerStudentButtonTag);
        button->setAccessibilityValue(uid);
        auto check = std::make_shared<ImageView>(Rect(33, 35, 17, 15));
        check->setTag(kPickerCheckTag);
        check->setImage(Image::imageNamed("nhw_dui"));
        check->setUserInteractionEnabled(false);
        button->addSubview(check);
        if (auto cached = faceImageDic_.find(uid); cached != faceImageDic_.end()) {
            button->setImage(cached->second);
        } else {
            // A placeholder until loadAvatar delivers the picture to this button.
            button->setImage(Image::imageNamed("nhw_stdFace"));
            loadAvatar(button, uid, false);
        }
        // Both forms of selection count, as a pupil of a whole class need not be listed singly.
        setChosen(*button, isWhole(classId) || listHas(classId, uid));
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->studentsBtnClicked(static_cast<Button&>(control));
        });
        studentScrol_->addSubview(button);
        auto name = std::make_shared<Label>(Rect(x - 3, y + 52, 58, 20));
        name->setTag(kPickerStudentNameTag);
        name->setFont(Font::systemFontOfSize(12));
        name->setTextColor(homework::kTextGrey);
        name->setTextAlignment(TextAlignment::Center);
        name->setText(students[j].name);
        studentScrol_->addSubview(name);
    }
    // The select-all cell counts too. With 9 pupils there are 10 cells, two full rows and a height
    // of 154; with 10 pupils the eleventh cell opens a third row and makes it 226.
    const std::size_t cells = students.size() + 1;
    double height = 72 * static_cast<double>(cells / 5) + 10;
    if (cells % 5 != 0) height += 72;
    const double gridHeight = studentScrol_->frame().height();
    studentScrol_->setContentSize({width, height > gridHeight ? height : gridHeight});
}

// Null when the pupil is not in the grid now shown. The cast relies on the tag being given to
// buttons alone.
std::shared_ptr<Button> MVTNHWGetStudentsViewController::buttonOfStudent(const std::string& uid) const {
    for (const auto& sub : studentScrol_->subviews())
        if (sub->tag() == kPickerStudentButtonTag && sub->accessibilityValue() == uid) return std::static_pointer_cast<Button>(sub);
    return nullptr;
}

// Toggles one pupil of the current class and brings chosen_, the select-all button and the tab
// text into line.
void MVTNHWGetStudentsViewController::studentsBtnClicked(Button& button) {
    const std::string classId = selectClassId_;
    const std::string uid = button.accessibilityValue();
    const auto& students = roster_.pupilsOf(classId);
    const bool nowChosen = !button.isSelected();
    setChosen(button, nowChosen);
    if (nowChosen) {
        chosen_.addPupil(classId, uid);
        // Picking the last missing pupil turns the list into a whole class.
        if (pupilCount(classId) >= students.size()) {
            chosen_.setWhole(classId, std::to_string(students.size()));
            selectAllBtn_->setSelected(true);
            changeClassSelectCountWith(classId, localized("已全选"));
        } else {
            changeClassSelectCountWith(classId, countText("已选择", pupilCount(classId)));
        }
        return;
    }
    // Taking one pupil out of a whole class turns it into a list of the others: of 30 pupils, 29
    // are added singly and the tab shows 29.
    if (isWhole(classId)) {
        chosen_.clearWhole(classId);
        selectAllBtn_->setSelected(false);
        for (const auto& student : students)
            if (student.uid != uid) chosen_.addPupil(classId, student.uid);
    } else {
        chosen_.removePupil(uid);
    }
    // Counted after the removal, so that zero brings back the text for nothing chosen.
    const std::size_t left = pupilCount(classId);
    changeClassSelectCountWith(classId, left == 0 ? localized("未选择") : countText("已选择", left));
}

// Chooses the current class whole or clears it, depending on the button's state before the tap.
void MVTNHWGetStudentsViewController::toSelectAllOrClear(Button& button) {
    const std::string classId = selectClassId_;
    const bool whole = !button.isSelected();
    button.setSelected(whole);
    // Single picks go in both cases: the whole-class entry replaces them, or nothing is to remain.
    chosen_.dropPupilsOf(classId);
    if (whole) {
        if (!isWhole(classId)) chosen_.setWhole(classId, std::to_string(roster_.pupilsOf(classId).size()));
        changeClassSelectCountWith(classId, localized("已全选"));
    } else {
        chosen_.clearWhole(classId);
        changeClassSelectCountWith(classId, localized("未选择"));
    }
    for (const auto& sub : studentScrol_->subviews())
        if (sub->tag() == kPickerStudentButtonTag) setChosen(static_cast<Button&>(*sub), whole);
}

// Fetches a pupil's picture for a grid button or, with searchRow, for the image view of a search
// row. The target is held weakly, as the grid may be rebuilt before the picture comes.
void MVTNHWGetStudentsViewController::loadAvatar(const std::shared_ptr<View>& target, const std::string& uid,
                                                 bool searchRow) {
    std::weak_ptr<View> weakTarget = target;
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    const std::string path = ServiceAddress::avatarUrl(uid, searchRow);
    homework::loadPictureInBackground(path, [weak, weakTarget, uid, searchRow](std::shared_ptr<Image> image) {
        auto self = weak.lock();
        if (!self) return;
        if (!image) {
            // A failed load is remembered as the default picture, so later drawings find an entry
            // and do not ask again. The waiting view keeps its placeholder.
            self->faceImageDic_[uid] = Image::imageNamed("default_user");
            return;
        }
        // Stored before the view is looked up, so the picture is kept even if its view is gone.
        // The key is the uid alone, so grid and search rows share the entry.
        self->faceImageDic_[uid] = image;
        auto view = weakTarget.lock();
        if (!view) return;
        if (searchRow) {
            if (auto picture = std::dynamic_pointer_cast<ImageView>(view)) picture->setImage(image);
        } else if (auto button = std::dynamic_pointer_cast<Button>(view)) {
            button->setImage(image);
        }
    });
}

// ---- Search

void MVTNHWGetStudentsViewController::searchBarTextDidBeginEditing(SearchBar&) { showNagView(false); }

// True restores the normal layout, false opens the search layout: navigation bar hidden, content
// moved up, search bar narrowed beside the cancel button.
void MVTNHWGetStudentsViewController::showNagView(bool show) {
    const Rect screen = pickerScreenBounds();
    auto stack = navigationController();
    if (stack) stack->setNavigationBarHidden(!show, true);
    // With the navigation bar gone, the content must still start below the status bar on system 7
    // and later.
    const double top = Screen::systemVersion() >= 7 ? 20 : 0;
    auto content = contentView_;
    auto bar = searchBar_;
    auto cancel = cancelBtn_;
    topBackground_->setHidden(show);
    searchBgView_->setHidden(show);
    animate(0.2, [=] {
        if (show) {
            content->setFrame({0, 0, screen.width(), screen.height() - 64});
            bar->setFrame({0, 0, screen.width(), 44});
            cancel->setFrame({screen.width(), 0, 50, 44});
        } else {
            content->setFrame({0, top, screen.width(), screen.height() - 20});
            bar->setFrame({0, 0, screen.width() - 50, 44});
            cancel->setFrame({screen.width() - 50, 0, 50, 44});
        }
    });
}

// Leaves the search layout; also called when a hit is picked, before that pupil is added.
void MVTNHWGetStudentsViewController::toCancelSearchBar() {
    searchBar_->setText("");
    searchBar_->resignFirstResponder();
    showNagView(true);
}

// Putting the keyboard away does not end the search: the layout stays until toCancelSearchBar
// restores it.
void MVTNHWGetStudentsViewController::searchBarSearchButtonClicked(SearchBar& bar) {
    bar.resignFirstResponder();
    getSearchStudentDataWith(bar.text());
}

// A reply without records leaves the earlier hits in place, while an empty result replaces them.
void MVTNHWGetStudentsViewController::getSearchStudentDataWith(const std::string& name) {
    auto weak = weakAs<MVTNHWGetStudentsViewController>();
    const auto request = HomeworkReads::searchPupils(name, [weak](const HomeworkRead<std::vector<Pupil>>& read) {
        auto self = weak.lock();
        if (!self) return;
        self->showWaitingOverlay(false);
        if (!read.records) return;
        self->roster_.setHits(*read.records);
        // Reloading drops the old rows. The table is not unhidden here, so a first search without
        // hits leaves just the dimmed background.
        if (self->roster_.hits().empty()) {
            self->searchTable_->reloadData();
            return;
        }
        self->searchTable_->setHidden(false);
        self->searchTable_->reloadData();
    });
    if (request) showWaitingOverlay(true);
}

int MVTNHWGetStudentsViewController::numberOfRowsInSection(TableView&, int) {
    return static_cast<int>(roster_.hits().size());
}

double MVTNHWGetStudentsViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 50; }

// Cells are reused, so picture, texts and check mark are set again on each call; the subviews are
// made once, when the cell is new.
std::shared_ptr<TableViewCell> MVTNHWGetStudentsViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                      const IndexPath& indexPath) {
    const double width = pickerScreenBounds().width();
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellId);
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, kCellId);
        homework::addSubmissionViews(*cell->contentView());
        // Half a point high at the bottom edge of the 50 point row.
        cell->contentView()->viewWithTag(1000)->setFrame({10, 49.5, width - 20, 0.5});
    }
    const Pupil& hit = roster_.hits().at(indexPath.row);
    auto content = cell->contentView();
    const std::string& uid = hit.uid;
    auto avatar = std::static_pointer_cast<ImageView>(content->viewWithTag(11));
    if (auto cached = faceImageDic_.find(uid); cached != faceImageDic_.end()) {
        avatar->setImage(cached->second);
    } else {
        avatar->setImage(Image::imageNamed("default_user"));
        loadAvatar(avatar, uid, true);
    }
    std::static_pointer_cast<Label>(content->viewWithTag(12))->setText(hit.name);
    std::static_pointer_cast<Label>(content->viewWithTag(13))->setText(hit.className);
    const std::string& classId = hit.classId;
    // Marks pupils already chosen, singly or through their class, which addSearchStudentWith would
    // pass over.
    cell->setAccessoryType(isWhole(classId) || listHas(classId, uid) ? TableViewCellAccessoryType::Checkmark
                                                                      : TableViewCellAccessoryType::None);
    cell->setBackgroundColor(homework::kBackgroundGrey);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

void MVTNHWGetStudentsViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(roster_.hits().size())) return;
    // A copy, so the pupil does not depend on the list of hits while the search is being closed.
    const Pupil hit = roster_.hits()[indexPath.row];
    toCancelSearchBar();
    addSearchStudentWith(hit);
}

// Adds a search hit to the selection as a tap in the grid would, but for a class that need not be
// the current one.
void MVTNHWGetStudentsViewController::addSearchStudentWith(const Pupil& hit) {
    const std::string& classId = hit.classId;
    const std::string& uid = hit.uid;
    // Only pupils of the classes in the strip, not yet chosen, and not of a whole class.
    if (isWhole(classId) || !roster_.hasClass(classId) || listHas(classId, uid)) return;
    chosen_.addPupil(classId, uid);
    // A class whose pupils never came counts as having none.
    const std::size_t size = roster_.pupilsOf(classId).size();
    // For a class not yet loaded, one pick compares 1 with 0 and stays a single pupil;
    // showSelectClassStudentInfo makes the class whole later if its list turns out to be covered.
    if (pupilCount(classId) == size) {
        chosen_.setWhole(classId, std::to_string(size));
        changeClassSelectCountWith(classId, localized("已全选"));
        if (classId == selectClassId_) selectAllBtn_->setSelected(true);
    } else {
        changeClassSelectCountWith(classId, countText("已选择", pupilCount(classId)));
    }
    // The grid shows the current class alone, so a pupil of another class has no button to mark;
    // that grid is drawn from chosen_ when its tab is opened.
    if (classId == selectClassId_)
        if (auto button = buttonOfStudent(uid)) setChosen(*button, true);
}

// ---- Done

std::string MVTNHWGetStudentsViewController::joinedClassIds() const { return chosen_.classIds(); }

std::string MVTNHWGetStudentsViewController::joinedStudentIds() const { return chosen_.pupilIds(); }

int MVTNHWGetStudentsViewController::selectedCount() const { return chosen_.count(); }

// With nothing chosen it shows an alert and stays on the screen. Otherwise the delegate gets the
// choice before the screen is popped; if the delegate is gone, the screen closes all the same.
void MVTNHWGetStudentsViewController::toDone() {
    if (chosen_.empty()) {
        AlertView::make(localized("请选择学生"), "", {}, localized("知道了"))->show();
        return;
    }
    if (auto delegate = delegate_.lock()) delegate->returnList(chosen_.choice());
    goback();
}

void MVTNHWGetStudentsViewController::goback() {
    if (auto stack = navigationController()) {
        // A search may have hidden the bar, which belongs to the whole navigation stack, so it is
        // brought back before the previous screen appears.
        stack->setNavigationBarHidden(false, false);
        stack->popViewController(true);
    }
}
