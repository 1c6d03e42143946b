#pragma once

// What the group profile, the member list and the administrator removal screen share: how
// a group reply tells success and the member operate address.

#include "shell/ScreenOpeners.h"
#include "store/StoreAction.h"
#include "platform/Values.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace groups {

// The user's message settings of a group, as the profile names them (the keys of the string
// tables), by their value 0, 1 and 2.
inline constexpr const char* kSettingTexts[] = {"接收消息并提醒", "仅接收消息不提醒", "屏蔽群消息"};

// The viewer's member type: "2" creator, "1" administrator, anything else ordinary.
inline bool isManagerType(const std::string& userType) { return userType == "2" || userType == "1"; }

// A reply read as plain data: a JSON object whose "success" says no is a refusal; any
// other body (none, text, other JSON) counts as done.
bool plainReplySucceeded(const std::string& body);

// Queries of the member operate request.
std::string removeMembersQuery(const std::string& uids);
std::string addManagerQuery(const std::string& uid);
std::string cancelManagerQuery(const std::string& uid);

// The address of "forum/<group>/user/<me>/member/operate?<query>"; "" when an id cannot be
// one segment of the path.
std::string memberOperateUrl(const std::string& groupId, const std::string& userId, const std::string& query);
// A member operate query ("cancel=..&admin=..&uids=..") read back.
struct MemberOperation {
    bool cancel = false, admin = false;
    std::vector<std::string> uids;
};
MemberOperation memberOperationOf(const std::string& query);

// The alert "提示" with a refusal's "msg" and "确定", both shown as they stand.
void showRefusal(const StoreOutcome& outcome);
// A refusal's "msg" as shown: none (null, "<null>" too) shows an empty message.
std::string refusalText(const StoreOutcome& outcome);
// A refusal told: the service's answer by showRefusal, an error status by `failed`.
void tellRefusal(const StoreOutcome& outcome, const std::function<void()>& failed);
// The service answered and said no (not an error status).
bool answeredNo(const StoreOutcome& outcome);

// The chat of a group just made, from what the store told of it ("forumId", "fieldId",
// "name"): opened as a group's chat with these.
shell::ChatOpening newGroupChat(const StoreOutcome& made);

}  // namespace groups
