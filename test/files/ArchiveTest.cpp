// Zip and rar extraction: names in GBK, flagged UTF-8 and with "\", entries that would
// leave the folder (skipped), links, size bounds, corrupt data and a stop half-way; RAR 4 and RAR 5
// from the store-only writer; parts of archives split into volumes, told as such.
#include "support/AppTest.h"
#include "support/FreshProcess.h"
#include "support/LoadedLibraries.h"
#include "support/PeerPrograms.h"
#include "support/RarWriter.h"
#include "support/ZipWriter.h"

#include "platform/Archive.h"
#include "platform/Files.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace platform;
using testing_support::RarEntry;
using testing_support::ZipEntry;

namespace {

// GBK bytes of a few names (an old Chinese archive writes these without any flag).
const std::string kGbkAnswers = "\xD7\xF7\xD2\xB5\xB4\xF0\xB0\xB8";  // 作业答案
// Neither constant is valid UTF-8, which is what makes the name decoder turn to the Chinese
// encoding.
const std::string kGbkUnit = "\xB5\xDA\xD2\xBB\xB5\xA5\xD4\xAA";     // 第一单元

// Archives are written straight into home_ and unpacked into home_/out, so one listing of home_
// shows the archive, the target and anything that strayed beside it.
class ArchiveTest : public testing_support::AppTest {
protected:
    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns a path.
    std::filesystem::path zip(const std::vector<ZipEntry>& entries, const std::string& name = "a.zip") {
        auto path = home_ / name;
        EXPECT_TRUE(testing_support::writeZipArchive(path, entries));
        return path;
    }
    // Stores ready-made bytes as they are, for RAR data and for archives spoiled on purpose.
    std::filesystem::path file(const std::string& bytes, const std::string& name) {
        auto path = home_ / name;
        EXPECT_TRUE(writeFileAtomically(path, bytes));
        return path;
    }
    // Every name below the home folder, to show that nothing was left beside the target.
    std::vector<std::string> leftovers() {
        // Looks at the top level of home_ only. The expected lists below all hold Documents,
        // Library and tmp, which these tests do not create themselves.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home_))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted. The order is by bytes, which
        // puts capitals first: "Library" comes before "a.zip".
        std::sort(names.begin(), names.end());
        return names;
    }
    // Gives the path without creating the folder, so a test can check that a failed extraction
    // left none.
    std::filesystem::path out() const { return home_ / "out"; }
};

// The file's entry comes before that of its folder, so the extraction has to make the parent
// folder itself when the file arrives.
TEST_F(ArchiveTest, GbkNamesWithBackslashesBecomeChineseFilesInSubfolders) {
    auto archive = zip({{kGbkUnit + "\\" + kGbkAnswers + ".txt", "答案一"},
                        {kGbkUnit + "\\", ""},
                        {"readme.txt", "hello"}});
    auto outcome = extractZipArchive(archive, out());
    ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
    EXPECT_EQ(readFile(out() / "第一单元" / "作业答案.txt"), "答案一");
    EXPECT_EQ(readFile(out() / "readme.txt"), "hello");
    // The folder entry is not counted as a file: three entries, two files.
    EXPECT_EQ(outcome.files, 2u);
}

// The flag must have no influence: the same bytes are tried with and without it and expect the
// same name. GBK bytes flagged as UTF-8 are the telling row, since the flag is then wrong and the
// bytes decide.
TEST_F(ArchiveTest, NamesAreUtf8WhenValidElseGb18030WhateverTheFlag) {
    struct Case {
        std::string raw;
        bool flag;
        std::string expected;
    } cases[] = {
        {"班级合影.jpg", true, "班级合影.jpg"},
        {"班级合影.jpg", false, "班级合影.jpg"},
        {kGbkAnswers + ".doc", false, "作业答案.doc"},
        {kGbkAnswers + ".doc", true, "作业答案.doc"},
        {"plain.txt", false, "plain.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected + (c.flag ? " flagged" : ""));
        EXPECT_EQ(decodeArchiveName(c.raw), c.expected);
        std::error_code ec;
        // The first two rows expect the same file name, so a file left by one could pass for the
        // result of the next.
        std::filesystem::remove_all(out(), ec);
        auto archive = zip({{c.raw, "data", c.flag}, {"other.txt", "other"}});
        auto outcome = extractZipArchive(archive, out());
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        EXPECT_EQ(readFile(out() / c.expected), "data");
        EXPECT_EQ(readFile(out() / "other.txt"), "other");
    }
}

// The names climb directly, through a folder, with backslashes, from an absolute path and from a
// drive; the last two are folder entries. The entries before and after the bad one show that it is
// passed over without ending the run.
TEST_F(ArchiveTest, EntriesThatWouldLeaveTheFolderAreSkippedAndTheRestUnpacked) {
    for (const std::string bad : {"../tirra-escaped", "a/../../tirra-escaped", "..\\tirra-escaped", "/tmp/../tirra-escaped",
                                  "C:\\..\\tirra-escaped", "../", "a/../../"}) {
        SCOPED_TRACE(bad);
        std::error_code ec;
        std::filesystem::remove_all(out(), ec);
        auto archive = zip({{"good.txt", "ok"}, {bad, "evil"}, {"sub/after.txt", "after"}}, "bad.zip");
        auto outcome = extractZipArchive(archive, out());
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        EXPECT_EQ(outcome.files, 2u);
        EXPECT_EQ(readFile(out() / "good.txt"), "ok");
        EXPECT_EQ(readFile(out() / "sub" / "after.txt"), "after");
        // Seen from out(), "../" and "a/../../" both lead to home_. Its parent and /tmp are looked
        // at too, for names resolved from some other starting point.
        EXPECT_FALSE(fileExists(home_.parent_path() / "tirra-escaped"));
        EXPECT_FALSE(fileExists(home_ / "tirra-escaped"));
        EXPECT_FALSE(fileExists("/tmp/tirra-escaped"));
        // The full listing also catches a stray that has some other name.
        EXPECT_EQ(leftovers(), std::vector<std::string>({"Documents", "Library", "bad.zip", "out", "tmp"}));
    }
}

// An absolute name, or one with a drive, is written inside the folder with its root taken
// off, as bsdtar and unzip write it; nothing lands where the name points.
TEST_F(ArchiveTest, AnAbsoluteEntryIsWrittenInsideTheFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/tirra-absolute.txt", "tmp/tirra-absolute.txt"},
        {"//server/share/tirra-absolute.txt", "server/share/tirra-absolute.txt"},
        {"\\作业\\答案.txt", "作业/答案.txt"},
        {"C:\\Users\\tirra-absolute.txt", "Users/tirra-absolute.txt"},
        {"C:/tirra-absolute.txt", "tirra-absolute.txt"},
        {"C:tirra-absolute.txt", "tirra-absolute.txt"},
    };
    // Only the root is taken off: "//server/share/..." loses both slashes and keeps "server" as a
    // folder, and "C:tirra-absolute.txt" loses its drive although no slash follows it.
    for (const auto& [name, inside] : cases) {
        SCOPED_TRACE(name);
        std::error_code ec;
        std::filesystem::remove_all(out(), ec);
        auto archive = zip({{"good.txt", "ok"}, {name, "absolute"}}, "absolute.zip");
        auto outcome = extractZipArchive(archive, out());
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        EXPECT_EQ(outcome.files, 2u);
        // Unlike the climbing names, these count as unpacked and are not reported as skipped.
        EXPECT_TRUE(outcome.skipped.empty());
        EXPECT_EQ(readFile(out() / "good.txt"), "ok");
        EXPECT_EQ(readFile(out() / inside), "absolute");
        EXPECT_FALSE(fileExists("/tmp/tirra-absolute.txt"));
    }
}

TEST_F(ArchiveTest, LinksAreNeverMade) {
    // The modes are octal Unix modes: 0120777 marks a symbolic link, whose data is its target, and
    // 0100644 a regular file.
    auto archive = zip({{"link", "/etc/passwd", false, 0120777}, {"file.txt", "text", false, 0100644}});
    ASSERT_EQ(extractZipArchive(archive, out()).status, ArchiveStatus::Extracted);
    // is_symlink examines the name itself without following it, so a link would be found whether
    // or not its target exists. The next check rules out a plain file holding the target's path.
    EXPECT_FALSE(std::filesystem::is_symlink(out() / "link"));
    EXPECT_FALSE(fileExists(out() / "link"));
    EXPECT_EQ(readFile(out() / "file.txt"), "text");
}

TEST_F(ArchiveTest, BytesOverTheBoundStopTheExtractionAndLeaveNothing) {
    // 200 MB of zeros deflate to a few hundred kilobytes.
    auto archive = zip({{"zeros.bin", std::string(200u * 1000 * 1000, '\0')}});
    // The archive itself is well under the 10 MB limit, so the failure must come from the bytes it
    // unpacks to.
    EXPECT_LT(std::filesystem::file_size(archive), 1u << 20);
    ArchiveLimits limits;
    // The total limit is the one that acts here: the default ratio floor of 256 MB lies far above
    // it.
    limits.maxTotalBytes = 10u * 1000 * 1000;
    auto outcome = extractZipArchive(archive, out(), limits);
    EXPECT_EQ(outcome.status, ArchiveStatus::Failed);
    // The count stays within the limit even on failure, so the check comes before the write and
    // not after it.
    EXPECT_LE(outcome.bytes, limits.maxTotalBytes);
    // "out" is missing from the list: the half written folder was removed.
    EXPECT_EQ(leftovers(), std::vector<std::string>({"Documents", "Library", "a.zip", "tmp"}));

}

// The bytes follow the archive's size: past a ratio of it (above a floor that a small
// archive of text always has) the extraction fails, before it has written more, and
// leaves nothing; under it the archive comes out whole.
TEST_F(ArchiveTest, AnArchiveWritesNoMoreThanARatioOfItsOwnSize) {
    // 8 MB of zeros deflate to some eight kilobytes.
    auto archive = zip({{"zeros.bin", std::string(8u * 1000 * 1000, '\0')}});
    // The default ratio allows 100 times the archive's size. Below 80,000 bytes that is less than
    // 8,000,000, the size of the entry, so the ratio alone would refuse it.
    ASSERT_LT(std::filesystem::file_size(archive), 80u * 1000);
    ArchiveLimits lowFloor;
    // The default floor of 256 MB would let these 8 MB through, so it is lowered to 1 MB. Some 8
    // KB times 100 is about 0.8 MB, which is under the floor, so the floor becomes the bound.
    lowFloor.ratioFloor = 1000 * 1000;
    auto outcome = extractZipArchive(archive, out(), lowFloor);
    EXPECT_EQ(outcome.status, ArchiveStatus::Failed);
    EXPECT_LE(outcome.bytes, lowFloor.ratioFloor);
    EXPECT_EQ(leftovers(), std::vector<std::string>({"Documents", "Library", "a.zip", "tmp"}));
    // The same archive under the default limits: 8 MB is below the 256 MB floor, so it comes out
    // whole.
    outcome = extractZipArchive(archive, out());
    ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
    EXPECT_EQ(std::filesystem::file_size(out() / "zeros.bin"), 8u * 1000 * 1000);

    // What the bound comes to: a 5 MB zip of zeros (which would unpack to 5 GB) writes no
    // more than 100 times its size.
    const std::uint64_t MB = 1024 * 1024;
    const ArchiveLimits defaults;
    ArchiveLimits noRatio;
    // A ratio of 0 turns that rule off and leaves the total limit alone.
    noRatio.maxRatio = 0;
    const struct {
        ArchiveLimits limits;
        std::uint64_t archiveSize, bound;
    } bounds[] = {
        {defaults, 5 * MB, 500 * MB},
        {defaults, 1024, 256 * MB},
        {defaults, 0, 256 * MB},
        {defaults, 100 * MB, 4096 * MB},
        {defaults, std::uint64_t(1) << 62, 4096 * MB},
        {noRatio, 5 * MB, 4096 * MB},
    };
    // The bound is size times ratio, raised to the floor and cut to the total. 5 MB gives 500 MB;
    // 1024 bytes give 102,400 and are raised to 256 MB; 100 MB give 10,000 MB and are cut to 4096
    // MB. For 2^62 bytes the product is 25 times 2^64, which would wrap to 0 in 64 bits, so the
    // row shows that the total limit still comes out.
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.archiveSize);
        EXPECT_EQ(archiveByteBound(b.limits, b.archiveSize), b.bound);
    }
    EXPECT_LT(archiveByteBound(defaults, 5 * MB), 4096 * MB);
}

