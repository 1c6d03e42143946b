/*
 * Runs the composer of a course homework: a table of seven fixed rows in which the user fills in a
 * title, picks subject, course and classes, and adds text, pictures and a voice recording. The
 * three choices form a chain, each chooser needing the id picked before it, and a changed choice
 * empties those after it. Handlers change the held state and reload the table, which rebuilds its
 * rows from that state. Sending checks the input, copies it into a form and hands it to the
 * publish action, whose outcome may come after the screen has closed.
 */
#include "homework/MVTAddHWViewController.h"

#include <cstdint>

#include "composer/ComposerText.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "homework/HomeworkScreen.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkPublish.h"
#include "homework/MVTClassListViewcontroller.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/HttpMultipartForm.h"
#include "platform/NotificationCenter.h"
#include "platform/StatisticsKit.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

#include <cstdint>

#include <algorithm>

using namespace platform;

namespace {

constexpr const char* kCourseComposerOctetStream = "application/octet-stream";
// The height of the title, subject and course rows, and of the class row while it has at most one
// class. textViewShouldBeginEditing() counts on three such rows above the classes.
constexpr double kCourseComposerRowHeight = 40;
// From the top of one class chip to the top of the next: the chip's 30 and a gap of 5.
constexpr double kChipPitch = 35;
const Color kChipColour = Color::rgba(0.173, 0.588, 0.961);

double composerScreenWidth() { return Screen::mainScreen().bounds().width(); }
double composerScreenHeight() { return Screen::mainScreen().bounds().height(); }

}  // namespace

void MVTAddHWViewController::viewDidLoad() {
    MVTAddEssayViewController::viewDidLoad();
    setTitle(localized(kPageName));
    StatisticsKit::shared().beginLogPageView(kPageName);
    subjectArray_.clear();
    courseArray_.clear();
    classArray_.clear();
    // The controller owns this delegate, so the delegate gets the controller as a weak reference;
    // a strong one would keep both alive for good.
    bodyDelegate_ = std::make_shared<composer_text::TextDelegateOf<MVTAddHWViewController>>(weakAs<MVTAddHWViewController>());
    textView()->setDelegate(bodyDelegate_);
    picView();
    vedioView();
    // No recording exists yet. From here on the voice row sets this again from `vedioPath` each
    // time its cell is built.
    myvedioView->setHidden(true);
    auto weak = weakAs<MVTAddHWViewController>();
    // Hears of a homework whose outcome was unknown when its send ended and which a later lookup
    // settled; other kinds of change are ignored here. The weak reference keeps the subscription
    // from holding the screen open.
    storeToken_ = HomeworkStore::shared().observe([weak](const HomeworkChange& change) {
        if (auto self = weak.lock(); self && change.kind == HomeworkChange::Kind::Settled)
            self->settledLate(change.itemId, change.done);
    });
}

// ---- Rows

int MVTAddHWViewController::numberOfRowsInSection(TableView&, int) {
    // The row numbers are fixed and used as bare numbers in heightForRowAtIndexPath(),
    // cellForRowAtIndexPath() and the scroll in keyboardWillShow(); a row added or moved has to be
    // changed in all of them.
    numcount = 7;
    return numcount;
}

double MVTAddHWViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const double V = view()->bounds().height();
    switch (indexPath.row) {
    case 3:
        // One class fits the plain row and two need 80. From three on the row follows
        // `classHeight_`, which upAndDown() sets: 80 folded, 145 for four classes unfolded.
        if (classArray_.size() <= 1) return kCourseComposerRowHeight;
        if (classArray_.size() == 2) return 80;
        return std::max(classHeight_, 80.0);
    case 4:
        // The body row grows with its text but keeps a least height. In a view 600 high, a text
        // height of 300 is above 274 and is used as it is, while 260 is not and gives 250.
        return textHeight != 0 && textHeight > V - 326 ? textHeight : V - 350;
    case 5:
        return 90;
    case 6:
        return 55;
    default:
        return kCourseComposerRowHeight;
    }
}

