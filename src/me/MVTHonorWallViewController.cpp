/*
 * Draws the honours as a table where each section header is one line of up to four pictures, and a
 * section has a row, the description, only while one of its honours is selected. netGetData fills
 * the two lists, getFirstNotGetIndex turns them into section counts, and the table callbacks read
 * both, so the counts must be recomputed after a change to the lists and before the reload.
 * Obtained honours fill the sections before notGetHonorFirstCellIndex_ and missing ones the rest;
 * taps and headers split on that same index. Pictures are read from the user defaults or fetched
 * on a background queue and set on the main one.
 */
#include "me/MVTHonorWallViewController.h"
#include "me/SettingsStore.h"
#include "core/Routes.h"

#include "me/SpaceShared.h"

#include "parts/PostRecord.h"

#include "core/InternationalControl.h"
#include "store/NetworkBanner.h"
#include "shell/myTableView.h"

#include "core/FileDownload.h"
#include "core/MVTPublicMethod.h"
#include "core/ServiceAddress.h"

#include "platform/BackgroundQueue.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"

#include <cmath>

using namespace platform;

namespace {

// Passed along with each picture download: 2 * 1024 * 1024 = 2097152.
constexpr std::size_t kHonorPictureLimit = 2u * 1024 * 1024;

// Rounds up to whole lines: 4 gives 1, 5 gives 2. An empty list still counts as one line, which
// keeps its titled section in the table and makes the first missing section at least 1, so section
// 0 always belongs to the obtained honours.
int rowsOfFour(std::size_t count) { return count == 0 ? 1 : int((count + 3) / 4); }

}  // namespace

MVTHonorWallViewController::MVTHonorWallViewController() = default;
MVTHonorWallViewController::~MVTHonorWallViewController() = default;

void MVTHonorWallViewController::viewDidLoad() {
    ViewViewController::viewDidLoad();
    // Selection and lists are reset before the request because the reply appends to the lists. The
    // count that follows works on whatever is there; with both lists empty it gives two sections,
    // one title each.
    selectedCell_ = selectedIndex_ = -1;
    honours_ = HonourWall{};
    netGetData();
    getFirstNotGetIndex();
    const Rect screen = Screen::mainScreen().bounds();
    myTable_ = myTableView::make({0, 0, view()->bounds().width(), screen.height() - 64}, TableViewStyle::Plain);
    myTable_->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    myTable_->setBackgroundColor(Color::white(0.961));
    // shared_from_this needs the screen to be owned by a shared_ptr already, so this setup cannot
    // move into the constructor.
    auto self = std::static_pointer_cast<MVTHonorWallViewController>(shared_from_this());
    myTable_->setDataSource(self);
    myTable_->setDelegate(self);
    view()->addSubview(myTable_);
    setTitle(localized("勋章墙"));
    auto back = MVTPublicMethod::navigationleftBarButton();
    std::weak_ptr<MVTHonorWallViewController> weak = self;
    back->addTarget(ControlEventTouchUpInside, [weak](Control&) {
        if (auto screen = weak.lock()) screen->backButtonClick();
    });
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(back));
}

// Adds the reply to honours_ rather than replacing it, so a caller that wants a fresh wall has to
// clear the lists first, as viewDidLoad does. An earlier progress view is removed before a new one
// is put up.
void MVTHonorWallViewController::netGetData() {
    if (HUD_) HUD_->removeFromSuperview();
    HUD_ = ProgressHUD::showHUDAddedTo(view(), true);
    HUD_->setRemoveFromSuperViewOnHide(true);
    std::weak_ptr<MVTHonorWallViewController> weak = weakAs<MVTHonorWallViewController>();
    const bool sent = SettingsStore::shared().readHonours(
        ownerId_, [weak](const std::optional<HonourWall>& wall, bool failed) {
            auto self = weak.lock();
            if (!self) return;
            self->HUD_->hide(true);
            // A failed request and a reply without a wall are told apart: the first shows the
            // network message, the second an alert about privacy permission. Both leave the lists
            // as they were.
            if (failed) return shell::showNetworkMessage(shell::NetworkMessageFailed);
            if (!wall) {
                AlertView::make("提示", "隐私权限获取失败", {}, "确定")->show();
                return;
            }
            for (const auto& honour : wall->obtained) self->honours_.obtained.push_back(honour);
            for (const auto& honour : wall->missing) self->honours_.missing.push_back(honour);
            // Has to come before the reload, since the table asks for its sections from these
            // counts. The table is checked because the request is sent before viewDidLoad creates
            // it.
            self->getFirstNotGetIndex();
            if (self->myTable_) self->myTable_->reloadData();
        });
    if (!sent) {
        HUD_->hide(false);
        // Offline: only the banner says so.
        shell::showNetworkMessage(shell::NetworkMessageNoNetwork);
    }
}

