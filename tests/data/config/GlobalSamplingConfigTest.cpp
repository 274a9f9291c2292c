/*
 * Checks the 10-byte record of GlobalSamplingConfig against its option text and its readable form.
 * The two readers do not accept the same values: the frame size is taken from bytes as it comes,
 * while the text sets bounds for some fields and cuts others to their width. The shared helpers
 * get bytes together with the text expected for them, so each pair fixes the layout of flags,
 * big-endian frequency and single-byte fields.
 */
#include "data/config/GlobalSamplingConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

TEST(GlobalSamplingConfig, Default)
{
    // Byte 0 holds the three flags that are on, 1 + 2 + 4 = 0x07, and 0x00C8 is the frequency 200.
    ExpectDefault<GlobalSamplingConfig>(
        {0x07, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x04, 0x01, 0x00, 0x00},
        "GlobalSamplingConfig --globalEnable=true --transmitEnable=true --zeroPackets=true --disableAutoStart=false "
        "--bootEventChannelEnabled=false --freq=200 --timerSource=0 --triggerSource=0 --frameSize=4 "
        "--transmitTypes=1 --bootEventChannel=0");
}

TEST(GlobalSamplingConfig, GoldenVectors)
{
    // A fourth member gives the bytes written back where they differ from those read. The five
    // flags use the low bits of byte 0, so 0xFF comes back as 0x1F, and the reserved bytes 1 and 9
    // come back as 0.
    ExpectGolden<GlobalSamplingConfig>({
        {"every flag, reserved bits set", {0xFF, 0xFF, 0x12, 0x34, 0x01, 0x02, 0xFF, 0x07, 0x2A, 0xFF},
         "GlobalSamplingConfig --globalEnable=true --transmitEnable=true --zeroPackets=true --disableAutoStart=true "
         "--bootEventChannelEnabled=true --freq=4660 --timerSource=1 --triggerSource=2 --frameSize=255 "
         "--transmitTypes=7 --bootEventChannel=42",
         {0x1F, 0x00, 0x12, 0x34, 0x01, 0x02, 0xFF, 0x07, 0x2A, 0x00}},
        {"no flag, frequency 0", {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00},
         "GlobalSamplingConfig --globalEnable=false --transmitEnable=false --zeroPackets=false "
         "--disableAutoStart=false --bootEventChannelEnabled=false --freq=0 --timerSource=255 --triggerSource=0 "
         "--frameSize=1 --transmitTypes=0 --bootEventChannel=0"},
    });
}

TEST(GlobalSamplingConfig, FrameSizeZeroComesOnlyFromBytes)
{
    // Byte 6 is the frame size. The byte reader takes 0 and it is written back unchanged, although
    // the text form starts at 1.
    const Bytes bytes{0x07, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    const GlobalSamplingConfig record(bytes.data());
    EXPECT_EQ(record.frameSize, 0);
    EXPECT_EQ(bytesOf(record), bytes);
    ExpectOutOfBounds<GlobalSamplingConfig>({
        {"GlobalSamplingConfig --frameSize=0", "number=0 out of range[1,255]"},
        {"GlobalSamplingConfig --frameSize=256", "number=256 out of range[1,255]"},
        {"GlobalSamplingConfig --transmitTypes=256", "number=256 out of range[0,255]"},
    });
    ExpectParseError<GlobalSamplingConfig>("GlobalSamplingConfig --freq=fast", "GlobalSamplingConfig",
                                           "data/config/GlobalSamplingConfig.cpp");
}

TEST(GlobalSamplingConfig, TextCutsUnboundedFieldsToTheirWidth)
{
    const auto record = fromText<GlobalSamplingConfig>(
        "GlobalSamplingConfig --freq=65536 --bootEventChannel=300 --triggerSource=4294967295");
    // 65536 keeps its low 16 bits, which are 0, and 300 its low 8 bits, 300 - 256 = 44.
    EXPECT_EQ(record.freq, 0);
    EXPECT_EQ(record.bootEventChannel, 44);
    // Kept whole, written as the signed field it is, and read back alike.
    EXPECT_EQ(record.triggerSource, -1);
    EXPECT_EQ(fromText<GlobalSamplingConfig>(textOf(record)).triggerSource, -1);
}

TEST(GlobalSamplingConfig, ReadableForm)
{
    struct Case {
        std::uint8_t transmitTypes;
        std::int32_t triggerSource;
        const char* expected;
    };
    // Bits 1, 2 and 4 name Radio, USB and Bluetooth, so 6 gives USB&Bluetooth, while 8 names
    // nothing and leaves the list empty. Trigger source 0 reads as synchronous, 1 and -3 as
    // stand-alone.
    const Case cases[] = {
        {1, 0, "  Global: Transmit Data: yes, Sampling Rate: 200 Hz, Sampling Mode: Synchronous, Transmit Type: Radio"},
        {7, 0, "  Global: Transmit Data: yes, Sampling Rate: 200 Hz, Sampling Mode: Synchronous, "
               "Transmit Type: Radio&USB&Bluetooth"},
        {6, 1, "  Global: Transmit Data: yes, Sampling Rate: 200 Hz, Sampling Mode: Stand-alone, "
               "Transmit Type: USB&Bluetooth"},
        {8, -3, "  Global: Transmit Data: yes, Sampling Rate: 200 Hz, Sampling Mode: Stand-alone, Transmit Type: "},
        {0, 0, "  Global: Transmit Data: yes, Sampling Rate: 200 Hz, Sampling Mode: Synchronous, Transmit Type: "},
    };
    for (const auto& c : cases) {
        GlobalSamplingConfig record;
        record.transmitTypes = c.transmitTypes;
        record.triggerSource = c.triggerSource;
        EXPECT_EQ(narrow(record.ToSimpleString()), c.expected);
    }
}

TEST(GlobalSamplingConfig, TransmitTypes)
{
    // The type is tested as a bit of the mask: 3 = 1 + 2 holds the serial bit 2, while 5 = 1 + 4
    // holds Bluetooth but not serial.
    EXPECT_TRUE(GlobalSamplingConfig::CheckTransmitType(3, TRANSMIT_SERIAL));
    EXPECT_FALSE(GlobalSamplingConfig::CheckTransmitType(1, TRANSMIT_BLUETOOTH));
    GlobalSamplingConfig record;
    record.transmitTypes = 5;
    EXPECT_TRUE(record.CheckTransmitType(TRANSMIT_BLUETOOTH));
    EXPECT_FALSE(record.CheckTransmitType(TRANSMIT_SERIAL));
}

}  // namespace
}  // namespace tavorin
