// Builds TEDS bit streams for the tests: fields appended least significant
// bit first, without gaps, as a transducer's memory holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "teds/TEDSBasicDatasheet.h"
#include "teds/TEDSException.h"
#include "teds/TEDSParser.h"
#include "teds/TEDSTemplate.h"
#include "teds/TEDSTransducer.h"

namespace tavorin::test {

class BitWriter {
public:
    BitWriter& Put(std::uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i, ++bits_) {
            if (bits_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1u) {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (1u << (bits_ % 8)));
            }
        }
        return *this;
    }
    // Zero bytes behind the stream, as in an erased memory.
    BitWriter& Fill(std::size_t byteCount)
    {
        bytes_.resize(bytes_.size() + byteCount, 0);
        bits_ = 8 * bytes_.size();
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bits_ = 0;
};

// Raw field values of a template 25, by default those of the reference
// sensor; Write puts the selector, the ID and the fields.
struct Template25Raw {
    std::uint32_t force = 0;
    std::uint32_t extended = 0;
    std::uint32_t sensitivity = 33017;
    std::uint32_t highPass = 20;
    std::uint32_t direction = 2;
    std::uint32_t weight = 10;
    std::uint32_t sign = 0;
    std::uint32_t transferFunction = 0;
    std::uint32_t referenceFrequency = 100;
    std::uint32_t referenceTemperature = 20;
    std::uint32_t calibrationDate = 9000;
    std::uint32_t initials[3] = {1, 2, 3};
    std::uint32_t calibrationPeriod = 365;
    std::uint32_t measurementId = 42;

    void Write(BitWriter& out) const
    {
        out.Put(0, 2).Put(25, 8).Put(force, 1).Put(extended, 1);
        if (extended == 1) {
            out.Put(1, 2).Put(0, 1).Put(0xAAAA, 16).Put(0x5555, 16).Put(0x11, 8).Put(0x22, 8);
        } else {
            out.Put(sensitivity, 16).Put(highPass, 8);
        }
        out.Put(direction, 2).Put(weight, 6).Put(sign, 1).Put(transferFunction, 1);
        if (transferFunction == 1) {
            out.Put(0x7F, 7).Put(0x1FF, 9).Put(0x1FF, 9).Put(0x7F, 7).Put(0x3F, 6);
        }
        out.Put(referenceFrequency, 8).Put(referenceTemperature, 5).Put(calibrationDate, 16);
        for (std::uint32_t character : initials) {
            out.Put(character, 5);
        }
        out.Put(calibrationPeriod, 12).Put(measurementId, 11);
    }
};

// The compiled bytes of the reference sensor: its Basic TEDS (manufacturer
// 100, model 5, version B 2, serial 1234) and its memory behind the page
// checksum.
inline std::vector<std::uint8_t> ReferenceImage()
{
    return {0x64, 0x40, 0x01, 0x40, 0x08, 0xD2, 0x04, 0x00, 0x64, 0x90, 0x0F, 0x48, 0xA1,
            0x02, 0x19, 0x45, 0x19, 0x09, 0x62, 0xB4, 0x85, 0x0A, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// The printed data sheet of the reference sensor (time zone UTC).
inline const char* const kReferenceSheet =
    "Basic TEDS:\n"
    "  Manufacturer ID: 100\n"
    "  Model Number:    5\n"
    "  Version Letter:  B\n"
    "  Version Number:  2\n"
    "  Serial Number:   1234\n"
    "\n"
    "Template 25 - Accelerometer/Force transducer with constant current amplifier:\n"
    "  Measurement:\n"
    "    Accelerometer:\n"
    "      %Sens@Ref:    0.010001 V/(m/s^2)\n"
    "      %TF_HP_S:     0.016036 Hz\n"
    "    %Direction:     Z\n"
    "    %Weight:        0.619174 g\n"
    "  Electrical signal output:\n"
    "    %Sign:          POSITIVE\n"
    "  Calibration Information:\n"
    "    %Reffreq:       10.916993 Hz\n"
    "    %RefTemp:       25.000000 *C\n"
    "    %CalDate:       2022-08-23\n"
    "    %CalInitials:   ABC\n"
    "    %CalPeriod:     365 days\n"
    "  Misc.:\n"
    "    %MeasID:        42\n";

// The walk of a whole data sheet, as a transducer of no node makes it.
// Throws TEDSParseException when the stream is refused as a whole.
inline std::shared_ptr<TEDSTransducer> WalkDataSheet(const std::vector<std::uint8_t>& bytes)
{
    auto transducer = TEDSTransducer::Create({});
    transducer->AddData(bytes);
    transducer->Parse();
    return transducer;
}

// The printed form behind the transducer's header line and empty line.
inline std::string SheetText(const TEDSTransducer& transducer)
{
    const std::string text = transducer.Print();
    const auto body = text.find("\n\n");
    return body == std::string::npos ? text : text.substr(body + 2);
}

}  // namespace tavorin::test
