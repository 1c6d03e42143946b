#include "platform/Dates.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "support/AppTest.h"
#include "support/PixelCompare.h"

#include <functional>
#include <map>
#include <vector>

using namespace platform;

namespace {

class RendererTest : public testing_support::AppTest {
protected:
    // A 100 x 100 root at scale 1 so that points are pixels.
    std::shared_ptr<View> root = std::make_shared<View>(Rect{0, 0, 100, 100});

    ImageRef draw() { return Renderer::render(*root, {100, 100}, 1); }

    static bool near(const Color& c, double r, double g, double b) {
        return std::abs(c.r - r) < 0.05 && std::abs(c.g - g) < 0.05 && std::abs(c.b - b) < 0.05;
    }
};

TEST_F(RendererTest, BackgroundsDrawWhereTheViewIs) {
    auto red = std::make_shared<View>(Rect{10, 10, 30, 30});
    red->setBackgroundColor(Color::red());
    root->addSubview(red);
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(20, 20), 1, 0, 0));
    EXPECT_TRUE(near(image->colorAt(50, 50), 1, 1, 1));  // untouched: white
}

TEST_F(RendererTest, AReusedFramePicturesOnlyTheTreeAsItNowStands) {
    auto frame = makeImageContext({100, 100}, 1, true);
    auto red = std::make_shared<View>(Rect{10, 10, 30, 30});
    red->setBackgroundColor(Color::red());
    root->addSubview(red);
    Renderer::renderInto(*frame, *root);
    EXPECT_TRUE(near(frame->image()->colorAt(20, 20), 1, 0, 0));

    // Whatever the last frame left behind (moved views, a clip, a shifted origin, a save
    // never restored), the next frame starts from a clean picture.
    red->setFrame({60, 60, 30, 30});
    frame->save();
    frame->clipToRect({0, 0, 5, 5});
    frame->translate(40, 40);
    Renderer::renderInto(*frame, *root);
    auto image = frame->image();
    EXPECT_TRUE(near(image->colorAt(20, 20), 1, 1, 1));
    EXPECT_TRUE(near(image->colorAt(70, 70), 1, 0, 0));
    EXPECT_TRUE(near(image->colorAt(95, 95), 1, 1, 1));
}

TEST_F(RendererTest, HiddenAndTransparentViewsAreNotDrawnNorTheirChildren) {
    auto hidden = std::make_shared<View>(Rect{0, 0, 50, 50});
    hidden->setBackgroundColor(Color::red());
    hidden->setHidden(true);
    auto child = std::make_shared<View>(Rect{0, 0, 10, 10});
    child->setBackgroundColor(Color::blue());
    hidden->addSubview(child);
    auto clear = std::make_shared<View>(Rect{50, 50, 50, 50});
    clear->setBackgroundColor(Color::red());
    clear->setAlpha(0);
    root->addSubview(hidden);
    root->addSubview(clear);
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(5, 5), 1, 1, 1));
    EXPECT_TRUE(near(image->colorAt(70, 70), 1, 1, 1));
}

TEST_F(RendererTest, ClippedChildDoesNotLeakButUnclippedOneDoes) {
    auto parent = std::make_shared<View>(Rect{0, 0, 40, 40});
    auto child = std::make_shared<View>(Rect{20, 20, 60, 60});
    child->setBackgroundColor(Color::blue());
    parent->addSubview(child);
    root->addSubview(parent);

    EXPECT_TRUE(near(draw()->colorAt(60, 60), 0, 0, 1));
    parent->setClipsToBounds(true);
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(30, 30), 0, 0, 1));
    EXPECT_TRUE(near(image->colorAt(60, 60), 1, 1, 1));
}

