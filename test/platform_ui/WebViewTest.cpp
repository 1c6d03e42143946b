/*
 * Drives a WebView through page loads from a test service, local files and markup strings, and
 * checks what it shows and reports. Each test starts a load, runs the loop until the recording
 * delegate has seen an end or the view is idle, and then reads the view's text, pictures, script
 * answers or drawn pixels. The delegate's event list is shared by the loads of one test, so it has
 * to be emptied before a wait for the end of a further load. Pictures arrive apart from the page
 * and need a wait of their own.
 */
#include "support/PhotoDecodes.h"
#include "support/PhotoWriters.h"
#include "support/ServiceFixture.h"

#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTable.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <cmath>

using namespace platform;
using sample_service::RecordedRequest;
using sample_service::Reply;

namespace {

// Keeps what the view tells its delegate, in order. An entry of asked and the entry of types at
// the same index belong to one question; events holds only "start", "finish" and "fail".
struct WebRecorder : WebViewDelegate {
    std::vector<std::string> events;
    std::vector<std::string> asked;
    std::vector<WebViewNavigationType> types;
    std::optional<HttpError> error;
    // Compared with the whole address, so a prefix or a scheme alone does not match a longer one.
    std::string refuse;  // an address this delegate refuses

    bool webViewShouldStartLoadWithRequest(WebView&, const UrlRequest& request, WebViewNavigationType type) override {
        // Recorded before the answer is given, so a refused address shows up here as well.
        asked.push_back(request.url());
        types.push_back(type);
        return request.url() != refuse;
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const HttpError& e) override {
        events.push_back("fail");
        error = e;
    }
    // Looks at the last event only. A "finish" left from an earlier load would satisfy it at once,
    // which is why events is cleared before the next load.
    bool ended() const {
        return !events.empty() && (events.back() == "finish" || events.back() == "fail");
    }
};

// Stands for an object offered to page scripts. It records each call that reaches it, also one it
// then answers with false.
struct Bridge : ScriptObject {
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    bool callFromScript(const std::string& operation, const std::vector<std::string>& arguments) override {
        calls.emplace_back(operation, arguments);
        // True only for the two operations the script test uses.
        return operation == "goBack" || operation == "say";
    }
};

class WebViewTest : public testing_support::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The tests' numbers rest on this size: a width of 320 points gives pictures at most 304
        // wide, and the renders use the same 320 by 480.
        web = std::make_shared<WebView>(Rect(0, 0, 320, 480));
        delegate = std::make_shared<WebRecorder>();
        web->setDelegate(delegate);
    }
    // Loads an address and waits for its end, be it success or failure. Only events is cleared:
    // asked, types and error keep what earlier loads left. It suits only loads that do start,
    // since a refused or invalid address brings no event and the wait could not succeed.
    void load(const std::string& url) {
        delegate->events.clear();
        web->loadRequest(UrlRequest(url));
        // A fatal assertion in a helper leaves the helper only; the calling test goes on with its
        // next line.
        ASSERT_TRUE(pumpUntil([&] { return delegate->ended(); })) << url;
    }
    void serve(const std::string& path, const std::string& html) {
        service().route("GET", path, [html](const RecordedRequest&) { return Reply::text(html, "text/html; charset=utf-8"); });
    }
    // Finds a picture by the address its view carries as accessibility value, which is the src as
    // the markup writes it, not the resolved one. It looks at the direct subviews of the scroll
    // view, takes the first match and gives nullptr when there is none.
    std::shared_ptr<ImageView> pictureWithSource(const std::string& src) {
        for (auto& view : web->scrollView()->subviews())
            if (auto picture = std::dynamic_pointer_cast<ImageView>(view); picture && picture->accessibilityValue() == src)
                return picture;
        return nullptr;
    }

    std::shared_ptr<WebView> web;
    std::shared_ptr<WebRecorder> delegate;
};

