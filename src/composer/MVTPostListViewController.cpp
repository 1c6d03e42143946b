/*
 * Shows the recipients in a table grouped by first letter, with a bar of letters at the side, and
 * hands the tapped one to the delegate. The list comes from ComposerStore: a stored one is shown
 * at once, otherwise it is fetched, and the refresh button fetches again. Both ways end in
 * refreshTitleArray, which counts the recipients per letter, and then initmytableview, which
 * builds or reloads the table. The sections hold only a letter and a count, so a row is found by
 * adding up the counts before it. This needs the list to be in the same order as the sections.
 */
#include "composer/MVTPostListViewController.h"
#include "composer/ComposerScreen.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMeasure.h"

#include <cctype>

using namespace platform;

namespace {

// The separator in cellForRowAtIndexPath lies at 44 with height 1 and so closes the row at 45; the
// two have to change together.
constexpr double kRowHeight = 45;
const char* const kCellIdentifier = "Cell";



// The letters of the sections, in order.
const std::vector<std::string>& sectionLetters() {
    // Built once, on the first call: "#" and then A to Z, 27 entries. The order must match that of
    // the recipient list, because recipientAt counts through it.
    static const std::vector<std::string> letters = [] {
        std::vector<std::string> list{"#"};
        for (char c = 'A'; c <= 'Z'; ++c) list.emplace_back(1, c);
        return list;
    }();
    return letters;
}

}  // namespace

// ---- Index bar ----------------------------------------------------------------------------

MVTIndexBar::MVTIndexBar(const Rect& frame) : View(frame) { setBackgroundColor(Color::clear()); }

// Replaces the letter buttons. showIndexes runs at every reload, so an unchanged list returns at
// once and keeps the buttons it has.
void MVTIndexBar::setIndexes(const std::vector<std::string>& titles) {
    if (titles == titles_) return;
    titles_ = titles;
    removeAllSubviews();
    if (titles_.empty()) return;
    // Letters are at most 16 high and shrink when the bar is too short, and the block is centred.
    // In a bar of 400, 5 letters take 80 and start at 160, while 27 letters get about 14.8 each
    // and fill it. The empty list has returned before this division.
    const double height = std::min(16.0, bounds().height() / titles_.size());
    const double top = (bounds().height() - height * titles_.size()) / 2;
    for (size_t i = 0; i < titles_.size(); ++i) {
        auto letter = Button::buttonWithType(ButtonType::Custom);
        letter->setFrame({0, top + height * i, bounds().width(), height});
        letter->setTitle(titles_[i]);
        letter->setTitleColor(Color::rgb255(60, 60, 60));
        letter->titleLabel()->setFont(Font::boldSystemFontOfSize(11));
        const int index = static_cast<int>(i);
        // The button reports its position among the titles shown, not its place in the alphabet,
        // so the index is directly a section number. It acts on touch down, before the finger
        // lifts.
        letter->addTarget(ControlEventTouchDown, [this, index](Control&) { selectIndex(index); });
        addSubview(letter);
    }
}

void MVTIndexBar::selectIndex(int index) {
    if (handler_) handler_(index);
}

// ---- Screen -------------------------------------------------------------------------------

void MVTPostListViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("添加接收人"));
    std::weak_ptr<MVTPostListViewController> weak = weakAs<MVTPostListViewController>();

    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    refreshButton_ = MVTPublicMethod::navigationrightBarButton(localized("刷新"));
    refreshButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->refreshPostlist();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(refreshButton_));

    // Runs until initmytableview stops it; refreshPostlist also stops it when no request could be
    // started.
    MVTPublicMethod::showWaitAnimation(view(), true);
    titleArray_.clear();
    // A newer list the store takes while the screen shows is shown at once.
    listObserver_ = ComposerStore::observeRecipients([weak](const RecipientsChange&) {
        if (auto self = weak.lock()) self->showList();
    });

    // The bar has to exist before getData, because a stored list leads straight to
    // initmytableview, which brings the bar to the front.
    indexBar_ = std::make_shared<MVTIndexBar>(
        Rect(composer_screen::width() - 20, 30, 20, view()->bounds().height() - 44 - SDH - 50));
    indexBar_->setHandler([weak](int index) {
        if (auto self = weak.lock()) self->tableViewIndexBarDidSelectSectionAtIndex(index);
    });
    view()->addSubview(indexBar_);
    getData();
}

