#pragma once

// Programs of other makers that the tests run (bsdtar, 7z, zip, python3, ffmpeg, xdotool,
// xclip) read and write file names and typed text in the character set of their locale.
// The caller's locale may be C (ASCII only) or one that is not generated on this machine
// (which those programs also take as C): they run in C.UTF-8, which every Debian has,
// whatever the caller's LANG. The app under test gets the locale its test means instead.

#include <string>

namespace testing_support {

// `shellCommand` (for sh -c: std::system, popen) with the peer programs' locale.
inline std::string peerCommand(const std::string& shellCommand) {
    return "export LC_ALL=C.UTF-8; " + shellCommand;
}

// An environment entry of the caller's that would override the locale a test gives the
// app it starts ("LC_ALL=...", "LC_CTYPE=...", "LC_MESSAGES=...").
inline bool overridesLocale(const std::string& entry) {
    return entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LC_CTYPE=", 0) == 0 ||
           entry.rfind("LC_MESSAGES=", 0) == 0;
}

}  // namespace testing_support
