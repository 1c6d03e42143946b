// The question cell's texts: the fill-in text with its blank fields, pictures inside a
// text (formula pictures from their file cache or the service), links, and the analysis
// box with the right answer in words.
#include "tests/MVTStudentCourseCell.h"

#include "core/FileDownload.h"
#include "core/ServiceAddress.h"
#include "homework/HomeworkScreen.h"
#include "core/InternationalControl.h"
#include "shell/ResourceToken.h"

#include "platform/Application.h"
#include "platform/BackgroundQueue.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/UrlRequest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace platform;

namespace {

const Color kTextFieldGrey = Color::white(0.949);
// 4,194,304 bytes, the limit for a picture read from the cache as well as for a fetched one.
constexpr std::size_t kQuestionLargestPicture = 4u * 1024 * 1024;
constexpr double kQuestionPictureTimeout = 15;

double textCellWidth() { return Screen::mainScreen().bounds().width(); }

// The lookup, the read and the later write all go through this path, so a formula fetched once is
// found again under the same key.
std::filesystem::path formulaPath(const std::string& key) {
    return Paths::documentsDirectory() / quiz::formulaFileName(key);
}

// Undoes the grey placeholder look that viewForAttachment gave the view.
void showFetchedPicture(LazyImageView& view, const ImageRef& image) {
    view.setImage(image);
    view.setBackgroundColor(Color::clear());
    view.setClipsToBounds(false);
    view.setContentMode(ContentMode::ScaleAspectFit);
}

}  // namespace

// Pieces are appended to fieldQusArr_ without clearing it, so a second call on the same cell would
// double them. Returns the y for whatever comes below: with y 40 and a text 60 high that is 110,
// and 45 when the text could not be built.
double MVTStudentCourseCell::setNewFieldViewWith(double y, const std::string& text,
                                                 const std::vector<AnswerPart>& answers) {
    const double W = textCellWidth();
    for (auto& piece : quiz::fillInPieces(text)) fieldQusArr_.push_back(std::move(piece));
    // Must be set before the view is made, because viewForAttachment scales pictures and blanks by
    // it.
    imageMaxW_ = W - 20;
    bool ok = false;
    auto view = makeHtmlView({5, y + 5, W - 20, 20}, quiz::fillInHtml(fieldQusArr_, answers, imageMaxW_), 1.2, true, &ok);
    bgView_->addSubview(view);
    return ok ? y + 5 + view->frame().height() + 5 : y + 5;
}

// Called by the text view for each attachment in the text. The result is a plain picture when
// there is no source, a picture view holding a text field for a blank, or a picture from the cache
// or the network.
std::shared_ptr<View> MVTStudentCourseCell::viewForAttachment(HtmlTextView&, const HtmlAttachment& attachment,
                                                              const Rect& frame) {
    const Size display = quiz::displaySize(frame.width(), frame.height(), imageMaxW_);
    auto picture = std::make_shared<LazyImageView>(frame);
    picture->setDisplaySize(display);
    picture->setBackgroundColor(Color::white(0.961));
    if (attachment.image) picture->setImage(attachment.image);
    if (attachment.source.empty()) return picture;

    picture->setAccessibilityValue(attachment.source);
    if (attachment.source == quiz::kBlankPlaceholder) {
        picture->setBackgroundColor(Color::clear());
        auto field = std::make_shared<TextField>(Rect(0, 0, display.width, 24));
        field->setBackgroundColor(kTextFieldGrey);
        field->setBorderStyle(TextBorderStyle::None);
        field->setTextAlignment(TextAlignment::Center);
        field->setAutocorrection(false);
        field->setKeyboardType(KeyboardType::Default);
        field->setReturnKeyType(ReturnKeyType::Done);
        field->setFont(Font::fontWithName("Helvetica", 18));
        field->setDelegate(std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this()));
        picture->setUserInteractionEnabled(true);
        picture->addSubview(field);
        // Fields are stored in the order the text view asks for them, and that position is what
        // links a blank to its answer.
        fieldArr_.push_back(field);
        if (didSubmit_) {
            // The new field is already counted, so its answer is at size minus one: the second
            // blank needs two saved answers and reads index 1. With fewer answers it stays empty.
            if (studentAnswerArr_.size() >= fieldArr_.size())
                field->setText(studentAnswerArr_[fieldArr_.size() - 1].text);
            field->setEnabled(false);
        }
        return picture;
    }

    const std::string address = quiz::restoreImageSources(attachment.source);
    // Replaces the raw source set above, since toGetUrlImageWith takes the address to load from
    // this value.
    picture->setAccessibilityValue(address);
    if (auto key = quiz::formulaKey(address); key && std::filesystem::exists(formulaPath(*key))) {
        // A cached file is shown as it is; one that cannot be read shows nothing and is
        // not fetched again.
        picture->setImageOfFile(formulaPath(*key), kQuestionLargestPicture);
        picture->setBackgroundColor(Color::clear());
        return picture;
    }
    // The grey box holds the picture's place until it arrives (and stays if it never does).
    toGetUrlImageWith(picture);
    return picture;
}

