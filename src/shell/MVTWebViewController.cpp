/*
 * Shows a web address, a local file or a plain text with a headline on one screen, and can share
 * the article it shows. Three of the loaders go through replaceWebView, which clears what the
 * earlier content left, and only then set the state that marks their own kind of content. The web
 * view's answers read that state to choose between a title, a failure label and an offer to open
 * the file elsewhere. For sharing, a picture is fetched when the view loads, and the button hands
 * a dictionary to the shared wrapper, which reports back through shareResult. Alerts return to one
 * handler that tells them apart by tag.
 */
#include "shell/MVTWebViewController.h"

#include "shell/DropNotice.h"
#include "shell/FileElsewhere.h"
#include "core/InternationalControl.h"
#include "shell/MediaFilePlayer.h"
#include "shell/myNavigationController.h"
#include "shell/ScreenOpeners.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"

#include "platform/Files.h"
#include "platform/HttpRequestOperation.h"
#include "platform/Markup.h"
#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DocumentPages.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace platform;

namespace {

double webScreenWidth() { return Screen::mainScreen().bounds().width(); }
double webScreenHeight() { return Screen::mainScreen().bounds().height(); }

// Largest text file shown as text.
constexpr std::size_t kMaxTextFileBytes = 16u * 1024 * 1024;
// Largest share picture fetched.
constexpr std::size_t kMaxShareImageBytes = 8u * 1024 * 1024;

// A format with one "%@" and "%%" escapes, filled with `text`.
std::string fill(const std::string& format, const std::string& text) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // The check on the next position lets a lone "%" at the end be copied as it is. The
        // inserted text is not scanned again, so a "%@" inside it survives: "100%% %@" filled with
        // "a%@" gives "100% a%@".
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == '@') {
                out += text;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string webFileExtension(const std::string& path) {
    // Only the file name is searched, so a dot in a folder name does not count: "/a.b/song" has no
    // extension, and "x.tar.gz" gives "gz". The case is kept.
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool endsWithTxt(const std::string& path) {
    std::string lowered = path;
    // The cast is needed because tolower is undefined for negative values, and the bytes of a
    // non-ASCII name can be negative as char.
    for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered.size() >= 4 && lowered.compare(lowered.size() - 4, 4, ".txt") == 0;
}

}  // namespace

MVTWebViewController::MVTWebViewController() = default;

MVTWebViewController::~MVTWebViewController() {
    // The web view and the alert may still be held elsewhere, so they are detached before this
    // object goes; a picture fetch still running is cancelled.
    if (web_) web_->setDelegate(nullptr);
    if (openElsewhereAlert_) openElsewhereAlert_->setDelegate({});
    if (shareImageOperation_) shareImageOperation_->cancel();
}

void MVTWebViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // The buttons are kept in members, so their actions hold this screen weakly to avoid a cycle.
    std::weak_ptr<MVTWebViewController> weak = std::static_pointer_cast<MVTWebViewController>(shared_from_this());
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));

    // Read once, here: setting the flag after the view has loaded adds no button and fetches no
    // picture.
    if (isNeedToShare_) {
        fetchShareImage();
        shareBtn_ = Button::buttonWithType(ButtonType::Custom);
        shareBtn_->setFrame(Rect(0, 0, 44, 44));
        shareBtn_->setTitle(localized("分享"));
        shareBtn_->setTitleColor(Color::whiteColor());
        shareBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
        shareBtn_->setBackgroundColor(Color::clear());
        shareBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
            if (auto self = weak.lock()) self->sendBtnClicked(static_cast<Button&>(sender));
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(shareBtn_));
    }
}

// The share picture comes in the background; a share made before it arrives (or when it
// never does) uses the default picture.
void MVTWebViewController::fetchShareImage() {
    if (myDict_.image.empty()) return;
    const std::string address = myDict_.image;
    // With an empty or invalid address no request is made, and sendBtnClicked falls back to its
    // default picture.
    if (!WebView::isValidAddress(address)) return;
    std::weak_ptr<MVTWebViewController> weak = std::static_pointer_cast<MVTWebViewController>(shared_from_this());
    // Kept in a member so the destructor can cancel it; both callbacks drop it once it has ended.
    shareImageOperation_ = HttpRequestOperation::operationWithRequest(
        UrlRequest(address),
        [weak](HttpRequestOperation&, const std::string& body) {
            if (auto self = weak.lock()) {
                self->shareImageOperation_.reset();
                // An empty body counts as no picture, so it does not overwrite bytes already held.
                if (!body.empty()) self->shareImageData_ = body;
            }
        },
        [weak](HttpRequestOperation&, const HttpError&) {
            if (auto self = weak.lock()) self->shareImageOperation_.reset();
        });
    // The limit has to be in place before the operation starts.
    shareImageOperation_->setMaxResponseBytes(kMaxShareImageBytes);
    shareImageOperation_->start();
}

