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

constexpr int kLargestQuickPower = 22;

// 10^k exactly up to 10^22, and 10^-k rounded to the nearest double.
constexpr std::array<double, kLargestQuickPower + 1> kQuickPowers = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::array<double, kLargestQuickPower + 1> kQuickInversePowers = {
    1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
    1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// Below this a product could be subnormal, where the relative error bound
// below fails: such values take the exact way.
constexpr double kSmallestQuick = 1e-280;

// |value| * 10^power rounded half to even from one product of doubles.
// That product is within 2^-52 of the exact value relatively (the power's
// rounding and the product's), so the rounding to a whole number is
// settled unless the fraction lies within that error of one half; false
// there and out of range, and the exact 128-bit way decides. That way
// divides 128 bits for every cell.
[[gnu::always_inline]] inline bool quickScaledDigits(double magnitude, int power, std::uint64_t& scaled)
{
    if (power > kLargestQuickPower || power < -kLargestQuickPower || magnitude < kSmallestQuick) {
        return false;
    }
    const double product = magnitude * (power >= 0 ? kQuickPowers[static_cast<std::size_t>(power)]
                                                   : kQuickInversePowers[static_cast<std::size_t>(-power)]);
    // 2^53: every whole number below is a double, so the truncation and the
    // fraction are exact.
    if (!(product < 9007199254740992.0)) {
        return false;
    }
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(product));
    const double fraction = product - static_cast<double>(whole);
    // Four times the error bound.
    const double margin = product * (4 * std::numeric_limits<double>::epsilon());
    const double fromHalf = fraction - 0.5;
    if (fromHalf <= margin && -fromHalf <= margin) {
        return false;
    }
    scaled = whole + (fromHalf > 0 ? 1 : 0);
    return true;
}

// |value| * 10^power, rounded half to even, computed on the exact binary
// value into `scaled`; false where 128 bits do not hold the work (the
// caller falls back). Kept out of line: the callers inline the quick way,
// and its result then stays in a register.
[[gnu::noinline]] bool exactScaledDigits(double magnitude, int power, std::uint64_t& scaled)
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

// A flag and a reference, not an optional: the optional's return through
// memory stalled every cell.
[[gnu::always_inline]] inline bool scaledDigits(double magnitude, int power, std::uint64_t& scaled)
{
    return quickScaledDigits(magnitude, power, scaled) || exactScaledDigits(magnitude, power, scaled);
}

// Two digits at a time from the back: half the divisions of one at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of value % 100 stored at `at`, as one 2-byte copy: two
// byte stores let the compiler split the loop around them in two.
void writePair(char* at, std::uint64_t value)
{
    std::memcpy(at, &kDigitPairs[static_cast<std::size_t>(value % 100) * 2], 2);
}

// `value` as exactly `width` digits with leading zeros, ending before `end`.
void writePaddedBefore(char* end, std::uint64_t value, int width)
{
    char* at = end;
    char* const start = end - width;
    // Pairs down to the padding as well: a zero value gives "00".
    while (at - start >= 2) {
        at -= 2;
        writePair(at, value);
        value /= 100;
    }
    if (at > start) {
        *--at = static_cast<char>('0' + value % 10);
    }
}

int digitCount(std::uint64_t value)
{
    // Odd, so never a power of ten itself, and the bit width of 0 is one.
    const std::uint64_t odd = value | 1;
    // 1233 / 4096 is log10(2) from below: the count or one less.
    const int below = ((64 - __builtin_clzll(odd)) * 1233) >> 12;
    return below + (odd >= kPowersOfTen[static_cast<std::size_t>(below)] ? 1 : 0);
}

char* writeDigits(char* at, std::uint64_t value)
{
    const int count = digitCount(value);
    writePaddedBefore(at + count, value, count);
    return at + count;
}

