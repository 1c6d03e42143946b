#include "platform/Files.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "support/AppTest.h"
#include "support/PixelCompare.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using namespace platform;

namespace {

class ViewsImageTest : public testing_support::AppTest {
protected:
    // A folder of the home that named pictures are taken from until the test ends.
    std::filesystem::path resourceFolder(const char* name) {
        if (!before_) before_ = std::getenv("TIRRA_RESOURCES") ? std::getenv("TIRRA_RESOURCES") : "";
        auto folder = home_ / name;
        std::filesystem::create_directories(folder);
        setenv("TIRRA_RESOURCES", folder.c_str(), 1);
        return folder;
    }
    void TearDown() override {
        if (before_ && before_->empty()) unsetenv("TIRRA_RESOURCES");
        if (before_ && !before_->empty()) setenv("TIRRA_RESOURCES", before_->c_str(), 1);
        testing_support::AppTest::TearDown();
    }

private:
    std::optional<std::string> before_;
};

// A picture with some detail, so that JPEG quality makes a difference.
ImageRef gradientPicture(int w, int h) {
    auto ctx = makeImageContext({double(w), double(h)});
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            ctx->setFillColor(Color::rgba((x * 7 % 255) / 255.0, (y * 13 % 255) / 255.0, ((x ^ y) % 255) / 255.0));
            ctx->fillRect({double(x), double(y), 4, 4});
        }
    return ctx->image();
}

// How many pixels of two same-sized pictures differ by more than one in some channel.
int differingPixels(const ImageRef& a, const ImageRef& b) { return testing_support::differingPixels(*a, *b, 1); }

TEST_F(ViewsImageTest, PngRoundTripKeepsPixelsAndTransparency) {
    auto ctx = makeImageContext({4, 2});
    ctx->fillRect({0, 0, 2, 2}, Color::rgba(1, 0, 0, 1));
    ctx->fillRect({2, 0, 1, 2}, Color::rgba(0, 0, 1, 0.5));
    auto image = ctx->image();
    std::string png = image->pngData();
    ASSERT_FALSE(png.empty());
    EXPECT_TRUE(Image::isPicture(png));
    auto back = Image::imageWithData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), (Size{4, 2}));
    EXPECT_EQ(back->pixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(back->pixelAt(3, 1), 0x00000000u);
    uint32_t half = back->pixelAt(2, 0);
    EXPECT_NEAR(int(half >> 24), 128, 1);
    EXPECT_NEAR(int(half & 0xff), 255, 2);
}

TEST_F(ViewsImageTest, JpegQualityChangesTheSizeAndDecodes) {
    auto image = gradientPicture(64, 64);
    std::string low = image->jpegData(0.1), high = image->jpegData(0.9);
    ASSERT_FALSE(low.empty());
    EXPECT_LT(low.size(), high.size());
    auto back = Image::imageWithData(high);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 64);
    EXPECT_EQ(back->pixelAt(0, 0) >> 24, 0xFFu);  // JPEG is opaque
}

TEST_F(ViewsImageTest, GifDecodes) {
    // A 1 x 1 GIF whose only pixel is palette entry 0, red.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0,
                                 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b};
    std::string bytes(reinterpret_cast<const char*>(gif), sizeof gif);
    ASSERT_TRUE(Image::isPicture(bytes));
    auto image = Image::imageWithData(bytes);
    EXPECT_EQ(image->size(), (Size{1, 1}));
    EXPECT_EQ(image->pixelAt(0, 0), 0xFFFF0000u);
}

