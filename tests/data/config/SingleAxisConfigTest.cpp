/*
 * Checks the configuration descriptor of a single-axis sensor: header, sampling block, offset,
 * scale, sensitivity and settings chosen by the sensor ID. Most tests build a descriptor, write it
 * to bytes or text, read that back and compare, since writing and reading must agree on field
 * widths and padding. Tables of cases cover the listed sensors, descriptors cut short, zero fill
 * behind channel lists, values too large for their fields and sensors without known settings. The
 * others check the channel data derived from a descriptor and the text form with its defaults and
 * failures.
 */
#include "data/config/SingleAxisConfig.h"

#include <boost/program_options.hpp>

#include <memory>

#include "DescriptorTestSupport.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
using test::narrow;

// Passes the size along with the pointer, because the length announced in the header may exceed
// the bytes at hand and the constructor has to check against the real count.
SingleAxisConfig readSingleAxis(const Bytes& bytes) { return SingleAxisConfig(bytes.data(), static_cast<unsigned>(bytes.size())); }

// Four words of four bytes. Behind sensor 0 and mask 0 come channel 0xFF and the three sampling
// bytes; 0x33 is the default 0x03 plus the two bits for offset and scale. The 24-bit offset is 0,
// the 24-bit scale 0x001000 is 4096 / 4096 = 1.0 and the sensitivity is 1. One zero fills the last
// word.
const Bytes kDefaultBarometer{0x04, 0x00, 0x00, 0xFF, 0x33, 0x00, 0x78, 0x00,
                              0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00};

TEST(SingleAxisConfig, DefaultBarometer)
{
    // The first argument is the sensor ID and the second the header revision. This constructor
    // attaches no settings, so the pointer is null and the text leaves the key out.
    const SingleAxisConfig barometer(0, 0, 0);
    EXPECT_EQ(hex(test::bytesOf(barometer)), hex(kDefaultBarometer));
    EXPECT_EQ(barometer.specificSensorSettings, nullptr);
    EXPECT_EQ(narrow(barometer.ToString()).find("specificSensorSettings"), std::string::npos);
    EXPECT_EQ(narrow(barometer.ToString()).rfind("BarometerConfig --headerRevision=0 --sensorRevision=0 --sensorID=0 "
                                                 "--descriptorType=0 --unparsedData='[0,0) ' --instanceMask=0 ",
                                                 0),
              0u);

    const SingleAxisConfig readBack = readSingleAxis(kDefaultBarometer);
    // Reading attaches barometer settings even though the writer had none, and the bytes still
    // come out the same.
    EXPECT_NE(dynamic_cast<const BarometerSpecificSettings*>(readBack.specificSensorSettings.get()), nullptr);
    EXPECT_TRUE(readBack.GetUnparsedData().empty());
    EXPECT_EQ(test::bytesOf(readBack), kDefaultBarometer);
    EXPECT_EQ(narrow(readBack.ToSimpleString(100)), "  Barometer: Enabled: yes, Transmit Data: yes, Log to Flash: no, "
                                                    "Sampling Rate: 100 Hz, Range: 260 - 1260 hPa\n");
}

// Descriptors of listed sensors, written, read back and written again.
struct ListedCase {
    const char* name;
    // A function rather than a finished descriptor, so that each test run builds its own object
    // along with the settings it shares by pointer.
    std::function<SingleAxisConfig()> make;
};

void PrintTo(const ListedCase& c, std::ostream* out) { *out << c.name; }

class SingleListed : public testing::TestWithParam<ListedCase> {};

