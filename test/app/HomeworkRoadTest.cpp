// The road of homework, driven through the automation scripts against the sample service:
// the teacher publishes a homework to 三年级一班 and looks at its hand-ins; then 李明
// finds it unread and looks at a homework he handed in. The open screens follow the store:
// the details opened again before an answer went in offer to look at it, and the list drops
// the dot of a homework opened and left before its content came.

#include "RoadFixture.h"
#include "core/MVTtirraDataBase.h"
#include "core/Routes.h"
#include "homework/MVTNHWAddViewController.h"
#include "homework/MVTNHWAnswerInfoViewController.h"
#include "homework/MVTNHWDetailsViewController.h"
#include "homework/MVTNHWGetStudentsViewController.h"
#include "homework/MVTNHWSubmitStudentsListViewController.h"
#include "homework/MVTNewHWListViewController.h"
#include "homework/MVTNewHomeworkCell.h"
#include "shell/myTableView.h"

#include "platform/AudioRecorder.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;

namespace {

class HomeworkRoadTest : public testing_support::RoadTest {
protected:
    void beforeLaunch() override {
        // The next launch starts at the login screen, whoever signed in before.
        MVTtirraDataBase::deleteSaveUser();
    }
    void TearDown() override {
        platform::AudioRecorder::setInput(nullptr);
        RoadTest::TearDown();
    }
    // 发现 → 作业, its first page in.
    std::shared_ptr<MVTNewHWListViewController> openList() {
        if (run("wait 1\ntap 发现\nwait 1\ntap 作业\nwait 1\n") != 0) return nullptr;
        if (!waitFor([this] {
                auto list = onPresentedTop<MVTNewHWListViewController>();
                return list && !list->dataArray().empty();
            }))
            return nullptr;
        return onPresentedTop<MVTNewHWListViewController>();
    }
    static int rowOf(const MVTNewHWListViewController& list, const std::string& id) {
        const Json& rows = list.dataArray().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (textOf(rows[i], "id") == id) return static_cast<int>(i);
        return -1;
    }
    std::shared_ptr<MVTNewHomeworkCell> cellOf(MVTNewHWListViewController& list, const std::string& id) {
        const int row = rowOf(list, id);
        if (row < 0) return nullptr;
        return std::dynamic_pointer_cast<MVTNewHomeworkCell>(
            list.myTable()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
    }
    // A finger on the homework's row.
    bool tapHomework(MVTNewHWListViewController& list, const std::string& id) {
        auto table = list.myTable();
        return tapOnceReachable(*table, [&]() -> std::shared_ptr<platform::View> { return cellOf(list, id); });
    }
    // The red pixels of the screen where the row's unread dot stands.
    int redDotPixels(MVTNewHWListViewController& list, const std::string& id) {
        auto cell = cellOf(list, id);
        if (!cell) return -1;
        driver->settle();
        const Rect dot = cell->dianView()->convertRectTo(cell->dianView()->bounds(), nullptr);
        auto screen = platform::Renderer::renderScreen(driver->window());
        const double scale = screen->pixelWidth() / driver->window().bounds().width();
        int red = 0;
        for (int y = int(dot.minY() * scale); y < int(dot.maxY() * scale); ++y)
            for (int x = int(dot.minX() * scale); x < int(dot.maxX() * scale); ++x) {
                const platform::Color c = screen->colorAt(x, y);
                if (c.r > 0.8 && c.g < 0.35 && c.b < 0.35) ++red;
            }
        return red;
    }
    // The route as the service's faults name it.
    static std::string faultPattern(const Route& route) {
        return std::string(sample_service::kServicePrefix) + std::string(route.pattern);
    }
};

TEST_F(HomeworkRoadTest, ATeacherPublishesToAClassAndItsPupilFindsItUnread) {
    signIn("teacher", "teacher123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 作业\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto list = onPresentedTop<MVTNewHWListViewController>();
        return list && list->dataArray().size() == 12;
    }));
    ASSERT_EQ(run(shot("list") + "tap 新作业\nwait 1\nexpect 作业接收人\nexpect 0人\n" + shot("composer") +
                  "tap 作业接收人\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto picker = onPresentedTop<MVTNHWGetStudentsViewController>();
        return picker && picker->allStudentsDic().contains("11");
    }));
    ASSERT_EQ(run("expect 三年级一班\nexpect 三年级二班\ntap 全选\nexpect 已全选\n" + shot("picker") +
                  "tap 完成\nwait 1\nexpect 30人\ntap 添加作业内容\ntype 背诵《静夜思》并默写一遍\n"
                  "tap 完成\n"),
              0)
        << messages.str();
    // That "完成" is the bar's (it lies in front of the keyboard's): it publishes.
    ASSERT_TRUE(waitFor([this] {
        auto list = onPresentedTop<MVTNewHWListViewController>();
        return list && list->dataArray().size() == 13;
    })) << messages.str();
    auto list = onPresentedTop<MVTNewHWListViewController>();
    const std::string id = textOf(list->dataArray().at(0).raw, "id");
    EXPECT_EQ(textOf(list->dataArray().at(0).raw, "stdCount"), "30");
    auto publish = service().lastRequest("/services/norvo/homework/publish/1001");
    ASSERT_TRUE(publish.has_value());
    EXPECT_EQ(publish->parts.size(), 2u);

    ASSERT_EQ(run("tap 背诵《静夜思》并默写一遍\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto details = onPresentedTop<MVTNHWDetailsViewController>();
        return details && details->statisticsButton() && details->statisticsButton()->isEnabled();
    }));
    ASSERT_EQ(run("expect 作业描述:\n" + shot("details") + "tap 提交统计(30)\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto statistics = onPresentedTop<MVTNHWSubmitStudentsListViewController>();
        return statistics && statistics->dataArray().size() == 20;
    }));
    ASSERT_EQ(run("expect 未提交\n" + shot("statistics")), 0) << messages.str();

    // 李明 of 三年级一班.
    signIn("student", "student123");
    ASSERT_EQ(run("wait 1\ntap 发现\nwait 1\ntap 作业\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto pupils = onPresentedTop<MVTNewHWListViewController>();
        return pupils && !pupils->dataArray().empty();
    }));
    auto pupils = onPresentedTop<MVTNewHWListViewController>();
    ASSERT_EQ(textOf(pupils->dataArray().at(0).raw, "id"), id);
    EXPECT_EQ(textOf(pupils->dataArray().at(0).raw, "readed"), "0");
    EXPECT_TRUE(MVTAccount::sharedInstance().newHM());
    const int unread = pupils->unReadCount();
    ASSERT_EQ(run(shot("pupil-list") + "tap 背诵《静夜思》并默写一遍\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] { return pupils->unReadCount() == unread - 1; }));
    // Not handed in yet: the bar offers to hand it in.
    ASSERT_EQ(run("expect 提交作业\n"), 0) << messages.str();
    EXPECT_EQ(textOf(pupils->dataArray().at(0).raw, "readed"), "1");

    // Back, then one he handed in.
    ASSERT_EQ(run("tap 返回\n"), 0) << messages.str();
    driver->settle();
    ASSERT_EQ(run("tap 古诗背诵（第1周）：背诵并默写《静夜思》，明天课上抽查。请家长听孩子背一遍并签字。\nwait 1\n"), 0)
        << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto details = onPresentedTop<MVTNHWDetailsViewController>();
        return details && details->downButton();
    }));
    ASSERT_EQ(run("tap 查看作业提交\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] {
        auto answer = onPresentedTop<MVTNHWAnswerInfoViewController>();
        return answer && !answer->attachments()->resListArr().empty();
    }));
    ASSERT_EQ(run("expect 提交内容\n" + shot("answer")), 0) << messages.str();

    for (const char* name : {"list", "composer", "picker", "details", "statistics", "pupil-list", "answer"}) {
        auto picture = readFile(home_ / "shots" / (std::string(name) + ".png"));
        ASSERT_TRUE(picture.has_value()) << name;
        EXPECT_GT(picture->size(), 5000u) << name;
    }
}

