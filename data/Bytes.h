// Big-endian fields by bit width, IEEE floats and fixed point.
//
// The readers and writers work on raw pointers without bounds checks: the
// caller guarantees the bytes are there. They read every value of every
// sample block, so they are inline and allocate nothing; only the appenders
// grow a vector.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace tavorin::utils {

namespace detail {
// Logs a width the readers do not support (8, 16, 24 and 32 are).
void reportUnsupportedWidth(unsigned width, const char* file, int line);
}  // namespace detail

inline std::uint32_t getUnsigned(const unsigned char* bytes, const unsigned char& width)
{
    switch (width) {
    case 8:
        return bytes[0];
    case 16:
        return (std::uint32_t{bytes[0]} << 8) | bytes[1];
    case 24:
        return (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
    case 32:
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
    default:
        detail::reportUnsupportedWidth(width, __FILE__, __LINE__);
        return 0;
    }
}

}  // namespace tavorin::utils

// Signed 24-bit big-endian value, sign-extended.
inline std::int32_t parseInt24(const unsigned char* bytes)
{
    const std::uint32_t value =
        (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
    return static_cast<std::int32_t>(value ^ 0x800000u) - 0x800000;
}

namespace tavorin::utils {

inline std::int32_t getSigned(const unsigned char* bytes, const unsigned char& width)
{
    switch (width) {
    case 8:
        return static_cast<std::int8_t>(bytes[0]);
    case 16:
        return static_cast<std::int16_t>((std::uint16_t{bytes[0]} << 8) | bytes[1]);
    case 24:
        return parseInt24(bytes);
    case 32:
        return static_cast<std::int32_t>(getUnsigned(bytes, width));
    default:
        detail::reportUnsupportedWidth(width, __FILE__, __LINE__);
        return 0;
    }
}

// Writes the low min(width, 32) / 8 bytes of value, most significant first;
// a width below 8 writes nothing.
inline void setUnsigned(unsigned char* bytes, const unsigned& value, const unsigned char& width)
{
    const unsigned count = (width < 32 ? width : 32u) / 8;
    for (unsigned i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

// Appends what setUnsigned writes; the vector grows by min(width, 32) / 8 bytes.
inline void appendUnsigned(std::vector<unsigned char>& out, const unsigned& value, const unsigned char& width)
{
    const std::size_t at = out.size();
    out.resize(at + (width < 32 ? width : 32u) / 8);
    setUnsigned(out.data() + at, value, width);
}

// Appends a 32-bit number, most significant byte first.
inline void appendUnsigned32(std::vector<unsigned char>& out, std::uint32_t value) { appendUnsigned(out, value, 32); }

inline void setSigned(unsigned char* bytes, const int& value, const unsigned char& width)
{
    setUnsigned(bytes, static_cast<unsigned>(value), width);
}

inline float getFloat(const unsigned char* bytes)
{
    const std::uint32_t bits = getUnsigned(bytes, 32);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void setFloat(unsigned char* bytes, const float& value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    setUnsigned(bytes, bits, 32);
}

// value * 2^-fractionBits, in single precision.
float FixedPointToFloat(const int& value, const int& fractionBits);

// value * 2^fractionBits truncated toward zero, in single precision; NaN
// gives 0 and results outside the 32-bit range saturate to its limits.
std::int32_t FloatToFixedPoint(const float& value, const int& fractionBits);

}  // namespace tavorin::utils
