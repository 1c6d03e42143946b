// Class albums of the sample school and their pictures:
//   GET  services/norvo/class/<user>/album/list            the albums of the user's classes:
//        "limit", "page" (from 1)
//   GET  services/norvo/class/album/<album>/photo/list     an album's photos: "limit", "page"
//   POST services/norvo/class/<user>/album/<album>/photo/delete   "moduleTypeIds" ("a,b")
//   GET  services/norvo/feed/<user>/list/1 with "filter" "type:class_album"
//        the photo posts of the user's classes, newest first ("limit",
//        "maxIdNotIncludeSelf", "minIdNotIncludeSelf"); any other filter goes on to the feed
//   GET  services/norvo/<user>/class/album/power/list         the albums the user may fill
//   GET  services/norvo/teacher/<user>/manager/classes        the classes a teacher may make
//        a class album in: "id", "name" (none for other roles)
//   POST services/norvo/class/<user>/album/<album>/upload/photo "description", "image" parts:
//        kept with the album, a photo post made; answers "resourceModuleIds"
//   POST services/norvo/class/<class>/<user>/album/add      "name", "description", "power":
//        answers "albumId"
//   POST services/norvo/class/<album>/<user>/album/edit     "name", "description", "power"
//   GET  services/norvo/forum/<user>/<forum>/<field>/album/list   a group's albums under
//        "list": "limit", "maxIdNotIncludeSelf"
//   POST services/norvo/forum/<user>/<forum>/<field>/album/save   multipart "name",
//        "description" (a new album, answers "id"), with "id" an edit; with "image" parts
//        and "id" an upload of photos into that album
//   GET  services/norvo/forum/<user>/<forum>/<field>/album/<album>/remove
//   GET  services/norvo/forum/<user>/<forum>/<field>/<album>/photo/list  "limit", "page"
//   GET  services/norvo/forum/<user>/<forum>/<field>/<album>/photo/remove  "ids" ("a,b")
//   GET  resource/view/img_thumb/<id>?size=m|big            an album picture, 240 or 640 px wide
//   GET  resource/<id>/download                             an album picture whole, 1600 x 1200
// Album pictures are drawn from their number (a scene and a Chinese caption) and sent as
// JPEG; each is drawn once and kept. The photo posts live in the feed's store, in the
// service-only class "album:<class>", which the class circle does not list.
#include "DrawnPictures.h"
#include "FeedStore.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace sample_service {

namespace {

using nlohmann::json;

// Ids of the sample: albums 501-512, photos 7xxxx, thumbnails 77xxxx, whole pictures 78xxxx,
// photo posts 901-917. Uploaded photos take the numbers after.
constexpr long long kFirstAlbum = 501;
// Also the bound of kAlbumNames, so a larger count needs more names: an entry without an
// initializer would be a null pointer, which fillSampleAlbums turns into a std::string.
constexpr int kAlbumCount = 12;
// The sample posts get 901 + i, with i from 0 to 16, so the last one is 917.
constexpr long long kFirstArchivePost = 901;
constexpr int kArchivePostCount = 17;
// A lower bound, not a counter: an upload takes the larger of this and the feed's own next id,
// which keeps it above the sample posts even when the feed's counter is still low.
constexpr long long kFirstUploadPost = 1000;

// Position i names album 501 + i. The order matters, because fillSampleAlbums picks its special
// cases by the same index: position 2, for one, is the album left without photos.
const char* const kAlbumNames[kAlbumCount] = {"默认相册", "春游", "空相册",   "运动会", "六一儿童节", "手工课",
                                              "读书角",   "秋游", "元旦联欢", "科学课", "美术作品",   "毕业照"};
// The two users of this list index it with "% 8", so adding or removing a caption means changing
// that number in addArchivePosts and drawAlbumPicture too.
const char* const kSceneCaptions[] = {"春游", "运动会", "手工课", "读书角", "联欢会", "科学实验", "美术课", "合影"};

// Reads a whole text as a number, or gives -1. Text that is empty, not a number or too large makes
// std::stoll throw, which ends in the same -1. Callers need no check of their own: a lookup with
// -1 finds no album, and the clamps on "limit" and "page" lift it to 1.
long long albumNumber(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        // std::stoll stops at the first character it can't use, so "12a" would pass as 12. Here
        // used is 2 and the size is 3, which gives -1.
        return used == text.size() ? value : -1;
    } catch (...) {
        return -1;
    }
}

// Ids come as JSON numbers or as strings, and this brings both to one form for comparing: 501 and
// "501" both give "501". Null or another type gives an empty text, which albumNumber then turns
// into -1.
std::string albumText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

// The two numbers are counted separately. Class albums remove a photo by its picture number plus
// 780000, group albums by id, and the same drawn scene may stand behind several photos.
struct AlbumPhoto {
    long long id;          // removal key of group albums, and the post attachment id
    long long picture;     // the scene drawn
};

