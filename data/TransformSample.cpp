#include "data/TransformSample.h"

namespace tavorin {

std::vector<double> TransformSample::GetStatusConversionValues(StatusConfigVersion version)
{
    switch (version) {
    case STATUS_CONFIG_V0:
        // battery, temperature, external input
        return {0.02, 0.5, 0.1};
    case STATUS_CONFIG_V1:
        // by measurement id 0-7
        return {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005};
    default:
        return {};
    }
}

}  // namespace tavorin
