/*
 * Turns loosely typed JSON values into text, numbers, yes/no answers and times, and holds the
 * UTF-8, UTF-16 and base64 helpers beside them. The dictionary overloads look the key up with
 * valueFor, which answers a shared discarded value when there is none, so an absent key takes the
 * same path as a present one. Two styles of conversion coexist: integerValue, doubleValue and
 * boolValue give a plain result for whatever comes in, while countOf, visibleTimeOf and
 * serviceBoolean give nullopt for what they do not accept. The "visible" functions first ask
 * isNoValue, so that placeholders for nothing are not shown.
 */
#include "platform/Values.h"

#include "platform/Dates.h"
#include "platform/JsonText.h"
#include "platform/Markup.h"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace platform {

namespace {
// valueFor returns a reference, so its "absent" answer has to outlive the call. Being discarded
// rather than null keeps a missing key apart from a stored null: textOf writes "(null)" for one
// and "<null>" for the other.
const Json& discarded() {
    static const Json value(Json::value_t::discarded);
    return value;
}

// Returns the index of the first character that is not a space, or the size when there is none.
// The cast matters because std::isspace is undefined for negative char values, which UTF-8 bytes
// can be.
size_t skipSpaces(const std::string& s, size_t i = 0) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}
}  // namespace

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Whole numbers lose their fraction, so 3.0 gives "3". Below 1e15 a double holds whole numbers
    // exactly and the cast stays in range.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 stays "0.1".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

std::string textOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get_ref<const std::string&>();
        case Json::value_t::boolean: return value.get<bool>() ? "1" : "0";
        case Json::value_t::number_integer: return std::to_string(value.get<long long>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<unsigned long long>());
        case Json::value_t::number_float: return numberText(value.get<double>());
        case Json::value_t::null: return "<null>";
        case Json::value_t::discarded: return "(null)";
        // Lists and dictionaries become compact JSON; invalid UTF-8 inside them is replaced, where
        // the default handler would throw.
        default: return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// The result refers into `dict`, or to the shared discarded value, so `dict` must outlive its use.
// A `dict` that is not an object is treated like one without the key.
const Json& valueFor(const Json& dict, const std::string& key) {
    if (!dict.is_object()) return discarded();
    auto it = dict.find(key);
    return it == dict.end() ? discarded() : *it;
}

std::string textOf(const Json& dict, const std::string& key) { return textOf(valueFor(dict, key)); }

std::string visibleTextOf(const Json& value) {
    if (isNoValue(value)) return std::string();
    // Only a text can carry an entity.
    return value.is_string() ? decodeEntities(value.get_ref<const std::string&>()) : textOf(value);
}

// Unlike visibleTextOf, this leaves entities in a text undecoded.
std::string valueTextOf(const Json& value) { return isNoValue(value) ? std::string() : textOf(value); }

std::string valueTextOf(const Json& dict, const std::string& key) { return valueTextOf(valueFor(dict, key)); }

std::string visibleTextOf(const Json& dict, const std::string& key) { return visibleTextOf(valueFor(dict, key)); }

// The fallback also covers a key whose text is present but empty.
std::string visibleTextOr(const Json& dict, const std::string& key, const std::string& empty) {
    std::string text = visibleTextOf(dict, key);
    return text.empty() ? empty : text;
}

long long visibleCountOf(const Json& value) { return isNoValue(value) ? 0 : integerValue(value); }

long long visibleCountOf(const Json& dict, const std::string& key) { return visibleCountOf(valueFor(dict, key)); }

std::string visibleCountTextOf(const Json& dict, const std::string& key) {
    return std::to_string(visibleCountOf(dict, key));
}

