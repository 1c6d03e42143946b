#include "core/InternationalControl.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/AppTest.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets LANGUAGE and LANG for one test and puts the old values back.
class ScopedLocale {
public:
    ScopedLocale(const char* language, const char* lang) {
        save("LANGUAGE", savedLanguage_);
        save("LANG", savedLang_);
        set("LANGUAGE", language);
        set("LANG", lang);
    }
    ~ScopedLocale() {
        set("LANGUAGE", savedLanguage_ ? savedLanguage_->c_str() : nullptr);
        set("LANG", savedLang_ ? savedLang_->c_str() : nullptr);
    }

private:
    static void save(const char* name, std::optional<std::string>& slot) {
        if (const char* value = std::getenv(name)) slot = value;
    }
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::optional<std::string> savedLanguage_, savedLang_;
};

class InternationalControlTest : public testing_support::AppTest {
protected:
    fs::path languageFile() const { return platform::Paths::documentsDirectory() / "userLanguage"; }
    std::optional<std::string> storedText() const { return platform::readFile(languageFile()); }
    bool following() const {
        return platform::UserDefaults::standard().boolForKey(InternationalControl::kIsFollowSystemLanguage);
    }
};

TEST_F(InternationalControlTest, FirstUseFollowsTheSystemLanguage) {
    struct Case {
        const char* language;  // LANGUAGE, or nullptr when unset
        const char* lang;      // LANG, or nullptr when unset
        const char* stored;
        const char* ok;        // what "确定" shows
    };
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", "zh-Hans", "确定"},
        {nullptr, "en_US.UTF-8", "en", "OK"},
        {nullptr, "fr_FR.UTF-8", "en", "OK"},
        {nullptr, "C", "en", "OK"},
        {nullptr, nullptr, "en", "OK"},
        {"zh_CN:en_US", "en_US.UTF-8", "zh-Hans", "确定"},
        {"en_GB:zh_CN", "zh_CN.UTF-8", "en", "OK"},
        {"", "zh_SG.UTF-8", "zh-Hans", "确定"},
        {nullptr, "zh", "zh-Hans", "确定"},
        // The traditional script is "zh-Hant" on the handset: any code but "zh-Hans" and "en"
        // counts as English.
        {"", "zh_TW.UTF-8", "en", "OK"},
        {nullptr, "zh_HK.UTF-8", "en", "OK"},
        {"zh_MO", "zh_CN.UTF-8", "en", "OK"},
        {nullptr, "zh_Hant_TW", "en", "OK"},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove(languageFile(), ec);
        platform::UserDefaults::standard().removeObjectForKey(InternationalControl::kIsFollowSystemLanguage);
        ScopedLocale locale(c.language, c.lang);
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " / " + (c.lang ? c.lang : "-"));

        EXPECT_EQ(InternationalControl::getUserlanguage(), "");
        EXPECT_EQ(localized("确定"), c.ok);
        EXPECT_EQ(storedText(), c.stored);
        EXPECT_TRUE(following());
    }
}

TEST_F(InternationalControlTest, ChoosingALanguageSwitchesEveryLookup) {
    ScopedLocale locale(nullptr, "zh_CN.UTF-8");
    EXPECT_EQ(localized("提示"), "提示");

    InternationalControl::setUserlanguage("en", false);
    EXPECT_EQ(InternationalControl::userLanguage(), "en");
    EXPECT_FALSE(following());
    EXPECT_EQ(localized("提示"), "Notice");
    EXPECT_EQ(localized("没有网络,请检查网络连接"),
              "No network connection. Please check your network settings.");

    InternationalControl::setUserlanguage("zh-Hans", false);
    EXPECT_EQ(localized("提示"), "提示");
    EXPECT_EQ(InternationalControl::bundle()->code(), "zh-Hans");
}

TEST_F(InternationalControlTest, AKeyWithoutATranslationShowsTheChineseText) {
    InternationalControl::setUserlanguage("en", false);
    EXPECT_EQ(localized("这句话没有英文"), "这句话没有英文");
    EXPECT_EQ(localized(""), "");
    InternationalControl::setUserlanguage("zh-Hans", false);
    EXPECT_EQ(localized("这句话没有英文"), "这句话没有英文");
}

