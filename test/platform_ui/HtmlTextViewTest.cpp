/*
 * Checks how markup is laid out as text, links and pictures, how a text view stands views at those
 * places, and how web pictures are loaded and kept. The early tests ask HtmlLayout directly
 * through lay(); later ones give markup to an HtmlTextView, let it lay out and look at its
 * subviews or its rendered pixels. The last fixture adds a local service, whose request count
 * tells a kept picture from one fetched again. Layouts and pictures are kept in static caches that
 * outlive a test, so each fixture clears those it measures before the test body runs.
 */
#include "platform/Markup.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/ViewController.h"
#include "support/ServiceFixture.h"

#include <cmath>

using namespace platform;

namespace {

class HtmlTextViewTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        HtmlLayout::clearCache();
        LazyImageView::clearCache();
    }
    // Goes through layoutFor, so equal markup, width and options can give back the very same
    // object; the reuse test compares these pointers.
    static std::shared_ptr<const HtmlLayout> lay(const std::string& markup, double width = 200,
                                                 const HtmlTextOptions& options = {}) {
        return HtmlLayout::layoutFor(markup, options, width);
    }
    // Whether any pixel of the picture is close to the colour.
    static bool shows(const Image& image, Color color) {
        for (int y = 0; y < image.pixelHeight(); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x) {
                Color c = image.colorAt(x, y);
                // One matching pixel is enough, because the edges of letters blend with the
                // background and only the inside of a stroke reaches the full colour. The
                // tolerance of 0.08 is about 20 steps of 255 in each channel.
                if (c.a > 0.9 && std::abs(c.r - color.r) < 0.08 && std::abs(c.g - color.g) < 0.08 &&
                    std::abs(c.b - color.b) < 0.08)
                    return true;
            }
        return false;
    }
};

