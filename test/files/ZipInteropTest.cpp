// Zips as other tools make them, made here at test time: Python's zipfile with flags and
// attributes set by hand, Info-ZIP's `zip` and `7z`. Each is unpacked by `bsdtar -xf` and
// by ours, and the two folders must hold the same files with the same bytes.
#include "support/AppTest.h"
#include "support/PeerPrograms.h"

#include "platform/Archive.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Writes the hand-made zips into the folder given as its argument.
const char* kHandMadeZips = R"PY(
import io, struct, sys, zipfile
out = sys.argv[1]

def entry(name, attr=0, system=0, flag=0, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, (2021, 5, 6, 7, 8, 10))
    info.create_system = system
    info.external_attr = attr
    info.flag_bits |= flag
    info.compress_type = method
    return info

# A folder marked only by its MS-DOS attribute, no trailing "/", then a file inside it.
with zipfile.ZipFile(out + "/dos-folder.zip", "w") as z:
    z.writestr(entry("def", attr=0x10, method=zipfile.ZIP_STORED), b"")
    z.writestr(entry("def/foo", attr=0x20), b"foo data\n" * 10)

# Unflagged GBK names, as Chinese Windows writes them.
with zipfile.ZipFile(out + "/gbk.zip", "w") as z:
    z.writestr(entry("XXXXXXXX/", attr=0x10), b"")
    z.writestr(entry("XXXXXXXX/XXXXXXXX.txt"), "第一单元".encode("gbk") * 30)
data = open(out + "/gbk.zip", "rb").read()
data = data.replace(b"XXXXXXXX.txt", "作业答案".encode("gbk") + b".txt").replace(b"XXXXXXXX", "第一单元".encode("gbk"))
open(out + "/gbk.zip", "wb").write(data)

for method, name in ((zipfile.ZIP_BZIP2, "bzip2"), (zipfile.ZIP_LZMA, "lzma")):
    with zipfile.ZipFile(out + "/" + name + ".zip", "w", compression=method) as z:
        z.writestr("a.txt", b"hello " * 1000)
        z.writestr("sub/b.bin", bytes(range(256)) * 40)

with zipfile.ZipFile(out + "/zip64.zip", "w", compression=zipfile.ZIP_DEFLATED) as z:
    with z.open("big.txt", "w", force_zip64=True) as f:
        f.write(b"sixty-four " * 5000)
    z.writestr("small.txt", b"small")

# Padding between the last entry and the central directory, which the end record points at.
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.txt", b"alpha\n" * 50)
    z.writestr("b.txt", b"beta\n" * 50)
raw = buffer.getvalue()
end = raw.rfind(b"PK\x05\x06")
directory = struct.unpack("<I", raw[end + 16:end + 20])[0]
pad = b"\0" * 1000
open(out + "/padded.zip", "wb").write(
    raw[:directory] + pad + raw[directory:end + 16] + struct.pack("<I", directory + len(pad)) + raw[end + 20:])
# Something before the archive (a self-extracting stub): the offsets are off by its length.
open(out + "/prefixed.zip", "wb").write(b"#!/bin/sh\nexit 0\n" + b"\0" * 500 + raw)

# Entries that would leave the folder among good ones.
with zipfile.ZipFile(out + "/escaping.zip", "w") as z:
    z.writestr("ok.txt", b"ok\n")
    z.writestr("../escape.txt", b"evil\n")
    z.writestr("dir/../../escape2.txt", b"evil\n")
    z.writestr("dir/in.txt", b"in\n")
)PY";

class ZipInteropTest : public testing_support::AppTest {
protected:
    static bool run(const std::string& command) {
        return std::system(testing_support::peerCommand(command + " >/dev/null 2>&1").c_str()) == 0;
    }
    static std::string quoted(const fs::path& path) {
        std::string text(1, '\'');
        text += path.string();
        text += '\'';
        return text;
    }

    // "path" -> "folder" or the file's bytes, every name piece decoded as ours decodes it
    // (bsdtar writes a name that is not UTF-8 as its raw bytes).
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> found;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            std::string name;
            for (const auto& piece : fs::relative(it->path(), root)) {
                if (!name.empty()) name += '/';
                name += decodeArchiveName(piece.string());
            }
            found[name] = it->is_symlink()   ? std::string("link")
                          : it->is_directory() ? std::string("folder")
                                               : readFile(it->path()).value_or("unreadable");
        }
        return found;
    }

    void makeSourceTree(const fs::path& src) {
        fs::create_directories(src / "课件" / "sub");
        fs::create_directories(src / "empty");
        std::string lines;
        for (int i = 0; i < 200; ++i) lines += "hello world " + std::to_string(i) + "\n";
        ASSERT_TRUE(writeFileAtomically(src / "课件" / "讲义.txt", lines));
        std::string noise(30000, '\0');
        std::uint32_t state = 12345;
        for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        ASSERT_TRUE(writeFileAtomically(src / "课件" / "sub" / "photo.bin", noise));
        ASSERT_TRUE(writeFileAtomically(src / "top.txt", "top\n"));
    }
};

