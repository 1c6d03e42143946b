// Lists whose service writes its times the ISO way ("2026-01-05T08:00:00") and its texts with
// HTML entities ("&lt;期中&gt;"), opened by touch: each row shows the time it was written
// and the text as it reads, never the epoch nor the entities as they stand.

#include "RoadFixture.h"

#include "core/MVTtirraDataBase.h"

#include "platform/Dates.h"

#include <sstream>
#include <string>
#include <vector>

using namespace platform;
using sample_service::Fault;
using sample_service::kServicePrefix;

namespace {

struct ListOfTexts {
    const char* name;
    const char* user;
    const char* password;
    // The list's route as the service's faults name it, and the script that opens it.
    const char* route;
    const char* open;
    // Its reply: a row with an ISO time and texts holding entities.
    const char* reply;
    // What the row shows of its texts.
    std::vector<std::string> shows;
};

const ListOfTexts kLists[] = {
    {"class files", "teacher", "teacher123", "user/%@/class/lib/list", "tap 发现\nwait 1\ntap 班级文件\nwait 1\n",
     R"j([{"id": 950, "rid": 1950, "resName": "&lt;期中&gt;复习", "suffix": "docx", "size": 951,
          "name": "王&amp;李", "dateline": "2026-01-04T08:00:00"}])j",
     {"<期中>复习.docx", "来自:王&李"}},
    {"homework", "teacher", "teacher123", "homework/list/%@", "tap 发现\nwait 1\ntap 作业\nwait 1\n",
     R"j([{"id": 960, "content": "背诵&amp;默写&lt;第三课&gt;", "dateline": "2026-01-04 08:00:00", "stdCount": "30",
          "submitCount": "3", "readed": "1"}])j",
     {"背诵&默写<第三课>"}},
};

class ServiceTextsRoadTest : public testing_support::RoadTest, public ::testing::WithParamInterface<ListOfTexts> {
protected:
    // The day before the test clock's own day wherever it runs: a time of another day.
    void SetUp() override {
        RoadTest::SetUp();
        setLocalTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        RoadTest::TearDown();
        setLocalTimeZone("");
    }
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
};

TEST_P(ServiceTextsRoadTest, AnIsoTimeAndEntitiesShowAsTheyRead) {
    const ListOfTexts& list = GetParam();
    Fault fault(Fault::Outcome::Body);
    fault.body = list.reply;
    service().setFault("GET", std::string(kServicePrefix) + list.route, fault);
    signIn(list.user, list.password);
    std::istringstream lines(std::string("wait 1\n") + list.open);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(waitForReplies());
        driver->settle();
        ASSERT_EQ(run(line + "\n"), 0) << messages.str();
    }
    ASSERT_TRUE(waitFor([&] { return driver->byText(list.shows.front()) != nullptr; }))
        << list.name << " shows " << testing::PrintToString(driver->visibleTexts());
    ASSERT_TRUE(waitForReplies());
    driver->settle();
    const std::vector<std::string> shown = driver->visibleTexts();
    for (const auto& text : list.shows) EXPECT_TRUE(driver->byText(text)) << text << " in " << testing::PrintToString(shown);
    // 08:00 on 4 January 2026, the day before the clock's, as a list gives a time of
    // another day; never 1970.
    bool dated = false;
    for (const auto& text : shown) {
        EXPECT_EQ(text.find("1970"), std::string::npos) << text;
        EXPECT_EQ(text.find("&lt;"), std::string::npos) << text;
        EXPECT_EQ(text.find("&amp;"), std::string::npos) << text;
        dated = dated || text.find("01-04 08:00") != std::string::npos;
    }
    EXPECT_TRUE(dated) << testing::PrintToString(shown);
}

void PrintTo(const ListOfTexts& list, std::ostream* out) { *out << list.name; }

INSTANTIATE_TEST_SUITE_P(Lists, ServiceTextsRoadTest, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListOfTexts>& info) {
                             std::string name;
                             for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

}  // namespace
