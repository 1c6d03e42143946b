// Every action of the homework store, taken by touch on one screen, is seen at once on every
// other open screen that shows the homework, with no list asked again: the screens draw the
// store's records, and the store applies each change once.
#include "HomeworkFixture.h"

#include "homework/HMClassViewController.h"
#include "homework/HomeworkStore.h"
#include "homework/CourseHomeworkActions.h"
#include "homework/HomeworkStudentActions.h"
#include "homework/MVTHomeworkCell.h"
#include "homework/MVTHomeworkListViewController.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNewHWListViewController.h"
#include "homework/MVTNewHomeworkCell.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"

#include <functional>

using namespace platform;
using List = MVTNewHWListViewController;

namespace {

class HomeworkOpenScreensTest : public testing_support::HomeworkRecordingTest {
protected:

    // The screens one row of the table opens, bottom to top.
    struct Screens {
        std::shared_ptr<List> list;
        std::shared_ptr<MVTNHWDetailsViewController> details;
        std::shared_ptr<MVTNHWAddViewController> composer;
        std::shared_ptr<MVTHomeworkListViewController> courseList;
        std::string id;  // the homework acted on
        // The path the action went to, when the send path reads a list before it (the newest
        // homework, which identifies what it makes): only what is asked after it counts.
        std::string sentTo;
    };

    std::string listPath() const { return "homework/list/" + MVTAccount::sharedInstance().userId().value_or(""); }
    // The course whose homework the course rows show, and the path of its list.
    static constexpr const char* kCourse = "3";
    std::string courseListPath() const {
        return std::string("course/") + kCourse + "/homework/" + MVTAccount::sharedInstance().userId().value_or("") + "/list";
    }
    // The list pages asked since the action, as "page=N flag=F".
    std::string listPagesAsked(const Screens& screens) {
        std::string asked;
        bool counts = screens.sentTo.empty();
        for (const auto& request : service().requests()) {
            if (request.path == "/services/norvo/" + screens.sentTo) counts = true;
            const bool aList = request.path == "/services/norvo/" + listPath() ||
                               request.path == "/services/norvo/" + courseListPath();
            if (!counts || !aList) continue;
            asked += "page=" + request.queryValue("page").value_or("") + " flag=" + request.queryValue("flag").value_or("") + "; ";
        }
        return asked;
    }

