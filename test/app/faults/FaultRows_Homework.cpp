// The fault table's rows of the homework: a star on the details, an answer handed in, a
// homework published, a course homework assigned to another class or deleted, and a test's
// answers handed in, taken by touch on the screens that hold them.

#include "app/faults/FaultTable.h"

#include "homework/HMClassViewController.h"
#include "homework/MVTAddHWViewController.h"
#include "homework/MVTClassListViewcontroller.h"
#include "homework/MVTHomeworkListViewController.h"
#include "homework/MVTHomeworkViewController.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWGetStudentsViewController.h"
#include "homework/MVTNewHWListViewController.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"
#include "tests/MVTCourseListViewController.h"
#include "tests/MVTTestCourseViewController.h"

#include "platform/AudioRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace {

// A homework is an action on what it is written for by what it carries: the same homework
// written again, while the first's outcome is not known, is that homework sent again.
constexpr const char* kSameHomeworkSameAction = "the same homework written again is the same action";

// Each of `values` is the `field` of one row of the service's `onService` and of one row of
// the list opened again, `shown`: the first content and the other went once each.
void eachOnce(const Json& onService, const Json& shown, const char* field, const std::vector<std::string>& values) {
    for (const auto& value : values) {
        const auto count = [&](const Json& rows) {
            return std::count_if(rows.begin(), rows.end(), [&](const Json& row) { return textOf(row, field) == value; });
        };
        EXPECT_EQ(count(onService), 1) << value << " on the service";
        EXPECT_EQ(count(shown), 1) << value << " in the list opened again";
    }
}

std::shared_ptr<MVTNewHWListViewController> homeworkList(FaultTable& road) { return road.presentedRoot<MVTNewHWListViewController>(); }

// 发现 → 作业: the homework list, its first page in.
void openHomeworkList(FaultTable& road) {
    road.go("wait 1\ntap 发现\nwait 1\ntap 作业\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto list = road.onPresentedTop<MVTNewHWListViewController>();
        return list && !list->dataArray().empty();
    })) << road.messages.str();
}

const Json* listedHomework(const Json& rows, const std::string& id) {
    for (const auto& row : rows)
        if (textOf(row, "id") == id) return &row;
    return nullptr;
}

// The homework's row tapped: its details, loaded.
void openHomework(FaultTable& road, const std::string& id) {
    openHomeworkList(road);
    auto list = road.onPresentedTop<MVTNewHWListViewController>();
    const Json& rows = list->dataArray().rows();
    auto at = std::find_if(rows.begin(), rows.end(), [&](const Json& row) { return textOf(row, "id") == id; });
    ASSERT_NE(at, rows.end()) << "homework " << id << " is not listed";
    const int row = static_cast<int>(at - rows.begin());
    auto table = list->myTable();
    ASSERT_TRUE(road.tapOnceReachable(*table, [&] { return table->cellForRowAtIndexPath(IndexPath::forRow(row, 0)); }));
    ASSERT_TRUE(road.waitFor([&] {
        auto details = road.onPresentedTop<MVTNHWDetailsViewController>();
        return details && details->hwId() == id && details->rightBtn() && details->rightBtn()->isEnabled();
    })) << road.messages.str();
}

// Whether the student's starred homework on the service holds `id`.
bool starredOnService(FaultTable& road, const std::string& id) {
    return listedHomework(road.serviceGet("homework/list/" + FaultTable::me(), {{"flag", "3"}, {"page", "1"}, {"limit", "50"}}), id);
}

// The homework list (and the details) that are still open show the star the service holds.
void starAgreesOnOpenScreens(FaultTable& road, const std::string& id) {
    const bool starred = starredOnService(road, id);
    if (auto list = homeworkList(road)) {
        const Json rows = list->dataArray().rows();
        const Json* row = listedHomework(rows, id);
        ASSERT_TRUE(row) << "the open list lost the homework";
        EXPECT_EQ(textOf(*row, "star"), starred ? "1" : "0") << "the open list";
    }
    if (auto details = road.onPresentedTop<MVTNHWDetailsViewController>()) {
        EXPECT_EQ(details->starButton()->isSelected(), starred) << "the open details";
    }
}