// Unlike the byte limits, the entry limit is not a failure: the status stays Extracted, the files
// already written are kept, and tooManyEntries tells the caller that the rest is absent.
TEST_F(ArchiveTest, AtTheMostEntriesTheExtractionStopsKeepingWhatCameOut) {
    ArchiveLimits fewEntries;
    fewEntries.maxEntries = 2;
    auto many = zip({{"1", "a"}, {"2", "b"}, {"3", "c"}}, "many.zip");
    const auto outcome = extractZipArchive(many, out(), fewEntries);
    EXPECT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
    EXPECT_TRUE(outcome.tooManyEntries);
    EXPECT_EQ(outcome.files, 2u);
    EXPECT_EQ(readFile(out() / "1"), "a");
    EXPECT_EQ(readFile(out() / "2"), "b");
    EXPECT_FALSE(fileExists(out() / "3"));
}

TEST_F(ArchiveTest, ABadChecksumOrBrokenDataSkipsThatEntryOnlyAndNamesIt) {
    const std::string marker = "THE-DATA-OF-THE-ENTRY-0123456789";
    // The last field keeps the data uncompressed, so the marker can be found in the archive's
    // bytes.
    auto archive = zip({{"ok.txt", "fine", false, 0, true}, {"crc.txt", marker, false, 0, true}});
    auto bytes = *readFile(archive);
    const auto at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // One byte changes and the length does not, so the checksum is what gives the damage away.
    bytes[at + 3] = 'x';
    auto spoiled = file(bytes, "crc.zip");
    auto outcome = extractZipArchive(spoiled, out());
    // A damaged entry does not fail the archive; the caller learns of it from the skipped list.
    EXPECT_EQ(outcome.status, ArchiveStatus::Extracted);
    EXPECT_EQ(readFile(out() / "ok.txt"), "fine");
    EXPECT_FALSE(fileExists(out() / "crc.txt"));  // no partial file passes for the entry
    ASSERT_EQ(outcome.skipped.size(), 1u);
    EXPECT_EQ(outcome.skipped[0].name, "crc.txt");
    EXPECT_EQ(outcome.skipped[0].reason, SkippedEntry::Reason::Damaged);
    std::error_code ec;
    // Starts the second half with an empty target, free of ok.txt.
    std::filesystem::remove_all(out(), ec);

    // Deflated data cut in the middle.
    auto deflated = zip({{"big.txt", std::string(100000, 'a') + marker + std::string(100000, 'b')}}, "inflate.zip");
    auto data = *readFile(deflated);
    // A zip entry starts with a 30 byte header and its name, 7 bytes here, so offset 60 lies
    // beyond both. The bytes are replaced and not removed, so the directory at the end of the file
    // still lies where it is expected.
    for (std::size_t i = 60; i < 90; ++i) data[i] = static_cast<char>(0xFF);
    outcome = extractZipArchive(file(data, "broken.zip"), out());
    EXPECT_EQ(outcome.status, ArchiveStatus::Extracted);
    EXPECT_FALSE(fileExists(out() / "big.txt"));
    // Checked with ASSERT because the next line reads the first element.
    ASSERT_EQ(outcome.skippedCount, 1u);
    EXPECT_EQ(outcome.skipped[0].name, "big.txt");
}

