/*
 * Fetches files and pictures over HTTP and lets a body reach its target only after its length and
 * first bytes have been checked. FileDownload::start works through callbacks, while fetchFile and
 * fetchPicture block the calling thread. The two file paths write to a temporary file beside the
 * target, examine it, then rename it or remove it; fetchPicture examines and decodes the body in
 * memory before caching it. Disk faults from these paths also go to one installed teller, which is
 * called on the main queue.
 */
#include "core/FileDownload.h"

#include "core/AmrCodec.h"
#include "core/FileSignatures.h"

#include "platform/Files.h"
#include "platform/HttpEngine.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ui/Image.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace download {

namespace {

// Enough of a body to tell the not-found answer and a checkable kind of file by.
constexpr std::size_t kHeadBytes = 16 * 1024;
// temporaryPathFor writes this mark and isTemporaryName looks for it, so the two must agree on it
// and on the numbers that follow.
constexpr const char* kTemporaryMark = ".download-";

std::mutex& tellerMutex() {
    static std::mutex mutex;
    return mutex;
}
// The installed function is shared between threads; hold tellerMutex while reading or replacing
// it.
std::function<void(Outcome)>& teller() {
    static std::function<void(Outcome)> installed;
    return installed;
}

// Reads at most 16384 bytes, then shrinks the text to what was really read. A file that cannot be
// opened gives an empty head.
std::string headOf(const fs::path& file, std::uintmax_t size) {
    std::ifstream in(file, std::ios::binary);
    std::string head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kHeadBytes)), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// The outcome of a reply that did not come whole as a file.
Result failureOf(const platform::HttpError& error) {
    // A system error counts as a storage fault only when storageOutcome maps it to one: ENOSPC
    // gives DiskFull, whereas a refused connection falls through to Failed.
    if (error.systemError) {
        const Outcome fault = storageOutcome(error.systemError);
        if (isStorageFault(fault)) return {fault, 0, error.message};
    }
    return {Outcome::Failed, 0, error.message};
}

}  // namespace

Expect Expect::file(bool lengthRequired) {
    Expect expect;
    expect.lengthRequired = lengthRequired;
    return expect;
}

Expect Expect::voice() {
    Expect expect;
    expect.kind = Kind::Voice;
    return expect;
}

Expect Expect::picture() {
    Expect expect;
    expect.kind = Kind::Picture;
    return expect;
}

bool isStorageFault(Outcome outcome) { return outcome == Outcome::DiskFull || outcome == Outcome::ReadOnly; }

Outcome storageOutcome(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // past the largest file the disk or this process may write
            return Outcome::DiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return Outcome::ReadOnly;
        default:
            return Outcome::Failed;
    }
}

namespace {

// The service's answer for a resource it does not have is exactly its 18 bytes (a text that
// merely begins or ends like it is a file); an empty body is its way of having none, but
// where a library keeps empty files.
bool isServiceNotFound(const std::string& head, std::uintmax_t size, const Expect& expect) {
    if (size == std::string_view(kServiceNotFound).size() && head == kServiceNotFound) return true;
    return size == 0 && !expect.emptyIsFile;
}

// What a body is for `expect` by the facts a stored file still has: its bytes' count and
// its first bytes, for a checkable kind or a format with a signature.
Outcome examineBytes(const std::string& head, std::uintmax_t size, const Expect& expect) {
    // This test comes first so that the service's answer is NotFound even when its size differs
    // from the listed one.
    if (isServiceNotFound(head, size, expect)) return Outcome::NotFound;
    if (expect.listedSize && size != *expect.listedSize) return Outcome::NotTheFile;
    switch (expect.kind) {
        case Expect::Kind::Voice:
            if (!head.starts_with(voicecodec::kAmrMagic)) return Outcome::NotTheFile;
            break;
        case Expect::Kind::Picture:
            if (!platform::Image::pictureType(head)) return Outcome::NotTheFile;
            break;
        case Expect::Kind::File:
            // An empty file a library keeps has no bytes to begin with.
            if (size > 0 && recognisablyNotOfFormat(expect.format, head)) return Outcome::NotTheFile;
            break;
    }
    return Outcome::Stored;
}

// The expectation for a file kept at `target`: its format, when none was given, is the
// one the target's name gives.
Expect forTarget(Expect expect, const fs::path& target) {
    // A format the caller gave is kept, and voices and pictures are left alone because they are
    // checked by their own signatures.
    if (expect.kind == Expect::Kind::File && expect.format.empty()) expect.format = formatOfName(target.filename().string());
    return expect;
}

}  // namespace

Outcome examineBody(const std::string& head, std::uintmax_t size, const std::string& contentLength,
                    const Expect& expect) {
    // Checked before the length, so a not-found answer keeps its own outcome even without a
    // Content-Length where one is required.
    if (isServiceNotFound(head, size, expect)) return Outcome::NotFound;
    if (!contentLength.empty()) {
        char* end = nullptr;
        const unsigned long long announced = std::strtoull(contentLength.c_str(), &end, 10);
        // When end has not moved, the header held no number. An announced 1024 with 1000 bytes
        // received means the body was cut short, and it is refused.
        if (end == contentLength.c_str() || announced != size) return Outcome::NotTheFile;
    } else if (expect.lengthRequired) {
        return Outcome::NotTheFile;
    }
    return examineBytes(head, size, expect);
}