// With 5 obtained and 2 missing honours the counts are 2 and 1, and the first missing section is
// 2: sections 0 and 1 show obtained honours, section 2 the missing ones.
void MVTHonorWallViewController::getFirstNotGetIndex() {
    getHonorCount_ = rowsOfFour(honours_.obtained.size());
    notGetHonorCount_ = rowsOfFour(honours_.missing.size());
    notGetHonorFirstCellIndex_ = getHonorCount_;
}

void MVTHonorWallViewController::backButtonClick() {
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// A second tap on the open honour closes it: -1 matches no section, so the reload drops the
// description row. Another honour simply replaces the selection, so at most one description is
// open.
void MVTHonorWallViewController::honorImageClick(int section, int position) {
    if (section == selectedCell_ && position == selectedIndex_) {
        selectedCell_ = selectedIndex_ = -1;
        if (myTable_) myTable_->reloadData();
        return;
    }
    const bool obtained = section < notGetHonorFirstCellIndex_;
    const std::vector<Honour>& list = obtained ? honours_.obtained : honours_.missing;
    // Turns the table position back into a list index. With the first missing section at 2, a tap
    // at section 3, position 2 gives 4 * (3 - 2) + 2 = 6 in the missing list. An index outside the
    // list leaves the selection untouched.
    const int index = 4 * (obtained ? section : section - notGetHonorFirstCellIndex_) + position;
    if (index < 0 || index >= int(list.size())) return;
    descriptionSting_ = list[std::size_t(index)].description;
    selectedCell_ = section;
    selectedIndex_ = position;
    if (myTable_) myTable_->reloadData();
}

void MVTHonorWallViewController::toGetHonorImage(const std::shared_ptr<ImageView>& view) {
    const std::string name = view->accessibilityHint();
    // The name is a key of the defaults and a path on the service: plain names only.
    if (!post::isPlainName(name)) return;
    const std::string url = routes::honorPicture.url({name});
    // The name is read beforehand, so the background block does not touch the view. Capturing the
    // view keeps it alive until the picture arrives, even if a reload has dropped its header
    // meanwhile. A failed fetch stores nothing, so the next time the header is built the picture
    // is requested again.
    dispatchBackground([view, url, name] {
        auto fetched = download::fetchPicture(UrlRequest(url), kHonorPictureLimit);
        ImageRef image = fetched.image;
        if (!image) return;
        std::string bytes = std::move(fetched.bytes);
        dispatchMain([view, image, name, bytes] {
            UserDefaults::standard().setData(name, bytes);
            UserDefaults::standard().synchronize();
            view->setImage(image);
        });
    });
}

int MVTHonorWallViewController::numberOfSectionsInTableView(TableView&) { return getHonorCount_ + notGetHonorCount_; }

int MVTHonorWallViewController::numberOfRowsInSection(TableView&, int section) { return section == selectedCell_ ? 1 : 0; }

// The index path can be ignored because only the selected section has a row, and descriptionSting_
// was set together with that selection.
std::shared_ptr<TableViewCell> MVTHonorWallViewController::cellForRowAtIndexPath(TableView&, const IndexPath&) {
    const double W = Screen::mainScreen().bounds().width();
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
    cell->setBackgroundColor(Color::whiteColor());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto label = std::make_shared<Label>(Rect(10, 10, W - 20, 60));
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(Color::rgb255(37, 52, 33));
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(descriptionSting_);
    cell->contentView()->addSubview(label);
    return cell;
}

double MVTHonorWallViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
    return Screen::mainScreen().bounds().width() / 4;
}

// A titled section takes 30 for the title plus 100 for its line of honours, any other just the
// 100. An empty list needs room for its title alone.
double MVTHonorWallViewController::heightForHeaderInSection(TableView&, int section) {
    if (section == 0) return honours_.obtained.empty() ? 30 : 130;
    if (section == notGetHonorFirstCellIndex_) return honours_.missing.empty() ? 30 : 130;
    return 100;
}