// The course homework grid (no control of the tabs opens it: it is shown as the road tests
// show it), then 语文: the course's homework list.
std::shared_ptr<MVTHomeworkListViewController> courseList(FaultTable& road) {
    return road.onPresentedTop<MVTHomeworkListViewController>();
}

void openCourseList(FaultTable& road) {
    auto grid = std::make_shared<MVTHomeworkViewController>();
    road.tabBar()->presentViewController(myNavigationController::withRoot(grid), false);
    ASSERT_TRUE(road.waitFor([&] { return grid->subjectButtons().size() == 4; })) << road.messages.str();
    road.go("tap 语文\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto list = courseList(road);
        return list && list->dataArray().size() == 10;
    })) << road.messages.str();
}

// The action button of the course homework's row `row`: a picture at the row's top right.
void openRowActions(FaultTable& road, int row) {
    auto buttons = road.driver->findAll([&](const View& v) {
        auto* button = dynamic_cast<const Button*>(&v);
        return button && button->imageForState(ControlStateNormal) == Image::imageNamed("dydown.png") &&
               !road.driver->visibleRectOf(v).isEmpty();
    });
    std::stable_sort(buttons.begin(), buttons.end(), [&](const auto& a, const auto& b) {
        return road.driver->visibleRectOf(*a).y() < road.driver->visibleRectOf(*b).y();
    });
    ASSERT_GT(buttons.size(), std::size_t(row));
    ASSERT_TRUE(road.driver->tap(buttons[std::size_t(row)]));
    road.driver->settle();
}

// The course's homework on the service.
Json courseHomeworkOnService(FaultTable& road, const std::string& course) {
    return road.serviceGet("course/" + course + "/homework/" + FaultTable::me() + "/list", {{"pageNum", "1"}, {"limit", "50"}});
}

std::set<std::string> classIds(const Json& record) {
    std::set<std::string> ids;
    for (const auto& target : valueFor(record, "shareTargets")) ids.insert(textOf(target, "id"));
    return ids;
}

// The course homework the row acted on (its id and course), noted as it is acted on.
std::string actedHomework, actedCourse;

void noteRow(FaultTable& road, int row) {
    auto list = courseList(road);
    ASSERT_TRUE(list);
    actedHomework = textOf(list->dataArray().at(std::size_t(row)).raw, "id");
    actedCourse = textOf(list->dataArray().at(std::size_t(row)).raw, "courseId");
}

// ---- Tests

constexpr const char* kFreeAnswer = "我喜欢春天，花都开了";
// The free answer of the sample tests is their fifth question.
constexpr int kFreeAnswerRow = 4;

std::shared_ptr<MVTCourseListViewController> answerSheet(FaultTable& road) {
    return road.onPresentedTop<MVTCourseListViewController>();
}

// 测验 (no launcher of the grid shows it: the script's launch runs the grid's dispatch), then
// the test's row: its answer sheet, loaded.
void openAnswerSheet(FaultTable& road) {
    road.go("wait 1\nlaunch 测验\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto list = road.onPresentedTop<MVTTestCourseViewController>();
        return list && !list->dataArr().empty();
    })) << road.messages.str();
    road.go("tap 三年级语文单元测验\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto sheet = answerSheet(road);
        return sheet && sheet->dataArr().size() == 6;
    })) << road.messages.str();
}

// Back from the sheet by its own back button; with questions still open it asks, and 是
// leaves.
void leaveAnswerSheet(FaultTable& road) {
    for (int press = 0; press < 3 && answerSheet(road); ++press) {
        road.answerAlerts();
        ASSERT_TRUE(road.driver->goBack());
        if (road.driver->alert()) road.driver->pressAlertButton(1);  // "是"
        road.driver->settle();
    }
    ASSERT_FALSE(answerSheet(road));
}

