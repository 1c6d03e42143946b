#pragma once

// The one way a file the app fetches reaches the disk: attachments, class and group files,
// voices, pictures, covers and lesson files. The body goes to a hidden temporary name
// beside the target; only once the reply is seen to be the file is it renamed into place.
// A reply is judged by facts, never by how its body looks: its status, the length it
// announced, the size the list gave for the file (when one did: a body longer or shorter
// is not the file), the service's exact not-found answer, and, for a binary format (a zip
// and the Office files on it, a PDF, a RAR, a 7z, a picture, a voice, a movie, an MP3, a
// WAV), a body that reads as text without the format's signature (FileSignatures.h): a
// body of such a format is kept whatever else its first bytes are, since real files come
// in variants that begin otherwise, and the viewer tells what it cannot show. A format without one
// (a text, a web page, JSON, the old binary Office files that teachers often save as web
// pages) is taken as it comes, whatever it looks like. So the target holds the file or
// nothing: a failed, cancelled or killed download leaves nothing under its name, and what a
// killed one left beside it is removed at the next start (leftovers::removeInterruptedWrites).
//
// A disk that is full or cannot be written is told once, by the app's one teller
// (setStorageFaultTeller), never as the screen's own failure text.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class HttpRequestOperation;
class Image;
class UrlRequest;
}  // namespace platform

// The User-Agent header, the only header of their own that downloads send.
inline constexpr const char* kDownloaderUserAgent = "Mozilla/5.0 (compatible; MSIE 7.0; Windows NT 5.1)";

namespace download {

// What a route answers with, so that a reply can be told from the file.
struct Expect {
    enum class Kind {
        File,     // any file: no text where its format is a binary one (recognisablyNotOfFormat)
        Voice,    // an AMR voice
        Picture,  // a picture the app reads (PNG, JPEG, GIF, BMP, TIFF, WebP, HEIF)
    };
    Kind kind = Kind::File;
    // A file's format: the extension of its name, lower-cased. The downloads and
    // storedFileUsable take it from the target's name when it is empty.
    std::string format;
    // A reply that states no length is refused (the attachment downloads).
    bool lengthRequired = false;
    // An empty body is the file (a library keeps empty files); otherwise it is the
    // service's way of having none. A voice or a picture is never empty.
    bool emptyIsFile = false;
    // The file's size in bytes as the list that named it gave it; a body of any other size
    // (cut short, or a page longer than the file) is not the file.
    std::optional<std::uintmax_t> listedSize;

    static Expect file(bool lengthRequired = false);
    static Expect voice();
    static Expect picture();
};

enum class Outcome {
    Stored,      // the file is at the target
    NotFound,    // the service's text for a resource it does not have, or an empty body (see emptyIsFile)
    NotTheFile,  // a body cut short, without the length it needs, not of the listed size, another kind or format
    Failed,      // no connection, a timeout, an error status, the file could not be renamed
    DiskFull,    // no space left (or the space a file may take)
    ReadOnly,    // the folder cannot be written
    Cancelled,   // never reported to the caller
};

bool isStorageFault(Outcome outcome);
// The fault the system's error number `error` stands for: DiskFull, ReadOnly, else Failed.
Outcome storageOutcome(int error);

struct Result {
    Outcome outcome = Outcome::Failed;
    std::uintmax_t bytes = 0;  // the file's size once stored
    std::string why;           // for the log
};

// The service's whole answer for a resource it does not have: a body of exactly these 18
// bytes, nothing before or after them.
inline constexpr const char* kServiceNotFound = "没有找到资源";

// ---- Telling a reply from the file

// What a reply whose body is `head` (its first bytes; `size` in all) is, for `expect`:
// Stored when it is the file, else why not. `contentLength` is the reply's header (empty
// when absent). The reply's type header is no fact about the file: a document served as a
// web page is still the document.
Outcome examineBody(const std::string& head, std::uintmax_t size, const std::string& contentLength,
                    const Expect& expect);
// The same for a body in a file.
Outcome examineFile(const std::filesystem::path& body, const std::string& contentLength, const Expect& expect);
// Whether a usable file is stored at `path`. One that is not (empty, the service's
// not-found text an earlier version kept, of another size than the list gives the file, or
// without the signature of its kind, or text where the format its name gives is binary) is removed, so that it
// counts as missing and is fetched again. A stored document of a format without a
// signature is never judged by how its bytes look.
bool storedFileUsable(const std::filesystem::path& path, const Expect& expect);

// ---- Names and writing

// The hidden temporary name beside `target` that a download of this process writes to.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);
// Whether a file's name is such a temporary name.
bool isTemporaryName(const std::string& fileName);

// Keeps bytes already checked (a picture fetched into memory and decoded) at `target`,
// through a temporary file and one rename.
Outcome storeBytes(const std::filesystem::path& target, const std::string& bytes);

// ---- Telling a full or read-only disk

// Installed once by the app: tells the person a disk fault in one clear message. Any
// thread may report; the teller runs on the main thread.
void setStorageFaultTeller(std::function<void(Outcome fault)> teller);
void tellStorageFault(Outcome fault);

// ---- Downloads

// One download on the network thread, reported on the main thread. The running download
// holds itself until it ends; cancel() ends it without a report, leaving nothing.
class FileDownload : public std::enable_shared_from_this<FileDownload> {
public:
    using Done = std::function<void(const Result& result)>;
    // (bytes received so far, bytes the reply announced; 0 when it announced none)
    using Progress = std::function<void(long long received, long long expected)>;

    // The request carries the downloaders' User-Agent and `timeout` as its limit of
    // seconds without data moving. An existing file at `target` stays until the new one
    // takes its place. A storage fault is told (tellStorageFault) before `done` hears it.
    static std::shared_ptr<FileDownload> start(const std::string& url, const std::filesystem::path& target,
                                               Expect expect, double timeout, Done done, Progress progress = {});
    void cancel();
    bool isRunning() const { return static_cast<bool>(operation_); }
    const std::filesystem::path& target() const { return target_; }
    std::shared_ptr<platform::HttpRequestOperation> operation() const { return operation_; }

private:
    void finished();
    void failed(int systemError, const std::string& why);
    void report(Result result);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    Expect expect_;
    Done done_;
    std::shared_ptr<platform::HttpRequestOperation> operation_;
};

// The same download on the calling thread (a background one), for the caches.
Result fetchFile(const std::string& url, const std::filesystem::path& target, const Expect& expect, double timeout);

// A picture fetched into memory on the calling (background) thread: the reply checked to be
// a picture, decoded by `decode`, and kept at `cacheFile` (when not empty; an existing file
// is replaced only when `replace`). A picture that cannot be kept is still answered (the
// disk fault is told).
struct Picture {
    std::shared_ptr<platform::Image> image;
    std::string bytes;  // the picture's bytes, when it is one
    Outcome outcome = Outcome::Failed;
};
Picture fetchPicture(const platform::UrlRequest& request, std::size_t maxBytes,
                     const std::filesystem::path& cacheFile = {},
                     const std::function<std::shared_ptr<platform::Image>(const std::string& bytes)>& decode = {},
                     bool replace = true);

}  // namespace download