// Builds one line of honours anew on each call, including the arrow of the selected one, which is
// why a selection change needs only a reload. c moves the line down by 30 where a title stands
// above it.
std::shared_ptr<View> MVTHonorWallViewController::viewForHeaderInSection(TableView&, int section) {
    const double W = Screen::mainScreen().bounds().width(), w = W / 4;
    const bool titled = section == 0 || section == notGetHonorFirstCellIndex_;
    const double height = titled ? 130 : 100;
    auto header = std::make_shared<View>(Rect(0, 0, W, height));
    header->setBackgroundColor(Color::clear());
    const double c = titled ? 30 : 0;
    if (titled) {
        auto title = std::make_shared<Label>(Rect(0, 0, W, 25));
        title->setFont(Font::systemFontOfSize(20));
        title->setBackgroundColor(Color::white(0.902, 0.7));
        title->setText("  " + localized(section == 0 ? "已获得" : "未获得"));
        header->addSubview(title);
    }
    const bool obtained = section < notGetHonorFirstCellIndex_;
    const std::vector<Honour>& list = obtained ? honours_.obtained : honours_.missing;
    // List index of the line's first honour. With 6 obtained honours, section 1 starts at 4 and
    // the loop stops after items 4 and 5; an empty list draws none.
    const int first = 4 * (obtained ? section : section - notGetHonorFirstCellIndex_);
    std::weak_ptr<MVTHonorWallViewController> weak = weakAs<MVTHonorWallViewController>();
    for (int i = 0; i < 4 && first + i < int(list.size()); ++i) {
        const Honour& honor = list[std::size_t(first + i)];
        auto name = std::make_shared<Label>(Rect(i * w + 10, c + 70, 60, 20));
        name->setFont(Font::systemFontOfSize(12));
        name->setTextColor(Color::white(0.667));
        name->setTextAlignment(TextAlignment::Center);
        name->setText(honor.name);
        header->addSubview(name);
        auto picture = std::make_shared<ImageView>(Rect(i * w + 10, c + 10, 60, 60));
        picture->setUserInteractionEnabled(true);
        const std::string& img = honor.picture;
        picture->setAccessibilityHint(img);
        // Empty stored bytes count as absent and lead to a download. The hint must be set before
        // this point, because toGetHonorImage takes the picture's name from it.
        if (auto bytes = UserDefaults::standard().dataForKey(img); bytes && !bytes->empty())
            picture->setImageDecodedFrom(std::move(*bytes));
        else
            toGetHonorImage(picture);
        if (!obtained) picture->setAlpha(0.3);
        header->addSubview(picture);
        // Added after the name and picture so that it lies on top and receives the tap. Section
        // and column are captured by value, and match the lists because each reload builds the
        // headers again.
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setFrame({i * w, c, w, w});
        button->setBackgroundColor(Color::clear());
        button->setAccessibilityValue(std::to_string(section));
        button->setAccessibilityHint(std::to_string(i));
        button->addTarget(ControlEventTouchUpInside, [weak, section, i](Control&) {
            if (auto self = weak.lock()) self->honorImageClick(section, i);
        });
        header->addSubview(button);
        if (section == selectedCell_ && i == selectedIndex_) {
            // Centred under the picture: the picture's middle is at i * w + 40, the arrow's at i *
            // w + 40.5. It sits on the header's lower edge, touching the white description row
            // below.
            auto pointer = std::make_shared<ImageView>(Rect(i * w + 33, height - 9, 15, 9));
            pointer->setImage(Image::imageNamed("album_tri_white"));
            header->addSubview(pointer);
        }
    }
    return header;
}

// A plain table pins its section headers to the top; a negative top inset lets them scroll away
// with the content. It follows the offset up to 110: y = 40 gives -40, y = 500 gives -110. Pulling
// past the top changes nothing, and the paging view is left to the base class.
void MVTHonorWallViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (scrollView.tag() == kPagingViewTag) return ViewViewController::scrollViewDidScroll(scrollView);
    const double y = scrollView.contentOffset().y;
    if (y < 0) return;
    scrollView.setContentInset({-std::min(y, 110.0), 0, 0, 0});
}
