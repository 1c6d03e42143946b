/*
 * Shows and edits the signed-in user's reminder settings, with the stored row as the source of
 * truth. Both kinds of change, a switch through openOrCloseWith and an interval through
 * didSelectedWhichWith, write to SettingsStore first, then run loadSettings and initmyTable so
 * that fields and table are rebuilt from what was kept. The table layout follows allNews_: with
 * the master on there are three sections, with it off the middle one disappears and the interval
 * moves up. Cell tags, not index paths, tell the handlers which row was used.
 */
#include "me/MVTNewsAlertViewController.h"
#include "me/SettingsStore.h"

#include "me/SpaceShared.h"

#include "core/InternationalControl.h"
#include "shell/AppTabBar.h"
#include "shell/myTableView.h"


#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

const char* flag(bool on) { return on ? "1" : "0"; }

// A number read from the whole text, or nothing ("60", "60.000000"; not "", "1x").
std::optional<double> numberOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1x" leaves end short of the text's
    // end. It also accepts "inf" and "nan" and gives infinity for "1e999", which the finite check
    // turns into no number.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

const std::vector<std::string>& MVTNewsAlertViewController::timeArr() {
    // Minutes as text, in the order of the choice list: didSelectedWhichWith uses the chosen row
    // as an index here. An entry must parse with std::stod, which throws on text that is no
    // number.
    static const std::vector<std::string> choices = {"0.5", "1", "2", "5"};
    return choices;
}

int MVTNewsAlertViewController::intervalIndexOf(const std::string& defaultTime) {
    const auto seconds = numberOf(defaultTime);
    if (!seconds) return -1;
    // The stored value is in seconds and the choices in minutes: "30.000000" gives 0.5 and index
    // 0, "300" gives 5 and index 3. "90" gives 1.5, which matches no choice.
    for (std::size_t i = 0; i < timeArr().size(); ++i)
        if (std::stod(timeArr()[i]) == *seconds / 60) return int(i);
    return -1;
}

void MVTNewsAlertViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("消息提醒"));
    // The order is shared with states in cellForRowAtIndexPath and the first four entries of kinds
    // in openOrCloseWith. A row becomes a tag and then an index by position alone, so reordering
    // one list would make a switch change another kind.
    setInfoArray_ = {"动态提醒", "消息提醒", "提到我的提醒", "评论提醒"};
    loadSettings();
    std::weak_ptr<MVTNewsAlertViewController> weak = weakAs<MVTNewsAlertViewController>();
    space::installBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->goback();
    });
    initmyTable();
}

void MVTNewsAlertViewController::loadSettings() {
    const SettingsStore::Reminders kept = SettingsStore::reminders(space::currentUserId());
    allNews_ = kept.all;
    feedNews_ = kept.circle;
    chatNews_ = kept.chat;
    MentionNews_ = kept.mentions;
    commenNews_ = kept.comments;
    HMNews_ = kept.homework;
    NotiNews_ = kept.notices;
    const int index = intervalIndexOf(kept.interval);
    // An interval that matches no choice leaves the text empty, which intervalText shows as 30
    // seconds. A stored "120.000000" becomes "2".
    timeSpace_ = index >= 0 ? timeArr()[std::size_t(index)] : std::string();
    sectionNum_ = allNews_ ? 3 : 2;
}

void MVTNewsAlertViewController::initmyTable() {
    if (myTable_) {
        myTable_->reloadData();
        return;
    }
    const Rect bounds = view()->bounds();
    myTable_ = myTableView::make({7.5, 0, bounds.width(), bounds.height() - 44 - SDH}, TableViewStyle::Grouped);
    myTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    myTable_->setBackgroundColor(Color::clear());
    myTable_->setBackgroundView(nullptr);
    myTable_->setShowsVerticalScrollIndicator(false);
    auto self = std::static_pointer_cast<MVTNewsAlertViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);
    view()->addSubview(myTable_);
}

void MVTNewsAlertViewController::goback() { dismissViewController(true); }

std::string MVTNewsAlertViewController::intervalText() const {
    const auto minutes = numberOf(timeSpace_);
    // Catches both the empty text and the choice "0.5".
    if (!minutes || *minutes < 1) return localized("30秒");
    std::string text = localized("%@分钟");
    // A translation without the placeholder is shown unchanged, since replacing at npos would
    // throw.
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, timeSpace_);
    return text;
}

int MVTNewsAlertViewController::numberOfSectionsInTableView(TableView&) { return sectionNum_; }

int MVTNewsAlertViewController::numberOfRowsInSection(TableView&, int section) {
    // Section 1 lists the kinds only while there are three sections; with two, section 1 is the
    // single interval row.
    return sectionNum_ == 3 && section == 1 ? int(setInfoArray_.size()) : 1;
}

double MVTNewsAlertViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) { return 44; }
double MVTNewsAlertViewController::heightForHeaderInSection(TableView&, int) { return 0; }
double MVTNewsAlertViewController::heightForFooterInSection(TableView&, int) { return 0; }