TEST_F(RendererTest, AlphaBlendsAndBoundsOriginScrollsContent) {
    auto half = std::make_shared<View>(Rect{0, 0, 50, 50});
    half->setBackgroundColor(Color::black());
    half->setAlpha(0.5);
    root->addSubview(half);
    auto scroller = std::make_shared<View>(Rect{50, 50, 50, 50});
    auto content = std::make_shared<View>(Rect{0, 0, 50, 20});
    content->setBackgroundColor(Color::red());
    scroller->addSubview(content);
    scroller->setBounds({0, 10, 50, 50});  // scrolled down by 10: content now at y 40..50 on screen
    root->addSubview(scroller);
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(25, 25), 0.5, 0.5, 0.5));
    EXPECT_TRUE(near(image->colorAt(60, 52), 1, 0, 0));
    EXPECT_TRUE(near(image->colorAt(60, 65), 1, 1, 1));
}

// A fling stops content at any part of a point. It is drawn a whole number of pixels from
// where it started, so its edges stay sharp: no row of pixels half red and half white.
TEST_F(RendererTest, ContentScrolledByAPartOfAPixelIsDrawnOnWholePixels) {
    auto scroller = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto content = std::make_shared<View>(Rect{10, 0, 50, 50});
    content->setBackgroundColor(Color::red());
    scroller->addSubview(content);
    root->addSubview(scroller);
    for (double offset : {10.3, 10.2, 33.77}) {
        scroller->setBounds({0, offset, 100, 100});
        auto image = Renderer::render(*root, {100, 100}, 2);
        int red = 0;
        for (int y = 0; y < 200; ++y) {
            const Color c = image->colorAt(40, y);
            EXPECT_TRUE(near(c, 1, 0, 0) || near(c, 1, 1, 1)) << "offset " << offset << ", pixel row " << y;
            red += near(c, 1, 0, 0);
        }
        EXPECT_NEAR(red, (50 - offset) * 2, 0.5) << "offset " << offset;
    }
}

// A photo filling its view hides the view's background, which then need not be painted: on
// whole pixels the screen shows the photo alone either way. Off whole pixels the background
// still shows in the pixels the photo leaves half covered.
TEST_F(RendererTest, APhotoFillingItsViewShowsWhatItWouldWithoutItsBackground) {
    auto blue = makeImageContext({10, 10}, 1, true);
    blue->fillRect({0, 0, 10, 10}, Color::blue());
    const auto photo = Image::imageWithData(blue->image()->jpegData(0.9));
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->isOpaque());
    EXPECT_FALSE(Image::imageWithData(blue->image()->pngData())->isOpaque());

    auto view = std::make_shared<ImageView>(Rect{10, 10, 20, 20});
    view->setImage(photo);
    root->addSubview(view);
    const auto bare = draw();
    view->setBackgroundColor(Color::red());
    const auto backed = draw();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(bare->pixelAt(x, y), backed->pixelAt(x, y)) << x << ", " << y;

    view->setFrame({10.5, 10.5, 20, 20});
    const Color edge = draw()->colorAt(20, 10);
    EXPECT_GT(edge.r, 0.9);
    EXPECT_LT(edge.g, 0.7);  // half red over white
}

// The status bar's clock is kept between frames and follows the time and the zone.
TEST_F(RendererTest, TheStatusBarClockShowsTheMinuteOfTheLocalZone) {
    setLocalTimeZone("UTC");
    EXPECT_EQ(Renderer::statusBarClock(), "08:00");  // the manual clock's morning
    advance(59);
    EXPECT_EQ(Renderer::statusBarClock(), "08:00");
    advance(1);
    EXPECT_EQ(Renderer::statusBarClock(), "08:01");
    setLocalTimeZone("Asia/Shanghai");
    EXPECT_EQ(Renderer::statusBarClock(), "16:01");
    setLocalTimeZone("");
}

TEST_F(RendererTest, RotatedViewCoversItsTransformedBox) {
    auto bar = std::make_shared<View>(Rect{45, 10, 10, 80});  // tall thin bar at the centre
    bar->setBackgroundColor(Color::red());
    bar->setTransform(AffineTransform::rotation(M_PI / 2));  // now wide and flat
    root->addSubview(bar);
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(15, 50), 1, 0, 0));
    EXPECT_TRUE(near(image->colorAt(50, 15), 1, 1, 1));
}

