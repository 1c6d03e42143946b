// Who sees a post: the row with the chosen audience, the sheet of the user's role and the
// last choice written to the local database (written only; every composer opens with the
// default of the role).
#include "composer/MVTPostComposerViewController.h"
#include "composer/AudienceChoice.h"
#include "composer/ComposerScreen.h"

#include "core/InternationalControl.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {


// Gives the width for a label frame fitted to its text. The font passed must be the one set on the
// label, or the frame will not match the drawn text.
double textWidth(const std::string& text, const Font& font) {
    return TextMeasure::size(text, font, Screen::mainScreen().bounds().width()).width;
}

const Color kVisibilityHairline = Color::rgba(0.851, 0.871, 0.847);

}  // namespace

// The order of each list is part of its meaning, because applyPermission turns the position of a
// title into permissionNum. "我的关系" comes out as 0 and "我的好友" as 1 for all three roles, but later
// codes differ: 2 is "全校教师" for a teacher, "我的老师" for a student. An unknown role gets an empty
// list, which choosePermission and applyPermission both take as nothing to choose.
std::vector<std::string> MVTPostComposerViewController::permissionTitles(const std::string& role) {
    if (role == "teacher") return {"全校", "我的关系", "我的好友", "全校教师", "我的学生", "学生家长"};
    if (role == "student") return {"我的关系", "我的好友", "我的老师", "我的同学", "我的家长"};
    if (role == "parent") return {"我的关系", "我的好友"};
    return {};
}

// Builds the row once; a later call keeps the first row and its position, whatever top it passes.
void MVTPostComposerViewController::myPermissionView(double top) {
    if (permissionView) return;
    const double width = view()->bounds().width();
    permissionView = std::make_shared<View>(Rect(0, top, width, 40));
    permissionView->setBackgroundColor(Color::clear());

    const Font titleFont = Font::systemFontOfSize(16);
    const std::string heading = localized("发布到");
    auto title = std::make_shared<Label>(Rect(15, 2, textWidth(heading, titleFont), 36));
    title->setText(heading);
    title->setFont(titleFont);
    title->setTextColor(Color::rgba(0.467, 0.467, 0.467));
    title->setBackgroundColor(Color::clear());
    permissionView->addSubview(title);

    // The starting code and the starting text must agree with the first title of the role's list:
    // -1 with "全校" for a teacher, 0 with "我的关系" for everyone else.
    const bool teacher = composer_screen::role() == "teacher";
    permissionNum = teacher ? -1 : 0;
    const Font valueFont = Font::systemFontOfSize(14);
    const std::string value = localized(teacher ? "全校" : "我的关系");
    const double valueWidth = textWidth(value, valueFont);
    // The right edge stays at width - 28, six points before the arrow. In a 320 wide row a 56 wide
    // value starts at 236 and ends at 292, and the arrow starts at 298.
    auto label = std::make_shared<Label>(Rect(width - valueWidth - 28, 2, valueWidth, 36));
    label->setTag(kPermissionLabelTag);
    label->setText(value);
    label->setFont(valueFont);
    label->setTextColor(Color::rgba(0.733, 0.733, 0.733));
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(TextAlignment::Right);
    permissionView->addSubview(label);

    auto arrow = std::make_shared<ImageView>(Rect(width - 22, 14, 12, 12));
    arrow->setImage(Image::imageNamed("dydown.png"));
    permissionView->addSubview(arrow);

    // The controller holds the row, and the row holds the recognizer, so the closure takes a weak
    // pointer to avoid an ownership cycle.
    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    permissionView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->choosePermission();
    }));
}

