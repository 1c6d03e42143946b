// Messages: the conversation list of each sample user, the messages of a conversation
// page by page, sending (multipart: text, picture or voice), read marks, removing a
// message or a whole conversation, the unread sum in the new-item poll and the pictures
// and voices sent while the service runs. A text to a sample user is answered by that user
// a moment later, never for a user whose app is signed in (who asked for their chats or
// their new-item count).
//
//   GET  services/norvo/pm/<user>/classify/list?limit=&maxIdNotIncludeSelf=
//   GET  services/norvo/pm/<user>/conversation/<peer or forum>?limit=&fieldId=&minIdNotIncludeSelf=&maxIdNotIncludeSelf=
//   GET  services/norvo/pm/<user>/conversation/<peer or forum>/readed?fieldId=
//   POST services/norvo/pm/<user>/send/<peer or forum>        (fieldId, msg, image, audio + duration)
//   GET  services/norvo/pm/<user>/remove/<message id>          "true" / "false"
//   GET  services/norvo/pm/<user>/removeSession/<peer or forum>?fieldId=   "true" / "false"
//
// The sample conversations come from chat.json. In a person conversation the peer answers
// a sent text a few seconds later (the chat finds it by its poll). What changes is kept
// until the service stops; one lock guards it.
#include "sample_service/SampleService.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Values.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace sample_service {

namespace {

using nlohmann::json;

// Upper bound of the "limit" argument for both the chat list and the messages of a conversation.
constexpr std::size_t kChatLargestPage = 50;
// In seconds. It is added both to the answer's sendTime and to its visibleAfter, so the time shown
// and the moment of appearing agree to within a second.
constexpr double kChatAnswerDelay = 3;
// 16 MiB for one picture or voice. A larger part is skipped as if it had not been sent, so a
// message consisting of nothing else is refused as empty.
constexpr std::size_t kChatLargestUpload = 16u * 1024 * 1024;

// Seconds since 1970 with a fraction. The wall clock is needed because the value is stored as
// sendTime and handed to the app; visibleAfter is compared with the same clock.
double chatWallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// All state of the chat, held in one object that the handlers share. The JSON members are changed
// in place, so reading them needs the mutex just as writing does.
struct ChatStore {
    std::mutex mutex;
    // Name and role by user id, asked only for people the service's own data does not know.
    json people = json::object();
    // Each entry holds its members and its messages, oldest first. New messages are appended, and
    // the code relies on that order to find the newest one and to cut pages.
    json conversations = json::array();
    // Ready-made list rows by user id. They are merged into the chat list but have no messages
    // behind them.
    json rows = json::object();
    // Texts for the automatic answer, used in turn. When empty, nobody answers.
    json answers = json::array();
    // Per user: the id of the last message read in each conversation (by conversation id).
    std::map<std::string, std::map<long long, long long>> readUpTo;
    // Per user: conversations removed from the list.
    std::map<std::string, std::set<long long>> removed;
    std::map<std::string, std::string> pictures;  // uploaded pictures by resource id
    std::map<std::string, std::string> voices;    // uploaded voices (AMR) by resource id
    // Users an app speaks for (they asked for their chats or the new-item count): the
    // automatic answer never speaks for them.
    std::set<std::string> appUsers;
    // Ids must grow with time, because read marks and paging compare them by size. The ids in
    // chat.json therefore have to stay below this start value.
    long long nextMessageId = 800001;
    // One counter for pictures and voices together, so an id never occurs in both maps.
    long long nextResourceId = 1;
    int nextAnswer = 0;
};

// Without a readable file, or when its content is not a JSON object, the store stays empty and the
// routes still work: lists come back empty and sending reports a missing conversation.
std::shared_ptr<ChatStore> loadChatStore(const std::filesystem::path& folder) {
    auto store = std::make_shared<ChatStore>();
    auto text = platform::readFile(folder / "chat.json", 4u * 1024 * 1024);
    // With exceptions switched off, broken JSON yields a discarded value, which fails the
    // is_object test below just as the null of a missing file does.
    json data = text ? json::parse(*text, nullptr, false) : json();
    if (!data.is_object()) return store;
    store->people = data.value("people", json::object());
    store->conversations = data.value("conversations", json::array());
    store->rows = data.value("rows", json::object());
    store->answers = data.value("answers", json::array());
    // The file gives a number of unread messages per user, while the running service works with
    // the id of the last message read, so the one is turned into the other here. A member missing
    // from "unread" gets no mark and starts with every message of the others unread.
    for (auto& conversation : store->conversations) {
        const json& messages = conversation["messages"];
        const json unread = conversation.value("unread", json::object());
        for (const auto& [user, count] : unread.items()) {
            long long unread = count.get<long long>();
            long long mark = 0;
            // With 10 messages and 3 unread, seen is 7 and the mark is the id of messages[6], the
            // seventh. If the count reaches or exceeds the number of messages, the mark stays 0
            // and nothing counts as read.
            long long seen = static_cast<long long>(messages.size()) - unread;
            if (seen > 0) mark = messages[static_cast<std::size_t>(seen - 1)]["id"].get<long long>();
            store->readUpTo[user][conversation["id"].get<long long>()] = mark;
        }
    }
    return store;
}

// The route handlers and the small functions called from addChatRoutes take the lock themselves;
// the helpers in the first section expect it to be held. std::mutex cannot be locked twice by one
// thread, so a helper must not lock and a handler must not call another handler.
class ChatRoutes {
public:
    ChatRoutes(SampleService& service, std::shared_ptr<ChatStore> store) : service_(service), store_(std::move(store)) {}

