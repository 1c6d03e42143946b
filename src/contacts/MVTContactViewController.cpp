/*
 * Builds a tab's root screen out of a two-part segment bar, two embedded list screens shown one at
 * a time and a plus button in the navigation bar. A segment tap reaches toChangeFriendsOrGroup,
 * which repaints the bar, slides the marker and swaps the visible list. The plus toggles a
 * drop-down menu, whose choice comes back through buttonClick and leads to one of three actions.
 * titleSelectView_ doubles as the sign that the menu is open: toSelectContact sets it and
 * setRightButton clears it. For a user without a class viewDidLoad stops early, so the list
 * members can be null.
 */
#include "contacts/MVTContactViewController.h"

#include "account/MVTAddToClassViewController.h"
#include "contacts/ContactsShared.h"
#include "contacts/ContactsStore.h"
#include "contacts/ContactsReads.h"
#include "contacts/MVTContactListViewController.h"
#include "contacts/MVTGroupListViewController.h"
#include "contacts/MVTSearchFriendViewController.h"
#include "contacts/MVTSelectMemberViewController.h"
#include "core/MVTPublicMethod.h"
#include "core/InternationalControl.h"
#include "shell/myNavigationController.h"

#include "platform/StatisticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cmath>

using namespace platform;

namespace {

constexpr double kSegmentWidth = 160;
// Both segments use the same pair of tags, because paintSegment searches from the segment button
// and not from the whole bar.
constexpr long kSegmentPictureTag = 1;
constexpr long kSegmentTitleTag = 2;

struct SegmentLook {
    const char* title;
    const char* picture;
    const char* selectedPicture;
};

// A tag other than the friends one gets the group look, so a third segment would need its own case
// here.
SegmentLook segmentLook(long tag) {
    if (tag == MVTContactViewController::kFriendsSegmentTag)
        return {"好友", "contact_friend.png", "contact_friend_selected.png"};
    return {"群组", "contact_group.png", "contact_group_selected.png"};
}

// Picture over title; the picture and the title colour follow the selection.
void paintSegment(Button& segment) {
    const SegmentLook look = segmentLook(segment.tag());
    // A child that is missing or of another type is skipped, so the subviews must be added before
    // the first painting to have an effect.
    if (auto picture = std::dynamic_pointer_cast<ImageView>(segment.viewWithTag(kSegmentPictureTag)))
        picture->setImage(Image::imageNamed(segment.isSelected() ? look.selectedPicture : look.picture));
    if (auto title = std::dynamic_pointer_cast<Label>(segment.viewWithTag(kSegmentTitleTag)))
        title->setTextColor(segment.isSelected() ? Color::rgb255(55, 152, 28) : Color::rgb255(110, 110, 110));
}

}  // namespace

void MVTContactViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    setTitle(localized("联系人"));
    StatisticsKit::shared().beginLogPageView(kPageName);

    // The handler is held by a button this screen owns, so a strong capture would keep the screen
    // alive through its own button.
    auto weak = weakAs<MVTContactViewController>();
    selectBtn_ = std::make_shared<Button>(Rect(8, 0, 44, 44));
    selectBtn_->setBackgroundColor(Color::clear());
    selectBtn_->setImage(Image::imageNamed("add_nor_org"));
    // Insets of 10 leave a 24 point picture inside the 44 point touch area.
    selectBtn_->setImageEdgeInsets({10, 10, 10, 10});
    selectBtn_->setAccessibilityLabel("+");
    selectBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toSelectContact();
    });
    auto holder = std::make_shared<View>(Rect(0, 0, 44, 44));
    holder->setBackgroundColor(Color::clear());
    holder->addSubview(selectBtn_);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(holder));
    navigationItem().setHidesBackButton(true);

    createSegView();
    // The bar and the plus exist by now, so a user without a class still sees both. friendsView_,
    // groupView_ and the two list controllers stay null from here on.
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    const double width = view()->bounds().width();
    // The list height comes from the screen, not from this view: a 568 point screen gives 468.
    const double height = Screen::mainScreen().bounds().height() - 100;
    contactList_ = std::make_shared<MVTContactListViewController>();
    contactList_->setIspresent(true);
    contactList_->setIsFormInreractionClick(true);
    contactList_->setPDelegate(weakAs<ViewController>());
    friendsView_ = std::make_shared<View>(Rect(0, kSegmentHeight, width, height));
    contactList_->view()->setFrame({0, 0, width, height});
    friendsView_->addSubview(contactList_->view());
    view()->addSubview(friendsView_);

    groupList_ = std::make_shared<MVTGroupListContactViewController>();
    groupList_->setPDelegate(weakAs<ViewController>());
    // Takes the frame of the friends container, so switching lists needs no layout, just the
    // hidden flags.
    groupView_ = std::make_shared<View>(friendsView_->frame());
    groupList_->view()->setFrame({0, 0, width, height});
    groupView_->addSubview(groupList_->view());
    view()->addSubview(groupView_);
    // Has to agree with createSegView, which starts with the friends segment selected.
    groupView_->setHidden(true);
}

