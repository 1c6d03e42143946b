// The message centre's search mode, quick-action menu and direct openers. The screen shows
// no control that leads here: the search bar is never placed until a search has been left,
// and the "+" button is made but never put on the navigation bar.

#include "chat/MVTInteractionViewController.h"

#include "account/MVTAddToClassViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTNewFriendViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/MVTSearchViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "homework/MVTNewHWListViewController.h"
#include "shell/ScreenOpeners.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace platform;

namespace {

double centreSearchWidth() { return Screen::mainScreen().bounds().width(); }

// Chosen between two sets of widths: the cancel button is 44 points wide in Chinese and 54 in any
// other language, and the search bar gives up 50 or 60 points to make room for it.
bool centreSearchChinese() { return InternationalControl::userLanguage() == InternationalControl::kChinese; }

// An account without a role yields "", which equals neither "parent" nor "student", so it gets the
// full menu and passes the student check in addToClass.
std::string centreSearchRole() { return MVTAccount::sharedInstance().role().value_or(""); }

}  // namespace

// ---- Search mode

void MVTInteractionViewController::buildSearchBar() {
    // Builds the bar inside its container but attaches neither to the screen. The container is
    // what moves later: searchBarTextDidBeginEditing makes it the title view, cancelSearchBar puts
    // it under headView_.
    const double W = centreSearchWidth();
    searchView_ = std::make_shared<View>(Rect(0, 0, W, 40));
    searchBar_ = std::make_shared<SearchBar>(Rect(0, 0, W, 40));
    searchBar_->setPlaceholder(localized("请输入联系人姓名"));
    searchBar_->setDelegate(weakAs<SearchBarDelegate>());
    searchView_->addSubview(searchBar_);
}

// Enters search mode and may run again while it is on: the cancel button and the result overlay
// are made only when missing. It works on searchBar_ and searchView_, not on the argument, so
// buildSearchBar must have run before.
void MVTInteractionViewController::searchBarTextDidBeginEditing(SearchBar&) {
    const double W = centreSearchWidth();
    const bool chinese = centreSearchChinese();
    navigationItem().setRightBarButtonItem(nullptr);
    // The bar ends 6 points before the cancel button. On a screen 320 wide in Chinese it covers 0
    // to 270 and the button 276 to 320; otherwise it covers 0 to 260 and the button 266 to 320.
    searchBar_->setFrame({0, 0, W - (chinese ? 50 : 60), 40});
    navigationItem().setTitleView(searchView_);
    if (!cancel_) {
        const double width = chinese ? 44 : 54;
        cancel_ = Button::buttonWithType(ButtonType::Custom);
        cancel_->setFrame({W - width, 5, width, 30});
        cancel_->setAccessibilityLabel(localized("取消"));
        auto label = std::make_shared<Label>(Rect(0, 0, width, 30));
        label->setText(localized("取消"));
        label->setFont(Font::systemFontOfSize(14));
        label->setTextColor(Color::rgb255(55, 152, 28));
        label->setTextAlignment(TextAlignment::Center);
        label->setBackgroundColor(Color::clear());
        // The label covers the whole button, so it must let touches through to the button beneath
        // it.
        label->setUserInteractionEnabled(false);
        cancel_->addSubview(label);
        // The screen owns cancel_, so a strong capture here would form a cycle and keep both
        // alive.
        auto weak = weakAs<MVTInteractionViewController>();
        cancel_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->cancelSearchBar();
        });
    }
    cancel_->setHidden(false);
    // Needed on every entry, not just the first, because cancelSearchBar takes the button out of
    // its parent while cancel_ keeps it for reuse.
    searchView_->addSubview(cancel_);
    if (mytableview_) mytableview_->setScrollEnabled(false);
    // cancelSearchBar drops the overlay, so each new search mode starts here with a fresh, empty
    // one; a repeated call within the same mode keeps the results shown.
    if (!searchListView_) {
        searchListView_ = std::make_shared<MVTSearchViewController>();
        searchListView_->setMyDelegate(weakAs<SearchListDelegate>());
        searchListView_->setWhereSearch("interaction");
        const double height = mytableview_ ? mytableview_->frame().height() : view()->bounds().height();
        searchListView_->view()->setFrame({0, 0, W, height});
        searchListView_->setDataArray(std::vector<ConversationRow>());
        view()->addSubview(searchListView_->view());
    }
}

