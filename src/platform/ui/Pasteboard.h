#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The general pasteboard: the text the app copied last. In a desktop window it is the
// desktop's clipboard itself (see setDesktopClipboard): every copy goes there and every
// read comes from there, so a copy in the app pastes elsewhere and the other way round.
// Without one (headless) it keeps the text in the process.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();
    std::string string() const;
    void setString(const std::string& text);
    bool hasString() const;
    // The text when there is any: one look at the desktop's clipboard, where string() and
    // hasString() together take two.
    std::optional<std::string> stringIfAny() const { return current(); }
    void clear();

    // The desktop's clipboard: `write` takes the clipboard with the text, `read` answers
    // the clipboard's text (none when nobody holds text). Both are called on the main
    // thread; empty functions go back to the in-process text.
    struct DesktopClipboard {
        std::function<void(const std::string&)> write;
        std::function<std::optional<std::string>()> read;
    };
    void setDesktopClipboard(DesktopClipboard clipboard);

private:
    Pasteboard() = default;
    std::optional<std::string> current() const;
    mutable std::mutex mutex_;
    std::string text_;
    bool has_ = false;
    DesktopClipboard desktop_;
};

}  // namespace platform
