/*
 * Builds the views of a course homework row once, in initWithStyle, and refills them whenever the
 * cell is used for another row. reloadDataWith picks between two layouts: fillHomework places the
 * labels from top to bottom with a running y offset, and fillMore turns the same cell into the
 * paging row. Both end by setting the cell's own frame, from which the list takes the row height.
 * The row number travels in view tags, and taps go out through a weakly held delegate.
 */
#include "homework/MVTHomeworkCell.h"

#include "core/FileRecord.h"
#include "core/MVTPublicMethod.h"
#include "homework/HomeworkAttachmentList.h"
#include "homework/HomeworkScreen.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

const Color kCourseCellBorder = Color::white(0.882);
const Color kCourseCellAuthor = Color::rgb255(54, 101, 53);
constexpr double kCourseCellMeasureLimit = 200;

// Layout goes by the screen width, not the cell's own frame, so a cell that is in no table yet
// still measures the same.
double courseCellWidth() { return Screen::mainScreen().bounds().width(); }
bool courseCellTeacher() { return homework::currentRole() == "teacher"; }

// A `lines` of 0 lets the label wrap to as many lines as its frame has room for.
std::shared_ptr<Label> courseCellLabel(const Rect& frame, const Font& font, const Color& color, int lines) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    label->setBackgroundColor(Color::clear());
    return label;
}

// The height of a text wrapped by character within `width`, at most 200 points high.
double courseCellMeasure(const std::string& text, const Font& font, double width) {
    return TextMeasure::sizeWithFont(text, font, Size(width, kCourseCellMeasureLimit), LineBreakMode::CharWrap).height;
}

}  // namespace

// The shared_ptr has to exist before initWithStyle runs, because that method calls
// shared_from_this.
std::shared_ptr<MVTHomeworkCell> MVTHomeworkCell::make() {
    auto cell = std::make_shared<MVTHomeworkCell>();
    cell->initWithStyle(TableViewCellStyle::Default, kReuseIdentifier);
    return cell;
}

