/*
 * Takes a share from its dictionary or item to the sharing kit and carries the kit's answer back
 * as a short text. shareTo builds one request, gives it to the kit and, when the kit then has a
 * share waiting, shows a sheet of platforms; the tap on that sheet returns through
 * actionSheetClickedButtonAtIndex, which tells the kit to go on or to give up. The list of
 * platforms is kept between those two steps, so a button's index can be turned back into a
 * platform. The result closure runs later and tells whichever delegate is set by then. The last
 * part dresses the kit's own screens and picks a bar picture by device and orientation.
 */
#include "shell/MVTShareViewController.h"

#include "platform/Markup.h"
#include "platform/Values.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <optional>

using namespace platform;

MVTShareViewController::MVTShareViewController() : viewDelegate_(std::make_shared<MVTShareViewDelegate>()) {}

MVTShareViewController::~MVTShareViewController() = default;

std::shared_ptr<MVTShareViewController> MVTShareViewController::shareViewController() {
    // A function-local static is made once even when two threads ask first.
    static std::shared_ptr<MVTShareViewController> wrapper = std::make_shared<MVTShareViewController>();
    return wrapper;
}

std::string MVTShareViewController::outcomeText(ShareState state, const std::string& errorDescription) {
    switch (state) {
    case ShareState::Success: return kShareSucceeded;
    // The reason is appended as it comes: "timeout" gives "分享失败 timeout".
    case ShareState::Fail: return std::string("分享失败 ") + errorDescription;
    case ShareState::Begin:
    case ShareState::Cancel: break;
    }
    // The empty text is a signal to the result closure in shareTo, which then leaves the delegate
    // alone.
    return {};
}

namespace {

std::optional<std::string> textFor(const Json& dictionary, const char* key) {
    const Json& value = valueFor(dictionary, key);
    // A null value counts as missing, the same as a discarded one; a value of another kind goes
    // through textOf.
    if (value.is_discarded() || value.is_null()) return std::nullopt;
    return textOf(value);
}

// Picture bytes: a JSON binary value or a text holding the bytes; missing otherwise.
std::optional<std::string> bytesFor(const Json& dictionary, const char* key) {
    const Json& value = valueFor(dictionary, key);
    // Copied by range, so zero bytes inside the picture are kept and the length stays right.
    if (value.is_binary()) return std::string(value.get_binary().begin(), value.get_binary().end());
    if (value.is_string()) return value.get<std::string>();
    return std::nullopt;
}

std::optional<std::string> decoded(const std::optional<std::string>& text) {
    // Missing stays missing here; it must not turn into an empty text on the way to the kit.
    if (!text) return std::nullopt;
    return platform::decodeEntities(*text);
}

std::optional<ShareAttachment> pictureOf(const std::optional<std::string>& bytes) {
    // bytesFor can return a present but empty text, so emptiness is checked too: the kit then gets
    // no attachment instead of one without bytes.
    if (!bytes || bytes->empty()) return std::nullopt;
    ShareAttachment attachment;
    attachment.bytes = *bytes;
    return attachment;
}

}  // namespace

ShareItem ShareItem::fromDictionary(const Json& dictionary) {
    ShareItem item;
    item.title = textFor(dictionary, "title");
    item.content = textFor(dictionary, "content");
    item.url = textFor(dictionary, "url");
    item.image = bytesFor(dictionary, "image");
    item.thumbImage = bytesFor(dictionary, "thumbImage");
    return item;
}

