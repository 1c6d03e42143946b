/*
 * Reads records of uncertain shape and turns post markup into the HTML a text view shows. The
 * readers answer a plain default, such as false or a shared empty list, when a value is absent or
 * of another type, so callers use them without checking first. An id checked by isPlainName
 * becomes a file name through the voice helpers. Conversion has two stages: one convertText
 * decides from the record whether the suffix applies, the other does the text work in a fixed
 * order.
 */
#include "parts/PostRecord.h"

#include "core/InternationalControl.h"

#include "core/FileDownload.h"
#include "core/ListMerge.h"
#include "core/MVTPublicMethod.h"

#include "platform/Markup.h"

#include <cctype>
#include <filesystem>
#include <regex>

namespace post {

namespace {

// One list for the whole process, so that listOf can answer a reference that stays valid after it
// returns.
const Json& emptyList() {
    static const Json list = Json::array();
    return list;
}

std::string emoticon(const std::string& number, int size) {
    const std::string side = std::to_string(size);
    return "<img style=\"vertical-align:middle;\" src='" + number + ".png' width=" + side + " height=" + side + "/>";
}

// "[em:N:]" tokens become inline face pictures.
std::string replaceEmoticons(const std::string& text, int size) {
    static const std::string open = "[em:";
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = text.find(open, at);
        if (start == std::string::npos) break;
        std::size_t digits = start + open.size(), end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // At the end of the text compare sees nothing and answers unequal, so a token cut short is
        // no token. With size 16, "[em:12:]" gives the picture 12.png, 16 by 16.
        if (end > digits && text.compare(end, 2, ":]") == 0) {
            result.append(text, at, start - at);
            result += emoticon(text.substr(digits, end - digits), size);
            at = end + 2;
        } else {
            // Only the opening is copied and the scan goes on right behind it, so a token that
            // follows a broken one is still found: "[em:[em:5:]" keeps the first "[em:" as text
            // and shows face 5.
            result.append(text, at, digits - at);
            at = digits;
        }
    }
    result.append(text, at, std::string::npos);
    return result;
}

}  // namespace

bool isBlank(const Json& value) {
    if (value.is_discarded() || value.is_null()) return true;
    // Values of other types count as filled, even 0, false or an empty list.
    if (!value.is_string()) return false;
    const auto& s = value.get_ref<const std::string&>();
    return s.empty() || s == "<null>";
}

bool isBlankOrNullText(const Json& value) {
    return isBlank(value) || (value.is_string() && value.get_ref<const std::string&>() == "(null)");
}

std::string text(const Json& record, const std::string& key) { return platform::visibleTextOf(record, key); }

// The list is not copied: the reference must not be used after the record is gone.
const Json& listOf(const Json& record, const std::string& key) {
    const Json& value = platform::valueFor(record, key);
    return value.is_array() ? value : emptyList();
}

std::optional<Json> voteOfReply(const Json& reply, const Json& held) {
    if (platform::serviceBoolean(platform::valueFor(reply, "success")) != true) return std::nullopt;
    const Json& vote = platform::valueFor(reply, "vote");
    if (!vote.is_object() || platform::visibleTextOf(vote, "id").empty()) return std::nullopt;
    // A choice is voted for by its id: choices without theirs are no vote to show or keep.
    const Json& choices = platform::valueFor(vote, "answerList");
    // A value that is no list passes both checks on choices; the held choices are then put back
    // below.
    if (choices.is_array())
        for (const auto& choice : choices)
            if (platform::visibleTextOf(choice, "id").empty()) return std::nullopt;
    // A vote is its choices: a vote read with an empty list of them was read blank (an empty
    // page), never a vote of no choices, and tells nothing of it.
    if (choices.is_array() && choices.empty()) return std::nullopt;
    // From here the reply counts as the newer vote, and `held` only fills what it leaves out.
    Json kept = listmerge::keepingValues(vote, held);
    // Without them, the held vote's stay.
    const Json& heldChoices = platform::valueFor(held, "answerList");
    // A reply with just an id and counts, for a held vote of three choices, ends with those three.
    if (!choices.is_array() && heldChoices.is_array() && !heldChoices.empty()) kept["answerList"] = heldChoices;
    return kept;
}

