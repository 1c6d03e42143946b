/*
 * Turns loosely typed JSON replies and stored entries into records whose fields callers can read
 * without checking types. The builders copy what they need once and keep the source in raw, while
 * KeptUpload holds only its entry and reads it afresh at each call. Numbers stay as JSON until a
 * caller asks, and then pass through wholeNumber, which settles what counts as one.
 */
#include "core/FileRecord.h"

#include "core/Records.h"

#include <filesystem>

using platform::Json;
using platform::valueFor;

std::optional<long long> MVTFIleInfo::wholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        // A number beyond what 64 bits hold is no size or id at all (and cannot be cast).
        const double number = value.get<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The bound lies just under 2^63, about 9.223e18.
        if (!(number > -9.2e18 && number < 9.2e18)) return std::nullopt;
        // The cast drops the fraction towards zero: 12.9 gives 12.
        return static_cast<long long>(number);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    try {
        std::size_t used = 0;
        const long long number = std::stoll(text, &used);
        // The whole text must be used: "12" gives 12, but "12abc" stops after 2 of 5 characters
        // and gives nothing. Text without digits or beyond 64 bits makes stoll throw, and ends as
        // nothing too.
        if (used == text.size()) return number;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<MVTFIleInfo> MVTFIleInfo::fromItem(const Json& item) {
    if (!item.is_object()) return std::nullopt;
    return fromJson(item);
}

MVTFIleInfo MVTFIleInfo::fromJson(const Json& record) {
    MVTFIleInfo info;
    info.raw = record;
    // Must come before the reads below, since value() throws on anything but an object. raw is
    // already set, so even such a record is kept.
    if (!record.is_object()) return info;
    info.resourceId = record.value("id", Json());
    info.resModuleID = record.value("rid", Json());
    // What names the file's copy on the disk: the name as the service wrote it, so that a
    // copy kept before is found again and no entity becomes a "/".
    info.resName = platform::textOf(record, "id") + "^" + platform::valueTextOf(record, "resName");
    info.suffix = record.value("suffix", Json());
    info.size = record.value("size", Json());
    info.name = record.value("name", Json());
    info.dateline = record.value("dateline", Json());
    info.id = records::textOrEmpty(valueFor(record, "id"));
    info.fileName = records::textOrEmpty(valueFor(record, "resourceName"));
    if (info.fileName.empty()) info.fileName = records::textOrEmpty(valueFor(record, "resName"));
    info.seconds = records::textOrEmpty(valueFor(record, "duration"));
    return info;
}

// Zero stands for a missing or unreadable id as well as for a real 0; use wholeNumber to tell them
// apart.
long long MVTFIleInfo::idNumber() const { return wholeNumber(resourceId).value_or(0); }
long long MVTFIleInfo::datelineSeconds() const { return wholeNumber(dateline).value_or(0); }

std::optional<std::string> MVTFIleInfo::suffixText() const {
    std::string text = platform::valueTextOf(suffix);
    if (text.empty()) return std::nullopt;
    return text;
}

std::string MVTFIleInfo::lowerSuffix() const {
    std::string text = suffixText().value_or("");
    // The unsigned cast is needed because tolower is undefined for negative char values, which
    // bytes outside ASCII can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "7^a/b.doc" leaves "b.doc", while "7^a/" leaves an empty last part.
bool MVTFIleInfo::hasFileName() const { return !std::filesystem::path(resName).filename().empty(); }

std::string MVTFIleInfo::nameWithSuffix(const std::string& name, const std::string& suffix) {
    if (name.empty() || suffix.empty()) return name;
    return name + "." + suffix;
}

FinishedTransfer FinishedTransfer::fromJson(const platform::Json& record) {
    FinishedTransfer transfer;
    transfer.raw = record;
    transfer.fileName = platform::textOf(record, "filename");
    transfer.filePath = platform::textOf(record, "filePath");
    transfer.fileSize = platform::visibleTextOf(record, "filesize");
    return transfer;
}

std::string FinishedTransfer::storedName() const { return std::filesystem::path(fileName).filename().string(); }


UploadFields UploadFields::fromJson(const platform::Json& value) {
    UploadFields fields;
    // Otherwise raw keeps its default empty object, so it can still be indexed by key.
    if (value.is_object()) fields.raw = value;
    return fields;
}

UploadFields UploadFields::forClasses(const std::string& classIds) {
    UploadFields fields;
    fields.raw["classIds"] = classIds;
    return fields;
}

int KeptUpload::type() const { return static_cast<int>(platform::integerValue(platform::valueFor(entry, "type"))); }
std::string KeptUpload::url() const { return platform::textOf(entry, "url"); }
std::string KeptUpload::fileName() const { return platform::textOf(entry, "fileName"); }
UploadFields KeptUpload::fields() const { return UploadFields::fromJson(platform::valueFor(entry, "parms")); }
std::string KeptUpload::draft() const { return platform::valueTextOf(entry, "draft"); }
std::string KeptUpload::content() const { return platform::valueTextOf(entry, "content"); }
// Only a JSON true counts; a 1 or the text "true" does not.
bool KeptUpload::unknown() const { return platform::valueFor(entry, "unknown") == true; }
