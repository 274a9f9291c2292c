// Sample blocks: sizing, layouts and bounded reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "data/TavorinSample.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/StatusConfig.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/support/LogCapture.h"

namespace tavorin {
namespace {

using Bytes = std::vector<unsigned char>;

// Shows up as addrID=21 in the log text that the sizing test looks for.
constexpr unsigned kTavorinSampleNode = 21;
// Serial numbers of their own: the custom-channel table is process-wide.
constexpr std::uint64_t kTavorinSampleSerial = 0x5A5B0001;
constexpr ConfigType kCustom = static_cast<ConfigType>(24);
// Reported as the hardware version by makeLegacy(); it makes the node use the fixed legacy layouts
// in place of the channel map.
constexpr std::uint32_t kLegacyHardware = 6;

bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Ties one node to one serial number and decodes raw blocks for it. Tests either describe the
// node's channels with mapChannel() or call makeLegacy(), in both cases before decoding, because
// the layout is looked up when a block is parsed.
class SampleBlock : public testing::Test {
protected:
    TransformSample ts{L"blocks", ConnectionType{}};

    // The channel table is keyed by serial number, so the node must be given its serial before any
    // mapping can reach it.
    void SetUp() override { ts.setSerialInfo(kTavorinSampleNode, test::serialResponse(kTavorinSampleSerial)); }
    // The table outlives ts, so mappings left behind would change the layout seen by the next
    // test.
    void TearDown() override { TransformSample::CustomChannelRemove(kTavorinSampleSerial, -1); }

    void mapChannel(int number, const Channel& channel) { TransformSample::CustomChannelAdd(kTavorinSampleSerial, number, channel); }

    void makeLegacy() { ts.setServiceInfo(kTavorinSampleNode, test::versionResponse(kLegacyHardware)); }

    // Parses first, since the sample count is known only afterwards, then appends one Sample per
    // index to the result. count and size are optional outputs and may be null.
    std::vector<Sample> decode(const Bytes& block, unsigned* count = nullptr, unsigned* size = nullptr)
    {
        TavorinSamples samples(5, 0, kTavorinSampleNode, ts);
        samples.parse(block.data(), static_cast<unsigned>(block.size()));
        std::vector<Sample> out;
        for (unsigned k = 0; k < samples.getSampleCount(); ++k) {
            samples.getSample(ts, k, out);
        }
        if (count) {
            *count = samples.getSampleCount();
        }
        if (size) {
            *size = samples.getSampleSize();
        }
        return out;
    }
};

// Channel 0 takes 3 x 2 bytes and channel 1 takes 2 x 2, so a sample is 10 bytes. With one
// presence byte, length 31 holds exactly three samples. Length 32 leaves one byte over and length
// 1 has no data; both reject the whole block and log it.
TEST_F(SampleBlock, SizingByChannelMap)
{
    mapChannel(0, Channel(16, 3, kCustom));
    mapChannel(1, Channel(16, 2, kCustom));
    struct Case {
        unsigned length;
        unsigned samples;
        bool invalidLogged;
    };
    for (const Case& c : {Case{31, 3, false}, Case{32, 0, true}, Case{1, 0, true}}) {
        Bytes block(c.length, 0);
        // Bits 1 and 2 announce channels 0 and 1; bit 0 stays clear because no further presence
        // byte follows.
        block[0] = 0x06;
        test::LogCapture log(1);
        unsigned count = 0;
        const auto out = decode(block, &count);
        EXPECT_EQ(count, c.samples) << c.length;
        EXPECT_EQ(out.size(), c.samples) << c.length;
        EXPECT_EQ(anyContains(log.Texts(), "Invalid sample: addrID=21"), c.invalidLogged) << c.length;
    }
}

TEST_F(SampleBlock, MaskedValuesAreSkippedWithoutReading)
{
    Channel channel(16, 3, kCustom);
    channel.sensorResolution = 12;
    channel.disabledAxes = 0b010;
    channel.conversionFactors = {2, 2, 2};
    // The masked middle value takes no space: two of three 16-bit values remain, 4 bytes.
    EXPECT_EQ(channel.Size(), 4u);
    const Bytes words = {0x01, 0x00, 0x02, 0x00};
    std::vector<double> values;
    TavorinSamples::parseValues(values, channel, words.data(), false);
    // Words are big-endian and left-aligned at 12 bits: 0x0100 is 256, divided by 16 gives 16, and
    // 0x0200 gives 32. The masked axis keeps its slot as 0, and the factors of 2 are not applied
    // with the last argument false.
    EXPECT_EQ(values, (std::vector<double>{16, 0, 32}));

    // A mask bit beyond the values shortens the channel: nothing past it is read.
    Channel shortened(16, 2, kCustom);
    shortened.disabledAxes = 0b100;
    values.clear();
    TavorinSamples::parseValues(values, shortened, words.data(), false);
    // The second word, 512, is in the buffer but stays unread; its slot is filled with 0.
    EXPECT_EQ(values, (std::vector<double>{256, 0}));
}

// Legacy sizes come from the presence bits and, for channel 7, from a count byte in the data. The
// first block has 6 bytes for channel 0, then count 2 and two words: 6 + 1 + 4 = 11. A channel
// without a legacy layout, or a count byte past the end, gives size 0 and no samples.
TEST_F(SampleBlock, LegacyLayout)
{
    makeLegacy();
    struct Case {
        const char* name;
        Bytes block;
        unsigned sampleSize;
        unsigned samples;
    };
    // Presence bits: channel i is bit i + 1 of the first byte, later bytes bit i - 5.
    const Bytes accelAndIma = {0x02 | 0x01, 0x04, 1, 2, 3, 4, 5, 6, 2, 0, 7, 0, 8};
    const Bytes channel13 = {0x01, 0x01, 0x02, 0};  // channel 13 is bit 1 of the third byte
    for (const Case& c : {Case{"channels 0 and 7", accelAndIma, 11, 1}, Case{"channel 13", channel13, 0, 0},
                          Case{"count byte outside the block", Bytes{0x01, 0x04}, 0, 0}}) {
        unsigned count = 0;
        unsigned size = 0;
        const auto out = decode(c.block, &count, &size);
        EXPECT_EQ(size, c.sampleSize) << c.name;
        EXPECT_EQ(count, c.samples) << c.name;
    }
    const auto out = decode(accelAndIma);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ima, (std::vector<double>{7, 8}));
}

TEST_F(SampleBlock, LegacyQuaternion)
{
    makeLegacy();
    // Channel 11: second presence byte, bit 11 - 6 + 1 = 6.
    const Bytes block = {0x01, 0x40, 0x40, 0x00, 0, 0, 0, 0, 0, 0};
    const auto out = decode(block);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].orientationValid);
    // The first word is w, and 0x4000, which is 16384, stands for 1.0.
    EXPECT_DOUBLE_EQ(out[0].orientation.w, 1.0);
    EXPECT_DOUBLE_EQ(out[0].orientation.x, 0.0);
}

