/*
 * Turns question markup into displayable text and decides what a given answer amounts to. The
 * string helpers rewrite tags and image sizes, and cut a fill-in text at its underscores so that
 * fillInHtml and answerInWords can weave the answers back in between the pieces. judge compares
 * the user's input with the teacher's answers by question kind, and either records a result,
 * withdraws the earlier one or leaves the default Judgement as it is. The helpers share one
 * constant set of compiled patterns; everything else works only on its arguments.
 */
#include "tests/QuestionText.h"

#include "core/InternationalControl.h"

#include "platform/Markup.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextMeasure.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>


namespace quiz {

namespace {

// A replace-all of one pattern, compiled once; a pattern may be shared by threads, each
// use makes its own matcher.
class QuestionPattern {
public:
    QuestionPattern(const char* pattern, const char* replacement)
        : replacement_(icu::UnicodeString::fromUTF8(replacement)) {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
        // A pattern that fails to compile stays null, and replaceAll then returns its text
        // unchanged instead of failing.
        if (U_FAILURE(status)) pattern_.reset();
    }

    std::string replaceAll(const std::string& text) const {
        if (!pattern_) return text;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
        // The matcher refers to subject rather than copying it, so subject has to live until the
        // replacement is finished.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(subject, status));
        if (U_FAILURE(status) || !matcher) return text;
        icu::UnicodeString result = matcher->replaceAll(replacement_, status);
        if (U_FAILURE(status)) return text;
        std::string out;
        result.toUTF8String(out);
        return out;
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
    icu::UnicodeString replacement_;
};

struct PreparationPatterns {
    QuestionPattern lineEnd{"</br>", platform::kListItemBreak};
    QuestionPattern vml{"v:", "style=\"width: 72px; height: 36px;\""};
    std::vector<std::unique_ptr<QuestionPattern>> heights;
    QuestionPattern br{"<br>", ""};
    QuestionPattern brClosed{"<br/>", ""};
    // Paragraphs become spans; only the paragraph tags themselves, so "<sup>" stays.
    QuestionPattern paragraph{"<(/?)p>", "<$1span>"};
    QuestionPattern xml{"<?xml:", "<style="};
    // "img_src" contains an underscore, at which fillInPieces would cut. Hiding it keeps an image
    // address whole, and restoreSources puts the name back afterwards.
    QuestionPattern hideSources{"img_src", "imgsrc"};
    QuestionPattern restoreSources{"imgsrc", "img_src"};

