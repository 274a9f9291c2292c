/*
 * Pins how CompassConfig maps between its 16 wire bytes, its text form and the values derived from
 * type and gain. The golden cases run through the shared Expect helpers, while the other tests
 * build a record from bytes or set its fields directly and then query it. Reading bytes accepts
 * more than reading text does, so a record taken from the wire can print text that the parser
 * refuses.
 */
#include "data/config/CompassConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

// Begins with a space so that it can be appended straight after the last hardware option.
const std::string kCompassConfigBlockDefaults =
    " --enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false --mod=1 --adoptScale=false "
    "--scaleX=1 --scaleY=1 --scaleZ=1 --adoptOffset=false --offsetX=0 --offsetY=0 --offsetZ=0";

// Only the two leading bytes vary, as they hold the flags and hardware fields. The rest matches
// the block defaults: 0x0001 for mod 1, zero offsets, and 0x0800 for each scale of 1.
Bytes compassBytes(unsigned char first, unsigned char second)
{
    return {first, second, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00};
}

TEST(CompassConfig, Default)
{
    ExpectDefault<CompassConfig>(compassBytes(0x83, 0x13),
                                 "CompassConfig --hardwareRate=6 --hardwareGain=1 --hardwareType=1" + kCompassConfigBlockDefaults);
}

TEST(CompassConfig, GoldenVectors)
{
    // The rate is split across two bytes. With 0x43 0xCF, the top two bits of byte 0 give 1 and
    // bit 0 of byte 1 adds 4, so the rate is 5. Bits 1 to 3 of byte 1 give gain 7 and bits 4 and 5
    // give type 0. The top two bits are dropped on writing, so 0xCF comes back as 0x0F.
    ExpectGolden<CompassConfig>({
        {"rate bit 2 in byte 1 bit 0, reserved bits", compassBytes(0x43, 0xCF),
         "CompassConfig --hardwareRate=5 --hardwareGain=7 --hardwareType=0" + kCompassConfigBlockDefaults,
         compassBytes(0x43, 0x0F)},
        {"rate 0, gain 0", compassBytes(0x03, 0x10),
         "CompassConfig --hardwareRate=0 --hardwareGain=0 --hardwareType=1" + kCompassConfigBlockDefaults},
    });
}

TEST(CompassConfig, WireValuesBeyondTheTextBounds)
{
    const Bytes rateSeven = compassBytes(0xC3, 0x13);
    const CompassConfig fast(rateSeven.data());
    EXPECT_EQ(fast.hardwareRate, 7);
    EXPECT_EQ(bytesOf(fast), rateSeven);
    EXPECT_EQ(fast.GetMaxRate(), 75);

    const Bytes typeTwo = compassBytes(0x83, 0x23);
    const CompassConfig unknown(typeTwo.data());
    EXPECT_EQ(unknown.hardwareType, 2);
    EXPECT_EQ(bytesOf(unknown), typeTwo);
    EXPECT_EQ(textOf(unknown), "CompassConfig --hardwareRate=6 --hardwareGain=1 --hardwareType=2" + kCompassConfigBlockDefaults);
    EXPECT_NE(narrow(unknown.ToSimpleString(50)).find("Range: \xC2\xB1unknown gauss"), std::string::npos);
    EXPECT_EQ(unknown.GetMaxRate(), 0);
    // EXPECT_THROW checks only the exception's type, so the inner handler compares the message and
    // must rethrow for the outer check to see it.
    EXPECT_THROW(
        {
            try {
                unknown.GetRangeFactor();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "unknown compass hardware type");
                throw;
            }
        },
        std::runtime_error);

    ExpectOutOfBounds<CompassConfig>({
        {textOf(fast), "number=7 out of range[0,6]"},
        {textOf(unknown), "number=2 out of range[0,1]"},
        {"CompassConfig --hardwareGain=8", "number=8 out of range[0,7]"},
    });
    ExpectParseError<CompassConfig>("CompassConfig --hardwareGain=high", "CompassConfig",
                                    "data/config/CompassConfig.cpp");
}

TEST(CompassConfig, GainBeyondTheTableFailsBeforeTheType)
{
    // Type 3 is unknown too, yet the gain message wins, so the gain has to be checked before the
    // type. Setting the fields directly bypasses the bounds of the text parser, and -1 must be
    // caught as well as 8.
    for (const CompassType type : {COMPASS_TYPE_HMC5843, static_cast<CompassType>(3)}) {
        for (const std::int32_t gain : {8, -1}) {
            CompassConfig record;
            record.hardwareType = type;
            record.hardwareGain = gain;
            try {
                record.GetRangeFactor();
                ADD_FAILURE();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "compass hardware gain too high");
            }
        }
    }
}

TEST(CompassConfig, RangeByChipAndGain)
{
    struct Case {
        CompassType type;
        std::int32_t gain;
        double factor;
        const char* range;
    };
    // Factor and printed range both depend on type and gain together: gain 7 gives 1/280 and 6.5
    // on one chip but 1/230 and 8.1 on the other.
    const Case cases[] = {
        {COMPASS_TYPE_HMC5843, 0, 0.0006172839506172839, "0.7"},
        {COMPASS_TYPE_HMC5843, 3, 0.001282051282051282, "2.0"},
        {COMPASS_TYPE_HMC5843, 7, 0.0035714285714285713, "6.5"},
        {COMPASS_TYPE_HMC5883L, 0, 0.00072992700729927, "0.88"},
        {COMPASS_TYPE_HMC5883L, 1, 0.0009174311926605505, "1.3"},
        {COMPASS_TYPE_HMC5883L, 6, 0.0030303030303030303, "5.6"},
        {COMPASS_TYPE_HMC5883L, 7, 0.004347826086956522, "8.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.gain);
        CompassConfig record;
        record.hardwareType = c.type;
        record.hardwareGain = c.gain;
        EXPECT_DOUBLE_EQ(record.GetRangeFactor(), c.factor);
        EXPECT_EQ(narrow(record.ToSimpleString(200)),
                  std::string("  Compass: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 200 Hz, "
                              "Range: \xC2\xB1") + c.range + " gauss");
    }
    CompassConfig slow;
    slow.hardwareType = COMPASS_TYPE_HMC5843;
    EXPECT_EQ(slow.GetMaxRate(), 50);
}

}  // namespace
}  // namespace tavorin