    // ---- Reading the store (the caller holds the lock).
    json person(const std::string& id) const {
        // The service's users come first, then the people of chat.json. An id found in neither is
        // shown as its own name with the role "student", so callers always get both fields.
        if (auto user = service_.data().userWithId(id)) return {{"name", user->value("name", "")}, {"role", user->value("role", "")}};
        if (store_->people.contains(id)) return store_->people[id];
        return {{"name", id}, {"role", "student"}};
    }
    static bool hasMember(const json& conversation, const std::string& user) {
        for (const auto& member : conversation["members"])
            if (member.get<std::string>() == user) return true;
        return false;
    }
    // Returns the first member other than the user, which identifies the other side only when
    // there are two members. With no other member the result is empty, and send relies on that to
    // skip the answer.
    static std::string peerOf(const json& conversation, const std::string& user) {
        for (const auto& member : conversation["members"])
            if (member.get<std::string>() != user) return member.get<std::string>();
        return "";
    }
    // The conversation a path names: a person's id, or a forum id with "fieldId".
    json* conversationFor(const std::string& user, const std::string& key, const std::optional<std::string>& fieldId) {
        // Whether a fieldId is given decides the kind: with one, only forums can match; without
        // one, only conversations between persons. The result points into the store, so it may be
        // used only while the lock is held. Conversations the user removed from the list are still
        // found.
        for (auto& conversation : store_->conversations) {
            if (!hasMember(conversation, user)) continue;
            if (conversation["type"] == "forum") {
                if (fieldId && platform::textOf(conversation, "forumId") == key &&
                    platform::textOf(conversation, "fieldId") == *fieldId)
                    return &conversation;
            } else if (!fieldId && peerOf(conversation, user) == key) {
                return &conversation;
            }
        }
        return nullptr;
    }
    // A message without visibleAfter counts as 0 and shows at once. A delayed answer needs no
    // timer: it is already stored and simply starts to pass this test when its time has come.
    bool visible(const json& message) const { return message.value("visibleAfter", 0.0) <= chatWallClock(); }
    long long readMark(const std::string& user, const json& conversation) {
        // Indexing creates an empty entry for a user seen for the first time, so even this read
        // changes the store and needs the lock.
        auto& marks = store_->readUpTo[user];
        auto found = marks.find(conversation["id"].get<long long>());
        // Without a mark the result is 0, which lies below the message ids, so nothing counts as
        // read.
        return found == marks.end() ? 0 : found->second;
    }
    // The user's own messages and answers not yet due are left out. With a mark of 5 and visible
    // messages 5, 6 and 7, where 6 is the user's own, the result is 1.
    long long unreadOf(const std::string& user, const json& conversation) {
        long long mark = readMark(user, conversation), count = 0;
        for (const auto& message : conversation["messages"])
            if (visible(message) && message["from"] != user && message["id"].get<long long>() > mark) ++count;
        return count;
    }
    json messageFor(const std::string& user, const json& conversation, const json& message) {
        bool forum = conversation["type"] == "forum";
        std::string from = message["from"].get<std::string>();
        json sender = person(from);
        // In a person conversation uid names the other side even for messages the user wrote, and
        // status tells the direction: "1" sent, "0" received. In a forum uid is the writer.
        // isReaded follows the mark of the asking user, not that of the recipient.
        json out = {{"id", message["id"]},
                    {"uid", forum ? from : peerOf(conversation, user)},
                    {"status", from == user ? "1" : "0"},
                    {"msg", message.value("msg", "")},
                    {"sendTime", message["sendTime"]},
                    {"isReaded", message["id"].get<long long>() <= readMark(user, conversation) ? "1" : "0"},
                    {"name", sender["name"]},
                    {"role", sender["role"]}};
        if (message.contains("attachments")) out["attachments"] = message["attachments"];
        if (forum) {
            out["forumId"] = conversation["forumId"];
            out["fieldId"] = conversation["fieldId"];
        }
        return out;
    }
    json rowFor(const std::string& user, const json& conversation) {
        // Stays null when no message is visible. The row then has neither msg nor sendTime and is
        // sorted as time 0, after the dated ones.
        json last;
        for (const auto& message : conversation["messages"])
            if (visible(message)) last = message;
        json row = {{"id", conversation["id"]}, {"type", conversation["type"]}, {"unreadCount", unreadOf(user, conversation)}};
        if (last.is_object()) {
            row["msg"] = last.value("msg", "");
            row["sendTime"] = last["sendTime"];
            if (last.contains("attachments")) row["attachments"] = last["attachments"];
        }
        if (conversation["type"] == "forum") {
            row["name"] = conversation["name"];
            row["forumId"] = conversation["forumId"];
            row["fieldId"] = conversation["fieldId"];
        } else {
            std::string peer = peerOf(conversation, user);
            json who = person(peer);
            // A number here, while messageFor gives uid as a string. std::stoll throws if the
            // peer's id does not begin with a number or is empty, so person conversations need
            // another member with a numeric id.
            row["uid"] = std::stoll(peer);
            row["name"] = who["name"];
            row["role"] = who["role"];
            if (conversation.contains("sysflag")) row["sysflag"] = conversation["sysflag"];
        }
        return row;
    }

