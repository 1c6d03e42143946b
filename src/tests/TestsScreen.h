#pragma once

// What the test screens share: their reads through the homework store under the overlay,
// the network banner, the look of the paged lists' footer and the course group headers.

#include "core/Routes.h"
#include "homework/HomeworkScreen.h"
#include "homework/HomeworkStore.h"
#include "homework/HomeworkReads.h"
#include "shell/PagedListFooter.h"

#include "platform/ui/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class View;
}  // namespace platform

namespace quiz {

constexpr double kRequestTimeout = HomeworkReads::kTestReadTimeout;
// Course groups asked for a page of the test list and the search.
constexpr int kGroupsPerPage = HomeworkReads::kExamGroupsPerPage;

// showNetworkMessage: of the application delegate.
void showNetworkBanner(int kind);
// How a list draws its filter chips.
struct ChipStyle {
    platform::Color background;
    platform::Color title;
    double borderWidth = 0;
    platform::Color border;
};
// Fills `head` with one chip per text: 30 high at y 13 from x 5, each as wide as its text
// in 14-point type and 10 more, 5 apart, corners of 4; a tap on any runs `tapped`.
void showFilterChips(platform::View& head, const std::vector<std::string>& texts, const ChipStyle& style,
                     std::function<void()> tapped);

// The look of the footer of a paged list of course groups: a 40-point view whose button
// loads more. `framed`: the search's grey footer with a bordered button; otherwise the
// list's white one with a line at its top.
PagedListFooter::Style moreFooterStyle(bool framed);

// The text of a course group's header ("courseName") and the label height it needs in
// 16-point text at the screen's width less 20 (20 for one line).
double courseNameHeight(const std::string& name);

}  // namespace quiz

// Base of the test screens: the homework screens' overlay and bar buttons, and their reads.
class TestsScreen : public HomeworkScreen {
protected:
    // A read of the homework store for the test screens (HomeworkReads::readTestSheet, say),
    // started with who hears its record and who hears an answer for an earlier user.
    template <class Record>
    using StoreRead = std::function<ServiceRequest(HomeworkReads::TestTold<Record> told, std::function<void()> earlier)>;

    // Starts `read` under the screen's waiting overlay, which goes as the read ends. `told`
    // hears the record, or nothing (a failure on the way, an answer of another kind), only
    // while the screen lives, and not once another person has signed in. False when nothing
    // was sent (no network, a value that cannot be one segment of the address): no overlay
    // shows.
    template <class Record>
    bool readUnderOverlay(StoreRead<Record> read, HomeworkReads::TestTold<Record> told) {
        return underOverlay([&](const std::function<bool()>& ended) {
            return bool(read(
                [ended, told = std::move(told)](const std::optional<Record>& record) {
                    if (ended() && told) told(record);
                },
                [ended] { ended(); }));
        });
    }

    // The same for a page read of the homework store (HomeworkReads::loadExamPage, say),
    // started with who hears what came of the page (a reply after another sign-in told as
    // overtaken).
    bool readPageUnderOverlay(const std::function<bool(pages::Told told)>& read, pages::Told told) {
        return underOverlay([&](const std::function<bool()>& ended) {
            return read([ended, told = std::move(told)](const PageResult& page) {
                if (ended() && told) told(page);
            });
        });
    }

private:
    // Starts a read, handed what takes the overlay down (true while the screen lives), and
    // shows the overlay when it was sent.
    bool underOverlay(const std::function<bool(const std::function<bool()>& ended)>& start) {
        if (!start(overlayEnder())) return false;
        showWaitingOverlay(true);
        return true;
    }
    // Takes the overlay down; true while the screen lives.
    std::function<bool()> overlayEnder();
};
