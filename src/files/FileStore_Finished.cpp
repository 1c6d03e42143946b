#include "files/FileStore.h"

// The user's finished transfers, kept as an XML property list in the documents folder (the
// shape an existing home holds), read and written here only.

#include "files/MVTDownLoadViewController.h"
#include "files/MVTTransferTask.h"

#include "core/FileDownload.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <ctime>
#include <filesystem>

using namespace platform;

namespace {

constexpr std::size_t kLargestFinishedList = 16u * 1024 * 1024;

// Whether XML 1.0 can carry the text at all: valid UTF-8 without the control characters
// other than tab and line breaks, and without U+FFFE and U+FFFF.
bool xmlCanCarry(const std::string& text) {
    if (!isValidUtf8(text)) return false;
    for (unsigned char c : text)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    return text.find("\xEF\xBF\xBE") == std::string::npos && text.find("\xEF\xBF\xBF") == std::string::npos;
}

// A string value of the list: escaped text, or, when XML cannot carry the text (a file
// name may hold any byte but "/"), its bytes as base64 data.
std::string plistStringElement(const std::string& text) {
    if (!xmlCanCarry(text)) return "<data>" + base64Encode(text) + "</data>";
    std::string out = "<string>";
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // a bare carriage return would come back as a line feed
        default: out += c;
        }
    }
    return out + "</string>";
}

std::string plistDate(double seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<double> plistDateSeconds(const std::string& text) {
    std::tm utc{};
    if (!strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc)) return std::nullopt;
    return static_cast<double>(timegm(&utc));
}

std::string plistText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The records of the XML property list: an array of dictionaries of strings (text or
// data) and dates. `salvage` reads what it can of a list that is not well-formed, keeping
// the records that still name a file.
std::optional<Json> parseFinishedPlist(const std::string& bytes, bool salvage = false) {
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "finish.plist", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                    (salvage ? XML_PARSE_RECOVER : 0));
    if (!doc) return std::nullopt;
    Json records = Json::array();
    bool ok = false;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root && xmlStrEqual(root->name, BAD_CAST "plist")) {
        for (xmlNode* array = root->children; array; array = array->next) {
            if (array->type != XML_ELEMENT_NODE) continue;
            if (!xmlStrEqual(array->name, BAD_CAST "array")) break;
            ok = true;
            for (xmlNode* dict = array->children; dict; dict = dict->next) {
                if (dict->type != XML_ELEMENT_NODE || !xmlStrEqual(dict->name, BAD_CAST "dict")) continue;
                Json record = Json::object();
                std::string key;
                for (xmlNode* item = dict->children; item; item = item->next) {
                    if (item->type != XML_ELEMENT_NODE) continue;
                    if (xmlStrEqual(item->name, BAD_CAST "key")) {
                        key = plistText(item);
                    } else if (!key.empty()) {
                        const std::string value = plistText(item);
                        if (xmlStrEqual(item->name, BAD_CAST "date")) {
                            if (auto seconds = plistDateSeconds(value)) record[key] = *seconds;
                        } else if (xmlStrEqual(item->name, BAD_CAST "data")) {
                            record[key] = base64Decode(value);
                        } else {
                            record[key] = value;
                        }
                        key.clear();
                    }
                }
                if (!salvage || record.contains("filename")) records.push_back(record);
            }
            break;
        }
    }
    xmlFreeDoc(doc);
    if (!ok) return std::nullopt;
    return records;
}

std::string finishedPlistText(const Json& records) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<array>\n";
    for (const auto& record : records) {
        out += "\t<dict>\n";
        for (const char* key : {"filePath", "filename", "time", "filesize"}) {
            out += std::string("\t\t<key>") + key + "</key>\n";
            if (std::string(key) == "time")
                out += "\t\t<date>" + plistDate(record.value("time", 0.0)) + "</date>\n";
            else
                out += "\t\t" + plistStringElement(textOf(record, key)) + "\n";
        }
        out += "\t</dict>\n";
    }
    out += "</array>\n</plist>\n";
    return out;
}

// The entries of the user's list as stored: nothing for a list that is missing or that not
// even a lenient reading can make out.
Json storedFinishedList(const std::string& userId) {
    auto bytes = readFile(FileStore::finishedListPath(userId), kLargestFinishedList);
    if (!bytes) return Json::array();
    if (auto records = parseFinishedPlist(*bytes)) return *records;
    if (auto records = parseFinishedPlist(*bytes, true)) return *records;
    return Json::array();
}

std::vector<FinishedTransfer> transfersOf(const Json& records) {
    std::vector<FinishedTransfer> transfers;
    for (const Json& record : records) transfers.push_back(FinishedTransfer::fromJson(record));
    return transfers;
}

void appendFinished(const std::string& userId, Json entry) {
    Json records = storedFinishedList(userId);
    const std::string path = FileStore::finishedListPath(userId);
    // A list that is not well-formed is kept aside under another name, never written over;
    // the records that could still be read from it go on in the new list.
    if (fileExists(path)) {
        auto bytes = readFile(path, kLargestFinishedList);
        if (!bytes || !parseFinishedPlist(*bytes)) {
            std::error_code ec;
            std::filesystem::rename(path, path + ".unreadable", ec);
        }
    }
    entry["time"] = platform::Clock::current()->now();
    records.push_back(std::move(entry));
    if (!writeFileAtomically(path, finishedPlistText(records))) logText("write plist fail");
}

}  // namespace

std::string FileStore::finishedListPath(const std::string& userId) {
    return Paths::documentsPath() + "/" + userId + "finishPlist.plist";
}

std::vector<FinishedTransfer> FileStore::readFinishedTransfers(const std::string& userId) {
    return transfersOf(storedFinishedList(userId));
}

std::vector<FinishedTransfer> FileStore::finishedTransfers(const std::string& userId) {
    const Json listed = storedFinishedList(userId);
    // A download an earlier version finished with the service's not-found answer as its file
    // is no finished file: the file goes (storedFileUsable) and so does its row.
    const std::string folder = MVTDownLoadViewController::downloadsFolder(userId);
    Json kept = Json::array();
    for (const auto& record : listed) {
        const FinishedTransfer transfer = FinishedTransfer::fromJson(record);
        const std::string name = transfer.storedName();
        const std::filesystem::path file = folder + "/" + name;
        std::error_code ec;
        const bool errorBody = !transfer.isUpload() && !name.empty() && std::filesystem::is_regular_file(file, ec) &&
                               !download::storedFileUsable(file, libraryFileExpect());
        if (!errorBody) kept.push_back(record);
    }
    // Written back only over a well-formed list (one that is not is kept as it is).
    const auto stored = readFile(finishedListPath(userId), kLargestFinishedList);
    if (kept.size() != listed.size() && stored && parseFinishedPlist(*stored) &&
        !writeFileAtomically(finishedListPath(userId), finishedPlistText(kept)))
        logText("write plist fail");
    return transfersOf(kept);
}

void FileStore::recordFinishedDownload(const std::string& userId, const std::string& filePath,
                                       const std::string& size) {
    appendFinished(userId, {{"filePath", filePath},
                            {"filename", std::filesystem::path(filePath).filename().string()},
                            {"filesize", size}});
}

void FileStore::recordFinishedUpload(const std::string& userId, const std::string& fileName) {
    appendFinished(userId, {{"filePath", "upLoad"},
                            {"filename", std::filesystem::path(fileName).filename().string()},
                            {"filesize", "-100"}});
}

void FileStore::forgetFinishedTransfers(const std::string& userId) {
    std::error_code ec;
    std::filesystem::remove(finishedListPath(userId), ec);
}
