#include "platform/ui/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::generalPasteboard() {
    static Pasteboard board;
    return board;
}

void Pasteboard::setDesktopClipboard(DesktopClipboard clipboard) {
    std::lock_guard guard(mutex_);
    desktop_ = std::move(clipboard);
}

std::optional<std::string> Pasteboard::current() const {
    std::function<std::optional<std::string>()> read;
    {
        std::lock_guard guard(mutex_);
        if (!desktop_.read) return has_ ? std::optional<std::string>(text_) : std::nullopt;
        read = desktop_.read;
    }
    // Asked outside the lock: the desktop may take a moment to answer.
    return read();
}

std::string Pasteboard::string() const { return current().value_or(""); }

bool Pasteboard::hasString() const { return current().has_value(); }

void Pasteboard::setString(const std::string& text) {
    std::function<void(const std::string&)> write;
    {
        std::lock_guard guard(mutex_);
        text_ = text;
        has_ = true;
        write = desktop_.write;
    }
    if (write) write(text);
}

void Pasteboard::clear() {
    std::function<void(const std::string&)> write;
    {
        std::lock_guard guard(mutex_);
        text_.clear();
        has_ = false;
        write = desktop_.write;
    }
    // The desktop's clipboard cannot be emptied by another program: it holds nothing new.
    if (write) write("");
}

}  // namespace platform
