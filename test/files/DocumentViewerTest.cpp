// The file viewer on documents as other programs write them: a PDF drawn by cairo's PDF
// writer shows its first page, a long one its last page when scrolled to the end with only
// the pages near the view drawn, and two fingers zoom a page and draw it sharp again; a .docx, a .xlsx and a .pptx written as Office writes them
// show their headings, paragraphs, lists, tables and pictures in reading order; text files
// in GBK and in UTF-16 with a byte-order mark show their characters, and with bad bytes a
// mark at each.
#include "FilesFixture.h"

#include "support/PdfWriter.h"
#include "support/ZipWriter.h"

#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>

using namespace platform;
using testing_support::paintRedAndBlueHalves;
using testing_support::ZipEntry;

namespace {

const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";

std::string relationships(const std::vector<std::pair<std::string, std::string>>& targets) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const auto& [id, target] : targets)
        xml += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
    return xml + "</Relationships>";
}

// A 4 x 2 picture, its left half red and its right half blue.
std::string twoColourPng() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    cairo_t* cr = cairo_create(surface);
    paintRedAndBlueHalves(cr, 4, 2);
    cairo_destroy(cr);
    auto image = Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    return image->pngData();
}

// A PDF of `pages` pages `size` points large, each page drawn by `draw(cr, index)`.
std::string pdfOf(int pages, Size size, const std::function<void(cairo_t*, int)>& draw) {
    return testing_support::pdfOf(pages, size.width, size.height, draw);
}

double luminance(const Color& color) { return (color.r + color.g + color.b) / 3; }

std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

class DocumentViewerTest : public testing_support::FilesTest {
protected:
    // Opens the file as a tap on its row's 查看 does, and waits until its page is shown.
    std::shared_ptr<MVTShowFileViewController> view(const std::string& name, const std::string& bytes) {
        signIn("teacher");
        root_ = showRoot(std::make_shared<ViewViewController>());
        const std::string path = downloadsFolder() + "/9^" + name;
        EXPECT_TRUE(writeFileAtomically(path, bytes));
        MVTShowFileViewController::openFile(*root_, path, name, [](std::shared_ptr<AlertView>) {});
        auto viewer = std::dynamic_pointer_cast<MVTShowFileViewController>(top());
        EXPECT_TRUE(viewer);
        if (!viewer) return nullptr;
        EXPECT_TRUE(pumpUntil([&] { return viewer->fileViewDemo() && !viewer->fileViewDemo()->isLoading(); }));
        advance(1);  // the push ends
        EXPECT_TRUE(waitForReplies());  // a PDF's pages are drawn on a worker
        driver->pump();
        EXPECT_FALSE(driver->alert() && driver->alert()->isVisible()) << driver->alert()->message();
        return viewer;
    }
    // The dump's lines in order: each of `texts` must be found after the one before it.
    void expectInOrder(const std::string& dump, const std::vector<std::string>& texts) {
        std::size_t at = 0;
        for (const auto& text : texts) {
            const auto found = dump.find(text, at);
            ASSERT_NE(found, std::string::npos) << text << " not after the one before in\n" << dump;
            at = found + text.size();
        }
    }
    std::shared_ptr<ViewViewController> root_;
};

TEST_F(DocumentViewerTest, APdfShowsItsFirstPageAsPixels) {
    // Two pages: the first red on the left half and blue on the right, the second green.
    const std::string pdf = pdfOf(2, {300, 400}, [](cairo_t* cr, int page) {
        if (page == 1) {
            cairo_set_source_rgb(cr, 0, 1, 0);
            cairo_paint(cr);
            return;
        }
        paintRedAndBlueHalves(cr, 300, 400);
    });
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);

    auto viewer = view("讲义.pdf", pdf);
    ASSERT_TRUE(viewer);
    auto web = viewer->fileViewDemo();
    const Rect shown = driver->visibleRectOf(*web);
    ASSERT_GT(shown.width(), 100);
    auto shot = Renderer::render(driver->window(), {320, 568}, 1);
    // The page fills the width inside the margins; sample well inside each half.
    const double pageWidth = shown.width() - 16;
    auto at = [&](double fx, double y) {
        return shot->colorAt(static_cast<int>(shown.x() + 8 + pageWidth * fx), static_cast<int>(shown.y() + 8 + y));
    };
    for (double y : {10.0, 100.0, 300.0}) {
        SCOPED_TRACE(y);
        const Color left = at(0.25, y), right = at(0.75, y);
        EXPECT_GT(left.r, 0.9);
        EXPECT_LT(left.b, 0.1);
        EXPECT_GT(right.b, 0.9);
        EXPECT_LT(right.r, 0.1);
    }
    // Both pages are there, one below the other, as tall as the page's shape says.
    EXPECT_GT(web->scrollView()->contentSize().height, 2 * pageWidth * 400 / 300);
}