// Shared by the album handlers through one shared_ptr. The mutex guards the other fields, counters
// included, and is not recursive: a helper called under the lock must not lock again.
struct AlbumStore {
    std::mutex mutex;
    json albums = json::array();                       // newest first
    // Holds the photos of class albums and group albums alike. That works because new albums of
    // both kinds take their id from nextAlbum. An album without photos still has an entry, which
    // is how handlers tell it from an unknown one.
    std::map<long long, std::vector<AlbumPhoto>> photos;  // by album id, newest first
    // Uploaded pictures are here as well, under "<picture>/upload", with the bytes as they came.
    std::map<std::string, std::string> drawn;            // "<picture>/<width>" -> JPEG
    long long nextPhoto = 70001;
    // Starts well above the numbers of the drawn sample pictures, so an upload never takes over
    // one of them. albumPictureOf accepts numbers up to 9999, which is the upper end for uploads
    // as well.
    long long nextUpload = 5000;
    // Starts above the last sample album, 512, and serves class albums and group albums together.
    long long nextAlbum = 600;
    // An entry is made and filled by groupAlbumsOf when a group is first asked about.
    std::map<std::string, json> groupAlbums;  // by "<forum>/<field>", newest first
};

// Compares whole items of the comma-separated list, so class "1" does not match a user with
// "11,12". Spaces are not trimmed, and a user without "classIds" is in no class.
bool userInClass(const json& user, const std::string& classId) {
    std::stringstream classes(user.value("classIds", ""));
    for (std::string item; std::getline(classes, item, ',');)
        if (item == classId) return true;
    return false;
}

std::string albumClassOf(const json& album) { return album.value("classId", ""); }

// The photo as the lists send it.
json photoRecord(const AlbumPhoto& photo) {
    // Both resource ids come from the picture number, not from the photo id: picture 21 gives
    // "770021" for the thumbnail and "780021" for the whole picture. albumPictureOf undoes this
    // when the picture is fetched.
    return {{"id", photo.id},
            {"resourceId", std::to_string(770000 + photo.picture)},
            {"resourceModuleId", std::to_string(780000 + photo.picture)}};
}

// Runs before the routes exist, so it takes no lock. It moves nextPhoto on, and later uploads
// continue from there.
void fillSampleAlbums(AlbumStore& store) {
    // Runs on across the albums, so no two sample photos of class albums show the same picture.
    long long picture = 1;
    for (int i = 0; i < kAlbumCount; ++i) {
        const long long id = kFirstAlbum + i;
        // Every third album, i = 2, 5, 8 and 11, goes to the second class.
        const std::string classId = i % 3 == 2 ? "12" : "11";
        // Album 502 gets 20 photos, more than the default page of 15, so its list has a second
        // page. Album 503 stays empty. The others get 1 to 7: for i = 4, 20 % 7 is 6, which makes
        // 7.
        const int count = i == 1 ? 20 : i == 2 ? 0 : 1 + (i * 5) % 7;
        std::vector<AlbumPhoto> photos;
        for (int k = 0; k < count; ++k) photos.push_back({store.nextPhoto++, picture++});
        // The owner "-1" marks the first album as nobody's own. The count is sent as a text, and
        // the dateline goes back by 86400 seconds, one day, from album to album.
        json album = {{"id", id},
                      {"uid", i == 0 ? "-1" : (i % 4 == 3 ? "1002" : "1001")},
                      {"name", kAlbumNames[i]},
                      {"count", std::to_string(count)},
                      {"dateline", 1767600000 - i * 86400},
                      {"classId", classId},
                      {"classFullName", classId == "11" ? "三年级一班" : "三年级二班"},
                      {"description", std::string(kAlbumNames[i]) + "的照片"},
                      {"ismanager", "1"}};
        // An empty album has no cover, and front() on an empty vector would be undefined, so the
        // field is left out.
        if (!photos.empty()) album["resourceId"] = std::to_string(770000 + photos.front().picture);
        store.albums.push_back(album);
        store.photos[id] = photos;
    }
}