TEST_F(WebViewTest, LoadsAPageShowingItsTitleTextLinksAndPicturesWithoutRunningItsScripts) {
    load(baseUrl() + "pages/advert");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    EXPECT_EQ(web->loadedRequests()[0].url(), baseUrl() + "pages/advert");
    EXPECT_TRUE(service().lastRequest("/pages/advert"));
    // The page's script would have changed the title.
    EXPECT_EQ(web->pageTitle(), "春季开放日");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "春季开放日");
    EXPECT_EQ(web->pageText(),
              "春季开放日\n欢迎家长走进课堂，和孩子一起度过一个上午。\n上午九点：升旗仪式与班级展示。\n"
              "十点半：亲子阅读。\n关闭页面");
    // The picture without an address is skipped and does not shift the others.
    EXPECT_EQ(web->imageSources(), (std::vector<std::string>{baseUrl() + "pages/pictures/1.png",
                                                             baseUrl() + "pages/pictures/2.png",
                                                             baseUrl() + "pages/pictures/3.png"}));
    EXPECT_EQ(web->linkAddresses(), (std::vector<std::string>{"closewebview:"}));
    // Only the script passed in by this test is listed; reading pageTitle() adds nothing, and the
    // page's own script does not appear.
    EXPECT_EQ(web->evaluatedScripts(), (std::vector<std::string>{"document.title"}));
}

TEST_F(WebViewTest, FetchesThePicturesOfThePageAfterItFinished) {
    load(baseUrl() + "pages/advert");
    auto second = pictureWithSource(baseUrl() + "pages/pictures/2.png");
    ASSERT_NE(second, nullptr);
    // Checked before the wait for the image, so the layout must have the right size as soon as the
    // load has ended, whether or not the picture has arrived.
    EXPECT_EQ(second->frame().size, (Size{240, 160}));
    ASSERT_TRUE(pumpUntil([&] { return second->image() != nullptr; }));
    EXPECT_EQ(second->image()->pixelWidth(), 240);
    EXPECT_EQ(second->image()->colorAt(10, 10), Color::rgb255(58, 145, 32));
}

TEST_F(WebViewTest, TheDelegateRefusesANavigationAndNothingIsLoaded) {
    delegate->refuse = "closewebview:";
    // Not through load(): a refused navigation gives neither "finish" nor "fail", so there would
    // be no end to wait for.
    web->loadRequest(UrlRequest("closewebview:"));
    // The condition holds at once, as there is no event to wait for.
    pumpUntil([] { return true; });
    EXPECT_TRUE(web->loadedRequests().empty());
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"closewebview:"}));

    // The same from a link of a loaded page, found and tapped on screen.
    load(baseUrl() + "pages/advert");
    // Drops the page's own "start" and "finish", so that the list stays empty only if the tapped
    // link starts nothing.
    delegate->events.clear();
    UiDriver driver;
    auto screen = std::make_shared<ViewController>();
    driver.show(screen);
    screen->view()->addSubview(web);
    // Scrolls to the bottom, where the link is the last text of the page. With content 700 points
    // high in a view of 480, the offset would be 220.
    web->scrollView()->setContentOffset({0, web->scrollView()->contentSize().height - web->bounds().height()});
    ASSERT_TRUE(driver.tapText("关闭页面"));
    driver.pump();
    EXPECT_EQ(delegate->asked.back(), "closewebview:");
    EXPECT_EQ(delegate->types.back(), WebViewNavigationType::LinkClicked);
    // The one request is the page itself; neither refused attempt was counted.
    EXPECT_EQ(web->loadedRequests().size(), 1u);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(web->pageTitle(), "春季开放日");
}

TEST_F(WebViewTest, AnAddressThatIsNotAValidAddressTextStartsNothing) {
    // In turn: no text, a raw space, characters outside ASCII, a percent sign without two hex
    // digits, and angle brackets.
    for (const std::string bad : {"", "http://127.0.0.1/a b", "http://127.0.0.1/页面", "http://x/%zz", "http://x/<a>"}) {
        web->loadRequest(UrlRequest(bad));
        EXPECT_FALSE(WebView::isValidAddress(bad)) << bad;
    }
    pumpUntil([] { return true; });
    EXPECT_TRUE(web->loadedRequests().empty());
    // The delegate is not even asked, so the address is checked before the question is put, unlike
    // a refused navigation, which does appear in asked.
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_TRUE(delegate->events.empty());
    // The counterpart of the bad ones: the space and the Chinese character are written as escapes,
    // while the query and fragment marks stand as they are.
    EXPECT_TRUE(WebView::isValidAddress("http://127.0.0.1/a%20b?x=1&y=%E4%B8%AD#top"));
}