TEST_F(ViewsImageTest, AKeptFilePictureIsDecodedOnceAndNeverShownStale) {
    const auto file = home_ / "face.png";
    auto solid = [](const Color& colour) { return Image::imageWithColor(colour, {8, 8})->pngData(); };
    auto red = [](const ImageRef& image) { return image && image->pixelAt(4, 4) == 0xffff0000u; };
    auto blue = [](const ImageRef& image) { return image && image->pixelAt(4, 4) == 0xff0000ffu; };
    EXPECT_FALSE(Image::keptImageOfFile(file, 1 << 20));  // missing

    ASSERT_TRUE(writeFileAtomically(file, solid(Color::rgba(1, 0, 0, 1))));
    auto first = Image::keptImageOfFile(file, 1 << 20);
    EXPECT_TRUE(red(first));
    EXPECT_EQ(Image::keptImageOfFile(file, 1 << 20), first);  // kept, not decoded again
    EXPECT_EQ(Image::keptImageOfFileIfAny(file), first);       // and found without decoding

    // Replaced by a rename (a new file), then rewritten in place (the same file, another
    // size): each time the new picture.
    ASSERT_TRUE(writeFileAtomically(file, solid(Color::rgba(0, 0, 1, 1))));
    EXPECT_FALSE(Image::keptImageOfFileIfAny(file));  // the red one is not the file's any more
    EXPECT_TRUE(blue(Image::keptImageOfFile(file, 1 << 20)));
    {
        auto bigger = Image::imageWithColor(Color::rgba(1, 0, 0, 1), {16, 16})->pngData();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bigger;
    }
    auto rewritten = Image::keptImageOfFile(file, 1 << 20);
    EXPECT_TRUE(red(rewritten));
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->pixelWidth(), 16);

    // A picture decoded from bytes just written is kept as the file's, and goes with the file.
    const auto fetched = Image::imageWithColor(Color::rgba(0, 0, 1, 1), {8, 8});
    ASSERT_TRUE(writeFileAtomically(file, fetched->pngData()));
    Image::keepImageOfFile(file, fetched);
    EXPECT_EQ(Image::keptImageOfFileIfAny(file), fetched);
    EXPECT_EQ(Image::keptImageOfFile(file, 1 << 20), fetched);

    // Over the limit, emptied, not a picture or gone: nothing.
    EXPECT_FALSE(Image::keptImageOfFile(file, 10));
    ASSERT_TRUE(writeFileAtomically(file, ""));
    EXPECT_FALSE(Image::keptImageOfFile(file, 1 << 20));
    ASSERT_TRUE(writeFileAtomically(file, "not a picture"));
    EXPECT_FALSE(Image::keptImageOfFile(file, 1 << 20));
    std::filesystem::remove(file);
    EXPECT_FALSE(Image::keptImageOfFile(file, 1 << 20));
    EXPECT_FALSE(Image::keptImageOfFileIfAny(file));
}

// A picture shown at another size than its own is drawn from a scaled copy kept once it has
// been drawn at that size twice: the pixels are those of scaling it while drawing, the first
// time and from the copy, at each size it is shown at, smaller or larger, one after the
// other, and a turned drawing is not touched.
TEST_F(ViewsImageTest, APictureShownScaledLooksAsScaledWhileDrawingAtEverySize) {
    auto picture = gradientPicture(200, 100);
    // What drawing scaled gives, straight from the pixels.
    auto scaledWhileDrawing = [&](const Rect& rect, double turn) {
        auto ctx = makeImageContext({300, 200}, 1, true);
        cairo_surface_t* target = ctx->pixels();
        cairo_t* cr = cairo_create(target);
        cairo_rotate(cr, turn);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(cr);
        cairo_translate(cr, rect.x(), rect.y());
        cairo_scale(cr, rect.width() / 200, rect.height() / 100);
        cairo_set_source_surface(cr, picture->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_mark_dirty(target);
        return ctx->image();
    };
    auto drawn = [&](const Rect& rect, double turn) {
        auto ctx = makeImageContext({300, 200}, 1, true);
        ctx->rotate(turn);
        ctx->drawImage(*picture, rect, ContentMode::ScaleToFill);
        return ctx->image();
    };
    const std::vector<std::pair<Rect, double>> shown = {
        {{10, 10, 50, 25}, 0}, {{20, 30, 100, 50}, 0}, {{10, 10, 50, 25}, 0}, {{0, 0, 80, 40}, 0},
        {{20, 30, 100, 50}, 0}, {{5, 5, 250, 120}, 0},  {{40, 0, 50, 25}, 0.3}, {{5, 5, 250, 120}, 0},
    };
    for (const auto& [rect, turn] : shown) {
        SCOPED_TRACE(testing::Message() << rect.width() << "x" << rect.height() << " turned " << turn);
        const auto expected = scaledWhileDrawing(rect, turn);
        EXPECT_EQ(differingPixels(drawn(rect, turn), expected), 0);
        EXPECT_EQ(differingPixels(drawn(rect, turn), expected), 0);
    }
    // At its own size, between pixels, it is put on the nearest whole ones as it is.
    EXPECT_EQ(differingPixels(drawn({10.3, 20.4, 200, 100}, 0), scaledWhileDrawing({10, 20, 200, 100}, 0)), 0);
}

// Scaled copies are made for a size asked for twice in a row, kept within their shared
// budget, the least recently drawn dropped first, and dropped with their picture.
TEST_F(ViewsImageTest, ScaledCopiesAreKeptWithinTheirBudgetAndGoWithTheirPicture) {
    const std::size_t before = Image::scaledCopiesBytes();
    auto picture = gradientPicture(64, 64);
    EXPECT_EQ(picture->scaledSurface(64, 64), nullptr);  // its own size
    EXPECT_EQ(picture->scaledSurface(100, 100), nullptr);  // asked once
    cairo_surface_t* kept = picture->scaledSurface(100, 100);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(kept), 100);
    EXPECT_EQ(Image::scaledCopiesBytes(), before + 100 * 100 * 4);
    cairo_surface_t* again = picture->scaledSurface(100, 100);
    EXPECT_EQ(again, kept);
    cairo_surface_destroy(again);
    EXPECT_EQ(picture->scaledSurface(2000, 2000), nullptr);  // over the largest copy
    EXPECT_EQ(picture->scaledSurface(2000, 2000), nullptr);

    // Many pictures' copies: the total stays within the budget, and the first ones go.
    const int side = 512;  // a megabyte each
    std::vector<ImageRef> many;
    for (std::size_t i = 0; i < Image::kScaledCopiesBytes / (side * side * 4) + 4; ++i) {
        many.push_back(gradientPicture(32, 32));
        many.back()->scaledSurface(side, side);
        cairo_surface_destroy(many.back()->scaledSurface(side, side));
        EXPECT_LE(Image::scaledCopiesBytes(), Image::kScaledCopiesBytes);
    }
    cairo_surface_t* renewed = picture->scaledSurface(100, 100);  // made anew: its copy was dropped
    EXPECT_NE(renewed, kept);
    cairo_surface_destroy(renewed);
    cairo_surface_destroy(kept);
    many.clear();
    picture.reset();
    EXPECT_EQ(Image::scaledCopiesBytes(), 0u);  // whatever was kept before went to make room
}

