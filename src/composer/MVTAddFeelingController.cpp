/*
 * Lets the user pick one of nine moods, puts the phrase of that mood in an editable text box and
 * posts the result, at most one mood a day for each user as far as this device has recorded.
 * Loading builds a scroll view with the text box above a grid of mood pictures and selects the
 * first mood, so the box starts filled. Choosing, typing, inserting a face token or a mention
 * leads to a refit that sizes the box, moves the grid below it and adjusts the scroll area.
 * Sending checks the day and the text, hands the post to the shared queue, and writes the day to
 * the user defaults once the outcome is known.
 */
#include "composer/MVTAddFeelingController.h"

#include "composer/PostQueue.h"
#include "core/Routes.h"
#include "composer/ComposerScreen.h"

#include "composer/ComposerText.h"
#include "composer/EmojView.h"
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"
#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/HttpClient.h"
#include "platform/Markup.h"
#include "platform/StatisticsKit.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextView.h"

using namespace platform;

namespace {

constexpr const char* kPageName = "发布心情";
constexpr double kPanelHeight = 216;


// A mood has two phrases, one for students and one that the other roles share, except where
// moodRecords puts in the parent's phrase for the first mood.
struct Mood {
    const char* name;
    const char* studentPhrase;
    const char* teacherPhrase;
};

// The order matters: the position gives the picture file, the tag and the number sent. The third
// entry uses "3.png", has tag 3 and is posted as "53", so moving an entry changes what is posted
// for it.
const Mood kMoods[MVTAddFeelingController::kMoodCount] = {
    {"天天向上", "新的一天又开始啦~让我们一起天天向上！", "能看到你们每日的成长是老师最幸福的事情。"},
    {"争当学霸", "谁来与我争当学霸！", "要有一颗争当学霸的奋进之心！"},
    {"互帮互助", "学霸快来~把讲解通过图说告诉我吧~", "增强交流，互帮互助，共同进步！"},
    {"上学啦", "太阳当空照，花儿对我笑，我去上学校，天天不迟到。", "不要睡懒觉，每天上学不迟到。"},
    {"放学啦", "让我们那疲劳的眼睛看一看蓝天，让紧张的大脑吹进清风。",
     "让我们那疲劳的眼睛看一看蓝天，让紧张的大脑吹进清风。"},
    {"睡觉啦", "摇啊摇，摇到外婆桥，早睡早起身体好~", "早睡早起身体好~比一比谁做的更好。"},
    {"强身健体", "扭扭脖子伸伸腰，每天锻炼身体好。", "加强体育锻炼，德智体全面发展。"},
    {"天天开心", "开心就是天天笑~一起来发开心图！", "开心就是天天笑~一起来发开心图！"},
    {"放松心情", "放松心情~考试测验全不惧！", "放松心情~考试测验全不惧！"},
};
// Stands in for the first mood's teacher phrase when the role is neither student nor teacher,
// which includes an account without a role, since picView then passes an empty string.
constexpr const char* kParentFirstPhrase = "能看到孩子们每日的成长是父母最幸福的事情。";

}  // namespace

MVTAddFeelingController::MVTAddFeelingController() = default;

// A mood on its way goes on when the composer is left: its outcome is told wherever the
// user is.
MVTAddFeelingController::~MVTAddFeelingController() = default;

// ---- The one-a-day rule -------------------------------------------------------------------

std::string MVTAddFeelingController::feelingTimeKey(const std::string& userId) { return userId + "FeelingTime"; }

std::string MVTAddFeelingController::today() { return formatDate(platform::now(), "yyyy-MM-dd", true); }

// Compares only the first ten characters, the length of a yyyy-MM-dd date, so a stored value that
// goes on with a time still counts for its day. With nothing stored the answer is no.
bool MVTAddFeelingController::sentToday(const std::string& userId) {
    const auto stored = UserDefaults::standard().stringForKey(feelingTimeKey(userId));
    return stored && stored->substr(0, 10) == today();
}

