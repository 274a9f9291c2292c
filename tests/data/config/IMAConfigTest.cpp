/*
 * Checks the 8-byte record of IMAConfig, its option text and the channel description made from it.
 * The two channel numbers depend on the version: with version 0 the text leaves them out and the
 * byte reader ignores byte 7. They then keep their defaults, which differ between a record built
 * from text and one built from bytes.
 */
#include "data/config/IMAConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

const std::string kDefaultText =
    "IMAConfig --adoptInterval=false --interval=10 --adoptValuesPerMessage=false --valuesPerMessage=6 "
    "--imaVersion=0 --enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false --mod=1";

TEST(IMAConfig, Default)
{
    ExpectDefault<IMAConfig>({0x03, 0x00, 0x00, 0x01, 0x00, 0x0A, 0x06, 0x00}, kDefaultText);
    EXPECT_EQ(IMAConfig().samplingChannel, 255);
    // The text form's default channel differs from the constructor's.
    EXPECT_EQ(fromText<IMAConfig>(kDefaultText).samplingChannel, 0);
    // Version 0 writes byte 7 as 0 and does not read it, so the channel stays at the constructor's
    // 255 instead of becoming 0.
    EXPECT_EQ(IMAConfig(bytesOf(IMAConfig()).data()).samplingChannel, 255);
}

TEST(IMAConfig, GoldenVectors)
{
    // In 0x52 the low nibble is the sampling channel 2 and the high nibble the subscribed channel
    // 5. The version sits above the six flag bits of byte 0: 0x43 is version 1 with sampling and
    // transmit on, 0x3F is version 0 with each flag set.
    ExpectGolden<IMAConfig>({
        {"version 1, channels in the nibbles of byte 7", {0x43, 0xFF, 0x00, 0x02, 0x00, 0x3C, 0xFF, 0x52},
         "IMAConfig --adoptInterval=false --interval=60 --adoptValuesPerMessage=false --valuesPerMessage=255 "
         "--imaVersion=1 --samplingChannel=2 --subscribedChannel=5 --enableSampling=true --enableTransmit=true "
         "--enableLogging=false --adoptMod=false --mod=2",
         {0x43, 0x00, 0x00, 0x02, 0x00, 0x3C, 0xFF, 0x52}},
        {"version 0 ignores byte 7", {0x3F, 0x00, 0x12, 0x34, 0xFF, 0xFF, 0x00, 0x52},
         "IMAConfig --adoptInterval=true --interval=65535 --adoptValuesPerMessage=true --valuesPerMessage=0 "
         "--imaVersion=0 --enableSampling=true --enableTransmit=true --enableLogging=true --adoptMod=true --mod=4660",
         {0x3F, 0x00, 0x12, 0x34, 0xFF, 0xFF, 0x00, 0x00}},
    });
    const Bytes versionZero{0x03, 0x00, 0x00, 0x01, 0x00, 0x0A, 0x06, 0x52};
    const IMAConfig record(versionZero.data());
    EXPECT_EQ(record.samplingChannel, 255);
    EXPECT_EQ(record.subscribedChannel, 0);
}

TEST(IMAConfig, TextForm)
{
    ExpectOutOfBounds<IMAConfig>({
        {"IMAConfig --imaVersion=9", "number=9 out of range[0,8]"},
        {"IMAConfig --samplingChannel=16", "number=16 out of range[0,15]"},
        {"IMAConfig --subscribedChannel=16", "number=16 out of range[0,15]"},
        {"IMAConfig --valuesPerMessage=256", "number=256 out of range[0,255]"},
    });
    // Versions the byte form cannot carry are taken; the channels still travel.
    const auto later = fromText<IMAConfig>("IMAConfig --imaVersion=4 --samplingChannel=15 --subscribedChannel=15");
    // Version 4 is binary 100 and does not fit the two version bits, so byte 0 shows version 0.
    // Byte 7 has 15 in both nibbles.
    const Bytes bytes = bytesOf(later);
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[7], 0xFF);
    ExpectParseError<IMAConfig>("IMAConfig --interval=ten", "IMAConfig", "data/config/IMAConfig.cpp");
}

TEST(IMAConfig, Channel)
{
    // With 0 values per message the channel must have no values and an empty list of factors,
    // rather than one default entry.
    for (const std::uint8_t values : {6, 0}) {
        IMAConfig record;
        record.valuesPerMessage = values;
        record.samplingChannel = 4;
        const auto [number, channel] = record.GetChannel();
        EXPECT_EQ(number, 4u);
        EXPECT_EQ(channel.wordSize, 16);
        EXPECT_EQ(channel.sensorResolution, 16);
        EXPECT_EQ(channel.nValues, values);
        EXPECT_EQ(channel.dataType, 1u);
        EXPECT_EQ(channel.configType, CONFIG_IMA);
        EXPECT_EQ(channel.conversionFactors, std::vector<double>(values, 1.0));
    }
}

TEST(IMAConfig, ReadableForm)
{
    // The 200 passed in is the rate shown; the interval and the number of values are the
    // constructor's defaults.
    EXPECT_EQ(narrow(IMAConfig().ToSimpleString(200)),
              "  IMA: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 200 Hz, IMA Interval: 10 s, "
              "Values per Message: 6");
}

}  // namespace
}  // namespace tavorin