// A picture of one colour (a swatch, a line) is filled rather than scaled: the pixels are
// those of scaling it while drawing, translucent or not, at fractional places, faded, turned
// and stretched.
TEST_F(ViewsImageTest, AOneColourPictureLooksAsScaledWhileDrawing) {
    struct Case {
        Color colour;
        Size size;
        Rect rect;
        double turn, alpha;
        bool stretchable;
    };
    const std::vector<Case> cases = {
        {Color::rgba(1, 0, 0, 1), {1, 1}, {10, 10, 88, 88}, 0, 1, false},
        {Color::rgba(0.2, 0.4, 0.6, 1), {2, 2}, {3.3, 7.6, 260.5, 0.5}, 0, 1, false},
        {Color::rgba(0, 0.5, 1, 0.4), {1, 1}, {10.25, 20.75, 40.5, 30}, 0, 1, false},
        {Color::rgba(0.9, 0.8, 0.1, 1), {4, 4}, {40, 10, 60, 60}, 0.3, 0.5, false},
        {Color::rgba(0.3, 0.3, 0.3, 0.7), {6, 6}, {12.5, 12.5, 100, 35}, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x"
                                        << c.rect.height() << " turned " << c.turn << " alpha " << c.alpha);
        auto swatch = Image::imageWithColor(c.colour, c.size);
        uint32_t pixel = 0;
        ASSERT_TRUE(swatch->isOneColour(pixel));
        auto picture = c.stretchable ? swatch->resizableImageWithCapInsets({2, 2, 2, 2}) : swatch;
        auto expected = makeImageContext({300, 200}, 1, true);
        cairo_t* cr = cairo_create(expected->pixels());
        cairo_rotate(cr, c.turn);
        cairo_rectangle(cr, c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height());
        cairo_clip(cr);
        cairo_translate(cr, c.rect.x(), c.rect.y());
        cairo_scale(cr, c.rect.width() / c.size.width, c.rect.height() / c.size.height);
        cairo_set_source_surface(cr, swatch->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cr, c.alpha);
        cairo_destroy(cr);
        cairo_surface_mark_dirty(expected->pixels());
        auto drawn = makeImageContext({300, 200}, 1, true);
        drawn->rotate(c.turn);
        drawn->drawImage(*picture, c.rect, ContentMode::ScaleToFill, c.alpha);
        EXPECT_EQ(differingPixels(drawn->image(), expected->image()), 0);
    }
    // A picture whose pixels differ is no swatch, however small.
    auto ctx = makeImageContext({2, 1}, 1);
    ctx->fillRect({0, 0, 1, 1}, Color::red());
    uint32_t pixel = 0;
    EXPECT_FALSE(ctx->image()->isOneColour(pixel));
}

