// The PDF module: a document read by poppler, its pages drawn on cairo.

#include "platform/ui/PdfPages.h"

#include <cairo.h>
#include <poppler.h>

namespace {

class PopplerPages final : public platform::PdfPages {
public:
    explicit PopplerPages(PopplerDocument* document) : document_(document) {}
    ~PopplerPages() override { g_object_unref(document_); }
    PopplerPages(const PopplerPages&) = delete;
    PopplerPages& operator=(const PopplerPages&) = delete;

    int pageCount() const override { return poppler_document_get_n_pages(document_); }

    bool pageSize(int index, double& width, double& height) const override {
        PopplerPage* page = poppler_document_get_page(document_, index);
        if (!page) return false;
        poppler_page_get_size(page, &width, &height);
        g_object_unref(page);
        return true;
    }

    bool renderPage(int index, cairo_t* cr) const override {
        PopplerPage* page = poppler_document_get_page(document_, index);
        if (!page) return false;
        poppler_page_render(page, cr);
        g_object_unref(page);
        return true;
    }

private:
    PopplerDocument* document_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) platform::PdfPages* tirra_pdf_open(const char* bytes,
                                                                                    std::size_t size) {
    GBytes* data = g_bytes_new(bytes, size);
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (!document) {
        if (error) g_error_free(error);
        return nullptr;
    }
    return new PopplerPages(document);
}