TEST_F(WebViewTest, EscapingMakesAnAddressValidAndKeepsItsPunctuation) {
    const std::string raw = "http://h/report/7?name=王 老师&type=feed#x";
    const std::string escaped = WebView::addingPercentEscapes(raw);
    // Each UTF-8 byte becomes one escape, so 王 gives the three escapes %E7%8E%8B and the space
    // gives %20. The marks : / ? = & # keep their meaning and stay.
    EXPECT_EQ(escaped, "http://h/report/7?name=%E7%8E%8B%20%E8%80%81%E5%B8%88&type=feed#x");
    EXPECT_TRUE(WebView::isValidAddress(escaped));
    // A percent sign that begins no escape is itself escaped, otherwise the result would not be a
    // valid address.
    EXPECT_EQ(WebView::addingPercentEscapes("a%b"), "a%25b");
    // Here # is part of a file name and becomes %23. Left alone, as in the address above, it would
    // begin a fragment and cut the path short.
    EXPECT_EQ(WebView::fileUrlWithPath("/tmp/我的 文件#1.txt"), "file:///tmp/%E6%88%91%E7%9A%84%20%E6%96%87%E4%BB%B6%231.txt");
}

TEST_F(WebViewTest, ALoadWithoutAReplyFailsAndAnErrorStatusShowsItsPage) {
    // Relies on nothing listening on port 1 of the local machine, so the connection fails and no
    // reply comes.
    load("http://127.0.0.1:1/nothing-here");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail"}));
    ASSERT_TRUE(delegate->error);
    EXPECT_FALSE(web->isLoading());

    service().route("GET", "pages/missing", [](const RecordedRequest&) {
        return Reply::text("<html><head><title>找不到</title></head><body>没有这个页面</body></html>",
                           "text/html; charset=utf-8", 404);
    });
    load(baseUrl() + "pages/missing");
    // An HTTP error status is still a reply: the load counts as finished and the body that came
    // with the 404 is shown.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "找不到");
    EXPECT_EQ(web->pageText(), "没有这个页面");

    // The text of this address is well formed, so the load starts and then fails as BadUrl. An
    // address with invalid text, by contrast, starts nothing at all.
    load("tel:10086");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail"}));
    EXPECT_EQ(delegate->error->kind, HttpError::Kind::BadUrl);
}

TEST_F(WebViewTest, LocalFilesShowByTheirKindAndTextIsNeverMarkup) {
    const auto text = home_ / "note.txt";
    ASSERT_TRUE(writeFileAtomically(text, "第一行 <b>粗</b> & <script>x()</script>\n第二行"));
    load(WebView::fileUrlWithPath(text.string()));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(web->pageText(), "第一行 <b>粗</b> & <script>x()</script>\n第二行");
    // The text sits in a pre element with &, < and > written as entities, so a script that reads
    // the body finds no b or script element in it.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"),
              "<pre>第一行 &lt;b&gt;粗&lt;/b&gt; &amp; &lt;script&gt;x()&lt;/script&gt;\n第二行</pre>");

    const auto page = home_ / "page.html";
    ASSERT_TRUE(writeFileAtomically(page, "<html><head><title>本地</title></head><body><p>你好</p><img src='a.png'></body></html>"));
    load(WebView::fileUrlWithPath(page.string()));
    EXPECT_EQ(web->pageTitle(), "本地");
    // The address comes back as written, not resolved against the file's folder.
    EXPECT_EQ(web->imageSources(), (std::vector<std::string>{"a.png"}));

    // The old binary Office formats are not read here: such a file fails to load (its
    // owner offers it to other programs), whatever it holds but a page saved under their
    // names, which shows as that page.
    const std::string compoundFile("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 binary", 15);
    // The name's extension alone does not decide the outcome. The last case is a page under an
    // .xls name, and it has to be recognised although a byte order mark and an empty line come
    // before its html tag.
    struct OfficeCase {
        const char* name;
        std::string bytes;
        const char* shown;  // nullptr: the load fails
    } officeCases[] = {
        {"report.doc", compoundFile, nullptr},
        {"marks.xls", compoundFile, nullptr},
        {"lesson.ppt", compoundFile, nullptr},
        {"letter.doc", "{\\rtf1 rich text}", nullptr},
        {"成绩.xls",
         "\xEF\xBB\xBF\r\n<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><meta charset=\"utf-8\"></head>"
         "<body><table><tr><td>语文</td><td>95</td></tr></table></body></html>",
         "语文"},
    };
    for (const auto& c : officeCases) {
        SCOPED_TRACE(c.name);
        const auto document = home_ / c.name;
        ASSERT_TRUE(writeFileAtomically(document, c.bytes));
        load(WebView::fileUrlWithPath(document.string()));
        // The field shown has two uses: null expects a failure, and any other value expects a
        // finish and is then looked for in the page text.
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", c.shown ? "finish" : "fail"}));
        if (c.shown) {
            EXPECT_NE(web->pageText().find(c.shown), std::string::npos) << web->pageText();
        }
        // Holds for the failed loads as well: the file's name must not take the place of the
        // content.
        EXPECT_EQ(web->pageText().find(c.name), std::string::npos) << web->pageText();
    }

    load(WebView::fileUrlWithPath((home_ / "gone.txt").string()));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail"}));
}

