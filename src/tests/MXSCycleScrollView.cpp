/*
 * Imitates an endless wheel with a short scroll view that is moved back to its resting place after
 * each turn. The rows come from the data source, starting one page before curPage_, and the
 * resting offset of one row height hides that first row. When scrolling runs far enough either
 * way, curPage_ moves by one, the rows are fetched again and the offset returns to rest. The inner
 * scroll view has to exist before a data source is set, because setting one loads the rows at
 * once.
 */
#include "tests/MXSCycleScrollView.h"

#include "platform/ui/Label.h"

#include <cmath>

using namespace platform;

MXSCycleScrollView::MXSCycleScrollView(const Rect& frame) : View(frame) {}

std::shared_ptr<MXSCycleScrollView> MXSCycleScrollView::make(const Rect& frame) {
    auto wheel = std::make_shared<MXSCycleScrollView>(frame);
    wheel->initWithFrame(frame);
    return wheel;
}

// Kept out of the constructor because shared_from_this needs an owning shared_ptr, which make has
// by the time it calls this.
void MXSCycleScrollView::initWithFrame(const Rect& frame) {
    const double h = frame.height() / 5;
    scrollView_ = std::make_shared<ScrollView>(Rect(0, 0, frame.width(), frame.height()));
    scrollView_->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(
        std::static_pointer_cast<MXSCycleScrollView>(shared_from_this())));
    scrollView_->setContentSize({frame.width(), kRows * h});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setContentOffset({0, h});
    addSubview(scrollView_);
}

void MXSCycleScrollView::setDataource(std::weak_ptr<MXSCycleScrollViewDatasource> datasource) {
    datasource_ = std::move(datasource);
    reloadData();
}

void MXSCycleScrollView::reloadData() {
    auto source = datasource_.lock();
    if (!source) return;
    // Read before loadData, which wraps its page numbers by this count.
    totalPages_ = source->numberOfPages(*this);
    if (totalPages_ > 0) loadData();
}

int MXSCycleScrollView::validPageValue(int value) const {
    if (totalPages_ <= 0) return 0;
    // In C++ the remainder keeps the sign of the dividend, hence the correction: with 12 pages, -1
    // gives -1 and then 11, while 12 gives 0.
    int page = value % totalPages_;
    if (page < 0) page += totalPages_;
    return page;
}

void MXSCycleScrollView::loadData() {
    auto source = datasource_.lock();
    if (!source || totalPages_ <= 0) return;
    scrollView_->removeAllSubviews();
    curViews_.clear();
    for (int i = 0; i < kRows; ++i) {
        // Slot 0 is the page before curPage_ and slot 1 is curPage_ itself. With 12 pages and
        // curPage_ 0 the slots hold 11, 0, 1, 2, 3, 4, 5; slots 1 to 5 show at rest, with page 2
        // in the middle.
        auto row = source->pageAtIndex(validPageValue(curPage_ - 1 + i), *this);
        // A blank row stands in for a missing one, so later rows keep their slots.
        if (!row) row = std::make_shared<View>(Rect(0, 0, bounds().width(), rowHeight()));
        curViews_.push_back(row);
    }
    for (int i = 0; i < kRows; ++i) {
        auto& row = curViews_[static_cast<std::size_t>(i)];
        const Rect frame = row->frame();
        // The slot offset is added to the frame the row came with, so the data source should
        // return each row as a separate view with its y at 0.
        row->setFrame({frame.x(), frame.y() + frame.height() * i, frame.width(), frame.height()});
        scrollView_->addSubview(row);
    }
    scrollView_->setContentOffset({0, rowHeight()});
}

void MXSCycleScrollView::setAfterScrollShowView(ScrollView& scrollView, int firstRow) {
    const auto& rows = scrollView.subviews();
    struct Look {
        double size;
        Color colour;
    };
    const Look looks[] = {{14, Color::rgb255(186, 186, 186)},
                          {16, Color::rgb255(113, 113, 113)},
                          {18, Color::black()},
                          {16, Color::rgb255(113, 113, 113)},
                          {14, Color::rgb255(186, 186, 186)}};
    // The looks are symmetric around the third visible row, which is largest and black. Rows that
    // are not labels keep their own look, and the loop stops when the rows run out.
    for (int i = 0; i < 5; ++i) {
        const std::size_t at = static_cast<std::size_t>(firstRow + i);
        if (at >= rows.size()) break;
        if (auto label = std::dynamic_pointer_cast<Label>(rows[at])) {
            label->setFont(Font::systemFontOfSize(looks[i].size));
            label->setTextColor(looks[i].colour);
        }
    }
}

void MXSCycleScrollView::setViewContent(const std::shared_ptr<View>& view, int index) {
    if (!view) return;
    if (index == curPage_ && curViews_.size() > 1) curViews_[1] = view;
    for (std::size_t i = 0; i < curViews_.size(); ++i) {
        auto& row = curViews_[i];
        row->setUserInteractionEnabled(true);
        const Rect frame = row->frame();
        row->setFrame({frame.x(), frame.y() + frame.height() * static_cast<double>(i), frame.width(), frame.height()});
        scrollView_->addSubview(row);
    }
}

void MXSCycleScrollView::handleTap() {
    if (auto delegate = delegate_.lock()) delegate->didClickPage(*this, curPage_);
}

void MXSCycleScrollView::tellDelegate() {
    if (auto delegate = delegate_.lock()) delegate->scrollviewDidChangeNumber(*this);
}

void MXSCycleScrollView::scrollViewDidScroll(ScrollView& scrollView) {
    const double h = rowHeight();
    // Taken before any turn. loadData resets the offset, but the test further down still sees the
    // old value.
    const double y = scrollView.contentOffset().y;
    const long whole = static_cast<long>(y);
    if (totalPages_ > 0) {
        // With rows 40 high the wheel rests at 40; an offset of 81 turns it forward, and one below
        // 1 turns it back.
        if (whole > 2 * h) {
            curPage_ = validPageValue(curPage_ + 1);
            loadData();
        } else if (whole <= 0) {
            curPage_ = validPageValue(curPage_ - 1);
            loadData();
        }
    }
    // Skipped while the offset is within one row past rest (40 up to 80 for rows of 40). After a
    // turn the old offset lies outside that range, so the freshly loaded rows get their look here.
    if (h > 0 && static_cast<long>(y / h) != 1) setAfterScrollShowView(*scrollView_, 1);
    tellDelegate();
}

// Returns the wheel to its resting offset with animation, so it does not stop between two rows.
void MXSCycleScrollView::snapBack() {
    scrollView_->setContentOffset({0, rowHeight()}, true);
    setAfterScrollShowView(*scrollView_, 1);
    tellDelegate();
}

void MXSCycleScrollView::scrollViewWillBeginDragging(ScrollView&) { setAfterScrollShowView(*scrollView_, 1); }

void MXSCycleScrollView::scrollViewDidEndDragging(ScrollView&, bool) { snapBack(); }

void MXSCycleScrollView::scrollViewWillBeginDecelerating(ScrollView&) { setAfterScrollShowView(*scrollView_, 1); }

void MXSCycleScrollView::scrollViewDidEndDecelerating(ScrollView&) { snapBack(); }
