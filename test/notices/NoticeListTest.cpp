// The class-notice list against the sample service: pages and footers, the retry, the
// administrator's path, replies of every wrong kind, and the attachment overlay.
#include "NoticeFixture.h"

#include "core/MVTPublicMethod.h"
#include "notices/MVTNotiCell.h"
#include "notices/NoticeStore.h"
#include "notices/NoticeReads.h"
#include "notices/NotiViewController.h"
#include "shell/AttachmentDownloadOverlay.h"
#include "top/MVTAppDelegate.h"
#include "shell/MVTWebViewController.h"
#include "shell/myTableView.h"

#include "platform/Files.h"
#include "platform/ui/Label.h"

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// Notices with consecutive ids from `first` and datelines one second apart, newest first:
// noticeRows(2, 900) gives 900 and 901. The title carries the id, so a row can be told apart on
// screen too.
Json noticeRows(int count, int first) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"id", first + i}, {"uid", 1001}, {"name", "王老师"}, {"title", "通知" + std::to_string(first + i)},
                        {"dateline", 1767500000 - i}});
    return rows;
}

// Opens the list against pages made up by the test and plays the table's part when the footer
// appears. The helpers work on the list opened last, so open() has to come before settled() and
// showFooter().
class NoticeListTest : public testing_support::NoticeTest {
protected:
    // Pages of `total` notices for class 11, 15 a page; `failPage` answers 500.
    void servePages(int total, int failPage = 0) {
        // Answers by page number. With a total of 17, page 2 starts at row 15 and holds min(15, 2)
        // = 2 notices, ids 115 and 116; page 3 would come to -13 and is raised to 0, an empty
        // array. Pages count from 1, so the default failPage of 0 matches none.
        service().route("GET", "services/norvo/user/%@/class/%@/notice/%@", [total, failPage, this](const RecordedRequest& r) {
            const int page = std::stoi(r.arguments.at(2));
            // `failing` is read when the request arrives, so a test can let the page succeed later
            // without setting the route again.
            if (page == failPage && failing) return Reply::text("oops", "text/plain", 500);
            const int first = (page - 1) * 15;
            return Reply::json(noticeRows(std::max(0, std::min(15, total - first)), 100 + first));
        });
    }
    // Replaces the list the other helpers use. Loading has only begun when this returns, so a test
    // waits for settled() before it looks at rows.
    std::shared_ptr<NotiViewController> open(const std::optional<NoticeClass>& dic = NoticeClass::named("11", "一班")) {
        list = NotiViewController::initWithClassDic(dic);
        showPushed(list);
        return list;
    }
    // The page numbers asked for, in the order the service recorded them. The number is what
    // follows the last slash, so the prefix must end right before it: ".../class/11/notice/2"
    // gives 2.
    std::vector<int> pagesAsked(const std::string& prefix) {
        std::vector<int> pages;
        for (const auto& r : service().requests())
            if (r.path.rfind("/services/norvo/" + prefix, 0) == 0) pages.push_back(std::stoi(r.path.substr(r.path.rfind('/') + 1)));
        return pages;
    }
    // Generous: the 9 MB reply takes half a minute to refuse on a loaded machine.
    bool settled() { return pumpUntil([&] { return !list->isloading(); }); }
    // What the table would do when its footer row comes on screen.
    void showFooter() {
        // The footer is the row after the last notice: with 15 notices the rows are 0 to 14 and
        // the footer is 15. The load has to be marked as begun inside willDisplayCell, or a
        // settled() right after it could return before the answer.
        auto cell = list->buildCell(int(list->myArray().size()));
        list->willDisplayCell(*list->mytableview(), *cell, {0, int(list->myArray().size())});
    }

    std::shared_ptr<NotiViewController> list;
    // Matters only when servePages was given a page to fail. Set to false, that page is answered
    // like the others.
    bool failing = true;
};

