#pragma once

// Fetching a card's voice from a list (personal space, group announcements): the list
// tells the user, stops what plays, and waits for the downloader's word under the
// voice's id.

#include "platform/NotificationCenter.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class View;
}

// "下载中" slides in over `view` and a voice playing stops. False when the id is no
// plain name: it names the voice's files, so nothing else is fetched.
bool voiceDownloadBegins(const std::shared_ptr<platform::View>& view, const std::string& resourceId);

// Fetches the voice into its file, its folder made first; `done` gets the text the
// downloader posts under the id ("downloadSuccess" or "downloadFailed"). The observation
// is put in `keep` before the download starts and lasts as long as that token.
void fetchVoice(const std::string& resourceId, platform::ObserverToken& keep,
                std::function<void(const std::string& outcome)> done);