// A local file of a kind the view cannot show fails to load, so that its owner says so;
// nothing stands in for it, least of all the file's name (the app's own "<id>^<name>" or
// "attachs_<id>"): a sound, an archive, a Targa picture, a page under a picture's name, a
// progressive JPEG too large to decode.
TEST_F(WebViewTest, ALocalFileOfAKindItCannotShowFailsAndNeverShowsItsName) {
    // 4200 by 4200 is 17.64 million pixels. The file is written as a real JPEG, so it is its size
    // and progressive coding that stop it, not damaged data.
    const auto huge = home_ / "huge.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(huge, {.width = 4200, .height = 4200, .progressive = true, .quality = 30},
                                           testing_support::quarters(4200, 4200)));
    // Byte strings that contain zeros are built with an explicit length, because a plain literal
    // would end at its first zero: the first header would keep 4 of its 10 bytes.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"990^古诗朗诵.mp3", std::string("ID3\x04\0\0\0\0\0\x0a", 10) + std::string(64, '\xff')},
        {"attachs_880004.zip", std::string("PK\x03\x04\x14\0", 6) + "entries"},
        {"990^校徽.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\0", 18) + std::string(12, '\x7f')},
        {"990^照片.jpg", "<html><body>请先登录网络</body></html>"},
        {"990^全校合影.jpg", readFile(huge, 64u << 20).value_or("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = home_ / c.name;
        ASSERT_TRUE(writeFileAtomically(file, c.bytes));
        load(WebView::fileUrlWithPath(file.string()));
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail"}));
        // The name without its extension, "990^校徽" for "990^校徽.tga", so a name shown in shortened
        // form is caught too.
        const std::string stem = file.stem().string();
        EXPECT_EQ(web->pageText().find(stem), std::string::npos) << web->pageText();
        EXPECT_EQ(web->pageTitle().find(stem), std::string::npos) << web->pageTitle();
        for (const auto& view : web->scrollView()->subviews()) {
            auto label = std::dynamic_pointer_cast<Label>(view);
            // The message may use label without a check: it is evaluated only when the expectation
            // fails, and that needs a label that is not null.
            EXPECT_FALSE(label && label->text().find(stem) != std::string::npos) << label->text();
        }
    }
}

