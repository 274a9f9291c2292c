/*
 * Drives the list of I/O entries through its byte, text and readable forms. Bytes go through the
 * list reader, which splits them by each entry's length byte into port entries with their modes
 * and common entries with a gateway setting; the tests then compare the entry count, the log lines
 * and the bytes written back. Malformed input is expected to be logged and dropped while the
 * entries before it survive, whereas an entry too long to write raises an error. The text tests
 * follow the same nesting through quoted options.
 */
#include "data/config/IOConfiguration.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;
using Specific = IOConfigurationDescriptorSpecific;
using Common = IOConfigurationDescriptorCommon;

// Default output mode: id 6 first, and the high level in the last two bytes, 0x1388 = 5000.
const Bytes kOutput{0x06, 0x00, 0x00, 0x00, 0x00, 0x13, 0x88};
// Default trigger output: id 4, type 1 (level) and start logging on. The fifth byte holds the
// flags that belong to the level type.
const Bytes kTriggerOutput{0x04, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
// A complete common entry. The length 5 counts its own byte, and bit 7 of 0x80 marks the entry as
// common, with setting id 0 in the bits below.
const Bytes kGateway{0x05, 0x80, 0x00, 0x00, 0x00};

// One payload with what must come out of it. The written bytes differ from the payload wherever
// the reader drops or resets something.
struct IOConfigurationListCase {
    const char* name;
    Bytes payload;
    std::size_t entries;
    // The exact log lines in order; an empty list means that reading must be silent.
    std::vector<std::string> lines;
    Bytes written;
};

// GoogleTest finds this by name and shows the case's name in failure messages instead of a raw
// dump of the struct.
void PrintTo(const IOConfigurationListCase& c, std::ostream* out) { *out << c.name; }

class IOConfigurationBytes : public testing::TestWithParam<IOConfigurationListCase> {};

TEST_P(IOConfigurationBytes, Entries)
{
    const IOConfigurationListCase& c = GetParam();
    // Behind a 3-byte descriptor header, as the descriptor hands it over.
    test::LogCapture log(0);
    // Reading starts at offset 3, so the offsets and the total length in the list's log lines
    // count from the descriptor's start. The entry beyond the payload sits at 3 + 2 = 5 in a total
    // of 3 + 5 = 8 bytes.
    const auto configuration = test::readPayload<IOConfiguration>(test::concat({{0x40, 0x00, 0x01}, c.payload}), 3);
    EXPECT_EQ(configuration.descriptors.size(), c.entries);
    EXPECT_EQ(log.Texts(), c.lines);
    // Writing leaves out the header, so the result is compared with the payload alone.
    EXPECT_EQ(test::hex(test::payloadBytes(configuration)), test::hex(c.written));
}

// The length byte counts itself: 0x11 = 17 is 2 bytes of length and port, 7 of output mode and 8
// of trigger output. An unknown mode is dropped and its entry written shorter, 3 bytes becoming 2.
// The overrunning mode asks for 9 bytes at offset 2 of a 4-byte entry, so it is dropped, but
// reading goes on with the next entry because the entry's own length is still good. A length below
// 2 or beyond the payload ends the list, since the next entry can no longer be found.
INSTANTIATE_TEST_SUITE_P(
    IOConfiguration, IOConfigurationBytes,
    testing::Values(
        IOConfigurationListCase{"empty payload", {}, 0, {}, {}},
        IOConfigurationListCase{"disabled port", {0x02, 0x05}, 1, {}, {0x02, 0x05}},
        IOConfigurationListCase{"port in ADC mode", {0x03, 0x00, 0x00}, 1, {}, {0x03, 0x00, 0x00}},
        IOConfigurationListCase{"port with two modes and the gateway setting",
                 test::concat({{0x11, 0x01}, kOutput, kTriggerOutput, kGateway}), 2, {},
                 test::concat({{0x11, 0x01}, kOutput, kTriggerOutput, kGateway})},
        IOConfigurationListCase{"unknown mode skipped", {0x03, 0x00, 0x07}, 1, {"Unknown Specific Descriptor modeID"}, {0x02, 0x00}},
        IOConfigurationListCase{"trailing byte", {0x02, 0x05, 0xAA}, 1,
                 {"_ioLength=1 < 2", "Unknown configuration descriptorType"}, {0x02, 0x05}},
        IOConfigurationListCase{"length 0 ends the list", {0x02, 0x05, 0x00, 0x00, 0x03, 0x00, 0x00}, 1, {"_ioLength=0 < 2"},
                 {0x02, 0x05}},
        IOConfigurationListCase{"length 1 of a common entry", {0x01, 0x80, 0x02, 0x01}, 0,
                 {"_ioLength=1 < 2", "_ioLength=0 < 1", "Unknown commonID: 1"}, {}},
        IOConfigurationListCase{"unknown common setting kept, not written", {0x02, 0x83, 0x02, 0x01}, 2, {"Unknown commonID: 3"},
                 {0x02, 0x01}},
        IOConfigurationListCase{"gateway setting of the wrong length", {0x06, 0x80, 0xA3, 0x01, 0x00, 0x00, 0x02, 0x01}, 2,
                 {"_descrLength != descrLength: 5 < 4"}, test::concat({kGateway, {0x02, 0x01}})},
        IOConfigurationListCase{"entry beyond the payload", {0x02, 0x00, 0x09, 0x01, 0x00}, 1,
                 {"IOConfiguration entry beyond the payload: ioLength=9, offset=5, totalLength=8"}, {0x02, 0x00}},
        IOConfigurationListCase{"mode running past its entry", {0x04, 0x00, 0x02, 0x00, 0x02, 0x01}, 2,
                 {"Specific Descriptor runs past its entry: modeID=2, descrLength=9, offset=2, ioLength=4"},
                 {0x02, 0x00, 0x02, 0x01}}),
    test::caseName<IOConfigurationListCase>);

TEST(IOConfiguration, PortNumbersAndReadableForm)
{
    IOConfiguration configuration;
    // Port ids count from 0 and the readable form from 1, so id 2 prints as port 3.
    auto port3 = std::make_shared<Specific>(2);
    auto output = std::make_shared<IOModeDescriptorOutput>();
    output->lowLevelVoltage = 3300;
    output->highlevelVoltage = 6600;
    auto toggle = std::make_shared<IOModeDescriptorTriggerOutput>();
    toggle->triggerType = 2;
    // The ADC mode in the middle has no readable text and must not leave an empty piece between
    // the two separators.
    port3->modeDescriptors = {output, std::make_shared<IOModeDescriptorADC>(), toggle};
    auto port1 = std::make_shared<Specific>(0);
    port1->modeDescriptors = {std::make_shared<IOModeDescriptorInput>()};
    auto port3Again = std::make_shared<Specific>(2);
    port3Again->modeDescriptors = {std::make_shared<IOModeDescriptorSync>()};
    // The order is mixed on purpose: the readable form sorts by port, gathers both entries of port
    // 3 on one line and prints nothing for the common entry.
    configuration.descriptors = {port3, std::make_shared<Common>(), port1, port3Again};

    EXPECT_EQ(narrow(configuration.ToSimpleString()),
              "  I/O port 1: Input Settings: Invert Polarity: no, 50 Ohm Impedance: no\n"
              "  I/O port 3: Output Settings: Voltage range: 3.3 V - 6.6 V, Invert Polarity: no, 50 Ohm Impedance: no; "
              "Trigger Settings: Output Type: Toggle, Start of Flash Logging: yes, Stop of Flash Logging: no, "
              "Reset of Frame Counter: no"
              "Sync Settings: Frequency: 0 Hz, Phase Shift: 0 s\n");
    EXPECT_TRUE(IOConfiguration().ToSimpleString().empty());

    // A port number beyond 7 bits loses bit 7 on the wire.
    Specific wide(200);
    // 200 is 0xC8; without bit 7, which marks common entries, 0x48 remains.
    EXPECT_EQ(test::bytesOf(wide), (Bytes{0x02, 0x48}));
    configuration.descriptors = {std::make_shared<Specific>(wide)};
    // The object itself keeps the full 200, so the readable form still shows 201.
    EXPECT_EQ(narrow(configuration.ToSimpleString()), "  I/O port 201: \n");
}

TEST(IOConfiguration, EntriesTooLongAreRefused)
{
    auto port = std::make_shared<Specific>(1);
    for (int i = 0; i < 36; ++i) {  // 2 + 36 × 7 = 254 bytes
        port->modeDescriptors.push_back(std::make_shared<IOModeDescriptorOutput>());
    }
    IOConfiguration configuration;
    // The short entry comes first, so that the failure further down happens after one entry could
    // already have been written.
    configuration.descriptors = {std::make_shared<Specific>(0), port};
    EXPECT_EQ(test::payloadBytes(configuration).size(), 2u + 254);

    // The list holds a pointer to the same port, so this addition reaches it too. The 37th mode
    // makes 2 + 37 × 7 = 261 bytes, beyond the 255 that a length byte can hold.
    port->modeDescriptors.push_back(std::make_shared<IOModeDescriptorOutput>());
    test::LogCapture log(0);
    // The byte already in the buffer shows whether a failed write leaves anything behind: the
    // caller's data must stay as it was, without even the valid first entry.
    Bytes bytes{0xAA};
    EXPECT_EQ(test::errorOf([&] { configuration.GetBytes(bytes, 0); }),
              "IOConfigurationDescriptorSpecific too long for its length byte");
    EXPECT_EQ(bytes, Bytes{0xAA});
    EXPECT_EQ(log.Texts(), std::vector<std::string>{
                               "IOConfigurationDescriptorSpecific too long for its length byte: length=261, max=255"});
}

TEST(IOConfiguration, TextForms)
{
    const auto full = test::readPayload<IOConfiguration>(
        test::concat({{0x11, 0x01}, kOutput, kTriggerOutput, {0x02, 0x05}, kGateway}));
    ASSERT_EQ(full.descriptors.size(), 3u);
    const std::string text = narrow(full.ToString());
    // Quotes nest without escaping, so the parser has to pair them by depth. Port 5 has no modes
    // but still prints an empty --ioSpecificDescriptor, because the presence of that key is what
    // makes the text a port entry.
    EXPECT_EQ(text,
              "IOConfiguration --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=1 "
              "--ioSpecificDescriptor=\"IOModeDescriptorOutput --modeID=6 --lowLevelVoltage=0 --highlevelVoltage=5000 "
              "--invertPolarity=false --setLowLevelVoltage=false --setHighLevelVoltage=false --enable50OhmImp=false\" "
              "--ioSpecificDescriptor=\"IOModeDescriptorTriggerOutput --modeID=4 --triggerType=1 --startLogging=true "
              "--stopLogging=false --resetFrameCounter=false --levelResetStopLogging=true "
              "--levelResetGPIOReset=false\"\" "
              "--ioConfig=\"IOConfigurationDescriptorSpecific --ioID=5 --ioSpecificDescriptor=\"\"\" "
              "--ioConfig=\"IOConfigurationDescriptorCommon --ioCommonDescriptor=\"IOCommonDescriptorKorGWSync "
              "--commonID=0 --syncRev=0 --syncReserved=0 --select6v6Over5v=false\"\"");

    // The disabled port reads back as one: its empty descriptor text is an
    // unknown mode.
    test::LogCapture log(0);
    const IOConfiguration readBack(full.ToString());
    EXPECT_EQ(readBack.ToString(), full.ToString());
    EXPECT_EQ(test::payloadBytes(readBack), test::payloadBytes(full));
    // The empty mode text names no id, and 7 is the id reported for it. The mode is then left out,
    // so the port comes back disabled.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Unknown configuration type: 7"});
}

TEST(IOConfiguration, TextEntriesOneByOne)
{
    const struct {
        const char* name;
        std::wstring text;
        std::vector<IOConfigurationDescriptorType> kinds;
        // Only the beginnings of the log lines, because the rest of an exception text comes from
        // the option parser.
        std::vector<std::string> lines;
    } cases[] = {
        {"a common entry alone holds a default gateway setting",
         L"IOConfiguration --ioConfig=IOConfigurationDescriptorCommon", {IOConfigurationDescriptorType::Common}, {}},
        {"an unknown common setting leaves the entry empty",
         L"IOConfiguration --ioConfig=\"IOConfigurationDescriptorCommon --ioCommonDescriptor=\"X --commonID=3\"\"",
         {IOConfigurationDescriptorType::Common}, {"Unknown commonID: 3"}},
        {"a failing entry is left out",
         L"IOConfiguration --ioConfig=\"S --ioID=x --ioSpecificDescriptor=M\" --ioConfig=\"S --ioID=2 "
         L"--ioSpecificDescriptor=\"M --modeID=0\"\"",
         {IOConfigurationDescriptorType::Specific},
         {"IOConfigurationDescriptorSpecific exception: ", "exception=IOConfigurationDescriptorSpecific exception: "}},
        {"a failing or unknown mode is left out",
         L"IOConfiguration --ioConfig=\"S --ioSpecificDescriptor=\"M --modeID=2 --syncFreq=x\" "
         L"--ioSpecificDescriptor=\"M --modeID=9\" --ioSpecificDescriptor=\"M --modeID=1\"\"",
         {IOConfigurationDescriptorType::Specific},
         {"IOModeDescriptorSync exception: ", "exception=IOModeDescriptorSync exception: ",
          "Unknown configuration type: 9"}},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the lines of one case out of the next.
        test::LogCapture log(0);
        const IOConfiguration configuration(c.text);
        const auto texts = log.Texts();
        // Stops the test here on a wrong count, since the loop below indexes both lists with the
        // same number.
        ASSERT_EQ(configuration.descriptors.size(), c.kinds.size()) << c.name;
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(configuration.descriptors[i]->GetConfDescriptorType(), c.kinds[i]) << c.name;
        }
        ASSERT_EQ(texts.size(), c.lines.size()) << c.name << ": " << (texts.empty() ? "" : texts[0]);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // A failing part logs twice: first where it is parsed, then, with "exception=", where
            // the enclosing list catches the error and leaves the part out.
            EXPECT_EQ(texts[i].rfind(c.lines[i], 0), 0u) << texts[i];
        }
    }
    // Copies the shared pointer, so the entry outlives the temporary list it came from.
    const auto common = IOConfiguration(L"IOConfiguration --ioConfig=IOConfigurationDescriptorCommon").descriptors[0];
    EXPECT_EQ(test::bytesOf(*common), kGateway);
    // Takes the last case of the table by its index, so the table's order matters here. Of its
    // modes 2, 9 and 1 only the last survives, which gives the bytes 03 00 01.
    const auto modes = IOConfiguration(std::wstring(cases[3].text)).descriptors[0];
    EXPECT_EQ(test::bytesOf(*modes), (Bytes{0x03, 0x00, 0x01}));

    // The kind of an entry's text, and the class that keeps its own.
    EXPECT_EQ(IOConfigurationDescriptor(L"X --ioSpecificDescriptor=\"\"").GetConfDescriptorType(),
              IOConfigurationDescriptorType::Specific);
    // The base class goes by the key, not by the leading name: without --ioSpecificDescriptor even
    // this text counts as common. The derived class below sets its own kind regardless.
    EXPECT_EQ(IOConfigurationDescriptor(L"IOConfigurationDescriptorSpecific --ioID=1").GetConfDescriptorType(),
              IOConfigurationDescriptorType::Common);
    EXPECT_EQ(Specific(L"IOConfigurationDescriptorSpecific --ioID=1").GetConfDescriptorType(),
              IOConfigurationDescriptorType::Specific);
    // 0x81 carries the common mark in bit 7, yet an object read as a port entry stays one.
    EXPECT_EQ(test::readEntry<Specific>({0x02, 0x81}).GetConfDescriptorType(), IOConfigurationDescriptorType::Specific);

    test::LogCapture log(-1);
    // The key without a value makes the parser fail on the list's own text, and that error leaves
    // the constructor, unlike errors inside a single entry.
    EXPECT_EQ(test::errorOf([] { IOConfiguration(L"IOConfiguration --ioConfig"); })
                  .rfind("IOConfiguration exception: ", 0),
              0u);
    std::ostringstream printed;
    printed << IOConfiguration::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("I/O Configuration Options:", 0), 0u);
    EXPECT_NE(printed.str().find("Add I/O Configurations (see below)"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
