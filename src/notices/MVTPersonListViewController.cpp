/*
 * Lets the user tick receiver groups and receiver roles and hands both to the delegate on leaving
 * by the back button. viewDidLoad builds an empty table with its role header, then asks for the
 * groups; the reply fills the group list, from which the lettered sections are counted before the
 * table reloads. A section holds just a letter and a count, so a row finds its group by adding up
 * the counts before it, which needs the group list to stay in the order of the section letters.
 * Ticks are kept apart from that list, and sendList judges groups and roles together.
 */
#include "notices/MVTPersonListViewController.h"
#include "notices/NoticeReads.h"

#include "notices/NoticeShared.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace {

double personListWidth() { return Screen::mainScreen().bounds().width(); }

bool containsValue(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Erases the first match only, which is enough for roles ticked here, since selecteBtnClick adds a
// role only when the list does not hold it yet.
void removeValue(std::vector<std::string>& list, const std::string& value) {
    auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) list.erase(found);
}

}  // namespace

// Roles are matched as label text, so they must be the same localized strings that viewDidLoad
// puts into roleArray_. Any other text would leave its toggle unticked and still count as a chosen
// role in sendList.
std::shared_ptr<MVTPersonListViewController> MVTPersonListViewController::initWithArray(
    const std::vector<ChosenEntry>& receivers, const std::vector<std::string>& roles) {
    auto screen = std::make_shared<MVTPersonListViewController>();
    screen->sendArray_.assign(receivers);
    if (!roles.empty()) screen->selectedRoleMArray_ = roles;
    return screen;
}

MVTPersonListViewController::~MVTPersonListViewController() {
    // The load may still be running when the screen goes. Its handler also holds the screen weakly
    // and drops a reply that finds it gone.
    listOperation_.cancel();
}

// The order of steps matters: initmytableview must make the table before loadSelectRoleView can
// hang the header on it, roleArray_ must hold its three labels before that header reads them, and
// the waiting animation starts after initmytableview because that method stops it.
void MVTPersonListViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("添加接收人"));
    auto weak = weakAs<MVTPersonListViewController>();
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    NoticeStore::shared().clear(*groups_);
    titleArray_.clear();
    initmytableview();
    roleArray_ = {localized("教师"), localized("家长"), localized("学生")};
    loadSelectRoleView();
    MVTPublicMethod::showWaitAnimation(view(), true);
    netGetData();
}

// Called twice in a normal visit: from viewDidLoad it makes the table, and after a successful load
// it finds the table there and just reloads it. Either way the waiting animation ends.
void MVTPersonListViewController::initmytableview() {
    if (!mytableview_) {
        const Rect bounds = view()->bounds();
        mytableview_ = myTableView::make({0, 0, personListWidth(), bounds.height() - 44 - SDH}, TableViewStyle::Plain);
        mytableview_->setBackgroundColor(notices::kBackgroundGrey);
        mytableview_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        mytableview_->setDataSource(weakAs<TableViewDataSource>().lock());
        mytableview_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(mytableview_);
    } else {
        mytableview_->reloadData();
    }
    MVTPublicMethod::stopWaitAnimation(view());
}

// Becomes the table's header view. Each toggle takes its first state from selectedRoleMArray_, so
// roles handed in by the composer show as ticked.
void MVTPersonListViewController::loadSelectRoleView() {
    const double W = personListWidth();
    auto header = std::make_shared<View>(Rect(0, 0, W, 100));
    header->setBackgroundColor(Color::clear());
    auto caption = [&header](const std::string& text, double y) {
        auto label = std::make_shared<Label>(Rect(15, y, 200, 30));
        label->setText(text);
        label->setFont(Font::systemFontOfSize(16));
        label->setTextColor(Color::black());
        label->setBackgroundColor(Color::clear());
        header->addSubview(label);
    };
    caption(localized("接收人身份"), 0);
    auto strip = std::make_shared<View>(Rect(0, 30, W, 44));
    strip->setBackgroundColor(notices::kBandGreen);
    // Three columns of width S with 5 between them and 15 at either edge: on a width of 320, S is
    // about 93.3, the columns start at 15, 113.3 and 211.7, and the last one ends at 305.
    const double S = (W - 40) / 3;
    auto weak = weakAs<MVTPersonListViewController>();
    for (int i = 0; i < 3; ++i) {
        const std::string& role = roleArray_[std::size_t(i)];
        // A long label is held to S - 25, which leaves its column room for the gap of 5 and the
        // toggle of 20.
        const double width = std::min(TextMeasure::sizeWithFont(role, Font::systemFontOfSize(14)).width, S - 25);
        const double x = (S + 5) * i + 15;
        auto label = std::make_shared<Label>(Rect(x, 12, width, 20));
        label->setText(role);
        label->setFont(Font::systemFontOfSize(14));
        label->setBackgroundColor(Color::clear());
        strip->addSubview(label);
        auto toggle = Button::buttonWithType(ButtonType::Custom);
        toggle->setFrame({x + width + 5, 12, 20, 20});
        // The tag carries the role's place in roleArray_; selecteBtnClick subtracts kRoleButtonTag
        // to get it back.
        toggle->setTag(kRoleButtonTag + i);
        const bool chosen = containsValue(selectedRoleMArray_, role);
        toggle->setSelected(chosen);
        toggle->setImage(Image::imageNamed(chosen ? "img_r22_c3" : "img_r23_c7"));
        toggle->setAccessibilityLabel(role);
        toggle->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->selecteBtnClick(static_cast<Button&>(control));
        });
        strip->addSubview(toggle);
    }
    header->addSubview(strip);
    caption(localized("接收人年级"), 72);
    for (double y : {28.0, 71.0, 99.0}) {
        auto line = std::make_shared<ImageView>(Rect(0, y, W, 1));
        line->setImage(Image::imageNamed("line_10"));
        header->addSubview(line);
    }
    mytableview_->setTableHeaderView(header);
}

