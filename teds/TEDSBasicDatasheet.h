// The 64-bit Basic TEDS that opens a transducer's data sheet: who made the
// transducer, which model and version it is, and its serial number.
#pragma once

#include <cstdint>
#include <string>

class TEDSParser;

class TEDSBasicDatasheet {
public:
    // The manufacturer ID is the stream's first field, read by the caller to
    // decide whether a Basic TEDS is there at all. Reads the other fields,
    // storing each at once; false when the data ends first.
    bool Parse(TEDSParser& parser, std::uint16_t manufacturer);
    // The "Basic TEDS:" block, six lines.
    std::string Print() const;

    std::uint16_t manufacturerId = 0;
    std::uint16_t modelNumber = 0;
    char versionLetter = 'A';
    std::uint8_t versionNumber = 0;
    std::uint32_t serialNumber = 0;
};
