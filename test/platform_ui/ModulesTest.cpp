// FFmpeg's and poppler's libraries are loaded with their modules, when a movie or a PDF is
// first used, not when a program that can use them starts.

#include "platform/FfmpegModule.h"
#include "platform/Modules.h"
#include "platform/ui/DocumentPages.h"
#include "support/AppTest.h"
#include "support/LoadedLibraries.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

namespace {

using testing_support::libraryMapped;

// A PDF of two pages, 200 x 300 and 300 x 200 points, made by cairo.
std::string twoPagePdf() {
    std::string bytes;
    auto write = [](void* out, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &bytes, 200, 300);
    cairo_t* cr = cairo_create(surface);
    cairo_show_page(cr);
    cairo_pdf_surface_set_size(surface, 300, 200);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

class ModulesTest : public testing_support::AppTest {};

TEST_F(ModulesTest, FfmpegAndPopplerLoadOnFirstUse) {
    ASSERT_FALSE(libraryMapped("libavcodec"));
    ASSERT_FALSE(libraryMapped("libpoppler"));

    auto* ffmpeg = platform::FfmpegModule::get();
    ASSERT_NE(ffmpeg, nullptr) << platform::FfmpegModule::whyMissing();
    EXPECT_FALSE(ffmpeg->videoEncoderName().empty());
    EXPECT_TRUE(libraryMapped("libavcodec"));
    EXPECT_FALSE(libraryMapped("libpoppler"));

    auto pdf = platform::PdfDocument::open(twoPagePdf());
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(libraryMapped("libpoppler"));
    ASSERT_EQ(pdf->pageCount(), 2);
    EXPECT_EQ(pdf->pageSize(1).width, 300);
    EXPECT_EQ(pdf->pageSize(1).height, 200);
    auto page = pdf->renderPage(0, 100, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size().width, 100);
    EXPECT_EQ(page->size().height, 150);
}

TEST_F(ModulesTest, AMissingModuleSaysWhereItWasLookedFor) {
    std::string why;
    EXPECT_EQ(platform::moduleSymbol("tirra_not_built", "entry", &why), nullptr);
    EXPECT_NE(why.find("libtirra_not_built.so not found in "), std::string::npos) << why;
    EXPECT_NE(why.find(TIRRA_MODULE_DIR), std::string::npos) << why;
    // A module that is there but lacks the entry asked for.
    EXPECT_EQ(platform::moduleSymbol("tirra_pdf", "no_such_entry", &why), nullptr);
    EXPECT_EQ(why, "module tirra_pdf has no no_such_entry");
}

}  // namespace