// The range factors are looked up once per block: every sample of the block
// is scaled, a record the node lacks leaves its quantity out of each, and the
// next block follows a changed configuration.
TEST_F(SampleBlock, LegacyTriplesScaledByTheRecordsOfTheirBlock)
{
    makeLegacy();
    // Installs a fresh configuration with the given compass gain and returns the factor expected
    // for it. No gyro record is added, which is why gyroValid must stay false.
    const auto configure = [this](int gain) {
        auto compass = std::make_shared<CompassConfig>();
        compass->hardwareGain = gain;
        auto config = std::make_shared<TavorinConfig>();
        config->AddConfig(std::make_shared<AccelConfig>());
        config->AddConfig(compass);
        ts.updateConfig(kTavorinSampleNode, config);
        return compass->GetRangeFactor();
    };
    // Channels 0, 1 and 2 (acceleration, field, rate of turn): two samples.
    const Bytes block = {0x0E, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9,
                         0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0, 17, 0, 18};
    const double accel = AccelConfig().GetRangeFactor();
    for (const int gain : {1, 2}) {
        const double field = configure(gain);
        const auto out = decode(block);
        ASSERT_EQ(out.size(), 2u) << gain;
        for (std::size_t k = 0; k < out.size(); ++k) {
            // Each sample holds nine words counting upwards, so sample 0 starts at 1 and sample 1
            // at 10. The third compass value is the sixth word, first + 5: 6 and 15.
            const double first = 1 + 9.0 * static_cast<double>(k);
            ASSERT_TRUE(out[k].accelValid && out[k].compassValid) << gain << " " << k;
            EXPECT_DOUBLE_EQ(out[k].accel[0], first * accel) << gain << " " << k;
            EXPECT_DOUBLE_EQ(out[k].compass[2], (first + 5) * field) << gain << " " << k;
            EXPECT_FALSE(out[k].gyroValid) << gain << " " << k;
        }
    }
    // Without different factors for the two gains, the loop above could not show that a changed
    // configuration is picked up.
    ASSERT_NE(configure(1), configure(2));
}

TEST_F(SampleBlock, LegacyAdcAndClock)
{
    makeLegacy();
    // Channels 8 and 9: second presence byte, bits 3 and 4.
    const Bytes block = {0x01, 0x18, 0xFF, 0xFE, 0x00, 0x05, 0x00, 0x01, 0x00, 0x02};
    const auto out = decode(block);
    ASSERT_EQ(out.size(), 1u);
    // ADC words are signed and keyed from 1: 0xFFFE becomes -2 under key 1.
    EXPECT_EQ(out[0].adc, (std::map<std::uint32_t, double>{{1, -2}, {2, 5}}));
    EXPECT_TRUE(out[0].rtcValid);
    // The clock spans four bytes, high word first: 0x0001 and 0x0002 give 0x10002.
    EXPECT_EQ(out[0].rtc, 0x10002u);
}

