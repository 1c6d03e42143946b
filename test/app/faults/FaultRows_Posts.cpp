// The fault table's rows of the posts: praise, delete, votes, comments and forwarding, taken
// by touch on the class circle and the post's detail screen; and praise and comments on the
// items of the other modules, from the mentions list and the item's detail screen.

#include "app/faults/FaultTable.h"
#include "app/faults/PostRoads.h"

#include "app/PhotoOnScreen.h"

#include "composer/AddPicViewController.h"
#include "composer/MVTAddFeelingController.h"
#include "composer/MVTSaveDynamicViewController.h"
#include "composer/PostQueue.h"
#include "details/MVTDetailsViewController.h"
#include "details/MVTForwardViewController.h"
#include "details/ReferMeCell.h"
#include "details/PostStore.h"
#include "details/PostComments.h"
#include "details/ReferMeViewController.h"
#include "feed/MVTHomeViewController.h"
#include "feed/MVTPersonCell.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"
#include "support/ListScrolling.h"

#include "core/MVTtirraDataBase.h"

#include "platform/HttpClient.h"
#include "platform/HttpEngine.h"
#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <memory>

using namespace platform;

namespace post_roads {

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

// A comment or a forward is an action on its item by what it carries: the same words again on
// the same item, while the first's outcome is not known, are that action sent again (looked
// up first), not a look-alike of their own.
constexpr const char* kSameWordsSameAction = "the same words on the same item are the same action";

// The class circle on its tab, its rows listed.
void onTheClassCircle(FaultTable& road) {
    road.go("tap 动态\n");
    ASSERT_TRUE(road.pumpUntil([&road] { return home(road) && !home(road)->dataArray().empty(); }));
    // What the tab read as it showed is listed and cached before anything is compared.
    ASSERT_TRUE(road.settled());
}

// An older post is listed once a finger has taken the class circle down to the pages below.
void pageDownTo(FaultTable& road, const std::string& postId) {
    auto screen = home(road);
    for (int stroke = 0; screen && stroke < 5 && screen->postIndexWithId(postId) < 0; ++stroke) {
        const std::size_t before = screen->dataArray().size();
        testing_support::scrollToEnd(*road.driver, screen->myTable());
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

// A touch on the post's row beside its time, at the top right, paged down to it: its detail
// screen opens.
void tapPostRow(FaultTable& road, const std::string& postId) {
    onTheClassCircle(road);
    auto screen = home(road);
    pageDownTo(road, postId);
    // A page asked for at the list's end may still be coming: it moves the rows when it lands.
    ASSERT_TRUE(road.settled());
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
        return details && textOf(details->myDict().raw, "id") == postId;
    }));
}

// Opens the post's detail screen, its first page of comments in.
void openPost(FaultTable& road, const std::string& postId) {
    ASSERT_NO_FATAL_FAILURE(tapPostRow(road, postId));
    // Its header (the count, the comment button) is made once its first page of comments came.
    ASSERT_TRUE(road.pumpUntil([&road] {
        auto details = shownDetails(road);
        return details && details->adjustlb();
    }));
    road.driver->settle();
}

