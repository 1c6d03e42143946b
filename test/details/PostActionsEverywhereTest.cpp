// Every action on a post, taken by touch on one screen, shows at once on every other open
// screen that shows the post. The screens stay open as the user leaves them, stacked on the
// class circle: the personal space of the user, the earlier space page, the class album's
// recent photos, 与我相关 and the post's detail screen, the acting screen on top (pushed, or presented in a stack of its
// own where the app presents it). After the action each is brought to
// the front again, as the back button brings it, scrolled to the post and read as it is
// drawn; none of them has asked the service for its list again.

#include "details/DetailsFixture.h"
#include "details/PostComments.h"

#include "albums/MVTClassAlbumViewController.h"
#include "albums/MVTClassPicCell.h"
#include "composer/MVTAddFeelingController.h"
#include "details/MVTCommentCell.h"
#include "details/MVTForwardViewController.h"
#include "details/MVTRelevantMeViewController.h"
#include "me/MVTTimeSpaceCell.h"
#include "me/MVTSpaceViewController.h"
#include "me/MVTTimeSpaceViewController.h"
#include "feed/MVTPersonCell.h"
#include "support/ListScrolling.h"

#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace platform;
using testing_support::DetailsTest;

namespace {

// The screens left open.
enum class Screen { ClassCircle, Space, EarlySpace, ClassAlbum, Relevant, Details, MoodComposer };

const char* nameOf(Screen screen) {
    switch (screen) {
    case Screen::ClassCircle: return "the class circle";
    case Screen::Space: return "the space";
    case Screen::EarlySpace: return "the earlier space page";
    case Screen::ClassAlbum: return "the class album";
    case Screen::Relevant: return "与我相关";
    case Screen::Details: return "the detail screen";
    case Screen::MoodComposer: return "the mood composer";
    }
    return "";
}

// What a screen draws of a post.
struct Seen {
    bool listed = false;
    // The praise count and the comment count as their labels show them (empty where the
    // screen shows none).
    std::string praises;
    std::string comments;
    // The rows a list screen draws, and the rows of its list in the store: the same once
    // the screen has redrawn on the change (-1 on the screens of one post).
    int drawnRows = -1;
    int heldRows = -1;
    // Every text the post's row (or the detail screen's header and comments) shows.
    std::vector<std::string> texts;

    bool shows(const std::string& text) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& shown) { return shown.find(text) != std::string::npos; });
    }
};

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& text : texts) all += "[" + text + "] ";
    return all;
}

// The texts a view draws: its labels and the text of its text views, where they show.
void collectTexts(const View& view, std::vector<std::string>& texts) {
    if (view.isHidden() || view.alpha() <= 0) return;
    if (auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty()) texts.push_back(label->text());
    if (auto* html = dynamic_cast<const HtmlTextView*>(&view); html && html->layout())
        texts.push_back(html->layout()->plainText());
    if (auto* button = dynamic_cast<const Button*>(&view); button && !button->titleForState(ControlStateNormal).empty())
        texts.push_back(button->titleForState(ControlStateNormal));
    for (const auto& child : view.subviews()) collectTexts(*child, texts);
}

std::string praiseLabelIn(const std::shared_ptr<Button>& button) {
    auto label = button ? std::dynamic_pointer_cast<Label>(button->viewWithTag(1121)) : nullptr;
    return label ? label->text() : std::string();
}

class PostActionsEverywhereTest;

// One action: the post it is on, the screen it is taken on, the touches that take it, and
// what each other screen shows of the post afterwards.
struct Row {
    const char* name;
    std::string postId;
    Screen acting;
    // Set up before the screens open (a comment to delete).
    std::function<void(PostActionsEverywhereTest&)> before;
    std::function<void(PostActionsEverywhereTest&)> take;
    // The post whose showing is checked (the new post of a publish or forward, found once
    // the action is done); the acted-on post when empty.
    std::function<std::string(PostActionsEverywhereTest&)> shownPost;
    std::vector<std::pair<Screen, std::function<void(const Seen& seen)>>> seen;
};

