// The QR code scan screen over the camera stand-in, and the join screen's use of it.
#include "support/AppTest.h"
#include "support/BarcodePictures.h"

#include "account/MVTInterClassViewController.h"
#include "account/MVTZXingViewController.h"
#include "core/MVTAccount.h"
#include "core/InternationalControl.h"
#include "shell/ViewViewController.h"
#include "shell/myNavigationController.h"

#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Camera.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiDriver.h"

#include <fstream>

using namespace platform;

namespace {

using testing_support::code128Picture;
using testing_support::qrPicture;

// What the scan screen told its opener.
struct Listener : MVTZXingViewControllerDelegate {
    // Results are kept in order of arrival, so a test can tell one report from two and not just
    // that something came.
    void MVTZXingViewControllerDidScanResult(MVTZXingViewController&, const std::string& result) override {
        results.push_back(result);
    }
    void MVTZXingViewControllerDidCancel(MVTZXingViewController&) override { ++cancels; }
    std::vector<std::string> results;
    int cancels = 0;
};

// Fixture for both ways to reach the scanner: alone with a listener, or opened by the join screen.
// Screen, camera, language and account are process-wide state, so each test sets them up anew and
// puts the camera back afterwards.
class ScanScreenTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Screen::mainScreen().reset();
        Camera::reset();
        // The tests find controls by their Chinese texts, so the language is set before a screen
        // is built.
        InternationalControl::setUserlanguage("zh-Hans", false);
        MVTAccount::resetSharedInstanceForTests();
        MVTAccount::sharedInstance().setRole("student");
        driver_ = std::make_unique<UiDriver>();
    }
    // The driver goes before the base class tears down. The camera is reset because a test may
    // leave it with frame files or with access refused, which would reach the next test.
    void TearDown() override {
        AlertView::clearVisible();
        driver_.reset();
        Camera::reset();
        AppTest::TearDown();
    }

    // Writes the picture as a numbered PNG (frame0.png, then frame1.png), so a second feed in one
    // test does not overwrite the first. The stream is a temporary: it is closed at the end of its
    // statement, before the camera gets the path.
    void feed(const ImageRef& picture) {
        const auto path = home_ / ("frame" + std::to_string(files_++) + ".png");
        std::ofstream(path, std::ios::binary) << picture->pngData();
        Camera::setFrameFiles({path});
    }
    // The scan screen alone, shown the way an opener presents it.
    std::shared_ptr<MVTZXingViewController> openScanner() {
        auto scan = std::make_shared<MVTZXingViewController>();
        scan->setDelegate(listener_);
        driver_->show(myNavigationController::withRoot(scan));
        // Only pumped, not settled: settling moves the clock by a second, which would pass the
        // 0.06 s camera start that several tests look at from before.
        driver_->pump();
        return scan;
    }
    // The join screen opened from a screen's join alert.
    std::shared_ptr<MVTInterClassViewController> openJoinScreen() {
        opener_ = std::make_shared<ViewViewController>();
        driver_->show(myNavigationController::withRoot(opener_));
        // The alert is closed and its answer for button 0 is then handed to the join screen's
        // handler directly. After settling, the opener should present a navigation controller with
        // the join screen as its root; otherwise the caller gets null and must check for it.
        auto alert = MVTInterClassViewController::showJoinClassAlert({});
        alert->dismissWithClickedButtonIndex(0, false);
        MVTInterClassViewController::answerJoinClassAlert(*opener_, *alert, 0);
        driver_->settle();
        auto navigation = std::dynamic_pointer_cast<NavigationController>(opener_->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<MVTInterClassViewController>(navigation->viewControllers().front())
                          : nullptr;
    }
    // Null means that no scanner is up, whether nothing is presented or something else is. The
    // tests use that to see it close. The check for an empty stack comes first because front() on
    // an empty vector is undefined.
    std::shared_ptr<MVTZXingViewController> scannerOver(ViewController& screen) const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(screen.presentedViewController());
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MVTZXingViewController>(navigation->viewControllers().front());
    }

    std::unique_ptr<UiDriver> driver_;
    std::shared_ptr<Listener> listener_ = std::make_shared<Listener>();
    std::shared_ptr<ViewViewController> opener_;
    int files_ = 0;
};