TEST_F(ZipInteropTest, EveryZipThatBsdtarUnpacksComesOutTheSame) {
    for (const char* tool : {"python3", "zip", "7z", "bsdtar"})
        ASSERT_TRUE(run(std::string("command -v ") + tool)) << tool << " is missing: run scripts/setup";
    const fs::path zips = home_ / "zips";
    const fs::path src = home_ / "src";
    fs::create_directories(zips);
    makeSourceTree(src);
    ASSERT_TRUE(writeFileAtomically(home_ / "make.py", kHandMadeZips));
    ASSERT_TRUE(run("python3 " + quoted(home_ / "make.py") + " " + quoted(zips)));
    const std::string inSrc = "cd " + quoted(src) + " && ";
    struct Tool {
        const char* name;
        std::string command;
    } tools[] = {
        {"zip-r.zip", inSrc + "zip -qr " + quoted(zips / "zip-r.zip") + " ."},
        {"zip-bzip2.zip", inSrc + "zip -qr -Z bzip2 " + quoted(zips / "zip-bzip2.zip") + " ."},
        {"zip-stored.zip", inSrc + "zip -qr -0 " + quoted(zips / "zip-stored.zip") + " ."},
        {"zip-stream.zip", "printf 'streamed data\\n' | zip -q " + quoted(zips / "zip-stream.zip") + " -"},
        {"7z-deflate.zip", inSrc + "7z a -tzip -mm=Deflate " + quoted(zips / "7z-deflate.zip") + " ."},
        {"7z-lzma.zip", inSrc + "7z a -tzip -mm=LZMA " + quoted(zips / "7z-lzma.zip") + " ."},
        {"7z-bzip2.zip", inSrc + "7z a -tzip -mm=BZip2 " + quoted(zips / "7z-bzip2.zip") + " ."},
        {"7z-ppmd.zip", inSrc + "7z a -tzip -mm=PPMd " + quoted(zips / "7z-ppmd.zip") + " ."},
        {"7z-store.zip", inSrc + "7z a -tzip -mm=Copy " + quoted(zips / "7z-store.zip") + " ."},
        // Its first entry is "./", the folder itself.
        {"bsdtar-a.zip", inSrc + "bsdtar -a -cf " + quoted(zips / "bsdtar-a.zip") + " ."},
    };
    for (const auto& tool : tools) ASSERT_TRUE(run(tool.command)) << tool.command;

    struct Case {
        const char* zip;
        // A file that must be among ours (name as shown), with its bytes.
        std::string file, bytes;
    } cases[] = {
        {"dos-folder.zip", "def/foo", [] {
             std::string t;
             for (int i = 0; i < 10; ++i) t += "foo data\n";
             return t;
         }()},
        {"gbk.zip", "第一单元/作业答案.txt", {}},
        {"bzip2.zip", "a.txt", {}},
        {"lzma.zip", "a.txt", {}},
        {"zip64.zip", "small.txt", "small"},
        {"padded.zip", "b.txt", {}},
        {"prefixed.zip", "b.txt", {}},
        {"escaping.zip", "dir/in.txt", "in\n"},
        {"zip-r.zip", "课件/sub/photo.bin", {}},
        {"zip-bzip2.zip", "课件/sub/photo.bin", {}},
        {"zip-stored.zip", "课件/讲义.txt", {}},
        {"zip-stream.zip", "-", "streamed data\n"},
        {"7z-deflate.zip", "课件/讲义.txt", {}},
        {"7z-lzma.zip", "课件/讲义.txt", {}},
        {"7z-bzip2.zip", "课件/sub/photo.bin", {}},
        {"7z-ppmd.zip", "课件/讲义.txt", {}},
        {"7z-store.zip", "课件/sub/photo.bin", {}},
        {"bsdtar-a.zip", "课件/讲义.txt", {}},
    };
    const std::string source = readFile(src / "课件" / "讲义.txt").value_or("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip);
        const fs::path theirs = home_ / "theirs" / c.zip, ours = home_ / "ours" / c.zip;
        fs::create_directories(theirs);
        fs::create_directories(ours.parent_path());
        // bsdtar reports the skipped escaping entries as errors and unpacks the rest.
        const bool bsdtarOk = run("bsdtar -xf " + quoted(zips / c.zip) + " -C " + quoted(theirs));
        EXPECT_EQ(bsdtarOk, std::string(c.zip) != "escaping.zip");
        const ArchiveOutcome outcome = extractZipArchive(zips / c.zip, ours);
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        // Every entry came out as bsdtar's did, so none is said to be missing.
        if (std::string(c.zip) != "escaping.zip") {
            EXPECT_EQ(outcome.skippedCount, 0u) << (outcome.skipped.empty() ? "" : outcome.skipped[0].name);
        }
        const auto mine = tree(ours);
        EXPECT_EQ(mine, tree(theirs));
        for (const auto& [name, what] : mine) EXPECT_NE(what, "link") << name;
        ASSERT_TRUE(mine.count(c.file)) << c.file;
        if (!c.bytes.empty()) {
            EXPECT_EQ(mine.at(c.file), c.bytes);
        }
        if (mine.count("课件/讲义.txt")) {
            EXPECT_EQ(mine.at("课件/讲义.txt"), source);
        }
        if (std::string(c.zip).rfind("zip-", 0) == 0 && std::string(c.zip) != "zip-stream.zip") {
            EXPECT_EQ(mine.count("empty"), 1u);
        }
    }
    EXPECT_FALSE(fileExists(home_ / "escape.txt"));
    EXPECT_FALSE(fileExists(home_ / "ours" / "escape.txt"));
    EXPECT_FALSE(fileExists(home_ / "ours" / "escape2.txt"));
}