// ---- Loading

void MVTWebViewController::replaceWebView(const Rect& frame, bool scales) {
    // A second load replaces the first page view rather than lying over it.
    if (web_) {
        // Detached first, so nothing the old page reports while it is stopped reaches this screen
        // and changes its title or raises an alert.
        web_->setDelegate(nullptr);
        web_->stopLoading();
        web_->removeFromSuperview();
    }
    if (textArea_) {
        textArea_->removeFromSuperview();
        textArea_.reset();
    }
    if (mediaPlayer_) mediaPlayer_->stop();
    mediaPlayer_.reset();
    // A non-empty path means "a local file is shown" to the failure answer, so it must not outlive
    // the load it belongs to. reloadUrlWithPath sets it again after this call, and
    // reloadUrlWithInfo does the same with barless_.
    localFile_.clear();
    if (failureLabel_) {
        failureLabel_->removeFromSuperview();
        failureLabel_.reset();
    }
    barless_ = false;
    web_ = std::make_shared<WebView>(frame);
    web_->setScalesPageToFit(scales);
    web_->setDelegate(weakAs<WebViewDelegate>().lock());
    view()->addSubview(web_);
}

void MVTWebViewController::reloadUrlWith(const std::string& url, const std::string& title) {
    // A placeholder: the real title waits in webTitle_ until the page finishes or fails.
    setTitle(localized("加载中..."));
    webTitle_ = title;
    replaceWebView(Rect(0, 0, webScreenWidth(), webScreenHeight() - 64), isFromHomeView_);
    web_->loadRequest(UrlRequest(url));
}

void MVTWebViewController::reloadUrlWithInfo(const std::string& url, const std::string& title) {
    setTitle(localized("加载中..."));
    webTitle_ = title;
    // Starts 20 points down and reaches the bottom of the screen, where reloadUrlWith leaves out
    // 64 points of height.
    replaceWebView(Rect(0, 20, webScreenWidth(), webScreenHeight() - 20), isFromHomeView_);
    // Set after replaceWebView, which clears it. From here on a failed load or an error status
    // shows the failure label.
    barless_ = true;
    StatisticsKit::shared().beginLogPageView("本地信息");
    web_->loadRequest(UrlRequest(url));
}

std::optional<std::string> MVTWebViewController::readText(const std::string& path) {
    // The size cap is passed to the read. A missing result makes reloadUrlWithPath load the file
    // as a page instead.
    auto bytes = readFile(path, kMaxTextFileBytes);
    if (!bytes) return std::nullopt;
    return decodeTextFile(*bytes);
}

// A local file takes one of three ways: playable media goes to the player, a readable ".txt"
// becomes an HTML page, and the rest is loaded by its file address.
void MVTWebViewController::reloadUrlWithPath(const std::string& path, const std::string& title) {
    setTitle(localized("加载中..."));
    webTitle_ = title;
    const Rect area(0, 0, webScreenWidth(), webScreenHeight() - 64);
    replaceWebView(area, true);
    localFile_ = path;
    if (MediaFilePlayer::playsExtension(webFileExtension(path))) {
        // A sound or a movie plays in the app's own player, where the page would be.
        web_->setHidden(true);
        // No page load follows that would replace the loading text, so the title is set at once.
        setTitle(webTitle_);
        std::weak_ptr<MVTWebViewController> weak = std::static_pointer_cast<MVTWebViewController>(shared_from_this());
        mediaPlayer_ = MediaFilePlayer::play(*view(), area, path, [weak] {
            if (auto self = weak.lock()) self->askToOpenElsewhere();
        });
        return;
    }
    if (endsWithTxt(path)) {
        if (auto text = readText(path)) {
            // Set before the load, because webViewDidFinishLoad checks it to decide whether to run
            // the text size script.
            textMode_ = true;
            view()->setTag(kTextModeTag);
            // Escaped so that "<" or "&" in the file shows as a character and is not read as
            // markup.
            web_->loadHTMLString(fill(kTextPageFormat, platform::escapeHtml(*text)), "");
            return;
        }
    }
    // A ".txt" file that could not be read as text also ends up here.
    web_->loadRequest(UrlRequest(WebView::fileUrlWithPath(path)));
}