void MVTHomeworkCell::initWithStyle(TableViewCellStyle style, const std::string& reuseIdentifier) {
    TableViewCell::initWithStyle(style, reuseIdentifier);
    const double width = courseCellWidth();
    auto content = contentView();
    setBackgroundColor(Color::clear());
    auto weak = std::static_pointer_cast<MVTHomeworkCell>(shared_from_this());
    // The button handlers capture this weak pointer. A strong one would form a cycle, cell to
    // button to handler to cell, and the cell would not be freed.
    std::weak_ptr<MVTHomeworkCell> self = weak;

    bgView_ = std::make_shared<View>(Rect(5, 5, width - 10, 100));
    bgView_->setBackgroundColor(Color::whiteColor());
    bgView_->setBorderWidth(0.5);
    bgView_->setBorderColor(kCourseCellBorder);
    // fillMore removes subviews by tag; this tag is what keeps the background in place there.
    bgView_->setTag(kFrameTag);
    content->addSubview(bgView_);

    if (courseCellTeacher()) {
        sendBtn_ = Button::buttonWithType(ButtonType::Custom);
        sendBtn_->setFrame({264, 5, 50, 40});
        sendBtn_->setBackgroundColor(Color::clear());
        sendBtn_->setImage(Image::imageNamed("dydown.png"));
        sendBtn_->setImageEdgeInsets({5, 5, 5, 5});
        sendBtn_->addTarget(ControlEventTouchUpInside, [self](Control&) {
            auto cell = self.lock();
            if (!cell) return;
            // The row is read from the tag at the moment of the tap, so a reused cell reports the
            // row it shows now.
            if (auto delegate = cell->delegate()) delegate->showActionSheet(cell->contentView()->tag());
        });
        content->addSubview(sendBtn_);
    }

    titleLa_ = courseCellLabel({10, 10, width - 60, 20}, Font::boldSystemFontOfSize(18), homework::kTextGrey, 0);
    name_ = courseCellLabel({10, 35, 120, 20}, Font::boldSystemFontOfSize(16), kCourseCellAuthor, 1);
    content_ = courseCellLabel({10, 55, width - 20, 20}, Font::boldSystemFontOfSize(16), Color::darkGray(), 0);
    shareTargetLB_ = courseCellLabel({10, 80, width - 20, 20}, Font::systemFontOfSize(14), Color::lightGray(), 0);
    datelineLa_ = courseCellLabel({10, 100, 120, 15}, Font::systemFontOfSize(14), Color::lightGray(), 1);
    for (const auto& label : {titleLa_, name_, content_, shareTargetLB_, datelineLa_}) content->addSubview(label);

    attachBtn_ = Button::buttonWithType(ButtonType::Custom);
    attachBtn_->setFrame({255, 90, 40, 30});
    // Stays hidden until fillHomework meets a homework that has attachments.
    attachBtn_->setHidden(true);
    auto attachLabel = courseCellLabel({0, 5, 40, 20}, Font::boldSystemFontOfSize(12), kCourseCellAuthor, 1);
    attachLabel->setText("附件");
    attachLabel->setBackgroundColor(Color::whiteColor());
    attachLabel->setTextAlignment(TextAlignment::Center);
    attachLabel->setCornerRadius(2);
    attachLabel->setBorderWidth(0.5);
    attachLabel->setBorderColor(kCourseCellBorder);
    // The label covers part of the button, so it must let touches through to it.
    attachLabel->setUserInteractionEnabled(false);
    attachBtn_->addSubview(attachLabel);
    attachBtn_->addTarget(ControlEventTouchUpInside, [self](Control& control) {
        auto cell = self.lock();
        if (!cell) return;
        if (auto delegate = cell->delegate()) delegate->toSaveShowAttachWith(control.tag());
    });
    content->addSubview(attachBtn_);

    // The waiting animation of the "more" row sits near the top of its 40-point strip.
    content->setAccessibilityHint("homework");
    MVTPublicMethod::showWaitAnimation(content, false);

    // moreLa_ and againBtn_ are only created here; fillMore puts them into the content view and
    // fillHomework takes them out.
    moreLa_ = courseCellLabel({10, 5, width - 20, 30}, Font::boldSystemFontOfSize(14), Color::gray(), 1);
    moreLa_->setTextAlignment(TextAlignment::Center);
    againBtn_ = Button::buttonWithType(ButtonType::Custom);
    againBtn_->setFrame({0, 0, width, 40});
    againBtn_->setBackgroundColor(Color::clear());
    againBtn_->addTarget(ControlEventTouchUpInside, [self](Control&) {
        auto cell = self.lock();
        if (!cell) return;
        if (auto delegate = cell->delegate()) delegate->toAgainGetListData();
    });
}

// For the "more" row, homework, index and showAttach are not read; for a homework row, isLoad and
// isFalse are not read.
void MVTHomeworkCell::reloadDataWith(const CourseHomework* homework, int index, const std::string& showAttach,
                                     bool isMore, bool isLoad, bool isFalse) {
    // Stands in for a null homework, so fillHomework can take a reference; such a row gets the
    // "无题" title if its title is empty.
    static const CourseHomework none;
    if (isMore)
        fillMore(isLoad, isFalse);
    else
        fillHomework(homework ? *homework : none, index, showAttach);
}

