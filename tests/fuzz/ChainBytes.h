// The byte check of the targets that read descriptor chains.
#pragma once

#include <vector>

#include "data/config/GenericSensorConfig.h"

namespace tavorin::fuzz {

// Written bytes read back write themselves again, padding included.
inline bool RewritesItself(const std::vector<unsigned char>& written, ConfigType kind)
{
    std::vector<unsigned char> rewritten;
    GenericSensorConfig(written.data(), kind, static_cast<unsigned>(written.size())).GetBytes(rewritten);
    return rewritten == written;
}

}  // namespace tavorin::fuzz