std::shared_ptr<Label> MVTAddHWViewController::labelNamed(const std::string& text, const Rect& rect) {
    auto label = std::make_shared<Label>(rect);
    label->setTextColor(Color::black());
    label->setFont(Font::boldSystemFontOfSize(16));
    label->setBackgroundColor(Color::clear());
    label->setText(text);
    return label;
}

// The subject, course and class rows share this button and its handler; the tag alone tells
// showLists() which chooser to open.
std::shared_ptr<Button> MVTAddHWViewController::addBtnWithTag(int tag) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({composerScreenWidth() - 60, 0, 60, 40});
    button->setImage(Image::imageNamed("add_nor_org"));
    button->setImageEdgeInsets({5, 15, 5, 15});
    button->setTag(tag);
    auto weak = weakAs<MVTAddHWViewController>();
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->showLists(control.tag());
    });
    return button;
}

void MVTAddHWViewController::addSeparator(View& content, double y) {
    auto line = std::make_shared<ImageView>(Rect(0, y, composerScreenWidth(), 1));
    line->setImage(Image::imageNamed("line_10"));
    content.addSubview(line);
}

// A name up to 200 wide is a plain label beside the row's word. A wider one goes into a strip that
// scrolls sideways: a name 260 wide gets a content width of 270 in a window of 200, so its end can
// be reached.
void MVTAddHWViewController::addNameStrip(View& content, const std::string& name, double labelWidth) {
    const double width = TextMeasure::sizeWithFont(name, Font::boldSystemFontOfSize(16)).width;
    if (width <= 200) {
        content.addSubview(labelNamed(name, {labelWidth + 10, 5, 200, 35}));
        return;
    }
    auto strip = std::make_shared<ScrollView>(Rect(60, 5, 200, 30));
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setContentSize({width + 10, 30});
    strip->addSubview(labelNamed(name, {0, 0, width, 35}));
    content.addSubview(strip);
}

std::shared_ptr<TableViewCell> MVTAddHWViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                             const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "cell");
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    // All rows share one reuse identifier, so a cell may come back with the views of another row;
    // they are taken out before this row's are added.
    content->removeAllSubviews();

    const int row = indexPath.row;
    static const char* const kWords[] = {"标题", "科目", "课程", "班级"};
    // The measured width of the row's localized word. What stands beside the word is placed from
    // it, so a longer translation moves the field or name to the right instead of being covered by
    // it.
    double L = 0;
    if (row <= 3) {
        const std::string word = homework::fill("%@:", {localized(kWords[row])});
        L = TextMeasure::sizeWithFont(word, Font::boldSystemFontOfSize(16)).width;
        content->addSubview(labelNamed(word, {5, 5, L, 35}));
    }
    switch (row) {
    case 0:
        // The field is made once and put back on each build of the row, so the typed title
        // survives a reload. Its frame is set again below because the cell is built anew each
        // time.
        if (!titletField_) {
            titletField_ = std::make_shared<TextField>(Rect(L + 15, 7, 200, 30));
            titletField_->setDelegate(weakAs<TextFieldDelegate>());
        }
        titletField_->setFrame({L + 15, 7, 200, 30});
        content->addSubview(titletField_);
        addSeparator(*content, 39);
        break;
    case 1:
        content->addSubview(addBtnWithTag(kSubjectButtonTag));
        if (!subjectArray_.empty()) content->addSubview(labelNamed(subjectArray_[0].name, {L + 10, 5, 200, 35}));
        addSeparator(*content, 39);
        break;
    case 2:
        content->addSubview(addBtnWithTag(kCourseButtonTag));
        if (!courseArray_.empty()) addNameStrip(*content, courseArray_[0].name, L);
        addSeparator(*content, 39);
        break;
    case 3:
        content->addSubview(addBtnWithTag(kClassButtonTag));
        // Rebuilds the chips and the fold button from `classArray_`, `show_` and `classHeight_`.
        // Both views may be null afterwards: there are no chips without classes and no fold button
        // below three.
        putRecivedView();
        if (classesView_) content->addSubview(classesView_);
        if (upDownBt_) content->addSubview(upDownBt_);
        addSeparator(*content, classHeight_ - 1);
        break;
    case 4: {
        auto text = textView();
        // A `textHeight` of 0 means the body has no fitted height, so it takes the default frame.
        // Any other value leaves the frame as textViewDidEndEditing() had it fitted.
        if (textHeight == 0) text->setFrame({5, 2, view()->bounds().width() - 10, view()->bounds().height() - 348});
        content->addSubview(text);
        break;
    }
    case 5:
        content->addSubview(picScrollView);
        break;
    case 6:
        content->addSubview(myvedioView);
        myvedioView->setHidden(vedioPath.empty());
        break;
    default:
        break;
    }
    return cell;
}

