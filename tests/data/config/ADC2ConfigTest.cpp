/*
 * Checks the ADC2 configuration record in its byte and text forms and the channel map drawn from
 * it. A byte record is a two-byte header followed by 8-byte group and 16-byte input entries, and
 * inputs meet their group through samplingChannel. The tests read hand-made bytes or text, write
 * the result again and compare. Records that can't be read are checked by both exception and log
 * line, and the last test covers a record too long to write.
 */
#include "data/config/ADC2Config.h"

#include <boost/program_options.hpp>

#include <memory>

#include "DescriptorTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// Reads from an exact-size copy, so that a read past the input is caught.
ADC2Config readADC2(const Bytes& bytes)
{
    const auto copy = std::make_unique<unsigned char[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return ADC2Config(copy.get(), static_cast<unsigned>(bytes.size()));
}

// A group entry: type 0, flags 0x07 for sampling, transmit and logging, channel 3, mod 0x0001,
// word size 0x10 = 16, then reserved bytes.
const Bytes kGroup{0x00, 0x07, 0x03, 0x00, 0x01, 0x10, 0x00, 0x00};
// An input entry: type 1, flags, channel 3, position 0, ADC index 2, four bytes of offset, scale
// 0x0800 for 1.0, two bytes of mode, three reserved.
const Bytes kInput{0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Puts a header before the entries. The length goes into the second byte alone, so a record built
// here has to stay below 256 bytes; the first byte stays 0, which means version 0.
Bytes record(std::initializer_list<Bytes> entries)
{
    Bytes bytes{0x00, 0x00};
    for (const Bytes& entry : entries) {
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    bytes[1] = static_cast<unsigned char>(bytes.size());
    return bytes;
}

TEST(ADC2Config, DefaultRecord)
{
    EXPECT_EQ(test::bytesOf(ADC2Config()), (Bytes{0x00, 0x02}));
    const ADC2Config readBack = readADC2({0x00, 0x02});
    EXPECT_TRUE(readBack.groups.empty() && readBack.inputs.empty());
    EXPECT_EQ(narrow(ADC2Config().ToString()), "ADC2Config --configRevision=0");
    EXPECT_EQ(ADC2Config().GetConfigType(), CONFIG_ADC2);
    // A declared length of 1, less than the header itself, still gives an empty record. In the
    // second case the length 2 ends the record before the byte 0x07, which is ignored.
    for (const Bytes& tiny : {Bytes{0x00, 0x01}, Bytes{0x00, 0x02, 0x07}}) {
        EXPECT_TRUE(readADC2(tiny).groups.empty());
    }
}

TEST(ADC2Config, GroupAndInput)
{
    ADC2Config config;
    ADCGroupDescriptor group;
    group.enableSampling = true;
    group.samplingChannel = 3;
    config.groups.push_back(group);
    ADCInputDescriptor input;
    input.samplingChannel = 3;
    input.inputADCIndex = 2;
    config.inputs.push_back(input);

    const Bytes bytes = test::bytesOf(config);
    EXPECT_EQ(bytes, record({kGroup, kInput}));
    // Header, group and input take 2 + 8 + 16 = 26 bytes, or 0x1A.
    EXPECT_EQ(bytes[1], 0x1A);
    const ADC2Config readBack = readADC2(bytes);
    EXPECT_EQ(test::bytesOf(readBack), bytes);
    EXPECT_EQ(readBack.ToString(), config.ToString());

    const auto channels = config.GetChannelMap();
    ASSERT_EQ(channels.size(), 1u);
    Channel expected(16, 1, CONFIG_ADC2, 0, 0, 0);
    EXPECT_EQ(channels.at(3), expected);
    EXPECT_EQ(channels.at(3).conversionFactors, std::vector<double>{1.0});
}

TEST(ADC2Config, EntriesInAnyOrder)
{
    Bytes secondInput = kInput;
    secondInput[4] = 5;
    // Entries are told apart by their type byte and keep their order within a kind. The writer
    // puts groups before inputs, so the original byte order isn't restored.
    const ADC2Config config = readADC2(record({kInput, kGroup, secondInput}));
    ASSERT_EQ(config.inputs.size(), 2u);
    ASSERT_EQ(config.groups.size(), 1u);
    EXPECT_EQ(config.inputs[1].inputADCIndex, 5);
    EXPECT_EQ(test::bytesOf(config), record({kGroup, kInput, secondInput}));
}

TEST(ADC2Config, InputFields)
{
    const ADCInputDescriptor input(Bytes{0x01, 0x30, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0x00, 0x12,
                                         0x34, 0xAB, 0xCD, 0xEF}
                                       .data());
    EXPECT_FALSE(input.adoptOffset || input.adoptScale);
    EXPECT_EQ(input.offset, -1);
    // The scale is a signed 16-bit number in units of 1/2048: 0xF800 is -2048 and gives -1.0, as
    // 0x0800 gives 1.0.
    EXPECT_EQ(input.scale, -1.0f);
    EXPECT_EQ(input.mode, 0x1234u);
    EXPECT_EQ(input.reserved, 0xABCDEFu);
    EXPECT_EQ(input.channelPosition, 2);

    // 16777217 is 2^24 + 1. The text keeps it whole, while the way through bytes leaves the low 24
    // bits, which are 1.
    ADCInputDescriptor wide(L"ADCInput --offset=16777217 --adoptOffset=true");
    EXPECT_EQ(wide.offset, 16777217);
    EXPECT_NE(narrow(wide.ToString()).find(" --offset=16777217"), std::string::npos);
    Bytes bytes;
    wide.GetBytes(bytes);
    EXPECT_EQ(bytes[1], 0x10);
    EXPECT_EQ(ADCInputDescriptor(bytes.data()).offset, 1);

    const struct {
        std::uint32_t mode;
        const char* text;
    } modes[] = {{0, ", Input Mode: Normal single ended"}, {1, ", Input Mode: Differential"},
                 {2, ", Input Mode: Digital"},              {3, ", Input Mode: Digital"},
                 {200, ", Input Mode: Digital"}};
    for (const auto& c : modes) {
        ADCInputDescriptor withMode;
        withMode.mode = c.mode;
        EXPECT_EQ(narrow(withMode.ToSimpleString()), c.text);
    }
    ADCGroupDescriptor group;
    // The printed rate is the argument divided by mod: 100 / 8 = 12.5.
    group.mod = 8;
    EXPECT_EQ(narrow(group.ToSimpleString(100)),
              "Enabled: no, Transmit Data: yes, Log to Flash: yes, Sampling Rate: 12.5 Hz");
}

TEST(ADC2Config, ChannelMap)
{
    ADC2Config config;
    const struct {
        bool enabled;
        std::uint8_t channel;
        std::uint8_t wordSize;
    } groups[] = {{false, 1, 8}, {true, 2, 12}, {true, 4, 16}, {true, 4, 24}};
    for (const auto& g : groups) {
        ADCGroupDescriptor group;
        group.enableSampling = g.enabled;
        group.samplingChannel = g.channel;
        group.wordSize = g.wordSize;
        config.groups.push_back(group);
    }
    // Two inputs join the enabled channel 2. The one for channel 1 doesn't appear in the map,
    // since its group is disabled, and channel 4 gets none.
    for (const std::uint8_t channel : {2, 2, 1}) {
        ADCInputDescriptor input;
        input.samplingChannel = channel;
        config.inputs.push_back(input);
    }
    const auto channels = config.GetChannelMap();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels.at(2), Channel(12, 2, CONFIG_ADC2, 0, 1, 0));  // the disabled group counts in the index
    EXPECT_EQ(channels.at(4), Channel(24, 0, CONFIG_ADC2, 0, 3, 0));  // the later group wins
    EXPECT_TRUE(channels.at(4).conversionFactors.empty());
}

TEST(ADC2Config, UnreadableRecordsThrow)
{
    // The exception text leaves out the numbers that the log line gives. The cut group needs 2 + 8
    // + 8 = 18 bytes and has 2 + 8 + 4 = 14; the cut input needs 2 + 16 + 16 = 34 and has 20.
    const struct {
        Bytes bytes;
        const char* error;
        const char* line;
    } cases[] = {
        {{0x10, 0x02}, "Unsupported adc2 configuration version", "Unsupported adc2 configuration version: 1, max=0"},
        {record({kGroup, {0x02, 0x00}}), "Unknown descriptor type for ADC2", "Unknown ADC2 descriptor type=2"},
        {record({kGroup, {0x00, 0x01, 0x02, 0x03}}), "ADC2Config too short for group",
         "ADC2Config too short for group: needs 18 bytes, length=14"},
        {record({kInput, {0x01, 0x00}}), "ADC2Config too short for input",
         "ADC2Config too short for input: needs 34 bytes, length=20"},
        {{0x00, 0x0A, 0x00, 0x07}, "ADC2Config totalLength > input", "ADC2Config totalLength > input: 10 > 4"},
        {{0x00}, "ADC2Config too short for header", "ADC2Config too short for header"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that a line from an earlier record can't satisfy the check.
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf([&] { readADC2(c.bytes); }), c.error) << test::hex(c.bytes);
        EXPECT_TRUE(test::logged(log, c.line)) << c.line;
    }
}

TEST(ADC2Config, TextForm)
{
    EXPECT_EQ(narrow(ADCGroupDescriptor().ToString()),
              "ADCGroup --enableSampling=false --enableTransmit=true --enableLogging=true --adoptMod=false --mod=1 "
              "--samplingChannel=255 --wordSize=16 --reserved=0");
    EXPECT_EQ(narrow(ADCInputDescriptor().ToString()),
              "ADCInput --samplingChannel=0 --channelPosition=0 --inputADCIndex=0 --adoptScale=false --scale=1 "
              "--adoptOffset=false --offset=0 --mode=0 --reserved=0");
    // Options missing from a text don't take the values of a default object: sampling is true,
    // logging false and the word size 0, against false, true and 16. Numbers are cut to their
    // field: 70000 - 65536 = 4464 and 300 - 256 = 44.
    const ADCGroupDescriptor fromText(L"ADCGroup --mod=70000 --samplingChannel=300");
    EXPECT_TRUE(fromText.enableSampling && fromText.enableTransmit && !fromText.enableLogging);
    EXPECT_EQ(fromText.mod, 4464);
    EXPECT_EQ(fromText.samplingChannel, 44);
    EXPECT_EQ(fromText.wordSize, 0);

    ADC2Config config;
    config.groups.emplace_back();
    config.inputs.emplace_back(L"ADCInput --scale=0.5 --mode=2");
    EXPECT_EQ(narrow(config.ToString()).rfind("ADC2Config --configRevision=0 --group=\"ADCGroup --enableSampling=", 0),
              0u);
    EXPECT_EQ(ADC2Config(config.ToString()).ToString(), config.ToString());

    test::LogCapture log(0);
    // The second group holds the bad value, and the record's own log line must quote exactly that
    // entry, so that it can be found among several.
    const std::wstring bad = L"ADC2Config --group=\"G --mod=1\" --group=\"G --mod=x\" --group=\"G\" --input=\"I\"";
    const std::string error = test::errorOf([&] { ADC2Config{bad}; });
    EXPECT_EQ(error.rfind("ADCGroupDescriptor exception: ", 0), 0u) << error;
    // The entry's own warning, then one line of the record naming the element.
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("ADCGroupDescriptor exception: ", 0), 0u);
    EXPECT_EQ(texts[1].rfind("group descriptor exception=ADCGroupDescriptor exception: ", 0), 0u);
    EXPECT_NE(texts[1].find(", for arguments=\"G --mod=x\""), std::string::npos);

    std::ostringstream printed;
    printed << ADC2Config::GetOptionDescription() << ADCGroupDescriptor::GetOptionDescription()
            << ADCInputDescriptor::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("ADC2Config allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("ADC2Config.group allowed options:"), std::string::npos);
    EXPECT_NE(printed.str().find("ADC2Config.input allowed options:"), std::string::npos);
}

TEST(ADC2Config, WriterRefusesWhatTheHeaderCannotHold)
{
    ADC2Config config;
    config.inputs.resize(256);  // 2 + 256 × 16 = 4098 bytes
    test::LogCapture log(0);
    // The byte 0xAA shows that a refused write leaves the caller's buffer as it was.
    Bytes bytes{0xAA};
    EXPECT_EQ(test::errorOf([&] { config.GetBytes(bytes); }), "ADC2Config too long for the generic header");
    EXPECT_EQ(bytes, Bytes{0xAA});
    // 255 inputs make 2 + 255 × 16 = 4082 bytes, which the header can still hold.
    config.inputs.pop_back();
    EXPECT_EQ(test::bytesOf(config).size(), 4082u);
}

}  // namespace
}  // namespace tavorin