// The sheet shows the free answer as handed in: the question holds it and its text view
// shows it and takes no more typing.
void sheetShowsTheAnswer(const std::shared_ptr<MVTCourseListViewController>& sheet, const std::string& where) {
    ASSERT_GT(sheet->dataArr().size(), std::size_t(kFreeAnswerRow));
    EXPECT_EQ(visibleTextOf(sheet->dataArr()[kFreeAnswerRow].raw, "stdAnswer"), kFreeAnswer) << where;
    EXPECT_TRUE(sheet->allAnswersDic().empty()) << where << ": nothing left waiting to go";
    auto cell = sheet->cellAtRow(kFreeAnswerRow);
    ASSERT_TRUE(cell && cell->answerTextView()) << where;
    EXPECT_EQ(cell->answerTextView()->text(), kFreeAnswer) << where;
    EXPECT_FALSE(cell->answerTextView()->isEditable()) << where;
}

}  // namespace

FAULT_ROW(HandInATestsFreeAnswer, routes::testAnswer, "student") {
    row.values = {"2001"};
    row.open = openAnswerSheet;
    row.act = [](FaultTable& road) {
        auto sheet = answerSheet(road);
        ASSERT_TRUE(sheet);
        // The free answer lies below the first screenful: the finger drags the sheet to it.
        auto table = sheet->mytableview();
        ASSERT_TRUE(road.tapOnceReachable(*table, [&]() -> std::shared_ptr<View> {
            auto cell = sheet->cellAtRow(kFreeAnswerRow);
            return cell ? cell->answerTextView() : nullptr;
        }));
        ASSERT_TRUE(road.driver->type(kFreeAnswer));
        // 完成 above the keyboard ends the typing; the answer is then the sheet's.
        road.go("tap 完成\n");
        ASSERT_EQ(sheet->allAnswersDic().size(), 1u);
        road.go("tap 发送\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "是"
    };
    // The sheet keeps the answer written: its 发送 again, and 是.
    row.resend = [](FaultTable& road) {
        ASSERT_TRUE(answerSheet(road)) << "the sheet left with an outcome not yet known";
        road.go("tap 发送\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "是"
    };
    row.leave = leaveAnswerSheet;
    row.checkOpen = [](FaultTable& road) {
        auto sheet = answerSheet(road);
        if (!sheet || !road.acted()) return;
        EXPECT_NE(road.alertTexts().find("提交成功"), std::string::npos) << "the outcome told";
        sheetShowsTheAnswer(sheet, "the sheet left open");
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        if (answerSheet(road)) leaveAnswerSheet(road);
        road.backToTheTabs();
        int answered = 0;
        for (const auto& question : road.serviceGet("course/exam/" + FaultTable::me() + "/5101/new"))
            if (question.contains("stdAnswer")) {
                ++answered;
                EXPECT_EQ(visibleTextOf(question, "stdAnswer"), kFreeAnswer) << "the service";
            }
        EXPECT_EQ(answered, road.acted()) << "the service holds the answer as it took it";
        openAnswerSheet(road);
        auto sheet = answerSheet(road);
        ASSERT_TRUE(sheet);
        if (road.acted()) {
            sheetShowsTheAnswer(sheet, "the sheet opened again");
            EXPECT_EQ(sheet->unDidSubmit(), 5) << "the sheet opened again";
        } else {
            EXPECT_EQ(visibleTextOf(sheet->dataArr()[kFreeAnswerRow].raw, "stdAnswer"), "") << "the sheet opened again";
        }
        leaveAnswerSheet(road);
    };
}

FAULT_ROW(StarAHomeworkOnItsDetails, routes::homeworkStar, "student") {
    row.values = {"2001", "5002"};
    row.open = [](FaultTable& road) {
        openHomework(road, "5002");
        ASSERT_FALSE(road.onPresentedTop<MVTNHWDetailsViewController>()->starButton()->isSelected());
    };
    row.act = [](FaultTable& road) {
        ASSERT_TRUE(road.driver->tap(road.onPresentedTop<MVTNHWDetailsViewController>()->starButton()));
    };
    row.checkOpen = [](FaultTable& road) { starAgreesOnOpenScreens(road, "5002"); };
    // While the star is on its way the details lie under a progress cover: a second touch
    // lands on it, and the star then shows the first tap's wish.
    row.toggleControl = [](FaultTable& road) -> std::shared_ptr<View> {
        auto details = road.onPresentedTop<MVTNHWDetailsViewController>();
        return details ? details->starButton() : nullptr;
    };
    row.toggleShown = [](FaultTable& road) {
        auto details = road.onPresentedTop<MVTNHWDetailsViewController>();
        return details && details->starButton()->isSelected();
    };
    row.toggleHeld = [](FaultTable& road) { return starredOnService(road, "5002"); };
    row.check = [](FaultTable& road) {
        const bool starred = starredOnService(road, "5002");
        // Each time the service took the action it turned the star over.
        EXPECT_EQ(starred, road.acted() % 2 == 1) << "the service holds the star as it took it";
        openHomework(road, "5002");
        EXPECT_EQ(road.onPresentedTop<MVTNHWDetailsViewController>()->starButton()->isSelected(), starred)
            << "the details opened again";
        ASSERT_TRUE(road.driver->goBack());
        road.driver->settle();
        starAgreesOnOpenScreens(road, "5002");
    };
}

FAULT_ROW(HandInAnAnswerByVoice, routes::homeworkHandIn, "student") {
    row.values = {"2001", "5002"};
    row.open = [](FaultTable& road) {
        AudioRecorder::setInput([] { return makeToneSource(440.0, 0.5); });
        openHomework(road, "5002");
        road.go("tap 提交作业\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] { return road.onPresentedTop<MVTNHWAddViewController>() != nullptr; }))
            << road.messages.str();
        auto composer = road.onPresentedTop<MVTNHWAddViewController>();
        // A two-second take, held on the record button.
        const Point button = road.driver->centerOf(*composer->vedioImageView());
        const int finger = road.driver->beginTouch(button);
        road.driver->advance(2);
        road.driver->endTouch(finger);
        ASSERT_TRUE(road.waitFor([&] { return !composer->videoBtn()->isHidden(); })) << road.messages.str();
        // The take is ready to go (converted) before 完成 is tapped: what is measured is the
        // hand-in on its way, not the composer waiting for its take.
        ASSERT_TRUE(road.waitFor([&] { return composer->audioRecord() && composer->audioRecord()->isWavToAmrCompleted(); }))
            << road.messages.str();
    };
    row.act = [](FaultTable& road) { road.go("tap 完成\n"); };
    row.checkOpen = [](FaultTable& road) {
        if (road.moment() != FaultTable::Moment::SwitchedAccounts && road.acted()) {
            EXPECT_EQ(road.alertTexts().find("提交失败"), std::string::npos) << "a hand-in the service took, told as failed";
        }
    };
    row.check = [](FaultTable& road) {
        AudioRecorder::setInput(nullptr);
        const Json content = road.serviceGet("homework/" + FaultTable::me() + "/content/5002");
        EXPECT_EQ(integerValue(valueFor(content, "isAnswered")), road.acted()) << "handed in as the service took it";
        openHomework(road, "5002");
        auto details = road.onPresentedTop<MVTNHWDetailsViewController>();
        ASSERT_TRUE(details->downButton());
        EXPECT_EQ(details->downButton()->currentTitle(), road.acted() ? "查看作业提交" : "提交作业")
            << "the details opened again";
    };
}

FAULT_ROW(PublishAHomeworkToTheClasses, routes::homeworkPublish, "teacher") {
    row.open = [](FaultTable& road) {
        openHomeworkList(road);
        road.go("tap 新作业\nwait 1\ntap 作业接收人\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto picker = road.onPresentedTop<MVTNHWGetStudentsViewController>();
            return picker && picker->allStudentsDic().contains("11");
        })) << road.messages.str();
        road.go("tap 全选\ntap 完成\nwait 1\nexpect 30人\ntap 添加作业内容\ntype 明天交日记一篇\n");
    };
    // The bar's 完成, in front of the keyboard's: it publishes.
    row.act = [](FaultTable& road) { road.go("tap 完成\n"); };
    row.leave = [](FaultTable& road) {
        if (road.onPresentedTop<MVTNHWAddViewController>()) { ASSERT_TRUE(road.driver->goBack()); }
        road.driver->settle();
    };
    row.checkOpen = [](FaultTable& road) {
        if (road.moment() != FaultTable::Moment::SwitchedAccounts && road.acted()) {
            EXPECT_EQ(road.alertTexts().find("发布失败"), std::string::npos) << "a publish the service took, told as failed";
        }
        // Other words sent after the first: changedCheck says what the service holds.
        if (road.moment() == FaultTable::Moment::ChangedResend) return;
        auto list = homeworkList(road);
        if (!list) return;
        int shown = 0;
        for (const auto& row : list->dataArray().rows()) shown += textOf(row, "content") == "明天交日记一篇";
        EXPECT_EQ(shown, road.acted()) << "the open list";
    };
    row.check = [](FaultTable& road) {
        int onService = 0;
        for (const auto& row : road.serviceGet("homework/list/" + FaultTable::me(), {{"page", "1"}, {"limit", "50"}}))
            onService += textOf(row, "content") == "明天交日记一篇";
        EXPECT_EQ(onService, road.acted()) << "published as often as the service took it";
        openHomeworkList(road);
        int shown = 0;
        for (const auto& row : road.onPresentedTop<MVTNewHWListViewController>()->dataArray().rows())
            shown += textOf(row, "content") == "明天交日记一篇";
        EXPECT_EQ(shown, onService) << "the list opened again";
    };
    row.noLookAlike = kSameHomeworkSameAction;
    // The composer the outcome left open: more typed after the text, and the bar's 完成 again.
    row.changedAct = [](FaultTable& road) {
        auto composer = road.onPresentedTop<MVTNHWAddViewController>();
        ASSERT_TRUE(composer) << "the composer left with an outcome not yet known: " << road.shownTexts();
        ASSERT_TRUE(road.driver->tap(composer->contentTextView()));
        ASSERT_TRUE(road.driver->type("（改）"));
        road.go("tap 完成\n");
    };
    // Each text once on the service, and so in the list opened again.
    row.changedCheck = [](FaultTable& road) {
        road.answerAlerts();
        const Json onService = road.serviceGet("homework/list/" + FaultTable::me(), {{"page", "1"}, {"limit", "50"}});
        openHomeworkList(road);
        eachOnce(onService, road.onPresentedTop<MVTNewHWListViewController>()->dataArray().rows(), "content",
                 {"明天交日记一篇", "明天交日记一篇（改）"});
    };
}

FAULT_ROW(AssignACourseHomeworkToOneMoreClass, routes::courseHomeworkAssign, "teacher") {
    row.open = [](FaultTable& road) {
        openCourseList(road);
        noteRow(road, 2);
        openRowActions(road, 2);
        road.go("tap 布置\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto assign = road.onPresentedTop<HMClassViewController>();
            return assign && assign->myArray().size() == 3;
        })) << road.messages.str();
        road.go("tap 三年级3班\nwait 1\n");
    };
    row.act = [](FaultTable& road) { road.go("tap 发送\n"); };
    row.checkOpen = [](FaultTable& road) {
        auto list = courseList(road);
        if (!list) return;
        for (const auto& record : courseHomeworkOnService(road, actedCourse))
            if (textOf(record, "id") == actedHomework)
                for (const auto& shown : list->dataArray().rows())
                    if (textOf(shown, "id") == actedHomework) { EXPECT_EQ(classIds(shown), classIds(record)) << "the open list"; }
    };
    row.check = [](FaultTable& road) {
        std::set<std::string> onService;
        bool toTheClass = false;
        for (const auto& record : courseHomeworkOnService(road, actedCourse)) {
            if (textOf(record, "id") != actedHomework) continue;
            onService = classIds(record);
            for (const auto& target : valueFor(record, "shareTargets")) toTheClass |= textOf(target, "name") == "三年级3班";
        }
        EXPECT_EQ(toTheClass, road.acted() > 0) << "assigned as the service took it";
        openCourseList(road);
        for (const auto& shown : courseList(road)->dataArray().rows())
            if (textOf(shown, "id") == actedHomework) { EXPECT_EQ(classIds(shown), onService) << "the list opened again"; }
    };
}