// Overwrites the user's previous day, so one value per user is kept and the rule lapses by itself
// when the date changes.
void MVTAddFeelingController::recordToday(const std::string& userId) {
    auto& defaults = UserDefaults::standard();
    defaults.setString(feelingTimeKey(userId), today());
    defaults.synchronize();
}

std::vector<MoodRecord> MVTAddFeelingController::moodRecords(const std::string& role) {
    std::vector<MoodRecord> records;
    for (int i = 0; i < kMoodCount; ++i) {
        const Mood& mood = kMoods[i];
        // Two steps choose the phrase: whoever is not a student gets the teacher's, then the next
        // line replaces it for the remaining roles, at index 0 only.
        std::string phrase = role == "student" ? mood.studentPhrase : mood.teacherPhrase;
        if (role != "student" && role != "teacher" && i == 0) phrase = kParentFirstPhrase;
        records.push_back({std::to_string(i + 1) + ".png", localized(phrase), std::to_string(i + 1), localized(mood.name)});
    }
    return records;
}

// ---- Loading and layout -------------------------------------------------------------------

void MVTAddFeelingController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    StatisticsKit::shared().beginLogPageView(kPageName);
    setTitle(localized("今天心情如何？"));
    // The button handlers hold the controller weakly. The controller owns the buttons, so a strong
    // handle in a handler would form a cycle and keep the composer alive.
    std::weak_ptr<MVTAddFeelingController> weak = weakAs<MVTAddFeelingController>();
    tempBtn = MVTPublicMethod::navigationleftBarButton();
    tempBtn->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(tempBtn));
    sendButton_ = Button::buttonWithType(ButtonType::Custom);
    sendButton_->setFrame({0, 0, 44, 44});
    sendButton_->setBackgroundColor(Color::clear());
    sendButton_->setTitle(localized("发送"));
    sendButton_->setTitleColor(Color::whiteColor());
    sendButton_->titleLabel()->setFont(Font::systemFontOfSize(14));
    sendButton_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->sendBtnClicked();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(sendButton_));

    // Must come before initMyView, which selects mood 1 while it builds the grid; resetting
    // afterwards would lose that choice and post "50".
    feelingNum = 0;
    postListArray.clear();
    initMyView();
}

void MVTAddFeelingController::initMyView() {
    // The scroll view has to exist before picView runs, because selecting the first mood scrolls
    // it to the caret.
    if (!myView) {
        myView = std::make_shared<ScrollView>(Rect(0, 0, composer_screen::width(), composer_screen::height() - 64));
        myView->setBackgroundColor(Color::clear());
        view()->addSubview(myView);
    }
    myView->removeAllSubviews();
    // Set before textView, which takes the height of the box from this field.
    textHeight = kMinimumTextHeight;
    textView();
    myView->addSubview(mytextView);
    picView();
    const Rect grid = allPicView->frame();
    // Placed from the box's present height, because picView may have put a phrase in the box and
    // so made it taller.
    allPicView->setFrame({5, mytextView->frame().height() + 10, composer_screen::width() - 10, grid.height()});
    myView->addSubview(allPicView);
    fitTheView(false);
}

void MVTAddFeelingController::textView() {
    if (!mytextView) {
        mytextView = std::make_shared<TextView>(Rect(5, 5, composer_screen::width() - 10, textHeight));
        mytextView->setBackgroundColor(Color::rgb255(242, 242, 242));
        mytextView->setTextColor(Color::black());
        mytextView->setFont(Font::fontWithName("Helvetica-Bold", 16));
        mytextView->setScrollEnabled(false);
        mytextView->setCornerRadius(2);
        const Font font = Font::systemFontOfSize(14);
        const std::string hint = localized("请输入正文");
        // The label is as wide as the measured hint, with the screen width as the limit for
        // measuring.
        placeholder_ = std::make_shared<Label>(Rect(2, 0, TextMeasure::size(hint, font, composer_screen::width()).width, 35));
        placeholder_->setText(hint);
        placeholder_->setTextColor(Color::lightGray());
        placeholder_->setFont(font);
        placeholder_->setBackgroundColor(Color::clear());
        placeholder_->setTag(100);
        placeholder_->setUserInteractionEnabled(false);
        mytextView->addSubview(placeholder_);
        // The adapter gets a weak handle to this controller, and the field keeps the adapter alive
        // as long as the controller.
        textDelegate_ =
            std::make_shared<composer_text::TextDelegateOf<MVTAddFeelingController>>(weakAs<MVTAddFeelingController>());
        mytextView->setDelegate(textDelegate_);
    }
    mytextView->setFrame({5, 5, composer_screen::width() - 10, textHeight});
}

