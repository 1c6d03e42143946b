// The lesson detail: lessons by id (the three the course notices announce, one of them a
// framed page), the recommendations of an open lesson, view logs (counted), and the
// comments of each lesson with replies and a voice: listed, sent and removed by their
// author only. "micro/play" streams one of three short clips by resource id, honouring a
// byte range.
//
// Every access to the comments and view counts holds one lock.
#include "DrawnPictures.h"
#include "sample_service/SampleService.h"

#include "platform/Values.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace sample_service {

namespace {

using nlohmann::json;

// The result ends in a slash in both cases, so callers append a relative path directly. With no
// Host header the base is just "/", which makes the link root-relative.
std::string lessonServiceBase(const RecordedRequest& request) {
    const std::string host = request.header("Host");
    return host.empty() ? std::string("/") : "http://" + host + "/";
}

// The lessons the course notices point at.
json noticeLesson(const std::string& id, const std::string& base) {
    // Only lesson 6003 uses the base, for its page link; the other two carry no filepath and are
    // played by resource id.
    if (id == "6001")
        return {{"id", "6001"}, {"resourceId", "960001"}, {"resourceName", "分数的初步认识"}, {"suffix", "mp4"},
                {"name", "王老师"}, {"uid", "1001"}, {"schoolName", "实验小学"}, {"views", 36},
                {"description", "王老师用切蛋糕的例子讲二分之一、四分之一，适合三年级复习。"}};
    if (id == "6002")
        return {{"id", "6002"}, {"resourceId", "960002"}, {"resourceName", "英语自然拼读"}, {"suffix", "mp4"},
                {"name", "李 老师"}, {"uid", "1002"}, {"schoolName", "实验小学"}, {"views", 18},
                {"description", nullptr}};
    if (id == "6003")
        return {{"id", "6003"}, {"resourceId", "960003"}, {"resourceName", "古诗里的春天"}, {"suffix", "link"},
                {"filepath", base + "pages/micro/6003"}, {"name", "王老师"}, {"uid", "1001"},
                {"schoolName", "实验小学"}, {"views", 9}, {"description", "读一读，说一说诗里的春天。"}};
    // A JSON null marks an unknown id. Callers passing an id from a request must test is_null()
    // first, because value() throws on a null.
    return nullptr;
}

json recommendedLessons() {
    return json::array({
        {{"id", "7101"}, {"resourceId", "970101"}, {"resourceName", "开放微课：认识钟表"}, {"suffix", "mp4"},
         {"name", "赵老师"}, {"schoolName", "第二实验小学"}, {"views", 120}, {"description", "整点和半点。"}},
        {{"id", "7102"}, {"resourceId", "970102"}, {"resourceName", "开放微课：小数加减"}, {"suffix", "mp4"},
         {"name", "钱老师"}, {"schoolName", "育才中学"}, {"views", 88}, {"description", "对齐小数点再计算。"}},
    });
}

// One instance is shared by the view log, list, comment and remove handlers. Lists are created on
// first use by commentsOf, and a view count starts at zero when its key is first touched.
struct LessonComments {
    std::mutex mutex;
    std::map<std::string, json> byLesson;
    std::map<std::string, int> views;
    // Starts above the seeded ids 80001 to 80003, so a new comment cannot collide with a seeded
    // one. It is read and advanced only under the mutex.
    int nextId = 90001;
};

// Every lesson but 6001 starts with an empty array. In the seeds, "author" is the name of the
// person being answered, or null for a comment that answers nobody; the voice comment has an empty
// message and one attachment.
json seededComments(const std::string& lessonId) {
    if (lessonId != "6001") return json::array();
    return json::array({
        {{"id", "80001"}, {"uid", "2002"}, {"name", "王小红"}, {"role", "student"}, {"message", "蛋糕的例子好懂！"},
         {"showTime", "10分钟前"}, {"attachmentList", json::array()}, {"moduleType", "micro"},
         {"moduleTypeId", lessonId}, {"author", nullptr}},
        {{"id", "80002"}, {"uid", "1001"}, {"name", "王老师"}, {"role", "teacher"}, {"message", "谢谢，记得做课后练习。"},
         {"showTime", "8分钟前"}, {"attachmentList", json::array()}, {"moduleType", "micro"},
         {"moduleTypeId", lessonId}, {"author", "王小红"}},
        {{"id", "80003"}, {"uid", "3001"}, {"name", "李明家长"}, {"role", "parent"}, {"message", ""},
         {"showTime", "5分钟前"},
         {"attachmentList", json::array({{{"resModuleId", "voice-80003"}, {"duration", 6}, {"type", "voice"}}})},
         {"moduleType", "micro"}, {"moduleTypeId", lessonId}, {"author", nullptr}},
    });
}

// The caller must hold store.mutex for as long as it uses the returned reference. Seeding happens
// only when the lesson has no entry, so a list emptied by removals stays empty and the seeds do
// not come back.
json& commentsOf(LessonComments& store, const std::string& lessonId) {
    auto found = store.byLesson.find(lessonId);
    if (found == store.byLesson.end()) found = store.byLesson.emplace(lessonId, seededComments(lessonId)).first;
    return found->second;
}

// A part without a file name wins over a form field of the same name; uploaded files are skipped.
// A missing field and an empty one both give "", so callers cannot tell them apart.
std::string partOf(const RecordedRequest& request, const std::string& name) {
    for (const auto& part : request.parts)
        if (part.name == name && part.fileName.empty()) return part.bytes;
    return request.formValue(name).value_or("");
}

// The bytes of a clip file, read whole (the clips are small; anything over 16 MB is not
// one of them).
std::string clipBytes(const std::filesystem::path& path) {
    // The error_code overload reports a missing file without throwing. Every failure here ends as
    // an empty string, which playReply answers with 404.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > 16u * 1024 * 1024) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), std::streamsize(size));
    // A read that delivers fewer bytes than the measured size sets the fail state, so a partly
    // read clip is dropped instead of sent.
    return in ? bytes : std::string();
}

// "bytes=first-last" or "bytes=first-" within `size`; false for any other form.
bool parseByteRange(const std::string& header, std::size_t size, std::size_t& first, std::size_t& last) {
    const std::string prefix = "bytes=";
    if (header.rfind(prefix, 0) != 0) return false;
    const std::string range = header.substr(prefix.size());
    const auto dash = range.find('-');
    // A dash at position 0 is the suffix form ("bytes=-500") and a comma means several ranges;
    // both are refused.
    if (dash == std::string::npos || dash == 0 || range.find(',') != std::string::npos) return false;
    try {
        first = std::stoull(range.substr(0, dash));
        // For a size of 1000, "bytes=200-" gives 200 to 999. With size 0 the subtraction wraps
        // around, but the size check below refuses that case before the value is used.
        last = dash + 1 < range.size() ? std::stoull(range.substr(dash + 1)) : size - 1;
    } catch (const std::exception&) {
        // std::stoull throws both for text that is no number and for one too large. The outputs
        // may already have been changed, so they count only when the result is true.
        return false;
    }
    if (size == 0 || first >= size || last < first) return false;
    // An end beyond the clip is shortened, not refused: 900-5000 of 1000 bytes becomes 900-999.
    // Both ends are inclusive.
    last = std::min(last, size - 1);
    return true;
}

Reply playReply(const std::filesystem::path& folder, const RecordedRequest& request) {
    const std::string id = request.queryValue("id").value_or("");
    if (id.empty()) return Reply::text("no id", "text/plain; charset=utf-8", 404);
    // The character code of the id's last character picks the clip: "960001" ends in '1' (49), 49
    // % 3 is 1, so clip-2.mp4 is read. back() needs a non-empty id, hence the check before it.
    const std::string bytes = clipBytes(folder / "micro" / ("clip-" + std::to_string(1 + (id.back() % 3)) + ".mp4"));
    if (bytes.empty()) return Reply::text("no clip", "text/plain; charset=utf-8", 404);
    const std::string header = request.header("Range");
    if (header.empty()) {
        Reply whole = Reply::text(bytes, "video/mp4");
        // Tells a player that got the whole clip that it may ask for ranges later, for example to
        // seek.
        whole.headers.emplace_back("Accept-Ranges", "bytes");
        return whole;
    }
    std::size_t first = 0, last = 0;
    if (!parseByteRange(header, bytes.size(), first, last)) {
        Reply refused = Reply::text("", "video/mp4", 416);
        // The form with "*" gives the full length, so the client can correct its range.
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(bytes.size()));
        return refused;
    }
    // The +1 is there because last is inclusive: 200-299 is 100 bytes.
    Reply part = Reply::text(bytes.substr(first, last - first + 1), "video/mp4", 206);
    part.headers.emplace_back("Accept-Ranges", "bytes");
    part.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                   std::to_string(bytes.size()));
    return part;
}

}  // namespace

