/*
 * Checks the byte and text forms of two lists, power management settings and capabilities, and of
 * the entries they hold. Table rows send raw payloads through one shared routine, which compares
 * the log lines, the number of entries kept and the bytes written back. The other tests set fields
 * by hand or parse text, then compare with fixed bytes and round trips. An entry begins with its
 * length byte, its kind and a byte of packed fields; wider numbers are big-endian. Log captures
 * are opened before the call they watch, because reading and parsing report problems while the
 * object is built.
 */
#include "data/config/PowerManagementSettings.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// Bipolar instance 1, enabled, +5.0 V and -5.0 V.
const Bytes kBiPolar{0x0B, 0x01, 0x21, 0x40, 0xA0, 0x00, 0x00, 0xC0, 0xA0, 0x00, 0x00};
// Unipolar instance 0, +24.0 V: 0x41C00000 is 24.0 as a float.
const Bytes kUniPolar{0x07, 0x00, 0x02, 0x41, 0xC0, 0x00, 0x00};
// Its length must equal the offset 4 passed in checkList. The totalLength in the expected lines
// counts it too, so 11 + 1 payload bytes are reported as 16.
const Bytes kHeader{0x40, 0x00, 0x00, 0x00};

struct PowerManagementSettingsListCase {
    const char* name;
    Bytes payload;
    std::size_t entries;
    std::vector<std::string> lines;
    // The bytes expected from writing the payload again, without the header. They differ from the
    // input where the reader drops bits, surplus bytes or whole entries.
    Bytes written;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const PowerManagementSettingsListCase& c, std::ostream* out) { *out << c.name; }

// The payloads are read behind a 4-byte header: offsets in the lines count it.
template <class Payload>
void checkList(const PowerManagementSettingsListCase& c, std::size_t (*count)(const Payload&))
{
    test::LogCapture log(0);
    // The buffer is freed when readPayload returns, so the count and the written bytes below must
    // come from data that the payload holds itself.
    const auto payload = test::readPayload<Payload>(test::concat({kHeader, c.payload}), 4);
    EXPECT_EQ(log.Texts(), c.lines);
    EXPECT_EQ(count(payload), c.entries);
    EXPECT_EQ(test::hex(test::payloadBytes(payload)), test::hex(c.written));
}

// A TEST_P body runs with every row instantiated for its fixture, so settings and capabilities
// need a fixture each, although they share the row type.
class PowerManagementSettingsBytes : public testing::TestWithParam<PowerManagementSettingsListCase> {};

TEST_P(PowerManagementSettingsBytes, Entries)
{
    checkList<PowerManagementSettings>(GetParam(), [](const PowerManagementSettings& s) { return s.configs.size(); });
}

