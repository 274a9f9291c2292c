/*
 * Gives ten channel entry classes their field tables and, through these, their constructors and
 * conversions. Each FormOf specialization builds one table; the macro after it instantiates the
 * entry's base, whose reading and writing come back to the table through FormOf. Reading runs the
 * fields over the given bytes, while writing runs them over a zeroed buffer of the size stated in
 * the table, with the ID already in byte 0. Configuration and capability classes come in pairs
 * under the same ID but have layouts of their own.
 */
#include "data/config/VyraDAQHardwareGain.h"

#include "data/config/VyraDAQEntryForm.h"

namespace tavorin {

// Has to stand before the macro for its class: the macro instantiates the base, which uses FormOf,
// and C++ does not allow a specialization after such a use.
template <>
const daq::Form<VyraDAQChannelConfigHardwareGain>& daq::FormOf()
{
    using E = VyraDAQChannelConfigHardwareGain;
    // The ID byte and a 16-bit big-endian number, so a gain of 258 is stored as 01 02. The table
    // is built on the first call and shared afterwards.
    static const Form<E> form{"VyraDAQChannelConfigHardwareGain", 3, {
        Unsigned("gain", &E::gain, {1, 2, 0, 16}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigHardwareGain, HardwareGain)

template <>
const daq::Form<VyraDAQChannelConfigHardwareBias>& daq::FormOf()
{
    using E = VyraDAQChannelConfigHardwareBias;
    // The float fills bytes 1 to 4 after the ID; a bias of 1.0 is stored as 3F 80 00 00.
    static const Form<E> form{"VyraDAQChannelConfigHardwareBias", 5, {
        Float("bias", &E::bias, 1),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigHardwareBias, HardwareBias)

template <>
const daq::Form<VyraDAQChannelConfigCurrentSource>& daq::FormOf()
{
    using E = VyraDAQChannelConfigCurrentSource;
    // The flag uses only bit 0 but has byte 1 to itself, so the float lies in bytes 2 to 5.
    static const Form<E> form{"VyraDAQChannelConfigCurrentSource", 6, {
        Flag("enableCurrentSource", &E::enableCurrentSource, {1, 1, 0, 1}),
        Float("current", &E::current, 2),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigCurrentSource, CurrentSource)

template <>
const daq::Form<VyraDAQChannelConfigUserPower>& daq::FormOf()
{
    using E = VyraDAQChannelConfigUserPower;
    // Three flags share byte 1: enabled and kept during sleep, but not automatic, gives 05. Each
    // writer ORs its bit into the zeroed byte, so no row wipes out another.
    static const Form<E> form{"VyraDAQChannelConfigUserPower", 2, {
        Flag("enableUserPower", &E::enableUserPower, {1, 1, 0, 1}),
        Flag("autoEnableUserPower", &E::autoEnableUserPower, {1, 1, 1, 1}),
        Flag("userPowerDuringSleep", &E::userPowerDuringSleep, {1, 1, 2, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigUserPower, UserPower)

template <>
const daq::Form<VyraDAQChannelConfigTEDS>& daq::FormOf()
{
    using E = VyraDAQChannelConfigTEDS;
    // Only the low half of byte 1 is used: reading ignores the high half and writing leaves it
    // zero, so a mode of 18 goes out as 2.
    static const Form<E> form{"VyraDAQChannelConfigTEDS", 2, {
        Unsigned("tedsMode", &E::tedsMode, {1, 1, 0, 4}, 0, "TEDS mode"),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigTEDS, TEDS)

template <>
const daq::Form<VyraDAQChannelCapabilityHardwareGain>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityHardwareGain;
    // With only a position given, a field takes that whole byte: size 1, shift 0, width 8.
    static const Form<E> form{"VyraDAQChannelCapabilityHardwareGain", 3, {
        Unsigned("gainStepSize", &E::gainStepSize, {1}),
        Unsigned("gainBits", &E::gainBits, {2}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityHardwareGain, HardwareGain)

template <>
const daq::Form<VyraDAQChannelCapabilityHardwareBias>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityHardwareBias;
    static const Form<E> form{"VyraDAQChannelCapabilityHardwareBias", 2, {
        Unsigned("hardwareID", &E::hardwareID, {1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityHardwareBias, HardwareBias)

template <>
const daq::Form<VyraDAQChannelCapabilityCurrentSource>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityCurrentSource;
    static const Form<E> form{"VyraDAQChannelCapabilityCurrentSource", 2, {
        Unsigned("hardwareID", &E::hardwareID, {1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityCurrentSource, CurrentSource)

template <>
const daq::Form<VyraDAQChannelCapabilityUserPower>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityUserPower;
    static const Form<E> form{"VyraDAQChannelCapabilityUserPower", 2, {
        Unsigned("reserved", &E::reserved, {1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityUserPower, UserPower)

template <>
const daq::Form<VyraDAQChannelCapabilityTEDS>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityTEDS;
    // Class 1 is bit 0 and class 2 is bit 1, so an entry with both has 03 in byte 1.
    static const Form<E> form{"VyraDAQChannelCapabilityTEDS", 2, {
        Flag("class1supported", &E::class1supported, {1, 1, 0, 1}),
        Flag("class2supported", &E::class2supported, {1, 1, 1, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityTEDS, TEDS)

}  // namespace tavorin