// ---- Choosing subject, course and classes

void MVTAddHWViewController::showLists(int tag) {
    std::shared_ptr<MVTClassListViewcontroller> chooser;
    if (tag == kSubjectButtonTag) {
        // Remembers which choice is open, since returnList() gets the chosen entries without their
        // kind. In the branches below it is set after the check, so a refused tap leaves it as it
        // was.
        rowNum_ = 1;
        chooser = MVTClassListViewcontroller::initWithArray(subjectArray_, 1, "");
        chooser->setTitle(localized("选择科目"));
    } else if (tag == kCourseButtonTag) {
        // The course chooser is opened with the subject's id, so without one the user is asked to
        // choose a subject first. The class chooser asks for a course in the same way.
        if (subjectArray_.empty() || !subjectArray_[0].raw.contains("id")) {
            showAlert(localized("选择科目"), localized("知道了"));
            return;
        }
        rowNum_ = 2;
        chooser = MVTClassListViewcontroller::initWithArray(courseArray_, 2, textOf(subjectArray_[0].raw, "id"));
        chooser->setTitle(localized("选择课程"));
    } else if (tag == kClassButtonTag) {
        if (courseArray_.empty() || !courseArray_[0].raw.contains("id")) {
            showAlert(localized("选择课程"), localized("知道了"));
            return;
        }
        rowNum_ = 3;
        chooser = MVTClassListViewcontroller::initWithArray(classArray_, 3, textOf(courseArray_[0].raw, "id"));
        chooser->setTitle(localized("选择班级"));
    } else {
        return;
    }
    chooser->setDelegate(weakAs<AllListDelegate>());
    if (navigationController()) navigationController()->pushViewController(chooser, true);
}

// Takes over what the chooser opened by showLists() hands back. An unchanged choice returns early,
// so confirming the same subject again keeps the course and classes already picked.
void MVTAddHWViewController::returnList(const ListChoice& choice) {
    // What the chooser hands back, read into records once.
    const auto chosen = SchoolClass::listFromJson(choice.entriesAsTheyCame());
    // Compares the raw records in order and in number: the same classes in another order count as
    // a new choice.
    const auto same = [&chosen](const std::vector<SchoolClass>& held) {
        return std::equal(chosen.begin(), chosen.end(), held.begin(), held.end(),
                          [](const SchoolClass& a, const SchoolClass& b) { return a.raw == b.raw; });
    };
    switch (rowNum_) {
    case 3:
        if (same(classArray_)) return;
        classArray_ = chosen;
        // A new set of classes starts folded, so an unfolded height such as 180 goes back to 80
        // together with `show_`.
        if (classHeight_ > 80) classHeight_ = 80;
        show_ = false;
        break;
    case 2:
        if (same(courseArray_)) return;
        courseArray_ = chosen;
        // The classes were picked from the chooser of the former course and must not be sent with
        // another one. A new subject below drops the course too, for the same reason.
        classArray_.clear();
        break;
    case 1:
        if (same(subjectArray_)) return;
        subjectArray_ = chosen;
        courseArray_.clear();
        classArray_.clear();
        break;
    default:
        return;
    }
    addTableView->reloadData();
}

