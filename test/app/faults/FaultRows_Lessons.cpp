// The fault table's rows of the lessons: a lesson uploaded by the teacher from the lesson
// list (launch 微课, the only way in), and a lesson opened from 消息中心, viewed, commented
// on and a comment of one's own removed, by the roles whose 消息 tab has 消息中心.

#include "app/faults/FaultTable.h"
#include "app/faults/FaultRoads.h"

#include "microlessons/MVTLessionMovieDetailViewController.h"
#include "microlessons/MVTMicroLessonList.h"
#include "microlessons/MVTUploadStatus.h"
#include "microlessons/LessonUploadStore.h"
#include "shell/myTableView.h"
#include "support/MovieWriter.h"

#include "core/MVTtirraDataBase.h"

#include "platform/WorkUnderway.h"
#include "platform/Paths.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextView.h"

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

namespace {


// ---- A lesson from 消息中心

constexpr const char* kLesson = "6001";

// 消息中心 from the 消息 tab, its lesson rows listed. After a switch of accounts the first
// load at times lists nothing: the list is then pulled down to load again, as a person would.
void toTheMessageCentre(FaultTable& road) {
    faults::onTheMessagesTab(road, "消息中心");
    road.go("tap 消息中心\nwait 1\n");
    if (road.waitFor([&] { return road.shows("王老师发布了微课"); })) return;
    road.go("drag 160 150 160 450\nwaitfor 王老师发布了微课\n");
}

// The lesson's detail, opened by its row in 消息中心, with its comments listed.
std::shared_ptr<MVTLessionMovieDetailViewController> openLesson(FaultTable& road) {
    road.go("tap 王老师发布了微课\nwait 1\n");
    std::shared_ptr<MVTLessionMovieDetailViewController> detail;
    EXPECT_TRUE(road.waitFor([&] {
        detail = road.shown<MVTLessionMovieDetailViewController>();
        return detail && detail->movieDic().id == kLesson;
    })) << road.messages.str();
    return detail;
}

void onTheComments(FaultTable& road) {
    toTheMessageCentre(road);
    auto detail = openLesson(road);
    ASSERT_TRUE(detail);
    road.go("tap 评论\nwait 1\n");
    ASSERT_TRUE(road.settled());
}

// Types `text` into the comment bar and sends it with the keyboard's Send key.
void comment(FaultTable& road, const std::string& text) {
    auto detail = road.shown<MVTLessionMovieDetailViewController>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(road.driver->tap(detail->commentBut()));
    road.driver->settle();
    ASSERT_TRUE(detail->messageTextView()) << "no comment field: " << road.shownTexts();
    ASSERT_TRUE(road.driver->tap(detail->messageTextView()));
    ASSERT_TRUE(road.driver->type(text));
    road.go("key return\n");
}

// The lesson's comments as the service lists them and as its detail opened again lists
// them: the same, in order.
void commentsAgree(FaultTable& road) {
    road.answerAlerts();
    const Json onService = road.serviceGet(std::string("courseMicroComment/") + kLesson + "/list");
    ASSERT_TRUE(onService.is_array());
    onTheComments(road);
    auto detail = road.shown<MVTLessionMovieDetailViewController>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(road.pumpUntil([&] { return detail->pointArray().size() == onService.size(); }))
        << detail->pointArray().size() << " listed, " << onService.size() << " on the service";
    for (std::size_t i = 0; i < onService.size(); ++i)
        EXPECT_EQ(detail->pointArray()[i].id, textOf(onService[i], "id"));
}

int ownCommentsOfText(FaultTable& road, const std::string& text) {
    int n = 0;
    for (const auto& comment : road.serviceGet(std::string("courseMicroComment/") + kLesson + "/list"))
        n += textOf(comment, "uid") == FaultTable::me() && textOf(comment, "message") == text;
    return n;
}

// A new comment is the last row: the list is dragged up until the comment `text` shows.
void dragUntilShown(FaultTable& road, const std::string& text) {
    auto detail = road.shown<MVTLessionMovieDetailViewController>();
    ASSERT_TRUE(detail);
    auto table = detail->pointTableView();
    ASSERT_TRUE(table);
    auto showing = [&road, &text] {
        for (const auto& shown : road.driver->visibleTexts())
            if (shown == text) return true;
        return false;
    };
    for (int i = 0; i < 6 && !showing(); ++i) {
        const Rect shown = road.driver->visibleRectOf(*table);
        const Point middle{shown.x() + shown.width() / 2, shown.y() + shown.height() / 2};
        road.driver->drag(middle, {middle.x, middle.y - shown.height() / 3});
        road.driver->settle();
    }
    ASSERT_TRUE(showing()) << text << " is not shown: " << road.shownTexts();
}

// The own comment `text` shown on the lesson's comments tapped, 删 除, and 确定.
void deleteTheShownComment(FaultTable& road, const std::string& text) {
    road.go("tap " + text + "\n");
    road.driver->settle();
    ASSERT_TRUE(road.driver->tapText("删 除"));
    ASSERT_TRUE(road.driver->alert());
    ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
}

void fillCommentRow(faults::Row& row) {
    row.open = onTheComments;
    row.act = [](FaultTable& road) { comment(road, "这节课讲得真清楚"); };
    row.noLookAlike = "the comment bar does not open again while its comment's outcome is not known";
    row.baselineReadAsItOpens = "the comments the tab read as it opened are what a new comment is told apart from";
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        EXPECT_EQ(ownCommentsOfText(road, "这节课讲得真清楚"), road.acted() - (road.deletedMeanwhile() ? 1 : 0))
            << "as often as the service took it (and the person did not delete)";
        commentsAgree(road);
    };
    // The comment the service made while its outcome was not known, deleted on the lesson's
    // comments opened again.
    row.deleteWhatWasMade = [](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(onTheComments(road));
        auto detail = road.shown<MVTLessionMovieDetailViewController>();
        ASSERT_TRUE(detail);
        ASSERT_TRUE(road.pumpUntil([&] {
            for (const auto& listed : detail->pointArray())
                if (textOf(listed.raw, "message") == "这节课讲得真清楚") return true;
            return false;
        })) << "the comment is not listed: " << road.shownTexts();
        road.driver->settle();
        ASSERT_NO_FATAL_FAILURE(dragUntilShown(road, "这节课讲得真清楚"));
        ASSERT_NO_FATAL_FAILURE(deleteTheShownComment(road, "这节课讲得真清楚"));
        ASSERT_TRUE(road.settled());
        road.backToTheTabs();
    };
    // Other words on the same lesson, typed into the bar the first send emptied.
    row.changedAct = [](FaultTable& road) { comment(road, "还想再问一个问题"); };
    row.changedCheck = [](FaultTable& road) {
        EXPECT_EQ(ownCommentsOfText(road, "这节课讲得真清楚"), 1) << "the first comment";
        EXPECT_EQ(ownCommentsOfText(road, "还想再问一个问题"), 1) << "the other comment";
        commentsAgree(road);
    };
}