void MVTShareViewController::shareTo(const ShareItem& item, View* sender) {
    auto title = decoded(item.title);
    auto content = decoded(item.content);
    auto image = pictureOf(item.image);
    auto thumbImage = pictureOf(item.thumbImage);
    // Unlike the title and the content, the address is not entity-decoded and goes out as it was
    // given.
    auto url = item.url;

    ShareRequest request;
    ShareContent& general = request.general;
    general.text = content;
    general.defaultText = std::string();
    general.image = image;
    general.title = title;
    general.url = url;
    general.description = std::string(kShareDescription);
    general.kind = ShareContentKind::News;

    // The three WeChat entries differ in their preview alone: the session shows the full picture,
    // the timeline and the favourites show the thumbnail. The captures are by reference, which
    // holds because the lambda is called only inside this function.
    auto weChatEntry = [&](const std::optional<ShareAttachment>& preview) {
        ShareContent entry;
        entry.text = content;
        entry.title = title;
        entry.url = url;
        entry.thumbImage = preview;
        entry.image = image;
        entry.kind = ShareContentKind::News;
        return entry;
    };
    request.weChatSession = weChatEntry(image);
    request.weChatTimeline = weChatEntry(thumbImage);
    request.weChatFav = weChatEntry(thumbImage);

    ShareOptions& options = request.options;
    options.autoAuth = true;
    options.hasAuthCallback = false;
    options.authViewModal = true;
    options.styledAuthScreens = true;
    options.editingTitle = title.value_or("");
    options.oneKeyShareListDefault = true;
    options.qqButtonHidden = true;
    options.weChatSessionButtonHidden = true;
    options.weChatTimelineButtonHidden = true;
    options.autoShowKeyboard = false;
    options.styledShareScreens = true;
    options.styledPictureViewer = false;
    options.statusBarTips = true;
    // Only a tablet points the sheet at the sender; this build is a phone.
    request.arrowUp = false;

    // The request, with this closure in it, is handed over to the kit, so the closure holds the
    // wrapper weakly. shared_from_this needs an object owned by a shared_ptr, which
    // shareViewController() provides.
    std::weak_ptr<MVTShareViewController> weak = std::static_pointer_cast<MVTShareViewController>(shared_from_this());
    request.result = [weak](ShareState state, const std::string&, const std::string& errorDescription) {
        auto self = weak.lock();
        if (!self) return;
        std::string text = outcomeText(state, errorDescription);
        // The delegate is looked up when the report comes, not when the share starts. A caller may
        // therefore set it just after shareTo, as MVTWebViewController does, and a delegate
        // replaced in between means the new one is told.
        if (!text.empty() && self->delegate_) self->delegate_->shareResult(text);
    };

    // A sheet still up from an earlier share goes away; the kit gives that share up.
    if (auto old = sheet_.lock(); old && old->isVisible()) old->dismissWithClickedButtonIndex(-1, false);

    ShareKit& kit = ShareKit::shared();
    kit.showShareActionSheet(sender, std::move(request));
    // The kit is asked after it has received the request; with no share waiting there is nothing
    // for a platform button to act on, so no sheet is built.
    if (!kit.hasWaitingShare()) return;

    // The kit's sheet: one button per platform registered at start-up.
    sheetPlatforms_ = kit.platforms();
    // The sheet's buttons come from the stored list, so button i stands for sheetPlatforms_[i]
    // when the tap arrives.
    auto sheet = ActionSheet::make("", std::weak_ptr<ActionSheetDelegate>(std::static_pointer_cast<ViewViewController>(
                                           shared_from_this())),
                                   "取消", "", sheetPlatforms_);
    sheet->setTag(kShareSheetTag);
    sheet->showInView(sender);
    // Held weakly: once the sheet is gone, the lock in the next shareTo yields null and nothing is
    // dismissed.
    sheet_ = sheet;
}

void MVTShareViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Sheets with another tag belong to the base class and must reach it, or their buttons would
    // do nothing.
    if (sheet.tag() != kShareSheetTag) {
        ViewViewController::actionSheetClickedButtonAtIndex(sheet, index);
        return;
    }
    // With three platforms, indexes 0 to 2 choose one, while 3 or -1 cancels the waiting share.
    // The lower bound matters because a negative index would read outside the vector.
    if (index >= 0 && index < static_cast<long>(sheetPlatforms_.size())) {
        ShareKit::shared().choosePlatform(sheetPlatforms_[index]);
    } else {
        ShareKit::shared().cancelShare();
    }
}

// ---- Styling the kit's screens

void MVTShareViewDelegate::viewOnWillDisplay(ViewController& screen) {
    NavigationItem& item = screen.navigationItem();
    if (Screen::systemVersion() >= 7.0) {
        for (const auto& button : {item.leftBarButtonItem(), item.rightBarButtonItem()}) {
            if (button) button->setTintColor(Color::whiteColor());
        }
        auto title = std::make_shared<Label>();
        title->setBackgroundColor(Color::clear());
        title->setTextColor(Color::whiteColor());
        title->setFont(Font::boldSystemFontOfSize(18));
        title->setText(item.title());
        // Sized last, since the fitting size depends on the font and the text set above.
        title->sizeToFit();
        item.setTitleView(title);
    }
    if (auto* navigation = screen.navigationController()) {
        const Rect bounds = Screen::mainScreen().bounds();
        // This call is not told the orientation, so it is derived from the screen's sides. The
        // longer side decides the 4-inch case in either orientation: 320 x 568 and 568 x 320 both
        // give 568.
        bool landscape = bounds.width() > bounds.height();
        navigation->navigationBar().setBackgroundImage(Image::imageNamed(
            navigationBarBackground(false, std::max(bounds.width(), bounds.height()) >= 568, landscape)));
    }
}

void MVTShareViewDelegate::didRotateFromInterfaceOrientation(ViewController& screen, bool landscape) {
    // Only the background depends on the orientation; the title view and button colours from
    // viewOnWillDisplay stay as they are. A screen outside a navigation stack has no bar to
    // change.
    if (auto* navigation = screen.navigationController()) {
        const Rect bounds = Screen::mainScreen().bounds();
        navigation->navigationBar().setBackgroundImage(Image::imageNamed(
            navigationBarBackground(false, std::max(bounds.width(), bounds.height()) >= 568, landscape)));
    }
}

std::string MVTShareViewDelegate::navigationBarBackground(bool tablet, bool fourInchPhone, bool landscape) {
    if (tablet) return landscape ? "iPadLandscapeNavigationBarBG.png" : "iPadNavigationBarBG.png";
    // In portrait both phone sizes share one picture, so fourInchPhone matters only in landscape.
    if (!landscape) return "iPhoneNavigationBarBG.png";
    return fourInchPhone ? "iPhoneLandscapeNavigationBarBG-568h.png" : "iPhoneLandscapeNavigationBarBG.png";
}
