/*
 * Checks the sampling record in its four-byte form, which carries a modulus, and in the two-byte
 * heartbeat and temperature form, which does not. Each record is set through its public fields,
 * written with GetBytes or ToString, and read back through the constructor taking bytes or text.
 * The byte tests fix which bits and widths survive, and the text tests show that text keeps values
 * the bytes cut or leave out. The remaining tests cover how parse failures are reported, the
 * readable summary with its computed rate, and the printed option list.
 */
#include "data/config/SamplingConfig.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include "DescriptorTestSupport.h"
#include "data/Strings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Bytes = std::vector<unsigned char>;

// The sampling part as the records with a modulus carry it.
class SamplingPart : public SamplingConfig {
public:
    using SamplingConfig::SamplingConfig;
    // Gives the part a config type so that the tests can create objects of it; the byte layout and
    // the text under test stay those of the base class.
    ConfigType GetConfigType() const override { return CONFIG_ADC; }
};

using test::narrow;

TEST(SamplingPart, DefaultsAppendFourBytes)
{
    // The leading 0xAA shows that GetBytes appends to the vector and leaves what is already there.
    // The default record adds 0x03 for sampling and transmit, a zero reserved byte and the modulus
    // 1, high byte first.
    Bytes bytes{0xAA};
    SamplingPart().GetBytes(bytes);
    EXPECT_EQ(bytes, (Bytes{0xAA, 0x03, 0x00, 0x00, 0x01}));
}

TEST(SamplingPart, CarriesTheLow16BitsOfTheModulus)
{
    SamplingPart part;
    // 70000 is 0x11170, so the two modulus bytes hold 0x1170, which reads back as 4464. The write
    // cuts the value; it neither saturates nor throws.
    part.mod = 70000;
    Bytes bytes;
    part.GetBytes(bytes);
    EXPECT_EQ(bytes, (Bytes{0x03, 0x00, 0x11, 0x70}));
    EXPECT_EQ(SamplingPart(bytes.data()).mod, 4464u);
}

TEST(SamplingPart, ReadsFlagsAndIgnoresReservedBits)
{
    // The upper four bits of the first byte and the whole second byte are set here. Reading drops
    // them, so the record writes 0x0F and 0x00 instead of handing them on.
    const unsigned char bytes[] = {0xFF, 0xFF, 0x01, 0x02};
    const SamplingPart part(bytes);
    EXPECT_TRUE(part.enableSampling && part.enableTransmit && part.enableLogging && part.adoptMod);
    EXPECT_EQ(part.mod, 0x0102u);
    Bytes written;
    part.GetBytes(written);
    EXPECT_EQ(written, (Bytes{0x0F, 0x00, 0x01, 0x02}));
}

TEST(HeartBeatAndTemperature, TwoByteForm)
{
    HeartBeatConfig heartBeat;
    heartBeat.enableLogging = true;
    heartBeat.adoptMod = true;
    // The two-byte form has no room for the modulus, so 500 leaves no trace in the bytes, although
    // the adoptMod flag is still written.
    heartBeat.mod = 500;
    Bytes bytes;
    heartBeat.GetBytes(bytes);
    EXPECT_EQ(bytes, (Bytes{0x0F, 0x00}));

    TemperatureConfig temperature;
    temperature.enableTransmit = false;
    // The same vector is passed again without being cleared, so the expected bytes hold the
    // heartbeat record followed by the temperature record. Clearing transmit turns the default
    // 0x03 into 0x01.
    temperature.GetBytes(bytes);
    EXPECT_EQ(bytes, (Bytes{0x0F, 0x00, 0x01, 0x00}));

    // The two 0xFF bytes lie behind the record. Had they been taken as a modulus, mod would be
    // 65535 and not its default 1.
    const unsigned char onlySampling[] = {0x01, 0x00, 0xFF, 0xFF};
    const HeartBeatConfig read(onlySampling);
    EXPECT_TRUE(read.enableSampling);
    EXPECT_FALSE(read.enableTransmit || read.enableLogging || read.adoptMod);
    EXPECT_EQ(read.mod, 1u);
    EXPECT_EQ(HeartBeatConfig::GetLength(), 2u);
    EXPECT_EQ(TemperatureConfig::GetLength(), 2u);
    EXPECT_EQ(read.GetConfigType(), CONFIG_HEARTBEAT);
    EXPECT_EQ(TemperatureConfig().GetConfigType(), CONFIG_TEMPERATURE);
}

