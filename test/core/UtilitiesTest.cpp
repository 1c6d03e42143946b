/*
 * Pins the results of the app's small helpers: cache file paths and their age, recording lengths,
 * time texts, text checks, stored fields, MD5 digests, pinyin initials and the question whether an
 * account still lacks a class. The cache tests meet in one Downloads folder, which
 * getPathByFileName makes and cleanCacheFiles removes, so the order of calls inside a test
 * matters. Tests that depend on time move the fixture's clock by hand instead of waiting. The
 * digest and pinyin tests need no fixture, while JoinGuardTest changes the shared account and
 * resets it after each test.
 */
#include "core/MVTAccount.h"
#include "core/MVTPublicMethod.h"
#include "core/MyMD5.h"
#include "core/PinyinInitial.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"
#include "support/AppTest.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixture for the helpers that touch files, settings or the clock. Its own helpers prepare files
// with a chosen age or length, which the tests then measure through MVTPublicMethod.
class UtilitiesTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The expected time texts are Shanghai times, eight hours ahead of UTC, so the zone is
        // fixed here and not taken from the machine.
        platform::setLocalTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        platform::setLocalTimeZone("");
        AppTest::TearDown();
    }

    // Builds the path without making the folder, unlike getPathByFileName, so a test can ask
    // whether the folder exists without changing the answer.
    fs::path downloads() const { return platform::Paths::documentsDirectory() / "Downloads"; }

    // Sets access and modification time alike, cut to whole seconds. A failed assertion ends only
    // this helper; the test that called it goes on and is marked as failed.
    static void setModificationTime(const fs::path& path, double seconds) {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // A mono 16-bit recording of `seconds` at 8000 Hz, as the recorder writes it.
    static void writeWav(const fs::path& path, double seconds) {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // Rounded, not cut, so that a product falling just below a whole number loses no sample:
        // 0.4 s gives 3200 samples and 59.5 s gives 476000. All are zero, since only the length is
        // measured.
        std::vector<short> samples(static_cast<size_t>(std::lround(seconds * 8000)), 0);
        sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
        // Closing completes the file, header included, so it has to happen before the length is
        // read back.
        sf_close(file);
    }
};

TEST_F(UtilitiesTest, CachePathsLiveInTheDownloadsFolderWhichIsMadeOnFirstUse) {
    // Has to come before the first getPathByFileName: asking for a path is enough to make the
    // folder, even though no file is written.
    ASSERT_FALSE(fs::exists(downloads()));
    EXPECT_EQ(MVTPublicMethod::getPathByFileName("1024", "png"), (downloads() / "1024.png").string());
    EXPECT_TRUE(fs::is_directory(downloads()));
    EXPECT_EQ(MVTPublicMethod::getPathByFileName("20260105160000wavToAmr", "amr"),
              (downloads() / "20260105160000wavToAmr.amr").string());
}

TEST_F(UtilitiesTest, CachePathOfANameWithSeparatorsStaysInsideTheCache) {
    struct Case {
        const char* name;
        const char* type;
        const char* file;
    };
    // One leading "/" is dropped and each further separator becomes "_", in the name and in the
    // type; dots stay. So "//tmp/x" loses its first slash and gives "_tmp_x.png", and "/attachs_1"
    // with type "../x" gives "attachs_1", the joining dot and ".._x", which reads
    // "attachs_1..._x".
    const Case cases[] = {
        // The attachment names begin with "/": it adds no folder level.
        {"/attachs_880003", "txt", "attachs_880003.txt"},
        {"/attachs_7", "wav", "attachs_7.wav"},
        // Any other separator, from an id or a type the service sent, stays in the name.
        {"/attachs_../../etc/passwd", "png", "attachs_.._.._etc_passwd.png"},
        {"//tmp/x", "png", "_tmp_x.png"},
        {"../../etc/passwd", "png", ".._.._etc_passwd.png"},
        {"a/b", "png", "a_b.png"},
        {"/attachs_1", "../x", "attachs_1..._x"},
        // Names that would be the cache folder itself or its parent.
        {".", "", "__"},
        {"", "", "_"},
        {"/", "", "_"},
    };
    for (const Case& c : cases) {
        fs::path path = MVTPublicMethod::getPathByFileName(c.name, c.type);
        EXPECT_EQ(path, downloads() / c.file) << c.name << " " << c.type;
        // The file has to lie directly in the folder, with no level in between.
        EXPECT_EQ(path.parent_path(), downloads()) << c.name;
    }
}