TEST_P(SingleListed, BytesAndTextRoundTrip)
{
    const SingleAxisConfig written = GetParam().make();
    const Bytes bytes = test::bytesOf(written);
    const SingleAxisConfig descriptor = readSingleAxis(bytes);
    EXPECT_EQ(hex(test::bytesOf(descriptor)), hex(bytes));
    // The text is compared as well, since it also shows fields that the byte comparison alone
    // would not reveal as misread.
    EXPECT_EQ(narrow(descriptor.ToString()), narrow(written.ToString()));
    EXPECT_EQ(narrow(SingleAxisConfig(descriptor.ToString()).ToString()), narrow(descriptor.ToString()));

    // Every cut into the fields throws instead of reading past the length.
    for (unsigned length = 0; length < bytes.size(); ++length) {
        // In revision 0 the last one to three bytes may be fill, and losing them need not lose a
        // field, so those cuts prove nothing. For 20 bytes the lengths 17, 18 and 19 are skipped.
        // Adding 4 to the length avoids an unsigned subtraction from the size.
        const bool revision0Fill = descriptor.GetHeaderRevision() == 0 && length + 4 > bytes.size();
        if (revision0Fill) {
            continue;
        }
        // The header in the copy still announces the full size, so only the length argument tells
        // the constructor where the bytes end.
        const auto cut = test::exactCopy(bytes, length);
        test::LogCapture quiet(-100);
        try {
            const SingleAxisConfig partial(cut.get(), length);
            // Only a channel list may end early: it keeps the entries that fit.
            ASSERT_EQ(descriptor.GetSensorID(), 2) << length;
        } catch (const std::runtime_error&) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, SingleListed,
    testing::Values(
        ListedCase{"barometer wake-on-motion, revision 1",
                   [] {
                       SingleAxisConfig config(3, 1, 0);
                       // -70000 does not fit 16 bits but does fit the barometer's 24-bit offset.
                       // The scale -1.5 is exactly -6144 / 4096, so the text read back matches
                       // without rounding.
                       config.offset1 = -70000, config.scale1 = -1.5f, config.sensitivity = 300;
                       config.wakeupFromLowPower = true;
                       auto barometer = test::settingsOf<BarometerSpecificSettings>(config);
                       barometer->bSensorMode = 3, barometer->bWomThreshold = 0x1234, barometer->bDiffMode = 1;
                       return config;
                   }},
        ListedCase{"temperature with a modulus, revision 0",
                   [] {
                       SingleAxisConfig config(7, 0, 0);
                       config.adoptMod = true, config.mod = 8, config.offset1 = -3, config.scale1 = 0.25f;
                       // The result is dropped because the call is made to attach the settings;
                       // the text compared with the one read back has to include them.
                       test::settingsOf<TemperatureMPUSpecificSettings>(config);
                       return config;
                   }},
        ListedCase{"data-acquisition channel, revision 1",
                   [] {
                       SingleAxisConfig config(2, 1, 0);
                       config.instanceMask = 4, config.samplingChannel = 9, config.wordSize = 24;
                       auto list = test::settingsOf<VyraDAQSettings>(config);
                       auto gain = std::make_shared<VyraDAQChannelConfigHardwareGain>();
                       gain->gain = 12;
                       // The entries are given in ID order, the order in which they are written,
                       // so the list read back prints the same text.
                       list->descriptors = {std::make_shared<VyraDAQChannelConfigInputStage>(), gain};
                       return config;
                   }},
        // 16 + 3 bytes of list: padded with a zero byte the list does not read.
        ListedCase{"data-acquisition channel, revision 0",
                   [] {
                       SingleAxisConfig config(2, 0, 0);
                       // 19 bytes need five words, that is 20 bytes.
                       test::settingsOf<VyraDAQSettings>(config)->descriptors = {
                           std::make_shared<VyraDAQChannelConfigInputStage>()};
                       return config;
                   }},
        // 16 + 5 bytes of list: three zero bytes that would read as a second input stage.
        ListedCase{"data-acquisition channel, revision 0, three bytes of fill", [] {
                       SingleAxisConfig config(2, 0, 0);
                       // 21 bytes are filled up to 24. The ID of an input stage is 0 and its entry
                       // takes three bytes, so the fill has exactly the shape of one more entry.
                       test::settingsOf<VyraDAQSettings>(config)->descriptors = {
                           std::make_shared<VyraDAQChannelConfigInputStage>(),
                           std::make_shared<VyraDAQChannelConfigUserPower>()};
                       return config;
                   }}));

// A revision-0 header counts 4-byte words, so up to 3 zero bytes pad a
// channel list: behind an entry they are padding, as an all-zero entry has
// the lowest ID. The entries read, and the bytes written back (in ID
// order), which read back to themselves.
struct PaddingCase {
    const char* name;
    // Selects the pair of descriptor and list class, as capabilities and configurations hold
    // different list types.
    bool capability;
    Bytes bytes;
    std::vector<unsigned> ids;
    Bytes written;
};

void PrintTo(const PaddingCase& c, std::ostream* out) { *out << c.name; }

class WordPadding : public testing::TestWithParam<PaddingCase> {};

// Works for both descriptor kinds, since each offers the settings pointer, a list named
// descriptors and the constructor from bytes and length. The list type has to match the
// descriptor, or the cast gives null.
template <class Descriptor, class List>
void checkPadding(const PaddingCase& c)
{
    const auto copy = test::exactCopy(c.bytes, c.bytes.size());
    const Descriptor descriptor(copy.get(), static_cast<unsigned>(c.bytes.size()));
    const auto* list = dynamic_cast<const List*>(descriptor.specificSensorSettings.get());
    // Must end the check at once, because the loop below goes through the pointer.
    ASSERT_NE(list, nullptr);
    // Comparing the IDs catches a lost entry as well as one made up from zero bytes, which a plain
    // comparison of the written bytes could miss.
    std::vector<unsigned> ids;
    for (const auto& entry : list->descriptors) {
        ids.push_back(static_cast<unsigned>(entry->GetDescrID()));
    }
    EXPECT_EQ(ids, c.ids);
    const Bytes written = test::bytesOf(descriptor);
    EXPECT_EQ(hex(written), hex(c.written));
    EXPECT_EQ(hex(test::bytesOf(Descriptor(written.data(), static_cast<unsigned>(written.size())))), hex(written));
}

TEST_P(WordPadding, NeitherLosesNorInventsAnEntry)
{
    if (GetParam().capability) {
        checkPadding<SingleAxisCapability, VyraDAQCapabilities>(GetParam());
    } else {
        checkPadding<SingleAxisConfig, VyraDAQSettings>(GetParam());
    }
}

// Header, sampling block with offset and scale, 24-bit offset 0 and scale 1.0,
// sensitivity 1: the 16 bytes before a configuration list.
#define CONFIG_HEAD 0x00, 0xFF, 0x33, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01

// In the first case the list has 24 - 16 = 8 bytes. The entry with ID 5 takes five of them, so its
// own last two bytes are zeros as well and must not be taken for fill; only the three behind them
// are. In a capability the same ID takes two bytes, so the list layout depends on the descriptor
// kind. There the list starts after four bytes, and the last case holds 2 + 2 + 1 bytes of entries
// and three of fill.
INSTANTIATE_TEST_SUITE_P(
    Lists, WordPadding,
    testing::Values(
        PaddingCase{"bias alone, three bytes of padding", false,
                    {0x06, 0x02, 0x00, CONFIG_HEAD, 0x05, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, {5},
                    {0x06, 0x02, 0x00, CONFIG_HEAD, 0x05, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
        PaddingCase{"input stage first, three bytes of padding", false,
                    {0x06, 0x02, 0x00, CONFIG_HEAD, 0x00, 0x10, 0x02, 0x07, 0x01, 0x00, 0x00, 0x00}, {0, 7},
                    {0x06, 0x02, 0x00, CONFIG_HEAD, 0x00, 0x10, 0x02, 0x07, 0x01, 0x00, 0x00, 0x00}},
        PaddingCase{"capability: bias alone, two bytes of padding", true,
                    {0x02, 0x02, 0x01, 0x03, 0x05, 0x01, 0x00, 0x00}, {5},
                    {0x02, 0x02, 0x01, 0x03, 0x05, 0x01, 0x00, 0x00}},
        PaddingCase{"capability: input stage first, three bytes of padding", true,
                    {0x03, 0x02, 0x01, 0x03, 0x00, 0xC0, 0x05, 0x01, 0x0B, 0x00, 0x00, 0x00}, {0, 5, 11},
                    {0x03, 0x02, 0x01, 0x03, 0x00, 0xC0, 0x05, 0x01, 0x0B, 0x00, 0x00, 0x00}}));

#undef CONFIG_HEAD

TEST(SingleAxisConfig, OffsetAndScaleAsFlagged)
{
    // Neither flagged: offset 0 and scale 1, the sensitivity right behind the block.
    const Bytes bare{0x03, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00, 0x07, 0x00, 0x00, 0x00};
    const SingleAxisConfig descriptor = readSingleAxis(bare);
    EXPECT_EQ(descriptor.offset1, 0);
    EXPECT_EQ(descriptor.scale1, 1.0f);
    EXPECT_EQ(descriptor.sensitivity, 7);
    // Writing adds the fields that were missing: 0x03 becomes 0x33, offset and scale are stored
    // with their defaults, and the size grows from 12 to 16 bytes. Bytes that left them out
    // therefore do not come back unchanged, though the values do.
    EXPECT_EQ(hex(test::bytesOf(descriptor)), hex({0x04, 0x00, 0x00, 0xFF, 0x33, 0x00, 0x78, 0x00, 0x00, 0x00, 0x00,
                                                    0x10, 0x00, 0x00, 0x07, 0x00}));

    // Both flagged and the wake-up bit: the adopt flags are text-only.
    const Bytes flagged{0x04, 0x00, 0x00, 0xFF, 0x73, 0x00, 0x78, 0xFF, 0xFF, 0xFE,
                        0x00, 0x08, 0x00, 0x00, 0x02, 0x00};
    // 0x73 is 0x33 plus the wake-up bit 0x40. The offset 0xFFFFFE is -2 in 24 bits, the scale
    // 0x000800 is 2048 / 4096 = 0.5, and the sensitivity is 2.
    const SingleAxisConfig both = readSingleAxis(flagged);
    EXPECT_FALSE(both.adoptOffset || both.adoptScale);
    EXPECT_TRUE(both.wakeupFromLowPower);
    EXPECT_EQ(both.offset1, -2);
    EXPECT_EQ(both.scale1, 0.5f);
    EXPECT_EQ(test::bytesOf(both), flagged);
}

TEST(SingleAxisConfig, ValuesBeyondTheirFieldsSaturate)
{
    // Scale is stored in steps of 1/4096, so 8.0 would be 32768, one above the 16-bit maximum, and
    // is written as 32767, or 7.99976. -8.0 is exactly the minimum -32768 and 7.99975586 is
    // exactly 32767, so neither is reported. An offset of 40000 stops at 32767 instead of wrapping
    // to a negative value.
    const struct {
        std::int32_t offset;
        float scale;
        Bytes values;
        const char* line;
    } cases[] = {
        {0, 8.0f, {0x00, 0x00, 0x7F, 0xFF}, "SingleAxisConfig scale1=8 does not fit 16 bits, written as 7.99976"},
        {0, -8.0f, {0x00, 0x00, 0x80, 0x00}, nullptr},
        {0, 7.99975586f, {0x00, 0x00, 0x7F, 0xFF}, nullptr},
        {40000, 1.0f, {0x7F, 0xFF, 0x10, 0x00}, "SingleAxisConfig offset1=40000 does not fit 16 bits, written as 32767"},
    };
    for (const auto& c : cases) {
        // Sensor 4 stores offset and scale in 16 bits each, unlike the 24 bits of the barometer.
        SingleAxisConfig temperature(4, 0, 0);
        temperature.offset1 = c.offset;
        temperature.scale1 = c.scale;
        test::LogCapture log(-1);
        const Bytes bytes = test::bytesOf(temperature);
        // Seven bytes come first: word count, sensor, mask, channel and the three sampling bytes.
        // The two offset bytes and two scale bytes follow.
        EXPECT_EQ(hex(Bytes(bytes.begin() + 7, bytes.begin() + 11)), hex(c.values));
        // A case without a line demands an empty log, so a value that just fits must not cause a
        // message.
        EXPECT_EQ(log.Texts(), c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

TEST(SingleAxisConfig, UnlistedSensorsPassThrough)
{
    // Offset and scale are not taken from these bytes even when their flag bits are set, as in
    // 0xF3. What follows the sampling block is kept as it is, so the descriptor writes back the
    // same bytes, including bits that have no meaning for it.
    const struct {
        Bytes bytes;
        double factor;
    } cases[] = {
        {{0x03, 0x09, 0x01, 0x02, 0xF3, 0xFF, 0x7F, 0xDE, 0xAD, 0xBE, 0xEF, 0x00}, 5.035400390625e-05},
        {{0x40, 0x0A, 0x0A, 0x01, 0x02, 0x5B, 0x80, 0x7D, 0x00, 0x10}, 1.0},
    };
    for (const auto& c : cases) {
        const SingleAxisConfig descriptor = readSingleAxis(c.bytes);
        EXPECT_EQ(test::bytesOf(descriptor), c.bytes) << hex(c.bytes);
        EXPECT_EQ(descriptor.specificSensorSettings, nullptr);
        EXPECT_EQ(narrow(descriptor.ToString()).rfind("SingleAxisConfig --", 0), 0u);
        EXPECT_EQ(narrow(descriptor.ToSimpleString(100)), "\n");
        const Channel channel = descriptor.GetChannel().second;
        EXPECT_EQ(channel.sensorResolution, 16);
        // The first sensor has a conversion factor of its own although it has no settings; the
        // second falls back to 1.0.
        EXPECT_EQ(channel.conversionFactors, std::vector<double>{c.factor});
    }
    // The trailing zero stays in the unparsed bytes, since without a known layout it cannot be
    // told from data.
    EXPECT_EQ(readSingleAxis(cases[0].bytes).GetUnparsedData(), (Bytes{0xDE, 0xAD, 0xBE, 0xEF, 0x00}));
}

TEST(SingleAxisConfig, ChannelAndSensorProperties)
{
    SingleAxisConfig barometer(3, 0, 0);
    barometer.samplingChannel = 5;
    barometer.wordSize = 24;
    barometer.instanceMask = 2;
    test::LogCapture log(1);
    // The channel number comes back beside the channel and not inside it: 5 is the sampling
    // channel set above.
    const auto [number, channel] = barometer.GetChannel();
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(channel.nValues, 1u);
    EXPECT_EQ(channel.wordSize, 24);
    EXPECT_EQ(channel.configType, CONFIG_SINGLE_AXIS);
    EXPECT_EQ(channel.instanceMask, 2);
    EXPECT_EQ(channel.sensorResolution, 24);
    EXPECT_EQ(channel.disabledAxes, 0);
    // The factor is 1 / 4096.
    EXPECT_EQ(channel.conversionFactors, std::vector<double>{0.000244140625});
    // GetChannel logs exactly one line, so the log is compared before the further queries.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"5 => " + narrow(channel.ToString())});
    EXPECT_EQ(barometer.GetMaxRate(), 100u);
    EXPECT_EQ(barometer.GetResolution(), 24u);

    test::LogCapture unknown(1);
    // A sensor without a known range gives the neutral factor 1.0 and one log line, not an
    // exception.
    EXPECT_EQ(SingleAxisConfig(8, 0, 0).GetRangeFactor(), 1.0);
    EXPECT_EQ(unknown.Texts(), std::vector<std::string>{"unknown sensorID= 8"});
}

TEST(SingleAxisConfig, TextForm)
{
    SingleAxisConfig channel(2, 1, 0);
    // Settings can be built from their own text, which is the same text that later appears nested
    // in the descriptor's.
    channel.specificSensorSettings = std::make_shared<VyraDAQSettings>(
        L"VyraDAQSettings --channelConfig=\"VyraDAQChannelConfigHardwareGain --descrID=4 --gain=5\"");
    const std::wstring text = channel.ToString();
    EXPECT_EQ(narrow(text).rfind("VyraDAQChannel --headerRevision=1 --sensorRevision=0 --sensorID=2 --descriptorType=0 ",
                                 0),
              0u);
    EXPECT_NE(narrow(text).find(" --wakeupFromLowPower=false --adoptScale=false --scale1=1 --adoptOffset=false "
                                "--offset1=0 --sensitivity=1 --specificSensorSettings=\"VyraDAQSettings "
                                "--channelConfig=\"VyraDAQChannelConfigHardwareGain --descrID=4 --gain=5\"\""),
              std::string::npos);
    const SingleAxisConfig readBack(text);
    EXPECT_EQ(readBack.ToString(), text);
    EXPECT_EQ(test::bytesOf(readBack), test::bytesOf(channel));

    // A configuration whatever type the text gives; a channel without the
    // key holds an empty list.
    const SingleAxisConfig typed(L"S --sensorID=2 --descriptorType=1 --adoptOffset=true --offset1=-5 --sensitivity=65537");
    EXPECT_EQ(typed.GetDescriptorType(), AXIS_CONFIGURATION);
    EXPECT_TRUE(typed.adoptOffset);
    EXPECT_EQ(typed.offset1, -5);
    EXPECT_EQ(typed.sensitivity, 1);
    ASSERT_NE(dynamic_cast<const VyraDAQSettings*>(typed.specificSensorSettings.get()), nullptr);
    EXPECT_EQ(narrow(typed.ToSimpleString(50)), "  VyraDAQ Channel: Enabled: yes, Transmit Data: yes, Log to Flash: no, "
                                                "Sampling Rate: 50 Hz\n");
    // A descriptor without settings has to give the same summary as one with an empty list, so the
    // null pointer must be handled here.
    EXPECT_EQ(narrow(SingleAxisConfig(2, 1, 0).ToSimpleString(50)), narrow(typed.ToSimpleString(50)));
    // The sensor ID picks the name and the range; the class word T in the text has no influence.
    EXPECT_EQ(narrow(SingleAxisConfig(L"T --sensorID=5").ToSimpleString(10)),
              "  Temperature: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 10 Hz, "
              "Range: -40 - 85 °C\n");
    EXPECT_EQ(narrow(SingleAxisConfig(L"T --sensorID=5").ToString()).rfind("TemperatureConfig --", 0), 0u);

    {
        test::LogCapture log(0);
        // The failure is logged twice, first by the settings parser and then by the descriptor
        // that catches it. The descriptor survives with null settings, whereas a bad value in one
        // of its own keys, as below, throws.
        const SingleAxisConfig bad(L"B --sensorID=0 --specificSensorSettings=\"B --bSensorMode=x\"");
        EXPECT_EQ(bad.specificSensorSettings, nullptr);
        // Ends the test if a line is missing, since both entries are indexed next.
        ASSERT_EQ(log.Texts().size(), 2u);
        EXPECT_EQ(log.Texts()[0].rfind("BarometerSpecificSettings exception: ", 0), 0u);
        EXPECT_EQ(log.Texts()[1].rfind("SingleAxisConfig BarometerSpecificSettings exception: ", 0), 0u);
    }
    test::LogCapture log(-1);
    EXPECT_EQ(test::errorOf([] { SingleAxisConfig(L"S --scale1=wide"); }).rfind("SingleAxisConfig exception: ", 0), 0u);

    std::ostringstream printed;
    printed << SingleAxisConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("SingleAxisConfig allowed options:", 0), 0u);
    // The options are put together from the groups of the shared axis and sampling parts and the
    // descriptor's own keys, so one sample of each is looked for.
    for (const char* part : {"AxisConfig allowed options:", "SamplerConfig allowed options:", "enable wakeup from low power",
                             "--specificSensorSettings"}) {
        EXPECT_NE(printed.str().find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace tavorin