TEST_F(ArchiveTest, AStopHalfWayLeavesNothingAndTheNextTryUnpacksAll) {
    std::vector<ZipEntry> entries;
    // Inserting the digit at index 1 of "f.txt" gives "f0.txt" to "f9.txt".
    for (char i = '0'; i <= '9'; ++i) entries.push_back({std::string("f.txt").insert(1, 1, i), std::string(1000, 'x')});
    auto archive = zip(entries);
    int calls = 0;
    // The callback is asked again and again during the run, and false means stop. Calls 1 to 7
    // return true and the eighth returns false.
    auto outcome = extractZipArchive(archive, out(), {}, [&] { return ++calls < 8; });
    EXPECT_EQ(outcome.status, ArchiveStatus::Failed);
    // Files had already been written when the stop came, so the empty result below is due to a
    // clean-up and not to an early exit.
    EXPECT_GT(outcome.files, 0u);
    EXPECT_FALSE(fileExists(out()));
    EXPECT_EQ(leftovers(), std::vector<std::string>({"Documents", "Library", "a.zip", "tmp"}));
    ASSERT_EQ(extractZipArchive(archive, out()).status, ArchiveStatus::Extracted);
    // A default constructed directory iterator is the end iterator, so this counts the entries in
    // the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out()), {}), 10);
}

