// The mention picker (sections, cache, refresh, bad replies) and mentions in the text.
#include "ComposerFixture.h"

#include "composer/MVTPostListViewController.h"
#include "core/RecipientList.h"
#include "shell/myTableView.h"

#include "platform/Reachability.h"
#include "platform/Values.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextView.h"

namespace {

using testing_support::ComposerTest;
using Json = nlohmann::json;
using sample_service::Reply;

// Runs the mention picker against held, broken and late replies, and follows its list from the
// service through the cache file to the sections on screen. `openPicker` opens a fresh composer
// and has it push the picker. With a readable cache file for the signed-in user the picker shows
// that and asks nothing; otherwise it fetches. Tests therefore prepare the file and the reply
// before opening, and count requests to tell the two ways apart. Replies come in only while the
// run loop turns, so each check on them follows a pump.
constexpr const char* kRecipients = "services/norvo/postMessage/essay/12/recipient";

class MentionTest : public ComposerTest {
protected:
    // The composer and the picker it pushed.
    std::shared_ptr<MVTPostListViewController> openPicker() {
        // Replaces the composer of an earlier call, so a test that opens twice closes the first
        // with `closePresented`.
        composer_ = open<AddFeedViewController>();
        composer_->postOther();
        driver_->settle();
        auto stack = composer_->navigationController();
        // Null when the picker is not on top, which the tests assert before they use it.
        return stack ? std::dynamic_pointer_cast<MVTPostListViewController>(stack->topViewController()) : nullptr;
    }
    std::vector<std::string> sections(const MVTPostListViewController& picker) {
        std::vector<std::string> list;
        // One string per section, title and row count, such as "#:2" for two names under "#".
        for (const auto& s : picker.titleArray()) list.push_back(s.title + ":" + std::to_string(s.num));
        return list;
    }
    // The name of a row, "" for a row the list does not hold.
    static std::string nameAt(const MVTPostListViewController& picker, platform::IndexPath row) {
        // Rows are given as {section, row}.
        const Recipient* recipient = picker.recipientAt(row);
        return recipient ? recipient->name : "";
    }
    // The service sets replies by a path without the leading slash but counts requests by one with
    // it. Only user 12's path is counted.
    size_t recipientRequests() { return requestsTo(std::string("/") + kRecipients); }
    std::shared_ptr<AddFeedViewController> composer_;
};

TEST_F(MentionTest, NamesFallIntoSectionsAndTheListIsKept) {
    // Chinese names are filed by the first letter of their pinyin: 王 (wang) under W, 张 (zhang)
    // under Z. "1号" and "Émile" do not start with a plain letter and share "#", which comes first.
    service().setReply("GET", kRecipients, Reply::json(Json::parse(R"([
        {"name": "王五", "user": "5"}, {"name": "Alice", "user": "1"}, {"name": "1号", "user": "9"},
        {"name": "张三", "user": "3"}, {"name": "Émile", "user": "4"}])")));
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    pumpUntil([&] { return !picker->myArray().empty(); });
    EXPECT_EQ(sections(*picker), (std::vector<std::string>{"#:2", "A:1", "W:1", "Z:1"}));
    EXPECT_EQ(nameAt(*picker, {0, 1}), "Émile");
    EXPECT_EQ(nameAt(*picker, {3, 0}), "张三");
    // Section 3 holds one row, so row 1 is past its end and gives no recipient.
    EXPECT_EQ(nameAt(*picker, {3, 1}), "");
    EXPECT_EQ(picker->indexBar()->indexes(), (std::vector<std::string>{"#", "A", "W", "Z"}));
    const auto bytes = platform::readFile(recipientCachePath("12"));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(platform::isValidUtf8(*bytes));
    EXPECT_EQ(readRecipientCache("12").size(), 5u);
    EXPECT_TRUE(picker->view()->isUserInteractionEnabled());
}

TEST_F(MentionTest, AKeptListIsShownWithoutAskingAndAnUnchangedRefreshWritesNothing) {
    // The blanks inside the brackets are deliberate: the store writes compact JSON, so any
    // rewrite, even of the same people, would change these bytes.
    const std::string kept = R"([ {"name": "Amy", "user": "2", "firstName": "amy"} ])";
    ASSERT_TRUE(platform::writeFileAtomically(recipientCachePath("12"), kept));
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(recipientRequests(), 0u);
    EXPECT_EQ(sections(*picker), (std::vector<std::string>{"A:1"}));

    service().setReply("GET", kRecipients, Reply::json(Json::parse(R"([{"name": "Amy", "user": "2"}])")));
    picker->refreshPostlist();
    // The picker takes no touches while it refreshes, so touches being back marks the end of the
    // refresh.
    pumpUntil([&] { return recipientRequests() == 1 && picker->view()->isUserInteractionEnabled(); });
    EXPECT_EQ(platform::readFile(recipientCachePath("12")), kept);

    // One person more makes the list differ, so this time both the sections and the file follow
    // the reply.
    service().setReply("GET", kRecipients,
                       Reply::json(Json::parse(R"([{"name": "Amy", "user": "2"}, {"name": "Bob", "user": "6"}])")));
    picker->refreshPostlist();
    pumpUntil([&] { return picker->myArray().size() == 2; });
    EXPECT_EQ(sections(*picker), (std::vector<std::string>{"A:1", "B:1"}));
    EXPECT_EQ(readRecipientCache("12").size(), 2u);
}

TEST_F(MentionTest, ARefreshWhileOneRunsAsksOnceAndOfflineKeepsTheList) {
    const std::string kept = R"([ {"name": "Amy", "user": "2", "firstName": "amy"} ])";
    ASSERT_TRUE(platform::writeFileAtomically(recipientCachePath("12"), kept));
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    service().setReply("GET", kRecipients, Reply::json(Json::parse(R"([{"name": "Bob", "user": "6"}])")));
    picker->refreshPostlist();
    EXPECT_TRUE(platform::ProgressHUD::HUDForView(picker->view()));
    // Called before the run loop turns, so the first refresh is certainly still running.
    picker->refreshPostlist();
    // The count alone would not do: the kept list has one person too, so the wait looks for Bob's
    // name.
    pumpUntil([&] { return picker->myArray().size() == 1 && picker->view()->isUserInteractionEnabled() &&
                           picker->myArray()[0].name == "Bob"; });
    // Gives a second request the chance to show up before the count is read.
    driver_->pump();
    EXPECT_EQ(recipientRequests(), 1u);
    EXPECT_FALSE(platform::ProgressHUD::HUDForView(picker->view()));

    service().clearRequests();
    platform::Reachability::setOverride(platform::ReachabilityState::offline());
    // Clears a banner the change of network may have put up, so the one checked below comes from
    // the refresh.
    testing_support::takeDownNetworkBanner();
    picker->refreshPostlist();
    driver_->pump();
    EXPECT_EQ(recipientRequests(), 0u);
    ASSERT_TRUE(app_->netWorkLa());
    EXPECT_EQ(app_->netWorkLa()->text(), "没有网络,请检查网络连接");
    EXPECT_EQ(sections(*picker), (std::vector<std::string>{"B:1"}));
    EXPECT_TRUE(picker->view()->isUserInteractionEnabled());
    EXPECT_FALSE(platform::ProgressHUD::HUDForView(picker->view()));
    EXPECT_EQ(alertMessage(), "");
}

TEST_F(MentionTest, BadRepliesAndBrokenFilesLeaveAUsableList) {
    struct Case {
        const char* name;
        // Text put in the cache file before the picker opens; empty means no file at all.
        std::string cache;
        Reply reply;
        std::vector<std::string> sections;
        // Whether the picker should say that there is nobody to mention.
        bool alert;
    };
    // In the nameless case three entries shrink to one: the first has no name, "x" is no object,
    // and 1024 becomes the name "1024" under "#". The broken cache is cut off in mid-entry and
    // must count as no cache, so the service is asked.
    const Case cases[] = {
        {"not a list", "", Reply::json(Json{{"name", "x"}}), {}, true},
        {"an empty list", "", Reply::json(Json::array()), {}, true},
        {"not JSON", "", Reply::text("<html>oops</html>", "text/html"), {}, true},
        // A nameless entry would be offered as "@<null> ": it is left out; a number is a name.
        {"nameless and numbers", "", Reply::json(Json::parse(R"([{"user": "1"}, {"name": 1024, "user": "2"}, "x"])")),
         {"#:1"}, false},
        {"a broken cache file", "[{\"name\": ", Reply::json(Json::parse(R"([{"name": "Cat", "user": "3"}])")), {"C:1"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A list kept by the case before would be shown without a request, and the wait below
        // would never end.
        std::filesystem::remove(recipientCachePath("12"));
        if (!c.cache.empty()) {
            ASSERT_TRUE(platform::writeFileAtomically(recipientCachePath("12"), c.cache));
        }
        service().setReply("GET", kRecipients, c.reply);
        auto picker = openPicker();
        ASSERT_TRUE(picker);
        // The request count is part of the wait because touches may be on before the fetch has
        // begun.
        pumpUntil([&] { return picker->view()->isUserInteractionEnabled() && recipientRequests() > 0; });
        driver_->pump();
        EXPECT_EQ(sections(*picker), c.sections);
        EXPECT_EQ(alertMessage(), c.alert ? "暂时没有可以@的联系人" : "");
        EXPECT_FALSE(platform::ProgressHUD::HUDForView(picker->view()));
        ASSERT_TRUE(picker->mytableview());
        platform::AlertView::clearVisible();
        service().clearRequests();
        closePresented();
    }
}

// The list is the store's: a reply that comes after the picker was left still replaces the
// kept list, and the next picker shows it without asking.
TEST_F(MentionTest, AReplyAfterThePickerWasLeftIsKeptForTheNextPicker) {
    Reply late = Reply::json(Json::parse(R"([{"name": "Bob", "user": "6"}, {"name": "Amy", "user": "2"}])"));
    // The hold keeps the reply back until `release`, so the test can leave the picker first.
    late.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", kRecipients, late);
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    pumpUntil([&] { return recipientRequests() == 1; });
    picker->goback();
    driver_->settle();
    EXPECT_EQ(composer_->navigationController()->topViewController(), composer_);
    // Drops the test's own reference, so that it does not keep the picker alive while the reply
    // arrives.
    picker.reset();
    late.hold->release();
    // With the picker gone, the cache file is the place where the reply can be seen to arrive.
    pumpUntil([&] { return readRecipientCache("12").size() == 2; });
    driver_->pump();
    EXPECT_EQ(alertMessage(), "");

    service().clearRequests();
    closePresented();
    auto again = openPicker();
    ASSERT_TRUE(again);
    EXPECT_EQ(recipientRequests(), 0u);
    // Sorted by section, although the reply named Bob first.
    EXPECT_EQ(sections(*again), (std::vector<std::string>{"A:1", "B:1"}));
}

// A reply that comes once another person has signed in is nobody's: it is kept for neither,
// and the new person's own list is the one shown.
TEST_F(MentionTest, AReplyForAnEarlierAccountIsKeptForNobody) {
    Reply early = Reply::json(Json::parse(R"([{"name": "Amy", "user": "2"}])"));
    early.hold = std::make_shared<sample_service::Hold>();
    service().setReply("GET", kRecipients, early);
    Reply own = Reply::json(Json::parse(R"([{"name": "Zoe", "user": "9"}])"));
    // Each user has a path of their own, so the two replies cannot be mixed up by the service.
    service().setReply("GET", "services/norvo/postMessage/essay/13/recipient", own);
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    pumpUntil([&] { return recipientRequests() == 1; });
    // The first request is still held here, so it outlives both its picker and the sign-in it was
    // made for.
    closePresented();
    picker.reset();
    MVTAccount::sharedInstance().setUserId("13");

    // The new person's list is in first; the earlier reply comes after it.
    auto theirs = openPicker();
    ASSERT_TRUE(theirs);
    pumpUntil([&] { return theirs->view()->isUserInteractionEnabled(); });
    early.hold->release();
    // Nothing is expected to change, so there is no condition to pump for; the test waits for the
    // replies themselves.
    ASSERT_TRUE(waitForReplies());
    driver_->pump();
    EXPECT_EQ(sections(*theirs), (std::vector<std::string>{"Z:1"}));
    EXPECT_FALSE(std::filesystem::exists(recipientCachePath("12")));
    const Json kept = readRecipientCache("13");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["name"], "Zoe");
    EXPECT_EQ(alertMessage(), "");
}

// A refresh that brings nothing usable leaves the kept list shown and its file as it was.
TEST_F(MentionTest, ARefreshThatBringsNobodyKeepsTheCachedList) {
    const std::string kept = R"([ {"name": "Amy", "user": "2", "firstName": "amy"} ])";
    const std::pair<const char*, Reply> cases[] = {
        {"an error status", Reply::json(Json{{"success", false}}, 500)},
        {"an empty list", Reply::json(Json::array())},
        {"not JSON", Reply::text("<html>oops</html>", "text/html")},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // Written anew for each case, so a case that spoilt the file could not affect the next.
        ASSERT_TRUE(platform::writeFileAtomically(recipientCachePath("12"), kept));
        auto picker = openPicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(recipientRequests(), 0u);
        // Set after opening, which asks for nothing as the list is kept; the tap on the button
        // makes the one request.
        service().setReply("GET", kRecipients, reply);
        driver_->tap(picker->refreshButton());
        pumpUntil([&] { return recipientRequests() == 1 && picker->view()->isUserInteractionEnabled(); });
        driver_->pump();
        EXPECT_EQ(alertMessage(), "暂时没有可以@的联系人");
        EXPECT_EQ(sections(*picker), (std::vector<std::string>{"A:1"}));
        EXPECT_EQ(nameAt(*picker, {0, 0}), "Amy");
        EXPECT_EQ(platform::readFile(recipientCachePath("12")), kept);
        service().clearRequests();
        // This also clears the alert. Left up, it would satisfy the next case's check without a
        // new one.
        closePresented();
    }
}

// A name with "&" is shown, kept and written into the post as it is.
TEST_F(MentionTest, ANameWithAnAmpersandStaysAsItIs) {
    service().setReply("GET", kRecipients, Reply::json(Json::parse(R"([{"name": "Tom & Jerry", "user": "7"}])")));
    auto picker = openPicker();
    ASSERT_TRUE(picker);
    pumpUntil([&] { return picker->view()->isUserInteractionEnabled() && !picker->myArray().empty(); });
    const auto bytes = platform::readFile(recipientCachePath("12"));
    ASSERT_TRUE(bytes);
    // The whole file, byte for byte: keys in alphabetical order, no blanks, and `firstName` as the
    // name in lower case.
    EXPECT_EQ(*bytes, R"([{"firstName":"tom & jerry","name":"Tom & Jerry","user":"7"}])");
    ASSERT_TRUE(driver_->tapText("Tom & Jerry"));
    driver_->settle();
    EXPECT_EQ(composer_->mytextView->text(), "@Tom & Jerry ");
    // The mention as in the text, its trailing space included, then a colon and the user's id.
    EXPECT_EQ(composer_->pendingPost().relative, "@Tom & Jerry :7");
}

TEST_F(MentionTest, ATypedAtOpensThePickerAndThePickedNameFollowsIt) {
    // Filled through the store's own functions, so the entry has its `firstName` and the picker
    // opens with a row to choose.
    writeRecipientCache("12", recipientListFromReply(Json::parse(R"([{"name": "张三", "user": "3"}])")));
    composer_ = open<AddFeedViewController>();
    auto text = composer_->mytextView;
    driver_->tap(text);
    driver_->settle();
    driver_->type("hi @");
    driver_->settle();
    auto stack = composer_->navigationController();
    auto picker = std::dynamic_pointer_cast<MVTPostListViewController>(stack->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(text->text(), "hi @");
    picker->didSelectRowAtIndexPath(*picker->mytableview(), {0, 0});
    driver_->settle();
    EXPECT_EQ(stack->topViewController(), composer_);
    // The typed "@" stays and the mention brings its own: 4 characters typed and 4 in "@张三 " put
    // the caret at 8.
    EXPECT_EQ(text->text(), "hi @@张三 ");
    EXPECT_EQ(text->selectedRange().location, 8);
    ASSERT_EQ(composer_->postListArray.size(), 1u);
    // The initials of the pinyin, zhang san.
    EXPECT_EQ(composer_->postListArray[0].firstName, "zs");
    EXPECT_EQ(composer_->postListArray[0].user, "3");
    // A face goes to the end, wherever the caret is.
    text->setSelectedRange({0, 0});
    composer_->selectedFacialView("[em:3:]");
    EXPECT_EQ(text->text(), "hi @@张三 [em:3:]");
}

TEST_F(MentionTest, PlaceholdersFollowEditing) {
    composer_ = open<AddFeedViewController>();
    auto placeholder = composer_->mytextView->viewWithTag(MVTPostComposerViewController::kPlaceholderTag);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->displayedText(), "文字内容");
    driver_->tap(composer_->mytextView);
    EXPECT_EQ(placeholder->displayedText(), "");
    composer_->removeKeyBoard();
    // Leaving the empty text view brings up a different prompt from the one shown before the first
    // tap.
    EXPECT_EQ(placeholder->displayedText(), "说点什么");
}

}  // namespace