// Goes through the whole group list for each title and ignores case, so "A" counts both "a" and
// "A". A group with an empty firstName is counted under no title.
int MVTPersonListViewController::seqencingmyArray(const std::string& title) const {
    // tolower is defined only for unsigned char values and EOF, so a byte of a multi-byte
    // character, which may be negative as a plain char, is cast first.
    const char letter = char(std::tolower(static_cast<unsigned char>(title[0])));
    int count = 0;
    for (std::size_t row = 0; row < groups_->size(); ++row) {
        const std::string& key = groups_->at(row).firstName;
        if (!key.empty() && char(std::tolower(static_cast<unsigned char>(key[0]))) == letter) ++count;
    }
    return count;
}

// The view takes no touches from here until a list with at least one receiver arrives. After any
// other ending it stays blocked, and the user leaves by the back button in the navigation bar.
void MVTPersonListViewController::netGetData() {
    view()->setUserInteractionEnabled(false);
    auto weak = weakAs<MVTPersonListViewController>();
    // How the load ended: how many usable receivers (each named by its id) a list of them
    // held (none when the reply is no list of them, or the load failed), or no network.
    auto ended = [weak](const PageResult& page, bool offline) {
        auto self = weak.lock();
        if (!self) return;
        if (offline) {
            MVTPublicMethod::stopWaitAnimation(self->view());
            shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
            return;
        }
        if (!page.taken) {
            shell::showNetworkMessage(shell::NetworkMessageFailed);
            return;
        }
        if (page.received == 0) {
            MVTPublicMethod::stopWaitAnimation(self->view());
            auto label = std::make_shared<Label>(Rect(0, 100, personListWidth(), 50));
            label->setText(localized("暂无联系人数据"));
            label->setTextAlignment(TextAlignment::Center);
            label->setBackgroundColor(Color::clear());
            self->view()->addSubview(label);
            AlertView::make(localized("提示"), localized("您还没有联系人数据"), {}, localized("知道了"))->show();
            return;
        }
        self->view()->setUserInteractionEnabled(true);
        // Rebuilt from the filled groups_, leaving out letters without groups: firstNames a, a, c
        // give the sections A with 2 and C with 1. This must be done before initmytableview
        // reloads the table, which asks titleArray_ for its sections and rows.
        self->titleArray_.clear();
        const std::string titles = "#ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (char letter : titles) {
            const std::string title(1, letter);
            const int count = self->seqencingmyArray(title);
            if (count > 0) self->titleArray_.push_back({title, count});
        }
        self->initmytableview();
    };
    // groups_ is handed over to be filled, so ended reads the groups from there and takes only the
    // outcome from the page result.
    const auto sent = NoticeReads::loadReceiverGroups(
        groups_, [ended](const PageResult& page) { ended(page, false); }, &listOperation_);
    // Nothing sent: without an address as a failed load, else the network is down.
    if (sent != NoticeReads::PageSent::Sent) ended(PageResult{}, sent == NoticeReads::PageSent::Offline);
    // The back button stays usable while the list is loading or unusable.
    if (leftBtn_) leftBtn_->setUserInteractionEnabled(true);
}

void MVTPersonListViewController::selecteBtnClick(Button& button) {
    // A tag below kRoleButtonTag wraps round to a huge unsigned index, so the single check below
    // refuses it as well as a tag that is too high.
    const std::size_t index = std::size_t(button.tag() - kRoleButtonTag);
    if (index >= roleArray_.size()) return;
    const std::string& role = roleArray_[index];
    button.setSelected(!button.isSelected());
    if (button.isSelected()) {
        button.setImage(Image::imageNamed("img_r22_c3"));
        if (!containsValue(selectedRoleMArray_, role)) selectedRoleMArray_.push_back(role);
    } else {
        button.setImage(Image::imageNamed("img_r23_c7"));
        removeValue(selectedRoleMArray_, role);
    }
}