TEST_F(ZipInteropTest, EntriesThatBsdtarCannotReadAreNamedAndNoneComesOutAsItsCompressedBytes) {
    // Deflate64: libarchive reads the small entries and not the larger one.
    ASSERT_TRUE(run("command -v 7z")) << "7z is missing: run scripts/setup";
    const fs::path src = home_ / "src";
    makeSourceTree(src);
    const fs::path zip = home_ / "deflate64.zip";
    ASSERT_TRUE(run("cd " + quoted(src) + " && 7z a -tzip -mm=Deflate64 " + quoted(zip) + " ."));
    const ArchiveOutcome outcome = extractZipArchive(zip, home_ / "out");
    ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
    // What came out is the source's, byte for byte; what did not is named.
    const auto source = tree(src);
    const auto mine = tree(home_ / "out");
    for (const auto& [name, bytes] : mine) EXPECT_EQ(source.count(name) ? source.at(name) : "missing", bytes) << name;
    EXPECT_FALSE(mine.count("课件/讲义.txt"));
    std::vector<std::string> named;
    for (const auto& skipped : outcome.skipped) named.push_back(skipped.name);
    EXPECT_NE(std::find(named.begin(), named.end(), "课件/讲义.txt"), named.end());
    EXPECT_TRUE(fileExists(zip));
}

// Written by Python with names and kinds other tools choke on.
const char* kOddZips = R"PY(
import io, struct, sys, zipfile, zlib
out = sys.argv[1]

# A name longer than a file system takes, among good ones.
with zipfile.ZipFile(out + "/long-name.zip", "w") as z:
    z.writestr("before.txt", b"before\n")
    z.writestr("n" * 300 + ".txt", b"long\n")
    z.writestr("after.txt", b"after\n")

# A file, then a folder of the same name with a file in it: the folder replaces the file.
with zipfile.ZipFile(out + "/file-then-folder.zip", "w") as z:
    z.writestr("same", b"a file\n")
    z.writestr("same/", b"")
    z.writestr("same/inside.txt", b"inside\n")
    z.writestr("other.txt", b"other\n")

# Info-ZIP's Unicode path field: the stored name in Big5, the field's in UTF-8.
for method, name in ((zipfile.ZIP_DEFLATED, "unicode-path.zip"), (zipfile.ZIP_BZIP2, "unicode-path-bzip2.zip")):
    big5 = "第一單元.txt".encode("big5")
    utf8 = "第一單元.txt".encode("utf-8")
    info = zipfile.ZipInfo("X" * len(big5), (2021, 5, 6, 7, 8, 10))
    info.compress_type = method
    info.extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(big5)) + utf8
    with zipfile.ZipFile(out + "/" + name, "w") as z:
        z.writestr(info, b"unit one\n")
        z.writestr(zipfile.ZipInfo("plain.txt"), b"plain\n")
    data = open(out + "/" + name, "rb").read().replace(b"X" * len(big5), big5)
    open(out + "/" + name, "wb").write(data)