// Three columns share what is left after the margins and gaps. On a screen 320 wide the side is
// (320 - 80) / 3 = 80, the columns start at 10, 115 and 220, and the last one ends at 300 in a
// grid 310 wide.
double MVTAddFeelingController::moodSide() const { return (composer_screen::width() - 80) / 3; }

void MVTAddFeelingController::picView() {
    // The grid is built once; a later call keeps the pictures and the chosen mood.
    if (allPicView) return;
    const double d = moodSide();
    allPicView = std::make_shared<View>(Rect(5, textHeight + 10, composer_screen::width() - 10, 3 * d + 80));
    allPicView->setBackgroundColor(Color::rgba(0.961, 0.961, 0.961));
    allPicView->setCornerRadius(2);
    imageArray = moodRecords(MVTAccount::sharedInstance().role().value_or(""));
    std::weak_ptr<MVTAddFeelingController> weak = weakAs<MVTAddFeelingController>();
    for (int i = 0; i < kMoodCount; ++i) {
        // Column is i % 3 and row is i / 3. With a side of 80, i = 5 gives column 2 and row 1, so
        // x = 105 * 2 + 10 = 220 and y = 105 + 5 = 110. The 25 between rows leaves room for the
        // name.
        const double x = (d + 25) * (i % 3) + 10, y = (d + 25) * (i / 3) + 5;
        // The name goes under the picture, so the picture is what a name finds.
        auto name = std::make_shared<Label>(Rect(x, y + d + 5, d, 15));
        name->setText(imageArray[i].feeling);
        name->setFont(Font::systemFontOfSize(14));
        name->setTextAlignment(TextAlignment::Center);
        name->setBackgroundColor(Color::clear());
        allPicView->addSubview(name);
        auto picture = std::make_shared<ImageView>(Rect(x, y, d, d));
        picture->setImage(MVTPublicMethod::ScaleImage(Image::imageNamed("feeling_" + imageArray[i].image)));
        // Tags count from 1 and match the argument of selectFeeling, which reads the record at tag
        // - 1.
        picture->setTag(i + 1);
        // Round like the faces, so the chosen mood's shadow follows the face.
        picture->setCornerRadius(d / 2);
        picture->setUserInteractionEnabled(true);
        picture->setAccessibilityLabel(imageArray[i].feeling);
        picture->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
            if (auto self = weak.lock())
                if (tap.view()) self->selectFeeling(tap.view()->tag());
        }));
        allPicView->addSubview(picture);
        // Runs while only the first picture is in the grid; selectFeeling skips the others, and
        // they are then added with their plain image. It relies on the text box, its placeholder
        // and imageArray being there already.
        if (i == 0) selectFeeling(1);
    }
}

std::shared_ptr<ImageView> MVTAddFeelingController::moodPicture(int tag) const {
    if (!allPicView) return nullptr;
    // The name labels are children of the same grid, so the cast to ImageView filters them out
    // before the tag is compared.
    for (auto& sub : allPicView->subviews())
        if (auto picture = std::dynamic_pointer_cast<ImageView>(sub); picture && picture->tag() == tag) return picture;
    return nullptr;
}