void MVTPersonListViewController::goback() { sendList(); }

// With neither groups nor roles the screen closes without calling the delegate, so the composer is
// not told when entries it handed in were all unticked here.
void MVTPersonListViewController::sendList() {
    const bool receivers = !sendArray_.empty();
    const bool roles = !selectedRoleMArray_.empty();
    if (receivers && !roles) {
        AlertView::make(localized("提示"), localized("您没有选择接收人身份"), {}, localized("确定"))->show();
        return;
    }
    if (!receivers && roles) {
        AlertView::make(localized("提示"), localized("您没有选择接收人"), {}, localized("确定"))->show();
        return;
    }
    // Popping may release the last other owner of this screen while its members are still read
    // below, so a reference is held until the method ends.
    auto keep = std::static_pointer_cast<MVTPersonListViewController>(shared_from_this());
    if (auto navigation = navigationController()) navigation->popViewController(true);
    if (receivers)
        if (auto delegate = delegate_.lock()) delegate->returnList(ListChoice{sendArray_.entries(), selectedRoleMArray_});
}

int MVTPersonListViewController::numberOfSectionsInTableView(TableView&) { return int(titleArray_.size()); }

// A section outside titleArray_ gets an empty title here and no rows in numberOfRowsInSection.
std::string MVTPersonListViewController::titleForHeaderInSection(TableView&, int section) {
    return section >= 0 && section < int(titleArray_.size()) ? titleArray_[std::size_t(section)].title : "";
}

int MVTPersonListViewController::numberOfRowsInSection(TableView&, int section) {
    return section >= 0 && section < int(titleArray_.size()) ? titleArray_[std::size_t(section)].count : 0;
}

double MVTPersonListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 50; }

// Turns section and row into a place in groups_: with A holding 2 groups and C holding 1, section
// 1 row 0 gives 2 + 0 = 2, the third group. The result points into the list, so use it before the
// list changes; it is null when the place is out of range.
const NoticeClass* MVTPersonListViewController::itemAt(const IndexPath& indexPath) const {
    int offset = 0;
    for (int s = 0; s < indexPath.section && s < int(titleArray_.size()); ++s)
        offset += titleArray_[std::size_t(s)].count;
    const int index = offset + indexPath.row;
    return index >= 0 && index < int(groups_->size()) ? &groups_->at(std::size_t(index)) : nullptr;
}

std::shared_ptr<TableViewCell> MVTPersonListViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                  const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    // A dequeued cell still carries the name and line of its former row, which would show through
    // under the new ones.
    cell->contentView()->removeAllSubviews();
    cell->setBackgroundColor(notices::kBandGreen);
    const NoticeClass* item = itemAt(indexPath);
    if (!item) return cell;
    if (sendArray_.containsEntry(item->raw)) {
        auto holder = std::make_shared<View>(Rect(0, 0, 18, 15));
        auto check = std::make_shared<ImageView>(Rect(0, 0, 15, 15));
        check->setImage(Image::imageNamed("icon_56"));
        holder->addSubview(check);
        cell->setAccessoryView(holder);
    } else {
        // A reused cell may come from a ticked row, so the tick has to be taken off explicitly.
        cell->setAccessoryView(nullptr);
    }
    auto name = std::make_shared<Label>(Rect(15, 13, personListWidth() - 60, 24));
    name->setText(item->name);
    name->setFont(Font::boldSystemFontOfSize(14));
    name->setTextColor(Color::white(0.235));
    name->setBackgroundColor(Color::clear());
    cell->contentView()->addSubview(name);
    auto line = std::make_shared<ImageView>(Rect(0, 49, personListWidth(), 1));
    line->setImage(Image::imageNamed("line_10"));
    cell->contentView()->addSubview(line);
    return cell;
}

// Changes only the selection; the tick follows because the reload sends the row through
// cellForRowAtIndexPath again, which asks sendArray_.
void MVTPersonListViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const NoticeClass* item = itemAt(indexPath);
    if (!item) return;
    sendArray_.toggle(item->raw);
    tableView.reloadRowsAtIndexPaths({indexPath}, TableViewRowAnimation::None);
}

// Gives one index title for each section, in section order. sectionForSectionIndexTitle relies on
// this when it returns the index unchanged as the section.
std::vector<std::string> MVTPersonListViewController::sectionIndexTitlesForTableView(TableView&) {
    std::vector<std::string> titles;
    for (const auto& section : titleArray_) titles.push_back(section.title);
    return titles;
}

int MVTPersonListViewController::sectionForSectionIndexTitle(TableView&, const std::string&, int index) {
    return index >= 0 && index < int(titleArray_.size()) ? index : -1;
}
