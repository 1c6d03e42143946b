#pragma once

// Where and how often one photo is decoded while a test runs: the decodes of pictures of its
// proportions and at least an eighth of its width (a JPEG may decode by halves to eighths),
// whatever else the screens decode meanwhile. Watches from its making to its end.

#include "platform/ui/Image.h"

#include <mutex>
#include <vector>

namespace testing_support {

class PhotoDecodes {
public:
    struct Decode {
        int width = 0;
        bool onMainThread = false;
    };
    PhotoDecodes(int width, int height) {
        platform::Image::setDecodeWatcher([this, width, height](int w, int h, bool onMain) {
            if (w < width / 8 || static_cast<long long>(w) * height != static_cast<long long>(h) * width) return;
            std::lock_guard lock(mutex_);
            decodes_.push_back({w, onMain});
        });
    }
    ~PhotoDecodes() { platform::Image::setDecodeWatcher(nullptr); }
    PhotoDecodes(const PhotoDecodes&) = delete;
    PhotoDecodes& operator=(const PhotoDecodes&) = delete;

    std::vector<Decode> seen() {
        std::lock_guard lock(mutex_);
        return decodes_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        decodes_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<Decode> decodes_;
};

}  // namespace testing_support