// Makes a mood the chosen one: its phrase replaces the whole text of the box, and the pictures are
// switched so that one shows the highlighted image. A tag outside 1 to 9, or beyond the loaded
// records, changes nothing.
void MVTAddFeelingController::selectFeeling(int tag) {
    if (tag < 1 || tag > kMoodCount || tag > static_cast<int>(imageArray.size())) return;
    placeholder_->setText("");
    feelingNum = tag;
    mytextView->setText(imageArray[tag - 1].text);
    fitTheText();
    for (int i = 1; i <= kMoodCount; ++i) {
        auto picture = moodPicture(i);
        if (!picture) continue;
        const bool chosen = i == tag;
        const std::string& image = imageArray[i - 1].image;
        picture->setImage(MVTPublicMethod::ScaleImage(Image::imageNamed((chosen ? "feeling_hover_" : "feeling_") + image)));
        // The chosen picture takes no taps, so a second tap on it cannot overwrite an edited text
        // with the phrase. Choosing another mood makes it tappable again.
        picture->setUserInteractionEnabled(!chosen);
        Shadow shadow;
        shadow.color = Color::rgb255(2, 179, 64);
        shadow.offset = {1, 1};
        // Opacity 0 takes the shadow off the mood that was chosen before.
        shadow.opacity = chosen ? 1 : 0;
        picture->setShadow(shadow);
    }
}

// Sizes the box to its text, never below the minimum, and moves the grid after it. If the text is
// 200 high and that exceeds the minimum, the box becomes 210 and the grid starts at 220, which
// leaves a gap of 5 because the box itself starts at 5.
void MVTAddFeelingController::refitBoxAndGrid() {
    const double needed = mytextView->textHeight();
    if (needed > kMinimumTextHeight) {
        textHeight = static_cast<float>(needed + 10);
        const Rect box = mytextView->frame();
        mytextView->setFrame({box.minX(), box.minY(), box.width(), textHeight});
    } else {
        textHeight = static_cast<float>(kMinimumTextHeight);
        const Rect box = mytextView->frame();
        mytextView->setFrame({box.minX(), box.minY(), view()->bounds().width() - 10, textHeight});
    }
    if (allPicView) allPicView->setFrame({5, textHeight + 10, composer_screen::width() - 10, allPicView->frame().height()});
}

void MVTAddFeelingController::fitTheText() {
    // The box is sized first because the content height is computed from the frames, and the
    // scroll comes last so that it works on the new layout.
    refitBoxAndGrid();
    fitTheView((myFaceView && !myFaceView->isHidden()) || mytextView->isEditing());
    scrollToCaret();
}

void MVTAddFeelingController::scrollToCaret() {
    // The caret rectangle is relative to the text box, so the top of the box is added to get a
    // position in the scroll view.
    const double p =
        mytextView->frame().minY() + mytextView->caretRectForPosition(mytextView->selectedRange().location).minY();
    myView->setContentOffset({0, composer_text::caretScrollOffset(p, view()->bounds().height())}, true);
}

void MVTAddFeelingController::fitTheView(bool withPanel) {
    if (!myView) return;
    // With a grid of 320 and a box of 210 the content is 550 high. With the panel it is 550 + 80 +
    // 216 = 846, so the lower part can be scrolled clear of the keyboard or face panel.
    double height = (allPicView ? allPicView->frame().height() : 0) + mytextView->frame().height() + 20;
    if (withPanel) height += 80 + kPanelHeight;
    myView->setContentSize({myView->contentSize().width, height});
}

// ---- Appearing, keyboard bar, panel and mentions -------------------------------------------

void MVTAddFeelingController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    if (hidKeyBoardView) {
        if (!myFaceView || myFaceView->isHidden()) {
            hidKeyBoardView->setHidden(true);
        } else {
            // The bar is 40 high and is set just above the space the face panel takes at the
            // bottom: in a view 500 high with a panel of 216 it starts at 244.
            hidKeyBoardView->setFrame({0, view()->bounds().height() - myFaceView->frame().height() - 40, composer_screen::width(), 40});
            hidKeyBoardView->setHidden(false);
        }
    }
    // The observer tokens are held from appearing to disappearing and made anew on each
    // appearance.
    observers_ = composer_text::observeKeyboard(*this);
    observers_.push_back(composer_text::hideBarWithLoweredKeyboard(*this));
}

