#include "io/logger/DecimalText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tavorin {
namespace {

using Wide = unsigned __int128;

constexpr int kLargestPowerOfTen = 19;

constexpr std::array<std::uint64_t, kLargestPowerOfTen + 1> kPowersOfTen = [] {
    std::array<std::uint64_t, kLargestPowerOfTen + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

int bitWidth(Wide value)
{
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0) {
        return 128 - __builtin_clzll(high);
    }
    const auto low = static_cast<std::uint64_t>(value);
    return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

struct BinaryParts {
    std::uint64_t mantissa;
    int shift;
};

// A finite magnitude as mantissa * 2^shift, exactly.
BinaryParts binaryParts(double magnitude)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) {
        return {fraction, -1074};
    }
    return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// floor(log10(magnitude)) or one less, from the binary exponent alone.
int decimalExponentEstimate(double magnitude)
{
    const auto [mantissa, shift] = binaryParts(magnitude);
    const int binary = 63 - __builtin_clzll(mantissa) + shift;
    // 78913 / 2^18 is log10(2) from below; >> floors negatives too.
    return (binary * 78913) >> 18;
}

// quotient of numerator / denominator, rounded half to even.
Wide roundedQuotient(Wide numerator, Wide denominator)
{
    Wide quotient = numerator / denominator;
    const Wide twice = (numerator - quotient * denominator) * 2;
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) {
        ++quotient;
    }
    return quotient;
}

// |value| * 10^power, rounded half to even, computed on the exact binary
// value into `scaled`; false where 128 bits do not hold the work (the
// caller falls back). A flag and a reference, not an optional: the
// optional's return through memory stalled every cell.
bool scaledDigits(double magnitude, int power, std::uint64_t& scaled)
{
    if (power > kLargestPowerOfTen || power < -kLargestPowerOfTen) {
        return false;
    }
    const auto [mantissa, shift] = binaryParts(magnitude);
    Wide numerator = mantissa;
    Wide denominator = 1;
    if (power >= 0) {
        numerator *= kPowersOfTen[static_cast<std::size_t>(power)];
    } else {
        denominator = kPowersOfTen[static_cast<std::size_t>(-power)];
    }
    if (shift >= 0) {
        if (bitWidth(numerator) + shift > 126) {
            return false;
        }
        numerator <<= shift;
    } else if (denominator == 1) {
        // A power of two: the rounding is on the bits shifted out.
        const int right = -shift;
        if (right >= 120) {
            // numerator < 2^117: less than half of one unit.
            scaled = 0;
            return true;
        }
        Wide quotient = numerator >> right;
        const Wide rest = numerator - (quotient << right);
        const Wide half = Wide{1} << (right - 1);
        if (rest > half || (rest == half && (quotient & 1) != 0)) {
            ++quotient;
        }
        if (quotient > std::numeric_limits<std::uint64_t>::max()) {
            return false;
        }
        scaled = static_cast<std::uint64_t>(quotient);
        return true;
    } else {
        if (bitWidth(denominator) - shift > 126) {
            return false;
        }
        denominator <<= -shift;
    }
    const Wide quotient = roundedQuotient(numerator, denominator);
    if (quotient > std::numeric_limits<std::uint64_t>::max()) {
        return false;
    }
    scaled = static_cast<std::uint64_t>(quotient);
    return true;
}