TEST_F(InternationalControlTest, StoredTextsAreReadAsTheLanguageInForce) {
    ScopedLocale locale(nullptr, "zh_CN.UTF-8");
    struct Case {
        std::string fileText;
        const char* read;    // getUserlanguage
        const char* ok;      // what "确定" shows afterwards
        const char* stored;  // the file after the lookup
    };
    const Case cases[] = {
        {"zh-Hans", "zh-Hans", "确定", "zh-Hans"},
        {"en", "en", "OK", "en"},
        {"fr", "en", "OK", "fr"},
        {"zh-Hans-CN", "en", "OK", "zh-Hans-CN"},
        {"en\n", "en", "OK", "en\n"},
        // Nothing stored: the next lookup follows the system again and stores its language.
        {"", "", "确定", "zh-Hans"},
        {"(null)", "", "确定", "zh-Hans"},
        {"<null>", "", "确定", "zh-Hans"},
        {"\xff\xfe", "", "确定", "zh-Hans"},  // not UTF-8: unreadable
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::writeFileAtomically(languageFile(), c.fileText));
        SCOPED_TRACE(c.fileText);
        EXPECT_EQ(InternationalControl::getUserlanguage(), c.read);
        EXPECT_EQ(localized("确定"), c.ok);
        EXPECT_EQ(storedText(), c.stored);
    }
}

TEST_F(InternationalControlTest, AFailedStoreChangesNothing) {
    InternationalControl::setUserlanguage("zh-Hans", true);
    ASSERT_TRUE(following());
    // A folder where the language file should be: the file cannot be written.
    std::error_code ec;
    fs::remove(languageFile(), ec);
    fs::create_directories(languageFile() / "blocked", ec);

    InternationalControl::setUserlanguage("en", false);
    EXPECT_TRUE(following());
    EXPECT_TRUE(fs::is_directory(languageFile()));
}

TEST_F(InternationalControlTest, TablesAreLoadedOncePerLanguageSwitch) {
    InternationalControl::setUserlanguage("en", false);
    auto first = InternationalControl::bundle();
    EXPECT_EQ(InternationalControl::bundle(), first);
    InternationalControl::setUserlanguage("zh-Hans", false);
    auto chinese = InternationalControl::bundle();
    EXPECT_NE(chinese, first);
    EXPECT_EQ(InternationalControl::bundle(), chinese);
    // A lookup keeps working with the bundle it resolved, whatever happens meanwhile.
    InternationalControl::setUserlanguage("en", false);
    EXPECT_EQ(first->localizedStringForKey("确定"), "OK");
    EXPECT_EQ(chinese->localizedStringForKey("确定"), "确定");
}

TEST_F(InternationalControlTest, LookupsOnOtherThreadsSeeOneLanguageOrTheOther) {
    InternationalControl::setUserlanguage("en", false);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                std::string text = localized("确定");
                if (text != "OK" && text != "确定") ++wrong;
            }
        });
    }
    for (int i = 0; i < 40; ++i) InternationalControl::setUserlanguage(i % 2 ? "en" : "zh-Hans", false);
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST(TextBundleTest, StringsTablesAreParsedRobustly) {
    const std::string text =
        "\xEF\xBB\xBF/* header\n spanning lines */\n"
        "\"确定\" = \"OK\";\n"
        "// a line comment\n"
        "  \"引号\"=\"Say \\\"hi\\\"\\n\\tthen go\" ;\n"
        "\"坏的 = \"lost\";\n"                  // unterminated key: this line only is lost
        "\"无等号\" \"x\";\n"                    // no "=": skipped
        "garbage here;\n"
        "\"转义\" = \"\\u00e9\\uD83D\\uDE00\\\\\";\n"
        "\"没分号\" = \"fine\"\n"
        "\"重复\" = \"first\";\n"
        "\"重复\" = \"second\";\n"
        "\"最后\" = \"last\";";
    auto table = TextBundle::parseStrings(text);
    const std::map<std::string, std::string> expected = {
        {"确定", "OK"},
        {"引号", "Say \"hi\"\n\tthen go"},
        {"转义", "\xC3\xA9\xF0\x9F\x98\x80\\"},
        {"没分号", "fine"},
        {"重复", "second"},
        {"最后", "last"},
    };
    EXPECT_EQ(table, expected);
}

