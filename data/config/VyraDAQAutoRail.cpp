/*
 * Lays down the byte positions and text names of the auto-rail, wake-up and trigger channel
 * entries, for settings as well as capabilities. Each entry type has a specialization of FormOf
 * that returns one static table, followed by a macro line that ties the type to its entry name.
 * The tables give the entry's length and the place of each field, counted from the ID at byte 0,
 * so the layout is changed here and the members in the header.
 */
#include "data/config/VyraDAQAutoRail.h"

#include "data/config/VyraDAQEntryForm.h"

namespace tavorin {

// The form is built on the first call and shared afterwards. The same pattern repeats for the
// other entry types.
template <>
const daq::Form<VyraDAQChannelConfigAutoRail>& daq::FormOf()
{
    using E = VyraDAQChannelConfigAutoRail;
    // Ten bytes: the ID, a flag byte, and two four-byte floats at 2 and 6. Both flags set give
    // 0x03 in byte 1.
    static const Form<E> form{"VyraDAQChannelConfigAutoRail", 10, {
        Flag("enableAutoRail", &E::enableAutoRail, {1, 1, 0, 1}),
        Flag("enableAutoRailSignalFollower", &E::enableAutoRailSignalFollower, {1, 1, 1, 1}),
        Float("maxSignalAmplitude", &E::maxSignalAmplitude, 2),
        Float("requiredSignalHeadroom", &E::requiredSignalHeadroom, 6),
    }};
    return form;
}
// Keep this below the specialization: C++ wants an explicit specialization declared before any use
// that would instantiate the template.
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigAutoRail, AutoRail)

template <>
const daq::Form<VyraDAQChannelConfigWakeupSource>& daq::FormOf()
{
    using E = VyraDAQChannelConfigWakeupSource;
    // Fifteen bytes, the last float filling 11 to 14. The two modes share byte 3, detectorMode in
    // the upper four bits: detector 2 with monitoring 5 gives 0x25. The 255 for monitoringChannel
    // repeats the member's initial value in the header, so change both together.
    static const Form<E> form{"VyraDAQChannelConfigWakeupSource", 15, {
        Flag("useAsWakeupSource", &E::useAsWakeupSource, {1, 1, 0, 1}),
        Flag("useAlternateSourceUserGPIO", &E::useAlternateSourceUserGPIO, {1, 1, 1, 1}),
        Flag("wirelessStreamWhileMonitoring", &E::wirelessStreamWhileMonitoring, {1, 1, 2, 1}),
        Unsigned("eventChannel", &E::eventChannel, {2}),
        Unsigned("detectorMode", &E::detectorMode, {3, 1, 4, 4}),
        Unsigned("monitoringMode", &E::monitoringMode, {3, 1, 0, 4}),
        Unsigned("monitoringChannel", &E::monitoringChannel, {4}, 255),
        Unsigned("monitoringSwitchDelay", &E::monitoringSwitchDelay, {5}),
        Unsigned("eventHoldOff", &E::eventHoldOff, {6}),
        Float("lowerThreshold", &E::lowerThreshold, 7),
        Float("higherThreshold", &E::higherThreshold, 11),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigWakeupSource, WakeupSource)

template <>
const daq::Form<VyraDAQChannelConfigTriggerSource>& daq::FormOf()
{
    // No fields, yet the length of 6 keeps five bytes behind the ID.
    static const Form<VyraDAQChannelConfigTriggerSource> form{"VyraDAQChannelConfigTriggerSource", 6, {}};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelConfigTriggerSource, TriggerSource)

template <>
const daq::Form<VyraDAQChannelCapabilityAutoRail>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityAutoRail;
    static const Form<E> form{"VyraDAQChannelCapabilityAutoRail", 2, {
        Flag("dynamicSignalAmplitudeFollowerSupported", &E::dynamicSignalAmplitudeFollowerSupported, {1, 1, 0, 1}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityAutoRail, AutoRail)

template <>
const daq::Form<VyraDAQChannelCapabilityWakeupSource>& daq::FormOf()
{
    using E = VyraDAQChannelCapabilityWakeupSource;
    // The hardware ID fills bits 0 to 3 of byte 1 and the flags bits 4 to 6. ID 3 with user GPIO
    // wake-up gives 0x43.
    static const Form<E> form{"VyraDAQChannelCapabilityWakeupSource", 2, {
        Flag("thresholdDetectWhileOffSupported", &E::thresholdDetectWhileOffSupported, {1, 1, 4, 1}),
        Flag("lowResCapturewhileOffSupported", &E::lowResCapturewhileOffSupported, {1, 1, 5, 1}),
        Flag("wakeupFromUserGPIOSupported", &E::wakeupFromUserGPIOSupported, {1, 1, 6, 1}),
        Unsigned("hardwareID", &E::hardwareID, {1, 1, 0, 4}),
    }};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityWakeupSource, WakeupSource)

template <>
const daq::Form<VyraDAQChannelCapabilityTriggerSource>& daq::FormOf()
{
    // Length 1 leaves room for the ID and nothing else.
    static const Form<VyraDAQChannelCapabilityTriggerSource> form{"VyraDAQChannelCapabilityTriggerSource", 1, {}};
    return form;
}
TAVORIN_VYRA_DAQ_ENTRY(VyraDAQChannelCapabilityTriggerSource, TriggerSource)

}  // namespace tavorin