TEST_F(ArchiveTest, TimesComeFromTheArchive) {
    const std::time_t when = 1600000000;
    auto archive = zip({{"old.txt", "x", false, 0, false, when}});
    ASSERT_EQ(extractZipArchive(archive, out()).status, ArchiveStatus::Extracted);
    struct stat info {};
    ASSERT_EQ(::stat((out() / "old.txt").c_str(), &info), 0);
    // Zip's classic time field counts in steps of two seconds, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(info.st_mtime), static_cast<double>(when), 2.0);
}

// A RAR made with its headers encrypted shows no entry without the password: it is told as
// encrypted, not as damaged, and the archive stays.
TEST_F(ArchiveTest, ARarWithEncryptedHeadersIsToldAsEncrypted) {
    for (const auto& archive : {file(testing_support::rar4ArchiveWithEncryptedHeaders(), "hp4.rar"),
                                file(testing_support::rar5ArchiveWithEncryptedHeaders(), "hp5.rar")}) {
        SCOPED_TRACE(archive.filename().string());
        const auto outcome = extractRarArchive(archive, out());
        EXPECT_EQ(outcome.status, ArchiveStatus::Encrypted) << outcome.error;
        // The target folder is not even created, and the archive is still there for another try.
        EXPECT_FALSE(std::filesystem::exists(out()));
        EXPECT_TRUE(std::filesystem::exists(archive));
    }
    // Damaged in the same place without the flag: damaged it is.
    std::string plain = testing_support::rar4ArchiveWithEncryptedHeaders();
    // Offset 10 follows the 7 byte signature, 2 bytes of header checksum and 1 byte of header
    // type. With the flag gone, nothing says encrypted any more and the status must change.
    plain[10] = 0;  // the low byte of the main header's flags
    const auto damaged = file(plain, "broken.rar");
    EXPECT_EQ(extractRarArchive(damaged, out()).status, ArchiveStatus::CannotOpen);
}

