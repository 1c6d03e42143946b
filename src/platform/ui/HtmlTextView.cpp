/*
 * Turns a fragment of HTML into a Pango layout with placed pictures and links, and shows it in a
 * view. MarkupBuilder walks the libxml2 tree into one text with byte ranges for styles, links and
 * pictures; HtmlLayout::layoutFor makes Pango attributes of them, reads the frames back and caches
 * the result by markup, options and width. HtmlTextView asks for the layout at its own width,
 * draws the text from it and puts subviews where pictures and links lie. Pango work runs under
 * pangotext::lock(). When subviews are built, a picture keeps its remoteUrl only if it lies under
 * an origin given through setMarkupPictureOrigins.
 */
#include "platform/ui/HtmlTextView.h"

#include "platform/Markup.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/LazyImageView.h"
#include "platform/ui/PangoText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <optional>
#include <unordered_map>

namespace platform {

namespace {

// Holds a picture's place in the text. The shape attribute in layoutFor covers exactly these
// bytes, so the length below has to match the string.
constexpr const char* kObjectReplacement = "\xEF\xBF\xBC";
constexpr std::size_t kObjectReplacementLength = 3;
constexpr std::size_t kZeroWidthSpaceLength = std::char_traits<char>::length(pangotext::kZeroWidthSpace);

std::string lowered(std::string text) {
    // The cast matters: std::tolower is undefined for negative values, which the bytes of UTF-8
    // text have where char is signed.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmedCss(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

// The CSS colour names (CSS Color Module Level 3), as 0xRRGGBB.
const std::unordered_map<std::string, unsigned>& namedColors() {
    // Built on the first call and kept. The keys are lower case, so a name has to be lowered
    // before it is looked up, as parseCssColor does.
    static const std::unordered_map<std::string, unsigned> names = {
        {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
        {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
        {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
        {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
        {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
        {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
        {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
        {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00},
        {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
        {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F},
        {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF},
        {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222},
        {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
        {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
        {"grey", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"honeydew", 0xF0FFF0},
        {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0},
        {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00},
        {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
        {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
        {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
        {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
        {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32},
        {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA},
        {"mediumblue", 0x0000CD}, {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB},
        {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
        {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
        {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD},
        {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
        {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA},
        {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093},
        {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB},
        {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000},
        {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072},
        {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D},
        {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090},
        {"slategrey", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
        {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
        {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
        {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
    };
    return names;
}

Color colorOfHex(unsigned value) {
    // Takes the channels from the high byte down: 0xFFA500 gives 255, 165, 0.
    return Color::rgb255(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

// One rgb() component: a number 0-255 or a percentage; nothing for anything else.
std::optional<double> rgbComponent(const std::string& text) {
    std::string t = trimmedCss(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // strtod leaves end at the start when it read no number at all, which tells "abc" from a real
    // 0.
    if (end == t.c_str()) return std::nullopt;
    std::string rest = trimmedCss(end);
    // A percentage is brought to the 0-255 scale first, so both forms share the last step: "50%"
    // becomes 127.5 and then 0.5.
    if (rest == "%") v = v * 255.0 / 100.0;
    else if (!rest.empty()) return std::nullopt;
    // Out-of-range numbers are clamped, not refused: "300" gives 1 and "-5" gives 0.
    return std::clamp(v, 0.0, 255.0) / 255.0;
}

// A CSS colour: rgb(), rgba(), #rgb, #rrggbb or a name; nothing when it is none of them.
std::optional<Color> parseCssColor(const std::string& value) {
    std::string v = lowered(trimmedCss(value));
    if (v.empty()) return std::nullopt;
    if (v[0] == '#') {
        std::string hex = v.substr(1);
        if (hex.empty() || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(c) != 0; }))
            return std::nullopt;
        // The short form doubles each digit: "#f80" becomes "ff8800", that is 255, 136, 0. After
        // this, any length other than six digits is refused.
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        if (hex.size() != 6) return std::nullopt;
        return colorOfHex(unsigned(std::strtoul(hex.c_str(), nullptr, 16)));
    }
    // A prefix test that takes rgb() and rgba() alike; the number of parts, not the name, decides
    // whether there is an alpha. No colour name starts with "rgb", so failing in here hides no
    // name.
    if (v.rfind("rgb", 0) == 0) {
        auto open = v.find('('), close = v.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
        std::vector<std::string> parts;
        std::string inner = v.substr(open + 1, close - open - 1), part;
        for (char c : inner) {
            if (c == ',') {
                parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        // The last part has no comma after it, so it is added once the loop is done. For "255, 0,
        // 0" the parts are "255", " 0" and " 0"; rgbComponent trims them.
        parts.push_back(part);
        if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
        auto r = rgbComponent(parts[0]), g = rgbComponent(parts[1]), b = rgbComponent(parts[2]);
        if (!r || !g || !b) return std::nullopt;
        double a = parts.size() == 4 ? std::clamp(std::strtod(trimmedCss(parts[3]).c_str(), nullptr), 0.0, 1.0) : 1.0;
        return Color::rgba(*r, *g, *b, a);
    }
    auto found = namedColors().find(v);
    if (found != namedColors().end()) return colorOfHex(found->second);
    // Handled apart from the table, whose 0xRRGGBB values have no room for an alpha.
    if (v == "transparent") return Color::clear();
    return std::nullopt;
}

// The value of one property of an inline style ("color:red; vertical-align:middle").
std::string styleProperty(const std::string& style, const std::string& property) {
    // Goes through the declarations between semicolons. The name is compared whole, so asking for
    // "color" does not find "background-color", and the property passed in has to be lower case.
    // An absent property gives an empty string.
    std::size_t start = 0;
    while (start <= style.size()) {
        std::size_t end = style.find(';', start);
        // The last declaration needs no semicolon. Here end becomes the size, so start moves to
        // size + 1 and the loop stops.
        if (end == std::string::npos) end = style.size();
        std::string declaration = style.substr(start, end - start);
        auto colon = declaration.find(':');
        if (colon != std::string::npos && lowered(trimmedCss(declaration.substr(0, colon))) == property)
            return trimmedCss(declaration.substr(colon + 1));
        start = end + 1;
    }
    return {};
}

std::string htmlAttribute(xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that the caller owns, hence the xmlFree after it is copied into a
    // string. A missing attribute and an empty one both come back as an empty string.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// A size attribute ("16", "16px"); 0 when it is not a positive number.
double htmlSizeAttribute(xmlNode* node, const char* name) {
    std::string text = trimmedCss(htmlAttribute(node, name));
    // strtod stops at the first character that is not part of the number, so "16px" reads as 16.
    // The check below also turns "inf" and "nan" into 0.
    double v = std::strtod(text.c_str(), nullptr);
    return std::isfinite(v) && v > 0 ? v : 0;
}

// A CSS length in pixels ("36px", "36"); 0 for anything else (percentages, em).
double cssPixels(const std::string& value) {
    std::string text = lowered(trimmedCss(value));
    // Only a suffix with something before it is cut: "36px" becomes "36", while a bare "px" stays
    // and fails as a number.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "px") == 0) text.resize(text.size() - 2);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Whatever follows the number rules the value out: "50%" leaves "%" and "2em" leaves "em". The
    // 0 makes picture() keep the size it had from the attributes.
    if (end == text.c_str() || !trimmedCss(end).empty()) return 0;
    return std::isfinite(v) && v > 0 ? v : 0;
}

// A source that can only be the name of an application picture: a plain file name.
bool isApplicationPictureName(const std::string& source) {
    if (source.empty() || source[0] == '.' || source.size() > 64) return false;
    return std::all_of(source.begin(), source.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@';
    });
}

// The style in force at one point of the walk. Each element changes its own copy, so a change
// reaches its descendants but not its siblings.
struct TextStyle {
    // Unset means the base text colour from the options, which layoutFor lays under the whole
    // text.
    std::optional<Color> color;
    bool bold = false;
    bool italic = false;
    // Index into MarkupBuilder::links, or -1 outside a link.
    int link = -1;
    // "sup" raises the text, "sub" lowers it; both draw it smaller.
    int shift = 0;
};

// A half-open range of byte offsets into MarkupBuilder::text, the unit that Pango attributes use
// as well.
struct StyledRange {
    std::size_t start, end;
    TextStyle style;
};

// A picture's place: index is the byte offset of its placeholder in the text, and width and height
// are the size after it was fitted to the limits in the options.
struct Picture {
    std::size_t index;
    double width, height;
    HtmlAttachment attachment;
};

// A link's byte range in the text. One link may cover several styled ranges and several lines.
struct LinkRange {
    std::size_t start, end;
    std::string url, identifier;
};

// Elements dropped with everything inside them: walk moves on without visiting their children, so
// script or style source never turns up as text.
bool isSkippedElement(const std::string& name) {
    return name == "script" || name == "style" || name == "iframe" || name == "object" || name == "embed" ||
           name == "head" || name == "noscript" || name == "template";
}

// Elements that start and end on a line of their own. Other elements that walk does not name pass
// their content into the current line.
bool isBlockElement(const std::string& name) { return name == "p" || name == "div" || name == "li" || name == "ul"; }

// Limits an attribute to a half-open byte range; without this a new Pango attribute applies to the
// whole text. The same pointer comes back so that it can go straight into pango_attr_list_insert,
// which takes ownership of it.
PangoAttribute* ranged(PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = guint(start);
    attribute->end_index = guint(end);
    return attribute;
}

// Pango's channels run from 0 to 65535: 0.5 gives 32768, and values outside 0-1 are clamped first
// so that they cannot wrap.
guint16 colorChannel(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Pango reads an alpha of 0 as "not set" and draws such text opaque, in the colour's own
// channels: a clear colour (0, 0, 0, 0) came out black. The least alpha it takes is drawn
// as nothing.
guint16 alphaChannel(double v) { return std::max<guint16>(colorChannel(v), 1); }

// Keeps layouts by key, the most recently used first. The index holds list iterators, which stay
// valid while other entries are moved, added or removed, so a hit needs no search through the
// list.
struct LayoutCache {
    std::list<std::pair<std::string, std::shared_ptr<const HtmlLayout>>> order;
    std::unordered_map<std::string, decltype(order)::iterator> index;
    // Counts the layouts built, not those found again; clearCache leaves it as it is.
    std::size_t made = 0;
};

LayoutCache& layoutCache() {
    static LayoutCache cache;
    return cache;
}


// Walks the parsed document into text, styled ranges, links and pictures.
struct MarkupBuilder {
    explicit MarkupBuilder(const HtmlTextOptions& o) : options(o) {}

    // A reference, so the options have to outlive the builder; layoutFor keeps the builder only
    // for the length of its own call.
    const HtmlTextOptions& options;
    std::string text;
    std::vector<StyledRange> ranges;
    std::vector<LinkRange> links;
    std::vector<Picture> pictures;
    // Spaces and breaks are noted here and written only when content follows, so the text gets no
    // leading space and no newline for a block that ends it. Starting as true makes whitespace
    // before the first word vanish.
    bool atLineStart = true;
    bool pendingSpace = false;
    bool pendingBreak = false;
    int listDepth = 0;
    pangotext::LongRunBreaker longRuns;

    // Before content: the pending paragraph break, then a collapsed space.
    void beginContent() {
        if (pendingBreak && !text.empty()) {
            text += '\n';
            atLineStart = true;
            // A separator ends the current unbroken run, so the breaker starts counting afresh.
            // Each place that adds something other than a run's own character does the same.
            longRuns.reset();
        }
        pendingBreak = false;
        if (pendingSpace && !atLineStart) {
            text += ' ';
            longRuns.reset();
        }
        pendingSpace = false;
    }

    void appendText(const std::string& chunk, const TextStyle& style) {
        std::size_t start = std::string::npos;
        for (char c : chunk) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                // Whitespace is only remembered, so "a \n b" yields a single space, also when the
                // whitespace is spread over neighbouring elements.
                if (!atLineStart) pendingSpace = true;
                continue;
            }
            beginContent();
            // Taken after beginContent, so that a newline or space written before the first
            // character stays outside the styled range.
            if (start == std::string::npos) start = text.size();
            longRuns.append(text, c);
            atLineStart = false;
        }
        // A chunk of whitespace alone adds no range.
        if (start != std::string::npos) ranges.push_back({start, text.size(), style});
    }

    void lineBreak() {
        // A paragraph break still pending is written first, and the break itself comes on top:
        // "<p>a</p><br>b" gives "a", two newlines and "b".
        if (pendingBreak && !text.empty()) text += '\n';
        pendingBreak = false;
        pendingSpace = false;
        text += '\n';
        atLineStart = true;
        longRuns.reset();
    }

    void blockBoundary() {
        // Only notes the break, so neighbouring boundaries merge: "<p>a</p><p>b</p>" gives one
        // newline between a and b. Right after a line break nothing is noted, since the next block
        // already starts on a new line.
        if (!text.empty() && !atLineStart) pendingBreak = true;
        pendingSpace = false;
    }

    // Works out the picture's box in this order: attributes, inline style, the image's own
    // proportions, the limits from the options. Then it writes the placeholder that keeps the
    // box's place in the text.
    void picture(xmlNode* node) {
        const std::string source = trimmedCss(htmlAttribute(node, "src"));
        HtmlAttachment attachment;
        attachment.source = source;
        attachment.middle = lowered(styleProperty(htmlAttribute(node, "style"), "vertical-align")) == "middle";
        if (LazyImageView::isRemoteAddress(source)) {
            attachment.remoteUrl = source;
        } else if (isApplicationPictureName(source)) {
            auto image = Image::imageNamed(source);
            // A remote or unknown picture leaves image unset, and so its natural size plays no
            // part below.
            if (image && !image->isPlaceholder()) attachment.image = image;
        }
        double w = htmlSizeAttribute(node, "width"), h = htmlSizeAttribute(node, "height");
        // An inline style ("width: 72px; height: 36px;") wins over the attributes.
        const std::string style = htmlAttribute(node, "style");
        if (double styled = cssPixels(styleProperty(style, "width")); styled > 0) w = styled;
        if (double styled = cssPixels(styleProperty(style, "height")); styled > 0) h = styled;
        // One given side brings the other with it: an image of 144 by 36 with only a width of 72
        // gets a height of 72 * 36 / 144 = 18.
        if (attachment.image) {
            Size natural = attachment.image->size();
            if (w <= 0 && h <= 0) {
                w = natural.width;
                h = natural.height;
            } else if (w <= 0) {
                w = natural.height > 0 ? h * natural.width / natural.height : h;
            } else if (h <= 0) {
                h = natural.width > 0 ? w * natural.height / natural.width : w;
            }
        }
        // A side that is still unknown takes the largest size allowed, so both divisions below
        // have a positive divisor as long as the limits are positive.
        if (w <= 0) w = options.maxImageWidth;
        if (h <= 0) h = options.maxImageHeight;
        // One factor for both sides keeps the proportions, and the 1.0 keeps small pictures from
        // growing. For 600 by 200 with limits of 300 and 400 it is 0.5, giving 300 by 100.
        double fit = std::min({1.0, options.maxImageWidth / w, options.maxImageHeight / h});
        w *= fit;
        h *= fit;
        // Has to come before the index is taken: a pending newline or space would otherwise push
        // the placeholder away from the recorded offset.
        beginContent();
        pictures.push_back({text.size(), w, h, attachment});
        text += kObjectReplacement;
        longRuns.reset();
        atLineStart = false;
    }

    void walk(xmlNode* node, const TextStyle& inherited) {
        // Siblings are handled by the loop and children by recursion. A null node, as for an empty
        // element or a document without a root, simply ends it.
        for (xmlNode* child = node; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                if (child->content) appendText(reinterpret_cast<const char*>(child->content), inherited);
                continue;
            }
            if (child->type != XML_ELEMENT_NODE) continue;
            const std::string name = lowered(reinterpret_cast<const char*>(child->name));
            if (isSkippedElement(name)) continue;
            TextStyle style = inherited;
            if (name == "br") {
                lineBreak();
                continue;
            }
            if (name == "img") {
                picture(child);
                continue;
            }
            if (name == "b") style.bold = true;
            if (name == "i") style.italic = true;
            if (name == "sup") style.shift = 1;
            if (name == "sub") style.shift = -1;
            if (name == "span") {
                // A colour that cannot be read leaves the inherited one in place.
                if (auto color = parseCssColor(styleProperty(htmlAttribute(child, "style"), "color"))) style.color = color;
            }
            std::size_t linkIndex = 0;
            if (name == "a") {
                std::string href = trimmedCss(htmlAttribute(child, "href"));
                if (!href.empty()) {
                    // The entry is made before the children are walked, so links keep document
                    // order, and its range is filled in afterwards. It is reached by index because
                    // adding to the vector may move its elements.
                    linkIndex = links.size();
                    links.push_back({0, 0, href, htmlAttribute(child, "id")});
                    style.link = int(linkIndex);
                    // Replaces any inherited colour, but a coloured span inside the link can still
                    // set its own for its part.
                    style.color = options.linkColor;
                }
            }
            const bool block = isBlockElement(name);
            if (block) blockBoundary();
            if (name == "ul") ++listDepth;
            // An li outside any ul gets no bullet.
            if (name == "li" && listDepth > 0) {
                beginContent();
                appendText("\xE2\x80\xA2", style);
                // Parts the bullet from the item's text by one space, which is written only when
                // text follows on the same line.
                pendingSpace = true;
            }
            const std::size_t before = text.size();
            walk(child->children, style);
            if (style.link >= 0 && name == "a") {
                links[linkIndex].start = before;
                links[linkIndex].end = text.size();
            }
            if (name == "ul") --listDepth;
            if (block) blockBoundary();
        }
    }
};

}  // namespace

std::string HtmlTextOptions::key() const {
    char buffer[256];
    // Part of the cache key, so an option that affects the layout has to appear here; otherwise
    // layoutFor would return a layout made with another value. The font family is added outside
    // the buffer, where its length cannot cut anything off.
    std::snprintf(buffer, sizeof buffer, "%g|%g|%g|%g|%.4f,%.4f,%.4f,%.4f|%.4f,%.4f,%.4f,%.4f|%d|", textSizeMultiplier,
                  lineHeightMultiplier, maxImageWidth, maxImageHeight, textColor.r, textColor.g, textColor.b,
                  textColor.a, linkColor.r, linkColor.g, linkColor.b, linkColor.a, underlineLinks ? 1 : 0);
    return buffer + fontFamily;
}

HtmlLayout::~HtmlLayout() {
    if (!layout_) return;
    // Dropping the last reference frees Pango objects tied to the shared context, so it needs the
    // same lock as making them.
    std::lock_guard guard(pangotext::lock());
    g_object_unref(layout_);
}

namespace {

std::function<std::vector<std::string>()>& pictureOrigins() {
    // Kept inside the function so that it exists at the first use, whichever code comes first.
    static std::function<std::vector<std::string>()> source;
    return source;
}

// "scheme://authority/" of an address, lowered, with the rest after it; nullopt for an
// address that is not http or https or whose authority holds a user part or odd characters.
std::optional<std::pair<std::string, std::string>> splitOrigin(const std::string& url) {
    if (!LazyImageView::isRemoteAddress(url)) return std::nullopt;
    // Relies on isRemoteAddress letting through only addresses that contain "://"; without it find
    // would give npos and the sum would wrap to 2.
    const std::size_t start = url.find("://") + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty()) return std::nullopt;
    // An "@" would put a user part before the real host, and a backslash is read by some URL
    // parsers as a slash, so the authority compared here could differ from the host contacted.
    for (unsigned char c : authority)
        if (c == '@' || c == '\\' || c <= ' ' || c >= 0x7f) return std::nullopt;
    std::string rest = end == std::string::npos ? "/" : url.substr(end);
    // Makes the rest begin with a slash in every case, so "?q=1" becomes "/?q=1".
    // isMarkupPictureAllowed counts on that for its path comparison.
    if (rest.front() != '/') rest.insert(0, "/");
    // Only the scheme and authority are lowered, because the case of a path is significant.
    return std::make_pair(lowered(url.substr(0, start) + authority), rest);
}

}  // namespace

void setMarkupPictureOrigins(std::function<std::vector<std::string>()> source) {
    pictureOrigins() = std::move(source);
}

bool isMarkupPictureAllowed(const std::string& url) {
    const auto& source = pictureOrigins();
    // Until a source is set, no remote picture is allowed.
    if (!source) return false;
    const auto picture = splitOrigin(url);
    if (!picture) return false;
    // The source is called on each check, so a change in its list counts from the next check on.
    // Entries that are not http or https are passed over.
    for (const auto& prefix : source()) {
        auto origin = splitOrigin(prefix);
        // Compared as text, port included: an origin with its port written out does not match an
        // address that leaves it out.
        if (!origin || origin->first != picture->first) continue;
        std::string path = origin->second.substr(0, origin->second.find_first_of("?#"));
        // The closing slash makes the match end at a folder: a prefix path "/img" becomes "/img/",
        // which admits "/img/a.png" but not "/images/a.png".
        if (path.back() != '/') path += '/';
        if (picture->second.compare(0, path.size(), path) == 0) return true;
    }
    return false;
}

std::size_t HtmlLayout::layoutsMade() { return layoutCache().made; }

void HtmlLayout::clearCache() {
    auto& cache = layoutCache();
    cache.order.clear();
    cache.index.clear();
}

std::shared_ptr<const HtmlLayout> HtmlLayout::layoutFor(const std::string& markup, const HtmlTextOptions& options,
                                                        double width) {
    // Written as a negation so that NaN is caught too. A width of 0 stands for no wrapping at all.
    if (!(width > 0) || !std::isfinite(width)) width = 0;
    char widthText[32];
    std::snprintf(widthText, sizeof widthText, "%.3f", width);
    // The separator keeps the parts apart, so that the end of one cannot be read as the start of
    // the next. The width counts to three decimals.
    std::string key = options.key() + '\x1f' + widthText + '\x1f' + markup;
    auto& cache = layoutCache();
    if (auto found = cache.index.find(key); found != cache.index.end()) {
        // Moves the entry to the front, away from the end where entries are dropped. Splicing
        // moves the node itself, so the iterator in the index stays good.
        cache.order.splice(cache.order.begin(), cache.order, found->second);
        return found->second->second;
    }

    MarkupBuilder builder(options);
    if (!markup.empty()) {
        // NONET keeps the parser off the network, RECOVER takes broken markup as far as it goes,
        // and NOIMPLIED leaves out the html and body elements it would otherwise add.
        const int parseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                                 HTML_PARSE_NOIMPLIED | HTML_PARSE_COMPACT;
        // A wrapper keeps fragments (a bare text, several top-level elements) in one tree.
        const std::string document = "<div>" + shownMarkup(markup) + "</div>";
        htmlDocPtr doc =
            htmlReadMemory(document.data(), int(document.size()), nullptr, "UTF-8", parseOptions);
        // Markup that gives no document leaves the builder empty, and the result is a layout with
        // no text and a height of 0.
        if (doc) {
            builder.walk(xmlDocGetRootElement(doc), TextStyle{});
            xmlFreeDoc(doc);
        }
    }

    std::shared_ptr<HtmlLayout> result(new HtmlLayout());
    result->width_ = width;
    const std::string& text = builder.text;
    {
        // Held for this block only. Dropping an old cache entry further down can run ~HtmlLayout,
        // which takes this lock itself.
        std::lock_guard guard(pangotext::lock());
        PangoLayout* layout = pango_layout_new(pangotext::sharedContext());
        result->layout_ = layout;
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        Font font = Font::fontWithName(options.fontFamily, options.fontSize());
        pango_layout_set_font_description(layout, pangotext::description(font));
        // Pango measures in units of 1/1024 point, and -1 turns wrapping off. The wrap mode below
        // breaks inside a word only when the word does not fit on a line.
        pango_layout_set_width(layout, width > 0 ? int(width * PANGO_SCALE) : -1);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

        PangoAttrList* list = pango_attr_list_new();
        // The line height as a factor of each line's own extents, so that a line holding a
        // picture is as tall as the picture needs (a spacing factor on the layout would space
        // lines by their fonts alone and let a picture overlap the line above).
        if (options.lineHeightMultiplier > 0 && options.lineHeightMultiplier != 1.0 && !text.empty())
            pango_attr_list_insert(list, ranged(pango_attr_line_height_new(options.lineHeightMultiplier), 0, text.size()));
        // The base colour goes in first and over the whole text; where ranges overlap, the colours
        // inserted later for spans and links take its place.
        const Color base = options.textColor;
        if (!text.empty()) {
            pango_attr_list_insert(list, ranged(pango_attr_foreground_new(colorChannel(base.r), colorChannel(base.g),
                                                                           colorChannel(base.b)),
                                                0, text.size()));
            if (base.a < 1)
                pango_attr_list_insert(list, ranged(pango_attr_foreground_alpha_new(alphaChannel(base.a)), 0, text.size()));
        }
        for (const auto& range : builder.ranges) {
            if (range.style.color) {
                const Color c = *range.style.color;
                pango_attr_list_insert(
                    list, ranged(pango_attr_foreground_new(colorChannel(c.r), colorChannel(c.g), colorChannel(c.b)), range.start,
                                 range.end));
                // Set even for an opaque colour: a translucent base colour would otherwise still
                // lend its alpha to this range.
                pango_attr_list_insert(list,
                                       ranged(pango_attr_foreground_alpha_new(alphaChannel(c.a)), range.start, range.end));
            }
            if (range.style.bold)
                pango_attr_list_insert(list, ranged(pango_attr_weight_new(PANGO_WEIGHT_BOLD), range.start, range.end));
            if (range.style.italic)
                pango_attr_list_insert(list, ranged(pango_attr_style_new(PANGO_STYLE_ITALIC), range.start, range.end));
            if (range.style.shift != 0) {
                // A positive rise lifts the text: at a font size of 20 a "sup" goes up by 7 points
                // and a "sub" goes down by 7.
                const double rise = range.style.shift * options.fontSize() * 0.35;
                pango_attr_list_insert(list, ranged(pango_attr_rise_new(int(std::lround(rise * PANGO_SCALE))),
                                                    range.start, range.end));
                pango_attr_list_insert(list, ranged(pango_attr_scale_new(0.7), range.start, range.end));
            }
            if (range.style.link >= 0 && options.underlineLinks)
                pango_attr_list_insert(list,
                                       ranged(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), range.start, range.end));
        }
        // Pictures take their box in the line; "middle" centres them on the text.
        const double middleOfText = (font.ascender() + font.descender()) / 2;
        std::vector<double> pictureTop(builder.pictures.size());
        for (std::size_t i = 0; i < builder.pictures.size(); ++i) {
            const auto& p = builder.pictures[i];
            // Measured from the baseline, with up as negative. A plain picture stands on the
            // baseline. With an ascender of 15 and a descender of -4 the middle of the text is
            // 5.5, so a "middle" picture 20 high reaches from -15.5 to 4.5.
            double top = p.attachment.middle ? -(middleOfText + p.height / 2) : -p.height;
            pictureTop[i] = top;
            PangoRectangle box{0, int(std::lround(top * PANGO_SCALE)), int(std::lround(p.width * PANGO_SCALE)),
                               int(std::lround(p.height * PANGO_SCALE))};
            pango_attr_list_insert(list, ranged(pango_attr_shape_new(&box, &box), p.index,
                                                p.index + kObjectReplacementLength));

        }
        pango_layout_set_attributes(layout, list);
        // The layout holds its own reference to the list, so this one is given up.
        pango_attr_list_unref(list);

        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        // Pango gives even an empty text the height of one line, hence the 0. The small term
        // absorbs rounding noise only: one Pango unit over 20 points, 20.00098, still rounds up to
        // 21.
        result->height_ = text.empty() ? 0 : std::ceil(double(logical.y + logical.height) / PANGO_SCALE - 1e-6);

        // Baselines of the lines, to place the pictures; line boxes for the links.
        struct LineBox {
            int start, end;
            double top, height, baseline;
            // Belongs to the layout, not to the iterator, so it stays usable after the iterator is
            // freed, as long as the layout is not changed.
            PangoLayoutLine* line;
        };
        std::vector<LineBox> lines;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle extents;
            pango_layout_iter_get_line_extents(iter, nullptr, &extents);
            lines.push_back({line->start_index, line->start_index + line->length, double(extents.y) / PANGO_SCALE,
                             double(extents.height) / PANGO_SCALE,
                             double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE, line});
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);

        for (std::size_t i = 0; i < builder.pictures.size(); ++i) {
            const auto& p = builder.pictures[i];
            int lineNumber = 0, x = 0;
            // Gives the line and the leading edge of the placeholder. With that line's baseline
            // and the offset from pictureTop this makes the picture's frame, relative to the
            // layout's top left corner.
            pango_layout_index_to_line_x(layout, int(p.index), 0, &lineNumber, &x);
            double baseline = lineNumber >= 0 && std::size_t(lineNumber) < lines.size() ? lines[lineNumber].baseline : 0;
            HtmlAttachment attachment = p.attachment;
            attachment.frame = Rect(double(x) / PANGO_SCALE, baseline + pictureTop[i], p.width, p.height);
            result->attachments_.push_back(std::move(attachment));
        }
        for (const auto& range : builder.links) {
            HtmlLink link{range.url, range.identifier, {}};
            for (const auto& box : lines) {
                int from = std::max(int(range.start), box.start), to = std::min(int(range.end), box.end);
                if (from >= to) continue;
                int* ranges = nullptr;
                int count = 0;
                pango_layout_line_get_x_ranges(box.line, from, to, &ranges, &count);
                // One box per line: the runs of a link's text on a line lie side by side.
                if (count > 0) {
                    int left = ranges[0], right = ranges[1];
                    for (int k = 1; k < count; ++k) {
                        left = std::min(left, ranges[2 * k]);
                        right = std::max(right, ranges[2 * k + 1]);
                    }
                    link.rects.emplace_back(double(left) / PANGO_SCALE, box.top, double(right - left) / PANGO_SCALE,
                                            box.height);
                }
                // The array is allocated by Pango for the caller, which has to free it on each
                // turn.
                g_free(ranges);
            }
            // Links without any text on a line are kept too, with no rectangles; rebuildSubviews
            // passes over those.
            result->links_.push_back(std::move(link));
        }
    }

    // The text as a reader sees it, copied byte by byte without the picture placeholders and the
    // wrapping places. Offsets into the laid-out text therefore do not apply to it.
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, kObjectReplacementLength, kObjectReplacement) == 0) {
            i += kObjectReplacementLength;
            continue;
        }
        // The places to wrap a long run were put in for the layout only.
        if (text.compare(i, kZeroWidthSpaceLength, pangotext::kZeroWidthSpace) == 0) {
            i += kZeroWidthSpaceLength;
            continue;
        }
        plain += text[i++];
    }
    result->plainText_ = std::move(plain);

    ++cache.made;
    cache.order.emplace_front(key, result);
    cache.index[key] = cache.order.begin();
    while (cache.order.size() > kCacheLimit) {
        // The index entry goes first, since its key is read from the list node that the next line
        // destroys. The new layout sits at the front, so older ones are dropped before it.
        cache.index.erase(cache.order.back().first);
        cache.order.pop_back();
    }
    return result;
}

void HtmlLayout::draw(GraphicsContext& context, Point origin) const {
    // With no text apart from placeholders there is nothing to draw here; the pictures are
    // subviews of HtmlTextView.
    if (!layout_ || plainText_.empty()) return;
    std::lock_guard guard(pangotext::lock());
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, context.alpha());
    cairo_move_to(cr, origin.x, origin.y);
    // The text carries its own colours as attributes, which do not follow the alpha of the source
    // set above. So it is drawn into a group first, and the group is painted as a whole with the
    // context's alpha.
    if (context.alpha() < 1) {
        cairo_push_group(cr);
        pango_cairo_show_layout(cr, layout_);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, context.alpha());
    } else {
        pango_cairo_show_layout(cr, layout_);
    }
    cairo_restore(cr);
}

// ---- The view

HtmlTextView::HtmlTextView() = default;

HtmlTextView::HtmlTextView(const Rect& frame) : View(frame) {}

HtmlTextView::~HtmlTextView() = default;

std::string HtmlTextView::displayedText() const {
    auto current = layout();
    return current ? current->plainText() : std::string();
}

void HtmlTextView::setHtml(const std::string& markup, const HtmlTextOptions& options) {
    markup_ = markup;
    options_ = options;
    layout_.reset();
    // No width is ever -1, so the next layoutSubviews rebuilds the picture and link views even
    // when the view's width has not changed.
    placedWidth_ = -1;
    setNeedsLayout();
    setNeedsDisplay();
}

void HtmlTextView::setContentInsets(const EdgeInsets& insets) {
    insets_ = insets;
    layout_.reset();
    placedWidth_ = -1;
    setNeedsLayout();
    setNeedsDisplay();
}

double HtmlTextView::contentHeightForWidth(double width) const {
    if (markup_.empty()) return 0;
    // Leaves layout_ alone, but the result goes into the shared cache, where layout() finds it
    // again once the view gets this width.
    auto measured = HtmlLayout::layoutFor(markup_, options_, width - insets_.left - insets_.right);
    // The insets count only when there is something to show; markup that yields no text has a
    // height of 0, not the sum of the insets.
    return measured->height() > 0 ? measured->height() + insets_.top + insets_.bottom : 0;
}

std::shared_ptr<const HtmlLayout> HtmlTextView::layout() const {
    if (markup_.empty()) return nullptr;
    const double width = bounds().width() - insets_.left - insets_.right;
    // Brings the width to the form that layoutFor stores. Without this, insets wider than the view
    // would give a negative width that never equals the stored 0.
    const double wanted = width > 0 ? width : 0;
    if (!layout_ || std::abs(layout_->width() - wanted) > 1e-6) layout_ = HtmlLayout::layoutFor(markup_, options_, width);
    return layout_;
}

void HtmlTextView::setFrame(const Rect& frame) {
    const double oldWidth = bounds().width();
    View::setFrame(frame);
    // Lines break by width alone, so a move or a change of height keeps the layout and the placed
    // views.
    if (std::abs(bounds().width() - oldWidth) > 1e-6) {
        setNeedsLayout();
        setNeedsDisplay();
    }
}

void HtmlTextView::layoutSubviews() {
    View::layoutSubviews();
    if (std::abs(placedWidth_ - bounds().width()) > 1e-6) rebuildSubviews();
}

void HtmlTextView::rebuildSubviews() {
    // Noted before anything else, so that the early returns below also count as done for this
    // width.
    placedWidth_ = bounds().width();
    for (auto& view : placed_) view->removeFromSuperview();
    placed_.clear();
    auto current = layout();
    if (!current) return;
    auto owner = delegate();
    const Point offset{insets_.left, insets_.top};
    // Taken by copy, because the layout is shared through the cache and clearing remoteUrl must
    // not change it for other views.
    for (HtmlAttachment attachment : current->attachments()) {
        Rect frame = attachment.frame.offsetBy(offset.x, offset.y);
        if (!attachment.remoteUrl.empty() && !isMarkupPictureAllowed(attachment.remoteUrl)) attachment.remoteUrl.clear();
        std::shared_ptr<View> view;
        // A delegate decides on the view for each picture and may return none, which leaves the
        // space empty. Without a delegate a LazyImageView is used.
        if (owner) {
            view = owner->viewForAttachment(*this, attachment, frame);
        } else {
            auto picture = std::make_shared<LazyImageView>(frame);
            picture->setImage(attachment.image);
            picture->setDisplaySize(frame.size);
            if (!attachment.remoteUrl.empty()) picture->setUrl(attachment.remoteUrl);
            view = picture;
        }
        if (!view) continue;
        view->setFrame(frame);
        addSubview(view);
        placed_.push_back(view);
    }
    // Link views come from the delegate alone; without one, links are only drawn as text.
    if (!owner) return;
    for (const auto& link : current->links()) {
        if (link.rects.empty()) continue;
        // The view covers the link's first line. The delegate also gets the link itself, whose
        // rectangles for further lines are in the layout's coordinates, without the insets added.
        Rect frame = link.rects.front().offsetBy(offset.x, offset.y);
        if (auto view = owner->viewForLink(*this, link, frame)) {
            view->setFrame(frame);
            addSubview(view);
            placed_.push_back(view);
        }
    }
}

void HtmlTextView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    // Starts at the same inset corner that rebuildSubviews adds to its frames, so the text and the
    // views laid over it stay in register.
    if (auto current = layout()) current->draw(context, {insets_.left, insets_.top});
}

}  // namespace platform
