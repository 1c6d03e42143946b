/*
 * Lays out a homework's voice and files as buttons in a scroll view and plays the voice.
 * splitResources() stores what layoutFrom() then turns into one voice button and a row per file,
 * so the scroll view and the resources have to be set first. Each button carries its file's type,
 * name and id in its accessibility label, hint and value, and is itself handed to the download
 * overlay on a tap. The overlay reports a playable path back to playAttVideoWith(), which owns the
 * single player and the button's animation.
 */
#include "homework/HomeworkAttachmentList.h"

#include "core/FileRecord.h"
#include "core/MVTPublicMethod.h"
#include "homework/HomeworkScreen.h"
#include "shell/TimeTexts.h"

#include "platform/AudioPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace platform;

namespace {

// Rows are measured against the main screen, not the scroll view, so their widths do not depend on
// one being set.
double attachmentScreenWidth() { return Screen::mainScreen().bounds().width(); }

// The unsigned char parameter matters: tolower() is undefined for the negative values a plain char
// can hold in non-ASCII text.
std::string attachmentLowerText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// Lists have to be made here, because toPalyVideo() and leave() use overlay_ without a null check.
// The host is copied into host_ before it is moved into the overlay. The list owns the overlay, so
// the play callback holds the list weakly; a strong pointer would make a cycle.
std::shared_ptr<HomeworkAttachmentList> HomeworkAttachmentList::make(std::weak_ptr<ViewController> host,
                                                                     std::weak_ptr<AlertViewDelegate> alertDelegate) {
    auto list = std::make_shared<HomeworkAttachmentList>();
    list->host_ = host;
    std::weak_ptr<HomeworkAttachmentList> weak = list;
    list->overlay_ = AttachmentDownloadOverlay::make(
        std::move(host), AttachmentDownloadOverlay::detailsOptions(),
        [weak](const std::string& path) {
            if (auto self = weak.lock()) self->playAttVideoWith(path);
        },
        std::move(alertDelegate));
    return list;
}

// The whole suffix must match after lower-casing: "DOCX" gives word.png, while "pdf" is in no
// group and gives `otherwise`.
std::string HomeworkAttachmentList::iconNameForSuffix(const std::string& suffix, const char* otherwise) {
    const std::string type = attachmentLowerText(suffix);
    auto any = [&type](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&type](const char* name) { return type == name; });
    };
    if (any({"text", "txt"})) return "text.png";
    if (any({"zip", "rar"})) return "zip.png";
    if (any({"doc", "doct", "docx"})) return "word.png";
    if (any({"ppt", "pptx"})) return "ppt.png";
    if (any({"image", "png", "jpg", "bmp", "gif", "tif", "pcx", "tga", "ico", "tiff", "jpeg"})) return "picture.png";
    if (any({"excel", "xlsx", "xls"})) return "excel.png";
    return otherwise;
}

std::string HomeworkAttachmentList::sizeText(const MVTFIleInfo& file) {
    const auto& size = file.size;
    // A size that holds no number (missing, null, "<null>", empty or other text) shows none.
    const std::string given = size.is_string() ? trimmed(size.get<std::string>()) : std::string();
    // For text only the start is tested: a digit, or "+" followed by a digit. Text such as "-5"
    // therefore shows no size.
    const bool number = size.is_number() ||
                        (!given.empty() && (std::isdigit(static_cast<unsigned char>(given[0])) ||
                                            (given.size() > 1 && given[0] == '+' && std::isdigit(static_cast<unsigned char>(given[1])))));
    if (!number) return "";
    const double bytes = doubleValue(size);
    char text[64];
    // Steps are of 1024, with one decimal: 500 gives "500.0B", 1536 gives "1.5KB" and 1572864
    // gives "1.5M".
    if (bytes >= 1048576)
        std::snprintf(text, sizeof text, "%.1fM", bytes / 1048576);
    else if (bytes >= 1024)
        std::snprintf(text, sizeof text, "%.1fKB", bytes / 1024);
    else
        std::snprintf(text, sizeof text, "%.1fB", bytes);
    return text;
}

