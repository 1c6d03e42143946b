#include "files/MVTFileInfoCell.h"
#include "core/Routes.h"

#include "files/MVTDownLoadViewController.h"

#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "shell/TimeTexts.h"

#include "platform/Files.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <cstdio>

using namespace platform;

namespace {

bool fileRowOneOf(const std::string& value, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (value == item) return true;
    return false;
}

// A suffix or name from the service must stay one file name in the downloads folder.
bool fileRowSafeName(const std::string& text) {
    return text.find('/') == std::string::npos && text.find('\\') == std::string::npos && text != "." &&
           text != ".." && text.find('\0') == std::string::npos;
}


// The parts of a row's copy's name: the id, the last part of the file's name, the suffix.
struct CopyName {
    std::string stored;     // "<id>^<last part>", or the id alone; empty: no copy
    std::string last;       // the last part of the name
    std::string extension;  // "." and the suffix, or nothing
    bool nameHasFolder = false;
};

CopyName copyNameOf(const MVTFIleInfo& info) {
    CopyName copy;
    if (!info.hasFileName()) return copy;
    // Each file's copy is named by its id, a "^" and the last part of its name, so that two
    // files whose names end alike ("3/15作业", "4/15作业") never share one copy. A last part
    // that cannot be one file name leaves the id alone.
    const std::string id = textOf(info.resourceId);
    const std::string name = valueTextOf(info.raw, "resName");
    const auto slash = name.rfind('/');
    copy.nameHasFolder = slash != std::string::npos;
    copy.last = copy.nameHasFolder ? name.substr(slash + 1) : name;
    copy.stored = id + "^" + copy.last;
    if (!fileRowSafeName(copy.last) || !fileRowSafeName(copy.stored)) copy.stored = id;
    // An id that cannot be one file name names no copy: such a file is never downloaded.
    if (copy.stored.empty() || !fileRowSafeName(copy.stored)) copy.stored.clear();
    // A suffix that would reach into another folder is left off: the row's path stays one
    // file of the downloads folder (such a file is never downloaded).
    if (auto suffix = info.suffixText(); suffix && fileRowSafeName(*suffix)) copy.extension = "." + *suffix;
    return copy;
}

}  // namespace

std::optional<std::uintmax_t> fileListedSize(const MVTFIleInfo& info) {
    const auto bytes = MVTFIleInfo::wholeNumber(info.size);
    if (!bytes || *bytes <= 0) return std::nullopt;
    return static_cast<std::uintmax_t>(*bytes);
}

std::string fileEarlierName(const MVTFIleInfo& info) {
    const CopyName copy = copyNameOf(info);
    // Earlier versions named the copy of a file whose name holds a "/" by the name's last
    // part alone; any other copy's name is what it was.
    if (copy.stored.empty() || !copy.nameHasFolder || copy.stored == textOf(info.resourceId) ||
        copy.last.find('^') != std::string::npos)
        return {};
    return copy.last + copy.extension;
}

std::string fileLocalPath(const MVTFIleInfo& info, bool earlierCopyShared) {
    const CopyName copy = copyNameOf(info);
    if (copy.stored.empty()) return {};
    const std::string folder =
        MVTDownLoadViewController::downloadsFolder(MVTAccount::sharedInstance().userId().value_or(""));
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    const std::string path = folder + "/" + copy.stored + copy.extension;
    // A copy an earlier version kept under the last part alone is this file's only when it
    // has the size the list gives this file and no other listed file could own it;
    // otherwise this file is fetched under its own name.
    const std::string earlier = fileEarlierName(info);
    const auto listed = fileListedSize(info);
    if (!earlier.empty() && !earlierCopyShared && listed && !std::filesystem::exists(path, ec)) {
        const std::string earlierPath = folder + "/" + earlier;
        if (std::filesystem::is_regular_file(earlierPath, ec) && std::filesystem::file_size(earlierPath, ec) == *listed &&
            !ec)
            return earlierPath;
    }
    return path;
}

std::string MVTFileInfoCell::iconName(const std::optional<std::string>& suffix) {
    if (!suffix) return "171";
    const std::string& s = *suffix;
    if (fileRowOneOf(s, {"mp3", "m4a", "aac", "m4r", "aiff", "wav", "mp4", "m4v", "mov", "wv", "ogg", "mmf", "flac",
                         "wma", "wave", "swf", "flv", "wmv", "mpg", "vob", "rmvb", "avi", "amr", "mpv", "3gp"}))
        return "file_movie";
    if (fileRowOneOf(s, {"doc", "docx", "dotx", "dot", "dotm", "docm", "html"})) return "file_word";
    if (fileRowOneOf(s, {"txt", "rtf"})) return "file_txt";
    if (fileRowOneOf(s, {"xls", "xlsx", "xlsb", "xlsm"})) return "file_Excel";
    if (fileRowOneOf(s, {"ppt", "pptx", "pptm", "pps"})) return "file_ppt";
    if (fileRowOneOf(s, {"png", "jpg", "bmp", "gif", "tif", "pcx", "tga", "ico", "tiff", "jpeg"})) return "file_iamge";
    if (fileRowOneOf(s, {"zip", "rar"})) return "file_zip";
    if (s == "pdf") return "file_pdf";
    return "171";
}

