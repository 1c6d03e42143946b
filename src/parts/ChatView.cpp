/*
 * Turns a chat text with face tokens into placed glyphs and pictures. A text is first split into
 * plain pieces and tokens; the pieces, kept in datas_ for drawing or passed to the static
 * measures, then go through one walk that moves a pen across 24-point lines. Height, width and
 * layout run that same walk with different switches, so a change to its breaking rule moves all
 * three together. Drawing asks layout for positions and paints them, while face pictures come from
 * a cache shared by the whole process.
 */
#include "parts/ChatView.h"

#include "core/ServiceId.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextMeasure.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

using namespace platform;

namespace {

constexpr const char* kTokenOpen = "[em:";
constexpr const char* kTokenClose = ":]";

std::string utf8Of(const icu::UnicodeString& text, int32_t start, int32_t length) {
    std::string out;
    text.tempSubString(start, length).toUTF8String(out);
    return out;
}

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isPair(char16_t high, char16_t low) { return U16_IS_LEAD(high) && U16_IS_TRAIL(low); }

// One walk over the pieces, shared by drawing and both measures.
struct ChatWalk {
    double width = 0;          // W
    // With a width of 100 and the pen at 72, a drawn face ends at 96 and fits, but the height
    // measure counts 101 and starts a new line. The height can therefore come out a line taller
    // than what is drawn.
    double faceEarly = 0;      // points a face breaks early (5 for the height)
    bool keycaps = false;      // group keycaps (drawing only)
    bool clusters = false;     // whole grapheme clusters (a list row's one line)
    Font font = Font::systemFontOfSize(16);
    double x = 0, y = 0;
    // Stays true once a line has broken. The width measure then reports the full width, and a list
    // row knows it has to be cut.
    bool broke = false;

    // The pen carries on from piece to piece, so a ChatWalk serves for one text only. A token
    // without a picture is walked as ordinary characters and shows as its literal text.
    template <class OnFace, class OnCharacter>
    void run(const std::vector<std::string>& pieces, OnFace&& onFace, OnCharacter&& onCharacter) {
        for (const auto& piece : pieces) {
            if (ChatView::isTokenPiece(piece)) {
                auto number = ChatView::faceNumber(piece);
                if (ChatView::hasFacePicture(number)) {
                    // The break comes before the placing and is tried once per item. Something
                    // wider than the whole line still lands on the new line, so the walk ends even
                    // at width 0.
                    if (x + ChatView::kFaceSide + faceEarly > width) newLine();
                    onFace(number, Point{x, y});
                    x += ChatView::kFaceSide;
                    continue;
                }
                characters(ChatView::characters(piece, false), onCharacter);
                continue;
            }
            characters(clusters ? ChatView::clusters(piece) : ChatView::characters(piece, keycaps), onCharacter);
        }
    }

    template <class OnCharacter>
    void characters(const std::vector<std::string>& list, OnCharacter&& onCharacter) {
        for (const auto& character : list) {
            // Each character is measured alone and lines break on width only, between any two
            // characters; spaces and line feeds get no special treatment.
            double w = TextMeasure::sizeWithFont(character, font).width;
            if (x + w > width) newLine();
            onCharacter(character, Point{x, y});
            x += w;
        }
    }

    void newLine() {
        y += ChatView::kLineHeight;
        x = 0;
        broke = true;
    }
};

}  // namespace

void ChatView::initWithFrame(const Rect& frame) { initWithFrame(frame, false); }

void ChatView::initWithFrame(const Rect& frame, bool white) {
    setFrame(frame);
    setBackgroundColor(Color::clear());
    myTextColor_ = white ? Color::whiteColor() : Color::white(0.467);
    isFromChatList_ = false;
}

std::vector<std::string> ChatView::parserMessage(const std::string& text) {
    std::vector<std::string> pieces;
    getImageRange(text, pieces);
    return pieces;
}

