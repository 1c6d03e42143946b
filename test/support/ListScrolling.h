#pragma once

// Moves a list the way a finger does, so that its cells leave the screen and come back
// reused: drags up to the end, down to the top, and a pull past the top.

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UiDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace testing_support {

// One slow stroke of `dy` points (negative: the content moves up) through the middle of
// the part of the list that shows, then the list is left to come to rest.
inline void strokeList(platform::UiDriver& driver, const std::shared_ptr<platform::ScrollView>& list, double dy) {
    const platform::Rect shown = driver.visibleRectOf(*list);
    const double x = shown.origin.x + shown.size.width / 2;
    const double from = dy < 0 ? shown.origin.y + shown.size.height - 10 : shown.origin.y + 10;
    driver.drag({x, from}, {x, from + dy}, 20, 0.05);
    for (int i = 0; i < 100 && (list->isDecelerating() || list->isDragging()); ++i) driver.advance(0.1);
    driver.settle();
}

namespace detail {

// Strokes the list one screenful at a time (never past the end) towards its end (sign -1)
// or its top (+1) until it rests there; answers whether it got there within the strokes
// left and the time limit.
inline bool strokeListTo(platform::UiDriver& driver, const std::shared_ptr<platform::ScrollView>& list, double sign,
                         int& strokes, int maxStrokes, std::chrono::steady_clock::time_point giveUp) {
    const double reach = std::max(40.0, driver.visibleRectOf(*list).size.height - 40);
    while (strokes < maxStrokes && std::chrono::steady_clock::now() < giveUp) {
        const double end = sign < 0 ? list->maximumContentOffset().y : list->minimumContentOffset().y;
        const double left = std::abs(list->contentOffset().y - end);
        if (left < 1) return true;
        const double before = list->contentOffset().y;
        // No further than the end: a stroke past the top would be a pull to refresh.
        strokeList(driver, list, sign * std::min(reach, std::max(left, 20.0)));
        if (std::abs(list->contentOffset().y - before) >= 0.5) {
            ++strokes;
            continue;
        }
        // Nothing moved: the screen is busy (a page on its way under its waiting sign).
        // The reply comes in real time, which the strokes' own clock does not wait for.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        driver.pump();
    }
    return false;
}

}  // namespace detail

// Drags the list up, one screenful a stroke (never past the end), until it rests at its
// end, then down until it rests at its top; the rows on the way are laid out (and their
// cells reused). Answers whether both ends were reached within the bound of strokes that
// move it (30 s at most).
inline bool scrollToEndAndBack(platform::UiDriver& driver, const std::shared_ptr<platform::ScrollView>& list,
                               int maxStrokes = 200) {
    int strokes = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const bool end = detail::strokeListTo(driver, list, -1, strokes, maxStrokes, giveUp);
    const bool top = detail::strokeListTo(driver, list, +1, strokes, maxStrokes, giveUp);
    return end && top;
}

// Drags the list up, one screenful a stroke, until it rests at its end (where a list that
// pages asks for its next page), and leaves it there. Answers whether the end was reached
// within the bound of strokes that move it (30 s at most).
inline bool scrollToEnd(platform::UiDriver& driver, const std::shared_ptr<platform::ScrollView>& list,
                        int maxStrokes = 200) {
    int strokes = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    return detail::strokeListTo(driver, list, -1, strokes, maxStrokes, giveUp);
}

// Pulls the list down from its top by `distance` points and lets go (pull to refresh).
inline void pullDown(platform::UiDriver& driver, const std::shared_ptr<platform::ScrollView>& list,
                     double distance = 300) {
    strokeList(driver, list, distance);
}

// A finger swipes the row at `path` to the left, as a person does to bring up its delete
// button, and the row comes to rest; answers the row's cell then.
inline std::shared_ptr<platform::TableViewCell> swipeRowLeft(platform::UiDriver& driver, platform::TableView& table,
                                                             const platform::IndexPath& path) {
    const platform::Rect row = table.rectForRowAtIndexPath(path);
    const platform::Point from = table.convertPointTo({row.maxX() - 20, row.midY()}, nullptr);
    driver.drag(from, {from.x - 120, from.y});
    driver.settle();
    return table.cellForRowAtIndexPath(path);
}

}  // namespace testing_support