    // ---- Routes
    Reply list(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        std::lock_guard guard(store_->mutex);
        // From now on the automatic answer no longer writes in this user's name.
        store_->appUsers.insert(user);
        json rows = json::array();
        // Conversation ids and the ids of the ready-made rows are checked against the same set of
        // removed ids, so the two must not overlap.
        for (const auto& conversation : store_->conversations)
            if (hasMember(conversation, user) && !store_->removed[user].count(conversation["id"].get<long long>()))
                rows.push_back(rowFor(user, conversation));
        for (const auto& row : store_->rows.value(user, json::array()))
            if (!store_->removed[user].count(row["id"].get<long long>())) rows.push_back(row);
        // dateline, where a row has it, takes precedence over sendTime.
        auto timeOf = [](const json& row) {
            return platform::integerValue(platform::textOf(row.contains("dateline") ? row["dateline"] : row.value("sendTime", json(0))));
        };
        // Newest first. The sort is stable, so rows of equal time keep their order, conversations
        // before ready-made rows, and the pages do not shuffle between requests.
        std::stable_sort(rows.begin(), rows.end(), [&](const json& a, const json& b) { return timeOf(a) > timeOf(b); });
        std::size_t first = 0;
        if (auto after = request.queryValue("maxIdNotIncludeSelf")) {
            // The cursor is looked up by position, since the rows are ordered by time and not by
            // id. With ids 7, 3, 9 in that order, a cursor of 3 gives first = 2 and the page
            // starts at 9. An id no longer in the list leaves first at the end and the page empty.
            first = rows.size();
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (platform::textOf(rows[i], "id") == *after) first = i + 1;
        }
        // Without a limit 10 rows are given; 0 becomes 1 and 500 becomes 50.
        long long limit = std::clamp<long long>(platform::integerValue(request.queryValue("limit").value_or("10")), 1,
                                                static_cast<long long>(kChatLargestPage));
        json page = json::array();
        for (std::size_t i = first; i < rows.size() && page.size() < static_cast<std::size_t>(limit); ++i)
            page.push_back(rows[i]);
        return Reply::json(page);
    }