// Whether more may follow is judged from the size of the page: 15 received means there may be
// another, the 2 of page two mean the end. The total is not told by the service.
TEST_F(NoticeListTest, AFullPageOfFifteenLeadsToPageTwoAndFourteenEndTheList) {
    signIn("student");
    servePages(17);
    open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->myArray().size(), 15u);
    EXPECT_TRUE(list->isMoring());
    EXPECT_EQ(list->buildCell(15)->footerLabel()->text(), "更多...");
    showFooter();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->myArray().size(), 17u);
    EXPECT_FALSE(list->isMoring());
    EXPECT_EQ(pagesAsked("user/2001/class/11/notice/"), (std::vector<int>{1, 2}));
    // The page size is not sent, so the 15 the list counts on has to agree with what the service
    // gives by itself.
    EXPECT_FALSE(service().lastRequest("/services/norvo/user/2001/class/11/notice/1")->queryValue("limit"));

    // Showing the footer after the end must not ask for page three.
    showFooter();
    driver->pump();
    EXPECT_EQ(pagesAsked("user/2001/class/11/notice/").size(), 2u);
}

// One notice short of a full page already ends the list, so the footer says so without a further
// request.
TEST_F(NoticeListTest, FourteenNoticesNeverAskPageTwo) {
    signIn("student");
    servePages(14);
    open();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(list->isMoring());
    EXPECT_EQ(list->buildCell(14)->footerLabel()->text(), "没有更多了");
    showFooter();
    driver->pump();
    EXPECT_EQ(pagesAsked("user/2001/class/11/notice/"), (std::vector<int>{1}));
}

TEST_F(NoticeListTest, AnEmptyPageTwoKeepsTheRowsWithoutAlertAndAnEmptyFirstPageAlerts) {
    signIn("student");
    // Exactly 15 is the awkward total: the first page looks as if more follow, and only the empty
    // second page shows that none do.
    servePages(15);
    open();
    ASSERT_TRUE(settled());
    showFooter();
    ASSERT_TRUE(settled());
    EXPECT_EQ(list->myArray().size(), 15u);
    EXPECT_FALSE(list->isMoring());
    EXPECT_FALSE(driver->alert());

    // The new route answers in place of the earlier one, so the reload finds an empty first page.
    // Only there does emptiness mean that the class has no notices, which is worth an alert.
    servePages(0);
    list->reloadTableViewDataSource();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->message(), "暂时没有本班的通知");
}

TEST_F(NoticeListTest, AFailedPageTwoShowsTheRetryWhichAsksPageTwoAgain) {
    signIn("student");
    // 30 notices fill two pages, and page two answers 500 as long as `failing` is true.
    servePages(30, 2);
    open();
    ASSERT_TRUE(settled());
    showFooter();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(list->failed());
    EXPECT_EQ(list->buildCell(15)->footerLabel()->text(), "加载失败,点击重新加载");
    // After a failure the footer coming on screen asks for nothing, since otherwise scrolling near
    // the end would repeat the failing request. Only the retry does.
    showFooter();
    driver->pump();
    EXPECT_EQ(pagesAsked("user/2001/class/11/notice/"), (std::vector<int>{1, 2}));

    failing = false;
    list->againGetListData();
    ASSERT_TRUE(settled());
    // A failed page does not move the page number on: the retry asks for 2 again, not 3, so no
    // notices are skipped.
    EXPECT_EQ(pagesAsked("user/2001/class/11/notice/"), (std::vector<int>{1, 2, 2}));
    // 15 kept from page one and 15 from the retried page.
    EXPECT_EQ(list->myArray().size(), 30u);
    EXPECT_FALSE(list->failed());
}

TEST_F(NoticeListTest, RepliesOfTheWrongKindFailTheLoadAndKeepTheRows) {
    signIn("student");
    servePages(15);
    open();
    ASSERT_TRUE(settled());
    // The rows inside an object, an array of numbers, text that is not JSON, a proper empty array
    // under status 500, and 9 MB of opening brackets. The fourth has to fail by its status, as its
    // body alone would pass for an empty page.
    const Reply wrong[] = {
        Reply::json({{"list", noticeRows(2, 1)}}), Reply::json(Json::array({1, 2})), Reply::text("<html>", "text/plain"),
        Reply::json(Json::array(), 500), Reply::text(std::string(9u * 1024 * 1024, '['), "application/json"),
    };
    for (const auto& reply : wrong) {
        service().setReply("GET", "/services/norvo/user/2001/class/11/notice/1", reply);
        // The footer was never shown, so the current page is still 1 and this asks for the address
        // just given the wrong reply. The 15 rows must outlast all five failures in turn.
        list->againGetListData();
        ASSERT_TRUE(settled());
        EXPECT_EQ(list->myArray().size(), 15u);
        EXPECT_TRUE(list->failed());
        // The retry asks the same page again next time.
        EXPECT_EQ(list->currentpage(), 1);
    }
}

