// Turns the items decoded from one data source into samples.
#pragma once

#include <vector>

#include "data/config/StatusConfig.h"

namespace tavorin {

class TransformSample {
public:
    // Factors that turn raw status measurements into physical values: for
    // version 0 one per fixed reading byte, for version 1 one per measurement
    // id; none for any other version.
    static std::vector<double> GetStatusConversionValues(StatusConfigVersion version);
};

}  // namespace tavorin