// Builds the class chips afresh for the class row. The old views are taken out first, because the
// row adds whatever the two members hold and stale chips would carry positions that no longer
// match `classArray_`.
void MVTAddHWViewController::putRecivedView() {
    if (classesView_) classesView_->removeFromSuperview();
    classesView_.reset();
    if (upDownBt_) upDownBt_->removeFromSuperview();
    upDownBt_.reset();
    if (classArray_.empty()) return;

    classesView_ = std::make_shared<View>(Rect(0, 0, 265, classHeight_));
    classesView_->setBackgroundColor(Color::clear());
    auto weak = weakAs<MVTAddHWViewController>();
    // Folded, the first two classes are shown; unfolded, all of them. Five classes give two chips
    // or five.
    const std::size_t shown = show_ ? classArray_.size() : std::min<std::size_t>(2, classArray_.size());
    for (std::size_t i = 0; i < shown; ++i) {
        // Chips start at 6 and follow each other by the pitch: the first three lie at 6, 41 and
        // 76.
        auto chip = std::make_shared<View>(Rect(60, 6 + kChipPitch * static_cast<double>(i), 205, 30));
        chip->setBackgroundColor(kChipColour.withAlpha(0.3));
        chip->setBorderWidth(1);
        chip->setBorderColor(kChipColour.withAlpha(0.7));
        chip->setCornerRadius(8);
        // The tag ties a chip to its place in `classArray_`: deleteReceiver() finds the chip by it
        // and cancelBtnClick() turns it back into the index.
        chip->setTag(static_cast<int>(i) + kChipTagBase);
        const std::string shownName = classArray_[i].name;
        const Font font = Font::boldSystemFontOfSize(16);
        const double w = TextMeasure::sizeWithFont(shownName, font).width;
        auto label = labelNamed(shownName, {(205 - w) / 2, 2.5, w, 25});
        label->setTextAlignment(TextAlignment::Center);
        label->setUserInteractionEnabled(false);
        // A name wider than its chip would start left of it when centred, so it begins at 0 in a
        // scrolling strip instead. A name 105 wide stays centred, at 50.
        if (w > 205) {
            auto strip = std::make_shared<ScrollView>(Rect(0, 0, 200, 30));
            strip->setShowsHorizontalScrollIndicator(false);
            strip->setContentSize({w + 10, 30});
            label->setFrame({0, 2.5, w, 25});
            strip->addSubview(label);
            chip->addSubview(strip);
        } else {
            chip->addSubview(label);
        }
        const int position = static_cast<int>(i);
        chip->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->tapToremoveDelete();
        }));
        chip->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weak, position](GestureRecognizer& g) {
            // A long press reports further states as it goes on; acting on the first one shows the
            // remove button once for each press.
            if (g.state() != GestureState::Began) return;
            if (auto self = weak.lock()) self->deleteReceiver(position);
        }));
        classesView_->addSubview(chip);
    }

    // Up to two classes are visible without unfolding, so the button appears from the third on. It
    // is placed from `classHeight_`: at 46 in a folded row of 80.
    if (classArray_.size() >= 3) {
        upDownBt_ = Button::buttonWithType(ButtonType::Custom);
        upDownBt_->setFrame({275, classHeight_ - 34, 30, 30});
        upDownBt_->setImage(Image::imageNamed(show_ ? "listup" : "listdown"));
        upDownBt_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->upAndDown();
        });
    }
}

// Folds or unfolds the class row. Unfolded, five classes need 5 * 35 + 5 = 180, and the last chip
// ends at 176; folded, the height is 80. The reload rebuilds the chips for the new state.
void MVTAddHWViewController::upAndDown() {
    show_ = !show_;
    classHeight_ = show_ ? static_cast<double>(classArray_.size()) * kChipPitch + 5 : 80;
    addTableView->reloadData();
}

// Takes the remove button off every chip. Tag 1 is kept for that button within a chip, so nothing
// else put into a chip should use it.
void MVTAddHWViewController::tapToremoveDelete() {
    if (!classesView_) return;
    for (const auto& chip : classesView_->subviews())
        if (auto button = chip->viewWithTag(1)) button->removeFromSuperview();
}

