// Homework: the lists of teachers, students and parents, starring, the teacher filter, a
// homework's content, the hand-in statistics and one's own answer, publishing and
// answering (multipart), the recipients picker's classes, students and search, the
// pictures of the sample homework and the avatars of the sample pupils.
//
// The sample homework comes from homework.json; what is published and answered while the
// service runs is kept until it stops. Every access to that state holds one lock.
#include "sample_service/SampleService.h"

#include "platform/Files.h"
#include "platform/UrlEncoding.h"
#include "platform/Values.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace sample_service {

namespace {

using nlohmann::json;

// 16 MiB, the limit given to platform::readFile for pictures and avatars from the data folder.
constexpr std::size_t kHomeworkLargestFile = 16u * 1024 * 1024;
constexpr int kHomeworkLargestPage = 100;

// An uploaded file held in memory, with the content type it is served with later.
struct HomeworkUpload {
    std::string bytes;
    std::string contentType;
};

// All state of the homework area. Teachers, classes and the file table stay as loaded; homework,
// the read and starred sets, uploads and the two counters change with requests. The folder path is
// set once during loading, which lets avatar read it without the lock.
struct HomeworkStore {
    std::mutex mutex;
    std::filesystem::path dataDirectory;
    json teachers = json::array();
    json classes = json::array();
    // Newest first.
    json homework = json::array();
    // Per user id: the homework read and starred.
    std::map<std::string, std::set<std::string>> read, starred;
    // Resources of the homework area ("hw..."): files of the data folder and uploads.
    std::map<std::string, std::filesystem::path> files;
    // Keyed like "files", and searched first when a resource is asked for.
    std::map<std::string, HomeworkUpload> uploads;
    // The first homework published gets "6001". Ids go out as text, the form in which they are
    // also compared.
    long long nextHomeworkId = 6001;
    // Added to 100000 for the resource id, so the first upload becomes "hw100001".
    long long nextResourceId = 1;
};

// Empty items are dropped, so "3,,5," gives "3" and "5" and an empty text gives no items. Spaces
// are kept as part of an item.
std::vector<std::string> homeworkSplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// A manifest path that stays inside the data folder: relative, without "..".
bool homeworkFileStaysInData(const std::filesystem::path& relative) {
    // has_root_name also catches Windows paths such as "C:x", which count as relative and would
    // still leave the folder.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    // Refuses ".." in any position, even in a path like "a/../b" that would end up inside.
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

// Works byte by byte. Going through unsigned char matters because std::tolower is undefined for
// negative values.
std::string homeworkLowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A page number and size from the query: page 1 and 20 rows unless told otherwise,
// within sane bounds.
std::pair<std::size_t, std::size_t> homeworkPageOf(const RecordedRequest& request) {
    // Pages start at 1, so 0 and negative numbers become 1. The size is held between 1 and 100:
    // "limit=500" gives 100 rows, "limit=0" gives one.
    long long page = platform::integerValue(request.queryValue("page").value_or("1"));
    long long limit = platform::integerValue(request.queryValue("limit").value_or("20"));
    page = std::max(1LL, page);
    limit = std::clamp(limit, 1LL, static_cast<long long>(kHomeworkLargestPage));
    return {static_cast<std::size_t>(page), static_cast<std::size_t>(limit)};
}

// Page 3 with 20 rows starts at (3 - 1) * 20 = 40 and takes rows 40 to 59. A page past the end is
// an empty array, not an error. The page number must be at least 1, which homeworkPageOf sees to.
json homeworkRowsOfPage(const json& rows, std::pair<std::size_t, std::size_t> page) {
    json out = json::array();
    const std::size_t first = (page.first - 1) * page.second;
    for (std::size_t i = first; i < rows.size() && i < first + page.second; ++i) out.push_back(rows[i]);
    return out;
}

// The lookups at the top expect the caller to hold the lock, while the route methods and hasUnread
// take it themselves. As std::mutex is not recursive, a method that holds the lock must not call
// one of those.
class HomeworkRoutes {
public:
    HomeworkRoutes(SampleService& service, std::shared_ptr<HomeworkStore> store) : service_(service), store_(std::move(store)) {}

    // ---- Reading the store (the caller holds the lock).
    const json* classWithId(const std::string& id) const {
        // The pointer leads into the store and is good only under the lock; null means there is no
        // such class.
        for (const auto& c : store_->classes)
            if (platform::textOf(c, "id") == id) return &c;
        return nullptr;
    }
    // Returns a pointer that can be written through, which answer() uses to add hand-ins.
    // Publishing inserts at the front of the same array and moves its elements, so the pointer
    // must not be kept beyond the lock.
    json* homeworkWithId(const std::string& id) {
        for (auto& h : store_->homework)
            if (platform::textOf(h, "id") == id) return &h;
        return nullptr;
    }
    // The pupil's class, by the rosters.
    const json* classOfStudent(const std::string& uid) const {
        // A pupil on several rosters belongs to the first class that lists them.
        for (const auto& c : store_->classes)
            for (const auto& s : c["students"])
                if (platform::textOf(s, "uid") == uid) return &c;
        return nullptr;
    }
    std::string studentName(const std::string& uid) const {
        for (const auto& c : store_->classes)
            for (const auto& s : c["students"])
                if (platform::textOf(s, "uid") == uid) return platform::textOf(s, "name");
        // An empty name stands for "on no roster"; avatar relies on it to tell its own pupils from
        // other users.
        return "";
    }
    std::string teacherName(const std::string& uid) const {
        for (const auto& t : store_->teachers)
            if (platform::textOf(t, "uid") == uid) return platform::textOf(t, "name");
        // Empty for an unknown teacher, with the same meaning for avatar as in studentName.
        return "";
    }
    // Everyone the homework goes to: its classes' pupils, then its single pupils, once each.
    std::vector<std::string> recipients(const json& homework) const {
        // With class pupils 11 and 12 and single pupils 12 and 30 the result is 11, 12, 30. Class
        // ids without a class are skipped. The size of this list is the "stdCount" of the replies.
        std::vector<std::string> uids;
        for (const auto& classId : homework["classes"])
            if (const json* c = classWithId(platform::textOf(classId)))
                for (const auto& s : (*c)["students"]) uids.push_back(platform::textOf(s, "uid"));
        for (const auto& uid : homework["students"]) {
            const std::string text = platform::textOf(uid);
            if (std::find(uids.begin(), uids.end(), text) == uids.end()) uids.push_back(text);
        }
        return uids;
    }
    // Null means nothing handed in. There is one answer per user to find, because answer() removes
    // the earlier one before adding the next.
    const json* answerOf(const json& homework, const std::string& uid) const {
        for (const auto& a : homework["answers"])
            if (platform::textOf(a, "uid") == uid) return &a;
        return nullptr;
    }

    // A copy of what the access checks need from the service's user data, made anew for each
    // request.
    struct Viewer {
        std::string uid;
        std::string role;
        std::vector<std::string> classIds;
    };
    std::optional<Viewer> viewer(const std::string& uid) const {
        auto user = service_.data().userWithId(uid);
        if (!user) return std::nullopt;
        // "classIds" is a comma-separated text in the user data; without it the viewer has no
        // classes.
        return Viewer{uid, platform::textOf(*user, "role"), homeworkSplitList(user->value("classIds", ""))};
    }
    // The access rule for lists, contents, stars and answers: an admin sees everything, a teacher
    // only homework of their own, and every other role what goes to one of their classes or to
    // them by name.
    bool concerns(const json& homework, const Viewer& viewer) const {
        if (viewer.role == "admin") return true;
        if (viewer.role == "teacher") return platform::textOf(homework, "teacherId") == viewer.uid;
        for (const auto& classId : homework["classes"])
            if (std::find(viewer.classIds.begin(), viewer.classIds.end(), platform::textOf(classId)) !=
                viewer.classIds.end())
                return true;
        for (const auto& uid : homework["students"])
            if (platform::textOf(uid) == viewer.uid) return true;
        return false;
    }
    // The homework with the id when it concerns the viewer; nothing otherwise.
    json* homeworkOf(const std::string& id, const std::optional<Viewer>& who) {
        // Unknown user, unknown homework and homework that does not concern the user all give
        // null, so callers answer them alike. A non-null result also means that "who" holds a
        // viewer, which answers() needs when it reads the role.
        json* homework = homeworkWithId(id);
        return who && homework && concerns(*homework, *who) ? homework : nullptr;
    }
    json rowFor(const json& homework, const Viewer& viewer) const {
        // operator[] on the read and starred maps adds an empty set for a new user, so even
        // building a row writes to the store and needs the lock.
        const std::string id = platform::textOf(homework, "id");
        json row = {{"id", id},
                    {"content", homework["content"]},
                    {"dateline", homework["dateline"]},
                    {"readed", store_->read[viewer.uid].count(id) ? "1" : "0"},
                    {"teacherId", homework["teacherId"]},
                    {"teacherName", teacherName(platform::textOf(homework, "teacherId"))}};
        // The counts are the teacher's; a pupil's row carries its star instead.
        if (viewer.role == "teacher" || viewer.role == "admin") {
            row["stdCount"] = std::to_string(recipients(homework).size());
            row["submitCount"] = std::to_string(homework["answers"].size());
        }
        // Only students get a star; a row for a parent carries neither star nor counts.
        if (viewer.role == "student") row["star"] = store_->starred[viewer.uid].count(id) ? "1" : "0";
        return row;
    }
    // One hand-in row of the statistics: the pupil, and the answer when there is one.
    json submissionRow(const json& homework, const std::string& uid) const {
        // Null when the pupil is on no roster; the class name is then empty.
        const json* c = classOfStudent(uid);
        json row = {{"uid", uid}, {"name", studentName(uid)}, {"className", c ? (*c)["name"] : json("")}};
        if (const json* answer = answerOf(homework, uid)) {
            row["dateline"] = (*answer)["dateline"];
            row["count"] = std::to_string((*answer)["resources"].size());
            row["answers"] = (*answer)["resources"];
        } else {
            // A null date and count mark a pupil who has not handed in. "answers" stays an array
            // in both cases.
            row["dateline"] = nullptr;
            row["count"] = nullptr;
            row["answers"] = json::array();
        }
        return row;
    }

    // ---- Routes
    Reply list(const RecordedRequest& request) {
        // Rows are filtered by viewer, star and teacher, and only then cut into pages. Pages thus
        // count visible rows alone and have no gaps from hidden ones. An unknown user gets an
        // empty list.
        std::lock_guard lock(store_->mutex);
        auto who = viewer(request.arguments.at(0));
        if (!who) return Reply::json(json::array());
        const bool starredOnly = request.queryValue("flag").value_or("") == "3";
        // An empty selection means no teacher filter at all, not a filter that lets nothing
        // through.
        const auto teacherIds = homeworkSplitList(request.queryValue("teacherId").value_or(""));
        json rows = json::array();
        for (const auto& h : store_->homework) {
            if (!concerns(h, *who)) continue;
            const std::string id = platform::textOf(h, "id");
            if (starredOnly && !store_->starred[who->uid].count(id)) continue;
            if (!teacherIds.empty() && std::find(teacherIds.begin(), teacherIds.end(),
                                                 platform::textOf(h, "teacherId")) == teacherIds.end())
                continue;
            rows.push_back(rowFor(h, *who));
        }
        return Reply::json(homeworkRowsOfPage(rows, homeworkPageOf(request)));
    }

    Reply star(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        const std::string uid = request.arguments.at(0), id = request.arguments.at(1);
        auto who = viewer(uid);
        json* h = homeworkOf(id, who);
        if (!h) return Reply::json({{"success", 0}});
        // Only "1" sets the star; any other flag, or none, removes it. Repeating a request leaves
        // the same state.
        if (request.queryValue("flag").value_or("") == "1")
            store_->starred[uid].insert(id);
        else
            store_->starred[uid].erase(id);
        return Reply::json({{"success", 1}});
    }

    Reply teachers(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        auto who = viewer(request.arguments.at(0));
        json list = json::array();
        if (!who) return Reply::json(list);
        // The set merges the teachers of all the user's classes, so one who teaches two of them is
        // listed once. The output follows the order of the store's teacher list, not that of the
        // classes.
        std::set<std::string> wanted;
        for (const auto& classId : who->classIds)
            if (const json* c = classWithId(classId))
                for (const auto& t : (*c)["teacherIds"]) wanted.insert(platform::textOf(t));
        for (const auto& t : store_->teachers)
            if (wanted.count(platform::textOf(t, "uid"))) list.push_back(t);
        return Reply::json(list);
    }

    Reply content(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        const std::string uid = request.arguments.at(0), id = request.arguments.at(1);
        auto who = viewer(uid);
        json* h = homeworkOf(id, who);
        if (!h) return Reply::json({{"success", false}});
        // Opening the content is what marks homework as read: from here on the list shows "readed"
        // as "1" and hasUnread passes over it.
        store_->read[uid].insert(id);
        return Reply::json({{"success", true},
                            {"id", id},
                            {"content", (*h)["content"]},
                            {"dateline", (*h)["dateline"]},
                            {"resList", (*h)["resList"]},
                            {"stdCount", std::to_string(recipients(*h).size())},
                            {"submitCount", std::to_string((*h)["answers"].size())},
                            {"isAnswered", answerOf(*h, uid) ? 1 : 0}});
    }

    // A teacher gets every recipient's row (hand-ins first, newest first, then those still
    // missing); anyone else gets the row of their own hand-in, if any.
    Reply answers(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        const std::string uid = request.arguments.at(0), id = request.arguments.at(1);
        auto who = viewer(uid);
        json* h = homeworkOf(id, who);
        if (!h) return Reply::json(json::array());
        json rows = json::array();
        if (who->role == "teacher" || who->role == "admin") {
            // A copy is sorted, so the stored answers keep their order of arrival.
            json answers = (*h)["answers"];
            std::stable_sort(answers.begin(), answers.end(), [](const json& a, const json& b) {
                return platform::integerValue(a["dateline"]) > platform::integerValue(b["dateline"]);
            });
            // With recipients 11, 12 and 13, where 12 handed in at time 100 and 13 at 200, the
            // rows are 13, 12, 11. Those without an answer follow in recipient order.
            for (const auto& a : answers) rows.push_back(submissionRow(*h, platform::textOf(a, "uid")));
            for (const auto& recipient : recipients(*h))
                if (!answerOf(*h, recipient)) rows.push_back(submissionRow(*h, recipient));
        } else if (answerOf(*h, uid)) {
            rows.push_back(submissionRow(*h, uid));
        }
        // Paging comes last, so a teacher's first pages show the hand-ins and later ones the
        // pupils still missing.
        return Reply::json(homeworkRowsOfPage(rows, homeworkPageOf(request)));
    }

    // The files of a publish or an answer, kept as resources of this area.
    json storeFiles(const RecordedRequest& request) {
        // Changes the resource counter and the uploads, so publish and answer call it with the
        // lock held. It returns the descriptions that go into the homework or the answer; the
        // bytes go into the uploads under the same id.
        json resources = json::array();
        for (const auto& part : request.parts) {
            // Only parts with a file name and called "amr" or "image" are files here; text fields
            // and other parts are passed over.
            if (part.fileName.empty() || (part.name != "amr" && part.name != "image")) continue;
            const std::string id = "hw" + std::to_string(100000 + store_->nextResourceId++);
            // The file name is percent-decoded before the suffix is taken, so an encoded dot is
            // recognised as well.
            const std::string name = platform::percentDecode(part.fileName);
            const auto dot = name.rfind('.');
            // Takes what follows the last dot, in lower case: "a.b.PNG" gives "png". A name
            // without a dot has an empty suffix.
            const std::string suffix = dot == std::string::npos ? "" : homeworkLowered(name.substr(dot + 1));
            json resource = {{"id", id},
                             {"fileType", part.name == "amr" ? "audio" : "image"},
                             {"suffix", part.name == "amr" ? "amr" : suffix},
                             {"resourceName", name},
                             {"size", std::to_string(part.bytes.size())}};
            // The duration is a field of the whole request, so several recordings sent together
            // carry the same value.
            if (part.name == "amr") resource["duration"] = partText(request, "duration");
            store_->uploads[id] = {part.bytes, part.name == "amr" ? "audio/amr" : "image/jpeg"};
            resources.push_back(resource);
        }
        return resources;
    }
    // Finds the first part of that name without a file name, so a file part cannot be taken for a
    // text field. A missing field reads as empty.
    static std::string partText(const RecordedRequest& request, const std::string& name) {
        for (const auto& part : request.parts)
            if (part.name == name && part.fileName.empty()) return part.bytes;
        return "";
    }

    Reply publish(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        const std::string uid = request.arguments.at(0);
        auto who = viewer(uid);
        // Replies are plain text: the new homework's id on success and "0" for every refusal.
        if (!who || (who->role != "teacher" && who->role != "admin")) return Reply::text("0");
        json classes = json::array(), students = json::array();
        // Class ids outside the teacher's own classes are dropped without a message, while an
        // admin may name any. Single pupils must be on a roster, for admins too.
        for (const auto& id : homeworkSplitList(partText(request, "classes")))
            if (std::find(who->classIds.begin(), who->classIds.end(), id) != who->classIds.end() || who->role == "admin")
                classes.push_back(id);
        for (const auto& id : homeworkSplitList(partText(request, "students")))
            if (classOfStudent(id)) students.push_back(id);
        const std::string text = partText(request, "content");
        // Checked before an id is taken and files are stored, so a refusal leaves nothing behind.
        // Trimming serves only this test; the text is stored as it was sent.
        if ((classes.empty() && students.empty()) || platform::trimmed(text).empty()) return Reply::text("0");
        const std::string id = std::to_string(store_->nextHomeworkId++);
        json homework = {{"id", id},
                         {"teacherId", uid},
                         {"classes", classes},
                         {"students", students},
                         {"content", text},
                         {"dateline", static_cast<long long>(std::time(nullptr))},
                         {"resList", storeFiles(request)},
                         {"answers", json::array()}};
        // Goes to the front to keep the newest-first order that loading sets up and list depends
        // on.
        store_->homework.insert(store_->homework.begin(), homework);
        // Authors have read their own homework, so the new-item poll does not report it to them.
        store_->read[uid].insert(id);
        return Reply::text(id);
    }

    Reply answer(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        const std::string uid = request.arguments.at(0), id = request.arguments.at(1);
        auto who = viewer(uid);
        json* h = homeworkOf(id, who);
        if (!h) return Reply::json({{"success", 0}});
        json resources = storeFiles(request);
        // An answer needs at least one recording or picture. This leaves before the earlier answer
        // is touched, so an empty attempt does not cost the pupil what was handed in.
        if (resources.empty()) return Reply::json({{"success", 0}});
        json& answers = (*h)["answers"];
        for (auto it = answers.begin(); it != answers.end(); ++it)
            if (platform::textOf(*it, "uid") == uid) {
                // A new answer replaces the user's earlier one, which keeps "submitCount" a count
                // of people, not of attempts. The erase invalidates the iterator, hence the break.
                answers.erase(it);
                break;
            }
        answers.push_back({{"uid", uid}, {"dateline", static_cast<long long>(std::time(nullptr))},
                           {"resources", resources}});
        return Reply::json({{"success", 1}});
    }

    Reply teacherClasses(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        auto who = viewer(request.arguments.at(0));
        json list = json::array();
        if (!who) return Reply::json(list);
        // Follows the order of the user's own class ids and skips those without a class.
        for (const auto& classId : who->classIds)
            if (const json* c = classWithId(classId)) list.push_back({{"id", (*c)["id"]}, {"name", (*c)["name"]}});
        return Reply::json(list);
    }

    Reply classStudents(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        const json* c = classWithId(request.arguments.at(0));
        // An unknown class gives an empty list, the same as a class without pupils.
        return Reply::json(c ? (*c)["students"] : json::array());
    }

    // Searches only the classes of the asking user. The name may match anywhere and case counts; a
    // missing or empty name matches every pupil, up to the limit.
    Reply search(const RecordedRequest& request) {
        std::lock_guard lock(store_->mutex);
        auto who = viewer(request.arguments.at(0));
        json hits = json::array();
        if (!who) return Reply::json(hits);
        const std::string name = request.formValue("name").value_or("");
        const auto limit = static_cast<std::size_t>(
            std::clamp(platform::integerValue(request.formValue("limit").value_or("100")), 1LL, 100LL));
        for (const auto& classId : who->classIds) {
            const json* c = classWithId(classId);
            if (!c) continue;
            for (const auto& s : (*c)["students"]) {
                // Leaves only the inner loop; the remaining classes stop at the same test, so the
                // limit holds across all of them.
                if (hits.size() >= limit) break;
                if (platform::textOf(s, "name").find(name) == std::string::npos) continue;
                hits.push_back({{"uid", s["uid"]}, {"name", s["name"]}, {"classId", (*c)["id"]}, {"className", (*c)["name"]}});
            }
        }
        return Reply::json(hits);
    }

    Reply resource(const RecordedRequest& request) {
        // The route pattern takes up the "hw", so it is put back to get the key used in the store.
        const std::string id = "hw" + request.arguments.at(0);
        std::filesystem::path file;
        {
            // The lock covers only the lookup. The path is copied out and the file read
            // afterwards, so a slow read does not hold up the other homework requests.
            std::lock_guard lock(store_->mutex);
            if (auto upload = store_->uploads.find(id); upload != store_->uploads.end())
                return Reply::text(upload->second.bytes, upload->second.contentType);
            if (auto found = store_->files.find(id); found != store_->files.end()) file = found->second;
        }
        if (!file.empty())
            if (auto bytes = platform::readFile(file, kHomeworkLargestFile)) return Reply::text(std::move(*bytes), "image/png");
        // Unlike a missing avatar, a missing resource is answered with a text and no explicit
        // status.
        return Reply::text(kResourceNotFound, "text/plain; charset=utf-8");
    }

    // The pupils' and teachers' avatars: one of the sample faces, by the user id. Anyone
    // else's is the route's before this one (the feed's authors, the parents).
    Reply avatar(const RecordedRequest& request) {
        const std::string uid = request.arguments.at(0);
        {
            // The earlier avatar handler is called while this lock is held, so it must not come
            // back to this store.
            std::lock_guard lock(store_->mutex);
            if (studentName(uid).empty() && teacherName(uid).empty())
                return avatarBefore_ ? avatarBefore_(request) : Reply::text("no avatar", "text/plain", 404);
        }
        // Gives a number from 1 to 6: a hash of 17 leaves 5, so avatar-6.png. A user keeps the
        // same face while the service runs; std::hash does not promise the same value in another
        // run.
        const auto number = std::hash<std::string>{}(uid) % 6 + 1;
        auto bytes = platform::readFile(store_->dataDirectory / "resources/homework" /
                                            ("avatar-" + std::to_string(number) + ".png"),
                                        kHomeworkLargestFile);
        if (!bytes) return Reply::text("no avatar", "text/plain", 404);
        return Reply::text(std::move(*bytes), "image/png");
    }

    void setAvatarBefore(SampleService::Handler before) { avatarBefore_ = std::move(before); }

    // Whether homework that concerns the user is still unread, as the user's list shows it:
    // what the new-item poll tells.
    bool hasUnread(const std::string& uid) {
        // Uses the same access rule and read set as list, so the poll reports something new
        // exactly when the user's unfiltered list has a row with "readed" at "0".
        std::lock_guard lock(store_->mutex);
        auto who = viewer(uid);
        if (!who) return false;
        for (const auto& h : store_->homework)
            if (concerns(h, *who) && !store_->read[who->uid].count(platform::textOf(h, "id"))) return true;
        return false;
    }

private:
    SampleService& service_;
    std::shared_ptr<HomeworkStore> store_;
    // Empty when no avatar route existed before; avatar then answers 404 for users it does not
    // know.
    SampleService::Handler avatarBefore_;
};

// Runs before the routes exist and so without the lock. If homework.json holds no object, the
// store stays empty but still knows its folder.
std::shared_ptr<HomeworkStore> loadHomeworkStore(const std::filesystem::path& dataDirectory) {
    auto store = std::make_shared<HomeworkStore>();
    store->dataDirectory = dataDirectory;
    const json data = readDataFile(dataDirectory, "homework.json");
    if (!data.is_object()) return store;
    store->teachers = data.value("teachers", json::array());
    store->classes = data.value("classes", json::array());
    store->homework = data.value("homework", json::array());
    // The only sort of the homework list: later entries are inserted at the front. Being stable,
    // it keeps the file's order for equal times.
    std::stable_sort(store->homework.begin(), store->homework.end(), [](const json& a, const json& b) {
        return platform::integerValue(a["dateline"]) > platform::integerValue(b["dateline"]);
    });
    for (auto& h : store->homework) {
        // The lookups read these keys with operator[] on const values, which requires them to be
        // present, so missing ones are filled in here.
        if (!h.contains("students")) h["students"] = json::array();
        if (!h.contains("answers")) h["answers"] = json::array();
    }
    // Kept in a local because items() refers to the object it walks; a temporary would be gone
    // before the loop starts.
    const json states = data.value("state", json::object());
    for (const auto& [uid, state] : states.items()) {
        for (const auto& id : state.value("read", json::array())) store->read[uid].insert(platform::textOf(id));
        for (const auto& id : state.value("starred", json::array())) store->starred[uid].insert(platform::textOf(id));
    }
    for (const auto& entry : data.value("resources", json::array())) {
        const std::string id = platform::textOf(entry, "id");
        const std::filesystem::path file = entry.value("file", "");
        // Entries are left out unless the id starts with "hw", the only ids the download route can
        // ask for, and the path stays inside the data folder.
        if (id.rfind("hw", 0) == 0 && homeworkFileStaysInData(file)) store->files[id] = dataDirectory / file;
    }
    return store;
}

}  // namespace

// Expects the earlier avatar route to be registered already, since it is fetched here once and
// handed on as the fallback.
void addHomeworkRoutes(SampleService& service, const std::filesystem::path& dataDirectory) {
    auto homework = std::make_shared<HomeworkRoutes>(service, loadHomeworkStore(dataDirectory));
    auto add = [&service, homework](const char* method, const char* pattern, Reply (HomeworkRoutes::*handler)(const RecordedRequest&)) {
        // Captures the shared pointer and the method by value, because the handler outlives this
        // function and its locals.
        service.route(method, pattern, [homework, handler](const RecordedRequest& request) {
            return ((*homework).*handler)(request);
        });
    };
    // For most patterns argument 0 is the user and argument 1 the homework; classStudents gets a
    // class id and resource the rest of a resource id.
    add("GET", "services/norvo/homework/list/%@", &HomeworkRoutes::list);
    add("GET", "services/norvo/homework/%@/fav/%@/star", &HomeworkRoutes::star);
    add("GET", "services/norvo/homework/%@/teacher/list", &HomeworkRoutes::teachers);
    add("GET", "services/norvo/homework/%@/content/%@", &HomeworkRoutes::content);
    add("GET", "services/norvo/homework/%@/answers/%@/get", &HomeworkRoutes::answers);
    add("POST", "services/norvo/homework/publish/%@", &HomeworkRoutes::publish);
    add("POST", "services/norvo/homework/%@/answer/%@", &HomeworkRoutes::answer);
    add("GET", "services/norvo/homework/%@/clazz/list", &HomeworkRoutes::teacherClasses);
    add("GET", "services/norvo/homework/clazz/%@/stds", &HomeworkRoutes::classStudents);
    add("POST", "services/norvo/homework/%@/student/search", &HomeworkRoutes::search);
    // Resources whose id begins with "hw" are this area's; every other id stays with the
    // resource manifest.
    add("GET", "resource/hw%@/download", &HomeworkRoutes::resource);
    // Must come before the next line: once this class's own avatar route is registered, the lookup
    // could return it, and avatar would call itself with the lock held.
    homework->setAvatarBefore(service.handlerFor("GET", "account/%@/avatar"));
    add("GET", "account/%@/avatar", &HomeworkRoutes::avatar);
    // Adds one key to the poll's answer. hasUnread takes the lock itself, so none is needed here.
    extendPoll(service, [homework](const RecordedRequest& request, json& answer) {
        answer["newHomework"] = homework->hasUnread(request.arguments.at(0));
    });
}

}  // namespace sample_service
