// The fault table's rows of the personal space and the settings: privacy from the own space,
// and the signature editor, which no control opens, pushed on the 我 tab as the screen's own
// tests open it and then used by touch; by the teacher and a student, and the signature by a
// parent too (a parent's own space has no settings button). The avatar from the 我 tab's header
// and the space's cover from a tap on it, each a picture from the photo library framed on the
// crop screen (or, for the cover, a built-in one), by every role.

#include "app/faults/FaultRoads.h"
#include "app/faults/FaultTable.h"

#include "me/MVTChageBgImageViewController.h"
#include "me/MVTPersonalSpaceSettingViewController.h"
#include "me/MVTPersonalStatusChageViewController.h"
#include "me/MVTPrivacySettingViewController.h"
#include "me/MVTTimeSpaceViewController.h"
#include "me/MVTUserSettingViewController.h"
#include "me/MVTPathView.h"
#include "me/SettingsStore.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextView.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace platform;
namespace fs = std::filesystem;

namespace {


// The 我 tab, on its first screen (the table closed the school's advert over the tabs).
std::shared_ptr<MVTUserSettingViewController> onTheMeTab(FaultTable& road) {
    road.go("tap 我\nwait 1\n");
    std::shared_ptr<MVTUserSettingViewController> screen;
    EXPECT_TRUE(road.waitFor([&] { return (screen = road.shown<MVTUserSettingViewController>()) != nullptr; }));
    return screen;
}

// Pushes `screen` on the 我 tab's stack, where no control opens it.
void pushOnTheMeTab(FaultTable& road, const std::shared_ptr<ViewController>& screen) {
    auto me = onTheMeTab(road);
    ASSERT_TRUE(me && me->navigationController());
    me->navigationController()->pushViewController(screen, false);
    ASSERT_TRUE(road.settled());
}

// The own space, from the 我 tab's 动态 row, its timeline loaded.
std::shared_ptr<MVTTimeSpaceViewController> openOwnSpace(FaultTable& road) {
    onTheMeTab(road);
    // The row 动态, the first under the header (the tab of that name lies below).
    auto rows = road.driver->findAll([](const View& v) {
        return v.displayedText() == "动态" && v.convertRectTo(v.bounds(), nullptr).y() < 400;
    });
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return nullptr;
    EXPECT_EQ(road.driver->touchLikeAFinger(rows.back()), UiDriver::Landing::Touched);
    std::shared_ptr<MVTTimeSpaceViewController> space;
    EXPECT_TRUE(road.waitFor([&] { return (space = road.shown<MVTTimeSpaceViewController>()) != nullptr; }));
    EXPECT_TRUE(road.settled());
    return space;
}

void tapRightBarButton(FaultTable& road, ViewController& screen) {
    auto item = screen.navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    ASSERT_TRUE(road.driver->tap(item->customView()));
    road.driver->settle();
}

// ---- Privacy

std::shared_ptr<MVTPrivacySettingViewController> openPrivacy(FaultTable& road) {
    auto space = openOwnSpace(road);
    EXPECT_TRUE(space);
    if (!space) return nullptr;
    tapRightBarButton(road, *space);
    std::shared_ptr<MVTPrivacySettingViewController> privacy;
    EXPECT_TRUE(road.waitFor([&] {
        privacy = road.shown<MVTPrivacySettingViewController>();
        return privacy && privacy->myDict().has_value();
    }));
    return privacy;
}

void fillPrivacyRow(faults::Row& row) {
    row.open = [](FaultTable& road) { ASSERT_TRUE(openPrivacy(road)); };
    row.act = [](FaultTable& road) { ASSERT_TRUE(road.driver->tapText("仅好友")); };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const Json held = road.serviceGet("user/" + FaultTable::me() + "/privacy");
        EXPECT_EQ(textOf(held, "spacePrivacy") == "1", road.acted() > 0) << "the service holds the choice as it took it";
        auto privacy = openPrivacy(road);
        ASSERT_TRUE(privacy);
        EXPECT_EQ(privacy->tickedRow(), 3 - int(integerValue(valueFor(held, "spacePrivacy")))) << "the screen opened again";
    };
}

// ---- The signature

