// The log writers' number text against the C library's printf, which the
// files have always been written with: edge values, and a sweep over
// magnitudes, signs and exact binary ties.
#include "io/logger/DecimalText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tavorin {
namespace {

std::string printed(const char* format, int precision, double value)
{
    std::vector<char> text(512);
    std::snprintf(text.data(), text.size(), format, precision, value);
    return text.data();
}

// Every form the writers use, and a few beyond.
void expectLikePrintf(double value)
{
    for (const int decimals : {0, 1, 2, 3, 6, 7, 9}) {
        std::string fixed;
        AppendFixed(fixed, value, decimals);
        ASSERT_EQ(fixed, printed("%.*f", decimals, value)) << std::hexfloat << value << " with " << decimals;
    }
    for (const int digits : {1, 6, 7, 15, 17}) {
        std::string general;
        AppendGeneral(general, value, digits);
        ASSERT_EQ(general, printed("%.*g", digits, value)) << std::hexfloat << value << " to " << digits;
    }
}

TEST(DecimalText, EdgeValuesReadAsPrintfWritesThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double value :
         {0.0, -0.0, inf, -inf, nan, -nan, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 2.675, -0.001, -0.005, 0.015,
          999999.5, 9999995.0, 99999.95, 1e-4, 1e-5, 0.00009999995, 1e15, 1e16, 1e17, 1e21, 1e22, 9.2e18,
          1.8446744073709552e19, 123456789012.0, 1e300, -1e300, 5e-324, std::numeric_limits<double>::max(),
          std::numeric_limits<double>::min(),
          // Exact ties at the sixth digit, both ways of the even rule.
          123456.5, 123457.5, -654321.5, 1234565.0, 1234575.0,
          // Where "%g" switches to the exponent form, and rounding that crosses it.
          999999.4, 1e6, 0.0001, 0.000099999949, 0.00001, 0.0000999995,
          // Subnormals, the largest and one beside the smallest normal.
          std::numeric_limits<double>::denorm_min() * 3, std::nextafter(std::numeric_limits<double>::min(), 0.0),
          -std::numeric_limits<double>::denorm_min()}) {
        expectLikePrintf(value);
    }
}

// The decimal exponent is guessed from the binary one and a power of ten:
// the values at and beside each power are where a guess can be one off.
TEST(DecimalText, PowersOfTenAndTheirNeighboursReadAsPrintfWritesThem)
{
    for (int exponent = -22; exponent <= 22; ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (const double value : {power, std::nextafter(power, 0.0), std::nextafter(power, 2 * power)}) {
            expectLikePrintf(value);
            expectLikePrintf(-value);
        }
    }
}

// Up to eight digits are laid out as one word and cut after its last nonzero
// digit: every count of significant digits under every precision, with the
// point in every place of the fixed form and past it in the exponent form.
TEST(DecimalText, EveryPlaceOfThePointReadsAsPrintfWritesIt)
{
    const std::string digits = "12345678";
    for (std::size_t significant = 1; significant <= digits.size(); ++significant) {
        for (int exponent = -7; exponent <= 9; ++exponent) {
            const std::string text = digits.substr(0, significant) + "e" +
                                     std::to_string(exponent - static_cast<int>(significant) + 1);
            const double value = std::strtod(text.c_str(), nullptr);
            for (const double signedValue : {value, -value}) {
                for (int shown = 1; shown <= 8; ++shown) {
                    std::string general;
                    AppendGeneral(general, signedValue, shown);
                    ASSERT_EQ(general, printed("%.*g", shown, signedValue)) << text << " to " << shown;
                }
            }
        }
    }
}

// Lists work a few values out side by side: lists longer than that, values
// that leave the quick way among quick ones, and precisions the library takes.
TEST(DecimalText, ListsReadAsPrintfWritesThem)
{
    const std::vector<double> values = {0.123,  -9.81, 0.0,   999999.5, std::numeric_limits<double>::quiet_NaN(),
                                        1e-300, -0.0,  2.675, 5e-324,   -std::numeric_limits<double>::infinity(),
                                        1234565.0};
    for (std::size_t count = 0; count <= values.size(); ++count) {
        for (const int digits : {1, 6, 8, 9, 17}) {
            std::vector<char> text(count * (kDecimalTextRoom + 1) + 1);
            char* const end = WriteGeneralList(text.data(), values.data(), count, digits, ';');
            std::string expected;
            for (std::size_t k = 0; k < count; ++k) {
                expected += ";" + printed("%.*g", digits, values[k]);
            }
            EXPECT_EQ(std::string(text.data(), end), expected) << count << " values to " << digits;
        }
    }
}

TEST(DecimalText, SweepReadsAsPrintfWritesIt)
{
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> decades(-30, 30);
    std::uniform_real_distribution<double> sensor(-2000, 2000);
    for (int k = 0; k < 20000; ++k) {
        const double sign = (random() & 1) != 0 ? -1.0 : 1.0;
        expectLikePrintf(sign * std::pow(10.0, decades(random)));
        expectLikePrintf(sensor(random));
        // Halves, quarters, ... exactly: the ties of every rounding.
        expectLikePrintf(sign * std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 24)));
        std::uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        expectLikePrintf(any);
    }
}

// Decimal texts with a 5 just past the digits kept: the nearest double lies
// a hair beside the half, where a product of doubles cannot tell the side
// and the exact way must.
TEST(DecimalText, DecimalHalvesPastTheKeptDigitsReadAsPrintfWritesThem)
{
    std::mt19937_64 random(20261216);
    for (int k = 0; k < 20000; ++k) {
        const auto significand = static_cast<unsigned>(random() % 10000000);
        const int exponent = static_cast<int>(random() % 24) - 16;
        char text[64];
        std::snprintf(text, sizeof text, "%u5e%d", significand, exponent);
        const double value = std::strtod(text, nullptr);
        expectLikePrintf(value);
        expectLikePrintf(-value);
    }
}

}  // namespace
}  // namespace tavorin
