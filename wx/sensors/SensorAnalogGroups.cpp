/*
 * Edits the groups and inputs of an analog-input record, which are tied together here only by
 * equal samplingChannel values. KeepGroupsMovingInput and AdoptGroupOnChannel fill the group list
 * from another set of groups, and DropUnusedAndRenumber tidies the result. The tidying belongs
 * last, since moving an input changes both which groups are in use and the positions inside them.
 */
#include "wx/sensors/SensorAnalogGroups.h"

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
    const auto used = [&record](const tavorin::ADCGroupDescriptor& group) {
        return std::any_of(record.inputs.begin(), record.inputs.end(), [&group](const auto& input) {
            return input.samplingChannel == group.samplingChannel;
        });
    };
    record.groups.erase(std::remove_if(record.groups.begin(), record.groups.end(),
                                       [&used](const auto& group) { return !used(group); }),
                        record.groups.end());
    // Inputs on channels 2, 0, 2 get positions 0, 0, 1 when both channels have a group. An input
    // whose channel has no group keeps its old position.
    for (const tavorin::ADCGroupDescriptor& group : record.groups) {
        std::uint8_t position = 0;
        for (tavorin::ADCInputDescriptor& input : record.inputs) {
            if (input.samplingChannel == group.samplingChannel) {
                input.channelPosition = position++;
            }
        }
    }
}

bool KeepGroupsMovingInput(const std::vector<tavorin::ADCGroupDescriptor>& groups, int channel,
                           const tavorin::ADCGroupDescriptor& like, std::uint8_t inputIndex,
                           const std::function<int()>& newChannel, tavorin::ADC2Config& record)
{
    for (const tavorin::ADCGroupDescriptor& group : groups) {
        if (group.samplingChannel == channel && !SameSampling(group, like)) {
            // Asked once for each conflicting group. On a negative answer the groups before this
            // one are already appended, so the record is left partly filled.
            const int moved = newChannel();
            if (moved < 0) {
                return false;
            }
            for (tavorin::ADCInputDescriptor& entry : record.inputs) {
                if (entry.inputADCIndex == inputIndex) {
                    entry.samplingChannel = static_cast<std::uint8_t>(moved);
                }
            }
        }
        // Appended even when the input has just left it, because other inputs may still sample on
        // its channel.
        record.groups.push_back(group);
    }
    return true;
}

void AdoptGroupOnChannel(const std::vector<tavorin::ADCGroupDescriptor>& groups, int channel,
                         tavorin::ADC2Config& record)
{
    // A single group on any channel is enough to leave the record alone.
    if (!record.groups.empty()) {
        return;
    }
    const auto matching = std::find_if(groups.begin(), groups.end(),
                                       [channel](const auto& group) { return group.samplingChannel == channel; });
    if (matching != groups.end()) {
        record.groups.push_back(*matching);
    }
}

}  // namespace analog_groups
