/*
 * Runs the form that creates an album or edits one, for a class or for a group. Whether album_ is
 * set and whether a forum id is present pick one of four save paths, so both must be in place
 * before viewDidLoad builds the fields. The create paths end editing first, because that is when
 * too long texts are cut, then check the input and send it through AlbumActions. Answers go to
 * functions that accept a null form, since a request can outlast the screen. pending_ remembers
 * the album last sent, so that a creation the store reports later can still be matched to it.
 */
#include "albums/MVTCreateAlbumViewController.h"
#include "core/Routes.h"

#include "albums/AlbumCommon.h"
#include "albums/AlbumStore.h"
#include "albums/AlbumActions.h"
#include "albums/MVTUpAlbumPicViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/ServiceAddress.h"
#include "core/ServiceId.h"
#include "core/InternationalControl.h"
#include "store/StoreAction.h"

#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

using namespace platform;

namespace {

// Hands the two fields' editing to the screen.
class CreateAlbumFieldDelegate : public TextViewDelegate {
public:
    // Held weakly because the screen owns this delegate: a strong pointer back would keep both
    // alive for good.
    explicit CreateAlbumFieldDelegate(std::weak_ptr<MVTCreateAlbumViewController> screen) : screen_(std::move(screen)) {}
    void textViewDidChange(TextView& view) override {
        if (auto screen = screen_.lock()) screen->textViewDidChange(view);
    }
    bool textViewShouldBeginEditing(TextView& view) override {
        if (auto screen = screen_.lock()) return screen->textViewShouldBeginEditing(view);
        // With the screen gone there is nobody to ask, so editing is simply allowed to start, and
        // below to end.
        return true;
    }
    bool textViewShouldEndEditing(TextView& view) override {
        if (auto screen = screen_.lock()) return screen->textViewShouldEndEditing(view);
        return true;
    }

private:
    std::weak_ptr<MVTCreateAlbumViewController> screen_;
};

constexpr double kCreateAlbumSlide = 0.25;
const Color kCreateAlbumText = Color::white(0.333);

std::shared_ptr<Label> createAlbumLabel(const Rect& frame, const std::string& text, double size, const Color& color,
                                        TextAlignment alignment) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Color::clear());
    return label;
}

std::shared_ptr<TextView> createAlbumField(const Rect& frame, int tag) {
    auto field = std::make_shared<TextView>(frame);
    field->setBackgroundColor(Color::whiteColor());
    field->setFont(Font::systemFontOfSize(15));
    field->setTextColor(kCreateAlbumText);
    // Both fields share one delegate; the tag is how the callbacks tell the name from the
    // description.
    field->setTag(tag);
    return field;
}

}  // namespace

// Worked out from forumId_ on each call, so there is no separate flag to keep in step. It decides
// the class row, the input checks and the place an album is sent to.
bool MVTCreateAlbumViewController::isGroupAlbum() const { return !MVTPublicMethod::stringIsClassNull(forumId_); }

