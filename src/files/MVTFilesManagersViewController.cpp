/*
 * Puts a search bar above the file list that the base class builds and loads. The submitted text
 * is kept in searchName_, which library() passes on as part of what to list, so both searching and
 * cancelling change it before they call getDataObjects. Leaving the screen ends the search through
 * the same path as the cancel button.
 */
#include "files/MVTFilesManagersViewController.h"
#include "core/Routes.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

using namespace platform;

void MVTFilesManagersViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    const Rect screen = Screen::mainScreen().bounds();
    setTitle(localized("班级文件"));
    searchBar_ = std::make_shared<SearchBar>(Rect(0, 0, screen.width(), 40));
    searchBar_->setPlaceholder(localized("输入文件名/上传者姓名"));
    searchBar_->setDelegate(weakAs<SearchBarDelegate>());
    view()->addSubview(searchBar_);
    // The list starts below the 40-point bar and gives up that height: on a 568-point screen it
    // gets 424.
    buildLibrary(40, screen.height() - 144);
}

bool MVTFilesManagersViewController::canUpload() const {
    return MVTAccount::sharedInstance().role().value_or("") == "teacher";
}

std::string MVTFilesManagersViewController::uploadUrl() const {
    return routes::classFileSave.url({MVTAccount::sharedInstance().userId().value_or("")});
}

void MVTFilesManagersViewController::searchBarTextDidBeginEditing(SearchBar&) {
    const double W = Screen::mainScreen().bounds().width();
    const bool chinese = InternationalControl::userLanguage() == "zh-Hans";
    searchBar_->setFrame({0, 0, W - (chinese ? 50 : 60), 40});
    // Built once and put back on each edit, since cancelling only takes it out of the view. On a
    // 320-point screen in Chinese the bar shrinks to 270 and the button spans 270 to 314.
    if (!cancelButton_) {
        cancelButton_ = Button::buttonWithType(ButtonType::Custom);
        cancelButton_->setFrame({W - (chinese ? 50 : 60), 5, chinese ? 44.0 : 54.0, 30});
        cancelButton_->setTitle(localized("取消"));
        cancelButton_->titleLabel()->setFont(Font::systemFontOfSize(14));
        cancelButton_->setTitleColor(Color::white(0.467));
        // The button belongs to this controller, so a strong capture would keep both alive
        // forever.
        auto weak = weakAs<MVTFilesManagersViewController>();
        cancelButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->cancelSearchBar();
        });
    }
    view()->addSubview(cancelButton_);
}

void MVTFilesManagersViewController::searchBarSearchButtonClicked(SearchBar&) {
    searchBar_->resignFirstResponder();
    searchName_ = searchBar_->text();
    StatisticsKit::shared().beginLogPageView("搜索");
    clearSections();
    FileStore::clear(*library_);
    // A load already running was asked for with the earlier name, so another is requested to
    // follow it.
    if (refreshing_) reloadAfterLoad_ = true;
    getDataObjects("");
}

void MVTFilesManagersViewController::cancelSearchBar() {
    if (cancelButton_) cancelButton_->removeFromSuperview();
    searchBar_->resignFirstResponder();
    searchBar_->setFrame({0, 0, Screen::mainScreen().bounds().width(), 40});
    searchBar_->setText("");
    // Must be read before the name is cleared; text typed but never submitted does not count as a
    // search.
    const bool changed = !searchName_.empty();
    searchName_.clear();
    // A search ended while its own load runs: the full list comes after that load.
    if (refreshing_ && changed) reloadAfterLoad_ = true;
    getDataObjects("");
}

void MVTFilesManagersViewController::viewDidDisappear(bool animated) {
    FileLibraryScreen::viewDidDisappear(animated);
    // The bar exists only after viewDidLoad, and cancelSearchBar uses it unchecked.
    if (searchBar_) cancelSearchBar();
}
