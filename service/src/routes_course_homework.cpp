// The course-based homework chain: the user's subjects (with "isNew" for the grid), the
// courses of a subject, the classes of a course, each course's homework page by page,
// assigning a homework to classes, deleting it and publishing a new one; and the school
// timetable page of a day. Changes are kept while the service runs, under one lock.
#include "sample_service/SampleService.h"

#include "platform/Dates.h"
#include "platform/Values.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

namespace sample_service {

namespace {

using nlohmann::json;

// Upper bound for the "limit" of the homework list, applied by a clamp together with a lower bound
// of 1: limit=500 gives 50 rows and limit=0 gives one.
constexpr long long kCourseHomeworkLargestPage = 50;

// The subjects out of id order, as the service sends them.
json courseHomeworkSubjects(bool withNew) {
    json subjects = json::array();
    const std::tuple<int, const char*, bool> seeds[] = {{3, "语文", true}, {1, "数学", true}, {7, "英语", false}, {2, "科学", false}};
    for (const auto& [id, name, isNew] : seeds) {
        json subject = {{"id", id}, {"name", name}};
        // The key is left out, not sent as false, when it was not asked for.
        if (withNew) subject["isNew"] = isNew;
        subjects.push_back(subject);
    }
    return subjects;
}

// The table is built on the first call and only read afterwards, so the route uses it without the
// store's lock. A subject that is not in it, or an empty id, gets an empty array and no error.
// Course ids are strings here, while the subjects and classes carry numbers.
json courseHomeworkCourses(const std::string& subjectId) {
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> kCourses = {
        {"3", {{"3", "三年级语文"}, {"31", "三年级语文阅读拓展课程：古诗文诵读、整本书阅读与写作实践"}}},
        {"1", {{"1", "三年级数学"}, {"11", "数学思维训练"}}},
        {"7", {{"7", "三年级英语"}}},
        {"2", {{"2", "三年级科学"}}},
    };
    json courses = json::array();
    auto found = kCourses.find(subjectId);
    if (found == kCourses.end()) return courses;
    for (const auto& [id, name] : found->second) courses.push_back({{"id", id}, {"name", name}});
    return courses;
}

// Every course gets these same three classes. courseClassName reads its names from here too, so a
// class that can be assigned needs a row here to be shown with a name.
json courseHomeworkClasses() {
    return json::array({{{"id", 11}, {"name", "三年级1班"}}, {{"id", 12}, {"name", "三年级2班"}}, {{"id", 13}, {"name", "三年级3班"}}});
}

// State shared by the list, delete and two publish routes. The mutex covers both the homework
// lists and nextId, so hold it across the whole lookup and change.
struct CourseHomeworkStore {
    std::mutex mutex;
    // course id -> homework, newest first
    std::map<std::string, json> homework;
    // Incremented before use, so the first published homework is 7101, clear of the seeded ids
    // 7001 to 7013 and 7051 to 7053.
    long long nextId = 7100;
};

// The seed gives both the number of attachments and the first one, wrapping round the four
// samples. Seed 0 or 4 gives none, seed 1 gives the second sample, and seed 3 gives the fourth,
// the first and the second.
json courseHomeworkAttachments(int seed) {
    json all = json::array({{{"id", "hw101"}, {"suffix", "PNG"}, {"resourceName", "静夜思板书.png"}, {"size", 20480}},
                            {{"id", "880002"}, {"suffix", "amr"}, {"resourceName", "朗读示范.amr"}, {"size", 4806}},
                            {{"id", "880003"}, {"suffix", "txt"}, {"resourceName", "班级公约.txt"}, {"size", 1025}},
                            {{"id", "880005"}, {"suffix", "Docx"}, {"resourceName", "致家长的一封信.docx"}, {"size", 1048576}}});
    json chosen = json::array();
    for (int i = 0; i < seed % 4; ++i) chosen.push_back(all[static_cast<std::size_t>((seed + i) % 4)]);
    return chosen;
}

// Fills courses "3" and "1" only; the others start without homework. Call it before the store is
// shared, since it writes without taking the lock.
void seedCourseHomework(CourseHomeworkStore& store) {
    static const char* const kTitles[] = {
        "古诗背诵《静夜思》", "第一单元生字抄写", "课外阅读：《小英雄雨来》", "看图写话", "词语搭配练习",
        "朗读课文第三课",     "日记一篇",         "近义词与反义词",           "修改病句",   "背诵《咏柳》",
        "成语接龙",           "阅读理解练习",     "期中复习",
    };
    // Time of the newest row. Each later Chinese row is a day older and each later maths row half
    // a day older, so the order of the loop already gives the newest-first order the store keeps.
    const long long base = 1767590000;
    json chinese = json::array();
    for (int i = 0; i < 13; ++i) {
        json row = {{"id", std::to_string(7001 + i)},
                    {"courseId", "3"},
                    {"title", kTitles[i]},
                    {"name", "王老师"},
                    {"content", std::string("请在本周内完成：") + kTitles[i] + "。完成后请家长检查并签字。"},
                    {"dateline", base - i * 86400},
                    {"shareTargets", i % 3 == 2 ? json::array()
                                                : json::array({{{"id", 11}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", "三年级1班"}},
                                                               {{"id", 12}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", "三年级2班"}}})},
                    {"resList", courseHomeworkAttachments(i)}};
        // The fifth row, id 7005, has a null title although its content still quotes the text, so
        // a reader of the list must cope with both a string and null here.
        if (i == 4) row["title"] = nullptr;
        chinese.push_back(row);
    }
    store.homework["3"] = chinese;
    json maths = json::array();
    for (int i = 0; i < 3; ++i)
        maths.push_back({{"id", std::to_string(7051 + i)},
                         {"courseId", "1"},
                         {"title", "口算练习第" + std::to_string(i + 1) + "页"},
                         {"name", "王老师"},
                         {"content", "练习册第" + std::to_string(12 + i) + "页，限时十分钟。"},
                         {"dateline", base - i * 43200},
                         {"shareTargets", json::array({{{"id", 11}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", "三年级1班"}}})},
                         {"resList", json::array()}});
    store.homework["1"] = maths;
}

// The ids are compared as text, because the class table holds numbers while the forms deliver
// strings: "12" finds 三年级2班. An unknown id gives an empty name and the caller still keeps the
// target.
std::string courseClassName(const std::string& id) {
    for (const auto& c : courseHomeworkClasses())
        if (platform::textOf(c, "id") == id) return platform::textOf(c, "name");
    return "";
}

// Empty pieces are dropped, so "11,,12," gives "11" and "12", and an empty text gives no ids.
// Spaces and repeated ids are kept as they came.
std::vector<std::string> splitIds(const std::string& text) {
    std::vector<std::string> ids;
    std::stringstream stream(text);
    std::string id;
    while (std::getline(stream, id, ','))
        if (!id.empty()) ids.push_back(id);
    return ids;
}

// The day's periods: the subjects turn with the weekday of the asked date.
std::string timetablePage(const std::string& uid, const std::string& date) {
    static const char* const kSubjects[] = {"语文", "数学", "英语", "科学", "音乐", "美术", "体育", "道德与法治"};
    const auto time = platform::parseDate(date, "yyyy-MM-dd");
    int weekday = time ? platform::dateParts(*time).weekday : 2;
    // A page for the handset: laid out at the screen's width.
    std::string html = "<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>课程表</title></head><body>";
    html += "<h2>" + date + " 课程表</h2>";
    // The heading is already written, so the document is closed here to keep the page complete
    // when the date cannot be parsed.
    if (!time) {
        html += "<p>日期无效</p></body></html>";
        return html;
    }
    // A weekend day has no lessons of its own; the page shows Monday's ahead.
    if (weekday == 1 || weekday == 7) {
        html += "<p>今天没有课程。下周一的课程：</p>";
        weekday = 2;
    }
    html += "<table border=\"1\"><tr><th>节次</th><th>时间</th><th>课程</th></tr>";
    static const char* const kTimes[] = {"08:00-08:40", "08:50-09:30", "10:00-10:40", "10:50-11:30", "14:00-14:40", "14:50-15:30"};
    for (int period = 0; period < 6; ++period) {
        // Weekdays count from Sunday as 1, so Monday is 2 and starts at (0 + 2 * 3) % 8 = 6, which
        // is 体育; Tuesday starts at 9 % 8 = 1, 数学. Stepping by 3 through 8 subjects gives each
        // school day a different start, and six periods in a row cannot repeat a subject.
        const char* subject = kSubjects[(period + weekday * 3) % 8];
        html += "<tr><td>第" + std::to_string(period + 1) + "节</td><td>" + kTimes[period] + "</td><td>" + subject + "</td></tr>";
    }
    html += "</table><p>用户 " + uid + "</p></body></html>";
    return html;
}

}  // namespace

// The handlers that need the store hold it through a shared pointer, which keeps it alive after
// this function returns. It is seeded before any route can reach it.
void addCourseHomeworkRoutes(SampleService& service) {
    auto store = std::make_shared<CourseHomeworkStore>();
    seedCourseHomework(*store);

    service.route("GET", "services/norvo/user/%@/subjects", [](const RecordedRequest& request) {
        return Reply::json(courseHomeworkSubjects(request.queryValue("homework").value_or("") == "1"));
    });
    service.route("GET", "services/norvo/user/%@/courses", [](const RecordedRequest& request) {
        return Reply::json(courseHomeworkCourses(request.queryValue("subjectId").value_or("")));
    });
    service.route("GET", "services/norvo/course/%@/classes", [](const RecordedRequest&) {
        return Reply::json(courseHomeworkClasses());
    });
    service.route("GET", "services/norvo/course/%@/homework/%@/list", [store](const RecordedRequest& request) {
        // Both values are forced into range before the index arithmetic below, so page 0 is read
        // as page 1.
        const long long limit = std::clamp(platform::integerValue(request.queryValue("limit").value_or("10")), 1LL,
                                           kCourseHomeworkLargestPage);
        const long long page = std::max(1LL, platform::integerValue(request.queryValue("pageNum").value_or("1")));
        std::lock_guard<std::mutex> lock(store->mutex);
        // Looking up an unknown course inserts a null entry, so even this read changes the map and
        // needs the lock. Null has size 0, and the answer is an empty array.
        const json& rows = store->homework[request.arguments.at(0)];
        json answer = json::array();
        // With limit 10, page 2 covers indexes 10 to 19; of thirteen rows it returns the last
        // three, and page 3 is empty.
        for (long long i = (page - 1) * limit; i < page * limit && i < static_cast<long long>(rows.size()); ++i)
            answer.push_back(rows[static_cast<std::size_t>(i)]);
        return Reply::json(answer);
    });
    service.route("GET", "services/norvo/course/homework/%@/delete", [store](const RecordedRequest& request) {
        const std::string id = request.arguments.at(0);
        std::lock_guard<std::mutex> lock(store->mutex);
        // An unknown or absent course id yields a null value with nothing to iterate, which ends
        // in success false.
        auto& rows = store->homework[request.queryValue("courseId").value_or("")];
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (platform::textOf(*it, "id") == id) {
                // Erasing invalidates the iterator, so the handler must return at once and not
                // continue the loop.
                rows.erase(it);
                return Reply::json({{"success", true}});
            }
        return Reply::json({{"success", false}});
    });
    service.route("POST", "services/norvo/course/%@/publish/%@", [store](const RecordedRequest& request) {
        const std::string course = request.arguments.at(0);
        const std::string id = request.arguments.at(1);
        std::lock_guard<std::mutex> lock(store->mutex);
        for (auto& row : store->homework[course]) {
            if (platform::textOf(row, "id") != id) continue;
            json targets = json::array();
            // Withdrawals apply to the old targets first and additions follow, so an id named in
            // both lists ends up assigned. With targets 11 and 12, abolishIds "12" and publishIds
            // "13" leave 11 and 13.
            const auto withdrawn = splitIds(request.formValue("abolishIds").value_or(""));
            for (const auto& target : row["shareTargets"])
                if (std::find(withdrawn.begin(), withdrawn.end(), platform::textOf(target, "id")) == withdrawn.end())
                    targets.push_back(target);
            for (const auto& added : splitIds(request.formValue("publishIds").value_or("")))
                targets.push_back({{"id", added}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", courseClassName(added)}});
            // The new list replaces the old one only after the loop above has finished reading it.
            row["shareTargets"] = targets;
            return Reply::json({{"success", true}});
        }
        return Reply::json({{"success", false}});
    });
    // Here the path argument is the course id. The answer is plain text: the new homework's id, or
    // "0" when it is refused.
    service.route("POST", "services/norvo/course/homework/%@/publish", [store](const RecordedRequest& request) {
        std::string title, content, classes;
        json attachments = json::array();
        for (const auto& part : request.parts) {
            if (part.name == "title") title = part.bytes;
            if (part.name == "content") content = part.bytes;
            if (part.name == "classes") classes = part.bytes;
        }
        // Title and classes are required, content may be empty. The check comes before the lock
        // and the counter, so a refused request uses up no id.
        if (title.empty() || classes.empty()) return Reply::text("0");
        json targets = json::array();
        for (const auto& id : splitIds(classes))
            targets.push_back({{"id", id}, {"isShare", "1"}, {"type", "CLAZZ"}, {"name", courseClassName(id)}});
        std::lock_guard<std::mutex> lock(store->mutex);
        const std::string id = std::to_string(++store->nextId);
        auto& rows = store->homework[request.arguments.at(0)];
        // A course without homework has a null entry at this point, and inserting by iterator into
        // anything but an array throws.
        if (!rows.is_array()) rows = json::array();
        // Inserted at the front to keep the list newest first; the fixed dateline is later than
        // every seeded one, so the dates agree with that order.
        rows.insert(rows.begin(), json{{"id", id},
                                       {"courseId", request.arguments.at(0)},
                                       {"title", title},
                                       {"name", "王老师"},
                                       {"content", content},
                                       {"dateline", 1767600000},
                                       {"shareTargets", targets},
                                       {"resList", attachments}});
        return Reply::text(id);
    });
    service.route("GET", "app/courseSchedule", [](const RecordedRequest& request) {
        return Reply::text(timetablePage(request.queryValue("uid").value_or(""), request.queryValue("date").value_or("")),
                           "text/html; charset=utf-8");
    });
}

}  // namespace sample_service