void MVTCreateAlbumViewController::viewDidLoad() {
    HomeworkScreen::viewDidLoad();
    setTitle(localized("新建相册"));
    auto weak = weakAs<MVTCreateAlbumViewController>();
    setBackButton([weak] {
        if (auto self = weak.lock()) self->goback();
    });
    // The album whose outcome was told not yet known, found on the service later: it was
    // created, as if told so (sent again, it would be made twice).
    albumChanges_ = AlbumStore::shared().observe([weak](const AlbumChange& change) {
        // The creation must match the pending one in both item and name, so albums made elsewhere
        // are ignored. An empty item is turned down first, as it identifies nothing. Once pending_
        // is cleared, later reports no longer get through.
        auto self = weak.lock();
        if (!self || change.kind != AlbumChange::Kind::Created || !self->pending_ || change.item.empty() ||
            change.item != self->pending_->item || change.name != self->pending_->name)
            return;
        createAnswered(self,
                       store_action::outcome(StoreOutcome::Kind::Done, ActionSession(),
                                             Json{{"id", change.albumId}, {"name", change.name},
                                                  {"description", change.description}}),
                       *self->pending_);
    });
    rightBtn_ = Button::buttonWithType(ButtonType::Custom);
    rightBtn_->setFrame({0, 0, 44, 44});
    rightBtn_->setBackgroundColor(Color::clear());
    rightBtn_->setTitle(localized("完成"));
    rightBtn_->setTitleColor(Color::whiteColor());
    rightBtn_->titleLabel()->setFont(Font::systemFontOfSize(14));
    rightBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->doneCreateAlbum();
    });
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(rightBtn_));
    // These roles get no class button to choose with. Giving them a class here lets the
    // empty-class check in addNewAlbum pass.
    if (homework::currentRole() != "teacher") classId_ = "-1";
    // Has to exist before createAllView, which hands it to both text fields.
    fieldDelegate_ = std::make_shared<CreateAlbumFieldDelegate>(weak);
    createAllView();
    createDoneBtn();
    auto& center = NotificationCenter::defaultCenter();
    // Registered after createDoneBtn, since both keyboard handlers use doneBtn_ without a null
    // check.
    showObserver_ = center.addObserver(kKeyboardWillShowNotification, [weak](const Notification& note) {
        if (auto self = weak.lock()) self->keyboardWillShow(note);
    });
    hideObserver_ = center.addObserver(kKeyboardWillHideNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->keyboardWillHidden();
    });
}

void MVTCreateAlbumViewController::createAllView() {
    const Rect screen = Screen::mainScreen().bounds();
    const double w = screen.width();
    // Captions, fields and the class button all sit in this one view, so that the whole form can
    // slide up when the description is edited.
    bgView_ = std::make_shared<View>(Rect(0, 0, w, screen.height() - 64));
    bgView_->setBackgroundColor(Color::clear());
    view()->addSubview(bgView_);

    const Font caption = Font::systemFontOfSize(15);
    const std::string nameCaption = localized("相册名称");
    bgView_->addSubview(createAlbumLabel({10, 10, TextMeasure::sizeWithFont(nameCaption, caption).width, 20}, nameCaption,
                                         15, kCreateAlbumText, TextAlignment::Left));
    nameLimitLa_ = createAlbumLabel({100, 12, w - 110, 20}, localized("最多15字"), 13, Color::lightGray(),
                                    TextAlignment::Right);
    bgView_->addSubview(nameLimitLa_);
    nameTextView_ = createAlbumField({10, 35, w - 20, 50}, kNameTag);
    nameTextView_->setDelegate(fieldDelegate_);
    bgView_->addSubview(nameTextView_);

    const std::string detailCaption = localized("相册描述");
    bgView_->addSubview(createAlbumLabel({10, 95, TextMeasure::sizeWithFont(detailCaption, caption).width, 20},
                                         detailCaption, 15, kCreateAlbumText, TextAlignment::Left));
    detailLimitLa_ = createAlbumLabel({50, 97, w - 60, 20}, localized("选填 最多30字"), 13, Color::lightGray(),
                                      TextAlignment::Right);
    bgView_->addSubview(detailLimitLa_);
    detailsTextView_ = createAlbumField({10, 120, w - 20, 110}, kDetailTag);
    detailsTextView_->setDelegate(fieldDelegate_);
    bgView_->addSubview(detailsTextView_);

    const bool editing = album_.has_value();
    // An album set beforehand means editing: the fields start with its texts and its class is
    // shown but fixed.
    if (editing) {
        setTitle(localized("编辑相册"));
        nameTextView_->setText(album_->name);
        detailsTextView_->setText(album_->description);
        // The counters are brought up to date directly, as nothing was typed. An empty text keeps
        // the bare limit its label was made with.
        if (!nameTextView_->text().empty()) showCount(*nameTextView_);
        if (!detailsTextView_->text().empty()) showCount(*detailsTextView_);
    }
    // The class row: class albums of teachers only; others go to class "-1".
    if (isGroupAlbum() || homework::currentRole() != "teacher") return;
    classBtn_ = Button::buttonWithType(ButtonType::Custom);
    classBtn_->setFrame({10, 240, w - 20, 40});
    classBtn_->setBackgroundImage(Image::imageWithColor(Color::whiteColor()), ControlStateNormal);
    classBtn_->setBackgroundImage(Image::imageWithColor(Color::white(0.898)), ControlStateHighlighted);
    // The arrow shown while creating needs room at the right, so the label is narrower then: at w
    // = 320 it is 269 wide, against 280 when editing.
    classLa_ = createAlbumLabel({5, 0, editing ? w - 40 : w - 51, 40}, "", 15, kCreateAlbumText, TextAlignment::Center);
    classBtn_->addSubview(classLa_);
    if (editing) {
        className_ = album_->classFullName;
        classId_ = album_->classId;
        classLa_->setText(className_);
        // An existing album keeps its class, so the button merely displays it.
        classBtn_->setUserInteractionEnabled(false);
    } else {
        classLa_->setText(localized("请选择班级"));
        classBtn_->setImage(Image::imageNamed("rightArrow.png"));
        // The insets press the arrow against the right edge. The button is w - 20 wide and 40
        // high, so w - 30 on the left, 4 on the right and 15 above and below leave 6 by 10 points.
        classBtn_->setImageEdgeInsets({15, w - 30, 15, 4});
        auto weak = weakAs<MVTCreateAlbumViewController>();
        classBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
            if (auto self = weak.lock()) self->toselectClass();
        });
    }
    bgView_->addSubview(classBtn_);
}

