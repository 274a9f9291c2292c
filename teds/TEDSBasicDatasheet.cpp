/*
 * Reads the model, version and serial fields in stream order from the caller's parser and prints
 * them as text. Each read moves the parser's cursor, so the order of the calls is the layout: 15 +
 * 5 + 6 + 24 = 50 bits, which with the caller's 14-bit manufacturer ID make 64. A failed read
 * leaves the later fields at their former values.
 */
#include "teds/TEDSBasicDatasheet.h"

#include <sstream>

#include "teds/TEDSParser.h"

namespace {

constexpr unsigned kModelBits = 15;
constexpr unsigned kVersionNumberBits = 6;
constexpr unsigned kSerialBits = 24;

}  // namespace

bool TEDSBasicDatasheet::Parse(TEDSParser& parser, std::uint16_t manufacturer)
{
    manufacturerId = manufacturer;
    std::uint32_t value = 0;
    if (!parser.ParseBits(kModelBits, value)) {
        return false;
    }
    modelNumber = static_cast<std::uint16_t>(value);
    if (!parser.ParseChr5(1, &versionLetter)) {
        return false;
    }
    if (!parser.ParseBits(kVersionNumberBits, value)) {
        return false;
    }
    versionNumber = static_cast<std::uint8_t>(value);
    if (!parser.ParseBits(kSerialBits, value)) {
        return false;
    }
    serialNumber = value;
    return true;
}

std::string TEDSBasicDatasheet::Print() const
{
    std::ostringstream text;
    // The version number is widened below because a stream prints a uint8_t as a character, not as
    // digits.
    text << "Basic TEDS:\n"
         << "  Manufacturer ID: " << manufacturerId << '\n'
         << "  Model Number:    " << modelNumber << '\n'
         << "  Version Letter:  " << versionLetter << '\n'
         << "  Version Number:  " << static_cast<unsigned>(versionNumber) << '\n'
         << "  Serial Number:   " << serialNumber << '\n';
    return text.str();
}