// The digits of `scaled` with the point `decimals` from the right and at
// least one digit before it; trimmed, trailing zeros of the fraction are
// dropped, and the point when nothing follows. Written from the back, in
// place: splitting at a power of ten chosen at run time costs a full
// division, and digits gathered aside and copied over stall the copy's
// wide load on the narrow stores.
char* writeWithPoint(char* at, std::uint64_t scaled, int decimals, bool trimmed)
{
    const int count = std::max(digitCount(scaled), decimals + 1);
    char* const point = at + (count - decimals);
    if (decimals == 0) {
        writePaddedBefore(point, scaled, count);
        return point;
    }
    char* end = point + 1 + decimals;
    std::uint64_t value = scaled;
    char* digit = end;
    if ((decimals & 1) != 0) {
        *--digit = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    while (digit > point + 1) {
        digit -= 2;
        writePair(digit, value);
        value /= 100;
    }
    writePaddedBefore(point, value, count - decimals);
    while (trimmed && end > point + 1 && end[-1] == '0') {
        --end;
    }
    if (end == point + 1) {
        return point;
    }
    *point = '.';
    return end;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digit words hold the first digit in their lowest byte");

// The most digits one word of text holds.
constexpr int kWordDigits = 8;
constexpr std::uint64_t kZeroCharacters = 0x3030303030303030;

// The eight digits of value < 10^8, leading zeros kept, as byte values
// 0-9 in the text's order in memory. Each step splits every lane of the
// word in two at once; the multiplications stand for divisions by 100 and
// 10 and are exact for the lanes' ranges (below 10^4, below 100).
std::uint64_t digitBytes(std::uint32_t value)
{
    std::uint64_t lanes = (value / 10000) | (std::uint64_t{value % 10000} << 32);
    const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007F;
    lanes = hundreds | ((lanes - hundreds * 100) << 16);
    const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000F;
    return tens | ((lanes - tens * 10) << 8);
}

void storeWord(char* at, std::uint64_t word)
{
    std::memcpy(at, &word, sizeof word);
}

// As writeWithPoint trimmed, for the `digits` (at most kWordDigits) digits of
// `scaled` whose first one stands at 10^exponent, exponent below `digits`:
// the digits are stored as one word, the point put in by a second store of
// the word moved past it, and the trailing zeros cut at the word's last
// nonzero byte. Writes up to 16 chars beyond the text.
char* writeWordDigits(char* at, std::uint32_t scaled, int digits, int exponent)
{
    const std::uint64_t bytes = digitBytes(scaled) >> (8 * (kWordDigits - digits));
    // The first digit is never zero, so some byte is set.
    const int kept = kWordDigits - __builtin_clzll(bytes) / 8;
    const std::uint64_t text = bytes + kZeroCharacters;
    if (exponent < 0) {
        // printf goes down to 10^-4 before it takes the exponent form.
        std::memcpy(at, "0.000", 5);
        char* const first = at + 1 - exponent;
        storeWord(first, text);
        return first + kept;
    }
    const int whole = exponent + 1;
    storeWord(at, text);
    if (kept <= whole) {
        return at + whole;
    }
    at[whole] = '.';
    storeWord(at + whole + 1, text >> (8 * whole));
    return at + kept + 1;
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
        magnitude >= kQuickPowers[static_cast<std::size_t>(exponent + 1)]) {
        ++exponent;
    } else if (exponent < -1 && exponent >= -kLargestPowerOfTen &&
               magnitude * kQuickPowers[static_cast<std::size_t>(-exponent - 1)] >= 1.0) {
        ++exponent;
    }
    return exponent;
}

// The rounded digits "%.<digits>g" shows, and the decimal exponent of the first.
struct GeneralDigits {
    std::uint64_t scaled = 0;
    int exponent = 0;
};

// The precisions the digits are worked out for here; the library takes the rest.
bool generalPrecision(int digits)
{
    return digits >= 1 && digits <= 15;
}

// The digits from one product of doubles under the guessed exponent; false
// for zero and non-finite values, a guess the digits prove wrong and a
// product that cannot tell the rounding: settledGeneralDigits decides those.
[[gnu::always_inline]] inline bool quickGeneralDigits(double magnitude, int digits, GeneralDigits& general)
{
    if (!(magnitude > 0 && magnitude <= std::numeric_limits<double>::max())) {
        return false;
    }
    const int exponent = decimalExponentGuess(magnitude);
    std::uint64_t scaled = 0;
    if (!quickScaledDigits(magnitude, digits - 1 - exponent, scaled) ||
        scaled < kPowersOfTen[static_cast<std::size_t>(digits - 1)] ||
        scaled >= kPowersOfTen[static_cast<std::size_t>(digits)]) {
        return false;
    }
    general = {scaled, exponent};
    return true;
}

// The digits of any magnitude, the exponent first guessed, then set by the
// rounded digits (999999.5 rounds up into the next power of ten); false
// where the work does not fit 128 bits, and for zero and non-finite values.
bool settledGeneralDigits(double magnitude, int digits, GeneralDigits& general)
{
    if (!std::isfinite(magnitude) || magnitude == 0) {
        return false;
    }
    int exponent = decimalExponentGuess(magnitude);
    const std::uint64_t lowest = kPowersOfTen[static_cast<std::size_t>(digits - 1)];
    const std::uint64_t beyond = kPowersOfTen[static_cast<std::size_t>(digits)];
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::uint64_t scaled = 0;
        if (!scaledDigits(magnitude, digits - 1 - exponent, scaled)) {
            return false;
        }
        if (scaled >= lowest && scaled < beyond) {
            general = {scaled, exponent};
            return true;
        }
        exponent += scaled >= beyond ? 1 : -1;
    }
    return false;
}

