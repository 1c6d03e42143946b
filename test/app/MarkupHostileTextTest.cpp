// What people type against the readers that render it as markup: typed text shows as the
// characters typed, the service's own markup (line breaks, faces) still renders, and no
// picture is asked of an address other than the service's and its file server's.

#include "RoadFixture.h"
#include "composer/MVTSaveDynamicCell.h"
#include "contacts/MVTGongGaoTableViewCell.h"
#include "core/MVTAccount.h"
#include "core/MVTtirraDataBase.h"
#include "details/MVTCommentCell.h"
#include "parts/PostRecord.h"
#include "notices/NoticeShared.h"

#include "platform/Markup.h"
#include "platform/Values.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Another name of the sample service's own host: a picture there is a stranger's picture,
// and were it fetched, the service would record it.
std::string strangerOf(const std::string& base) {
    std::string stranger = base;
    stranger.replace(stranger.find("127.0.0.1"), 9, "localhost");
    return stranger;
}

class MarkupHostileTextTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        HtmlLayout::clearCache();
        LazyImageView::clearCache();
        MVTAccount::resetSharedInstanceForTests();
    }
    void TearDown() override {
        MVTAccount::resetSharedInstanceForTests();
        ServiceTest::TearDown();
    }
    bool asked(const std::string& path) {
        for (const auto& request : service().requests())
            if (request.path == path) return true;
        return false;
    }
};

TEST_F(MarkupHostileTextTest, TypedTextShowsAsTypedInEveryReader) {
    const std::string stranger = strangerOf(baseUrl());
    struct Typed {
        const char* name;
        std::string text;
    };
    const std::vector<Typed> texts = {
        {"tags", "春游<b>&amp;</b>"},
        {"entities", "a &lt; b &amp;&amp; c &#60; d &nbsp;e"},
        {"an unclosed tag", "看这里 <img src=x onerror=alert(1)"},
        {"a script element", "<script>alert('点我')</script>好"},
        {"a remote picture and a link", "<img src=\"" + stranger + "track.png?who=viewer\"/><a href=\"" + stranger +
                                            "\">点我</a>"},
        {"quotes", "他说\"好\"和'行'"},
        {"1 MB without spaces", std::string(1024 * 1024, 'x')},
    };
    struct Reader {
        const char* name;
        std::function<std::string(const std::string& typed)> markup;
    };
    const std::vector<Reader> readers = {
        {"feed post", [](const std::string& t) { return post::convertText(escapeTypedText(t), Json::object(), {}); }},
        {"comment", [this](const std::string& t) { return MVTCommentCell::commentHtml(escapeTypedText(t), baseUrl()); }},
        {"notice", [](const std::string& t) { return notices::noticeBodyMarkup(escapeTypedText(t)); }},
        {"announcement", [](const std::string& t) { return MVTGongGaoTableViewCell::bodyMarkup(escapeTypedText(t)); }},
        {"unsent post", [](const std::string& t) { return MVTSaveDynamicCell::markupOf(t); }},
    };
    for (const auto& typed : texts)
        for (const auto& reader : readers) {
            auto layout = HtmlLayout::layoutFor(reader.markup(typed.text), {}, 300);
            ASSERT_TRUE(layout);
            const std::string where = std::string(reader.name) + ", " + typed.name;
            // The 1 MB text wraps anywhere; what is laid out of it (views lay out the first
            // platform::kShownTextLimit bytes and end with "…") is exactly what was typed.
            std::string shown = layout->plainText();
            std::erase(shown, '\n');
            const std::string ellipsis = "\u2026";
            if (typed.text.size() > platform::kShownTextLimit && shown.ends_with(ellipsis)) {
                shown.resize(shown.size() - ellipsis.size());
                EXPECT_GT(shown.size(), platform::kShownTextLimit / 2) << where;
                EXPECT_EQ(typed.text.compare(0, shown.size(), shown), 0) << where;
            } else {
                EXPECT_EQ(shown, typed.text) << where;
            }
            EXPECT_TRUE(layout->attachments().empty()) << where;
            EXPECT_TRUE(layout->links().empty()) << where;
        }
}

TEST_F(MarkupHostileTextTest, TheServiceMarkupStillShowsItsLinesAndFaces) {
    // A post written elsewhere, with the service's line breaks and an emoticon token.
    auto layout = HtmlLayout::layoutFor(
        post::convertText("第一行</br>第二行 [em:1:] <b>粗</b>", Json::object(), {}), {}, 300);
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->plainText().find("第一行"), std::string::npos);
    EXPECT_NE(layout->plainText().find("\n第二行"), std::string::npos);
    EXPECT_EQ(layout->plainText().find("<b>"), std::string::npos);
    ASSERT_EQ(layout->attachments().size(), 1u);
    EXPECT_TRUE(layout->attachments()[0].image);
    // Typed next to the tokens, the faces and the lines still come out as such.
    const std::string typed = escapeTypedText("<i>好</i>") + "[em:2:]</br>下一行";
    layout = HtmlLayout::layoutFor(post::convertText(typed, Json::object(), {}), {}, 300);
    EXPECT_NE(layout->plainText().find("<i>好</i>"), std::string::npos);
    EXPECT_NE(layout->plainText().find("\n下一行"), std::string::npos);
    ASSERT_EQ(layout->attachments().size(), 1u);
    EXPECT_TRUE(layout->attachments()[0].image);
}

