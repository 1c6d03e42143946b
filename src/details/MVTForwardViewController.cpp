// The forward screen: the post drawn read-only at the top, the comment field and send
// button at the bottom, the teacher's visibility row, and the one multipart request.

#include "details/MVTForwardViewController.h"
#include "core/Routes.h"
#include "details/DetailsToast.h"
#include "details/PostReport.h"
#include "details/PostSharing.h"
#include "details/PostForward.h"

#include "composer/AudienceChoice.h"
#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/TimeTexts.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/Post.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"

#include "platform/HttpMultipartForm.h"
#include "platform/Markup.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlTextView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Touch.h"

using namespace platform;

namespace {

// Builds and runs the screen that forwards a post. viewDidLoad calls initScroll, where
// createHeadView lays the post out from top to bottom in myView_ and initButtomView then adds the
// input bar. For teachers a sheet changes permissionNum_, which sendButton passes on with the
// comment and the post's id. While issending_ is set further taps are ignored; the reply clears
// it, then closes the screen or shows why the forward failed. Keyboard notifications move the
// scroll view and the bar together, and touchDownView_, when not hidden, marks that a tap above
// the bar should close the keyboard.
const Color kForwardGrey = Color::rgba(150 / 255.0, 156 / 255.0, 143 / 255.0);
const Color kForwardLine = Color::rgba(217 / 255.0, 222 / 255.0, 216 / 255.0);

double forwardWidth() { return Screen::mainScreen().bounds().width(); }

// The order matters: the row index of the sheet selects the title here and the code in
// permissionCodeFor, so both lists must change together, along with the upper bound of 4 in
// actionSheetClickedButtonAtIndex. The strings also serve as keys for localized.
const char* const kSheetItems[] = {"全校可见", "我的好友", "全校教师", "我的学生", "学生家长"};

// The forward screen's forwarded box: a "none" label of 16 points in dark grey, 14-point
// faces, file and link rows of 40 points at (55, G, W - 75), the post body's voice row, and
// a box as wide as the screen.
ShareBoxLayout forwardShareBox(double W) {
    ShareBoxLayout layout;
    layout.noneLabel = {75, 12, W - 95, 20};
    layout.noneFontSize = 16;
    layout.noneColor = Color::darkGray();
    layout.noneBoxWidth = W;
    layout.boxWidth = W;
    layout.faceSize = 14;
    layout.rowX = 55;
    // On a screen 375 wide the row is 300 wide, runs from x 55 to 355 and leaves 20 points on the
    // right.
    layout.rowWidth = W - 75;
    layout.rowBorder = 0.6;
    layout.linkHeight = 40;
    layout.bodyVoiceShift = 10;  // the body's row at x 52.5 where the geometry puts 42.5
    return layout;
}

// The post's drawing parts the forward screen shares with the post cell (forwarded box,
// file and link rows, thumbnails of the service's "size=m"), on the screen's copy of
// the post. Nothing it draws acts: the screen's post view takes no touches.
class ForwardPostRenderer : public PostKindRenderer {
public:
    explicit ForwardPostRenderer(const Post& post) : post_(post) {}
    void setImageArray(const std::vector<Attachment>& pictures) { imageArray_ = pictures; }
    void setSelf(const std::shared_ptr<ForwardPostRenderer>& self) { self_ = self; }

protected:
    const Post& postRecord() const override { return post_; }
    std::shared_ptr<CellDelegate> postDelegate() const override { return nullptr; }
    int voteIndex() const override { return 0; }
    int voiceIndex() const override { return 0; }
    std::weak_ptr<HtmlTextViewDelegate> textDelegate() override { return {}; }
    std::weak_ptr<PostKindRenderer> renderer() override { return self_; }
    // The box of the forward screen: its white part from x 55, text at 65, rows at 55.
    PostGeometry geometry() const override { return {forwardWidth(), 55, 10}; }
    ShareBoxLayout shareBoxLayout() const override { return forwardShareBox(forwardWidth()); }

private:
    // A reference, not a copy, so the Post must outlive the renderer. The screen passes its own
    // post_ member, which is declared before postRenderer_ and is therefore destroyed after that
    // pointer is released.
    const Post& post_;
    // Weak because the object refers to itself here; a shared pointer would keep the renderer
    // alive for good.
    std::weak_ptr<ForwardPostRenderer> self_;
};

std::shared_ptr<ForwardPostRenderer> forwardRenderer(const Post& post) {
    auto renderer = std::make_shared<ForwardPostRenderer>(post);
    // An object can't give itself this pointer in its constructor, as make_shared has not returned
    // yet. Without this call renderer() would hand out an empty pointer.
    renderer->setSelf(renderer);
    return renderer;
}

}  // namespace

