// The detail screen's tool bar (praise, comment, forward, share link, report, chosen by the
// item's kind and author) and the report page's address.

#include "details/MVTDetailsViewController.h"
#include "core/Routes.h"
#include "details/PostReport.h"
#include "details/PostSharing.h"

#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"
#include "shell/MVTReportViewController.h"
#include "shell/myNavigationController.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/MyMD5.h"
#include "core/Post.h"
#include "core/Records.h"
#include "core/ServiceId.h"

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UrlEncoding.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace {

// The title is also the button's key: postToolTitles() yields it, toolButtonTitled() looks it up
// and whichButtomBtnClicked() compares it. A changed title has to change in all of them.
struct ToolButton {
    const char* title;
    const char* image;
    const char* pressed;
};

const ToolButton kToolButtons[] = {{"赞", "d_praise", "d_praise_pressed"},
                                   {"评论", "d_comment", "d_comment_pressed"},
                                   {"转发", "d_return", "d_return_pressed"},
                                   {"分享", "d_share", "d_share_pressed"},
                                   {"举报", "d_jubao", "d_jubao_pressed"}};

// Null for a title not in the table. createButtomToolView() uses the result unchecked, so each
// title postToolTitles() can return needs an entry here.
const ToolButton* toolButtonTitled(const std::string& title) {
    for (const auto& button : kToolButtons)
        if (title == button.title) return &button;
    return nullptr;
}

}  // namespace

namespace {

// The report page of an item by its id, author and kind.
std::string reportAddress(const std::string& id, const Person& author, const std::string& type,
                          const std::string& viewerId) {
    const std::string& uid = author.uid;
    // Made from the raw values joined without separators, in this order: viewer "7", author "12",
    // id "90" and type "comment" give "71290comment". The address below escapes the same values,
    // the token's input does not.
    const std::string token = shell::getTokenWith(viewerId + uid + id + type);
    // The token already carries its own "&timestamp=" and "&random=" fields.
    // The post's id is one segment of the page's path: one that cannot be names no page.
    const std::string page = routes::reportPage.url({id});
    if (page.empty()) return "";
    // The token is added unescaped on purpose: escaping would turn its "&" into "%26" and its
    // extra fields would no longer be fields.
    return page + "?targetUid=" + percentEscape(uid) +
           "&uid=" + percentEscape(viewerId) + "&name=" + percentEscape(author.name) +
           "&type=" + percentEscape(type) + "&token=" + token + "&mobile=1";
}

}  // namespace

std::string postReportAddress(const Post& post, const std::string& viewerId) {
    return reportAddress(post.id, post.author, post.type, viewerId);
}

// The type is fixed to "comment", whatever the record's own type says.
std::string commentReportAddress(const Post& comment, const std::string& viewerId) {
    return reportAddress(comment.id, comment.author, "comment", viewerId);
}

