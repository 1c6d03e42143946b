// Posts: publishing a post of the class circle. The multipart body is kept (the request
// record holds its parts) and the answer is the new post's number, a text that is not 0.
// The post joins the sample feed (in the author's first class) with its text, its
// visibility, its pictures ("image" parts) and its voice ("amr", "duration", "bg"), which
// the resource routes then hand out by their new ids. A mood post ("mood", 51 to 59) keeps
// its mood as its picture, which the app draws itself.
#include "FeedStore.h"

#include <cstdlib>
#include <sstream>

namespace sample_service {

void addPostRoutes(SampleService& service) {
    auto store = FeedStore::of(service, service.options().dataDirectory);
    service.route("POST", "services/norvo/postMessage/essay/%@/publish", [&service, store](const RecordedRequest& request) {
        if (request.arguments.empty() || request.arguments[0].empty() || request.parts.empty())
            return Reply::text("0");
        const std::string userId = request.arguments[0];
        const auto user = service.data().userWithId(userId);
        std::map<std::string, std::string> fields;
        for (const auto& part : request.parts)
            if (part.fileName.empty()) fields[part.name] = part.bytes;
        std::string classId = "all";
        if (user) std::getline(std::stringstream(user->value("classIds", "")), classId, ',');
        std::lock_guard guard(store->mutex);
        nlohmann::json attachments = nlohmann::json::array();
        for (const auto& part : request.parts) {
            if (part.fileName.empty() || part.bytes.empty()) continue;
            if (part.name == "image") {
                const long long picture = store->nextPictureId++;
                store->pictures[std::to_string(picture)] = part.bytes;
                attachments.push_back({{"id", picture}, {"type", "image"}, {"resModuleId", picture}});
            } else if (part.name == "amr") {
                const long long voice = store->nextVoiceId++;
                store->voices[std::to_string(voice)] = part.bytes;
                nlohmann::json entry = {{"id", voice}, {"type", "audio"}, {"resModuleId", voice},
                                        {"duration", std::atoll(fields["duration"].c_str())}};
                if (!fields["bg"].empty()) entry["bg"] = fields["bg"];
                attachments.push_back(entry);
            }
        }
        // A mood post's picture is its mood code (51 to 59): the feed draws that mood's face.
        if (const long long mood = std::atoll(fields["mood"].c_str()); mood >= 51 && mood <= 59)
            attachments.push_back({{"id", mood}, {"type", "image"}, {"resModuleId", mood}});
        const long long id = store->nextPostId++;
        nlohmann::json post = {{"id", id},
                               {"uid", userId},
                               {"name", user ? user->value("name", "") : ""},
                               {"role", user ? user->value("role", "") : ""},
                               {"dateline", FeedStore::now()},
                               {"type", "essay"},
                               {"title", ""},
                               {"content", fields["content"]},
                               {"perm", fields["permission"]},
                               {"classId", classId.empty() ? "all" : classId},
                               {"attachments", attachments},
                               {"links", nlohmann::json::array()},
                               {"praisers", nlohmann::json::array()},
                               {"comments", nlohmann::json::array()}};
        store->posts.push_back(post);
        return Reply::text(std::to_string(id));
    });
}

}  // namespace sample_service
