// The fault table's rows of the posts: praise, delete, votes, comments and forwarding, taken
// by touch on the class circle and the post's detail screen; and praise and comments on the
// items of the other modules, from the mentions list and the item's detail screen.

#include "app/faults/FaultTable.h"

#include "details/MVTDetailsViewController.h"
#include "details/MVTForwardViewController.h"
#include "details/ReferMeCell.h"
#include "details/ReferMeViewController.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"

#include "core/MVTtirraDataBase.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

std::shared_ptr<MVTHomeViewController> home(FaultTable& road) {
    auto tabs = road.tabBar();
    auto stack = tabs ? std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers().front()) : nullptr;
    return stack ? std::dynamic_pointer_cast<MVTHomeViewController>(stack->viewControllers().front()) : nullptr;
}

const Json* listed(FaultTable& road, const std::string& postId) {
    auto screen = home(road);
    if (!screen) return nullptr;
    const int row = screen->postIndexWithId(postId);
    return row < 0 ? nullptr : &screen->dataArray().at(std::size_t(row)).raw;
}

const Json* cached(const std::string& userId, const std::string& postId, Json& rows) {
    rows = Json::array();
    for (int offset = 0; offset < 90; offset += 15) {
        const Json page = MVTtirraDataBase::selectDynamicData(userId, offset);
        if (!page.is_array() || page.empty()) break;
        for (const auto& row : page) rows.push_back(row);
    }
    for (const auto& row : rows)
        if (textOf(row, "id") == postId) return &row;
    return nullptr;
}

// The class circle on its tab, its rows listed.
void onTheClassCircle(FaultTable& road) {
    road.go("tap 动态\n");
    ASSERT_TRUE(road.pumpUntil([&road] { return home(road) && !home(road)->dataArray().empty(); }));
    road.driver->settle();
}

// An older post is listed once a finger has taken the class circle down to the pages below.
void pageDownTo(FaultTable& road, const std::string& postId) {
    auto screen = home(road);
    for (int stroke = 0; screen && stroke < 5 && screen->postIndexWithId(postId) < 0; ++stroke) {
        const std::size_t before = screen->dataArray().size();
        testing_support::scrollToEndAndBack(*road.driver, screen->myTable());
        road.pumpUntil([&] { return screen->dataArray().size() > before; });
        road.driver->settle();
    }
}

// The post's praise as the service, the cache, the listed row, its cell and the post's
// detail screen opened again show it: all the same.
void praiseAgrees(FaultTable& road, const std::string& postId) {
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    const Json state = road.serviceGet("user/" + me + "/feed/" + postId + "/stateCount");
    const std::string love = std::to_string(integerValue(valueFor(state, "love")));
    const std::string count = std::to_string(integerValue(valueFor(state, "likeCount")));
    onTheClassCircle(road);
    Json rows;
    const Json* stored = cached(me, postId, rows);
    ASSERT_TRUE(stored) << "the post is not cached";
    EXPECT_EQ(textOf(*stored, "love"), love) << "cache";
    EXPECT_EQ(textOf(*stored, "likeCount"), count) << "cache";
    const Json* row = listed(road, postId);
    ASSERT_TRUE(row) << "the post is not listed";
    EXPECT_EQ(textOf(*row, "love"), love) << "row";
    EXPECT_EQ(textOf(*row, "likeCount"), count) << "row";
    auto screen = home(road);
    const int at = screen->postIndexWithId(postId);
    screen->myTable()->scrollToRowAtIndexPath({MVTHomeViewController::kPostSection, at}, TableViewScrollPosition::Top, false);
    road.driver->settle();
    auto cell = screen->cellAtRow(at);
    ASSERT_TRUE(cell);
    auto label = std::dynamic_pointer_cast<Label>(cell->praiseButton()->viewWithTag(MVTPersonCell::kPraiseCountTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), count) << "the row's count";
}

// The detail screen in front, presented by the class circle.
std::shared_ptr<MVTDetailsViewController> shownDetails(FaultTable& road) {
    auto screen = home(road);
    auto stack = screen ? std::dynamic_pointer_cast<NavigationController>(screen->presentedViewController()) : nullptr;
    return stack && !stack->viewControllers().empty()
               ? std::dynamic_pointer_cast<MVTDetailsViewController>(stack->viewControllers().front())
               : nullptr;
}

