// Stateless utilities of MVTPublicMethod: cache paths, recordings, time texts, identifiers
// and checks of user input and service values.

#include "core/MVTPublicMethod.h"

#include "core/MVTAccount.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Values.h"

#include <sndfile.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr double kFreshSeconds = 604800.0;  // 7 days

fs::path downloadsFolder() { return platform::Paths::documentsDirectory() / "Downloads"; }

std::string lowercased(std::string text) {
    // The characters pass as unsigned char because tolower() is undefined for negative values,
    // which bytes of non-ASCII text can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Compiled once; a RegexPattern may be shared by threads, each call makes its own matcher.
class WholeTextPattern {
public:
    // A pattern that does not compile leaves pattern_ empty, and matches() then answers false for
    // every text instead of failing.
    explicit WholeTextPattern(const char* pattern) {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0,
                                                  parseError, status));
        if (U_FAILURE(status)) pattern_.reset();
    }

    bool matches(const std::string& text) const {
        if (!pattern_) return false;
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to this string without copying it, so the string must outlive it;
        // being declared first, it is destroyed last.
        icu::UnicodeString subject = icu::UnicodeString::fromUTF8(text);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(subject, status));
        if (U_FAILURE(status) || !matcher) return false;
        // matches() demands that the entire text fit, unlike find(), which is why the e-mail
        // pattern works without "^" and "$".
        bool whole = matcher->matches(status);
        return U_SUCCESS(status) && whole;
    }

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace

std::string MVTPublicMethod::getPathByFileName(const std::string& name, const std::string& type) {
    fs::path folder = downloadsFolder();
    std::error_code ec;
    // create_directory makes one level only, so the Documents folder must be there already. A
    // failure is not reported: the path is returned all the same and opening it fails later.
    if (!fs::exists(folder, ec)) fs::create_directory(folder, ec);

    std::string file = name + "." + type;
    // The name is one path component: a leading "/" adds no folder level and goes; any
    // other separator (a service id may hold one) becomes "_", and a name that would be
    // the folder itself or its parent is spelled out, so no file leaves the cache.
    if (!file.empty() && file.front() == '/') file.erase(0, 1);
    // Only one leading "/" was dropped, so "//x" becomes "_x" and "a/b" becomes "a_b". The
    // replacement runs on name and type together, so a separator in the type is caught too.
    std::replace_if(file.begin(), file.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    // Reached when the type is empty: an empty name gives "." and becomes "_", the name "." gives
    // ".." and becomes "__".
    if (file == "." || file == "..") file.assign(file.size(), '_');
    return (folder / file).string();
}

bool MVTPublicMethod::fileExistsAtPath(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::path(path), ec);
}

bool MVTPublicMethod::deleteFileAtPath(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    auto removed = fs::remove_all(fs::path(path), ec);
    // remove_all counts what it deleted and gives 0 without an error for a missing path, so
    // deleting something that is not there answers false. On an error the count is the largest
    // value of its type, hence the separate look at ec.
    return !ec && removed > 0;
}

bool MVTPublicMethod::isNewmodify(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    double modified = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
    // A modification time in the future also passes as fresh, as does a file exactly 604,800
    // seconds old.
    return modified + kFreshSeconds >= platform::now();
}

MVTPublicMethod::CleanCacheResult MVTPublicMethod::cleanCacheFiles() {
    CleanCacheResult result;
    fs::path folder = downloadsFolder();
    std::error_code ec;
    // A folder whose existence cannot be determined is treated like a missing one: hadFolder stays
    // false and cleanCache() shows no alert.
    if (!fs::exists(folder, ec)) return result;
    result.hadFolder = true;
    // The folder itself goes as well; getPathByFileName() makes it again on its next call, so
    // paths obtained earlier need that call before they can be written to.
    fs::remove_all(folder, ec);
    result.succeeded = !ec;
    result.message = ec ? ec.message() : kCleanCacheSucceeded;
    return result;
}

int MVTPublicMethod::getVedioLength(const std::string& name) {
    // Building the path creates the Downloads folder if it is missing, even though this method
    // only reads.
    std::string path = getPathByFileName(name, "wav");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    if (info.samplerate <= 0 || info.frames <= 0) return 0;
    // At 8,000 frames a second, 20,000 frames last 2.5 seconds and lround() gives 3, as it rounds
    // halves away from zero. A recording shorter than half a second gives 0, the same answer as an
    // unreadable one.
    return static_cast<int>(std::lround(static_cast<double>(info.frames) / info.samplerate));
}