TEST(HeartBeatAndTemperature, TextForm)
{
    EXPECT_EQ(narrow(HeartBeatConfig().ToString()),
              "HeartBeatConfig --enableSampling=true --enableTransmit=true --enableLogging=false --adoptMod=false "
              "--mod=1");
    HeartBeatConfig changed;
    changed.enableSampling = false;
    changed.adoptMod = true;
    // Text carries the modulus in full, unlike the four-byte form, which would cut 70000 to 4464.
    changed.mod = 70000;
    const std::wstring text = changed.ToString();
    EXPECT_NE(text.find(L" --mod=70000"), std::wstring::npos);
    EXPECT_EQ(HeartBeatConfig(text).ToString(), text);

    // Another class word with the same keys gives an equal record.
    const TemperatureConfig temperature(L"SomeOtherRecord --enableSampling=false --adoptMod=true --mod=70000");
    EXPECT_EQ(narrow(temperature.ToString()),
              "TemperatureConfig --enableSampling=false --enableTransmit=true --enableLogging=false --adoptMod=true "
              "--mod=70000");
    // The class word without any key is valid text and gives the defaults.
    EXPECT_EQ(HeartBeatConfig(L"HeartBeatConfig").ToString(), HeartBeatConfig().ToString());
}

TEST(HeartBeatAndTemperature, ParseErrorsReportAsTheSamplingPart)
{
    // One text repeats a key and the other gives a word that is no boolean. Both go through
    // HeartBeatConfig, yet the exception and the log line name SamplingConfig, where the keys are
    // parsed.
    for (const std::wstring text : {L"HeartBeatConfig --mod=1 --mod=2", L"TemperatureConfig --enableLogging=perhaps"}) {
        test::LogCapture log(-1);
        try {
            HeartBeatConfig record(text);
            ADD_FAILURE();
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("SamplingConfig exception: ", 0), 0u) << error.what();
        }
        test::LogLine line;
        // Exactly one line may be logged per failure. The assertion has to stop the test here, as
        // the next line indexes the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], line));
        EXPECT_EQ(line.file, "data/config/SamplingConfig.cpp");
        EXPECT_EQ(line.text.rfind("SamplingConfig exception: ", 0), 0u);
    }
}

TEST(SamplingPart, ReadableForm)
{
    SamplingPart part;
    // The rate shown is the base rate divided by the modulus: 200 / 3 gives 66.67 Hz. It is
    // divided although adoptMod is false.
    part.mod = 3;
    EXPECT_EQ(narrow(part.ToSimpleString(200)),
              "Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 66.67 Hz");
    // A modulus of 0 is shown as 0 Hz instead of being used as a divisor.
    part.mod = 0;
    part.enableLogging = true;
    EXPECT_EQ(narrow(part.ToSimpleString(200)),
              "Enabled: yes, Transmit Data: yes, Log to Flash: yes, Sampling Rate: 0 Hz");
    EXPECT_EQ(narrow(SamplingPart().ToSimpleString(200)),
              "Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 200 Hz");
}

TEST(SamplingPart, OptionDescriptions)
{
    std::ostringstream printed;
    printed << HeartBeatConfig::GetOptionDescription();
    const std::string text = printed.str();
    EXPECT_EQ(text.rfind("HeartBeatConfig allowed options:", 0), 0u) << text;
    // The sampling options are nested as a group with their own caption under the heartbeat
    // caption, so both captions appear in the print.
    EXPECT_NE(text.find("SamplingConfig allowed options:"), std::string::npos);
    EXPECT_NE(text.find("enable transmission"), std::string::npos);
    EXPECT_NE(text.find("--mod arg (=1)"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