TEST_F(RendererTest, BorderIsDrawnAboveSubviews) {
    auto box = std::make_shared<View>(Rect{10, 10, 40, 40});
    box->setBorderWidth(4);
    box->setBorderColor(Color::blue());
    auto fill = std::make_shared<View>(Rect{0, 0, 40, 40});
    fill->setBackgroundColor(Color::red());
    box->addSubview(fill);
    root->addSubview(box);
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(11, 30), 0, 0, 1));
    EXPECT_TRUE(near(image->colorAt(30, 30), 1, 0, 0));
}

TEST_F(RendererTest, ChineseLabelTextPutsInkOnTheScreen) {
    auto label = std::make_shared<Label>(Rect{0, 0, 100, 40});
    label->setText("没有网络");
    label->setTextColor(Color::black());
    root->addSubview(label);
    auto image = draw();
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (image->colorAt(x, y).r < 0.5) ++dark;
    EXPECT_GT(dark, 40);
}

TEST_F(RendererTest, AnAnimatingViewIsDrawnWhereItHasGotTo) {
    auto box = std::make_shared<View>(Rect{0, 0, 20, 20});
    box->setBackgroundColor(Color::red());
    root->addSubview(box);
    animate(1.0, [&] {
        box->setFrame({60, 0, 20, 20});
        box->setBackgroundColor(Color::blue());
    }, {}, 0, AnimationCurve::Linear);
    advance(0.5);  // half way: x 30..50, half red half blue
    auto image = draw();
    EXPECT_TRUE(near(image->colorAt(40, 10), 0.5, 0, 0.5));
    EXPECT_TRUE(near(image->colorAt(10, 10), 1, 1, 1));
    EXPECT_TRUE(near(image->colorAt(70, 10), 1, 1, 1));

    advance(0.5);
    image = draw();
    EXPECT_TRUE(near(image->colorAt(70, 10), 0, 0, 1));
    EXPECT_TRUE(near(image->colorAt(40, 10), 1, 1, 1));
}

TEST_F(RendererTest, AViewLeavingAClippingParentIsDrawnUntilItHasLeft) {
    root->setClipsToBounds(true);
    auto box = std::make_shared<View>(Rect{10, 10, 20, 20});
    box->setBackgroundColor(Color::red());
    root->addSubview(box);
    // Its model is outside the parent at once; what shows waits out the delay.
    animate(0.4, [&] { box->setFrame({150, 10, 20, 20}); }, {}, 1.0);
    advance(0.5);
    EXPECT_TRUE(near(draw()->colorAt(20, 20), 1, 0, 0));
    advance(1);
    EXPECT_TRUE(near(draw()->colorAt(20, 20), 1, 1, 1));
}

TEST_F(RendererTest, AFadingViewIsDrawnPartlySeeThrough) {
    auto box = std::make_shared<View>(Rect{0, 0, 50, 50});
    box->setBackgroundColor(Color::black());
    root->addSubview(box);
    animate(1.0, [&] { box->setAlpha(0); }, {}, 0, AnimationCurve::Linear);
    advance(0.5);
    EXPECT_TRUE(near(draw()->colorAt(25, 25), 0.5, 0.5, 0.5));
    advance(0.5);
    EXPECT_TRUE(near(draw()->colorAt(25, 25), 1, 1, 1));
}

// A tree whose root paints all of the picture: a grey root, and what a case puts on it.
struct CoveredCase {
    const char* name;
    double scale;
    std::function<void(View& root)> build;
};

std::shared_ptr<View> coloured(const Rect& frame, const Color& colour) {
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(colour);
    return view;
}

