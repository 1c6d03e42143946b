#include "details/MVTRelevantMeViewController.h"
#include "details/PostStore.h"

#include "parts/FeedListParts.h"
#include "parts/PostRecord.h"
#include "parts/ScreenRequest.h"

#include "shell/AttachmentDownloadOverlay.h"
#include "parts/PostVoice.h"
#include "shell/InternationalControl.h"
#include "shell/NetworkBanner.h"
#include "shell/ResourceToken.h"
#include "shell/VoicePlayer.h"
#include "shell/MVTWebViewController.h"
#include "shell/AppTabBar.h"
#include "shell/myNavigationController.h"
#include "shell/myTableView.h"

#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MVTtirraDataBase.h"
#include "core/ListMerge.h"
#include "core/Routes.h"
#include "core/ServiceAddress.h"

#include "platform/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// A page of reactions is a few kB; anything far above it is refused.
constexpr std::size_t kRelevantMaxReplyBytes = 4u * 1024 * 1024;
const Color kRelevantPanelLine = Color::rgb255(217, 222, 216);
const Color kRelevantChosen = Color::rgba(0.38, 0.78, 0.976);

}  // namespace

bool MVTRelevantMeViewController::sendJson(const std::string& method, const std::string& url, const Json& parameters,
                                           double timeout, std::function<void(MVTRelevantMeViewController&, const Json&)> done,
                                           std::function<void(MVTRelevantMeViewController&)> failed) {
    auto weak = weakAs<MVTRelevantMeViewController>();
    return sendRequest(
        method, url, parameters, ownFeedbackOptions(timeout, kRelevantMaxReplyBytes),
        [weak, done](const ServiceReply& reply) {
            if (auto self = weak.lock()) done(*self, reply.json());
        },
        [weak, failed] {
            if (auto self = weak.lock()) failed(*self);
        });
}

const std::vector<MVTRelevantMeViewController::Kind>& MVTRelevantMeViewController::kinds() {
    static const std::vector<Kind> all = {
        {"与我相关", ""}, {"提到我的", "relative"}, {"评论", "comment"}, {"赞", "like"}, {"我参与了", "comment_like"}};
    return all;
}

MVTRelevantMeViewController::~MVTRelevantMeViewController() {
    if (titleSelectView_) titleSelectView_->removeFromSuperview();
}

std::string MVTRelevantMeViewController::userId() { return MVTAccount::sharedInstance().userId().value_or(""); }

// ---- Building

void MVTRelevantMeViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    {
        auto weak = weakAs<MVTRelevantMeViewController>();
        postChanges_ = PostStore::shared().observe([weak](const PostChange& change) {
            if (auto self = weak.lock()) self->postsChanged(change);
        });
    }
    const Rect screen = Screen::mainScreen().bounds();
    const double W = screen.width(), H = screen.height();
    auto weak = weakAs<MVTRelevantMeViewController>();
    auto back = MVTPublicMethod::navigationleftBarButton();
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->goback();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));

    // The title button, with the label at its top left, is the title view: the drop-down
    // opens from it.
    titleBtn_ = Button::buttonWithType(ButtonType::Custom);
    titleBtn_->setFrame({(W - 160) / 2, 0, 160, 44});
    titleBtn_->setBackgroundColor(Color::clear());
    titleBtn_->setImage(Image::imageNamed("qx_arrow_down.png"));
    titleLa_ = std::make_shared<Label>(Rect(0, 0, 160, 44));
    titleLa_->setBackgroundColor(Color::clear());
    titleLa_->setTextColor(Color::whiteColor());
    titleLa_->setFont(Font::fontWithName("Helvetica-Bold", 18));
    titleLa_->setTextAlignment(TextAlignment::Center);
    titleLa_->setText(localized("与我相关"));
    titleLa_->setUserInteractionEnabled(false);
    titleBtn_->addSubview(titleLa_);
    setArrowInsets();
    titleBtn_->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->toChangeTitle();
    });
    navigationItem().setTitleView(titleBtn_);

    auto player = VoicePlayer::shared();
    player->setNowPage(VoicePlayer::VoicePageRelevantMe);
    auto& centre = NotificationCenter::defaultCenter();
    observers_.push_back(centre.addObserver(kToStopRelevantMeAudioPlay, [weak](const Notification&) {
        auto self = weak.lock();
        if (!self) return;
        // The rows of this list show no voice progress: only the state is kept.
        self->downloading_ = false;
        self->stop_ = true;
    }));
    observers_.push_back(centre.addObserver(VoicePlayer::kToShowRelevantMeProgress, [](const Notification&) {}));

    // The drop-down: a cover over the whole window with the panel of kinds inside it.
    titleSelectView_ = std::make_shared<View>(Rect(0, 0, W, H));
    titleSelectView_->setBackgroundColor(Color::clear());
    titleSelectView_->setTag(kCoverTag);
    selectTap_ = std::make_shared<TapGestureRecognizer>();
    selectTap_->setAction([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (self && self->titleSelectView_) self->closeTapClicked(recognizer.locationInView(self->titleSelectView_.get()));
    });
    selectTap_->setEnabled(false);
    titleSelectView_->addGestureRecognizer(selectTap_);
    litebgView_ = std::make_shared<View>(Rect((W - 160) / 2, 76, 160, 224));
    litebgView_->setBackgroundColor(Color::clear());
    litebgView_->setCornerRadius(4);
    litebgView_->setBorderWidth(0.6);
    litebgView_->setBorderColor(kRelevantPanelLine);
    litebgView_->setClipsToBounds(true);
    litebgView_->setAlpha(0);
    titleSelectView_->addSubview(litebgView_);
    for (std::size_t i = 0; i < kinds().size(); ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({0, 44.0 * double(i) + 2, 160, 44});
        button->setBackgroundColor(Color::clear());
        const std::string title = localized(kinds()[i].title);
        button->setTitle(title);
        button->setTitleColor(Color::lightGray());
        button->setTitleColor(kRelevantChosen, ControlStateHighlighted);
        button->setTitleColor(kRelevantChosen, ControlStateSelected);
        button->titleLabel()->setFont(Font::systemFontOfSize(16));
        button->setAccessibilityValue(title);
        button->setAccessibilityLabel(kinds()[i].type);
        button->setTag(kKindButtonTag + int(i));
        button->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->didGetSelectedWith(static_cast<Button&>(control));
        });
        if (i + 1 < kinds().size()) {
            auto line = std::make_shared<View>(Rect(4, 43.4, 152, 0.6));
            line->setBackgroundColor(kRelevantPanelLine);
            button->addSubview(line);
        }
        if (i == 0) {
            button->setSelected(true);
            button->setUserInteractionEnabled(false);
        }
        litebgView_->addSubview(button);
    }

    dataArray_.clear();
    initTableView();
    pageIndex_ = 1;
    relevantMeType_.clear();
    isLoading_ = true;
    toReloadRelevantMeData();
}

void MVTRelevantMeViewController::viewWillAppear(bool animated) {
    ViewViewController::viewWillAppear(animated);
    VoicePlayer::shared()->setNowPage(VoicePlayer::VoicePageRelevantMe);
}

void MVTRelevantMeViewController::setArrowInsets() {
    const std::string text = titleLa_->text();
    const double b = text.empty() ? 2 : (TextMeasure::sizeWithFont(text, titleLa_->font()).width + 4) / 2;
    titleBtn_->setImageEdgeInsets({19, b + 80, 19, 70 - b});
}

void MVTRelevantMeViewController::showWait(bool show) {
    if (!show) {
        if (HUD_) HUD_->hide(true);
        return;
    }
    if (HUD_) HUD_->removeFromSuperview();
    HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
}

void MVTRelevantMeViewController::goback() {
    auto player = VoicePlayer::shared();
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    observers_.clear();
    downloadTokens_.clear();
    player->setNowPage(0);
    player->setNowPlayPage(0);
    if (titleSelectView_) titleSelectView_->removeFromSuperview();
    dismissViewController(true);
}

// ---- The drop-down

