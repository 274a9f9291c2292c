// What each IO port of a node can do (other-axis capability of sensor 1):
// one fixed-size entry per port with 30 yes/no capabilities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// 17 bytes: the port number, the flags from bit 0 of byte 1 on (flag k in
// bit k mod 8 of byte 1 + k div 8), zeros.
class IOCapabilityDescriptor {
public:
    static constexpr unsigned kSize = 17;

    // 0 marks an entry too short to read.
    std::uint8_t ioLength = kSize;
    std::uint8_t ioID = 0;
    bool capADC = false;
    bool capDAC = false;
    bool capOutput10v = false;
    bool capOutput6v6 = false;
    bool capOutput5v = false;
    bool capOutput5v50imp = false;
    bool capOutput3v3 = false;
    bool capOutput3v350imp = false;
    bool capOutputNeg5v50imp = false;
    bool capOutputNeg10v = false;
    bool capOutputPolarityInverse = false;
    bool capInputLowThreshold = false;
    bool capInputHighThreshold = false;
    bool capInputPolarityInverse = false;
    bool capInput50imp = false;
    bool capSyncInput = false;
    bool capSyncOutput = false;
    bool capTriggerInputStartLog = false;
    bool capTriggerInputStopLog = false;
    bool capTriggerInputResetFrameCounter = false;
    bool capTriggerInputSendTimestamp = false;
    bool capTriggerInputEdge = false;
    bool capTriggerInputLevel = false;
    bool capTriggerInputHoldOff = false;
    bool capTriggerOutputPulse = false;
    bool capTriggerOutputLevel = false;
    bool capTriggerOutputToggle = false;
    bool capTriggerOutputStartLog = false;
    bool capTriggerOutputStopLog = false;
    bool capTriggerOutputResetFrameCounter = false;

    IOCapabilityDescriptor() = default;
    // Reads an entry when `available` bytes hold it; otherwise logs and
    // ioLength becomes 0.
    IOCapabilityDescriptor(const unsigned char* data, unsigned available);
    explicit IOCapabilityDescriptor(const std::wstring& text);

    // Appends the 17 bytes, whatever ioLength says.
    void GetBytes(std::vector<unsigned char>& bytes) const;
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class IOCapability : public SpecificSensorSettings {
public:
    // In wire order; copies share them.
    std::vector<std::shared_ptr<IOCapabilityDescriptor>> descriptors;

    IOCapability() = default;
    // Reads entries from `offset` up to `totalLength`; a cut last entry is
    // logged and left out.
    IOCapability(const unsigned char* data, unsigned offset, unsigned totalLength);
    explicit IOCapability(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    // Always empty.
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