// Starts a search in two steps: the contact list is asked for matches here, and searchData merges
// and shows them once kSearchLinkManList is posted. The page view begun here is ended there.
void MVTInteractionViewController::searchBarSearchButtonClicked(SearchBar& bar) {
    StatisticsKit::shared().beginLogPageView(kSearchPageName);
    bar.resignFirstResponder();
    auto weak = weakAs<MVTInteractionViewController>();
    // Observing comes before getData, so that a notification posted during that very call is not
    // missed.
    searchLinkToken_ = NotificationCenter::defaultCenter().addObserver(kSearchLinkManList, [weak](const Notification&) {
        if (auto self = weak.lock()) self->searchData();
    });
    linkManList_->setIsInteractionViewSearch(true);
    linkManList_->setSearchString(bar.text());
    linkManList_->getData();
}

// Finishes what searchBarSearchButtonClicked began. It reads the text from the bar again instead
// of receiving it, and takes the contacts from the list that has just reported them.
void MVTInteractionViewController::searchData() {
    // One search is shown once, however often the contact list reports it.
    searchLinkToken_ = {};
    const std::string text = searchBar_->text();
    // The overlay lists the rows as they came, conversations first.
    const auto result = dataArray_->searchRows(text, linkManList_->linkManListSearchArray());
    // Three outcomes: rows with an overlay are drawn; rows without one, as after cancelSearchBar,
    // are dropped silently; no rows at all raise the alert, whether or not the overlay is there.
    if (!result.empty() && searchListView_) {
        searchListView_->setDataArray(result);
        searchListView_->view()->setBackgroundColor(Color::whiteColor());
        searchListView_->updateTableView();
    } else if (result.empty()) {
        if (mytableview_) mytableview_->setHidden(false);
        AlertView::make(localized("提示"), localized("没有找到该联系人"), {}, localized("确定"))->show();
    }
    StatisticsKit::shared().endLogPageView(kSearchPageName);
}

// Opens a chosen result. The row is copied because a group's person is altered below. Notices are
// handled before the class check, so they stay reachable for a user without a class.
void MVTInteractionViewController::pushInformation(const ConversationRow& row) {
    ConversationRow peer = row;
    if (peer.type == "notice") {
        classNotButtonClick();
        return;
    }
    // Here even the service account's conversation needs a class.
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    // A group is named by its id; a contact is a person, its id its "userId".
    const std::string type = peer.type == "forum" ? "forum" : "person";
    // presentChat finds its peer in person.uid for both kinds, so a group with id 57 is passed on
    // with uid 57. A contact already carries its own uid.
    if (type == "forum") peer.person.uid = peer.id;
    presentChat(std::move(peer), type, nullptr);
}

// Leaves search mode by undoing each step of searchBarTextDidBeginEditing. The contact list's
// search flag is cleared too, since linkManButtonClick presents that same object as an ordinary
// screen.
void MVTInteractionViewController::cancelSearchBar() {
    const double W = centreSearchWidth();
    linkManList_->setIsInteractionViewSearch(false);
    navigationItem().setTitleView(nullptr);
    initNavBar();
    searchView_->setFrame({0, 0, W, 40});
    // Being added here moves the container out of its former place, so from the first cancel on
    // the bar sits in the head view, at full width again.
    headView_->addSubview(searchView_);
    if (cancel_) cancel_->removeFromSuperview();
    if (mytableview_) mytableview_->setScrollEnabled(true);
    searchBar_->resignFirstResponder();
    searchBar_->setFrame({0, 0, W, 40});
    searchBar_->setText("");
    // The view has to leave its parent before the controller is released: the parent holds the
    // view itself, and it would stay on screen over the table.
    if (searchListView_) searchListView_->view()->removeFromSuperview();
    searchListView_.reset();
    if (mytableview_) mytableview_->setHidden(false);
}

