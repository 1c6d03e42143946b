#pragma once

// PDF pages are read and drawn by poppler in a module of our own, libtirra_pdf.so, opened
// the first time a PDF is shown: poppler brings some 50 shared libraries, and loading and
// relocating them before the app's first frame cost a good part of its start. This is what
// the module gives for one document (PdfDocument in DocumentPages.h wraps it).

#include <cstddef>

typedef struct _cairo cairo_t;

namespace platform {

class PdfPages {
public:
    virtual ~PdfPages() = default;
    virtual int pageCount() const = 0;
    // The page's size in points; false for a page poppler cannot give.
    virtual bool pageSize(int index, double& width, double& height) const = 0;
    // Draws the page on `cr`, one unit a point; false for a page poppler cannot give.
    virtual bool renderPage(int index, cairo_t* cr) const = 0;

    // The module's file and its one entry: `PdfPages* tirra_pdf_open(const char* bytes,
    // std::size_t size)`, null when poppler cannot read the bytes.
    static constexpr const char* kModule = "tirra_pdf";
    static constexpr const char* kEntry = "tirra_pdf_open";
    using Entry = PdfPages* (*)(const char* bytes, std::size_t size);
};

}  // namespace platform