    PreparationPatterns() {
        // One pattern for each height from 37 to 50, all replaced by 36: "height: 42px;" becomes
        // "height: 36px;", while 36 and 51 stay. The spacing has to match exactly.
        for (int h = 37; h <= 50; ++h) {
            const std::string pattern = "height: " + std::to_string(h) + "px;";
            heights.push_back(std::make_unique<QuestionPattern>(pattern.c_str(), "height: 36px;"));
        }
    }
};

const PreparationPatterns& preparation() {
    // Compiled on first use and then kept; C++ guarantees that a local static is initialised once
    // even when threads race to it.
    static const PreparationPatterns patterns;
    return patterns;
}

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Works byte by byte, so characters should hold ASCII only. The bytes of multi-byte UTF-8
// characters lie outside ASCII and are left whole.
std::string withoutCharacters(std::string text, const std::string& characters) {
    text.erase(std::remove_if(text.begin(), text.end(),
                              [&](char c) { return characters.find(c) != std::string::npos; }),
               text.end());
    return text;
}

}  // namespace

platform::HtmlTextOptions questionOptions(double imageMaxW, double lineHeight) {
    platform::HtmlTextOptions options;
    options.textSizeMultiplier = 1.46;
    options.lineHeightMultiplier = lineHeight;
    options.maxImageWidth = imageMaxW;
    // The width limit serves as the height limit too, so images are bounded by a square.
    options.maxImageHeight = imageMaxW;
    options.fontFamily = "Helvetica";
    options.textColor = platform::Color::rgb255(0x25, 0x34, 0x21);
    options.linkColor = platform::Color::rgb255(0x70, 0x80, 0x90);  // slategray
    options.underlineLinks = false;
    return options;
}

std::string replaceStringWith(const std::string& input) {
    const auto& p = preparation();
    std::string text = input;
    if (holds(text, "</br>")) text = p.lineEnd.replaceAll(text);
    // The style is put in only when the text mentions neither a width nor a height anywhere, so
    // sizes already given are not doubled.
    if (holds(text, "v:") && !holds(text, "width") && !holds(text, "height")) text = p.vml.replaceAll(text);
    for (const auto& height : p.heights) text = height->replaceAll(text);
    text = p.br.replaceAll(text);
    text = p.brClosed.replaceAll(text);
    text = p.paragraph.replaceAll(text);
    return p.xml.replaceAll(text);
}

std::string hideImageSources(const std::string& text) { return preparation().hideSources.replaceAll(text); }

std::string restoreImageSources(const std::string& text) { return preparation().restoreSources.replaceAll(text); }

// Newlines go first, then each underscore ends a piece. Empty pieces are dropped, so a run of
// underscores counts as one cut: "a___b" gives "a" and "b".
std::vector<std::string> fillInPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : withoutCharacters(text, "\n")) {
        if (c != '_') {
            piece += c;
            continue;
        }
        if (!piece.empty()) pieces.push_back(piece);
        piece.clear();
    }
    // The text after the last underscore has no underscore to close it, so it is added here.
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

int blankWidth(const std::string& answerText, double imageMaxW) {
    const double width =
        platform::TextMeasure::sizeWithFont(answerText, platform::Font::fontWithName("Helvetica", 18)).width + 20;
    // The text width plus 20, capped at the image limit and rounded: a measured 51.3 gives 71, or
    // 60 when the limit is 60.
    return int(std::lround(std::min(width, imageMaxW)));
}

std::string fillInHtml(const std::vector<std::string>& pieces, const std::vector<AnswerPart>& answers,
                       double imageMaxW) {
    std::string html;
    std::size_t i = 0;
    // The answers, not the pieces, set the number of blanks. Pieces "a" and "b" with one answer
    // give a, the blank, b; when the pieces run out, the remaining blanks follow one another
    // without text.
    for (; i < answers.size(); ++i) {
        if (i < pieces.size()) html += pieces[i];
        html += "<span><img style=\"vertical-align:middle; width: " +
                std::to_string(blankWidth(answers[i].text, imageMaxW)) + "px; height: 28px;\" src=\"" +
                kBlankPlaceholder + "\"></span>";
    }
    if (pieces.size() > i) html += pieces.back();
    return html;
}

platform::Size displaySize(double w, double h, double maxW) {
    // Keeps a zero height out of the division below; negative sizes become 0.
    if (!(w > 0) || !(h > 0)) return {std::max(w, 0.0), std::max(h, 0.0)};
    // The longer side is held to maxW and the other follows the ratio. With a limit of 300, 400 by
    // 200 becomes 300 by 150, and 200 by 400 becomes 150 by 300.
    const double a = w / h;
    if (a >= 1) return w < maxW ? platform::Size{w, h} : platform::Size{maxW, maxW / a};
    return h < maxW ? platform::Size{w, h} : platform::Size{maxW * a, maxW};
}

std::optional<std::string> formulaKey(const std::string& address) {
    static const std::string marker = "img_src/";
    // The last marker counts, so "x/img_src/12" gives "12"; an address without the marker is taken
    // whole as the key.
    const auto at = address.rfind(marker);
    std::string key = at == std::string::npos ? address : address.substr(at + marker.size());
    // The key becomes part of a file name in formulaFileName, so path separators and ".." are
    // refused, as is an empty key.
    if (key.empty() || holds(key, "/") || holds(key, "\\") || holds(key, "..")) return std::nullopt;
    return key;
}

std::string formulaFileName(const std::string& key) { return "gongshi" + key + ".png"; }

bool isWebAddress(const std::string& address) {
    std::string scheme;
    for (char c : address.substr(0, 8)) scheme += char(std::tolower(static_cast<unsigned char>(c)));
    return scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0;
}

std::string optionLetter(std::size_t index) {
    // Index 0 is "A" and 25 is "Z"; from 26 on the one-based number is used, so 26 gives "27".
    if (index < 26) return std::string(1, char('A' + index));
    return std::to_string(index + 1);
}

std::string answerInWords(int kind, const std::vector<AnswerPart>& list, const std::vector<std::string>& pieces) {
    std::string words;
    switch (kind) {
    case kSingle:
    case kMultiple:
        for (std::size_t i = 0; i < list.size(); ++i) {
            const long long k = platform::integerValue(list[i].text);
            if (i > 0) words += ",";
            // Choices are stored as zero-based numbers, so "2" and "0" read "C,A". A number
            // outside 0 to 25 is shown as "有误" instead of a letter.
            words += k >= 0 && k < 26 ? std::string(1, char('A' + k)) : localized("有误");
        }
        return words;
    case kFillIn: {
        std::size_t i = 0;
        for (; i < list.size(); ++i)
            words += (i < pieces.size() ? pieces[i] : std::string()) + "[" + list[i].text + "]";
        if (pieces.size() > i) words += pieces.back();
        return words;
    }
    case kMatching:
        for (std::size_t i = 0; i < list.size(); ++i)
            words += "," + optionLetter(i) + " " + localized("配") + " " + list[i].text + " ";
        // Each pair was written with a comma in front; the first comma is cut off here, and the
        // check keeps substr(1) away from an empty string.
        return words.empty() ? words : words.substr(1);
    case kTrueFalse:
        // An empty list reads as "错误", the same as a stored zero.
        return !list.empty() && platform::integerValue(list[0].text) != 0 ? localized("正确") : localized("错误");
    default:
        return {};
    }
}

Judgement judge(const AnswerInput& in) {
    Judgement result;
    const std::vector<AnswerPart>& right = in.teacherAnswers;
    // The branches that return result without calling this or setting Withdraw leave the outcome
    // at its default. Success is 1 for right, 0 for wrong and 2 for free text, which is not
    // compared with anything.
    auto record = [&result](int success, TestAnswer::Value answer) {
        result.outcome = Judgement::Outcome::Record;
        result.success = success;
        result.answer = std::move(answer);
    };
    // Reads as empty past the end of the teacher's answers, so input may hold more entries than
    // they do.
    auto rightText = [&right](std::size_t j) { return j < right.size() ? right[j].text : std::string(); };
    switch (in.kind) {
    case kSingle:
    case kTrueFalse: {
        if (in.chosen.empty()) return result;
        const std::string first = right.empty() ? std::string() : right[0].text;
        // Compared as numbers, not as strings, and only the first chosen entry counts.
        const bool same = platform::integerValue(first) == platform::integerValue(in.chosen[0]);
        record(same ? 1 : 0, in.chosen[0]);
        return result;
    }
    case kMultiple: {
        if (in.chosen.empty()) {
            result.outcome = Judgement::Outcome::Withdraw;
            return result;
        }
        // Equal counts, and each chosen tag found among the right ones, so order does not matter:
        // "2" and "0" against "0" and "2" is right and is recorded as "2|0", in the order chosen.
        bool same = right.size() == in.chosen.size();
        std::string joined;
        for (const auto& tag : in.chosen) {
            if (!joined.empty()) joined += "|";
            joined += tag;
            bool among = false;
            for (const auto& entry : right) among = among || entry.text == tag;
            same = same && among;
        }
        record(same ? 1 : 0, joined);
        return result;
    }
    case kFree: {
        // Spaces and newlines are removed from the recorded text too, not just for the emptiness
        // test: "a b" is stored as "ab".
        const std::string text = withoutCharacters(in.freeText.value_or(""), " \n");
        if (text.empty()) {
            result.outcome = Judgement::Outcome::Withdraw;
            return result;
        }
        record(2, text);
        return result;
    }
    case kFillIn: {
        // Blanks holding only spaces count as unfilled here. With no blanks at all, all_of is true
        // and the answer is withdrawn.
        const bool allBlank = std::all_of(in.blanks.begin(), in.blanks.end(), [](const auto& blank) {
            return withoutCharacters(blank.value_or(""), " ").empty();
        });
        if (allBlank) {
            result.outcome = Judgement::Outcome::Withdraw;
            return result;
        }
        const bool anyEmpty = std::any_of(in.blanks.begin(), in.blanks.end(),
                                          [](const auto& blank) { return !blank || blank->empty(); });
        // A partly filled answer such as "3" and "" is neither recorded nor withdrawn. Past this
        // point each blank has a value, which the dereferences below rely on.
        if (anyEmpty) return result;
        int success = 1;
        std::vector<TestAnswer::Entry> answer;
        for (std::size_t j = 0; j < in.blanks.size(); ++j) {
            if (*in.blanks[j] != rightText(j)) success = 0;
            // Entries are numbered from "0" here, while the matching kind below numbers them from
            // "1".
            answer.push_back({*in.blanks[j], std::to_string(j)});
        }
        record(success, std::move(answer));
        return result;
    }
    case kMatching: {
        if (!in.dragDone) return result;
        int success = 1;
        std::vector<TestAnswer::Entry> answer;
        for (std::size_t j = 0; j < right.size(); ++j) {
            // The teacher's list sets the length; a missing drag entry is recorded as empty text
            // and is wrong unless the expected text is empty too.
            const std::string text = j < in.dragEntries.size() ? in.dragEntries[j].text : std::string();
            if (text != rightText(j)) success = 0;
            answer.push_back({text, std::to_string(j + 1)});
        }
        record(success, std::move(answer));
        return result;
    }
    default:
        return result;
    }
}

}  // namespace quiz