// A reported offset is the 4 header bytes plus the entries already read, so it is 15 after one
// bipolar entry. A tail of one or two bytes is reported with channelLength=0, even when it starts
// with 0x0B. A bad length ends the reading: the valid unipolar entry behind the short one is not
// counted. An unknown kind costs only its own 4 bytes, and reading goes on. Bits without a field
// come back as zero, so 0xFF becomes 0xFB in a unipolar entry and 0x1F becomes 0x03 in a charger.
INSTANTIATE_TEST_SUITE_P(
    PowerManagementSettings, PowerManagementSettingsBytes,
    testing::Values(
        PowerManagementSettingsListCase{"empty", {}, 0, {}, {}},
        PowerManagementSettingsListCase{"bipolar and unipolar", test::concat({kBiPolar, kUniPolar}), 2, {}, test::concat({kBiPolar, kUniPolar})},
        PowerManagementSettingsListCase{"unipolar of length 9 written as 7", {0x09, 0x00, 0x02, 0x41, 0xC0, 0x00, 0x00, 0xEE, 0xEE}, 1, {},
                 kUniPolar},
        PowerManagementSettingsListCase{"one trailing byte", test::concat({kBiPolar, {0xAA}}), 1,
                 {"PowerManagementSettings invalid length: channelLength=0, offset=15, totalLength=16"}, kBiPolar},
        PowerManagementSettingsListCase{"two trailing bytes", test::concat({kBiPolar, {0x0B, 0x01}}), 1,
                 {"PowerManagementSettings invalid length: channelLength=0, offset=15, totalLength=17"}, kBiPolar},
        PowerManagementSettingsListCase{"length byte 0", test::concat({{0x00, 0x00, 0x00}, kBiPolar}), 0,
                 {"PowerManagementSettings invalid length: channelLength=0, offset=4, totalLength=18"}, {}},
        PowerManagementSettingsListCase{"entry past the payload", Bytes(kBiPolar.begin(), kBiPolar.end() - 1), 0,
                 {"PowerManagementSettings invalid length: channelLength=11, offset=4, totalLength=14"}, {}},
        PowerManagementSettingsListCase{"entry shorter than its kind", test::concat({kUniPolar, {0x07, 0x01, 0x00, 0, 0, 0, 0}, kUniPolar}), 1,
                 {"PowerManagementSettings invalid length: channelLength=7, offset=11, totalLength=25"}, kUniPolar},
        PowerManagementSettingsListCase{"unknown kind skipped", test::concat({{0x04, 0x07, 0xFF, 0xFF}, kUniPolar}), 1,
                 {"Unknown configuration descriptorType"}, kUniPolar},
        PowerManagementSettingsListCase{"unused bits dropped", {0x07, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, 1, {},
                 {0x07, 0x00, 0xFB, 0x00, 0x00, 0x00, 0x00}},
        PowerManagementSettingsListCase{"charger without application data", {0x05, 0x02, 0x1F, 0x12, 0x34}, 1, {},
                 {0x05, 0x02, 0x03, 0x12, 0x34}},
        PowerManagementSettingsListCase{"charger with application data", {0x08, 0x02, 0x41, 0x00, 0x10, 0xAA, 0xBB, 0xCC}, 1, {},
                 {0x08, 0x02, 0x41, 0x00, 0x10, 0xAA, 0xBB, 0xCC}}),
    test::caseName<PowerManagementSettingsListCase>);

class PowerManagementCapabilitiesBytes : public testing::TestWithParam<PowerManagementSettingsListCase> {};

TEST_P(PowerManagementCapabilitiesBytes, Entries)
{
    checkList<PowerManagementCapabilities>(GetParam(),
                                           [](const PowerManagementCapabilities& c) { return c.capabilities.size(); });
}

// Unlike the settings, this list leaves no log line for an unknown kind. A unipolar capability
// needs 4 bytes, so the 2 extra ones of the length-6 entry are passed over and lost on writing. In
// the last row, the four bytes behind the short entry would form a valid unipolar one; the
// expected count of 0 shows that reading stops at the bad length.
INSTANTIATE_TEST_SUITE_P(
    PowerManagementCapabilities, PowerManagementCapabilitiesBytes,
    testing::Values(
        PowerManagementSettingsListCase{"unknown kind skipped silently", {0x04, 0x00, 0x21, 0x5A, 0x04, 0x07, 0xFF, 0xFF, 0x04, 0x01, 0xFF, 0xFF},
                 2, {}, {0x04, 0x00, 0x21, 0x5A, 0x04, 0x01, 0xFF, 0xFF}},
        PowerManagementSettingsListCase{"supply of length 6 written as 4", {0x06, 0x00, 0x01, 0x02, 0x03, 0x04}, 1, {},
                 {0x04, 0x00, 0x01, 0x02}},
        PowerManagementSettingsListCase{"charger", {0x07, 0x02, 0xFF, 0x12, 0x34, 0x01, 0x02}, 1, {}, {0x07, 0x02, 0xFF, 0x12, 0x34, 0x01, 0x02}},
        PowerManagementSettingsListCase{"trailing byte", {0x04, 0x00, 0x00, 0x00, 0x09}, 1,
                 {"PowerManagementCapabilities invalid length: channelLength=0, offset=8, totalLength=9"},
                 {0x04, 0x00, 0x00, 0x00}},
        PowerManagementSettingsListCase{"entry shorter than its kind", {0x03, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00}, 0,
                 {"PowerManagementCapabilities invalid length: channelLength=3, offset=4, totalLength=11"}, {}}),
    test::caseName<PowerManagementSettingsListCase>);

TEST(PowerManagementSettings, GoldenEntries)
{
    PowerManagementConfigBiPolar biPolar;
    biPolar.instance = 1;
    biPolar.enableSupply = true;
    biPolar.posOutputVoltage = 5.0f;
    biPolar.negOutputVoltage = -5.0f;
    EXPECT_EQ(test::bytesOf(biPolar), kBiPolar);
    EXPECT_EQ(narrow(biPolar.ToString()),
              "PowerManagementConfigBiPolar --descrLength=11 --descrID=1 --instance=1 --enableSupply=true "
              "--useSupplyOnDemand=false --dropoutVoltage=0 --posOutputVoltage=5 --negOutputVoltage=-5");

    // Fields keep their bits on the wire; the text keeps six digits.
    const PowerManagementConfigUniPolar wide(L"U --descrID=0 --instance=9 --dropoutVoltage=5 --outputVoltage=3.14159274");
    // The instance starts at bit 5 of its byte, so 9 loses its top bit and leaves 1, which is
    // 0x20. The float goes out unrounded as 0x40490FDB.
    EXPECT_EQ(test::bytesOf(wide), (Bytes{0x07, 0x00, 0x28, 0x40, 0x49, 0x0F, 0xDB}));
    EXPECT_NE(narrow(wide.ToString()).find(" --outputVoltage=3.14159"), std::string::npos);
    // Only the low byte of the number counts as the kind: 256 becomes 0, which is unipolar.
    EXPECT_EQ(PowerManagementConfig(L"X --descrID=256").GetDescrID(), PowerManagementDescriptorID::UniPolar);

    PowerManagementCapabilityUniPolar capability;
    // This value and the next two are one bit too wide for their fields of five, four and four
    // bits. 33 is written as 1, 17 as 1 and 16 as 0, and instance 2, which is 0x40, stays
    // undisturbed.
    capability.hardwareID = 33;
    capability.bitfield = 17;
    capability.applicationID = 16;
    capability.instance = 2;
    EXPECT_EQ(test::bytesOf(capability), (Bytes{0x04, 0x00, 0x41, 0x10}));
    PowerManagementCapabilityCharging charger;
    charger.maxChargeCurrent = 0x1234;
    EXPECT_EQ(test::bytesOf(charger), (Bytes{0x05, 0x02, 0x00, 0x12, 0x34}));

    // A kind that is not the class's own is replaced.
    test::LogCapture log(-1);
    EXPECT_EQ(PowerManagementConfigUniPolar(L"U --descrID=1").GetDescrID(), PowerManagementDescriptorID::UniPolar);
    EXPECT_EQ(PowerManagementConfigUniPolar(L"U").GetDescrID(), PowerManagementDescriptorID::UniPolar);
    // One line for the two objects above: a foreign kind is reported, a missing one is not.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"PowerManagementConfigUniPolar descrID=1 is not its own, kept 0"});
}

TEST(PowerManagementSettings, EntriesTooLongOrTooShort)
{
    PowerManagementSettings settings;
    auto charger = std::make_shared<PowerManagementConfigCharging>();
    // With the charger's 5 fixed bytes this makes 255, the largest length one byte can hold.
    charger->applicationData.assign(250, 0x5A);
    settings.configs = {std::make_shared<PowerManagementConfigUniPolar>(), charger};
    EXPECT_EQ(test::payloadBytes(settings).size(), 7u + 255);

    // The list shares this object, so the extra byte reaches it too: 5 + 251 = 256 no longer fits.
    charger->applicationData.push_back(0x5A);
    {
        test::LogCapture log(0);
        Bytes bytes{0xAA};
        EXPECT_EQ(test::errorOf([&] { settings.GetBytes(bytes, 0); }),
                  "PowerManagementConfigCharging too long for its length byte");
        // The unipolar entry ahead of the charger would have fitted, yet no part of it may remain:
        // a failed write leaves the caller's buffer as it was.
        EXPECT_EQ(bytes, Bytes{0xAA});
        EXPECT_EQ(log.Texts(), std::vector<std::string>{
                                   "PowerManagementConfigCharging too long for its length byte: length=256, max=255"});
    }
    // Entries read on their own are held to their kind's size.
    test::LogCapture log(0);
    // A list logs a short entry and stops, but an entry read directly fails with an error. The
    // bipolar kind needs 11 bytes and gets 7; the charger below needs 5 and gets 4.
    EXPECT_EQ(test::errorOf([] { test::readEntry<PowerManagementConfigBiPolar>(kUniPolar); }),
              "PowerManagementConfigBiPolar too short for entry");
    EXPECT_EQ(test::errorOf([] { test::readEntry<PowerManagementCapabilityCharging>({0x04, 0x02, 0x00, 0x00}); }),
              "PowerManagementCapabilityCharging too short for entry");
}

TEST(PowerManagementSettings, TextForms)
{
    const auto settings = test::readPayload<PowerManagementSettings>(
        test::concat({kBiPolar, kUniPolar, {0x08, 0x02, 0x41, 0x00, 0x10, 0xAA, 0xBB, 0xCC}}));
    const std::string text = narrow(settings.ToString());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("PowerManagementSettings --powerConfig=\"PowerManagementConfigBiPolar --descrLength=11 ", 0), 0u);
    // The packed byte 0x41 splits into instance 2 and enableCharger, and 0x0010 is the limit 16.
    // The application data contains a space and so has single quotes inside the entry's double
    // quotes.
    EXPECT_NE(text.find("--powerConfig=\"PowerManagementConfigCharging --descrLength=8 --descrID=2 --instance=2 "
                        "--enableCharger=true --enableTemperatureCompensation=false --chargeCurrentLimit=16 "
                        "--applicationData='[0,3) AABBCC'\""),
              std::string::npos)
        << text;
    const PowerManagementSettings readBack(settings.ToString());
    EXPECT_EQ(readBack.ToString(), settings.ToString());
    EXPECT_EQ(test::payloadBytes(readBack), test::payloadBytes(settings));
    EXPECT_TRUE(readBack.ToSimpleString().empty());
    EXPECT_EQ(narrow(PowerManagementSettings().ToString()), "PowerManagementSettings");

    // The kind comes from --descrID and not from the leading name: without that option the type is
    // reported as 3, although the text says PowerManagementConfigUniPolar. A failing element gives
    // two lines, one from the entry and one from the list, and is left out while the elements
    // after it are kept. The lines hold only the beginnings of the messages.
    const struct {
        const char* name;
        std::wstring text;
        std::size_t entries;
        std::vector<std::string> lines;
    } cases[] = {
        {"blank element", L"PowerManagementSettings --powerConfig=\"   \"", 0, {}},
        {"kind not given", L"PowerManagementSettings --powerConfig=\"PowerManagementConfigUniPolar --instance=1\"", 0,
         {"Unknown configuration type: 3"}},
        {"failing element",
         L"PowerManagementSettings --powerConfig=\"B --descrID=1 --posOutputVoltage=high\" "
         L"--powerConfig=\"U --descrID=0\" --powerConfig=\"B --descrID=1\"",
         2,
         {"PowerManagementConfigBiPolar exception: ", "exception=PowerManagementConfigBiPolar exception: "}},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        const PowerManagementSettings parsed(c.text);
        const auto texts = log.Texts();
        EXPECT_EQ(parsed.configs.size(), c.entries) << c.name;
        // A different count must end the test here, because the loop below indexes c.lines by
        // positions in texts.
        ASSERT_EQ(texts.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].rfind(c.lines[i], 0), 0u) << texts[i];
        }
    }
    // Takes the failing-element row by position, so that row must stay third. The survivors stand
    // in text order, and the unipolar entry moves up to index 0.
    const PowerManagementSettings ordered(cases[2].text);
    EXPECT_EQ(ordered.configs[0]->GetDescrID(), PowerManagementDescriptorID::UniPolar);
    EXPECT_EQ(ordered.configs[1]->GetDescrID(), PowerManagementDescriptorID::BiPolar);

    test::LogCapture log(-1);
    // A missing value for the list's own option fails the whole construction, whereas a bad
    // element is merely dropped.
    EXPECT_EQ(test::errorOf([] { PowerManagementSettings(L"P --powerConfig"); })
                  .rfind("PowerManagementSettings exception: ", 0),
              0u);
    std::ostringstream printed;
    printed << PowerManagementSettings::GetOptionDescription() << PowerManagementConfigCharging::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("Power Management Settings:", 0), 0u);
    EXPECT_NE(printed.str().find("PowerManagementConfigCharging Options:"), std::string::npos);
    EXPECT_NE(printed.str().find("--applicationData"), std::string::npos);
}

