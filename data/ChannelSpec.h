// Names one plottable number of a sample (an acceleration component, the
// norm of the angular rate, the roll angle, a battery reading...) and takes
// it out of a sample.
#pragma once

#include <cstdint>
#include <string>

#include "data/ValueType.h"

namespace tavorin {

struct Sample;

// Combination over the components of a quantity.
enum GroupFunction : std::uint32_t {
    GROUP_NONE = 0,
    GROUP_NORM = 1,   // "Norm": Euclidean norm of all components
    GROUP_EULER = 2,  // "Euler": Euler angles instead of quaternion components
};

// Transform applied to the series.
enum ValueFunction : std::uint32_t {
    FUNCTION_NONE = 0,
    FUNCTION_FFT = 1,  // "FFT": a spectrum computed elsewhere, never from one sample
};

// Ordered so that it can key a map.
struct ChannelSpec {
    ValueType valueType = VALUE_DISABLED;
    // Component or item within the quantity.
    std::uint32_t index = 0;
    // Raw instead of converted status value; the key of a custom channel.
    std::uint32_t subIndex = 0;
    ValueFunction valueFunction = FUNCTION_NONE;
    GroupFunction groupFunction = GROUP_NONE;

    ChannelSpec() = default;
    // Note: the group function comes before the value function here.
    ChannelSpec(ValueType type, unsigned index, unsigned subIndex, GroupFunction group, ValueFunction function);

    // By subIndex, groupFunction, index, valueType, valueFunction.
    bool operator<(const ChannelSpec& other) const;
    // "valueType:index:subIndex:valueFunction"; the group function is not
    // written.
    std::wstring ToString() const;
};

// True when the sample has the selected value, which is then in value (NaN
// otherwise). Does not allocate.
bool DataGetValue(const Sample& sample, const ChannelSpec& spec, double& value);

}  // namespace tavorin
