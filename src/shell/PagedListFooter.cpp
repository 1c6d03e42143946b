/*
 * Builds the view under a table and keeps its button and optional picture in step with the list's
 * loading. install makes the button that the other methods use, so it comes first;
 * addLoadingPicture may follow it. From then on showLoading and show switch the same button
 * between waiting and a settled title, and reacts reads back what they set.
 */
#include "shell/PagedListFooter.h"

#include "core/InternationalControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

using namespace platform;

void PagedListFooter::install(TableView& table, const Style& style, std::function<void()> action) {
    reactsByTouches_ = style.reactsByTouches;
    view = std::make_shared<View>(Rect(0, 0, style.width, style.height));
    view->setBackgroundColor(style.background);
    if (style.rule) {
        auto line = std::make_shared<View>(Rect(5, 0, style.width - 10, 0.5));
        line->setBackgroundColor(*style.rule);
        view->addSubview(line);
    }
    moreBtn = Button::buttonWithType(ButtonType::Custom);
    // A width of 320, a height of 44 and an inset of 10 give a 300 by 24 button at (10, 10).
    moreBtn->setFrame({style.inset, style.inset, style.width - 2 * style.inset, style.height - 2 * style.inset});
    if (style.buttonBackground) moreBtn->setBackgroundColor(*style.buttonBackground);
    moreBtn->setTitleColor(style.titleColor);
    moreBtn->titleLabel()->setFont(Font::systemFontOfSize(style.fontSize));
    if (style.border) {
        moreBtn->setCornerRadius(style.cornerRadius);
        moreBtn->setBorderWidth(0.5);
        moreBtn->setBorderColor(*style.border);
    }
    moreBtn->addTarget(ControlEventTouchUpInside, [action = std::move(action)](Control&) { action(); });
    view->addSubview(moreBtn);
    // Comes after moreBtn and reactsByTouches_ are set, because show uses both.
    show("", false);
    table.setTableFooterView(view);
}

void PagedListFooter::addLoadingPicture(const std::string& still, const std::vector<std::string>& frames) {
    moreImageView = std::make_shared<ImageView>(Rect(105, 10, 20, 20));
    moreImageView->setImage(Image::imageNamed(still));
    std::vector<ImageRef> pictures;
    for (const auto& name : frames) pictures.push_back(Image::imageNamed(name));
    moreImageView->setAnimationImages(pictures);
    moreImageView->setAnimationDuration(0.8);
    moreImageView->setHidden(true);
    view->addSubview(moreImageView);
}

void PagedListFooter::showLoading() {
    // show also hides the picture and clears the title, so it must run before the lines that set
    // them for loading.
    show("", false);
    // The spaces are added after the lookup, so they are not part of the looked-up text.
    moreBtn->setTitle("    " + localized("更多..."));
    if (moreImageView) {
        moreImageView->setHidden(false);
        moreImageView->startAnimating();
    }
}

void PagedListFooter::show(const std::string& chineseTitle, bool enabled) {
    if (moreImageView) {
        moreImageView->stopAnimating();
        moreImageView->setHidden(true);
    }
    moreBtn->setTitle(chineseTitle.empty() ? std::string() : localized(chineseTitle));
    // reacts must read the same property that is written here, or it would report a state that
    // show never set.
    if (reactsByTouches_) moreBtn->setUserInteractionEnabled(enabled);
    else moreBtn->setEnabled(enabled);
}

bool PagedListFooter::reacts() const {
    return moreBtn && (reactsByTouches_ ? moreBtn->isUserInteractionEnabled() : moreBtn->isEnabled());
}
