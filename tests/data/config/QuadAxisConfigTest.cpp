/*
 * Fixes the byte layout, the channel and the text form of a descriptor with four axes. The tests
 * build a descriptor, change single fields, write it out and compare it with what reading it back
 * gives. The enable flags decide which offsets and scales take up bytes, so the written size
 * varies with them. A descriptor for an unknown sensor takes another path, on which its trailing
 * bytes are carried along unparsed.
 */
#include "data/config/QuadAxisConfig.h"

#include <boost/program_options.hpp>

#include "DescriptorTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

QuadAxisConfig readQuadAxis(const Bytes& bytes) { return QuadAxisConfig(bytes.data(), static_cast<unsigned>(bytes.size())); }

TEST(QuadAxisConfig, KnownSensorBytes)
{
    QuadAxisConfig config(1, 1, 0);
    config.enable4 = false;
    config.wakeupFromLowPower = true;
    config.offset1 = -1, config.offset4 = 9;
    config.scale3 = 0.5f;
    config.sensitivity = 3;
    const Bytes bytes = test::bytesOf(config);
    // The disabled fourth axis takes no space: three offsets and three scales fill 12 bytes, and
    // offset4 = 9 is left out, so it reads back as 0. A scale of 1.0 is stored as 0x1000, hence
    // 0.5 as 0x0800; the offset -1 is 0xFFFF.
    EXPECT_EQ(bytes, (Bytes{0x40, 0x16, 0x01, 0x00, 0xFF, 0xF3, 0x05, 0x78, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
                            0x10, 0x00, 0x10, 0x00, 0x08, 0x00, 0x00, 0x03}));
    const QuadAxisConfig readBack = readQuadAxis(bytes);
    EXPECT_FALSE(readBack.enable4);
    EXPECT_TRUE(readBack.wakeupFromLowPower && readBack.enable3);
    EXPECT_EQ(readBack.offset4, 0);
    EXPECT_EQ(readBack.scale3, 0.5f);
    EXPECT_EQ(readBack.sensitivity, 3);
    EXPECT_EQ(test::bytesOf(readBack), bytes);

    // All four values: 8 offset and 8 scale bytes.
    const Bytes all = test::bytesOf(QuadAxisConfig(0, 1, 0));
    EXPECT_EQ(all.size(), 3u + 5 + 8 + 8 + 2);
    EXPECT_EQ(test::bytesOf(readQuadAxis(all)), all);

    // Tries the cut lengths from 0 to 21 of the 22 bytes. No particular error is demanded, only
    // that the attempt returns.
    for (unsigned length = 0; length < bytes.size(); ++length) {
        const auto cut = std::make_unique<unsigned char[]>(length + 1);
        std::copy(bytes.begin(), bytes.begin() + length, cut.get());
        test::LogCapture quiet(-100);
        test::errorOf([&] { QuadAxisConfig(cut.get(), length); });
    }
}

TEST(QuadAxisConfig, UnknownSensorPassesThrough)
{
    const Bytes bytes{0x03, 0x02, 0x01, 0x02, 0xF3, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x05};
    const QuadAxisConfig descriptor = readQuadAxis(bytes);
    // The reader must keep these bytes in order, because writing the descriptor puts them back
    // unchanged.
    EXPECT_EQ(descriptor.GetUnparsedData(), (Bytes{0x01, 0x02, 0x03, 0x04, 0x05}));
    EXPECT_EQ(test::bytesOf(descriptor), bytes);
}

TEST(QuadAxisConfig, ChannelAndProperties)
{
    QuadAxisConfig config(0, 0, 0);
    config.enable2 = false;
    const auto [number, channel] = config.GetChannel();
    EXPECT_EQ(number, 255u);
    EXPECT_EQ(channel, Channel(16, 4, CONFIG_QUAD_AXIS, 0, 0, 2));
    // Switching an axis off does not shrink the channel: it still has four factors while enable2
    // is false.
    EXPECT_EQ(channel.conversionFactors, std::vector<double>(4, 1.0));
    EXPECT_EQ(config.GetRangeFactor(), 1.0);
    EXPECT_EQ(config.GetResolution(), 16u);
    EXPECT_EQ(config.GetMaxRate(), 0u);
    EXPECT_EQ(narrow(config.ToSimpleString(100)), "\n");
    EXPECT_EQ(narrow(QuadAxisConfig(7, 0, 0).ToSimpleString(100)), "\n");
}

TEST(QuadAxisConfig, TextForm)
{
    QuadAxisConfig config(1, 0, 0);
    config.scale4 = 0.125f;
    config.offset2 = -3;
    const std::string text = narrow(config.ToString());
    EXPECT_EQ(text.rfind("QuadAxisConfig --headerRevision=0 ", 0), 0u) << text;
    const std::string own =
        " --enable1=true --enable2=true --enable3=true --enable4=true --wakeupFromLowPower=false --adoptScale=false "
        "--scale1=1 --scale2=1 --scale3=1 --scale4=0.125 --adoptOffset=false --offset1=0 --offset2=-3 --offset3=0 "
        "--offset4=0 --sensitivity=1";
    // Compares only the options at the end of the text; the header options between the prefix and
    // these are not checked.
    EXPECT_EQ(text.substr(text.size() - own.size()), own);
    EXPECT_EQ(QuadAxisConfig(config.ToString()).ToString(), config.ToString());

    test::LogCapture log(-1);
    // The extra option is accepted but not stored: it is logged, the pointer stays null and the
    // text comes out as before.
    const QuadAxisConfig withSettings(config.ToString() + L" --specificSensorSettings=dropped");
    EXPECT_EQ(withSettings.ToString(), config.ToString());
    EXPECT_EQ(withSettings.specificSensorSettings, nullptr);
    EXPECT_TRUE(test::logged(log, "dropped"));
    EXPECT_EQ(test::errorOf([] { QuadAxisConfig(L"Q --enable4=maybe"); }).rfind("QuadAxisConfig exception: ", 0), 0u);

    std::ostringstream printed;
    printed << QuadAxisConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("QuadAxisConfig allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("enable 3th axis"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