// A stretchable picture (a chat bubble) drawn at a place and size that fall between pixels:
// its nine parts meet without a seam at every scale (parts clipped at fractions of a pixel
// each covered the shared pixel in part, and the background showed through as a light line).
TEST_F(ViewsImageTest, AStretchablePictureShowsNoSeamAtAnyScale) {
    auto source = makeImageContext({30, 30}, 2, false);
    source->fillRect({0, 0, 30, 30}, Color::blue());
    source->fillRect({0, 0, 2, 2}, Color::red());
    auto bubble = source->image()->resizableImageWithCapInsets({10, 12, 10, 8});
    const Rect rect{3.3, 7.7, 101.3, 57.1};
    for (double scale : {1.0, 1.5, 2.0, 3.0, 1.25}) {
        SCOPED_TRACE(scale);
        auto drawn = makeImageContext({200, 120}, scale, true);
        drawn->fillRect({0, 0, 200, 120}, Color::whiteColor());
        drawn->drawImage(*bubble, rect, ContentMode::ScaleToFill);
        auto picture = drawn->image();
        int seams = 0;
        for (int y = int(std::ceil(rect.minY() * scale)) + 1; y < int(rect.maxY() * scale) - 1; ++y)
            for (int x = int(std::ceil(rect.minX() * scale)) + 1; x < int(rect.maxX() * scale) - 1; ++x) {
                if (x < (rect.minX() + 4) * scale && y < (rect.minY() + 4) * scale) continue;  // the red corner
                const Color c = picture->colorAt(x, y);
                if (!(c.b > 0.98 && c.r < 0.02 && c.g < 0.02)) ++seams;
            }
        EXPECT_EQ(seams, 0);
    }
}

TEST_F(ViewsImageTest, NotAPictureIsRejected) {
    EXPECT_FALSE(Image::isPicture(""));
    EXPECT_FALSE(Image::isPicture("{\"error\":\"not found\"}"));
    EXPECT_EQ(Image::imageWithData("<html>404</html>"), nullptr);
    EXPECT_EQ(Image::imageWithContentsOfFile(home_ / "missing.png"), nullptr);
    // Formats the app never shows are not handed to a decoder at all (a portable pixmap).
    EXPECT_FALSE(Image::isPicture("P3\n1 1\n255\n255 0 0\n"));
    // A download cut before its first row is not a picture.
    std::string png = Image::imageWithColor(Color::red(), {8, 8})->pngData();
    EXPECT_FALSE(Image::isPicture(png.substr(0, png.size() / 2)));
}

TEST_F(ViewsImageTest, TintKeepsTheShapeAndReplacesTheColour) {
    auto ctx = makeImageContext({4, 4});
    ctx->fillRect({0, 0, 2, 4}, Color::rgba(1, 0, 0, 1));
    auto tinted = ctx->image()->tintedWithColor(Color::rgba(0, 1, 0, 1));
    EXPECT_EQ(tinted->pixelAt(0, 0), 0xFF00FF00u);
    EXPECT_EQ(tinted->pixelAt(3, 3) >> 24, 0u);
}

TEST_F(ViewsImageTest, RedrawToSizeAndScale) {
    auto image = Image::imageWithColor(Color::rgba(0, 0, 1, 1), {10, 20});
    auto smaller = image->redrawnToSize({5, 5});
    EXPECT_EQ(smaller->size(), (Size{5, 5}));
    EXPECT_EQ(smaller->pixelAt(2, 2), 0xFF0000FFu);
    auto retina = image->redrawnToSize({5, 5}, 2);
    EXPECT_EQ(retina->size(), (Size{5, 5}));
    EXPECT_EQ(retina->pixelWidth(), 10);
}