// Each block starts where the one above ended: title, author, text, classes, time, attachments.
// `top`, `s`, `y` and `bottom` carry that position down, so a change in one block moves those
// below it.
void MVTHomeworkCell::fillHomework(const CourseHomework& homework, int index, const std::string& showAttach) {
    const double width = courseCellWidth();
    const bool teacher = courseCellTeacher();
    auto content = contentView();
    // The cell may have been the "more" row before, or be fresh from initWithStyle, which starts
    // the animation too.
    MVTPublicMethod::stopWaitAnimation(content);
    moreLa_->removeFromSuperview();
    againBtn_->removeFromSuperview();
    // The action button's handler reads this tag, so it must follow the row on every fill.
    content->setTag(index);
    // A cell that showed the "more" row lost its views: they come back.
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{titleLa_, name_, content_, datelineLa_})
        if (view->superview().get() != content.get()) content->addSubview(view);

    // Title and the top K of the author line.
    double top = 35;
    const std::string& title = homework.title;
    // The literal texts "<null>" and "(null)" count as no title. The author line then keeps its
    // default top of 35.
    if (title == "<null>" || title.empty() || title == "(null)") {
        titleLa_->setText(localized("无题"));
        titleLa_->setFrame({10, 10, width - 60, 20});
    } else {
        // Teachers get a narrower title, which leaves the right side to the action button.
        const double titleWidth = teacher ? width - 60 : width - 20;
        const double h = courseCellMeasure(title, titleLa_->font(), titleWidth);
        titleLa_->setText(title);
        titleLa_->setFrame({10, 10, titleWidth, h});
        // Whole points plus a 5-point gap: a title 42.9 high gives trunc(52.9) + 5 = 57.
        top = std::trunc(h + 10) + 5;
    }
    // sendBtn_ is null in a cell that was built while the user was not a teacher, so checking the
    // role alone is not enough.
    if (teacher && sendBtn_ && sendBtn_->superview().get() != content.get()) content->addSubview(sendBtn_);

    name_->setFrame({10, top, 120, 20});
    name_->setText(homework.author);

    // Text: an empty text takes no room.
    const std::string& text = homework.content;
    content_->setText(text);
    double s = top + 20;
    const double textHeight = courseCellMeasure(text, content_->font(), width - 20);
    // Less than 19 points is taken as no text: the label gets height 0 and `s` stays put, so the
    // next block moves up.
    if (textHeight < 19) {
        content_->setFrame({10, s, width - 20, 0});
    } else {
        content_->setFrame({10, s, width - 20, textHeight});
        // With top 57, s starts at 77; a text 38.2 high moves it to trunc(115.2) = 115.
        s = std::trunc(s + textHeight);
    }

    // Classes the homework is assigned to, teachers only.
    double y = s + 5;
    // Detached first and added back only when there are classes to name, or a reused cell would go
    // on showing those of its former row.
    shareTargetLB_->removeFromSuperview();
    if (teacher) {
        std::string classes;
        for (const auto& name : homework.classNames) {
            if (!classes.empty()) classes += ",";
            classes += name;
        }
        if (!classes.empty()) {
            const std::string line = homework::fill(localized("作业班级:%@"), {classes});
            const double h = courseCellMeasure(line, shareTargetLB_->font(), width - 20);
            shareTargetLB_->setText(line);
            shareTargetLB_->setFrame({10, s + 5, width - 20, h});
            content->addSubview(shareTargetLB_);
            y = std::trunc(s + 5 + h + 5);
        }
    }

    datelineLa_->setFrame({10, y, 120, 15});
    datelineLa_->setText(shell::getDateWith(homework.dateline));

    // Attachments.
    content->removeSubviewsWhere([](const View& view) { return view.tag() == kAttachmentTag; });
    // Added on each fill, since fillMore can have taken it out of the content view.
    content->addSubview(attachBtn_);
    attachBtn_->setEnabled(true);
    attachBtn_->setTag(index);
    double bottom = y + 15;
    const auto& attachments = homework.resources;
    if (!attachments.empty()) {
        attachBtn_->setFrame({270, y, 40, 30});
        attachBtn_->setHidden(false);
        // The list passes "1" for a row whose attachments are folded out and "0" for one that is
        // folded.
        if (integerValue(showAttach) != 0) {
            int i = 0;
            for (const auto& attachment : attachments) {
                auto button = getAttachButtonWith(attachment);
                // Buttons are 40 high at a step of 45, starting 35 below the time line: with y =
                // 120 the first two sit at 155 and 200.
                button->setFrame({20, y + 35 + 45.0 * i, width - 40, 40});
                content->addSubview(button);
                ++i;
            }
            // Must use the same 35 and 45 as the loop above, or the last button would stick out of
            // the card: two attachments at y = 120 end at 245.
            bottom = y + 35 + 45.0 * static_cast<double>(attachments.size());
        } else {
            // Folded, the row still has to hold the 30-point toggle, which is taller than the time
            // label.
            bottom = y + 30;
        }
    } else {
        attachBtn_->setHidden(true);
    }

    // The card starts at 5 and is `bottom` high, so it ends exactly at the cell's lower edge: for
    // 245 it spans 5 to 250 in a cell 250 high.
    bgView_->setFrame({5, 5, width - 10, bottom});
    setFrame({0, 0, width, bottom + 5});
}