// Opens the post's detail screen by a touch on its row beside its time, at the top right.
void openPost(FaultTable& road, const std::string& postId) {
    onTheClassCircle(road);
    auto screen = home(road);
    pageDownTo(road, postId);
    const int at = screen->postIndexWithId(postId);
    ASSERT_GE(at, 0) << "post " << postId << " is not listed; the list holds " << [&] {
        std::string ids;
        for (const auto& row : screen->dataArray()) ids += textOf(row.raw, "id") + " ";
        return ids;
    }();
    screen->myTable()->scrollToRowAtIndexPath({MVTHomeViewController::kPostSection, at}, TableViewScrollPosition::Top,
                                              false);
    road.driver->settle();
    auto cell = screen->cellAtRow(at);
    ASSERT_TRUE(cell);
    const Point centre = road.driver->centerOf(*cell);
    const Rect frame = cell->frame();
    ASSERT_TRUE(road.driver->tapPoint({centre.x + frame.width() / 2 - 30, centre.y - frame.height() / 2 + 25}));
    ASSERT_TRUE(road.pumpUntil([&road, postId] {
        auto details = shownDetails(road);
        return details && textOf(details->myDict(), "id") == postId;
    }));
    // Its header (the count, the comment button) is made once its first page of comments came.
    ASSERT_TRUE(road.pumpUntil([&road] {
        auto details = shownDetails(road);
        return details && details->adjustlb();
    }));
    road.driver->settle();
}

// Back from the detail screen by its own back button, to the class circle.
void leaveDetails(FaultTable& road) {
    ASSERT_TRUE(road.driver->goBack());
    road.driver->settle();
    ASSERT_TRUE(road.waitFor([&road] { return !shownDetails(road); }));
}

// The comment bar of the detail screen: the text typed and sent.
void commentOnDetails(FaultTable& road, const std::string& text) {
    ASSERT_TRUE(road.driver->tap(road.driver->byAccessibilityValue("评论")));
    road.driver->settle();
    ASSERT_TRUE(road.driver->type(text));
    ASSERT_TRUE(road.driver->tapText("发送"));
}

// The post's comments as the service, the cache, the listed row and the detail screen
// opened again hold them: the same count, the same newest comments.
void commentsAgree(FaultTable& road, const std::string& postId) {
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    const Json state = road.serviceGet("user/" + me + "/feed/" + postId + "/stateCount");
    const Json comments = road.serviceGet("feed/" + postId + "/comments/1", {{"limit", "50"}});
    const std::string count = std::to_string(integerValue(valueFor(state, "commentCount")));
    onTheClassCircle(road);
    Json rows;
    const Json* stored = cached(me, postId, rows);
    ASSERT_TRUE(stored) << "the post is not cached";
    EXPECT_EQ(textOf(*stored, "commentCount"), count) << "cache";
    const Json* row = listed(road, postId);
    ASSERT_TRUE(row) << "the post is not listed";
    EXPECT_EQ(textOf(*row, "commentCount"), count) << "row";
    const Json newest = valueFor(*stored, "comments");
    const Json shown = valueFor(*row, "comments");
    if (comments.is_array() && !comments.empty()) {
        ASSERT_TRUE(newest.is_array() && !newest.empty()) << "cache";
        EXPECT_EQ(textOf(newest[0], "id"), textOf(comments[0], "id")) << "cache";
        ASSERT_TRUE(shown.is_array() && !shown.empty()) << "row";
        EXPECT_EQ(textOf(shown[0], "id"), textOf(comments[0], "id")) << "row";
    }
    openPost(road, postId);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "the post did not open";
    auto details = shownDetails(road);
    ASSERT_TRUE(details);
    // The head of the screen, with its count, is made once the post's first reply is in.
    ASSERT_TRUE(road.pumpUntil([&] { return details->adjustlb() != nullptr; }))
        << "the detail screen shows no comment count";
    EXPECT_EQ(details->adjustlb()->text(), count) << "the detail screen";
    ASSERT_TRUE(road.pumpUntil([&] { return details->dataArray().size() == std::min<std::size_t>(comments.size(), 15); }));
    for (std::size_t i = 0; i < details->dataArray().size() && i < comments.size(); ++i)
        EXPECT_EQ(textOf(details->dataArray().at(i).raw, "id"), textOf(comments[i], "id"));
    leaveDetails(road);
}

