#pragma once

// The app's video lesson upload queue: the one picked video lesson. The application delegate
// implements it; the lesson upload screens use it. (Posts have their own queue, PostQueue.)

#include "shell/SharedService.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace platform {
class HttpMultipartForm;
}

class UploadQueues : public RegisteredService<UploadQueues> {
public:
    // ---- The video lesson (see MVTAppDelegate's video lesson upload queue)
    static constexpr const char* kToGetSubmitMicroState = "toGetSubmitMicroState";
    // Takes the picked video into the slot and starts copying it.
    virtual void GetUpMicroAssetWith(const nlohmann::json& asset) = 0;
    // Uploads the file (also the status screen's retry with MP4Path).
    virtual void startUpMicroWith(const std::string& path) = 0;
    // The slot: at most one picked video (its file path).
    virtual nlohmann::json& upMicroArr() = 0;
    virtual void setUpMicroArr(const nlohmann::json& list) = 0;
    virtual const std::string& MP4Path() const = 0;
    virtual void setMP4Path(const std::string& path) = 0;
    virtual const std::string& selectedCourseId() const = 0;
    virtual void setSelectedCourseId(const std::string& id) = 0;
    virtual const std::string& microDetailsStr() const = 0;
    virtual void setMicroDetailsStr(const std::string& text) = 0;
    // The last result reported for the lesson in the slot ("上传失败", "视频过大，不支持",
    // ...), empty while it is on its way: a status screen opened later shows it.
    virtual const std::string& microResult() const = 0;
};
