/*
 * Passes a file the app cannot show on to other programs. askToOpenFileElsewhere puts the question
 * and leaves the answer to the caller's delegate. offerFileElsewhere takes the extension from the
 * path, turns it into a type identifier and tries the open-in menu, falling back to an alert.
 * Nothing is kept between calls.
 */
#include "shell/FileElsewhere.h"

#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/DocumentInteraction.h"

#include <filesystem>

using namespace platform;

namespace shell {

// The extension comes without its dot: "pdf" matches, while ".pdf" falls through to the empty
// text.
std::string fileTypeIdentifier(const std::string& extension) {
    if (extension == "pdf") return "com.adobe.pdf";
    if (extension == "gif") return "com.compuserve.gif";
    if (extension == "docx" || extension == "doc") return "com.microsoft.word.doc";
    if (extension == "xls") return "com.microsoft.excel.xls";
    if (extension == "ppt") return "com.microsoft.powerpoint.ppt";
    if (extension == "wav" || extension == "wave") return "com.microsoft.waveform-audio";
    if (extension == "mp3") return "public.mp3";
    if (extension == "mp4") return "public.mpeg-4";
    if (extension == "zip") return "com.pkware.zip-archive";
    if (extension == "png") return "public.png";
    return "";
}

std::shared_ptr<AlertView> askToOpenFileElsewhere(std::weak_ptr<AlertViewDelegate> delegate) {
    auto alert = AlertView::make(localized("提示"),
                                 MVTPublicMethod::currentDevicemodel() + localized("不能打开此类型文件,使用第三方软件打开此文件"),
                                 std::move(delegate), localized("确定"), {localized("取消")});
    alert->show();
    return alert;
}

std::shared_ptr<AlertView> offerFileElsewhere(const std::string& path) {
    // The folders are cut off first so that a dot in a folder name does not count: "/a.b/readme"
    // has no extension.
    const std::string name = std::filesystem::path(path).filename().string();
    // The last dot decides, so "notes.v2.pdf" gives "pdf"; a name without a dot, or ending in one,
    // gives the empty text.
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Null tells the caller that the menu came up and there is no alert to hold.
    if (DocumentInteraction::presentOpenInMenu(path, fileTypeIdentifier(extension))) return nullptr;
    // The empty delegate means no one is told of the tap; the single button only dismisses.
    auto alert = AlertView::make(localized("提示信息"),
                                 localized("您的本地暂时没有支持此文件类型的软件，请在安装支持此文件的软件后重试"), {},
                                 localized("知道了"));
    alert->show();
    return alert;
}

}  // namespace shell
