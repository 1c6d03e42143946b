#pragma once

// Fetching a card's voice from a list (personal space, group announcements): the list
// tells the user, stops what plays, and waits for the downloader's word under the
// voice's id.

#include "platform/NotificationCenter.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

// "下载中" slides in over `view` and a voice playing stops. False when the id is no
// plain name: it names the voice's files, so nothing else is fetched.
bool voiceDownloadBegins(const std::shared_ptr<platform::View>& view, const std::string& resourceId);

// The downloader's word for a voice: "downloadSuccess" or "downloadFailed", and whether
// the failure was a full or read-only disk, which the downloader has told already.
struct VoiceWord {
    std::string outcome;
    bool storageFaultTold = false;
};

// Fetches the voice into its file; `done` gets the downloader's word under the id. The
// observation is put in `keep` before the download starts and lasts as long as that token.
void fetchVoice(const std::string& resourceId, platform::ObserverToken& keep, std::function<void(const VoiceWord& word)> done);

// The whole fetch of a list row's voice, as both lists run it: it begins as
// voiceDownloadBegins does (false, and nothing fetched, for an id that is no plain name),
// then `fetching` lets the list mark its row, then the voice is fetched under
// `tokens[resourceId]` and the downloader's word goes to `word`.
bool fetchRowVoice(const std::shared_ptr<platform::View>& view, const std::string& resourceId,
                   std::map<std::string, platform::ObserverToken>& tokens, const std::function<void()>& fetching,
                   std::function<void(const VoiceWord& word)> word);

// What a list makes of the downloader's word for `resourceId`: nothing for a word that does
// not end the fetch; else the fetch's token is dropped and the answer is whether the voice
// can play (fetched and decoded to its WAV). A voice that cannot is deleted and
// "音频下载失败" shows over `view` (unless the disk's fault was told), so that its row
// offers the download again.
std::optional<bool> rowVoiceLanded(const std::shared_ptr<platform::View>& view, const std::string& resourceId,
                                   const VoiceWord& word, std::map<std::string, platform::ObserverToken>& tokens);