// The files are replaced even by an empty list, but a missing voice leaves audioDic_ as it was, so
// layoutFrom() goes on giving it a place.
void HomeworkAttachmentList::splitResources(const HomeworkFiles& resources) {
    resListArr_ = resources.files;
    if (resources.voice) audioDic_ = resources.voice;
}

// From y = 100 with a voice and two files, the voice sits at 100, the rows at 145 and 190, and 235
// is returned. If the scroll view's frame is lower than 235, its content height becomes 245;
// otherwise the content size is left alone.
double HomeworkAttachmentList::layoutFrom(double y) {
    if (audioDic_) {
        createAudioBtnWith(y);
        y += kRowPitch;
    }
    for (const auto& file : resListArr_) {
        createResBtnWith(file, y);
        y += kRowPitch;
    }
    if (scrollView_ && y > scrollView_->frame().height()) scrollView_->setContentSize({attachmentScreenWidth(), y + 10});
    return y;
}

void HomeworkAttachmentList::createResBtnWith(const MVTFIleInfo& file, double y) {
    const double width = attachmentScreenWidth();
    auto row = Button::buttonWithType(ButtonType::Custom);
    row->setFrame({10, y, width - 20, 40});
    row->setAccessibilityLabel(file.lowerSuffix());
    row->setAccessibilityHint(file.fileName);
    if (file.raw.contains("id")) row->setAccessibilityValue(textOf(file.resourceId));
    // The scroll view holds the row and may outlive this list, so the row refers to the overlay
    // weakly and a tap does nothing once it is gone.
    std::weak_ptr<AttachmentDownloadOverlay> overlay = overlay_;
    row->addTarget(ControlEventTouchUpInside, [overlay](Control& control) {
        if (auto self = overlay.lock()) self->toDownLoadAttachsWith(control);
    });

    auto icon = std::make_shared<ImageView>(Rect(5, 7.5, 25, 25));
    icon->setBackgroundColor(Color::clear());
    icon->setImage(Image::imageNamed(iconNameForSuffix(file.lowerSuffix())));
    icon->setUserInteractionEnabled(false);
    row->addSubview(icon);

    // On a screen 320 wide the row is 300 wide: the name runs from 35 to 235 and the size from 235
    // to 295, so the two columns meet without overlapping.
    auto name = std::make_shared<Label>(Rect(35, 0, width - 120, 40));
    name->setFont(Font::systemFontOfSize(14));
    name->setTextColor(homework::kTextGrey);
    name->setNumberOfLines(0);
    name->setBackgroundColor(Color::clear());
    name->setText(file.fileName);
    row->addSubview(name);

    auto size = std::make_shared<Label>(Rect(width - 85, 0, 60, 40));
    size->setFont(Font::systemFontOfSize(12));
    size->setTextColor(homework::kTextGrey);
    size->setTextAlignment(TextAlignment::Right);
    size->setBackgroundColor(Color::clear());
    size->setText(sizeText(file));
    row->addSubview(size);

    auto line = std::make_shared<ImageView>(Rect(0, 39.5, width - 20, 0.5));
    line->setImage(Image::imageNamed("line1.png"));
    row->addSubview(line);
    if (scrollView_) scrollView_->addSubview(row);
}