// One part of an archive split into volumes: alone, its files that go on into the next part
// would come out cut short (the first part of a RAR 5 set left its last file empty and said
// it was unpacked). Each part is told as such and nothing is written; the part stays.
TEST_F(ArchiveTest, APartOfASplitArchiveIsToldAsSuchAndNothingIsWritten) {
    ASSERT_EQ(std::system(testing_support::peerCommand("command -v zip >/dev/null").c_str()), 0)
        << "zip is missing: run scripts/setup";
    // Info-ZIP's split zip of two files across parts of 64 KB: "s.z01", "s.z02", ... and the
    // last part "s.zip", with the central directory.
    const auto source = home_ / "source";
    std::filesystem::create_directories(source);
    std::string noise(150000, '\0');
    std::uint32_t state = 7;
    // A generator with a fixed seed gives the same bytes in each run. The high byte of the state
    // is used because the low bits of such a generator repeat quickly. Noise hardly compresses, so
    // 150,000 bytes need more than two parts of 65,536.
    for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(writeFileAtomically(source / "录像.bin", noise));
    ASSERT_TRUE(writeFileAtomically(source / "说明.txt", "read me\n"));
    const auto parts = home_ / "parts";
    std::filesystem::create_directories(parts);
    // Changing into the folder first makes zip store bare file names without the path.
    ASSERT_EQ(std::system(testing_support::peerCommand("cd '" + source.string() + "' && zip -q -s 64k '" +
                                                       (parts / "s.zip").string() + "' 录像.bin 说明.txt")
                              .c_str()),
              0);
    // Makes sure zip really split the archive; the rows below need a first and a last part.
    ASSERT_TRUE(fileExists(parts / "s.z01"));
    const std::vector<RarEntry> entries = {{"说明.txt", "read me\n"}, {"录像.bin", noise}};
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveStatus status;
    } cases[] = {
        {"rar5 first volume", testing_support::rar5Archive(entries, {.first = true}), ArchiveStatus::SplitPart},
        {"rar4 first volume", testing_support::rar4Archive(entries, {.first = true}), ArchiveStatus::SplitPart},
        {"zip, its last part", *readFile(parts / "s.zip"), ArchiveStatus::SplitPart},
        {"zip, its first part", *readFile(parts / "s.z01"), ArchiveStatus::SplitPart},
        // The same files whole.
        {"rar5", testing_support::rar5Archive(entries), ArchiveStatus::Extracted},
        {"rar4", testing_support::rar4Archive(entries), ArchiveStatus::Extracted},
    };
    // The two whole archives hold the same entries as the split ones, so a SplitPart status must
    // come from the volume marks and not from the contents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(out(), ec);
        // rfind with position 0 tests for a prefix, so the row's label picks the extractor.
        const bool isZip = std::string(c.name).rfind("zip", 0) == 0;
        const auto archive = file(c.bytes, isZip ? "part.zip" : "part.rar");
        // Taken after the archive is written, so it already contains the archive, "source" and
        // "parts".
        auto expected = leftovers();
        const auto outcome = isZip ? extractZipArchive(archive, out()) : extractRarArchive(archive, out());
        EXPECT_EQ(outcome.status, c.status) << outcome.error;
        if (c.status == ArchiveStatus::SplitPart) {
            EXPECT_FALSE(std::filesystem::exists(out()));
            EXPECT_EQ(outcome.files, 0u);
        } else {
            EXPECT_EQ(readFile(out() / "录像.bin", 1u << 20), noise);
        }
        // Telling the status must leave the archive's bytes as they were.
        EXPECT_EQ(readFile(archive), c.bytes);
        // Nothing beside it either (no folder half unpacked).
        if (c.status == ArchiveStatus::Extracted) expected.push_back("out");
        // "out" was appended at the end, while leftovers() returns its names sorted.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(leftovers(), expected);
        // The file is named part.zip or part.rar by row; one left behind would stay beside the
        // other kind.
        std::filesystem::remove(archive, ec);
    }
}

