#pragma once

// Clips made at test time by Debian's ffmpeg tool (scripts/setup installs it), as phones and
// other programs make them: other codecs, depths and frame timings than our own writer's,
// and a phone's display matrix.

#include <filesystem>
#include <string>

namespace testing_support {

// Runs `ffmpeg -v error -y <arguments> '<path>'`; true when it made the file. With
// `rotate` (degrees, as ffmpeg's "rotate" stream tag) the clip is then copied with that
// display matrix, which is how the tool writes one.
bool ffmpegClip(const std::filesystem::path& path, const std::string& arguments, int rotate = 0);

// A 160 x 90 picture, red above and blue below, at 25 pictures a second for `seconds`:
// which way it shows tells whether it was turned. The input's arguments (more inputs may
// follow them), and the filter that draws the blue ("-vf" + kRedOverBlue, more filters may
// follow it after a comma).
std::string redOverBlueInput(double seconds = 1);
inline constexpr const char* kRedOverBlue = " -vf drawbox=x=0:y=45:w=160:h=45:color=blue:t=fill";

}  // namespace testing_support