void MVTRelevantMeViewController::toChangeTitle() {
    if (auto window = Window::keyWindowRef()) window->addSubview(titleSelectView_);
    else view()->addSubview(titleSelectView_);
    // Going back with the kinds shown closes them, as a tap outside the panel does; also
    // while they still come down and the cover takes no tap yet.
    auto weak = weakAs<MVTRelevantMeViewController>();
    titleSelectView_->setAccessibilityEscapeAction([weak] {
        if (auto self = weak.lock()) self->closeDropDown();
    });
    auto panel = litebgView_;
    auto tap = selectTap_;
    animate(
        0.3,
        [panel] {
            panel->setAlpha(1);
            Rect frame = panel->frame();
            panel->setFrame({frame.x(), 56, frame.width(), frame.height()});
        },
        [tap](bool) { tap->setEnabled(true); });
}

void MVTRelevantMeViewController::closeTapClicked(Point at) {
    auto hit = titleSelectView_->hitTest(at);
    if (!hit || hit->tag() != kCoverTag) return;
    closeDropDown();
}

void MVTRelevantMeViewController::closeDropDown() {
    // Closing already: the next going back is the screen's.
    titleSelectView_->setAccessibilityEscapeAction(nullptr);
    auto panel = litebgView_;
    auto tap = selectTap_;
    auto cover = titleSelectView_;
    animate(
        0.3,
        [panel] {
            panel->setAlpha(0);
            Rect frame = panel->frame();
            panel->setFrame({frame.x(), 76, frame.width(), frame.height()});
        },
        [tap, cover](bool) {
            tap->setEnabled(false);
            cover->removeFromSuperview();
        });
}

void MVTRelevantMeViewController::didGetSelectedWith(Button& chosen) {
    for (const auto& view : litebgView_->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(view);
        if (!button || button->tag() < kKindButtonTag) continue;
        const bool isChosen = button.get() == &chosen;
        button->setSelected(isChosen);
        button->setUserInteractionEnabled(!isChosen);
    }
    const std::string title = chosen.titleForState(ControlStateNormal);
    if (title != titleLa_->text()) {
        keepShownKind();
        titleLa_->setText(title);
        setArrowInsets();
        relevantMeType_ = chosen.accessibilityLabel();
        toReloadRelevantMeData();
    }
    closeDropDown();
}

void MVTRelevantMeViewController::keepShownKind() {
    if (shownKindKnown_) return;
    shownTitle_ = titleLa_->text();
    shownType_ = relevantMeType_;
    shownKindKnown_ = true;
}

void MVTRelevantMeViewController::restoreShownKind() {
    if (!shownKindKnown_) return;
    shownKindKnown_ = false;
    titleLa_->setText(shownTitle_);
    relevantMeType_ = shownType_;
    setArrowInsets();
    if (!litebgView_) return;
    for (const auto& view : litebgView_->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(view);
        if (!button || button->tag() < kKindButtonTag) continue;
        const bool isShown = button->accessibilityLabel() == shownType_;
        button->setSelected(isShown);
        button->setUserInteractionEnabled(!isShown);
    }
}

// ---- Loading

void MVTRelevantMeViewController::sendListRequest(int page,
                                                  std::function<void(MVTRelevantMeViewController&, const Json&)> done,
                                                  std::function<void(MVTRelevantMeViewController&)> failed) {
    Json parameters = nullptr;
    if (!relevantMeType_.empty()) parameters = Json{{"type", relevantMeType_}};
    const bool sent = sendJson("GET", routes::relevantList.url({userId(), page}), parameters,
                               kListTimeout, std::move(done), std::move(failed));
    if (!sent) {
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
        if (page == 1) restoreShownKind();
        showWait(false);
        isLoading_ = false;
        isFalse_ = true;
        // The title button answers again: a later refresh can still be chosen.
        titleBtn_->setUserInteractionEnabled(true);
        initTableView();
    }
}

// The rows with a page taken in (the first page: in their place), through the one list
// merge: nothing when the reply is no page, a refusal, or rows none of which is usable.
static std::optional<ListPage> relevantPage(const std::vector<Json>& rows, const Json& reply, bool firstPage) {
    return listmerge::take(Json(rows), reply, ListShape{}, firstPage);
}

