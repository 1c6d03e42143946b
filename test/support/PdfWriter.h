#pragma once

// PDFs as cairo's PDF writer makes them, written at test time, and what their pages show.

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>
#include <string>

namespace testing_support {

// Paints the left half of `width` x `height` red and the right half blue.
inline void paintRedAndBlueHalves(cairo_t* cr, double width, double height) {
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, width / 2, height);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, width / 2, 0, width / 2, height);
    cairo_fill(cr);
}

// A PDF of `pages` pages `width` x `height` points, each page drawn by `draw(cr, index)`.
inline std::string pdfOf(int pages, double width, double height, const std::function<void(cairo_t*, int)>& draw) {
    struct Writer {
        static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        }
    };
    std::string pdf;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(&Writer::write, &pdf, width, height);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pages; ++i) {
        cairo_save(cr);
        draw(cr, i);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

// A PDF of `pages` pages `width` x `height` points, each red on its left half and blue on its
// right, with a white line "Page <n>" at the top.
inline std::string numberedRedAndBluePdf(int pages, double width, double height) {
    return pdfOf(pages, width, height, [&](cairo_t* cr, int page) {
        paintRedAndBlueHalves(cr, width, height);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, 20, 40);
        cairo_show_text(cr, ("Page " + std::to_string(page + 1)).c_str());
    });
}

}  // namespace testing_support