void MVTContactViewController::createSegView() {
    // A second call keeps the existing bar with its current selection.
    if (segView_) return;
    const double width = view()->bounds().width();
    segView_ = std::make_shared<View>(Rect(0, 0, width, kSegmentHeight));
    segView_->setBackgroundColor(Color::whiteColor());
    auto weak = weakAs<MVTContactViewController>();
    for (int i = 0; i < 2; ++i) {
        const long tag = i == 0 ? kFriendsSegmentTag : kGroupsSegmentTag;
        const SegmentLook look = segmentLook(tag);
        // Centres a segment in its half of the bar. At a width of 375 a half is 187.5, which puts
        // the segments at 13.75 and 201.25.
        const double x = (width / 2 - kSegmentWidth) / 2 + i * width / 2;
        auto segment = std::make_shared<Button>(Rect(x, 0, kSegmentWidth, kSegmentHeight));
        segment->setBackgroundColor(Color::whiteColor());
        segment->setTag(tag);
        segment->setAccessibilityLabel(localized(look.title));
        auto picture = std::make_shared<ImageView>(Rect((kSegmentWidth - 22) / 2, 6, 22, 22));
        picture->setContentMode(ContentMode::ScaleAspectFit);
        picture->setTag(kSegmentPictureTag);
        segment->addSubview(picture);
        auto title = std::make_shared<Label>(Rect(0, 31, kSegmentWidth, 14));
        title->setFont(Font::systemFontOfSize(10));
        title->setTextAlignment(TextAlignment::Center);
        title->setText(localized(look.title));
        title->setTag(kSegmentTitleTag);
        segment->addSubview(title);
        segment->setSelected(i == 0);
        // The selected segment takes no taps, so choosing the list already shown does nothing.
        segment->setUserInteractionEnabled(i != 0);
        // Comes after the subviews and the selected flag are set, because painting reads both.
        paintSegment(*segment);
        segment->addTarget(ControlEventTouchUpInside, [weak](Control& sender) {
            if (auto self = weak.lock()) self->toChangeFriendsOrGroup(static_cast<Button&>(sender));
        });
        segView_->addSubview(segment);
    }
    // Tags below 10 keep the dividers out of the switching.
    auto divider = std::make_shared<View>(Rect(width / 2, 10, 0.5, kSegmentHeight - 20));
    divider->setBackgroundColor(Color::rgb255(217, 222, 216));
    divider->setTag(0);
    segView_->addSubview(divider);
    auto bottom = std::make_shared<View>(Rect(0, kSegmentHeight - 0.5, width, 0.5));
    bottom->setBackgroundColor(Color::rgb255(217, 222, 216));
    bottom->setTag(1);
    segView_->addSubview(bottom);
    // Starts under the middle of the first segment: at a width of 375 it begins at 86.25 and its
    // centre is 93.75, the same as that segment's. Added last, it lies over the bottom line.
    triImageView_ = std::make_shared<ImageView>(Rect((width / 2 - 15) / 2, 41, 15, 9));
    triImageView_->setImage(Image::imageNamed("album_tri"));
    segView_->addSubview(triImageView_);
    view()->addSubview(segView_);
}

void MVTContactViewController::toChangeFriendsOrGroup(Button& tapped) {
    // Returns before anything is repainted, so the bar keeps its old selection.
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    const long chosen = tapped.tag();
    for (const auto& sub : segView_->subviews()) {
        if (sub->tag() < kFriendsSegmentTag) continue;
        auto segment = std::dynamic_pointer_cast<Button>(sub);
        if (!segment) continue;
        segment->setSelected(segment->tag() == chosen);
        segment->setUserInteractionEnabled(!segment->isSelected());
        paintSegment(*segment);
    }
    // The animation holds the marker itself and a copy of the frame, so it needs neither the
    // screen nor the tapped button.
    auto marker = triImageView_;
    const Rect under = tapped.frame();
    animate(kTurnTime, [marker, under] {
        Rect frame = marker->frame();
        // Moves sideways only. For the second segment at a width of 375 the centre is 281.25, so
        // the marker goes to 273.75.
        marker->setFrame({under.midX() - frame.width() / 2, frame.y(), frame.width(), frame.height()});
    });
    const bool friends = chosen == kFriendsSegmentTag;
    if (friendsView_) friendsView_->setHidden(!friends);
    if (groupView_) groupView_->setHidden(friends);
}