# GBK names flagged UTF-8, as some Windows tools write them. zipfile encodes names itself
# and sets the flags as it writes, so the GBK bytes are put in place of stand-ins of their
# length afterwards, and the flag (bit 11, in each local header and directory entry whose
# name is one of them) set by hand; the same archive unflagged is kept beside it as its
# "-twin", which bsdtar unpacks (the flagged one it refuses: "Pathname cannot be converted
# from UTF-8").
def flag_gbk_names(path, names):
    data = bytearray(open(path, "rb").read())
    open(path[:-4] + "-twin.zip", "wb").write(bytes(data))
    for signature, flags_at, length_at, header in ((b"PK\x03\x04", 7, 26, 30), (b"PK\x01\x02", 9, 28, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack("<H", data[at + length_at:at + length_at + 2])[0]
            if bytes(data[at + header:at + header + length]) in names:
                data[at + flags_at] |= 0x08
            at = data.find(signature, at + 4)
    open(path, "wb").write(bytes(data))

gbk = "作业答案.txt".encode("gbk")
gbk_folder = "第一单元/".encode("gbk")
for method, name in ((zipfile.ZIP_DEFLATED, "flagged-gbk.zip"), (zipfile.ZIP_BZIP2, "flagged-gbk-bzip2.zip"),
                     (zipfile.ZIP_LZMA, "flagged-gbk-lzma.zip")):
    with zipfile.ZipFile(out + "/" + name, "w", compression=method) as z:
        z.writestr("Y" * len(gbk_folder), b"")
        z.writestr("X" * len(gbk), b"answers\n")
        z.writestr("good.txt", b"good\n")
    data = open(out + "/" + name, "rb").read().replace(b"X" * len(gbk), gbk).replace(b"Y" * len(gbk_folder), gbk_folder)
    open(out + "/" + name, "wb").write(data)
    flag_gbk_names(out + "/" + name, (gbk, gbk_folder))

# Names with a colon: in a folder's name, at the start of a file's, and a drive.
with zipfile.ZipFile(out + "/colons.zip", "w") as z:
    z.writestr("ab:c/d.txt", b"in a colon folder\n")
    z.writestr("12:30 notes.txt", b"half past twelve\n")
    z.writestr("C:drive.txt", b"a drive\n")
    z.writestr("ok.txt", b"ok\n")

# Three entries (a folder and two files) whose stored names are GBK, each with Info-ZIP's
# Unicode path field, deflated and in bzip2; and a field of another version.
def unicode_path_zip(path, entries, method, version=1):
    stand_ins = []
    with zipfile.ZipFile(path, "w") as z:
        for i, (name, data) in enumerate(entries):
            stored = name.encode("gbk")
            stand_in = chr(ord("A") + i) * len(stored)
            stand_ins.append((stand_in.encode(), stored))
            utf8 = name.encode("utf-8")
            info = zipfile.ZipInfo(stand_in, (2021, 5, 6, 7, 8, 10))
            info.compress_type = method
            info.extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), version, zlib.crc32(stored)) + utf8
            if name.endswith("/"):
                info.external_attr = 0x10
            z.writestr(info, data)
    data = open(path, "rb").read()
    for stand_in, stored in stand_ins:
        data = data.replace(stand_in, stored)
    open(path, "wb").write(data)
three = [("作业/", b""), ("作业/答案.txt", b"answers\n"), ("作业/说明.txt", b"read me\n")]
unicode_path_zip(out + "/unicode-three.zip", three, zipfile.ZIP_DEFLATED)
unicode_path_zip(out + "/unicode-three-bzip2.zip", three, zipfile.ZIP_BZIP2)
unicode_path_zip(out + "/unicode-version2.zip", three, zipfile.ZIP_DEFLATED, 2)

# The names of the local headers in UTF-8 and of the central directory in GBK, each with
# Info-ZIP's Unicode path field, as some writers make them: the two names differ in length.
local = b""
central = b""
for name, data in three[1:] + [("第一单元.txt", b"unit one\n")]:
    stored, utf8 = name.encode("gbk"), name.encode("utf-8")
    packer = zlib.compressobj(6, zlib.DEFLATED, -15)
    packed = packer.compress(data) + packer.flush()
    crc = zlib.crc32(data)
    extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(stored)) + utf8
    header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(packed), len(data), len(utf8), 0) + utf8
    central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, len(packed), len(data),
                           len(stored), len(extra), 0, 0, 0, 0x20, len(local)) + stored + extra
    local += header + packed
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 3, 3, len(central), len(local), 0)
open(out + "/unicode-local-names.zip", "wb").write(local + central + end)