void MVTDetailsViewController::createButtomToolView() {
    const double W = Screen::mainScreen().bounds().width();
    // Ends 64 above the bottom like the resting input bar: with a height of 568 it covers 448 to
    // 504.
    buttomToolView_ = std::make_shared<ImageView>(Rect(0, screenHeight() - 120, W, 56));
    buttomToolView_->setBackgroundColor(Color::rgba(0.961, 0.961, 0.961));
    buttomToolView_->setUserInteractionEnabled(true);
    view()->addSubview(buttomToolView_);
    auto white = std::make_shared<View>(Rect(0, 4, W, 50));
    white->setBackgroundColor(Color::whiteColor());
    white->setUserInteractionEnabled(false);
    auto line = std::make_shared<View>(Rect(0, 0, W, 0.6));
    line->setBackgroundColor(Color::rgb255(217, 222, 216));
    line->setUserInteractionEnabled(false);
    white->addSubview(line);
    buttomToolView_->addSubview(white);

    const auto titles = postToolTitles(item(), userId());
    // The buttons share the width equally: on a screen 320 wide, five get 64 points each and four
    // get 80.
    const double w = W / double(titles.size());
    auto weak = weakAs<MVTDetailsViewController>();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const ToolButton* tool = toolButtonTitled(titles[i]);
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setBackgroundColor(Color::clear());
        button->setFrame({w * double(i), 4, w, 50});
        button->setImage(Image::imageNamed(tool->image));
        button->setImage(Image::imageNamed(tool->pressed), ControlStateHighlighted);
        // Leaves a picture of 24 by 24 above the label: 50 - 5 - 21 in height and, for a button 64
        // wide, 64 - 20 - 20 in width.
        button->setImageEdgeInsets({5, (w - 24) / 2, 21, (w - 24) / 2});
        // The click handler reads the title from here and not from the label, whose text changes
        // once the item is praised.
        button->setAccessibilityValue(tool->title);
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->whichButtomBtnClicked(static_cast<Button&>(control));
        });
        // The tool bar's titles are shown as written, in every language.
        auto label = std::make_shared<Label>(Rect(0, 29, w, 21));
        label->setBackgroundColor(Color::clear());
        label->setFont(Font::systemFontOfSize(12));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::rgba(0.235, 0.235, 0.235));
        label->setTag(kToolLabelTag);
        label->setText(tool->title);
        button->addSubview(label);
        buttomToolView_->addSubview(button);
        // The first button is taken to be praise, so postToolTitles() has to keep praise in front;
        // otherwise another button would get this text.
        if (i == 0) {
            buttomLa_ = label;
            buttomLa_->setText(item().loved ? "已赞" : "赞");
        }
    }
}

// Finds the action by the button's title; an unknown title does nothing. Some actions check
// needsClass() again themselves, which covers callers that do not come through here.
void MVTDetailsViewController::whichButtomBtnClicked(Button& button) {
    if (needsClass()) return;
    const std::string title = button.accessibilityValue();
    if (title == "赞") {
        // Goes through the head's praise button, so both places run the same code; without that
        // button the tap has no effect.
        if (headPraiseBtn_) praiseBtnClicked(*headPraiseBtn_);
    } else if (title == "评论") {
        toSendCommentForDynamic();
    } else if (title == "转发") {
        toForwardViewController();
    } else if (title == "分享") {
        sendBtnClicked(button);
    } else if (title == "举报") {
        reportFeedWithWeb();
    }
}

void MVTDetailsViewController::toForwardViewController() {
    if (needsClass()) return;
    auto forward = std::make_shared<MVTForwardViewController>();
    forward->initWithDic(item());
    forward->setModelName("feed");
    forward->setModelID(item().id);
    forward->view()->setTag(MVTForwardViewController::kModalTag);
    forward->setDelegate(weakAs<MVTForwardDelegate>());
    presentViewController(myNavigationController::withRoot(forward), true);
}

void MVTDetailsViewController::showTurnSuccessWith(const std::string& text) {
    auto weak = weakAs<MVTDetailsViewController>();
    // The text is copied and the controller held weakly, so nothing is shown if the screen closes
    // within the 0.4 seconds.
    RunLoop::main().performAfter(0.4, [weak, text] {
        if (auto self = weak.lock()) self->shareResult(text);
    });
}

void MVTDetailsViewController::sendBtnClicked(Button& sender) {
    if (needsClass()) return;
    PostShare share = PostShare::of(item(), msgString_);
    // The picture found for the first share goes with every later one.
    share.picture = lastShare_ ? lastShare_->picture : PostShare::pictureOf(item());
    lastShare_ = share;
    auto wrapper = MVTShareViewController::shareViewController();
    wrapper->shareTo(share.item(), &sender);
    wrapper->setDelegate(std::dynamic_pointer_cast<shareDelegate>(shared_from_this()));
}

void MVTDetailsViewController::reportFeedWithWeb() {
    if (needsClass()) return;
    auto report = std::make_shared<MVTReportViewController>();
    report->setATag(1);
    presentViewController(report, true);
    // The address is empty when the item's id cannot be a path segment, and is passed on as it is.
    report->loadRegister(postReportAddress(item(), userId()));
    report->setNewTitle(localized("举报"));
}
