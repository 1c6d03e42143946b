/*
 * Reads from a stream how many quarter turns set its pictures upright, works out their width in
 * square pixels, and copies 32-bit pixels turned. The three functions share no state; a caller
 * passes the turns from the first to the last, leaving out the copy when they are 0.
 */
#include "platform/ffmpeg/MovieTurn.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

namespace platform {

int quarterTurnsOf(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    // The matrix turns counter-clockwise; the picture is shown turned the other way.
    const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees)) return 0;
    // A matrix angle of 90 gives degrees of -90, so lround gives -1; % keeps the sign in C++, and
    // adding 4 makes it 3.
    const long turns = std::lround(degrees / 90) % 4;
    return int(turns < 0 ? turns + 4 : turns);
}

double shownWidth(int width, int aspectNum, int aspectDen) {
    // The multiplication is done in double, so nothing is cut off: 720 at 16:15 gives 768.
    return aspectNum > 0 && aspectDen > 0 ? double(width) * aspectNum / aspectDen : width;
}

void turnPixels(const std::vector<std::uint8_t>& source, int width, int height, int turns, std::uint8_t* target,
                int stride) {
    const auto* from = reinterpret_cast<const uint32_t*>(source.data());
    const int outWidth = turns % 2 ? height : width, outHeight = turns % 2 ? width : height;
    for (int y = 0; y < outHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target + std::size_t(y) * stride);
        for (int x = 0; x < outWidth; ++x) {
            int sx, sy;
            // Each target pixel looks up its source. For a 3 x 2 source and one turn, target (0,
            // 0) reads source (0, 1), the bottom left corner, as a clockwise turn wants. The last
            // branch takes every other value as 3, so 0 must not come here.
            if (turns == 1) sx = y, sy = height - 1 - x;
            else if (turns == 2) sx = width - 1 - x, sy = height - 1 - y;
            else sx = width - 1 - y, sy = x;
            row[x] = from[std::size_t(sy) * width + sx];
        }
    }
}

}  // namespace platform