// For "hi[em:5:]" the opening is at 2 and the close at 7, which gives "hi", "[em:5:]" and a final
// "". An empty text gives one empty piece.
void ChatView::getImageRange(const std::string& text, std::vector<std::string>& pieces) {
    std::string rest = text;
    for (;;) {
        auto open = rest.find(kTokenOpen);
        auto close = rest.find(kTokenClose);
        if (open == std::string::npos || close == std::string::npos) {
            pieces.push_back(rest);
            return;
        }
        // A ":]" before the "[em:" (or overlapping it) closes nothing: look for the first
        // ":]" after the opening, so the pieces always cover the text in order.
        if (close < open + 4) close = rest.find(kTokenClose, open + 4);
        // An opening that is not closed is no token, so the remainder stays whole as plain text.
        if (close == std::string::npos) {
            pieces.push_back(rest);
            return;
        }
        if (open > 0) pieces.push_back(rest.substr(0, open));
        pieces.push_back(rest.substr(open, close + 2 - open));
        rest = rest.substr(close + 2);
    }
}

bool ChatView::isTokenPiece(const std::string& piece) {
    // Six is the length of both marks together. Without this test "[em:]" would pass, its one
    // colon counted for the opening and the close alike.
    return piece.size() >= 6 && piece.rfind(kTokenOpen, 0) == 0 &&
           piece.compare(piece.size() - 2, 2, kTokenClose) == 0;
}

std::string ChatView::faceNumber(const std::string& piece) {
    auto open = piece.find(kTokenOpen);
    if (open == std::string::npos) return "";
    auto close = piece.find(kTokenClose, open + 4);
    if (close == std::string::npos) return "";
    // In "[em:12:]" the close is at 6, so 6 - 0 - 4 leaves the two characters "12".
    return piece.substr(open + 4, close - open - 4);
}

ImageRef ChatView::facePicture(const std::string& number) {
    // The number becomes a file name and a cache key below, so it is checked before either use.
    if (!isPlainServiceId(number)) return nullptr;
    // Bundled faces do not come and go, and a message is measured and drawn in every frame
    // its row is shown: each number is looked for, and its picture decoded, once. A text
    // can name any number, so what is kept is bounded.
    static std::mutex lock;
    // Misses are kept too, as nullptr, so a number without a picture is not searched for again at
    // every measure.
    static std::unordered_map<std::string, ImageRef> kept;
    constexpr std::size_t kKeptFaces = 400;
    {
        std::lock_guard guard(lock);
        if (auto found = kept.find(number); found != kept.end()) return found->second;
    }
    auto image = Image::imageNamed(number + ".png");
    if (image && image->isPlaceholder()) image = nullptr;
    // The lock is not held while the picture is loaded. Two threads may load the same number at
    // once; emplace then keeps the first entry and both callers still get a picture.
    std::lock_guard guard(lock);
    // A full cache is emptied outright rather than trimmed, and the faces still in use are loaded
    // again when next asked for.
    if (kept.size() >= kKeptFaces) kept.clear();
    kept.emplace(number, image);
    return image;
}

bool ChatView::hasFacePicture(const std::string& number) { return facePicture(number) != nullptr; }

std::vector<std::string> ChatView::characters(const std::string& text, bool keycaps) {
    std::vector<std::string> out;
    auto units = icu::UnicodeString::fromUTF8(text);
    int32_t length = units.length();
    for (int32_t i = 0; i < length;) {
        char16_t unit = units.charAt(i);
        int32_t take = 1;
        // With keycaps on, "1" followed by U+20E3 is one piece of two units; with it off the two
        // are separate pieces, each measured by itself.
        if (keycaps && ((unit >= u'0' && unit <= u'9') || unit == u'#') && i + 1 < length &&
            units.charAt(i + 1) == 0x20E3) {
            take = 2;
        } else if (isSurrogate(unit)) {
            take = (i + 1 < length && isPair(unit, units.charAt(i + 1))) ? 2 : 3;
        }
        // Keeps a group that starts near the end from reaching past the last unit.
        take = std::min(take, length - i);
        out.push_back(utf8Of(units, i, take));
        i += take;
    }
    return out;
}