// Shows the remove button on the long-pressed chip. One chip at a time has it: a chip that has it
// already is left alone, and the others lose theirs first, so `selectTag_` names the chip whose
// button is visible.
void MVTAddHWViewController::deleteReceiver(int position) {
    if (!classesView_) return;
    auto chip = classesView_->viewWithTag(position + kChipTagBase);
    if (!chip || chip->viewWithTag(1)) return;
    tapToremoveDelete();
    auto remove = Button::buttonWithType(ButtonType::Custom);
    remove->setFrame({0.5, 5, 20, 20});
    remove->setImage(Image::imageNamed("icon_57.png"));
    remove->setTag(1);
    auto weak = weakAs<MVTAddHWViewController>();
    remove->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->cancelBtnClick();
    });
    chip->addSubview(remove);
    selectTag_ = position + kChipTagBase;
}

void MVTAddHWViewController::cancelBtnClick() {
    // The inverse of the chip's tag: the third chip gives position 2. The range check guards the
    // erase in case the tag matches no class held now.
    const int position = selectTag_ - kChipTagBase;
    if (position < 0 || position >= static_cast<int>(classArray_.size())) return;
    classArray_.erase(classArray_.begin() + position);
    if (classHeight_ > 40) classHeight_ -= kChipPitch;
    addTableView->reloadData();
}

// ---- Keyboard and editing

bool MVTAddHWViewController::bodyEditing() const { return mytextView && mytextView->isFirstResponder(); }

// Makes the bar above the keyboard on first use and places it on each call. In a view 700 high
// with a keyboard of 250 it lies at 410, its 40 ending where the keyboard begins. Callers use
// `hidKeyBoardView` unchecked afterwards, so this has to run before they do.
void MVTAddHWViewController::ensureKeyboardBar(double keyboardHeight) {
    const double V = view()->bounds().height();
    const double W = composerScreenWidth();
    if (!hidKeyBoardView) {
        auto weak = weakAs<MVTAddHWViewController>();
        hidKeyBoardView = composer_text::makeDoneBar(V - keyboardHeight - 40, W, [weak] {
            if (auto self = weak.lock()) self->removeKeyBoard();
        });
        view()->addSubview(hidKeyBoardView);
    }
    hidKeyBoardView->setFrame({0, V - keyboardHeight - 40, W, 40});
    view()->bringSubviewToFront(hidKeyBoardView);
}

// Comes for the title field as well as for the body. The table shrinks for the body alone, and
// once per showing of the keyboard; later changes of its size are handled by keyboardChange(). For
// the title the bar is made but stays hidden.
void MVTAddHWViewController::keyboardWillShow(const Notification& notification) {
    const Rect keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey);
    ensureKeyboardBar(keyboard.height());
    const double V = view()->bounds().height();
    if (bodyEditing() && !hasKeyBoard_) {
        isFirst_ = false;
        hasKeyBoard_ = true;
        addTableView->setFrame({0, 0, composerScreenWidth(), V - keyboard.height()});
        // With nothing written yet, the course row is scrolled to the top, which brings the empty
        // body up into the part of the table left above the keyboard.
        if (mytextView->text().empty())
            addTableView->scrollToRowAtIndexPath(IndexPath::forRow(2, 0), TableViewScrollPosition::Top, true);
    }
    hidKeyBoardView->setHidden(!bodyEditing());
}

void MVTAddHWViewController::keyboardChange(const Notification& notification) {
    if (!bodyEditing()) return;
    const Rect keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey);
    ensureKeyboardBar(keyboard.height());
    const double V = view()->bounds().height();
    addTableView->setFrame({0, 0, composerScreenWidth(), V - keyboard.height()});
    hidKeyBoardView->setHidden(false);
}

void MVTAddHWViewController::keyboardWillHidden(const Notification&) {
    // The table gets its height back here while the body still has the focus. The flags are
    // cleared whichever field was edited, so that the next showing of the keyboard lays the table
    // out again.
    if (bodyEditing()) {
        addTableView->setFrame({0, 0, composerScreenWidth(), composerScreenHeight() - 55 - SDH - 44});
        if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    }
    isFirst_ = false;
    hasKeyBoard_ = false;
}