TEST_F(DocumentViewerTest, ALongPdfScrolledToItsEndShowsItsLastPageWithOnlyPagesNearTheViewDrawn) {
    // 300 short pages, each with a blue band; the last one is green all over.
    const int pages = 300;
    const std::string pdf = pdfOf(pages, {304, 100}, [&](cairo_t* cr, int page) {
        cairo_set_source_rgb(cr, 0, page == pages - 1 ? 1 : 0, page == pages - 1 ? 0 : 1);
        if (page != pages - 1) cairo_rectangle(cr, 0, 0, 304, 50);
        else cairo_rectangle(cr, 0, 0, 304, 100);
        cairo_fill(cr);
    });
    auto viewer = view("长讲义.pdf", pdf);
    ASSERT_TRUE(viewer);
    auto web = viewer->fileViewDemo();
    auto scroll = web->scrollView();
    const Rect shown = driver->visibleRectOf(*web);
    ASSERT_GT(shown.height(), 200);
    // Every page is laid out: 300 pages of 100 points with 8 between them.
    EXPECT_GT(scroll->contentSize().height, pages * 108.0);

    // The pages that have pixels now, and how many pixels they hold together.
    auto drawn = [&] {
        std::pair<int, double> count{0, 0};
        std::function<void(const View&)> walk = [&](const View& view) {
            for (const auto& child : view.subviews()) {
                if (auto picture = std::dynamic_pointer_cast<ImageView>(child); picture && picture->image()) {
                    ++count.first;
                    count.second += double(picture->image()->pixelWidth()) * picture->image()->pixelHeight();
                }
                walk(*child);
            }
        };
        walk(*scroll);
        return count;
    };
    // What shows and a visible height above and below it, in the screen's pixels.
    const double scale = Screen::mainScreen().scale();
    const double budget = 4 * shown.width() * shown.height() * scale * scale;
    int mostPages = 0;
    double mostPixels = 0;
    auto note = [&] {
        const auto [count, pixels] = drawn();
        mostPages = std::max(mostPages, count);
        mostPixels = std::max(mostPixels, pixels);
    };
    note();
    EXPECT_GT(mostPages, 0);
    // Flicks up until the end of the document, as a thumb does.
    const Point from{shown.midX(), shown.maxY() - 40}, to{shown.midX(), shown.minY() + 40};
    for (int flick = 0; flick < 300 && scroll->contentOffset().y < scroll->maximumContentOffset().y - 0.5; ++flick) {
        driver->drag(from, to, 4);
        ASSERT_TRUE(waitUntil([&] {
            note();
            return !scroll->isDecelerating() && !scroll->isDragging();
        }, 0.016));
    }
    ASSERT_GE(scroll->contentOffset().y, scroll->maximumContentOffset().y - 0.5);
    EXPECT_LE(mostPages, 20);
    EXPECT_LE(mostPixels, budget);

    // The last page lies at the bottom: green, not the blue band of the others.
    ASSERT_TRUE(waitForReplies());
    driver->pump();
    auto shot = Renderer::render(driver->window(), {320, 568}, 1);
    const Color last = shot->colorAt(static_cast<int>(shown.midX()), static_cast<int>(shown.maxY() - 8 - 75));
    EXPECT_GT(last.g, 0.9);
    EXPECT_LT(last.b, 0.1);
    const Color before = shot->colorAt(static_cast<int>(shown.midX()), static_cast<int>(shown.maxY() - 8 - 100 - 8 - 75));
    EXPECT_GT(before.b, 0.9);
    EXPECT_LT(before.g, 0.1);
}

