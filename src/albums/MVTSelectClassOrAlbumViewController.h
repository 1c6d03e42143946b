/*
 * Declares a chooser screen and the interface through which it answers. The opener sets the type,
 * the current choice if there is one, and the delegate, then pushes the screen, whose load starts
 * as soon as its view does. The name and id given at the start are replaced by those of the tapped
 * row.
 */
#pragma once

#include "albums/AlbumStore.h"
#include "albums/AlbumReads.h"
#include "homework/HomeworkScreen.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class myTableView;

class MVTSelectClassOrAlbumViewDelegate {
public:
    virtual ~MVTSelectClassOrAlbumViewDelegate() = default;
    virtual void whichSelectdWith(const std::string& name, const std::string& id) = 0;
};

// A one-level list to pick from: the classes the teacher manages ("class") or the class
// albums the user may fill ("album", headed by "创建新相册"). The pick goes to the delegate
// and the chooser closes.
class MVTSelectClassOrAlbumViewController : public HomeworkScreen,
                                            public platform::TableViewDataSource,
                                            public platform::TableViewDelegate {
public:
    std::string className() const override { return "MVTSelectClassOrAlbumViewController"; }
    // Any value but "class" loads albums, and only "album" also gets the header for making a new
    // one.
    void setTypeStr(const std::string& type) { typeStr_ = type; }
    // The row with this id is ticked when the list appears.
    void setIdStr(const std::string& id) { idStr_ = id; }
    void setNameStr(const std::string& name) { nameStr_ = name; }
    void setDelegate(std::weak_ptr<MVTSelectClassOrAlbumViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void viewDidLoad() override;
    void getSelectData();
    void toDone();
    void createNewAlbum();

    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override { return 44; }
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

    const std::vector<AlbumReads::Choice>& listArr() const { return listArr_; }
    std::shared_ptr<myTableView> mytableview() const { return mytableview_; }
    const std::string& idStr() const { return idStr_; }

private:
    void initMyTableView();
    std::string typeStr_, idStr_, nameStr_;
    // Weak, so an open chooser does not keep the screen that opened it alive.
    std::weak_ptr<MVTSelectClassOrAlbumViewDelegate> delegate_;
    // Position in this list is the table row, so it must not change without a reload of the table.
    std::vector<AlbumReads::Choice> listArr_;
    // Null until a load has succeeded.
    std::shared_ptr<myTableView> mytableview_;
};