nlohmann::json MVTPublicMethod::getAudioRecorderSettingDict() {
    return {{"sampleRate", 8000.0}, {"format", "linearPCM"}, {"bitsPerSample", 16}, {"channels", 1}};
}

std::string MVTPublicMethod::getCurrentTimeString() {
    return platform::formatDate(platform::now(), "yyyyMMddHHmmss");
}

std::string MVTPublicMethod::timeString(int seconds) {
    // No time (0, or a time given as none and read as 0) is no text, never 1970.
    if (seconds <= 0) return "";
    return platform::formatDate(static_cast<double>(seconds), "MM-dd HH:mm");
}

std::string MVTPublicMethod::generateUUID() {
    std::array<unsigned char, 16> bytes{};
    // A short read counts as a failure too, and then all 16 bytes are drawn again from the other
    // source, so none keeps its initial zero.
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    // The low four bits stay random and the high four become 4: 0xAB turns into 0x4B. The 13th
    // digit of the text is therefore always "4".
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4 (random)
    // The top two bits become 10, so 0xFF turns into 0xBF and the 17th digit is one of 8, 9, A or
    // B.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (unsigned char b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

std::string MVTPublicMethod::currentDevicemodel() {
    struct utsname names {};
    // uname() names the operating system kernel here, not a hardware model.
    if (::uname(&names) == 0 && names.sysname[0] != '\0') return names.sysname;
    return "Linux";
}

bool MVTPublicMethod::stringIsClassNull(const nlohmann::json& value) {
    std::string text = platform::textOf(value);
    return text.empty() || text == "<null>" || text == "(null)";
}

std::string MVTPublicMethod::getAllDataBeAString(const nlohmann::json& list, const std::string& key) {
    std::string joined;
    if (!list.is_array()) return joined;
    // A flag marks the first item because joined may still be empty after it: the texts "" and "b"
    // must give ",b", so that positions in the result match those in the list.
    bool first = true;
    for (const auto& item : list) {
        if (!first) joined += ",";
        joined += platform::textOf(item, key);
        first = false;
    }
    return joined;
}

bool MVTPublicMethod::isSupportFileType(const std::string& extension) {
    // This platform counts as system version 7.0 or later, so "aac" and "m4r" are in.
    static const std::array<const char*, 40> kSupported = {
        "png", "gif", "jpg",  "jpeg", "tiff", "ico", "bmp", "tif", "tga",  "doc",
        "docx", "dot", "dotx", "xls", "xlsx", "ppt", "pptx", "pptm", "pps", "pdf",
        "wav", "wave", "mp3",  "wma", "m4a",  "amr", "aiff", "mp4", "mpg",  "avi",
        "mov", "m4v", "mpv",  "3gp", "zip",  "rar", "txt",  "html", "aac", "m4r"};
    // The extension is compared without a dot: "PNG" is found, ".png" is not.
    std::string lower = lowercased(extension);
    return std::any_of(kSupported.begin(), kSupported.end(),
                       [&](const char* candidate) { return lower == candidate; });
}

bool MVTPublicMethod::isUnClassId() {
    auto& account = MVTAccount::sharedInstance();
    auto role = account.role().value_or("");
    // Any other role, and an account without a role, answers false even when it has no class.
    if (role != "teacher" && role != "student" && role != "parent") return false;
    // Class ids never given count as none.
    return account.classId().value_or("").empty();
}

bool MVTPublicMethod::validateEmail(const std::string& text) {
    static const WholeTextPattern pattern("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return pattern.matches(text);
}

bool MVTPublicMethod::validateMobile(const std::string& text) {
    // Eleven digits in all: a three-digit prefix and eight more. The set after 15 excludes "4",
    // the comma and every non-digit, so 150 is accepted and 154 is not.
    static const WholeTextPattern pattern("^((13[0-9])|(15[^4,\\D])|(18[0-9]))\\d{8}$");
    return pattern.matches(text);
}

void MVTPublicMethod::setField(const std::string& text, const std::string& key) {
    auto& defaults = platform::UserDefaults::standard();
    if (text.empty()) {
        // An empty text is never stored by this method, so a reader sees a cleared field as an
        // absent key.
        defaults.removeObjectForKey(key);
    } else {
        defaults.setString(key, text);
    }
    defaults.synchronize();
}