TEST(TextBundleTest, TablesSavedAsUtf16AreRead) {
    // "提示" = "Notice"; in UTF-16 little endian with its byte order mark.
    std::u16string source = u"\"提示\" = \"Notice\";\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : source) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    auto table = TextBundle::parseStrings(bytes);
    EXPECT_EQ(table, (std::map<std::string, std::string>{{"提示", "Notice"}}));
}

TEST(TextBundleTest, EveryChineseKeyHasAnEnglishText) {
    auto chinese = TextBundle::load("zh-Hans");
    auto english = TextBundle::load("en");
    ASSERT_GT(chinese->size(), 0u);
    auto table = TextBundle::parseStrings(
        platform::readFile(platform::Paths::resourcesDirectory() / "zh-Hans.lproj" / "InfoPlist.strings")
            .value_or(""));
    for (const auto& [key, value] : table) {
        EXPECT_NE(english->localizedStringForKey(key), key) << "no English text for " << key;
    }
}

// ---- The keys the code looks up ------------------------------------------------------

// The source text without its comments; string and character literals stay as written.
std::string withoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
            out.append(text, i, std::min(j + 1, text.size()) - i);
            i = j + 1;
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) break;
            out += ' ';
            i = end + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The text a C++ string literal's body stands for (the escapes the sources use).
std::string unescaped(const std::string& body) {
    std::string text;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            text += body[i];
            continue;
        }
        const char next = body[++i];
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return text;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The first non-blank character at or after `from` (0 at the end).
char nextVisible(const std::string& text, std::size_t from) {
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    return from < text.size() ? text[from] : 0;
}

// The last non-blank character before `end`, with the one before it (0 where there is none).
std::pair<char, char> previousVisible(const std::string& text, std::size_t end) {
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (end == 0) return {0, 0};
    return {text[end - 1], end > 1 ? text[end - 2] : 0};
}

// The keys in one argument of a lookup: a literal that is the whole argument or a branch
// of a conditional ("a ? "x" : "y""); a literal that is only part of an expression
// (compared, or joined to other text) names no key.
std::vector<std::string> literalKeys(const std::string& argument) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        if (c == '\'') {
            i = argument.find('\'', i + (argument[i + 1] == '\\' ? 3 : 2));
            if (i == std::string::npos) break;
            continue;
        }
        if (c != '"') continue;
        std::size_t end = i + 1;
        while (end < argument.size() && argument[end] != '"') end += argument[end] == '\\' ? 2 : 1;
        const auto [before, beforeThat] = previousVisible(argument, i);
        const bool opensBranch = before == 0 || before == '?' || (before == ':' && beforeThat != ':');
        const char after = nextVisible(argument, end + 1);
        if (opensBranch && (after == 0 || after == ':')) keys.push_back(unescaped(argument.substr(i + 1, end - i - 1)));
        i = end;
    }
    return keys;
}