// Draws a white disc of 44 points and centres a round button of 40 on it, which leaves a white
// ring 2 points wide. The button comes back without a tap target, so a caller that wants the
// avatar to act adds its own.
std::shared_ptr<Button> addPostAvatar(View& host, double x, double y, const Person& author) {
    const std::string uid = author.uid, role = author.role;
    auto backdrop = MVTPublicMethod::imageViewWithColor(Color::whiteColor());
    backdrop->setFrame({x, y, 44, 44});
    backdrop->setCornerRadius(22);
    backdrop->setClipsToBounds(true);
    host.addSubview(backdrop);
    auto avatar = std::make_shared<Button>(Rect(x + 2, y + 2, 40, 40));
    avatar->setBackgroundColor(Color::clear());
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
    // The default picture goes in first, so the button has something to show before setFaceImage
    // is asked for the person's own face.
    avatar->setImage(Image::imageNamed("default_user"));
    avatar->setAccessibilityHint(uid);
    avatar->setAccessibilityValue(role);
    MVTPublicMethod::setFaceImage(avatar, MVTPublicMethod::getPathByFileName(uid, "png"), role);
    host.addSubview(avatar);
    return avatar;
}

double MVTForwardViewController::topInset() const { return SDH; }

// Turns a row of the sheet into the code that is sent. Row 0 gives -1 and rows 1 to 4 give their
// own number, so row 2 (全校教师) gives 2. A position outside 0 to 4 gives -1, the same code as row 0.
int MVTForwardViewController::permissionCodeFor(long position) {
    static const int codes[] = {-1, 1, 2, 3, 4};
    return position >= 0 && position < 5 ? codes[position] : -1;
}

void MVTForwardViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    permissionNum_ = -1;
    setTitle(localized("转发"));
    // The screen owns the button and the button owns this handler, so a strong capture would form
    // a cycle and the screen would never be freed.
    auto weak = weakAs<MVTForwardViewController>();
    leftBtn_ = MVTPublicMethod::navigationleftBarButton();
    leftBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(leftBtn_));
    initScroll();
}

void MVTForwardViewController::initScroll() {
    const double H = view()->bounds().height();
    if (!myView_) {
        // The scroll view ends exactly where initButtomView puts the top of the bar, at H -
        // topInset() - 100. It has to exist before createHeadView, which adds its views to it.
        myView_ = std::make_shared<ScrollView>(Rect(0, 0, view()->bounds().width(), H - topInset() - 100));
        view()->addSubview(myView_);
    }
    createHeadView();
    initButtomView();
}

