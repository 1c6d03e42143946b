#include "store/KeptFiles.h"

#include "core/MVTtirraDataBase.h"
#include "core/MyMD5.h"
#include "store/SendsOnTheirWay.h"
#include "store/StoreAction.h"
#include "store/TheBound.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace store_action {

using namespace detail;

namespace detail {

// Beside the journal, each file under its digest: two entries that carry one picture share
// its copy.
std::filesystem::path keptFilePath(const std::string& digest) {
    return platform::Paths::documentsDirectory() / "JournalFiles" / digest;
}

// A copy of the part's file or bytes under `digest`; false when it could not be made (a full
// disk: the action goes all the same, with nothing kept to send again).
bool keepFile(const HttpMultipartForm::Part& part, const std::string& digest) {
    const std::filesystem::path path = keptFilePath(digest);
    if (platform::fileExists(path)) return true;
    if (part.file.empty()) return platform::writeFileAtomically(path, part.bytes);
    auto bytes = platform::readFile(part.file);
    return bytes && MyMD5::md5OfBytes(*bytes) == digest && platform::writeFileAtomically(path, *bytes);
}

// The digests of the files an entry keeps.
void keptDigests(const Json& record, std::set<std::string>& digests) {
    const Json& parts = valueFor(record, "parts");
    for (const auto& [index, file] : valueFor(record, "kept").items()) {
        (void)file;
        const std::size_t at = static_cast<std::size_t>(std::strtoul(index.c_str(), nullptr, 10));
        if (parts.is_array() && at < parts.size()) digests.insert(textOf(parts[at], "digest"));
    }
}

// Lets go of the kept files no entry holds any more (their entries ended), at a sign-in or a
// start, when the journal is read whole; what a send on its way took is held too, and what an
// entry sent again kept while out of the journal for that send.
void pruneKeptFiles() {
    const std::filesystem::path folder = platform::Paths::documentsDirectory() / "JournalFiles";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    // A journal that cannot be read holds what it holds: nothing goes.
    const auto records = MVTtirraDataBase::selectJournalRecords();
    if (!records) return;
    std::set<std::string> held;
    for (const Json& record : *records) keptDigests(record, held);
    keptByTheSends(held);
    keptBySendingAgain(held);
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
        if (!held.count(file.path().filename().string())) std::filesystem::remove(file.path(), error);
}

}  // namespace detail

namespace {

// A part of a kept form: its text, or the copy of its file.
struct KeptPart {
    std::string name, text, fileName, contentType;
    std::filesystem::path file;
};

std::optional<std::vector<KeptPart>> keptFormOf(const Entry& entry) {
    const Json& parts = valueFor(entry.record, "parts");
    if (!parts.is_array()) return std::nullopt;
    const Json& kept = valueFor(entry.record, "kept");
    std::vector<KeptPart> form;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Json& part = parts[i];
        KeptPart made;
        made.name = textOf(part, "name");
        if (valueFor(part, "text").is_string()) {
            made.text = part["text"].get<std::string>();
        } else {
            const Json& file = valueFor(kept, std::to_string(i));
            const std::string digest = textOf(part, "digest");
            if (!file.is_object() || digest.empty()) return std::nullopt;
            made.file = keptFilePath(digest);
            // The copy as it went: of its size and digest (a disk that lost it, or changed
            // it, has nothing to send again).
            std::error_code error;
            const auto size = std::filesystem::file_size(made.file, error);
            if (error || !valueFor(part, "size").is_number() || size != part["size"].get<std::uintmax_t>() ||
                MyMD5::md5OfFile(made.file).value_or("") != digest)
                return std::nullopt;
            made.fileName = textOf(file, "fileName");
            made.contentType = textOf(file, "contentType");
        }
        form.push_back(std::move(made));
    }
    return form;
}

}  // namespace

std::function<void(HttpMultipartForm& form)> keptPartsOf(const Entry& entry) {
    auto kept = keptFormOf(entry);
    if (!kept) return {};
    return [parts = std::move(*kept)](HttpMultipartForm& form) {
        for (const KeptPart& part : parts) {
            if (part.file.empty()) form.appendPart(part.name, part.text);
            else form.appendPartWithFile(part.name, part.file, part.fileName, part.contentType);
        }
    };
}

std::optional<std::vector<std::string>> keptFilesOf(const Entry& entry) {
    auto kept = keptFormOf(entry);
    if (!kept) return std::nullopt;
    std::vector<std::string> files;
    for (const KeptPart& part : *kept) {
        if (part.file.empty()) continue;
        auto bytes = platform::readFile(part.file);
        if (!bytes) return std::nullopt;
        files.push_back(std::move(*bytes));
    }
    return files;
}

}  // namespace store_action