// The presence byte names channels 0 and 3, but only 0 is mapped. Channel 3 adds no bytes to the
// sample size, so the two data bytes count as two one-byte samples.
TEST_F(SampleBlock, UnmappedChannelOnANonLegacyNode)
{
    mapChannel(0, Channel(8, 1, kCustom));
    test::LogCapture log(0);
    unsigned count = 0;
    decode(Bytes{0x02 | 0x10, 9, 9}, &count);
    EXPECT_TRUE(anyContains(log.Texts(), "non-legacy channel=3 without mapping"));
    EXPECT_EQ(count, 2u);
}

// A node without its map sends the same channels in every frame: each is
// named once per node, not once per block.
TEST_F(SampleBlock, AnUnmappedChannelIsNamedOncePerNodeAndChannel)
{
    // Never given a serial number, so the mapping of channel 0 does not apply to it and its blocks
    // yield no samples.
    constexpr unsigned kMaplessNode = 22;
    mapChannel(0, Channel(8, 1, kCustom));
    const Bytes channels03 = {0x02 | 0x10, 9, 9};
    const Bytes channels034 = {0x02 | 0x10 | 0x20, 9, 9};
    const struct {
        unsigned node;
        const Bytes& block;
    } blocks[] = {{kTavorinSampleNode, channels03}, {kTavorinSampleNode, channels03},
                  {kTavorinSampleNode, channels034}, {kTavorinSampleNode, channels034},
                  {kMaplessNode, channels03},       {kMaplessNode, channels03}};
    // One capture and one ts span all six blocks; repeats are recognised across separate
    // TavorinSamples objects.
    test::LogCapture log(0);
    for (const auto& row : blocks) {
        TavorinSamples samples(5, 0, row.node, ts);
        samples.parse(row.block.data(), static_cast<unsigned>(row.block.size()));
        EXPECT_EQ(samples.getSampleCount(), row.node == kTavorinSampleNode ? 2u : 0u);
    }
    const auto texts = log.Texts();
    const auto lines = [&](const std::string& text) { return std::count(texts.begin(), texts.end(), text); };
    EXPECT_EQ(lines("non-legacy channel=0 without mapping"), 1) << "the mapless node";
    EXPECT_EQ(lines("non-legacy channel=3 without mapping"), 2) << "once for each node";
    EXPECT_EQ(lines("non-legacy channel=4 without mapping"), 1);
}

// Valid indexes are 0 and 1 here, so the sample count itself is the first one refused. The inner
// catch checks the message and rethrows, leaving the exception type to EXPECT_THROW.
TEST_F(SampleBlock, IndexTooHighThrows)
{
    mapChannel(0, Channel(8, 1, kCustom));
    TavorinSamples samples(1, 0, kTavorinSampleNode, ts);
    const Bytes block = {0x02, 1, 2};
    samples.parse(block.data(), 3);
    std::vector<Sample> out;
    EXPECT_THROW(
        {
            try {
                samples.getSample(ts, samples.getSampleCount(), out);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "getSample index too high");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(SampleBlock, StatusItemThenTripleAxisChannel)
{
    // Declares no values, yet still takes its 16 bits in each sample: 2 bytes of status and 6 of
    // axis data make 8, and the 16 data bytes give two samples.
    Channel status(16, 0, CONFIG_STATUS);
    status.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    mapChannel(0, status);
    Channel accel(16, 3, CONFIG_TRIPLE_AXIS, 0, 0);
    accel.sensorResolution = 16;
    mapChannel(1, accel);
    // Two samples: the second carries a one-byte id (9) at the status
    // position; the channel after it still reads its own bytes.
    const Bytes block = {0x06, 0x2F, 0xFF, 0, 1, 0, 2, 0, 3, 0x90, 0x00, 0, 4, 0, 5, 0, 6};
    const auto out = decode(block);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0].status.at(STATUS_TEMP_INSIDE).value, -0.0635);
    EXPECT_TRUE(out[0].accelValid);
    // The id in the top four bits of 0x90 yields no status entry, but both bytes are still stepped
    // over, so the axis words read 4, 5, 6.
    EXPECT_TRUE(out[1].status.empty());
    ASSERT_EQ(out[1].axisData.size(), 1u);
    EXPECT_EQ(out[1].axisData[0].values, (std::vector<double>{4, 5, 6}));
}

// Bit 0 is set in 0x7F and in 0xFF, so each presence byte promises another one and the field never
// ends inside the block. Although channel 0 is both mapped and announced, no samples may result.
TEST_F(SampleBlock, ContinuedPresenceFieldYieldsNothing)
{
    mapChannel(0, Channel(8, 1, kCustom));
    for (unsigned length : {1u, 2u, 7u}) {
        // Copied into an exact-size buffer so that ASan sees any read past it.
        auto bytes = std::make_unique<unsigned char[]>(length);
        std::fill(bytes.get(), bytes.get() + length, 0xFF);
        bytes[0] = 0x7F;
        TavorinSamples samples(1, 0, kTavorinSampleNode, ts);
        samples.parse(bytes.get(), length);
        EXPECT_EQ(samples.getSampleCount(), 0u) << length;
    }
}

}  // namespace
}  // namespace tavorin