Outcome examineFile(const fs::path& body, const std::string& contentLength, const Expect& expect) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(body, ec);
    if (ec) return Outcome::Failed;
    return examineBody(headOf(body, size), size, contentLength, expect);
}

// This is more than a question: a regular file that fails the check is deleted, so that it can be
// fetched anew. A folder or a missing path just gives false.
bool storedFileUsable(const fs::path& path, const Expect& expect) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::is_regular_file(status)) return false;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return false;
    // A stored file has no headers left: it is judged by what its bytes still tell.
    if (examineBytes(headOf(path, size), size, forTarget(expect, path)) == Outcome::Stored) return true;
    platform::log("stored download is not the file, removed: %s", path.c_str());
    fs::remove(path, ec);
    return false;
}

// The temporary file lies in the target's own folder, so the later rename need not cross file
// systems. The process id and the counter keep parallel downloads of one target apart: for "a.pdf"
// in process 41 the first name is ".a.pdf.download-41-0".
fs::path temporaryPathFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    // A short part of the name keeps the temporary name within what file systems take.
    std::string name = target.filename().string().substr(0, 64);
    return target.parent_path() /
           ("." + name + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

bool isTemporaryName(const std::string& fileName) {
    if (fileName.size() < 2 || fileName.front() != '.') return false;
    // The last mark is the one that counts, since the target's own name may contain it too. For
    // ".a.pdf.download-41-0" the rest is "41-0", digits on both sides of the dash, so it matches;
    // ".a.pdf.download-41" has no dash and does not.
    const auto mark = fileName.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return false;
    const std::string_view numbers = std::string_view(fileName).substr(mark + std::string_view(kTemporaryMark).size());
    const auto dash = numbers.find('-');
    // The unsigned char matters because isdigit is undefined for negative values, which bytes
    // beyond ASCII can be where char is signed.
    auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    return dash != std::string_view::npos && digits(numbers.substr(0, dash)) && digits(numbers.substr(dash + 1));
}

Outcome storeBytes(const fs::path& target, const std::string& bytes) {
    const std::error_code error = platform::writeFileAtomicallyWithError(target, bytes);
    if (!error) return Outcome::Stored;
    const Outcome fault = storageOutcome(error.value());
    platform::log("not stored: %s (%s)", target.c_str(), error.message().c_str());
    // The fault is told here already, so callers such as fetchPicture need not tell it again.
    if (isStorageFault(fault)) tellStorageFault(fault);
    return fault;
}

void setStorageFaultTeller(std::function<void(Outcome)> tell) {
    std::lock_guard lock(tellerMutex());
    teller() = std::move(tell);
}

void tellStorageFault(Outcome fault) {
    if (!isStorageFault(fault)) return;
    platform::dispatchMain([fault] {
        // The function is copied under the lock and called after its release, so a teller may
        // install another one without a deadlock.
        std::function<void(Outcome)> tell;
        {
            std::lock_guard lock(tellerMutex());
            tell = teller();
        }
        if (tell) tell(fault);
    });
}

// ---- FileDownload

std::shared_ptr<FileDownload> FileDownload::start(const std::string& url, const fs::path& target, Expect expect,
                                                  double timeout, Done done, Progress progress) {
    auto download = std::make_shared<FileDownload>();
    download->target_ = target;
    download->expect_ = forTarget(std::move(expect), target);
    download->done_ = std::move(done);
    // A target ending in a slash has no file name and is refused here, before a folder is made or
    // a request sent.
    if (url.empty() || target.empty() || !target.has_filename()) {
        // Reported on the next turn, as every other outcome is: the caller has set itself up.
        platform::dispatchMain([download] { download->report({Outcome::Failed, 0, "nothing to fetch"}); });
        return download;
    }
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) {
        const int error = ec.value();
        platform::dispatchMain([download, error] { download->failed(error, "cannot make the folder"); });
        return download;
    }
    download->temporary_ = temporaryPathFor(target);
    platform::UrlRequest request(url);
    request.setTimeoutInterval(timeout);
    request.setValue(kDownloaderUserAgent, "User-Agent");
    download->operation_ = std::make_shared<platform::HttpRequestOperation>(request);
    download->operation_->setResponseFile(download->temporary_);
    // The handlers hold the download until it ends (the operation drops them after the call).
    download->operation_->setCompletionBlockWithSuccess(
        [download](platform::HttpRequestOperation&, const std::string&) { download->finished(); },
        [download](platform::HttpRequestOperation&, const platform::HttpError& error) {
            download->failed(error.systemError, error.message);
        });
    if (progress) download->operation_->setDownloadProgressBlock(std::move(progress));
    download->operation_->start();
    return download;
}

// Clearing done_ means the caller hears nothing more, and a success handler that still runs finds
// no operation_ and returns.
void FileDownload::cancel() {
    if (operation_) operation_->cancel();  // the network thread removes what it wrote
    operation_.reset();
    done_ = nullptr;
}

