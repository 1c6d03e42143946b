#include "platform/Values.h"
#include "platform/ui/FontFiles.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextPictures.h"
#include "support/AppTest.h"
#include "support/PixelCompare.h"
#include "support/ThreadTime.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace platform;

namespace {

class ViewsTextTest : public testing_support::AppTest {};

TEST_F(ViewsTextTest, LabelSizeThatFitsGrowsWithMoreLines) {
    auto label = std::make_shared<Label>(Rect(0, 0, 100, 20));
    label->setFont(Font::systemFontOfSize(14));
    label->setText("a rather long sentence that cannot fit on one line of a hundred points");
    Size one = label->sizeThatFits({100, 1000});
    label->setNumberOfLines(0);
    Size all = label->sizeThatFits({100, 1000});
    label->setNumberOfLines(2);
    Size two = label->sizeThatFits({100, 1000});
    EXPECT_LE(one.width, 100);
    EXPECT_GT(two.height, one.height);
    EXPECT_GT(all.height, two.height);
    EXPECT_LE(all.width, 100);
}

TEST_F(ViewsTextTest, ChineseTextMeasuresWithTheCjkFont) {
    Font font = Font::systemFontOfSize(16);
    Size s = TextMeasure::sizeWithFont("暂无数据", font);
    EXPECT_GT(s.width, 40);   // four full-width characters of about 16 points
    EXPECT_LT(s.width, 80);
    EXPECT_GE(s.height, 16);
    // Wrapping Chinese without spaces breaks between characters.
    EXPECT_GT(TextMeasure::lineCount("图片保存成功图片保存成功图片保存成功", font, 60), 2);
}

TEST_F(ViewsTextTest, MeasuringRespectsWidthHeightAndEmptyText) {
    Font font = Font::fontWithName("Helvetica", 14);
    EXPECT_EQ(TextMeasure::size("", font), (Size{0, 0}));
    Size line = TextMeasure::sizeWithFont("Hello", font);
    EXPECT_GT(line.width, 20);
    Size wrapped = TextMeasure::sizeWithFont("Hello Hello Hello Hello", font, {60, 1000});
    EXPECT_LE(wrapped.width, 60);
    EXPECT_GE(wrapped.height, 3 * line.height);
    // A float's maximum means no limit, as callers write it.
    EXPECT_EQ(TextMeasure::sizeWithFont("Hello Hello Hello Hello", font, {60, 3.4e38}), wrapped);
    EXPECT_EQ(TextMeasure::sizeWithFont("Hello", font, {3.4e38, 3.4e38}, LineBreakMode::TruncateTail), line);
    // One clipped line runs to the edge instead of breaking before the last word.
    Size clipped = TextMeasure::size("Hello Hello Hello Hello", font, 60, LineBreakMode::Clip, 1);
    EXPECT_EQ(clipped, (Size{60, line.height}));
    Size cut = TextMeasure::sizeWithFont("Hello Hello Hello Hello", font, {60, line.height * 2});
    EXPECT_LE(cut.height, line.height * 2);
    EXPECT_GE(cut.height, line.height * 2 - 1);
}

TEST_F(ViewsTextTest, BoldAndLargerFontsMeasureWider) {
    std::string text = "Notices and homework";
    double regular = TextMeasure::sizeWithFont(text, Font::fontWithName("Helvetica", 18)).width;
    double bold = TextMeasure::sizeWithFont(text, Font::fontWithName("Helvetica-Bold", 18)).width;
    double small = TextMeasure::sizeWithFont(text, Font::systemFontOfSize(12)).width;
    EXPECT_GT(bold, regular);
    EXPECT_LT(small, regular);
    EXPECT_TRUE(Font::boldSystemFontOfSize(13).isBold());
    EXPECT_EQ(Font::fontWithName("Helvetica-Bold", 18).familyName(), "Liberation Sans");
    EXPECT_GT(Font::systemFontOfSize(17).lineHeight(), 17);
}

TEST_F(ViewsTextTest, LabelDrawsItsTextInItsColour) {
    auto label = std::make_shared<Label>(Rect(0, 0, 60, 30));
    label->setText("■■■");
    label->setFont(Font::systemFontOfSize(24));
    label->setTextColor(Color::rgba(1, 0, 0, 1));
    label->setTextAlignment(TextAlignment::Center);
    auto ctx = makeImageContext({60, 30});
    label->draw(*ctx, label->bounds());
    auto image = ctx->image();
    int red = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (image->pixelAt(x, y) == 0xFFFF0000u) ++red;
    EXPECT_GT(red, 50);
}

// Kept texts are mostly the glyphs' coverage, painted in the text's colour; a face from a
// font of coloured glyphs keeps its own colours, the first time and from the kept picture.
TEST_F(ViewsTextTest, AnEmojiKeepsItsOwnColoursWhenItsTextIsKept) {
    for (int time = 0; time < 2; ++time) {
        auto ctx = makeImageContext({80, 60}, 2, true);
        ctx->drawText("a😀", {4, 4, 0, 0}, Font::systemFontOfSize(32), Color::black(), TextAlignment::Left,
                      LineBreakMode::Clip, 1);
        const auto image = ctx->image();
        int yellow = 0, black = 0;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                const uint32_t p = image->pixelAt(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                yellow += r > 200 && g > 150 && b < 120;
                black += r < 40 && g < 40 && b < 40;
            }
        EXPECT_GT(yellow, 200) << "drawing " << time + 1;
        EXPECT_GT(black, 50) << "drawing " << time + 1;  // the letter, in the text's colour
    }
}

// What of the CJK font files is resident in this process, in kB.
long residentCjkFontKb() {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool font = false;
    long kb = 0;
    while (std::getline(smaps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16)
            font = line.find("NotoSansCJK") != std::string::npos;
        else if (font && line.rfind("Rss:", 0) == 0)
            kb += std::stol(line.substr(4));
    }
    return kb;
}

// A page of Chinese draws hundreds of glyphs from all over a 20 MB font. Read as they are
// asked for, they leave little of the font files in the program; mapped, each glyph drew in
// the 64 KB the kernel maps around it, some 9 MB a font for the app's screens.
TEST_F(ViewsTextTest, DrawingManyChineseGlyphsKeepsLittleOfTheFontFiles) {
    std::string page;
    for (char32_t c = 0x4E00; c < 0x9FA0; c += 23) {  // some 900 characters spread over the block
        page += char(0xE0 | (c >> 12));
        page += char(0x80 | ((c >> 6) & 0x3F));
        page += char(0x80 | (c & 0x3F));
    }
    const long before = residentCjkFontKb();
    for (const Font& font : {Font::systemFontOfSize(15), Font::boldSystemFontOfSize(15)}) {
        auto ctx = makeImageContext({320, 1400}, 2, true);
        ctx->drawText(page, {0, 0, 320, 1400}, font, Color::black(), TextAlignment::Left, LineBreakMode::WordWrap, 0);
        const auto image = ctx->image();
        int inked = 0;
        for (int y = 0; y < image->pixelHeight(); y += 2)
            for (int x = 0; x < image->pixelWidth(); x += 2) inked += (image->pixelAt(x, y) & 0xFF) < 128;
        EXPECT_GT(inked, 20000) << "the glyphs show";
    }
    EXPECT_GT(platform::fontfiles::facesReadOnDemand(), 0);
    EXPECT_LT(residentCjkFontKb() - before, 4096);
}

// Drawn texts are laid out once and kept: each of these, drawn after all the others, shows
// what a layout of its own would show, so that no two differ only in what the cache misses.
TEST_F(ViewsTextTest, AKeptLayoutIsTheOneOfItsOwnTextFontAndFrame) {
    struct Drawn {
        std::string text;
        Font font;
        double width, height;
        LineBreakMode mode;
        int lines;
        TextAlignment alignment;
    };
    const std::string sentence = "a sentence long enough to wrap 一句足够长的话";
    const std::vector<Drawn> all = {
        {sentence, Font::systemFontOfSize(14), 200, 0, LineBreakMode::WordWrap, 0, TextAlignment::Left},
        {sentence, Font::systemFontOfSize(14), 60, 0, LineBreakMode::WordWrap, 0, TextAlignment::Left},
        {sentence, Font::systemFontOfSize(14), 60, 0, LineBreakMode::WordWrap, 2, TextAlignment::Left},
        {sentence, Font::systemFontOfSize(14), 60, 0, LineBreakMode::TruncateTail, 1, TextAlignment::Left},
        {sentence, Font::systemFontOfSize(14), 60, 30, LineBreakMode::WordWrap, 0, TextAlignment::Left},
        {sentence, Font::systemFontOfSize(14), 60, 0, LineBreakMode::CharWrap, 0, TextAlignment::Left},
        {sentence, Font::systemFontOfSize(20), 60, 0, LineBreakMode::WordWrap, 0, TextAlignment::Left},
        {sentence, Font::boldSystemFontOfSize(14), 200, 0, LineBreakMode::WordWrap, 0, TextAlignment::Left},
        {sentence, Font::italicSystemFontOfSize(14), 200, 0, LineBreakMode::WordWrap, 0, TextAlignment::Left},
        {sentence + "!", Font::systemFontOfSize(14), 200, 0, LineBreakMode::WordWrap, 0, TextAlignment::Left},
    };
    auto ctx = makeImageContext({300, 300});
    for (const auto& d : all)
        ctx->drawText(d.text, {0, 0, d.width, d.height}, d.font, Color::black(), d.alignment, d.mode, d.lines);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& d = all[i];
        std::lock_guard guard(pangotext::lock());
        PangoLayout* own = pango_layout_new(pangotext::sharedContext());
        pangotext::configure(own, d.text, d.font, d.width, d.mode, d.lines, d.alignment, d.height);
        const auto expected = pangotext::visibleExtent(own, d.lines, d.height);
        g_object_unref(own);
        const Size drawn =
            ctx->drawText(d.text, {0, 0, d.width, d.height}, d.font, Color::black(), d.alignment, d.mode, d.lines);
        EXPECT_EQ(drawn.width, std::ceil(expected.width));
        EXPECT_EQ(drawn.height, std::ceil(expected.height));
    }
    // The same text in another face is drawn in that face.
    auto picture = [](const Font& font) {
        auto face = makeImageContext({120, 30});
        face->drawText("Italic", {0, 0, 120, 30}, font, Color::black(), TextAlignment::Left, LineBreakMode::WordWrap, 1);
        return face->image()->pngData();
    };
    const std::vector<std::string> faces = {picture(Font::systemFontOfSize(16)), picture(Font::boldSystemFontOfSize(16)),
                                            picture(Font::italicSystemFontOfSize(16))};
    EXPECT_NE(faces[0], faces[1]);
    EXPECT_NE(faces[0], faces[2]);
    EXPECT_NE(faces[1], faces[2]);
    EXPECT_EQ(picture(Font::italicSystemFontOfSize(16)), faces[2]);
    // The same text and frame, aligned otherwise, is put elsewhere.
    auto inkLeftOf = [](const ImageRef& image) {
        for (int x = 0; x < image->pixelWidth(); ++x)
            for (int y = 0; y < image->pixelHeight(); ++y)
                if ((image->pixelAt(x, y) & 0xFF000000u) != 0) return x;
        return -1;
    };
    for (auto alignment : {TextAlignment::Left, TextAlignment::Right, TextAlignment::Left, TextAlignment::Right}) {
        auto line = makeImageContext({200, 30});
        line->drawText("ab", {0, 0, 200, 30}, Font::systemFontOfSize(14), Color::black(), alignment,
                       LineBreakMode::WordWrap, 1);
        const int left = inkLeftOf(line->image());
        if (alignment == TextAlignment::Left) EXPECT_LT(left, 10);
        else EXPECT_GT(left, 170);
    }
}