TEST_F(UtilitiesTest, FilesAndFoldersCanBeFoundAndDeleted) {
    // Only a name so far: the file itself is not there until it is written below, so the first
    // delete has nothing to remove and must answer false.
    std::string file = MVTPublicMethod::getPathByFileName("note", "txt");
    EXPECT_FALSE(MVTPublicMethod::fileExistsAtPath(file));
    EXPECT_FALSE(MVTPublicMethod::deleteFileAtPath(file));

    ASSERT_TRUE(platform::writeFileAtomically(file, "x"));
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(file));
    EXPECT_TRUE(MVTPublicMethod::deleteFileAtPath(file));
    EXPECT_FALSE(MVTPublicMethod::fileExistsAtPath(file));

    fs::path folder = platform::Paths::documentsDirectory() / "attachs";
    // The write makes the missing folders on the way, so the delete below meets a folder that is
    // not empty and has to remove it with its contents.
    ASSERT_TRUE(platform::writeFileAtomically(folder / "inner" / "a.doc", "doc"));
    EXPECT_TRUE(MVTPublicMethod::fileExistsAtPath(folder.string()));
    EXPECT_TRUE(MVTPublicMethod::deleteFileAtPath(folder.string()));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(MVTPublicMethod::fileExistsAtPath(""));
}

TEST_F(UtilitiesTest, CachedFilesAreFreshForSevenDaysAfterTheirLastChange) {
    const double day = 86400;
    struct Case {
        const char* what;
        double age;
        bool fresh;
    };
    // The limit itself still counts: an age of 604800 seconds is fresh and 604801 is not. A time
    // in the future gives a negative age, which is below the limit and therefore fresh.
    const Case cases[] = {
        {"changed just now", 0, true},
        {"6 days ago", 6 * day, true},
        {"exactly 7 days ago", 7 * day, true},
        {"7 days and a second ago", 7 * day + 1, false},
        {"8 days ago", 8 * day, false},
        {"in the future", -day, true},
    };
    std::string path = MVTPublicMethod::getPathByFileName("avatar", "png");
    ASSERT_TRUE(platform::writeFileAtomically(path, "png"));
    for (const auto& c : cases) {
        // One file is stamped anew for each case. The case of exactly 7 days works because the
        // manual clock stands still between the stamp and the check; a running clock would push it
        // over the limit.
        setModificationTime(path, platform::now() - c.age);
        EXPECT_EQ(MVTPublicMethod::isNewmodify(path), c.fresh) << c.what;
    }
    // Freshness follows the app's clock, not the wall clock.
    setModificationTime(path, platform::now() - 6 * day);
    // Six days of age and two more make eight, past the limit, although the file was not touched
    // in between.
    clock_->advance(2 * day);
    EXPECT_FALSE(MVTPublicMethod::isNewmodify(path));
    // A file that does not exist is not fresh; the question has an answer and is no error.
    EXPECT_FALSE(MVTPublicMethod::isNewmodify(MVTPublicMethod::getPathByFileName("missing", "png")));
}

