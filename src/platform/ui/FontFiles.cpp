// Font faces that read their file instead of mapping it.
//
// FreeType opens a face by path by mapping the whole file and reading glyphs from the
// mapping. The CJK fonts are 20 MB files, and each glyph first drawn from one faults in the
// kernel's 64 KB around it: a few hundred different Chinese characters on the screens kept
// some 9 MB of each font resident in the program. A face opened by path here reads the bytes
// FreeType asks for with pread instead (the file stays in the kernel's page cache either
// way): a glyph costs a read of its own few hundred bytes.
//
// cairo (for every face pango draws with) and fontconfig open faces through FT_New_Face, a
// call into the FreeType library, so the program's own definition below is the one they get.

#include "platform/ui/FontFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long> openedFaces{0};

int descriptorOf(FT_Stream stream) { return int(stream->descriptor.value); }

// A read of `count` bytes at `offset`, or (count 0) a seek, which answers non-zero when it
// falls past the end.
unsigned long readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset > stream->size ? 1 : 0;
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = pread(descriptorOf(stream), buffer + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}

// FreeType calls this once the face is done with (or could not be opened); the stream is ours.
void closeFontFile(FT_Stream stream) {
    close(descriptorOf(stream));
    delete stream;
}

}  // namespace

extern "C" FT_Error FT_New_Face(FT_Library library, const char* pathname, FT_Long faceIndex, FT_Face* face) {
    // What FT_Open_Face refuses before it takes the stream (which it closes on any later failure).
    if (!library) return FT_Err_Invalid_Library_Handle;
    if (!pathname || (!face && faceIndex >= 0)) return FT_Err_Invalid_Argument;
    const int fd = open(pathname, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto* stream = new FT_StreamRec{};
    stream->descriptor.value = fd;
    stream->size = static_cast<unsigned long>(status.st_size);
    stream->read = readFontFile;
    stream->close = closeFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    const FT_Error error = FT_Open_Face(library, &args, faceIndex, face);
    if (!error) ++openedFaces;
    return error;
}

namespace platform::fontfiles {

long facesReadOnDemand() { return openedFaces.load(); }

}  // namespace platform::fontfiles