// The post is gone everywhere when the service has deleted it, and kept everywhere when not.
void deletionAgrees(FaultTable& road, const std::string& postId) {
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    const bool kept = textOf(road.serviceGet("user/" + me + "/feed/" + postId + "/stateCount"), "success") == "1";
    onTheClassCircle(road);
    Json rows;
    EXPECT_EQ(cached(me, postId, rows) != nullptr, kept) << "cache";
    EXPECT_EQ(listed(road, postId) != nullptr, kept) << "the class circle";
}

// ---- Items of the other modules

std::shared_ptr<ReferMeViewController> mentions(FaultTable& road) { return road.presentedRoot<ReferMeViewController>(); }

// The mentions list: no control of the app opens it, so it is shown over the tabs as the
// road tests show it; its first page in.
void openMentions(FaultTable& road) {
    auto list = std::make_shared<ReferMeViewController>();
    road.tabBar()->presentViewController(myNavigationController::withRoot(list), false);
    ASSERT_TRUE(road.waitFor([&] { return !list->dataArray().empty(); })) << road.messages.str();
    road.driver->settle();
}

const Json* mentioned(FaultTable& road, const std::string& itemId) {
    auto list = mentions(road);
    if (!list) return nullptr;
    for (const auto& row : list->dataArray())
        if (textOf(row.raw, "id") == itemId) return &row.raw;
    return nullptr;
}

int mentionRow(FaultTable& road, const std::string& itemId) {
    auto list = mentions(road);
    for (std::size_t i = 0; list && i < list->dataArray().size(); ++i)
        if (textOf(list->dataArray().at(i).raw, "id") == itemId) return int(i);
    return -1;
}

std::shared_ptr<MVTDetailsViewController> itemDetails(FaultTable& road) {
    return road.onPresentedTop<MVTDetailsViewController>();
}

// The item's detail screen, opened by a tap on its row of the mentions list.
void openItem(FaultTable& road, const std::string& itemId) {
    auto list = mentions(road);
    ASSERT_TRUE(list);
    const int row = mentionRow(road, itemId);
    ASSERT_GE(row, 0) << "item " << itemId << " is not mentioned";
    auto table = list->mytableview();
    // The row brought to the top, as a finger drags the list; the finger waits while the
    // next page the drag showed the end of the list for comes in, then taps the row.
    table->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), TableViewScrollPosition::Top, false);
    road.driver->settle();
    ASSERT_TRUE(road.waitFor([&] { return !list->isloading() && !list->isReloading(); }));
    ASSERT_TRUE(road.driver->tap(table->cellForRowAtIndexPath(IndexPath::forRow(row, 0))))
        << road.shownTexts() << " alerts: " << road.alertTexts();
    ASSERT_TRUE(road.waitFor([&road, itemId] {
        auto details = itemDetails(road);
        return details && details->modelID() == itemId && details->adjustlb();
    })) << road.messages.str() << " front: " << (road.frontScreen() ? typeid(*road.frontScreen()).name() : "none")
        << " details: " << (itemDetails(road) ? itemDetails(road)->modelID() + (itemDetails(road)->adjustlb() ? " head" : " no head") : "none")
        << " shows: " << road.shownTexts();
    road.driver->settle();
}

// The item as the service holds it for the signed-in user.
Json itemOnService(FaultTable& road, const std::string& module, const std::string& itemId) {
    return road.serviceGet("user/" + FaultTable::me() + "/" + module + "/" + itemId + "/message");
}