// Uses no web view: the headline and the content are set as plain text in a label and a text view
// inside one scroll view. No load follows, so the title is final when this returns.
void MVTWebViewController::reloadUrlWithHtmlStr(const std::string& content, const std::string& headline) {
    setTitle(localized("加载中..."));
    webTitle_ = headline;
    setTitle(localized("作业详情"));
    if (textArea_) textArea_->removeFromSuperview();
    const double width = webScreenWidth();
    auto area = std::make_shared<ScrollView>(Rect(0, 0, width, webScreenHeight() - 64));
    area->setBackgroundColor(Color::clear());

    auto label = std::make_shared<Label>();
    const Font headlineFont = Font::boldSystemFontOfSize(18);
    label->setFont(headlineFont);
    label->setTextColor(Color::rgba(0.333, 0.333, 0.333, 1));
    label->setNumberOfLines(0);
    label->setText(headline);
    // Measured with the width and font the label gets, so the lines break alike, and rounded up so
    // that the last line is not cut. A height of 21.5 becomes 22, and the text below then starts
    // at 22 + 10 = 32.
    const double labelHeight =
        std::ceil(TextMeasure::sizeWithFont(headline, headlineFont, Size{width - 10, 200}, LineBreakMode::WordWrap).height);
    label->setFrame(Rect(5, 5, width - 10, labelHeight));
    area->addSubview(label);

    auto text = std::make_shared<TextView>();
    text->setEditable(false);
    text->setScrollEnabled(false);
    text->setBackgroundColor(Color::clear());
    text->setFont(Font::boldSystemFontOfSize(16));
    text->setTextColor(Color::darkGray());
    // The height of 10 is provisional: the text needs its final width before its content height
    // can be measured.
    text->setFrame(Rect(0, labelHeight + 10, width, 10));
    text->setText(content);
    const double textHeight = std::ceil(text->contentSize().height);
    text->setFrame(Rect(0, labelHeight + 10, width, textHeight));
    area->addSubview(text);
    // The text view does not scroll itself, so the outer area must cover everything: headline 22
    // and text 100 give 22 + 10 + 100 = 132.
    area->setContentSize({width, labelHeight + 10 + textHeight});

    textArea_ = area;
    view()->addSubview(area);
}

// ---- Web view answers

bool MVTWebViewController::webViewShouldStartLoadWithRequest(WebView&, const UrlRequest& request,
                                                             WebViewNavigationType) {
    // A page closes this screen by navigating to this exact address; the load is refused because
    // the screen is leaving.
    if (request.url() == kCloseAddress) {
        goback();
        return false;
    }
    return true;
}

// The test asks whether webTitle_ begins with the title on show, so an equal, shortened or empty
// title is left alone, while the loading text of a first load is simply set again.
void MVTWebViewController::webViewDidStartLoad(WebView&) {
    // A page that already shows its title keeps it while its links load.
    if (webTitle_.rfind(title(), 0) != 0) setTitle(localized("加载中..."));
}

void MVTWebViewController::webViewDidFinishLoad(WebView& webView) {
    setTitle(webTitle_);
    // The script works on the document, so it has to wait until the page has loaded.
    if (textMode_) webView.stringByEvaluatingJavaScriptFromString(kTextSizeScript);
    // An error status brings the service's error page, which is no page to stay on.
    if (barless_ && webView.statusCode() >= 400) showLoadFailure();
}

void MVTWebViewController::webViewDidFailLoadWithError(WebView&, const HttpError&) {
    setTitle(webTitle_);
    // This check and the next do not both apply: replaceWebView clears both marks and each loader
    // sets at most one of them.
    if (barless_) showLoadFailure();
    // A downloaded file of a kind no page shows: said, and offered to other programs.
    if (!localFile_.empty()) askToOpenElsewhere();
}

void MVTWebViewController::askToOpenElsewhere() {
    // Kept so the destructor can detach it; the tag is what lets the alert handler tell it from
    // the join-class alert.
    openElsewhereAlert_ = shell::askToOpenFileElsewhere(weakAs<AlertViewDelegate>());
    openElsewhereAlert_->setTag(kOpenElsewhereAlertTag);
}