void MVTRelevantMeViewController::toReloadRelevantMeData() {
    showWait(true);
    titleBtn_->setUserInteractionEnabled(false);
    const int shownPages = pageIndex_;
    pageIndex_ = 1;
    sendListRequest(
        1,
        [shownPages](MVTRelevantMeViewController& self, const Json& reply) {
            self.showWait(false);
            self.titleBtn_->setUserInteractionEnabled(true);
            MVTAccount::sharedInstance().setNewRelevantMe(0);
            NotificationCenter::defaultCenter().postNotification(kMarkUpsideNotification);
            const auto taken = relevantPage(self.dataArray_, reply, true);
            if (!taken) {
                // An empty, unreadable or malformed body is a failed refresh: the rows shown
                // stay, under their own title.
                self.restoreShownKind();
                self.pageIndex_ = shownPages;
                self.isLoading_ = false;
                self.isFalse_ = true;
                shell::showNetworkMessage(shell::NetworkMessageFailed);
                self.initTableView();
                return;
            }
            self.shownKindKnown_ = false;  // the rows are the chosen kind's now
            self.pageIndex_ = 2;
            self.dataArray_ = taken->rows.get<std::vector<Json>>();
            self.isLoading_ = taken->received >= std::size_t(kPageFull);
            self.isFalse_ = false;
            self.initTableView();
            self.myTable_->setContentOffset({0, 0}, false);
        },
        [shownPages](MVTRelevantMeViewController& self) {
            // A failed refresh keeps the rows shown, as an unreadable reply does.
            self.restoreShownKind();
            self.showWait(false);
            self.titleBtn_->setUserInteractionEnabled(true);
            self.pageIndex_ = shownPages;
            self.isLoading_ = false;
            self.isFalse_ = true;
            shell::showNetworkMessage(shell::NetworkMessageFailed);
            self.initTableView();
        });
}

void MVTRelevantMeViewController::initRelevantMeData() {
    showWait(true);
    sendListRequest(
        pageIndex_,
        [](MVTRelevantMeViewController& self, const Json& reply) {
            self.showWait(false);
            if (const auto taken = relevantPage(self.dataArray_, reply, false)) {
                self.dataArray_ = taken->rows.get<std::vector<Json>>();
                self.isLoading_ = taken->received >= std::size_t(kPageFull);
                self.isFalse_ = false;
            } else {
                self.isLoading_ = false;
            }
            self.initTableView();
            ++self.pageIndex_;
        },
        [](MVTRelevantMeViewController& self) {
            shell::showNetworkMessage(shell::NetworkMessageFailed);
            self.showWait(false);
            self.isLoading_ = false;
            self.isFalse_ = true;
            self.isMoring_ = false;
            if (!self.dataArray_.empty())
                self.myTable_->reloadRowsAtIndexPaths({{0, int(self.dataArray_.size())}}, TableViewRowAnimation::None);
        });
}

void MVTRelevantMeViewController::againGetListData() {
    isLoading_ = true;
    isMoring_ = true;
    isFalse_ = false;
    initRelevantMeData();
}

void MVTRelevantMeViewController::initTableView() {
    if (!myTable_) {
        const Rect screen = Screen::mainScreen().bounds();
        myTable_ = myTableView::make({0, 0, screen.width(), screen.height() - 64}, TableViewStyle::Plain);
        myTable_->setBackgroundColor(Color::white(0.961));
        myTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        myTable_->setBackgroundView(nullptr);
        myTable_->setTag(0);
        myTable_->setDataSource(weakAs<TableViewDataSource>().lock());
        myTable_->setDelegate(weakAs<TableViewDelegate>().lock());
        view()->addSubview(myTable_);
        addRefreshHeader(*myTable_, weakAs<EGORefreshTableHeaderDelegate>());
        return;
    }
    isMoring_ = false;
    myTable_->reloadData();
    auto weak = weakAs<MVTRelevantMeViewController>();
    RunLoop::main().performAfter(0.5, [weak] {
        auto self = weak.lock();
        if (self && self->reloading_) self->endRefreshHeaderLoading(self->myTable_.get());
    });
}

// ---- Rows

int MVTRelevantMeViewController::numberOfRowsInSection(TableView&, int) {
    return dataArray_.empty() ? 0 : int(dataArray_.size()) + 1;
}

