#pragma once

#include <cstddef>

struct _cairo_surface;

namespace platform {

// How long a surface's pixels live: a brief one (drawn on and dropped, made again and
// again) is best served by the allocator, which hands back memory already touched; one
// kept (a decoded picture) is new memory either way.
enum class PixelLife { Brief, Kept };

// A new clear cairo ARGB32 surface of width x height pixels; null when it cannot be made.
// A large one (a camera photo, a turned canvas; a kept one from a quarter of a megabyte)
// gets its pixels from memory mapped in huge pages and filled in at once: touching new
// memory page by page costs more than decoding a photo into it (a 640 x 1136 picture's
// pages, faulted in one by one, cost about twice what they cost filled in at once).
_cairo_surface* makePixelSurface(int width, int height, PixelLife life = PixelLife::Brief);

// Faults in the pages of `length` bytes of mapped memory at `address` (page-aligned) in one
// go, as makePixelSurface does for its large surfaces; a hint only.
void fillInPages(void* address, size_t length);

// Memory for pixels drawn into again and again (a picture kept between frames), `size`
// bytes, not cleared: mapped and filled in at once from the same size as a kept surface.
class PixelBlock {
public:
    PixelBlock() = default;
    explicit PixelBlock(size_t size);
    ~PixelBlock();
    PixelBlock(PixelBlock&& other) noexcept;
    PixelBlock& operator=(PixelBlock&& other) noexcept;
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;
    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace platform