void MVTWebViewController::showLoadFailure() {
    if (web_) web_->setHidden(true);
    // A second failure reuses the label already on show; replaceWebView removes it at the next
    // load.
    if (!failureLabel_) {
        failureLabel_ = std::make_shared<Label>(Rect(0, webScreenHeight() / 2 - 40, webScreenWidth(), 30));
        failureLabel_->setTextAlignment(TextAlignment::Center);
        failureLabel_->setFont(Font::systemFontOfSize(16));
        failureLabel_->setTextColor(Color::darkGray());
        failureLabel_->setText(localized("加载失败"));
        view()->addSubview(failureLabel_);
    }
    // The way back: the bar the opener hid, with its back button.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false);
}

// ---- Leaving

void MVTWebViewController::viewWillDisappear(bool animated) {
    // Paused and not stopped, as the screen may come back; goback stops the player.
    ViewViewController::viewWillDisappear(animated);
    // Nothing plays out of sight.
    if (mediaPlayer_) mediaPlayer_->pause();
}

void MVTWebViewController::goback() {
    if (mediaPlayer_) mediaPlayer_->stop();
    // The value "push" marks a screen that sits on a navigation stack and leaves by a pop. With
    // any other value it is treated as presented and dismissed.
    if (accessibilityValue_ == "push") {
        if (auto* nav = navigationController()) nav->popViewController(true);
        return;
    }
    // The presented stack goes, with anything presented over this screen.
    if (auto* presenter = presentingViewController()) presenter->dismissViewController(false);
    else dismissViewController(false);
}

// ---- Sharing

Json MVTWebViewController::shareDictionary(const SharedArticle& article, const std::string& imageBytes) {
    Json dict = Json::object();
    dict["title"] = article.title.value_or(localized("岚溪校讯动态"));
    if (article.description) {
        std::string content = *article.description;
        // Line feeds and tabs are dropped without a space in their place: "a\nb\tc" becomes "abc".
        // Working byte by byte is fine in UTF-8, where these two values never occur inside a
        // longer character.
        content.erase(std::remove_if(content.begin(), content.end(), [](char c) { return c == '\n' || c == '\t'; }),
                      content.end());
        dict["content"] = content;
    } else {
        dict["content"] = localized("来自岚溪校讯的分享");
    }
    // One set of bytes serves as thumbnail and picture. Empty bytes still make both keys, which
    // the share wrapper then treats as no picture.
    const Json::binary_t bytes(std::vector<std::uint8_t>(imageBytes.begin(), imageBytes.end()));
    dict["thumbImage"] = Json::binary(bytes);
    dict["image"] = Json::binary(bytes);
    // Without a link the key is left out, so the kit is told that the address is missing.
    if (article.link) dict["url"] = *article.link;
    return dict;
}

void MVTWebViewController::sendBtnClicked(Button& sender) {
    if (MVTPublicMethod::isUnClassId()) {
        // A user without a class gets the join alert and nothing is shared; the answer arrives in
        // alertViewClickedButtonAtIndex.
        shell::showJoinClassAlert(weakAs<AlertViewDelegate>());
        return;
    }
    // The default picture is stored like a fetched one and reused by later shares, until a fetch
    // that ends afterwards replaces it.
    if (shareImageData_.empty()) {
        if (auto picture = Image::imageNamed("tirra.png")) shareImageData_ = picture->pngData();
    }
    auto wrapper = MVTShareViewController::shareViewController();
    wrapper->shareTo(shareDictionary(myDict_, shareImageData_), &sender);
    // Setting the delegate after shareTo is early enough, since the outcome comes later and the
    // delegate is read then. The process-wide wrapper owns this screen until another delegate is
    // set.
    wrapper->setDelegate(std::dynamic_pointer_cast<shareDelegate>(shared_from_this()));
}

void MVTWebViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kOpenElsewhereAlertTag) {
        // Let go before acting on the answer, so the member does not keep an alert that is done.
        openElsewhereAlert_.reset();
        // "确定" offers the file elsewhere; "取消" leaves it.
        if (index == 0)
            shell::offerFileElsewhere(localFile_);
        else
            goback();
        return;
    }
    // Alerts without the tag above are taken to be the join-class alert.
    shell::answerJoinClassAlert(*this, alert, index);
}

void MVTWebViewController::shareResult(const std::string& text) {
    const double width = webScreenWidth();
    auto banner = shell::messageBar(Rect(5, 5, width - 10, 26));
    banner->setText(text);
    view()->addSubview(banner);
    shareBanner_ = banner;
    // Over one second the banner slides up and fades. It ends at -30 with a height of 26, so its
    // lower edge is at -4, just above the visible area.
    animate(1.0, [banner, width] {
        banner->setFrame(Rect(5, -30, width - 10, 26));
        banner->setAlpha(0);
    });
}
