/*
 * Shows a three-row language list and stores the choice as soon as a row is tapped. Opening the
 * page reads the stored language into both userLanguage_ and oldLanguage_; a tap writes through
 * InternationalControl, and changeLanguage reads the result back and redraws the check marks.
 * Leaving compares the two names to decide whether the session must rebuild its screens.
 */
#include "shell/MVTInternationalViewController.h"

#include "core/InternationalControl.h"
#include "shell/AccountSession.h"
#include "shell/myTableView.h"

#include "core/MVTPublicMethod.h"

#include "platform/UserDefaults.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

std::string MVTInternationalViewController::nameOf(const std::string& code, const std::string& otherwise) {
    if (code == InternationalControl::kChinese) return kChineseName;
    if (code == InternationalControl::kEnglish) return kEnglishName;
    return otherwise;
}

void MVTInternationalViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("语言设置"));
    auto back = MVTPublicMethod::navigationleftBarButton();
    std::weak_ptr<MVTInternationalViewController> weak =
        std::static_pointer_cast<MVTInternationalViewController>(shared_from_this());
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));

    // Prepares the stored language before it is read on the next line.
    InternationalControl::initUserLanguage();
    // A stored code other than the two known ones gives an empty name, so neither language row
    // gets a check mark.
    userLanguage_ = nameOf(InternationalControl::getUserlanguage(), "");
    // The snapshot that goback compares with; taps leave it unchanged.
    oldLanguage_ = userLanguage_;
    dataArray_ = {localized("跟随系统"), kChineseName, kEnglishName};

    const double height = Screen::mainScreen().bounds().height() - 113;
    mytableV_ = myTableView::make(Rect(0, 0, view()->bounds().width(), height), TableViewStyle::Plain);
    mytableV_->setBackgroundColor(Color::clear());
    mytableV_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mytableV_->setDataSource(weakAs<TableViewDataSource>().lock());
    mytableV_->setDelegate(weakAs<TableViewDelegate>().lock());
    view()->addSubview(mytableV_);
}

// The follow flag wins over the language name. While following with English in force, row 0 is
// checked and the English row is not; with the flag off, the row whose text equals userLanguage_
// is.
bool MVTInternationalViewController::rowIsChecked(int row) const {
    const bool follow = UserDefaults::standard().boolForKey(InternationalControl::kIsFollowSystemLanguage);
    if (row == 0) return follow;
    return !follow && row < int(dataArray_.size()) && dataArray_[size_t(row)] == userLanguage_;
}

int MVTInternationalViewController::numberOfRowsInSection(TableView&, int) { return int(dataArray_.size()); }

double MVTInternationalViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTInternationalViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
    static const std::string identifier = "languageCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
        cell->setBackgroundColor(Color::clear());
        // Added once, when the cell is made, so reused cells do not gather lines. It fills the
        // last point of the 44-point row.
        auto line = std::make_shared<ImageView>(Rect(0, 43, Screen::mainScreen().bounds().width(), 1));
        line->setImage(Image::imageNamed("line_10"));
        cell->contentView()->addSubview(line);
    }
    const int row = indexPath.row;
    cell->textLabel()->setFont(Font::fontWithName("Helvetica", 16));
    cell->textLabel()->setText(dataArray_[size_t(row)]);
    // Set on each request, because a reused cell still carries the mark of its former row.
    cell->setAccessoryType(rowIsChecked(row) ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
    return cell;
}

// Chooses by the row's text, not its number. The follow row's text depends on the language at load
// time, hence two spellings are accepted for it.
void MVTInternationalViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const std::string& text = dataArray_[size_t(indexPath.row)];
    if (text == kChineseName) {
        InternationalControl::setUserlanguage(InternationalControl::kChinese, false);
    } else if (text == kEnglishName) {
        InternationalControl::setUserlanguage(InternationalControl::kEnglish, false);
    } else if (text == "跟随系统" || text == kFollowSystemEnglish) {
        // The first of the system's preferred languages, followed from now on.
        InternationalControl::setUserlanguage(InternationalControl::systemPreferredLanguage(), true);
    }
    changeLanguage();
}

void MVTInternationalViewController::changeLanguage() {
    // An unknown code keeps the present name, so following a system language other than these two
    // does not count as a change in goback.
    userLanguage_ = nameOf(InternationalControl::getUserlanguage(), userLanguage_);
    if (mytableV_) mytableV_->reloadData();
}

void MVTInternationalViewController::goback() {
    // Compares the end state, not the taps: going from English to Chinese and back to English
    // rebuilds nothing.
    if (auto session = AccountSession::shared(); session && userLanguage_ != oldLanguage_)
        session->reloadAllViewWhenLanguageHaveChanged();
    dismissViewController(true);
}
