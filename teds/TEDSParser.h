// A forward-only cursor over a TEDS bit stream: fields of any width up to 32
// bits, packed without gaps, read least significant bit first across byte
// boundaries. The bytes are the caller's and must outlive the parser. Every
// decoder returns false when the bytes end before the field does; the
// cursor then stands at the end and never reads past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "teds/TEDSDate.h"

class TEDSParser {
public:
    static constexpr unsigned kMaxFieldBits = 32;

    TEDSParser(const std::uint8_t* data, std::size_t size);
    explicit TEDSParser(const std::vector<std::uint8_t>& data);

    // Always writes value: 0 for a count of 0 (true, cursor unmoved), the
    // bits that were available on failure. A count above kMaxFieldBits is
    // refused with false, value 0 and the cursor unmoved.
    bool ParseBits(unsigned count, std::uint32_t& value);
    // The decoders below write their output only on success.
    bool ParseUnInt(unsigned count, std::uint32_t& value);
    // Writes each character as soon as it is read; no terminator.
    bool ParseChr5(unsigned count, char* characters);
    bool ParseChr5(unsigned count, std::string& text);
    bool ParseDate(unsigned count, TEDSDate& date);
    // start + raw * step; the all-ones raw value is not-a-number.
    bool ParseConRes(unsigned count, double start, double step, double& value);
    // start * (1 + 2 * tolerance)^raw; the all-ones raw value is not-a-number.
    bool ParseConRelRes(unsigned count, double start, double tolerance, double& value);

    // "Bit P: message" or "Bits P-Q: message" for a field of count bits,
    // P being the bits consumed so far (behind the field that failed).
    std::string LogMessageAddBitPrefix(const std::string& message, unsigned count) const;

    // Bits consumed so far, counted from the first bit of the bytes.
    std::size_t GetBitPosition() const;

private:
    bool ParseRaw(unsigned count, std::uint32_t& raw, bool& allOnes);

    const std::uint8_t* current_;
    const std::uint8_t* first_;
    const std::uint8_t* end_;
    unsigned bitOffset_ = 0;
};
