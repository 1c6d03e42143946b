/*
 * Builds ffmpeg command lines and runs them through the shell, counting exit status 0 as success.
 * Paths are put between single quotes, so they must not contain one, while the arguments reach the
 * shell as they are.
 */
#include "support/FfmpegClips.h"
#include "support/PeerPrograms.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace testing_support {

namespace {

bool run(const std::string& command) {
    const int status = std::system(peerCommand(command).c_str());
    if (status != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return status == 0;
}

}  // namespace

bool ffmpegClip(const std::filesystem::path& path, const std::string& arguments, int rotate) {
    if (rotate == 0) return run("ffmpeg -nostdin -v error -y " + arguments + " '" + path.string() + "'");
    // The unturned clip keeps the file's extension, from which ffmpeg picks the container: "a.mp4"
    // goes through "unturned-a.mp4" in the same folder.
    const auto plain = path.parent_path() / ("unturned-" + path.filename().string());
    const bool ok = run("ffmpeg -nostdin -v error -y " + arguments + " '" + plain.string() + "'") &&
                    run("ffmpeg -nostdin -v error -y -i '" + plain.string() + "' -c copy -metadata:s:v:0 rotate=" +
                        std::to_string(rotate) + " '" + path.string() + "'");
    std::error_code error;
    std::filesystem::remove(plain, error);
    return ok;
}

std::string redOverBlueInput(double seconds) {
    return "-f lavfi -i color=c=red:s=160x90:r=25:d=" + std::to_string(seconds);
}

}  // namespace testing_support
