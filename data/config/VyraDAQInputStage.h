// Channel entries of IDs 0 to 3: the input stage, which selects the coupling
// and the front end in use, and the three analog front ends (SEHV, DLV, DCA).
#pragma once

#include <cstdint>
#include <string>

#include "data/config/VyraDAQSettings.h"

namespace tavorin {

class VyraDAQChannelConfigInputStage : public VyraDAQEntry<VyraDAQChannelConfigInputStage, VyraDAQChannelConfig> {
public:
    bool selectACDC = false;
    // The ID of the front end in use: 1 SEHV, 2 DLV, 3 DCA.
    std::uint8_t activeFrontEndSelect = 0;

    VyraDAQChannelConfigInputStage();
    VyraDAQChannelConfigInputStage(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigInputStage(const std::wstring& text);
};

class VyraDAQChannelConfigSEHVFrontEnd
    : public VyraDAQEntry<VyraDAQChannelConfigSEHVFrontEnd, VyraDAQChannelConfig> {
public:
    bool enable200InputImp = false;
    bool force1MInputImpOnAINP = false;

    VyraDAQChannelConfigSEHVFrontEnd();
    VyraDAQChannelConfigSEHVFrontEnd(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigSEHVFrontEnd(const std::wstring& text);
};

class VyraDAQChannelConfigDLVFrontEnd : public VyraDAQEntry<VyraDAQChannelConfigDLVFrontEnd, VyraDAQChannelConfig> {
public:
    bool enable10mInputImp = false;
    bool disableDrivenGuard = false;
    bool useSingleEndedMode = false;

    VyraDAQChannelConfigDLVFrontEnd();
    VyraDAQChannelConfigDLVFrontEnd(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigDLVFrontEnd(const std::wstring& text);
};

class VyraDAQChannelConfigDCAFrontEnd : public VyraDAQEntry<VyraDAQChannelConfigDCAFrontEnd, VyraDAQChannelConfig> {
public:
    bool useSingleEndedMode = false;
    // Codes of the node; 2 bits each travel.
    std::uint8_t rangeSelect = 0;
    std::uint8_t cornerFreqBinSelect = 0;

    VyraDAQChannelConfigDCAFrontEnd();
    VyraDAQChannelConfigDCAFrontEnd(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigDCAFrontEnd(const std::wstring& text);
};

class VyraDAQChannelCapabilityInputStage
    : public VyraDAQEntry<VyraDAQChannelCapabilityInputStage, VyraDAQChannelCapability> {
public:
    bool dcCouplingSupported = false;
    bool acCouplingSupported = false;

    VyraDAQChannelCapabilityInputStage();
    VyraDAQChannelCapabilityInputStage(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityInputStage(const std::wstring& text);
};

// The three front-end capabilities identify the front end's hardware: a
// 4-bit ID and 20 bits of its own, one 24-bit value on the wire.
class VyraDAQChannelCapabilitySEHVFrontEnd
    : public VyraDAQEntry<VyraDAQChannelCapabilitySEHVFrontEnd, VyraDAQChannelCapability> {
public:
    std::uint8_t hardwareID = 0;
    std::uint32_t hardwareSpecific = 0;

    VyraDAQChannelCapabilitySEHVFrontEnd();
    VyraDAQChannelCapabilitySEHVFrontEnd(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilitySEHVFrontEnd(const std::wstring& text);
};

class VyraDAQChannelCapabilityDLVFrontEnd
    : public VyraDAQEntry<VyraDAQChannelCapabilityDLVFrontEnd, VyraDAQChannelCapability> {
public:
    std::uint8_t hardwareID = 0;
    std::uint32_t hardwareSpecific = 0;

    VyraDAQChannelCapabilityDLVFrontEnd();
    VyraDAQChannelCapabilityDLVFrontEnd(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityDLVFrontEnd(const std::wstring& text);
};

class VyraDAQChannelCapabilityDCAFrontEnd
    : public VyraDAQEntry<VyraDAQChannelCapabilityDCAFrontEnd, VyraDAQChannelCapability> {
public:
    std::uint8_t hardwareID = 0;
    std::uint32_t hardwareSpecific = 0;

    VyraDAQChannelCapabilityDCAFrontEnd();
    VyraDAQChannelCapabilityDCAFrontEnd(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityDCAFrontEnd(const std::wstring& text);
};

}  // namespace tavorin
