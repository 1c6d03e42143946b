/*
 * Shows a grid of launchers grouped in sections and opens the screen behind the one tapped.
 * reloadArrayForShowApps filters the fixed launcher list into two parallel arrays, section titles
 * and their launchers, which the table callbacks index by section. It must run before
 * initmytableview, which reads the number of sections to decide on scrolling. Each section is a
 * single table row whose buttons come from buttonNamed and get their red dots from
 * reloadView(View&). The localized name stored on a button is the key for both its dot and
 * appButtonClick, so a renamed launcher must be changed in all these places.
 */
#include "me/MVTAppsViewController.h"

#include "account/MVTInterClassViewController.h"
#include "albums/AlbumScreens.h"
#include "chat/MVTInteractionViewController.h"
#include "files/MVTFilesManagersViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "homework/MVTNewHWListViewController.h"
#include "microlessons/MVTMicroLessonList.h"
#include "notices/NoticeScreens.h"
#include "tests/MVTSchoolTimeTableViewController.h"
#include "tests/MVTTestCourseViewController.h"
#include "core/InternationalControl.h"
#include "shell/MVTWebViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/NotificationCenter.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <sstream>
#include <vector>

using namespace platform;

namespace {

constexpr int kAppsLaunchersPerLine = 4;

// section and name are keys for localized(), image names a picture, and hiddenCode is what the
// account's hidden list is matched against. Launchers of one section must stand next to each
// other, because the grouping looks only at the last title added.
struct AppsLauncher {
    const char* section;
    const char* name;
    const char* image;
    const char* hiddenCode;
};

// The launchers of the grid, in their order.
const AppsLauncher kAppsLaunchers[] = {
    // An administrator's launcher reads "学校通知".
    {"班级", "班级通知", "app_notic", "banjitongzhi"},
    {"班级", "班级文件", "app_classFile_1", "banjiwenjian"},
    {"班级", "班级相册", "app_classPhoto_1", "banjixiangce"},
    {"班级", "作业", "app_hm_1", "zuoye"},
    {"教育服务", "本地信息", "educationServices", "jiaoyufuwu"},
};

// Splits the account's comma-separated list of launchers to hide. The pieces are not trimmed:
// "zuoye, banjiwenjian" gives "zuoye" and " banjiwenjian", and the second matches no launcher
// because of its space. An account without a list hides nothing.
std::vector<std::string> appsHiddenCodes() {
    std::vector<std::string> codes;
    std::stringstream list(MVTAccount::sharedInstance().hideAppString().value_or(""));
    std::string code;
    while (std::getline(list, code, ',')) codes.push_back(code);
    return codes;
}

// Answers the join-a-class alert raised by a launcher for the Apps screen.
class AppsJoinAnswer : public AlertViewDelegate {
public:
    // Holds the screen weakly, because appButtonClick keeps the latest answer object in a static
    // variable, which would otherwise keep a closed screen alive. If the screen is gone, the click
    // does nothing.
    explicit AppsJoinAnswer(std::weak_ptr<ViewController> from) : from_(std::move(from)) {}
    void alertViewClickedButtonAtIndex(AlertView& alert, long index) override {
        if (auto from = from_.lock()) MVTInterClassViewController::answerJoinClassAlert(*from, alert, index);
    }

private:
    std::weak_ptr<ViewController> from_;
};

double appsScreenWidth() { return Screen::mainScreen().bounds().width(); }

}  // namespace

void MVTAppsViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("发现"));
    StatisticsKit::shared().beginLogPageView(kPageName);
    // The arrays come first: initmytableview takes the section count from titleArray_, and the
    // table's callbacks read both arrays.
    reloadArrayForShowApps();
    initmytableview();
}

void MVTAppsViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    // A new user gets a new class files screen: one never sees another's list.
    long long userId = 0;
    // stoll throws on text that does not start with a number and on one too large for long long.
    // The id then stays 0, the same as for an account without an id.
    try {
        userId = std::stoll(MVTAccount::sharedInstance().userId().value_or("0"));
    } catch (...) {
    }
    // While the user stays the same the class files screen is kept, so it returns as it was left.
    if (userId != oldUserId_) {
        oldUserId_ = userId;
        classFile_ = std::make_shared<MVTFilesManagersViewController>();
    }
    // Rebuilds the cells on each appearance, so the dots follow flags that changed while another
    // screen was in front.
    if (mytableview_) mytableview_->reloadData();
}

// Starts from empty arrays, so it can be called again after the role or the hidden list changes;
// the table must then be reloaded. Both arrays grow together, one entry per section, and must stay
// the same length.
void MVTAppsViewController::reloadArrayForShowApps() {
    appsArray_.clear();
    titleArray_.clear();
    const auto hidden = appsHiddenCodes();
    for (const AppsLauncher& launcher : kAppsLaunchers) {
        // Skipped before the section is opened, so a section whose launchers are all hidden gets
        // no header. Hiding "jiaoyufuwu", for example, removes the whole "教育服务" section.
        if (std::find(hidden.begin(), hidden.end(), launcher.hiddenCode) != hidden.end()) continue;
        const std::string section = localized(launcher.section);
        // A new section opens when the title differs from the last one. The four "班级" launchers
        // thus share one entry, and "本地信息" starts a second.
        if (titleArray_.empty() || titleArray_.back() != section) {
            titleArray_.push_back(section);
            appsArray_.emplace_back();
        }
        // An administrator gets the same launcher under another title. reloadView(View&) and
        // appButtonClick therefore test for both names.
        const bool schoolNotices = std::string(launcher.hiddenCode) == "banjitongzhi" &&
                                   MVTAccount::sharedInstance().role().value_or("") == "admin";
        appsArray_.back().push_back({localized(schoolNotices ? "学校通知" : launcher.name), launcher.image});
    }
}

void MVTAppsViewController::initmytableview() {
    const Rect screen = Screen::mainScreen().bounds();
    mytableview_ = myTableView::make({0, 0, screen.width(), screen.height() - 113}, TableViewStyle::Plain);
    mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
    // The launcher list has two sections at most, so the table stays fixed as things stand; it
    // would scroll from four sections on.
    const bool scrolls = titleArray_.size() >= 4;
    mytableview_->setScrollEnabled(scrolls);
    mytableview_->setShowsVerticalScrollIndicator(false);
    mytableview_->setShowsHorizontalScrollIndicator(false);
    view()->addSubview(mytableview_);
}

// Reloads the whole table and counts the calls. The overload that takes a View is a different
// step: it only updates the dots in one cell's content.
void MVTAppsViewController::reloadView() {
    ++reloadViewCount_;
    if (mytableview_) mytableview_->reloadData();
}

int MVTAppsViewController::numberOfSectionsInTableView(TableView&) { return static_cast<int>(titleArray_.size()); }

// One row holds all the launchers of a section; they are buttons inside the cell, not rows of
// their own.
int MVTAppsViewController::numberOfRowsInSection(TableView&, int) { return 1; }

double MVTAppsViewController::heightForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const auto count = appsArray_.at(std::size_t(indexPath.section)).size();
    // Integer division rounded up to whole lines of four: one launcher gives (1 + 3) / 4 = 1 line,
    // four give 7 / 4 = 1, five would give 8 / 4 = 2.
    return kLineHeight * static_cast<double>((count + kAppsLaunchersPerLine - 1) / kAppsLaunchersPerLine);
}

double MVTAppsViewController::heightForHeaderInSection(TableView&, int) { return 30; }

std::shared_ptr<View> MVTAppsViewController::viewForHeaderInSection(TableView&, int section) {
    const double width = appsScreenWidth();
    auto header = std::make_shared<View>(Rect(0, 0, width, 30));
    header->setBackgroundColor(Color::whiteColor());
    // 29 for the title and 1 for the line below it make up the 30 returned by
    // heightForHeaderInSection.
    auto title = std::make_shared<Label>(Rect(0, 0, width, 29));
    title->setFont(Font::systemFontOfSize(16));
    title->setTextColor(Color::white(0.333));
    title->setTextAlignment(TextAlignment::Center);
    title->setText(titleArray_.at(std::size_t(section)));
    header->addSubview(title);
    auto line = std::make_shared<ImageView>(Rect(0, 29, width, 1));
    line->setImage(Image::imageNamed("line_10"));
    header->addSubview(line);
    return header;
}