// No entry is there to cause the folder to be made, so the extraction has to create it itself. For
// all three formats, zero entries count as success and not as an unreadable file.
TEST_F(ArchiveTest, AnEmptyArchiveIsAnEmptyFolder) {
    for (const auto& archive : {zip({}, "empty.zip"), file(testing_support::rar5Archive({}), "empty.rar"),
                                file(testing_support::rar4Archive({}), "empty4.rar")}) {
        SCOPED_TRACE(archive.filename().string());
        std::error_code ec;
        std::filesystem::remove_all(out(), ec);
        const bool isZip = archive.extension() == ".zip";
        EXPECT_TRUE(isZip ? canOpenZipArchive(archive) : canOpenRarArchive(archive));
        const auto outcome = isZip ? extractZipArchive(archive, out()) : extractRarArchive(archive, out());
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        EXPECT_TRUE(std::filesystem::is_directory(out()));
        EXPECT_TRUE(std::filesystem::is_empty(out()));
    }
}

TEST_F(ArchiveTest, WhatIsNoArchiveDoesNotOpen) {
    auto junk = file("this is not an archive at all", "junk.zip");
    EXPECT_FALSE(canOpenZipArchive(junk));
    EXPECT_EQ(extractZipArchive(junk, out()).status, ArchiveStatus::CannotOpen);
    EXPECT_EQ(extractRarArchive(junk, out()).status, ArchiveStatus::CannotOpen);
    EXPECT_EQ(extractRarArchive(home_ / "missing.rar", out()).status, ArchiveStatus::CannotOpen);
    // None of the three failed tries, a missing file among them, may leave a target folder.
    EXPECT_FALSE(fileExists(out()));
}