    Reply conversation(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        std::lock_guard guard(store_->mutex);
        store_->appUsers.insert(user);
        json* found = conversationFor(user, request.arguments.at(1), request.queryValue("fieldId"));
        // An unknown conversation looks like one without messages, not like an error.
        if (!found) return Reply::json(json::array());
        long long limit = std::clamp<long long>(platform::integerValue(request.queryValue("limit").value_or("10")), 1,
                                                static_cast<long long>(kChatLargestPage));
        // Both bounds exclude the given id and may be combined to select the messages between two
        // ids.
        auto newer = request.queryValue("minIdNotIncludeSelf");
        auto older = request.queryValue("maxIdNotIncludeSelf");
        std::vector<json> chosen;
        for (const auto& message : (*found)["messages"]) {
            long long id = message["id"].get<long long>();
            if (!visible(message)) continue;
            if (newer && id <= platform::integerValue(*newer)) continue;
            if (older && id >= platform::integerValue(*older)) continue;
            chosen.push_back(message);
        }
        // Newer than an id: the oldest of them first; otherwise the newest page.
        std::size_t count = std::min<std::size_t>(chosen.size(), static_cast<std::size_t>(limit));
        // With 25 matching messages and a limit of 10, start is 15 and the page holds entries 15
        // to 24. With minIdNotIncludeSelf it holds entries 0 to 9, so an app that is far behind
        // catches up without a gap. Either way the page runs from older to newer.
        std::size_t start = newer ? 0 : chosen.size() - count;
        json page = json::array();
        for (std::size_t i = start; i < start + count; ++i) page.push_back(messageFor(user, *found, chosen[i]));
        return Reply::json(page);
    }

    Reply readed(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        std::lock_guard guard(store_->mutex);
        json* found = conversationFor(user, request.arguments.at(1), request.queryValue("fieldId"));
        if (!found) return Reply::json({{"success", 0}, {"message", "会话不存在"}});
        // Only visible messages move the mark. If 800001 is visible and the answer 800002 is still
        // waiting, the mark becomes 800001 and the answer counts as unread once it appears.
        long long last = 0;
        for (const auto& message : (*found)["messages"])
            if (visible(message)) last = message["id"].get<long long>();
        store_->readUpTo[user][(*found)["id"].get<long long>()] = last;
        return Reply::json({{"success", 1}});
    }

