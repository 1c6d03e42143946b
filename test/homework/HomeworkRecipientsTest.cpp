// The recipients picker against the sample classes: tabs and their selection texts,
// whole classes and single pupils, search hits, and what "完成" hands back.
#include "HomeworkFixture.h"

#include "homework/MVTNHWGetStudentsViewController.h"
#include "shell/myTableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;
using Picker = MVTNHWGetStudentsViewController;

namespace {

// The composer's side: what "完成" hands back, and the texts a publish would send of it.
class SpyRecipients : public AllListDelegate {
public:
    // returnList fills this by position, so the members here and the values there must stay in the
    // same order. The two leading strings could be swapped without a compile error, and class ids
    // would then be read as pupil ids.
    struct Result {
        std::string classIds, studentIds;
        int count;
        HomeworkRecipients::WholeClasses whole;
        HomeworkRecipients::PupilsByClass single;
    };
    // Turns the choice into recipients at once and keeps plain copies of the texts and maps. One
    // entry is added per call, so the size of results tells how often the picker reported, and an
    // empty list means it never did.
    void returnList(const ListChoice& choice) override {
        EXPECT_FALSE(choice.roles);
        const auto chosen = HomeworkRecipients::fromChoice(choice);
        results.push_back(
            {chosen.classIds(), chosen.pupilIds(), chosen.count(), chosen.wholeClassMap(), chosen.pupilMap()});
    }
    std::vector<Result> results;
};

// Splits a comma-separated text and sorts the parts, so that a check does not depend on the order
// in which the picker joins its ids: "31,11" and "11,31" both give {"11", "31"}. Sorting is by
// text, not by number. An empty text gives an empty list, and duplicates are kept.
std::vector<std::string> recipientIds(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) items.push_back(item);
    std::sort(items.begin(), items.end());
    return items;
}

// Holds one picker and the spy that listens to it. A test calls open() first, waits for a class,
// and then uses showClass and tapStudent, which work on the picker that open() stored.
class HomeworkRecipientsTest : public testing_support::HomeworkTest {
protected:
    // The carried-over selection and the delegate are set before the picker is pushed, so they are
    // in place when its view appears. In both maps the key is a class id; whole holds the class
    // size as text, such as {"12", "30"}, and single holds the uids chosen in that class.
    std::shared_ptr<Picker> open(const HomeworkRecipients::WholeClasses& whole = {},
                                 const HomeworkRecipients::PupilsByClass& single = {}) {
        signIn("teacher");
        spy = std::make_shared<SpyRecipients>();
        picker = std::make_shared<Picker>();
        picker->setSelectClassArr({});
        picker->setSelectClassDic(whole);
        picker->setSelectStudentsDic(single);
        picker->setDelegate(spy);
        showPushed(picker);
        return picker;
    }
    // Looks for the key and not for pupils, so a class that was answered with an empty list counts
    // as loaded too. AClassWithoutPupilsCannotBeChosenWhole relies on this.
    bool waitForClass(const std::string& classId) {
        return pumpUntil([&] { return picker->allStudentsDic().contains(classId); });
    }
    // An ASSERT in a helper leaves just the helper: the test is marked as failed but goes on with
    // its next line. For a class that was loaded earlier the wait is already fulfilled, and only
    // the tab changes.
    void showClass(const std::string& classId) {
        ASSERT_TRUE(driver->tap(picker->tabOfClass(classId)));
        ASSERT_TRUE(waitForClass(classId));
        driver->settle();
    }
    // Calls the click handler directly instead of tapping through the driver, so the button's
    // place on the screen does not matter. Each call toggles the pupil. The check for null comes
    // first because the button is dereferenced, and the uid in the message tells which one was
    // missing.
    void tapStudent(const std::string& uid) {
        auto button = picker->buttonOfStudent(uid);
        ASSERT_NE(button, nullptr) << uid;
        picker->studentsBtnClicked(*button);
    }

    std::shared_ptr<SpyRecipients> spy;
    std::shared_ptr<Picker> picker;
};

