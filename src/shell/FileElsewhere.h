#pragma once

// What the file screens (the file viewer, the web page screen for a downloaded attachment)
// say of a file they cannot show, and how they hand it to other programs: one question and
// one open-in menu, whatever screen met the file.

#include <memory>
#include <string>

namespace platform {
class AlertView;
class AlertViewDelegate;
}  // namespace platform

namespace shell {

// The type identifier by which a file of this extension (compared as written) is offered to
// other programs; the empty text for an extension the handset knows no type for.
std::string fileTypeIdentifier(const std::string& extension);

// The question for a file the app cannot show, shown: "提示", the handset's model name and
// "不能打开此类型文件,使用第三方软件打开此文件", with "确定" (button 0: offer it elsewhere) and
// "取消" (button 1).
std::shared_ptr<platform::AlertView> askToOpenFileElsewhere(std::weak_ptr<platform::AlertViewDelegate> delegate);

// Offers the file at `path` to other programs (the open-in menu). When none offers to open
// it, the alert that says so is shown and answered; nothing otherwise.
std::shared_ptr<platform::AlertView> offerFileElsewhere(const std::string& path);

}  // namespace shell
