#pragma once

// A file as replies list one: a row of a class or group library, a homework's or a lesson's
// resource, a voice among a post's attachments. Made once from the reply, lenient as the
// service is (a number may come as text; null, "<null>", "(null)" or a missing key mean "no
// value"), and keeping the record as it came.

#include "platform/Values.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct MVTFIleInfo {
    // A library row's fields as they came: "id", "rid", "suffix", "size", "name" (who
    // uploaded it) and "dateline".
    platform::Json resourceId;
    platform::Json resModuleID;
    std::string resName;  // "<id>^<name>"
    platform::Json suffix;
    platform::Json size;
    platform::Json name;
    platform::Json dateline;

    // "id" as text; empty when there is none.
    std::string id;
    // The file's own name: "resourceName", else "resName"; empty when neither holds one.
    std::string fileName;
    // "duration", a voice's length in seconds as text; empty when it has no length.
    std::string seconds;
    // The record as it came.
    platform::Json raw;

    // From one item of a list reply; nothing for an item that is not an object.
    static std::optional<MVTFIleInfo> fromItem(const platform::Json& item);
    // From any file record; a value that is not an object names no file: every text empty.
    static MVTFIleInfo fromJson(const platform::Json& record);

    long long idNumber() const;
    long long datelineSeconds() const;
    // The suffix when it is a usable text (not null, absent, empty, "<null>" or "(null)").
    std::optional<std::string> suffixText() const;
    // The suffix, lower-cased; empty when there is none.
    std::string lowerSuffix() const;
    // Whether the row names a file: a name that ends in "/" leaves none.
    bool hasFileName() const;
    bool hasLength() const { return !seconds.empty(); }
    long long secondsNumber() const { return platform::integerValue(seconds); }

    // A whole number from a number or a numeric text; nothing otherwise.
    static std::optional<long long> wholeNumber(const platform::Json& value);
    // A file's name as a person reads it: the name, a dot and the suffix; the name alone
    // without a suffix, and nothing without a name.
    static std::string nameWithSuffix(const std::string& name, const std::string& suffix);
};

// A transfer the user finished, as the user's list of finished transfers keeps it.
struct FinishedTransfer {
    // "filename": the file's name as it was kept.
    std::string fileName;
    // "filePath": where a download was stored; "upLoad" for an upload.
    std::string filePath;
    // "filesize" as the list shows it; empty when it has none.
    std::string fileSize;
    // The entry as the list holds it.
    platform::Json raw;

    static FinishedTransfer fromJson(const platform::Json& record);
    bool isUpload() const { return filePath == "upLoad"; }
    // The stored file's own name: the last part of the kept name, so that it cannot point
    // anywhere else.
    std::string storedName() const;
};


// The form fields an upload goes with beside its file, as they are sent and kept: "classIds",
// the classes a class upload is shown to, by their ids joined with "," (none: all of them).
struct UploadFields {
    platform::Json raw = platform::Json::object();

    // A value that is no object gives no fields.
    static UploadFields fromJson(const platform::Json& value);
    static UploadFields forClasses(const std::string& classIds);
};

// An upload as the files' store keeps it until its outcome is known: its row of the upload
// table (-1 while it runs in memory only) and its entry as the table holds it: "url",
// "fileName", "type", "parms" (its fields), "draft" (its draft id), "content" (the file of
// its content), "size", and the store's marks.
struct KeptUpload {
    std::int64_t rowId = -1;
    platform::Json entry = platform::Json::object();

    int type() const;
    std::string url() const;
    std::string fileName() const;
    UploadFields fields() const;
    // Empty for an entry an earlier version kept without one.
    std::string draft() const;
    // Empty when its content was not kept.
    std::string content() const;
    // Its outcome was not known when it was last kept.
    bool unknown() const;
};