void MVTStudentCourseCell::toGetUrlImageWith(const std::shared_ptr<LazyImageView>& view) {
    const std::string address = view->accessibilityValue();
    // Question text is written by people: its pictures come only from the service's places.
    if (!quiz::isWebAddress(address) || !isMarkupPictureAllowed(address)) return;
    // Just formula addresses can have a key. Without one the picture is fetched with no token and
    // is not written to a file.
    const bool formula = address.find("img_src/") != std::string::npos;
    const std::optional<std::string> key = formula ? quiz::formulaKey(address) : std::nullopt;
    // The fetch may outlive the cell. If the view is gone by then, showing is skipped but a
    // formula picture is still stored for next time.
    std::weak_ptr<LazyImageView> weak = view;
    dispatchBackground([weak, address, key] {
        std::string url = address;
        if (key) url = address + "?token=" + shell::getTokenWith(*key);
        UrlRequest request(url);
        request.setTimeoutInterval(kQuestionPictureTimeout);
        auto fetched = download::fetchPicture(request, kQuestionLargestPicture);
        auto image = fetched.image;
        if (!image) return;
        // Views may be touched only on the main thread. The file check and the write run there
        // too, one block after another, so two fetches of the same formula cannot both find the
        // file absent.
        dispatchMain([weak, image, key, bytes = std::move(fetched.bytes)] {
            if (auto view = weak.lock()) showFetchedPicture(*view, image);
            // Written once: a file already there (another question's fetch) stays.
            if (!key || std::filesystem::exists(formulaPath(*key))) return;
            download::storeBytes(formulaPath(*key), bytes);
        });
    });
}

std::shared_ptr<View> MVTStudentCourseCell::viewForLink(HtmlTextView&, const HtmlLink& link, const Rect& frame) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    // Small links get a touch area of at least 25 by 25, growing right and down from the link's
    // corner: a link 12 by 18 becomes 25 by 25, one 80 by 18 becomes 80 by 25.
    button->setFrame({frame.x(), frame.y(), std::max(frame.width(), 25.0), std::max(frame.height(), 25.0)});
    button->setBackgroundColor(Color::clear());
    button->setAccessibilityValue(link.url);
    button->setAccessibilityIdentifier(link.identifier);
    button->addTarget(ControlEventTouchUpInside, [](Control& control) { linkPushed(static_cast<Button&>(control)); });
    return button;
}

// Any address that is not a web address is ignored, so a link in a question's text cannot open
// another kind of URL.
void MVTStudentCourseCell::linkPushed(Button& button) {
    const std::string address = button.accessibilityValue();
    if (quiz::isWebAddress(address)) Application::shared().openURL(address);
}

// With right set, the analysis is shown as given. Otherwise the right answer in words is added, or
// stands alone when there is no analysis. A free question has no such words and falls back to a
// fixed phrase, and an unknown kind shows an empty text. For a fill-in question fieldQusArr_ must
// already be filled.
double MVTStudentCourseCell::showAnalysis(const std::string& text, double y, bool right) {
    const double W = textCellWidth();
    auto box = std::make_shared<View>(Rect(0, y, W - 10, 30));
    box->setBackgroundColor(kTextFieldGrey);
    std::string shown = text;
    if (!right) {
        if (type_ == quiz::kFree) {
            shown = text.empty() ? localized("合理即可") : text;
        } else if (type_ >= 0 && type_ < quiz::kKindCount) {
            const std::string words = quiz::answerInWords(type_, teacherAnswerArr_, fieldQusArr_);
            shown = text.empty() ? homework::fill("%@：%@", {localized("答案"), words})
                                 : homework::fill("%@<li>%@：%@</li>", {text, localized("答案"), words});
        } else {
            shown.clear();
        }
    }
    imageMaxW_ = W - 20;
    analysisView_ = makeHtmlView({5, y + 5, W - 20, 20}, quiz::replaceStringWith(shown), 1.1, false);
    // The box is at least 30 high. A text of up to 20 keeps that and returns y + 30; a text 48
    // high gives a box of 58 and returns y + 58.
    double result = y + 30;
    if (analysisView_->frame().height() > 20) {
        box->setFrame({0, y, W - 10, analysisView_->frame().height() + 10});
        result = y + analysisView_->frame().height() + 10;
    }
    // The box goes in first so that it lies behind the text.
    bgView_->addSubview(box);
    bgView_->addSubview(analysisView_);
    return result;
}

