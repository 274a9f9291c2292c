/*
 * Tests the sampling block that other configurations embed, through a small subclass that adds
 * nothing to the bytes. The block is five bytes long, or seven when the adoptMod flag announces a
 * modulus. Its text form has no class name of its own, so the tests put a word in front before
 * reading it back. Values wider than their place in the bytes are cut without an error, while a
 * block that is too short throws and logs.
 */
#include "data/config/SamplerConfig.h"

#include <boost/program_options.hpp>

#include "DescriptorTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// The block alone, as an embedding class without bits of its own sees it.
class Block : public SamplerConfig {
public:
    using SamplerConfig::SamplerConfig;
    // Fixed answers that let the block be built alone. The rates expected in ReadableForm come
    // from the rate passed in, not from the 0 below.
    double GetRangeFactor() const override { return 1.0; }
    std::uint32_t GetResolution() const override { return 16; }
    std::uint32_t GetMaxRate() const override { return 0; }
};

TEST(SamplerConfig, DefaultBlock)
{
    // 0x03 is enableSampling (0x01) with enableTransmit (0x02). The word size is stored less one
    // in the top five bits: 0x78 is 15 there, so 16.
    EXPECT_EQ(test::bytesOf(Block()), (Bytes{0x00, 0xFF, 0x03, 0x00, 0x78}));
    EXPECT_EQ(narrow(Block().ToString()),
              " --instanceMask=0 --samplingChannel=255 --wordSize=16 --enableSampling=true --enableTransmit=true "
              "--enableLogging=false --adoptMod=false --mod=1");
    const auto [number, channel] = Block().GetChannel();
    EXPECT_EQ(number, 0xFFFFFFFFu);
    EXPECT_EQ(channel, Channel(16, 0, CONFIG_NONE, 0, 0, 0));
}

// Input bytes and the three fields whose reading depends on single bits of them.
struct ReadCase {
    const char* name;
    Bytes bytes;
    unsigned wordSize;
    bool adoptMod;
    unsigned mod;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SamplerRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SamplerRead, Fields)
{
    const ReadCase& c = GetParam();
    const Block block(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    EXPECT_EQ(block.wordSize, c.wordSize);
    EXPECT_EQ(block.adoptMod, c.adoptMod);
    EXPECT_EQ(block.mod, c.mod);
}

// The low three bits of the last byte do not touch the word size, so 0x7F and 0x78 both give 16.
// The two modulus bytes count only if 0x08 is set in the third byte: 0x0B has it and 0x03 does
// not.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SamplerRead,
    testing::Values(ReadCase{"word size 1", {0, 0, 0, 0, 0x00}, 1, false, 1},
                    ReadCase{"word size 32", {0, 0, 0, 0, 0xF8}, 32, false, 1},
                    ReadCase{"chip bits leave the word size", {0, 0, 0, 0, 0x7F}, 16, false, 1},
                    ReadCase{"no modulus whatever follows", {0, 0, 0x03, 0, 0x78, 0x12, 0x34}, 16, false, 1},
                    ReadCase{"modulus", {0, 0, 0x0B, 0, 0x78, 0x12, 0x34}, 16, true, 0x1234}));

TEST(SamplerConfig, FlagsAndModulusWritten)
{
    Block block;
    block.instanceMask = 0x81;
    block.samplingChannel = 7;
    block.wordSize = 0;  // cut to 5 bits: reads back as 32
    block.enableSampling = false;
    block.enableLogging = true;
    block.adoptMod = true;
    // 70000 is 0x11170, so 0x1170 is written and 4464 is read back.
    block.mod = 70000;  // low 16 bits
    const Bytes bytes = test::bytesOf(block);
    EXPECT_EQ(bytes, (Bytes{0x81, 0x07, 0x0E, 0x00, 0xF8, 0x11, 0x70}));
    const Block read(bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(read.wordSize, 32);
    EXPECT_EQ(read.mod, 4464u);
    EXPECT_TRUE(read.enableLogging && read.adoptMod && !read.enableSampling && read.enableTransmit);
}

TEST(SamplerConfig, ShortBlockThrows)
{
    // The first block lacks its fifth byte. The second would do without a modulus, but 0x0B
    // announces one and six bytes hold only half of it.
    const Bytes cases[] = {{0, 0xFF, 0x03, 0}, {0, 0xFF, 0x0B, 0, 0x78, 0x00}};
    for (const Bytes& bytes : cases) {
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf([&] { Block(bytes.data(), static_cast<unsigned>(bytes.size())); }).rfind(
                      "SamplerConfig too short", 0),
                  0u)
            << test::hex(bytes);
        EXPECT_TRUE(test::logged(log, "SamplerConfig too short for ")) << test::hex(bytes);
    }
}

TEST(SamplerConfig, TextForm)
{
    const Block defaults(L"X");
    // A missing instanceMask is 1 in the text form, while a default block holds 0.
    EXPECT_EQ(defaults.instanceMask, 1);
    EXPECT_EQ(defaults.samplingChannel, 255);
    EXPECT_EQ(defaults.wordSize, 16);
    EXPECT_TRUE(defaults.enableSampling && defaults.enableTransmit);
    EXPECT_FALSE(defaults.enableLogging || defaults.adoptMod);
    EXPECT_EQ(defaults.mod, 1u);

    // The word size is cut to eight bits, 300 - 256 = 44, and an option the block does not know is
    // passed over, since an embedding class has options of its own.
    EXPECT_EQ(Block(L"Any --wordSize=300 --foreignKey=1").wordSize, 44);

    Block changed;
    changed.samplingChannel = 3;
    changed.adoptMod = true;
    changed.mod = 70000;
    // The block's text starts with a space, so any first word can stand before it. It also names
    // instanceMask=0 outright, which keeps the text default of 1 from changing the result.
    EXPECT_EQ(Block(L"Embedding" + changed.ToString()).ToString(), changed.ToString());

    test::LogCapture log(-1);
    EXPECT_EQ(test::errorOf([] { Block(L"X --mod=abc"); }).rfind("SamplerConfig exception: ", 0), 0u);
    EXPECT_TRUE(test::logged(log, "SamplerConfig exception: "));
}

TEST(SamplerConfig, ReadableForm)
{
    const struct {
        unsigned short rate;
        unsigned mod;
        // The shown rate is the given rate divided by the modulus, with at most two decimals here
        // and no trailing zeros. A modulus of 0 shows 0 and is not divided by.
        const char* text;
    } cases[] = {{100, 8, "12.5"}, {100, 3, "33.33"}, {100, 4, "25"}, {100, 0, "0"}};
    for (const auto& c : cases) {
        Block block;
        block.mod = c.mod;
        EXPECT_EQ(narrow(block.ToSimpleString(c.rate)),
                  std::string("Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: ") + c.text + " Hz");
    }
}

TEST(SamplerConfig, OptionDescription)
{
    std::ostringstream printed;
    printed << SamplerConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("SamplerConfig allowed options:", 0), 0u);
    // Boost prints a default value as (=1), so this pins the text default and not just the
    // option's name.
    EXPECT_NE(printed.str().find("--instanceMask arg (=1)"), std::string::npos);
    EXPECT_NE(printed.str().find("adopt modulus"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