void MVTCreateAlbumViewController::createDoneBtn() {
    // A second call would otherwise add another button over the first.
    if (doneBtn_) return;
    doneBtn_ = MVTPublicMethod::navigationrightBarButton(localized("完成"));
    doneBtn_->setCornerRadius(2);
    doneBtn_->setClipsToBounds(true);
    auto weak = weakAs<MVTCreateAlbumViewController>();
    doneBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toDoneKeyboard();
    });
    view()->addSubview(doneBtn_);
    // Stays hidden until the keyboard appears; this button closes the keyboard, while the one in
    // the navigation bar saves.
    doneBtn_->setHidden(true);
}

void MVTCreateAlbumViewController::keyboardWillShow(const Notification& note) {
    const Rect screen = Screen::mainScreen().bounds();
    // The height is that of the keyboard's final frame, so the button is placed at once for where
    // the keyboard will end. It is worked out again on each notification, as the height can
    // differ: on a 568-high screen a keyboard of 216 puts the button at y = 250.
    const double keyboard = keyboardFrameFromUserInfo(note.userInfo, kKeyboardFrameEndUserInfoKey).height();
    view()->bringSubviewToFront(doneBtn_);
    doneBtn_->setFrame({screen.width() - 44, screen.height() - 102 - keyboard, 44, 40});
    doneBtn_->setHidden(false);
}

void MVTCreateAlbumViewController::keyboardWillHidden() { doneBtn_->setHidden(true); }

// Giving up focus makes the field being edited pass through textViewShouldEndEditing, which cuts
// its text to the limit. Code that saves must therefore call this before it reads the texts.
void MVTCreateAlbumViewController::endEditingBoth() {
    nameTextView_->resignFirstResponder();
    detailsTextView_->resignFirstResponder();
}

void MVTCreateAlbumViewController::toDoneKeyboard() {
    endEditingBoth();
    doneBtn_->setHidden(true);
}

void MVTCreateAlbumViewController::goback() {
    // The observers go before the pop, so a keyboard that closes along with the screen no longer
    // calls into it.
    showObserver_.reset();
    hideObserver_.reset();
    if (auto stack = navigationController()) stack->popViewController(true);
}

// ---- Fields

void MVTCreateAlbumViewController::showCount(TextView& field) {
    const bool name = field.tag() == kNameTag;
    const std::string limit = localized(name ? "最多15字" : "选填 最多30字");
    // A reference to the member, so the code below updates whichever of the two labels belongs to
    // the field.
    auto& counter = name ? nameLimitLa_ : detailLimitLa_;
    if (field.text().empty()) {
        counter->setText(limit);
        return;
    }
    // Counts UTF-16 units, the same measure the limits use, so a character outside the basic
    // plane, such as many emoji, counts as two. Three letters in the name give the limit text
    // followed by "已输入3字".
    counter->setText(limit + " " + localized("已输入") + std::to_string(utf16Length(field.text())) + localized("字"));
}