std::vector<std::string> ChatView::clusters(const std::string& text) {
    std::vector<std::string> out;
    const auto units = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) return characters(text, true);
    // The iterator refers to this string without copying it, so units has to outlive the loop and
    // stay unchanged.
    breaks->setText(units);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next())
        out.push_back(utf8Of(units, start, end - start));
    return out;
}

double ChatView::heightOfStrings(const std::vector<std::string>& pieces, int width) {
    ChatWalk walk;
    walk.width = width;
    walk.faceEarly = 5;
    walk.run(pieces, [](const std::string&, Point) {}, [](const std::string&, Point) {});
    // The walk's y is the top of its last line, hence the extra line: two breaks give 48 + 24 =
    // 72, and no pieces at all give 24.
    return walk.y + kLineHeight;
}

double ChatView::widthOfStrings(const std::vector<std::string>& pieces, int width) {
    if (pieces.empty()) return 0;
    ChatWalk walk;
    walk.width = width;
    walk.run(pieces, [](const std::string&, Point) {}, [](const std::string&, Point) {});
    // Once a line has broken the text claims the full width, even if each of its lines ends short
    // of it.
    return walk.broke ? width : walk.x;
}

std::vector<ChatView::Placed> ChatView::layout(int width) const {
    std::vector<Placed> placed;
    ChatWalk walk;
    walk.width = width;
    walk.keycaps = true;
    walk.clusters = isFromChatList_;
    double fontSize = isFromChatList_ ? 14 : 16;
    walk.font = Font::systemFontOfSize(fontSize);
    walk.run(
        datas_, [&](const std::string& number, Point at) { placed.push_back({true, number, {at.x, at.y + 2}}); },
        [&](const std::string& character, Point at) {
            // Centres the font size in the line: 4 points down for size 16, 5 for size 14.
            placed.push_back({false, character, {at.x, at.y + (kLineHeight - fontSize) / 2}});
        });
    if (!isFromChatList_ || !walk.broke) return placed;
    // A list row has one line: what does not fit ends in "…" where it is cut.
    const std::string ellipsis = "\u2026";
    const double ellipsisWidth = TextMeasure::sizeWithFont(ellipsis, walk.font).width;
    // First-line origins lie at 2 for faces and 5 for characters, while the second line starts at
    // 24 or lower. Items are in walk order, so everything from the first such origin on belongs to
    // later lines.
    auto firstLine = std::find_if(placed.begin(), placed.end(), [](const Placed& p) { return p.origin.y >= kLineHeight; });
    placed.erase(firstLine, placed.end());
    auto end = [&](const Placed& p) {
        return p.origin.x + (p.face ? kFaceSide : TextMeasure::sizeWithFont(p.text, walk.font).width);
    };
    while (!placed.empty() && end(placed.back()) + ellipsisWidth > width) placed.pop_back();
    // With a width of 100 and an ellipsis 12 wide, items are dropped until the last one ends at 88
    // or before. If none is left, the ellipsis stands at 0.
    const double x = placed.empty() ? 0 : end(placed.back());
    placed.push_back({false, ellipsis, {x, (kLineHeight - fontSize) / 2}});
    return placed;
}

void ChatView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    if (datas_.empty()) return;
    // Has to match the size used in layout, or the characters would be drawn wider or narrower
    // than the places made for them.
    double fontSize = isFromChatList_ ? 14 : 16;
    Font font = Font::systemFontOfSize(fontSize);
    Color color = isFromChatList_ ? Color::white(0.467) : myTextColor_;
    for (const auto& item : layout(static_cast<int>(bounds().size.width))) {
        if (item.face) {
            auto image = facePicture(item.text);
            if (!image) continue;
            Size size = image->size();
            Rect square{item.origin, {kFaceSide, kFaceSide}};
            // A picture larger than 24 points on either side is drawn into the square; a smaller
            // one keeps its size at the square's top left, though the walk has still advanced by
            // 24.
            if (size.width > kFaceSide || size.height > kFaceSide) {
                context.drawImage(*image, square);
            } else {
                context.drawImage(*image, Rect{item.origin, size});
            }
        } else {
            context.drawTextAt(item.text, item.origin, font, color);
        }
    }
}
