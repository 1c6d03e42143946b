#pragma once

#include "platform/ui/Image.h"

#include <cstdint>
#include <cstdlib>

namespace testing_support {

// How many pixels of two pictures of the same size differ by more than `tolerance` in some
// channel, alpha included: what rounding may leave between two ways of drawing one thing.
inline int differingPixels(const platform::Image& a, const platform::Image& b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            const uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > tolerance) {
                    ++count;
                    break;
                }
        }
    return count;
}

}  // namespace testing_support
