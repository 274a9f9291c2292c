#include "io/logger/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace tavorin {
namespace {

using Wide = unsigned __int128;

constexpr int kLargestPowerOfTen = 19;
// Room for any double in fixed notation: 309 integer digits, sign, point, decimals.
constexpr std::size_t kDecimalTextRoom = 400;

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
// value; empty where 128 bits do not hold the work (the caller falls back).
std::optional<std::uint64_t> scaledDigits(double magnitude, int power)
{
    if (power > kLargestPowerOfTen || power < -kLargestPowerOfTen) {
        return std::nullopt;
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
            return std::nullopt;
        }
        numerator <<= shift;
    } else if (denominator == 1) {
        // A power of two: the rounding is on the bits shifted out.
        const int right = -shift;
        if (right >= 120) {
            // numerator < 2^117: less than half of one unit.
            return std::uint64_t{0};
        }
        Wide quotient = numerator >> right;
        const Wide rest = numerator - (quotient << right);
        const Wide half = Wide{1} << (right - 1);
        if (rest > half || (rest == half && (quotient & 1) != 0)) {
            ++quotient;
        }
        if (quotient > std::numeric_limits<std::uint64_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(quotient);
    } else {
        if (bitWidth(denominator) - shift > 126) {
            return std::nullopt;
        }
        denominator <<= -shift;
    }
    const Wide quotient = roundedQuotient(numerator, denominator);
    if (quotient > std::numeric_limits<std::uint64_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(quotient);
}

void appendDigits(std::string& out, std::uint64_t value)
{
    std::array<char, 20> text;
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), written.ptr);
}

// `value` as exactly `width` digits with leading zeros.
void appendPadded(std::string& out, std::uint64_t value, int width)
{
    const std::size_t start = out.size();
    out.append(static_cast<std::size_t>(width), '0');
    for (std::size_t at = out.size(); value != 0 && at > start; value /= 10) {
        out[--at] = static_cast<char>('0' + value % 10);
    }
}

void appendThroughLibrary(std::string& out, double value, std::chars_format format, int precision)
{
    std::array<char, kDecimalTextRoom> text;
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    out.append(text.data(), written.ptr);
}

// The digits of `scaled` with the point `decimals` from the right, then
// trailing zeros of the fraction dropped, and the point when nothing follows.
void appendTrimmed(std::string& out, std::uint64_t scaled, int decimals)
{
    const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
    appendDigits(out, scaled / unit);
    std::uint64_t fraction = scaled % unit;
    if (fraction == 0) {
        return;
    }
    int kept = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --kept;
    }
    out.push_back('.');
    appendPadded(out, fraction, kept);
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals)
{
    const double magnitude = std::fabs(value);
    std::optional<std::uint64_t> scaled;
    if (std::isfinite(value) && decimals >= 0 && decimals <= kLargestPowerOfTen) {
        scaled = scaledDigits(magnitude, decimals);
    }
    if (!scaled) {
        appendThroughLibrary(out, value, std::chars_format::fixed, decimals);
        return;
    }
    if (std::signbit(value)) {
        out.push_back('-');
    }
    const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
    appendDigits(out, *scaled / unit);
    if (decimals > 0) {
        out.push_back('.');
        appendPadded(out, *scaled % unit, decimals);
    }
}

void AppendGeneral(std::string& out, double value, int digits)
{
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude == 0 || digits < 1 || digits > 15) {
        appendThroughLibrary(out, value, std::chars_format::general, digits);
        return;
    }
    // The decimal exponent, first estimated, then set by the rounded digits:
    // 999999.5 rounds up into the next power of ten.
    int exponent = decimalExponentEstimate(magnitude);
    const std::uint64_t lowest = kPowersOfTen[static_cast<std::size_t>(digits - 1)];
    const std::uint64_t beyond = kPowersOfTen[static_cast<std::size_t>(digits)];
    std::optional<std::uint64_t> scaled;
    for (int attempt = 0; attempt < 3; ++attempt) {
        scaled = scaledDigits(magnitude, digits - 1 - exponent);
        if (!scaled || (*scaled >= lowest && *scaled < beyond)) {
            break;
        }
        exponent += *scaled >= beyond ? 1 : -1;
        scaled.reset();
    }
    if (!scaled) {
        appendThroughLibrary(out, value, std::chars_format::general, digits);
        return;
    }
    if (std::signbit(value)) {
        out.push_back('-');
    }
    if (exponent >= -4 && exponent < digits) {
        appendTrimmed(out, *scaled, digits - 1 - exponent);
        return;
    }
    appendTrimmed(out, *scaled, digits - 1);
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int shown = exponent < 0 ? -exponent : exponent;
    if (shown < 10) {
        out.push_back('0');
    }
    appendDigits(out, static_cast<std::uint64_t>(shown));
}

}  // namespace tavorin
