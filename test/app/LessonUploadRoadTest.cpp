// The teacher's lesson upload when its outcome is not what the reply said, driven by touch
// against the sample service: a reply and its lookup both lost (the status says the outcome
// is not yet known, and 重新上传 looks the lesson up before anything goes again), and two
// teachers on one handset switched in 账号管理 (each one's 上传微课 shows only his own
// lesson, and his 重新上传 and 取消上传 touch only his own).

#include "RoadFixture.h"

#include "core/MVTtirraDataBase.h"
#include "microlessons/LessonUploadStore.h"
#include "microlessons/MVTMicroLessonList.h"
#include "microlessons/MVTUploadForm.h"
#include "microlessons/MVTUploadStatus.h"
#include "support/MovieWriter.h"
#include "support/StoreActionFixture.h"

#include "platform/PhotoLibrary.h"
#include "platform/ui/AssetsPickerController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"

#include <filesystem>

namespace fs = std::filesystem;
using sample_service::Fault;

namespace {

constexpr const char* kSecondTeacher = "teacher2";

class LessonUploadRoadTest : public testing_support::RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        // The photo library holds one short MP4 video.
        const fs::path library = home_ / "Media" / "PhotoLibrary";
        fs::create_directories(library);
        testing_support::MovieSpec movie;
        movie.container = "mp4";
        ASSERT_TRUE(testing_support::writeMovie(library / "春天.mp4", movie));
        platform::ImagePickerController::setSourceFiles(platform::ImagePickerSourceType::PhotoLibrary,
                                                        platform::PhotoLibrary::assetsInFolder(library));
    }
    void TearDown() override {
        platform::ImagePickerController::resetSources();
        RoadTest::TearDown();
    }
    void beforeLaunch() override {
        if (signedOut_) MVTtirraDataBase::deleteSaveUser();
    }
    void signInFresh(const std::string& user, const std::string& password) {
        signedOut_ = true;
        signIn(user, password);
        signedOut_ = false;
    }
    std::shared_ptr<MVTMicroLessonViewController> openLessons() {
        EXPECT_EQ(run("wait 1\nlaunch 微课\nwait 1\n"), 0) << messages.str();
        EXPECT_TRUE(waitFor([this] {
            auto list = onPresentedTop<MVTMicroLessonViewController>();
            return list && !list->dataArr().empty();
        })) << messages.str();
        return onPresentedTop<MVTMicroLessonViewController>();
    }
    // From the lesson list: the library's video, 三年级英语, the description and 上传.
    void uploadFromTheList(const std::string& description) {
        ASSERT_EQ(run("tap 上传微课\nwait 1\ntap #1\ntap 完成\nwait 1\ntap 请选择课程\nwaitfor 三年级英语\ntap 三年级英语\nwait 1\n"
                      "tap 为这段微课写一个描述吧！\ntype " + description + "\ntap 上传\nwait 1\n"),
                  0)
            << messages.str();
    }
    // The status screen, once it shows `state`.
    std::shared_ptr<MVTSubmitMicroViewController> statusShowing(const std::string& state) {
        std::shared_ptr<MVTSubmitMicroViewController> status;
        EXPECT_TRUE(waitFor([&] {
            status = onPresentedTop<MVTSubmitMicroViewController>();
            return status && status->stateLa()->text() == state;
        })) << (status ? status->stateLa()->text() : std::string("no status screen")) << "\n" << messages.str();
        return status;
    }
    bool shows(const std::string& text) {
        for (const auto& shown : driver->visibleTexts())
            if (shown == text) return true;
        return false;
    }
    // The lessons of 三年级英语 (course 9103) with `description` on the service, for `userId`.
    int lessonsOnService(const std::string& userId, const std::string& description) {
        int n = 0;
        for (const auto& course : serviceGet("courseMicro/" + userId + "/list", {{"limit", "50"}}))
            if (platform::textOf(course, "id") == "9103")
                for (const auto& lesson : course["resList"]) n += platform::textOf(lesson, "description") == description;
        return n;
    }
    std::size_t uploadsOf(const std::string& userId) {
        std::size_t n = 0;
        for (const auto& request : service().requests())
            n += request.method == "POST" && request.path == "/services/norvo/course/" + userId + "/uploadSmallClass";
        return n;
    }
    // 账号管理 on 我, and the remembered account `user` tapped.
    void switchTo(const std::string& user) {
        const std::string before = MVTAccount::sharedInstance().userId().value_or("");
        ASSERT_EQ(run("tap 我\nwait 1\nwaitfor 账号管理\ntap 账号管理\nwait 1\nwaitfor " + user + "\ntap " + user + "\n"), 0)
            << messages.str();
        ASSERT_TRUE(waitFor([&] { return tabBar() && MVTAccount::sharedInstance().userId().value_or(before) != before; }))
            << messages.str();
    }
    // Back from whatever is open over the tabs, by each screen's own back.
    void backToTheTabs() {
        for (int i = 0; i < 6 && tabBar() && tabBar()->presentedViewController(); ++i) {
            while (driver->alert()) driver->pressAlertButton(0);
            if (!driver->goBack()) break;
            driver->settle();
            waitFor([] { return true; });
        }
    }