TEST_F(DocumentViewerTest, TwoFingersZoomAPdfPageWithinItsLimitsAndDrawItSharp) {
    // Pages as wide as the view shows them, a black 20-point square in the middle of each.
    const std::string pdf = pdfOf(3, {304, 200}, [](cairo_t* cr, int) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 142, 90, 20, 20);
        cairo_fill(cr);
    });
    const double scale = Screen::mainScreen().scale();
    struct Case {
        double pinch;
        double zoom;  // what the page ends at: at least 1, at most 4
    } cases[] = {{2, 2}, {3.5, 3.5}, {8, 4}, {0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pinch);
        auto viewer = view("放大.pdf", pdf);
        ASSERT_TRUE(viewer);
        auto web = viewer->fileViewDemo();
        const Rect shown = driver->visibleRectOf(*web);
        const Point mark{shown.x() + 8 + 152, shown.y() + 8 + 100};
        // The width of the dark run through the mark's middle, in pixels of the screen, and
        // the pixels neither dark nor light along its two edges (a blurred edge has several).
        auto measure = [&] {
            EXPECT_TRUE(waitForReplies());  // the page drawn again at its zoom
            driver->pump();
            auto shot = Renderer::render(driver->window(), {320, 568}, scale);
            const int y = static_cast<int>(mark.y * scale), x = static_cast<int>(mark.x * scale);
            auto lum = [&](int at) { return luminance(shot->colorAt(at, y)); };
            int left = x, right = x;
            while (left > 0 && lum(left - 1) < 0.5) --left;
            while (right + 1 < shot->pixelWidth() && lum(right + 1) < 0.5) ++right;
            int grey = 0;
            for (int edge : {left, right})
                for (int at = edge - 5; at <= edge + 5; ++at)
                    if (const double l = lum(at); l > 0.15 && l < 0.85) ++grey;
            return std::pair<int, int>{right - left + 1, grey};
        };
        const auto [before, greyBefore] = measure();
        EXPECT_NEAR(before, 20 * scale, 2);
        driver->pinch(mark, c.pinch, 40);
        driver->pump();
        EXPECT_NEAR(web->scrollView()->zoomScale(), c.zoom, 0.01);
        const auto [after, greyAfter] = measure();
        EXPECT_NEAR(after, 20 * scale * c.zoom, 2 + c.zoom);
        // Drawn again at the new size: the edges stay as crisp as before the zoom.
        EXPECT_LE(greyAfter, std::max(greyBefore, 2));
    }
}

TEST_F(DocumentViewerTest, APdfPopplerCannotReadIsOfferedToOtherPrograms) {
    signIn("teacher");
    root_ = showRoot(std::make_shared<ViewViewController>());
    const std::string path = downloadsFolder() + "/9^坏.pdf";
    ASSERT_TRUE(writeFileAtomically(path, "%PDF-1.4 nothing more"));
    MVTShowFileViewController::openFile(*root_, path, "坏.pdf", [](std::shared_ptr<AlertView>) {});
    advance(1);
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() && driver->alert()->isVisible(); }));
    EXPECT_EQ(driver->alert()->tag(), MVTShowFileViewController::kQuestionAlertTag);
}

