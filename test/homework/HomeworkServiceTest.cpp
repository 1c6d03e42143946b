// The sample service's homework: what a publish and an answer change for the others while
// it runs, the starred and filtered lists, and resources of uploads.
#include "HomeworkFixture.h"
#include "support/RawChangingRequests.h"

#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/HttpClient.h"
#include "platform/HttpEngine.h"
#include "platform/HttpMultipartForm.h"
#include "platform/ui/Image.h"

using namespace platform;

namespace {

// Gives the tests plain GET and POST calls, so they see the service's raw replies. What one call
// changes stays in effect for the next calls of the same test, so the order of the requests
// matters.
class HomeworkServiceTest : public testing_support::HomeworkTest {
protected:
    // The service is asked directly, as no screen of the app would.
    testing_support::RawChangingRequests raw;
    // Parsing does not throw: a body that is not JSON gives a discarded value, which then fails
    // the caller's is_array or content checks. A reply with an error status is reported here
    // together with its path.
    Json get(const std::string& path, const Json& parameters = nullptr) {
        auto request = MVTPublicMethod::requestWithMethod("GET", ServiceAddress::servicePrefix() + path, parameters);
        EXPECT_TRUE(request.has_value());
        HttpResponse response = HttpEngine::shared().fetch(*request);
        EXPECT_TRUE(response.ok()) << path;
        return Json::parse(response.body, nullptr, false);
    }
    // Returns the body as text because the replies differ in kind: a publish answers with a bare
    // id or "0", while an answer comes back as JSON that the caller parses. The parts function
    // fills the form while the request is being built.
    std::string post(const std::string& path, const std::function<void(HttpMultipartForm&)>& parts) {
        const std::string url = ServiceAddress::servicePrefix() + path;
        auto client = MVTPublicMethod::clientWithUrl(url);
        HttpResponse response = HttpEngine::shared().fetch(client->multipartFormRequestWithMethod("POST", url, nullptr, parts));
        EXPECT_TRUE(response.ok()) << path;
        return response.body;
    }
    static const Json* rowWithId(const Json& rows, const std::string& id) {
        for (const auto& row : rows)
            if (textOf(row, "id") == id) return &row;
        return nullptr;
    }
};

TEST_F(HomeworkServiceTest, APublishedHomeworkReachesItsPupilsUnreadAndTheirAnswersReachTheTeacher) {
    const std::string picture = Image::imageWithColor(Color::red(), {20, 20})->pngData();
    // The recipients mix both kinds: class 11 as a whole and pupil 2201, who is not in it. The
    // reply is the id of the new homework, which the paths below are built from.
    const std::string id = post("homework/publish/1001", [&](HttpMultipartForm& form) {
        form.appendPart("classes", "11");
        form.appendPart("students", "2201");
        form.appendPart("content", "新的古诗背诵");
        form.appendPart("image", "%E5%9B%BE.png", "application/octet-stream", picture);
    });
    // A refused publish answers "0", so anything else that reads as a number is an id. The test
    // stops here if there is none, because the later requests would ask for a homework that does
    // not exist.
    ASSERT_NE(integerValue(id), 0);

    const Json teacherRows = get("homework/list/1001", {{"page", "1"}, {"limit", "20"}});
    ASSERT_TRUE(teacherRows.is_array());
    // The newest homework comes first, so row 0 is the one just published. The same holds for the
    // pupil's list below.
    EXPECT_EQ(textOf(teacherRows[0], "id"), id);
    // 30 pupils of class 11 plus the single pupil 2201.
    EXPECT_EQ(textOf(teacherRows[0], "stdCount"), "31");
    EXPECT_EQ(textOf(teacherRows[0], "readed"), "1");

    const Json pupilRows = get("homework/list/2001", {{"page", "1"}, {"limit", "20"}});
    ASSERT_TRUE(pupilRows.is_array());
    EXPECT_EQ(textOf(pupilRows[0], "id"), id);
    // Has to be checked before the content is fetched, because fetching it marks the homework as
    // read for this pupil.
    EXPECT_EQ(textOf(pupilRows[0], "readed"), "0");
    EXPECT_EQ(textOf(pupilRows[0], "star"), "0");
    EXPECT_FALSE(pupilRows[0].contains("stdCount"));

    // This GET changes state: the list asked for further down shows "1" for readed where it showed
    // "0" above.
    Json content = get("homework/2001/content/" + id);
    EXPECT_EQ(content["isAnswered"], 0);
    const Json resources = content["resList"];
    ASSERT_EQ(resources.size(), 1u);
    // The file name was sent percent-encoded and comes back decoded.
    EXPECT_EQ(textOf(resources[0], "resourceName"), "图.png");
    // Downloads hang below the base address and not below the service prefix, so get() cannot be
    // used. The bytes must be the ones that were uploaded.
    HttpResponse file = HttpEngine::shared().fetch(UrlRequest(ServiceAddress::baseUrl() + "resource/" +
                                                              textOf(resources[0], "id") + "/download?token=x"));
    EXPECT_EQ(file.body, picture);
    EXPECT_EQ(textOf(get("homework/list/2001", {{"page", "1"}})[0], "readed"), "1");

    const Json answer = Json::parse(post("homework/2001/answer/" + id, [&](HttpMultipartForm& form) {
        form.appendPart("image", "a.png", "application/octet-stream", picture);
    }));
    EXPECT_EQ(answer["success"], 1);
    EXPECT_EQ(get("homework/2001/content/" + id)["isAnswered"], 1);
    const Json handIns = get("homework/1001/answers/" + id + "/get", {{"page", "1"}, {"limit", "20"}});
    ASSERT_TRUE(handIns.is_array());
    // The teacher's list puts who handed in first. Row 1 is a pupil without an answer, known by
    // the null dateline.
    EXPECT_EQ(textOf(handIns[0], "uid"), "2001");
    EXPECT_EQ(textOf(handIns[0], "count"), "1");
    EXPECT_TRUE(handIns[1]["dateline"].is_null());
    // Under the pupil's own uid the same kind of path lists just that pupil's row and not the
    // class.
    const Json own = get("homework/2001/answers/" + id + "/get", {{"page", "1"}});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]["answers"].size(), 1u);

    // Nothing to anyone, or no text: refused with "0".
    EXPECT_EQ(post("homework/publish/1001", [](HttpMultipartForm& form) { form.appendPart("content", "x"); }), "0");
    EXPECT_EQ(post("homework/publish/1001", [](HttpMultipartForm& form) { form.appendPart("classes", "11"); }), "0");
    // Class and text are both present here; the refusal comes from the publisher, 2001, being a
    // pupil.
    EXPECT_EQ(post("homework/publish/2001", [](HttpMultipartForm& form) {
                  form.appendPart("classes", "11");
                  form.appendPart("content", "x");
              }),
              "0");
}

