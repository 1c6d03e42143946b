/*
 * Builds and reads back the query that changes a group's members, and turns action outcomes into
 * alerts or a chat to open. The query text travels from the builders into GroupActions, which
 * keeps it in its record and parses it again with memberOperationOf to learn whom the operation
 * names. Nothing here holds state.
 */
#include "contacts/GroupShared.h"
#include "core/Routes.h"

#include "contacts/ContactsShared.h"
#include "contacts/GroupActions.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"

#include "platform/ui/AlertView.h"

#include <sstream>

using namespace platform;

namespace groups {

bool plainReplySucceeded(const std::string& body) { return !replyRefuses(body); }

// The exact text matters: GroupActions::operatingMembers finds an operation under way by group id
// plus this query, so a reordered query would not match.
std::string removeMembersQuery(const std::string& uids) { return "cancel=true&admin=false&uids=" + uids; }
std::string addManagerQuery(const std::string& uid) { return "cancel=false&admin=true&uids=" + uid; }
std::string cancelManagerQuery(const std::string& uid) { return "cancel=true&admin=true&uids=" + uid; }

std::string memberOperateUrl(const std::string& groupId, const std::string& userId, const std::string& query) {
    const std::string url = routes::groupMemberOperate.url({groupId, userId});
    // An empty address must stay empty, since GroupActions::operateMembers tests for that.
    return url.empty() ? url : url + "?" + query;
}

MemberOperation memberOperationOf(const std::string& query) {
    MemberOperation operation;
    std::stringstream pairs(query);
    for (std::string pair; std::getline(pairs, pair, '&');) {
        const auto at = pair.find('=');
        // Without "=", the key is the whole pair; the value needs its own case because npos + 1
        // wraps to 0 and would return the key.
        const std::string key = pair.substr(0, at), value = at == std::string::npos ? "" : pair.substr(at + 1);
        if (key == "cancel") operation.cancel = value == "true";
        else if (key == "admin") operation.admin = value == "true";
        else if (key == "uids") operation.uids = store_action::idsOf(value);
    }
    return operation;
}

std::string refusalText(const StoreOutcome& outcome) { return outcome.message; }

void showRefusal(const StoreOutcome& outcome) { AlertView::make(localized("提示"), refusalText(outcome), {}, "确定")->show(); }

shell::ChatOpening newGroupChat(const StoreOutcome& made) {
    shell::ChatOpening opening;
    opening.myDict = GroupActions::madeGroup(made);
    opening.fieldid = std::to_string(integerValue(opening.myDict.fieldId));
    opening.forumid = std::to_string(integerValue(opening.myDict.forumId));
    opening.msgType = "forum";
    return opening;
}

bool answeredNo(const StoreOutcome& outcome) {
    return outcome.kind == StoreOutcome::Kind::Refused && outcome.failure != RequestFailure::Refused;
}

void tellRefusal(const StoreOutcome& outcome, const std::function<void()>& failed) {
    if (answeredNo(outcome)) return showRefusal(outcome);
    // Every outcome answeredNo rejects lands here, and an empty callback drops it silently.
    if (failed) failed();
}

}  // namespace groups