bool hasId(const Json& record, const std::string& id) {
    const Json& value = platform::valueFor(record, "id");
    // A missing id is turned away before the comparison, so that it cannot match by whatever text
    // it reads as.
    if (value.is_discarded()) return false;
    return platform::textOf(value) == id;
}

bool isPlainName(const std::string& text) {
    // Refusing a leading dot rules out "." and "..", and the character check rules out separators,
    // so the name stays one path segment. The length is counted in bytes.
    if (text.empty() || text.size() > 100 || text[0] == '.') return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

Json addressName(const std::string& name) { return isPlainName(name) ? Json(name) : Json(nullptr); }

std::string voiceFile(const std::string& resourceId) {
    // Built as the WAV's path and then stripped, which keeps both files in one folder:
    // "audio7.wav" gives "audio7". Only the last extension goes, so dots within the id stay.
    std::filesystem::path path = MVTPublicMethod::getPathByFileName("audio" + resourceId, "wav");
    return path.replace_extension().string();
}

bool hasStoredVoice(const std::string& resourceId) {
    // Asks about the voice as it was downloaded; a converted WAV alone does not count.
    return download::storedFileUsable(voiceFile(resourceId), download::Expect::voice());
}

std::string wavFile(const std::string& resourceId) {
    return MVTPublicMethod::getPathByFileName("audio" + resourceId, "wav");
}

std::string fill(std::string format, std::initializer_list<std::string> arguments) {
    std::size_t from = 0;
    for (const auto& argument : arguments) {
        std::size_t at = format.find('%', from);
        // Steps over a percent sign that starts neither placeholder.
        while (at != std::string::npos && at + 1 < format.size() && format[at + 1] != '@' && format[at + 1] != 'd')
            at = format.find('%', at + 1);
        // Arguments beyond the placeholders are dropped; placeholders beyond the arguments stay as
        // they are.
        if (at == std::string::npos || at + 1 >= format.size()) break;
        format.replace(at, 2, argument);
        // Goes on behind the inserted text, so a placeholder inside an argument is not filled: "%@
        // (%d)" with "50%d" and "3" gives "50%d (3)".
        from = at + argument.size();
    }
    return format;
}

std::string convertText(const std::string& markup, const Json& record, const TextConversion& conversion) {
    // Without a suffix key nothing is cut. When presence counts, a key holding null is enough.
    const bool cut = conversion.suffixKey && record.is_object() && record.contains(conversion.suffixKey) &&
                     (conversion.suffixByPresence || !text(record, conversion.suffixKey).empty());
    return convertText(markup, cut, conversion);
}

std::string convertText(const std::string& markup, bool cut, const TextConversion& conversion) {
    // A text of any length comes from the service; only what a view shows is converted.
    std::string result = platform::shownMarkup(markup);
    // The suffix is added after the markup was limited to what is shown, so the limit cannot take
    // it away.
    if (cut) {
        std::string format = localized("%@...    <span style=\"color:cornflowerblue;\">显示更多</span>");
        auto at = format.find("%@");
        if (at != std::string::npos) format.replace(at, 2, result);
        result = format;
    }
    result = replaceEmoticons(result, conversion.faceSize);
    if (conversion.servicePictures) {
        static const std::regex face(
            R"re(<img src="http://[\w.:]*[/\w]*/static/images/face/(\d+).gif" class="face">)re");
        // "$1" stands where the number goes, and the replacement fills it with the digits matched:
        // face/12.gif becomes 12.png. These faces are 16 wide whatever faceSize says.
        result = std::regex_replace(result, face, emoticon("$1", 16));
    }
    // Comes last so that the suffix ends up inside the list item too. Text without such a break is
    // not wrapped.
    if (result.find("</br>") != std::string::npos) {
        platform::replaceEvery(result, "</br>", platform::kListItemBreak);
        result = "<li>" + result + "</li>";
    }
    return result;
}

}  // namespace post
