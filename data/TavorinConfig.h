// One node's configuration: a list of typed records.
#pragma once

#include <string>

#include "data/config/ConfigType.h"

namespace tavorin {

class TavorinConfig {
public:
    // The record kind's name ("RadioConfig", ..., "0xFF" for none); empty for
    // a value that is no kind.
    static std::wstring GetName(ConfigType type);
};

}  // namespace tavorin