std::shared_ptr<TableViewCell> MVTRelevantMeViewController::cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    const std::size_t row = std::size_t(indexPath.row);
    auto cell = row < dataArray_.size() ? MVTRelevantMeCell::initWithtData(dataArray_[row])
                                        : MVTRelevantMeCell::initWithStyle("aCell", isLoading_, isFalse_);
    cell->setDelegate(weakAs<MVTRelevantMeCellDelegate>());
    cell->contentView()->setBackgroundColor(Color::white(0.961));
    return cell;
}

double MVTRelevantMeViewController::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    return cellForRowAtIndexPath(tableView, indexPath)->frame().height();
}

void MVTRelevantMeViewController::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (std::size_t(indexPath.row) != dataArray_.size() || !isLoading_ || isMoring_) return;
    isMoring_ = true;
    auto weak = weakAs<MVTRelevantMeViewController>();
    RunLoop::main().performAfter(0.01, [weak] {
        if (auto self = weak.lock()) self->initRelevantMeData();
    });
}

void MVTRelevantMeViewController::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (std::size_t(indexPath.row) >= dataArray_.size()) return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    selectedRow_ = indexPath.row;
    goToDetailWith(indexPath.row);
}

void MVTRelevantMeViewController::scrollViewDidScroll(ScrollView& scrollView) { refreshHeaderDidScroll(scrollView); }

void MVTRelevantMeViewController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
    refreshHeaderDidEndDragging(scrollView);
}

void MVTRelevantMeViewController::reloadTableViewDataSource() {
    reloading_ = true;
    toReloadRelevantMeData();
}

// ---- Opening a post

Json MVTRelevantMeViewController::decorationFromContent(const std::string& content) {
    const auto honour = content.rfind("/honor/");
    const auto open = content.rfind("<span>");
    if (honour == std::string::npos || open == std::string::npos) return nullptr;
    std::string picture = content.substr(honour + 7);
    picture = picture.substr(0, picture.find('.'));
    const auto close = content.find("</span>", open);
    const std::string inner = content.substr(open + 6, close == std::string::npos ? std::string::npos : close - open - 6);
    static const std::string colon = "：";
    const auto first = inner.find(colon), last = inner.rfind(colon);
    return Json{{"img", picture + ".gif"},
                {"name", first == std::string::npos ? inner : inner.substr(0, first)},
                {"description", last == std::string::npos ? std::string() : inner.substr(last + colon.size())}};
}

void MVTRelevantMeViewController::goToDetailWith(int row) {
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    const Json& record = dataArray_[std::size_t(row)];
    const std::string postId = textOf(record, "feedId"), kind = textOf(record, "feedType");
    const std::string url = routes::postMessage.url({userId(), postId});
    // A row without a usable post id opens nothing, as when the post cannot be read.
    if (url.empty()) return shell::showNetworkMessage(shell::NetworkMessageBusy);
    const bool sent = sendJson(
        "GET", url, Json::object(), kItemTimeout,
        [postId, kind, row](MVTRelevantMeViewController& self, const Json& reply) {
            self.showWait(false);
            self.view()->setUserInteractionEnabled(true);
            if (!reply.is_object() || reply.empty()) return;
            self.selectdict_ = std::make_shared<Json>(reply);
            Json& post = *self.selectdict_;
            if (kind == "decoration") {
                // Without a picture path or a span there is no medal to draw: the post
                // opens as it came.
                const Json decoration = decorationFromContent(visibleTextOf(reply, "content"));
                if (decoration.is_object()) {
                    post["decoration"] = decoration;
                    post["type"] = "decoration";
                }
            }
            post["type"] = kind;
            auto details = std::make_shared<MVTDetailsViewController>();
            details->setMyDict(self.selectdict_);
            details->setModelName("feed");
            details->setModelID(postId);
            details->setDelegate(self.weakAs<MVTDetailsViewControllerDelegate>().lock());
            details->setSelfIndexStr(std::to_string(row));
            if (auto* navigation = self.navigationController()) navigation->pushViewController(details, true);
        },
        [](MVTRelevantMeViewController& self) {
            self.showWait(false);
            self.view()->setUserInteractionEnabled(true);
            shell::showNetworkMessage(shell::NetworkMessageBusy);
        });
    if (!sent) return shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    // The reply comes on a later turn of the run loop, after these.
    showWait(true);
    view()->setUserInteractionEnabled(false);
}