std::shared_ptr<TableViewCell> MVTAppsViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                            const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, "Cell");
    }
    auto content = cell->contentView();
    // A reused cell still holds the buttons of the section it last showed; without this the new
    // ones would pile up on them.
    content->removeAllSubviews();
    const auto& launchers = appsArray_.at(std::size_t(indexPath.section));
    for (std::size_t i = 0; i < launchers.size(); ++i)
        content->addSubview(buttonNamed(launchers[i].name, static_cast<int>(i), launchers[i].imageName));
    // Runs after the buttons are added, because it finds them by walking the content's subviews.
    reloadView(*content);
    cell->setBackgroundColor(Color::whiteColor());
    content->setBackgroundColor(Color::whiteColor());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    auto line = std::make_shared<ImageView>(Rect(0, 59, appsScreenWidth(), 1));
    line->setImage(Image::imageNamed("line_10"));
    content->addSubview(line);
    return cell;
}

// tag is the launcher's index within its section and decides the column. It repeats from section
// to section, so clicks are told apart by the name in the accessibility value.
std::shared_ptr<Button> MVTAppsViewController::buttonNamed(const std::string& name, int tag,
                                                           const std::string& imageName) {
    const double w = appsScreenWidth() / kAppsLaunchersPerLine;
    auto button = Button::buttonWithType(ButtonType::Custom);
    // On a 320-wide screen w is 80, so tags 0 to 3 start at 0, 80, 160 and 240. Every button has y
    // = 0, which suits sections of up to four launchers, as the list has now.
    button->setFrame({std::floor(w * (tag % kAppsLaunchersPerLine)), 0, w, kLineHeight});
    button->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::clear())->image());
    button->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgba(0.898, 0.898, 0.898, 0.3))->image(),
                               ControlStateHighlighted);
    button->setTag(tag);
    button->setAccessibilityValue(name);
    // Weak, because the screen holds the table and, through its cells, the buttons with their
    // handlers.
    auto weak = weakAs<MVTAppsViewController>();
    button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->appButtonClick(static_cast<Button&>(control));
    });
    auto picture = std::make_shared<ImageView>(Rect((w - 35) / 2, 8, 35, 35));
    picture->setBackgroundColor(Color::clear());
    picture->setImage(Image::imageNamed(imageName));
    // The picture and the label below let touches through, so a tap on either reaches the button
    // under it.
    picture->setUserInteractionEnabled(false);
    button->addSubview(picture);
    auto label = std::make_shared<Label>(Rect(0, 38, w, 25));
    label->setFont(Font::systemFontOfSize(10));
    label->setTextColor(Color::rgb255(60, 60, 60));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::TruncateHead);
    label->setText(name);
    label->setUserInteractionEnabled(false);
    button->addSubview(label);
    return button;
}