// 李明 hands in an answer to 口算练习 and goes back to its details while it is on its way:
// once it is in, the open details offer to look at it instead of handing one in again.
TEST_F(HomeworkRoadTest, TheOpenDetailsFollowAnAnswerHandedInMeanwhile) {
    signIn("student", "student123");
    auto list = openList();
    ASSERT_TRUE(list) << messages.str();
    ASSERT_TRUE(tapHomework(*list, "5002"));
    ASSERT_TRUE(waitFor([this] {
        auto details = onPresentedTop<MVTNHWDetailsViewController>();
        return details && details->downButton() && details->rightBtn() && details->rightBtn()->isEnabled();
    })) << messages.str();
    ASSERT_EQ(run("expect 提交作业\ntap 提交作业\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onPresentedTop<MVTNHWAddViewController>() != nullptr; })) << messages.str();
    auto composer = onPresentedTop<MVTNHWAddViewController>();
    // A two-second take, held on the record button, ready before 完成.
    platform::AudioRecorder::setInput([] { return platform::makeToneSource(440.0, 0.5); });
    const Point button = driver->centerOf(*composer->vedioImageView());
    const int finger = driver->beginTouch(button);
    driver->advance(2);
    driver->endTouch(finger);
    ASSERT_TRUE(waitFor([&] { return composer->audioRecord() && composer->audioRecord()->isWavToAmrCompleted(); }))
        << messages.str();

    // The answer is held up on its way; the finger goes back to the details meanwhile.
    sample_service::Fault late;
    late.hold = std::make_shared<sample_service::Hold>();
    service().setFault("POST", faultPattern(routes::homeworkHandIn), late);
    ASSERT_EQ(run("tap 完成\n"), 0) << messages.str();
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    ASSERT_TRUE(onPresentedTop<MVTNHWDetailsViewController>());
    ASSERT_NE(driver->dump().find("\"提交作业\""), std::string::npos);
    late.hold->release();
    ASSERT_TRUE(waitFor([this] {
        auto details = onPresentedTop<MVTNHWDetailsViewController>();
        return details && details->downButton()->currentTitle() == "查看作业提交";
    })) << driver->dump();
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    const std::string shown = driver->dump();
    EXPECT_NE(shown.find("\"查看作业提交\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\"提交作业\""), std::string::npos) << shown;
    // The bar now opens the answer that went in.
    ASSERT_EQ(run("tap 查看作业提交\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([this] { return onPresentedTop<MVTNHWAnswerInfoViewController>() != nullptr; }));
    std::size_t handIns = 0;
    for (const auto& request : service().requests())
        handIns += request.method == "POST" && request.path == "/services/norvo/homework/2001/answer/5002";
    EXPECT_EQ(handIns, 1u);
}

// 李明 opens the unread 口算练习 and goes back before its content came: once it comes, the
// list he is back on shows the row without its red dot.
TEST_F(HomeworkRoadTest, TheListDropsTheDotOfAHomeworkLeftBeforeItsContentCame) {
    signIn("student", "student123");
    auto list = openList();
    ASSERT_TRUE(list) << messages.str();
    const int unread = list->unReadCount();
    ASSERT_GT(redDotPixels(*list, "5002"), 0) << "the unread row shows no dot";
    sample_service::Fault late;
    late.hold = std::make_shared<sample_service::Hold>();
    service().setFault("GET", faultPattern(routes::homeworkContent), late);
    ASSERT_TRUE(tapHomework(*list, "5002"));
    ASSERT_TRUE(waitFor([this] { return onPresentedTop<MVTNHWDetailsViewController>() != nullptr; }));
    ASSERT_TRUE(driver->goBack());
    driver->settle();
    ASSERT_EQ(onPresentedTop<MVTNewHWListViewController>(), list);
    late.hold->release();
    ASSERT_TRUE(waitFor([&] { return list->unReadCount() == unread - 1; })) << messages.str();
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    EXPECT_EQ(redDotPixels(*list, "5002"), 0);
    EXPECT_EQ(textOf(list->dataArray().at(rowOf(*list, "5002")).raw, "readed"), "1");
}

}  // namespace