// A drawn text is kept as a picture and copied where it goes: the pixels are those of drawing
// its glyphs there with the text's origin on the nearest whole pixel, the first time and from
// the kept picture, at any scale, place, colour and fade, wrapped, cut or clipped short.
TEST_F(ViewsTextTest, AKeptTextPictureGivesThePixelsOfDrawingItsGlyphs) {
    struct Case {
        std::string text;
        Rect rect;
        double scale, fade;
        Color colour;
        LineBreakMode mode;
        int lines;
    };
    const std::string sentence = "Kept text, 保存的文字 wraps 一句足够长的话 gy";
    const std::vector<Case> cases = {
        {"Hello 你好", {10, 10, 0, 0}, 2, 1, Color::black(), LineBreakMode::Clip, 1},
        {"Hello 你好", {10.3, 12.7, 0, 0}, 2, 1, Color::black(), LineBreakMode::Clip, 1},
        {"Hello 你好", {10, 10, 0, 0}, 2, 1, Color::blue(), LineBreakMode::Clip, 1},
        {"Hello 你好", {10, 10, 0, 0}, 3, 1, Color::blue(), LineBreakMode::Clip, 1},
        {sentence, {5.25, 3.5, 120, 0}, 2, 1, Color::rgba(0.2, 0.4, 0.8, 1), LineBreakMode::WordWrap, 0},
        {sentence, {5, 3, 120, 30}, 2.5, 1, Color::black(), LineBreakMode::WordWrap, 0},
        {sentence, {0.6, 0.4, 90, 0}, 1, 1, Color::rgba(1, 0, 0, 0.7), LineBreakMode::TruncateTail, 2},
        {sentence, {0.6, 0.4, 90, 0}, 1, 0.5, Color::rgba(1, 0, 0, 0.7), LineBreakMode::WordWrap, 2},
        {sentence, {20, 40, 60, 0}, 3, 1, Color::black(), LineBreakMode::CharWrap, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x() << "," << c.rect.y() << " at " << c.scale << " fade " << c.fade);
        const Font font = Font::systemFontOfSize(14);
        // Glyph by glyph, the origin on a whole pixel, clipped as the text is; on white, as a
        // text mostly is, so that faint edges compare by what they show.
        auto expected = makeImageContext({200, 120}, c.scale, true);
        {
            std::lock_guard guard(pangotext::lock());
            PangoLayout* own = pango_layout_new(pangotext::sharedContext());
            pangotext::configure(own, c.text, font, c.rect.width(), c.mode, c.lines, TextAlignment::Left,
                                 c.rect.height());
            const auto extent = pangotext::visibleExtent(own, c.lines, c.rect.height());
            cairo_t* cr = cairo_create(expected->pixels());
            cairo_translate(cr, std::round(c.rect.x() * c.scale), std::round(c.rect.y() * c.scale));
            cairo_scale(cr, c.scale, c.scale);
            cairo_rectangle(cr, -1, -1, c.rect.width() > 0 ? c.rect.width() + 2 : 1e6, extent.height + 1);
            cairo_clip(cr);
            cairo_set_source_rgba(cr, c.colour.r, c.colour.g, c.colour.b, c.colour.a * c.fade);
            pango_cairo_show_layout(cr, own);
            cairo_destroy(cr);
            cairo_surface_mark_dirty(expected->pixels());
            g_object_unref(own);
        }
        const auto want = expected->image();
        for (int time = 0; time < 2; ++time) {
            auto ctx = makeImageContext({200, 120}, c.scale, true);
            ctx->setAlpha(c.fade);
            ctx->drawText(c.text, c.rect, font, c.colour, TextAlignment::Left, c.mode, c.lines);
            const auto got = ctx->image();
            int inked = 0;
            for (int y = 0; y < want->pixelHeight(); ++y)
                for (int x = 0; x < want->pixelWidth(); ++x) inked += want->pixelAt(x, y) != 0xFFFFFFFFu;
            EXPECT_GT(inked, 50);
            EXPECT_EQ(testing_support::differingPixels(*got, *want, 1), 0) << "drawing " << time + 1;
        }
    }
    // Many texts: what is kept stays within its budget.
    auto ctx = makeImageContext({300, 300}, 2);
    for (int i = 0; i < 3000; ++i)
        ctx->drawText("text number " + std::to_string(i) + " 文字", {0, 0, 290, 0}, Font::systemFontOfSize(30),
                      Color::black(), TextAlignment::Left, LineBreakMode::WordWrap, 0);
    std::lock_guard guard(pangotext::lock());
    EXPECT_LE(textpictures::keptBytes(), textpictures::kBudgetBytes);
    EXPECT_GT(textpictures::keptBytes(), textpictures::kBudgetBytes / 2);
}

