/*
 * Works out from a post's type and author what a viewer is offered: tool titles, a visibility
 * label and whether it can be deleted. It also builds the share: PostShare::of fills in title,
 * text and keyed page address, pictureOf fetches the picture bytes separately, and item() copies
 * them over. The caller has to set `picture` before item() for the share to carry one.
 */
#include "details/PostSharing.h"

#include "core/MyMD5.h"
#include "core/Routes.h"

#include "core/MVTPublicMethod.h"
#include "parts/PostRecord.h"
#include "core/InternationalControl.h"

#include "platform/Files.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace {

// The fixed text of the share page's key.
constexpr const char* kShareKeySalt = "Kq5TrwBz2LnxP7d";

}  // namespace

std::vector<std::string> postToolTitles(const Post& post, const std::string& viewerId) {
    const bool own = post.isOwnBy(viewerId);
    if (post.type == "vote") return own ? std::vector<std::string>{"赞", "评论"} : std::vector<std::string>{"赞", "评论", "举报"};
    if (post.type == "share" || post.type == "essay") {
        std::vector<std::string> titles{"赞", "评论", "转发", "分享"};
        if (!own) titles.push_back("举报");
        return titles;
    }
    return {"赞", "评论"};
}

std::string postVisibilityLabel(const Post& post, const std::string& viewerId, const std::string& viewerRole) {
    if (!post.isOwnBy(viewerId) || viewerRole == "parent") return "";
    const std::string key = post.visibilityKey(viewerRole);
    return key.empty() ? std::string() : localized(key);
}

bool postDeletableBy(const Post& post, const std::string& viewerId) {
    const std::string& type = post.type;
    return post.isOwnBy(viewerId) && (type == "share" || type == "essay" || type == "class_album" || type == "activity");
}

std::string praiserNamesOf(const Post& post) {
    // The comma depends on what was already written, not on the position, so a nameless first
    // praiser leaves no leading comma: "", "Ann", "Bo" gives "Ann,Bo".
    std::string names;
    for (const auto& praiser : post.praisers)
        if (!praiser.name.empty()) names += (names.empty() ? "" : ",") + praiser.name;
    return names;
}

std::string PostShare::keyFor(const std::string& itemId) {
    std::string key = MyMD5::md5(itemId + kShareKeySalt);
    // The unsigned char parameter matters: std::toupper is undefined for negative values other
    // than EOF.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return key;
}

PostShare PostShare::of(const Post& post, const std::string& plainText) {
    PostShare share;
    share.title = post.title.empty() ? localized("岚溪校讯动态") : post.title;
    share.content = post.content.empty() || plainText.empty() ? localized("来自岚溪校讯的分享") : plainText;
    share.url = routes::sharePage.urlOfSegments({post.id}) + "?key=" + keyFor(post.id);
    return share;
}

std::string PostShare::pictureOf(const Post& post) {
    const std::string id = post.pictures.empty() ? std::string() : post.pictures.front().id;
    // The id becomes part of a file name, so it is checked first; one that fails goes straight to
    // the app's picture.
    if (post::isPlainName(id)) {
        const std::string cache = MVTPublicMethod::getPathByFileName("account_" + id, "png");
        // An empty file counts as no picture, so it falls through to the app's own as a missing
        // one does.
        if (auto bytes = readFile(cache, 8u * 1024 * 1024); bytes && !bytes->empty()) return *bytes;
    }
    auto picture = Image::imageNamed("tirra.png");
    return picture ? picture->pngData() : std::string();
}

ShareItem PostShare::item() const {
    ShareItem item;
    item.title = title;
    item.content = content;
    item.url = url;
    item.image = picture;
    item.thumbImage = picture;
    return item;
}