TEST_F(UtilitiesTest, CleaningTheCacheRemovesTheDownloadsFolderAndSaysSo) {
    // Asked before any getPathByFileName, which would make the folder and change the answer.
    auto nothing = MVTPublicMethod::cleanCacheFiles();
    EXPECT_FALSE(nothing.hadFolder);  // no folder: nothing to report

    ASSERT_TRUE(platform::writeFileAtomically(MVTPublicMethod::getPathByFileName("a", "png"), "a"));
    ASSERT_TRUE(platform::writeFileAtomically(MVTPublicMethod::getPathByFileName("b", "amr"), "b"));
    // Lies beside the Downloads folder, not in it, to show that the cleaning goes no further than
    // that folder.
    fs::path other = platform::Paths::documentsDirectory() / "keep.txt";
    ASSERT_TRUE(platform::writeFileAtomically(other, "keep"));

    auto done = MVTPublicMethod::cleanCacheFiles();
    EXPECT_TRUE(done.hadFolder);
    EXPECT_TRUE(done.succeeded);
    EXPECT_EQ(done.message, "清除缓存成功");
    EXPECT_FALSE(fs::exists(downloads()));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(UtilitiesTest, RecordingLengthIsRoundedToWholeSeconds) {
    struct Case {
        const char* name;
        double seconds;
        int expected;
    };
    // Half a second rounds up, so 59.5 gives 60, while 0.4 gives 0. A very short recording
    // therefore has the same length as a missing or unreadable one.
    const Case cases[] = {{"short", 0.4, 0}, {"two", 2.4, 2}, {"three", 2.6, 3}, {"long", 59.5, 60}};
    for (const auto& c : cases) {
        // getVedioLength takes the bare name and finds the "wav" of that name in the cache, so the
        // recording has to be written to exactly this path.
        writeWav(MVTPublicMethod::getPathByFileName(c.name, "wav"), c.seconds);
        EXPECT_EQ(MVTPublicMethod::getVedioLength(c.name), c.expected) << c.name;
    }
    // Neither a missing file nor one that is no recording raises an error: both have the length 0.
    EXPECT_EQ(MVTPublicMethod::getVedioLength("missing"), 0);
    ASSERT_TRUE(platform::writeFileAtomically(MVTPublicMethod::getPathByFileName("junk", "wav"),
                                              "not a wave file at all"));
    EXPECT_EQ(MVTPublicMethod::getVedioLength("junk"), 0);
}

TEST_F(UtilitiesTest, RecorderSettingsAreEightKilohertzMonoSixteenBitPcm) {
    // The same rate, channel count and sample width that writeWav uses, so the recordings made in
    // these tests have the recorder's format.
    auto settings = MVTPublicMethod::getAudioRecorderSettingDict();
    EXPECT_EQ(settings["sampleRate"].get<double>(), 8000.0);
    EXPECT_EQ(settings["format"], "linearPCM");
    EXPECT_EQ(settings["bitsPerSample"], 16);
    EXPECT_EQ(settings["channels"], 1);
}

TEST_F(UtilitiesTest, TimeTextsUseTheLocalZoneAndTheAppClock) {
    // The manual clock starts at 2026-01-05 08:00:00 UTC, 16:00 in Shanghai.
    EXPECT_EQ(MVTPublicMethod::getCurrentTimeString(), "20260105160000");
    // The fraction is dropped, not rounded: 61.7 seconds after 16:00:00 is 16:01:01, where
    // rounding would give 16:01:02.
    clock_->advance(61.7);
    EXPECT_EQ(MVTPublicMethod::getCurrentTimeString(), "20260105160101");

    // 1767628799 is 28799 seconds after 16:00:00, which is 23:59:59 in Shanghai, and the next
    // second begins the new day; seconds are cut off in the text. The last case is the largest
    // 32-bit time, 03:14:07 UTC on 19 January 2038. The year does not appear in the text.
    struct Case {
        int seconds;
        const char* text;
    };
    // No time (0) is no text, never 1970.
    const Case cases[] = {{0, ""}, {1767600000, "01-05 16:00"}, {1767628799, "01-05 23:59"},
                          {1767628800, "01-06 00:00"}, {2147483647, "01-19 11:14"}};
    for (const auto& c : cases) EXPECT_EQ(MVTPublicMethod::timeString(c.seconds), c.text) << c.seconds;
}

TEST_F(UtilitiesTest, UuidsAreThirtyTwoUppercaseHexDigitsAndNeverRepeat) {
    // A set keeps equal texts once, so its size at the end equals the number of rounds only when
    // no UUID came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string uuid = MVTPublicMethod::generateUUID();
        // An assertion and not an expectation, because the check of uuid[12] below needs a text at
        // least that long.
        ASSERT_EQ(uuid.size(), 32u);
        EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << uuid;
        EXPECT_EQ(uuid[12], '4') << uuid;  // a random (version 4) UUID
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST_F(UtilitiesTest, DeviceModelIsAStableNonEmptyText) {
    std::string model = MVTPublicMethod::currentDevicemodel();
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(model, MVTPublicMethod::currentDevicemodel());
    EXPECT_EQ(model.find('/'), std::string::npos);  // it becomes part of file names
}

TEST_F(UtilitiesTest, NullTestFollowsTheTextOfTheValue) {
    using platform::Json;
    // The delimiter "j" is needed: the value "(null)" contains a closing bracket followed by a
    // quote, which would end a plain raw string in the middle of the JSON.
    const Json reply = Json::parse(R"j({"name": null, "zero": 0, "blank": " ", "text": "(null)"})j");
    struct Case {
        const char* what;
        Json value;
        bool isNull;
    };
    // What counts is the text a value would show, so the written words "<null>" and "(null)" are
    // null as well. Zero, false and a single space are values: nothing is trimmed, and false is
    // not taken for absence.
    const Case cases[] = {
        {"absent key", platform::valueFor(reply, "missing"), true},
        {"JSON null", reply["name"], true},
        {"empty text", "", true},
        {"text <null>", "<null>", true},
        {"text (null)", reply["text"], true},
        {"single space", reply["blank"], false},
        {"number 0", reply["zero"], false},
        {"false", false, false},
        {"ordinary text", "张三", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MVTPublicMethod::stringIsClassNull(c.value), c.isNull) << c.what;
}

TEST_F(UtilitiesTest, ValuesUnderAKeyAreJoinedByTheirText) {
    using platform::Json;
    EXPECT_EQ(MVTPublicMethod::getAllDataBeAString(Json::array(), "uid"), "");
    // Each element keeps its place in the result, whatever it holds: a JSON null is written as
    // "<null>" and a missing key as "(null)". Five elements give five parts, so positions in the
    // text still match positions in the list.
    Json list = Json::parse(R"([{"uid": 12}, {"uid": "u7"}, {"uid": null}, {"name": "x"}, {"uid": 2.5}])");
    EXPECT_EQ(MVTPublicMethod::getAllDataBeAString(list, "uid"), "12,u7,<null>,(null),2.5");
    EXPECT_EQ(MVTPublicMethod::getAllDataBeAString(Json::parse(R"([{"uid": "1"}])"), "uid"), "1");
}

TEST_F(UtilitiesTest, SupportedFileTypesAreComparedInLowerCase) {
    struct Case {
        const char* extension;
        bool supported;
    };
    // Upper and lower case do not matter, but the whole extension has to match: "pd" is no
    // shortened "pdf", "htm" does not pass for "html", and a trailing space is not trimmed.
    const Case cases[] = {{"pdf", true},  {"PDF", true},  {"Docx", true}, {"aac", true}, {"m4r", true},
                          {"rar", true},  {"html", true}, {"exe", false}, {"", false},   {"pd", false},
                          {"htm", false}, {"pdf ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MVTPublicMethod::isSupportFileType(c.extension), c.supported) << c.extension;
}

TEST_F(UtilitiesTest, MobileNumbersMatchTheWholePattern) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Eleven digits are needed, and the first three decide: 150 and 159 pass but 154 does not, and
    // 170 and 147 are refused too. The case with a final newline makes sure that the match does
    // not stop just before the line end.
    const Case cases[] = {
        {"13812345678", true},   {"13012345678", true},   {"15012345678", true},
        {"15912345678", true},   {"18012345678", true},   {"18912345678", true},
        {"15412345678", false},  {"17012345678", false},  {"14712345678", false},
        {"1381234567", false},   {"138123456789", false}, {"1381234567a", false},
        {" 13812345678", false}, {"13812345678\n", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MVTPublicMethod::validateMobile(c.text), c.valid) << c.text;
}

TEST_F(UtilitiesTest, EmailAddressesMatchTheWholePattern) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The last part passes with two letters (cn) and four (info), and fails with one (c) and six
    // (museum). A dot after the "@" is required, a second "@" is refused, and neither spaces nor
    // Chinese characters are allowed.
    const Case cases[] = {
        {"teacher@school.cn", true},     {"a.b_c%d+e-f@mail-1.example.com", true},
        {"x@y.info", true},              {"x@y.c", false},
        {"x@y.museum", false},           {"x@ycom", false},
        {"@school.cn", false},           {"teacher@", false},
        {"teacher@school.cn ", false},   {"张@school.cn", false},
        {"a@b@school.cn", false},        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MVTPublicMethod::validateEmail(c.text), c.valid) << c.text;
}

TEST_F(UtilitiesTest, FieldsAreStoredOrRemovedAndWrittenThrough) {
    MVTPublicMethod::setField("10.0.0.2", "HTTPSERVER");
    MVTPublicMethod::setField("8080", "HTTPPORT");
    // Without the reload the checks could be met by values held in memory; after it they show that
    // setField has already stored them.
    platform::UserDefaults::reloadStandard();  // what a fresh start reads back
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("HTTPSERVER"), "10.0.0.2");
    EXPECT_EQ(defaults.stringForKey("HTTPPORT"), "8080");

    // This second write to HTTPPORT has to take the key away altogether, which hasKey shows, and
    // must leave HTTPSERVER as it was.
    MVTPublicMethod::setField("", "HTTPPORT");
    platform::UserDefaults::reloadStandard();
    EXPECT_FALSE(platform::UserDefaults::standard().hasKey("HTTPPORT"));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("HTTPSERVER"), "10.0.0.2");
}

TEST(MyMD5Test, DigestsAreLowercaseHexOfTheBytesUpToTheFirstZero) {
    // Gives a text of any length by repeating the alphabet: letters(28) ends in "zab".
    auto letters = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += char('a' + i % 26);
        return text;
    };
    struct Case {
        std::string text;
        const char* digest;
    };
    // MD5 works on blocks of 64 bytes and adds one marker byte and eight bytes of length. So 55
    // bytes just fill a block (55 + 1 + 8 = 64) and 56 need a second one; 119 and 120 are the same
    // border one block later. In the last two cases the explicit length keeps the zero bytes in
    // the text, and the digest still equals that of the part before the first zero: "abc", then
    // nothing.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
        // Around the ends of a block, where the length goes into the last block or a block of its own.
        {letters(55), "0d7ae056b2f015cd7dc67494efd658f1"},
        {letters(56), "31fcfb5165169eb55898e7e4cf34d19a"},
        {letters(63), "1b30c0670c15e7da3c2ba7bce77ebe99"},
        {letters(64), "a2eaf6295c32adc403865fd96a2f182b"},
        {letters(65), "eba2cce0ca8df47e62414a736b3105a2"},
        {letters(119), "b05187e08da41fa3ef16bd56afaafd99"},
        {letters(120), "62af9b597a9f55e16ab2b897387fc052"},
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("\0abc", 4), "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& c : cases) EXPECT_EQ(MyMD5::md5(c.text), c.digest) << c.text;
}

TEST(PinyinInitialTest, CharactersGiveTheFirstLetterOfTheirReading) {
    struct Case {
        char16_t unit;
        int expected;
    };
    // Outside the table a character gives its low byte as a signed number: 0x4DFF ends in 0xFF,
    // which is -1, and 0x9FA7 ends in 0xA7, which is -89. 0x9FA6 is the exception: it gives 0 and
    // not its low byte. ASCII characters come back unchanged by the same rule, with their case
    // kept.
    const Case cases[] = {
        {u'一', 'y'}, {u'丁', 'd'}, {u'中', 'z'}, {u'国', 'g'}, {u'学', 'x'}, {u'陈', 'c'},
        {u'张', 'z'}, {u'王', 'w'}, {u'李', 'l'}, {u'欧', 'o'}, {u'安', 'a'}, {u'恩', 'e'},
        {u'兙', 's'},  // a reading the transliterator lacks, filled in by hand
        {0x9FA6, 0},
        {u'A', 'A'}, {u'z', 'z'}, {u'7', '7'}, {u'#', '#'},
        {0x9FA7, static_cast<signed char>(0xA7)},  // past the table: the low byte, signed
        {0x4DFF, -1},                               // just before it
        {0xFF21, 0x21},                             // full-width A: low byte "!"
    };
    for (const auto& c : cases)
        EXPECT_EQ(pinyinInitialOfCharacter(c.unit), c.expected) << std::hex << int(c.unit);
}

TEST(PinyinInitialTest, EveryTableEntryIsALetterThatCanBeginAPinyinSyllable) {
    // Goes through all 20902 characters from 0x4E00 to 0x9FA5, so a gap in the table, which would
    // give 0, cannot go unnoticed.
    for (char16_t unit = 0x4E00; unit <= 0x9FA5; ++unit) {
        signed char letter = pinyinInitialOfCharacter(unit);
        // No pinyin syllable begins with i, u or v. The assertion stops at the first wrong entry
        // and names it, so a shifted table does not print thousands of failures.
        ASSERT_TRUE(letter >= 'a' && letter <= 'z' && letter != 'i' && letter != 'u' && letter != 'v')
            << std::hex << int(unit) << " gives " << int(letter);
    }
}

}  // namespace