// A row reads as its action in the test's messages.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class PostActionsEverywhereTest : public DetailsTest, public testing::WithParamInterface<Row> {
public:
    // The rows' touches drive the screens as the test does.
    using DetailsTest::driver;
    using DetailsTest::pumpUntil;
    // ---- Opening the screens

    void openScreens(const Row& row) {
        show();
        settle();
        pageClassCircleTo(row.postId);
        // The user left each list with the post in sight: its row is drawn before the action
        // and must change where it is, as the screen comes back.
        bringIntoSight(home->myTable(), MVTHomeViewController::kPostSection, home->postIndexWithId(row.postId));
        NavigationController* stack = home->navigationController();
        ASSERT_TRUE(stack);
        std::vector<Screen> order{Screen::Space, Screen::EarlySpace, Screen::ClassAlbum, Screen::Relevant,
                                  Screen::Details};
        std::erase(order, row.acting);
        order.push_back(row.acting);
        for (Screen screen : order) {
            auto controller = make(screen, row.postId);
            screens_[screen] = controller;
            opening_.push_back(screen);
            if (presented(screen)) {
                // Over the screen in front, in a stack of its own that the next screens go on.
                auto own = myNavigationController::withRoot(controller);
                stack->topViewController()->presentViewController(own, false);
                stack = own.get();
            } else {
                stack->pushViewController(controller, false);
            }
            settle();
            ASSERT_TRUE(pumpUntil([&] { return loaded(screen); })) << nameOf(screen) << " did not load its list";
            settle();
            // An older post is listed once a finger has taken the list down to it.
            if (screen == Screen::Space) {
                pageDownTo(space()->tableView(), space()->dataArray(), row.postId);
                bringIntoSight(space()->tableView(), 0, space()->dataArray().rowOf(row.postId));
            }
            if (screen == Screen::EarlySpace)
                bringIntoSight(earlySpace()->essayTable(), 0, earlySpace()->dataArray().rowOf(row.postId) + 1);
            if (screen == Screen::ClassAlbum) {
                pageAlbumDownTo(row.postId);
                bringIntoSight(album()->picTableview(), 0, album()->picDataArr().rowOf(row.postId));
            }
        }
        requestsBefore_ = service().requests().size();
    }
    std::shared_ptr<ViewController> make(Screen screen, const std::string& postId) {
        switch (screen) {
        case Screen::Space: {
            auto space = std::make_shared<MVTTimeSpaceViewController>();
            space->setUserDict(SpaceOwner::fromJson({{"id", "1001"}, {"uid", "1001"}, {"name", "王老师"}, {"role", "teacher"}}));
            space->view()->setAccessibilityValue("push");
            return space;
        }
        case Screen::EarlySpace: {
            // As a name tapped in a post opens it: the posts the user sees, read once.
            auto early = std::make_shared<MVTSpaceViewController>();
            early->setUserDic(SpaceOwner::fromJson({{"id", "1001"}, {"name", "王老师"}}));
            return early;
        }
        case Screen::ClassAlbum: return std::make_shared<MVTClassAlbumViewController>();
        case Screen::Relevant: return std::make_shared<MVTRelevantMeViewController>();
        case Screen::Details: {
            // Opened from the class circle's row: the store's record of the post.
            auto opened = std::make_shared<MVTDetailsViewController>();
            opened->setModelName("feed");
            opened->setModelID(postId);
            return opened;
        }
        case Screen::MoodComposer: {
            auto mood = std::make_shared<MVTAddFeelingController>();
            mood->init();
            return mood;
        }
        case Screen::ClassCircle: break;
        }
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> screen(Screen which) const {
        auto found = screens_.find(which);
        return found == screens_.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    }
    std::shared_ptr<MVTDetailsViewController> opened() const { return screen<MVTDetailsViewController>(Screen::Details); }
    std::shared_ptr<MVTTimeSpaceViewController> space() const { return screen<MVTTimeSpaceViewController>(Screen::Space); }
    std::shared_ptr<MVTSpaceViewController> earlySpace() const { return screen<MVTSpaceViewController>(Screen::EarlySpace); }
    std::shared_ptr<MVTClassAlbumViewController> album() const {
        return screen<MVTClassAlbumViewController>(Screen::ClassAlbum);
    }
    std::shared_ptr<MVTRelevantMeViewController> relevant() const {
        return screen<MVTRelevantMeViewController>(Screen::Relevant);
    }
    bool loaded(Screen screen) const {
        switch (screen) {
        case Screen::Space: return !space()->dataArray().empty();
        case Screen::EarlySpace: return earlySpace()->essayTable() && !earlySpace()->dataArray().empty();
        case Screen::ClassAlbum: return !album()->picDataArr().empty();
        case Screen::Relevant: return !relevant()->dataArray().empty();
        case Screen::Details: return opened()->adjustlb() != nullptr;
        default: return true;
        }
    }
    // The list taken down by a finger, stroke after stroke, until the post is listed (the
    // pages below come as its end shows).
    void pageDownTo(const std::shared_ptr<myTableView>& table, const PostList& list, const std::string& postId) {
        for (int stroke = 0; stroke < 6 && list.rowOf(postId) < 0; ++stroke) {
            const std::size_t before = list.size();
            testing_support::scrollToEndAndBack(*driver, table);
            pumpUntil([&] { return list.size() > before; });
            settle();
        }
    }
    // The class album's older posts come by a tap on the footer under its last row.
    void pageAlbumDownTo(const std::string& postId) {
        const PostList& list = album()->picDataArr();
        for (int page = 0; page < 6 && list.rowOf(postId) < 0; ++page) {
            // Every page is in: the post is none of the album's.
            if (!album()->picMoreBtn() || !album()->picMoreBtn()->isUserInteractionEnabled()) return;
            const std::size_t before = list.size();
            auto table = album()->picTableview();
            table->layoutIfNeeded();
            table->setContentOffset(table->maximumContentOffset(), false);
            settle();
            ASSERT_TRUE(driver->tap(album()->picMoreBtn())) << "no footer to tap under the class album's posts";
            ASSERT_TRUE(pumpUntil([&] { return list.size() > before; }));
            settle();
        }
    }
    void bringIntoSight(const std::shared_ptr<myTableView>& table, int section, int row) {
        if (row < 0) return;
        table->scrollToRowAtIndexPath({section, row}, TableViewScrollPosition::Top, false);
        settle();
    }
    void pageClassCircleTo(const std::string& postId) {
        pageDownTo(home->myTable(), home->dataArray(), postId);
        ASSERT_GE(home->postIndexWithId(postId), 0) << "post " << postId << " is not in the class circle";
    }

    // ---- Reading the screens as drawn

    // The class album, 与我相关 and the mood composer come over the screens in a stack of
    // their own, as the app opens them; the space and the detail screen are pushed.
    static bool presented(Screen screen) {
        return screen == Screen::ClassAlbum || screen == Screen::Relevant || screen == Screen::MoodComposer;
    }
    // How deep the screen lies under the others (the class circle at the bottom).
    int depthOf(Screen which) const {
        const auto found = std::find(opening_.begin(), opening_.end(), which);
        return found == opening_.end() ? -1 : int(found - opening_.begin());
    }
    // The screen in front: up the presented screens from the window's root, into the stacks.
    std::shared_ptr<ViewController> front() const {
        std::shared_ptr<ViewController> shown = driver->window().rootViewController();
        while (shown) {
            if (auto over = shown->presentedViewController(); over && !over->isBeingDismissed())
                shown = over;
            else if (auto* tabs = shown->asTabBarController())
                shown = tabs->selectedViewController();
            else if (auto* stack = shown->asNavigationController())
                shown = stack->topViewController();
            else
                break;
        }
        return shown;
    }

    // Brings the screen to the front, as the back buttons above it do, and reads the post.
    Seen seenOn(Screen which, const std::string& postId) {
        std::shared_ptr<ViewController> wanted = which == Screen::ClassCircle ? std::shared_ptr<ViewController>(home)
                                                                               : screens_.at(which);
        // A back closes what lies over the screen first (an input, a keyboard), then the screen.
        for (int back = 0; back < 8 && front() != wanted; ++back) {
            EXPECT_TRUE(driver->goBack()) << "no way back to " << nameOf(which);
            settle();
        }
        EXPECT_EQ(front(), wanted) << nameOf(which) << " is not in front again: " << (front() ? typeid(*front()).name() : "none");
        Seen seen;
        switch (which) {
        case Screen::ClassCircle: {
            seen.drawnRows = home->myTable()->numberOfRowsInSection(MVTHomeViewController::kPostSection);
            // The posts, and the row under the last one that loads the next page.
            seen.heldRows = home->dataArray().empty() ? 0 : int(home->dataArray().size()) + 1;
            const int row = home->postIndexWithId(postId);
            if (row < 0) return seen;
            seen.listed = true;
            home->myTable()->scrollToRowAtIndexPath({MVTHomeViewController::kPostSection, row},
                                                    TableViewScrollPosition::Top, false);
            settle();
            auto cell = home->cellAtRow(row);
            if (!cell) return seen;
            seen.praises = praiseLabelIn(cell->praiseButton());
            collectTexts(*cell->contentView(), seen.texts);
            return seen;
        }
        case Screen::Space: {
            seen.drawnRows = space()->tableView()->numberOfRowsInSection(0);
            seen.heldRows = int(space()->dataArray().size());
            const int row = space()->dataArray().rowOf(postId);
            if (row < 0) return seen;
            seen.listed = true;
            space()->tableView()->scrollToRowAtIndexPath({0, row}, TableViewScrollPosition::Top, false);
            settle();
            if (auto cell = space()->tableView()->cellForRowAtIndexPath({0, row})) collectTexts(*cell->contentView(), seen.texts);
            return seen;
        }
        case Screen::EarlySpace: {
            // The posts under the header row.
            auto table = earlySpace()->essayTable();
            seen.drawnRows = table->numberOfRowsInSection(0);
            seen.heldRows = int(earlySpace()->dataArray().size()) + 1;
            const int row = earlySpace()->dataArray().rowOf(postId);
            if (row < 0) return seen;
            seen.listed = true;
            table->scrollToRowAtIndexPath({0, row + 1}, TableViewScrollPosition::Top, false);
            settle();
            auto cell = std::dynamic_pointer_cast<MVTPersonCell>(table->cellForRowAtIndexPath({0, row + 1}));
            if (!cell) return seen;
            seen.praises = praiseLabelIn(cell->praiseButton());
            collectTexts(*cell->contentView(), seen.texts);
            return seen;
        }
        case Screen::ClassAlbum: {
            seen.drawnRows = album()->picTableview()->numberOfRowsInSection(0);
            seen.heldRows = int(album()->picDataArr().size());
            const int row = album()->picDataArr().rowOf(postId);
            if (row < 0) return seen;
            seen.listed = true;
            album()->picTableview()->scrollToRowAtIndexPath({0, row}, TableViewScrollPosition::Top, false);
            settle();
            auto cell = std::dynamic_pointer_cast<MVTClassPicCell>(album()->picTableview()->cellForRowAtIndexPath({0, row}));
            if (!cell) return seen;
            seen.praises = praiseLabelIn(cell->praiseButton());
            collectTexts(*cell->contentView(), seen.texts);
            return seen;
        }
        case Screen::Relevant: {
            // The reactions, and the row under the last one that loads the next page.
            seen.drawnRows = relevant()->myTable()->numberOfRowsInSection(0);
            seen.heldRows = relevant()->dataArray().empty() ? 0 : int(relevant()->dataArray().size()) + 1;
            // A reaction row stands for the post it concerns.
            for (const auto& reaction : relevant()->dataArray())
                if (textOf(reaction.raw, "feedId") == postId) seen.listed = true;
            collectTexts(*relevant()->view(), seen.texts);
            return seen;
        }
        case Screen::Details: {
            auto details = opened();
            seen.listed = true;
            seen.praises = praiseLabelIn(details->headPraiseBtn());
            seen.comments = details->adjustlb() ? details->adjustlb()->text() : std::string();
            collectTexts(*details->view(), seen.texts);
            return seen;
        }
        case Screen::MoodComposer: break;
        }
        return seen;
    }

    // ---- The service

    // The screens' lists asked for once the action went on the wire: the class circle, the
    // space, the class album's posts, 与我相关 and the post's comments. The send path reads a
    // list before it sends (the newest item, to know its result by later), and the store
    // reads the user's newest posts after a publish or a forward: neither is a screen's. The
    // class circle told of a new post asks for what is newer than its newest, as it always
    // has: the posts it holds are not read again.
    std::vector<std::string> listsAskedAfterTheAction() {
        std::vector<std::string> lists;
        const auto requests = service().requests();
        bool sent = false;
        for (std::size_t i = requestsBefore_; i < requests.size(); ++i) {
            const auto& request = requests[i];
            if (request.method != "GET") {
                sent = true;
                continue;
            }
            if (!sent) continue;
            const bool feedList = request.path == "/services/norvo/feed/1001/list/1";
            const std::string filter = request.queryValue("filter").value_or("");
            if (feedList && (filter == "user:me" || request.queryValue("minIdNotIncludeSelf"))) continue;
            if (feedList || request.path.find("/space/") != std::string::npos ||
                request.path.find("/relative/") != std::string::npos ||
                request.path.find("/comments/1") != std::string::npos)
                lists.push_back(request.path + "?" + filter);
        }
        return lists;
    }
    std::size_t requestsBefore_ = 0;

    // A comment of the user's on the post, stored by the service.
    void commentStored(const std::string& postId, const std::string& text) {
        CommentDraft draft;
        draft.text = text;
        bool done = false;
        PostComments::send("feed", postId, draft, [&done](const StoreOutcome& outcome) { done = outcome.done(); });
        ASSERT_TRUE(pumpUntil([&done] { return done; }));
    }

    // The post the user published last: the newest of the user's own on the service.
    std::string newestOwnPost() {
        const Json mine = get("feed/1001/list/1", {{"filter", "user:me"}, {"limit", "1"}});
        return mine.is_array() && !mine.empty() ? textOf(mine[0], "id") : std::string();
    }

    std::map<Screen, std::shared_ptr<ViewController>> screens_;
    // The screens in the order they opened.
    std::vector<Screen> opening_;
};