TEST_F(HtmlTextViewTest, OnlyTheAllowedElementsShapeTheText) {
    struct Case {
        const char* markup;
        const char* text;
    };
    // Runs of white space shrink to one space and the ends are trimmed. Neighbouring blocks are
    // parted by a single newline, with none at the end, while each br counts, so two in a row
    // leave an empty line. List items get a bullet inside ul but not on their own. A table loses
    // its tags and keeps its text; script, style, iframe and object lose their content too.
    const Case cases[] = {
        {"plain   text\n with  spaces ", "plain text with spaces"},
        {"<p>one</p><p>two</p>", "one\ntwo"},
        {"a<br>b<br/><br>c", "a\nb\n\nc"},
        {"<div>x</div>y<div>z</div>", "x\ny\nz"},
        {"<li>first</li><li>second</li>", "first\nsecond"},
        {"<ul><li>a</li><li>b</li></ul>", "\xE2\x80\xA2 a\n\xE2\x80\xA2 b"},
        {"<b>bold</b> and <i>italic</i>", "bold and italic"},
        {"<span style=\"color:red\">red</span> text", "red text"},
        {"<table><tr><td>cell</td></tr></table>", "cell"},
        {"before<script>alert(1)</script>after", "beforeafter"},
        {"<style>p{color:red}</style><iframe src='http://x/'>f</iframe><object>o</object>ok", "ok"},
        {"&lt;b&gt; &amp; &quot;", "<b> & \""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lay(c.markup)->plainText(), c.text) << c.markup;
}

// A run too long for any line wraps within the width, and its text stays its own: the places
// to wrap it are the layout's alone.
TEST_F(HtmlTextViewTest, ARunLongerThanAnyWordWrapsAndKeepsItsText) {
    // The run holds no space or other place to break, so ordinary word wrapping could not fit it
    // into 200 points.
    const std::string run(600, 'w');
    auto layout = lay("<p>" + run + "</p><p>" + run + " ok</p>");
    // Compares the whole text, so a break character put in to allow wrapping would show up here.
    EXPECT_EQ(layout->plainText(), run + "\n" + run + " ok");
    // Measured with the same options as the runs, which keeps the bound below free of any
    // particular font size. Unwrapped, the two paragraphs would be only about two such lines high.
    const double oneLine = lay("<p>w</p>")->height();
    // 600 letters in 200 points take many lines each.
    EXPECT_GT(layout->height(), 10 * oneLine);
}

TEST_F(HtmlTextViewTest, EscapedServiceValuesStayText) {
    // The name carries a bold tag and a picture, so a lapse in escaping would change the text and
    // also add an attachment with an address to load.
    const std::string name = "<b>x</b><img src='http://127.0.0.1:1/spy.png'>";
    auto layout = lay("<span style=\"color:rgb(60, 129, 151);\">" + escapeHtml(name) + " </span>said");
    EXPECT_EQ(layout->plainText(), name + " said");
    EXPECT_TRUE(layout->attachments().empty());
}

TEST_F(HtmlTextViewTest, PicturesComeFromTheApplicationOrTheWebOnly) {
    // Four kinds of source in order: a picture of the application, a web address, a file address
    // and a path that climbs out of its folder.
    auto layout = lay("a<img style=\"vertical-align:middle;\" src='load_1.png' width=16 height=16/>"
                      "<img src='http://example.invalid/p.png' width=100 height=50>"
                      "<img src='file:///etc/passwd' width=10 height=10>"
                      "<img src='../../secret.png'>b");
    // Refused sources still count as attachments; they are told apart by having neither an image
    // nor a remote address.
    ASSERT_EQ(layout->attachments().size(), 4u);
    const auto& face = layout->attachments()[0];
    EXPECT_TRUE(face.image);
    EXPECT_TRUE(face.middle);
    EXPECT_DOUBLE_EQ(face.frame.width(), 16);
    EXPECT_DOUBLE_EQ(face.frame.height(), 16);
    // The layout only records the web address and loads nothing itself. The given 100 x 50 is
    // scaled by 36 / 100 = 0.36, which gives 36 x 18.
    const auto& remote = layout->attachments()[1];
    EXPECT_FALSE(remote.image);
    EXPECT_EQ(remote.remoteUrl, "http://example.invalid/p.png");
    // Kept in proportion within 36 x 36.
    EXPECT_DOUBLE_EQ(remote.frame.width(), 36);
    EXPECT_DOUBLE_EQ(remote.frame.height(), 18);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_FALSE(layout->attachments()[i].image);
        EXPECT_TRUE(layout->attachments()[i].remoteUrl.empty());
    }
    // Pictures add no character to the plain text, not even a placeholder.
    EXPECT_EQ(layout->plainText(), "ab");
    // Pictures sit in the text: the first after "a", the second after the first.
    EXPECT_GT(face.frame.x(), 0);
    EXPECT_GE(remote.frame.x(), face.frame.maxX());
}

TEST_F(HtmlTextViewTest, LinksReportTheirAddressAndBoxes) {
    HtmlTextOptions options;
    options.linkColor = Color::rgb255(0x3C, 0x81, 0x97);
    options.underlineLinks = false;
    auto layout = lay("see <a href=\"http://example.invalid/page\" id=\"l1\">the page</a> now", 300, options);
    ASSERT_EQ(layout->links().size(), 1u);
    const auto& link = layout->links()[0];
    EXPECT_EQ(link.url, "http://example.invalid/page");
    EXPECT_EQ(link.identifier, "l1");
    // At 300 points the whole sentence fits on one line, so the link has a single box. Its left
    // edge lies past 10 because "see " comes before it.
    ASSERT_EQ(link.rects.size(), 1u);
    EXPECT_GT(link.rects[0].x(), 10);
    EXPECT_GT(link.rects[0].width(), 20);
    // A link that wraps has a box on each line.
    auto wrapped = lay("<a href=\"http://x.invalid/\">word word word word word word</a>", 60, options);
    EXPECT_GT(wrapped->links()[0].rects.size(), 1u);
}