FAULT_ROW(DeleteACourseHomeworkFromItsRow, routes::courseHomeworkDelete, "teacher") {
    row.open = [](FaultTable& road) {
        openCourseList(road);
        noteRow(road, 0);
    };
    row.act = [](FaultTable& road) {
        openRowActions(road, 0);
        road.go("tap 删除\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
    };
    row.checkOpen = [](FaultTable& road) {
        if (road.moment() != FaultTable::Moment::SwitchedAccounts && road.acted()) {
            EXPECT_EQ(road.alertTexts().find("删除失败"), std::string::npos) << "a delete the service took, told as failed";
        }
        auto list = courseList(road);
        if (!list) return;
        const bool kept = listedHomework(courseHomeworkOnService(road, actedCourse), actedHomework);
        EXPECT_EQ(listedHomework(list->dataArray().rows(), actedHomework) != nullptr, kept) << "the open list";
    };
    row.check = [](FaultTable& road) {
        const bool kept = listedHomework(courseHomeworkOnService(road, actedCourse), actedHomework);
        EXPECT_EQ(kept, road.acted() == 0) << "deleted as the service took it";
        openCourseList(road);
        EXPECT_EQ(listedHomework(courseList(road)->dataArray().rows(), actedHomework) != nullptr, kept) << "the list opened again";
    };
}

namespace {

std::shared_ptr<MVTAddHWViewController> courseComposer(FaultTable& road) {
    auto tabs = road.tabBar();
    auto grid = tabs ? tabs->presentedViewController() : nullptr;
    auto gridStack = grid ? grid->asNavigationController() : nullptr;
    auto root = gridStack && !gridStack->viewControllers().empty() ? gridStack->viewControllers().front() : nullptr;
    auto presented = root ? root->presentedViewController() : nullptr;
    auto stack = presented ? presented->asNavigationController() : nullptr;
    return stack ? std::dynamic_pointer_cast<MVTAddHWViewController>(stack->topViewController()) : nullptr;
}

// One of the composer's choices: its add button, the chooser's first row, then back.
void chooseFirst(FaultTable& road, int tag) {
    auto composer = courseComposer(road);
    ASSERT_TRUE(composer);
    auto add = road.driver->find([tag](const View& v) { return dynamic_cast<const Button*>(&v) && v.tag() == tag; });
    ASSERT_TRUE(add) << "no add button " << tag;
    ASSERT_TRUE(road.driver->tap(add));
    std::shared_ptr<MVTClassListViewcontroller> chooser;
    ASSERT_TRUE(road.waitFor([&] {
        auto stack = composer->navigationController();
        chooser = stack ? std::dynamic_pointer_cast<MVTClassListViewcontroller>(stack->topViewController()) : nullptr;
        return chooser && !chooser->myArray().empty();
    })) << road.messages.str();
    auto table = chooser->mytableview();
    ASSERT_TRUE(road.driver->tap(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0))));
    road.driver->settle();
    ASSERT_TRUE(road.driver->goBack());
    ASSERT_TRUE(road.waitFor([&] { return courseComposer(road) == composer; })) << road.messages.str();
}

}  // namespace

