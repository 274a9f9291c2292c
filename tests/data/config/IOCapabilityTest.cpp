/*
 * Checks IOCapability, a list of I/O port entries of 17 bytes each, in bytes and in option text.
 * An entry has a port number, 30 flags in the next four bytes and 12 bytes that are ignored on
 * reading and written as 0. The payload carries no count: entries are read until the bytes run
 * out, and a cut one is logged and dropped. The text form likewise drops an element it cannot
 * parse, while an error in the list's own options throws.
 */
#include "data/config/IOCapability.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// Port 3 with all 30 capabilities, and junk where nothing is read.
const Bytes kAll = test::concat({{0x03, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes(12, 0xEE)});
// The 30 flags are 8 + 8 + 8 + 6, so the last flag byte keeps its low six bits and 0xFF is written
// as 0x3F.
const Bytes kAllWritten = test::concat({{0x03, 0xFF, 0xFF, 0xFF, 0x3F}, Bytes(12, 0x00)});

TEST(IOCapability, EntriesFromBytes)
{
    const struct {
        const char* name;
        Bytes payload;
        std::size_t entries;
        std::vector<std::string> lines;
    } cases[] = {
        {"two entries", test::concat({kAll, kAll}), 2, {}},
        {"two entries and a cut one", test::concat({kAll, kAll, Bytes(6, 0x01)}), 2, {"_ioLength < ioLength: 6 < 17"}},
        {"a cut entry alone", Bytes(16, 0x01), 0, {"_ioLength < ioLength: 16 < 17"}},
        {"nothing", {}, 0, {}},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        // Three bytes stand in front of the payload, matching the 3 passed as second argument.
        const auto capability = test::readPayload<IOCapability>(test::concat({{0x01, 0x01, 0x01}, c.payload}), 3);
        // In the second case two entries use 34 of the 40 bytes, which leaves the 6 that the
        // message reports.
        EXPECT_EQ(log.Texts(), c.lines) << c.name;
        ASSERT_EQ(capability.descriptors.size(), c.entries) << c.name;
        Bytes written;
        for (std::size_t i = 0; i < c.entries; ++i) {
            written.insert(written.end(), kAllWritten.begin(), kAllWritten.end());
        }
        EXPECT_EQ(test::payloadBytes(capability), written) << c.name;
    }
}

TEST(IOCapability, FlagBits)
{
    const auto all = test::readEntry<IOCapabilityDescriptor>(kAll);
    EXPECT_EQ(all.ioID, 3);
    EXPECT_EQ(all.ioLength, 17);
    EXPECT_TRUE(all.capADC && all.capOutput3v350imp && all.capSyncOutput && all.capTriggerOutputResetFrameCounter);

    // Covers the lowest and the highest flag in each of the four flag bytes. The last byte ends at
    // 0x20, its sixth bit, as 30 flags do not fill it.
    const struct {
        bool IOCapabilityDescriptor::*flag;
        unsigned byte;
        unsigned char bit;
    } cases[] = {
        {&IOCapabilityDescriptor::capADC, 1, 0x01},
        {&IOCapabilityDescriptor::capOutput3v350imp, 1, 0x80},
        {&IOCapabilityDescriptor::capOutputNeg5v50imp, 2, 0x01},
        {&IOCapabilityDescriptor::capSyncInput, 2, 0x80},
        {&IOCapabilityDescriptor::capSyncOutput, 3, 0x01},
        {&IOCapabilityDescriptor::capTriggerInputHoldOff, 3, 0x80},
        {&IOCapabilityDescriptor::capTriggerOutputPulse, 4, 0x01},
        {&IOCapabilityDescriptor::capTriggerOutputResetFrameCounter, 4, 0x20},
    };
    for (const auto& c : cases) {
        IOCapabilityDescriptor entry;
        // The .* operator binds less tightly than the dot, so this is entry.*(c.flag), the member
        // named by the table row. One set flag must give one set bit, and that bit must set the
        // flag again when read.
        entry.*c.flag = true;
        Bytes expected(17, 0x00);
        expected[c.byte] = c.bit;
        EXPECT_EQ(test::bytesOf(entry), expected);
        EXPECT_TRUE(test::readEntry<IOCapabilityDescriptor>(expected).*c.flag);
    }

    // An entry that could not be read still writes its 17 bytes.
    test::LogCapture log(0);
    const auto cut = test::readEntry<IOCapabilityDescriptor>({0x05});
    // The single byte 0x05 stands where the port number is, yet a failed read keeps none of it:
    // the port is written as 0, not 5.
    EXPECT_EQ(cut.ioLength, 0);
    EXPECT_EQ(test::bytesOf(cut), Bytes(17, 0x00));
}

TEST(IOCapability, TextForms)
{
    IOCapability capability;
    // One entry with each flag set and one with defaults, so the text shows both values of a flag.
    capability.descriptors = {std::make_shared<IOCapabilityDescriptor>(test::readEntry<IOCapabilityDescriptor>(kAll)),
                              std::make_shared<IOCapabilityDescriptor>()};
    const std::string text = narrow(capability.ToString());
    EXPECT_EQ(text.rfind("IOCapability --ioCapability=\"IOCapabilityDescriptor --ioID=3 --capADC=true --capDAC=true "
                         "--capOutput10v=true ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(" --capTriggerOutputResetFrameCounter=true\" --ioCapability=\"IOCapabilityDescriptor --ioID=0 "
                        "--capADC=false "),
              std::string::npos);
    const IOCapability readBack(capability.ToString());
    EXPECT_EQ(readBack.ToString(), capability.ToString());
    // The junk in kAll does not reach the output, hence kAllWritten; the default entry gives 17
    // zero bytes.
    EXPECT_EQ(test::payloadBytes(readBack), test::concat({kAllWritten, Bytes(17, 0x00)}));
    EXPECT_TRUE(readBack.ToSimpleString().empty());

    // An empty list is valid: its text is the bare name and its payload has no bytes.
    EXPECT_EQ(narrow(IOCapability().ToString()), "IOCapability");
    EXPECT_TRUE(test::payloadBytes(IOCapability()).empty());

    // An empty element is a port 0 without capabilities; the port number
    // keeps its low 8 bits.
    const IOCapability odd(L"IOCapability --ioCapability=\"D --ioID=300 --capDAC=true\" --ioCapability=\"\"");
    ASSERT_EQ(odd.descriptors.size(), 2u);
    EXPECT_EQ(odd.descriptors[0]->ioID, 44);
    EXPECT_TRUE(odd.descriptors[0]->capDAC);
    EXPECT_EQ(test::bytesOf(*odd.descriptors[1]), Bytes(17, 0x00));

    {
        test::LogCapture log(0);
        const IOCapability partly(L"IOCapability --ioCapability=\"D --capADC=maybe\" --ioCapability=\"D --ioID=2\"");
        const auto texts = log.Texts();
        ASSERT_EQ(partly.descriptors.size(), 1u);
        EXPECT_EQ(partly.descriptors[0]->ioID, 2);
        // The bad element is logged twice, first by the descriptor and then by the list, which
        // adds the arguments and goes on with the next element.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].rfind("IOCapabilityDescriptor exception: ", 0), 0u);
        EXPECT_EQ(texts[1].rfind("exception=IOCapabilityDescriptor exception: ", 0), 0u);
        EXPECT_NE(texts[1].find(", for arguments=\"D --capADC=maybe\""), std::string::npos);
    }
    test::LogCapture log(-1);
    // An option without its value is an error in the list's own text, so it throws instead of
    // dropping an element.
    EXPECT_EQ(test::errorOf([] { IOCapability(L"IOCapability --ioCapability"); }).rfind("IOCapability exception: ", 0),
              0u);
    std::ostringstream printed;
    printed << IOCapability::GetOptionDescription() << IOCapabilityDescriptor::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("I/O Capability Options:", 0), 0u);
    EXPECT_NE(printed.str().find("IOCapabilityDescriptor Options:"), std::string::npos);
    EXPECT_NE(printed.str().find("--capTriggerInputSendTimestamp"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
