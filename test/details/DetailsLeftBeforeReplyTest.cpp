// What the user does on a post's detail screen completes when the user has left the
// screen before the service answers: the teacher opens a post from the home list by touch,
// comments, praises, votes, deletes or forwards it, goes back at once, and the service
// answers late (a success, a refusal, or the request taken and the connection closed with
// no reply). Afterwards the service holds the action once, and the cached post, the home
// list's row and the detail screen opened again show what the service holds.

#include "details/DetailsFixture.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

#include <functional>

using namespace platform;
using sample_service::Fault;
using testing_support::DetailsTest;

namespace {

// The sample posts the home list shows from its cache: the five newest and a vote.
constexpr long long kListed[] = {42, 41, 40, 39, 38, 9};
class DetailsLeftBeforeReplyTest : public DetailsTest {
protected:
    void showHome() {
        const Json list = get("feed/1001/list/1", {{"limit", "50"}});
        Json cached = Json::array();
        for (const auto& entry : list)
            for (long long id : kListed)
                if (integerValue(valueFor(entry, "id")) == id) cached.push_back(entry);
        ASSERT_EQ(cached.size(), std::size(kListed));
        MVTtirraDataBase::insertDynamicWithArr(cached, "1001");
        show();
        settle();
        ASSERT_EQ(home->dataArray().size(), std::size(kListed));
    }
    int rowOf(long long id) const { return home->postIndexWithId(std::to_string(id)); }
    const Json& listed(long long id) { return home->dataArray().at(size_t(rowOf(id))).raw; }
    std::shared_ptr<MVTDetailsViewController> shownDetails() const {
        auto stack = std::dynamic_pointer_cast<NavigationController>(home->presentedViewController());
        return stack && !stack->viewControllers().empty()
                   ? std::dynamic_pointer_cast<MVTDetailsViewController>(stack->viewControllers().front())
                   : nullptr;
    }
    // The row of the post, brought into view.
    std::shared_ptr<MVTPersonCell> shownRow(long long id) {
        const int row = rowOf(id);
        if (row < 0) return nullptr;
        home->myTable()->scrollToRowAtIndexPath({3, row}, TableViewScrollPosition::Top, false);
        driver->pump();
        return home->cellAtRow(row);
    }
    // Opens the post's detail screen with a touch on its row beside its time, at the top right.
    void openByTouch(long long id) {
        auto cell = shownRow(id);
        ASSERT_TRUE(cell) << id;
        const Point centre = driver->centerOf(*cell);
        const Rect frame = cell->frame();
        ASSERT_TRUE(driver->tapPoint({centre.x + frame.width() / 2 - 30, centre.y - frame.height() / 2 + 25}));
        ASSERT_TRUE(pumpUntil([&] { return shownDetails() && textOf(shownDetails()->myDict().raw, "id") == std::to_string(id); }));
        details = shownDetails();
        settle();
    }
    // Goes back from the front screen as a person does, and lets the screen go.
    void leave() {
        ASSERT_TRUE(driver->goBack());
        driver->settle();
    }
    // Every text the row of the post shows.
    std::string rowTexts(long long id) {
        auto cell = shownRow(id);
        std::string texts;
        std::function<void(const View&)> walk = [&](const View& view) {
            if (!view.displayedText().empty()) texts += view.displayedText() + "|";
            for (const auto& sub : view.subviews()) walk(*sub);
        };
        if (cell) walk(*cell);
        return texts;
    }
    // The request to `path` is on its way, then the outcome the service was told comes late;
    // true once the app has nothing more in flight.
    bool answered() {
        return pumpUntil([] {
            return HttpEngine::shared().activeCount() == 0 && !RunLoop::main().hasPendingTasks();
        });
    }
    size_t sent(const std::string& path) { return requestsTo(path).size(); }
    Json serviceComments(long long id) { return get("feed/" + std::to_string(id) + "/comments/1", {{"limit", "50"}}); }
    Json serviceState(long long id) { return get("user/1001/feed/" + std::to_string(id) + "/stateCount"); }
    int serviceCommentsWith(long long id, const std::string& text) {
        int n = 0;
        for (const auto& comment : serviceComments(id)) n += textOf(comment, "content") == text;
        return n;
    }
    // A toast with the text shown over the window itself, above every screen.
    // (It is fading out, so the driver's search for what shows passes it by.)
    bool toastOverWindow(const std::string& text) {
        for (const auto& view : driver->window().subviews())
            if (view->displayedText() == text) return true;
        return false;
    }
    // The praisers the row shows and its praise count.
    std::string rowPraisers(long long id) {
        auto cell = shownRow(id);
        return cell && cell->praiseUsersLa() && cell->praiseUsersLa()->superview() ? cell->praiseUsersLa()->text() : "";
    }
    std::string rowPraiseCount(long long id) {
        auto cell = shownRow(id);
        auto label = cell ? std::dynamic_pointer_cast<Label>(cell->praiseButton()->viewWithTag(MVTPersonCell::kPraiseCountTag))
                          : nullptr;
        return label ? label->text() : "";
    }
    // The front-most button on screen that passes `test` (the list's rows lie behind).
    std::shared_ptr<View> frontButton(const std::function<bool(const Button&)>& test) {
        auto all = driver->findAll([&](const View& v) {
            auto* button = dynamic_cast<const Button*>(&v);
            return button && test(*button);
        });
        return all.empty() ? nullptr : all.back();
    }
};

// A fault for the next request of one route, held at the service until the test lets it go:
// time enough to leave the screen.
Fault late(Fault::Outcome outcome, const std::string& body = {}) {
    Fault fault;
    fault.outcome = outcome;
    fault.hold = std::make_shared<sample_service::Hold>();
    fault.body = body;
    fault.times = 1;
    return fault;
}


TEST_F(DetailsLeftBeforeReplyTest, TheActionCompletesWhereverTheUserWent) {
    showHome();
    using O = Fault::Outcome;
    struct Row {
        const char* name;
        long long post;
        const char* method;
        std::string route;  // the fault's pattern
        std::string path;   // the request's path
        Fault fault;
        // Takes the action on the open detail screen, by touch.
        std::function<void()> act;
        // What shows over the window once the late reply came (empty: no toast).
        std::string toast;
        std::string alert;
        // Checks once the reply came, before the screen is opened again.
        std::function<void()> check;
    };
    const std::string post40Comment = "/services/norvo/user/1001/40/feedcomment";
    auto typeComment = [this](const std::string& text) {
        return [this, text] {
            ASSERT_TRUE(driver->tap(driver->byAccessibilityValue("评论")));
            driver->settle();
            ASSERT_TRUE(details->messageTextView()->isFirstResponder());
            ASSERT_TRUE(driver->type(text));
            ASSERT_TRUE(driver->tapText("发送"));
        };
    };
    // Post 40 as the service holds it, cached, listed and shown in its row: praised by
    // `name` alone, or by nobody.
    auto praisedBy = [this](const std::string& name) {
        return [this, name] {
            const std::string love = name.empty() ? "0" : "1";
            EXPECT_EQ(textOf(serviceState(40), "love"), love);
            const Json cached = cachedPost(40);
            EXPECT_EQ(textOf(cached, "love"), love);
            EXPECT_EQ(textOf(cached, "likeCount"), love);
            EXPECT_EQ(textOf(listed(40), "love"), love);
            EXPECT_EQ(textOf(listed(40), "likeCount"), love);
            EXPECT_EQ(rowPraisers(40), name);
            EXPECT_EQ(rowPraiseCount(40), love);
        };
    };
    // The forward screen from the tool bar, a comment, "发送", then back at once: the
    // screen asks before dropping the comment, and "确定" leaves.
    auto forwardWith = [this](const std::string& text) {
        return [this, text] {
            ASSERT_TRUE(driver->tap(driver->byAccessibilityValue("转发")));
            driver->settle();
            auto stack = std::dynamic_pointer_cast<NavigationController>(details->presentedViewController());
            ASSERT_TRUE(stack);
            auto forward = std::dynamic_pointer_cast<MVTForwardViewController>(stack->viewControllers().front());
            ASSERT_TRUE(forward);
            ASSERT_TRUE(driver->tap(forward->messageTextView()));
            ASSERT_TRUE(driver->type(text));
            ASSERT_TRUE(driver->tap(forward->sendBtn()));
            ASSERT_TRUE(driver->goBack());
            ASSERT_TRUE(driver->alert());
            ASSERT_TRUE(driver->pressAlertButton(1));
            driver->settle();
        };
    };
    auto praise = [this] { ASSERT_TRUE(driver->tap(details->headPraiseBtn())); };
    const Row rows[] = {
        {"comment", 40, "POST", "services/norvo/user/%@/%@/feedcomment", post40Comment, late(O::Answer),
         typeComment("晚到的评论"), "", "",
         [this] {
             EXPECT_EQ(serviceCommentsWith(40, "晚到的评论"), 1);
             const Json cached = cachedPost(40);
             EXPECT_EQ(textOf(cached, "commentCount"), "1");
             ASSERT_FALSE(cached["comments"].empty());
             EXPECT_EQ(textOf(cached["comments"][0], "content"), "晚到的评论");
             EXPECT_EQ(listed(40)["comments"], cached["comments"]);
             EXPECT_NE(rowTexts(40).find("晚到的评论"), std::string::npos) << rowTexts(40);
         }},
        {"comment refused", 40, "POST", "services/norvo/user/%@/%@/feedcomment", post40Comment,
         late(O::Body, R"({"success":0,"message":"评论太频繁了"})"), typeComment("被拒的评论"), "评论太频繁了", "",
         [this] {
             EXPECT_EQ(serviceCommentsWith(40, "被拒的评论"), 0);
             EXPECT_EQ(textOf(cachedPost(40), "commentCount"), "1");
             EXPECT_EQ(rowTexts(40).find("被拒的评论"), std::string::npos);
         }},
        {"comment taken, no reply", 39, "POST", "services/norvo/user/%@/%@/feedcomment",
         "/services/norvo/user/1001/39/feedcomment", late(O::ActThenClose), typeComment("没有回音的评论"), "", "",
         [this] {
             // The service has it, once: the app asks it instead of calling the comment failed,
             // and shows it as it shows a comment whose reply came.
             EXPECT_EQ(serviceCommentsWith(39, "没有回音的评论"), 1);
             ASSERT_TRUE(pumpUntil([this] { return rowTexts(39).find("没有回音的评论") != std::string::npos; }))
                 << rowTexts(39);
             EXPECT_EQ(textOf(cachedPost(39)["comments"][0], "content"), "没有回音的评论");
         }},
        {"voice comment", 41, "POST", "services/norvo/user/%@/%@/feedcomment", "/services/norvo/user/1001/41/feedcomment",
         late(O::Answer),
         [this] {
             ASSERT_TRUE(driver->tap(driver->byAccessibilityValue("评论")));
             driver->settle();
             ASSERT_TRUE(driver->tap(details->vedioBt()));
             const int finger = driver->beginTouch(driver->centerOf(*details->vedioImageView()));
             driver->advance(2.2);
             driver->endTouch(finger);
             // The voice is converted in the background, then sent.
             ASSERT_TRUE(pumpUntil([&] { return sent("/services/norvo/user/1001/41/feedcomment") == 1; }));
         },
         "", "",
         [this] {
             const Json comments = serviceComments(41);
             ASSERT_FALSE(comments.empty());
             EXPECT_FALSE(comments[0]["attachmentList"].empty());
             const Json cached = cachedPost(41);
             ASSERT_FALSE(cached["comments"].empty());
             EXPECT_EQ(cached["comments"][0]["id"], comments[0]["id"]);
             EXPECT_EQ(textOf(cached, "commentCount"), textOf(serviceState(41), "commentCount"));
             // The voice is kept under the name it is played by later.
             const std::string resource = textOf(comments[0]["attachmentList"][0], "resModuleId");
             EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(MVTDetailsViewController::returnAudioPath(resource)));
         }},
        {"praise", 40, "GET", "services/norvo/user/%@/feed/%@/praise", "/services/norvo/user/1001/feed/40/praise",
         late(O::Answer), praise, "", "",
         praisedBy("王老师")},
        {"praise withdrawn", 40, "GET", "services/norvo/user/%@/feed/%@/praise",
         "/services/norvo/user/1001/feed/40/praise", late(O::Answer), praise, "", "",
         praisedBy("")},
        {"praise taken, no reply", 38, "GET", "services/norvo/user/%@/feed/%@/praise",
         "/services/norvo/user/1001/feed/38/praise", late(O::ActThenClose), praise, "", "",
         [this] { EXPECT_EQ(textOf(serviceState(38), "love"), "1"); }},
        {"vote", 9, "POST", "services/norvo/user/%@/save/vote/%@/answer", "/services/norvo/user/1001/save/vote/501/answer",
         late(O::Answer),
         [this] {
             ASSERT_TRUE(driver->tap(frontButton([](const Button& b) {
                 return b.accessibilityHint() == "5012" && b.accessibilityLabel().empty();
             })));
             ASSERT_TRUE(driver->tap(frontButton([](const Button& b) { return b.titleForState(ControlStateNormal) == "投票"; })));
         },
         "", "",
         [this] {
             const Json vote = get("user/1001/refresh/501/vote")["vote"];
             const Json cached = cachedPost(9);
             EXPECT_EQ(cached["vote"], vote);
             EXPECT_EQ(listed(9)["vote"], vote);
         }},
        {"forward refused", 42, "POST", "services/norvo/user/%@/share/%@", "/services/norvo/user/1001/share/42",
         late(O::Body, R"({"success":0,"message":"该动态不能转发"})"),
         forwardWith("被拒的转发"),
         "", "该动态不能转发",
         [this] {
             for (const auto& post : get("feed/1001/list/1", {{"limit", "50"}}))
                 EXPECT_NE(textOf(post, "content"), "被拒的转发");
         }},
        {"forward", 42, "POST", "services/norvo/user/%@/share/%@", "/services/norvo/user/1001/share/42", late(O::Answer),
         forwardWith("大家看看"),
         "转发成功", "",
         [this] {
             int forwards = 0;
             for (const auto& post : get("feed/1001/list/1", {{"limit", "50"}}))
                 forwards += textOf(post, "content") == "大家看看" && textOf(post, "type") == "share";
             EXPECT_EQ(forwards, 1);
         }},
        {"delete refused", 38, "GET", "services/norvo/user/%@/feed/%@/message/delete",
         "/services/norvo/user/1001/feed/38/message/delete", late(O::Body, R"({"success":0,"message":"no"})"),
         [this] {
             ASSERT_TRUE(driver->tapText("删除"));
             ASSERT_TRUE(driver->alert());
             ASSERT_TRUE(driver->pressAlertButton(0));  // "确定"
         },
         "删除失败,请重新删除", "",
         [this] {
             EXPECT_EQ(textOf(serviceState(38), "success"), "1");
             EXPECT_FALSE(cachedPost(38).is_null());
             EXPECT_GE(rowOf(38), 0);
         }},
        {"delete", 38, "GET", "services/norvo/user/%@/feed/%@/message/delete",
         "/services/norvo/user/1001/feed/38/message/delete", late(O::Answer),
         [this] {
             ASSERT_TRUE(driver->tapText("删除"));
             ASSERT_TRUE(driver->pressAlertButton(0));
         },
         "", "删除成功",
         [this] {
             EXPECT_EQ(textOf(serviceState(38), "success"), "0");
             EXPECT_TRUE(cachedPost(38).is_null());
             EXPECT_LT(rowOf(38), 0);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = sent(row.path);
        openByTouch(row.post);
        if (HasFatalFailure()) return;
        service().setFault(row.method, row.route, row.fault);
        row.act();
        if (HasFatalFailure()) return;
        // Gone before the service answers.
        ASSERT_TRUE(pumpUntil([&] { return sent(row.path) == before + 1; }));
        leave();
        EXPECT_FALSE(home->presentedViewController());
        details.reset();
        row.fault.hold->release();
        ASSERT_TRUE(answered());
        if (!row.toast.empty()) {
            EXPECT_TRUE(toastOverWindow(row.toast)) << driver->dump();
        }
        if (!row.alert.empty()) {
            auto alert = driver->alert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title() + alert->message(), row.alert);
            driver->pressAlertButton(0);
        }
        driver->settle();
        EXPECT_EQ(sent(row.path), before + 1);
        row.check();
        if (rowOf(row.post) < 0) continue;

        // Opened again: the screen, the cached post and the row show what the service holds.
        openByTouch(row.post);
        if (HasFatalFailure()) return;
        const Json state = serviceState(row.post);
        const Json cached = cachedPost(row.post);
        EXPECT_EQ(details->adjustlb()->text(), textOf(state, "commentCount"));
        EXPECT_EQ(textOf(cached, "commentCount"), textOf(state, "commentCount"));
        EXPECT_EQ(textOf(listed(row.post), "commentCount"), textOf(state, "commentCount"));
        EXPECT_EQ(textOf(cached, "likeCount"), textOf(state, "likeCount"));
        EXPECT_EQ(textOf(cached, "love"), textOf(state, "love"));
        EXPECT_EQ(details->buttomLa()->text(), textOf(state, "love") == "1" ? "已赞" : "赞");
        const Json comments = serviceComments(row.post);
        ASSERT_EQ(details->dataArray().size(), std::min<size_t>(comments.size(), 15));
        for (size_t i = 0; i < details->dataArray().size(); ++i)
            EXPECT_EQ(details->dataArray().at(i).raw["id"], comments[i]["id"]);
        leave();
        details.reset();
    }
}

}  // namespace