// Accepts whole, non-negative amounts only: 12, 12.0 and " 12 " give 12, while -1, 12.5, "+12" and
// "12 items" give nullopt. integerValue, by contrast, would read 12 from the last.
std::optional<long long> countOf(const Json& value) {
    // is_number_integer() is also true for unsigned values, so this test comes first; otherwise a
    // count above the signed maximum would be converted before its range was checked.
    if (value.is_number_unsigned()) {
        const auto count = value.get<unsigned long long>();
        if (count > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(count);
    }
    if (value.is_number_integer()) {
        const auto count = value.get<long long>();
        return count < 0 ? std::nullopt : std::optional<long long>(count);
    }
    if (value.is_number_float()) {
        const double count = value.get<double>();
        // The 9.0e18 bound lies below 2^63 (about 9.22e18), which keeps the cast defined.
        if (!std::isfinite(count) || count < 0 || count != std::floor(count) || count > 9.0e18) return std::nullopt;
        return static_cast<long long>(count);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = trimmed(value.get_ref<const std::string&>());
    // Eighteen digits reach at most 999999999999999999, which fits a long long, so stoll below
    // cannot throw.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

std::optional<long long> countOf(const Json& dict, const std::string& key) { return countOf(valueFor(dict, key)); }

// Gives seconds since 1970 from a number, a number's text or an ISO-like date; zero, negative and
// non-finite results count as no time.
std::optional<double> visibleTimeOf(const Json& value) {
    if (isNoValue(value)) return std::nullopt;
    std::optional<double> seconds;
    if (value.is_number()) {
        seconds = value.get<double>();
    } else if (value.is_string()) {
        // Seconds written as a number, or a date written the ISO way; a text that merely
        // begins with digits ("2026-01-05T08:00:00" read as 2026 seconds) is neither.
        const std::string text = trimmed(value.get_ref<const std::string&>());
        const bool plainNumber = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                                 std::count(text.begin(), text.end(), '.') <= 1 && text != ".";
        seconds = plainNumber ? std::optional<double>(std::strtod(text.c_str(), nullptr)) : parseIsoTime(text);
        // Some services write the date with slashes ("2026/01/08 18:46:40"), otherwise as ISO.
        if (!seconds && text.size() >= 10 && text[4] == '/' && text[7] == '/') {
            std::string dashed = text;
            dashed[4] = dashed[7] = '-';
            // Only the two date slashes may have been there; a text with a further slash is not
            // this form and stays unread.
            if (dashed.find('/') == std::string::npos) seconds = parseIsoTime(dashed);
        }
    }
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    // No second count reaches past the last second of year 9999: a count beyond it is one of
    // milliseconds, as services that write Java's or JavaScript's time send it.
    constexpr double kLastSecond = 253402300799.0;
    // For example, 1767225600000 is above the limit and becomes 1767225600. Counts at or below the
    // limit stay seconds, so a millisecond count from before January 1978 is not recognised as
    // one. The second test drops what is still too large after dividing.
    if (*seconds > kLastSecond) *seconds /= 1000;
    if (*seconds > kLastSecond) return std::nullopt;
    return seconds;
}

// Reads an optional sign and the leading digits and ignores the rest: " -7", "42abc" and "abc"
// give -7, 42 and 0. Values out of range stop at the nearest limit.
long long integerValue(const std::string& text) {
    size_t i = skipSpaces(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long result = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        int digit = text[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. With result
        // 922337203685477580, a 7 still fits and gives LLONG_MAX, while an 8 sets the flag; for a
        // negative text that same 8 yields LLONG_MIN, which is its exact value.
        if (result > (LLONG_MAX - digit) / 10) overflow = true;
        if (!overflow) result = result * 10 + digit;
    }
    if (overflow) return negative ? LLONG_MIN : LLONG_MAX;
    return negative ? -result : result;
}

double doubleValue(const std::string& text) {
    size_t i = skipSpaces(text);
    const char* start = text.c_str() + i;
    char* end = nullptr;
    double v = std::strtod(start, &end);
    // strtod leaves `end` at the start when it could read no number; trailing text is ignored, so
    // "12.5kg" gives 12.5.
    return end == start ? 0.0 : v;
}

// After spaces, a sign and leading zeros, the next character decides: "yes", "True", "-1" and
// "007" are true, while "0", "no" and an empty text are false.
bool boolValue(const std::string& text) {
    size_t i = skipSpaces(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

long long integerValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return integerValue(value.get_ref<const std::string&>());
        case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer: return value.get<long long>();
        case Json::value_t::number_unsigned: {
            auto u = value.get<unsigned long long>();
            return u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
        }
        case Json::value_t::number_float: {
            double d = value.get<double>();
            // NaN fails both comparisons below and would reach the cast, which is undefined for
            // it.
            if (std::isnan(d)) return 0;
            // LLONG_MAX has no exact double, so the limits sit slightly inside the range; doubles
            // from 9.2e18 upwards saturate.
            if (d >= 9.2e18) return LLONG_MAX;
            if (d <= -9.2e18) return LLONG_MIN;
            return static_cast<long long>(d);
        }
        default: return 0;
    }
}

// Narrows by clamping rather than wrapping: 3000000000 gives INT_MAX.
int intValue(const Json& value) {
    long long v = integerValue(value);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double doubleValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return doubleValue(value.get_ref<const std::string&>());
        case Json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return value.get<double>();
        default: return 0.0;
    }
}

bool boolValue(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return boolValue(value.get_ref<const std::string&>());
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        default: return false;
    }
}

// "<null>" and "(null)" are what textOf writes for null and discarded values, so a value that was
// turned into text earlier is still recognised as nothing. An empty text is not counted here.
bool isNoValue(const Json& value) {
    if (value.is_discarded() || value.is_null()) return true;
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return text == "<null>" || text == "(null)" || text == "NaN";
}

// Three answers: yes, no, or nullopt when the value says neither, as with null, a list or the text
// "maybe".
std::optional<bool> serviceBoolean(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // A number, or the integer value of a number's text: not 0 says yes (2 as well as 1).
    if (value.is_number_integer()) return value.get<long long>() != 0;
    if (value.is_number_unsigned()) return value.get<unsigned long long>() != 0;
    // Truncation makes 0.5 a no, matching the text "0.5", whose integer value is 0.
    if (value.is_number_float()) return static_cast<long long>(value.get<double>()) != 0;
    if (!value.is_string()) return std::nullopt;
    std::string text = trimmed(value.get_ref<const std::string&>());
    for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true") return true;
    if (text == "false") return false;
    // For an empty text, text[0] is the terminating null character, so the index is valid and the
    // size test below returns nullopt.
    std::size_t digits = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (digits >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digits]))) return std::nullopt;
    return integerValue(text) != 0;
}