TEST_F(MarkupHostileTextTest, PicturesOfMarkupComeOnlyFromTheServiceAndItsFileServer) {
    const std::string base = baseUrl(), stranger = strangerOf(base);
    MVTAccount::sharedInstance().setVfsUrl(stranger + "vfs");
    struct Address {
        std::string url;
        bool allowed;
    };
    const std::vector<Address> addresses = {
        {base + "static/images/honor/1.png", true},
        {stranger + "vfs/a/b.png", true},
        {stranger + "vfsother.png", false},
        {stranger + "track.png?who=viewer", false},
        {"http://127.0.0.1:1@" + stranger.substr(7) + "x.png", false},
        {"HTTP://127.0.0.1" + base.substr(16) + "upper.png", true},
        {base.substr(0, base.size() - 1) + "0/x.png", false},
        {"https://example.invalid/p.png", false},
        {"file:///etc/hostname", false},
        {"", false},
    };
    for (const auto& address : addresses) EXPECT_EQ(isMarkupPictureAllowed(address.url), address.allowed) << address.url;

    // In a text on screen: the allowed pictures are asked for, the stranger's never.
    auto png = Image::imageWithColor(Color::red(), {8, 8})->pngData();
    service().setReply("GET", "/ok.png", sample_service::Reply::text(png, "image/png"));
    service().setReply("GET", "/vfs/ok.png", sample_service::Reply::text(png, "image/png"));
    service().setReply("GET", "/track.png", sample_service::Reply::text(png, "image/png"));
    auto screen = std::make_shared<ViewController>();
    UiDriver driver;
    driver.show(screen);
    auto text = std::make_shared<HtmlTextView>(Rect(0, 0, 300, 60));
    text->setHtml("<img src='" + base + "ok.png'><img src='" + stranger + "track.png?who=viewer'><img src='" +
                      stranger + "vfs/ok.png'>",
                  {});
    screen->view()->addSubview(text);
    text->layoutIfNeeded();
    ASSERT_EQ(text->subviews().size(), 3u);
    auto first = std::dynamic_pointer_cast<LazyImageView>(text->subviews()[0]);
    auto third = std::dynamic_pointer_cast<LazyImageView>(text->subviews()[2]);
    ASSERT_TRUE(first && third);
    ASSERT_TRUE(pumpUntil([&] { return first->image() && third->image(); }));
    EXPECT_FALSE(std::dynamic_pointer_cast<LazyImageView>(text->subviews()[1])->image());

    // A page the app builds from text follows the same rule; a page opened from an address
    // does not.
    auto web = std::make_shared<WebView>(Rect(0, 0, 300, 300));
    screen->view()->addSubview(web);
    web->loadHTMLString("<p>作业</p><img src='" + stranger + "track.png'><img src='" + base + "ok.png?page'>", "");
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& request : service().requests())
            if (request.target == "/ok.png?page") return true;
        return false;
    }));
    driver.pump();
    EXPECT_FALSE(asked("/track.png"));
    EXPECT_TRUE(asked("/vfs/ok.png"));
}

class TypedPostRoadTest : public testing_support::RoadTest {
protected:
    // Each launch starts on the login screen, so a second user can sign in.
    void beforeLaunch() override { MVTtirraDataBase::deleteSaveUser(); }
};

TEST_F(TypedPostRoadTest, APostTypedWithTagsShowsTheTypedCharactersToWriterAndReader) {
    const std::string typed = "春游<b>&amp;</b><img src=\"" + strangerOf(baseUrl()) + "track.png?who=viewer\"/>";
    signIn("student", "student123");
    ASSERT_EQ(run("tap +\nwait 1\ntap 图文\nwait 1\ntap 文字内容\ntype " + typed + "\ntap 完成\ntap 发布\nwait 1\n"), 0)
        << messages.str();
    const std::string publish = "services/norvo/postMessage/essay/2001/publish";
    ASSERT_TRUE(pumpUntil([&] { return service().lastRequest(publish).has_value(); }));
    // The service keeps the text escaped, so every reader renders it as text.
    const auto sent = *service().lastRequest(publish);
    std::string content;
    for (const auto& part : sent.parts)
        if (part.name == "content") content = part.bytes;
    EXPECT_EQ(content, escapeTypedText(typed));
    ASSERT_TRUE(waitFor([&] { return !tabBar()->presentedViewController(); }));

    // The writer's feed, then a reader's, shows exactly what was typed.
    auto showsTyped = [&] {
        return !driver->findAll([&](const View& v) { return v.displayedText() == typed && !v.isHidden(); }).empty();
    };
    ASSERT_TRUE(waitFor(showsTyped)) << messages.str();
    signIn("teacher", "teacher123");
    ASSERT_TRUE(waitFor(showsTyped)) << messages.str();
    for (const auto& request : service().requests()) EXPECT_NE(request.path, "/track.png");
}

}  // namespace
