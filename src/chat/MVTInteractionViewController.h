#pragma once

// The message centre, root of tab 1: the signed-in user's conversations as the service
// lists them (persons, groups, the class notices, the course notification centre), ten
// rows a page, newest first, under the fixed education-services row. It keeps the tab
// bar's unread count ("newPm") in step, removes a conversation on a swipe, drops the
// conversation of a deleted friend, and opens what a row stands for.
//
// It also carries a search mode (conversations and contacts by name), a quick-action menu
// and openers of other lists; the screen shows no control for them: they are entered by
// calling searchBarTextDidBeginEditing and toAdd (MVTInteractionViewController_Search.cpp).

#include "chat/ChatPages.h"
#include "chat/ChatStore.h"
#include "contacts/MVTLinkManListViewController.h"
#include "core/ListMerge.h"
#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/ViewViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

class myTableView;
class AppTabBar;
class MVTSearchViewController;

namespace platform {
class Button;
class ImageView;
class ProgressHUD;
}  // namespace platform

class MVTInteractionViewController : public ViewViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public platform::AlertViewDelegate,
                                     public platform::SearchBarDelegate,
                                     public SearchListDelegate,
                                     public EGORefreshTableHeaderHost {
public:
    MVTInteractionViewController();
    ~MVTInteractionViewController() override;
    std::string className() const override { return "MVTInteractionViewController"; }

    static constexpr const char* kChatReaded = "chatReaded";
    static constexpr const char* kMarkUpside = "markUpside";
    static constexpr const char* kPageSize = "10";
    static constexpr int kPageRows = 10;
    static constexpr double kRowHeight = 60;
    static constexpr double kRemoveTimeout = 30;
    static constexpr double kDoneLoadingDelay = 1.0;
    static constexpr int kHintOverlayTag = 998;
    static constexpr long kJoinClassAlertTag = 10010;
    static constexpr const char* kSearchPageName = "搜索";
    static constexpr const char* kSearchLinkManList = "searchLinkManList";
    static constexpr double kMenuWidth = 150;
    static constexpr double kMenuItemHeight = 40;
    // The conversation with this user can be opened without a class.
    static constexpr long long kServiceAccountId = 10;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Loading
    // nullopt or "minIdNotIncludeSelf": the first page, replacing the list;
    // "maxIdNotIncludeSelf": the page after the last row, appended.
    void netGetData(const std::optional<std::string>& mode);
    void updateDataAndTableView();
    void reloadTableViewDataSource() override;
    // Shows the pull-to-refresh state without a pull and reloads (the tab bar's button).
    void getNewData();
    // Redraws rows and marks from the rows held, without a request.
    void reloadTable();
    void initmytable();
    void doneLoadingTableViewData();

    // ---- Unread count and marks
    int unReadNum() const;
    void reloadHeadView();
    void changeReloadNews(bool enabled);

    // ---- Removal
    void deleteChat(int row);
    void showHUDWithBool(bool show);

    // ---- Routing
    void classNotButtonClick();
    void saveNewFriendToNative(const ConversationRow& row);
    // The education-services address for the signed-in user (name and password escaped).
    static std::string educationServicesUrl();

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, long index) override;

    // ---- Search mode
    void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    // Conversations whose name holds the text, then the contacts found, less those who
    // have one of these conversations.
    void searchData();
    // A result chosen in the overlay.
    void pushInformation(const ConversationRow& row) override;
    void cancelSearchBar();

    // ---- Quick actions and openers
    // Makes the "+" button (toAdd); the navigation bar carries no right-hand button.
    void initNavBar();
    void toAdd();
    void addNewGroup();
    void addNewFriend();
    void addToClass();
    void linkManButtonClick();
    void groupButtonClick();
    void homeWorkButtonClick();
    void newFriendButtonClick();
    // The button's tag is the row of the conversation whose person is shown.
    void clickedHeadImage(platform::Button& button);
    void sendTableViewToRightFrame();
    void didmissView();

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath& indexPath) override;
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(platform::TableView& tableView,
                                                                  const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // ---- State, for tests and the benchmark
    // The conversations, the store's.
    const ConversationList& dataArray() const { return *dataArray_; }
    bool isLoad() const { return isLoad_; }
    bool loading() const { return loading_; }
    bool reloading() const { return reloading_; }
    const std::string& maxIdNotIncludeSelf() const { return maxIdNotIncludeSelf_; }
    const std::string& noticeClassIdString() const { return noticeClassIdString_; }
    bool showAddClass() const { return showAddClass_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<platform::View> headView() const { return headView_; }
    std::shared_ptr<platform::View> newFriendMark() const { return newFriendMark_; }
    std::shared_ptr<platform::View> noticeMark() const { return noticeMark_; }
    std::shared_ptr<platform::View> courseMark() const { return courseMark_; }
    int getNewDataCount() const { return getNewDataCount_; }
    int reloadTableCount() const { return reloadTableCount_; }
    std::shared_ptr<MVTLinkManListViewController> linkManListViewController() const { return linkManList_; }
    std::shared_ptr<platform::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<platform::View> searchView() const { return searchView_; }
    std::shared_ptr<platform::Button> cancel() const { return cancel_; }
    std::shared_ptr<MVTSearchViewController> searchListView() const { return searchListView_; }
    std::shared_ptr<platform::ImageView> addToClassView() const { return addToClassView_; }
    std::shared_ptr<platform::Button> addButton() const { return addButton_; }
    bool isGoBack() const { return isGoBack_; }

private:
    AppTabBar* tabBar() const;
    // "newPm" of the tab bar lowered by `count` when that leaves it at 0 or more.
    void lowerNewPm(long long count);
    void loaded(const PageResult& loaded);
    void loadFailed();
    void drawSessionRow(platform::View& content, const ConversationRow& row);
    void drawEducationRow(platform::View& content);
    std::string courseLine(const ConversationRow& row) const;
    void showHintOverlay();
    void showJoinClassAlert();
    void openChat(const ConversationRow& row);
    // Presents the chat of a person ("uid" in the dictionary) or a group.
    // Opens the chat with `peer`; `forwardRows` are the conversations its forward offers.
    void presentChat(ConversationRow peer, const std::string& type, std::shared_ptr<ConversationList> forwardRows);
    void buildSearchBar();
    void buildMenu();
    void closeMenu();
    void presentInNavigation(const std::shared_ptr<platform::ViewController>& screen, bool crossDissolve);

    std::shared_ptr<ConversationList> dataArray_ = ChatStore::shared().makeConversationList();
    bool isLoad_ = true;
    bool loading_ = false;
    bool showAddClass_ = false;
    std::string maxIdNotIncludeSelf_;
    std::string noticeClassIdString_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::View> headView_;
    std::shared_ptr<platform::View> newFriendMark_, noticeMark_, courseMark_;
    platform::ObserverToken chatReadedToken_;
    // The chat store's changes (conversations listed, removed, changed) while the screen lives.
    std::shared_ptr<void> chatChanges_;
    platform::ObserverToken searchLinkToken_;
    std::shared_ptr<MVTLinkManListViewController> linkManList_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::View> searchView_;
    std::shared_ptr<platform::Button> cancel_;
    std::shared_ptr<MVTSearchViewController> searchListView_;
    std::shared_ptr<platform::ImageView> addToClassView_;
    std::shared_ptr<platform::Button> addButton_;
    bool isGoBack_ = false;
    int getNewDataCount_ = 0;
    int reloadTableCount_ = 0;
};