    // The homework of the course, its first page in.
    std::shared_ptr<MVTHomeworkListViewController> openCourseList(const std::string& role) {
        signIn(role);
        auto list = std::make_shared<MVTHomeworkListViewController>();
        list->setSubjectId(kCourse);
        showRoot(list);
        EXPECT_TRUE(waitForQuiet());
        EXPECT_FALSE(list->rows().empty());
        return list;
    }
    static std::shared_ptr<MVTHomeworkCell> shownCourseCell(MVTHomeworkListViewController& list, const std::string& id) {
        const int row = list.rows().rowOf(id);
        if (row < 0) return nullptr;
        list.mytableview()->layoutIfNeeded();
        return std::dynamic_pointer_cast<MVTHomeworkCell>(list.mytableview()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    // The homework list of the role, its first page in.
    std::shared_ptr<List> openList(const std::string& role) {
        signIn(role);
        auto list = showRoot(std::make_shared<List>());
        EXPECT_TRUE(waitForQuiet());
        EXPECT_FALSE(list->shownList().empty());
        return list;
    }
    // The first listed homework the record says fits.
    static std::string firstListed(const List& list, const std::function<bool(const Homework&)>& fits) {
        const HomeworkList& rows = list.shownList();
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (fits(rows.at(row))) return rows.idAt(row);
        return "";
    }
    // A finger on the homework's row: its details, their content in.
    std::shared_ptr<MVTNHWDetailsViewController> openDetails(List& list, const std::string& id) {
        const int row = list.shownList().rowOf(id);
        if (row < 0) return nullptr;
        list.myTable()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), TableViewScrollPosition::Middle, false);
        driver->pump();
        auto cell = list.myTable()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        if (!cell || !driver->tap(cell)) return nullptr;
        driver->settle();
        auto details = std::dynamic_pointer_cast<MVTNHWDetailsViewController>(top());
        if (!details || !pumpUntil([&] { return details->rightBtn() && details->rightBtn()->isEnabled(); })) return nullptr;
        driver->settle();
        return details;
    }
    // The row of the homework as the list draws it now; null when it shows none.
    static std::shared_ptr<MVTNewHomeworkCell> shownCell(List& list, const std::string& id) {
        const int row = list.shownList().rowOf(id);
        if (row < 0) return nullptr;
        list.myTable()->layoutIfNeeded();
        return std::dynamic_pointer_cast<MVTNewHomeworkCell>(
            list.myTable()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    }
    bool starSettled(const std::string& id) {
        return pumpUntil([&] { return !HomeworkStudentActions::starring(id); }) && waitForQuiet();
    }
};

TEST_F(HomeworkOpenScreensTest, AnActionOnOneScreenIsSeenAtOnceOnTheOthersThatShowTheHomework) {
    struct Row {
        const char* what;
        const char* role;
        // The screen below is the course's homework list (else the homework list).
        bool course;
        // Opens the screens by touch and takes the action on the top one.
        std::function<void(Screens&)> act;
        // What the screens below show once the store has it.
        std::function<void(Screens&)> seen;
    };
    const Row rows[] = {
        {"a star on the details: the list's row", "student", false,
         [this](Screens& s) {
             s.id = firstListed(*s.list, [](const Homework& h) { return h.star == false; });
             ASSERT_FALSE(s.id.empty());
             auto cell = shownCell(*s.list, s.id);
             ASSERT_TRUE(cell);
             ASSERT_FALSE(cell->starBtn()->isSelected());
             s.details = openDetails(*s.list, s.id);
             ASSERT_TRUE(s.details);
             ASSERT_TRUE(driver->tap(s.details->starButton()));
             ASSERT_TRUE(starSettled(s.id));
             EXPECT_TRUE(s.details->starButton()->isSelected());
         },
         [](Screens& s) {
             auto cell = shownCell(*s.list, s.id);
             ASSERT_TRUE(cell);
             EXPECT_TRUE(cell->starBtn()->isSelected());
         }},
        {"a star taken off on the details opened from 星标: the tab's rows", "student", false,
         [this](Screens& s) {
             ASSERT_TRUE(driver->tap(s.list->selectView()->viewWithTag(List::kStarredTab)));
             ASSERT_TRUE(waitForQuiet());
             driver->settle();
             s.id = firstListed(*s.list, [](const Homework& h) { return h.star == true; });
             ASSERT_FALSE(s.id.empty());
             s.details = openDetails(*s.list, s.id);
             ASSERT_TRUE(s.details);
             ASSERT_TRUE(s.details->starButton()->isSelected());
             service().clearRequests();
             ASSERT_TRUE(driver->tap(s.details->starButton()));
             ASSERT_TRUE(starSettled(s.id));
             EXPECT_FALSE(s.details->starButton()->isSelected());
         },
         [](Screens& s) {
             EXPECT_LT(s.list->shownList().rowOf(s.id), 0);
             EXPECT_FALSE(shownCell(*s.list, s.id));
             for (const auto& cell : s.list->myTable()->visibleCells())
                 EXPECT_NE(std::static_pointer_cast<MVTNewHomeworkCell>(cell)->starBtn()->accessibilityValue(), s.id);
         }},
        {"the content read on the details: the list's dot", "student", false,
         [this](Screens& s) {
             s.id = firstListed(*s.list, [](const Homework& h) { return h.unread(); });
             ASSERT_FALSE(s.id.empty());
             auto cell = shownCell(*s.list, s.id);
             ASSERT_TRUE(cell);
             ASSERT_FALSE(cell->dianView()->isHidden());
             s.details = openDetails(*s.list, s.id);
             ASSERT_TRUE(s.details);
         },
         [](Screens& s) {
             auto cell = shownCell(*s.list, s.id);
             ASSERT_TRUE(cell);
             EXPECT_TRUE(cell->dianView()->isHidden());
             EXPECT_EQ(s.list->unReadCount(), s.list->shownList().unreadCount());
         }},
        {"an answer handed in on the composer: the details' bar", "student", false,
         [this](Screens& s) {
             // The first homework whose details offer to hand an answer in.
             for (const auto& id : s.list->shownList().ids()) {
                 s.details = openDetails(*s.list, id);
                 ASSERT_TRUE(s.details);
                 ASSERT_TRUE(s.details->downButton());
                 if (s.details->downButton()->currentTitle() == "提交作业") {
                     s.id = id;
                     break;
                 }
                 ASSERT_TRUE(driver->goBack());
                 driver->settle();
             }
             ASSERT_FALSE(s.id.empty());
             service().clearRequests();
             ASSERT_TRUE(driver->tap(s.details->downButton()));
             driver->settle();
             s.composer = std::dynamic_pointer_cast<MVTNHWAddViewController>(top());
             ASSERT_TRUE(s.composer);
             // A take of two seconds on the record button, whole before 完成.
             const Point button = driver->centerOf(*s.composer->vedioImageView());
             const int finger = driver->beginTouch(button);
             driver->advance(2);
             driver->endTouch(finger);
             ASSERT_TRUE(pumpUntil([&] {
                 return s.composer->audioRecord() && s.composer->audioRecord()->isWavToAmrCompleted();
             }));
             driver->settle();
             ASSERT_TRUE(driver->tap(s.composer->submitBtn()));
             ASSERT_TRUE(pumpUntil([&] { return !HomeworkStudentActions::handingIn(s.id); }));
         },
         [this](Screens& s) {
             EXPECT_EQ(s.details->downButton()->currentTitle(), "查看作业提交");
             EXPECT_EQ(requestsTo("homework/2001/answer/" + s.id).size(), 1u);
         }},
        {"a homework published on the composer: the list's first row", "teacher", false,
         [this](Screens& s) {
             ASSERT_TRUE(driver->tap(s.list->addButton()));
             driver->settle();
             s.composer = std::dynamic_pointer_cast<MVTNHWAddViewController>(top());
             ASSERT_TRUE(s.composer);
             s.composer->contentTextView()->setText("预习第七课的生字");
             s.composer->didSelectStudentsWith("11", "", 30, {}, {});
             s.sentTo = "homework/publish/1001";
             ASSERT_TRUE(driver->tap(s.composer->submitBtn()));
             ASSERT_TRUE(pumpUntil([&] { return !s.composer->isSubmiting(); }));
             s.id = s.list->shownList().idAt(0);
         },
         [](Screens& s) {
             ASSERT_EQ(s.list->shownList().at(0).content, std::optional<std::string>("预习第七课的生字"));
             auto cell = shownCell(*s.list, s.id);
             ASSERT_TRUE(cell);
             EXPECT_EQ(cell->contentLa()->text(), "预习第七课的生字");
         }},
        {"a course homework assigned to a class on 布置: the course list's row", "teacher", true,
         [this](Screens& s) {
             const CourseHomeworkList& rows = s.courseList->rows();
             for (std::size_t row = 0; row < rows.size() && s.id.empty(); ++row)
                 if (rows.at(row).classNames.empty()) s.id = rows.idAt(row);
             ASSERT_FALSE(s.id.empty());
             auto cell = shownCourseCell(*s.courseList, s.id);
             ASSERT_TRUE(cell);
             ASSERT_TRUE(driver->tap(cell->sendBtn()));
             driver->settle();
             ASSERT_TRUE(driver->tapText("布置"));
             driver->settle();
             auto assign = std::dynamic_pointer_cast<HMClassViewController>(top());
             ASSERT_TRUE(assign);
             ASSERT_TRUE(pumpUntil([&] { return assign->myArray().size() == 3; }));
             driver->settle();
             // 三年级3班, the third class.
             ASSERT_EQ(assign->myArray()[2].name, "三年级3班");
             ASSERT_TRUE(driver->tap(assign->mytableview()->cellForRowAtIndexPath(IndexPath::forRow(2, 0))));
             driver->settle();
             ASSERT_TRUE(driver->tap(assign->sendButton()));
             ASSERT_TRUE(pumpUntil([&] { return !CourseHomeworkActions::assigning(s.id); }));
         },
         [](Screens& s) {
             auto cell = shownCourseCell(*s.courseList, s.id);
             ASSERT_TRUE(cell);
             EXPECT_EQ(cell->shareTargetLB()->text(), "作业班级:三年级3班");
             EXPECT_NE(cell->shareTargetLB()->superview(), nullptr);
         }},
        {"a course homework deleted from its row: the course list", "teacher", true,
         [this](Screens& s) {
             s.id = s.courseList->rows().idAt(0);
             auto cell = shownCourseCell(*s.courseList, s.id);
             ASSERT_TRUE(cell);
             ASSERT_TRUE(driver->tap(cell->sendBtn()));
             driver->settle();
             ASSERT_TRUE(driver->tapText("删除"));
             driver->settle();
             ASSERT_TRUE(driver->alert());
             ASSERT_TRUE(driver->tapText("确定"));
             ASSERT_TRUE(pumpUntil([&] { return !CourseHomeworkActions::deletingCourse(s.id); }));
             driver->settle();
         },
         [](Screens& s) {
             EXPECT_LT(s.courseList->rows().rowOf(s.id), 0);
             EXPECT_FALSE(HomeworkStore::shared().courseRecord(s.id));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Screens screens;
        if (row.course)
            screens.courseList = openCourseList(row.role);
        else
            screens.list = openList(row.role);
        service().clearRequests();
        row.act(screens);
        if (HasFatalFailure()) return;
        // At once: before anything is asked again or the screens change.
        row.seen(screens);
        EXPECT_EQ(listPagesAsked(screens), "") << "a list was asked again";
        // And as the person sees it once back on the list.
        const std::shared_ptr<ViewController> below =
            screens.list ? std::shared_ptr<ViewController>(screens.list) : screens.courseList;
        while (top() != below && driver->goBack()) driver->settle();
        EXPECT_EQ(top(), below);
        row.seen(screens);
        EXPECT_EQ(listPagesAsked(screens), "") << "a list was asked again";
        AlertView::clearVisible();
    }
}

}  // namespace

namespace {

// The store keeps one record per homework for every list that shows it: a page brings what it
// gives, and keeps what it gives no value for (the star another list read, the details'
// content and a hand-in); a reply that is no page changes nothing, and a homework no list
// holds any longer is let go.
TEST_F(HomeworkOpenScreensTest, APageTakesItsValuesIntoTheOneRecordAndKeepsWhatItDoesNotGive) {
    signIn("student");
    auto& store = HomeworkStore::shared();
    auto starred = store.makeList(HomeworkList::Kind::Starred);
    auto all = store.makeList(HomeworkList::Kind::All);
    ASSERT_TRUE(store.take(*starred, Json::array({{{"id", "71"}, {"content", "背诵"}, {"star", "1"}}}), true).taken);
    store.takeContent("71", ServiceReply::fromJson({{"content", "背诵第三课"}, {"isAnswered", 1}}));

    const PageResult page = store.take(
        *all, Json::array({{{"id", 71}, {"content", "背诵全文"}, {"readed", "0"}}, {{"id", "72"}, {"content", "默写"}}}), true);
    EXPECT_TRUE(page.taken);
    EXPECT_EQ(page.received, 2u);
    EXPECT_EQ(all->ids(), (std::vector<std::string>{"71", "72"}));
    // Both lists draw the one record.
    EXPECT_EQ(&all->at(0), &starred->at(0));
    const Homework& homework = all->at(0);
    EXPECT_EQ(homework.content, std::optional<std::string>("背诵全文"));
    EXPECT_EQ(homework.star, std::optional<bool>(true));
    EXPECT_TRUE(homework.unread());
    EXPECT_TRUE(homework.answered());
    EXPECT_EQ(textOf(homework.raw, "star"), "1");

    // Read once: every list shows it read.
    store.contentRead("71");
    EXPECT_FALSE(starred->at(0).unread());
    EXPECT_EQ(all->unreadCount(), 0);

    for (const Json& notAPage : {Json({{"success", false}}), Json("busy"), Json::array({{{"id", nullptr}}})}) {
        SCOPED_TRACE(notAPage.dump());
        EXPECT_FALSE(store.take(*all, notAPage, true).taken);
        EXPECT_EQ(all->ids(), (std::vector<std::string>{"71", "72"}));
    }

    all.reset();
    store.makeList(HomeworkList::Kind::Plain);
    EXPECT_FALSE(store.record("72"));
    EXPECT_TRUE(store.record("71"));
}

}  // namespace