// The old binary Office files cannot be read here: the viewer asks whether to open one
// with another program, and no page shows the name it is stored under.
TEST_F(DocumentViewerTest, AnOldBinaryOfficeFileIsOfferedToOtherPrograms) {
    const std::string compoundFile = std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(504, '\0');
    signIn("teacher");
    root_ = showRoot(std::make_shared<ViewViewController>());
    for (const char* name : {"作业.doc", "成绩.xls", "课件.ppt"}) {
        SCOPED_TRACE(name);
        const std::string path = downloadsFolder() + "/9^" + name;
        ASSERT_TRUE(writeFileAtomically(path, compoundFile));
        MVTShowFileViewController::openFile(*root_, path, name, [](std::shared_ptr<AlertView>) {});
        advance(1);
        ASSERT_TRUE(pumpUntil([&] { return driver->alert() && driver->alert()->isVisible(); }));
        EXPECT_EQ(driver->alert()->tag(), MVTShowFileViewController::kQuestionAlertTag);
        const std::string shown = driver->dump();
        EXPECT_NE(shown.find("不能打开此类型文件,使用第三方软件打开此文件"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("9^"), std::string::npos) << shown;
        ASSERT_TRUE(driver->tapText("取消"));
        advance(1);
        ASSERT_TRUE(pumpUntil([&] { return top() == root_ && !(driver->alert() && driver->alert()->isVisible()); }));
    }
}

TEST_F(DocumentViewerTest, ADocxShowsItsHeadingsParagraphsListTableAndPictureInOrder) {
    const std::string w = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                          R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                          R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
                          R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";
    auto para = [](const std::string& text, const std::string& properties = "") {
        return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>") +
               "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
    };
    auto cell = [&](const std::string& text) { return "<w:tc><w:tcPr/>" + para(text) + "</w:tc>"; };
    const std::string list = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document " + w + "><w:body>" +
        // Chinese Word names its heading styles by number; styles.xml says what they are.
        para("第一单元复习", "<w:pStyle w:val=\"1\"/>") +
        "<w:p><w:r><w:t>请同学们</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">周五前</w:t></w:r>"
        "<w:r><w:t>完成以下作业。</w:t></w:r></w:p>" +
        para("背诵课文", "<w:pStyle w:val=\"a3\"/>" + list) + para("抄写生字", list) +
        "<w:tbl><w:tblPr/><w:tr>" + cell("姓名") + cell("成绩") + "</w:tr><w:tr>" + cell("张三") + cell("95") +
        "</w:tr></w:tbl>" +
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1905000\" cy=\"952500\"/><a:graphic><a:graphicData>"
        "<a:blip r:embed=\"rIdPic\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>" +
        para("家长签字：________") + "<w:sectPr/></w:body></w:document>";
    const std::string styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles " + w +
                               "><w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"heading 1\"/></w:style>"
                               "<w:style w:type=\"paragraph\" w:styleId=\"a3\"><w:name w:val=\"List Paragraph\"/>"
                               "</w:style></w:styles>";
    std::string docx;
    const auto file = home_ / "a.docx";
    ASSERT_TRUE(testing_support::writeZipArchive(
        file, {{"[Content_Types].xml", kContentTypes},
               {"_rels/.rels", relationships({{"rId1", "word/document.xml"}})},
               {"word/document.xml", document},
               {"word/styles.xml", styles},
               {"word/_rels/document.xml.rels", relationships({{"rIdPic", "media/image1.png"}})},
               {"word/media/image1.png", twoColourPng(), false, 0, true}}));
    auto viewer = view("复习.docx", *readFile(file));
    ASSERT_TRUE(viewer);
    auto web = viewer->fileViewDemo();
    expectInOrder(driver->dump(), {"第一单元复习", "请同学们周五前完成以下作业。", "• 背诵课文", "• 抄写生字", "姓名",
                                   "成绩", "张三", "95", "家长签字：________"});
    // The heading is drawn larger than the paragraph under it.
    auto heading = driver->as<Label>(driver->byText("第一单元复习"));
    auto paragraph = driver->as<Label>(driver->byText("请同学们周五前完成以下作业。"));
    ASSERT_TRUE(heading && paragraph);
    EXPECT_GT(heading->font().pointSize(), paragraph->font().pointSize());
    // The picture comes from the document, at its size (200 x 100 CSS pixels).
    ASSERT_EQ(web->imageSources().size(), 1u);
    std::shared_ptr<ImageView> picture;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& child : web->scrollView()->subviews())
            if (auto image = std::dynamic_pointer_cast<ImageView>(child); image && image->image()) picture = image;
        return picture != nullptr;
    }));
    EXPECT_EQ(picture->frame().size, (Size{200, 100}));
    EXPECT_GT(picture->frame().y(), heading->frame().y());
}

TEST_F(DocumentViewerTest, AnXlsxShowsEachSheetAsATableOfItsCells) {
    const std::string main = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                             R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const std::string workbook = "<?xml version=\"1.0\"?><workbook " + main +
                                 "><sheets><sheet name=\"成绩表\" sheetId=\"1\" r:id=\"rId1\"/>"
                                 "<sheet name=\"备注\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    const std::string shared = "<?xml version=\"1.0\"?><sst " + main +
                               " count=\"3\" uniqueCount=\"3\"><si><t>姓名</t></si><si><t>成绩</t></si>"
                               "<si><r><t>张</t></r><r><t>三</t></r><rPh><t>zhang</t></rPh></si></sst>";
    const std::string sheet1 = "<?xml version=\"1.0\"?><worksheet " + main +
                               "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                               "</row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"C2\"><v>95.5</v></c></row>"
                               "</sheetData></worksheet>";
    const std::string sheet2 = "<?xml version=\"1.0\"?><worksheet " + main +
                               "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>下周测验</t></is></c>"
                               "</row></sheetData></worksheet>";
    const auto file = home_ / "a.xlsx";
    ASSERT_TRUE(testing_support::writeZipArchive(
        file, {{"[Content_Types].xml", kContentTypes},
               {"xl/workbook.xml", workbook},
               {"xl/_rels/workbook.xml.rels",
                relationships({{"rId1", "worksheets/sheet1.xml"}, {"rId2", "/xl/worksheets/sheet2.xml"}})},
               {"xl/sharedStrings.xml", shared},
               {"xl/worksheets/sheet1.xml", sheet1},
               {"xl/worksheets/sheet2.xml", sheet2}}));
    auto viewer = view("成绩.xlsx", *readFile(file));
    ASSERT_TRUE(viewer);
    expectInOrder(driver->dump(), {"成绩表", "姓名", "成绩", "张三", "95.5", "备注", "下周测验"});
    EXPECT_EQ(driver->dump().find("zhang"), std::string::npos);
}

