#pragma once

#include "platform/ui/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class TableView;
class View;
}  // namespace platform

// The footer's title (a Chinese text, looked up when shown) and whether it reacts.
struct PagedListFooterState {
    const char* title;
    bool enabled;
};

// The footer under a paged list: a button that asks for the next page and tells how the
// list stands ("点击加载更多", all loaded, nothing there), in some lists with a turning
// picture while a page is on its way. Each list keeps its own look, given as a style.
class PagedListFooter {
public:
    struct Style {
        double width = 0;
        double height = 44;
        // The button fills the footer less this margin on every side.
        double inset = 0;
        platform::Color background = platform::Color::clear();
        // The button's own background, when it has one.
        std::optional<platform::Color> buttonBackground = platform::Color::clear();
        platform::Color titleColor = platform::Color::darkGray();
        double fontSize = 16;
        // A half-point rule along the footer's top, inset 5 from either side.
        std::optional<platform::Color> rule;
        // A framed button: its corner radius and half-point border.
        std::optional<platform::Color> border;
        double cornerRadius = 0;
        // Whether a footer that does not react is one that ignores touches but looks the
        // same, rather than a disabled button.
        bool reactsByTouches = false;
    };

    // Makes the footer and hangs it under `table`; `action` runs on a tap. It has no title
    // and does not react until a page has come.
    void install(platform::TableView& table, const Style& style, std::function<void()> action);
    // The turning picture left of the title while a page loads: `still` at rest, `frames` turning.
    void addLoadingPicture(const std::string& still, const std::vector<std::string>& frames);
    bool exists() const { return static_cast<bool>(moreBtn); }

    // A page on its way: "    更多...", no reaction, the picture turning.
    void showLoading();
    // The title (looked up) and whether the button reacts; a turning picture stops and hides.
    void show(const std::string& chineseTitle, bool enabled);
    void show(PagedListFooterState state) { show(state.title, state.enabled); }
    bool reacts() const;

    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Button> moreBtn;
    std::shared_ptr<platform::ImageView> moreImageView;

private:
    bool reactsByTouches_ = false;
};