char* layOutGeneral(char* at, bool negative, const GeneralDigits& general, int digits)
{
    if (negative) {
        *at++ = '-';
    }
    const int exponent = general.exponent;
    const bool fixedForm = exponent >= -4 && exponent < digits;
    // The exponent form puts the point after the first digit.
    const int pointAfter = fixedForm ? exponent : 0;
    if (digits <= kWordDigits) {
        at = writeWordDigits(at, static_cast<std::uint32_t>(general.scaled), digits, pointAfter);
    } else {
        at = writeWithPoint(at, general.scaled, digits - 1 - pointAfter, true);
    }
    if (fixedForm) {
        return at;
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    const int shown = exponent < 0 ? -exponent : exponent;
    if (shown < 10) {
        *at++ = '0';
    }
    return writeDigits(at, static_cast<std::uint64_t>(shown));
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
    GeneralDigits general;
    if (!generalPrecision(digits) || (!quickGeneralDigits(std::fabs(value), digits, general) &&
                                      !settledGeneralDigits(std::fabs(value), digits, general))) {
        return writeThroughLibrary(at, value, std::chars_format::general, digits);
    }
    return layOutGeneral(at, std::signbit(value), general, digits);
}

char* WriteGeneralList(char* at, const double* values, std::size_t count, int digits, char separator)
{
    constexpr std::size_t kSideBySide = 4;
    for (std::size_t first = 0; first < count; first += kSideBySide) {
        const std::size_t batch = std::min(kSideBySide, count - first);
        std::array<GeneralDigits, kSideBySide> general;
        std::array<bool, kSideBySide> quick{};
        for (std::size_t k = 0; k < batch; ++k) {
            quick[k] = generalPrecision(digits) && quickGeneralDigits(std::fabs(values[first + k]), digits, general[k]);
        }
        for (std::size_t k = 0; k < batch; ++k) {
            const double value = values[first + k];
            *at++ = separator;
            at = quick[k] ? layOutGeneral(at, std::signbit(value), general[k], digits)
                          : WriteGeneral(at, value, digits);
        }
    }
    return at;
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