// A camera's photo of 12 million pixels, as a page of its own and as a page's picture, is
// decoded once and off the main thread, and the view keeps it no larger than it shows it:
// drawing it on the main thread scales nothing large. It lays out as the whole picture and
// shows upright in its four colours.
TEST_F(WebViewTest, ALargePictureIsDecodedOnceOffTheMainThreadAndKeptAtTheSizeItShows) {
    const int width = 4000, height = 3000;
    const auto photo = home_ / "993^运动会合影.jpg";
    ASSERT_TRUE(testing_support::writeJpeg(photo, {.width = width, .height = height, .quality = 80},
                                           testing_support::quarters(width, height)));
    const auto page = home_ / "album.html";
    // The src is the photo's name in percent escapes, with ^ as %5E. It is relative, so it is
    // found only because page and photo lie in the same folder.
    ASSERT_TRUE(writeFileAtomically(page, "<html><body><img src='993%5E%E8%BF%90%E5%8A%A8%E4%BC%9A%E5%90%88%E5%BD%B1.jpg'>"
                                          "</body></html>"));
    testing_support::PhotoDecodes decodes(width, height);
    const double scale = Screen::mainScreen().scale();
    // The picture is 304 points wide in the view of 320. At a scale of 2 that makes 608 pixels,
    // against 4000 in the file; a fraction is rounded up.
    const int shownPixels = int(std::ceil((320 - 16) * scale));
    for (const auto& address : {WebView::fileUrlWithPath(photo.string()), WebView::fileUrlWithPath(page.string())}) {
        SCOPED_TRACE(address);
        // Each address is counted by itself; otherwise the second pass would also see the decode
        // of the first.
        decodes.clear();
        load(address);
        std::shared_ptr<ImageView> picture;
        // The end of the load does not promise the image, so this waits until a picture view
        // really holds one.
        ASSERT_TRUE(pumpUntil([&] {
            for (auto& view : web->scrollView()->subviews())
                if (auto shown = std::dynamic_pointer_cast<ImageView>(view); shown && shown->image()) picture = shown;
            return picture != nullptr;
        }));
        // Drawn before the decodes are read, so that a decode caused by the drawing would be
        // counted and break the expected single one.
        auto drawn = Renderer::render(*web, {320, 480}, scale);
        const auto seen = decodes.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].onMainThread);
        // Kept no wider than it shows, laid out as the whole picture.
        EXPECT_LE(picture->image()->pixelWidth(), shownPixels);
        // The size still tells the photo's full 4000 by 3000 although far fewer pixels are kept,
        // so layout can go by the original.
        EXPECT_NEAR(picture->image()->size().width, width, 1);
        EXPECT_NEAR(picture->image()->size().height, height, 1);
        // 3000 / 4000 is 0.75, so 304 points of width give a height of 228.
        EXPECT_EQ(picture->frame().size, (Size{320 - 16, (320 - 16) * 0.75}));
        const Rect at = picture->frame();
        // Samples the page's drawing inside the picture's frame. Points are turned into pixels by
        // the scale, and the callback's x and y count from the frame's corner.
        EXPECT_EQ(testing_support::quartersIn(at.width() * scale, at.height() * scale, [&](int x, int y) {
                      return drawn->pixelAt(int(at.minX() * scale) + x, int(at.minY() * scale) + y);
                  }),
                  "rgwb");
    }
}

TEST_F(WebViewTest, AStringLoadShowsTheMarkupItIsGivenAndReportsStartAndFinish) {
    web->loadHTMLString("<html><body><h1>标题</h1><pre style='font-size:300%'>a &lt;b&gt;\n  c</pre>"
                        "<ul><li>一</li><li>二</li></ul></body></html>",
                        "");
    EXPECT_TRUE(delegate->events.empty());  // the start comes on the next turn of the loop
    ASSERT_TRUE(pumpUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "finish"}));
    // Markup given as a string is a navigation too, and the delegate is asked about it under this
    // address.
    EXPECT_EQ(delegate->asked, (std::vector<std::string>{"about:blank"}));
    // Entities are decoded, the pre block keeps its line break and two spaces, and list items get
    // a bullet.
    EXPECT_EQ(web->pageText(), "标题\na <b>\n  c\n• 一\n• 二");
}