// The photo posts: mood 55 on one, student authors, emoticons and line breaks in the texts.
void addArchivePosts(FeedStore& feed) {
    // Taken in turn with i % 3, so teacher and student posts alternate in the list.
    const struct {
        const char* uid;
        const char* name;
        const char* role;
    } authors[] = {{"1001", "王老师", "teacher"}, {"2001", "李明", "student"}, {"2003", "赵小红", "student"}};
    // The posts belong to the feed's store, which has a mutex of its own; the album store's mutex
    // does not cover them.
    std::lock_guard guard(feed.mutex);
    for (int i = 0; i < kArchivePostCount; ++i) {
        const auto& author = authors[i % 3];
        // Posts with i = 3, 7, 11 and 15 go to the second class, so members of different classes
        // see different lists.
        const std::string classId = i % 4 == 3 ? "12" : "11";
        json attachments = json::array();
        // From 1 to 5 pictures, so that the sample has posts of different sizes.
        const int pictures = 1 + i % 5;
        for (int k = 0; k < pictures; ++k) {
            // Stays within 1 to 60, numbers the picture routes can draw. For i = 2 the three
            // pictures are 15, 18 and 21.
            const long long picture = 1 + (i * 7 + k * 3) % 60;
            // The post with i = 5 has a single picture, as 5 % 5 is 0, so the id 55 stands on its
            // sole attachment. Its resModuleId still names picture 36.
            attachments.push_back({{"id", i == 5 && k == 0 ? 55 : 770000 + picture},
                                   {"type", "image"},
                                   {"resModuleId", 780000 + picture}});
        }
        std::string content = std::string("今天的") + kSceneCaptions[i % 8] + "[em:" + std::to_string(1 + i % 30) + ":]";
        if (i % 3 == 1) content += "</br>大家玩得很开心";
        // The "album:" prefix on the class is what albumPostVisible looks for: it strips the
        // prefix and checks the rest against the user's classes.
        feed.posts.push_back({{"id", kFirstArchivePost + i},
                              {"uid", author.uid},
                              {"name", author.name},
                              {"role", author.role},
                              {"className", classId == "11" ? "三年级一班" : "三年级二班"},
                              {"dateline", 1767400000 - i * 3600},
                              {"type", "class_album"},
                              {"title", std::string(kSceneCaptions[i % 8]) + "照片"},
                              {"content", content},
                              {"classId", "album:" + classId},
                              {"attachments", attachments},
                              {"links", json::array()},
                              {"praisers", json::array()},
                              {"comments", json::array()}});
    }
}

// ---- Pictures

// A 4:3 scene for picture number `picture`: sky, sun, hills, a tree and the caption.
std::string drawAlbumPicture(long long picture, int width) {
    // Integer arithmetic, exact for the widths in use: 240 gives 180, 640 gives 480 and 1600 gives
    // 1200.
    const int height = width * 3 / 4;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // Spreads the picture numbers over 0 to 0.99, so neighbours look different: picture 1 gives
    // 0.37, picture 2 gives 0.74 and picture 3 gives 0.11. The value depends on the number alone,
    // so a scene looks the same at each width.
    const double hue = double((picture * 37) % 100) / 100.0;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.35 + 0.3 * hue, 0.6, 0.95 - 0.3 * hue);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.9, 0.95, 1.0);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // cairo_set_source took a reference of its own, so this gives up just the one held here.
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 1.0, 0.8, 0.2);
    // The centre moves between 0.2 and about 0.8 of the width. For picture 1 it is at 0.422, about
    // 101 pixels into a picture 240 wide.
    cairo_arc(cr, width * (0.2 + 0.6 * hue), height * 0.25, height * 0.1, 0, 2 * M_PI);
    cairo_fill(cr);
    // Drawn from back to front. Each hill starts a tenth of the height lower than the one before
    // and paints over it, so the order of the loop makes the depth.
    for (int hill = 0; hill < 3; ++hill) {
        cairo_set_source_rgb(cr, 0.2 + 0.1 * hill, 0.55 + 0.1 * hill, 0.25);
        const double base = height * (0.6 + 0.1 * hill);
        cairo_move_to(cr, 0, height);
        cairo_line_to(cr, 0, base);
        cairo_curve_to(cr, width * 0.3, base - height * 0.2, width * 0.6, base + height * 0.1, width, base - height * 0.05);
        cairo_line_to(cr, width, height);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.45, 0.3, 0.15);
    // Moves against the sun: a larger hue puts the sun further right and the tree further left.
    // Picture 1 has the trunk at 0.565 of the width.
    const double treeX = width * (0.75 - 0.5 * hue);
    cairo_rectangle(cr, treeX, height * 0.45, width * 0.02, height * 0.2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.5, 0.2);
    cairo_arc(cr, treeX + width * 0.01, height * 0.42, height * 0.09, 0, 2 * M_PI);
    cairo_fill(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    // The size follows the width, 12 for a picture of 240 and 80 for one of 1600, so the caption
    // keeps its share of the picture. The lower bound of 8 matters for widths below 160.
    const std::string font = "Noto Sans CJK SC Bold " + std::to_string(std::max(8, width / 20));
    PangoFontDescription* description = pango_font_description_from_string(font.c_str());
    pango_layout_set_font_description(layout, description);
    // Needs a picture number that is not negative, since it indexes the captions; albumPictureOf
    // lets through 1 and above. Picture 21 has 21 % 8 = 5 and is captioned "科学实验 第21张".
    const std::string caption = std::string(kSceneCaptions[picture % 8]) + " 第" + std::to_string(picture) + "张";
    pango_layout_set_text(layout, caption.c_str(), -1);
    int textWidth = 0, textHeight = 0;
    // Must come after the font and the text are set, as the band and the centring below are worked
    // out from this size.
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    // A half-transparent band keeps the white text readable on the scene. It is higher than the
    // text by a fortieth of the width, 6 pixels at 240, and the text is set 3 pixels below its
    // top.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_rectangle(cr, 0, height - textHeight - width / 40.0, width, textHeight + width / 40.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, (width - textWidth) / 2.0, height - textHeight - width / 80.0);
    pango_cairo_show_layout(cr, layout);
    // The layout keeps a copy of the description, so it is freed separately from the layout.
    pango_font_description_free(description);
    g_object_unref(layout);
    // Neither the context nor the surface is destroyed in this function; both are handed on for
    // the JPEG to be made.
    return finishedJpeg(cr, surface);
}

