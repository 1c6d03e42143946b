#pragma once

// What the homework actions' lookups read, shared by the actions beside the homework store.

#include "store/ServiceRequest.h"
#include "store/StoreAction.h"

#include "platform/Values.h"

#include <set>
#include <string>

namespace homework_lookups {

// A hand-in or a publish waits this long for its reply.
inline constexpr double kSendTimeout = 30;
// The rows of a page of the homework lists a lookup reads.
inline constexpr int kListPage = 20;

// A reply's body as bare text, trimmed; empty for any other body.
std::string bodyOf(const ServiceReply& reply);
// The user's homework list, with the list's filter `param`.
store_action::ListQuery homeworkListOf(const std::string& userId, platform::Json param = platform::Json::object());
// A course's homework list.
store_action::ListQuery courseHomeworkOf(const std::string& courseId, const std::string& userId);
// The ids of a set of classes, in order, joined by ",".
std::string joinedIds(const std::set<std::string>& ids);
// The course homework list's name for the results of its publishes.
std::string courseHomeworkListOf(const std::string& courseId);
// The row of `id` among `rows`; null when none.
platform::Json rowWithId(const platform::Json& rows, const std::string& id);

}  // namespace homework_lookups