    Reply send(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        // Sending takes the fieldId from a form part, whereas the other routes take it from the
        // query.
        std::optional<std::string> fieldId;
        std::string text, duration;
        json attachment;
        std::lock_guard guard(store_->mutex);
        // The parts may come in any order, so they are collected first and judged after the loop.
        // When a name occurs twice the later part wins, and a message carries at most one
        // attachment.
        for (const auto& part : request.parts) {
            if (part.name == "fieldId") fieldId = part.bytes;
            if (part.name == "msg") text = part.bytes;
            if (part.name == "duration") duration = part.bytes;
            if ((part.name == "image" || part.name == "audio") && !part.bytes.empty() &&
                part.bytes.size() <= kChatLargestUpload) {
                // The same id is given out as id and resModuleId, and later as resId. The
                // thumbnail and download routes look the bytes up by it.
                std::string id = "chat" + std::to_string(store_->nextResourceId++);
                attachment = {{"id", id}, {"type", part.name}, {"resModuleId", id}};
                (part.name == "image" ? store_->pictures : store_->voices)[id] = part.bytes;
            }
        }
        // Done after the loop because the duration part may follow the audio part. The value is
        // passed on as the text that was received.
        if (attachment.is_object() && attachment["type"] == "audio") attachment["duration"] = duration;
        // A text or an attachment is enough on its own.
        if (text.empty() && !attachment.is_object())
            return Reply::json({{"success", 0}, {"message", "消息不能为空"}});
        json* found = conversationFor(user, request.arguments.at(1), fieldId);
        if (!found) return Reply::json({{"success", 0}, {"message", "会话不存在"}});
        long long now = static_cast<long long>(chatWallClock());
        // Taken before the answer's id, so the answer always ranks after the message it replies
        // to.
        long long id = store_->nextMessageId++;
        json message = {{"id", id}, {"from", user}, {"msg", text}, {"sendTime", now}};
        if (attachment.is_object()) message["attachments"] = json::array({attachment});
        (*found)["messages"].push_back(message);
        // Whoever writes is taken to have read everything up to their own message.
        store_->readUpTo[user][(*found)["id"].get<long long>()] = id;
        store_->appUsers.insert(user);
        // Left empty for a forum, so nobody answers there.
        const std::string peer = (*found)["type"] == "person" ? peerOf(*found, user) : std::string();
        // A sample user answers; a person whose app is signed in answers for themselves.
        if (!peer.empty() && !store_->appUsers.count(peer) && !text.empty() && !store_->answers.empty()) {
            // The counter is shared by all conversations and wraps around: with three answers the
            // fourth one sent is the first text again. The answer is stored at once and held back
            // by visibleAfter.
            const json& answer = store_->answers[static_cast<std::size_t>(store_->nextAnswer++) % store_->answers.size()];
            (*found)["messages"].push_back({{"id", store_->nextMessageId++},
                                            {"from", peer},
                                            {"msg", answer},
                                            {"sendTime", now + static_cast<long long>(kChatAnswerDelay)},
                                            {"visibleAfter", chatWallClock() + kChatAnswerDelay}});
        }
        json reply = {{"id", id}, {"time", now}, {"success", 1}};
        // Present only when a picture or voice was stored with the message.
        if (attachment.is_object()) reply["resId"] = attachment["resModuleId"];
        return Reply::json(reply);
    }

    Reply remove(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        const long long id = platform::integerValue(request.arguments.at(1));
        std::lock_guard guard(store_->mutex);
        // Only conversations the user belongs to are searched, so the id of a message elsewhere
        // gives "false".
        for (auto& conversation : store_->conversations) {
            if (!hasMember(conversation, user)) continue;
            auto& messages = conversation["messages"];
            for (auto it = messages.begin(); it != messages.end(); ++it) {
                if ((*it)["id"].get<long long>() != id) continue;
                // The message is stored once for all members, so it disappears for the other side
                // too. Erasing invalidates the iterator, hence the return right after it.
                messages.erase(it);
                return Reply::text("true");
            }
        }
        return Reply::text("false");
    }

    Reply removeSession(const RecordedRequest& request) {
        const std::string user = request.arguments.at(0);
        std::lock_guard guard(store_->mutex);
        if (json* found = conversationFor(user, request.arguments.at(1), request.queryValue("fieldId"))) {
            // Hides the conversation from this user's list and unread sum only. Its messages stay,
            // and the other members still see it.
            store_->removed[user].insert((*found)["id"].get<long long>());
            return Reply::text("true");
        }
        // The rows of the course notification centre carry no conversation: removed by id.
        for (const auto& row : store_->rows.value(user, json::array())) {
            // The path may name the row by its id or its uid, but the row's id is what gets
            // recorded, since list filters by that.
            if (platform::textOf(row, "id") == request.arguments.at(1) || platform::textOf(row, "uid") == request.arguments.at(1)) {
                store_->removed[user].insert(row["id"].get<long long>());
                return Reply::text("true");
            }
        }
        return Reply::text("false");
    }

