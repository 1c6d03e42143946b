/*
 * Fetches a picture by address, decodes it in the background and shows it, with a
 * least-recently-used cache shared by the views. setUrl() drops the previous request and tries the
 * cache; startLoading() fetches, then loaded() hands the body to the decoder and decoded() stores
 * and shows the result. Callbacks hold the view weakly, and request_ tells a current decode from a
 * stale one.
 */
#include "platform/ui/LazyImageView.h"

#include "platform/HttpRequestOperation.h"
#include "platform/UrlRequest.h"

#include <cctype>
#include <list>
#include <unordered_map>

namespace platform {

namespace {

constexpr std::size_t kCachedPictures = 64;

// Counts four bytes a pixel, so 100 by 100 pixels is 40,000 bytes. The image must not be null.
std::size_t pixelBytes(const ImageRef& image) { return std::size_t(image->pixelWidth()) * image->pixelHeight() * 4; }

// `order` runs from most to least recently used and `index` points into it by address. Both must
// change together, and `bytes` must equal the sum of pixelBytes() over the list.
struct PictureCache {
    std::list<std::pair<std::string, ImageRef>> order;
    std::unordered_map<std::string, decltype(order)::iterator> index;
    std::size_t bytes = 0;

    ImageRef find(const std::string& url) {
        auto found = index.find(url);
        if (found == index.end()) return nullptr;
        // A hit moves to the front. Splicing keeps list iterators valid, so the index needs no
        // update.
        order.splice(order.begin(), order, found->second);
        return found->second->second;
    }
    void put(const std::string& url, ImageRef image) {
        // An address already cached is taken out first; otherwise its bytes would be counted twice
        // and its old list node orphaned.
        if (auto found = index.find(url); found != index.end()) {
            bytes -= pixelBytes(found->second->second);
            order.erase(found->second);
            index.erase(found);
        }
        bytes += pixelBytes(image);
        order.emplace_front(url, std::move(image));
        index[url] = order.begin();
        // The newest picture stays whatever its size: the view showing it holds it anyway.
        while (order.size() > 1 && (order.size() > kCachedPictures || bytes > LazyImageView::kCachedPictureBytes)) {
            // The size and the key are read from the last node, so both steps must come before
            // pop_back().
            bytes -= pixelBytes(order.back().second);
            index.erase(order.back().first);
            order.pop_back();
        }
    }
    void clear() {
        order.clear();
        index.clear();
        bytes = 0;
    }
};

PictureCache& pictureCache() {
    static PictureCache cache;
    return cache;
}

}  // namespace

LazyImageView::LazyImageView() = default;

LazyImageView::LazyImageView(const Rect& frame) : ImageView(frame) {}

LazyImageView::~LazyImageView() {
    if (operation_) operation_->cancel();
}

bool LazyImageView::isRemoteAddress(const std::string& url) {
    std::string head;
    for (std::size_t i = 0; i < url.size() && i < 8; ++i) head += char(std::tolower(static_cast<unsigned char>(url[i])));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

void LazyImageView::clearCache() {
    pictureCache().clear();
}

void LazyImageView::setUrl(const std::string& url) {
    if (operation_) {
        operation_->cancel();
        operation_.reset();
    }
    // Makes any decode still running for the earlier address stale; cancelling the operation
    // cannot stop that one.
    ++request_;
    decoding_ = false;
    url_ = url;
    requested_ = false;
    if (auto cached = pictureCache().find(url_)) {
        setImage(cached);
        return;
    }
    if (window() && loadsInWindow_) startLoading();
}

void LazyImageView::didMoveToWindow() {
    ImageView::didMoveToWindow();
    if (window() && loadsInWindow_ && !requested_) startLoading();
}

void LazyImageView::startLoading() {
    // A request is made at most once per setUrl(): requested_ stays set after a failure, so
    // returning to the window does not fetch again.
    if (requested_ || !isRemoteAddress(url_)) return;
    if (auto cached = pictureCache().find(url_)) {
        setImage(cached);
        return;
    }
    requested_ = true;
    UrlRequest request(url_);
    request.setTimeoutInterval(kTimeout);
    // Weak, so a pending request does not keep the view alive. shared_from_this() requires the
    // view to be owned by a shared_ptr.
    std::weak_ptr<LazyImageView> weak = std::static_pointer_cast<LazyImageView>(shared_from_this());
    operation_ = HttpRequestOperation::operationWithRequest(
        std::move(request),
        [weak](HttpRequestOperation&, const std::string& body) {
            if (auto self = weak.lock()) self->loaded(body);
        },
        [weak](HttpRequestOperation&, const HttpError&) {
            if (auto self = weak.lock()) self->operation_.reset();
        });
    operation_->setMaxResponseBytes(kMaxBytes);
    operation_->start();
}

void LazyImageView::loaded(const std::string& body) {
    operation_.reset();
    // Decoded on a worker; shown when it comes unless the view was given another address.
    decoding_ = true;
    const unsigned long request = request_;
    std::weak_ptr<LazyImageView> weak = std::static_pointer_cast<LazyImageView>(shared_from_this());
    Image::decodeInBackground(body, [weak, request](ImageRef picture) {
        if (auto self = weak.lock(); self && self->request_ == request) self->decoded(picture);
    });
}

void LazyImageView::decoded(const ImageRef& picture) {
    decoding_ = false;
    if (!picture) return;
    // url_ is still the address this picture came from, because the caller has compared request_.
    pictureCache().put(url_, picture);
    setImage(picture);
    const Size size = picture->size();
    // Without a positive display size in both directions there is nothing to compare, so no report
    // is made.
    if (displaySize_.width > 0 && displaySize_.height > 0 &&
        (size.width != displaySize_.width || size.height != displaySize_.height)) {
        if (auto listener = delegate()) listener->lazyImageViewDidChangeImageSize(*this, size);
    }
}

}  // namespace platform
