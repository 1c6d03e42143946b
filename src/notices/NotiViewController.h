#pragma once

#include "notices/MVTNotiCell.h"
#include "notices/NoticeStore.h"
#include "shell/EGORefreshTableHeaderHost.h"
#include "shell/ViewViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class AttachmentDownloadOverlay;
class myTableView;

namespace platform {
class Button;
}  // namespace platform

// The class notices of one class (an administrator's: of one grade or receiver group),
// page by page in the service's order. Rows are notice cards; the screen plays their
// voices through the application's one player, opens files under the download overlay,
// links in the web page screen and the read status of a notice.
//
// Presented in its own navigation controller by the messages tab and the Apps tab
// (fromWhere NO), pushed by the notice class picker (fromWhere YES).
class NotiViewController : public ViewViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public EGORefreshTableHeaderHost,
                           public MVTNotiCellDelegate {
public:
    static constexpr const char* kPageName = "查看通知";
    static constexpr const char* kToStopNotiAudioPlay = "toStopNotiAudioPlay";
    static constexpr std::size_t kFullPage = 15;
    static constexpr double kEndLoadingDelay = 0.05;

    NotiViewController();
    ~NotiViewController() override;
    std::string className() const override { return "NotiViewController"; }

    // initWithClassDic: the class (its id and name) or nothing: loads the view and asks the
    // first page. Without a name the title is "班级通知"; without an id the class is "0".
    static std::shared_ptr<NotiViewController> initWithClassDic(const std::optional<NoticeClass>& classDic);

    void setFromWhere(bool pushed) { fromWhere_ = pushed; }
    bool fromWhere() const { return fromWhere_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    void netGetData();
    void initmytableview();
    void reloadTableViewDataSource() override;
    void doneLoadingTableViewData();
    void goback();
    void toStopNotiAudioPlay();
    void didDownloadAudio(const std::string& resourceId, const std::string& outcome);
    // playRecord:WithBackMusic: (no id: stops the player).
    void playRecord(const std::optional<std::string>& resourceId, const std::string& track);

    // ---- The cards' requests.
    void showImage(const std::vector<Attachment>& pictures, int index) override;
    void againGetListData() override;
    void sendLinkWith(const std::string& url, const std::string& text) override;
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                              const std::string& lowerType) override;
    void toOpenOrDownLoadAudio(const std::string& path, const std::string& resourceId, int index,
                               bool exists) override;
    void gotoPrivateNotificationViewControllerWithDic(const Notice& notice, int index) override;

    // ---- Table, scroll and pull-down.
    int numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                         const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

    // ---- State, for tests and the benchmark.
    const std::string& classID() const { return classID_; }
    // The notices listed, as the notices' store holds them.
    const NoticeList& myArray() const { return *notices_; }
    int currentpage() const { return currentpage_; }
    bool isMoring() const { return isMoring_; }
    bool isloading() const { return isloading_; }
    bool reloading() const { return reloading_; }
    bool failed() const { return failed_; }
    const std::optional<std::string>& playIndexStr() const { return playIndexStr_; }
    bool downloading() const { return downloading_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<EGORefreshTableHeaderView> refreshHeaderView() const { return refreshHeaderView_; }
    std::shared_ptr<AttachmentDownloadOverlay> downloadOverlay();
    // The card that row `index` shows now, built afresh (as the table builds it).
    std::shared_ptr<MVTNotiCell> buildCell(int index);

private:
    void pageArrived(std::size_t received);
    void loadFailed(bool offline);
    void markFooterFailed();
    void endLoadingSoon();

    std::string classID_ = "0";
    std::string title_;
    std::shared_ptr<NoticeList> notices_;
    int currentpage_ = 1;
    bool isMoring_ = true;
    bool isloading_ = false;
    bool failed_ = false;
    bool fromWhere_ = false;
    std::optional<std::string> playIndexStr_;
    bool downloading_ = false;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<platform::Button> leftBtn_;
    std::shared_ptr<AttachmentDownloadOverlay> overlay_;
    ServiceRequest listOperation_;
    platform::ObserverToken stopToken_;
    platform::ObserverToken proximityToken_;
    std::map<std::string, platform::ObserverToken> audioTokens_;
};