TEST(PowerManagementCapabilities, TextForms)
{
    const auto capabilities = test::readPayload<PowerManagementCapabilities>(
        {0x04, 0x00, 0x21, 0x5A, 0x04, 0x01, 0xFF, 0xFF, 0x07, 0x02, 0xFF, 0x12, 0x34, 0x01, 0x02});
    ASSERT_EQ(capabilities.capabilities.size(), 3u);
    const std::string text = narrow(capabilities.ToString());
    // 0x21 splits into instance 1 and hardwareID 1, and 0x5A into its two halves, bitfield 5 and
    // applicationID 10.
    EXPECT_EQ(text.rfind("PowerManagementCapabilities --powerCapability=\"PowerManagementCapabilityUniPolar "
                         "--descrLength=4 --descrID=0 --instance=1 --hardwareID=1 --bitfield=5 --applicationID=10\" "
                         "--powerCapability=\"PowerManagementCapabilityBiPolar ",
                         0),
              0u)
        << text;
    const PowerManagementCapabilities readBack(capabilities.ToString());
    EXPECT_EQ(readBack.ToString(), capabilities.ToString());
    EXPECT_EQ(test::payloadBytes(readBack), test::payloadBytes(capabilities));
    EXPECT_TRUE(readBack.ToSimpleString().empty());

    test::LogCapture log(0);
    // An unknown kind is reported when it comes from text, although the byte reader passes over
    // one silently.
    const PowerManagementCapabilities unknown(L"PowerManagementCapabilities --powerCapability=\"C --descrID=9\"");
    const auto texts = log.Texts();
    EXPECT_TRUE(unknown.capabilities.empty());
    EXPECT_EQ(texts, std::vector<std::string>{"Unknown capability type: 9"});
    EXPECT_EQ(test::errorOf([] { PowerManagementCapabilities(L"P --powerCapability"); })
                  .rfind("PowerManagementCapabilities exception: ", 0),
              0u);
    std::ostringstream printed;
    printed << PowerManagementCapabilities::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("Power Management Capabilities:", 0), 0u);
}

}  // namespace
}  // namespace tavorin