void MVTAddFeelingController::viewWillDisappear(bool animated) {
    ViewViewController::viewWillDisappear(animated);
    if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    observers_.clear();
}

void MVTAddFeelingController::keyboardWillShow(const Notification& notification) {
    composer_text::keyboardDidShow(*this, notification);
}

void MVTAddFeelingController::keyboardChange(const Notification& notification) {
    composer_text::keyboardWillChange(*this, notification);
}

void MVTAddFeelingController::removeKeyBoard() { composer_text::endInput(*this); }

void MVTAddFeelingController::initFaceView(Button& button) {
    // The panel is toggled first because fitTheText checks whether it is hidden to decide on the
    // extra scroll room.
    composer_text::togglePanel(*this, button);
    composer_text::appendToken(*mytextView, "");
    fitTheText();
}

void MVTAddFeelingController::selectedFacialView(const std::string& token) {
    placeholder_->setText("");
    composer_text::appendToken(*mytextView, token);
    fitTheText();
}

// Posts nothing: it only hides the face panel. The post itself goes out through sendBtnClicked.
void MVTAddFeelingController::sendMessage() {
    if (myFaceView) myFaceView->setHidden(true);
}

void MVTAddFeelingController::postOther() { composer_text::pushMentionPicker(*this); }

void MVTAddFeelingController::returnList(const Recipient& recipient) {
    composer_text::insertMention(*mytextView, recipient.name);
    placeholder_->setText("");
    // The caret position left by the insertion is kept across the refit, set again and then
    // scrolled into view.
    const Range caret = mytextView->selectedRange();
    // Recipients are added without a check for duplicates, so a person picked twice is in the list
    // twice when sendBtnClicked builds the mention text from it.
    postListArray.push_back(recipient);
    fitTheText();
    mytextView->setSelectedRange(caret);
    scrollToCaret();
}

void MVTAddFeelingController::textViewDidBeginEditing() {
    placeholder_->setText("");
    // An empty box uses a fixed point 7 below its top instead of asking for the caret rectangle.
    const double p = mytextView->text().empty()
                         ? mytextView->frame().minY() + 7
                         : mytextView->frame().minY() +
                               mytextView->caretRectForPosition(mytextView->selectedRange().location).minY();
    myView->setContentOffset({0, composer_text::caretScrollOffset(p, view()->bounds().height())}, true);
    fitTheView(true);
}

bool MVTAddFeelingController::textViewShouldChangeText(Range range, const std::string& replacement) {
    // The "@" is let into the text while the mention picker opens.
    if (replacement == "@") {
        postOther();
        return true;
    }
    refitBoxAndGrid();
    fitTheView(true);
    scrollToCaret();
    if (!replacement.empty()) return true;
    // An empty replacement is a deletion. It is carried out here, and the answer false keeps the
    // box from deleting a second time.
    composer_text::deleteRange(*mytextView, range);
    return false;
}

void MVTAddFeelingController::textViewDidEndEditing() {
    // The hint comes back only for an empty box; the refit then gives up the room kept for the
    // keyboard.
    if (mytextView->text().empty()) placeholder_->setText(localized("请输入正文"));
    fitTheView(false);
}

// ---- Sending ------------------------------------------------------------------------------

