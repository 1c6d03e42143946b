#pragma once

// How a movie's pictures are shown upright: a phone stores its pictures as the sensor
// sees them and writes into the stream's display matrix how to turn them, and a picture's
// pixels may be wider or narrower than square. Shared by the player, the still and the
// export.

#include <cstdint>
#include <vector>

struct AVStream;
struct AVRational;

namespace platform {

// The quarter turns clockwise (0-3) that the stream's display matrix asks for, read as the
// ffmpeg tool reads it (to the nearest quarter; a mirror is not applied).
int quarterTurnsOf(const AVStream* stream);

// A picture's width as shown: its pixels' aspect (num / den, either 0 for square) applied.
double shownWidth(int width, int aspectNum, int aspectDen);

// Copies `source` (width x height 32-bit pixels, tightly packed) into `target` (stride bytes
// a row) turned clockwise by `turns` quarters (1-3): the target is height x width for odd
// turns.
void turnPixels(const std::vector<std::uint8_t>& source, int width, int height, int turns, std::uint8_t* target,
                int stride);

}  // namespace platform
