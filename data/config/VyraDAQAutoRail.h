// Channel entries of IDs 9 to 11: automatic rail adjustment, the channel as
// a wake-up source with its monitoring, and the channel as a trigger source.
#pragma once

#include <cstdint>
#include <string>

#include "data/config/VyraDAQSettings.h"

namespace tavorin {

// Rail adjustment settings of a channel, ten bytes with the ID. The class hands itself to
// VyraDAQEntry as a template argument, which lets the shared base work with this exact type; the
// other entries do the same.
class VyraDAQChannelConfigAutoRail : public VyraDAQEntry<VyraDAQChannelConfigAutoRail, VyraDAQChannelConfig> {
public:
    bool enableAutoRail = false;
    bool enableAutoRailSignalFollower = false;
    // Both floats travel as four bytes each, directly behind the flag byte.
    float maxSignalAmplitude = 0.0f;
    float requiredSignalHeadroom = 0.0f;

    VyraDAQChannelConfigAutoRail();
    VyraDAQChannelConfigAutoRail(const unsigned char* data, unsigned length);
    // Explicit, so a plain string is not silently turned into an entry; this holds for the text
    // constructors below too.
    explicit VyraDAQChannelConfigAutoRail(const std::wstring& text);
};

// Wake-up settings of a channel, fifteen bytes with the ID. The three switches share one byte and
// the two modes another, while the remaining numbers take a byte each and the thresholds four.
class VyraDAQChannelConfigWakeupSource
    : public VyraDAQEntry<VyraDAQChannelConfigWakeupSource, VyraDAQChannelConfig> {
public:
    bool useAsWakeupSource = false;
    bool useAlternateSourceUserGPIO = false;
    bool wirelessStreamWhileMonitoring = false;
    std::uint8_t eventChannel = 0;
    // Selectors of the node; 4 bits each travel.
    std::uint8_t detectorMode = 0;
    // Travels in the lower half of the byte whose upper half is detectorMode. The member could
    // hold up to 255, but four bits carry no more than 15.
    std::uint8_t monitoringMode = 0;
    // Starts at 255 rather than 0, and the text form names the same default.
    std::uint8_t monitoringChannel = 255;
    std::uint8_t monitoringSwitchDelay = 0;
    std::uint8_t eventHoldOff = 0;
    float lowerThreshold = 0.0f;
    float higherThreshold = 0.0f;

    VyraDAQChannelConfigWakeupSource();
    VyraDAQChannelConfigWakeupSource(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigWakeupSource(const std::wstring& text);
};

// No settings: five zero bytes behind the ID.
class VyraDAQChannelConfigTriggerSource
    : public VyraDAQEntry<VyraDAQChannelConfigTriggerSource, VyraDAQChannelConfig> {
public:
    VyraDAQChannelConfigTriggerSource();
    VyraDAQChannelConfigTriggerSource(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigTriggerSource(const std::wstring& text);
};

// States what a channel supports, where the matching Config class holds what is set; hence the
// different second base. Its single flag sits in bit 0 of the byte behind the ID.
class VyraDAQChannelCapabilityAutoRail
    : public VyraDAQEntry<VyraDAQChannelCapabilityAutoRail, VyraDAQChannelCapability> {
public:
    bool dynamicSignalAmplitudeFollowerSupported = false;

    VyraDAQChannelCapabilityAutoRail();
    VyraDAQChannelCapabilityAutoRail(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityAutoRail(const std::wstring& text);
};

// Two bytes with the ID: the three flags share the second one with the hardware ID, which takes
// its lower half.
class VyraDAQChannelCapabilityWakeupSource
    : public VyraDAQEntry<VyraDAQChannelCapabilityWakeupSource, VyraDAQChannelCapability> {
public:
    bool thresholdDetectWhileOffSupported = false;
    bool lowResCapturewhileOffSupported = false;
    bool wakeupFromUserGPIOSupported = false;
    // 4 bits travel.
    std::uint8_t hardwareID = 0;

    VyraDAQChannelCapabilityWakeupSource();
    VyraDAQChannelCapabilityWakeupSource(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityWakeupSource(const std::wstring& text);
};

// The ID byte alone.
class VyraDAQChannelCapabilityTriggerSource
    : public VyraDAQEntry<VyraDAQChannelCapabilityTriggerSource, VyraDAQChannelCapability> {
public:
    VyraDAQChannelCapabilityTriggerSource();
    // Takes the entry's bytes with their length, as in the other entries, although this one has no
    // field to fill from them.
    VyraDAQChannelCapabilityTriggerSource(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityTriggerSource(const std::wstring& text);
};

}  // namespace tavorin