// Needs audioDic_ to be set, as it is dereferenced below; layoutFrom() checks that first. The
// button, its icon and its label are built once and kept, so a later layout only moves the button
// and refreshes its texts, without adding a second tap handler.
void HomeworkAttachmentList::createAudioBtnWith(double y) {
    if (!videoBtn_) {
        videoBtn_ = Button::buttonWithType(ButtonType::Custom);
        videoBtn_->setFrame({10, y, 142, 43});
        videoBtn_->setBackgroundColor(Color::clear());
        videoBtn_->setImage(Image::imageNamed("vedio_bg.png"));
        videoBtn_->setImageEdgeInsets({10, 0, 10, 0});
        std::weak_ptr<HomeworkAttachmentList> weak = weak_from_this();
        videoBtn_->addTarget(ControlEventTouchUpInside, [weak](Control& control) {
            if (auto self = weak.lock()) self->toPalyVideo(static_cast<Button&>(control));
        });
        videoPalyView_ = std::make_shared<ImageView>(Rect(15, 12.5, 18, 18));
        videoPalyView_->setBackgroundColor(Color::clear());
        videoPalyView_->setImage(Image::imageNamed("icon_52_white.png"));
        // Four images share 0.8 seconds, 0.2 each, and the last equals the still image, so the
        // loop ends on the resting look.
        videoPalyView_->setAnimationImages({Image::imageNamed("icon_52_3white.png"),
                                            Image::imageNamed("icon_52_2white.png"),
                                            Image::imageNamed("icon_52_1white.png"),
                                            Image::imageNamed("icon_52_white.png")});
        videoPalyView_->setAnimationDuration(0.8);
        videoPalyView_->setUserInteractionEnabled(false);
        videoBtn_->addSubview(videoPalyView_);
        duaLa_ = std::make_shared<Label>(Rect(35, 11, 94, 21));
        duaLa_->setBackgroundColor(Color::clear());
        duaLa_->setFont(Font::systemFontOfSize(14));
        duaLa_->setTextColor(Color::whiteColor());
        duaLa_->setTextAlignment(TextAlignment::Center);
        duaLa_->setNumberOfLines(0);
        videoBtn_->addSubview(duaLa_);
    }
    videoBtn_->setFrame({10, y, 142, 43});
    // Adds the button again when it was taken out of the scroll view or another scroll view was
    // set since.
    if (scrollView_ && videoBtn_->superview() != scrollView_) scrollView_->addSubview(videoBtn_);
    const MVTFIleInfo& voice = *audioDic_;
    // Part seconds are cut off: 7.9 is shown as 7. A voice without a length shows an empty label.
    duaLa_->setText(voice.hasLength() ? shell::soundTimeLengthWith(int(voice.secondsNumber())) : "");
    videoBtn_->setAccessibilityLabel("amr");
    videoBtn_->setAccessibilityHint(voice.fileName);
    if (voice.raw.contains("id")) videoBtn_->setAccessibilityValue(textOf(voice.resourceId));
}

// The id in the button's accessibility value names the cached wav file. Without that file the
// overlay gets the button, and playback starts from the callback given in make().
void HomeworkAttachmentList::toPalyVideo(Button& button) {
    const std::string wavPath = AttachmentDownloadOverlay::attachmentPath(button.accessibilityValue(), "wav");
    if (MVTPublicMethod::fileExistsAtPath(wavPath)) {
        playAttVideoWith(wavPath);
        return;
    }
    overlay_->toDownLoadAttachsWith(button);
}

// A call while the voice plays only stops it, whatever path is passed; the next call opens the
// file anew and so starts from the beginning.
void HomeworkAttachmentList::playAttVideoWith(const std::string& wavPath) {
    if (attAudio_ && attAudio_->isPlaying()) {
        attAudio_->stop();
        if (videoPalyView_) videoPalyView_->stopAnimating();
        return;
    }
    attAudio_ = AudioPlayer::open(wavPath);
    // When the file does not open, attAudio_ stays null and the animation is not started.
    if (!attAudio_) return;
    attAudio_->setVolume(1.0f);
    // The list owns the player, so a strong pointer in its finish handler would keep both alive.
    std::weak_ptr<HomeworkAttachmentList> weak = weak_from_this();
    attAudio_->setOnFinish([weak](bool successfully) {
        if (auto self = weak.lock()) self->audioPlayerDidFinishPlaying(successfully);
    });
    attAudio_->prepareToPlay();
    attAudio_->play();
    if (videoPalyView_) videoPalyView_->startAnimating();
}

// The success flag is ignored: the animation has to end after a failed playback as well.
void HomeworkAttachmentList::audioPlayerDidFinishPlaying(bool) {
    if (audioDic_ && attAudio_) attAudio_->stop();
    if (videoPalyView_) videoPalyView_->stopAnimating();
}

// The animation needs stopping only for a voice still playing, since one that ran out has already
// gone through audioPlayerDidFinishPlaying().
void HomeworkAttachmentList::leave() {
    if (overlay_->attDownloading()) overlay_->toCancelDownLoad();
    if (attAudio_ && attAudio_->isPlaying()) {
        attAudio_->stop();
        if (videoPalyView_) videoPalyView_->stopAnimating();
    }
}