void MVTAddHWViewController::removeKeyBoard() {
    if (bodyEditing()) mytextView->resignFirstResponder();
}

bool MVTAddHWViewController::textFieldShouldBeginEditing(TextField&) {
    // Notes that the title took the focus. textViewShouldBeginEditing() uses it when the user goes
    // on to the body; a hiding keyboard clears it.
    isFirst_ = true;
    addTableView->setFrame({0, 0, composerScreenWidth(), composerScreenHeight()});
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    return true;
}

bool MVTAddHWViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

bool MVTAddHWViewController::textViewShouldBeginEditing() {
    const double V = view()->bounds().height();
    const double W = composerScreenWidth();
    // True when the title was entered and the keyboard has not hidden since. The title had set the
    // table to the full screen height, so it is made shorter here, before the caret is placed.
    if (isFirst_) {
        addTableView->setFrame({0, 0, W, V - 216});
        addTableView->setContentSize({W, V - 216});
    }
    if (hidKeyBoardView) hidKeyBoardView->setHidden(false);
    // 120 is the three rows of 40 above the classes, so the sum is where the body row begins when
    // the class row is `classHeight_` high: 200 for a height of 80.
    composer_text::keepCaretAboveKeyboard(*addTableView, *mytextView, classHeight_ + 120, V);
    return true;
}

void MVTAddHWViewController::textViewDidBeginEditing() {
    if (auto placeholder = mytextView->viewWithTag(kPlaceholderTag)) placeholder->setHidden(true);
}

void MVTAddHWViewController::textViewDidEndEditing() {
    if (auto placeholder = mytextView->viewWithTag(kPlaceholderTag)) placeholder->setHidden(!mytextView->text().empty());
    const double V = view()->bounds().height();
    // The fitted height decides both the frame and the height of the body row, hence the reload at
    // the end. A result of 0 asks for the default frame, as in cellForRowAtIndexPath().
    textHeight = composer_text::fitBodyToText(*mytextView, V - 348);
    if (textHeight == 0) mytextView->setFrame({5, 2, view()->bounds().width() - 10, V - 348});
    addTableView->reloadData();
}

// ---- Sending and leaving

void MVTAddHWViewController::showAlert(const std::string& message, const std::string& button) {
    composer_text::showPrompt(message, button);
}