TEST_F(HtmlTextViewTest, HeightFollowsWidthAndLayoutsAreReused) {
    const std::string text = "<li>a line of text that wraps when the width is small</li><li>second</li>";
    HtmlTextOptions big;
    big.textSizeMultiplier = 1.2;
    auto wide = lay(text, 400, big);
    auto narrow = lay(text, 100, big);
    EXPECT_GT(wide->height(), 0);
    EXPECT_GT(narrow->height(), wide->height());
    // The height is rounded up to whole points, so a view of that height does not cut the last
    // line.
    EXPECT_EQ(wide->height(), std::ceil(wide->height()));
    auto smaller = lay(text, 400);
    EXPECT_LT(smaller->height(), wide->height());
    EXPECT_EQ(lay("")->height(), 0);

    // Read after the layouts above were made, so from here on any new layout for this text and
    // width would raise the count.
    const auto made = HtmlLayout::layoutsMade();
    // Compares the pointers, not the contents: the second request must return the same object.
    EXPECT_EQ(lay(text, 400, big), wide);
    // The view has the same width, markup and options as the kept layout, so both its height and
    // its displayed text must come from that one.
    auto view = std::make_shared<HtmlTextView>(Rect(0, 0, 400, 40));
    view->setHtml(text, big);
    EXPECT_EQ(view->contentHeightForWidth(400), wide->height());
    EXPECT_EQ(view->displayedText(), "a line of text that wraps when the width is small\nsecond");
    EXPECT_EQ(HtmlLayout::layoutsMade(), made);
}

TEST_F(HtmlTextViewTest, RendersColoursAndApplicationPictures) {
    auto view = std::make_shared<HtmlTextView>(Rect(0, 0, 200, 60));
    view->setBackgroundColor(Color::whiteColor());
    HtmlTextOptions options;
    options.textSizeMultiplier = 2;
    // The default grey matches none of the colours looked for, so each must come from its own
    // span. The three spans cover the hex, rgb() and named forms.
    options.textColor = Color::rgb255(0x77, 0x77, 0x77);
    view->setHtml("<span style=\"color:#ff0000;\">RED</span> <span style=\"color:rgb(0, 0, 255)\">BLUE</span> "
                  "<span style=\"color:cornflowerblue;\">MORE</span>",
                  options);
    // The frame takes the height of the content first, so that no wrapped line falls outside the
    // rendered picture.
    view->setFrame({0, 0, 200, view->contentHeightForWidth(200)});
    auto picture = Renderer::render(*view, view->bounds().size, 1);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(shows(*picture, Color::red()));
    EXPECT_TRUE(shows(*picture, Color::blue()));
    EXPECT_TRUE(shows(*picture, Color::rgb255(100, 149, 237)));
    EXPECT_TRUE(Renderer::writePNG(*view, home_ / "html.png"));

    // A clear colour takes its room and shows nothing.
    auto clear = std::make_shared<HtmlTextView>(Rect(0, 0, 200, 60));
    clear->setBackgroundColor(Color::whiteColor());
    // With red as the default, a "transparent" that was not understood would show as red letters.
    options.textColor = Color::red();
    clear->setHtml("<span style=\"color:transparent;\">WWW</span>", options);
    clear->setFrame({0, 0, 200, clear->contentHeightForWidth(200)});
    EXPECT_GT(clear->frame().height(), 10);
    auto unseen = Renderer::render(*clear, clear->bounds().size, 1);
    ASSERT_TRUE(unseen);
    // Every pixel stays the background's: Pango draws an alpha of 0 opaque, which drew the
    // clear colour's black channels.
    for (int y = 0; y < unseen->pixelHeight(); ++y)
        for (int x = 0; x < unseen->pixelWidth(); ++x) {
            const Color c = unseen->colorAt(x, y);
            ASSERT_TRUE(c.r > 0.97 && c.g > 0.97 && c.b > 0.97) << "pixel " << x << "," << y;
        }

    // Without a delegate every picture gets an image view at its place.
    auto withPicture = std::make_shared<HtmlTextView>(Rect(0, 0, 200, 40));
    // No delegate is set here, so the view has to make the picture's view itself during layout.
    withPicture->setHtml("x<img src='load_1.png' width=20 height=20>", {});
    withPicture->layoutIfNeeded();
    ASSERT_EQ(withPicture->subviews().size(), 1u);
    auto image = std::dynamic_pointer_cast<LazyImageView>(withPicture->subviews()[0]);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->image());
    EXPECT_EQ(image->frame(), withPicture->layout()->attachments()[0].frame);
}

