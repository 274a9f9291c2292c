// The byte check of the targets that read descriptor chains.
#pragma once

#include <vector>

#include "data/config/GenericSensorConfig.h"

namespace tavorin::fuzz {

// Written bytes read back write themselves again; but a channel list
// without an input stage written behind a word-counted header may end in
// zero padding that reads as an all-zero input stage, which the next
// writing puts in front: from then on the bytes hold.
inline bool Settles(const std::vector<unsigned char>& written, ConfigType kind)
{
    const auto rewrite = [kind](const std::vector<unsigned char>& bytes) {
        std::vector<unsigned char> out;
        GenericSensorConfig(bytes.data(), kind, static_cast<unsigned>(bytes.size())).GetBytes(out);
        return out;
    };
    const std::vector<unsigned char> rewritten = rewrite(written);
    return rewritten == written || (rewritten.size() == written.size() && rewrite(rewritten) == rewritten);
}

}  // namespace tavorin::fuzz