// The inset form of the row, with a left-aligned value at 16 points and no heading. It starts at
// "全校" without asking the role, which fits the teacher list that Kind::Pic gets in
// choosePermission.
void MVTPostComposerViewController::myPermissionView() {
    if (permissionView) return;
    const double width = view()->bounds().width() - 20;
    permissionView = std::make_shared<View>(Rect(10, 0, width, 40));
    permissionView->setBackgroundColor(Color::clear());
    // The second line starts at 39.4 so that its 0.6 height ends exactly on the bottom edge of the
    // 40 high row.
    for (double y : {0.0, 39.4}) {
        auto line = std::make_shared<View>(Rect(0, y, width, 0.6));
        line->setBackgroundColor(kVisibilityHairline);
        permissionView->addSubview(line);
    }
    permissionNum = -1;
    const Font font = Font::systemFontOfSize(16);
    const std::string value = localized("全校");
    auto label = std::make_shared<Label>(Rect(2, 2, textWidth(value, font), 36));
    label->setTag(kPermissionLabelTag);
    label->setText(value);
    label->setFont(font);
    label->setTextColor(Color::black());
    label->setBackgroundColor(Color::clear());
    permissionView->addSubview(label);

    auto arrow = std::make_shared<ImageView>(Rect(Screen::mainScreen().bounds().width() - 40, 16, 18, 9));
    arrow->setImage(Image::imageNamed("dydown.png"));
    permissionView->addSubview(arrow);

    std::weak_ptr<MVTPostComposerViewController> weak = weakAs<MVTPostComposerViewController>();
    permissionView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->choosePermission();
    }));
}

// Kind::Pic offers the teacher list to every role. The answer comes back through
// actionSheetClickedButtonAtIndex under kPermissionSheetTag, where the index counts into this same
// list, so applyPermission has to pick its list by the same condition.
void MVTPostComposerViewController::choosePermission() {
    const auto titles = permissionTitles(kind() == Kind::Pic ? "teacher" : composer_screen::role());
    if (titles.empty()) return;
    audience::showSheet(*this, weakAs<ActionSheetDelegate>(), titles, kPermissionSheetTag);
}

// Turns a position in the sheet into the code in permissionNum and updates the row. An index
// outside the list changes nothing.
void MVTPostComposerViewController::applyPermission(long index) {
    const bool teacherCodes = kind() == Kind::Pic || composer_screen::role() == "teacher";
    const auto titles = permissionTitles(kind() == Kind::Pic ? "teacher" : composer_screen::role());
    if (index < 0 || index >= static_cast<long>(titles.size())) return;
    // The teacher list has "全校" in front, so its codes are shifted by one: index 0 gives -1, index
    // 1 gives 0, index 5 gives 4. The other lists use the index unchanged.
    permissionNum = static_cast<int>(teacherCodes ? index - 1 : index);

    auto label = permissionView ? std::dynamic_pointer_cast<Label>(permissionView->viewWithTag(kPermissionLabelTag))
                                : nullptr;
    if (!label) return;
    // Stores the position in the sheet, not the shifted code. It is reached only when the row and
    // its label exist, while permissionNum is set even without them.
    audience::remember(index);

    const std::string value = localized(titles[static_cast<size_t>(index)]);
    label->setText(value);
    const Rect frame = label->frame();
    if (kind() == Kind::Pic) {
        // This row is aligned left, so x stays and only the width follows the new text.
        label->setFrame({frame.minX(), frame.minY(), textWidth(value, Font::systemFontOfSize(16)), frame.height()});
    } else {
        const double width = textWidth(value, Font::systemFontOfSize(14));
        label->setTextAlignment(TextAlignment::Right);
        // This row is aligned right, so x is worked out again from the new width to keep the right
        // edge 28 points inside the row, as myPermissionView placed it.
        label->setFrame({permissionView->frame().width() - width - 28, 2, width, 36});
    }
}

// One delegate method serves several sheets, told apart by tag. Cancelling the audience sheet
// leaves the choice as it was, the picture sheet ignores indexes other than 0 and 1, and unknown
// tags go on to the base class.
void MVTPostComposerViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    switch (sheet.tag()) {
        case kPermissionSheetTag:
            if (index != sheet.cancelButtonIndex()) applyPermission(index);
            break;
        case kPictureSheetTag:
            if (index == 0)
                takePhoto();
            else if (index == 1)
                getPhotoLibrary();
            break;
        default: ViewViewController::actionSheetClickedButtonAtIndex(sheet, index); break;
    }
}