// Typing is not stopped at the limit: the counter may go past 15 or 30, and the text is cut when
// editing ends.
void MVTCreateAlbumViewController::textViewDidChange(TextView& field) {
    if (field.tag() == kNameTag || field.tag() == kDetailTag) showCount(field);
}

bool MVTCreateAlbumViewController::textViewShouldBeginEditing(TextView& field) {
    if (field.tag() == kDetailTag) {
        // The description field lies lower, from 120 to 230, so the form moves up by 90 to keep it
        // clear of the keyboard. The animation captures the view itself, not the screen, and so
        // doesn't depend on the screen still being there.
        auto bg = bgView_;
        animate(kCreateAlbumSlide, [bg] { bg->setFrame({0, -90, bg->frame().width(), bg->frame().height()}); });
    }
    return true;
}

bool MVTCreateAlbumViewController::textViewShouldEndEditing(TextView& field) {
    if (field.tag() == kNameTag) {
        // A name of 18 units keeps its first 15. The counter then returns to the bare limit,
        // because the count it showed was that of the longer text.
        if (utf16Length(field.text()) > kNameLimit) {
            field.setText(utf16Substring(field.text(), 0, kNameLimit));
            nameLimitLa_->setText(localized("最多15字"));
        }
    } else if (field.tag() == kDetailTag) {
        // The form slides back whatever the text's length, undoing the move made when editing
        // began.
        auto bg = bgView_;
        animate(kCreateAlbumSlide, [bg] { bg->setFrame({0, 0, bg->frame().width(), bg->frame().height()}); });
        if (utf16Length(field.text()) > kDetailLimit) {
            field.setText(utf16Substring(field.text(), 0, kDetailLimit));
            detailLimitLa_->setText(localized("选填 最多30字"));
        }
    }
    return true;
}

// ---- Class choice

void MVTCreateAlbumViewController::toselectClass() {
    auto chooser = std::make_shared<MVTSelectClassOrAlbumViewController>();
    chooser->setTypeStr("class");
    // The choice comes back through whichSelectdWith.
    chooser->setDelegate(weakAs<MVTSelectClassOrAlbumViewDelegate>());
    // A class chosen earlier is passed along with its name; on the first visit there is none to
    // pass.
    if (!classId_.empty()) {
        chooser->setIdStr(classId_);
        chooser->setNameStr(className_);
    }
    if (auto stack = navigationController()) stack->pushViewController(chooser, true);
}

void MVTCreateAlbumViewController::whichSelectdWith(const std::string& name, const std::string& id) {
    className_ = name;
    classId_ = id;
    // The label is missing when createAllView left out the class row.
    if (classLa_) classLa_->setText(name);
}

// ---- Saving

void MVTCreateAlbumViewController::doneCreateAlbum() {
    if (!album_)
        isGroupAlbum() ? addNewAlbumForGroup() : addNewAlbum();
    else
        isGroupAlbum() ? editOldAlbumForGroup() : editOldAlbum();
}

void MVTCreateAlbumViewController::showMindWith(const std::string& text) {
    auto alert = AlertView::make(text, "", weakAs<AlertViewDelegate>(), localized("知道了"));
    // The tag ties the alert's button to leaving the form: the notice has a single button, index
    // 0, for which alertViewClickedButtonAtIndex goes back. Other messages carry no tag, so the
    // form stays open for another try. The match is by text, so a caller must pass this same
    // localized string.
    if (text == localized("编辑相册成功")) alert->setTag(kAddPicturesAlertTag);
    alert->show();
}

void MVTCreateAlbumViewController::addNewAlbum() {
    endEditingBoth();
    // The class is checked before the name, so with both missing the user is told about the class
    // first. Non-teachers pass, as viewDidLoad gave them one.
    if (classId_.empty()) {
        showMindWith(localized("请选择班级"));
        return;
    }
    if (nameTextView_->text().empty()) {
        showMindWith(localized("请填写相册名称"));
        return;
    }
    startCreate(AlbumPlace::ofClass());
}