std::shared_ptr<View> MVTNewsAlertViewController::viewForHeaderInSection(TableView&, int) {
    auto header = std::make_shared<View>(Rect(0, 0, view()->bounds().width(), 15));
    header->setBackgroundColor(Color::clear());
    return header;
}

std::shared_ptr<TableViewCell> MVTNewsAlertViewController::cellForRowAtIndexPath(TableView& tableView,
                                                                                 const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<MVTNewSettingCell>(tableView.dequeueReusableCellWithIdentifier("newSettingCell"));
    if (!cell) cell = std::make_shared<MVTNewSettingCell>(TableViewCellStyle::Default, "newSettingCell");
    cell->setDelegate(weakAs<MVTNewsAlertViewController>());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (indexPath.section == 0) {
        cell->setTag(kMasterTag);
        cell->reloadDetalsDataWith(allNews_, 0, localized("推送通知"), "");
    } else if (sectionNum_ == 3 && indexPath.section == 1) {
        const bool states[] = {feedNews_, chatNews_, MentionNews_, commenNews_};
        // Keeps the index inside the four states whatever row is asked for. Row 2 gets tag 23,
        // which openOrCloseWith turns back into index 2, the mentions.
        const int row = std::clamp(indexPath.row, 0, 3);
        cell->setTag(kFirstKindTag + row);
        cell->reloadDetalsDataWith(states[row], 0, localized(setInfoArray_[std::size_t(row)]), "");
    } else {
        // Reached for section 1 with the master off and for section 2 with it on.
        cell->setTag(kIntervalTag);
        cell->reloadDetalsDataWith(false, MVTNewSettingCell::kDetailKind, localized("获取新消息"), intervalText());
    }
    return cell;
}

void MVTNewsAlertViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // The tag identifies the interval row because its section number changes with the master
    // switch.
    if (cell && cell->tag() == kIntervalTag) toSelectTimeSpace();
}

void MVTNewsAlertViewController::openOrCloseWith(bool on, int tag) {
    // The first four follow the tags from kFirstKindTag on. The last two have no tag, but they
    // count when looking for a kind that is still on.
    bool* kinds[] = {&feedNews_, &chatNews_, &MentionNews_, &commenNews_, &HMNews_, &NotiNews_};
    if (tag == kMasterTag) {
        allNews_ = on;
        for (bool* kind : kinds) *kind = on;
        sectionNum_ = on ? 3 : 2;
    } else if (tag >= kFirstKindTag && tag < kFirstKindTag + 4) {
        bool* changed = kinds[tag - kFirstKindTag];
        if (on) {
            *changed = true;
            // A kind cannot be on under a master that is off, so switching one on brings the
            // master with it.
            allNews_ = true;
            sectionNum_ = 3;
        } else {
            // Turning off mentions while homework is on keeps the master on. If the changed kind
            // was the last one on, the master goes off too and the kind rows leave the table.
            bool otherOn = false;
            for (bool* kind : kinds)
                if (kind != changed && *kind) otherOn = true;
            *changed = false;
            if (!otherOn) {
                allNews_ = false;
                sectionNum_ = 2;
            }
        }
    }
    const std::string me = space::currentUserId();
    // The flags are passed by position, with the feed last, which is not the order of kinds.
    SettingsStore::keepReminders(me, {flag(allNews_), flag(chatNews_), flag(MentionNews_), flag(commenNews_),
                                      flag(HMNews_), flag(NotiNews_), flag(feedNews_)});
    // Posted after the write, so an observer that reads the settings in response finds the new
    // ones.
    NotificationCenter::defaultCenter().postNotification(kReloadNewsNotification);
    // What the screen shows is what was stored.
    loadSettings();
    initmyTable();
}

void MVTNewsAlertViewController::toSelectTimeSpace() {
    auto list = std::make_shared<MVTSelectListViewController>();
    list->setDelegate(weakAs<MVTNewsAlertViewController>());
    // With no matching choice the first one is checked, in line with the 30 seconds that
    // intervalText shows.
    list->setSelect(std::max(0, intervalIndexOf(SettingsStore::reminders(space::currentUserId()).interval)));
    if (auto* navigation = navigationController()) navigation->pushViewController(list, true);
    list->initmyTable();
}

void MVTNewsAlertViewController::didSelectedWhichWith(int row) {
    if (row < 0 || row >= int(timeArr().size())) return;
    const std::string me = space::currentUserId();
    char seconds[64];
    // Minutes go back to seconds: row 0 is stored as "30.000000", which intervalIndexOf reads as
    // 0.5 again.
    std::snprintf(seconds, sizeof seconds, "%f", std::stod(timeArr()[std::size_t(row)]) * 60);
    SettingsStore::keepReminderInterval(me, std::string(seconds));
    loadSettings();
    initmyTable();
    NotificationCenter::defaultCenter().postNotification(kReloadTimerNotification);
}
