/*
 * Holds the radio record to its byte layout, its text form and its one-line readable form. The
 * shared helpers run bytes to record to text and back, so a change to the layout or an option
 * shows up in both directions. The version in the first byte steers the rest: it sets the record's
 * length, the fields that are written, and which of the two power fields a text value reaches.
 * Versions above 1 can be made from text but not read from bytes.
 */
#include "data/config/RadioConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

// Version 1 prints all twelve options. Version 0 stops after nSlots, as the golden vectors show.
const std::string kDefaultText =
    "RadioConfig --highGain=false --listenAllSlots=false --radioConfigVersion=1 --channel=11 --transmitPower=10 "
    "--slotFrequency=2000 --nSlots=40 --enableRadio=true --enableWOR=false --radioChip=3 --transmissionRate=4000 "
    "--worEventChannel=0";

TEST(RadioConfig, DefaultIsVersionOne)
{
    // 0x48 is version 1 in the top two bits plus 0x08 for enableRadio. The version 0 record below
    // writes 0x00 there and six bytes in all, although its enableRadio is still true.
    ExpectDefault<RadioConfig>({0x48, 0x0A, 0x0B, 0xD0, 0x28, 0x07, 0x03, 0x0F, 0xA0, 0x00, 0x00, 0x00}, kDefaultText);
    RadioConfig versionZero;
    versionZero.radioConfigVersion = 0;
    EXPECT_EQ(bytesOf(versionZero), (Bytes{0x00, 0x0A, 0x0B, 0xD0, 0x28, 0x07}));
}

TEST(RadioConfig, GoldenVectors)
{
    // slotFrequency is split low byte first around nSlots: 0x34, 0xFF, 0x12 gives 0x1234 = 4660
    // with 255 slots. transmissionRate is high byte first: 0x0F, 0xA0 is 4000. Reserved bits are
    // dropped on writing, so 0x61 comes back as 0x40, and such cases need their own fourth list.
    ExpectGolden<RadioConfig>({
        {"version 0", {0x00, 0x0A, 0x0B, 0xD0, 0x28, 0x07},
         "RadioConfig --highGain=false --listenAllSlots=false --radioConfigVersion=0 --channel=11 --transmitPower=10 "
         "--slotFrequency=2000 --nSlots=40"},
        {"version 0, reserved bits and power level 200", {0x3F, 0xC8, 0x0B, 0x01, 0x02, 0x00},
         "RadioConfig --highGain=true --listenAllSlots=true --radioConfigVersion=0 --channel=11 --transmitPower=200 "
         "--slotFrequency=1 --nSlots=2",
         {0x06, 0xC8, 0x0B, 0x01, 0x02, 0x00}},
        {"version 1, every flag, -10 dBm, slotFrequency split around nSlots",
         {0x5E, 0xF6, 0x1A, 0x34, 0xFF, 0x12, 0x7F, 0xFF, 0xFF, 0x09, 0x00, 0x00},
         "RadioConfig --highGain=true --listenAllSlots=true --radioConfigVersion=1 --channel=26 --transmitPower=-10 "
         "--slotFrequency=4660 --nSlots=255 --enableRadio=true --enableWOR=true --radioChip=127 "
         "--transmissionRate=65535 --worEventChannel=9"},
        {"version 1, reserved bits", {0x61, 0x0A, 0x0B, 0xD0, 0x28, 0x07, 0x83, 0x0F, 0xA0, 0x00, 0xAB, 0xCD},
         "RadioConfig --highGain=false --listenAllSlots=false --radioConfigVersion=1 --channel=11 --transmitPower=10 "
         "--slotFrequency=2000 --nSlots=40 --enableRadio=false --enableWOR=false --radioChip=3 "
         "--transmissionRate=4000 --worEventChannel=0",
         {0x40, 0x0A, 0x0B, 0xD0, 0x28, 0x07, 0x03, 0x0F, 0xA0, 0x00, 0x00, 0x00}},
    });
}

TEST(RadioConfig, LengthComesFromTheFirstByte)
{
    // The low six bits have no say: 0x3F is still version 0 with 6 bytes, while 0x40 is version 1
    // with 12.
    for (const auto& [first, length] : {std::pair{0x00, 6u}, {0x3F, 6u}, {0x40, 12u}, {0x80, 12u}, {0xFF, 12u}}) {
        const unsigned char byte = static_cast<unsigned char>(first);
        EXPECT_EQ(RadioConfig::GetLength(&byte), length) << first;
    }
}