double MVTStudentCourseCell::setFieldViewWith(double y, const std::string& text,
                                              const std::vector<AnswerPart>& answers) {
    const double W = textCellWidth();
    // Characters per label, scaled from 21 at a width of 320: a width of 375 gives 24.6, cut to
    // 24. The minimum of 1 keeps the cutting loop below moving forward.
    const std::size_t perLine = std::max<std::size_t>(1, std::size_t(W / 320 * 21));
    std::vector<std::string> pieces = quiz::fillInPieces(text);
    for (const auto& piece : pieces) fieldQusArr_.push_back(piece);
    const bool startsWithBlank = !text.empty() && text.front() == '_';
    const std::size_t blanks = answers.size();
    double x = 10, line = y;
    auto place = [&](const std::shared_ptr<View>& view, double width) {
        // Wraps to a new row of 30 when the view would pass the right margin: at width 320, a view
        // 70 wide at x 250 would end at 320, beyond 310. A view already at the row's start is
        // placed even if too wide, since another row would not help.
        if (x + width > W - 10 && x > 10) {
            x = 10;
            line += 30;
        }
        // Fields are 25 high and labels 20, so the 2.5 offset puts both on the same centre line.
        view->setFrame({x, line + (view->frame().height() == 25 ? 0 : 2.5), width, view->frame().height()});
        bgView_->addSubview(view);
        x += width;
    };
    auto placePiece = [&](const std::string& piece) {
        // Cut into lines of `perLine` characters.
        const std::u16string units = toUtf16(piece);
        // Counting UTF-16 units makes a Chinese character count as one, where UTF-8 would count
        // three bytes.
        for (std::size_t at = 0; at < units.size(); at += perLine) {
            const std::string part = fromUtf16(units.substr(at, perLine));
            auto label = std::make_shared<Label>(Rect(0, 0, 0, 20));
            label->setBackgroundColor(Color::clear());
            label->setTextColor(Color::darkGray());
            label->setText(part);
            place(label, TextMeasure::sizeWithFont(part, label->font()).width);
        }
    };
    auto placeField = [&](std::size_t index) {
        const std::string answer = answers[index].text;
        // The field is sized from the given answer plus 5, and at least 40: a text 30 wide gives
        // 40, one 50 wide gives 55. One wider than the screen is cut to the row's width.
        double width = std::max(40.0, TextMeasure::sizeWithFont(answer, Font::systemFontOfSize(14)).width + 5);
        if (width > W) width = W - 20;
        auto field = std::make_shared<TextField>(Rect(0, 0, width, 25));
        field->setTextAlignment(TextAlignment::Center);
        field->setReturnKeyType(ReturnKeyType::Done);
        field->setTag(10000 + int(index));
        field->setDelegate(std::static_pointer_cast<MVTStudentCourseCell>(shared_from_this()));
        fieldArr_.push_back(field);
        if (didSubmit_) {
            if (index < studentAnswerArr_.size()) field->setText(studentAnswerArr_[index].text);
            field->setEnabled(false);
        }
        place(field, width);
    };
    // Pieces and blanks alternate, and a leading underscore puts a blank first: two pieces and two
    // blanks give blank, piece, blank, piece, otherwise piece, blank, piece, blank. When one list
    // runs out, the rest of the other follows.
    std::size_t piece = 0, blank = 0;
    if (startsWithBlank && blank < blanks) placeField(blank++);
    while (piece < pieces.size() || blank < blanks) {
        if (piece < pieces.size()) placePiece(pieces[piece++]);
        if (blank < blanks) placeField(blank++);
    }
    // line is the top of the last row, so the next free y is one row further, even if nothing was
    // placed.
    return line + 30;
}