void fillCommentRemoveRow(faults::Row& row) {
    row.open = [](FaultTable& road) {
        onTheComments(road);
        comment(road, "写错了，删掉");
        auto detail = road.shown<MVTLessionMovieDetailViewController>();
        ASSERT_TRUE(road.pumpUntil([&] {
            for (const auto& listed : detail->pointArray())
                if (textOf(listed.raw, "message") == "写错了，删掉") return true;
            return false;
        }));
        road.driver->settle();
        dragUntilShown(road, "写错了，删掉");
    };
    row.act = [](FaultTable& road) { deleteTheShownComment(road, "写错了，删掉"); };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        EXPECT_EQ(ownCommentsOfText(road, "写错了，删掉"), road.acted() ? 0 : 1) << "removed as the service took it";
        commentsAgree(road);
    };
}

void fillViewedRow(faults::Row& row) {
    row.open = toTheMessageCentre;
    // Opening the lesson starts its video, which logs the view.
    row.act = [](FaultTable& road) { ASSERT_TRUE(openLesson(road)); };
    // Counted as the lesson opens: the person sent nothing to be told about, and opening it
    // again counts a view of its own.
    row.quietWhenUnknown = true;
    row.noResend = "opening the lesson again is another view";
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        // Nothing of the view is kept here; the lesson opens again as before.
        toTheMessageCentre(road);
        EXPECT_TRUE(openLesson(road));
    };
}

// ---- The teacher's upload

constexpr const char* kUploadDescription = "认识春天";

void openTheLessonList(FaultTable& road) {
    road.go("launch 微课\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] {
        auto list = road.shown<MVTMicroLessonViewController>();
        return list && !list->dataArr().empty();
    })) << road.messages.str();
}

// The lessons of 三年级英语 (course 9103) with the upload's description, on the service and
// as the lesson list opened again shows them.
int uploadedOnService(FaultTable& road) {
    int n = 0;
    for (const auto& course : road.serviceGet("courseMicro/" + FaultTable::me() + "/list", {{"limit", "50"}}))
        if (textOf(course, "id") == "9103")
            for (const auto& lesson : course["resList"]) n += textOf(lesson, "description") == kUploadDescription;
    return n;
}

}  // namespace