// Checks the input, then sends. The checks run in a fixed order and stop at the first that fails,
// so the user sees one alert at a time: course, classes, some content, a title, its length. Text,
// a picture or a recording alone is content enough.
void MVTAddHWViewController::sendBtnClicked(Button*) {
    // A second tap while the homework is on its way would publish it twice.
    if (issending) return;
    const std::string course = courseArray_.empty() ? std::string() : textOf(courseArray_[0].raw, "id");
    const std::string title = titletField_ ? titletField_->text() : std::string();
    const std::string body = mytextView ? mytextView->text() : std::string();
    if (courseArray_.empty()) return showAlert(localized("请选择课程后提交"), localized("知道了"));
    if (classArray_.empty()) return showAlert(localized("请选择班级后提交"), localized("知道了"));
    if (body.empty() && imageArray().empty() && vedioPath.empty())
        return showAlert(localized("请输入内容后提交"), localized("知道了"));
    if (title.empty()) return showAlert(localized("请输入标题后提交"), localized("知道了"));
    // The length counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (utf16Length(title) > kTitleLimit) return showAlert(localized("标题不能超过50个字"), localized("知道了"));

    // Comes after the checks, so an input turned down above never enters the sending state that
    // finishSend() ends.
    if (!startSend(titletField_.get())) return;

    // The class ids go as one field joined by commas: classes 12 and 15 become "12,15".
    std::string classes;
    for (const auto& record : classArray_) {
        if (!classes.empty()) classes += ",";
        classes += textOf(record.raw, "id");
    }
    const std::string model = MVTPublicMethod::currentDevicemodel();
    std::vector<std::shared_ptr<Image>> pictures;
    for (const auto& picture : imageArray())
        if (picture.image) pictures.push_back(picture.image);
    const std::string take = vedioPath;
    const bool withPictures = picNum() != 0 && !pictures.empty();
    // Everything the form needs is captured by value, so it can be filled without the screen, and
    // edits made after the tap do not reach it.
    auto parts = [title, body, classes, model, pictures, withPictures, take](HttpMultipartForm& form) {
        if (!title.empty()) form.appendPart("title", title);
        if (!body.empty()) form.appendPart("content", body);
        if (!classes.empty()) form.appendPart("classes", classes);
        if (withPictures) {
            int number = 1;
            for (const auto& picture : pictures) {
                // A single picture has no number in its name; several are numbered from 1 in the
                // order they are listed. The name holds Chinese text, so it is percent-escaped
                // before it goes into the part.
                const std::string name = pictures.size() == 1
                                             ? "来自" + model + "的图片.png"
                                             : "来自" + model + "的图片" + std::to_string(number) + ".png";
                form.appendPart("image", percentEscape(name), kCourseComposerOctetStream, MVTPublicMethod::imageData(picture));
                ++number;
            }
        }
        composer_text::appendVoiceParts(form, take);
    };
    // The homework goes out whether or not the composer is still open; the store tells the
    // subject grid and the tab bar, and the outcome's alert is shown wherever the user is.
    auto weak = weakAs<MVTAddHWViewController>();
    // Forgets a course awaited from an earlier send, so that this send starts with nothing left to
    // settle.
    awaited_.clear();
    HomeworkPublish::publishCourseHomework(
        course, title, body, parts, [weak, course](const StoreOutcome& outcome) {
            // The screen may be gone by now. What belongs to it is done through `self` when it
            // still exists; the alerts further down need no screen.
            auto self = weak.lock();
            if (self) self->finishSend();
            if (outcome.done()) {
                if (self) self->sentAndDone();
                return;
            }
            // The outcome may still be found by a later lookup. Its change names the course, not
            // the new homework, so the course is what the screen waits for; the observer set in
            // viewDidLoad() passes it on.
            if (self && outcome.unknown()) self->awaited_.await(course);
            // Another user may be signed in by now, and the alerts below concern the one who sent.
            if (!outcome.current) return;
            if (outcome.kind == StoreOutcome::Kind::Refused) showAlert(localized("保存失败,请重新发送"), localized("确定"));
            // No address to send to, or the service is seen not to have it.
            else if (!store_action::tellNotDone(outcome)) showAlert(localized("发送失败,请重新发送"), localized("确定"));
        });
}

void MVTAddHWViewController::sentAndDone() {
    awaited_.clear();
    // Sent: the take's files have done their work.
    deleteVedio();
    // The question whether to leave may still be open when the homework turns out to be sent. It
    // is closed first, since an answer to it would have leave() dismiss the screen again.
    composer_text::closeLeaveQuestion(leaveQuestion_);
    dismissViewController(true);
}

// Tells goback() whether leaving would lose anything. A chosen subject by itself does not count,
// so with nothing else entered the screen closes without asking.
bool MVTAddHWViewController::isEmpty() const {
    const bool noTitle = !titletField_ || titletField_->text().empty();
    const bool noBody = !mytextView || mytextView->text().empty();
    return noTitle && noBody && imageArray().empty() && vedioPath.empty() && classArray_.empty() && courseArray_.empty();
}

void MVTAddHWViewController::leave() {
    // Left without sending: the take goes with the screen.
    deleteVedio();
    dismissViewController(true);
    StatisticsKit::shared().endLogPageView(kPageName);
}

void MVTAddHWViewController::goback() {
    if (isEmpty()) {
        leave();
        return;
    }
    // The answer comes back through alertViewClickedButtonAtIndex(). The question is kept so that
    // sentAndDone() can close it.
    leaveQuestion_ = composer_text::askToLeave(weakAs<AlertViewDelegate>());
}

void MVTAddHWViewController::alertViewClickedButtonAtIndex(AlertView&, long index) {
    // Index 1 is the button that leaves; any other answer keeps the composer and its content as
    // they are.
    if (index == 1) leave();
}