namespace {

// Works on the account that the whole process shares, so each test has to leave it reset;
// otherwise its last role and class id would reach the tests after it.
class JoinGuardTest : public testing_support::AppTest {
protected:
    void TearDown() override {
        MVTAccount::resetSharedInstanceForTests();
        AppTest::TearDown();
    }
};

TEST_F(JoinGuardTest, OnlyTeachersStudentsAndParentsWithoutAClassAreSentToJoinOne) {
    struct Case {
        std::optional<std::string> role;
        std::optional<std::string> classId;
        bool unClassed;
    };
    // The role is compared exactly, so "Teacher" is none of the three, and an absent role is not
    // either. An absent class id counts as having no class, while one id or a list such as
    // "101,102" counts as having one.
    const Case cases[] = {
        {"teacher", "", true},          {"student", "", true},        {"parent", "", true},
        {"student", std::nullopt, true}, {"teacher", "101", false},     {"parent", "101,102", false},
        {"admin", "", false},            {"system", "", false},         {std::nullopt, "", false},
        {"Teacher", "", false},
    };
    for (const auto& c : cases) {
        // Role and class id are both set in each round, since the shared account would otherwise
        // keep a value from the case before.
        MVTAccount::sharedInstance().setRole(c.role);
        MVTAccount::sharedInstance().setClassId(c.classId);
        EXPECT_EQ(MVTPublicMethod::isUnClassId(), c.unClassed)
            << c.role.value_or("(absent)") << " / " << c.classId.value_or("(absent)");
    }
}

}  // namespace
