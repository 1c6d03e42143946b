#pragma once

// The announcements "群公告" of one group, fifteen to a page in the service's order. The
// group profile makes the screen once and pushes the same object on every opening, so the
// first page is asked for only when the view is first loaded; a pull, the footer and a
// saved announcement load again. Managers add announcements; any member type but 0 may
// delete them. Voices play through the application's one player, files open under the
// download overlay.

#include "contacts/GroupsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/MVTGongGaoTableViewCell.h"
#include "core/ListMerge.h"
#include "core/Routes.h"

#include "shell/PagedListHost.h"
#include "shell/ViewViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class AttachmentDownloadOverlay;
class myTableView;
struct VoiceWord;

namespace platform {
class Button;
}  // namespace platform

class MVTGongGaoViewController : public ViewViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public PagedListHost,
                                 public platform::AlertViewDelegate,
                                 public MVTGongGaoCellDelegate {
public:
    static constexpr const char* kPageName = "群公告";
    static constexpr const char* kToStopHomeAudioPlay = "toStopHomeAudioPlay";
    static constexpr const char* kToStopDetailsAudio = "toStopDetailsAudio";
    static constexpr const char* kPageSize = ContactsReads::kNoticePageSize;
    static constexpr std::size_t kFullPage = 15;
    static constexpr const char* kPagingKey = ContactsReads::kNoticePagingKey;


    MVTGongGaoViewController();
    ~MVTGongGaoViewController() override;
    std::string className() const override { return "MVTGongGaoViewController"; }

    // The viewer's member type: 1 or more may add, any value but 0 may delete.
    void setUserType(const std::string& type) { userType_ = type; }
    const std::string& userType() const { return userType_; }
    void setForumId(const std::string& id) { forumId_ = id; }
    const std::string& forumId() const { return forumId_; }
    void setFieldId(const std::string& id) { fieldId_ = id; }
    const std::string& fieldId() const { return fieldId_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void goback();
    void showHUDWithBool(bool show);
    void initmytableview();
    // getDataObjects: nothing for a first page, the paging key for the page after the last row.
    void getDataObjects(const std::optional<std::string>& pagingKey);
    void toGetMoreCourseData();
    void reloadCurrentData();
    void addNewGongGao();
    void deleteGongGao(int row);

    // ---- What the cards ask for.
    void toDownLoadAudioWith(const std::string& resourceId, int row) override;
    void toDownLoadAttachWith(const std::string& resourceId, const std::string& name, const std::string& type) override;
    void showImage(const std::vector<Attachment>& pictures, int index) override;
    void playRecord(const std::optional<std::string>& resourceId, int row) override;
    void deleteGonggao(int row) override;

    // ---- Voices.
    void didDownloadAudio(const std::string& resourceId, const VoiceWord& word);
    void toStopHomeAudioPlay();
    void playAgain();
    void reloadCell();

    void alertViewClickedButtonAtIndex(platform::AlertView& alertView, long buttonIndex) override;

    // ---- Table, scroll and pull-down.
    int numberOfSectionsInTableView(platform::TableView&) override { return 1; }
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    void reloadTableViewDataSource() override;
    void doneLoadingTableViewData();

    // ---- State, for tests and the benchmark.
    // The announcements shown (none before the list was read).
    const NoticeBook& dataArray() const;
    bool refreshing() const { return refreshing_; }
    bool reloading() const { return reloading_; }
    bool downloading() const { return downloading_; }
    int voiceRow() const { return voiceRow_; }
    const std::string& vedioStr() const { return vedioStr_; }
    std::shared_ptr<platform::Button> moreBtn() const { return footer_.moreBtn; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<EGORefreshTableHeaderView> refreshHeaderView() const { return refreshHeaderView_; }
    std::shared_ptr<AttachmentDownloadOverlay> downloadOverlay();
    // The card of a row, built as the table builds it.
    std::shared_ptr<MVTGongGaoTableViewCell> buildCell(int row);

private:
    void createFooterView();
    void setFooter(Footer footer);
    void pageArrived(const PageResult& page, bool firstPage);
    // Draws again what moved in the list.
    void redraw(const ListChange& moved);
    // The outcome of a deletion: its alert always; the overlay of `list` only while it
    // lives (the store's change took the row out).
    static void deletionAnswered(const std::shared_ptr<MVTGongGaoViewController>& list, bool done);
    // The store's change: a removed announcement leaves the rows.
    void noticesChanged(const ContactsChange& change);

    std::string userType_, forumId_, fieldId_;
    // The store's announcements of the group as this list draws and pages them in.
    std::shared_ptr<NoticeBook> notices_;
    bool refreshing_ = false;
    bool downloading_ = false;
    std::string vedioStr_;
    int voiceRow_ = 0;
    PagedListFooter footer_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<AttachmentDownloadOverlay> overlay_;
    ServiceRequest listOperation_;
    std::shared_ptr<void> contactsChanges_;
    platform::ObserverToken stopToken_;
    platform::ObserverToken proximityToken_;
    std::map<std::string, platform::ObserverToken> audioTokens_;
};