FAULT_ROW(PublishACourseHomeworkToAClass, routes::courseHomeworkPublish, "teacher") {
    row.open = [](FaultTable& road) {
        openCourseList(road);
        ASSERT_TRUE(road.driver->goBack());  // back to the subjects, whose bar starts a new homework
        road.driver->settle();
        auto add = road.driver->find([](const View& v) {
            auto* button = dynamic_cast<const Button*>(&v);
            return button && button->imageForState(ControlStateNormal) == Image::imageNamed("icon_05");
        });
        ASSERT_TRUE(add);
        ASSERT_TRUE(road.driver->tap(add));
        ASSERT_TRUE(road.waitFor([&] { return courseComposer(road) != nullptr; })) << road.messages.str();
        chooseFirst(road, MVTAddHWViewController::kSubjectButtonTag);
        chooseFirst(road, MVTAddHWViewController::kCourseButtonTag);
        chooseFirst(road, MVTAddHWViewController::kClassButtonTag);
        auto composer = courseComposer(road);
        ASSERT_TRUE(road.driver->tap(composer->titletField()));
        road.driver->type("第五课生字");
        road.go("tap 请输入正文\ntype 抄写第五课生字三遍。\ntap 完成\nwait 1\n");
    };
    row.act = [](FaultTable& road) { road.go("tap 发布\n"); };
    row.leave = [](FaultTable& road) {
        if (!courseComposer(road)) return;
        ASSERT_TRUE(road.driver->goBack());
        if (road.driver->alert()) road.driver->pressAlertButton(1);  // "确定": drop what was written
        road.driver->settle();
    };
    row.checkOpen = [](FaultTable& road) {
        if (road.moment() != FaultTable::Moment::SwitchedAccounts && road.acted()) {
            EXPECT_EQ(road.alertTexts().find("发送失败"), std::string::npos) << "a publish the service took, told as failed";
        }
    };
    row.check = [](FaultTable& road) {
        // A composer whose homework did not go is still open with what was written (the
        // way back asks before dropping it): the person drops it as he leaves.
        if (courseComposer(road)) {
            if (!road.driver->alert()) road.driver->goBack();
            if (road.driver->alert()) road.driver->pressAlertButton(1);  // "确定"
            road.driver->settle();
            road.backToTheTabs();
        }
        openCourseList(road);
        const std::string course = textOf(courseList(road)->dataArray().at(0).raw, "courseId");
        int onService = 0;
        for (const auto& record : courseHomeworkOnService(road, course)) onService += textOf(record, "title") == "第五课生字";
        // The homework the person deleted meanwhile is gone from the service.
        EXPECT_EQ(onService, road.deletedMeanwhile() ? 0 : road.acted()) << "published as often as the service took it";
        int shown = 0;
        for (const auto& record : courseList(road)->dataArray().rows()) shown += textOf(record, "title") == "第五课生字";
        EXPECT_EQ(shown, onService) << "the course's list opened again";
    };
    // The homework the service took while the outcome was not known, deleted from its row of
    // the course's list opened again.
    row.deleteWhatWasMade = [](FaultTable& road) {
        openCourseList(road);
        const auto& rows = courseList(road)->dataArray().rows();
        const auto at = std::find_if(rows.begin(), rows.end(), [](const Json& record) { return textOf(record, "title") == "第五课生字"; });
        ASSERT_NE(at, rows.end()) << "the homework made is not listed";
        openRowActions(road, static_cast<int>(at - rows.begin()));
        road.go("tap 删除\nwait 1\n");
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
        ASSERT_TRUE(road.settled());
        road.answerAlerts();
        road.backToTheTabs();
    };
    row.noLookAlike = kSameHomeworkSameAction;
    // The composer the outcome left open: more typed after the title, and 发布 again.
    row.changedAct = [](FaultTable& road) {
        auto composer = courseComposer(road);
        ASSERT_TRUE(composer) << "the composer left with an outcome not yet known: " << road.shownTexts();
        ASSERT_TRUE(road.driver->tap(composer->titletField()));
        ASSERT_TRUE(road.driver->type("二"));
        // The keyboard goes down before 发布 under it is tapped.
        road.go("key return\nwait 1\ntap 发布\n");
    };
    // Each title once on the service, and so in the course's list opened again.
    row.changedCheck = [](FaultTable& road) {
        road.answerAlerts();
        openCourseList(road);
        const std::string course = textOf(courseList(road)->dataArray().at(0).raw, "courseId");
        eachOnce(courseHomeworkOnService(road, course), courseList(road)->dataArray().rows(), "title",
                 {"第五课生字", "第五课生字二"});
    };
}