TEST_F(WebViewTest, AScaledPageWithoutADeviceWidthViewportIsShrunkToTheViewsWidth) {
    const std::string body = "<body><img src='/p.png' width='490' height='245'></body>";
    struct Case {
        std::string head;
        bool scales;
        Size size;
    };
    // Scaled, the page is laid out 980 wide and shrunk to 320: 490 * 320 / 980 is 160 and 245 *
    // 320 / 980 is 80. Without scaling, or with a device-width viewport, the picture is only held
    // to 304 points, and its height follows as 304 * 245 / 490 = 152.
    for (const Case& c : {Case{"", true, {160, 80}}, Case{"", false, {304, 152}},
                          Case{"<meta name='viewport' content='width=device-width'>", true, {304, 152}}}) {
        web->setScalesPageToFit(c.scales);
        web->loadHTMLString("<html><head>" + c.head + "</head>" + body + "</html>", "http://127.0.0.1:1/");
        ASSERT_TRUE(pumpUntil([&] { return web->imageSources().size() == 1 && !web->isLoading(); }));
        auto picture = pictureWithSource("/p.png");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->frame().size, c.size) << c.head << c.scales;
    }
}

// A table lies out in rows and columns with its borders; a page scaled to fit keeps the
// size its viewport asks for.
TEST_F(WebViewTest, ATableShowsItsRowsAndColumnsWithBorders) {
    const std::string table =
        "<table border='1'><tr><th>节次</th><th>时间</th><th>课程</th></tr>"
        "<tr><td>第1节</td><td>08:00-08:40</td><td>英语</td></tr>"
        "<tr><td>第2节</td><td>08:50-09:30</td><td>道德与法治</td></tr></table><p>完</p>";
    struct Case {
        std::string head;
        double fontSize;  // of the cells, in points
    };
    // Without a viewport the 16 point text shrinks with the page by 320 / 980, to about 5.22
    // points.
    for (const Case& c : {Case{"<meta name='viewport' content='width=device-width, initial-scale=1'>", 16},
                          Case{"", 16 * 320.0 / 980}}) {
        SCOPED_TRACE(c.head);
        web->setScalesPageToFit(true);
        delegate->events.clear();
        web->loadHTMLString("<html><head>" + c.head + "</head><body>" + table + "</body></html>", "");
        ASSERT_TRUE(pumpUntil([&] { return delegate->ended(); }));
        // Cells of a row are joined by tabs and rows by line breaks.
        EXPECT_EQ(web->pageText(), "节次\t时间\t课程\n第1节\t08:00-08:40\t英语\n第2节\t08:50-09:30\t道德与法治\n完");
        // Searches the whole view tree for a label with exactly this text. The last match wins,
        // and the result is null if there is none. The inner function has a declared type because
        // it calls itself.
        auto cell = [&](const std::string& text) {
            std::shared_ptr<Label> found;
            std::function<void(const std::shared_ptr<View>&)> look = [&](const std::shared_ptr<View>& v) {
                if (auto label = std::dynamic_pointer_cast<Label>(v); label && label->text() == text) found = label;
                for (const auto& sub : v->subviews()) look(sub);
            };
            look(web);
            return found;
        };
        for (const char* text : {"节次", "时间", "课程", "第1节", "08:00-08:40", "英语", "第2节", "道德与法治"})
            ASSERT_TRUE(cell(text)) << text;
        // Converts to the web view's coordinates, so that cells can be compared whatever views
        // they sit in.
        auto at = [&](const std::string& text) { return cell(text)->convertRectTo(cell(text)->bounds(), web.get()); };
        // Columns: the cells of a column start at one x; rows: the cells of a row share a middle.
        for (const auto& column : std::vector<std::vector<std::string>>{{"第1节", "第2节"}, {"08:00-08:40", "08:50-09:30"}})
            EXPECT_EQ(at(column[0]).x(), at(column[1]).x());
        EXPECT_LT(at("第1节").maxX(), at("08:00-08:40").x());
        EXPECT_LT(at("08:00-08:40").maxX(), at("英语").x());
        EXPECT_NEAR(at("第1节").midY(), at("英语").midY(), 0.5);
        EXPECT_LT(at("节次").maxY(), at("第1节").y());
        EXPECT_NEAR(cell("英语")->font().pointSize(), c.fontSize, 0.01);
        // Each cell's text on one line: the columns are as wide as their widest cell.
        EXPECT_LT(at("08:00-08:40").height(), c.fontSize * 2);

        // The border lines (a point wide at the handset's scale): grey between the first two
        // cells of a row.
        if (c.fontSize < 16) continue;
        web->setFrame({0, 0, 320, 480});
        auto shot = Renderer::render(*web, {320, 480}, 2);
        const Rect first = at("第1节"), second = at("08:00-08:40");
        const double between = (first.maxX() + second.x()) / 2;
        int grey = 0;
        // Half a point is one pixel at the render scale of 2, so the walk from the first text to
        // the second skips no pixel column.
        for (double x = first.maxX(); x < second.x(); x += 0.5) {
            const Color pixel = shot->colorAt(int(x * 2), int(first.midY() * 2));
            // Counts a pixel that is darker than the page and has nearly equal red and blue.
            grey += pixel.r < 0.8 && std::abs(pixel.r - pixel.b) < 0.05;
        }
        EXPECT_GE(grey, 1) << "no line near x " << between;
    }
}