TEST_F(ScanScreenTest, AScannedQrCodeFillsTheJoinScreensCodeField) {
    feed(qrPicture("http://127.0.0.1/join?param=300101"));
    auto join = openJoinScreen();
    ASSERT_NE(join, nullptr);
    ASSERT_TRUE(driver_->tapText("扫描二维码"));
    // A settle here would move the clock past the camera start, and the scanner could be gone
    // before it is looked at.
    driver_->pump();
    auto scan = scannerOver(*join);
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(driver_->byText("请将窗口正对二维码"));
    // The camera started after 0.06 s and its frames were read: the screen is gone again.
    ASSERT_TRUE(pumpUntil([&] {
        // The first poll already takes the clock past the 0.06 s start; later ones give the camera
        // time to deliver frames.
        advance(0.1);
        return scannerOver(*join) == nullptr;
    }));
    // The test still holds the scanner, so its state can be read after it has left the screen. The
    // field gets only the param value of the scanned address, not the whole text.
    EXPECT_FALSE(scan->isScanning());
    EXPECT_FALSE(scan->captureSession()->isRunning());
    EXPECT_EQ(join->classIdTextField()->text(), "300101");
    // Nothing was looked up: the user still taps "完成".
    EXPECT_EQ(driver_->alert(), nullptr);
}

TEST_F(ScanScreenTest, TheCameraStartsAfterAMomentInsideTheFrame) {
    feed(qrPicture("8801"));
    auto scan = openScanner();
    EXPECT_EQ(scan->captureSession(), nullptr);
    EXPECT_FALSE(scan->isScanning());
    const double width = Screen::mainScreen().bounds().width(), height = Screen::mainScreen().bounds().height();
    // The frame is inset by 25 on each side. The preview below lies 5 further in, in the content
    // view's coordinates: on a 375 wide screen the content is 325 wide and the preview 315, which
    // is width - 60.
    EXPECT_EQ(scan->contentView()->frame(), Rect(25, 25, width - 50, height - 50));
    advance(0.07);
    ASSERT_NE(scan->captureSession(), nullptr);
    EXPECT_TRUE(scan->isScanning());
    EXPECT_TRUE(scan->captureSession()->isRunning());
    ASSERT_NE(scan->captureVideoPreviewLayer(), nullptr);
    EXPECT_EQ(scan->captureVideoPreviewLayer()->superview(), scan->contentView());
    EXPECT_EQ(scan->captureVideoPreviewLayer()->frame(), Rect(5, 5, width - 60, height - 60));
    EXPECT_EQ(scan->captureVideoPreviewLayer()->videoGravity(), VideoGravity::ResizeAspectFill);
    // A scale-2 screen with a camera that can: the 960 x 540 picture.
    EXPECT_EQ(scan->captureSession()->sessionPreset(), CaptureSessionPreset::IFrame960x540);
    ASSERT_TRUE(pumpUntil([&] {
        advance(0.1);
        return !listener_->results.empty();
    }));
    EXPECT_EQ(listener_->results, std::vector<std::string>{"8801"});
}

TEST_F(ScanScreenTest, TwoFramesReadOneAfterTheOtherGiveOneResult) {
    feed(qrPicture("8801"));
    auto scan = openScanner();
    advance(0.07);
    ASSERT_TRUE(scan->isScanning());
    CameraFrame frame = CameraFrame::fromImage(*qrPicture("8801"));
    auto output = scan->captureSession()->output();
    // Both frames are handed over before the run loop gets a turn, so the second one arrives while
    // the first result is still unreported.
    scan->captureOutputDidOutputSampleBuffer(*output, frame);
    scan->captureOutputDidOutputSampleBuffer(*output, frame);
    EXPECT_TRUE(listener_->results.empty());  // the reports come on the run loop
    RunLoop::main().pump();
    EXPECT_EQ(listener_->results.size(), 1u);
    // The fed picture shows the same code, so another second also proves that the camera's own
    // frames add no second result. A finished scan is not counted as a cancel either.
    advance(1);
    EXPECT_EQ(listener_->results.size(), 1u);
    EXPECT_EQ(listener_->cancels, 0);
}