TEST_F(HomeworkRecipientsTest, DoneWithoutAnySelectionAsksForPupilsAndTellsNobody) {
    open();
    // No tab is tapped before this: the first class of the strip is selected and loaded by opening
    // the picker.
    ASSERT_TRUE(waitForClass("11"));
    EXPECT_EQ(picker->title(), "作业接收人");
    EXPECT_EQ(picker->classArr().size(), 2u);
    EXPECT_EQ(picker->selectClassId(), "11");
    EXPECT_EQ(picker->selectionTextOf("11"), "未选择");
    EXPECT_FALSE(picker->selectAllBtn()->isHidden());
    picker->toDone();
    auto alert = AlertView::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "请选择学生");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
    // The alert alone would not prove that the selection was held back. The delegate must have
    // heard nothing, and the picker must still be the top screen so that the user can go on
    // choosing.
    EXPECT_TRUE(spy->results.empty());
    EXPECT_EQ(top(), picker);
}

TEST_F(HomeworkRecipientsTest, TwoWholeClassesAndThreePupilsCountFiftyEight) {
    // Class 11 (30 pupils) as the sample service has it, and two classes made up here.
    service().route("GET", "services/norvo/homework/1001/clazz/list", [](const RecordedRequest&) {
        // The ids come as a number once and as texts twice. Class 11 has to be found under the
        // text "11" all the same, since the tabs, maps and results are keyed by text.
        return Reply::json(Json::array({{{"id", 11}, {"name", "三年级一班"}},
                                        {{"id", "31"}, {"name", "五年级一班"}},
                                        {{"id", "32"}, {"name", "五年级二班"}}}));
    });
    // Uids are numbers that run up from first, so class 31 gets 3100 to 3124 and class 32 gets
    // 3200 to 3239.
    auto roster = [](int size, int first) {
        Json list = Json::array();
        for (int i = 0; i < size; ++i) list.push_back({{"uid", first + i}, {"name", "学生" + std::to_string(first + i)}});
        return list;
    };
    service().setReply("GET", "/services/norvo/homework/clazz/31/stds", Reply::json(roster(25, 3100)));
    service().setReply("GET", "/services/norvo/homework/clazz/32/stds", Reply::json(roster(40, 3200)));
    open();
    ASSERT_TRUE(waitForClass("11"));
    driver->settle();
    ASSERT_TRUE(driver->tap(picker->selectAllBtn()));
    EXPECT_EQ(picker->selectionTextOf("11"), "已全选");
    showClass("31");
    // The button acts on the class that is shown, so class 31 has to be open before this call.
    // Here the handler is called directly, while class 11 above went through a real tap.
    picker->toSelectAllOrClear(*picker->selectAllBtn());
    showClass("32");
    // The first, one middle and the last pupil of the 40.
    for (const char* uid : {"3200", "3207", "3239"}) tapStudent(uid);
    EXPECT_EQ(picker->selectionTextOf("32"), "已选择 3 人");

    picker->toDone();
    ASSERT_EQ(spy->results.size(), 1u);
    const auto& result = spy->results[0];
    // A whole class counts with its size and a single pupil as one: 30 + 25 + 3 = 58.
    EXPECT_EQ(result.count, 58);
    // Class 32 is missing here because it was not chosen whole, and the pupils of 11 and 31 are
    // missing from studentIds because their class stands for them. So nobody is named twice.
    EXPECT_EQ(recipientIds(result.classIds), (std::vector<std::string>{"11", "31"}));
    EXPECT_EQ(recipientIds(result.studentIds), (std::vector<std::string>{"3200", "3207", "3239"}));
    EXPECT_EQ(result.whole, (HomeworkRecipients::WholeClasses{{"11", "30"}, {"31", "25"}}));
    EXPECT_EQ(result.single.at("32"), (std::vector<std::string>{"3200", "3207", "3239"}));
}

