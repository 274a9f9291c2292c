/*
 * Checks how the RTC record is written as 8 bytes and as option text, how both are read, and what
 * channel and summary it yields. The version steers the sampling channel: at version 0 the field
 * is left out of the text and its byte is zero, while the object still holds a value.
 */
#include "data/config/RTCConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

const std::string kDefaultText =
    "RTCConfig --externalTrigger=false --rtcVersion=0 --enableSampling=true --enableTransmit=true "
    "--enableLogging=false --adoptMod=false --mod=1";

TEST(RTCConfig, Default)
{
    ExpectDefault<RTCConfig>({0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, kDefaultText);
    EXPECT_EQ(RTCConfig().samplingChannel, 255);
    // The default text names no samplingChannel, so the parsed record gets 0 and not the
    // constructor's 255.
    EXPECT_EQ(fromText<RTCConfig>(kDefaultText).samplingChannel, 0);
}

TEST(RTCConfig, GoldenVectors)
{
    // The modulus fills bytes 2 to 5, big-endian: 0x00011170 is 70000. Bytes 1 and 7 are not kept,
    // so 0xFF is written back as 0x00.
    ExpectGolden<RTCConfig>({
        {"version 1, 32-bit modulus", {0x53, 0xFF, 0x00, 0x01, 0x11, 0x70, 0x07, 0xFF},
         "RTCConfig --externalTrigger=true --rtcVersion=1 --samplingChannel=7 --enableSampling=true "
         "--enableTransmit=true --enableLogging=false --adoptMod=false --mod=70000",
         {0x53, 0x00, 0x00, 0x01, 0x11, 0x70, 0x07, 0x00}},
        {"version 0 ignores byte 6, modulus 0 kept", {0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00},
         "RTCConfig --externalTrigger=true --rtcVersion=0 --enableSampling=true --enableTransmit=true "
         "--enableLogging=false --adoptMod=false --mod=0",
         {0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    });
}

TEST(RTCConfig, TextForm)
{
    ExpectOutOfBounds<RTCConfig>({
        {"RTCConfig --rtcVersion=9", "number=9 out of range[0,8]"},
        {"RTCConfig --samplingChannel=256", "number=256 out of range[0,255]"},
    });
    const auto later = fromText<RTCConfig>("RTCConfig --rtcVersion=4 --samplingChannel=255");
    const Bytes bytes = bytesOf(later);
    // Version 1 sets 0x40 in this byte, but version 4 leaves no bit in it. Byte 6 still carries
    // the sampling channel, because the version in the record is not 0.
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[6], 0xFF);
    ExpectParseError<RTCConfig>("RTCConfig --externalTrigger=sometimes", "RTCConfig", "data/config/RTCConfig.cpp");
}

TEST(RTCConfig, ChannelIgnoresTheVersion)
{
    const auto [number, channel] = RTCConfig().GetChannel();
    EXPECT_EQ(number, 255u);
    EXPECT_EQ(channel.wordSize, 32);
    EXPECT_EQ(channel.sensorResolution, 32);
    EXPECT_EQ(channel.nValues, 1u);
    EXPECT_EQ(channel.dataType, 1u);
    EXPECT_EQ(channel.configType, CONFIG_RTC);
    EXPECT_EQ(channel.conversionFactors, std::vector<double>{1.0});
}

TEST(RTCConfig, ReadableForm)
{
    RTCConfig record;
    EXPECT_EQ(narrow(record.ToSimpleString(200)),
              "  RTC: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 200 Hz, "
              "External Triggered: no");
    record.externalTrigger = true;
    record.mod = 3;
    // mod divides the rate, 200 / 3 = 66.67, even though adoptMod is still false.
    EXPECT_EQ(narrow(record.ToSimpleString(200)),
              "  RTC: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 66.67 Hz, "
              "External Triggered: yes");
}

}  // namespace
}  // namespace tavorin