// Handlers outlive this call, so they capture the store as a shared pointer and the folder and
// titles by value. A reference to one of these locals would dangle once the routes are registered.
void addMicroRoutes(SampleService& service) {
    auto store = std::make_shared<LessonComments>();
    const std::filesystem::path folder = service.options().dataDirectory;
    // The thumbnails of the announced and the recommended lessons; every other picture as before.
    std::map<std::string, std::string> titles;
    // Titles are keyed by resource id (960001), not lesson id (6001), since thumbnails are looked
    // up that way. The base passed here does not matter, as only the id and name are read.
    for (const char* id : {"6001", "6002", "6003"}) {
        const json lesson = noticeLesson(id, "/");
        titles[lesson.value("resourceId", "")] = lesson.value("resourceName", "");
    }
    for (const auto& lesson : recommendedLessons()) titles[lesson.value("resourceId", "")] = lesson.value("resourceName", "");
    // The announced lessons are 960…, the recommended ones 970….
    for (const char* prefix : {"960", "970"})
        addLessonThumbnails(service, prefix, [titles](const std::string& id) -> std::optional<std::string> {
            const auto found = titles.find(id);
            return found == titles.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    service.route("GET", "micro/play", [folder](const RecordedRequest& request) { return playReply(folder, request); });
    // The second path argument is the lesson id. A found lesson is sent bare, without a "success"
    // field; only the failure reply has one.
    service.route("GET", "services/norvo/coursemicro/info/%@/%@", [](const RecordedRequest& request) {
        const json lesson = noticeLesson(request.arguments.at(1), lessonServiceBase(request));
        return lesson.is_null() ? Reply::json({{"success", 0}, {"message", "微课不存在"}}) : Reply::json(lesson);
    });
    service.route("GET", "services/norvo/global/micro/%@/recommed/%@/list", [](const RecordedRequest&) {
        return Reply::json({{"description", "编辑推荐：和这节课相关的开放微课。"}, {"about", recommendedLessons()}});
    });
    // Counts from zero per lesson id, so the first call answers 1. It is separate from the fixed
    // "views" number in the lesson detail.
    service.route("GET", "services/norvo/coursemicro/viewlog/%@/%@", [store](const RecordedRequest& request) {
        std::lock_guard lock(store->mutex);
        const int views = ++store->views[request.arguments.at(1)];
        return Reply::json({{"success", 1}, {"views", views}});
    });
    service.route("GET", "services/norvo/courseMicroComment/%@/list", [store](const RecordedRequest& request) {
        std::lock_guard lock(store->mutex);
        // The reply is built from the reference while the lock is still held.
        return Reply::json(commentsOf(*store, request.arguments.at(0)));
    });
    service.route("POST", "services/norvo/courseMicro/%@/%@/comment", [store](const RecordedRequest& request) {
        const std::string text = partOf(request, "msg");
        if (text.empty()) return Reply::json({{"success", 0}, {"message", "评论内容不能为空"}});
        const std::string uid = request.arguments.at(0);
        const std::string lessonId = request.arguments.at(1);
        std::lock_guard lock(store->mutex);
        json& comments = commentsOf(*store, lessonId);
        // Stays null when no replyId is sent or it matches nothing in this lesson; the comment is
        // then stored as one that answers nobody. The name is copied, so the push_back below may
        // move the array's elements.
        json author = nullptr;
        const std::string replyId = partOf(request, "replyId");
        for (const auto& comment : comments)
            if (!replyId.empty() && platform::textOf(comment, "id") == replyId) author = comment["name"];
        // Appended at the end, so lists run oldest first. Any non-empty moduleType is stored as
        // "global_micro", and a uid other than 1001 or 3001 is shown as the student.
        comments.push_back({{"id", std::to_string(store->nextId++)}, {"uid", uid},
                            {"name", uid == "1001" ? "王老师" : uid == "3001" ? "李明家长" : "李明"},
                            {"role", uid == "1001" ? "teacher" : uid == "3001" ? "parent" : "student"},
                            {"message", text}, {"showTime", "刚刚"}, {"attachmentList", json::array()},
                            {"moduleType", partOf(request, "moduleType").empty() ? "micro" : "global_micro"},
                            {"moduleTypeId", lessonId}, {"author", author}});
        return Reply::json({{"success", 1}, {"message", "评论成功"}});
    });
    service.route("GET", "services/norvo/courseMicroComment/%@/%@/remove", [store](const RecordedRequest& request) {
        const std::string uid = request.arguments.at(0);
        const std::string commentId = request.arguments.at(1);
        std::lock_guard lock(store->mutex);
        // The request names no lesson, so all lists created so far are searched; this relies on
        // comment ids being unique across lessons.
        for (auto& [lessonId, comments] : store->byLesson)
            for (auto it = comments.begin(); it != comments.end(); ++it)
                if (platform::textOf(*it, "id") == commentId) {
                    // Only the author removes a comment.
                    if (platform::textOf(*it, "uid") != uid) return Reply::json({{"success", 0}});
                    // Erasing invalidates the iterator, so the handler returns at once instead of
                    // continuing the loop.
                    comments.erase(it);
                    return Reply::json({{"success", 1}});
                }
        // An unknown comment id gets the same answer as an attempt by someone other than the
        // author.
        return Reply::json({{"success", 0}});
    });
}

}  // namespace sample_service