// A row praising an item of another module from its row of the mentions list.
void itemPraiseRow(faults::Row& row, const std::string& module, const std::string& itemId) {
    row.open = openMentions;
    row.act = [itemId](FaultTable& road) {
        auto list = mentions(road);
        ASSERT_TRUE(list);
        auto praise = [&road, itemId]() -> std::shared_ptr<View> {
            return road.driver->find([&](const View& v) {
                auto* button = dynamic_cast<const Button*>(&v);
                if (!button || button->accessibilityHint() != itemId) return false;
                for (const auto& sub : button->subviews())
                    if (sub->tag() == ReferMeCell::kPraiseCountTag) return true;
                return false;
            });
        };
        ASSERT_TRUE(road.tapOnceReachable(*list->mytableview(), praise));
    };
    auto listAgrees = [itemId](FaultTable& road, const Json& item, const std::string& where) {
        const Json* shown = mentioned(road, itemId);
        ASSERT_TRUE(shown) << where;
        EXPECT_EQ(textOf(*shown, "likeCount"), textOf(item, "likeCount")) << where;
        EXPECT_EQ(textOf(*shown, "love"), textOf(item, "love")) << where;
    };
    row.checkOpen = [module, itemId, listAgrees](FaultTable& road) {
        if (!mentions(road)) return;
        listAgrees(road, itemOnService(road, module, itemId), "the mentions list left open");
    };
    row.check = [module, itemId, listAgrees](FaultTable& road) {
        road.answerAlerts();
        const Json item = itemOnService(road, module, itemId);
        EXPECT_EQ(textOf(item, "love"), "1") << "the service took the praise";
        openMentions(road);
        listAgrees(road, item, "the mentions list opened again");
        openItem(road, itemId);
        auto details = itemDetails(road);
        ASSERT_TRUE(details);
        EXPECT_EQ(textOf(details->myDict(), "likeCount"), textOf(item, "likeCount")) << "the item opened again";
        EXPECT_EQ(textOf(details->myDict(), "love"), "1") << "the item opened again";
        road.backToTheTabs();
    };
}

// A row commenting on an item of another module on its detail screen, opened from the
// mentions list.
void itemCommentRow(faults::Row& row, const std::string& module, const std::string& itemId, const std::string& text) {
    row.open = [itemId](FaultTable& road) {
        openMentions(road);
        openItem(road, itemId);
    };
    row.act = [text](FaultTable& road) { commentOnDetails(road, text); };
    // Back from the item to the mentions list, which stays open.
    row.leave = [](FaultTable& road) {
        ASSERT_TRUE(road.driver->goBack());
        road.driver->settle();
        ASSERT_TRUE(road.waitFor([&road] { return !itemDetails(road); }));
    };
    // The comments on the service that are this text of the signed-in user.
    auto sentOnService = [module, itemId, text](FaultTable& road) {
        int sent = 0;
        for (const auto& comment : road.serviceGet(module + "/" + itemId + "/comments/1", {{"limit", "50"}}))
            sent += textOf(comment, "content") == text && textOf(comment, "uid") == FaultTable::me();
        return sent;
    };
    auto detailsAgree = [text](const std::shared_ptr<MVTDetailsViewController>& details, const Json& item,
                               const std::string& where) {
        ASSERT_FALSE(details->dataArray().empty()) << where;
        EXPECT_EQ(textOf(details->dataArray().at(0).raw, "content"), text) << where;
        ASSERT_TRUE(details->adjustlb()) << where;
        EXPECT_EQ(details->adjustlb()->text(), textOf(item, "commentCount")) << where;
    };
    row.checkOpen = [module, itemId, detailsAgree](FaultTable& road) {
        road.answerAlerts();
        const Json item = itemOnService(road, module, itemId);
        if (auto details = itemDetails(road)) detailsAgree(details, item, "the item left open");
        if (const Json* shown = mentioned(road, itemId)) {
            EXPECT_EQ(textOf(*shown, "commentCount"), textOf(item, "commentCount")) << "the mentions list left open";
        }
    };
    row.check = [module, itemId, sentOnService, detailsAgree](FaultTable& road) {
        road.answerAlerts();
        EXPECT_EQ(sentOnService(road), 1) << "the service holds the comment once";
        const Json item = itemOnService(road, module, itemId);
        openMentions(road);
        const Json* shown = mentioned(road, itemId);
        ASSERT_TRUE(shown);
        EXPECT_EQ(textOf(*shown, "commentCount"), textOf(item, "commentCount")) << "the mentions list opened again";
        openItem(road, itemId);
        auto details = itemDetails(road);
        ASSERT_TRUE(details);
        ASSERT_TRUE(road.waitFor([&] { return !details->dataArray().empty(); }));
        detailsAgree(details, item, "the item opened again");
        road.backToTheTabs();
    };
}