# GBK bytes flagged UTF-8, deflated, in bzip2 and in LZMA, with a data descriptor after the
# data (as a zip written to a stream has it), beside good entries.
class Stream(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()
    def writable(self):
        return True
    def write(self, b):
        self.data += b
        return len(b)
for method, name in ((zipfile.ZIP_DEFLATED, "flagged-gbk-stream.zip"), (zipfile.ZIP_BZIP2, "flagged-gbk-stream-bzip2.zip"),
                     (zipfile.ZIP_LZMA, "flagged-gbk-stream-lzma.zip")):
    stream = Stream()
    with zipfile.ZipFile(stream, "w", compression=method) as z:
        for entry_name, data in (("X" * len(gbk), b"answers\n"), ("good.txt", b"good\n")):
            info = zipfile.ZipInfo(entry_name)
            info.compress_type = method
            with z.open(info, "w") as f:
                f.write(data)
    open(out + "/" + name, "wb").write(bytes(stream.data).replace(b"X" * len(gbk), gbk))
    flag_gbk_names(out + "/" + name, (gbk,))

# No entries at all.
zipfile.ZipFile(out + "/empty.zip", "w").close()

# More entries than the bound the test sets (1000).
with zipfile.ZipFile(out + "/many.zip", "w") as z:
    for i in range(1200):
        z.writestr("f%04d.txt" % i, b"x")
)PY";

