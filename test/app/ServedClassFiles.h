#pragma once

// Class files the sample service lists and serves in place of its own, for the roads that
// open them: each listed with its size, by 王老师, uploaded now; its download answers its
// bytes. Other resources are answered as before.

#include "sample_service/SampleService.h"

#include <string>
#include <vector>

namespace testing_support {

struct ServedClassFile {
    long long id;
    std::string name;
    std::string suffix;
    std::string bytes;
};

inline void serveClassFiles(sample_service::SampleService& service, const std::vector<ServedClassFile>& files,
                            long long now) {
    service.route("GET", "services/norvo/user/%@/class/lib/list", [files, now](const auto&) {
        auto list = nlohmann::json::array();
        for (const auto& file : files)
            list.push_back({{"id", file.id}, {"rid", file.id + 100000}, {"resName", file.name}, {"suffix", file.suffix},
                            {"size", file.bytes.size()}, {"name", "王老师"}, {"dateline", now}});
        return sample_service::Reply::json(list);
    });
    auto earlier = service.handlerFor("GET", "resource/%@/download");
    service.route("GET", "resource/%@/download", [files, earlier](const sample_service::RecordedRequest& request) {
        for (const auto& file : files)
            if (request.arguments.at(0) == std::to_string(file.id))
                return sample_service::Reply::text(file.bytes, "application/octet-stream");
        return earlier(request);
    });
}

}  // namespace testing_support
