/*
 * Checks how ADCConfig converts between its 16-byte record and its option text, and how channels
 * are packed into channelMap. Each vector pairs bytes with the text they should give, plus a
 * second byte list where writing back differs. Two-byte fields are big-endian, and scales are
 * signed counts of 1/2048, so 0x0800 is 1.
 */
#include "data/config/ADCConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

TEST(ADCConfig, Default)
{
    ExpectDefault<ADCConfig>(
        {0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00},
        "ADCConfig --channelMap=0 --asGPIO1=false --asGPIO2=false --enableSampling=true --enableTransmit=true "
        "--enableLogging=false --adoptMod=false --mod=1 --adoptScale=false --scale1=1 --scale2=1 --adoptOffset=false "
        "--offset1=0 --offset2=0");
}

TEST(ADCConfig, GoldenVectors)
{
    // Writing drops what is not kept: 0xF3 comes back as 0xC3 because the adopt bits 0x30 read as
    // false, and the reserved bytes 8, 9, 14 and 15 become zero.
    ExpectGolden<ADCConfig>({
        {"digital inputs, adopt bits and reserved bytes",
         {0xF3, 0x22, 0x00, 0x05, 0xFF, 0xFE, 0x00, 0x64, 0xAA, 0xBB, 0x04, 0x00, 0xF8, 0x00, 0xCC, 0xDD},
         "ADCConfig --channelMap=34 --asGPIO1=true --asGPIO2=true --enableSampling=true --enableTransmit=true "
         "--enableLogging=false --adoptMod=false --mod=5 --adoptScale=false --scale1=0.5 --scale2=-1 "
         "--adoptOffset=false --offset1=-2 --offset2=100",
         {0xC3, 0x22, 0x00, 0x05, 0xFF, 0xFE, 0x00, 0x64, 0x00, 0x00, 0x04, 0x00, 0xF8, 0x00, 0x00, 0x00}},
        {"zero scales and zero modulus stay",
         {0x01, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         "ADCConfig --channelMap=129 --asGPIO1=false --asGPIO2=false --enableSampling=true --enableTransmit=false "
         "--enableLogging=false --adoptMod=false --mod=0 --adoptScale=false --scale1=0 --scale2=0 "
         "--adoptOffset=false --offset1=0 --offset2=0"},
    });
}

TEST(ADCConfig, ScaleLimits)
{
    Bytes bytes(16, 0);
    bytes[10] = 0x7F;
    bytes[11] = 0xFF;
    bytes[12] = 0x80;
    const ADCConfig record(bytes.data());
    EXPECT_EQ(record.scale1, 15.99951171875f);
    EXPECT_EQ(record.scale2, -16.0f);

    // The upper bound itself is refused: 32767/2048 is the largest scale 16 bits can hold, and 16
    // would need 32768.
    ExpectOutOfBounds<ADCConfig>({{"ADCConfig --scale1=16", "number=16 out of range[-16,16]"},
                                  {"ADCConfig --scale2=-17", "number=-17 out of range[-16,16]"}});
    // Offset and channel map are cut to their field without an error: 40000 is stored as 0x9C40
    // and 257 as 0x01.
    const auto text = fromText<ADCConfig>("ADCConfig --scale1=15.9999 --scale2=-16 --offset1=40000 --channelMap=257");
    const Bytes written = bytesOf(text);
    EXPECT_EQ(written[1], 0x01);
    EXPECT_EQ(Bytes(written.begin() + 4, written.begin() + 6), (Bytes{0x9C, 0x40}));
    EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 14), (Bytes{0x7F, 0xFF, 0x80, 0x00}));
    ExpectParseError<ADCConfig>("ADCConfig --offset2=none", "ADCConfig", "data/config/ADCConfig.cpp");
}

TEST(ADCConfig, SelectingInputs)
{
    struct SetCase {
        unsigned first;
        unsigned second;
        std::uint8_t map;
    };
    const SetCase sets[] = {{8, 3, 0x00}, {3, 8, 0x08}, {3, 3, 0x08}, {5, 1, 0x22},
                            {0, 7, 0x81}, {9, 3, 0x00}, {3, 40, 0x08}};
    for (const auto& c : sets) {
        ADCConfig record;
        // Starting with every bit set shows that Set replaces the map. Channel n becomes bit n, so
        // 5 and 1 give 0x20 | 0x02 = 0x22. A first channel of 8 or 9 empties the map, while a
        // second one of 8 or 40 is just left out.
        record.channelMap = 0xFF;
        record.Set(static_cast<ADCChannel>(c.first), static_cast<ADCChannel>(c.second));
        EXPECT_EQ(record.channelMap, c.map) << c.first << "," << c.second;
    }

    struct GetCase {
        std::uint8_t map;
        ADCChannel first;
        ADCChannel second;
    };
    const GetCase gets[] = {{0x00, ADC_CHANNEL_NONE, ADC_CHANNEL_NONE}, {0x08, ADC_CHANNEL_A3, ADC_CHANNEL_NONE},
                            {0x22, ADC_CHANNEL_A0, ADC_CHANNEL_A5},     {0x80, ADC_CHANNEL_A7, ADC_CHANNEL_NONE},
                            {0x88, ADC_CHANNEL_A3, ADC_CHANNEL_A7},     {0x0B, ADC_CHANNEL_A2_VBAT, ADC_CHANNEL_A0}};
    for (const auto& c : gets) {
        ADCConfig record;
        record.channelMap = c.map;
        // No row expects A4, so an output that Get leaves unwritten fails. The lowest set bit is
        // reported first; of bits 0, 1 and 3 in 0x0B, bit 3 is dropped.
        ADCChannel first = ADC_CHANNEL_A4;
        ADCChannel second = ADC_CHANNEL_A4;
        record.Get(first, second);
        EXPECT_EQ(first, c.first) << int{c.map};
        EXPECT_EQ(second, c.second) << int{c.map};
    }
}

}  // namespace
}  // namespace tavorin