TEST_F(NoticeListTest, AFilesButtonShowsItsNameAndTypeWithoutPlaceholders) {
    signIn("student");
    // A complete file, one without a name, one whose name is the text "(null)", and one without a
    // type.
    const Json files = Json::array({
        {{"type", "pdf"}, {"resModuleId", "880011"}, {"name", "讲义"}},
        {{"type", "pdf"}, {"resModuleId", "880012"}},
        {{"type", "doc"}, {"resModuleId", "880013"}, {"name", "(null)"}},
        {{"type", nullptr}, {"resModuleId", "880014"}, {"name", "课表"}},
    });
    Json notice = noticeRows(1, 100)[0];
    notice["attachments"] = files;
    service().setReply("GET", "/services/norvo/user/2001/class/11/notice/1", Reply::json(Json::array({notice})));
    open();
    ASSERT_TRUE(settled());
    // The type is shown only behind a usable name: without one the label is empty, not ".pdf". A
    // name without a type stands alone, with no dot after it.
    const std::pair<const char*, const char*> shown[] = {
        {"880011", "讲义.pdf"}, {"880012", ""}, {"880013", ""}, {"880014", "课表"}};
    for (const auto& [id, text] : shown) {
        SCOPED_TRACE(id);
        // The id is copied into the lambda as a string because a structured binding cannot be
        // captured by name in C++17, and because comparing strings compares the text, not the
        // pointers.
        auto button = driver->find([id = std::string(id)](const View& v) { return v.accessibilityHint() == id; });
        ASSERT_TRUE(button);
        auto label = std::dynamic_pointer_cast<Label>(button->viewWithTag(MVTNotiCell::kLinkLabelTag));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
    }
    // Looks through all the visible text, so a placeholder in either form, "(null)" or "<null>",
    // would be found outside the file buttons too.
    for (const auto& text : driver->visibleTexts()) EXPECT_EQ(text.find("null"), std::string::npos) << text;

    // A file of no type is still fetched, under its id alone.
    service().setReply("GET", "/resource/880014/download", testing_support::delayedReply("text/plain", "x"));
    auto untyped = driver->find([](const View& v) { return v.accessibilityHint() == "880014"; });
    ASSERT_TRUE(untyped);
    EXPECT_EQ(untyped->accessibilityLabel(), "");
    ASSERT_TRUE(driver->tap(untyped));
    // Waits for the request and not for a file, because the reply is delayed. That also keeps the
    // overlay up, so that its 取 消 can be tapped below.
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest("/resource/880014/download").has_value(); }));
    EXPECT_EQ(driver->alert(), nullptr);
    EXPECT_TRUE(driver->tapText("取 消"));
}