void MVTCreateAlbumViewController::addNewAlbumForGroup() {
    endEditingBoth();
    // A group album has no class to check; its place is given by the forum and field ids instead.
    if (nameTextView_->text().empty()) {
        showMindWith(localized("请填写相册名称"));
        return;
    }
    startCreate(AlbumPlace::ofGroup(forumId_, fieldId_));
}

void MVTCreateAlbumViewController::startCreate(const AlbumPlace& place) {
    // createAnswered takes the waiting overlay away again, whatever the outcome.
    showHUDWithBool(true);
    // The done button takes one tap until the outcome.
    rightBtn_->setUserInteractionEnabled(false);
    auto weak = weakAs<MVTCreateAlbumViewController>();
    const std::string name = nameTextView_->text(), description = detailsTextView_->text();
    // The same album sent again (after a failure) is looked up before it goes; an album of
    // other texts goes once the earlier has settled.
    const Created created{place.group, view()->accessibilityValue() == kUpNewAlbumMarker, name,
                          AlbumActions::createItem(place, classId_)};
    // Set before the send, so that a creation reported at any time afterwards finds it. The
    // callback below holds its own copy, because the form may be gone when the answer comes.
    pending_ = created;
    AlbumActions::createAlbum(place, classId_, name, description,
                              [weak, created](const StoreOutcome& outcome) {
                                  createAnswered(weak.lock(), outcome, created);
                              });
}

void MVTCreateAlbumViewController::tell(const std::shared_ptr<MVTCreateAlbumViewController>& form,
                                        const StoreOutcome& outcome, const std::string& text) {
    // With the form still open, the alert reports back to it and the done button works again, so a
    // failed save can be repeated.
    if (form) {
        form->showMindWith(text);
        form->rightBtn_->setUserInteractionEnabled(true);
        return;
    }
    // The form was left before the answer: the outcome is still told, to the user who
    // took the action.
    if (outcome.current) AlertView::make(text, "", {}, localized("知道了"))->show();
}

// True means the caller has nothing left to tell: the outcome belongs to another account or has
// just been shown. False leaves both the message and the done button to the caller, which passes
// them to tell().
bool MVTCreateAlbumViewController::toldNotDone(const std::shared_ptr<MVTCreateAlbumViewController>& form,
                                               const StoreOutcome& outcome) {
    // Another account's outcome tells this one nothing; no network and an outcome not yet
    // known are told in the bottom banner. The done button works again: a second tap looks
    // the first send up before anything goes.
    if (outcome.current && !store_action::tellNotDone(outcome)) return false;
    if (form) form->rightBtn_->setUserInteractionEnabled(true);
    return true;
}

void MVTCreateAlbumViewController::createAnswered(const std::shared_ptr<MVTCreateAlbumViewController>& form,
                                                  const StoreOutcome& outcome, const Created& created) {
    if (form) form->showHUDWithBool(false);
    // None of the paths in this block clears pending_, so an album that turns out to exist after
    // all is still recognised by the store's observer.
    if (!outcome.done()) {
        // Refused: the service's reason, or, when it gives none (no key, null, empty), the
        // failure's own words.
        if (outcome.kind == StoreOutcome::Kind::Refused)
            return tell(form, outcome, outcome.message.empty() ? localized("创建相册失败") : outcome.message);
        if (!toldNotDone(form, outcome)) tell(form, outcome, localized("创建相册失败"));
        return;
    }
    const std::string albumId = outcome.result;
    // The upload screen below hears of the new album whether or not the form is still
    // open; the form's own steps (its button, the photo question, the way back) only while
    // it is.
    if (created.upNewAlbum && outcome.current)
        NotificationCenter::defaultCenter().postNotification(MVTUpAlbumPicViewController::kNewAlbumNotification,
                                                             Json{{"name", created.name}, {"id", albumId}});
    // Everything from here on touches the form's own members.
    if (!form) return;
    form->pending_.reset();
    // Kept for the alert's answer, which opens the upload screen for this album.
    form->newAlbumId_ = albumId;
    // Created once: no done button any more.
    form->navigationItem().setRightBarButtonItem(nullptr);
    // Opened on behalf of an upload, the form skips the photo question and returns there directly.
    // This way out bypasses goback, so the keyboard observers are dropped here too.
    if (created.upNewAlbum) {
        form->showObserver_.reset();
        form->hideObserver_.reset();
        auto stack = form->navigationController();
        if (!stack) return;
        const auto& screens = stack->viewControllers();
        // Goes to the third screen from the top: with four on the stack that is index 1, and the
        // two above it are removed. The size check keeps the unsigned subtraction from wrapping
        // round on a shorter stack.
        if (screens.size() >= 3) stack->popToViewController(screens[screens.size() - 3].get(), true);
        return;
    }
    auto alert = AlertView::make(localized("创建成功，是否添加图片？"), "", form->weakAs<AlertViewDelegate>(),
                                 localized("否"), {localized("是")});
    // The same tag as the edit notice: "否" is index 0 and leaves the form, "是" is index 1 and goes
    // on to the upload.
    alert->setTag(kAddPicturesAlertTag);
    alert->show();
}

