#pragma once

// The token the service asks for with a resource (pictures, voices, files, lessons).

#include <string>

namespace shell {

// "<MD5>&timestamp=<T>&random=<R>": T the current time in milliseconds (13 digits), R
// its last 5 digits, MD5 the uppercase digest of R + id + T + "?<>{}|{}><?".
std::string getTokenWith(const std::string& id);

}  // namespace shell