    // Covers the same conversations as the chat list. The ready-made rows add nothing to the sum,
    // even if they carry a count of their own.
    long long unreadSum(const std::string& user) {
        std::lock_guard guard(store_->mutex);
        long long sum = 0;
        for (const auto& conversation : store_->conversations)
            if (hasMember(conversation, user) && !store_->removed[user].count(conversation["id"].get<long long>()))
                sum += unreadOf(user, conversation);
        return sum;
    }

    // Returns a copy, so the bytes can be sent after the lock is released. An empty result tells
    // the caller to try the earlier handler.
    std::optional<std::string> uploadedVoice(const std::string& id) {
        std::lock_guard guard(store_->mutex);
        auto found = store_->voices.find(id);
        if (found == store_->voices.end()) return std::nullopt;
        return found->second;
    }

    // Takes the lock for itself, so it must not be called from a handler that already holds it.
    void noteAppUser(const std::string& user) {
        std::lock_guard guard(store_->mutex);
        store_->appUsers.insert(user);
    }

    std::optional<std::string> uploadedPicture(const std::string& id) {
        std::lock_guard guard(store_->mutex);
        auto found = store_->pictures.find(id);
        if (found == store_->pictures.end()) return std::nullopt;
        return found->second;
    }

private:
    // Only a reference: the service has to outlive the handlers that use it.
    SampleService& service_;
    std::shared_ptr<ChatStore> store_;
};

}  // namespace

void addChatRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    // Every handler below holds a share of this one object, which keeps the store alive after this
    // function returns and lets all routes see the same chats.
    auto chat = std::make_shared<ChatRoutes>(service, loadChatStore(dataDirectory));
    // Binds a member function to a route. The handlers read the parts matched by %@ in order:
    // argument 0 is the user, argument 1 the peer, forum or message id.
    auto add = [&service, chat](const char* method, const char* pattern, Reply (ChatRoutes::*handler)(const RecordedRequest&)) {
        service.route(method, pattern, [chat, handler](const RecordedRequest& request) { return ((*chat).*handler)(request); });
    };
    add("GET", "services/norvo/pm/%@/classify/list", &ChatRoutes::list);
    add("GET", "services/norvo/pm/%@/conversation/%@", &ChatRoutes::conversation);
    add("GET", "services/norvo/pm/%@/conversation/%@/readed", &ChatRoutes::readed);
    add("POST", "services/norvo/pm/%@/send/%@", &ChatRoutes::send);
    add("GET", "services/norvo/pm/%@/remove/%@", &ChatRoutes::remove);
    add("GET", "services/norvo/pm/%@/removeSession/%@", &ChatRoutes::removeSession);

    // The new-item poll reports the unread messages too.
    extendPoll(service, [chat](const RecordedRequest& request, json& answer) {
        // Noted before counting. Each call locks on its own, so another request may change the
        // store between the two.
        chat->noteAppUser(request.arguments.at(0));
        answer["newPm"] = chat->unreadSum(request.arguments.at(0));
    });
    // Pictures sent while the service runs; every other thumbnail as before.
    auto thumbnails = service.handlerFor("GET", "resource/view/img_thumb/%@");
    service.route("GET", "resource/view/img_thumb/%@", [chat, thumbnails](const RecordedRequest& request) {
        if (auto bytes = chat->uploadedPicture(request.arguments.at(0))) return Reply::text(*bytes, "image/jpeg");
        return thumbnails ? thumbnails(request) : Reply::text("", "text/plain", 404);
    });
    // Voices sent while the service runs, so that both sides can play them; every other
    // download as before.
    auto downloads = service.handlerFor("GET", "resource/%@/download");
    service.route("GET", "resource/%@/download", [chat, downloads](const RecordedRequest& request) {
        if (auto bytes = chat->uploadedVoice(request.arguments.at(0))) return Reply::text(*bytes, "audio/amr");
        return downloads ? downloads(request) : Reply::text("", "text/plain", 404);
    });
}

}  // namespace sample_service