// The drawn picture, made on first use and kept; an uploaded picture as it was sent.
Reply albumPicture(AlbumStore& store, long long picture, int width) {
    // The width is part of the key because the same scene is kept once for each size, as in
    // "21/240" and "21/1600".
    const std::string key = std::to_string(picture) + "/" + std::to_string(width);
    {
        std::lock_guard guard(store.mutex);
        // Looked up before the drawn ones and without a width: an upload is not scaled, so
        // thumbnail and whole picture return the same bytes.
        auto uploaded = store.drawn.find(std::to_string(picture) + "/upload");
        if (uploaded != store.drawn.end()) return Reply::text(uploaded->second, "image/png");
        auto found = store.drawn.find(key);
        if (found != store.drawn.end()) return Reply::text(found->second, "image/jpeg");
    }
    // Drawn without the lock, which the block above has released, so that a slow drawing does not
    // hold up other album requests. Two first requests for one picture may therefore both draw it,
    // and the later result replaces the earlier one.
    std::string bytes = drawAlbumPicture(picture, width);
    std::lock_guard guard(store.mutex);
    store.drawn[key] = bytes;
    return Reply::text(std::move(bytes), "image/jpeg");
}

// The number of the album picture a resource id names, or -1.
long long albumPictureOf(const std::string& id, long long base) {
    // The base itself is not a picture, so numbers run from 1 to 9999. With base 770000, "770021"
    // gives 21, while "770000" and "780021" give -1.
    const long long value = albumNumber(id);
    return value > base && value < base + 10000 ? value - base : -1;
}

// Album posts are judged by class membership here, because their class carries a prefix of six
// characters: "album:11" is checked as "11". Posts without it follow the feed's own rule.
bool albumPostVisible(const json& post, const json& user) {
    const std::string classId = post.value("classId", "all");
    if (classId.rfind("album:", 0) == 0) return userInClass(user, classId.substr(6));
    return FeedStore::visibleTo(post, user);
}

// A post without an id gives -1 and so sorts behind the numbered ones.
long long albumPostId(const json& post) { return albumNumber(albumText(post.value("id", json()))); }

}  // namespace