TEST_F(ScanScreenTest, GoingBackBeforeTheCameraStartsCancelsAndTheCameraNeverStarts) {
    feed(qrPicture("8801"));
    auto scan = openScanner();
    // Half of the 0.06 s wait: the start is scheduled but has not happened. The cancel is expected
    // right after goback(), without a pump.
    advance(0.03);
    scan->goback();
    EXPECT_EQ(listener_->cancels, 1);
    advance(1);
    EXPECT_EQ(scan->captureSession(), nullptr);
    EXPECT_TRUE(listener_->results.empty());
}

TEST_F(ScanScreenTest, AResultArrivingAfterGoingBackIsDropped) {
    feed(qrPicture("8801"));
    auto scan = openScanner();
    advance(0.07);
    // The report of this frame waits for the run loop, and back is tapped before the test pumps
    // it. The session object outlives the cancel, but is stopped.
    scan->captureOutputDidOutputSampleBuffer(*scan->captureSession()->output(),
                                             CameraFrame::fromImage(*qrPicture("8801")));
    ASSERT_TRUE(driver_->tap(scan->navigationItem().leftBarButtonItem()->customView()));  // back
    EXPECT_EQ(listener_->cancels, 1);
    EXPECT_FALSE(scan->captureSession()->isRunning());
    RunLoop::main().pump();
    advance(1);
    EXPECT_TRUE(listener_->results.empty());
}

TEST_F(ScanScreenTest, ABarcodeThatIsNoQrCodeGivesNoResult) {
    feed(code128Picture("300101"));
    auto scan = openScanner();
    advance(1.5);
    // Shows that frames did reach the session, so the missing result comes from the kind of
    // barcode and not from an idle camera.
    EXPECT_GE(scan->captureSession()->framesDelivered(), 10);
    EXPECT_TRUE(listener_->results.empty());
    EXPECT_TRUE(scan->isScanning());
}

TEST_F(ScanScreenTest, WithoutACameraOrItsUseTheFrameSaysSoAndNothingIsScanned) {
    // First round: no frames are fed, so there is no camera. Second round: there is one, but its
    // use is refused. The listener serves both rounds, which is why the cancels add up to 1 and
    // then 2.
    for (bool fed : {false, true}) {
        Camera::reset();
        if (fed) {
            feed(qrPicture("8801"));
            Camera::setAccessGranted(false);
        }
        auto scan = openScanner();
        advance(0.5);
        EXPECT_EQ(scan->captureSession(), nullptr) << fed;
        EXPECT_FALSE(scan->isScanning());
        ASSERT_NE(scan->noCameraLabel(), nullptr);
        EXPECT_TRUE(UiDriver::isOnScreen(*scan->noCameraLabel()));
        EXPECT_EQ(scan->noCameraLabel()->text(), MVTZXingViewController::kNoCamera);
        scan->goback();
        EXPECT_EQ(listener_->cancels, fed ? 2 : 1);
    }
}

TEST_F(ScanScreenTest, CancellingTheScanLeavesTheCodeFieldAsItWas) {
    // A barcode that is no QR code keeps the scanner open while settle() runs the clock; a QR code
    // would end the scan and fill the field before the cancel.
    feed(code128Picture("300101"));
    auto join = openJoinScreen();
    ASSERT_NE(join, nullptr);
    join->classIdTextField()->setText("12");
    join->toZXing();
    driver_->settle();
    auto scan = scannerOver(*join);
    ASSERT_NE(scan, nullptr);
    scan->goback();
    driver_->settle();
    EXPECT_EQ(scannerOver(*join), nullptr);
    EXPECT_EQ(join->classIdTextField()->text(), "12");
}

}  // namespace
