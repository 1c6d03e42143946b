/*
 * Gives the notice screens their account lookups, body markup and file icons, and runs the
 * thumbnail pipeline. A fetched picture goes from the background queue to the main thread, into a
 * map of bytes awaiting one shared write, and from there to the defaults store. Reads take the
 * waiting bytes before the stored ones, and a bounded set of decoded images sits on top. This
 * state lives in function statics without a lock, so the thumbnail functions belong on the main
 * thread.
 */
#include "notices/NoticeShared.h"

#include "core/FileDownload.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cctype>
#include <list>
#include <map>
#include <regex>

using namespace platform;

namespace notices {

std::string currentUserId() { return MVTAccount::sharedInstance().userId().value_or(""); }

std::string currentRole() { return MVTAccount::sharedInstance().role().value_or(""); }

bool isAdmin() { return currentRole() == "admin"; }

std::string serviceUrl(const std::string& path) { return ServiceAddress::servicePrefix() + path; }

std::string fill(std::string format, std::initializer_list<std::string> arguments) {
    return post::fill(std::move(format), arguments);
}

std::string lowerCased(std::string text) {
    // Works byte by byte; the unsigned char parameter matters because std::tolower is undefined
    // for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

namespace {

// The service's medal pictures are shown from the application's own copies.
std::string replaceMedalPictures(const std::string& text) {
    // Compiled once, on first use. The group keeps what follows "honor_", so a picture named
    // honor_3.gif becomes the local honor_3.gif at 32 by 32. A tag with other attributes or
    // another order stays as it is.
    static const std::regex medal(
        R"re(<img src="http://[\w.]*[/\w]*/static/images/honor/honor_(\w*).gif" class="honor-icon"/>)re");
    return std::regex_replace(text, medal,
                              "<img style=\"vertical-align:text-bottom;\" src='honor_$1.gif' width=32 height=32/>");
}

}  // namespace

std::string noticeBodyMarkup(const std::string& content) {
    // Emoticons and medals do not overlap, so the medal step may come first; the feed's
    // conversion then turns the codes into pictures and the lines into list items.
    post::TextConversion conversion;
    conversion.faceSize = 16;
    return post::convertText(replaceMedalPictures(content), false, conversion);
}

HtmlTextOptions noticeTextOptions() {
    HtmlTextOptions options = postTextOptions(1.2, 1.0);
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    return options;
}

std::string fileIconName(const std::string& type) {
    static const std::pair<std::vector<const char*>, const char*> icons[] = {
        {{"text", "txt"}, "text.png"},
        {{"zip", "rar"}, "zip.png"},
        {{"doc", "doct", "docx"}, "word.png"},
        {{"ppt", "pptx"}, "ppt.png"},
        {{"image", "png", "jpg", "bmp", "gif", "tif", "pcx", "tga", "ico", "tiff", "jpeg"}, "picture.png"},
        {{"excel", "xlsx", "xls"}, "excel.png"},
    };
    // The comparison is exact, so the caller lowers the case first: "jpg" finds picture.png, while
    // "JPG" falls through to link.png.
    for (const auto& [types, icon] : icons)
        for (const char* candidate : types)
            if (type == candidate) return icon;
    return "link.png";
}

namespace {

struct ThumbnailWrites {
    // True from the first store of a batch until the block that writes it has run.
    bool pending = false;
    int writes = 0;
    // The bytes not written yet, by picture id.
    std::map<std::string, std::string> values;
};

ThumbnailWrites& thumbnailState() {
    static ThumbnailWrites state;
    return state;
}

}  // namespace

std::optional<std::string> cachedThumbnail(const std::string& pictureId) {
    // Bytes not written yet are read as the defaults store will give them.
    const auto& pending = thumbnailState().values;
    const auto waiting = pending.find(pictureId);
    std::optional<std::string> bytes =
        waiting != pending.end() ? waiting->second : UserDefaults::standard().dataForKey(pictureId);
    // Empty bytes count as no thumbnail, so an empty waiting entry hides an older stored one.
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

namespace {

// Both containers hold the same ids. Each image keeps the iterator of its place in the order, so
// moving or dropping it needs no search.
struct NoticeDecodedThumbnails {
    std::map<std::string, std::pair<platform::ImageRef, std::list<std::string>::iterator>> images;
    std::list<std::string> usedOrder;  // most recently used first
};
constexpr std::size_t kNoticeDecodedLimit = 150;

NoticeDecodedThumbnails& noticeDecodedThumbnails() {
    static NoticeDecodedThumbnails decoded;
    return decoded;
}

void forgetDecodedThumbnail(const std::string& pictureId) {
    auto& decoded = noticeDecodedThumbnails();
    if (auto known = decoded.images.find(pictureId); known != decoded.images.end()) {
        // The list node goes first, because its iterator is stored in the map entry erased next.
        decoded.usedOrder.erase(known->second.second);
        decoded.images.erase(known);
    }
}

}  // namespace

platform::ImageRef decodedThumbnail(const std::string& pictureId) {
    auto& decoded = noticeDecodedThumbnails();
    // Only what the store still keeps is served (the store may have been read anew).
    if (!thumbnailState().values.contains(pictureId) && !UserDefaults::standard().hasKey(pictureId)) {
        forgetDecodedThumbnail(pictureId);
        return nullptr;
    }
    if (auto known = decoded.images.find(pictureId); known != decoded.images.end()) {
        // Splicing moves the node to the front and leaves the stored iterator valid.
        decoded.usedOrder.splice(decoded.usedOrder.begin(), decoded.usedOrder, known->second.second);
        return known->second.first;
    }
    return nullptr;
}

platform::ImageRef cachedThumbnailImage(const std::string& pictureId) {
    if (auto known = decodedThumbnail(pictureId)) return known;
    auto bytes = cachedThumbnail(pictureId);
    auto image = bytes ? platform::Image::imageWithData(*bytes) : nullptr;
    // A failed decode is not remembered, so such bytes are decoded again on the next call.
    if (image) rememberDecodedThumbnail(pictureId, image);
    return image;
}

void rememberDecodedThumbnail(const std::string& pictureId, const platform::ImageRef& image) {
    if (!image) return;
    auto& decoded = noticeDecodedThumbnails();
    // Dropping the old entry first means that renewing an id at the limit evicts no other. With
    // 150 held, a known id leaves 149 and the loop is skipped; a new id evicts the least recently
    // used one.
    forgetDecodedThumbnail(pictureId);
    while (decoded.images.size() >= kNoticeDecodedLimit && !decoded.usedOrder.empty()) {
        // The map is erased before the pop, since the key is read from the list's last node.
        decoded.images.erase(decoded.usedOrder.back());
        decoded.usedOrder.pop_back();
    }
    decoded.usedOrder.push_front(pictureId);
    decoded.images[pictureId] = {image, decoded.usedOrder.begin()};
}

void storeThumbnail(const std::string& pictureId, const std::string& bytes) {
    // The image decoded from the former bytes must not be served for the new ones.
    forgetDecodedThumbnail(pictureId);
    auto& state = thumbnailState();
    state.values[pictureId] = bytes;
    // Three stores before the block runs make one write: the first schedules it, the others only
    // add to the map.
    if (state.pending) return;
    state.pending = true;
    dispatchMain([] {
        auto& pending = thumbnailState();
        UserDefaults::standard().setDataForKeys(pending.values);
        pending.values.clear();
        pending.pending = false;
        ++pending.writes;
    });
}

int thumbnailWrites() { return thumbnailState().writes; }

}  // namespace notices

#include "platform/BackgroundQueue.h"
#include "platform/UrlRequest.h"
#include "platform/ui/Image.h"
#include "shell/ResourceToken.h"

#include <map>
#include <vector>

namespace notices {

namespace {
constexpr std::size_t kLargestThumbnail = 4u * 1024 * 1024;
constexpr double kThumbnailTimeout = 20;

// An id is present exactly while its fetch is under way, with the callbacks waiting for it.
std::map<std::string, std::vector<std::function<void(const std::string&)>>>& thumbnailsInFlight() {
    static std::map<std::string, std::vector<std::function<void(const std::string&)>>> waiting;
    return waiting;
}
}  // namespace

// The cache is not consulted here. Fetches are keyed by id alone, so a caller who joins a running
// one gets the size the first caller asked for.
void loadThumbnail(const std::string& pictureId, bool big, std::function<void(const std::string& bytes)> done) {
    auto& waiting = thumbnailsInFlight();
    auto found = waiting.find(pictureId);
    if (found != waiting.end()) {
        found->second.push_back(std::move(done));
        return;
    }
    waiting[pictureId].push_back(std::move(done));
    const std::string url = ServiceAddress::resourceThumbnailUrl(pictureId, big ? "big" : "m",
                                                                 shell::getTokenWith(pictureId));
    dispatchBackground([url, pictureId] {
        UrlRequest request(url);
        request.setTimeoutInterval(kThumbnailTimeout);
        std::string bytes = download::fetchPicture(request, kLargestThumbnail).bytes;
        dispatchMain([pictureId, bytes] {
            // The callbacks are taken out and the id erased before any of them runs, so one that
            // asks for the same picture again starts a new fetch instead of growing the list being
            // walked. Erasing before the empty check also lets a failed picture be requested
            // again.
            auto handlers = std::move(thumbnailsInFlight()[pictureId]);
            thumbnailsInFlight().erase(pictureId);
            // On failure no callback is called, so a caller cannot wait for `done` as a sign of
            // the end.
            if (bytes.empty()) return;
            // Stored first, so the callbacks can already read the picture from the cache.
            storeThumbnail(pictureId, bytes);
            for (auto& handler : handlers) handler(bytes);
        });
    });
}

}  // namespace notices