// Call this after the feed routes have been added, since the handler already registered for the
// feed list is picked up here and wrapped. The handlers share the store through copies of the
// shared_ptr, but several hold the service by reference, so the service has to outlive them.
void addAlbumRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    auto store = std::make_shared<AlbumStore>();
    fillSampleAlbums(*store);
    auto feed = FeedStore::of(service, dataDirectory);
    addArchivePosts(*feed);

    service.route("GET", "services/norvo/class/%@/album/list", [&service, store](const RecordedRequest& request) {
        const auto user = service.data().userWithId(request.arguments.at(0));
        if (!user) return Reply::json(json::array());
        // Bad input is brought into range instead of refused: "abc" and "0" both give 1, and 500
        // gives 50.
        const long long limit = std::clamp<long long>(albumNumber(request.queryValue("limit").value_or("10")), 1, 50);
        const long long page = std::max<long long>(1, albumNumber(request.queryValue("page").value_or("1")));
        std::lock_guard guard(store->mutex);
        // Filtered before paging, so a page counts the albums this user may see and other classes'
        // albums leave no gaps.
        json mine = json::array();
        for (const auto& album : store->albums)
            if (userInClass(*user, albumClassOf(album))) mine.push_back(album);
        json reply = json::array();
        // With a limit of 10, page 2 covers the positions 10 to 19. A page past the end gives an
        // empty array, which a client can take as the end of the list.
        for (long long i = (page - 1) * limit; i < page * limit && i < (long long)mine.size(); ++i) {
            json album = mine[std::size_t(i)];
            album.erase("classId");
            album["classId"] = albumClassOf(mine[std::size_t(i)]);
            reply.push_back(album);
        }
        return Reply::json(reply);
    });

    service.route("GET", "services/norvo/class/album/%@/photo/list", [store](const RecordedRequest& request) {
        const long long limit = std::clamp<long long>(albumNumber(request.queryValue("limit").value_or("15")), 1, 50);
        const long long page = std::max<long long>(1, albumNumber(request.queryValue("page").value_or("1")));
        std::lock_guard guard(store->mutex);
        // An unknown album and an id that is not a number both end up as an empty array, the same
        // answer as for an album without photos.
        auto found = store->photos.find(albumNumber(request.arguments.at(0)));
        json reply = json::array();
        if (found == store->photos.end()) return Reply::json(reply);
        // Album 502 with the default limit sends the positions 0 to 14 on page 1 and the last five
        // on page 2.
        for (long long i = (page - 1) * limit; i < page * limit && i < (long long)found->second.size(); ++i)
            reply.push_back(photoRecord(found->second[std::size_t(i)]));
        return Reply::json(reply);
    });

    service.route("POST", "services/norvo/class/%@/album/%@/photo/delete", [store](const RecordedRequest& request) {
        // Holds the ids as the photo list sent them in "resourceModuleId", so the comparison below
        // is made on texts.
        std::set<std::string> modules;
        std::stringstream list(request.formValue("moduleTypeIds").value_or(""));
        for (std::string item; std::getline(list, item, ',');) modules.insert(item);
        std::lock_guard guard(store->mutex);
        const long long albumId = albumNumber(request.arguments.at(1));
        auto found = store->photos.find(albumId);
        if (found == store->photos.end() || modules.empty()) return Reply::json({{"success", 0}});
        auto& photos = found->second;
        const auto before = photos.size();
        photos.erase(std::remove_if(photos.begin(), photos.end(),
                                    [&](const AlbumPhoto& photo) {
                                        // Rebuilds the id from the picture number, as photoRecord
                                        // does; the two must use the same offset.
                                        return modules.count(std::to_string(780000 + photo.picture)) > 0;
                                    }),
                     photos.end());
        // The count is kept in the album record separately from the photos, so it has to be
        // written again after the removal.
        for (auto& album : store->albums)
            if (albumNumber(albumText(album["id"])) == albumId) album["count"] = std::to_string(photos.size());
        // One removed photo is enough for success; ids that match nothing are passed over.
        return Reply::json({{"success", photos.size() < before ? 1 : 0}});
    });

    // The photo posts of the class album; the class circle's own lists go on as before.
    auto feedList = service.handlerFor("GET", "services/norvo/feed/%@/list/1");
    service.route("GET", "services/norvo/feed/%@/list/1", [&service, feed, feedList](const RecordedRequest& request) {
        // Without an earlier handler to pass the request on to, any filter is answered with the
        // album posts.
        if (request.queryValue("filter").value_or("") != "type:class_album" && feedList) return feedList(request);
        const std::string userId = request.arguments.at(0);
        const auto user = service.data().userWithId(userId);
        if (!user) return Reply::json(json::array());
        const long long limit = std::clamp<long long>(albumNumber(request.queryValue("limit").value_or("15")), 1, 50);
        const auto maxId = request.queryValue("maxIdNotIncludeSelf");
        const auto minId = request.queryValue("minIdNotIncludeSelf");
        // Held until the reply is built: the list below keeps pointers into the posts, and a post
        // added meanwhile could move the array.
        std::lock_guard guard(feed->mutex);
        std::vector<const json*> seen;
        for (const auto& post : feed->posts) {
            if (post.value("type", "") != "class_album" || !albumPostVisible(post, *user)) continue;
            const long long id = albumPostId(post);
            // Both bounds leave out the named post itself, so a client can pass the last id it
            // has: 910 goes on with 909 and below.
            if (maxId && id >= albumNumber(*maxId)) continue;
            if (minId && id <= albumNumber(*minId)) continue;
            seen.push_back(&post);
        }
        // Sorted by id before the limit is applied, so the limit keeps the highest ids whatever
        // order the posts were stored in.
        std::sort(seen.begin(), seen.end(), [](const json* a, const json* b) { return albumPostId(*a) > albumPostId(*b); });
        json reply = json::array();
        for (std::size_t i = 0; i < seen.size() && i < std::size_t(limit); ++i)
            reply.push_back(feed->present(*seen[i], userId, service.baseUrl()));
        return Reply::json(reply);
    });

    // Album pictures have resource ids of their own ("77..." thumbnails, "78..." whole):
    // their routes leave every other resource to the routes before.
    service.route("GET", "resource/view/img_thumb/77%@", [store](const RecordedRequest& request) {
        // The pattern has consumed the "77", so it is put back before the number is read: the
        // argument "0021" becomes "770021", which is picture 21.
        const long long picture = albumPictureOf("77" + request.arguments.at(0), 770000);
        if (picture < 0) return Reply::text("", "text/plain", 404);
        return albumPicture(*store, picture, request.queryValue("size").value_or("m") == "big" ? 640 : 240);
    });
    service.route("GET", "resource/78%@/download", [store](const RecordedRequest& request) {
        const long long picture = albumPictureOf("78" + request.arguments.at(0), 780000);
        // A whole picture that does not exist is answered with the shared not-found text, while
        // the thumbnail route answers with status 404.
        if (picture < 0) return Reply::text(kResourceNotFound);
        return albumPicture(*store, picture, 1600);
    });

    service.route("GET", "services/norvo/%@/class/album/power/list", [&service, store](const RecordedRequest& request) {
        const auto user = service.data().userWithId(request.arguments.at(0));
        json reply = json::array();
        if (!user) return Reply::json(reply);
        std::lock_guard guard(store->mutex);
        // Follows the same class rule as the album list, but without pages, so the user gets the
        // full choice at once.
        for (const auto& album : store->albums)
            if (userInClass(*user, albumClassOf(album)))
                reply.push_back({{"id", album["id"]}, {"name", album["name"]}, {"power", "1"}});
        return Reply::json(reply);
    });

    // A teacher makes class albums in the classes he teaches in.
    service.route("GET", "services/norvo/teacher/%@/manager/classes", [&service](const RecordedRequest& request) {
        const auto user = service.data().userWithId(request.arguments.at(0));
        json reply = json::array();
        // Another role gets an empty array, the same answer as for an unknown user.
        if (!user || user->value("role", "") != "teacher") return Reply::json(reply);
        std::stringstream classes(user->value("classIds", ""));
        // A class for which the service has no name is left out, so the choice has no nameless
        // entries.
        for (std::string classId; std::getline(classes, classId, ',');)
            if (const std::string name = service.data().className(classId); !name.empty())
                reply.push_back({{"id", classId}, {"name", name}});
        return Reply::json(reply);
    });

    // Photos uploaded with a caption: kept with the album and shown as a photo post.
    service.route("POST", "services/norvo/class/%@/album/%@/upload/photo", [&service, store, feed](const RecordedRequest& request) {
        const std::string userId = request.arguments.at(0);
        // An id that can't be read becomes -1, finds no photos entry below and ends the request
        // before a picture is stored.
        const long long albumId = albumNumber(request.arguments.at(1));
        const auto user = service.data().userWithId(userId);
        std::string caption;
        std::vector<std::string> images;
        for (const auto& part : request.parts) {
            // A "description" part with a file name is a file, not the caption.
            if (part.name == "description" && part.fileName.empty()) caption = part.bytes;
            if (part.name == "image" && !part.bytes.empty()) images.push_back(part.bytes);
        }
        // Checked before anything is changed, so a refused upload leaves neither pictures nor a
        // post behind.
        if (!user || images.empty()) return Reply::json({{"success", 0}});
        std::string classId, albumName;
        json ids = json::array(), attachments = json::array();
        {
            // This block ends before the feed's mutex is taken. The handler never holds both locks
            // at once, so it adds no locking order that others would have to follow.
            std::lock_guard guard(store->mutex);
            auto photos = store->photos.find(albumId);
            if (photos == store->photos.end()) return Reply::json({{"success", 0}});
            for (const auto& bytes : images) {
                // The first upload is picture 5000, with the resource ids 775000 and 785000.
                const long long picture = store->nextUpload++;
                // albumPicture looks for exactly this key; under another one it would draw a scene
                // in place of the upload.
                store->drawn[std::to_string(picture) + "/upload"] = bytes;
                // Each image goes to the front, so the last of a request ends up first. After
                // uploading 5000 and 5001 the front is 5001, which makes 775001 the cover set
                // below.
                photos->second.insert(photos->second.begin(), {store->nextPhoto++, picture});
                ids.push_back(std::to_string(780000 + picture));
                attachments.push_back({{"id", 770000 + picture}, {"type", "image"}, {"resModuleId", 780000 + picture}});
            }
            for (auto& album : store->albums)
                if (albumNumber(albumText(album["id"])) == albumId) {
                    album["count"] = std::to_string(photos->second.size());
                    album["resourceId"] = std::to_string(770000 + photos->second.front().picture);
                    classId = albumClassOf(album);
                    albumName = album.value("name", "");
                }
        }
        std::lock_guard guard(feed->mutex);
        // A feed counter of 950 gives 1000, and one of 1200 gives 1200.
        const long long postId = std::max(feed->nextPostId, kFirstUploadPost);
        // Moved on in the feed's own counter, under its lock, so that the next post does not take
        // the same id.
        feed->nextPostId = postId + 1;
        feed->posts.push_back({{"id", postId},
                               {"uid", userId},
                               {"name", user->value("name", "")},
                               {"role", user->value("role", "")},
                               {"dateline", FeedStore::now()},
                               {"type", "class_album"},
                               {"title", "上传到相册 " + albumName},
                               {"content", caption},
                               {"classId", classId},
                               {"attachments", attachments},
                               {"links", json::array()},
                               {"praisers", json::array()},
                               {"comments", json::array()}});
        return Reply::json({{"success", 1}, {"resourceModuleIds", ids}});
    });

    // A new class album and an edit of one.
    service.route("POST", "services/norvo/class/%@/%@/album/add", [&service, store](const RecordedRequest& request) {
        const std::string classId = request.arguments.at(0), userId = request.arguments.at(1);
        const std::string name = request.formValue("name").value_or("");
        const auto user = service.data().userWithId(userId);
        if (!user || name.empty()) return Reply::json({{"success", 0}, {"message", "创建相册失败"}});
        // Class "-1": the user's own first class.
        std::string target = classId;
        if (target == "-1") {
            std::stringstream classes(user->value("classIds", ""));
            // The first item of "11,12" is "11". For a user without classes the target becomes
            // empty, and the check below refuses it.
            std::getline(classes, target, ',');
        }
        // Applies to a class named in the request and to one worked out from "-1" alike.
        if (!userInClass(*user, target)) return Reply::json({{"success", 0}, {"message", "创建相册失败"}});
        std::lock_guard guard(store->mutex);
        const long long id = store->nextAlbum++;
        // Inserted at the front, as the lists send the albums in stored order.
        store->albums.insert(store->albums.begin(),
                             json{{"id", id},
                                  {"uid", userId},
                                  {"name", name},
                                  {"count", "0"},
                                  {"dateline", FeedStore::now()},
                                  {"classId", target},
                                  {"classFullName", service.data().className(target)},
                                  {"description", request.formValue("description").value_or("")},
                                  {"ismanager", "1"}});
        // The empty entry makes the album known: without it an upload into the new album would be
        // refused.
        store->photos[id] = {};
        return Reply::json({{"success", 1}, {"albumId", id}});
    });
    service.route("POST", "services/norvo/class/%@/%@/album/edit", [store](const RecordedRequest& request) {
        // In this route the album comes first and the user second.
        const long long albumId = albumNumber(request.arguments.at(0));
        const std::string name = request.formValue("name").value_or("");
        std::lock_guard guard(store->mutex);
        for (auto& album : store->albums)
            if (albumNumber(albumText(album["id"])) == albumId && !name.empty()) {
                // An empty name never gets here, so an album can't lose its name; the request is
                // answered with success 0.
                album["name"] = name;
                // Name and description are replaced together: a request without "description"
                // empties it.
                album["description"] = request.formValue("description").value_or("");
                return Reply::json({{"success", 1}});
            }
        return Reply::json({{"success", 0}});
    });

    // Group albums: three for every group the first time it is asked about, the first a
    // system album.
    auto groupAlbumsOf = [store](const std::string& forum, const std::string& field) -> json& {
        // The caller must hold the store's mutex, as this may add albums and photos. The reference
        // stays good when other groups are added, because std::map does not move its entries.
        json& albums = store->groupAlbums[forum + "/" + field];
        // Null means that the entry was just made by the lookup above. A filled group is an array
        // and is not filled again, so edits and removals last.
        if (albums.is_null()) {
            albums = json::array();
            const char* names[] = {"群默认相册", "聚会", "外出活动"};
            const char* owners[] = {"-1", "1001", "2001"};
            // The albums get 2, 4 and 6 photos, which are the pictures 40 to 51. Each group shows
            // the same scenes, but under album and photo ids of its own.
            long long picture = 40;
            for (int i = 0; i < 3; ++i) {
                const long long id = store->nextAlbum++;
                std::vector<AlbumPhoto> photos;
                for (int k = 0; k < 2 + 2 * i; ++k) photos.push_back({store->nextPhoto++, picture++});
                albums.push_back({{"id", id},
                                  {"uid", owners[i]},
                                  {"name", names[i]},
                                  {"count", std::to_string(photos.size())},
                                  {"dateline", 1767600000 - i * 3600},
                                  {"description", ""},
                                  {"resourceId", std::to_string(770000 + photos.front().picture)}});
                store->photos[id] = photos;
            }
        }
        return albums;
    };
    service.route("GET", "services/norvo/forum/%@/%@/%@/album/list", [store, groupAlbumsOf](const RecordedRequest& request) {
        const long long limit = std::clamp<long long>(albumNumber(request.queryValue("limit").value_or("15")), 1, 50);
        const auto maxId = request.queryValue("maxIdNotIncludeSelf");
        std::lock_guard guard(store->mutex);
        json list = json::array();
        // The next page is found by position, not by comparing ids, as the stored order is not the
        // order of the numbers. An id that is not in the list gives an empty page.
        bool after = !maxId;
        for (const auto& album : groupAlbumsOf(request.arguments.at(1), request.arguments.at(2))) {
            // Tested before the flag is set in the next step, so the named album is left out. With
            // the albums 600, 601 and 602, the id 600 gives 601 and 602.
            if (after && (long long)list.size() < limit) list.push_back(album);
            if (maxId && albumText(album["id"]) == *maxId) after = true;
        }
        return Reply::json({{"list", list}});
    });
    service.route("POST", "services/norvo/forum/%@/%@/%@/album/save", [store, groupAlbumsOf](const RecordedRequest& request) {
        std::string name, description, id;
        std::vector<std::string> images;
        for (const auto& part : request.parts) {
            if (part.name == "name") name = part.bytes;
            if (part.name == "description" && part.fileName.empty()) description = part.bytes;
            if (part.name == "id") id = part.bytes;
            if (part.name == "image" && !part.bytes.empty()) images.push_back(part.bytes);
        }
        std::lock_guard guard(store->mutex);
        json& albums = groupAlbumsOf(request.arguments.at(1), request.arguments.at(2));
        // The parts decide what is done: no id makes an album, an id without images edits one, and
        // an id with images adds photos, in which case name and description are not used.
        if (id.empty()) {
            if (name.empty()) return Reply::json({{"success", 0}, {"message", "创建相册失败"}});
            const long long newId = store->nextAlbum++;
            // The new album has no "resourceId" yet; the first upload into it sets the cover.
            albums.insert(albums.begin(), json{{"id", newId}, {"uid", request.arguments.at(0)}, {"name", name},
                                               {"count", "0"}, {"dateline", FeedStore::now()},
                                               {"description", description}});
            store->photos[newId] = {};
            return Reply::json({{"success", 1}, {"id", newId}});
        }
        for (auto& album : albums) {
            if (albumText(album["id"]) != id) continue;
            // An edit needs a name, while an upload does not.
            if (images.empty()) {
                if (name.empty()) return Reply::json({{"success", 0}, {"msg", "相册名称不能为空"}});
                album["name"] = name;
                album["description"] = description;
                return Reply::json({{"success", 1}});
            }
            // The entry was made together with the album, by the first filling or by the creation
            // above.
            auto& photos = store->photos[albumNumber(id)];
            json ids = json::array();
            for (const auto& bytes : images) {
                const long long picture = store->nextUpload++;
                store->drawn[std::to_string(picture) + "/upload"] = bytes;
                // As with class albums, the last image of the request comes to the front and
                // becomes the cover.
                photos.insert(photos.begin(), {store->nextPhoto++, picture});
                ids.push_back(std::to_string(780000 + picture));
            }
            album["count"] = std::to_string(photos.size());
            album["resourceId"] = std::to_string(770000 + photos.front().picture);
            return Reply::json({{"success", 1}, {"resourceModuleIds", ids}});
        }
        return Reply::json({{"success", 0}, {"msg", "相册不存在"}});
    });
    service.route("GET", "services/norvo/forum/%@/%@/%@/album/%@/remove", [store, groupAlbumsOf](const RecordedRequest& request) {
        std::lock_guard guard(store->mutex);
        json& albums = groupAlbumsOf(request.arguments.at(1), request.arguments.at(2));
        for (std::size_t i = 0; i < albums.size(); ++i) {
            if (albumText(albums[i]["id"]) != request.arguments.at(3)) continue;
            const std::string owner = albumText(albums[i]["uid"]);
            // System albums are told by their owner "-1". The refusal has no "success" field, just
            // the message.
            if (owner == "-1") return Reply::json({{"msg", "系统相册不能删除"}});
            // The handler returns right after this, so the index is not used on the shortened
            // array.
            albums.erase(albums.begin() + long(i));
            return Reply::json({{"success", 1}});
        }
        return Reply::json({{"msg", "相册不存在"}});
    });
    service.route("GET", "services/norvo/forum/%@/%@/%@/%@/photo/list", [store](const RecordedRequest& request) {
        const long long limit = std::clamp<long long>(albumNumber(request.queryValue("limit").value_or("15")), 1, 50);
        const long long page = std::max<long long>(1, albumNumber(request.queryValue("page").value_or("1")));
        std::lock_guard guard(store->mutex);
        json list = json::array();
        // An unknown album gives an empty "list". The photos are wrapped in an object here, while
        // the class album route sends a bare array.
        auto found = store->photos.find(albumNumber(request.arguments.at(3)));
        if (found != store->photos.end())
            for (long long i = (page - 1) * limit; i < page * limit && i < (long long)found->second.size(); ++i)
                list.push_back(photoRecord(found->second[std::size_t(i)]));
        return Reply::json({{"list", list}});
    });
    service.route("GET", "services/norvo/forum/%@/%@/%@/%@/photo/remove", [store](const RecordedRequest& request) {
        // These are the photo ids from the list's "id" field, such as "70059", not the resource
        // ids that the class album route takes.
        std::set<std::string> ids;
        std::stringstream list(request.queryValue("ids").value_or(""));
        for (std::string item; std::getline(list, item, ',');) ids.insert(item);
        std::lock_guard guard(store->mutex);
        auto found = store->photos.find(albumNumber(request.arguments.at(3)));
        if (found == store->photos.end() || ids.empty()) return Reply::json({{"success", 0}});
        auto& photos = found->second;
        const auto before = photos.size();
        photos.erase(std::remove_if(photos.begin(), photos.end(),
                                    [&](const AlbumPhoto& photo) { return ids.count(std::to_string(photo.id)) > 0; }),
                     photos.end());
        // Comparing the sizes tells whether an id matched; a request in which none did gets
        // success 0.
        return Reply::json({{"success", photos.size() < before ? 1 : 0}});
    });
}

}  // namespace sample_service
