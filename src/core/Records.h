#pragma once

// Records made once from a service reply, at the edge where the reply arrives, so that
// screens read fields instead of keys. Each is lenient as the service is: a number may come
// as text, and null, "<null>", "(null)" or a missing key all mean "no value". Each keeps
// the JSON it was made from, so what is cached or forwarded stays byte for byte as it came.

#include "platform/Values.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The answer of the service to a request: whether it says it succeeded, and its reason.
class ServiceReply {
public:
    ServiceReply() = default;
    static ServiceReply fromJson(platform::Json reply);

    // What "success" says, read the one way the app reads a yes or no from the service:
    // yes, no, or nothing clear (null, missing, other values, a reply that is no object).
    std::optional<bool> success() const { return success_; }
    // "success" says yes; an unclear answer is no success.
    bool succeeded() const { return success_ == true; }
    // "success" says no; an unclear answer is no refusal.
    bool refused() const { return success_ == false; }
    // The reply is an object that carries "success" at all, whatever its value.
    bool hasSuccess() const { return hasSuccess_; }
    bool isObject() const { return raw_.is_object(); }

    // The service's reason: "msg" when it holds a text, else "message"; empty when neither.
    const std::string& message() const { return message_; }
    // The reason, or `fallback` when the reply gives none.
    std::string messageOr(const std::string& fallback) const { return message_.empty() ? fallback : message_; }

    // The reply as it came.
    const platform::Json& json() const { return raw_; }

private:
    platform::Json raw_;
    std::optional<bool> success_;
    bool hasSuccess_ = false;
    std::string message_;
};

// A person as replies name one: the id under "uid" or "userId", the name and the role.
struct Person {
    // The id as text ("12" whether it came as 12 or "12"): "uid" when it holds a value,
    // else "userId"; empty when neither does.
    std::string uid;
    // Empty when missing or null.
    std::string name;
    // "teacher", "student", "parent", "system", ...; empty when missing or null.
    std::string role;
    // The record as it came.
    platform::Json raw;

    // A value that is not an object names nobody: every field empty.
    static Person fromJson(const platform::Json& record);
    // The id read as a number, 0 when there is none; "12" and 12 are the same person.
    long long uidNumber() const { return platform::integerValue(uid); }
    // The id as the record gave it ("uid", else "userId"), so that a number stays a number
    // where it is handed on; the text id for a person the record did not give one.
    platform::Json uidValue() const;
    // The person as a personal space is opened with: {"id", "name"}, and "role" when known.
    platform::Json asSpaceUser() const;
    // The same person with no role, as lists hand an avatar on that open the space of every
    // author, whatever the role.
    Person withoutRole() const {
        Person person = *this;
        person.role.clear();
        return person;
    }
};

// A picture, voice or file attached to a post, comment, notice, homework or message.
struct Attachment {
    // "id", the attachment's own id; empty when missing or null.
    std::string id;
    // "resModuleId", the stored resource the file or voice is fetched by.
    std::string resourceId;
    // "type": "image" for a picture, "audio" for a voice, else a file's kind ("doc", "pdf"...).
    std::string type;
    // "name", else "resourceName" (homework names its files so).
    std::string name;
    // "suffix", the file's extension as the service gives it.
    std::string suffix;
    // "duration", a voice's length in seconds as text ("12" whether it came as 12 or "12").
    std::string seconds;
    // "bg", the tune a card's voice plays under ("1" to "5"), as text.
    std::string track;
    // Where the account's file server keeps a picture: "resPath" (empty when it has no
    // value), "resName" when the attachment names one at all, and "resSuffix" and
    // "thumbSuffix" as their "%@" texts, as the picture's addresses are made of them.
    std::string filePath;
    std::optional<std::string> fileName;
    std::string fileSuffix;
    std::string thumbSuffix;
    // "isCover" is given: a post's cover picture, which has no full-size version.
    bool cover = false;
    // The attachment as it came.
    platform::Json raw;

    // A value that is not an object attaches nothing: every field empty.
    static Attachment fromJson(const platform::Json& record);
    // The attachments of a list as it came; anything but a list holds none.
    static std::vector<Attachment> listOf(const platform::Json& list);
    // The seconds read as a number, 0 when there are none.
    long long secondsNumber() const { return platform::integerValue(seconds); }
    bool isPicture() const { return type == "image"; }
    bool isVoice() const { return type == "audio"; }
};

namespace records {
// The "%@" text of a value, or empty for a value that stands for none: missing, null,
// the empty text, "<null>" or "(null)".
std::string textOrEmpty(const platform::Json& value);
// Whether `reply` is a dictionary with a value at one of `keys`, the keys its route answers
// with. One that holds none of them ({}, or each null, "<null>" or missing) is no answer
// of the route: the load failed, and nothing it would decide is decided.
bool holdsAnyOf(const platform::Json& reply, std::initializer_list<const char*> keys);
// Whether `record` is a dictionary with a value beyond what names it and the reply's
// accounts (see listmerge::isContentKey): a record of ids and nulls shows nothing.
bool showsAnything(const platform::Json& record);
}  // namespace records
