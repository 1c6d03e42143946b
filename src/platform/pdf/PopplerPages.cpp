// The PDF module: a document read by poppler, its pages drawn on cairo.

#include "platform/ui/PdfPages.h"

#include <cairo.h>
#include <poppler.h>

#include <atomic>
#include <mutex>

namespace {

// poppler sets up the colour profiles every drawing shares (statics of its graphics state)
// the first time it draws a page, without a lock: two threads drawing their first pages at
// once may both set them up and free the same profile twice. So until a page has been
// drawn, documents are opened and drawn one at a time; after that, by any number of threads.
class FirstDrawing {
public:
    // Held while a document is opened or drawn before the first page is; empty after.
    static std::unique_lock<std::mutex> alone() {
        if (drawn_.load(std::memory_order_acquire)) return {};
        std::unique_lock lock(mutex_);
        // The page drawn while this one waited: no need to stay alone.
        if (drawn_.load(std::memory_order_relaxed)) lock.unlock();
        return lock;
    }
    static void happened() { drawn_.store(true, std::memory_order_release); }

private:
    static inline std::mutex mutex_;
    static inline std::atomic<bool> drawn_{false};
};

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
        const auto alone = FirstDrawing::alone();
        PopplerPage* page = poppler_document_get_page(document_, index);
        if (!page) return false;
        poppler_page_render(page, cr);
        g_object_unref(page);
        FirstDrawing::happened();
        return true;
    }

private:
    PopplerDocument* document_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) platform::PdfPages* tirra_pdf_open(const char* bytes,
                                                                                    std::size_t size) {
    const auto alone = FirstDrawing::alone();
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
