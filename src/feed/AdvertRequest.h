#pragma once

// The school's adverts for the home feed, asked of the service for the signed-in user.

#include "core/Advert.h"

#include <cstddef>
#include <functional>

// Asks for the adverts of the user's school for the user's role. `told` hears what the reply
// lists, on the main thread, while the same user is signed in; a failure is logged and no
// one is told (the feed shows no advert). False when nothing was sent (no school with a
// usable id, or no network).
bool askForAdverts(double timeout, std::size_t maxBytes, std::function<void(const AdvertsListed& listed)> told);