constexpr const char* kSignature = "新学期加油";
constexpr const char* kOtherSignature = "天天向上";

void fillStatusRow(faults::Row& row) {
    row.open = [](FaultTable& road) { pushOnTheMeTab(road, std::make_shared<MVTPersonalStatusChageViewController>()); };
    row.act = [](FaultTable& road) {
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor);
        // The editor holds the signature as it is; a touch below its text puts the caret at
        // its end, and the keyboard's delete takes it away before the new one is typed.
        ASSERT_TRUE(road.driver->tap(editor->statusTextView()));
        ASSERT_TRUE(road.driver->type(std::string(20, '\b') + kSignature));
        ASSERT_EQ(editor->statusTextView()->text(), kSignature);
        tapRightBarButton(road, *editor);
    };
    row.leave = [](FaultTable& road) {
        // Back (the keyboard first, where it is up); leaving while the signature differs
        // asks first: "确定" leaves.
        for (int press = 0; press < 2 && road.shown<MVTPersonalStatusChageViewController>() && !road.driver->alert(); ++press) {
            ASSERT_TRUE(road.driver->goBack());
            road.driver->settle();
        }
        road.waitFor([&road] { return road.driver->alert() || !road.shown<MVTPersonalStatusChageViewController>(); });
        if (road.driver->alert()) road.driver->pressAlertButton(1);
        road.driver->settle();
        road.backToTheTabs();
    };
    // On a disk that took no writes nothing went: the editor still holds what was typed, and
    // is left as a person leaves it.
    row.checkOpen = [leave = row.leave](FaultTable& road) {
        if (road.moment() != faults::Moment::JournalNotWritten) return;
        // The disk's own message first.
        road.answerAlerts();
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor) << "the editor went away though nothing went: " << road.shownTexts();
        EXPECT_EQ(editor->statusTextView()->text(), kSignature) << "what was typed";
        leave(road);
    };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const Json info = road.serviceGet("user/" + FaultTable::me() + "/space/" + FaultTable::me() + "/info");
        const std::string held = textOf(info, "status");
        EXPECT_EQ(held == kSignature, road.acted() > 0) << "the service holds the signature as it took it";
        // After a start the sign-in reads the account again from the service: waited for.
        road.pumpUntil([&held] { return MVTAccount::sharedInstance().status().value_or("") == held; });
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), held) << "the account record";
        pushOnTheMeTab(road, std::make_shared<MVTPersonalStatusChageViewController>());
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->statusTextView()->text(), held) << "the editor opened again";
    };
    // Another signature typed over the first in the editor the outcome left open: the
    // service holds the other (the first, where it came after it), and so do the account and
    // the editor opened again.
    row.changedAct = [](FaultTable& road) {
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor) << "the editor left with an outcome not yet known";
        ASSERT_TRUE(road.driver->tap(editor->statusTextView()));
        ASSERT_TRUE(road.driver->type(std::string(20, '\b') + kOtherSignature));
        ASSERT_EQ(editor->statusTextView()->text(), kOtherSignature);
        tapRightBarButton(road, *editor);
    };
    row.changedCheck = [leave = row.leave](FaultTable& road) {
        road.answerAlerts();
        if (road.shown<MVTPersonalStatusChageViewController>()) leave(road);
        const std::string last = road.firstCameAfterTheOther() ? kSignature : kOtherSignature;
        const Json info = road.serviceGet("user/" + FaultTable::me() + "/space/" + FaultTable::me() + "/info");
        EXPECT_EQ(textOf(info, "status"), last) << "the service";
        road.pumpUntil([&last] { return MVTAccount::sharedInstance().status().value_or("") == last; });
        EXPECT_EQ(MVTAccount::sharedInstance().status().value_or(""), last) << "the account record";
        pushOnTheMeTab(road, std::make_shared<MVTPersonalStatusChageViewController>());
        auto editor = road.shown<MVTPersonalStatusChageViewController>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->statusTextView()->text(), last) << "the editor opened again";
    };
}

// ---- Pictures: the avatar and the cover