TEST_F(HomeworkRecipientsTest, ACarriedOverSelectionShowsItsTextsAndAFullListBecomesAWholeClass) {
    // The 30 uids of class 11 are 2001 and then 2101 to 2129. They are not one unbroken run, and
    // leaving one out would keep the class from becoming whole.
    std::vector<std::string> everyone;
    for (const char* uid : {"2001", "2101", "2102", "2103", "2104", "2105", "2106", "2107", "2108", "2109", "2110",
                            "2111", "2112", "2113", "2114", "2115", "2116", "2117", "2118", "2119", "2120", "2121",
                            "2122", "2123", "2124", "2125", "2126", "2127", "2128", "2129"})
        everyone.push_back(uid);
    open({}, {{"11", everyone}, {"12", {"2201", "2202"}}});
    ASSERT_TRUE(waitForClass("11"));
    driver->settle();
    // Class 12 has not been shown yet, so this text comes from the carried-over list alone. Its
    // wording, "已选", differs from the "已选择" used once the selection of a class changes.
    EXPECT_EQ(picker->selectionTextOf("12"), "已选 2 人");
    // Class 11's list held all of its 30 pupils: the class became whole.
    EXPECT_TRUE(picker->selectAllBtn()->isSelected());
    EXPECT_EQ(picker->selectClassDic(), (HomeworkRecipients::WholeClasses{{"11", "30"}}));
    // A class that becomes whole gives up its list of single pupils; if both stayed, its pupils
    // would count twice. The check accepts a missing entry as well as an empty list.
    EXPECT_TRUE(picker->selectStudentsDic()["11"].empty());
    EXPECT_TRUE(picker->buttonOfStudent("2105")->isSelected());

    // Unchoosing one of a whole class leaves all the others, one by one.
    tapStudent("2105");
    // Whole and single trade places: the class leaves the first map and its other 30 - 1 = 29
    // pupils are written into the second.
    EXPECT_FALSE(picker->selectClassDic().contains("11"));
    EXPECT_EQ(picker->selectStudentsDic()["11"].size(), 29u);
    EXPECT_EQ(picker->selectionTextOf("11"), "已选择 29 人");
    EXPECT_FALSE(picker->selectAllBtn()->isSelected());
    // Choosing the last one makes it whole again.
    tapStudent("2105");
    EXPECT_EQ(picker->selectClassDic()["11"], "30");
    EXPECT_TRUE(picker->selectStudentsDic()["11"].empty());
    EXPECT_EQ(picker->selectionTextOf("11"), "已全选");

    // A changed class: its text is made with "已选择".
    showClass("12");
    // Once the class is loaded, the carried-over uids mark their buttons: 2201 was in the list
    // given to open(), 2203 was not.
    EXPECT_TRUE(picker->buttonOfStudent("2201")->isSelected());
    EXPECT_FALSE(picker->buttonOfStudent("2203")->isSelected());
    tapStudent("2203");
    EXPECT_EQ(picker->selectionTextOf("12"), "已选择 3 人");
    // Three taps take the count from 3 to 0, and the text has to return to "未选择" instead of naming
    // zero pupils.
    tapStudent("2201");
    tapStudent("2202");
    tapStudent("2203");
    EXPECT_EQ(picker->selectionTextOf("12"), "未选择");
}

TEST_F(HomeworkRecipientsTest, AClassWithoutPupilsCannotBeChosenWhole) {
    service().setReply("GET", "/services/norvo/homework/clazz/12/stds", Reply::json(Json::array()));
    open();
    ASSERT_TRUE(waitForClass("11"));
    showClass("12");
    EXPECT_FALSE(picker->selectAllBtn()->isSelected());
    // With no pupils, "everyone is chosen" would hold as 0 of 0. The button must therefore be
    // neither selected nor enabled.
    EXPECT_FALSE(picker->selectAllBtn()->isEnabled());
    // The pupils of a class are asked once per opening.
    showClass("11");
    EXPECT_TRUE(picker->selectAllBtn()->isEnabled());
    // Class 11 was loaded on opening and has just been shown a second time; a single request
    // proves that the second showing used the stored pupils.
    EXPECT_EQ(requestsTo("homework/clazz/11/stds").size(), 1u);
}

