#pragma once

// One shared file of a class or group library as the service lists it, and its row: type
// icon, shortened name, size, uploader, time, and one button that reads "下载", "下载中" or
// "查看" by what the transfer manager and the downloads folder say at each build.

#include "core/FileRecord.h"

#include "platform/Values.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

// The path of a library row's downloaded copy in the user's downloads folder (created when
// missing): "<id>^<last part of the name>.<suffix>"; empty for a row without a file name or
// with an id that cannot be part of one, which is never downloaded. A copy an earlier
// version named by the last part alone is the row's when it has the row's listed size,
// unless `earlierCopyShared` (another listed file has that earlier name and size).
std::string fileLocalPath(const MVTFIleInfo& info, bool earlierCopyShared = false);
// The name earlier versions gave the row's copy when it differs from today's (a name holding
// a "/" was stored under its last part alone); empty otherwise.
std::string fileEarlierName(const MVTFIleInfo& info);
// The file's size in bytes as the list gave it; nothing when the list gave no usable size.
std::optional<std::uintmax_t> fileListedSize(const MVTFIleInfo& info);

class fileDownLoadDelegate {
public:
    virtual ~fileDownLoadDelegate() = default;
    virtual void fileDown(platform::Button& button) = 0;
    virtual void fileShow(platform::Button& button) = 0;
};

class MVTFileInfoCell : public platform::TableViewCell {
public:
    std::string className() const override { return "MVTFileInfoCell"; }
    static constexpr double kRowHeight = 70;

    void setFileInfo(MVTFIleInfo info) { fileInfo_ = std::move(info); }
    const MVTFIleInfo& fileInfo() const { return fileInfo_; }
    void setDelegate(std::weak_ptr<fileDownLoadDelegate> delegate) { delegate_ = std::move(delegate); }
    // Another listed file has the same earlier copy name and size (fileLocalPath): a copy
    // under that name cannot be told to be this row's.
    void setEarlierCopyShared(bool shared) { earlierCopyShared_ = shared; }
    const std::string& myFilesSize() const { return myFilesSize_; }

    void initCell();
    void fileDown(platform::Button& button);

    static std::string iconName(const std::optional<std::string>& suffix);
    // The listed size as the row shows it: "未知" for a size that is no whole number of
    // bytes above 0.
    static std::string sizeText(const MVTFIleInfo& file);
    static std::string shownName(const std::string& resName, const std::optional<std::string>& suffix);

    std::shared_ptr<platform::Button> button() const { return button_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> sizeLabel() const { return sizeLabel_; }
    std::shared_ptr<platform::ImageView> icon() const { return icon_; }

private:
    MVTFIleInfo fileInfo_;
    std::weak_ptr<fileDownLoadDelegate> delegate_;
    bool earlierCopyShared_ = false;
    std::string myFilesSize_;
    std::shared_ptr<platform::Button> button_;
    std::shared_ptr<platform::Label> nameLabel_, sizeLabel_;
    std::shared_ptr<platform::ImageView> icon_;
};