TEST_F(WebViewTest, ThePictureAtAPointGivesItsResolvedAddress) {
    web->loadHTMLString("<html><head><meta name='viewport' content='width=device-width'></head><body>"
                        "<img src='/one.png' width='100' height='100'><img src='two.png' width='100' height='100'>"
                        "<p>文字</p></body></html>",
                        "http://127.0.0.1:1/pages/");
    ASSERT_TRUE(pumpUntil([&] { return !web->isLoading(); }));
    auto two = pictureWithSource("two.png");
    ASSERT_NE(two, nullptr);
    // In the scroll view's content coordinates, which match the viewport while nothing is
    // scrolled.
    const Point inside = two->center();
    char script[96];
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).src", inside.x, inside.y);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(script), "http://127.0.0.1:1/pages/two.png");
    // Over no picture the script's answer is an empty string.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.elementFromPoint(300.000000, 5.000000).src"), "");
    // Scrolled down, the same viewport point lies over another part of the page.
    web->scrollView()->setContentOffset({0, 100});
    // After scrolling by 100 the picture lies 100 points higher in the viewport, so the same
    // picture is hit with y less 100.
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).src", inside.x, inside.y - 100);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(script), "http://127.0.0.1:1/pages/two.png");
}

TEST_F(WebViewTest, PageScriptsReachOnlyTheObjectsOfferedToThem) {
    auto bridge = std::make_shared<Bridge>();
    web->addJavascriptInterfaces(bridge, "serverinfo");
    web->loadHTMLString("<body><a href='javascript:serverinfo.goBack()'>返回</a>"
                        "<a href='javascript:other.goBack()'>别的</a></body>",
                        "");
    ASSERT_TRUE(pumpUntil([&] { return !web->isLoading() && delegate->ended(); }));
    // Loading the string asked the delegate once; that entry must not be mistaken for a question
    // about the links.
    delegate->asked.clear();

    EXPECT_TRUE(web->followLink("javascript:serverinfo.goBack()"));
    EXPECT_FALSE(web->followLink("javascript:other.goBack()"));
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("serverinfo.say('你好', 2);"), "");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("alert(1)"), "");
    // Four scripts ran but only two calls arrive: the one on the unknown object and the alert do
    // not reach the bridge.
    ASSERT_EQ(bridge->calls.size(), 2u);
    EXPECT_EQ(bridge->calls[0].first, "goBack");
    EXPECT_TRUE(bridge->calls[0].second.empty());
    EXPECT_EQ(bridge->calls[1].first, "say");
    // Arguments arrive as text: the quoted string without its quotes, the number 2 as "2".
    EXPECT_EQ(bridge->calls[1].second, (std::vector<std::string>{"你好", "2"}));
    // Script links are no navigations: the delegate is not asked and nothing loads.
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_EQ(web->loadedRequests().size(), 1u);
    EXPECT_EQ(web->javascriptInterface("serverinfo"), bridge);
}

