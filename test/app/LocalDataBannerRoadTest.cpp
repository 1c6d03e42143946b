// An action taken while the local database takes no write: nothing goes to the service, and
// the bottom banner says what kept it (another program holding the file, a file that takes
// no writes, a failing disk), each in its own words.

#include "RoadFixture.h"
#include "support/OtherProgramsLock.h"

#include "core/MVTtirraDataBase.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "shell/NetworkBannerView.h"

#include "platform/ui/Label.h"

#include <memory>

using namespace platform;

namespace {

enum class Holder { AnotherProgram, ReadOnlyFile, FailingDisk };

struct BannerCase {
    const char* name;
    Holder holder;
    const char* banner;
};

const BannerCase kBannerCases[] = {
    {"another program's lock", Holder::AnotherProgram, "本地数据正被其他程序占用,请稍后再试"},
    {"a read-only file", Holder::ReadOnlyFile, "存储位置不可写入,文件未能保存"},
    {"a failing disk", Holder::FailingDisk, "存储空间已满,文件未能保存"},
};

class LocalDataBannerRoadTest : public testing_support::RoadTest {
protected:
    void TearDown() override {
        lock_.reset();
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
        RoadTest::TearDown();
    }

    std::shared_ptr<MVTHomeViewController> home() const {
        auto tabs = tabBar();
        auto stack = tabs ? std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers().front()) : nullptr;
        return stack ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front()) : nullptr;
    }

    void hold(Holder holder) {
        switch (holder) {
            case Holder::AnotherProgram:
                // Once the app's own queued writes are in: the other program's write lock is
                // taken between them.
                MVTtirraDataBase::finishWrites();
                lock_ = std::make_unique<testing_support::OtherProgramsLock>(false);
                break;
            case Holder::ReadOnlyFile: MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::ReadOnlyFile); break;
            case Holder::FailingDisk: MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::FailingDisk); break;
        }
    }
    void letGo() {
        lock_.reset();
        MVTtirraDataBase::simulateDiskFault(MVTDataBaseDiskFault::None);
    }

    std::string bannerText() const {
        auto label = shell::NetworkBannerView::shared()->label();
        return label && label->superview() ? label->text() : std::string();
    }

    std::unique_ptr<testing_support::OtherProgramsLock> lock_;
};

TEST_F(LocalDataBannerRoadTest, APraiseTheLocalDataCannotTakeIsNotSentAndTheBannerSaysWhatKeptIt) {
    signIn("teacher", "teacher123");
    ASSERT_TRUE(waitFor([this] { return home() && home()->postIndexWithId("42") >= 0; }));
    const std::string praise = "/services/norvo/user/1001/feed/42/praise";

    for (const BannerCase& c : kBannerCases) {
        SCOPED_TRACE(c.name);
        // The banner of the case before has gone.
        ASSERT_TRUE(waitFor([this] { return bannerText().empty(); }));
        ASSERT_TRUE(waitForReplies());
        service().clearRequests();
        hold(c.holder);
        auto screen = home();
        ASSERT_TRUE(screen);
        const int row = screen->postIndexWithId("42");
        ASSERT_GE(row, 0);
        ASSERT_TRUE(driver->tap(screen->cellAtRow(row)->praiseButton()));
        EXPECT_TRUE(waitFor([this, &c] { return bannerText() == c.banner; })) << "the banner says \"" << bannerText() << "\"";
        letGo();
        // Whatever the database's own alert said meanwhile is answered.
        while (driver->alert()) driver->pressAlertButton(0);
        EXPECT_TRUE(waitForReplies());
        EXPECT_FALSE(service().lastRequest(praise).has_value()) << "the praise went to the service";
        EXPECT_TRUE(MVTtirraDataBase::selectJournalEntries("1001").empty());
    }
}

}  // namespace