// Archives whose entries one by one bsdtar writes or refuses: ours writes the same files
// and names the rest; an empty one is an empty folder; an encrypted one says so.
TEST_F(ZipInteropTest, OddArchivesComeOutEntryByEntryAsBsdtarWritesThemAndTheRestIsNamed) {
    for (const char* tool : {"python3", "7z", "bsdtar"})
        ASSERT_TRUE(run(std::string("command -v ") + tool)) << tool << " is missing: run scripts/setup";
    const fs::path zips = home_ / "zips";
    fs::create_directories(zips);
    ASSERT_TRUE(writeFileAtomically(home_ / "odd.py", kOddZips));
    ASSERT_TRUE(run("python3 " + quoted(home_ / "odd.py") + " " + quoted(zips)));
    // 7-Zip's PPMd with a link kept as a link.
    const fs::path linked = home_ / "linked";
    fs::create_directories(linked);
    ASSERT_TRUE(writeFileAtomically(linked / "target.txt", "target\n"));
    fs::create_symlink("target.txt", linked / "link");
    ASSERT_TRUE(run("cd " + quoted(linked) + " && 7z a -tzip -mm=PPMd -snl " + quoted(zips / "ppmd-link.zip") + " ."));
    const fs::path src = home_ / "src";
    makeSourceTree(src);
    ASSERT_TRUE(run("cd " + quoted(src) + " && 7z a -tzip -pSecret " + quoted(zips / "zipcrypto.zip") + " ."));
    ASSERT_TRUE(run("cd " + quoted(src) + " && 7z a -tzip -pSecret -mem=AES256 " + quoted(zips / "aes.zip") + " ."));

    using Reason = SkippedEntry::Reason;
    struct Case {
        const char* zip;
        std::vector<std::pair<std::string, Reason>> skipped;  // what ours names
        std::string file, bytes;                              // a file that comes out
        // Its GBK names are flagged UTF-8, which bsdtar refuses ("Pathname cannot be
        // converted from UTF-8"): ours reads them as it reads every name that is no UTF-8,
        // and comes out as bsdtar unpacks the same archive unflagged (its "-twin").
        bool flaggedGbk = false;
    } cases[] = {
        {"long-name.zip", {{std::string(300, 'n') + ".txt", Reason::CannotWrite}}, "after.txt", "after\n"},
        {"file-then-folder.zip", {{"same", Reason::ReplacedByFolder}}, "same/inside.txt", "inside\n"},
        {"colons.zip", {}, "ab:c/d.txt", "in a colon folder\n"},
        {"unicode-three.zip", {}, "作业/答案.txt", "answers\n"},
        {"unicode-three-bzip2.zip", {}, "作业/说明.txt", "read me\n"},
        {"unicode-version2.zip", {}, "作业/答案.txt", "answers\n"},
        {"unicode-local-names.zip", {}, "作业/说明.txt", "read me\n"},
        {"flagged-gbk.zip", {}, "作业答案.txt", "answers\n", true},
        {"flagged-gbk-bzip2.zip", {}, "作业答案.txt", "answers\n", true},
        {"flagged-gbk-lzma.zip", {}, "作业答案.txt", "answers\n", true},
        {"flagged-gbk-stream.zip", {}, "作业答案.txt", "answers\n", true},
        {"flagged-gbk-stream-bzip2.zip", {}, "作业答案.txt", "answers\n", true},
        {"flagged-gbk-stream-lzma.zip", {}, "作业答案.txt", "answers\n", true},
        {"unicode-path.zip", {}, "第一單元.txt", "unit one\n"},
        {"unicode-path-bzip2.zip", {}, "第一單元.txt", "unit one\n"},
        {"ppmd-link.zip", {{"link", Reason::Link}}, "target.txt", "target\n"},
        {"empty.zip", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip);
        const fs::path theirs = home_ / "theirs" / c.zip, ours = home_ / "ours" / c.zip;
        fs::create_directories(theirs);
        fs::create_directories(ours.parent_path());
        const std::string zipName = c.zip;
        const fs::path twin = zips / (zipName.substr(0, zipName.size() - 4) + "-twin.zip");
        if (c.flaggedGbk) {
            // bsdtar refuses the flagged names (and writes the rest).
            fs::create_directories(home_ / "refused" / c.zip);
            run("bsdtar -xf " + quoted(zips / c.zip) + " -C " + quoted(home_ / "refused" / c.zip));
            EXPECT_FALSE(tree(home_ / "refused" / c.zip).count(c.file));
            ASSERT_TRUE(run("bsdtar -xf " + quoted(twin) + " -C " + quoted(theirs)));
        } else {
            run("bsdtar -xf " + quoted(zips / c.zip) + " -C " + quoted(theirs));
        }
        const ArchiveOutcome outcome = extractZipArchive(zips / c.zip, ours);
        ASSERT_EQ(outcome.status, ArchiveStatus::Extracted) << outcome.error;
        auto expected = tree(theirs);
        for (auto it = expected.begin(); it != expected.end();)
            it = it->second == "link" ? expected.erase(it) : std::next(it);
        // bsdtar takes a drive ("C:x") off a name and writes the rest; so does ours.
        EXPECT_EQ(tree(ours), expected);
        std::vector<std::pair<std::string, Reason>> named;
        for (const auto& skipped : outcome.skipped) named.emplace_back(skipped.name, skipped.reason);
        EXPECT_EQ(named, c.skipped);
        if (!c.file.empty()) {
            EXPECT_EQ(readFile(ours / c.file), c.bytes);
        }
        EXPECT_TRUE(fileExists(zips / c.zip));
    }

    for (const char* encrypted : {"zipcrypto.zip", "aes.zip"}) {
        SCOPED_TRACE(encrypted);
        ASSERT_TRUE(canOpenZipArchive(zips / encrypted));
        const ArchiveOutcome outcome = extractZipArchive(zips / encrypted, home_ / "ours" / encrypted);
        EXPECT_EQ(outcome.status, ArchiveStatus::Encrypted) << outcome.error;
        EXPECT_FALSE(fileExists(home_ / "ours" / encrypted));
        EXPECT_TRUE(fileExists(zips / encrypted));
    }

    // At the most entries the extraction stops with what came out, all of it as bsdtar's.
    ArchiveLimits limits;
    limits.maxEntries = 1000;
    const ArchiveOutcome many = extractZipArchive(zips / "many.zip", home_ / "ours" / "many", limits);
    ASSERT_EQ(many.status, ArchiveStatus::Extracted) << many.error;
    EXPECT_TRUE(many.tooManyEntries);
    EXPECT_EQ(many.files, 1000u);
    fs::create_directories(home_ / "theirs" / "many");
    ASSERT_TRUE(run("bsdtar -xf " + quoted(zips / "many.zip") + " -C " + quoted(home_ / "theirs" / "many")));
    const auto all = tree(home_ / "theirs" / "many");
    const auto mine = tree(home_ / "ours" / "many");
    EXPECT_EQ(all.size(), 1200u);
    EXPECT_EQ(mine.size(), 1000u);
    for (const auto& [name, bytes] : mine) EXPECT_EQ(all.count(name) ? all.at(name) : "missing", bytes) << name;
}

}  // namespace
