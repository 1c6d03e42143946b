#pragma once

// The files the composers and recorders make for themselves: pictures "dyna…" in the
// documents folder, takes "<yyyyMMddHHmmss>.wav" with their "<…>wavToAmr.amr" in the
// downloads (each take joined to a clip adds "_new" to the clip's name). A screen removes
// its own when it is discarded or has sent them; those of a screen open when the app
// ended, or of an upload that was lost, are removed at the next start once nothing stored
// names them.

#include <filesystem>
#include <vector>

namespace leftovers {

// Removes such files made before `before` that no unsent post, upload queue entry or cached
// message names, and answers their paths. Removes nothing when the database can't be read,
// nor while a damaged one set aside is kept beside it (its rows may name them).
std::vector<std::filesystem::path> removeUnreferenced(std::filesystem::file_time_type before);

// What a run that was killed or crashed left half written, in the documents folder and the
// folders in it: the temporary files of downloads (download::temporaryPathFor) and of
// replaced files (platform::writeFileAtomically), and the hidden folders of archives being
// unpacked (".<name>.unpacking-<n>"). Only those made before `before`, by another process;
// answers what it removed.
std::vector<std::filesystem::path> removeInterruptedWrites(std::filesystem::file_time_type before);

}  // namespace leftovers