private:
    bool signedOut_ = false;
};

// The upload reaches the service and its reply is lost, and so is the lookup that follows (an
// error page): the status says the outcome is not yet known and offers 重新上传, which looks
// the lesson up first. Where the service took it, it is then done without a second upload;
// where it did not, nothing goes until the service can no longer be acting on it: then the
// failure shows, and 重新上传 sends it once more.
TEST_F(LessonUploadRoadTest, AnUploadWhoseReplyAndLookupWereLostIsNotYetKnownAndItsRetryLooksFirst) {
    for (const bool serviceActs : {true, false}) {
        SCOPED_TRACE(serviceActs ? "the service took it" : "the service never took it");
        const std::string description = serviceActs ? "先查再传" : "没有收到";
        if (serviceActs) signInFresh("teacher", "teacher123");
        auto list = openLessons();
        ASSERT_TRUE(list);
        auto asItIs = testing_support::loseTheReply(service(), routes::lessonUpload, serviceActs, false, routes::lessons,
                                                    Fault(Fault::Outcome::ServerError));
        uploadFromTheList(description);
        auto status = statusShowing("上传结果待确认");
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->selectView()->isHidden());
        EXPECT_TRUE(shows("重新上传"));
        EXPECT_FALSE(shows("上传失败"));
        EXPECT_EQ(uploadsOf("1001"), 1u);

        // The service answers again; the finger taps 重新上传.
        asItIs();
        EXPECT_EQ(lessonsOnService("1001", description), serviceActs ? 1 : 0);
        service().clearRequests();
        ASSERT_EQ(run("tap 重新上传\n"), 0) << messages.str();
        if (!serviceActs) {
            // Right after the lost reply the service may still be acting on it: nothing goes
            // again. Once it can no longer be, the lesson is seen not there: the failure shows,
            // the person is told it did not go, and 重新发送 sends it (asking first).
            ASSERT_TRUE(statusShowing("上传失败"));
            EXPECT_EQ(uploadsOf("1001"), 0u) << "sent again before the service could no longer be acting";
            EXPECT_TRUE(shows("重新上传"));
            ASSERT_TRUE(waitFor([this] { return driver->alert() != nullptr; })) << messages.str();
            EXPECT_NE(driver->alert()->message().find("没有发出"), std::string::npos) << driver->alert()->message();
            ASSERT_TRUE(driver->pressAlertButton(1));
        }
        ASSERT_TRUE(statusShowing("上传成功"));
        EXPECT_EQ(uploadsOf("1001"), serviceActs ? 0u : 1u) << "looked up before anything went again";
        EXPECT_EQ(lessonsOnService("1001", description), 1);
        EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "1001").empty());
        backToTheTabs();
    }
}