void MVTForwardViewController::initButtomView() {
    const double W = forwardWidth(), H = view()->bounds().height();
    auto weak = weakAs<MVTForwardViewController>();
    if (!touchDownView_) {
        // A clear view that takes no touches itself. Its hidden flag records whether the keyboard
        // is up: keyboardWillShow shows it, hideKeyboard hides it, and touchesBegan reads the flag
        // and uses the view's coordinates.
        touchDownView_ = std::make_shared<View>(Rect(0, 0, W, Screen::mainScreen().bounds().height() - 216));
        touchDownView_->setBackgroundColor(Color::clear());
        touchDownView_->setTag(kTouchDownTag);
        touchDownView_->setUserInteractionEnabled(false);
        touchDownView_->setHidden(true);
        view()->addSubview(touchDownView_);
    }
    buttomView_ = std::make_shared<ImageView>(Rect(0, H - topInset() - 100, W, 54));
    buttomView_->setImage(Image::imageNamed("toolsbarbg"));
    buttomView_->setUserInteractionEnabled(true);
    view()->addSubview(buttomView_);
    messageTextView_ = std::make_shared<TextView>(Rect(10, 13, W - 75, 32));
    messageTextView_->setReturnKeyType(ReturnKeyType::Done);
    std::weak_ptr<MVTForwardViewController> owner = weakAs<MVTForwardViewController>();
    // The screen holds this delegate in textDelegate_, while the delegate reaches the screen
    // through a weak pointer, so neither keeps the other alive. Once the screen is gone, edits are
    // simply allowed.
    textDelegate_ = std::make_shared<DetailsTextDelegate>([owner](Range range, const std::string& replacement) {
        auto self = owner.lock();
        return self ? self->textViewShouldChangeText(range, replacement) : true;
    });
    messageTextView_->setDelegate(textDelegate_);
    messageTextView_->setBorderWidth(0.6);
    messageTextView_->setBorderColor(kForwardLine);
    messageTextView_->setCornerRadius(15);
    messageTextView_->setClipsToBounds(true);
    messageTextView_->setFont(Font::systemFontOfSize(16));
    messageTextView_->setTextAlignment(TextAlignment::Left);
    buttomView_->addSubview(messageTextView_);
    sendBtn_ = std::make_shared<Button>(Rect(W - 60, 14, 50, 30));
    sendBtn_->setTitle(localized("发送"));
    sendBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    sendBtn_->setTitleColor(Color::white(0.333));
    sendBtn_->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
    sendBtn_->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgba(0.988, 1.0, 0.984))->image());
    sendBtn_->setBackgroundImage(MVTPublicMethod::imageViewWithColor(Color::rgba(0.255, 0.651, 0.859))->image(),
                                 ControlStateHighlighted);
    sendBtn_->setCornerRadius(6);
    sendBtn_->setClipsToBounds(true);
    sendBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->sendButton();
    });
    buttomView_->addSubview(sendBtn_);
}

// ---- The post