// Cuts by bytes, not by characters. If a two-byte character straddles the limit, text[cut] is its
// second byte (form 10xxxxxx), so the cut steps back one and drops the character whole. The
// ellipsis comes on top of the limit.
std::string laidOutText(const std::string& text) {
    if (text.size() <= kShownTextLimit) return text;
    std::size_t cut = kShownTextLimit;
    // Back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "\u2026";
}

std::string shownText(const std::string& text, std::size_t limit) {
    // No character is shorter than a byte.
    if (text.size() <= limit) return text;
    // What a reader takes for one character (a letter with its accents, a flag, an emoji
    // joined of several) is one grapheme cluster; the iterator reads the UTF-8 in place, so
    // its boundaries are byte offsets.
    thread_local std::unique_ptr<icu::BreakIterator> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Created once per thread and reused, because an iterator carries a position and a text
        // that threads must not share. If creation fails, the pointer stays null and that thread
        // falls back to laidOutText.
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (!characters || U_FAILURE(status)) {
        utext_close(utf8);
        return laidOutText(text);
    }
    // The reused iterator refers to an earlier call's text until this line, so nothing may move it
    // before.
    characters->setText(utf8, status);
    int32_t cut = characters->first();
    // `cut` follows the end of the last counted character: a limit of 3 on "abcde" moves it
    // through 1, 2 and 3, which gives "abc" and the ellipsis.
    for (std::size_t counted = 0; U_SUCCESS(status) && counted < limit; ++counted) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) break;
        cut = next;
    }
    utext_close(utf8);
    if (U_FAILURE(status)) return laidOutText(text);
    // More bytes than `limit` need not mean more characters: three two-byte letters with a limit
    // of 4 reach the end here and are returned whole, without an ellipsis.
    if (static_cast<std::size_t>(cut) >= text.size()) return text;
    return text.substr(0, static_cast<std::size_t>(cut)) + "\u2026";
}

bool replyRefuses(const std::string& body) {
    // Comparing the optional with false holds only for an explicit no; a missing or unclear
    // "success" is not a refusal.
    return serviceBoolean(valueFor(platform::parseJson(body), "success")) == false;
}

// Converts in two passes: the first has no buffer and only measures, the second fills a string of
// that size. Malformed UTF-8 becomes U+FFFD instead of failing.
std::u16string toUtf16(const std::string& text) {
    if (text.empty()) return {};
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &needed, text.data(), static_cast<int32_t>(text.size()), 0xFFFD,
                         nullptr, &status);
    std::u16string out(static_cast<size_t>(needed), u'\0');
    // Measuring reports a buffer overflow as its normal outcome, and ICU calls return at once when
    // handed a failed status, so it must be reset before the second pass.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), needed, &needed, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(needed));
    return out;
}

// Mirrors toUtf16, with the same measuring pass and status reset. An unpaired surrogate becomes
// U+FFFD.
std::string fromUtf16(const std::u16string& text) {
    if (text.empty()) return {};
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &needed, reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    std::string out(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), needed, &needed, reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(needed));
    return out;
}

// The lead byte marks the sequence length and each following byte carries six bits: U+20AC gives
// E2 82 AC. The code point must already be a valid one, since the branches look only at its size.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::size_t utf16Length(const std::string& text) { return toUtf16(text).size(); }

// Location and length count UTF-16 units, so an emoji outside the basic plane takes two; a range
// that splits such a pair yields U+FFFD for the half.
std::string utf16Substring(const std::string& text, std::size_t location, std::size_t length) {
    auto units = toUtf16(text);
    // substr throws when the location is past the end; a length that is too long is simply
    // shortened.
    if (location >= units.size()) return {};
    return fromUtf16(units.substr(location, length));
}

std::string trimmed(std::string_view text) {
    // A fixed ASCII set, independent of the locale; a no-break space, for instance, is kept.
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

bool isValidUtf8(const std::string& text) {
    int32_t i = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c;
        // U8_NEXT advances i past the sequence and sets c negative when it is ill-formed,
        // including overlong forms and encoded surrogates.
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::string base64Encode(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for every three bytes begun: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts keep bytes from 0x80 up from being sign-extended over their
        // neighbours. "Man" becomes one 24-bit number, written as "TWFu".
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    // One byte left over gives two characters and "==", two give three characters and "=": "M"
    // becomes "TQ==".
    if (size_t rest = bytes.size() - i; rest > 0) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (rest == 2) n |= uint8_t(bytes[i + 1]) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Reads the standard and the URL-safe alphabet alike, skips other characters such as line breaks,
// and stops at the first "=". It reports no error.
std::string base64Decode(const std::string& text) {
    auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        int v = sextet(c);
        if (v < 0) continue;
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // For "TQ==", 19 and 16 make 1232 in 12 bits; shifting out the 4 spare bits gives 77, "M".
        // Leftover bits that fill no byte are dropped at the end.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace platform