// The praise of a post in the class circle, by its row's praise button.
void praiseRow(faults::Row& row, const std::string& userId, const std::string& postId) {
    row.values = {userId, postId};
    row.open = [](FaultTable& road) { onTheClassCircle(road); };
    row.act = [postId](FaultTable& road) {
        auto screen = home(road);
        ASSERT_TRUE(screen);
        const int at = screen->postIndexWithId(postId);
        ASSERT_GE(at, 0);
        ASSERT_TRUE(road.driver->tap(screen->cellAtRow(at)->praiseButton()));
    };
    row.leave = [](FaultTable& road) { road.go("tap 消息\n"); };
    row.check = [postId](FaultTable& road) { praiseAgrees(road, postId); };
}

// A comment typed on the post's detail screen.
void commentRow(faults::Row& row, const std::string& userId, const std::string& postId, const std::string& text) {
    row.values = {userId, postId};
    row.open = [postId](FaultTable& road) { openPost(road, postId); };
    row.act = [text](FaultTable& road) { commentOnDetails(road, text); };
    row.leave = leaveDetails;
    row.check = [postId](FaultTable& road) { commentsAgree(road, postId); };
}


// The own post deleted by 删除 on its detail screen.
void deletePostRow(faults::Row& row, const std::string& userId, const std::string& postId) {
    row.values = {userId, postId};
    row.open = [postId](FaultTable& road) { openPost(road, postId); };
    row.act = [](FaultTable& road) {
        ASSERT_TRUE(road.driver->tapText("删除"));
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(0));  // "确定"
    };
    row.leave = [](FaultTable& road) {
        // The screen may be gone with its post already.
        if (shownDetails(road)) leaveDetails(road);
    };
    row.check = [postId](FaultTable& road) {
        // Whatever the app told meanwhile (the alert of the outcome) is answered first.
        road.answerAlerts();
        deletionAgrees(road, postId);
    };
}

// The second choice of the vote in post 9, on its detail screen.
void voteRow(faults::Row& row, const std::string& userId) {
    row.values = {userId, "501"};
    row.open = [](FaultTable& road) { openPost(road, "9"); };
    row.act = [](FaultTable& road) {
        auto front = [&road](const std::function<bool(const Button&)>& test) -> std::shared_ptr<View> {
            auto all = road.driver->findAll([&](const View& v) {
                auto* button = dynamic_cast<const Button*>(&v);
                return button && test(*button);
            });
            return all.empty() ? nullptr : all.back();
        };
        ASSERT_TRUE(road.driver->tap(front([](const Button& b) { return b.accessibilityHint() == "5012" && b.accessibilityLabel().empty(); })));
        ASSERT_TRUE(road.driver->tap(front([](const Button& b) { return b.titleForState(ControlStateNormal) == "投票"; })));
    };
    row.leave = leaveDetails;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const std::string me = MVTAccount::sharedInstance().userId().value_or("");
        const Json vote = road.serviceGet("user/" + me + "/refresh/501/vote")["vote"];
        onTheClassCircle(road);
        Json rows;
        const Json* stored = cached(me, "9", rows);
        ASSERT_TRUE(stored);
        EXPECT_EQ((*stored)["vote"], vote) << "cache";
        pageDownTo(road, "9");
        const Json* shown = listed(road, "9");
        ASSERT_TRUE(shown);
        EXPECT_EQ((*shown)["vote"], vote) << "row";
    };
}