// Backgrounds that opaque subviews paint over are left out, and so is the clear under a root
// that paints all of the picture: a reused frame must still show exactly what a fresh one
// does, with nothing of the frame before it at an edge, a seam or a gap.
TEST_F(RendererTest, AReusedFrameShowsWhatAFreshOneDoesWhateverCoversTheBackgrounds) {
    const Color grey = Color::gray(), blue = Color::blue(), green = Color::rgba(0, 1, 0);
    const std::vector<CoveredCase> cases = {
        {"one subview over all", 1, [&](View& r) { r.addSubview(coloured({0, 0, 100, 100}, blue)); }},
        {"two rows meeting on a pixel row", 2,
         [&](View& r) {
             r.addSubview(coloured({0, 40.5, 100, 59.5}, green));
             r.addSubview(coloured({0, 0, 100, 40.5}, blue));
         }},
        {"two rows meeting inside a pixel", 1,
         [&](View& r) {
             r.addSubview(coloured({0, 0, 100, 40.25}, blue));
             r.addSubview(coloured({0, 40.25, 100, 59.75}, green));
         }},
        {"rows with a gap", 1,
         [&](View& r) {
             r.addSubview(coloured({0, 0, 100, 40}, blue));
             r.addSubview(coloured({0, 42, 100, 58}, green));
         }},
        {"rows short of the width", 1,
         [&](View& r) {
             r.addSubview(coloured({0, 0, 100, 50}, blue));
             r.addSubview(coloured({0, 50, 99.5, 50}, green));
         }},
        {"a see-through subview over all", 1,
         [&](View& r) {
             auto half = coloured({0, 0, 100, 100}, blue);
             half->setAlpha(0.5);
             r.addSubview(half);
         }},
        {"a round-cornered subview over all", 1,
         [&](View& r) {
             auto round = coloured({0, 0, 100, 100}, blue);
             round->setCornerRadius(12);
             r.addSubview(round);
         }},
        {"a turned subview over all", 1,
         [&](View& r) {
             auto turned = coloured({-30, -30, 160, 160}, blue);
             turned->setTransform(AffineTransform::rotation(0.3));
             r.addSubview(turned);
         }},
        {"a scrolled parent of stacked rows", 2,
         [&](View& r) {
             auto scroller = coloured({0, 0, 100, 100}, green);
             scroller->setBounds({0, 10.3, 100, 100});
             scroller->addSubview(coloured({0, 10.3, 100, 50}, blue));
             scroller->addSubview(coloured({0, 60.3, 100, 50}, Color::black()));
             r.addSubview(scroller);
         }},
        {"rows over the top part only", 2,
         [&](View& r) {
             r.addSubview(coloured({0, 0, 100, 30.5}, blue));
             r.addSubview(coloured({0, 30.5, 100, 29.5}, green));
         }},
        {"rows at the top and the bottom, bare between", 1,
         [&](View& r) {
             r.addSubview(coloured({0, 0, 100, 20}, blue));
             r.addSubview(coloured({0, 70, 100, 30}, green));
             r.addSubview(coloured({10, 30, 50, 20}, Color::black()));
         }},
        {"a clear container of rows, in a clear container", 2,
         [&](View& r) {
             auto outer = coloured({0, 0, 100, 100}, Color::clear());
             auto inner = coloured({0, 0, 100, 100}, Color::clear());
             inner->addSubview(coloured({0, 0, 100, 40.5}, blue));
             inner->addSubview(coloured({0, 40.5, 100, 59.5}, green));
             outer->addSubview(inner);
             r.addSubview(outer);
         }},
        {"a clear container whose rows meet inside a pixel", 1,
         [&](View& r) {
             auto box = coloured({0, 0, 100, 100}, Color::clear());
             box->addSubview(coloured({0, 0, 100, 40.25}, blue));
             box->addSubview(coloured({0, 40.25, 100, 59.75}, green));
             r.addSubview(box);
         }},
        {"a clear container from above the top, its rows meeting inside a pixel", 1,
         [&](View& r) {
             auto box = coloured({0, -0.5, 100, 100.5}, Color::clear());
             box->addSubview(coloured({0, 0, 100, 40}, blue));
             box->addSubview(coloured({0, 40, 100, 60.5}, green));
             r.addSubview(box);
         }},
        {"a clear container with a gap, placed inside a pixel", 1,
         [&](View& r) {
             auto box = coloured({0, 10.5, 100, 60}, Color::clear());
             box->addSubview(coloured({0, 0, 100, 20}, blue));
             box->addSubview(coloured({0, 25, 100, 35}, green));
             r.addSubview(box);
         }},
        {"a clear container, a see-through bar over its opaque rows", 2,
         [&](View& r) {
             auto box = coloured({0, 0, 100, 100}, Color::clear());
             auto bar = coloured({0, 0, 100, 30.5}, blue);
             bar->setAlpha(0.5);
             box->addSubview(coloured({0, 30.5, 100, 69.5}, green));
             box->addSubview(bar);
             r.addSubview(box);
         }},
        {"a faded clear container of rows", 1,
         [&](View& r) {
             auto box = coloured({0, 0, 100, 100}, Color::clear());
             box->setAlpha(0.6);
             box->addSubview(coloured({0, 0, 100, 100}, blue));
             r.addSubview(box);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root = coloured({0, 0, 100, 100}, grey);
        c.build(*root);
        // The frame before: red everywhere, and a state left behind.
        auto frame = makeImageContext({100, 100}, c.scale, true);
        frame->setFillColor(Color::red());
        frame->fillRect({0, 0, 100, 100});
        Renderer::renderInto(*frame, *root);
        auto reused = frame->image();
        auto fresh = Renderer::render(*root, {100, 100}, c.scale);
        ASSERT_EQ(reused->pixelWidth(), fresh->pixelWidth());
        int differing = 0;
        for (int y = 0; y < fresh->pixelHeight(); ++y)
            for (int x = 0; x < fresh->pixelWidth(); ++x) differing += reused->pixelAt(x, y) != fresh->pixelAt(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// ---- Rows kept as pictures

// A square that counts how often it is drawn.
class CountedSquare : public View {
public:
    using View::View;
    int drawn = 0;
    void draw(GraphicsContext& context, const Rect& rect) override {
        ++drawn;
        View::draw(context, rect);
    }
};

// Forty rows, each with a text, a red square that counts its drawings and, for the cases
// that ask, a see-through background, a square reaching out of the row below it, or a
// colour that changes in every frame.
struct KeptRows : TableViewDataSource, TableViewDelegate {
    double rowHeight = 44;
    bool clearRows = false;
    bool reachOut = false;
    std::map<const TableViewCell*, std::shared_ptr<CountedSquare>> squares;
    int numberOfRowsInSection(TableView&, int) override { return 40; }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return rowHeight; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
            auto square = std::make_shared<CountedSquare>(Rect{250, 10, 20, reachOut ? 60.0 : 20.0});
            square->setBackgroundColor(Color::red());
            cell->contentView()->addSubview(square);
            squares[cell.get()] = square;
            if (clearRows) cell->setBackgroundColor(Color::clear());
        }
        cell->textLabel()->setText("第 " + std::to_string(ip.row) + " 行 row");
        return cell;
    }
};

class KeptRowsTest : public testing_support::AppTest {
protected:
    std::shared_ptr<View> screen = std::make_shared<View>(Rect{0, 0, 320, 440});
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
    std::shared_ptr<KeptRows> rows = std::make_shared<KeptRows>();
    std::unique_ptr<ImageGraphicsContext> frame = makeImageContext({320, 440}, 2, true);

    void show() {
        table->setBackgroundColor(Color::rgba(0.9, 0.9, 0.92));
        screen->addSubview(table);
        table->setDataSource(rows);
        table->setDelegate(rows);
        table->reloadData();
    }
    std::vector<std::shared_ptr<TableViewCell>> shownCells() {
        std::vector<std::shared_ptr<TableViewCell>> cells;
        for (const auto& sub : table->subviews())
            if (auto cell = std::dynamic_pointer_cast<TableViewCell>(sub)) cells.push_back(cell);
        return cells;
    }
    // The screen drawn with every row drawn straight, nothing kept.
    ImageRef drawnStraight() {
        const auto cells = shownCells();
        for (const auto& cell : cells) cell->setRasterizes(false);
        auto image = Renderer::render(*screen, {320, 440}, 2);
        for (const auto& cell : cells) cell->setRasterizes(true);
        return image;
    }
    // Pixels of the last frame that differ from `expected` by more than rounding.
    int differingPixels(const ImageRef& expected) { return testing_support::differingPixels(*frame->image(), *expected, 2); }
};

// Kept or drawn straight, a row looks the same, whatever its place among the pixels, its
// background, a part of it reaching out of it, or a part that changes in every frame.
TEST_F(KeptRowsTest, AKeptRowShowsWhatTheRowDrawnStraightWould) {
    struct Case {
        const char* name;
        double rowHeight;
        bool clearRows, reachOut, restless, sliding;
    };
    const std::vector<Case> cases = {
        {"rows of whole points", 44, false, false, false, false},
        {"rows starting inside a pixel", 43.3, false, false, false, false},
        {"see-through rows", 43.3, true, false, false, false},
        {"a square reaching out of its row", 44, false, true, false, false},
        {"a square changing colour in every frame", 44, false, false, true, false},
        {"a list sliding in by parts of a pixel", 44, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen = std::make_shared<View>(Rect{0, 0, 320, 440});
        table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
        rows = std::make_shared<KeptRows>();
        rows->rowHeight = c.rowHeight;
        rows->clearRows = c.clearRows;
        rows->reachOut = c.reachOut;
        show();
        int turn = 0;
        for (double offset : {0.0, 0.0, 10.0, 10.0, 33.77, 120.5, 120.5, 90.0}) {
            SCOPED_TRACE(offset);
            table->setContentOffset({0, offset});
            if (c.sliding) table->setFrame({std::max(0.0, 90 - 12.3 * turn++), 0, 320, 440});
            if (c.restless)
                for (const auto& [cell, square] : rows->squares)
                    square->setBackgroundColor(++turn % 2 ? Color::red() : Color::blue());
            Renderer::renderInto(*frame, *screen);
            EXPECT_EQ(differingPixels(drawnStraight()), 0);
        }
    }
}

// A row that only moves with its list is drawn once; one that changes is drawn again and
// shows its change.
TEST_F(KeptRowsTest, ARowThatOnlyScrollsIsDrawnOnce) {
    rows->rowHeight = 43.3;
    show();
    // The rows shown together are kept over the first frames, a few a frame.
    for (int i = 0; i < 6; ++i) Renderer::renderInto(*frame, *screen);
    // How often the row showing each text was drawn (a row that left lends its cell to another).
    auto drawings = [&] {
        std::map<std::string, int> counts;
        for (const auto& cell : shownCells()) counts[cell->textLabel()->text()] = rows->squares.at(cell.get())->drawn;
        return counts;
    };
    for (double offset : {3.0, 7.5, 20.25, 20.75, 60.0}) {
        const auto before = drawings();
        table->setContentOffset({0, offset});
        Renderer::renderInto(*frame, *screen);
        for (const auto& [text, count] : drawings()) {
            if (before.count(text)) {
                EXPECT_EQ(count, before.at(text)) << text << ", offset " << offset;
            }
        }
    }

    auto cell = shownCells().front();
    const int drawnBefore = rows->squares.at(cell.get())->drawn;
    cell->textLabel()->setText("改过的 changed");
    Renderer::renderInto(*frame, *screen);
    EXPECT_EQ(rows->squares.at(cell.get())->drawn, drawnBefore + 1);
    EXPECT_EQ(differingPixels(drawnStraight()), 0);
    rows->squares.at(cell.get())->setHidden(true);
    Renderer::renderInto(*frame, *screen);
    EXPECT_EQ(differingPixels(drawnStraight()), 0);
}

}  // namespace
