// Channel entries of IDs 12 to 14: an override of the channel LED's
// behaviour, an override of the converter's settings, and the channel's user
// GPIO pin as digital input, digital output or analog input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {

class VyraDAQChannelConfigLedBehavior
    : public VyraDAQEntry<VyraDAQChannelConfigLedBehavior, VyraDAQChannelConfig> {
public:
    bool enableLedOverride = false;
    // Two behaviour bytes of the node, carried as they are.
    std::vector<unsigned char> ledBehavior;

    VyraDAQChannelConfigLedBehavior();
    VyraDAQChannelConfigLedBehavior(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigLedBehavior(const std::wstring& text);
};

class VyraDAQChannelConfigADC : public VyraDAQEntry<VyraDAQChannelConfigADC, VyraDAQChannelConfig> {
public:
    bool enableAdcOverride = false;
    // Choices 0 to 3; 2 bits each travel.
    std::uint8_t osrSelect = 0;
    std::uint8_t filterSelect = 0;

    VyraDAQChannelConfigADC();
    VyraDAQChannelConfigADC(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigADC(const std::wstring& text);
};

// The bytes hold only the fields of the mode: 0 the trigger edges, event
// channel and hold-off; 1 the reserved word; 2 the analog input's sampling
// block and further bytes, without its header.
class VyraDAQChannelConfigUserGPIO : public VyraDAQEntry<VyraDAQChannelConfigUserGPIO, VyraDAQChannelConfig> {
public:
    // 0 digital input, 1 digital output, 2 analog input; 2 bits travel.
    std::uint8_t gpioMode = 0;
    bool enableUserGPIO = false;
    bool triggerOnRisingEdge = false;
    bool triggerOnFallingEdge = false;
    std::uint8_t eventChannel = 0;
    std::uint8_t eventHoldOff = 0;
    std::uint16_t reserved = 0;
    // Read from bytes it is always sensor 9 with a revision-1 header.
    SingleAxisConfig analogIn{9, 1, 0};

    VyraDAQChannelConfigUserGPIO();
    VyraDAQChannelConfigUserGPIO(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigUserGPIO(const std::wstring& text);
};

// The ID byte alone.
class VyraDAQChannelCapabilityLedBehavior
    : public VyraDAQEntry<VyraDAQChannelCapabilityLedBehavior, VyraDAQChannelCapability> {
public:
    VyraDAQChannelCapabilityLedBehavior();
    VyraDAQChannelCapabilityLedBehavior(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityLedBehavior(const std::wstring& text);
};

class VyraDAQChannelCapabilityADC : public VyraDAQEntry<VyraDAQChannelCapabilityADC, VyraDAQChannelCapability> {
public:
    std::uint8_t hardwareID = 0;

    VyraDAQChannelCapabilityADC();
    VyraDAQChannelCapabilityADC(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityADC(const std::wstring& text);
};

class VyraDAQChannelCapabilityUserGPIO
    : public VyraDAQEntry<VyraDAQChannelCapabilityUserGPIO, VyraDAQChannelCapability> {
public:
    bool analogSamplingSupported = false;
    bool inputTriggerSupported = false;
    // 4 bits travel.
    std::uint8_t hardwareID = 0;

    VyraDAQChannelCapabilityUserGPIO();
    VyraDAQChannelCapabilityUserGPIO(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityUserGPIO(const std::wstring& text);
};

}  // namespace tavorin