// Two teachers on one handset: the first one's failed lesson stays his. After the switch in
// 账号管理 the second one's 上传微课 offers the photo library, and his own lesson goes under
// his own route while the first one's stored lesson and file wait; back as the first
// teacher, 上传微课 shows his failed lesson, whose 重新上传 sends it under his own route.
TEST_F(LessonUploadRoadTest, AfterASwitchOfTeachersEachOnesUploadShowsAndSendsOnlyHisOwnLesson) {
    service().data().addUser({{"userName", kSecondTeacher}, {"password", "teacher234"}, {"name", "李老师"},
                              {"role", "teacher"}, {"status", ""}, {"schoolId", "1"}, {"classIds", "12"},
                              {"ecampus", 0}, {"apps", ""}, {"creditLevel", "0"}, {"creditLast", "0"},
                              {"creditGet", "0"}, {"loadingLatestTime", 0}});
    // The second teacher has signed in on this handset before.
    signInFresh(kSecondTeacher, "teacher234");
    const std::string second = MVTAccount::sharedInstance().userId().value_or("");
    ASSERT_FALSE(second.empty());
    signInFresh("teacher", "teacher123");

    // The first teacher's upload is refused after he has left its status screen: it waits
    // for his retry or cancel.
    auto refusal = sample_service::Reply::json({{"success", 0}, {"message", "稍后再试"}});
    refusal.hold = std::make_shared<sample_service::Hold>();
    service().setReply("POST", "/services/norvo/course/1001/uploadSmallClass", refusal);
    ASSERT_TRUE(openLessons());
    uploadFromTheList("我的微课");
    ASSERT_TRUE(waitFor([this] { return onPresentedTop<MVTSubmitMicroViewController>() != nullptr; }));
    backToTheTabs();
    refusal.hold->release();
    ASSERT_TRUE(waitFor([] { return LessonUploadStore::shared().microResult() == "上传失败"; }));
    const auto stored = MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "1001");
    ASSERT_EQ(stored.size(), 1u);
    const std::string file = platform::textOf(stored[0]["entry"], "path");
    ASSERT_TRUE(fs::exists(file));
    service().clearReplies();

    switchTo(kSecondTeacher);
    service().clearRequests();
    auto list = openLessons();
    ASSERT_TRUE(list);
    ASSERT_EQ(run("tap 上传微课\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<platform::AssetsPickerController>(list->presentedViewController()) != nullptr;
    })) << "the second teacher's 上传微课 did not offer the photo library";
    EXPECT_FALSE(onPresentedTop<MVTSubmitMicroViewController>());
    ASSERT_EQ(run("tap #1\ntap 完成\nwait 1\ntap 请选择课程\nwaitfor 三年级英语\ntap 三年级英语\nwait 1\n"
                  "tap 为这段微课写一个描述吧！\ntype 他的微课\ntap 上传\nwait 1\n"),
              0)
        << messages.str();
    ASSERT_TRUE(statusShowing("上传成功"));
    EXPECT_EQ(uploadsOf(second), 1u);
    EXPECT_EQ(uploadsOf("1001"), 0u) << "something went to the first teacher's route";
    EXPECT_EQ(MVTtirraDataBase::selectUploadQueueEntries(LessonUploadStore::kQueuedLesson, "1001").size(), 1u)
        << "the first teacher's stored lesson is gone";
    EXPECT_TRUE(fs::exists(file));
    backToTheTabs();

    switchTo("teacher");
    ASSERT_TRUE(openLessons());
    ASSERT_EQ(run("tap 上传微课\nwait 1\n"), 0) << messages.str();
    ASSERT_TRUE(statusShowing("上传失败"));
    EXPECT_TRUE(shows("重新上传"));
    ASSERT_EQ(run("tap 重新上传\n"), 0) << messages.str();
    ASSERT_TRUE(statusShowing("上传成功"));
    EXPECT_EQ(uploadsOf("1001"), 1u);
    EXPECT_EQ(uploadsOf(second), 1u);
    EXPECT_EQ(lessonsOnService("1001", "我的微课"), 1);
    EXPECT_EQ(lessonsOnService(second, "他的微课"), 1);
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