// A stored list is shown without a request; only when there is none does the screen fetch one by
// itself.
void MVTPostListViewController::getData() {
    if (ComposerStore::openRecipients()) {
        showList();
        return;
    }
    refreshPostlist();
}

void MVTPostListViewController::showList() {
    // The sections come first, since the table reads its section and row counts from titleArray_
    // when it loads.
    refreshTitleArray();
    initmytableview();
}

void MVTPostListViewController::refreshPostlist() {
    // A second tap while a request runs is ignored, so there is one request and one overlay at a
    // time.
    if (refresh_.isRunning()) return;
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<MVTPostListViewController> weak = weakAs<MVTPostListViewController>();
    // The reply is the store's whether or not the screen is still there to hear it.
    refresh_ = ComposerStore::fetchRecipients([weak](ComposerStore::RecipientsFetch outcome) {
        if (auto self = weak.lock()) self->refreshEnded(outcome);
    });
    // No request was started, so refreshEnded will not be called. Everything it would undo is
    // undone here: the wait animation ends, the table appears with the sections it has, and the
    // view takes touches again.
    if (!refresh_) {
        MVTPublicMethod::stopWaitAnimation(view());
        initmytableview();
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        view()->setUserInteractionEnabled(true);
        return;
    }
    // The screen's own "正在刷新" overlay, gone the moment the reply is in (the shared one
    // fades out), so the list is usable at once. The reply comes later on the main loop.
    hud_ = ProgressHUD::showHUDAddedTo(view(), true);
    hud_->setLabelText(localized("正在刷新"));
}

// Ends the refresh first, so the view is usable again whatever the outcome. Any outcome but Listed
// raises the alert, a failure included.
void MVTPostListViewController::refreshEnded(ComposerStore::RecipientsFetch outcome) {
    endRefresh();
    if (outcome != ComposerStore::RecipientsFetch::Listed) showEmptyAlert();
    // A failed refresh keeps the sections as they were.
    if (outcome != ComposerStore::RecipientsFetch::Failed) refreshTitleArray();
    initmytableview();
}

// Resetting refresh_ lets the next refresh start. The overlay may be missing, so it is tested
// before removal.
void MVTPostListViewController::endRefresh() {
    refresh_ = {};
    if (hud_) {
        hud_->removeFromSuperview();
        hud_.reset();
    }
    view()->setUserInteractionEnabled(true);
}

void MVTPostListViewController::showEmptyAlert() {
    AlertView::make(localized("提示"), localized("暂时没有可以@的联系人"), {}, localized("确定"))->show();
}

// Counts the recipients whose firstName starts with the letter, in either case, so "b" and "B"
// both count for "B". An empty firstName counts for no letter. The letter itself must not be
// empty, as at(0) would throw.
int MVTPostListViewController::seqencingmyArray(const std::string& letter) const {
    int count = 0;
    const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(letter.at(0))));
    for (const auto& recipient : myArray()) {
        const std::string& key = recipient.firstName;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for bytes beyond ASCII.
        if (!key.empty() && std::tolower(static_cast<unsigned char>(key[0])) == wanted) ++count;
    }
    return count;
}

// Letters without recipients get no section. With names only under A and C, section 1 is C, not B.
void MVTPostListViewController::refreshTitleArray() {
    titleArray_.clear();
    for (const auto& letter : sectionLetters()) {
        const int count = seqencingmyArray(letter);
        if (count > 0) titleArray_.push_back({letter, count});
    }
}

// Creates the table on the first call and reloads it on later ones, so every path that changes the
// sections can end here.
void MVTPostListViewController::initmytableview() {
    if (!mytableview_) {
        mytableview_ = std::make_shared<myTableView>();
        mytableview_->initWithFrame(Rect(0, 0, composer_screen::width(), view()->bounds().height() - 44 - SDH),
                                    TableViewStyle::Plain);
        // shared_from_this needs the controller to be held by a shared_ptr already, so this can't
        // run from its constructor.
        mytableview_->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        mytableview_->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(shared_from_this()));
        view()->addSubview(mytableview_);
    } else {
        mytableview_->reloadData();
    }
    showIndexes();
    // The table is added after the bar and would otherwise cover it and take its touches.
    view()->bringSubviewToFront(indexBar_);
    MVTPublicMethod::stopWaitAnimation(view());
}

