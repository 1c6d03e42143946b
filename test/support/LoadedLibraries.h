#pragma once

#include <fstream>
#include <string>

namespace testing_support {

// Whether a library whose file name holds `name` is mapped into this process.
inline bool libraryMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace testing_support