void MVTCreateAlbumViewController::editOldAlbum() {
    // The cuts to 15 and 30 apply here too, and an empty name is refused as on create.
    endEditingBoth();
    if (nameTextView_->text().empty()) {
        showMindWith(localized("请填写相册名称"));
        return;
    }
    startEdit(AlbumPlace::ofClass(), nameTextView_->text(), detailsTextView_->text());
}

void MVTCreateAlbumViewController::editOldAlbumForGroup() {
    const std::string name = nameTextView_->text(), description = detailsTextView_->text();
    // With neither text changed nothing is sent. After a successful edit startEdit puts the new
    // texts into album_, so the comparison is with what was last saved.
    if (name == album_->name && description == album_->description) {
        // Shown as it stands, in every language.
        AlertView::make(localized("提示"), "相册信息未更改", {}, localized("我知道了"))->show();
        return;
    }
    startEdit(AlbumPlace::ofGroup(forumId_, fieldId_), name, description);
}

void MVTCreateAlbumViewController::startEdit(const AlbumPlace& place, const std::string& name,
                                             const std::string& description) {
    auto weak = weakAs<MVTCreateAlbumViewController>();
    // The texts are captured by value: the fields may be edited further, or be gone with the form,
    // before the answer arrives.
    auto answered = [weak, place, name, description](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (outcome.done()) {
            // The screens that show the album follow the store's change; the form compares
            // a next edit with the texts it now has.
            if (self && self->album_) self->album_ = self->album_->renamed(name, description);
            return tell(self, outcome, localized("编辑相册成功"));
        }
        // A group album's refusal says why (a refusal without a reason is a failed edit);
        // every other refusal or failure is a failed edit.
        if (outcome.kind == StoreOutcome::Kind::Refused)
            return tell(self, outcome,
                        place.group && !outcome.message.empty() ? outcome.message : localized("编辑相册失败"));
        // An outcome already told ends here; the rest get the general failure text. Both ways
        // switch the done button on again if the form is still open.
        if (!toldNotDone(self, outcome)) tell(self, outcome, localized("编辑相册失败"));
    };
    // The done button takes one tap until the outcome.
    rightBtn_->setUserInteractionEnabled(false);
    // Sent after the button is switched off, because the answer switches it on: in the reverse
    // order an immediate answer would leave it off. The album as it was goes along with the new
    // texts.
    AlbumActions::editAlbum(place, album_->id, name, description, *album_, answered);
}

void MVTCreateAlbumViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Messages such as a missing name carry no tag, so closing them changes nothing.
    if (alert.tag() != kAddPicturesAlertTag) return;
    if (index == 0) {
        goback();
        return;
    }
    auto upload = std::make_shared<MVTUpAlbumPicViewController>();
    upload->setNameStr(nameTextView_->text());
    upload->setAlbumId(newAlbumId_);
    // The group's ids are handed over just for a group album; for a class album the upload screen
    // keeps its own values for them.
    if (isGroupAlbum()) {
        upload->setForumId(forumId_);
        upload->setFieldId(fieldId_);
    }
    // Pushed on top of the form, which stays below it on the stack.
    if (auto stack = navigationController()) stack->pushViewController(upload, true);
}