void MVTForwardViewController::createHeadView() {
    const double W = forwardWidth();
    // This must stay a reference to post_: the renderer stores a reference to what it is given and
    // lives on in postRenderer_, so a local copy would leave it dangling when this method returns.
    const Post& forwarded = post_;
    auto renderer = forwardRenderer(forwarded);
    postRenderer_ = renderer;
    // The height stays 0 until the end, when the running position y has passed all the content.
    // Touches are off for the whole view, which is why the teacher's permission row is added to
    // myView_ instead.
    headView_ = std::make_shared<View>(Rect(0, 0, W, 0));
    headView_->setBackgroundColor(Color::clear());
    headView_->setUserInteractionEnabled(false);
    myView_->addSubview(headView_);
    const Person& author = forwarded.author;
    const std::string uid = author.uid, role = author.role;

    addPostAvatar(*headView_, 8, 13, author);

    auto label = [](const Rect& frame, double size, const Color& colour, const std::string& text,
                    TextAlignment alignment = TextAlignment::Left) {
        auto l = std::make_shared<Label>(frame);
        l->setBackgroundColor(Color::clear());
        l->setFont(Font::systemFontOfSize(size));
        l->setTextColor(colour);
        l->setTextAlignment(alignment);
        l->setText(text);
        return l;
    };
    headView_->addSubview(label({60, 15, W - 65, 20}, 16, Color::rgba(0.278, 0.533, 0.624), author.name));
    headView_->addSubview(label({W - 200, 12, 190, 20}, 12, kForwardGrey,
                                shell::getDateWith(Json(forwarded.time)),
                                TextAlignment::Right));
    // From here y is the top of the next block. It starts at 35, just under the name, and moves to
    // 60 when a student's class name takes the line between.
    double y = 35;
    if (role == "student" && !forwarded.className.empty()) {
        headView_->addSubview(label({60, 35, 190, 20}, 12, kForwardGrey, forwarded.className));
        y = 60;
    }
    if (!forwarded.content.empty()) {
        auto text = std::make_shared<HtmlTextView>(Rect(60, y, W - 70, 40));
        text->setBackgroundColor(Color::clear());
        text->setContentInsets({0, 0, 0, 0});
        post::TextConversion conversion;
        conversion.suffixKey = "more";
        text->setHtml(post::convertText(forwarded.content, forwarded.raw, conversion), postTextOptions(1.2, 1.1));
        // The height of 40 above is provisional. The text can be measured only after its HTML is
        // set, and the measured height then sizes the view and moves y.
        const double height = text->contentHeightForWidth(W - 70);
        text->setFrame({60, y, W - 70, height});
        text->setUserInteractionEnabled(false);
        headView_->addSubview(text);
        y += height;
    }
    const std::optional<SharedPost> share = SharedPost::of(forwarded);
    if (share && share->shown) {
        // For a post that itself shares another, the forwarded box stands in for the attachments:
        // the pictures, voice, files and links below are skipped.
        isShare_ = true;
        auto box = renderer->showShareWithDic(*share, y);
        headView_->addSubview(box);
        y += box->frame().height() + 5;
    }
    y += 5;
    if (!isShare_) {
        renderer->setImageArray(forwarded.pictures);
        const std::vector<Attachment>& pictures = forwarded.pictures;
        if (!pictures.empty()) {
            const int n = int(std::min<std::size_t>(pictures.size(), 9));
            // Four columns with gaps of 3, and at most nine pictures. At W = 375 the side f is 76,
            // so the columns start at x 55, 134, 213 and 292 and the last one ends at 368.
            double f = (W - 71) / 4;
            for (int i = 0; i < n; ++i) {
                auto picture = std::make_shared<ImageView>(Rect(55 + (f + 3) * (i % 4), y + (f + 3) * (i / 4), f, f));
                // The tag is the picture's index in the same list that setImageArray gave to the
                // renderer.
                picture->setTag(i);
                const long long id = integerValue(pictures[std::size_t(i)].id);
                // Ids 51 to 59 stand for bundled images, so id 53 shows feeling_3 and the renderer
                // is not asked for a thumbnail. Such an image is 158 points square, and f takes
                // that value so that the step below the pictures clears it.
                if (id >= 51 && id <= 59) {
                    picture->setFrame({55, picture->frame().y(), 158, 158});
                    picture->setImage(Image::imageNamed("feeling_" + std::to_string(id - 50)));
                    picture->setContentMode(ContentMode::ScaleAspectFit);
                    f = 158;
                } else {
                    picture->setClipsToBounds(true);
                    picture->setContentMode(ContentMode::ScaleAspectFill);
                    renderer->toShowAttachmentsImage(picture);
                }
                headView_->addSubview(picture);
            }
            // Each case adds the rows, the gaps of 3 between them and 5 below. With f = 76 that is
            // 81 for up to four pictures, 160 for five to eight and 239 for nine.
            y += n <= 4 ? f + 5 : (n <= 8 ? 2 * f + 8 : 3 * f + 11);
        }
        if (!forwarded.voices.empty()) y = addVoiceRow(*headView_, forwarded.voices[0], 52.5, y);
        if (!forwarded.files.empty()) {
            y += 5;
            for (const auto& file : forwarded.files) {
                headView_->addSubview(rowButton(postRenderer_->getAttachsButtonWith(file), {60, y, W - 75, 40}));
                y += 45;
            }
        }
        const std::vector<PostLink> links = PostLink::of(forwarded);
        if (!links.empty()) {
            y += 5;
            for (const auto& link : links) {
                headView_->addSubview(rowButton(postRenderer_->getLinksButtonWith(link), {60, y, W - 75, 40}));
                y += 45;
            }
        }
    }
    // A missing id or role becomes an empty string, so a viewer without a role gets no permission
    // row and permissionNum_ keeps its -1.
    const std::string viewerId = MVTAccount::sharedInstance().userId().value_or("");
    const std::string viewerRole = MVTAccount::sharedInstance().role().value_or("");
    const std::string visibility = postVisibilityLabel(forwarded, viewerId, viewerRole);
    if (!visibility.empty()) {
        const double width = TextMeasure::size(visibility, Font::systemFontOfSize(12)).width + 4;
        headView_->addSubview(label({60, y, width, 20}, 12, Color::lightGray(), visibility));
        y += 20;
    }
    auto line = std::make_shared<View>(Rect(10, y + 4, W - 20, 0.6));
    line->setBackgroundColor(kForwardLine);
    headView_->addSubview(line);
    headView_->setFrame({0, 0, W, y + 5});
    if (viewerRole == "teacher") {
        myPermissionView();
        // myPermissionView creates the row at y 0, as it doesn't know the height of the post; its
        // real place is set here. The row ends at y + 45, and the content height of y + 55 leaves
        // 10 points beneath it.
        permissionView_->setFrame({10, y + 5, W - 20, 40});
        myView_->addSubview(permissionView_);
    }
    myView_->setContentSize({W, y + 55});
    // On the first pass through initScroll the bar has not been built yet, hence the check.
    if (buttomView_) view()->bringSubviewToFront(buttomView_);
}

