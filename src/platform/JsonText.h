#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string_view>

namespace platform {

// How deep lists and dictionaries may nest in a text read as JSON. The service's replies
// and the app's own files nest a handful of levels; a body of a few megabytes of "[" would
// otherwise be built as millions of nested lists (seconds of work and hundreds of
// megabytes) only to be refused at its end.
inline constexpr std::size_t kJsonDepthLimit = 512;

// True when `text` opens more than `limit` lists and dictionaries inside one another
// (brackets inside strings do not count). One pass over the bytes, nothing allocated.
bool nestsDeeperThan(std::string_view text, std::size_t limit = kJsonDepthLimit);

// The JSON value of `text`, or a discarded value when it is not JSON or nests deeper than
// the limit. The one way a text (a reply body, a stored file) is read as JSON.
nlohmann::json parseJson(std::string_view text);

}  // namespace platform
