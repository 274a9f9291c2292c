/*
 * Compares and tidies the sampling groups of an analog-input record. An input belongs to the group
 * whose samplingChannel equals its own; there is no other link between them.
 */
#include "wx/SensorAnalogGroups.h"

#include <algorithm>
#include <cstdint>

#include "data/config/ADC2Config.h"

namespace analog_groups {

bool SameSampling(const tavorin::ADCGroupDescriptor& group, const tavorin::ADCGroupDescriptor& like)
{
    return group.enableLogging == like.enableLogging && group.enableSampling == like.enableSampling &&
           group.enableTransmit == like.enableTransmit && group.wordSize == like.wordSize && group.mod == like.mod;
}

void DropUnusedAndRenumber(tavorin::ADC2Config& record)
{
    // Captures the record by reference, so it sees the current inputs; erasing groups below does
    // not disturb them.
    const auto used = [&record](const tavorin::ADCGroupDescriptor& group) {
        return std::any_of(record.inputs.begin(), record.inputs.end(), [&group](const auto& input) {
            return input.samplingChannel == group.samplingChannel;
        });
    };
    record.groups.erase(std::remove_if(record.groups.begin(), record.groups.end(),
                                       [&used](const auto& group) { return !used(group); }),
                        record.groups.end());
    for (const tavorin::ADCGroupDescriptor& group : record.groups) {
        // Restarts for each group: inputs on channels 2, 0, 2 get positions 0, 0, 1. An input
        // whose channel matches no group keeps its old position.
        std::uint8_t position = 0;
        for (tavorin::ADCInputDescriptor& input : record.inputs) {
            if (input.samplingChannel == group.samplingChannel) {
                input.channelPosition = position++;
            }
        }
    }
}

}  // namespace analog_groups
