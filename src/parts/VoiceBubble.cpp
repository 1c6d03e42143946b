/*
 * Builds the voice button from feed pictures and turns a tap on it into an answer: play, stop or
 * fetch. The button's selected flag is the playing state: tap flips it and moves the speaker to
 * match, while playing or downloading the sound is left to the caller.
 */
#include "parts/VoiceBubble.h"

#include "parts/PostKindRenderer.h"
#include "parts/PostRecord.h"

#include "core/MVTPublicMethod.h"
#include "core/Records.h"
#include "core/InternationalControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <filesystem>
#include <vector>

using namespace platform;

namespace {
constexpr const char* kVoiceBubbleResting = "icon_52_2";
}  // namespace

VoiceBubble VoiceBubble::make(const Attachment& voice, double x, double y, int tag) {
    VoiceBubble bubble;
    bubble.button = Button::buttonWithType(ButtonType::Custom);
    bubble.button->setFrame({x, y, 80, 30});
    bubble.button->setBackgroundColor(Color::clear());
    bubble.button->setTag(tag);
    auto circle = std::make_shared<ImageView>(Rect(0, 3, 80, 23));
    if (auto image = feedPicture("vedioCircle.png")) circle->setImage(image->stretchableImageWithLeftCapWidth(14, 12));
    bubble.button->addSubview(circle);
    bubble.speaker = std::make_shared<ImageView>(Rect(11, 5.5, 18, 18));
    bubble.speaker->setImage(feedPicture(kVoiceBubbleResting));
    std::vector<ImageRef> frames;
    // A picture that cannot be loaded is skipped, so the frame list may be shorter than four. With
    // all four, each shows for 1.5 / 4 = 0.375 s, and the last is the resting picture.
    for (const char* name : {"icon_52_1", "icon_52", "icon_52_3", "icon_52_2"})
        if (auto image = feedPicture(name)) frames.push_back(image);
    bubble.speaker->setAnimationImages(frames);
    bubble.speaker->setAnimationDuration(1.5);
    bubble.button->addSubview(bubble.speaker);
    if (const std::string& seconds = voice.seconds; !seconds.empty()) {
        auto length = std::make_shared<Label>(Rect(30, 7, 30, 15));
        length->setBackgroundColor(Color::clear());
        length->setFont(Font::systemFontOfSize(12));
        length->setTextColor(Color::rgb255(54, 101, 53));
        length->setTextAlignment(TextAlignment::Right);
        length->setText(post::fill(localized("%@ 秒"), {seconds}));
        bubble.button->addSubview(length);
    }
    return bubble;
}

VoiceBubble::Tap VoiceBubble::tap(Button& button, ImageView& speaker, const std::string& resourceId) {
    std::error_code ignored;
    // The id "0" only serves to find the voice folder. It is made before any answer, so that a
    // fetch has somewhere to write; a failure lands in the error code instead of throwing.
    std::filesystem::create_directories(std::filesystem::path(post::voiceFile("0")).parent_path(), ignored);
    // The name check comes first, so an id that is no plain name is never looked up on disk and
    // ends in Fetch.
    if (post::isPlainName(resourceId) && post::hasStoredVoice(resourceId)) {
        button.setSelected(!button.isSelected());
        if (button.isSelected()) {
            speaker.startAnimating();
            return Tap::Play;
        }
        speaker.stopAnimating();
        speaker.setImage(feedPicture(kVoiceBubbleResting));
        return Tap::Stop;
    }
    speaker.setImage(feedPicture(kVoiceBubbleResting));
    return Tap::Fetch;
}