// Post 42 forwarded with a text from its detail screen.
void forwardRow(faults::Row& row, const std::string& userId, const std::string& text) {
    row.values = {userId, "42"};
    row.open = [](FaultTable& road) { openPost(road, "42"); };
    row.act = [text](FaultTable& road) {
        auto details = shownDetails(road);
        ASSERT_TRUE(details);
        ASSERT_TRUE(road.driver->tap(road.driver->byAccessibilityValue("转发")));
        road.driver->settle();
        auto stack = std::dynamic_pointer_cast<NavigationController>(details->presentedViewController());
        ASSERT_TRUE(stack);
        auto forward = std::dynamic_pointer_cast<MVTForwardViewController>(stack->viewControllers().front());
        ASSERT_TRUE(forward);
        ASSERT_TRUE(road.driver->tap(forward->messageTextView()));
        ASSERT_TRUE(road.driver->type(text));
        ASSERT_TRUE(road.driver->tap(forward->sendBtn()));
    };
    row.leave = [](FaultTable& road) {
        // Gone from the forward screen (it asks before dropping the text) and the detail.
        auto details = shownDetails(road);
        if (details && details->presentedViewController()) {
            ASSERT_TRUE(road.driver->goBack());
            if (road.driver->alert()) road.driver->pressAlertButton(1);
            road.driver->settle();
        }
        if (shownDetails(road)) leaveDetails(road);
    };
    row.check = [text](FaultTable& road) {
        road.answerAlerts();
        const std::string me = MVTAccount::sharedInstance().userId().value_or("");
        int onService = 0;
        for (const auto& post : road.serviceGet("feed/" + me + "/list/1", {{"limit", "50"}}))
            onService += textOf(post, "content") == text;
        EXPECT_EQ(onService, 1);
    };
}

// An own comment on post 41, written first, then deleted from its menu.
void deleteCommentRow(faults::Row& row, const std::string& text) {
    row.open = [text](FaultTable& road) {
        openPost(road, "41");
        commentOnDetails(road, text);
        auto details = shownDetails(road);
        ASSERT_TRUE(road.pumpUntil([&] {
            return !details->dataArray().empty() && textOf(details->dataArray().at(0).raw, "content") == text;
        }));
        road.driver->settle();
    };
    row.act = [text](FaultTable& road) {
        ASSERT_TRUE(road.driver->tapText(text));
        road.driver->settle();
        ASSERT_TRUE(road.driver->tapText("删 除"));
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
    };
    row.leave = leaveDetails;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        commentsAgree(road, "41");
    };
}

// A text post from the composer of the class circle's "+".
void publishRow(faults::Row& row, const std::string& text) {
    row.open = [](FaultTable& road) { onTheClassCircle(road); };
    row.act = [text](FaultTable& road) {
        road.go("tap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype " + text + "\ntap 完成\ntap 发布\nwait 1\n");
    };
    // The composer has closed itself; the post is the queue's.
    row.leave = [](FaultTable& road) { road.go("tap 消息\n"); };
    row.check = [text](FaultTable& road) {
        road.answerAlerts();
        const std::string me = MVTAccount::sharedInstance().userId().value_or("");
        int onService = 0;
        for (const auto& post : road.serviceGet("feed/" + me + "/list/1", {{"limit", "50"}, {"filter", "user:me"}}))
            onService += textOf(post, "content") == text;
        EXPECT_EQ(onService, 1) << "published once";
        // Not waiting to go again, and not in the box of unsent posts.
        EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("post", me).empty());
        for (const auto& kept : MVTtirraDataBase::selectSaveDynamicData(me))
            EXPECT_NE(textOf(kept, "content"), text) << "offered again as unsent";
    };
}

}  // namespace

FAULT_ROW(PraiseFromTheClassCircle, routes::postPraise, "teacher") { praiseRow(row, "1001", "42"); }

FAULT_ROW(PraiseFromTheClassCircleAsAParent, routes::postPraise, "parent") { praiseRow(row, "3001", "42"); }

FAULT_ROW(CommentOnThePostsDetail, routes::postComment, "teacher") { commentRow(row, "1001", "40", "下课后来办公室"); }

FAULT_ROW(CommentOnThePostsDetailAsAParent, routes::postComment, "parent") {
    commentRow(row, "3001", "40", "谢谢老师，周末愉快");
}

FAULT_ROW(DeleteOwnPostOnItsDetail, routes::postDelete, "teacher") { deletePostRow(row, "1001", "38"); }
FAULT_ROW(DeleteOwnPostOnItsDetailAsAParent, routes::postDelete, "parent") { deletePostRow(row, "3001", "35"); }

