#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Json = nlohmann::json;

// The text that a "%@" format gives for a value from the service: a text as it is, a
// number in its shortest decimal form, true/false as "1"/"0", JSON null as "<null>",
// and a missing value (discarded) as "(null)". Lists and dictionaries as compact JSON.
std::string textOf(const Json& value);
// The same for dict[key]; "(null)" when `dict` is not a dictionary or has no such key.
std::string textOf(const Json& dict, const std::string& key);
// dict[key] when present, otherwise a discarded value (whose text is "(null)").
const Json& valueFor(const Json& dict, const std::string& key);
// A value that is none: missing (discarded), JSON null, or the texts "<null>", "(null)" and
// "NaN" that a null, missing or uncounted value became on its way through text. A reply's
// no-value never replaces a value a cache or a screen holds, and is never sent back as a
// parameter.
bool isNoValue(const Json& value);
// The one way a service value becomes what a person sees. The text: its "%@" text with
// the entities the service writes read ("&lt;b&gt;" shows "<b>", see decodeEntities), but
// nothing for a value that is none (above), so that a label stays empty. The record
// itself keeps the value as it came.
std::string visibleTextOf(const Json& value);
std::string visibleTextOf(const Json& dict, const std::string& key);
// A value's text as the service wrote it, nothing for a value that is none: what is sent
// back, compared, kept as a path, or laid out as markup (whose view reads the entities
// itself; read twice, "&amp;lt;" would show "<" instead of "&lt;").
std::string valueTextOf(const Json& value);
std::string valueTextOf(const Json& dict, const std::string& key);
// The same, or `empty` (a screen's own word for nothing, "未知" say) when it has none.
std::string visibleTextOr(const Json& dict, const std::string& key, const std::string& empty);
// A count: its whole number, 0 for a value that is none or reads as no number.
long long visibleCountOf(const Json& value);
long long visibleCountOf(const Json& dict, const std::string& key);
// The count as text ("0" when none).
std::string visibleCountTextOf(const Json& dict, const std::string& key);
// A count as the service gives one: a whole number not below 0, or a text that is one
// (blanks around it allowed). Nothing for a value that is none or of another kind (true, a
// list, a dictionary, "3人", "2.5", "-1"): a screen shows its own empty form for it, never
// the value as it came.
std::optional<long long> countOf(const Json& value);
std::optional<long long> countOf(const Json& dict, const std::string& key);
// An id as the service gives one (a row's "id", a person's "userId"), read as a count is, so
// that one id compares equal however it came (12, "12", " 12 ", 12.0); nothing for a value
// that is no such number.
inline std::optional<long long> idNumberOf(const Json& value) { return countOf(value); }
// A time as the service gives one: seconds since 1970 (a number, or a text that is one;
// a count past any real second count is one of milliseconds) or a date written the ISO
// way ("2026-01-05T08:00:00", see parseIsoTime) or with slashes ("2026/01/05 08:00:00").
// Nothing for a value that is none, reads as none of these or is not after 1970, so that
// no screen shows 1970 or "01-01" for a time it cannot read.
std::optional<double> visibleTimeOf(const Json& value);
// The text a request carries for a service value: as it came, but never "(null)" or "<null>".
inline std::string parameterTextOf(const Json& value) { return valueTextOf(value); }
inline std::string parameterTextOf(const Json& dict, const std::string& key) { return valueTextOf(dict, key); }
// The "%@" text of a text that may be missing: the text, or "(null)".
inline std::string textOfOptional(const std::optional<std::string>& text) { return text.value_or("(null)"); }

// Readings of a value as the app uses them. A text is read by its leading part: optional
// spaces, a sign and digits ("12abc" gives 12, "abc" gives 0); true gives 1; null,
// missing, lists and dictionaries give 0. intValue clamps to 32 bits.
int intValue(const Json& value);
long long integerValue(const Json& value);
double doubleValue(const Json& value);
// A text is true when, after spaces, a sign and leading zeros, it starts with Y, y, T, t
// or a digit 1-9; a number when it is not zero.
bool boolValue(const Json& value);
// Text-only forms of the same readings.
long long integerValue(const std::string& text);
double doubleValue(const std::string& text);
bool boolValue(const std::string& text);

// A yes or no as the service writes it ("success" and the like), read one way everywhere:
// true, a number whose integer value is not 0, and a text that starts with one ("2",
// " 1 ") or reads "true" say yes; false, 0, "0" and "false" say no; anything else (null,
// a missing value, "<null>", other text, a list) says neither, and a caller decides what
// an unclear answer means. A route that reads its reply by a rule of its own (a plain
// "true" body, say) reads it at its call.
std::optional<bool> serviceBoolean(const Json& value);
// A yes, and nothing else.
inline bool serviceTrue(const Json& value) { return serviceBoolean(value) == true; }
// A reply body read as plain data refuses only when it is a JSON object whose "success"
// says no; anything else (no body, text, other JSON) counts as done.
bool replyRefuses(const std::string& body);

// How much of a text a view lays out at the most, in UTF-8 bytes: a text from the service
// may be of any length, and laying out megabytes would hold the main thread up for
// seconds. What lies beyond is cut at a character and ended with "…"; the text itself (the
// stored record, the view's own text) keeps every byte.
inline constexpr std::size_t kShownTextLimit = 16 * 1024;
// `text` when it is within kShownTextLimit bytes; else its first part, cut at a character,
// and "…".
std::string laidOutText(const std::string& text);
// `text` when it has at most `limit` characters as a reader counts them (grapheme clusters:
// "一", "é" written as e and its accent, a flag); else its first `limit` of them, each
// whole, and "…". For the words of an item named in a message ("评论“…”").
std::string shownText(const std::string& text, std::size_t limit);

// The text without the ASCII white space (space, tab, line breaks) at either end.
std::string trimmed(std::string_view text);

// Shortest decimal text of a number ("3", "3.5", "0.1").
std::string numberText(double value);

// UTF-16 views of UTF-8 text, for the places that count or cut in UTF-16 code units.
// Invalid UTF-8 bytes become U+FFFD instead of failing.
std::u16string toUtf16(const std::string& text);
std::string fromUtf16(const std::u16string& text);
std::size_t utf16Length(const std::string& text);
// Code units [location, location + length), clamped to the text.
std::string utf16Substring(const std::string& text, std::size_t location, std::size_t length);
bool isValidUtf8(const std::string& text);
// Appends one code point (up to U+10FFFF; the caller keeps out surrogates) as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

std::string base64Encode(const std::string& bytes);
// Skips characters outside the alphabet; stops at padding.
std::string base64Decode(const std::string& text);

}  // namespace platform