// ---- Quick-action menu

void MVTInteractionViewController::initNavBar() {
    addButton_ = Button::buttonWithType(ButtonType::Custom);
    addButton_->setFrame({0, 0, 44, 44});
    addButton_->setImage(Image::imageNamed("add_nor_org"), ControlStateNormal);
    // Insets of 10 on each side leave a 24 by 24 image inside a 44 by 44 touch area.
    addButton_->setImageEdgeInsets({10, 10, 10, 10});
    auto weak = weakAs<MVTInteractionViewController>();
    addButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toAdd();
    });
}

// Builds both parts of the menu, the popup and the full-screen layer behind it, without showing
// either; toAdd joins them and puts them in the window.
void MVTInteractionViewController::buildMenu() {
    const Rect screen = Screen::mainScreen().bounds();
    const bool parent = centreSearchRole() == "parent";
    struct Item {
        const char* title;
        const char* icon;
        void (MVTInteractionViewController::*action)();
    };
    std::vector<Item> items = {{"创建群组", "interaction_addNewFriend", &MVTInteractionViewController::addNewGroup}};
    if (!parent) {
        items.push_back({"添加好友", "interaction_newGroup", &MVTInteractionViewController::addNewFriend});
        items.push_back({"加入班级", "interaction_insertClass", &MVTInteractionViewController::addToClass});
    }
    // Ten points of top margin plus 40 for each item: a parent's single item gives 50, the three
    // items of other roles give 130.
    const double height = 10 + kMenuItemHeight * static_cast<double>(items.size());
    addToClassView_ = std::make_shared<ImageView>(Rect(screen.width() - kMenuWidth - 5, 64, kMenuWidth, height));
    addToClassView_->setImage(Image::imageNamed("interaction_popupBg")->stretchableImageWithLeftCapWidth(145, 16));
    addToClassView_->setUserInteractionEnabled(true);
    auto weak = weakAs<MVTInteractionViewController>();
    double y = 10;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Separators go between items only, centred on the boundary: the second item starts at y =
        // 50, so its line runs from 49.5 to 50.5.
        if (i > 0) {
            auto line = std::make_shared<ImageView>(Rect(5, y - 0.5, kMenuWidth - 10, 1));
            line->setImage(Image::imageNamed("line_10"));
            addToClassView_->addSubview(line);
        }
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({0, y, kMenuWidth, kMenuItemHeight});
        const std::string title = localized(items[i].title);
        button->setTitle(title, ControlStateNormal);
        button->setTitleColor(Color::black(), ControlStateNormal);
        button->setAccessibilityLabel(title);
        auto icon = std::make_shared<ImageView>(Rect(12, 10, 20, 20));
        icon->setImage(Image::imageNamed(items[i].icon));
        icon->setUserInteractionEnabled(false);
        button->addSubview(icon);
        // The member pointer is copied out because items is local and gone by the time the button
        // is touched.
        auto action = items[i].action;
        button->addTarget(ControlEventTouchUpInside, [weak, action](Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        });
        addToClassView_->addSubview(button);
        y += kMenuItemHeight;
    }
    backView = std::make_shared<View>(screen);
    backView->setBackgroundColor(Color::clear());
    // This transparent button fills the layer and receives touches that miss the menu. It is added
    // before toAdd attaches the popup, which therefore lies above it and keeps its own touches.
    auto closer = Button::buttonWithType(ButtonType::Custom);
    closer->setFrame(screen);
    closer->setBackgroundColor(Color::clear());
    closer->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
        if (auto self = weak.lock()) self->toClickedMove(control);
    });
    backView->addSubview(closer);
}

