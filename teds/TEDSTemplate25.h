// IEEE 1451.4 template 25: an accelerometer or force transducer with a
// constant-current amplifier. Only accelerometers are accepted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "teds/TEDSDate.h"
#include "teds/TEDSTemplate.h"

class TEDSTemplate25 : public TEDSTemplate {
public:
    // Reads the template's fields behind its selector and ID; throws
    // TEDSParse25Exception naming the bits of the field that failed.
    static std::shared_ptr<TEDSTemplate25> Parse(TEDSParser& parser);
    [[noreturn]] static void ParseFail(const TEDSParser& parser, const std::string& message, unsigned count);

    std::string GetName() const override;
    std::string Print() const override;

protected:
    TEDSTemplate25() = default;

private:
    bool force_ = false;
    double sensitivityAtReference_ = 0;  // V/(m/s^2)
    double highPassCutOff_ = 0;          // Hz
    std::uint32_t direction_ = 0;        // 0 X, 1 Y, 2 Z
    double weight_ = 0;                  // g
    std::uint32_t sign_ = 0;             // 0 positive, 1 negative
    double referenceFrequency_ = 0;      // Hz
    double referenceTemperature_ = 0;    // degrees Celsius
    TEDSDate calibrationDate_;
    std::string calibrationInitials_;
    std::uint32_t calibrationPeriod_ = 0;  // days
    std::uint32_t measurementId_ = 0;
};
