#include "core/LeftoverFiles.h"

#include "core/FileDownload.h"
#include "core/MVTtirraDataBase.h"

#include "platform/Paths.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace leftovers {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The name a stored row would use for the file (a picture's own name, a take's name), or
// nothing when the file is none of the screens' own.
std::string ownName(const fs::path& file, bool inDownloads) {
    const std::string name = file.filename().string();
    if (!inDownloads) return name.rfind("dyna", 0) == 0 ? name : std::string();
    constexpr std::string_view kWav = ".wav";
    constexpr std::string_view kAmr = "wavToAmr.amr";
    constexpr std::string_view kJoined = "_new";  // a take joined to the clip before it
    constexpr std::size_t kTakeName = 14;          // yyyyMMddHHmmss
    for (std::string_view ending : {kWav, kAmr}) {
        if (name.size() < kTakeName + ending.size() || !name.ends_with(ending) ||
            !allDigits(std::string_view(name).substr(0, kTakeName)))
            continue;
        std::string_view joins = std::string_view(name).substr(kTakeName, name.size() - kTakeName - ending.size());
        while (joins.starts_with(kJoined)) joins.remove_prefix(kJoined.size());
        if (joins.empty()) return name.substr(0, name.size() - ending.size());
    }
    return "";
}

bool namePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether `text` names `name` as a whole (not as a part of a longer name).
bool names(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool before = at == 0 || !namePart(text[at - 1]);
        const std::size_t end = at + name.size();
        const bool after = end == text.size() || !namePart(text[end]);
        if (before && after) return true;
    }
    return false;
}

// A damaged database set aside beside the new one: its unsent posts may name any of the
// files, and can't be read.
bool damagedFileKept(const fs::path& documents) {
    std::error_code ec;
    for (fs::directory_iterator it(documents, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("tirraData.sql.damaged-", 0) == 0) return true;
    return false;
}

// "<name>.tmp<pid>-<n>", the temporary name platform::writeFileAtomically writes to;
// `pid` is the process that wrote it.
bool isReplacementName(const std::string& name, std::string& pid) {
    const auto mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark == 0) return false;
    const std::string_view numbers = std::string_view(name).substr(mark + 4);
    const auto dash = numbers.find('-');
    if (dash == std::string_view::npos || !allDigits(numbers.substr(0, dash)) || !allDigits(numbers.substr(dash + 1)))
        return false;
    pid = std::string(numbers.substr(0, dash));
    return true;
}

// The process number in a download's temporary name ("…download-<pid>-<n>").
std::string downloadWriter(const std::string& name) {
    const auto end = name.rfind('-');
    const auto start = name.rfind('-', end - 1);
    return name.substr(start + 1, end - start - 1);
}

// ".<name>.unpacking-<n>": an archive's hidden folder while it unpacks.
bool isUnpackingName(const std::string& name) {
    const auto mark = name.rfind(".unpacking-");
    return name.size() > 1 && name.front() == '.' && mark != std::string::npos && mark > 0 &&
           allDigits(std::string_view(name).substr(mark + 11));
}

}  // namespace

std::vector<fs::path> removeInterruptedWrites(fs::file_time_type before) {
    std::vector<fs::path> removed;
    const std::string self = std::to_string(::getpid());
    const fs::path documents = platform::Paths::documentsDirectory();
    std::vector<fs::path> folders = {documents};
    std::error_code ec;
    for (fs::directory_iterator it(documents, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code status;
        if (it->is_directory(status) && !it->is_symlink(status) && !isUnpackingName(it->path().filename().string()))
            folders.push_back(it->path());
    }
    for (const fs::path& folder : folders) {
        std::vector<fs::path> found;
        std::error_code listed;
        for (fs::directory_iterator it(folder, listed), end; !listed && it != end; it.increment(listed)) {
            std::error_code status;
            const std::string name = it->path().filename().string();
            const bool link = it->is_symlink(status);
            std::string writer;
            bool left = false;
            if (!link && it->is_directory(status)) left = isUnpackingName(name);
            else if (!link && it->is_regular_file(status) && download::isTemporaryName(name)) left = downloadWriter(name) != self;
            else if (!link && it->is_regular_file(status) && isReplacementName(name, writer)) left = writer != self;
            if (!left) continue;
            // A file of this run belongs to a write under way.
            const auto written = it->last_write_time(status);
            if (!status && written < before) found.push_back(it->path());
        }
        for (const fs::path& path : found) {
            std::error_code gone;
            if (fs::remove_all(path, gone) > 0 && !gone) removed.push_back(path);
        }
    }
    return removed;
}

std::vector<fs::path> removeUnreferenced(fs::file_time_type before) {
    std::vector<fs::path> removed;
    const fs::path documents = platform::Paths::documentsDirectory();
    if (damagedFileKept(documents)) return removed;
    const auto references = MVTtirraDataBase::fileReferences();
    if (!references) return removed;
    std::vector<fs::path> unnamed;
    for (const auto& [folder, inDownloads] : {std::pair{documents, false}, std::pair{documents / "Downloads", true}}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code status;
            if (!it->is_regular_file(status)) continue;
            const std::string name = ownName(it->path(), inDownloads);
            if (name.empty()) continue;
            // A file of this run belongs to a screen open now.
            const auto written = it->last_write_time(status);
            if (status || written >= before) continue;
            if (std::none_of(references->begin(), references->end(),
                             [&name](const std::string& text) { return names(text, name); }))
                unnamed.push_back(it->path());
        }
    }
    for (const fs::path& file : unnamed) {
        std::error_code gone;
        if (fs::remove(file, gone)) removed.push_back(file);
    }
    return removed;
}

}  // namespace leftovers