// Three states: isLoad false means more pages may follow and shows the animation; isLoad with
// isFalse means the last page failed and offers a reload; isLoad alone means the list is complete.
void MVTHomeworkCell::fillMore(bool isLoad, bool isFalse) {
    const double width = courseCellWidth();
    auto content = contentView();
    // bgView_ survives because it carries kFrameTag. The labels that go are still held by the
    // members, and fillHomework adds them again.
    content->removeSubviewsWhere([](const View& view) { return view.tag() != kFrameTag; });

    content->addSubview(moreLa_);
    if (isLoad) {
        MVTPublicMethod::stopWaitAnimation(content);
        if (isFalse) {
            moreLa_->setText(localized("点击重新加载"));
            // Added after the label, so the transparent button lies over it and the whole strip
            // takes the tap.
            content->addSubview(againBtn_);
        } else {
            moreLa_->setText(localized("已加载全部"));
        }
    } else {
        MVTPublicMethod::showWaitAnimation(content, false);
        moreLa_->setText(std::string("      ") + localized("更多..."));
    }
    // 30 points of card in a 40-point row leave a 5-point margin above and below.
    bgView_->setFrame({5, 5, width - 10, 30});
    setFrame({0, 0, width, 40});
}

// The button carries its file with it: id in the hint, suffix in the label, file name in the
// title. The delegate gets nothing but the button, so all three must be set here.
std::shared_ptr<Button> MVTHomeworkCell::getAttachButtonWith(const MVTFIleInfo& file) {
    const double width = courseCellWidth();
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({20, 0, width - 40, 40});
    // The next fillHomework finds and removes the old attachment buttons by this tag.
    button->setTag(kAttachmentTag);
    button->setBackgroundColor(Color::clear());
    button->setCornerRadius(2);
    button->setBorderWidth(0.5);
    button->setBorderColor(kCourseCellBorder);
    button->setClipsToBounds(true);
    const std::string suffix = file.lowerSuffix();
    button->setAccessibilityHint(file.id);
    button->setAccessibilityLabel(suffix);
    button->setTitle(file.fileName);
    // The title is there to be read by the delegate, not seen; the `name` label below draws the
    // file name.
    button->setTitleColor(Color::clear());
    std::weak_ptr<MVTHomeworkCell> self = std::static_pointer_cast<MVTHomeworkCell>(shared_from_this());
    button->addTarget(ControlEventTouchUpInside, [self](Control& control) {
        auto cell = self.lock();
        if (!cell) return;
        if (auto delegate = cell->delegate()) delegate->toDownLoadAttachsWith(static_cast<Button&>(control));
    });

    auto icon = std::make_shared<ImageView>(Rect(5, 10, 20, 20));
    icon->setImage(Image::imageNamed(iconNameForSuffix(suffix)));
    icon->setUserInteractionEnabled(false);
    button->addSubview(icon);
    auto name = courseCellLabel({30, 0, width / 2 + 20, 40}, Font::systemFontOfSize(14), Color::darkGray(), 0);
    name->setText(file.fileName);
    name->setUserInteractionEnabled(false);
    button->addSubview(name);
    auto size = courseCellLabel({width - 100, 0, 100, 40}, Font::systemFontOfSize(14), Color::darkGray(), 0);
    size->setText(sizeText(file));
    size->setUserInteractionEnabled(false);
    button->addSubview(size);
    return button;
}

// Lower-cases the suffix itself, so callers may pass any case. "amr" has an icon of its own; other
// types go to the shared table, with "link.png" as the fallback.
std::string MVTHomeworkCell::iconNameForSuffix(const std::string& suffix) {
    std::string type = suffix;
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes; hence the cast.
    for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type == "amr") return "icon_52.png";
    return HomeworkAttachmentList::iconNameForSuffix(type, "link.png");
}

std::string MVTHomeworkCell::sizeText(const MVTFIleInfo& file) {
    const auto& size = file.size;
    // A missing or null size becomes 0 and, like a negative one, is shown as "未知".
    const long long bytes = size.is_discarded() || size.is_null() ? 0 : integerValue(size);
    if (bytes <= 0) return localized("未知");
    char text[64];
    if (bytes < 1048576) {
        // Exactly 1024 bytes still prints as "1024B"; 1536 prints as "1.5KB".
        if (bytes > 1024)
            std::snprintf(text, sizeof text, "%.1fKB", static_cast<double>(static_cast<float>(bytes) / 1024.0f));
        else
            std::snprintf(text, sizeof text, "%lldB", bytes);
    } else {
        // Starts at exactly 1048576 bytes, "1.0MB"; 1572864 gives "1.5MB".
        std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(static_cast<float>(bytes) / 1048576.0f));
    }
    return text;
}