TEST_F(DocumentViewerTest, APptxShowsItsSlidesInOrderAndEachSlideTopToBottom) {
    const std::string ns = R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
                           R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    auto shape = [](const std::string& placeholder, long y, const std::string& paragraphs) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" +
               (placeholder.empty() ? "" : "<p:ph type=\"" + placeholder + "\"/>") +
               "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"" + std::to_string(y) +
               "\"/><a:ext cx=\"8229600\" cy=\"1143000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>" + paragraphs +
               "</p:txBody></p:sp>";
    };
    auto p = [](const std::string& text, bool bullet = false) {
        return std::string("<a:p>") + (bullet ? "<a:pPr><a:buChar char=\"•\"/></a:pPr>" : "") + "<a:r><a:t>" + text +
               "</a:t></a:r></a:p>";
    };
    // The body is stored before the title but lies below it.
    const std::string slide1 = "<?xml version=\"1.0\"?><p:sld " + ns + "><p:cSld><p:spTree>" +
                               shape("body", 2000000, p("认识分数", true) + p("分数的大小", true)) +
                               shape("title", 300000, p("第三课 分数")) + "</p:spTree></p:cSld></p:sld>";
    const std::string slide2 = "<?xml version=\"1.0\"?><p:sld " + ns + "><p:cSld><p:spTree>" +
                               shape("title", 300000, p("课堂练习")) +
                               "<p:graphicFrame><p:xfrm><a:off x=\"0\" y=\"2000000\"/></p:xfrm><a:graphic><a:graphicData>"
                               "<a:tbl><a:tr><a:tc><a:txBody>" + p("题目") + "</a:txBody></a:tc><a:tc><a:txBody>" +
                               p("答案") + "</a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>" +
                               "</p:spTree></p:cSld></p:sld>";
    const std::string presentation = "<?xml version=\"1.0\"?><p:presentation " + ns +
                                     "><p:sldIdLst><p:sldId id=\"257\" r:id=\"rId3\"/><p:sldId id=\"256\" r:id=\"rId2\"/>"
                                     "</p:sldIdLst></p:presentation>";
    const auto file = home_ / "a.pptx";
    // The slides' file names run against their order in the presentation.
    ASSERT_TRUE(testing_support::writeZipArchive(
        file, {{"[Content_Types].xml", kContentTypes},
               {"ppt/presentation.xml", presentation},
               {"ppt/_rels/presentation.xml.rels",
                relationships({{"rId2", "slides/slide1.xml"}, {"rId3", "slides/slide2.xml"}})},
               {"ppt/slides/slide2.xml", slide1},
               {"ppt/slides/slide1.xml", slide2}}));
    auto viewer = view("分数.pptx", *readFile(file));
    ASSERT_TRUE(viewer);
    expectInOrder(driver->dump(), {"第三课 分数", "• 认识分数", "• 分数的大小", "课堂练习", "题目", "答案"});
}

TEST_F(DocumentViewerTest, TextFilesInGbkAndUtf16ShowTheirCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        // 班级通知：明天春游 in GBK, as Chinese Windows' Notepad saves it.
        {"通知.txt", "\xB0\xE0\xBC\xB6\xCD\xA8\xD6\xAA\xA3\xBA\xC3\xF7\xCC\xEC\xB4\xBA\xD3\xCE"},
        {"通知16.txt", "\xFF\xFE" + utf16(u"班级通知：明天春游", false)},
        {"通知16be.txt", "\xFE\xFF" + utf16(u"班级通知：明天春游", true)},
        {"通知8.txt", "\xEF\xBB\xBF班级通知：明天春游"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = view(c.name, c.bytes);
        ASSERT_TRUE(viewer);
        EXPECT_NE(driver->dump().find("班级通知：明天春游"), std::string::npos) << driver->dump();
        EXPECT_EQ(viewer->fileViewDemo()->pageText(), "班级通知：明天春游");
    }
}