// Only a run no word is as long as gets places to wrap, between whole characters, and what
// it shows is the text itself.
TEST(LongRunsTest, OnlyARunLongerThanAnyWordGetsPlacesToWrapBetweenItsCharacters) {
    const std::string word(pangotext::kLongRun, 'w');
    EXPECT_EQ(pangotext::breakingLongRuns(word + " " + word), word + " " + word);
    const std::string chinese = "第一单元作业";  // 3 bytes a character
    std::string longChinese;
    for (int i = 0; i < 30; ++i) longChinese += chinese;  // 180 characters
    const std::string broken = pangotext::breakingLongRuns(longChinese);
    std::string without = broken;
    for (std::size_t at; (at = without.find(pangotext::kZeroWidthSpace)) != std::string::npos;)
        without.erase(at, std::string(pangotext::kZeroWidthSpace).size());
    EXPECT_EQ(without, longChinese);
    // Past the 128th character, one every 8: before the 129th, 137th, ... 177th.
    EXPECT_EQ(broken.size(), longChinese.size() + 7 * 3);
    EXPECT_EQ(broken.find(pangotext::kZeroWidthSpace), std::size_t(128 * 3));
    EXPECT_TRUE(isValidUtf8(broken));
}

// A text of any length comes from the service. A view lays out a bounded part of it (cut
// with "…"), so measuring, the first frame and every frame after take a bounded time,
// while the view keeps the whole text.
class HugeTextTest : public testing_support::AppTest {};