void MVTPostListViewController::tableViewIndexBarDidSelectSectionAtIndex(int index) {
    if (!mytableview_ || index < 0 || index >= static_cast<int>(titleArray_.size())) return;
    // Row 0 exists in every section, because refreshTitleArray keeps only letters with a count
    // above zero.
    mytableview_->scrollToRowAtIndexPath(IndexPath::forRow(0, index), TableViewScrollPosition::Top, true);
}

void MVTPostListViewController::goback() {
    if (auto stack = navigationController()) stack->popViewController(true);
}

// Turns section and row into a position in the flat list by adding the counts of the sections
// before it. With 3 recipients under A and 2 under C, section 1, row 1 is 3 + 1 = 4, the fifth
// entry. It holds only if the list is sorted like the sections and no entry falls outside them. A
// position beyond the list gives null; otherwise the pointer leads into the list and is good only
// while that list is unchanged.
const Recipient* MVTPostListViewController::recipientAt(const IndexPath& indexPath) const {
    long position = indexPath.row;
    for (int s = 0; s < indexPath.section && s < static_cast<int>(titleArray_.size()); ++s)
        position += titleArray_[s].num;
    const auto& list = myArray();
    if (position < 0 || position >= static_cast<long>(list.size())) return nullptr;
    return &list[static_cast<size_t>(position)];
}

int MVTPostListViewController::numberOfSectionsInTableView(TableView&) {
    // The table asks for this when it loads, so the letters in the bar are brought in line with
    // the sections at the same moment.
    showIndexes();
    return static_cast<int>(titleArray_.size());
}

void MVTPostListViewController::showIndexes() {
    std::vector<std::string> letters;
    for (const auto& section : titleArray_) letters.push_back(section.title);
    if (indexBar_) indexBar_->setIndexes(letters);
}

int MVTPostListViewController::numberOfRowsInSection(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(titleArray_.size())) return 0;
    return titleArray_[section].num;
}

std::string MVTPostListViewController::titleForHeaderInSection(TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(titleArray_.size())) return "";
    return titleArray_[section].title;
}

double MVTPostListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return kRowHeight; }

std::shared_ptr<TableViewCell> MVTPostListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<TableViewCell>();
        cell->initWithStyle(TableViewCellStyle::Default, kCellIdentifier);
    }
    // A reused cell still carries the label and line of its former row. Without this the names
    // would pile up on top of each other.
    cell->contentView()->removeAllSubviews();
    cell->setAccessoryType(TableViewCellAccessoryType::None);
    cell->setBackgroundColor(Color::clear());

    const Recipient* recipient = recipientAt(indexPath);
    // A row without a recipient is drawn with an empty name instead of failing.
    const std::string name = recipient ? recipient->name : "";
    const Font font = Font::boldSystemFontOfSize(16);
    auto label = std::make_shared<Label>(Rect(30, 12.5, TextMeasure::sizeWithFont(name, font).width, 20));
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::rgb255(60, 60, 60));
    label->setFont(font);
    label->setTextAlignment(TextAlignment::Left);
    label->setText(name);
    cell->contentView()->addSubview(label);

    auto line = std::make_shared<ImageView>(Rect(0, 44, composer_screen::width(), 1));
    line->setImage(Image::imageNamed("line_10"));
    cell->contentView()->addSubview(line);
    return cell;
}

void MVTPostListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const Recipient* found = recipientAt(indexPath);
    if (!found) return;
    // Copied because found points into the list, which may change while the screen closes and the
    // delegate runs.
    const Recipient recipient = *found;
    // Kept alive past the pop, which lets go of the screen.
    auto self = shared_from_this();
    // The screen is popped before the delegate hears of the choice. The delegate is held weakly,
    // so if it is gone the screen just closes.
    goback();
    if (auto delegate = delegate_.lock()) delegate->returnList(recipient);
}
