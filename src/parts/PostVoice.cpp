/*
 * Makes a downloaded voice playable: playDownloaded has ensureWav find or decode the WAV first,
 * and hands the player its path only when that succeeded.
 */
#include "parts/PostVoice.h"

#include "parts/PostRecord.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/MVTVoiceJoiner.h"

using namespace platform;

namespace cardvoice {

std::string trackOf(const Post& record) {
    return record.voices.empty() ? std::string() : trackFor(record.voices.back().track);
}

bool ensureWav(const std::string& resourceId) {
    // Checked before any path is built, because the id becomes part of file names that are written
    // and deleted below.
    if (!post::isPlainName(resourceId)) return false;
    const std::string wav = post::wavFile(resourceId);
    if (MVTPublicMethod::fileExistsAtPath(wav)) return true;
    if (MVTVoiceJoiner::amrToWav(post::voiceFile(resourceId), wav) > 0 && MVTPublicMethod::fileExistsAtPath(wav))
        return true;
    // The WAV goes too: a leftover of a failed decoding would pass the existence check on the next
    // call.
    MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
    MVTPublicMethod::deleteFileAtPath(wav);
    return false;
}

bool playDownloaded(const std::string& resourceId, const std::string& track, int page, const std::string& playId,
                    bool nearEar) {
    if (!ensureWav(resourceId)) return false;
    play({post::wavFile(resourceId), track, page, playId, nearEar});
    return true;
}

}  // namespace cardvoice