// A colour a picture is all of, as 0xRRGGBB.
struct Shade {
    int r, g, b;
    bool on(std::uint32_t argb) const {
        auto near = [argb](int shift, int want) { return std::abs(int((argb >> shift) & 0xff) - want) <= 8; };
        return near(16, r) && near(8, g) && near(0, b);
    }
};
std::ostream& operator<<(std::ostream& out, const Shade& s) {
    return out << std::dec << s.r << "," << s.g << "," << s.b;
}

constexpr Shade kAvatarShade{40, 160, 90};
constexpr Shade kCoverShade{150, 60, 170};

// The middle pixel of a picture's bytes as stored or served; 0 when they are no picture.
std::uint32_t middleOf(const std::string& bytes) {
    auto image = Image::imageWithData(bytes);
    return image ? image->pixelAt(image->pixelWidth() / 2, image->pixelHeight() / 2) : 0;
}

// What the window shows at `point` (window points).
std::uint32_t shownAt(FaultTable& road, const Point& point) {
    auto screen = Renderer::renderScreen(road.driver->window());
    return screen->pixelAt(int(point.x * screen->scale()), int(point.y * screen->scale()));
}

// The photo library holds one picture, all of `shade`, as a phone's 300 x 300 photo.
void libraryHolds(const Shade& shade) {
    const auto file = Paths::temporaryDirectory() / "fault-row-picture.png";
    ASSERT_TRUE(writeFileAtomically(file, Image::imageWithColor(Color::rgb255(shade.r, shade.g, shade.b), {300, 300})->pngData()));
    ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary, {file});
}

// From an "拍照" / "相册" sheet: 相册, the library's picture, framed as it comes and 上传.
void pickFromTheLibrary(FaultTable& road) {
    road.go("tap 相册\nwait 1\ntap fault-row-picture.png\nwait 1\ntap 上传\nwait 1\n");
    ImagePickerController::resetSources();
}

// What the service serves at a picture route for the signed-in user.
std::string served(FaultTable& road, const char* pattern) {
    auto handler = road.sampleService().handlerFor("GET", pattern);
    EXPECT_TRUE(handler) << pattern;
    if (!handler) return {};
    sample_service::RecordedRequest request;
    request.method = "GET";
    request.arguments = {FaultTable::me()};
    return handler(request).body;
}

// The avatar button of the 我 tab's header.
std::shared_ptr<Button> headerAvatar(FaultTable& road, MVTUserSettingViewController& me) {
    auto found = road.driver->find([&me](const View& v) {
        if (v.tag() != MVTUserSettingViewController::kAvatarButtonTag || !dynamic_cast<const Button*>(&v)) return false;
        for (auto up = v.superview(); up; up = up->superview())
            if (up == me.view()) return true;
        return false;
    });
    return std::dynamic_pointer_cast<Button>(found);
}

void fillAvatarRow(faults::Row& row) {
    row.open = [](FaultTable& road) { ASSERT_TRUE(onTheMeTab(road)); };
    row.act = [](FaultTable& road) {
        auto me = road.shown<MVTUserSettingViewController>();
        ASSERT_TRUE(me);
        auto avatar = headerAvatar(road, *me);
        ASSERT_TRUE(avatar);
        libraryHolds(kAvatarShade);
        ASSERT_EQ(road.driver->touchLikeAFinger(avatar), UiDriver::Landing::Touched);
        road.driver->settle();
        pickFromTheLibrary(road);
    };
    // The avatar is changed on the tab's first screen: a person leaves it for another tab.
    row.leave = [](FaultTable& road) { road.go("tap 消息\nwait 1\n"); };
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const bool taken = kAvatarShade.on(middleOf(served(road, "account/%@/avatar")));
        EXPECT_EQ(taken, road.acted() > 0) << "the service holds the picture as it took it";
        // (Not taken: the app keeps and shows the avatar it had; what it had is not this row's.)
        if (!taken) return;
        // After a start the upload whose outcome was never heard is looked up at sign-in.
        const std::string file = MVTUserSettingViewController::avatarFile(FaultTable::me());
        road.pumpUntil([&file] { return kAvatarShade.on(middleOf(readFile(file, 8u << 20).value_or(""))); });
        EXPECT_TRUE(kAvatarShade.on(middleOf(readFile(file, 8u << 20).value_or("")))) << "the kept avatar";
        auto me = onTheMeTab(road);
        ASSERT_TRUE(me);
        auto avatar = headerAvatar(road, *me);
        ASSERT_TRUE(avatar);
        std::uint32_t shown = 0;
        road.pumpUntil([&] { return kAvatarShade.on(shown = shownAt(road, road.driver->centerOf(*avatar))); });
        EXPECT_TRUE(kAvatarShade.on(shown)) << "the 我 header shows " << std::hex << shown << ", not " << kAvatarShade;
        auto space = openOwnSpace(road);
        ASSERT_TRUE(space);
        road.pumpUntil([&] { return kAvatarShade.on(shown = shownAt(road, road.driver->centerOf(*space->headView()->bt_avatar()))); });
        EXPECT_TRUE(kAvatarShade.on(shown)) << "the own space's header shows " << std::hex << shown;
    };
}