FAULT_ROW(UploadALessonFromTheLessonList, routes::lessonUpload, "teacher") {
    row.values = {"1001"};
    row.open = [](FaultTable& road) {
        // The photo library holds one short MP4 video.
        const fs::path library = Paths::home() / "Media" / "PhotoLibrary";
        fs::create_directories(library);
        testing_support::MovieSpec movie;
        movie.container = "mp4";
        ASSERT_TRUE(testing_support::writeMovie(library / "春天.mp4", movie));
        ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, PhotoLibrary::assetsInFolder(library));
        openTheLessonList(road);
    };
    row.act = [](FaultTable& road) {
        road.go("tap 上传微课\nwait 1\ntap #1\ntap 完成\nwait 1\ntap 请选择课程\nwaitfor 三年级英语\ntap 三年级英语\nwait 1\n"
                "tap 为这段微课写一个描述吧！\ntype " + std::string(kUploadDescription) + "\ntap 上传\nwait 1\n");
        // The video is copied off the main thread before its upload goes: waited for. On a
        // disk that takes no writes nothing goes, and the wait lasts until the lesson's own
        // outcome is told (the work looks idle while the copy's end waits for the main thread,
        // and a disk mended then would take the upload after all).
        ASSERT_TRUE(road.pumpUntil([&] {
            return road.actionRequests() > 0 ||
                   ((road.moment() == faults::Moment::JournalNotWritten || road.moment() == faults::Moment::BaselineFails) &&
                    !LessonUploadStore::shared().microResult().empty());
        }));
    };
    // An outcome not yet known is told on the status screen, which sends again by its
    // 重新上传 (the lesson looked up first).
    row.quietWhenUnknown = true;
    // The course is chosen from the lessons as read; the read before the upload fails alone.
    row.baselineRoute = &routes::lessons;
    row.noLookAlike = "one lesson is uploaded at a time: no other is picked while its outcome is not known";
    row.resend = [](FaultTable& road) {
        ASSERT_TRUE(road.waitFor([&road] { return road.shown<MVTSubmitMicroViewController>() && road.shows(LessonUploadStore::kUnconfirmed); }))
            << "the status screen does not say the upload is not yet known: " << road.shownTexts();
        road.go("tap 重新上传\n");
    };
    // Back from the status screen to the list, and from the list to the tabs.
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        // Leaving a failed upload's status screen asks 重新上传 or 取消上传, and the way back
        // answers 重新上传: that upload's outcome is heard before anything is counted.
        ASSERT_TRUE(road.settled());
        EXPECT_EQ(uploadedOnService(road), road.acted()) << "uploaded as often as the service took it";
        // Taken, nothing waits to go again, and the slot is free for the next pick; not taken,
        // the lesson is not lost: it waits to be sent again.
        EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("lesson", FaultTable::me()).empty() || !road.acted());
        // Let go when the person was asked, it went as 取消上传 takes it.
        EXPECT_EQ(LessonUploadStore::shared().upMicroArr().empty(), road.acted() > 0 || road.letGo())
            << "the lessons waiting to go again";
        openTheLessonList(road);
        auto list = road.shown<MVTMicroLessonViewController>();
        ASSERT_TRUE(list);
        int listed = 0;
        for (const auto& course : list->dataArr().rows())
            if (textOf(course, "id") == "9103")
                for (const auto& lesson : course["resList"]) listed += textOf(lesson, "description") == kUploadDescription;
        EXPECT_EQ(listed, road.acted()) << "the lesson list";
        ImagePickerController::resetSources();
    };
}

FAULT_ROW(CommentOnALessonAsTheTeacher, routes::lessonComment, "teacher") { fillCommentRow(row); }
FAULT_ROW(CommentOnALessonAsAStudent, routes::lessonComment, "student") { fillCommentRow(row); }

FAULT_ROW(RemoveOwnLessonCommentAsTheTeacher, routes::lessonCommentRemove, "teacher") { fillCommentRemoveRow(row); }
FAULT_ROW(RemoveOwnLessonCommentAsAStudent, routes::lessonCommentRemove, "student") { fillCommentRemoveRow(row); }

FAULT_ROW(ViewALessonAsTheTeacher, routes::lessonViewed, "teacher") { fillViewedRow(row); }
FAULT_ROW(ViewALessonAsAStudent, routes::lessonViewed, "student") { fillViewedRow(row); }
