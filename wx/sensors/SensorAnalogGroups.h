// Rules both sensor dialogs apply to the groups of an analog-input record
// they build: when two groups sample alike, and the tidying that follows
// moving inputs between groups.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tavorin {
class ADC2Config;
class ADCGroupDescriptor;
}  // namespace tavorin

namespace analog_groups {

// Same enable flags, modulus and word size; channel and adoption aside.
bool SameSampling(const tavorin::ADCGroupDescriptor& group, const tavorin::ADCGroupDescriptor& like);

// Drops the groups no input uses, keeping the order of the rest, then
// numbers each group's inputs from 0 in input order.
void DropUnusedAndRenumber(tavorin::ADC2Config& record);

// Appends `groups` to the record's in order. Where a group on `channel`
// samples otherwise than `like`, the input numbered `inputIndex` leaves it
// for the channel `newChannel` gives; false when that gives none (below 0).
bool KeepGroupsMovingInput(const std::vector<tavorin::ADCGroupDescriptor>& groups, int channel,
                           const tavorin::ADCGroupDescriptor& like, std::uint8_t inputIndex,
                           const std::function<int()>& newChannel, tavorin::ADC2Config& record);

// A record still without groups takes the one of `groups` on `channel`.
void AdoptGroupOnChannel(const std::vector<tavorin::ADCGroupDescriptor>& groups, int channel,
                         tavorin::ADC2Config& record);

}  // namespace analog_groups
