// The request of a post: the queue and the box of unsent posts send the same one.

#include "shell/UploadQueues.h"
#include "core/Routes.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"

namespace {

constexpr const char* kOctetStream = "application/octet-stream";

// The text under the key; empty when the key is missing or null.
std::string textIfAny(const nlohmann::json& post, const char* key) {
    if (!post.contains(key) || post.at(key).is_null()) return "";
    return platform::textOf(post, key);
}

}  // namespace

// Fills the form from a stored post, which must be a JSON object because value() throws on other
// types. Empty content, relative text and voice add no part, while permission is added without
// such a check.
void UploadQueues::appendPostParts(platform::HttpMultipartForm& form, const nlohmann::json& post) {
    const std::string content = textIfAny(post, "content");
    // Only the typed content is escaped; relative goes out as stored.
    if (!content.empty()) form.appendPart("content", platform::escapeTypedText(content));
    const std::string relative = textIfAny(post, "relative");
    if (!relative.empty()) form.appendPart("relative", relative);
    form.appendPart("permission", platform::textOf(post, "permission"));

    const std::string model = MVTPublicMethod::currentDevicemodel();
    const nlohmann::json images = post.value("imagePath", nlohmann::json::array());
    // A stored null comes back from value() as null, not as the default array, so the type is
    // checked before the loop.
    if (images.is_array() && !images.empty()) {
        int number = 1;
        for (const auto& path : images) {
            // A single picture has no number in its name; three are numbered 1, 2 and 3. The
            // number moves on even when a picture is left out, so the names may skip one.
            const std::string name = images.size() == 1
                                         ? "来自" + model + "的图片.png"
                                         : "来自" + model + "的图片" + std::to_string(number) + ".png";
            // A picture that can no longer be read is left out rather than sent empty.
            form.appendPartWithFile("image", platform::textOf(path), platform::percentEscape(name), kOctetStream);
            ++number;
        }
    }

    const std::string voice = textIfAny(post, "vedioPath");
    if (!voice.empty()) {
        // The amr part is the file named with the wavToAmr suffix, while the duration is measured
        // from the plain voice name. For a voice "v1" these are "v1wavToAmr" and "v1".
        const std::string amr = MVTPublicMethod::getPathByFileName(voice + "wavToAmr", "amr");
        form.appendPartWithFile("amr", amr, platform::percentEscape("来自" + model + "的音频.amr"), kOctetStream);
        form.appendPart("duration", std::to_string(MVTPublicMethod::getVedioLength(voice)));
        // A background is sent only along with a voice.
        const std::string background = textIfAny(post, "vedioBg");
        if (!background.empty()) form.appendPart("bg", background);
    }
}

std::string UploadQueues::publishUrl(const std::string& userId) {
    return routes::publishPost.url({userId});
}

// Lists the local files a post refers to, whether or not they still exist. Two pictures and a
// voice give four entries, since a voice stands for both its wav and its amr file. A post that is
// not an object gives an empty list, which also keeps value() from throwing.
nlohmann::json UploadQueues::postFiles(const nlohmann::json& post) {
    nlohmann::json files = nlohmann::json::array();
    if (!post.is_object()) return files;
    const nlohmann::json images = post.value("imagePath", nlohmann::json::array());
    if (images.is_array())
        for (const auto& path : images)
            if (const std::string file = platform::textOf(path); !file.empty()) files.push_back(file);
    const std::string voice = textIfAny(post, "vedioPath");
    if (!voice.empty()) {
        files.push_back(MVTPublicMethod::getPathByFileName(voice, "wav"));
        files.push_back(MVTPublicMethod::getPathByFileName(voice + "wavToAmr", "amr"));
    }
    return files;
}

// Each file is checked just before it is deleted, so one already gone, or a path listed twice, is
// passed over.
void UploadQueues::deletePostFiles(const nlohmann::json& post) {
    for (const auto& file : postFiles(post))
        if (MVTPublicMethod::fileExistsAtPath(file.get<std::string>()))
            MVTPublicMethod::deleteFileAtPath(file.get<std::string>());
}

namespace {
// The slot holds a weak pointer, so being registered does not keep a listener alive.
std::weak_ptr<PostQueueListener>& listenerSlot() {
    static std::weak_ptr<PostQueueListener> listener;
    return listener;
}
}  // namespace

void UploadQueues::setPostQueueListener(std::weak_ptr<PostQueueListener> listener) {
    listenerSlot() = std::move(listener);
}

// Null when no listener was set or the last one has gone, so callers must check. The returned
// pointer keeps the listener alive while it is held.
std::shared_ptr<PostQueueListener> UploadQueues::postQueueListener() { return listenerSlot().lock(); }