// ---- Add menu

void MVTContactViewController::toSelectContact() {
    // A second tap on the plus closes the menu and builds nothing new.
    if (titleSelectView_) {
        removeTitleSelectView();
        return;
    }
    auto plus = selectBtn_;
    // An eighth of a turn makes the plus look like a cross while the menu is open; setRightButton
    // turns it back.
    animate(kTurnTime, [plus] { plus->setTransform(AffineTransform::rotation(-M_PI / 4)); });
    titleSelectView_ = std::make_shared<MVTContactTitleDownSelectView>(
        Rect(0, 0, view()->bounds().width(), Screen::mainScreen().bounds().height() - 64));
    view()->addSubview(titleSelectView_);
    // The menu wires its entries to the delegate it has when the titles arrive.
    titleSelectView_->setDelegate(weakAs<MVTContactTitleDownSelectViewDelegate>());
    // The order has to match the cases in buttonClick: friend 0, group 1, class 2.
    titleSelectView_->setSelectViewWith({localized("添加好友"), localized("创建群组"), localized("加入班级")});
}

// Asks the menu to take itself away but leaves titleSelectView_ set; the pointer is cleared in
// setRightButton, the menu's delegate call.
void MVTContactViewController::removeTitleSelectView() {
    if (titleSelectView_) titleSelectView_->selfremoveFromSuperview();
}

void MVTContactViewController::setRightButton() {
    auto plus = selectBtn_;
    animate(kTurnTime, [plus] { plus->setTransform(AffineTransform::identity()); });
    titleSelectView_.reset();
}

void MVTContactViewController::buttonClick(Button& button) {
    // The menu is told to go before the action runs, so that an alert or a new screen does not
    // open over it. A tag without a case just closes the menu.
    if (titleSelectView_) removeTitleSelectView();
    switch (button.tag()) {
        case 0: addNewFriend(); break;
        case 1: addNewGroup(); break;
        case 2: addToClass(); break;
        default: break;
    }
}

void MVTContactViewController::addNewFriend() {
    if (MVTPublicMethod::isUnClassId()) {
        showJoinClassAlert();
        return;
    }
    auto search = std::make_shared<MVTSearchFriendViewController>();
    search->setWhereFrom("addressList");
    presentViewController(myNavigationController::withRoot(search), true);
}

void MVTContactViewController::addNewGroup() {
    auto weak = weakAs<MVTContactViewController>();
    using Asked = ContactsReads::Asked;
    // The permission is asked for on each tap and not remembered. The screen may be gone by the
    // time the answer arrives, hence the weak reference.
    const auto sent = ContactsReads::fetchCreateGroupAllowed([weak](Asked outcome, bool allowed) {
        auto self = weak.lock();
        // A failed question opens nothing and says nothing.
        if (!self || outcome != Asked::Read) return;
        if (!allowed) {
            // Shown as it stands in every language.
            self->showNews(kCreateGroupClosed);
            return;
        }
        // Checked after the permission, so a user without a class who may not create groups either
        // is told about the closed feature and not about joining.
        if (MVTPublicMethod::isUnClassId()) {
            self->showJoinClassAlert();
            return;
        }
        auto picker = std::make_shared<MVTSelectMemberViewController>();
        picker->setWhereFrom(MVTSelectMemberViewController::kGroupNew);
        picker->setIspresent(true);
        contacts::presentInNavigation(*self, picker);
    });
    // Covers the case where the question could not be sent at all; the banner then shows at once.
    if (sent != ContactsReads::FetchSent::Sent) contacts::showBanner(0);
}

void MVTContactViewController::addToClass() {
    // Stops just a student who already has a class. A student without one, and a user in another
    // role, goes on to the join screen.
    if (contacts::accountRole() == "student" && !MVTPublicMethod::isUnClassId()) {
        auto alert = AlertView::make("已加入班级", "", weakAs<AlertViewDelegate>(), localized("确定"));
        alert->setTag(0);
        alert->show();
        return;
    }
    contacts::presentInNavigation(*this, std::make_shared<MVTAddToClassViewController>());
}

void MVTContactViewController::showJoinClassAlert() { contacts::showJoinClassAlert(weakAs<AlertViewDelegate>()); }

void MVTContactViewController::alertViewClickedButtonAtIndex(AlertView& alert, long index) {
    // Answers to both the join alert and the already-joined alert arrive here, so the alert itself
    // is passed along with the index.
    contacts::joinClassAnswer(alert, index, *this);
}

void MVTContactViewController::showNews(const std::string& text) { shell::showDropNotice(bannerLabel_, *view(), text); }