void MVTRelevantMeViewController::reloadOneCell() {
    if (!selectdict_ || selectedRow_ < 0 || std::size_t(selectedRow_) >= dataArray_.size()) return;
    Json& record = dataArray_[std::size_t(selectedRow_)];
    bool changed = false;
    // The praise state comes as the detail screen left it: praise taken back stays taken back.
    if (textOf(*selectdict_, "likeCount") != textOf(record, "likeCount") ||
        textOf(*selectdict_, "love") != textOf(record, "love")) {
        record["likeCount"] = textOf(*selectdict_, "likeCount");
        record["love"] = textOf(*selectdict_, "love");
        changed = true;
    }
    if (textOf(*selectdict_, "commentCount") != textOf(record, "commentCount")) {
        record["commentCount"] = textOf(*selectdict_, "commentCount");
        changed = true;
    }
    if (changed && myTable_) myTable_->reloadRowsAtIndexPaths({{0, selectedRow_}}, TableViewRowAnimation::None);
}

void MVTRelevantMeViewController::deleteOneCell(int row) {
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    dataArray_.erase(dataArray_.begin() + row);
    if (myTable_) myTable_->reloadData();
}

// ---- Praise, voices, attachments and links of post rows

void MVTRelevantMeViewController::sendPraiseWith(Button& praiseButton) {
    const int row = praiseButton.tag();
    const std::string postId = praiseButton.accessibilityHint();
    if (routes::postPraise.url({userId(), postId}).empty()) return shell::showNetworkMessage(shell::NetworkMessageFailed);
    if (PostStore::shared().running("praise", postId)) return;
    // The reply finds its row by the row's own id: the list may change while it is on its
    // way (a refresh, another kind, a deleted row). The store keeps the cached post.
    const Json record = row >= 0 && std::size_t(row) < dataArray_.size() ? dataArray_[std::size_t(row)] : Json::object();
    const std::string itemId = textOf(record, "id");
    auto target = std::static_pointer_cast<Button>(praiseButton.shared_from_this());
    auto weak = weakAs<MVTRelevantMeViewController>();
    PostStore::shared().praise("feed", postId, record, [weak, target, itemId](const StoreOutcome& outcome) {
        auto self = weak.lock();
        if (!self) return;
        self->showWait(false);
        const int at = self->rowOfItem(itemId);
        if (outcome.gone) return self->deleteOneCell(at);
        if (!outcome.done()) {
            if (!store_action::tellNotDone(outcome)) shell::showNetworkMessage(shell::NetworkMessageFailed);
            return;
        }
        {
            const std::string count = textOf(outcome.fields, "likeCount");
            if (auto label = std::dynamic_pointer_cast<Label>(target->viewWithTag(1121))) label->setText(count);
            target->setUserInteractionEnabled(false);
            if (at >= 0) {
                self->dataArray_[std::size_t(at)]["likeCount"] = count;
                self->dataArray_[std::size_t(at)]["love"] = "1";
            }
            if (auto heart = std::dynamic_pointer_cast<ImageView>(target->viewWithTag(102))) {
                heart->setImage(Image::imageNamed("liked.png"));
                feedlist::animateHeart(heart, {6, 8, 24, 24}, {10, 12, 16, 16});
            }
        }
    });
    showWait(true);
}

void MVTRelevantMeViewController::postsChanged(const PostChange& change) {
    if (change.module != "feed") return;
    const int row = rowOfItem(change.itemId);
    if (row < 0) return;
    switch (change.kind) {
    case PostChange::Kind::Gone:
    case PostChange::Kind::Deleted: return deleteOneCell(row);
    case PostChange::Kind::Praised: {
        // The rows take the count and the praise; their praisers are not shown here.
        PostChange counted = change;
        counted.fields = {{"likeCount", valueFor(change.fields, "likeCount")}, {"love", valueFor(change.fields, "love")}};
        counted.applyTo(dataArray_[std::size_t(row)]);
        break;
    }
    case PostChange::Kind::Voted:
    case PostChange::Kind::Commented: change.applyTo(dataArray_[std::size_t(row)]); break;
    }
}