TEST_F(HomeworkRecipientsTest, SearchHitsAreAddedOnlyToClassesOfTheStrip) {
    // Class 12 is carried over as whole, which the hit fromWhole needs further down.
    open({{"12", "30"}});
    ASSERT_TRUE(waitForClass("11"));
    driver->settle();
    picker->searchBarTextDidBeginEditing(*picker->searchBar());
    driver->settle();
    EXPECT_FALSE(picker->searchBgView()->isHidden());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    picker->getSearchStudentDataWith("张");
    ASSERT_TRUE(waitForRequests("homework/1001/student/search", 1, picker->view()));
    auto request = requestsTo("homework/1001/student/search").back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.formValue("name"), "张");
    EXPECT_EQ(request.formValue("limit"), "100");
    ASSERT_FALSE(picker->didSearchArr().empty());
    EXPECT_FALSE(picker->searchTable()->isHidden());

    const Json fromStrip = {{"uid", "2101"}, {"name", "张子涵"}, {"classId", "11"}, {"className", "三年级一班"}};
    const Json fromWhole = {{"uid", "2205"}, {"name", "张某"}, {"classId", "12"}, {"className", "三年级二班"}};
    const Json elsewhere = {{"uid", "4001"}, {"name", "张外"}, {"classId", "99"}, {"className", "外校"}};
    // The first hit belongs to a class that is already whole, so there is nothing to add. The
    // second belongs to class 99, which has no tab, and must not create an entry for it.
    picker->addSearchStudentWith(Pupil::fromJson(fromWhole));
    picker->addSearchStudentWith(Pupil::fromJson(elsewhere));
    EXPECT_FALSE(picker->selectStudentsDic().contains("99"));
    EXPECT_TRUE(picker->selectStudentsDic()["12"].empty());
    // Added twice on purpose: unlike a tap on a pupil's button, a second hit must neither list the
    // uid again nor take it out.
    picker->addSearchStudentWith(Pupil::fromJson(fromStrip));
    picker->addSearchStudentWith(Pupil::fromJson(fromStrip));
    EXPECT_EQ(picker->selectStudentsDic()["11"], (std::vector<std::string>{"2101"}));
    EXPECT_EQ(picker->selectionTextOf("11"), "已选择 1 人");
    EXPECT_TRUE(picker->buttonOfStudent("2101")->isSelected());

    // Cancelling has to undo what beginning to edit did: the search layer goes, the navigation bar
    // returns and the text is emptied. The pupils added meanwhile are not part of that.
    picker->toCancelSearchBar();
    driver->settle();
    EXPECT_TRUE(picker->searchBgView()->isHidden());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(picker->searchBar()->text(), "");
}

TEST_F(HomeworkRecipientsTest, ASearchHitNamedByNumbersJoinsItsClassAndShowsNoPlaceholder) {
    // The search answers ids as numbers and a class name that stands for none.
    service().setReply("POST", "/services/norvo/homework/1001/student/search",
                       Reply::json(Json::array({{{"uid", 2103}, {"name", "张三"}, {"classId", 11}, {"className", "<null>"}},
                                                {{"name", "无名"}, {"classId", 11}}})));
    open();
    ASSERT_TRUE(waitForClass("11"));
    driver->settle();
    picker->searchBarTextDidBeginEditing(*picker->searchBar());
    picker->getSearchStudentDataWith("张");
    ASSERT_TRUE(pumpUntil([&] { return !picker->didSearchArr().empty(); }));
    // A hit that names nobody is no row.
    ASSERT_EQ(picker->numberOfRowsInSection(*picker->searchTable(), 0), 1);
    auto cell = picker->cellForRowAtIndexPath(*picker->searchTable(), IndexPath::forRow(0, 0));
    EXPECT_EQ(std::static_pointer_cast<Label>(cell->contentView()->viewWithTag(12))->text(), "张三");
    // The class name "<null>" is a text, not a JSON null, so it would be shown literally if it
    // were not turned into an empty one.
    EXPECT_EQ(std::static_pointer_cast<Label>(cell->contentView()->viewWithTag(13))->text(), "");

    // Goes through the row itself, as a user would. The numbers 2103 and 11 must have become the
    // texts "2103" and "11" by now, or the hit would match neither the tab of its class nor the
    // pupil's button.
    picker->didSelectRowAtIndexPath(*picker->searchTable(), IndexPath::forRow(0, 0));
    EXPECT_EQ(picker->selectStudentsDic()["11"], (std::vector<std::string>{"2103"}));
    EXPECT_EQ(picker->selectionTextOf("11"), "已选择 1 人");
    EXPECT_TRUE(picker->buttonOfStudent("2103")->isSelected());
    picker->toDone();
    ASSERT_EQ(spy->results.size(), 1u);
    EXPECT_EQ(spy->results[0].studentIds, "2103");
    EXPECT_EQ(spy->results[0].count, 1);
}

}  // namespace
