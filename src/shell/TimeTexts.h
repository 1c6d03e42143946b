#pragma once

// The times the screens show: when something was posted, and how long a voice lasts.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace shell {

// The relative time text of a service time stamp (seconds since 1970, a text or a
// number): a full date a year or more back, "MM-dd HH:mm" on another day, "今天HH:mm" an
// hour or more back today, then minutes and seconds. A stamp that is missing, null,
// unreadable or not after 1970 gives no text.
std::string getDateWith(const nlohmann::json& timeStamp);
// The same text for a time read already (seconds since 1970, after 1970).
std::string relativeDateText(double seconds);
// The time written "MM-dd HH:mm" (local time).
std::string getDefaultDate(double date);
// soundTimeLengthWith: "mm:ss" of whole seconds; "00:00" below 1 and from an hour on.
std::string soundTimeLengthWith(int32_t seconds);

}  // namespace shell
