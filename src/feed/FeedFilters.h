#pragma once

// The home's filter menu: which of the class circle's lists each of its labels stands for.

#include <string>

namespace feedfilters {

// The service's filter for a label of the menu in the user's language ("由我产生" and the
// title "我的": "user:me"; "投票": "type:vote"...); empty for a label that names none (全部).
std::string filterFor(const std::string& label);

}  // namespace feedfilters