// Adds a play button, a level picture and, if the length is known, a label at the right edge, then
// returns the y for the next block, 49 below the given one. The button gets no target, so nothing
// plays here.
double MVTForwardViewController::addVoiceRow(View& parent, const Attachment& voice, double x, double y) {
    const double W = forwardWidth();
    auto button = std::make_shared<Button>(Rect(x, y, 44, 44));
    button->setImage(Image::imageNamed("new_play"));
    button->setImageEdgeInsets({2.5, 2.5, 2.5, 2.5});
    parent.addSubview(button);
    auto level = std::make_shared<ImageView>(Rect(94, y + 15.5, 168, 13));
    level->setImage(Image::imageNamed("play_bo01"));
    parent.addSubview(level);
    if (!voice.seconds.empty()) {
        const std::string text = voice.seconds + "″";
        const double width = TextMeasure::size(text, Font::systemFontOfSize(14)).width + 4;
        auto label = std::make_shared<Label>(Rect(W - width - 10, y + 12, width, 20));
        label->setFont(Font::systemFontOfSize(14));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(kForwardGrey);
        label->setText(text);
        parent.addSubview(label);
        // Centres the level picture between x 94 and the label. With the label at x 335 it moves
        // to (335 - 94 - 168) / 2 + 94 = 130.5.
        level->setFrame({(label->frame().x() - 94 - 168) / 2 + 94, y + 15.5, 168, 13});
    }
    return button->frame().maxY() + 5;
}

// Restyles the renderer's button in place and returns the same object. Disabling it and removing
// its targets keeps the row from opening the file or link.
std::shared_ptr<View> MVTForwardViewController::rowButton(const std::shared_ptr<Button>& row, const Rect& frame) {
    row->setFrame(frame);
    row->setCornerRadius(2);
    row->setClipsToBounds(true);
    row->setBorderWidth(0.6);
    row->setBorderColor(Color::white(0.882));
    row->setEnabled(false);
    row->removeAllTargets();
    return row;
}

void MVTForwardViewController::myPermissionView() {
    // A second call keeps the existing row, and with it the teacher's choice and the label that
    // shows it.
    if (permissionView_) return;
    const double W = forwardWidth();
    permissionView_ = std::make_shared<Button>(Rect(10, 0, W - 20, 40));
    permissionView_->setBackgroundColor(Color::clear());
    auto weak = weakAs<MVTForwardViewController>();
    // The member is typed as a plain View; the cast holds because the object was created as a
    // Button just above.
    std::static_pointer_cast<Button>(permissionView_)->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->choosePermission();
    });
    auto label = std::make_shared<Label>(Rect(5, 5, W - 40, 30));
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::white(0.333));
    label->setFont(Font::systemFontOfSize(14));
    label->setText(localized("全校可见"));
    label->setTag(kPermissionLabelTag);
    permissionView_->addSubview(label);
    auto arrow = std::make_shared<ImageView>(Rect(W - 46, 16, 16, 8));
    arrow->setImage(Image::imageNamed("dydown.png"));
    permissionView_->addSubview(arrow);
    auto line = std::make_shared<View>(Rect(0, 39.4, W - 20, 0.6));
    line->setBackgroundColor(kForwardLine);
    permissionView_->addSubview(line);
    permissionNum_ = -1;
}

void MVTForwardViewController::choosePermission() {
    audience::showSheet(*this, weakAs<ActionSheetDelegate>(), {std::begin(kSheetItems), std::end(kSheetItems)},
                        kPermissionSheetTag);
}

