/*
 * Turns a chat text into a bubble's HTML, gives the settings it is drawn with and works out its
 * width. The HTML comes from successive rewrites of one string, each relying on the form the
 * earlier ones left. The width is taken from the raw text instead, where an emoji may stand in for
 * each face token.
 */
#include "chat/ChatMarkup.h"

#include "parts/ChatView.h"
#include "platform/Log.h"
#include "platform/Markup.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextMeasure.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

using namespace platform;

namespace {

// Every match of `pattern` in `text` replaced by `replacement` ("$1" the first group).
std::string replaceAllIcu(const std::string& text, const char* pattern, const char* replacement) {
    UErrorCode status = U_ZERO_ERROR;
    auto input = icu::UnicodeString::fromUTF8(text);
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
    // The matcher's constructor reports a bad pattern only through the status. The text then comes
    // back unchanged, so the message still shows, just without that replacement.
    if (U_FAILURE(status)) {
        logText(std::string("chat markup: bad pattern ") + pattern);
        return text;
    }
    auto result = matcher.replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    result.toUTF8String(out);
    return out;
}

}  // namespace

namespace chatmarkup {

std::string htmlOf(const std::string& text) {
    // Escaping later would also escape the tags inserted below, and the next patterns look for the
    // escaped forms "&lt;" and "&quot;".
    std::string html = escapeHtml(text);
    html = replaceAllIcu(html, R"(\[em\:(\d+)\:\])",
                         R"(<img style="vertical-align:middle;" src='$1.png' width=21 height=21/>)");
    // The service's face picture, as it reads once escaped.
    html = replaceAllIcu(html,
                         R"(&lt;img src=&quot;http://[\w.:]*[/\w]*/static/images/face/(\d+).png&quot; )"
                         R"(class=&quot;face&quot;&gt;)",
                         R"(<img style="vertical-align:middle;" src='$1.png' width=20 height=20/>)");
    // The outer "<li>" pair closes the first and last items around the breaks; a text without a
    // break stays unwrapped.
    const std::string lineBreak = "&lt;/br&gt;";
    if (html.find(lineBreak) != std::string::npos) {
        replaceEvery(html, lineBreak, kListItemBreak);
        html = "<li>" + html + "</li>";
    }
    return html;
}

HtmlTextOptions bubbleOptions(bool own) {
    HtmlTextOptions options;
    options.textSizeMultiplier = 1.3;
    options.maxImageWidth = 36;
    options.maxImageHeight = 36;
    options.fontFamily = "Helvetica";
    options.textColor = own ? Color::whiteColor() : Color::white(0.467);
    options.lineHeightMultiplier = 1.1;
    options.linkColor = Color::rgb255(112, 128, 144);  // slategray
    options.underlineLinks = false;
    return options;
}

double bubbleWidth(const std::string& text, int maximum) {
    if (text.empty()) return 0;
    std::string measured = text;
    // Only the two ends are looked at: "[em:1:] hi [em:2:]" passes, and its " hi " is measured as
    // it stands.
    auto beginsAndEndsWithToken = [](const std::string& t) {
        return t.rfind("[em:", 0) == 0 && t.size() >= 2 && t.compare(t.size() - 2, 2, ":]") == 0;
    };
    if (beginsAndEndsWithToken(text)) {
        int replaced = 0;
        for (;;) {
            auto open = measured.find("[em:");
            if (open == std::string::npos) break;
            // The search starts past "[em:", so that the opening's own colon cannot be taken for
            // the closing one.
            auto close = measured.find(":]", open + 4);
            if (close == std::string::npos) break;
            std::string token = measured.substr(open, close + 2 - open);
            // All copies of the token go at once, so the count is of different tokens:
            // "[em:1:][em:1:][em:2:]" counts two. It also removes the opening just found, which
            // moves the loop on.
            replaceEvery(measured, token, "😄");
            if (++replaced == 10) return maximum;
        }
    }
    Font font = Font::systemFontOfSize(16);
    double sum = 0;
    for (const auto& character : ChatView::characters(measured, false)) {
        sum += TextMeasure::sizeWithFont(character, font).width;
        // Stops at the first character that passes the maximum, so a long text is not measured to
        // its end.
        if (sum > maximum) return maximum;
    }
    return sum;
}

}  // namespace chatmarkup