// A text with bytes that are not valid in its encoding shows its characters with U+FFFD at
// each bad byte, in the encoding that meets fewer of them: one bad byte in a GBK text
// (a lead byte cut off, a byte no GBK text has) does not turn the rest into mojibake.
TEST_F(DocumentViewerTest, ATextWithBadBytesShowsItsCharactersAndAMarkAtEachBadByte) {
    const std::string gbkNotice = "\xB0\xE0\xBC\xB6\xCD\xA8\xD6\xAA";  // 班级通知 in GBK
    const std::string gbkTrip = "\xC3\xF7\xCC\xEC\xB4\xBA\xD3\xCE";    // 明天春游 in GBK
    const std::string mark = "\xEF\xBF\xBD";                                  // U+FFFD in UTF-8
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"坏字节.txt", gbkNotice + "\xFF" + gbkTrip, "班级通知" + mark + "明天春游"},
        {"断行.txt", gbkNotice + "\xB0\n" + gbkTrip + "\x80", "班级通知" + mark + "\n明天春游" + mark},
        {"两处.txt", "\xFF" + gbkNotice + "\xFF\xFF" + gbkTrip, mark + "班级通知" + mark + mark + "明天春游"},
        // UTF-8 with a bad byte stays UTF-8.
        {"utf8坏字节.txt", "班级通知\xFF明天春游\n", "班级通知" + mark + "明天春游\n"},
        // A byte-order mark decides, bad bytes or not.
        {"bom坏字节.txt", "\xEF\xBB\xBF班级通知\xB0\xE0明天春游", "班级通知" + mark + mark + "明天春游"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = view(c.name, c.bytes);
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->fileViewDemo()->pageText(), c.shown);
        EXPECT_NE(driver->dump().find("明天春游"), std::string::npos);
    }
}

// Memory running short stops the file being shown, which goes; the viewer on screen says
// why in the interface language, and its button leaves the viewer. A warning the platform
// raises itself (the process over its bound) does the same.
TEST_F(DocumentViewerTest, AMemoryWarningStopsTheFileAndTheViewerSaysWhyAndLeaves) {
    struct Case {
        const char* language;
        bool raisedByTheBound;
        const char* title;
        const char* message;
        const char* button;
    } cases[] = {
        {InternationalControl::kChinese, false, "提示", "加载内容过大,内存不足,将停止加载此当前数据", "知道了"},
        {InternationalControl::kEnglish, true, "Notice", "The content is too large for the memory left; loading stops here",
         "Got it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        InternationalControl::setUserlanguage(c.language, false);
        auto viewer = view("长文.pdf", pdfOf(30, {300, 400}, [](cairo_t* cr, int) {
                               cairo_set_source_rgb(cr, 0, 0, 1);
                               cairo_paint(cr);
                           }));
        ASSERT_TRUE(viewer);
        auto web = viewer->fileViewDemo();
        ASSERT_TRUE(web && web->superview());
        if (c.raisedByTheBound) {
            // Every process is over a bound of one byte: the first reading warns.
            Application::shared().watchMemory(1, 0.5);
            advance(0.5);
            Application::shared().stopWatchingMemory();
        } else {
            Application::shared().memoryWarning();
        }
        driver->pump();
        EXPECT_FALSE(viewer->fileViewDemo());
        EXPECT_FALSE(web->superview());
        EXPECT_FALSE(web->isLoading());
        ASSERT_TRUE(driver->alert() && driver->alert()->isVisible());
        EXPECT_EQ(driver->alert()->tag(), MVTShowFileViewController::kMemoryAlertTag);
        const std::string shown = driver->dump();
        for (const char* text : {c.title, c.message, c.button}) EXPECT_NE(shown.find(text), std::string::npos) << text;
        ASSERT_TRUE(driver->tapText(c.button));
        advance(1);
        driver->pump();
        EXPECT_EQ(top(), root_) << "the viewer is still there";
    }
}

}  // namespace