// The forward screen, opened by 转发 on the detail screen in front; null when it did not open.
std::shared_ptr<MVTForwardViewController> openForward(FaultTable& road) {
    auto details = shownDetails(road);
    if (!details || !road.driver->tap(road.driver->byAccessibilityValue("转发"))) return nullptr;
    road.driver->settle();
    auto stack = std::dynamic_pointer_cast<NavigationController>(details->presentedViewController());
    return stack && !stack->viewControllers().empty()
               ? std::dynamic_pointer_cast<MVTForwardViewController>(stack->viewControllers().front())
               : nullptr;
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

// The comment sent again as a person does after an outcome not yet known: the 发送 of the
// input when it still holds the text; otherwise 评论 and the text typed once more (the
// screen keeps the comment's id until the service is seen to hold it).
std::function<void(FaultTable&)> sendTheCommentAgain(std::function<std::shared_ptr<MVTDetailsViewController>(FaultTable&)> details,
                                                     const std::string& text) {
    return [details, text](FaultTable& road) {
        auto screen = details(road);
        ASSERT_TRUE(screen) << "the detail screen left with an outcome not yet known";
        auto input = screen->messageTextView();
        auto tools = screen->buttomToolView();
        const bool inputOpen = !tools || tools->isHidden();
        if (inputOpen && input && input->text() == text) {
            ASSERT_TRUE(road.driver->tapText("发送"));
            return;
        }
        commentOnDetails(road, text);
    };
}

// Other words for the comment, written by the person on the detail screen after an outcome
// not yet known: what the input still holds is taken away key by key, the words typed, 发送.
std::function<void(FaultTable&)> writeOtherComment(std::function<std::shared_ptr<MVTDetailsViewController>(FaultTable&)> details,
                                                   const std::string& other) {
    return [details, other](FaultTable& road) {
        auto screen = details(road);
        ASSERT_TRUE(screen) << "the detail screen left with an outcome not yet known";
        auto tools = screen->buttomToolView();
        if (tools && !tools->isHidden()) {
            ASSERT_TRUE(road.driver->tap(road.driver->byAccessibilityValue("评论")));
            road.driver->settle();
        }
        auto input = screen->messageTextView();
        ASSERT_TRUE(input);
        for (std::size_t left = input->text().size(); left > 0 && !input->text().empty(); --left) road.go("key backspace\n");
        ASSERT_EQ(input->text(), "");
        ASSERT_TRUE(road.driver->type(other));
        ASSERT_TRUE(road.driver->tapText("发送"));
    };
}

// The user's comments on the service of each text, once each, and the app agreeing with
// the service on the post's comments.
std::function<void(FaultTable&)> postCommentsHeldOnce(const std::string& postId, std::vector<std::string> texts) {
    return [postId, texts](FaultTable& road) {
        road.answerAlerts();
        const Json comments = road.serviceGet("feed/" + postId + "/comments/1", {{"limit", "50"}});
        for (const auto& text : texts) {
            int sent = 0;
            for (const auto& comment : comments)
                sent += textOf(comment, "content") == escapeTypedText(text) && textOf(comment, "uid") == FaultTable::me();
            EXPECT_EQ(sent, 1) << "the service holds \"" << text << "\" that many times";
        }
        post_roads::commentsAgree(road, postId);
    };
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


// The author's posts on the service that are the one written: its text as the service keeps
// it (escaped as typed text is sent) and its one picture or none.
int publishedOnService(FaultTable& road, const std::string& text, bool picture) {
    int found = 0;
    for (const auto& post : road.serviceGet("feed/" + FaultTable::me() + "/list/1", {{"limit", "50"}, {"filter", "user:me"}})) {
        int pictures = 0;
        for (const auto& attachment : valueFor(post, "attachments")) pictures += textOf(attachment, "type") == "image";
        found += textOf(post, "content") == escapeTypedText(text) && pictures == (picture ? 1 : 0);
    }
    return found;
}

// The box of unsent posts (草稿箱), presented from 我.
std::shared_ptr<MVTSaveDynamicViewController> unsentBox(FaultTable& road) {
    return road.onPresentedTop<MVTSaveDynamicViewController>();
}

// The posts of the author kept to go again: in the box of unsent posts, or held for this run
// where the disk could not take them.
int keptUnsent(const std::string& text, bool picture) {
    const std::string me = FaultTable::me();
    int kept = 0;
    auto isTheOne = [&](const Json& post) {
        const Json pictures = valueFor(post, "imagePath");
        return textOf(post, "content") == text && (pictures.is_array() && !pictures.empty()) == picture;
    };
    for (const auto& post : PostQueue::shared().unsavedPosts(me)) kept += isTheOne(post);
    for (const auto& post : MVTtirraDataBase::selectSaveDynamicData(me)) kept += isTheOne(post);
    return kept;
}
}  // namespace post_roads

namespace {

using namespace post_roads;

// The post is gone everywhere when the service has deleted it, and kept everywhere when not.
void deletionAgrees(FaultTable& road, const std::string& postId) {
    const std::string me = MVTAccount::sharedInstance().userId().value_or("");
    const bool kept = textOf(road.serviceGet("user/" + me + "/feed/" + postId + "/stateCount"), "success") == "1";
    onTheClassCircle(road);
    if (road.letGo() && !kept && home(road)->postIndexWithId(postId) >= 0) {
        // Let go while nothing could tell, the delete went unknown to the app: the post stays
        // listed until the person opens it, and its detail finds it gone and says so.
        ASSERT_NO_FATAL_FAILURE(tapPostRow(road, postId));
        ASSERT_TRUE(road.pumpUntil([&road] {
            auto details = shownDetails(road);
            return road.driver->alert() || (details && details->adjustlb());
        }));
        EXPECT_TRUE(road.shows("该动态已被删除")) << road.shownTexts();
        road.answerAlerts();
        if (shownDetails(road)) leaveDetails(road);
        onTheClassCircle(road);
    }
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

// A copy: the store may replace the record while the service is asked for its own.
std::optional<Json> mentioned(FaultTable& road, const std::string& itemId) {
    auto list = mentions(road);
    if (!list) return std::nullopt;
    for (const auto& row : list->dataArray())
        if (textOf(row.raw, "id") == itemId) return row.raw;
    return std::nullopt;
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

// The item's row in the service's mentions list of the signed-in user (its counts as the
// list gives them, which the mentions list shows).
Json mentionOnService(FaultTable& road, const std::string& itemId) {
    for (int page = 1; page <= 5; ++page) {
        const Json rows = road.serviceGet("relative/" + FaultTable::me() + "/message/" + std::to_string(page));
        if (!rows.is_array() || rows.empty()) break;
        for (const auto& row : rows)
            if (textOf(row, "id") == itemId) return row;
    }
    ADD_FAILURE() << "the service mentions no item " << itemId;
    return Json::object();
}

// Whether a praise control shows its heart filled (its icon is the tagged image in it).
bool heartShown(const std::shared_ptr<View>& control) {
    static_assert(MVTPersonCell::kPraiseIconTag == ReferMeCell::kPraiseIconTag);
    auto heart = control ? std::dynamic_pointer_cast<ImageView>(control->viewWithTag(MVTPersonCell::kPraiseIconTag)) : nullptr;
    return heart && heart->image() && heart->image() == Image::imageNamed("liked.png");
}

// The item's praise control in the mentions list, where it is laid out.
std::shared_ptr<View> mentionPraise(FaultTable& road, const std::string& itemId) {
    return road.driver->find([&](const View& v) {
        auto* button = dynamic_cast<const Button*>(&v);
        if (!button || button->accessibilityHint() != itemId) return false;
        for (const auto& sub : button->subviews())
            if (sub->tag() == ReferMeCell::kPraiseCountTag) return true;
        return false;
    });
}

// A row praising an item of another module from its row of the mentions list.
void itemPraiseRow(faults::Row& row, const std::string& module, const std::string& itemId) {
    row.open = openMentions;
    row.act = [itemId](FaultTable& road) {
        auto list = mentions(road);
        ASSERT_TRUE(list);
        ASSERT_TRUE(road.tapOnceReachable(*list->mytableview(), [&road, itemId] { return mentionPraise(road, itemId); }));
    };
    // The mentions list takes a second touch while the first is on its way, its heart still
    // empty: the person asks for the praise again, and the service holds it once.
    row.toggleControl = [itemId](FaultTable& road) { return mentionPraise(road, itemId); };
    row.toggleShown = [itemId](FaultTable& road) { return heartShown(mentionPraise(road, itemId)); };
    row.toggleHeld = [module, itemId](FaultTable& road) {
        return textOf(itemOnService(road, module, itemId), "love") == "1";
    };
    auto listAgrees = [itemId](FaultTable& road, const std::string& where) {
        const std::optional<Json> shown = mentioned(road, itemId);
        ASSERT_TRUE(shown) << where;
        const Json listed = mentionOnService(road, itemId);
        EXPECT_EQ(textOf(*shown, "likeCount"), textOf(listed, "likeCount")) << where;
        EXPECT_EQ(textOf(*shown, "love"), textOf(listed, "love")) << where;
    };
    row.checkOpen = [itemId, listAgrees](FaultTable& road) {
        if (!mentions(road)) return;
        listAgrees(road, "the mentions list left open");
    };
    row.check = [module, itemId, listAgrees](FaultTable& road) {
        road.answerAlerts();
        const Json item = itemOnService(road, module, itemId);
        // Each time the service took the action it turned the praise over.
        const std::string love = road.acted() % 2 ? "1" : "0";
        EXPECT_EQ(textOf(item, "love"), love) << "the service holds the praise as it took it";
        openMentions(road);
        listAgrees(road, "the mentions list opened again");
        openItem(road, itemId);
        auto details = itemDetails(road);
        ASSERT_TRUE(details);
        EXPECT_EQ(textOf(details->myDict().raw, "likeCount"), textOf(item, "likeCount")) << "the item opened again";
        EXPECT_EQ(textOf(details->myDict().raw, "love"), love) << "the item opened again";
        road.backToTheTabs();
    };
}

// A row commenting on an item of another module on its detail screen, opened from the
// mentions list.
void itemCommentRow(faults::Row& row, const std::string& module, const std::string& itemId, const std::string& text) {
    row.noLookAlike = kSameWordsSameAction;
    row.open = [itemId](FaultTable& road) {
        openMentions(road);
        openItem(road, itemId);
    };
    row.act = [text](FaultTable& road) { commentOnDetails(road, text); };
    row.resend = sendTheCommentAgain(itemDetails, text);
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
    // The item's newest comment is the one written when the service took it; otherwise no
    // comment of the screen is that text of the user.
    auto detailsAgree = [text](const std::shared_ptr<MVTDetailsViewController>& details, const Json& item, bool taken,
                               const std::string& where) {
        if (taken) {
            ASSERT_FALSE(details->dataArray().empty()) << where;
            EXPECT_EQ(textOf(details->dataArray().at(0).raw, "content"), text) << where;
        } else {
            for (const auto& comment : details->dataArray())
                EXPECT_FALSE(textOf(comment.raw, "content") == text && textOf(comment.raw, "uid") == FaultTable::me())
                    << where << ": a comment the service does not hold";
        }
        ASSERT_TRUE(details->adjustlb()) << where;
        EXPECT_EQ(details->adjustlb()->text(), textOf(item, "commentCount")) << where;
    };
    row.checkOpen = [module, itemId, detailsAgree](FaultTable& road) {
        road.answerAlerts();
        const Json item = itemOnService(road, module, itemId);
        if (auto details = itemDetails(road)) detailsAgree(details, item, road.acted() > 0, "the item left open");
        if (const std::optional<Json> shown = mentioned(road, itemId)) {
            EXPECT_EQ(textOf(*shown, "commentCount"), textOf(mentionOnService(road, itemId), "commentCount"))
                << "the mentions list left open";
        }
    };
    row.check = [module, itemId, sentOnService, detailsAgree](FaultTable& road) {
        road.answerAlerts();
        EXPECT_EQ(sentOnService(road), road.acted()) << "the service holds the comment as often as it took it";
        const Json item = itemOnService(road, module, itemId);
        openMentions(road);
        const std::optional<Json> shown = mentioned(road, itemId);
        ASSERT_TRUE(shown);
        EXPECT_EQ(textOf(*shown, "commentCount"), textOf(mentionOnService(road, itemId), "commentCount"))
            << "the mentions list opened again";
        openItem(road, itemId);
        auto details = itemDetails(road);
        ASSERT_TRUE(details);
        // (Its header, with the count, came with its first page of comments.)
        if (road.acted()) {
            ASSERT_TRUE(road.waitFor([&] { return !details->dataArray().empty(); }));
        }
        detailsAgree(details, item, road.acted() > 0, "the item opened again");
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
    // While the tap is on its way the class circle lies under its progress cover: a second
    // touch lands on the cover, and the heart then shows the first tap's praise.
    row.toggleControl = [postId](FaultTable& road) -> std::shared_ptr<View> {
        auto screen = home(road);
        const int at = screen ? screen->postIndexWithId(postId) : -1;
        auto cell = at < 0 ? nullptr : screen->cellAtRow(at);
        return cell ? cell->praiseButton() : nullptr;
    };
    row.toggleShown = [control = row.toggleControl](FaultTable& road) { return heartShown(control(road)); };
    row.toggleHeld = [postId](FaultTable& road) {
        return integerValue(valueFor(road.serviceGet("user/" + FaultTable::me() + "/feed/" + postId + "/stateCount"), "love")) == 1;
    };
}

// The service holds the user's comment of that text on the post as often as it took it, and
// the app agrees with the service on the post's comments.
std::function<void(FaultTable&)> postCommentAgrees(const std::string& postId, const std::string& text, int earlier = 0) {
    return [postId, text, earlier](FaultTable& road) {
        road.answerAlerts();
        int sent = 0;
        for (const auto& comment : road.serviceGet("feed/" + postId + "/comments/1", {{"limit", "50"}}))
            sent += textOf(comment, "content") == escapeTypedText(text) && textOf(comment, "uid") == FaultTable::me();
        EXPECT_EQ(sent, earlier + road.acted() - (road.deletedMeanwhile() ? 1 : 0))
            << "the service holds the comment as often as it took it (and the person did not delete)";
        post_roads::commentsAgree(road, postId);
    };
}

// A comment typed on the post's detail screen.
void commentRow(faults::Row& row, const std::string& userId, const std::string& postId, const std::string& text) {
    row.values = {userId, postId};
    row.noLookAlike = kSameWordsSameAction;
    row.open = [postId](FaultTable& road) { openPost(road, postId); };
    row.act = [text](FaultTable& road) { commentOnDetails(road, text); };
    row.resend = sendTheCommentAgain(shownDetails, text);
    row.leave = leaveDetails;
    row.check = postCommentAgrees(postId, text);
    row.changedAct = writeOtherComment(shownDetails, "我说错了，改一下");
    row.changedCheck = postCommentsHeldOnce(postId, {text, "我说错了，改一下"});
    // The comment the service made while its outcome was not known, deleted on the post's
    // detail screen opened again.
    row.deleteWhatWasMade = [postId, text](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openPost(road, postId));
        auto details = shownDetails(road);
        ASSERT_TRUE(details);
        ASSERT_TRUE(road.waitFor([&] {
            for (const auto& comment : details->dataArray())
                if (textOf(comment.raw, "content") == text) return true;
            return false;
        })) << "the comment is not listed: " << road.shownTexts();
        road.driver->settle();
        ASSERT_TRUE(road.driver->tapText(text));
        road.driver->settle();
        ASSERT_TRUE(road.driver->tapText("删 除"));
        ASSERT_TRUE(road.driver->alert());
        ASSERT_TRUE(road.driver->pressAlertButton(1));  // "确定"
        ASSERT_TRUE(road.settled());
        if (shownDetails(road)) leaveDetails(road);
    };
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

// The button in front (the last laid out) that passes `test`.
std::shared_ptr<View> lastButton(FaultTable& road, const std::function<bool(const Button&)>& test) {
    auto all = road.driver->findAll([&](const View& v) {
        auto* button = dynamic_cast<const Button*>(&v);
        return button && test(*button);
    });
    return all.empty() ? nullptr : all.back();
}

// The second choice of the vote in post 9, on its detail screen.
void voteRow(faults::Row& row, const std::string& userId) {
    row.values = {userId, "501"};
    row.open = [](FaultTable& road) { openPost(road, "9"); };
    row.act = [](FaultTable& road) {
        ASSERT_TRUE(road.driver->tap(lastButton(road, [](const Button& b) { return b.accessibilityHint() == "5012" && b.accessibilityLabel().empty(); })));
        ASSERT_TRUE(road.driver->tap(lastButton(road, [](const Button& b) { return b.titleForState(ControlStateNormal) == "投票"; })));
    };
    // The choice the person made is still marked: 投票 again (the choice marked first if the
    // screen let it go).
    row.resend = [](FaultTable& road) {
        auto choice = std::dynamic_pointer_cast<Button>(lastButton(road, [](const Button& b) {
            return b.accessibilityHint() == "5012" && b.accessibilityLabel().empty();
        }));
        ASSERT_TRUE(choice);
        if (!choice->isSelected()) {
            ASSERT_TRUE(road.driver->tap(choice));
        }
        ASSERT_TRUE(road.driver->tap(lastButton(road, [](const Button& b) { return b.titleForState(ControlStateNormal) == "投票"; })));
    };
    row.leave = leaveDetails;
    row.check = [](FaultTable& road) {
        road.answerAlerts();
        const std::string me = MVTAccount::sharedInstance().userId().value_or("");
        const Json vote = road.serviceGet("user/" + me + "/refresh/501/vote")["vote"];
        EXPECT_EQ(integerValue(valueFor(vote, "showResult")) != 0, road.acted() > 0) << "the service holds the vote as it took it";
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
// The forward screen the detail screen presented, while it is open.
std::shared_ptr<MVTForwardViewController> shownForward(FaultTable& road) {
    auto details = shownDetails(road);
    auto stack = details ? std::dynamic_pointer_cast<NavigationController>(details->presentedViewController()) : nullptr;
    return stack && !stack->viewControllers().empty()
               ? std::dynamic_pointer_cast<MVTForwardViewController>(stack->viewControllers().front())
               : nullptr;
}

// The signed-in user's posts on the service that forward with these words.
int forwardsOnService(FaultTable& road, const std::string& text) {
    int onService = 0;
    for (const auto& post : road.serviceGet("feed/" + FaultTable::me() + "/list/1", {{"limit", "50"}}))
        onService += textOf(post, "content") == text;
    return onService;
}

void forwardRow(faults::Row& row, const std::string& userId, const std::string& text) {
    row.values = {userId, "42"};
    row.noLookAlike = kSameWordsSameAction;
    row.open = [](FaultTable& road) { openPost(road, "42"); };
    row.act = [text](FaultTable& road) {
        auto forward = openForward(road);
        ASSERT_TRUE(forward);
        ASSERT_TRUE(road.driver->tap(forward->messageTextView()));
        ASSERT_TRUE(road.driver->type(text));
        ASSERT_TRUE(road.driver->tap(forward->sendBtn()));
    };
    // The forward screen stays with what was written: its 发送 again.
    row.resend = [](FaultTable& road) {
        auto forward = shownForward(road);
        ASSERT_TRUE(forward) << "the forward screen left with an outcome not yet known";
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
        EXPECT_EQ(forwardsOnService(road, text), road.acted()) << "forwarded as often as the service took it";
    };
    // Other words on the forward screen, as it stays with what was written.
    row.changedAct = [](FaultTable& road) {
        auto forward = shownForward(road);
        ASSERT_TRUE(forward) << "the forward screen left with an outcome not yet known";
        auto input = forward->messageTextView();
        ASSERT_TRUE(road.driver->tap(input));
        for (std::size_t left = input->text().size(); left > 0 && !input->text().empty(); --left) road.go("key backspace\n");
        ASSERT_EQ(input->text(), "");
        ASSERT_TRUE(road.driver->type("换个说法再转一次"));
        ASSERT_TRUE(road.driver->tap(forward->sendBtn()));
    };
    row.changedCheck = [text](FaultTable& road) {
        road.answerAlerts();
        EXPECT_EQ(forwardsOnService(road, text), 1) << "the first forward";
        EXPECT_EQ(forwardsOnService(road, "换个说法再转一次"), 1) << "the forward with other words";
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
        post_roads::commentsAgree(road, "41");
    };
}

// ---- Posts published

// What the author's circle held before the post: nothing of the kind, a post of the same
// text, or a post of pictures alone.
enum class Earlier { None, SameText, PictureOnly };

// A post the author published earlier, through the service's own route, as the app sends it.
void publishedEarlier(FaultTable& road, const std::string& userId, const std::string& text, bool picture) {
    HttpClient client(road.sampleService().baseUrl());
    client.setAuthorizationHeaderWithUsername("qwpan", "bragtolsen");
    const std::string url = road.sampleService().baseUrl() + "services/norvo/postMessage/essay/" + userId + "/publish";
    const std::string photo = picture ? Image::imageWithColor(Color::rgb255(70, 140, 210), {800, 600})->jpegData(0.9) : "";
    auto request = client.multipartFormRequestWithMethod("POST", url, nullptr, [&](HttpMultipartForm& form) {
        if (!text.empty()) form.appendPart("content", escapeTypedText(text));
        form.appendPart("permission", "-1");
        if (picture) form.appendPart("image", percentEscape("来自iPhone的图片.png"), "application/octet-stream", photo);
    });
    const HttpResponse response = HttpEngine::shared().fetch(request);
    ASSERT_EQ(response.statusCode, 200);
    ASSERT_GT(integerValue(trimmed(response.body)), 0) << response.body;
}




// A post from the composer: a text from the class circle's "+" (图文), or a picture alone
// from the album item of the publish menu.
// The box of unsent posts, opened from 我 with the author's posts listed.
void openUnsentBox(FaultTable& road) {
    road.backToTheTabs();
    road.go("tap 我\nwait 1\ntap 草稿箱\nwait 1\n");
    ASSERT_TRUE(road.waitFor([&road] { return unsentBox(road) && !unsentBox(road)->dataArray().empty(); }))
        << "the post is not in the box of unsent posts";
}

void publishRow(faults::Row& row, const std::string& userId, const std::string& text, Earlier earlier = Earlier::None) {
    const bool picture = text.empty();
    if (earlier != Earlier::None)
        row.before = [userId, text, earlier](FaultTable& road) {
            publishedEarlier(road, userId, earlier == Earlier::SameText ? text : std::string(), earlier == Earlier::PictureOnly);
        };
    if (picture) {
        row.open = [](FaultTable& road) {
            onTheClassCircle(road);
            ImagePickerController::setSourceFiles(ImagePickerSourceType::PhotoLibrary,
                                                  {testing_support::writeAlbumPhotos(road.home() / "photos").front()});
        };
        row.act = [](FaultTable& road) {
            road.publishItem(2);
            road.go("wait 1\ntap #1\ntap 完成\nwait 1\n");
            auto composer = road.presentedRoot<AddPicViewController>();
            ASSERT_TRUE(composer);
            ASSERT_TRUE(road.pumpUntil([&] { return composer->picNum == 1 && !composer->isLoadingPictures(); }));
            road.go("tap 发送\nwait 1\n");
        };
    } else {
        row.open = [](FaultTable& road) { onTheClassCircle(road); };
        row.act = [text](FaultTable& road) {
            road.go("tap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype " + text + "\ntap 完成\ntap 发布\nwait 1\n");
        };
    }
    // The composer has closed itself; the post is the queue's. A resend left the box of
    // unsent posts open over the tabs: closed first.
    row.leave = [](FaultTable& road) {
        road.backToTheTabs();
        road.go("tap 消息\n");
    };
    // Not known to be published, the post waits in the box of unsent posts: its 发送 there.
    row.resend = [text, picture](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openUnsentBox(road));
        auto box = unsentBox(road);
        ASSERT_EQ(box->dataArray().size(), 1u);
        EXPECT_EQ(box->dataArray()[0].content, text);
        road.go("tap 发送\n");
        ASSERT_TRUE(road.settled());
        (void)picture;
    };
    // Not sent, the post waits in the box of unsent posts as one that did not go.
    row.toldNotSentInItsPlace = [text](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openUnsentBox(road));
        auto box = unsentBox(road);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->dataArray().size(), 1u);
        EXPECT_EQ(box->dataArray()[0].content, text);
        EXPECT_EQ(PostQueue::standingOf(box->dataArray()[0]), PostQueue::Standing::Unsent);
        EXPECT_FALSE(road.shows("暂时无法确认是否已送达")) << road.shownTexts();
        road.backToTheTabs();
    };
    // Published while its outcome was not known, the post is deleted from its detail screen,
    // opened from the class circle pulled down for it.
    if (earlier == Earlier::None)
        row.deleteWhatWasMade = [text, picture](FaultTable& road) {
            std::string postId;
            for (const auto& post : road.serviceGet("feed/" + FaultTable::me() + "/list/1", {{"limit", "50"}, {"filter", "user:me"}}))
                if (textOf(post, "content") == escapeTypedText(text) && postId.empty()) postId = textOf(post, "id");
            ASSERT_FALSE(postId.empty()) << "the service did not make the post";
            onTheClassCircle(road);
            testing_support::pullDown(*road.driver, home(road)->myTable());
            ASSERT_TRUE(road.settled());
            ASSERT_TRUE(road.waitFor([&] { return home(road)->postIndexWithId(postId) >= 0; })) << "the post is not listed";
            ASSERT_NO_FATAL_FAILURE(openPost(road, postId));
            ASSERT_TRUE(road.driver->tapText("删除"));
            ASSERT_TRUE(road.driver->alert());
            ASSERT_TRUE(road.driver->pressAlertButton(0));  // "确定"
            ASSERT_TRUE(road.settled());
            if (shownDetails(road)) leaveDetails(road);
            (void)picture;
        };
    // Past the bound the box offers the choice on the post's row.
    row.chooseInItsPlace = [text](FaultTable& road, bool again) {
        ASSERT_NO_FATAL_FAILURE(openUnsentBox(road));
        auto box = unsentBox(road);
        ASSERT_TRUE(box);
        ASSERT_EQ(box->dataArray().size(), 1u);
        EXPECT_EQ(box->dataArray()[0].content, text);
        ASSERT_TRUE(road.shows("可能已经发出")) << "the box does not say the post may already have been sent: "
                                               << road.shownTexts();
        road.go(again ? "tap 重新发送\n" : "tap 不再发送\n");
        ASSERT_TRUE(road.settled());
        road.backToTheTabs();
    };
    row.check = [text, picture, earlier](FaultTable& road) {
        road.answerAlerts();
        ImagePickerController::resetSources();
        const std::string me = FaultTable::me();
        const int before = earlier == Earlier::None ? 0 : 1;
        const bool same = earlier == Earlier::SameText || (earlier == Earlier::PictureOnly && picture);
        EXPECT_EQ(publishedOnService(road, text, picture), road.acted() - (road.deletedMeanwhile() ? 1 : 0) + (same ? before : 0))
            << "published as often as the service took it (and the person did not delete)";
        EXPECT_TRUE(MVTtirraDataBase::selectUploadQueueEntries("post", me).empty()) << "still waiting to go";
        // Published, it is offered nowhere as unsent; not published, it is not lost (unless the
        // person let it go).
        EXPECT_EQ(keptUnsent(text, picture), (road.acted() && !road.keptForThePerson()) || road.letGo() ? 0 : 1)
            << "the posts kept to go again";
    };
}

// The mood composer of the publish menu (its item opens it: no control on the screen does).
std::shared_ptr<MVTAddFeelingController> moodComposer(FaultTable& road) {
    return road.presentedRoot<MVTAddFeelingController>();
}

// A mood chosen in the mood composer and sent: a post of the mood's face and its phrase.
void moodRow(faults::Row& row) {
    row.noLookAlike = "a user has one mood a day: the same mood again is the same action";
    row.open = [](FaultTable& road) { onTheClassCircle(road); };
    row.act = [](FaultTable& road) {
        road.publishItem(3);
        road.go("wait 1\ntap 放学啦\ntap 发送\n");
    };
    // The composer stays with the mood while its outcome is not known: its 发送 again.
    row.resend = [](FaultTable& road) {
        ASSERT_TRUE(moodComposer(road)) << "the mood composer left with an outcome not yet known";
        road.go("tap 发送\n");
    };
    row.leave = [](FaultTable& road) {
        if (moodComposer(road)) {
            ASSERT_TRUE(road.driver->goBack());
            if (road.driver->alert()) road.driver->pressAlertButton(1);  // "确定": drop it
            road.driver->settle();
        }
        road.go("tap 消息\n");
    };
    // The mood posts of a face (its attachment's id) on the service, and the class circle
    // showing as many.
    auto moodsHeld = [](FaultTable& road, int face, int expected) {
        road.answerAlerts();
        if (moodComposer(road)) {
            ASSERT_TRUE(road.driver->goBack());
            if (road.driver->alert()) road.driver->pressAlertButton(1);
            road.driver->settle();
            road.backToTheTabs();
        }
        int moods = 0;
        for (const auto& post : road.serviceGet("feed/" + FaultTable::me() + "/list/1", {{"limit", "50"}, {"filter", "user:me"}}))
            for (const auto& attachment : valueFor(post, "attachments"))
                moods += textOf(attachment, "type") == "image" && integerValue(valueFor(attachment, "id")) == face;
        EXPECT_EQ(moods, expected) << "the mood posts of the face " << face << " on the service";
        // The class circle shows the posts the service holds.
        onTheClassCircle(road);
        ASSERT_TRUE(road.settled());
        int listed = 0;
        for (const auto& post : home(road)->dataArray())
            for (const auto& attachment : valueFor(post.raw, "attachments"))
                listed += textOf(attachment, "type") == "image" && integerValue(valueFor(attachment, "id")) == face;
        EXPECT_EQ(listed, moods) << "the class circle";
    };
    row.check = [moodsHeld](FaultTable& road) { moodsHeld(road, 55, road.acted()); };
    // Another face chosen in the composer the outcome left open. Where the service took the
    // first mood, the other is the day's second, which the service declines; where it has not
    // acted on it yet (a late service acts only after the app's first lookups), the other is
    // the day's first and goes, and the first, coming late, is the one declined.
    auto firstTakenBeforeTheOther = std::make_shared<bool>(true);
    row.changedAct = [firstTakenBeforeTheOther](FaultTable& road) {
        ASSERT_TRUE(moodComposer(road)) << "the mood composer left with an outcome not yet known";
        *firstTakenBeforeTheOther = road.acted() > 0;
        road.go("tap 睡觉啦\ntap 发送\n");
        ASSERT_TRUE(road.settled());
        // Where what would show the other on the service could not be read first, it did not
        // go, and the network's failure is told.
        if (*firstTakenBeforeTheOther && road.bannerText() != "请求失败,请稍后再试") {
            EXPECT_NE(road.alertTexts().find("今天你已经发布过心情"), std::string::npos)
                << "the other mood's refusal was not told: " << road.alertTexts() << "; the banner says \""
                << road.bannerText() << "\"";
        }
    };
    row.changedCheck = [moodsHeld, firstTakenBeforeTheOther](FaultTable& road) {
        moodsHeld(road, 55, *firstTakenBeforeTheOther ? 1 : 0);
        moodsHeld(road, 56, *firstTakenBeforeTheOther ? 0 : 1);
    };
}

// A comment the user wrote on the post earlier, through the service's own route, as the
// app sends it.
void commentedEarlier(FaultTable& road, const std::string& userId, const std::string& postId, const std::string& text) {
    HttpClient client(road.sampleService().baseUrl());
    client.setAuthorizationHeaderWithUsername("qwpan", "bragtolsen");
    const std::string url = road.sampleService().baseUrl() + "services/norvo/user/" + userId + "/" + postId + "/feedcomment";
    auto request = client.multipartFormRequestWithMethod(
        "POST", url, nullptr, [&](HttpMultipartForm& form) { form.appendPart("msg", escapeTypedText(text)); });
    const HttpResponse response = HttpEngine::shared().fetch(request);
    ASSERT_EQ(response.statusCode, 200);
    ASSERT_EQ(integerValue(valueFor(Json::parse(response.body, nullptr, false), "success")), 1) << response.body;
}

// A comment typed in the comment bar of a post's row in the class circle; `userId` set: the
// user wrote the same text on that post before.
void commentBarRow(faults::Row& row, const std::string& postId, const std::string& text, const std::string& userId = "") {
    row.action = &post_actions::comment;
    row.noLookAlike = "the class circle's bar sends the same text on the same post as the same comment";
    if (!userId.empty()) row.before = [userId, postId, text](FaultTable& road) { commentedEarlier(road, userId, postId, text); };
    row.open = [](FaultTable& road) { onTheClassCircle(road); };
    // The comment button of the post's row brings the bar up.
    auto openTheBar = [postId](FaultTable& road) {
        auto screen = home(road);
        ASSERT_TRUE(screen);
        const int at = screen->postIndexWithId(postId);
        ASSERT_GE(at, 0);
        // The row's button may lie below the first screenful: the finger drags the list to it.
        ASSERT_TRUE(road.tapOnceReachable(*screen->myTable(), [&]() -> std::shared_ptr<View> {
            auto cell = screen->cellAtRow(at);
            return cell ? cell->commentButton() : nullptr;
        }));
        road.driver->settle();
    };
    row.act = [openTheBar, text](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openTheBar(road));
        ASSERT_TRUE(road.driver->type(text));
        ASSERT_TRUE(road.driver->tapText("发送"));
    };
    // The bar keeps the comment the service has not taken: opened again on the post, its 发送.
    row.resend = [openTheBar, text](FaultTable& road) {
        ASSERT_NO_FATAL_FAILURE(openTheBar(road));
        auto bar = road.tabBar()->commentTextView();
        ASSERT_TRUE(bar && bar->text() == text) << "the bar lost the comment not yet known to be stored";
        ASSERT_TRUE(road.driver->tapText("发送"));
    };
    // The tab bar's progress cover takes no touch until the reply is in.
    row.waitsForTheReply = true;
    row.leave = [](FaultTable& road) { road.go("tap 消息\n"); };
    row.check = postCommentAgrees(postId, text, userId.empty() ? 0 : 1);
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

FAULT_ROW(PublishAPostFromTheComposer, routes::publishPost, "teacher") { publishRow(row, "1001", "明天春游，八点集合"); }
FAULT_ROW(PublishAPostFromTheComposerAsAParent, routes::publishPost, "parent") {
    publishRow(row, "3001", "孩子今天表现很好");
}
FAULT_ROW(PublishTheTextOfAnEarlierPostAgain, routes::publishPost, "teacher") {
    publishRow(row, "1001", "下午三点开家长会", Earlier::SameText);
}
FAULT_ROW(PublishAPictureAloneAfterAnotherAsAParent, routes::publishPost, "parent") {
    publishRow(row, "3001", "", Earlier::PictureOnly);
}
FAULT_ROW(PublishATextWithMarkupSignsAsAStudent, routes::publishPost, "student") {
    publishRow(row, "2001", "成绩<90 & 作业>3份");
}

FAULT_ROW(PublishAMoodAsAStudent, routes::publishPost, "student") { moodRow(row); }

FAULT_ROW(CommentFromThePostsRowInTheClassCircle, routes::postComment, "teacher") {
    commentBarRow(row, "42", "收到，谢谢老师");
}
FAULT_ROW(CommentTheSameTextAgainFromThePostsRowInTheClassCircle, routes::postComment, "teacher") {
    commentBarRow(row, "41", "好的", "1001");
}
FAULT_ROW(CommentFromThePostsRowInTheClassCircleAsAParent, routes::postComment, "parent") {
    commentBarRow(row, "42", "家长收到");
}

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
FAULT_ROW(PublishAPostFromTheComposerAsAStudent, routes::publishPost, "student") {
    publishRow(row, "2001", "今天学会了游泳");
}

FAULT_ROW(PraiseFromTheClassCircleAsTheAdministrator, routes::postPraise, "admin") { praiseRow(row, "1101", "23"); }
FAULT_ROW(PublishAPostFromTheComposerAsTheAdministrator, routes::publishPost, "admin") {
    publishRow(row, "1101", "全校运动会下周举行");
}
FAULT_ROW(CommentOnThePostsDetailAsTheAdministrator, routes::postComment, "admin") {
    commentRow(row, "1101", "23", "请各班主任提前通知学生");
}