std::string MVTFileInfoCell::sizeText(const MVTFIleInfo& file) {
    const long long bytes = MVTFIleInfo::wholeNumber(file.size).value_or(0);
    char text[64];
    if (bytes >= 1048576)
        std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(static_cast<float>(bytes / 1048576.0)));
    else if (bytes > 1024)
        std::snprintf(text, sizeof text, "%.1fKB", static_cast<double>(static_cast<float>(bytes / 1024.0)));
    else if (bytes >= 1)
        std::snprintf(text, sizeof text, "%lldB", bytes);
    else
        return localized("未知");
    return text;
}

std::string MVTFileInfoCell::shownName(const std::string& resName, const std::optional<std::string>& suffix) {
    const std::string name =
        MVTDownLoadViewController::shortenedName(visibleTextOf(Json(filesShownName(resName))), 11, 3, 6);
    return MVTFIleInfo::nameWithSuffix(name, suffix.value_or(""));
}

void MVTFileInfoCell::initCell() {
    const double width = Screen::mainScreen().bounds().width();
    auto content = contentView();
    icon_ = std::make_shared<ImageView>(Rect(10, 10, 50, 50));
    icon_->setImage(Image::imageNamed(iconName(fileInfo_.suffixText())));
    icon_->setAccessibilityHint(textOf(fileInfo_.resModuleID));
    content->addSubview(icon_);

    nameLabel_ = std::make_shared<Label>(Rect(70, 10, width - 140, 20));
    nameLabel_->setFont(Font::systemFontOfSize(14));
    nameLabel_->setTextColor(Color::white(0.333));
    nameLabel_->setBackgroundColor(Color::clear());
    nameLabel_->setText(shownName(fileInfo_.resName, fileInfo_.suffixText()));
    content->addSubview(nameLabel_);

    myFilesSize_ = sizeText(fileInfo_);
    sizeLabel_ = std::make_shared<Label>(Rect(70, 30, 80, 20));
    sizeLabel_->setFont(Font::systemFontOfSize(12));
    sizeLabel_->setTextColor(Color::white(0.467));
    sizeLabel_->setNumberOfLines(0);
    sizeLabel_->setTag(11);
    sizeLabel_->setText(myFilesSize_);
    content->addSubview(sizeLabel_);

    auto uploader = std::make_shared<Label>(Rect(130, 30, 130, 20));
    uploader->setFont(Font::systemFontOfSize(12));
    uploader->setTextColor(Color::white(0.333));
    uploader->setText(localized("来自") + ":" + visibleTextOf(fileInfo_.name));
    content->addSubview(uploader);

    auto time = std::make_shared<Label>(Rect(70, 50, 200, 20));
    time->setFont(Font::systemFontOfSize(12));
    time->setTextColor(Color::rgb255(159, 166, 152));
    time->setText(shell::getDateWith(fileInfo_.dateline));
    content->addSubview(time);

    const std::string path = fileLocalPath(fileInfo_, earlierCopyShared_);
    // An id that cannot be one path segment gives no address: its download fails at once.
    const auto segment = pathSegment(fileInfo_.resourceId);
    const std::string address = segment ? routes::resourceDownload.urlOfSegments({*segment}) : "";
    auto manager = MVTDownLoadViewController::shareDownLoadViewController();
    button_ = Button::buttonWithType(ButtonType::Custom);
    button_->titleLabel()->setFont(Font::systemFontOfSize(12));
    button_->setTitleColor(Color::white(0.333));
    button_->setTitleColor(Color::rgba(0.278, 0.533, 0.624), ControlStateHighlighted);
    button_->setBackgroundColor(Color::clear());
    button_->setBorderColor(Color::white(0.5));
    button_->setBorderWidth(1);
    button_->setCornerRadius(2);
    std::string title;
    if (manager->isHaveThisTask(address + "?token=")) {
        title = localized("下载中");
    } else if (!path.empty() && download::storedFileUsable(path, libraryFileExpect(fileListedSize(fileInfo_)))) {
        title = localized("查看");
        button_->setAccessibilityHint(path);
        auto delegate = delegate_;
        button_->addTarget(ControlEventTouchUpInside, [delegate](Control& control) {
            if (auto target = delegate.lock()) target->fileShow(static_cast<Button&>(control));
        });
    } else {
        title = localized("下载");
        button_->setAccessibilityHint(path);
        button_->setAccessibilityValue(textOf(fileInfo_.resourceId));
        std::weak_ptr<MVTFileInfoCell> weak = std::static_pointer_cast<MVTFileInfoCell>(shared_from_this());
        button_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto row = weak.lock()) row->fileDown(static_cast<Button&>(control));
        });
    }
    button_->setTitle(title);
    const double w = TextMeasure::sizeWithFont(title, Font::systemFontOfSize(12)).width;
    button_->setFrame({width - 20 - w, 23, w + 10, 30});
    content->addSubview(button_);
}

void MVTFileInfoCell::fileDown(Button& button) {
    // A size of none, no file name, an id or a suffix that cannot be part of one file name:
    // nothing can be fetched.
    const auto suffix = fileInfo_.suffixText();
    if (myFilesSize_ == localized("未知") || copyNameOf(fileInfo_).stored.empty() || (suffix && !fileRowSafeName(*suffix))) {
        AlertView::make(localized("提示"), localized("文件异常,无法下载"), {}, localized("知道了"))->show();
        return;
    }
    if (auto delegate = delegate_.lock()) delegate->fileDown(button);
}