// ---- The touches

void tapDetailsTool(PostActionsEverywhereTest& test, const std::string& title) {
    ASSERT_TRUE(test.driver->tapText(title)) << "no " << title << " on the detail screen";
    test.driver->settle();
}

void commentOnDetails(PostActionsEverywhereTest& test, const std::string& text) {
    ASSERT_TRUE(test.driver->tap(test.driver->byAccessibilityValue("评论")));
    test.driver->settle();
    ASSERT_TRUE(test.driver->type(text));
    ASSERT_TRUE(test.driver->tapText("发送"));
}

bool waitUntil(PostActionsEverywhereTest& test, const std::function<bool()>& condition) {
    return test.pumpUntil([&] {
        test.driver->pump();
        return condition();
    });
}

constexpr const char* kComment = "表格里的评论";
constexpr const char* kForward = "转给大家看看";

std::vector<Row> rows() {
    std::vector<Row> all;

    // Praise, by the heart of the class album's row of the photo post.
    all.push_back({"praise", "20", Screen::ClassAlbum, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       auto album = test.album();
                       const int row = album->picDataArr().rowOf("20");
                       ASSERT_GE(row, 0);
                       album->picTableview()->scrollToRowAtIndexPath({0, row}, TableViewScrollPosition::Top, false);
                       test.driver->settle();
                       auto cell =
                           std::dynamic_pointer_cast<MVTClassPicCell>(album->picTableview()->cellForRowAtIndexPath({0, row}));
                       ASSERT_TRUE(cell);
                       ASSERT_TRUE(test.driver->tap(cell->praiseButton()));
                       ASSERT_TRUE(waitUntil(test, [] {
                           auto post = PostStore::shared().post("20");
                           return post && post->loved;
                       }));
                   },
                   nullptr,
                   {{Screen::ClassCircle,
                     [](const Seen& seen) {
                         EXPECT_EQ(seen.praises, "1");
                         EXPECT_TRUE(seen.shows("王老师")) << "the praisers: " << joined(seen.texts);
                     }},
                    {Screen::Details,
                     [](const Seen& seen) {
                         EXPECT_EQ(seen.praises, "1");
                         EXPECT_TRUE(seen.shows("已赞")) << joined(seen.texts);
                         EXPECT_TRUE(seen.shows("王老师")) << "the praisers: " << joined(seen.texts);
                     }}}});

    // A comment, typed on the detail screen.
    all.push_back({"comment", "20", Screen::Details, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       commentOnDetails(test, kComment);
                       ASSERT_TRUE(waitUntil(test, [&test] { return test.opened()->adjustlb()->text() == "1"; }));
                   },
                   nullptr,
                   {{Screen::ClassCircle,
                     [](const Seen& seen) {
                         EXPECT_TRUE(seen.shows(kComment)) << joined(seen.texts);
                         EXPECT_TRUE(std::count(seen.texts.begin(), seen.texts.end(), "1")) << joined(seen.texts);
                     }},
                    {Screen::ClassAlbum, [](const Seen& seen) {
                         EXPECT_TRUE(std::count(seen.texts.begin(), seen.texts.end(), "1")) << joined(seen.texts);
                     }}}});

    // A comment on the newest post, the one the earlier space page lists, typed on its detail
    // screen.
    all.push_back({"comment on the newest", "42", Screen::Details, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       const std::string before = test.opened()->adjustlb()->text();
                       commentOnDetails(test, kComment);
                       ASSERT_TRUE(waitUntil(test, [&test, before] { return test.opened()->adjustlb()->text() != before; }));
                   },
                   nullptr,
                   {{Screen::ClassCircle, [](const Seen& seen) { EXPECT_TRUE(seen.shows(kComment)) << joined(seen.texts); }},
                    {Screen::EarlySpace, [](const Seen& seen) {
                         EXPECT_TRUE(seen.listed);
                         EXPECT_TRUE(seen.shows(kComment)) << joined(seen.texts);
                     }}}});

    // A comment of the user's deleted on the detail screen, by its row's sheet.
    all.push_back({"comment delete", "20", Screen::Details,
                   [](PostActionsEverywhereTest& test) { test.commentStored("20", kComment); },
                   [](PostActionsEverywhereTest& test) {
                       auto details = test.opened();
                       ASSERT_EQ(details->dataArray().size(), 1u);
                       // The comment's row comes up from under the post.
                       details->mytableview()->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, false);
                       test.driver->settle();
                       auto cell = details->mytableview()->cellForRowAtIndexPath({0, 0});
                       ASSERT_TRUE(cell);
                       ASSERT_TRUE(test.driver->tap(cell));
                       test.driver->settle();
                       ASSERT_TRUE(test.driver->sheet());
                       ASSERT_TRUE(test.driver->pressSheetButton(0));  // 删 除
                       test.driver->settle();
                       ASSERT_TRUE(test.driver->alert());
                       ASSERT_TRUE(test.driver->pressAlertButton(1));  // 确定
                       ASSERT_TRUE(waitUntil(test, [details] { return details->dataArray().empty(); }));
                   },
                   nullptr,
                   {{Screen::ClassCircle,
                     [](const Seen& seen) {
                         EXPECT_TRUE(seen.listed);
                         EXPECT_FALSE(seen.shows(kComment)) << joined(seen.texts);
                     }},
                    {Screen::ClassAlbum, [](const Seen& seen) {
                         EXPECT_TRUE(seen.listed);
                         EXPECT_FALSE(std::count(seen.texts.begin(), seen.texts.end(), "1")) << joined(seen.texts);
                     }}}});

    // A vote answered in the space's row of the vote.
    all.push_back({"vote", "9", Screen::Space, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       auto space = test.space();
                       const int row = space->dataArray().rowOf("9");
                       ASSERT_GE(row, 0);
                       space->tableView()->scrollToRowAtIndexPath({0, row}, TableViewScrollPosition::Top, false);
                       test.driver->settle();
                       auto cell = std::dynamic_pointer_cast<MVTTimeSpaceCell>(space->tableView()->cellForRowAtIndexPath({0, row}));
                       ASSERT_TRUE(cell);
                       ASSERT_FALSE(cell->selectVoteArr().empty());
                       ASSERT_TRUE(test.driver->tap(cell->selectVoteArr()[0]));
                       ASSERT_TRUE(test.driver->tap(cell->voteBtn()));
                       ASSERT_TRUE(waitUntil(test, [] {
                           auto post = PostStore::shared().post("9");
                           return post && integerValue(valueFor(post->raw["vote"], "showResult")) == 1;
                       }));
                   },
                   nullptr,
                   {{Screen::ClassCircle,
                     [](const Seen& seen) { EXPECT_TRUE(seen.shows("植物园 (1票)")) << joined(seen.texts); }},
                    {Screen::Details,
                     [](const Seen& seen) { EXPECT_TRUE(seen.shows("植物园 (1票)")) << joined(seen.texts); }}}});

    // The user's own photo post deleted from its detail screen.
    all.push_back({"delete", "20", Screen::Details, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       // The post's 删除 comes up from under its pictures, a stroke at a time.
                       auto remove = test.driver->byText("删除");
                       ASSERT_TRUE(remove);
                       for (int stroke = 0; stroke < 10 && test.driver->visibleRectOf(*remove).height() < 30; ++stroke)
                           testing_support::strokeList(*test.driver, test.opened()->mytableview(), -150);
                       ASSERT_TRUE(test.driver->tap(remove));
                       test.driver->settle();
                       ASSERT_TRUE(test.driver->alert());
                       ASSERT_TRUE(test.driver->pressAlertButton(0));  // 确定
                       ASSERT_TRUE(waitUntil(test, [&test] {
                           return test.driver->alert() && test.driver->alert()->message() == "删除成功";
                       }));
                       ASSERT_TRUE(test.driver->pressAlertButton(0));
                       test.driver->settle();
                   },
                   nullptr,
                   {{Screen::ClassCircle, [](const Seen& seen) { EXPECT_FALSE(seen.listed); }},
                    {Screen::Space, [](const Seen& seen) { EXPECT_FALSE(seen.listed); }},
                    {Screen::ClassAlbum, [](const Seen& seen) { EXPECT_FALSE(seen.listed); }},
                    {Screen::Relevant, [](const Seen& seen) { EXPECT_FALSE(seen.listed) << "a reaction to it"; }}}});

    // A post forwarded from its detail screen's tool bar: the forward shows in the space.
    all.push_back({"forward", "41", Screen::Details, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       tapDetailsTool(test, "转发");
                       auto stack = std::dynamic_pointer_cast<NavigationController>(test.opened()->presentedViewController());
                       auto forward = stack ? std::dynamic_pointer_cast<MVTForwardViewController>(stack->topViewController())
                                            : nullptr;
                       ASSERT_TRUE(forward) << "the forward screen did not open";
                       ASSERT_TRUE(test.driver->tap(forward->messageTextView()));
                       ASSERT_TRUE(test.driver->type(kForward));
                       ASSERT_TRUE(test.driver->tap(forward->sendBtn()));
                       ASSERT_TRUE(waitUntil(test, [&test] {
                           return test.space()->dataArray().size() > 0 &&
                                  textOf(test.space()->dataArray().at(0).raw, "type") == "share";
                       }));
                   },
                   [](PostActionsEverywhereTest& test) { return test.newestOwnPost(); },
                   {{Screen::Space, [](const Seen& seen) {
                         EXPECT_TRUE(seen.listed);
                         EXPECT_TRUE(seen.shows(kForward)) << joined(seen.texts);
                     }}}});

    // A mood published from its composer: it shows in the space.
    all.push_back({"publish", "41", Screen::MoodComposer, nullptr,
                   [](PostActionsEverywhereTest& test) {
                       auto mood = test.screen<MVTAddFeelingController>(Screen::MoodComposer);
                       ASSERT_TRUE(mood);
                       ASSERT_TRUE(test.driver->tap(mood->sendButton()));
                       ASSERT_TRUE(waitUntil(test, [&test] {
                           return !test.space()->dataArray().empty() &&
                                  test.space()->dataArray().at(0).id == test.newestOwnPost();
                       }));
                   },
                   [](PostActionsEverywhereTest& test) { return test.newestOwnPost(); },
                   {{Screen::Space, [](const Seen& seen) {
                         EXPECT_TRUE(seen.listed);
                         EXPECT_TRUE(seen.shows("能看到你们每日的成长是老师最幸福的事情。")) << joined(seen.texts);
                     }}}});
    return all;
}

TEST_P(PostActionsEverywhereTest, IsSeenAtOnceOnEveryOtherOpenScreenThatShowsThePost) {
    const Row& row = GetParam();
    if (row.before) row.before(*this);
    if (HasFatalFailure()) return;
    openScreens(row);
    if (HasFatalFailure()) return;
    row.take(*this);
    if (HasFatalFailure()) return;
    settle();
    const std::string shown = row.shownPost ? row.shownPost(*this) : row.postId;
    ASSERT_FALSE(shown.empty());
    // Read from the top of the stack down, as the back button uncovers the screens.
    auto checks = row.seen;
    std::stable_sort(checks.begin(), checks.end(),
                     [this](const auto& a, const auto& b) { return depthOf(a.first) > depthOf(b.first); });
    for (const auto& [screen, check] : checks) {
        SCOPED_TRACE(nameOf(screen));
        const Seen seen = seenOn(screen, shown);
        EXPECT_EQ(seen.drawnRows, seen.heldRows) << "the screen draws another list than it holds";
        check(seen);
        if (HasFatalFailure()) return;
    }
    // Seen with no reload: no screen asked for its list again.
    EXPECT_THAT(listsAskedAfterTheAction(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Actions, PostActionsEverywhereTest, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