TEST_F(ViewsImageTest, NamedResourcesPreferTheDoubleScaleVariant) {
    auto folder = resourceFolder("res");
    writeFileAtomically(folder / "arrow.png", Image::imageWithColor(Color::red(), {10, 10})->pngData());
    writeFileAtomically(folder / "arrow@2x.png", Image::imageWithColor(Color::red(), {20, 20})->pngData());
    writeFileAtomically(folder / "dot.png", Image::imageWithColor(Color::red(), {3, 3})->pngData());
    for (const char* name : {"arrow", "arrow.png"}) {
        auto image = Image::imageNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->size(), (Size{10, 10})) << name;
        EXPECT_EQ(image->scale(), 2) << name;
    }
    auto dot = Image::imageNamed("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->scale(), 1);
    EXPECT_FALSE(dot->isPlaceholder());
    // A missing picture still shows: a placeholder carrying its name.
    auto missing = Image::imageNamed("nothing");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(missing->missingName(), "nothing");
    EXPECT_GT(missing->size().width, 0);
    EXPECT_EQ(Image::imageNamed(""), nullptr);
}

// A small named picture stays decoded when nothing shows it (cells made and dropped ask for
// their icons again and again); a large one goes with the last view showing it.
TEST_F(ViewsImageTest, SmallNamedPicturesAreKeptAndLargeOnesGoWhenUnused) {
    auto folder = resourceFolder("kept");
    writeFileAtomically(folder / "kept-icon.png", Image::imageWithColor(Color::red(), {40, 40})->pngData());
    writeFileAtomically(folder / "kept-backdrop.png", Image::imageWithColor(Color::red(), {200, 200})->pngData());
    for (auto [name, kept] : {std::pair{"kept-icon", true}, std::pair{"kept-backdrop", false}}) {
        SCOPED_TRACE(name);
        auto image = Image::imageNamed(name);
        ASSERT_TRUE(image && !image->isPlaceholder());
        std::weak_ptr<Image> first = image;
        image.reset();
        EXPECT_EQ(!first.expired(), kept);
        EXPECT_EQ(Image::imageNamed(name) == first.lock(), kept);
    }
}

TEST_F(ViewsImageTest, StretchableImageKeepsItsCapsWhenDrawnLarger) {
    // 5 px wide: red cap 2, green middle 1, blue cap 2.
    auto src = makeImageContext({5, 1});
    src->fillRect({0, 0, 2, 1}, Color::rgba(1, 0, 0, 1));
    src->fillRect({2, 0, 1, 1}, Color::rgba(0, 1, 0, 1));
    src->fillRect({3, 0, 2, 1}, Color::rgba(0, 0, 1, 1));
    auto stretchable = src->image()->stretchableImageWithLeftCapWidth(2, 0);
    EXPECT_EQ(stretchable->leftCapWidth(), 2);
    EXPECT_EQ(stretchable->capInsets().right, 2);
    auto dst = makeImageContext({20, 1});
    dst->drawImage(*stretchable, {0, 0, 20, 1});
    auto out = dst->image();
    EXPECT_EQ(out->pixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(out->pixelAt(10, 0), 0xFF00FF00u);
    EXPECT_EQ(out->pixelAt(19, 0), 0xFF0000FFu);
}

TEST_F(ViewsImageTest, ContentModePlacesThePicture) {
    Rect bounds(0, 0, 100, 50);
    EXPECT_EQ(GraphicsContext::rectForContentMode({20, 20}, bounds, ContentMode::ScaleAspectFit), Rect(25, 0, 50, 50));
    EXPECT_EQ(GraphicsContext::rectForContentMode({20, 20}, bounds, ContentMode::ScaleAspectFill), Rect(0, -25, 100, 100));
    EXPECT_EQ(GraphicsContext::rectForContentMode({20, 20}, bounds, ContentMode::Center), Rect(40, 15, 20, 20));
}

TEST_F(ViewsImageTest, ImageViewAnimatesItsFramesOnTheClock) {
    std::vector<ImageRef> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(Image::imageWithColor(Color::white(i / 4.0)));
    auto view = std::make_shared<ImageView>(frames[0]);
    view->setAnimationImages(frames);
    view->setAnimationDuration(0.8);
    view->setAnimationRepeatCount(1);
    view->startAnimating();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), frames[0]);
    advance(0.2);
    EXPECT_EQ(view->displayedImage(), frames[1]);
    advance(0.4);
    EXPECT_EQ(view->displayedImage(), frames[3]);
    advance(0.2);  // one pass done
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), frames[0]);  // back to the still picture
}

}  // namespace
