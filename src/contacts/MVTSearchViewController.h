#pragma once

// The search overlay: a half-transparent veil over the list that searched, then, once
// results come, an opaque table of person rows ("来自: <section>") and conversation rows
// (class notices, groups, persons with badge and preview). In the member picker's kind
// ("selectManager") a tap posts "addNewManager" with the person's member entry; in every
// other kind it goes to the delegate. The rows are read once into records when they are
// handed over.

#include "contacts/MVTLinkManListViewController.h"

#include "core/ConversationRecord.h"
#include "shell/ViewViewController.h"

#include "platform/Values.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class myTableView;

class MVTSearchViewController : public ViewViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTSearchViewController"; }

    static constexpr const char* kAddNewManager = "addNewManager";
    static constexpr const char* kSelectManager = "selectManager";
    static constexpr double kRowHeight = 60;
    static constexpr double kVeilAlpha = 0.5;

    void viewDidLoad() override;
    // Shows dataArray: makes the table on first use (the veil becomes opaque), reloads.
    void updateTableView();

    // The rows shown: person rows (a contact found, with "whereFrom") and conversation rows.
    const std::vector<ConversationRow>& dataArray() const { return dataArray_; }
    void setDataArray(std::vector<ConversationRow> rows) { dataArray_ = std::move(rows); }
    const std::string& whereSearch() const { return whereSearch_; }
    void setWhereSearch(const std::string& kind) { whereSearch_ = kind; }
    // The picker's selection, kept as who they are.
    void setSelectedArray(const std::vector<Person>& selected);
    // Held weakly: the delegate is the screen that owns the overlay.
    void setMyDelegate(std::weak_ptr<SearchListDelegate> delegate) { myDelegate_ = std::move(delegate); }
    std::shared_ptr<myTableView> searchTableView() const { return searchTableView_; }

    // True when `row` (a person row) is in the selection: ids with "::" equal as texts,
    // others equal as numbers.
    bool isSelected(const ConversationRow& row) const;
    // The preview of a conversation row: its "msg", else "图片"/"语音" for a first picture
    // or voice attachment, else "".
    static std::string previewText(const ConversationRow& row);
    // The badge of a conversation row: "" for no unread, the count, "99" above 99.
    static std::string badgeText(const ConversationRow& row);

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

private:
    void drawPersonRow(platform::View& content, const ConversationRow& row);
    void drawConversationRow(platform::View& content, const ConversationRow& row);

    std::vector<ConversationRow> dataArray_;
    std::set<std::string> selected_;
    std::string whereSearch_;
    std::weak_ptr<SearchListDelegate> myDelegate_;
    std::shared_ptr<myTableView> searchTableView_;
};