// A point of the space's cover strip that no text or avatar lies over.
Point onTheCover(MVTTimeSpaceViewController& space) {
    const Rect strip = space.headView()->convertRectTo(space.headView()->bounds(), nullptr);
    return {strip.x() + strip.width() - 30, strip.y() + strip.height() - 12};
}

// The own space, the cover tapped, "更换背景": the cover chooser.
void openTheCoverChooser(FaultTable& road) {
    auto space = openOwnSpace(road);
    ASSERT_TRUE(space);
    ASSERT_EQ(road.driver->touchLikeAFinger(space->headView()->img_banner()), UiDriver::Landing::Touched);
    road.driver->settle();
    ASSERT_TRUE(road.driver->sheet()) << "a tap on the cover offers its change";
    road.go("tap 更换背景\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&] { return faults::shown<MVTChageBgImageViewController>(road) != nullptr; }))
        << road.driver->dump();
}

Shade shadeOf(std::uint32_t argb) { return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)}; }

// The cover the service serves is the one chosen (`servedRight` of its bytes); the own space
// opened again shows the cover the app keeps, kept under the service's version; with
// `shade`, that cover is all of it, as the window shows it.
void checkCover(FaultTable& road, const std::function<bool(const std::string&)>& servedRight,
                const std::optional<Shade>& shade) {
    road.answerAlerts();
    const std::string me = FaultTable::me();
    const bool taken = servedRight(served(road, "space/%@/frontcover"));
    EXPECT_EQ(taken, road.acted() > 0) << "the service holds the cover as it took it";
    if (!taken) return;
    const Json posts = road.serviceGet("user/" + me + "/space/" + me + "/feed/list", {{"page", "1"}, {"limit", "1"}});
    const std::string version = std::to_string(integerValue(textOf(valueFor(posts, "spaceInfo"), "dateline")));
    auto space = openOwnSpace(road);
    ASSERT_TRUE(space);
    // The space reads the cover's version as it opens and fetches a cover it does not keep.
    const std::string key = SettingsStore::coverVersionKey(me);
    road.pumpUntil([&] { return textOf(UserDefaults::standard().objectForKey(key)) == version; });
    road.settled();
    EXPECT_EQ(textOf(UserDefaults::standard().objectForKey(key)), version) << "the kept cover's version";
    const std::string kept = readFile(SettingsStore::coverFile(me), 8u << 20).value_or("");
    ASSERT_TRUE(Image::imageWithData(kept)) << "a cover is kept";
    auto banner = space->headView()->img_banner()->image();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(shadeOf(middleOf(kept)).on(banner->pixelAt(banner->pixelWidth() / 2, banner->pixelHeight() / 2)))
        << "the header shows the kept cover";
    if (!shade) return;
    EXPECT_TRUE(shade->on(middleOf(kept))) << "the kept cover is the picture chosen";
    const std::uint32_t shown = shownAt(road, onTheCover(*space));
    EXPECT_TRUE(shade->on(shown)) << "the space's header shows " << std::hex << shown;
}

// What a cover's lookup reads: the space's record, not a page of a list.
constexpr const char* kCoverIsARecord = "the cover's version is the space's record, which an empty page leaves as it is";

