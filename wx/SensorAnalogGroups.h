// Rules both sensor dialogs apply to the groups of an analog-input record
// they build: when two groups sample alike, and the tidying that follows
// moving inputs between groups.
#pragma once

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

}  // namespace analog_groups