void MVTForwardViewController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, long index) {
    // Beyond the cancel button, the range check keeps index within kSheetItems, which is read
    // below without another check. Picking row 3 stores code 3, shows 我的学生 and remembers the
    // position 3, not the code.
    if (sheet.tag() != kPermissionSheetTag || index == sheet.cancelButtonIndex() || index < 0 || index > 4) return;
    permissionNum_ = permissionCodeFor(index);
    if (auto label = std::dynamic_pointer_cast<Label>(permissionView_->viewWithTag(kPermissionLabelTag)))
        label->setText(localized(kSheetItems[index]));
    audience::remember(index);
}

// ---- Sending

void MVTForwardViewController::showHUDWithBool(bool show) {
    if (!show) {
        if (HUD_) HUD_->hide(true);
        return;
    }
    // HUD_ still points to the last indicator after it was hidden, so that one is removed first
    // and two never pile up.
    if (HUD_) HUD_->removeFromSuperview();
    HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
}

void MVTForwardViewController::showForwardAlert(const std::shared_ptr<MVTForwardViewController>& screen,
                                                const std::string& title) {
    // Static, because the reply may come after the screen is gone; the alert then has an empty
    // delegate. Tag 0 differs from kLeaveAlertTag, so closing this alert does not leave the
    // screen.
    auto alert = AlertView::make(title, "", screen ? screen->weakAs<AlertViewDelegate>() : std::weak_ptr<AlertViewDelegate>(),
                                 localized("知道了"));
    alert->setTag(0);
    alert->show();
}

void MVTForwardViewController::forwarded(const std::shared_ptr<MVTForwardDelegate>& opener, bool returning,
                                         const std::string& text) {
    auto* screen = dynamic_cast<ViewController*>(opener.get());
    // An opener that is not a view controller counts as in sight, since it has no window to check.
    // isViewLoaded is asked first, so view() is used only when the view exists. A null opener also
    // passes this test, and the next line sends it to the window toast.
    const bool inSight = returning || !screen || (screen->isViewLoaded() && screen->view()->window());
    if (opener && inSight) opener->showTurnSuccessWith(text);
    else showWindowToast(text);
}

void MVTForwardViewController::sendFinished() {
    issending_ = false;
    showHUDWithBool(false);
}

void MVTForwardViewController::sendButton() {
    if (issending_) return;
    // Set before anything else, so a second tap cannot send the post twice. sendFinished clears it
    // on success and failure alike, which lets the user try again after an error.
    issending_ = true;
    if (messageTextView_->isFirstResponder()) messageTextView_->resignFirstResponder();
    hideKeyboard();
    showHUDWithBool(true);
    const std::string message = messageTextView_->text();
    const std::string permission = std::to_string(permissionNum_);
    auto weak = weakAs<MVTForwardViewController>();
    // The outcome is told also when the screen was closed before the reply came: the
    // toast by the opener, or over the window when the opener is gone or out of sight.
    PostForward::forward(post_.id, message, permission, [weak, opener = delegate_](const StoreOutcome& outcome) {
        // Locked once for the whole reply: the screen is either gone throughout or kept alive
        // until the end, even while goback is closing it.
        auto self = weak.lock();
        if (self) self->sendFinished();
        if (outcome.done()) {
            // The opener is told before goback runs. It is still covered by this screen and may
            // have no window, so passing true for returning makes it count as in sight.
            forwarded(opener.lock(), self != nullptr, localized("转发成功"));
            if (self) self->goback();
            return;
        }
        if (outcome.kind == StoreOutcome::Kind::Refused) {
            return showForwardAlert(self, outcome.message.empty() ? localized("转发失败，请重试") : outcome.message);
        }
        // The general alert appears only when tellNotDone returns false, so the user is not told
        // twice.
        if (!store_action::tellNotDone(outcome)) showForwardAlert(self, localized("转发失败，请重试"));
    });
}

// ---- Leaving

void MVTForwardViewController::toback() {
    // An empty comment leaves at once; any text, even a single space, asks first. The answer
    // arrives in alertViewClickedButtonAtIndex, where index 1 is 确定.
    if (messageTextView_->text().empty()) {
        goback();
        return;
    }
    auto alert = AlertView::make(localized("提示"), localized("放弃此次编辑？"), weakAs<AlertViewDelegate>(),
                                 localized("取消"), {localized("确定")});
    alert->setTag(kLeaveAlertTag);
    alert->show();
}

void MVTForwardViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    if (alert.tag() == kLeaveAlertTag && index == 1) goback();
}

void MVTForwardViewController::goback() {
    // Whoever presents this screen modally has to set kModalTag on its view. Without the tag the
    // screen is popped from its navigation controller, and nothing happens if there is none.
    if (view()->tag() == kModalTag) {
        dismissViewController(true);
        return;
    }
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// ---- Keyboard

void MVTForwardViewController::viewDidAppear(bool animated) {
    ViewViewController::viewDidAppear(animated);
    auto weak = weakAs<MVTForwardViewController>();
    auto& centre = NotificationCenter::defaultCenter();
    // Earlier tokens are dropped first, so the list holds one set of three however often the
    // screen appears.
    keyboardTokens_.clear();
    keyboardTokens_.push_back(centre.addObserver("UIKeyboardWillChangeFrameNotification", [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardChange(n);
    }));
    // Despite its name, keyboardWillShow runs once the keyboard is already up. The frame change
    // notification above has its own handler, which moves the views without animation.
    keyboardTokens_.push_back(centre.addObserver(kKeyboardDidShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    }));
    keyboardTokens_.push_back(centre.addObserver(kKeyboardWillHideNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->hideKeyboard();
    }));
}

void MVTForwardViewController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    keyboardTokens_.clear();
}

void MVTForwardViewController::keyboardWillShow(const Notification& notification) {
    touchDownView_->setHidden(false);
    view()->bringSubviewToFront(buttomView_);
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    const double W = forwardWidth(), H = view()->bounds().height();
    auto scroll = myView_;
    auto bar = buttomView_;
    animate(0.3, [=] {
        // The scroll view must be set first, as the bar takes its position from it. With H = 600
        // and a keyboard of 216 the scroll view is 333 high and the bar starts at 329, overlapping
        // it by 4 points. The closure holds the two views themselves and not the screen, so it can
        // outlast the screen.
        scroll->setFrame({0, 0, W, H - keyboard - 51});
        bar->setFrame({0, scroll->frame().height() - 4, W, 59});
    });
}

void MVTForwardViewController::keyboardChange(const Notification& notification) {
    const double keyboard = keyboardFrameFromUserInfo(notification.userInfo, kKeyboardFrameEndUserInfoKey).height();
    const double W = forwardWidth(), H = view()->bounds().height();
    myView_->setFrame({0, 0, W, H - keyboard - 51});
    buttomView_->setFrame({0, myView_->frame().height() - 4, W, 59});
}

void MVTForwardViewController::hideKeyboard() {
    // Until initButtomView has run there is no bar to move. This method only restores the layout;
    // callers that want the keyboard closed also resign the text field. The hide notification may
    // then call it again, with the same end frames.
    if (!touchDownView_) return;
    touchDownView_->setHidden(true);
    const double W = forwardWidth(), H = view()->bounds().height();
    auto scroll = myView_;
    auto bar = buttomView_;
    animate(0.3, [=] {
        scroll->setFrame({0, 0, W, H - 51});
        bar->setFrame({0, scroll->frame().height() - 4, W, 59});
    });
}

void MVTForwardViewController::touchesBegan(const Touches& touches) {
    if (touches.empty() || !touchDownView_ || touchDownView_->isHidden()) return;
    const Point at = touches.front()->locationInView(touchDownView_.get());
    // touchDownView_ starts at the view's origin, so its coordinates can be compared with the
    // bar's frame. With the bar at y 329, a tap at 200 closes the keyboard and one at 340 does
    // not.
    if (Rect(0, 0, forwardWidth(), buttomView_->frame().y()).contains(at)) {
        messageTextView_->resignFirstResponder();
        hideKeyboard();
    }
}

bool MVTForwardViewController::textViewShouldChangeText(Range, const std::string& replacement) {
    // The return key acts as Done: a lone line break closes the keyboard and is not inserted.
    // Pasted text that merely contains line breaks is not equal to it and goes in unchanged.
    if (replacement != "\n") return true;
    hideKeyboard();
    messageTextView_->resignFirstResponder();
    return false;
}
