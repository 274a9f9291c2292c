/*
 * Checks the 18-byte record of GyroConfig in bytes and text, and its rate and range values. Scales
 * are signed fixed-point numbers with 2048 for 1.0, and the rate divider is stored minus 1. The
 * bytes can hold values that the text form refuses, so a record read from bytes may write text
 * that cannot be read back.
 */
#include "data/config/GyroConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

TEST(GyroConfig, Default)
{
    ExpectDefault<GyroConfig>(
        {0x43, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00},
        "GyroConfig --rateDivider=1 --filter=0 --fullscale=true --enableSampling=true --enableTransmit=true "
        "--enableLogging=false --adoptMod=false --mod=1 --adoptScale=false --scaleX=1 --scaleY=1 --scaleZ=1 "
        "--adoptOffset=false --offsetX=0 --offsetY=0 --offsetZ=0");
}

TEST(GyroConfig, GoldenVectors)
{
    // 0x0400 is 1024 / 2048 = 0.5, and 0xFC00 is -1024, which gives -0.5. Bit 0x80 of byte 0 and
    // the whole of byte 1 are not kept.
    ExpectGolden<GyroConfig>({
        {"divider stored minus 1, reserved bits",
         {0x81, 0xFF, 0x00, 0x05, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x10, 0x00, 0x04, 0x00, 0xFC, 0x00, 0x09, 0x05},
         "GyroConfig --rateDivider=10 --filter=5 --fullscale=false --enableSampling=true --enableTransmit=false "
         "--enableLogging=false --adoptMod=false --mod=5 --adoptScale=false --scaleX=2 --scaleY=0.5 --scaleZ=-0.5 "
         "--adoptOffset=false --offsetX=1 --offsetY=2 --offsetZ=3",
         {0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x10, 0x00, 0x04, 0x00, 0xFC, 0x00, 0x09, 0x05}},
    });
}

TEST(GyroConfig, WireValuesBeyondTheTextBounds)
{
    Bytes bytes{0x43, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0xFF, 0x09};
    const GyroConfig record(bytes.data());
    // The stored 0xFF plus 1 is 256, which wraps to 0. Writing takes 1 off again and gets back to
    // 0xFF, so the bytes survive.
    EXPECT_EQ(record.rateDivider, 0);
    EXPECT_EQ(record.filter, 9);
    EXPECT_EQ(bytesOf(record), bytes);
    EXPECT_NE(textOf(record).find(" --rateDivider=0 --filter=9 "), std::string::npos);
    ExpectOutOfBounds<GyroConfig>({
        {textOf(record), "number=0 out of range[1,255]"},
        {"GyroConfig --rateDivider=256", "number=256 out of range[1,255]"},
        {"GyroConfig --filter=9", "number=9 out of range[0,7]"},
    });
    ExpectParseError<GyroConfig>("GyroConfig --fullscale=maybe", "GyroConfig", "data/config/GyroConfig.cpp");
}

TEST(GyroConfig, RangeIgnoresFullscale)
{
    for (const bool fullscale : {true, false}) {
        GyroConfig record;
        record.fullscale = fullscale;
        // Both settings of the flag must give the same factor, 1 / 14.375.
        EXPECT_DOUBLE_EQ(record.GetRangeFactor(), 0.06956521739130435);
        EXPECT_EQ(record.GetMaxRate(), 400);
        // The literal is split before 2000 because a hex escape takes in the hex digits that
        // follow it.
        EXPECT_EQ(narrow(record.ToSimpleString(100)),
                  "  Gyroscope: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, "
                  "Range: \xC2\xB1" "2000 \xC2\xB0/s");
    }
}

}  // namespace
}  // namespace tavorin
