// A private folder under /tmp for fuzz targets that must go through files.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tavorin::fuzz {

inline const std::string& folder()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/tavorin-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern;
    }();
    return path;
}

}  // namespace tavorin::fuzz