int MVTRelevantMeViewController::rowOfItem(const std::string& itemId) const {
    return post::indexWithId(dataArray_, itemId);
}

void MVTRelevantMeViewController::toDownLoadAudioWith(const std::string& resourceId, int row) {
    if (!post::isPlainName(resourceId) || row < 0 || std::size_t(row) >= dataArray_.size()) return;
    auto player = VoicePlayer::shared();
    if (!player->nowPlayPath().empty()) player->stopPlayAudio();
    downloading_ = true;
    voiceRow_ = row;
    audioFeedId_ = textOf(dataArray_[std::size_t(row)], "id");
    auto weak = weakAs<MVTRelevantMeViewController>();
    // Each download has its own notice, observed until it ends or the screen goes.
    const std::string name = "relevantMe" + resourceId;
    downloadTokens_[name] = NotificationCenter::defaultCenter().addObserver(
        name, [weak, resourceId, name](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            self->downloadTokens_.erase(name);
            self->downloading_ = false;
            const bool ok = textOf(notification.object) == "downloadSuccess" && cardvoice::ensureWav(resourceId);
            if (ok) {
                self->playRecord(resourceId, self->voiceRow_);
            } else if (!self->dataArray_.empty() && self->myTable_) {
                MVTPublicMethod::deleteFileAtPath(post::voiceFile(resourceId));
                self->myTable_->reloadRowsAtIndexPaths({{0, self->voiceRow_}}, TableViewRowAnimation::None);
            }
        });
    VoicePlayer::downloadVoice(ServiceAddress::resourceDownloadUrl(resourceId, shell::getTokenWith(resourceId)),
                                  post::voiceFile(resourceId), name);
}

void MVTRelevantMeViewController::playRecord(const std::optional<std::string>& resourceId, int row) {
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    auto player = VoicePlayer::shared();
    player->setNowPlayPage(VoicePlayer::VoicePageRelevantMe);
    audioFeedId_ = textOf(dataArray_[std::size_t(row)], "id");
    if (player->nowPlayPath().empty() && !downloading_) {
        if (resourceId) startVoice(*resourceId, row);
        return;
    }
    if (voiceRow_ == row) {
        if (resourceId) player->playsound();
        else player->pauseSound();
        return;
    }
    player->stopPlayAudio();
    if (resourceId) startVoice(*resourceId, row);
}

void MVTRelevantMeViewController::startVoice(const std::string& resourceId, int row) {
    if (!cardvoice::playDownloaded(resourceId, cardvoice::trackOf(dataArray_[std::size_t(row)]),
                                   VoicePlayer::VoicePageRelevantMe, audioFeedId_, false)) {
        if (myTable_) myTable_->reloadRowsAtIndexPaths({{0, row}}, TableViewRowAnimation::None);
        return;
    }
    vedioStr_ = resourceId;
    stop_ = true;
    voiceRow_ = row;
}

void MVTRelevantMeViewController::toDownLoadAttachWith(const std::string& resourceId, const std::string& name,
                                                       const std::string& type) {
    if (!post::isPlainName(resourceId) || !post::isPlainName(type)) {
        AlertView::make(localized("没有找到资源"), "", weakAs<AlertViewDelegate>(), localized("知道了"))->show();
        return;
    }
    if (!attachments_) {
        AttachmentDownloadOverlay::Options options;
        options.amrIsVoice = false;
        options.voiceAction = AttachmentDownloadOverlay::VoiceAction::AsFile;
        options.overlayFillsHostView = true;
        attachments_ = AttachmentDownloadOverlay::make(weakAs<ViewController>(), options, {}, weakAs<AlertViewDelegate>());
    }
    attachments_->toDownLoadAttachsWith(resourceId, type, name);
}

void MVTRelevantMeViewController::sendLinkWith(const std::string& url, const std::string& title) {
    auto page = std::make_shared<MVTWebViewController>();
    page->setIsFromHomeView(true);
    presentViewController(myNavigationController::withRoot(page), true);
    page->reloadUrlWith(url, title);
}