// The literal a named constant stands for ("kPageName = "..."" in the file or a header beside it).
std::optional<std::string> constantText(const std::string& name, const fs::path& file,
                                        const std::map<fs::path, std::string>& sources) {
    const std::regex definition("\\b" + name + R"(\s*(\[\s*\])?\s*=\s*"((?:[^"\\]|\\.)*)\")");
    std::vector<fs::path> places{file};
    // The class's header: "MVTAppDelegate_PostQueue.cpp" belongs to "MVTAppDelegate.h".
    std::string stem = file.stem().string();
    for (;;) {
        places.push_back(file.parent_path() / (stem + ".h"));
        const auto part = stem.rfind('_');
        if (part == std::string::npos) break;
        stem.resize(part);
    }
    for (const auto& place : places) {
        auto source = sources.find(place);
        if (source == sources.end()) continue;
        std::smatch match;
        if (std::regex_search(source->second, match, definition)) return unescaped(match[2].str());
    }
    return std::nullopt;
}

// Every key the code under `root` looks up by a literal, with the first file that does.
std::map<std::string, std::string> keysLookedUp(const fs::path& root) {
    std::map<fs::path, std::string> sources;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            sources[entry.path()] = withoutComments(platform::readFile(entry.path()).value_or(""));
    }
    std::map<std::string, std::string> keys;
    const std::regex constant("^\\s*(k[A-Z][A-Za-z0-9_]*)\\s*$");
    for (const auto& [file, text] : sources) {
        for (const char* lookup : {"localized(", "localizedText("}) {
            const std::size_t length = std::strlen(lookup);
            for (std::size_t at = text.find(lookup); at != std::string::npos; at = text.find(lookup, at + length)) {
                if (at > 0 && isIdentifierChar(text[at - 1])) continue;
                // The argument runs to the matching parenthesis; literals may hold any.
                std::size_t end = at + length;
                for (int depth = 1; end < text.size() && depth > 0; ++end) {
                    const char c = text[end];
                    if (c == '"' || c == '\'') {
                        std::size_t close = end + 1;
                        while (close < text.size() && text[close] != c) close += text[close] == '\\' ? 2 : 1;
                        end = close;
                    } else if (c == '(') {
                        ++depth;
                    } else if (c == ')') {
                        --depth;
                    }
                }
                const std::string argument = text.substr(at + length, end - 1 - (at + length));
                std::vector<std::string> found = literalKeys(argument);
                std::smatch named;
                if (std::regex_match(argument, named, constant)) {
                    if (auto value = constantText(named[1].str(), file, sources)) found.push_back(*value);
                }
                const std::string where = fs::relative(file, root).string();
                for (auto& key : found) keys.emplace(std::move(key), where);
            }
        }
    }
    return keys;
}

// Every text the screens look up by a literal key is in both tables: a key missing from the
// English one shows Chinese to an English reader, one missing from the Chinese table shows
// the key only because the two happen to be the same.
TEST(TextBundleTest, EveryKeyTheCodeLooksUpIsInBothTables) {
    const fs::path sourceDir = TIRRA_SOURCE_DIR;
    auto table = [&](const char* code) {
        return TextBundle::parseStrings(
            platform::readFile(sourceDir / "resources" / (std::string(code) + ".lproj") / "InfoPlist.strings")
                .value_or(""));
    };
    const auto chinese = table("zh-Hans");
    const auto english = table("en");
    const auto keys = keysLookedUp(sourceDir);
    // The walk itself must find what it looks for: a lookup in a conditional, one through
    // the shared helper, one by a named constant.
    ASSERT_GT(keys.size(), 400u);
    for (const char* known : {"解散群组", "离开群组", "加载中", "提示"}) EXPECT_TRUE(keys.count(known)) << known;
    for (const auto& [key, file] : keys) {
        EXPECT_TRUE(chinese.count(key)) << "\"" << key << "\" (" << file << ") is missing from the Chinese table";
        // An English text may be empty: a measure word such as "项" has none.
        EXPECT_TRUE(english.count(key)) << "\"" << key << "\" (" << file << ") is missing from the English table";
        if (auto it = chinese.find(key); it != chinese.end()) {
            EXPECT_EQ(it->second, key) << "the Chinese table maps \"" << key << "\" to another text";
        }
    }
}

TEST(TextBundleTest, TheKeyWalkReadsLiteralsConditionalsAndNothingElse) {
    struct Case {
        const char* argument;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {R"("提示")", {"提示"}},
        {R"( agree ? "添加好友" : "忽略好友请求" )", {"添加好友", "忽略好友请求"}},
        {R"(schoolNotices ? "学校通知" : launcher.name)", {"学校通知"}},
        {R"(type == "course_homework" ? "作业" : "测验")", {"作业", "测验"}},
        {R"(std::string("a") + b)", {}},
        {R"(notices::isAdmin() ? "学校通知" : "选择班级")", {"学校通知", "选择班级"}},
        {R"("%@...    <span style=\"color:cornflowerblue;\">显示更多</span>")",
         {"%@...    <span style=\"color:cornflowerblue;\">显示更多</span>"}},
        {R"(key)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(literalKeys(c.argument), c.keys) << c.argument;
    EXPECT_EQ(withoutComments("a // localized(\"x\")\nb /* localized(\"y\") */ \"//z\""), "a \nb   \"//z\"");
}

}  // namespace
