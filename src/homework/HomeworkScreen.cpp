/*
 * Holds what the homework screens have in common: the signed-in user's id and role, service
 * addresses and filled-in texts, picture loading, and the building of rows, tables and bar
 * buttons. The views of a hand-in are tied together by tags alone: addSubmissionViews sets them,
 * and setSubmissionClass finds its labels by them later. Pictures are fetched on the background
 * queue and come back through the main one. The screen class adds the overlay and the bar buttons
 * on top of its base.
 */
#include "homework/HomeworkScreen.h"

#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "shell/myTableView.h"

#include "platform/BackgroundQueue.h"
#include "platform/UrlRequest.h"
#include "platform/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"

using namespace platform;

namespace homework {

namespace {
// 4 * 1024 * 1024 = 4194304, handed to fetchPicture as the limit for one picture.
constexpr std::size_t kHomeworkLargestPicture = 4u * 1024 * 1024;
}  // namespace

// Empty when there is no user id, so callers get a text to build a path from and need to handle
// the empty one.
std::string currentUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

std::string currentRole() { return MVTAccount::sharedInstance().role().value_or(""); }

// The role is compared as exact text; without a role the answer is no.
bool isTeacherOrAdmin() {
    const std::string role = currentRole();
    return role == "teacher" || role == "admin";
}

std::string serviceUrl(const std::string& path) { return ServiceAddress::servicePrefix() + path; }

// Stops at the first lack of a placeholder or an argument: spare arguments are dropped and spare
// placeholders stay in the text.
std::string fill(std::string format, std::initializer_list<std::string> arguments) {
    std::size_t from = 0;
    for (const auto& argument : arguments) {
        const auto at = format.find('%', from);
        if (at == std::string::npos || at + 1 >= format.size()) break;
        // Two characters go, whatever follows the "%", so "%%" would use up an argument as well.
        format.replace(at, 2, argument);
        // Going on behind the inserted text keeps a "%" in an argument from being filled: "%@/%d"
        // with "a%b" and "3" becomes "a%b/%d", then "a%b/3".
        from = at + argument.size();
    }
    return format;
}

void loadPictureInBackground(const std::string& url, std::function<void(std::shared_ptr<Image>)> done) {
    if (url.empty()) {
        // Posted to the main queue like a fetched picture, so `done` need not care which thread
        // asked.
        dispatchMain([done = std::move(done)] { done(nullptr); });
        return;
    }
    dispatchBackground([url, done = std::move(done)] {
        UrlRequest request(url);
        request.setTimeoutInterval(MVTPublicMethod::avatarTimeout());
        std::shared_ptr<Image> image = download::fetchPicture(request, kHomeworkLargestPicture).image;
        dispatchMain([done, image] { done(image); });
    });
}

void addSubmissionViews(View& parent) {
    // The frames follow the screen's width, not the parent's, so the parent is expected to span
    // the screen.
    const double width = Screen::mainScreen().bounds().width();
    auto avatar = std::make_shared<ImageView>(Rect(10, 5, 40, 40));
    avatar->setTag(11);
    avatar->setCornerRadius(4);
    avatar->setClipsToBounds(true);
    parent.addSubview(avatar);
    auto label = [&parent](int tag, Rect frame, double size, Color color, TextAlignment alignment) {
        auto view = std::make_shared<Label>(frame);
        view->setTag(tag);
        view->setBackgroundColor(Color::clear());
        view->setFont(Font::systemFontOfSize(size));
        view->setTextColor(color);
        view->setTextAlignment(alignment);
        parent.addSubview(view);
    };
    label(12, {55, 5, 200, 20}, 14, kTextGrey, TextAlignment::Left);
    label(13, {55, 27, 100, 20}, 12, kTextGrey, TextAlignment::Left);
    label(14, {140, 27, 100, 20}, 12, Color::darkGray(), TextAlignment::Left);
    // Leaves 10 points at the right edge: on a screen 320 wide it runs from 210 to 310.
    label(15, {width - 110, 27, 100, 20}, 12, Color::lightGray(), TextAlignment::Right);
    // Ends at 49.5 + 0.5 = 50, the bottom of a row 50 points high.
    auto line = std::make_shared<ImageView>(Rect(10, 49.5, width - 20, 0.5));
    line->setTag(1000);
    line->setImage(Image::imageNamed("line1.png"));
    parent.addSubview(line);
}

// Call it after addSubmissionViews; a label that is not found is skipped.
void setSubmissionClass(View& parent, const std::string& className) {
    auto classLabel = std::dynamic_pointer_cast<Label>(parent.viewWithTag(13));
    auto time = parent.viewWithTag(14);
    if (classLabel) classLabel->setText(className);
    // The class label starts at 55, so 60 leaves 5 points after its text: a text 48 wide puts the
    // time at 108. The font must stay the one label 13 is given, or the gap is wrong.
    const double x = 60 + TextMeasure::sizeWithFont(className, Font::systemFontOfSize(12)).width;
    if (time) time->setFrame({x, 27, 100, 20});
}

std::shared_ptr<myTableView> makeListTable(const Rect& frame) {
    auto table = myTableView::make(frame, TableViewStyle::Plain);
    table->setBackgroundColor(Color::clear());
    table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table->setBackgroundView(nullptr);
    return table;
}

PagedListFooter::Style loadMoreFooterStyle() {
    PagedListFooter::Style style;
    style.width = Screen::mainScreen().bounds().width();
    style.titleColor = Color::lightGray();
    style.reactsByTouches = true;
    return style;
}

}  // namespace homework

void HomeworkScreen::showHUDWithBool(bool show) { showWaitingOverlay(show); }

// The button's handler keeps the action, so what it captures must stay valid for as long as the
// button can be tapped.
std::shared_ptr<Button> HomeworkScreen::setBackButton(std::function<void()> action) {
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
    return back;
}

// Takes the place of the bar's right item, so a second call replaces the first button there.
std::shared_ptr<Button> HomeworkScreen::setRightTextButton(const std::string& title, std::function<void()> action) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame({0, 0, 44, 44});
    button->setBackgroundColor(Color::clear());
    button->setTitle(title);
    button->setTitleColor(homework::kAccent);
    button->titleLabel()->setFont(Font::systemFontOfSize(14));
    button->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(button));
    return button;
}