// The folder and file names are stored in three ways: GBK bytes, RAR 4's Unicode form, and RAR 5
// with forward slashes. All must end as the same path on disk, which is why one set of checks
// serves every row.
TEST_F(ArchiveTest, RarFourAndFiveUnpackWithChineseNamesFoldersAndTimes) {
    const std::time_t when = 1650000000;
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"rar4 gbk", testing_support::rar4Archive({{kGbkUnit, "", true},
                                                   {kGbkUnit + "\\" + kGbkAnswers + ".txt", "答案", false, false, when}})},
        {"rar4 unicode", testing_support::rar4Archive({{"第一单元", "", true, true},
                                                       {"第一单元\\作业答案.txt", "答案", false, true, when}})},
        {"rar5", testing_support::rar5Archive({{"第一单元", "", true},
                                               {"第一单元/作业答案.txt", "答案", false, false, when}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        // All rows unpack to the same path, so the previous row's file has to go first.
        std::filesystem::remove_all(out(), ec);
        auto archive = file(c.bytes, "a.rar");
        EXPECT_TRUE(canOpenRarArchive(archive));
        auto outcome = extractRarArchive(archive, out());
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        EXPECT_EQ(readFile(out() / "第一单元" / "作业答案.txt"), "答案");
        struct stat info {};
        ASSERT_EQ(::stat((out() / "第一单元" / "作业答案.txt").c_str(), &info), 0);
        // The tolerance covers formats that store times in two second steps.
        EXPECT_NEAR(static_cast<double>(info.st_mtime), static_cast<double>(when), 2.0);
    }
}

TEST_F(ArchiveTest, LibarchiveLoadsWithTheFirstRarNotWithTheProgram) {
    // A library stays mapped once loaded, so an earlier test in this process could spoil the
    // check. The body goes on only where the helper returns false.
    if (testing_support::ranInAFreshProcess()) return;
    ASSERT_FALSE(testing_support::libraryMapped("libarchive"));
    auto archive = file(testing_support::rar5Archive({{"作业答案.txt", "答案"}}), "a.rar");
    // Writing the RAR did not load the library, so the mapping seen at the end comes from the
    // extraction.
    EXPECT_FALSE(testing_support::libraryMapped("libarchive"));
    auto outcome = extractRarArchive(archive, out());
    ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
    EXPECT_EQ(readFile(out() / "作业答案.txt"), "答案");
    EXPECT_TRUE(testing_support::libraryMapped("libarchive"));
}

TEST_F(ArchiveTest, RarEntriesThatWouldLeaveTheFolderAreSkippedAndOverflowFails) {
    // Seen from out(), "../x" would land at home_/x, which is looked for below.
    auto climbing = file(testing_support::rar5Archive({{"ok.txt", "ok"}, {"../x", "evil"}}), "a.rar");
    auto outcome = extractRarArchive(climbing, out());
    ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
    EXPECT_EQ(readFile(out() / "ok.txt"), "ok");
    EXPECT_FALSE(fileExists(home_ / "x"));
    std::error_code ec;
    // Clears the first result, so that the last check speaks about the second extraction alone.
    std::filesystem::remove_all(out(), ec);
    ArchiveLimits limits;
    // The entry holds 1000 bytes against a limit of 100: exceeding the limit fails the whole
    // archive, while a climbing name costs just its own entry.
    limits.maxTotalBytes = 100;
    auto big = file(testing_support::rar4Archive({{"big.bin", std::string(1000, 'z')}}), "b.rar");
    EXPECT_EQ(extractRarArchive(big, out(), limits).status, ArchiveStatus::Failed);
    EXPECT_FALSE(fileExists(out()));
}

}  // namespace