// Brings each button's dot in line with the account's flags: adds one where the flag is set and
// none is there, removes it where the flag is clear. Repeated calls never stack dots. Buttons
// whose name has no flag, such as "班级相册", are passed over, as are subviews that are not buttons.
void MVTAppsViewController::reloadView(View& content) {
    auto& account = MVTAccount::sharedInstance();
    for (const auto& sub : content.subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(sub);
        if (!button) continue;
        const std::string name = button->accessibilityValue();
        bool flag = false;
        if (name == localized("作业"))
            flag = account.newHM();
        else if (name == localized("测验"))
            flag = account.newExam();
        else if (name == localized("微课"))
            flag = account.newMicro();
        else if (name == localized("班级通知") || name == localized("学校通知"))
            flag = account.newNoti();
        else
            continue;
        // A lookup by tag can return the button itself when its own tag, the launcher index,
        // equals kDotTag. The comparisons with button keep it from being taken for its dot and
        // removed.
        auto dot = button->viewWithTag(kDotTag);
        if (!flag) {
            if (dot && dot != button) dot->removeFromSuperview();
            continue;
        }
        if (dot && dot != button) continue;
        const bool notice = name == localized("班级通知") || name == localized("学校通知");
        auto red = std::make_shared<View>(Rect(notice ? 60 : 80, 10, 10, 10));
        red->setBackgroundColor(Color::red());
        red->setBorderColor(Color::red());
        red->setBorderWidth(0.5);
        red->setCornerRadius(5.2);
        red->setClipsToBounds(true);
        red->setTag(kDotTag);
        red->setUserInteractionEnabled(false);
        button->addSubview(red);
    }
}

// Names are compared after localization, and most of the tests are separate ifs, so each
// translated name must stay distinct: two that read the same could open two screens on one tap. A
// name that matches nothing does nothing.
void MVTAppsViewController::appButtonClick(Button& button) {
    const std::string name = button.accessibilityValue();
    if (name == localized("作业")) {
        auto& account = MVTAccount::sharedInstance();
        // Opening the list counts as having seen the news only for a parent; for other roles the
        // flag is left alone here. The dot itself goes at the next reload, such as the one in
        // viewWillAppear.
        if (account.role().value_or("") == "parent") {
            account.setNewHM(false);
            NotificationCenter::defaultCenter().postNotification("markUpside");
        }
        auto list = std::make_shared<MVTNewHWListViewController>();
        presentViewController(myNavigationController::withRoot(list), true);
    }
    if (name == localized("测验")) {
        // No launcher of the grid carries this name: only the automation's "launch" gets here.
        auto tests = std::make_shared<MVTTestCourseViewController>();
        presentViewController(myNavigationController::withRoot(tests), true);
    }
    if (name == localized("微课")) {
        // No launcher of the grid carries this name: only the automation's "launch" gets here.
        auto lessons = std::make_shared<MVTMicroLessonViewController>();
        presentViewController(myNavigationController::withRoot(lessons), true);
    }
    if (name == localized("课程表")) {
        // No launcher of the grid carries this name either: only "launch" gets here.
        auto timetable = std::make_shared<MVTSchoolTimeTableViewController>();
        presentViewController(myNavigationController::withRoot(timetable), true);
    }
    if (name == localized("班级相册")) albums::presentClassAlbum(*this);
    if (name == localized("班级文件")) {
        // A user without a class is asked to join one, and the files screen is not opened. The
        // answer to the alert comes back through AppsJoinAnswer.
        if (MVTPublicMethod::isUnClassId()) {
            // The alert holds its delegate weakly: the latest answer object lives until the next.
            static std::shared_ptr<AppsJoinAnswer> answer;
            answer = std::make_shared<AppsJoinAnswer>(weak_from_this());
            MVTInterClassViewController::showJoinClassAlert(answer);
            return;
        }
        // viewWillAppear creates this screen only when the user id differs from the one
        // remembered, so it can still be null here.
        if (!classFile_) classFile_ = std::make_shared<MVTFilesManagersViewController>();
        presentViewController(myNavigationController::withRoot(classFile_), true);
    }
    if (name == localized("本地信息")) {
        auto web = std::make_shared<MVTWebViewController>();
        // Kept in a variable because the navigation bar is hidden on this stack alone, after it is
        // presented; the other launchers' stacks keep theirs.
        auto stack = myNavigationController::withRoot(web);
        presentViewController(stack, true);
        stack->setNavigationBarHidden(true);
        web->reloadUrlWithInfo(MVTInteractionViewController::educationServicesUrl(), "本地信息");
    }
    // Both titles belong to the one launcher that reloadArrayForShowApps names by role, so they
    // open the same screen.
    if (name == localized("班级通知") || name == localized("学校通知")) notices::presentNoticesFromApps(*this);
}