TEST_F(HomeworkServiceTest, StarsFiltersAndTheTeachersOfAPupil) {
    // In the list, flag 3 filters for starred homework; in the star request below, flag 1 sets the
    // star. Starring 5002 takes the filtered list from 3 to 4.
    const Json starred = get("homework/list/2001", {{"page", "1"}, {"flag", "3"}});
    ASSERT_EQ(starred.size(), 3u);
    EXPECT_EQ(get("homework/2001/fav/5002/star", {{"flag", "1"}})["success"], 1);
    EXPECT_EQ(get("homework/list/2001", {{"flag", "3"}}).size(), 4u);
    EXPECT_EQ(get("homework/2001/fav/5003/star", {{"flag", "1"}})["success"], 0);  // class 12 only

    const Json teachers = get("homework/2001/teacher/list");
    ASSERT_EQ(teachers.size(), 3u);
    EXPECT_EQ(teachers[0], Json({{"uid", "1001"}, {"name", "王老师"}}));
    // teacherId takes several ids separated by commas, so homework of 1001 must not appear among
    // the rows.
    for (const auto& row : get("homework/list/2001", {{"teacherId", "1002,1003"}, {"limit", "100"}}))
        EXPECT_NE(textOf(row, "teacherId"), "1001");
    EXPECT_EQ(get("homework/list/3001", {{"teacherId", "1002"}}).size(), 2u);
    EXPECT_EQ(get("homework/1001/clazz/list").size(), 2u);
    EXPECT_EQ(get("homework/clazz/12/stds").size(), 30u);
    // The default is true, so a reply without a success field fails the check: an unknown homework
    // has to be refused explicitly.
    EXPECT_TRUE(get("homework/2001/content/999999").value("success", true) == false);
}

// The new-item poll answers for the user who asks: new homework while any of theirs is unread,
// none once they have opened it all, and new again when more is published to them.
TEST_F(HomeworkServiceTest, ThePollTellsEachUserWhetherTheirHomeworkIsUnread) {
    // A missing newHomework field counts as false.
    const auto newHomework = [this](const std::string& uid) {
        return get("user/" + uid + "/new/count", {{"feedId", "40"}}).value("newHomework", false);
    };
    EXPECT_TRUE(newHomework("2001"));
    EXPECT_TRUE(newHomework("3001"));
    // Opens each listed homework for its side effect of marking it read; the replies are not used.
    // The high limit brings the list in one page, so that no unread homework is left on a later
    // one.
    for (const auto& row : get("homework/list/2001", {{"page", "1"}, {"limit", "100"}}))
        get("homework/2001/content/" + textOf(row, "id"));
    EXPECT_FALSE(newHomework("2001"));
    // Reading is kept per user: what 2001 opened changes nothing for 3001.
    EXPECT_TRUE(newHomework("3001"));

    ASSERT_NE(integerValue(post("homework/publish/1001", [](HttpMultipartForm& form) {
                  form.appendPart("classes", "11");
                  form.appendPart("content", "新的古诗背诵");
              })),
              0);
    // Class 11 includes 2001, so one new homework is enough to turn the poll back on after it had
    // gone quiet.
    EXPECT_TRUE(newHomework("2001"));
    EXPECT_FALSE(newHomework("999999"));
}

}  // namespace