void MVTAddFeelingController::sendBtnClicked() {
    // Read once at the press and captured by the reply handler, so the day is recorded for the
    // user who sent the mood, even if the account has changed by the time the reply comes.
    const std::string userId = composer_screen::userId();
    std::weak_ptr<AlertViewDelegate> delegate = weakAs<AlertViewDelegate>();
    if (sentToday(userId)) {
        AlertView::make(localized("提示"), localized("一天之内只可以发送一次心情哦"), delegate, localized("知道了"))->show();
        return;
    }
    if (issending) return;
    const std::string content = mytextView->text();
    if (content.empty()) {
        AlertView::make(localized("提示"), localized("你还没有添加内容哦"), delegate, localized("知道了"))->show();
        return;
    }
    // The limit counts UTF-16 units: 1000 pass and 1001 are turned down. A character outside the
    // basic plane, such as many emoji, counts as two, so 500 of those fill the limit.
    if (utf16Length(content) > 1000) {
        AlertView::make(localized("提示"), localized("内容不能超过1000个字"), delegate, localized("知道了"))->show();
        return;
    }
    if (mytextView->isEditing()) {
        mytextView->resignFirstResponder();
        if (hidKeyBoardView) hidKeyBoardView->setHidden(true);
    }
    // Set before the post is handed over, so a second press returns early until finishSending
    // clears it.
    issending = true;
    sendButton_->setEnabled(false);
    hud_ = ProgressHUD::showHUDAddedTo(view(), true);
    hud_->setLabelText(localized("正在发送"));

    const std::string relative = composer_text::mentionsText(postListArray);
    // Tags 1 to 9 are sent as "51" to "59"; mood 3 goes out as "53".
    const std::string mood = std::to_string(feelingNum + 50);
    // The same mood sent again after a lost reply is looked up before it goes again; another
    // goes once the earlier has settled.
    std::weak_ptr<MVTAddFeelingController> weak = weakAs<MVTAddFeelingController>();
    // The handler may run after the composer is gone, so it holds the composer weakly, and its
    // alerts are made without a delegate.
    PostQueue::shared().publishMood(content, relative, mood, [weak, userId](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (self) self->finishSending();
        // An outcome not marked current still frees the button and overlay above, but it records
        // no day and shows no message.
        if (!outcome.current) return;
        if (outcome.done()) {
            // Comes before the check for the composer, so a mood that succeeds after the user has
            // left still counts for the day.
            recordToday(userId);
            if (!self) return;
            StatisticsKit::shared().endLogPageView(kPageName);
            composer_text::closeLeaveQuestion(self->leaveQuestion_);
            self->dismissViewController(true);
            return;
        }
        if (PostQueue::moodOfTodayThere(outcome)) {
            AlertView::make(localized("提示"), localized("今天你已经发布过心情"), {}, localized("确定"))->show();
            // Brings the local record in line with the reply, so the next press today is stopped
            // by sentToday without another post. The composer stays open with its text.
            recordToday(userId);
        } else if (outcome.kind == StoreOutcome::Kind::Refused) {
            // Any other answer of the service is no post published.
            AlertView::make(localized("提示"), localized("保存失败,请重新发送"), {}, localized("确定"))->show();
        } else if (!store_action::tellNotDone(outcome)) {
            // The fallback message, shown only when tellNotDone answers false.
            AlertView::make(localized("提示"), localized("发送失败,请重新发送"), {}, localized("确定"))->show();
        }
    });
}

// Undoes the sending state set by sendBtnClicked, whatever the outcome. A missing overlay is
// tolerated.
void MVTAddFeelingController::finishSending() {
    issending = false;
    sendButton_->setEnabled(true);
    if (hud_) {
        hud_->removeFromSuperview();
        hud_.reset();
    }
}

void MVTAddFeelingController::goback() {
    // The box starts with the first mood's phrase, so the question is asked even if the user typed
    // nothing; only an emptied box lets the composer close at once.
    if (!mytextView->text().empty()) {
        leaveQuestion_ = composer_text::askToLeave(weakAs<AlertViewDelegate>(), kLeaveAlertTag);
        return;
    }
    StatisticsKit::shared().endLogPageView(kPageName);
    dismissViewController(true);
}

void MVTAddFeelingController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // The alerts for the day, the empty text and the length report here too. The tag lets only the
    // leave question through, and only its button at index 1 closes the composer.
    if (alert.tag() != kLeaveAlertTag || index != 1) return;
    StatisticsKit::shared().endLogPageView(kPageName);
    dismissViewController(true);
}