TEST_F(HugeTextTest, AnyLengthOfTextIsLaidOutAndDrawnInABoundedTime) {
    const std::string line = "第一段作业说明：阅读课文并回答问题。Read the text and answer. ";
    auto repeated = [&](std::size_t bytes) {
        std::string text;
        text.reserve(bytes + line.size());
        while (text.size() < bytes) text += line;
        return text;
    };
    struct Case {
        const char* what;
        std::size_t bytes;
        bool html;
        bool oneWord = false;  // no space or break anywhere: Pango finds no place to wrap
    } cases[] = {{"100,000 characters in a label", 300 * 1000, false},
                 {"8 MB in a label", 8u << 20, false},
                 {"30 MB in a label", 30u << 20, false},
                 {"8 MB of post markup", 8u << 20, true},
                 {"one 100 KB word in a label", 100 * 1000, false, true},
                 {"one 100 KB word in post markup", 100 * 1000, true, true},
                 {"one 10 KB word in a label", 10 * 1000, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.oneWord ? std::string(c.bytes, 'w') : repeated(c.bytes);
        auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
        const double startCpu = testing_support::threadCpuSeconds();
        std::shared_ptr<View> shown;
        double height = 0;
        if (c.html) {
            auto view = std::make_shared<HtmlTextView>(Rect(10, 0, 300, 40));
            view->setHtml(text, HtmlTextOptions{});
            height = view->contentHeightForWidth(300);
            view->setFrame({10, 0, 300, height});
            shown = view;
        } else {
            auto label = std::make_shared<Label>(Rect(10, 0, 300, 40));
            label->setNumberOfLines(0);
            label->setFont(Font::systemFontOfSize(15));
            label->setText(text);
            height = label->sizeThatFits({300, 1e9}).height;
            label->setFrame({10, 0, 300, height});
            EXPECT_EQ(label->text().size(), text.size());  // nothing of the text is lost
            shown = label;
        }
        root->addSubview(shown);
        Renderer::render(*root, {320, 568}, 1);
        const double firstCpu = testing_support::threadCpuSeconds() - startCpu;
        for (int frame = 0; frame < 5; ++frame) Renderer::render(*root, {320, 568}, 1);
        EXPECT_GT(height, 100);
        // The first screen and the later frames against their budgets (200 ms and 16 ms) are
        // bench_render's figures.
        // A word with no place to wrap is laid out as a text of its size is: by this
        // thread's own time (whatever else the machine runs), where it took seconds when
        // Pango measured what was left of it again for every line.
        if (c.oneWord) {
            EXPECT_LT(firstCpu, 1.0 * testing_support::kBuildSlowness);
        }
    }
}

}  // namespace
