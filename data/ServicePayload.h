// A received service payload read front to back. Nodes may send replies cut
// short, so every read checks that its bytes are there: what is missing
// reads as zero or empty, and nothing beyond the end is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavorin {

class ServicePayload {
public:
    // The bytes data[start] up to, not including, data[end].
    ServicePayload(const unsigned char* data, unsigned start, unsigned end);

    std::size_t Remaining() const { return end_ > position_ ? end_ - position_ : 0; }
    bool Has(std::size_t count) const { return Remaining() >= count; }

    // The rest, without consuming it.
    std::vector<unsigned char> Rest() const;

    void Skip(std::size_t count);
    // Big-endian value of width 8, 16, 24 or 32; 0 and nothing consumed when
    // its bytes are not all there.
    std::uint32_t Unsigned(unsigned char width);
    std::int8_t Signed8();
    // One wide character per byte up to a zero byte, which is consumed, or
    // up to the end.
    std::wstring Text();

private:
    const unsigned char* data_;
    std::size_t position_;
    std::size_t end_;
};

}  // namespace tavorin