// A delegate that offers its own views and records what it was asked.
class Owner : public HtmlTextViewDelegate {
public:
    std::shared_ptr<View> viewForLink(HtmlTextView&, const HtmlLink& link, const Rect&) override {
        links.push_back(link.url);
        return std::make_shared<View>();
    }
    std::shared_ptr<View> viewForAttachment(HtmlTextView&, const HtmlAttachment& attachment, const Rect&) override {
        sources.push_back(attachment.source);
        // Gives a view only for pictures the application has, so the test also covers a null
        // answer.
        return attachment.image ? std::make_shared<View>() : nullptr;
    }
    std::vector<std::string> links, sources;
};

TEST_F(HtmlTextViewTest, DelegateSuppliesLinkAndPictureViews) {
    auto owner = std::make_shared<Owner>();
    auto view = std::make_shared<HtmlTextView>(Rect(0, 0, 200, 40));
    view->setDelegate(owner);
    view->setHtml("<a href=\"http://a.invalid/\">a</a><img src='load_1.png'><img src='nosuchpicture.png'>", {});
    view->layoutIfNeeded();
    EXPECT_EQ(owner->links, std::vector<std::string>{"http://a.invalid/"});
    EXPECT_EQ(owner->sources, (std::vector<std::string>{"load_1.png", "nosuchpicture.png"}));
    // One view for the link and one for load_1.png. The null answer for the unknown picture adds
    // none, and no image view takes its place.
    EXPECT_EQ(view->subviews().size(), 2u);
    // Laying out again at the same width asks nothing more.
    view->setNeedsLayout();
    // The layout pass does run again, but the width has not changed, so the views already made are
    // kept and the delegate is not asked twice.
    view->layoutIfNeeded();
    EXPECT_EQ(owner->sources.size(), 2u);
}

class LazyImageViewTest : public testing_support::ServiceTest {
protected:
    // The base class goes first because baseUrl() is read here. The callback holds its own copy of
    // the address, not a reference to the fixture.
    void SetUp() override {
        ServiceTest::SetUp();
        LazyImageView::clearCache();
        // Pictures of markup come from the service only, as the app sets it up.
        setMarkupPictureOrigins([base = baseUrl()] { return std::vector<std::string>{base}; });
    }
    void TearDown() override {
        // The origins are set outside the fixture and would otherwise stay in force for later
        // tests.
        setMarkupPictureOrigins(nullptr);
        ServiceTest::TearDown();
    }
};