FAULT_ROW(AnswerAVoteOnItsDetail, routes::voteAnswer, "teacher") { voteRow(row, "1001"); }
FAULT_ROW(AnswerAVoteOnItsDetailAsAParent, routes::voteAnswer, "parent") { voteRow(row, "3001"); }

FAULT_ROW(ForwardAPostFromItsDetail, routes::postForward, "teacher") { forwardRow(row, "1001", "转给大家看看"); }
FAULT_ROW(ForwardAPostFromItsDetailAsAParent, routes::postForward, "parent") { forwardRow(row, "3001", "家长们都看看"); }

FAULT_ROW(DeleteOwnCommentOnThePostsDetail, routes::commentDelete, "teacher") { deleteCommentRow(row, "写错了，删掉"); }
FAULT_ROW(DeleteOwnCommentOnThePostsDetailAsAParent, routes::commentDelete, "parent") {
    deleteCommentRow(row, "家长写错了，删掉");
}

FAULT_ROW(PublishAPostFromTheComposer, routes::publishPost, "teacher") { publishRow(row, "明天春游，八点集合"); }
FAULT_ROW(PublishAPostFromTheComposerAsAParent, routes::publishPost, "parent") { publishRow(row, "孩子今天表现很好"); }

FAULT_ROW(PraiseAClassNoticeFromTheMentions, routes::itemPraise, "teacher") { itemPraiseRow(row, "class_notice", "113"); }

FAULT_ROW(CommentOnAClassNoticeFromTheMentions, routes::itemComment, "teacher") {
    itemCommentRow(row, "class_notice", "113", "照片我也存了一份");
}
FAULT_ROW(PraiseAClassNoticeFromTheMentionsAsAStudent, routes::itemPraise, "student") {
    itemPraiseRow(row, "class_notice", "115");
}
FAULT_ROW(PraiseAClassNoticeFromTheMentionsAsAParent, routes::itemPraise, "parent") {
    itemPraiseRow(row, "class_notice", "117");
}

FAULT_ROW(CommentOnACourseDocumentFromTheMentionsAsAStudent, routes::itemComment, "student") {
    itemCommentRow(row, "course_doc", "118", "这份资料我下载了");
}
FAULT_ROW(CommentOnAClassNoticeFromTheMentionsAsAParent, routes::itemComment, "parent") {
    itemCommentRow(row, "class_notice", "113", "收到，谢谢老师");
}

FAULT_ROW(PraiseFromTheClassCircleAsAStudent, routes::postPraise, "student") { praiseRow(row, "2001", "42"); }
FAULT_ROW(CommentOnThePostsDetailAsAStudent, routes::postComment, "student") {
    commentRow(row, "2001", "40", "老师周末愉快");
}
FAULT_ROW(DeleteOwnPostOnItsDetailAsAStudent, routes::postDelete, "student") { deletePostRow(row, "2001", "39"); }
FAULT_ROW(AnswerAVoteOnItsDetailAsAStudent, routes::voteAnswer, "student") { voteRow(row, "2001"); }
FAULT_ROW(ForwardAPostFromItsDetailAsAStudent, routes::postForward, "student") { forwardRow(row, "2001", "同学们快来看"); }
FAULT_ROW(DeleteOwnCommentOnThePostsDetailAsAStudent, routes::commentDelete, "student") {
    deleteCommentRow(row, "我写错字了，删掉");
}
FAULT_ROW(PublishAPostFromTheComposerAsAStudent, routes::publishPost, "student") { publishRow(row, "今天学会了游泳"); }

FAULT_ROW(PraiseFromTheClassCircleAsTheAdministrator, routes::postPraise, "admin") { praiseRow(row, "1101", "23"); }
FAULT_ROW(PublishAPostFromTheComposerAsTheAdministrator, routes::publishPost, "admin") {
    publishRow(row, "全校运动会下周举行");
}
FAULT_ROW(CommentOnThePostsDetailAsTheAdministrator, routes::postComment, "admin") {
    commentRow(row, "1101", "23", "请各班主任提前通知学生");
}
