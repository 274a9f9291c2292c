// Channel entries of IDs 4 to 8: hardware gain and bias, the excitation
// current source, the user power output and the TEDS access mode.
#pragma once

#include <cstdint>
#include <string>

#include "data/config/VyraDAQSettings.h"

namespace tavorin {

// Plain value holders for channel settings and for what a channel reports it can do. Each class
// passes itself and its family to VyraDAQEntry, which turns the public members into bytes or text,
// and back, by way of the class's field table. The tables refer to members by pointer, so a member
// added here reaches neither form until it also gets a row there. Text defaults are given in the
// table too, apart from the initializers here, and the two have to agree.
class VyraDAQChannelConfigHardwareGain
    : public VyraDAQEntry<VyraDAQChannelConfigHardwareGain, VyraDAQChannelConfig> {
public:
    // All 16 bits travel, so any value of the member survives writing and reading back.
    std::uint16_t gain = 0;

    VyraDAQChannelConfigHardwareGain();
    // The fields are read in this class's constructor body, not in the base's: the base is built
    // first, and the member initializers here would then overwrite what it had read.
    VyraDAQChannelConfigHardwareGain(const unsigned char* data, unsigned length);
    // Explicit, so that a plain string is not turned into an entry unnoticed.
    explicit VyraDAQChannelConfigHardwareGain(const std::wstring& text);
};

class VyraDAQChannelConfigHardwareBias
    : public VyraDAQEntry<VyraDAQChannelConfigHardwareBias, VyraDAQChannelConfig> {
public:
    // Travels as its exact four-byte pattern, with no scaling or rounding.
    float bias = 0.0f;

    VyraDAQChannelConfigHardwareBias();
    VyraDAQChannelConfigHardwareBias(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigHardwareBias(const std::wstring& text);
};

class VyraDAQChannelConfigCurrentSource
    : public VyraDAQEntry<VyraDAQChannelConfigCurrentSource, VyraDAQChannelConfig> {
public:
    // Independent of the current: switching the source off leaves the stored current as it is, and
    // both are written.
    bool enableCurrentSource = false;
    // Passed to the node as it is.
    float current = 0.0f;

    VyraDAQChannelConfigCurrentSource();
    VyraDAQChannelConfigCurrentSource(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigCurrentSource(const std::wstring& text);
};

class VyraDAQChannelConfigUserPower : public VyraDAQEntry<VyraDAQChannelConfigUserPower, VyraDAQChannelConfig> {
public:
    // The three flags are stored separately and no combination is refused or adjusted here.
    bool enableUserPower = false;
    bool autoEnableUserPower = false;
    bool userPowerDuringSleep = false;

    VyraDAQChannelConfigUserPower();
    VyraDAQChannelConfigUserPower(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigUserPower(const std::wstring& text);
};

// The mode's member is wider than its place in the bytes, so a value above 15 stays whole in the
// object but loses its upper bits when written: 16 becomes 0.
class VyraDAQChannelConfigTEDS : public VyraDAQEntry<VyraDAQChannelConfigTEDS, VyraDAQChannelConfig> {
public:
    // 0 to 15; 4 bits travel.
    std::uint8_t tedsMode = 0;

    VyraDAQChannelConfigTEDS();
    VyraDAQChannelConfigTEDS(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigTEDS(const std::wstring& text);
};

class VyraDAQChannelCapabilityHardwareGain
    : public VyraDAQEntry<VyraDAQChannelCapabilityHardwareGain, VyraDAQChannelCapability> {
public:
    // Each of the two numbers has a whole byte, so 0 to 255 pass unchanged.
    std::uint8_t gainStepSize = 0;
    std::uint8_t gainBits = 0;

    VyraDAQChannelCapabilityHardwareGain();
    VyraDAQChannelCapabilityHardwareGain(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityHardwareGain(const std::wstring& text);
};

class VyraDAQChannelCapabilityHardwareBias
    : public VyraDAQEntry<VyraDAQChannelCapabilityHardwareBias, VyraDAQChannelCapability> {
public:
    // A full byte here, unlike the 4-bit hardwareID of the front-end capabilities.
    std::uint8_t hardwareID = 0;

    VyraDAQChannelCapabilityHardwareBias();
    VyraDAQChannelCapabilityHardwareBias(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityHardwareBias(const std::wstring& text);
};

// Shares its ID with the configuration entry for the current source but carries different fields,
// so the family must be known before the bytes can be read.
class VyraDAQChannelCapabilityCurrentSource
    : public VyraDAQEntry<VyraDAQChannelCapabilityCurrentSource, VyraDAQChannelCapability> {
public:
    std::uint8_t hardwareID = 0;

    VyraDAQChannelCapabilityCurrentSource();
    VyraDAQChannelCapabilityCurrentSource(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityCurrentSource(const std::wstring& text);
};

class VyraDAQChannelCapabilityUserPower
    : public VyraDAQEntry<VyraDAQChannelCapabilityUserPower, VyraDAQChannelCapability> {
public:
    // Kept and repeated as the node reports it.
    std::uint8_t reserved = 0;

    VyraDAQChannelCapabilityUserPower();
    VyraDAQChannelCapabilityUserPower(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityUserPower(const std::wstring& text);
};

class VyraDAQChannelCapabilityTEDS : public VyraDAQEntry<VyraDAQChannelCapabilityTEDS, VyraDAQChannelCapability> {
public:
    // The two classes are reported separately; neither flag implies the other.
    bool class1supported = false;
    bool class2supported = false;

    VyraDAQChannelCapabilityTEDS();
    VyraDAQChannelCapabilityTEDS(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityTEDS(const std::wstring& text);
};

}  // namespace tavorin