TEST(RadioConfig, OneByteServesBothPowerFields)
{
    // 0xC8 is 200 as an unsigned level and 200 - 256 = -56 as a signed dBm value.
    const Bytes bytes{0x00, 0xC8, 0x0B, 0xD0, 0x28, 0x07};
    const RadioConfig record(bytes.data());
    EXPECT_EQ(record.transmitPower, 200);
    EXPECT_EQ(record.transmitPowerDbm, -56);
    // Version 0 keeps the version 1 fields at their defaults.
    EXPECT_TRUE(record.enableRadio);
    EXPECT_EQ(record.radioChip, 3u);
    EXPECT_EQ(record.transmissionRate, 4000);
}

TEST(RadioConfig, TextBounds)
{
    // Texts that give no version are version 1, so their power is checked as a signed byte. In
    // version 0, -1 wraps to 4294967295 before the check.
    ExpectOutOfBounds<RadioConfig>({
        {"RadioConfig --channel=10", "number=10 out of range[11,26]"},
        {"RadioConfig --channel=27", "number=27 out of range[11,26]"},
        {"RadioConfig --nSlots=0", "number=0 out of range[1,255]"},
        {"RadioConfig --radioConfigVersion=4", "number=4 out of range[0,3]"},
        {"RadioConfig --radioChip=128", "number=128 out of range[0,127]"},
        {"RadioConfig --transmitPower=128", "number=128 out of range[-128,127]"},
        {"RadioConfig --transmitPower=-129", "number=-129 out of range[-128,127]"},
        // Version 0 compares the level as unsigned: a negative level fails.
        {"RadioConfig --radioConfigVersion=0 --transmitPower=-1", "number=4294967295 out of range[0,255]"},
        {"RadioConfig --radioConfigVersion=0 --transmitPower=256", "number=256 out of range[0,255]"},
    });
    ExpectParseError<RadioConfig>("RadioConfig --channel=eleven", "RadioConfig", "data/config/RadioConfig.cpp");
}

TEST(RadioConfig, TextCutsUnboundedFieldsToTheirWidth)
{
    const auto record = fromText<RadioConfig>(
        "RadioConfig --slotFrequency=70000 --transmissionRate=65537 --worEventChannel=258 --transmitPower=-128");
    // No bound check guards these three fields, so the high bits are lost: 70000 - 65536 = 4464,
    // 65537 becomes 1 and 258 becomes 2.
    EXPECT_EQ(record.slotFrequency, 4464);
    EXPECT_EQ(record.transmissionRate, 1);
    EXPECT_EQ(record.worEventChannel, 2);
    EXPECT_EQ(record.transmitPowerDbm, -128);
    EXPECT_EQ(record.transmitPower, 10);
}

TEST(RadioConfig, LaterVersionsFromTextCannotBeReadBack)
{
    const auto record = fromText<RadioConfig>("RadioConfig --radioConfigVersion=2 --transmitPower=-5");
    // The -5 reaches neither power field, as version 2 is neither 0 nor 1, so both keep their
    // default of 10.
    EXPECT_EQ(record.transmitPower, 10);
    EXPECT_EQ(record.transmitPowerDbm, 10);
    const Bytes bytes = bytesOf(record);
    // 0x88 is version 2 (0x80) with enableRadio (0x08). Writing accepts it, and only reading
    // refuses.
    EXPECT_EQ(bytes, (Bytes{0x88, 0x0A, 0x0B, 0xD0, 0x28, 0x07, 0x03, 0x0F, 0xA0, 0x00, 0x00, 0x00}));
    EXPECT_EQ(refusalOf<RadioConfig>(bytes).message, "Unsupported radio configuration version");
}

TEST(RadioConfig, ReadableForm)
{
    EXPECT_EQ(narrow(RadioConfig().ToSimpleString()), "  Global: No. of Nodes: 39, Frequency Channel: 11");
    // The node count is nSlots - 1, held at 0 when there are no slots so that it cannot wrap.
    for (const auto& [slots, nodes] : {std::pair{1, "0"}, {0, "0"}, {255, "254"}}) {
        RadioConfig record;
        record.nSlots = static_cast<std::uint8_t>(slots);
        EXPECT_EQ(narrow(record.ToSimpleString()), std::string("  Global: No. of Nodes: ") + nodes +
                                                       ", Frequency Channel: 11");
    }
}

}  // namespace
}  // namespace tavorin