void FileDownload::finished() {
    auto operation = operation_;
    if (!operation) return;
    Outcome outcome = examineFile(temporary_, operation->responseHeader("Content-Length"), expect_);
    std::error_code ec;
    // The size is taken before the rename, after which the temporary name no longer exists.
    const std::uintmax_t size = fs::file_size(temporary_, ec);
    if (outcome == Outcome::Stored) {
        // The target appears under its name only here, once the body has passed, so a failed
        // download leaves an earlier file in place. A failed rename is turned into a storage
        // outcome and the temporary file is removed below.
        fs::rename(temporary_, target_, ec);
        if (!ec) return report({Outcome::Stored, size, ""});
        outcome = storageOutcome(ec.value());
    }
    fs::remove(temporary_, ec);
    report({outcome, 0, "the reply is not the file"});
}

void FileDownload::failed(int systemError, const std::string& why) {
    // Wrapping the error lets folder errors and network errors share the mapping in failureOf.
    platform::HttpError error;
    error.systemError = systemError;
    error.message = why;
    report(failureOf(error));
}

void FileDownload::report(Result result) {
    operation_.reset();
    // The callback is moved out before it is called, so it runs at most once and whatever it
    // captured is released when this call ends. It comes last, after the operation is dropped and
    // a storage fault is passed on.
    auto done = std::move(done_);
    done_ = nullptr;
    if (result.outcome != Outcome::Stored) platform::log("download failed: %s: %s", target_.c_str(), result.why.c_str());
    if (isStorageFault(result.outcome)) tellStorageFault(result.outcome);
    if (done) done(result);
}

// ---- On the calling thread

Result fetchFile(const std::string& url, const fs::path& target, const Expect& expect, double timeout) {
    if (url.empty() || target.empty()) return {Outcome::Failed, 0, "nothing to fetch"};
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) {
        const Outcome fault = storageOutcome(ec.value());
        tellStorageFault(fault);
        return {fault, 0, "cannot make the folder"};
    }
    const fs::path temporary = temporaryPathFor(target);
    platform::UrlRequest request(url);
    request.setTimeoutInterval(timeout);
    request.setValue(kDownloaderUserAgent, "User-Agent");
    // The promise is held by a shared pointer because std::function needs a callable that can be
    // copied, and a promise can only be moved.
    auto promise = std::make_shared<std::promise<platform::HttpResponse>>();
    auto answer = promise->get_future();
    platform::HttpEngine::shared().start(
        request, platform::kDefaultMaxResponseBytes,
        {[promise](platform::HttpResponse response) { promise->set_value(std::move(response)); }, nullptr}, temporary);
    // Blocks until the engine's handler has set the promise, so fetchFile must not run on the
    // thread that calls that handler.
    const platform::HttpResponse response = answer.get();
    Result result;
    if (response.error) {
        result = failureOf(*response.error);
    } else {
        Outcome outcome = examineFile(temporary, response.header("Content-Length"), forTarget(expect, target));
        const std::uintmax_t size = fs::file_size(temporary, ec);
        if (outcome == Outcome::Stored) {
            fs::rename(temporary, target, ec);
            if (ec) outcome = storageOutcome(ec.value());
        }
        // A size is given only for a stored file; otherwise it is 0 and the temporary file is
        // removed. A failed rename takes this second way too, since outcome was changed above.
        result = {outcome, outcome == Outcome::Stored ? size : 0, ""};
        if (outcome != Outcome::Stored) fs::remove(temporary, ec);
    }
    if (isStorageFault(result.outcome)) tellStorageFault(result.outcome);
    return result;
}

Picture fetchPicture(const platform::UrlRequest& request, std::size_t maxBytes, const fs::path& cacheFile,
                     const std::function<std::shared_ptr<platform::Image>(const std::string&)>& decode, bool replace) {
    Picture picture;
    platform::HttpResponse response = platform::HttpEngine::shared().fetch(request, maxBytes);
    if (response.error) return picture;
    // Only the head is copied for the signature check, while the full body size goes along to be
    // compared with Content-Length.
    picture.outcome = examineBody(response.body.substr(0, kHeadBytes), response.body.size(),
                                  response.header("Content-Length"), Expect::picture());
    if (picture.outcome != Outcome::Stored) return picture;
    picture.image = decode ? decode(response.body) : platform::Image::imageWithData(response.body);
    // A body can begin like a picture and still not decode, so it is refused here, before it can
    // reach the cache.
    if (!picture.image) {
        picture.outcome = Outcome::NotTheFile;
        return picture;
    }
    picture.bytes = std::move(response.body);
    std::error_code ec;
    // With replace unset, an existing cache file is left alone and the outcome stays Stored. If
    // writing fails, the outcome tells why, but image and bytes stay filled, so the picture can
    // still be shown.
    if (!cacheFile.empty() && (replace || !fs::exists(cacheFile, ec))) picture.outcome = storeBytes(cacheFile, picture.bytes);
    return picture;
}

}  // namespace download
