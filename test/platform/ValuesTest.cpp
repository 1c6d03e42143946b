/*
 * Pins down how loosely typed service values become texts, numbers, booleans, ids and times, how
 * JSON is limited in depth, and how the settings store keeps its values on disk. Most of it is
 * tables run through one loop, with the input put into the failure message. Some readings are
 * lenient and give a plain result for odd input, such as integerValue with 0, while others, such
 * as serviceBoolean, idNumberOf and visibleTimeOf, can answer that there is no value. The store
 * tests write, reload from the file and read again, so that a value held only in memory would not
 * pass.
 */
#include "platform/Dates.h"
#include "platform/Files.h"
#include "platform/JsonText.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Markup.h"
#include "platform/Values.h"
#include "support/AppTest.h"

#include <cerrno>
#include <climits>
#include <fstream>
#include <optional>

using namespace platform;
using nlohmann::json;

namespace {

// JSON null and a missing value differ: null reads "<null>", while a discarded value, an absent
// key or a lookup in something that is no object reads "(null)". A whole double loses its
// fraction, so 3.0 is "3", and the largest unsigned 64-bit number keeps all its digits.
TEST(ValuesTest, TextOfFollowsTheFormatRules) {
    struct Case { json value; std::string text; };
    const Case cases[] = {
        {"abc", "abc"},       {12, "12"},          {-7, "-7"},   {3.5, "3.5"},
        {0.1, "0.1"},         {3.0, "3"},          {true, "1"},  {false, "0"},
        {nullptr, "<null>"},  {json(json::value_t::discarded), "(null)"},
        {18446744073709551615ull, "18446744073709551615"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.value), c.text) << c.value.dump();
    json dict = {{"id", 42}};
    EXPECT_EQ(textOf(dict, "id"), "42");
    EXPECT_EQ(textOf(dict, "missing"), "(null)");
    EXPECT_EQ(textOf(json("not a dict"), "id"), "(null)");
}

// Blanks are skipped, then a sign and digits are taken up to the first other character, so "  -34"
// is -34 and "12abc" is 12. A double is cut toward zero, -7.9 giving -7, and a text too large for
// the type stops at its limit.
TEST(ValuesTest, IntegerReadingsTakeTheLeadingNumber) {
    struct Case { json value; long long expected; };
    const Case cases[] = {
        {"12abc", 12}, {"abc", 0},   {"  -34", -34}, {"+5", 5},  {"", 0},
        {true, 1},     {false, 0},   {7.9, 7},       {-7.9, -7}, {nullptr, 0},
        {json::array({1}), 0},       {"99999999999999999999", LLONG_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(integerValue(c.value), c.expected) << c.value.dump();
    // 99999999999 fits a long long but not an int, so the narrower reading must clamp as well; a
    // plain cast would give an unrelated number.
    EXPECT_EQ(intValue(json("99999999999")), INT_MAX);
    EXPECT_EQ(intValue(json(-99999999999LL)), INT_MIN);
}

TEST(ValuesTest, BoolAndDoubleReadings) {
    struct Case { std::string text; bool expected; };
    // The first character after blanks, a sign and leading zeros decides: "007" gets to 7 and "
    // -t" to t, both true, while "000" runs out of characters and is false.
    const Case cases[] = {{"YES", true}, {"true", true}, {"1", true},  {"007", true}, {"0", false},
                          {"no", false}, {"", false},    {" -t", true}, {"000", false}};
    for (const auto& c : cases) EXPECT_EQ(boolValue(c.text), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(doubleValue(json("3.25kg")), 3.25);
    EXPECT_DOUBLE_EQ(doubleValue(json("x")), 0.0);
}

TEST(ValuesTest, AServiceBooleanIsReadOneWay) {
    struct Case {
        Json value;
        std::optional<bool> reads;
    } cases[] = {
        {true, true},      {1, true},         {1.0, true},       {"true", true},   {"1", true},   {" TRUE ", true},
        {2, true},         {"2", true},       {-1, true},        {" 12ab", true},  {2.5, true},
        {false, false},    {0, false},        {"false", false},  {"0", false},     {"False", false},
        {0.5, false},      {"00", false},
        {nullptr, {}},     {"", {}},          {"yes", {}},       {"<null>", {}},   {"(null)", {}}, {"-", {}},
        {Json::array(), {}}, {Json::object(), {}}, {Json(Json::value_t::discarded), {}},
    };
    // There are three answers: yes, no and no answer. Numbers count by their whole part, so 2.5 is
    // yes and 0.5 is no, and a text such as " 12ab" counts by its leading number. "yes" gives no
    // answer here, although boolValue above takes "YES" as true.
    for (const auto& c : cases) {
        EXPECT_EQ(serviceBoolean(c.value), c.reads) << c.value.dump();
        // An empty optional never equals true, so a value without an answer counts as not true.
        // Callers that must tell a no from silence need serviceBoolean.
        EXPECT_EQ(serviceTrue(c.value), c.reads == true) << c.value.dump();
    }
    // Only an object whose "success" says no is a refusal.
    EXPECT_TRUE(replyRefuses("{\"success\":false}"));
    // The text "0" refuses just as false does, in line with the table above. A null gives no
    // answer there, and so does not refuse.
    EXPECT_TRUE(replyRefuses("{\"success\":\"0\"}"));
    EXPECT_FALSE(replyRefuses("{\"success\":null}"));
    EXPECT_FALSE(replyRefuses("true"));
    EXPECT_FALSE(replyRefuses(""));
    EXPECT_FALSE(replyRefuses("<html>"));
}

TEST(ValuesTest, NullAndItsTextsAreNoValue) {
    const Json record = {{"null", nullptr}, {"nullText", "<null>"}, {"missingText", "(null)"}, {"empty", ""},
                         {"zero", 0},       {"false", false},       {"list", Json::array()}};
    // An absent key counts the same as null and its two texts. An empty text, 0, false and an
    // empty list are values that were really sent, and must stay distinguishable from nothing.
    for (const char* key : {"null", "nullText", "missingText", "absent"}) EXPECT_TRUE(isNoValue(valueFor(record, key))) << key;
    for (const char* key : {"empty", "zero", "false", "list"}) EXPECT_FALSE(isNoValue(valueFor(record, key))) << key;
}

// What a person sees of a service value: a value that is none shows as nothing, a count
// of 0 or no time, never as its placeholder.
TEST(ValuesTest, AValueThatIsNoneShowsItsEmptyForm) {
    struct Case {
        Json value;
        std::string text;
        long long count;
        std::optional<double> time;
    };
    // The three readings are separate: -5 has a text and a count but is no time, and 0 is a count
    // but no time either. "NaN" is a placeholder in exactly this spelling, whereas "nan" is shown
    // as ordinary text. Blanks around a number stay in the text but do not spoil the count or the
    // time.
    const Case cases[] = {
        {nullptr, "", 0, std::nullopt},
        {"<null>", "", 0, std::nullopt},
        {"(null)", "", 0, std::nullopt},
        {"NaN", "", 0, std::nullopt},
        {Json(Json::value_t::discarded), "", 0, std::nullopt},
        {"", "", 0, std::nullopt},
        {0, "0", 0, std::nullopt},
        {"0", "0", 0, std::nullopt},
        {-5, "-5", -5, std::nullopt},
        {"nan", "nan", 0, std::nullopt},
        {"12", "12", 12, 12.0},
        {1767000000, "1767000000", 1767000000, 1767000000.0},
        {" 1767000000 ", " 1767000000 ", 1767000000, 1767000000.0},
        {"三年级", "三年级", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(visibleTextOf(c.value), c.text);
        EXPECT_EQ(visibleCountOf(c.value), c.count);
        EXPECT_EQ(visibleTimeOf(c.value), c.time);
        // Both text forms agree in this table because none of its texts holds an entity; the
        // entity test further down is where they part.
        EXPECT_EQ(parameterTextOf(c.value), c.text);
    }
    const Json record = {{"name", nullptr}, {"views", "NaN"}, {"school", "实验小学"}};
    EXPECT_EQ(visibleTextOr(record, "name", "未知"), "未知");
    EXPECT_EQ(visibleTextOr(record, "absent", "未知"), "未知");
    EXPECT_EQ(visibleTextOr(record, "school", "未知"), "实验小学");
    // A count always has something to show: a placeholder and a missing key both give "0", where
    // the text readings above fall back to the caller's own words.
    EXPECT_EQ(visibleCountTextOf(record, "views"), "0");
    EXPECT_EQ(visibleCountTextOf(record, "absent"), "0");
}

TEST(ValuesTest, AnIdComparesEqualHoweverItCameAndNothingElseReadsAsOne) {
    struct Case {
        Json value;
        std::optional<long long> id;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so an integer must not pass
    // through one on its way. 12.0 is accepted because it is whole. The nineteen-digit text is
    // refused although it would fit a long long, and so are negative numbers, exponents and
    // trailing letters.
    const Case cases[] = {
        {12, 12},
        {"12", 12},
        {" 12 ", 12},
        {12.0, 12},
        {0, 0},
        {Json(9007199254740993ULL), 9007199254740993LL},
        {-12, std::nullopt},
        {"-12", std::nullopt},
        {12.5, std::nullopt},
        {"12a", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"<null>", std::nullopt},
        {nullptr, std::nullopt},
        {true, std::nullopt},
        {Json::array({12}), std::nullopt},
        {Json(Json::value_t::discarded), std::nullopt},
        {"1234567890123456789", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(idNumberOf(c.value), c.id);
    }
}

TEST(ValuesTest, AShownTextIsCutAtACharacterWithAnEllipsis) {
    // The limit counts characters as a reader sees them, never bytes or code points.
    const struct {
        std::string text;
        std::size_t limit;
        std::string shown;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc\u2026"},
        {"一二三", 4, "一二三"},
        {"一二三", 3, "一二三"},
        {"一二三四", 3, "一二三\u2026"},
        {"春游照片春游照片春游照片春游照片春游照片春游", 20, "春游照片春游照片春游照片春游照片春游照片\u2026"},
        // An accent written after its letter, a flag and a family emoji are one character each.
        {"e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301\u2026"},
        {"\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3", 1, "\U0001F1E8\U0001F1F3\u2026"},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467ab", 1, "\U0001F468\u200D\U0001F469\u200D\U0001F467\u2026"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The ellipsis is not counted against the limit: "abcd" cut at 3 keeps three letters and
        // shows four characters. The family emoji is five code points, three figures and two
        // joiners, and cutting between them would break it into separate people.
        EXPECT_EQ(shownText(c.text, c.limit), c.shown);
    }
}

TEST(ValuesTest, ALaidOutTextIsCutAtItsByteLimitWithAnEllipsis) {
    EXPECT_EQ(laidOutText("一二三"), "一二三");
    // This limit is in bytes, unlike the one of shownText, and the three bytes of the ellipsis
    // come on top of it.
    EXPECT_EQ(laidOutText(std::string(kShownTextLimit + 10, 'x')).size(), kShownTextLimit + std::string("\u2026").size());
    // Never inside a character: "一" is three bytes.
    const std::string chinese = std::string(kShownTextLimit - 1, 'x') + "一二";
    // One byte is left under the limit and the next character needs three, so the whole character
    // goes and the text ends one byte short.
    EXPECT_EQ(laidOutText(chinese), std::string(kShownTextLimit - 1, 'x') + "\u2026");
    // Only "<im" would fit below the limit. The cut moves back to before the "<", since an
    // unfinished tag would swallow the ellipsis and break the markup; the entity below, of which
    // "&a" would fit, is dropped whole for the same reason.
    const std::string markup = std::string(kShownTextLimit - 3, 'a') + "<img src=\"x\">" + std::string(100, 'b');
    EXPECT_EQ(shownMarkup(markup), std::string(kShownTextLimit - 3, 'a') + "\u2026");
    const std::string entity = std::string(kShownTextLimit - 2, 'a') + "&amp;" + std::string(100, 'b');
    EXPECT_EQ(shownMarkup(entity), std::string(kShownTextLimit - 2, 'a') + "\u2026");
}

TEST(ValuesTest, Utf16CountsCodeUnitsAndSurvivesBadBytes) {
    EXPECT_EQ(utf16Length("ab中"), 3u);
    // A character above U+FFFF takes two UTF-16 units, a surrogate pair, though it is a single
    // code point.
    EXPECT_EQ(utf16Length("😀"), 2u);
    EXPECT_EQ(utf16Substring("ab中文cd", 2, 2), "中文");
    // A start past the end gives an empty text, and a length that runs over, as in the next line,
    // stops at the end; neither is an error.
    EXPECT_EQ(utf16Substring("abc", 5, 2), "");
    EXPECT_EQ(utf16Substring("abc", 1, 100), "bc");
    // The literal is split because a hex escape takes every hex digit that follows, so "b" would
    // otherwise become part of it. The stray byte counts as one unit, which makes three in all.
    std::string bad = "a\xff" "b";
    EXPECT_FALSE(isValidUtf8(bad));
    EXPECT_EQ(utf16Length(bad), 3u);
    EXPECT_TRUE(isValidUtf8("中文"));
}

TEST(ValuesTest, TrimmedDropsWhiteSpaceAtBothEndsOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {" \t\r\n", ""}, {"  a b  ", "a b"}, {"\n12,\t", "12,"}, {"张 三\r\n", "张 三"}};
    for (auto& [text, expected] : cases) EXPECT_EQ(trimmed(text), expected) << text;
}

TEST(ValuesTest, Base64RoundTrip) {
    // Lengths from 0 to 4 go through every amount of padding. The last text gives its length
    // explicitly because it starts with a NUL, at which the ordinary constructor would stop.
    for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)})
        EXPECT_EQ(base64Decode(base64Encode(s)), s);
    EXPECT_EQ(base64Encode("qwpan:bragtolsen"), "cXdwYW46YnJhZ3RvbHNlbg==");
}

TEST(ValuesTest, JsonNestedPastTheLimitIsRefusedAndTextsInsideStringsDoNotCount) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The depth is counted from the text alone. The row that starts with 2,000 closing brackets
    // checks that the count stays at zero when nothing is open: an unsigned count that wrapped
    // below zero would report an enormous depth.
    struct Case {
        std::string text;
        bool tooDeep;
    } cases[] = {
        {nested(kJsonDepthLimit), false},
        {nested(kJsonDepthLimit + 1), true},
        {std::string(9u * 1024 * 1024, '['), true},
        {std::string(kJsonDepthLimit + 1, '{'), true},
        // Brackets in a text, an escaped quote that does not end the text, closes with
        // nothing open: none nests.
        {"[\"" + std::string(2000, '[') + "\"]", false},
        {"[\"\\\"" + std::string(2000, '{') + "\"]", false},
        {std::string(2000, ']') + nested(10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " (" + std::to_string(c.text.size()) + " bytes)");
        EXPECT_EQ(nestsDeeperThan(c.text), c.tooDeep);
        if (c.tooDeep) {
            // Text nested too deeply gives the same discarded value as malformed text, so callers
            // have a single failure to test for.
            EXPECT_TRUE(parseJson(c.text).is_discarded());
        }
    }
    // Within the limit the value is read as the parser reads it.
    json deepest = parseJson(nested(kJsonDepthLimit));
    ASSERT_TRUE(deepest.is_array());
    // Each pass takes the inner array out of the outer one. After limit - 1 passes the innermost,
    // empty array is left, which shows that no level was lost. The parentheses matter, because
    // nlohmann::json may wrap a braced value in a new array.
    for (std::size_t level = 1; level < kJsonDepthLimit; ++level) deepest = json(deepest[0]);
    EXPECT_EQ(deepest, json::array());
    EXPECT_EQ(parseJson("[\"" + std::string(2000, '[') + "\"]")[0], std::string(2000, '['));
    EXPECT_TRUE(parseJson("{\"a\":").is_discarded());
}

TEST(DatesTest, FormatAndParseInUtcAndLocalTime) {
    setLocalTimeZone("Asia/Shanghai");
    double t = 1767600000.0;  // 2026-01-05 08:00:00 UTC
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss", true), "2026-01-05 08:00:00");
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss"), "2026-01-05 16:00:00");
    // A double of this size holds the sum as slightly less than .123, so milliseconds cut from the
    // bare fraction would come out as 122.
    EXPECT_EQ(formatDate(t + 0.123, "yyyyMMddHHmmssSSS", true), "20260105080000123");
    // Without the UTC flag the text is read in the local zone, so 16:00 in Shanghai gives back the
    // same instant that was formatted above.
    auto parsed = parseDate("2026-01-05 16:00:00", "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(parsed);
    EXPECT_DOUBLE_EQ(*parsed, t);
    EXPECT_FALSE(parseDate("not a date", "yyyy-MM-dd"));
    auto parts = dateParts(t);
    EXPECT_EQ(parts.hour, 16);
    // Days are numbered from Sunday as 1.
    EXPECT_EQ(parts.weekday, 2);  // Monday
    // A formatter kept from before follows a change of zone; a failed parse spoils nothing.
    setLocalTimeZone("Europe/London");
    // London keeps UTC in January, so the local text now equals the UTC one; a formatter still
    // holding the former zone would print 16:00.
    EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss"), "2026-01-05 08:00:00");
    EXPECT_EQ(parseDate("2026-01-05 08:00:00", "yyyy-MM-dd HH:mm:ss"), t);
    setLocalTimeZone("");
}

// Times as services write them: seconds or milliseconds, or a date the ISO way or with
// slashes, in local time unless the text names its zone. A text that only begins with digits is no time, never 1970.
TEST(DatesTest, ATimeWrittenTheIsoWayIsReadAndNothingElseIsReadAsOne) {
    setLocalTimeZone("Asia/Shanghai");
    const double t = 1767600000.0;  // 2026-01-05 08:00:00 UTC, 16:00 in Shanghai
    // A zone in the text wins over the local one: 03:00 at -0500 is 08:00 UTC. A bare date means
    // local midnight, 16 hours before t. 253402300799 still counts as seconds, while larger counts
    // are divided by 1000, and 2534023007990000 is too large even then. Impossible dates such as
    // February 30 are refused, not rolled over into March.
    const std::pair<Json, std::optional<double>> cases[] = {
        {"2026-01-05T16:00:00", t},
        {"2026-01-05 16:00:00", t},
        {" 2026-01-05T16:00 ", t},
        {"2026-01-05T08:00:00Z", t},
        {"2026-01-05T16:00:00+08:00", t},
        {"2026-01-05T03:00:00-0500", t},
        {"2026-01-05T08:00:00.250Z", t + 0.25},
        {"2026-01-05", t - 16 * 3600},
        {"1767600000", t},
        {"1767600000.5", t + 0.5},
        {1767600000, t},
        // Milliseconds: a count no second count reaches.
        {1767600000000, t},
        {"1767600000250", t + 0.25},
        {1767600000250.0, t + 0.25},
        {253402300799, 253402300799.0},
        // Slashes between the date's parts.
        {"2026/01/05 16:00:00", t},
        {"2026/01/05 08:00:00Z", t},
        {"2026/01/05", t - 16 * 3600},
        // Not a time.
        {"2026/1/5 16:00:00", std::nullopt},
        {"2026/01-05 16:00:00", std::nullopt},
        {"2026/01/05/16:00:00", std::nullopt},
        {2534023007990000, std::nullopt},
        {"2026-02-30", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-01-05T24:00:00", std::nullopt},
        {"2026-01-05T16:00:00+8", std::nullopt},
        {"2026-01-05T16:00:00 UTC", std::nullopt},
        {"2026-1-5", std::nullopt},
        {"1767600000abc", std::nullopt},
        {"1969-12-31T23:00:00Z", std::nullopt},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {true, std::nullopt},
        {Json::array({1767600000}), std::nullopt},
    };
    for (const auto& [value, time] : cases) {
        SCOPED_TRACE(value.dump());
        // Exact comparison works because the fractions in the table, a quarter and a half, have
        // exact binary forms.
        EXPECT_EQ(visibleTimeOf(value), time);
    }
    setLocalTimeZone("");
}

// What a person reads of a service text: its entities read once, what is no entity as it
// stands. What goes back to the service, or into markup, keeps them.
TEST(ValuesTest, AShownTextReadsItsEntitiesOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"&lt;b&gt;粗体&lt;/b&gt;", "<b>粗体</b>"},
        {"AT&amp;T", "AT&T"},
        {"&amp;lt;", "&lt;"},
        {"&quot;引号&quot; &apos;单&#39;", "\"引号\" '单'"},
        {"&#20320;&#x597D;&#X597d;", "你好好"},
        {"a&nbsp;b", "a\u00A0b"},
        {"&hellip;&mdash;&ldquo;x&rdquo;", "\u2026\u2014\u201Cx\u201D"},
        // No entity: a lone "&", an unknown name, a number outside Unicode or a surrogate,
        // NUL, a name without its ";" or one too long to be a name.
        {"AT&T", "AT&T"},
        {"&unknown;", "&unknown;"},
        {"&#1114112;&#xD800;&#0;&#;&#x;", "&#1114112;&#xD800;&#0;&#;&#x;"},
        {"&lt", "&lt"},
        {"&averyveryverylongname;", "&averyveryverylongname;"},
        {"a & b ;", "a & b ;"},
        {"&", "&"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        // Decoded text is not scanned again: "&amp;lt;" becomes "&lt;" and stays so. A second pass
        // would turn what the sender wrote as literal text into a bracket.
        EXPECT_EQ(decodeEntities(text), shown);
        EXPECT_EQ(visibleTextOf(Json(text)), shown);
        // Of the three readings only the visible one decodes. These two must return the text
        // unchanged, or a value read and then sent back would differ from what the service holds.
        EXPECT_EQ(valueTextOf(Json(text)), text);
        EXPECT_EQ(parameterTextOf(Json(text)), text);
    }
    const Json record = {{"title", "&lt;期中&gt;"}, {"count", 3}, {"none", "<null>"}};
    EXPECT_EQ(visibleTextOf(record, "title"), "<期中>");
    EXPECT_EQ(visibleTextOf(record, "count"), "3");
    EXPECT_EQ(visibleTextOr(record, "none", "未知"), "未知");
    // Keeping entities does not mean keeping placeholders: "<null>" is still empty in this form.
    EXPECT_EQ(valueTextOf(record, "none"), "");
}

class DefaultsTest : public testing_support::AppTest {};

TEST_F(DefaultsTest, ValuesSurviveAReloadFromDisk) {
    auto& d = UserDefaults::standard();
    d.setBool("IsFollowSystemLanguage", true);
    d.setString("user:42", "2026-01-05 08:00:00");
    d.setObject("list", json::array({1, "two"}));
    // The explicit length keeps the trailing NUL as a fifth byte. The first byte is not valid
    // UTF-8 on its own, so data needs a form of its own to survive in a JSON file.
    d.setData("thumb", std::string("\x89PNG\0", 5));
    d.setString("quote", "it's \"fine\"");
    UserDefaults::reloadStandard();
    // The store is asked for again after the reload, so these readings come from what was on disk
    // and not through the earlier reference.
    auto& again = UserDefaults::standard();
    EXPECT_TRUE(again.boolForKey("IsFollowSystemLanguage"));
    EXPECT_EQ(again.stringForKey("user:42"), "2026-01-05 08:00:00");
    EXPECT_EQ(again.arrayForKey("list"), json::array({1, "two"}));
    EXPECT_EQ(again.dataForKey("thumb"), std::string("\x89PNG\0", 5));
    EXPECT_EQ(again.stringForKey("quote"), "it's \"fine\"");
    // An absent text is told apart by an empty optional, whereas an absent integer reads 0, the
    // same as a stored 0; hasKey can tell those two apart.
    EXPECT_FALSE(again.stringForKey("absent"));
    EXPECT_EQ(again.integerForKey("absent"), 0);
    again.removeObjectForKey("list");
    UserDefaults::reloadStandard();
    EXPECT_TRUE(UserDefaults::standard().arrayForKey("list").is_null());
}

TEST_F(DefaultsTest, UnreadableFileStartsEmptyInsteadOfFailing) {
    // The temporary stream is closed at the end of this statement, so the broken text is on disk
    // before the reload reads it.
    std::ofstream(UserDefaults::standard().file()) << "{broken";
    UserDefaults::reloadStandard();
    EXPECT_FALSE(UserDefaults::standard().hasKey("anything"));
    // The store must also remain writable: this write replaces the broken file, as the second
    // reload proves.
    UserDefaults::standard().setInteger("n", 3);
    UserDefaults::reloadStandard();
    EXPECT_EQ(UserDefaults::standard().integerForKey("n"), 3);
}

// A value set to what it already is leaves the file alone (a start sets the same settings
// each time); a change, or a write that failed before, writes it.
TEST_F(DefaultsTest, OnlyAChangeOrAnEarlierFailedWriteRewritesTheFile) {
    auto& d = UserDefaults::standard();
    const auto file = d.file();
    // The final false makes the parser return a discarded value instead of throwing, and a file
    // that cannot be read is taken as JSON null, so a wrong file shows up as a failed comparison.
    const auto onDisk = [&] { return nlohmann::json::parse(readFile(file).value_or("null"), nullptr, false); };
    d.setObjects({{"server", "10.0.0.1"}, {"port", "80"}});
    EXPECT_EQ(onDisk(), (json{{"server", "10.0.0.1"}, {"port", "80"}}));

    // The file changed behind the store's back shows whether a call wrote it.
    const auto mark = [&] { std::ofstream(file) << R"({"marker": 1})"; };
    // From here the file and the store in memory disagree, so any write, even one of unchanged
    // values, would wipe out the marker.
    mark();
    d.setString("server", "10.0.0.1");
    d.setObjects({{"server", "10.0.0.1"}, {"port", "80"}});
    d.removeObjectForKey("absent");
    d.synchronize();
    EXPECT_EQ(onDisk(), (json{{"marker", 1}})) << "nothing changed, nothing written";

    // A null given for a key removes it. The server is the same as before, so the removal alone
    // has to cause this write.
    d.setObjects({{"server", "10.0.0.1"}, {"port", nullptr}});
    EXPECT_EQ(onDisk(), (json{{"server", "10.0.0.1"}})) << "a removal is a change";

    // A full disk: the change is kept in memory, and written once the disk takes it.
    setStorageFault(file.parent_path(), ENOSPC);
    d.setString("server", "10.0.0.2");
    setStorageFault(file.parent_path(), 0);
    EXPECT_EQ(onDisk(), (json{{"server", "10.0.0.1"}}));
    EXPECT_EQ(d.stringForKey("server"), "10.0.0.2");
    d.setString("server", "10.0.0.2");
    EXPECT_EQ(onDisk(), (json{{"server", "10.0.0.2"}})) << "the same value again, after a failed write";

    setStorageFault(file.parent_path(), ENOSPC);
    d.setString("port", "8080");
    setStorageFault(file.parent_path(), 0);
    // synchronize() makes up for a failed write too, although no value has changed since; above,
    // with nothing owed, it left the file alone.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(onDisk(), (json{{"server", "10.0.0.2"}, {"port", "8080"}}));
}

TEST_F(DefaultsTest, NonUtf8TextDoesNotLoseTheStore) {
    auto& d = UserDefaults::standard();
    d.setString("good", "kept");
    // By default nlohmann::json throws when it writes out text that is not UTF-8. The store has to
    // cope with that, or a single bad value would keep every other setting from being saved. What
    // the bad value itself reads as afterwards is left open.
    d.setString("bad", "a\xff");
    UserDefaults::reloadStandard();
    EXPECT_EQ(UserDefaults::standard().stringForKey("good"), "kept");
}

TEST_F(DefaultsTest, HomeFoldersExistAndResourcesRefuseEscapes) {
    EXPECT_TRUE(std::filesystem::is_directory(Paths::documentsDirectory()));
    EXPECT_TRUE(std::filesystem::is_directory(Paths::cachesDirectory()));
    // A path that climbs out of the resources gives an empty path, the same answer as for a
    // missing file, so callers need only one check.
    EXPECT_TRUE(Paths::resourcePath("../../etc/passwd").empty());
    EXPECT_TRUE(Paths::resourcePath("definitely-missing.png").empty());
}

}  // namespace