// A missing class, JSON nulls, and the texts "<null>" and "(null)" all count as no value. A number
// is a usable name, so 5 becomes the title "5" even though the id is missing and the class asked
// is still 0.
TEST_F(NoticeListTest, WithoutADictionaryTheTitleIsClassNoticesAndClassZeroIsAsked) {
    signIn("parent");
    struct Case {
        const char* what;
        std::optional<NoticeClass> dic;
        const char* title;
    } const cases[] = {
        {"no class", std::nullopt, "班级通知"},
        {"id and name null", NoticeClass::fromJson({{"id", nullptr}, {"name", nullptr}}), "班级通知"},
        {"id <null>, name (null)", NoticeClass::fromJson({{"id", "<null>"}, {"name", "(null)"}}), "班级通知"},
        {"id missing, name a number", NoticeClass::fromJson({{"name", 5}}), "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, since the same address is asked every time and an earlier request
        // would satisfy the check.
        service().clearRequests();
        open(c.dic);
        ASSERT_TRUE(settled());
        EXPECT_EQ(list->title(), c.title);
        EXPECT_EQ(list->classID(), "0");
        EXPECT_TRUE(service().lastRequest("/services/norvo/user/3001/class/0/notice/1"));
        // The sample service answers class 0 with the parent's own class.
        EXPECT_EQ(list->myArray().size(), 15u);
    }
}

// The role decides the path: the picked id goes in as a grade, under the administrator's own id,
// and not as a class.
TEST_F(NoticeListTest, AnAdministratorsListUsesTheGradePathWithThePickedId) {
    signInNotices("admin");
    open(NoticeClass::fromJson({{"id", 21}, {"name", "高一年级"}}));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(service().lastRequest("/services/norvo/admin/1101/grade/21/notice/1"));
    EXPECT_EQ(list->myArray().size(), 2u);
}

TEST_F(NoticeListTest, AFileOpensFromItsCopyWithoutARequestAlsoFromAnotherList) {
    signIn("student");
    open();
    ASSERT_TRUE(settled());
    list->toDownLoadAttachWith("880003", "班级公约", "txt");
    // The copy is stored under the attachment's id and type, with nothing of the list in its path,
    // which is why a list of another class can find it.
    ASSERT_TRUE(pumpUntil([&] { return fileExists(AttachmentDownloadOverlay::attachmentPath("880003", "txt")); }));
    list->dismissViewController(false);
    driver->pump();

    service().clearRequests();
    auto other = NotiViewController::initWithClassDic(NoticeClass::named("12", ""));
    showPushed(other);
    ASSERT_TRUE(pumpUntil([&] { return !other->isloading(); }));
    // Opening the second list made requests of its own. They are dropped here so that the count
    // below belongs to the file alone.
    service().clearRequests();
    other->toDownLoadAttachWith("880003", "班级公约", "txt");
    driver->pump();
    EXPECT_EQ(service().requestCount(), 0u);
    // The overlay must not even begin a download when the copy is there.
    EXPECT_FALSE(other->downloadOverlay()->attDownloading());
}

TEST_F(NoticeListTest, TheNotFoundTextAloneGivesTheAlertButALongerBodyIsStored) {
    signIn("student");
    open();
    ASSERT_TRUE(settled());
    service().setReply("GET", "/resource/990001/download", Reply::text("没有找到资源"));
    // The same text with two more characters. The whole body has to match, since a file that
    // merely begins with these words is a real file.
    service().setReply("GET", "/resource/990002/download", Reply::text("没有找到资源了吗"));
    list->toDownLoadAttachWith("990001", "a", "txt");
    ASSERT_TRUE(pumpUntil([&] { return driver->alert() != nullptr; }));
    EXPECT_EQ(driver->alert()->title(), "没有找到资源");
    // The service's not-found text must not be kept as the file, or the next opening would show it
    // from the copy.
    EXPECT_FALSE(fileExists(AttachmentDownloadOverlay::attachmentPath("990001", "txt")));
    driver->pressAlertButton(0);
    list->toDownLoadAttachWith("990002", "b", "txt");
    ASSERT_TRUE(pumpUntil([&] { return fileExists(AttachmentDownloadOverlay::attachmentPath("990002", "txt")); }));
}

TEST_F(NoticeListTest, CancellingLeavesNoFileAndAnIdThatCouldNameAnotherFileIsNeverFetched) {
    signIn("student");
    open();
    ASSERT_TRUE(settled());
    // The delayed reply keeps the download under way, so there is something to cancel.
    service().setReply("GET", "/resource/990003/download", testing_support::delayedReply("text/plain", "x"));
    list->toDownLoadAttachWith("990003", "c", "txt");
    EXPECT_TRUE(list->downloadOverlay()->attDownloading());
    list->downloadOverlay()->toCancelDownLoad();
    EXPECT_FALSE(list->downloadOverlay()->attDownloading());
    EXPECT_FALSE(fileExists(AttachmentDownloadOverlay::attachmentPath("990003", "txt")));

    service().clearRequests();
    // Id and type both become part of the stored file's path, and "../" in either could lead out
    // of its folder. Each is tried with the other one in order, so both have to be checked before
    // anything is sent.
    list->toDownLoadAttachWith("../../x", "d", "txt");
    list->toDownLoadAttachWith("990004", "e", "../txt");
    driver->pump();
    // The cancelled download may still reach the service after the count was cleared;
    // nothing else may.
    for (const auto& request : service().requests())
        EXPECT_EQ(request.path, "/resource/990003/download");
    ASSERT_TRUE(driver->alert());
    EXPECT_EQ(driver->alert()->title(), "下载失败");
}

TEST_F(NoticeListTest, RowsWithoutAnIdNeitherReplaceNorJoinTheListedNotices) {
    signIn("student");
    servePages(15);
    open();
    ASSERT_TRUE(settled());
    // Kept to compare by id later, because a count of 15 alone would not show that the rows are
    // still the same ones.
    const std::vector<std::string> shown = list->myArray().ids();
    ASSERT_EQ(shown.size(), 15u);
    // One row without an id ahead of 900 and 901: the page counts as good and leaves two rows.
    Json mixed = Json::array({{{"id", nullptr}, {"title", "<null>"}}});
    for (const auto& row : noticeRows(2, 900)) mixed.push_back(row);
    struct Case {
        const char* what;
        Json reply;
        std::size_t rows;  // the rows listed afterwards
        bool failed;       // the load counts as failed (the rows stay)
    };
    // The order matters: the three failing cases need the original 15 rows still listed, and the
    // last one replaces them.
    const Case cases[] = {
        {"id null", Json::array({{{"id", nullptr}, {"title", "通知"}, {"uid", 1001}}}), 15, true},
        {"id <null>", Json::array({{{"id", "<null>"}, {"title", "<null>"}, {"dateline", nullptr}}}), 15, true},
        {"id (null) and missing", Json::array({{{"id", "(null)"}}, {{"title", "无编号"}}}), 15, true},
        // A page with usable rows replaces the first page, without the row that has no id.
        {"one usable row among none", mixed, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::AlertView::clearVisible();
        service().setReply("GET", "/services/norvo/user/2001/class/11/notice/1", Reply::json(c.reply));
        list->againGetListData();
        ASSERT_TRUE(settled());
        ASSERT_EQ(list->myArray().size(), c.rows);
        // A page that has rows but none with an id counts as failed, not as empty. An empty page
        // would mean there are no notices, and the alert for that must not appear.
        EXPECT_EQ(list->failed(), c.failed);
        if (c.failed) {
            EXPECT_EQ(list->myArray().ids(), shown);
        }
        for (const auto& id : list->myArray().ids()) EXPECT_FALSE(id.empty());
        EXPECT_FALSE(driver->alert());
        EXPECT_FALSE(driver->byTextContaining("<null>"));
    }
}

// A receiver row without an id (null, "<null>", none) is nobody: the read status neither
// lists nor ticks it, and a reminder could not name it.
TEST_F(NoticeListTest, ReceiverRowsWithoutAnIdAreLeftOutOfTheReadStatus) {
    // Each half of the reply mixes rows without an id with one good row. In the unread half the
    // good id is a number, so it must come out as the text "2004".
    service().setReply("GET", "/services/norvo/class/notice/500/read/user/list",
                       Reply::json({{"read", Json::array({{{"uid", nullptr}, {"name", nullptr}, {"dateline", 1767600000}},
                                                          {{"uid", "2001"}, {"name", "李明"}, {"dateline", 1767600000}}})},
                                    {"unread", Json::array({{{"uid", "<null>"}, {"smsType", "mobile"}},
                                                            {{"name", "无名"}, {"smsType", nullptr}},
                                                            {{"uid", 2004}, {"name", "陈小雨"}, {"smsType", nullptr}}})}}));
    signIn("teacher");
    // Collects the answers in a vector, so that being told twice would show as well as not being
    // told.
    std::vector<NoticeReads::ReceiversRead> statuses;
    // Sent says only that the request went out. The result comes later through the callback.
    ASSERT_EQ(NoticeReads::loadReceivers(
                  "500", [&statuses](const NoticeReads::ReceiversRead& read) { statuses.push_back(read); }),
              NoticeReads::PageSent::Sent);
    ASSERT_TRUE(waitForQuiet());
    ASSERT_EQ(statuses.size(), 1u);
    ASSERT_NE(statuses[0].receivers, nullptr);
    ASSERT_EQ(statuses[0].receivers->read.size(), 1u);
    EXPECT_EQ(statuses[0].receivers->read[0].person.uid, "2001");
    ASSERT_EQ(statuses[0].receivers->unread.size(), 1u);
    EXPECT_EQ(statuses[0].receivers->unread[0].person.uid, "2004");
}

// The store's reads answer the user who asked and nobody else: a page of notices or a read
// status answered, or failed, after another user signed in is told to nobody and the list
// keeps its rows; the same answers while that user is still signed in are told.
TEST_F(NoticeListTest, AReadAnsweredAfterAnotherSignInIsToldToNobody) {
    // Each page 1 brings other notices, so that a page taken shows.
    auto asked = std::make_shared<int>(0);
    // The first answer starts at id 100, the next at 200, and so on. The counter is shared with
    // the route, which holds its own reference to it.
    service().route("GET", "services/norvo/user/%@/class/%@/notice/%@", [asked](const RecordedRequest&) {
        return Reply::json(noticeRows(15, 100 * ++*asked));
    });
    service().setReply("GET", "/services/norvo/class/notice/500/read/user/list",
                       Reply::json({{"read", Json::array({{{"uid", "2001"}, {"name", "李明"}}})}, {"unread", Json::array()}}));
    auto& store = NoticeStore::shared();
    signIn("teacher");
    // Works on the store's list without a screen, so what is checked is the rule of the reads and
    // not of a view controller.
    auto notices = store.makeNoticeList();
    std::vector<std::optional<std::size_t>> pages;
    // Keeps three outcomes apart: no entry means nobody was told, an empty entry means told of a
    // failure, and a number is how many rows were received.
    auto tellPage = [&pages](const PageResult& page) {
        pages.push_back(page.taken ? std::optional<std::size_t>(page.received) : std::nullopt);
    };
    ASSERT_EQ(NoticeReads::loadNotices(notices, "11", 1, tellPage), NoticeReads::PageSent::Sent);
    ASSERT_TRUE(pumpUntil([&] { return pages.size() == 1; }));
    ASSERT_EQ(notices->size(), 15u);

    struct Case {
        const char* what;
        bool fails;
        bool otherUser;
    };
    const Case cases[] = {
        {"answered, same user", false, false},
        {"failed, same user", true, false},
        {"answered after another sign-in", false, true},
        {"failed after another sign-in", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Signs the teacher in again for each case, because a case with another user leaves the
        // student signed in.
        signIn("teacher");
        if (c.fails) {
            const sample_service::Fault failure(sample_service::Fault::Outcome::ServerError, 0, 1);
            service().setFault("GET", "services/norvo/user/%@/class/%@/notice/%@", failure);
            service().setFault("GET", "services/norvo/class/notice/%@/read/user/list", failure);
        }
        // tellPage writes to this same vector in each case, so the answers of the case before are
        // cleared first.
        pages.clear();
        const std::vector<std::string> before = notices->ids();
        std::vector<NoticeReads::ReceiversRead> statuses;
        ASSERT_EQ(NoticeReads::loadNotices(notices, "11", 1, tellPage), NoticeReads::PageSent::Sent);
        ASSERT_EQ(NoticeReads::loadReceivers("500", [&statuses](const NoticeReads::ReceiversRead& read) { statuses.push_back(read); }),
                  NoticeReads::PageSent::Sent);
        // Before either answer is handled.
        if (c.otherUser) signIn("student");
        ASSERT_TRUE(waitForQuiet());
        if (c.otherUser) {
            EXPECT_TRUE(pages.empty());
            EXPECT_TRUE(statuses.empty());
            // The route did bring other ids, so unchanged ids show that the late page was kept out
            // of the list as well as not being told.
            EXPECT_EQ(notices->ids(), before);
            continue;
        }
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0].replied, !c.fails);
        if (c.fails) {
            EXPECT_FALSE(pages[0]);
            // A failure is told to the user who asked, but it leaves the listed notices alone.
            EXPECT_EQ(notices->ids(), before);
            EXPECT_EQ(statuses[0].receivers, nullptr);
        } else {
            EXPECT_EQ(pages[0], std::optional<std::size_t>(15));
            ASSERT_EQ(notices->size(), 15u);
            // The size is 15 before and after, so only a different first id shows that the new
            // page replaced the old one.
            EXPECT_NE(notices->idAt(0), before.at(0));
            ASSERT_NE(statuses[0].receivers, nullptr);
            ASSERT_EQ(statuses[0].receivers->read.size(), 1u);
            EXPECT_EQ(statuses[0].receivers->read[0].person.uid, "2001");
        }
    }
}

}  // namespace
