#include "store/SendEntry.h"

#include "core/MyMD5.h"
#include "store/KeptFiles.h"

#include "platform/HttpMultipartForm.h"

#include <cstdint>
#include <memory>

using namespace platform;

namespace store_action::detail {

std::string fingerprintOf(const std::string& method, const std::string& url, const Json& param, const Json& parts) {
    const Json wire{{"method", method}, {"url", url}, {"param", param}, {"parts", parts}};
    return MyMD5::md5OfBytes(wire.dump());
}

Entry newEntry(const Action& action, Request& request, const ActionSession& session) {
    Entry entry;
    entry.store = action.store();
    entry.action = action.name();
    entry.item = request.item;
    entry.userId = session.userId();
    entry.record = request.record.is_object() ? std::move(request.record) : Json::object();
    if (!request.expect.is_null()) entry.record["expect"] = request.expect;
    if (request.rows > 1) entry.record["rows"] = request.rows;
    if (!request.targets.empty()) entry.record["targets"] = request.targets;
    if (!request.asked.is_null()) entry.record["asked"] = request.asked;
    if (!request.before.is_null()) entry.record["before"] = request.before;
    if (!request.target.empty()) entry.record["target"] = request.target;
    if (!request.removed.is_null()) entry.record["removed"] = request.removed;
    if (action.proof() == Proof::Gone) entry.record["heldOthers"] = request.heldOthers;
    return entry;
}

Json takeForm(const Action& action, Request& request, Entry& entry) {
    Json parts = Json::array();
    // A form's parts are taken now, as the caller hands them over (its screen may be gone by
    // the time the request leaves), and what they carry is recorded: each part's name, its
    // text or its file's size and digest.
    if (request.options.multipart) {
        auto form = std::make_shared<HttpMultipartForm>();
        request.options.multipart(*form);
        // The files an action sends again past the bound are copied beside the journal, each
        // under its digest, with what its part names it (the fingerprint is of what is sent,
        // so these go apart from the parts).
        Json kept = Json::object();
        for (const auto& part : form->parts()) {
            Json carried{{"name", part.name}};
            if (part.contentType.empty() && part.fileName.empty()) {
                carried["text"] = part.bytes;
            } else if (part.file.empty()) {
                carried["size"] = std::uintmax_t(part.bytes.size());
                carried["digest"] = MyMD5::md5OfBytes(part.bytes);
            } else {
                carried["size"] = part.fileSize;
                carried["digest"] = MyMD5::md5OfFile(part.file).value_or("");
            }
            if (action.offer().keepsFiles && carried.contains("digest") &&
                keepFile(part, textOf(carried, "digest")))
                kept[std::to_string(parts.size())] = {{"fileName", part.fileName}, {"contentType", part.contentType}};
            parts.push_back(std::move(carried));
        }
        entry.record["parts"] = parts;
        if (!kept.empty()) entry.record["kept"] = std::move(kept);
        // After whatever the request puts first (its parameters as text fields).
        request.options.multipart = [form](HttpMultipartForm& target) {
            for (const auto& part : form->parts()) {
                // The file was taken at its size when the caller added it, whatever limit it set.
                if (!part.file.empty())
                    target.appendPartWithFile(part.name, part.file, part.fileName, part.contentType, part.fileSize);
                else if (part.fileName.empty() && part.contentType.empty()) target.appendPart(part.name, part.bytes);
                else target.appendPart(part.name, part.fileName, part.contentType, part.bytes);
            }
        };
    }
    return parts;
}

}  // namespace store_action::detail
