#pragma once

// The mention picker: the people the user may mention, in sections "#" and "A" to "Z" by
// the initials of their names, with an index bar down the right edge. It shows the list
// kept in the user's cache file and asks the service only when there is none or when the
// user taps "刷新"; the list, its cache file and the request are the composer store's. A
// tap on a name pops the screen and hands the person to the delegate.

#include "composer/ComposerStore.h"
#include "core/RecipientList.h"
#include "shell/AllListDelegate.h"
#include "store/ServiceRequest.h"
#include "shell/ViewViewController.h"

#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ProgressHUD;
}  // namespace platform
class myTableView;

// A composer that takes mentions: each person the picker hands back comes to returnList.
class MVTPostListDelegate : public AllListDelegate {
public:
    // returnList: the chosen person.
    virtual void returnList(const Recipient& recipient) = 0;
    // A choice handed back as a list: each of its entries in turn.
    void returnList(const ListChoice& choice) final {
        for (const auto& entry : choice.entries) returnList(Recipient::fromJson(entry.raw));
    }
};

// The letters down the right edge; a touch on a letter reports its index.
class MVTIndexBar : public platform::View {
public:
    using Handler = std::function<void(int index)>;
    explicit MVTIndexBar(const platform::Rect& frame);
    std::string className() const override { return "MVTIndexBar"; }
    void setIndexes(const std::vector<std::string>& titles);
    const std::vector<std::string>& indexes() const { return titles_; }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // A touch on letter `index`.
    void selectIndex(int index);

private:
    std::vector<std::string> titles_;
    Handler handler_;
};

class MVTPostListViewController : public ViewViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTPostListViewController"; }

    // A section of the list: its letter and how many people it holds.
    struct Section {
        std::string title;
        int num = 0;
    };

    void init() {}
    void setDelegate(std::weak_ptr<MVTPostListDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MVTPostListDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    // getData: the cached list, or the service when there is none.
    void getData();
    // refreshPostlist: asks the service for the list.
    void refreshPostlist();
    // refreshTitleArray: the sections of the shown list.
    void refreshTitleArray();
    // seqencingmyArray: how many shown people have a key starting with `letter` (any case).
    int seqencingmyArray(const std::string& letter) const;
    // initmytableview: makes or reloads the table.
    void initmytableview();
    // tableViewIndexBar:didSelectSectionAtIndex: scrolls section `index` to the top.
    void tableViewIndexBarDidSelectSectionAtIndex(int index);
    void goback();

    // The person of a row; nullptr for a row the list does not hold.
    const Recipient* recipientAt(const platform::IndexPath& indexPath) const;

    int numberOfSectionsInTableView(platform::TableView& tableView) override;
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    std::string titleForHeaderInSection(platform::TableView& tableView, int section) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    const std::vector<Section>& titleArray() const { return titleArray_; }
    // The list shown: the store's.
    const std::vector<Recipient>& myArray() const { return ComposerStore::recipients(); }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    std::shared_ptr<MVTIndexBar> indexBar() const { return indexBar_; }
    std::shared_ptr<platform::Button> refreshButton() const { return refreshButton_; }

private:
    void endRefresh();
    // The store's answer to the refresh this screen asked for.
    void refreshEnded(ComposerStore::RecipientsFetch outcome);
    // Sections and table again from the store's list.
    void showList();
    // The index bar shows the letters of the sections.
    void showIndexes();
    void showEmptyAlert();

    std::shared_ptr<platform::Button> leftBtn_;
    std::shared_ptr<platform::Button> refreshButton_;
    std::vector<Section> titleArray_;
    std::shared_ptr<myTableView> mytableview_;
    std::shared_ptr<MVTIndexBar> indexBar_;
    std::weak_ptr<MVTPostListDelegate> delegate_;
    std::shared_ptr<platform::ProgressHUD> hud_;
    ServiceRequest refresh_;
    std::shared_ptr<void> listObserver_;
};