// The menu is built on first use and then reused; if either part is missing, both are made anew.
// It goes into the key window, so it covers the bars as well, and without a key window nothing
// appears.
void MVTInteractionViewController::toAdd() {
    if (!addToClassView_ || !backView) buildMenu();
    if (addToClassView_->superview() != backView) backView->addSubview(addToClassView_);
    if (auto window = Window::keyWindow()) window->addSubview(backView);
}

void MVTInteractionViewController::closeMenu() {
    // Only the layer leaves the window. The popup stays attached to it, which is why toAdd
    // compares superviews before adding.
    if (backView) backView->removeFromSuperview();
}

void MVTInteractionViewController::presentInNavigation(const std::shared_ptr<ViewController>& screen,
                                                       bool crossDissolve) {
    auto navigation = myNavigationController::withRoot(screen);
    // The style must be set before presenting, as the transition is picked up at that moment.
    if (crossDissolve) navigation->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(navigation, true);
}

void MVTInteractionViewController::addNewGroup() {
    // The menu hangs in the window, not in this screen's view, so left open it would cover the
    // alert or screen that follows.
    closeMenu();
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    auto picker = std::make_shared<MVTSelectMemberViewController>();
    picker->setWhereFrom("groupNew");
    picker->setIspresent(true);
    presentInNavigation(picker, true);
}

void MVTInteractionViewController::addNewFriend() {
    closeMenu();
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    auto search = std::make_shared<MVTSearchFriendViewController>();
    search->setWhereFrom("addressList");
    presentInNavigation(search, false);
}

void MVTInteractionViewController::addToClass() {
    closeMenu();
    // Only a student who already has a class is turned away; a student without one, and every
    // other role, goes on to the joining screen.
    if (centreSearchRole() == "student" && !MVTPublicMethod::isUnClassId()) {
        AlertView::make(localized("已加入班级"), "", {}, localized("确定"))->show();
        return;
    }
    presentInNavigation(std::make_shared<MVTAddToClassViewController>(), true);
}

// ---- Direct openers

void MVTInteractionViewController::linkManButtonClick() {
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    // The list is shared with the search, which sets this flag, so it is cleared before the list
    // is shown for browsing.
    linkManList_->setIsInteractionViewSearch(false);
    presentInNavigation(linkManList_, false);
}

void MVTInteractionViewController::groupButtonClick() {
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    presentInNavigation(std::make_shared<MVTGroupListViewController>(), false);
}

void MVTInteractionViewController::homeWorkButtonClick() {
    presentInNavigation(std::make_shared<MVTNewHWListViewController>(), false);
}

void MVTInteractionViewController::newFriendButtonClick() {
    presentInNavigation(std::make_shared<MVTNewFriendViewController>(), false);
}

void MVTInteractionViewController::clickedHeadImage(Button& button) {
    const int row = button.tag();
    // The tag was set when the row was drawn and the list may have shrunk since; the check also
    // covers an empty list. The size is cast to int so that a negative tag compares correctly.
    if (row < 0 || row >= static_cast<int>(dataArray_->size())) return;
    const auto conversation = dataArray_->recordAt(static_cast<std::size_t>(row));
    if (conversation->person.role == "system") return;
    auto space = shell::openTimeSpace(conversation->person);
    // No screen may come back for this person, and then the touch does nothing.
    if (!space) return;
    presentInNavigation(space, false);
}

void MVTInteractionViewController::sendTableViewToRightFrame() {
    if (!mytableview_) return;
    animate(0.3, [&] { mytableview_->setContentOffset({0, 0}); });
}

void MVTInteractionViewController::didmissView() {
    // The screen never observes "goBackWhenRoleIsParent"; it only notes that it was told.
    isGoBack_ = true;
}
