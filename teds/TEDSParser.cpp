/*
 * Takes fields off a byte array through one cursor, a byte pointer plus a bit offset from 0 to 7.
 * Every decoder goes through ParseBits, the one place that moves the cursor, and then maps the raw
 * number to a character, a date or a scaled value. A field that runs out of data is not rewound,
 * so it cannot be read again.
 */
#include "teds/TEDSParser.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr std::array<char, 32> kChr5Characters = {
    ' ', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', ',', '.', '/', '_', '@'};

constexpr unsigned kChr5Bits = 5;

}  // namespace

TEDSParser::TEDSParser(const std::uint8_t* data, std::size_t size)
    : current_(data), first_(data), end_(data + size)
{
}

TEDSParser::TEDSParser(const std::vector<std::uint8_t>& data) : TEDSParser(data.data(), data.size()) {}

bool TEDSParser::ParseBits(unsigned count, std::uint32_t& value)
{
    value = 0;
    if (count > kMaxFieldBits) {
        return false;
    }
    unsigned taken = 0;
    while (taken < count) {
        if (current_ == end_) {
            return false;
        }
        const unsigned wanted = count - taken;
        const unsigned available = 8 - bitOffset_;
        const unsigned k = wanted < available ? wanted : available;
        // Takes the k low bits still unread in this byte and puts them above those already taken.
        // A 5-bit field at offset 6 over the bytes 0x80, 0x05 takes 2 bits (2), then 3 bits (5),
        // giving 2 + (5 << 2) = 22.
        const std::uint32_t bits = (static_cast<std::uint32_t>(*current_) >> bitOffset_) & ((1u << k) - 1);
        value |= bits << taken;
        taken += k;
        bitOffset_ += k;
        // Stepping on at once keeps the offset below 8 and lets the end test above rely on the
        // pointer alone.
        if (bitOffset_ > 7) {
            bitOffset_ = 0;
            ++current_;
        }
    }
    return true;
}

bool TEDSParser::ParseUnInt(unsigned count, std::uint32_t& value)
{
    std::uint32_t read = 0;
    if (!ParseBits(count, read)) {
        return false;
    }
    value = read;
    return true;
}

bool TEDSParser::ParseChr5(unsigned count, char* characters)
{
    for (unsigned i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        if (!ParseBits(kChr5Bits, index)) {
            return false;
        }
        // Five bits give 0 to 31, exactly the table's range, so no bounds test is needed; 1 is 'A'
        // and 26 is 'Z'.
        characters[i] = kChr5Characters[index];
    }
    return true;
}

bool TEDSParser::ParseChr5(unsigned count, std::string& text)
{
    std::string read;
    for (unsigned i = 0; i < count; ++i) {
        char character = ' ';
        if (!ParseChr5(1, &character)) {
            return false;
        }
        read.push_back(character);
    }
    text = std::move(read);
    return true;
}

// Day 365 becomes 365 * 86400 + 883612800 = 915148800, which is 1999-01-01. An all-ones count is
// an ordinary day here, not a marker.
bool TEDSParser::ParseDate(unsigned count, TEDSDate& date)
{
    std::uint32_t days = 0;
    if (!ParseBits(count, days)) {
        return false;
    }
    // In 64 bits: 32-bit seconds would wrap for day counts above 39483.
    date = TEDSDate(static_cast<std::int64_t>(days) * TEDSDate::kSecondsPerDay + TEDSDate::kDayZero);
    return true;
}

bool TEDSParser::ParseRaw(unsigned count, std::uint32_t& raw, bool& allOnes)
{
    if (!ParseBits(count, raw)) {
        return false;
    }
    // Shifted in 64 bits so that a 32-bit field has its marker too.
    const std::uint64_t marker = (std::uint64_t{1} << count) - 1;
    // For 8 bits the marker is 255. A field of 0 bits has the marker 0 and matches it, so it
    // decodes as not-a-number.
    allOnes = raw == marker;
    return true;
}

bool TEDSParser::ParseConRes(unsigned count, double start, double step, double& value)
{
    std::uint32_t raw = 0;
    bool notANumber = false;
    if (!ParseRaw(count, raw, notANumber)) {
        return false;
    }
    // With start 15 and step 0.5, a raw 16 gives 23.
    value = notANumber ? std::numeric_limits<double>::quiet_NaN() : start + raw * step;
    return true;
}

bool TEDSParser::ParseConRelRes(unsigned count, double start, double tolerance, double& value)
{
    std::uint32_t raw = 0;
    bool notANumber = false;
    if (!ParseRaw(count, raw, notANumber)) {
        return false;
    }
    // A raw 0 gives start itself, and each further step multiplies by the same factor: start 0.1
    // and tolerance 0.1 give the factor 1.2, so raw 2 is 0.144.
    value = notANumber ? std::numeric_limits<double>::quiet_NaN()
                       : start * std::pow(1.0 + 2.0 * tolerance, static_cast<double>(raw));
    return true;
}

std::string TEDSParser::LogMessageAddBitPrefix(const std::string& message, unsigned count) const
{
    const std::size_t position = GetBitPosition();
    if (count == 1) {
        return "Bit " + std::to_string(position) + ": " + message;
    }
    // A count of 0 has no last bit; it is named by its position alone.
    const std::size_t last = count == 0 ? position : position + count - 1;
    // At position 40 a 16-bit field is named "Bits 40-55".
    return "Bits " + std::to_string(position) + "-" + std::to_string(last) + ": " + message;
}

std::size_t TEDSParser::GetBitPosition() const
{
    // Two whole bytes and an offset of 3 make position 19.
    return 8 * static_cast<std::size_t>(current_ - first_) + bitOffset_;
}
