/*
 * Reads and writes the picture and voice files that belong to chat messages. Pictures are found by
 * a prefix and the plain id, so the copy that keepSentPicture writes under the chat's prefix is
 * the one keptPictureToSend looks for under the same id. Voices go two ways: a recording made here
 * is read as AMR bytes, while a downloaded one is turned into WAV on disk.
 */
#include "chat/ChatFiles.h"

#include "core/MVTPublicMethod.h"
#include "core/MVTVoiceJoiner.h"
#include "core/ServiceId.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ui/Image.h"

#include <filesystem>

namespace chat_files {

namespace {
// A recording larger than this is not read to be sent.
constexpr std::size_t kLargestVoice = 16u * 1024 * 1024;
}  // namespace

bool keepSentPicture(const std::string& fileName, const std::string& bytes) {
    std::string name = fileName;
    // The ending goes because the path call adds "png" itself: "a1.png" and "a1" both become "a1".
    // A bare ".png" is left as it is.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    if (!isPlainServiceId(name) || bytes.empty()) return false;
    const std::string kept = MVTPublicMethod::getPathByFileName(ChatMessage::kPictureFilePrefix + name, "png");
    // The copy under the chat's prefix stands for all three: once it exists, none is written
    // again.
    if (MVTPublicMethod::fileExistsAtPath(kept)) return false;
    for (const char* prefix : {ChatMessage::kPictureFilePrefix, "og_", "yuantu_"})
        platform::writeFileAtomically(MVTPublicMethod::getPathByFileName(prefix + name, "png"), bytes);
    return true;
}

std::optional<std::string> keptPictureToSend(const ChatMessage& message) {
    if (message.attachments.empty()) return std::nullopt;
    const std::string& id = message.attachments.front().id;
    if (!isPlainServiceId(id)) return std::nullopt;
    auto image = platform::Image::imageWithContentsOfFile(
        MVTPublicMethod::getPathByFileName(ChatMessage::kPictureFilePrefix + id, "png"));
    if (!image) return std::nullopt;
    // The image is drawn at its own size and encoded anew, so the bytes may differ from the
    // file's.
    return MVTPublicMethod::imageData(MVTPublicMethod::scale(image, image->size()));
}

std::string recordingToSend(const std::string& recording) {
    if (recording.empty()) return "";
    return platform::readFile(MVTPublicMethod::getPathByFileName(recording + "wavToAmr", "amr"), kLargestVoice)
        .value_or("");
}

bool makeVoicePlayable(const std::string& resourceId) {
    const auto folder = platform::Paths::documentsDirectory() / "Downloads";
    const auto amr = folder / (resourceId + ".amr");
    const auto wav = folder / (resourceId + ".wav");
    if (MVTVoiceJoiner::amrToWav(amr.string(), wav.string()) > 0) return true;
    // A voice without a frame to play is no voice: neither file is kept.
    std::error_code ignored;
    // With an error code given, remove does not throw, so a WAV that was never made does not keep
    // this from answering false.
    std::filesystem::remove(amr, ignored);
    std::filesystem::remove(wav, ignored);
    return false;
}

}  // namespace chat_files