// Two digits at a time from the back: half the divisions of one at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `value` as exactly `width` digits with leading zeros, ending before `end`.
void writePaddedBefore(char* end, std::uint64_t value, int width)
{
    char* at = end;
    char* const start = end - width;
    while (value >= 100 && at - start >= 2) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        at -= 2;
        at[0] = kDigitPairs[pair];
        at[1] = kDigitPairs[pair + 1];
    }
    while (at > start) {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

int digitCount(std::uint64_t value)
{
    int count = 1;
    while (count <= kLargestPowerOfTen && value >= kPowersOfTen[static_cast<std::size_t>(count)]) {
        ++count;
    }
    return count;
}

char* writeDigits(char* at, std::uint64_t value)
{
    const int count = digitCount(value);
    writePaddedBefore(at + count, value, count);
    return at + count;
}

// The digits of `scaled` with the point `decimals` from the right and at
// least one digit before it; trimmed, trailing zeros of the fraction are
// dropped, and the point when nothing follows. One pass over the digits:
// splitting at a power of ten chosen at run time costs a full division.
char* writeWithPoint(char* at, std::uint64_t scaled, int decimals, bool trimmed)
{
    std::array<char, kLargestPowerOfTen + 2> digits;
    const int count = std::max(digitCount(scaled), decimals + 1);
    writePaddedBefore(digits.data() + count, scaled, count);
    const int whole = count - decimals;
    at = std::copy(digits.data(), digits.data() + whole, at);
    int kept = decimals;
    while (trimmed && kept > 0 && digits[static_cast<std::size_t>(whole + kept - 1)] == '0') {
        --kept;
    }
    if (kept > 0) {
        *at++ = '.';
        at = std::copy(digits.data() + whole, digits.data() + whole + kept, at);
    }
    return at;
}

char* writeThroughLibrary(char* at, double value, std::chars_format format, int precision)
{
    return std::to_chars(at, at + kDecimalTextRoom, value, format, precision).ptr;
}

// The decimal exponent of a positive finite magnitude, or one off where
// the binary estimate and the powers of ten cannot tell; the caller's
// digit count settles it.
int decimalExponentGuess(double magnitude)
{
    int exponent = decimalExponentEstimate(magnitude);
    // Positive powers of ten up to 10^19 are exact doubles.
    if (exponent >= -1 && exponent < kLargestPowerOfTen &&
        magnitude >= static_cast<double>(kPowersOfTen[static_cast<std::size_t>(exponent + 1)])) {
        ++exponent;
    } else if (exponent < -1 && exponent >= -kLargestPowerOfTen &&
               magnitude * static_cast<double>(kPowersOfTen[static_cast<std::size_t>(-exponent - 1)]) >= 1.0) {
        ++exponent;
    }
    return exponent;
}

template <typename Write>
void appendWritten(std::string& out, Write write)
{
    std::array<char, kDecimalTextRoom> text;
    out.append(text.data(), write(text.data()));
}

}  // namespace

char* WriteFixed(char* at, double value, int decimals)
{
    const double magnitude = std::fabs(value);
    std::uint64_t scaled = 0;
    if (!std::isfinite(value) || decimals < 0 || decimals > kLargestPowerOfTen ||
        !scaledDigits(magnitude, decimals, scaled)) {
        return writeThroughLibrary(at, value, std::chars_format::fixed, decimals);
    }
    if (std::signbit(value)) {
        *at++ = '-';
    }
    return writeWithPoint(at, scaled, decimals, false);
}

char* WriteGeneral(char* at, double value, int digits)
{
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude == 0 || digits < 1 || digits > 15) {
        return writeThroughLibrary(at, value, std::chars_format::general, digits);
    }
    // The decimal exponent, first guessed, then set by the rounded digits:
    // 999999.5 rounds up into the next power of ten.
    int exponent = decimalExponentGuess(magnitude);
    const std::uint64_t lowest = kPowersOfTen[static_cast<std::size_t>(digits - 1)];
    const std::uint64_t beyond = kPowersOfTen[static_cast<std::size_t>(digits)];
    std::uint64_t scaled = 0;
    bool settled = false;
    for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
        if (!scaledDigits(magnitude, digits - 1 - exponent, scaled)) {
            break;
        }
        settled = scaled >= lowest && scaled < beyond;
        if (!settled) {
            exponent += scaled >= beyond ? 1 : -1;
        }
    }
    if (!settled) {
        return writeThroughLibrary(at, value, std::chars_format::general, digits);
    }
    if (std::signbit(value)) {
        *at++ = '-';
    }
    if (exponent >= -4 && exponent < digits) {
        return writeWithPoint(at, scaled, digits - 1 - exponent, true);
    }
    at = writeWithPoint(at, scaled, digits - 1, true);
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    const int shown = exponent < 0 ? -exponent : exponent;
    if (shown < 10) {
        *at++ = '0';
    }
    return writeDigits(at, static_cast<std::uint64_t>(shown));
}

void AppendFixed(std::string& out, double value, int decimals)
{
    appendWritten(out, [&](char* at) { return WriteFixed(at, value, decimals); });
}

void AppendGeneral(std::string& out, double value, int digits)
{
    appendWritten(out, [&](char* at) { return WriteGeneral(at, value, digits); });
}

}  // namespace tavorin