// The cover from an own picture: the chooser's 自定义, the library's picture.
void fillOwnCoverRow(faults::Row& row) {
    row.readsARecord = kCoverIsARecord;
    row.noLookAlike = "a user has one cover: the same picture again is the same action";
    row.open = openTheCoverChooser;
    row.act = [](FaultTable& road) {
        libraryHolds(kCoverShade);
        road.go("tap 自定义\nwait 1\n");
        pickFromTheLibrary(road);
    };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        checkCover(road, [](const std::string& bytes) { return kCoverShade.on(middleOf(bytes)); }, kCoverShade);
    };
}

// The cover from a built-in picture: the chooser's 星空 (the service's cover 154), previewed
// on the space and 确定.
void fillBuiltInCoverRow(faults::Row& row) {
    row.readsARecord = kCoverIsARecord;
    row.noLookAlike = "a user has one cover: the same picture again is the same action";
    row.open = [](FaultTable& road) {
        openTheCoverChooser(road);
        road.go("tap 星空\nwait 1\n");
        ASSERT_TRUE(road.waitFor([&] {
            auto space = faults::shown<MVTTimeSpaceViewController>(road);
            return space && space->isScanBackGround() && space->confirmBar() && space->confirmBar()->superview();
        }));
    };
    row.act = [](FaultTable& road) {
        auto space = faults::shown<MVTTimeSpaceViewController>(road);
        ASSERT_TRUE(space && space->confirmBar());
        auto confirm = road.driver->find([&space](const View& v) {
            return v.displayedText() == "确定" && v.superview() == space->confirmBar();
        });
        ASSERT_TRUE(confirm);
        ASSERT_EQ(road.driver->touchLikeAFinger(confirm), UiDriver::Landing::Touched);
    };
    row.leave = [](FaultTable& road) { road.backToTheTabs(); };
    row.check = [](FaultTable& road) {
        const auto starry = readFile(road.sampleService().options().dataDirectory / "resources" / "space" / "cover-4.png",
                                     8u << 20);
        ASSERT_TRUE(starry);
        checkCover(road, [&starry](const std::string& bytes) { return bytes == *starry; }, std::nullopt);
    };
}

}  // namespace

FAULT_ROW(ChangePrivacyAsTheTeacher, routes::privacyUpdate, "teacher") { fillPrivacyRow(row); }
FAULT_ROW(ChangePrivacyAsAStudent, routes::privacyUpdate, "student") { fillPrivacyRow(row); }
FAULT_ROW(ChangePrivacyAsTheAdministrator, routes::privacyUpdate, "admin") { fillPrivacyRow(row); }

FAULT_ROW(ChangeTheSignatureAsTheTeacher, routes::statusUpdate, "teacher") { fillStatusRow(row); }
FAULT_ROW(ChangeTheSignatureAsAStudent, routes::statusUpdate, "student") { fillStatusRow(row); }
FAULT_ROW(ChangeTheSignatureAsAParent, routes::statusUpdate, "parent") { fillStatusRow(row); }
FAULT_ROW(ChangeTheSignatureAsTheAdministrator, routes::statusUpdate, "admin") { fillStatusRow(row); }

FAULT_ROW(ChangeTheAvatarAsTheTeacher, routes::avatarUpload, "teacher") { fillAvatarRow(row); }
FAULT_ROW(ChangeTheAvatarAsAStudent, routes::avatarUpload, "student") { fillAvatarRow(row); }
FAULT_ROW(ChangeTheAvatarAsAParent, routes::avatarUpload, "parent") { fillAvatarRow(row); }
FAULT_ROW(ChangeTheAvatarAsTheAdministrator, routes::avatarUpload, "admin") { fillAvatarRow(row); }

FAULT_ROW(ChangeTheCoverToAnOwnPictureAsTheTeacher, routes::coverUpload, "teacher") { fillOwnCoverRow(row); }
FAULT_ROW(ChangeTheCoverToAnOwnPictureAsAParent, routes::coverUpload, "parent") { fillOwnCoverRow(row); }
FAULT_ROW(ChangeTheCoverToAnOwnPictureAsTheAdministrator, routes::coverUpload, "admin") { fillOwnCoverRow(row); }
FAULT_ROW(ChangeTheCoverToABuiltInPictureAsAStudent, routes::coverUpload, "student") { fillBuiltInCoverRow(row); }