TEST_F(LazyImageViewTest, WebPicturesLoadOnScreenWithinTheirSizeBound) {
    auto png = Image::imageWithColor(Color::red(), {8, 8})->pngData();
    service().setReply("GET", "/small.png", sample_service::Reply::text(png, "image/png"));
    // One byte over the bound, the smallest body that must be refused for its size.
    service().setReply("GET", "/huge.png",
                       sample_service::Reply::text(std::string(LazyImageView::kMaxBytes + 1, 'x'), "image/png"));
    auto screen = std::make_shared<ViewController>();
    UiDriver driver;
    driver.show(screen);
    auto view = std::make_shared<HtmlTextView>(Rect(0, 0, 200, 40));
    view->setHtml("<img src='" + baseUrl() + "small.png'><img src='" + baseUrl() + "huge.png'>", {});
    // Nothing below calls startLoading on these two pictures; standing in a shown screen is what
    // sets them loading.
    screen->view()->addSubview(view);
    view->layoutIfNeeded();
    ASSERT_EQ(view->subviews().size(), 2u);
    auto small = std::dynamic_pointer_cast<LazyImageView>(view->subviews()[0]);
    auto huge = std::dynamic_pointer_cast<LazyImageView>(view->subviews()[1]);
    // Waits for both outcomes, so that the check on the huge picture is not made in the middle of
    // its fetch.
    ASSERT_TRUE(pumpUntil([&] { return small->image() != nullptr && !huge->isLoading(); }));
    EXPECT_EQ(small->image()->pixelWidth(), 8);
    EXPECT_FALSE(huge->image());
    // A view made again for the same address shows the picture without asking again.
    const auto requests = service().requestCount();
    auto again = std::make_shared<LazyImageView>(Rect(0, 0, 8, 8));
    // Setting the address alone already brings the kept picture, and startLoading then has nothing
    // to ask for.
    again->setUrl(baseUrl() + "small.png");
    EXPECT_TRUE(again->image());
    again->startLoading();
    EXPECT_EQ(service().requestCount(), requests);
    // Other addresses are never fetched.
    auto local = std::make_shared<LazyImageView>(Rect(0, 0, 8, 8));
    local->setUrl("file:///etc/hostname");
    local->startLoading();
    EXPECT_FALSE(local->isLoading());
}

TEST_F(LazyImageViewTest, KeptPicturesStayWithinTheirByteBound) {
    // Pictures of 1 MB decoded each, one more than the bound holds.
    auto png = Image::imageWithColor(Color::red(), {512, 512})->pngData();
    // Each picture takes 512 x 512 x 4 = 1,048,576 bytes decoded. Were the bound 32 MB, this would
    // give 32 + 1 = 33 pictures, so exactly one has to go.
    const std::size_t count = LazyImageView::kCachedPictureBytes / (512 * 512 * 4) + 1;
    auto address = [&](std::size_t i) { return baseUrl() + "picture-" + std::to_string(i) + ".png"; };
    for (std::size_t i = 0; i < count; ++i) {
        service().setReply("GET", "/picture-" + std::to_string(i) + ".png", sample_service::Reply::text(png, "image/png"));
        // The view is dropped at the end of each turn, so a later hit comes from the cache and not
        // from a view still alive.
        auto view = std::make_shared<LazyImageView>(Rect(0, 0, 256, 256));
        view->setUrl(address(i));
        view->startLoading();
        // Waiting for each picture before asking for the next fixes their order in the cache: 0 is
        // the oldest and count - 1 the newest.
        ASSERT_TRUE(pumpUntil([&] { return view->image() != nullptr; })) << i;
    }
    const auto requests = service().requestCount();
    // The newest are shown at once; the oldest went, and is asked for again.
    auto newest = std::make_shared<LazyImageView>(Rect(0, 0, 256, 256));
    newest->setUrl(address(count - 1));
    EXPECT_TRUE(newest->image());
    auto second = std::make_shared<LazyImageView>(Rect(0, 0, 256, 256));
    // Picture 1 is the next in age after the one that went, so finding it shows that no more was
    // dropped than needed.
    second->setUrl(address(1));
    EXPECT_TRUE(second->image());
    EXPECT_EQ(service().requestCount(), requests);
    auto oldest = std::make_shared<LazyImageView>(Rect(0, 0, 256, 256));
    oldest->setUrl(address(0));
    EXPECT_FALSE(oldest->image());
    oldest->startLoading();
    ASSERT_TRUE(pumpUntil([&] { return oldest->image() != nullptr; }));
    // Exactly one more request: the earlier checks on the newest and second pictures cost none.
    EXPECT_EQ(service().requestCount(), requests + 1);
}

}  // namespace
