#include "platform/ui/PixelMemory.h"

#include <cairo.h>

#include <sys/mman.h>

#include <cstddef>
#include <utility>

namespace platform {

namespace {

// Below this many bytes the ordinary allocator is as quick (a brief surface, a kept one).
constexpr size_t kMappedPixelsFrom = 4u << 20;
constexpr size_t kMappedKeptPixelsFrom = 256u << 10;

struct MappedPixels {
    void* address;
    size_t length;
};

const cairo_user_data_key_t kMappedPixelsKey{};

void releaseMappedPixels(void* data) {
    auto* pixels = static_cast<MappedPixels*>(data);
    munmap(pixels->address, pixels->length);
    delete pixels;
}

// `length` bytes mapped and filled in at once, or null.
void* mapFilledIn(size_t length) {
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    // A hint: an older kernel ignores it.
    madvise(address, length, MADV_HUGEPAGE);
    fillInPages(address, length);
    return address;
}
}  // namespace

void fillInPages(void* address, size_t length) {
#ifdef MADV_POPULATE_WRITE
    // A hint as well: without it (an older kernel) the pages come one by one when touched.
    madvise(address, length, MADV_POPULATE_WRITE);
#else
    (void)address;
    (void)length;
#endif
}

PixelBlock::PixelBlock(size_t size) : size_(size) {
    if (size >= kMappedKeptPixelsFrom) {
        data_ = static_cast<unsigned char*>(mapFilledIn(size));
        mapped_ = data_ != nullptr;
    }
    if (!data_) data_ = new unsigned char[size];
}

PixelBlock::~PixelBlock() { release(); }

PixelBlock::PixelBlock(PixelBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), mapped_(other.mapped_) {}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = other.mapped_;
    }
    return *this;
}

void PixelBlock::release() {
    if (!data_) return;
    if (mapped_)
        munmap(data_, size_);
    else
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

cairo_surface_t* makePixelSurface(int width, int height, PixelLife life) {
    if (width <= 0 || height <= 0) return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const size_t length = size_t(stride) * size_t(height);
    cairo_surface_t* surface = nullptr;
    if (stride > 0 && length >= (life == PixelLife::Kept ? kMappedKeptPixelsFrom : kMappedPixelsFrom)) {
        if (void* address = mapFilledIn(length)) {
            surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(address), CAIRO_FORMAT_ARGB32,
                                                          width, height, stride);
            auto* mapped = new MappedPixels{address, length};
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
                cairo_surface_set_user_data(surface, &kMappedPixelsKey, mapped, releaseMappedPixels) !=
                    CAIRO_STATUS_SUCCESS) {
                // Nothing of ours hangs on a failed surface: the mapping goes here.
                cairo_surface_destroy(surface);
                releaseMappedPixels(mapped);
                return nullptr;
            }
            return surface;
        }
    }
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace platform