TEST_F(WebViewTest, PictureAddressesOfMarkupSkipPicturesWithoutOne) {
    struct Case {
        std::string html;
        std::vector<std::string> sources;
    };
    // An img without src gives no entry, but an empty src gives an empty one. Tag and attribute
    // names match in either case, and data-src does not count as src. In the last case the first
    // tag is not closed before the second begins, so both are read as one tag and its first src
    // wins.
    for (const Case& c : {
             Case{"", {}},
             Case{"<p>没有图片</p>", {}},
             Case{"<img src='a.png'><img><IMG SRC=\"b.jpg\"><img src=''>", {"a.png", "b.jpg", ""}},
             Case{"<div><p><img alt='x' src='http://h/%E5%9B%BE.png'></p></div><img data-src='lazy.png'>",
                  {"http://h/%E5%9B%BE.png"}},
             Case{"<img src='1.png'<img src='2.png'>", {"1.png"}},
         }) {
        EXPECT_EQ(WebView::imageSourcesInHtml(c.html), c.sources) << c.html;
    }
}

TEST_F(WebViewTest, TheBodysMarkupComesBackForAScript) {
    web->loadHTMLString("<html><head><title>t</title></head><body><p>一</p><img src=\"x.png\"></body></html>", "");
    ASSERT_TRUE(pumpUntil([&] { return !web->isLoading() && delegate->ended(); }));
    const std::string inner = web->stringByEvaluatingJavaScriptFromString("document.body.innerHTML");
    EXPECT_EQ(inner, "<p>一</p><img src=\"x.png\">");
    // The returned markup can be fed to the picture search again and yields the same address.
    EXPECT_EQ(WebView::imageSourcesInHtml(inner), (std::vector<std::string>{"x.png"}));
}

// Font sizes that multiply without end (headings inside headings, "em" and "%" inside one
// another) are held to the largest a page may have: the page is laid out, its text in
// frames of finite size, and drawn.
TEST_F(WebViewTest, NestedFontSizesAreBoundedAndThePageIsLaidOut) {
    // Two levels of h1 around "x" give "<h1><h1>x</h1></h1>".
    auto nested = [](const std::string& open, const std::string& close, int levels, const std::string& inside) {
        std::string html;
        for (int i = 0; i < levels; ++i) html += open;
        html += inside;
        for (int i = 0; i < levels; ++i) html += close;
        return html;
    };
    // The long run has no space to break at, so the layout also meets a word far wider than the
    // view.
    const std::string text = "本地信息 " + std::string(2000, 'x');
    struct Case {
        const char* what;
        std::string body;
    };
    // Unbounded, forty levels of 4em would multiply the size by 4 to the power of 40, about
    // 1.2e24. The small ones test the lower bound, and 1e999 is beyond what a double can hold.
    const Case cases[] = {
        {"14 headings", nested("<h1>", "</h1>", 14, text)},
        {"100 headings", nested("<h1>", "</h1>", 100, text)},
        {"em", nested("<div style='font-size:4em'>", "</div>", 40, text)},
        {"%", nested("<span style='font-size: 900%'>", "</span>", 40, text)},
        {"small ones", nested("<small>", "</small>", 100, nested("<h6>", "</h6>", 50, text))},
        {"endless sizes", "<p style='font-size:1e999px'>" + text + "</p><img src='/p.png' width='1e999' height='1e300'>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate->events.clear();
        web->loadHTMLString("<html><body>" + c.body + "</body></html>", "");
        ASSERT_TRUE(pumpUntil([&] { return delegate->ended(); }));
        EXPECT_NE(web->pageText().find("本地信息"), std::string::npos);
        std::shared_ptr<Label> label;
        for (auto& view : web->scrollView()->subviews())
            if (auto shown = std::dynamic_pointer_cast<Label>(view)) label = shown;
        ASSERT_NE(label, nullptr);
        // Whatever the nesting, the size stays between 1 point and 96, six times the usual 16.
        EXPECT_GE(label->font().pointSize(), 1.0);
        EXPECT_LE(label->font().pointSize(), 16.0 * 6);
        EXPECT_GT(label->frame().height(), 0);
        EXPECT_TRUE(std::isfinite(label->frame().maxY()));
        const Size content = web->scrollView()->contentSize();
        // Checks that the height is finite as well, since an infinite height would pass the
        // comparison alone.
        EXPECT_TRUE(std::isfinite(content.height) && content.height >= label->frame().maxY());
        ASSERT_NE(Renderer::render(*web, {320, 480}, 1), nullptr);
    }
}

}  // namespace
