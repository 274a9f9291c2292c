/*
 * Checks two descriptor lists, VyraDAQSettings and VyraDAQCapabilities, read from bytes or from
 * option-style text, for the entries they hold and the form they give back. Byte input is table
 * driven: a case goes through ListsRead to checkList, which builds the list while the log is
 * captured, then compares IDs, log lines and rewritten bytes. Text input has its own tests for the
 * round trip, the insertion order and failures. The two paths differ on a repeated ID: bytes keep
 * the first entry, text keeps both.
 */
#include "data/config/VyraDAQSettings.h"

#include <boost/program_options.hpp>

#include <memory>
#include <sstream>

#include "DescriptorTestSupport.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
using test::narrow;

// Keeps the order in which the list stores its entries, so comparing the result checks the sorting
// as well as the content.
template <class List>
std::vector<unsigned> idsOf(const List& list)
{
    std::vector<unsigned> ids;
    for (const auto& entry : list.descriptors) {
        ids.push_back(static_cast<unsigned>(entry->GetDescrID()));
    }
    return ids;
}

// A list read from bytes within a descriptor: `offset` and `fill` as the
// holder passes them; the entries' IDs, the lines logged and the bytes
// written back.
struct VyraDAQSettingsListCase {
    const char* name;
    // Picks the list type: true reads the bytes as VyraDAQCapabilities, false as VyraDAQSettings.
    bool capability;
    Bytes bytes;
    unsigned offset;
    // Not an exact count of padding bytes: cases pass 3 with two trailing zeros as well as with
    // three. With 0, trailing zeros are read as an entry of ID 0.
    unsigned fill;
    // In stored order, which is ascending. An unknown ID counts as 17, so a first byte of 0x20
    // (32) appears here as 17 while `written` still holds 0x20.
    std::vector<unsigned> ids;
    // The complete log text, so an empty vector also asserts silence, for example that padding is
    // not reported as a duplicate.
    std::vector<std::string> lines;
    // Follows the sorted order and lacks whatever was dropped: 04 00 01 04 00 02 comes back as 04
    // 00 01, without the duplicate.
    Bytes written;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; failures then show the case name instead of a raw dump.
void PrintTo(const VyraDAQSettingsListCase& c, std::ostream* out) { *out << c.name; }

class ListsRead : public testing::TestWithParam<VyraDAQSettingsListCase> {};

template <class List>
void checkList(const VyraDAQSettingsListCase& c)
{
    const auto copy = test::exactCopy(c.bytes, c.bytes.size());
    // Must exist before the list, because the lines are logged while its constructor reads the
    // bytes.
    test::LogCapture log(0);
    // The third argument is the size of the whole buffer, not what remains after the offset: "from
    // an offset" passes 2 and 4 to read two bytes.
    const List list(copy.get(), c.offset, static_cast<unsigned>(c.bytes.size()), c.fill);
    EXPECT_EQ(idsOf(list), c.ids);
    EXPECT_EQ(log.Texts(), c.lines);
    EXPECT_EQ(hex(test::payloadBytes(list)), hex(c.written));
}

TEST_P(ListsRead, EntriesLinesAndBytes)
{
    // The template argument has to be known at compile time, so the flag from the table is turned
    // into a type by this branch.
    if (GetParam().capability) {
        checkList<VyraDAQCapabilities>(GetParam());
    } else {
        checkList<VyraDAQSettings>(GetParam());
    }
}

// An entry is refused when its offset plus its length passes the total. In the metadata case the
// entry starts at 3 and its count byte 5 makes it 7 long, so 10 exceeds 7: the list ends there and
// keeps ID 4. Zero fill counts as padding only behind an entry; at the head it is read if it makes
// a whole entry.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ListsRead,
    testing::Values(
        VyraDAQSettingsListCase{"sorted by ID, unknown ID keeps the rest", false,
                 {0x04, 0x12, 0x34, 0x00, 0x10, 0x02, 0x20, 0xAA, 0xBB}, 0, 0, {0, 4, 17}, {},
                 {0x00, 0x10, 0x02, 0x04, 0x12, 0x34, 0x20, 0xAA, 0xBB}},
        VyraDAQSettingsListCase{"duplicate dropped", false, {0x04, 0x00, 0x01, 0x04, 0x00, 0x02}, 0, 0, {4},
                 {"Ignoring duplicate VyraDAQ Configuration Descriptor  4"}, {0x04, 0x00, 0x01}},
        VyraDAQSettingsListCase{"metadata count beyond the list ends it", false, {0x04, 0x00, 0x01, 0x10, 0x05, 0x41, 0x42}, 0, 0,
                 {4}, {"VyraDAQSettings invalid length: channelLength=7, offset=3, totalLength=7"}, {0x04, 0x00, 0x01}},
        VyraDAQSettingsListCase{"from an offset", false, {0xAA, 0xBB, 0x0F, 0x01}, 2, 0, {15}, {}, {0x0F, 0x01}},
        VyraDAQSettingsListCase{"fewer than one byte", false, {0xAA, 0xBB}, 2, 0, {}, {}, {}},
        VyraDAQSettingsListCase{"last byte of a longer entry not read", false, {0x0F, 0x01, 0x05}, 0, 0, {15}, {}, {0x0F, 0x01}},
        VyraDAQSettingsListCase{"last byte of an unknown ID kept", false, {0x0F, 0x01, 0x20}, 0, 0, {15, 17}, {}, {0x0F, 0x01, 0x20}},
        VyraDAQSettingsListCase{"user GPIO mode 3 ends the list", false, {0x0F, 0x01, 0x0E, 0x07, 0x0F, 0x00}, 0, 0, {15},
                 {"VyraDAQChannelConfigUserGPIO too short for enableUserGPIO: needs 2 bytes, length=1"},
                 {0x0F, 0x01}},
        VyraDAQSettingsListCase{"user GPIO modes 0 to 2 by their lengths", false,
                 {0x0E, 0x05, 0x12, 0x34, 0x0F, 0x01}, 0, 0, {14, 15}, {}, {0x0E, 0x05, 0x12, 0x34, 0x0F, 0x01}},
        VyraDAQSettingsListCase{"zero fill behind an entry is padding even where it makes a whole entry", false,
                 {0x04, 0x00, 0x01, 0x00, 0x00, 0x00}, 0, 3, {4}, {}, {0x04, 0x00, 0x01}},
        VyraDAQSettingsListCase{"zero fill at the head that makes a whole entry is read", false,
                 {0x00, 0x00, 0x00}, 0, 3, {0}, {}, {0x00, 0x00, 0x00}},
        VyraDAQSettingsListCase{"zero fill of an ID already held is padding", false,
                 {0x00, 0x10, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}, 0, 3, {0, 4}, {},
                 {0x00, 0x10, 0x02, 0x04, 0x00, 0x01}},
        VyraDAQSettingsListCase{"capability zero fill behind an entry is padding", true, {0x05, 0x01, 0x00, 0x00}, 0, 3,
                 {5}, {}, {0x05, 0x01}},
        VyraDAQSettingsListCase{"capability zero fill at the head that makes a whole entry is read", true,
                 {0x00, 0x00, 0x00}, 0, 3, {0}, {}, {0x00, 0x00}},
        VyraDAQSettingsListCase{"capability zero fill of an ID already held is padding", true,
                 {0x00, 0xC0, 0x0B, 0x00, 0x00, 0x00}, 0, 3, {0, 11}, {}, {0x00, 0xC0, 0x0B}},
        VyraDAQSettingsListCase{"two bytes of fill", false, {0x04, 0x00, 0x01, 0x00, 0x00}, 0, 3, {4}, {}, {0x04, 0x00, 0x01}},
        VyraDAQSettingsListCase{"zeros read without fill", false, {0x04, 0x00, 0x01, 0x00, 0x00, 0x00}, 0, 0, {0, 4}, {},
                 {0x00, 0x00, 0x00, 0x04, 0x00, 0x01}},
        VyraDAQSettingsListCase{"fill that is no zero is read", false, {0x04, 0x00, 0x01, 0x0F, 0x01}, 0, 3, {4, 15}, {},
                 {0x04, 0x00, 0x01, 0x0F, 0x01}},
        VyraDAQSettingsListCase{"capability of ID 32 is one byte", true, {0x20, 0x0B, 0x04, 0x0A, 0x03}, 0, 0, {4, 11, 17}, {},
                 {0x04, 0x0A, 0x03, 0x0B, 0x20}},
        VyraDAQSettingsListCase{"capability of ID 17 keeps the rest", true, {0x0B, 0x11, 0xAA, 0xBB}, 0, 0, {11, 17}, {},
                 {0x0B, 0x11, 0xAA, 0xBB}},
        VyraDAQSettingsListCase{"one-byte capability as the last byte", true, {0x0F, 0x01, 0x0C}, 0, 0, {12, 15}, {},
                 {0x0C, 0x0F, 0x01}},
        VyraDAQSettingsListCase{"second unknown capability is a duplicate", true, {0x20, 0x21}, 0, 0, {17},
                 {"Ignoring duplicate VyraDAQ Capability Descriptor  17"}, {0x20}},
        VyraDAQSettingsListCase{"capability beyond the list", true, {0x0B, 0x01, 0x00, 0x00}, 0, 0, {11},
                 {"VyraDAQCapabilities invalid length: channelLength=4, offset=1, totalLength=4"}, {0x0B}}));

TEST(VyraDAQSettings, TextForm)
{
    // A bare list name is both what an empty list prints and a text that reads back without
    // entries.
    EXPECT_EQ(narrow(VyraDAQSettings().ToString()), "VyraDAQSettings");
    EXPECT_TRUE(VyraDAQSettings(L"VyraDAQSettings").descriptors.empty());
    EXPECT_TRUE(test::payloadBytes(VyraDAQSettings(L"VyraDAQSettings")).empty());
    EXPECT_EQ(VyraDAQSettings().ToSimpleString(), L"");

    // Deliberately out of order: ID 16 with two bytes of metadata, then ID 0, then ID 4. The gain
    // is stored high byte first, so 12 34 prints as 4660.
    const Bytes bytes{0x10, 0x02, 0x61, 0x62, 0x00, 0x10, 0x02, 0x04, 0x12, 0x34};
    const VyraDAQSettings list(bytes.data(), 0, static_cast<unsigned>(bytes.size()));
    const std::wstring text = list.ToString();
    EXPECT_EQ(narrow(text),
              "VyraDAQSettings --channelConfig=\"VyraDAQChannelConfigInputStage --descrID=0 --selectACDC=true "
              "--activeFrontEndSelect=2\" --channelConfig=\"VyraDAQChannelConfigHardwareGain --descrID=4 --gain=4660\" "
              "--channelConfig=\"VyraDAQChannelConfigMetadata --descrID=16 --metadata='[0,2) 6162'\"");
    // The round trip settles on the sorted form: text and bytes both start with ID 0, not with the
    // metadata that led the input.
    const VyraDAQSettings readBack(text);
    EXPECT_EQ(readBack.ToString(), text);
    EXPECT_EQ(hex(test::payloadBytes(readBack)), hex({0x00, 0x10, 0x02, 0x04, 0x12, 0x34, 0x10, 0x02, 0x61, 0x62}));

    // The type follows from descrID, not from the leading word: "C" becomes the full name on
    // output. ID 11 is given first but printed after 8, and the omitted class2supported prints as
    // false.
    const VyraDAQCapabilities capabilities(L"VyraDAQCapabilities --channelCapability=\"C --descrID=11\" "
                                           L"--channelCapability=\"C --descrID=8 --class1supported=true\"");
    EXPECT_EQ(narrow(capabilities.ToString()),
              "VyraDAQCapabilities --channelCapability=\"VyraDAQChannelCapabilityTEDS --descrID=8 "
              "--class1supported=true --class2supported=false\" "
              "--channelCapability=\"VyraDAQChannelCapabilityTriggerSource --descrID=11\"");
}

TEST(VyraDAQSettings, TextKeepsEveryEntryInsertedInOrder)
{
    // Unlike the byte reader, the text reader keeps repeated IDs, so their relative order matters.
    // A blank channelConfig adds no entry. An ID of 300 keeps only its low byte, 300 - 256 = 44.
    const struct {
        const wchar_t* text;
        std::vector<std::string> entries;
    } cases[] = {
        // No greater ID yet: the later entry of an ID lands in front.
        {L"L --channelConfig=\"G --descrID=4 --gain=1\" --channelConfig=\"G --descrID=4 --gain=2\"",
         {"gain=2", "gain=1"}},
        // A greater ID there: behind.
        {L"L --channelConfig=\"G --descrID=4 --gain=1\" --channelConfig=\"T --descrID=8\" "
         L"--channelConfig=\"G --descrID=4 --gain=2\"",
         {"gain=1", "gain=2", "tedsMode=0"}},
        {L"L --channelConfig=\"T --descrID=8\" --channelConfig=\"G --descrID=4 --gain=3\" --channelConfig=\" \"",
         {"gain=3", "tedsMode=0"}},
        // Without descrID, and with an ID beyond the table: unknown entries.
        {L"L --channelConfig=\"X --payload='[0,1) 07'\" --channelConfig=\"X --descrID=300\"",
         {"descrID=17 --payload='[0,1) 07'", "descrID=44 --payload='[0,0) '"}},
    };
    for (const auto& c : cases) {
        const VyraDAQSettings list(c.text);
        // Fatal on a mismatch, since the loop below indexes the descriptors by the expected count.
        ASSERT_EQ(list.descriptors.size(), c.entries.size()) << narrow(c.text);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_NE(narrow(list.descriptors[i]->ToString()).find(c.entries[i]), std::string::npos)
                << narrow(list.descriptors[i]->ToString());
        }
    }
    // The list is a temporary, so the cast pointer is valid only within this expression and is
    // compared, not kept.
    EXPECT_NE(dynamic_cast<const VyraDAQChannelConfigUnknown*>(
                  VyraDAQSettings(L"L --channelConfig=\"G --descrID=300\"").descriptors.at(0).get()),
              nullptr);
}

TEST(VyraDAQSettings, TextFailures)
{
    {
        // A bad value in one entry does not make the constructor throw: the failure is logged and
        // the entry with ID 4 stays.
        test::LogCapture log(0);
        const VyraDAQSettings list(L"L --channelConfig=\"G --descrID=4 --gain=1\" "
                                   L"--channelConfig=\"B --descrID=5 --bias=abc\"");
        EXPECT_EQ(idsOf(list), std::vector<unsigned>{4});
        // The entry's warning, then the list's error that carries it.
        ASSERT_EQ(log.Texts().size(), 2u);
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the message is left open.
        EXPECT_EQ(log.Texts()[0].rfind("VyraDAQChannelConfigHardwareBias exception: ", 0), 0u);
        EXPECT_EQ(log.Texts()[1].rfind("exception=VyraDAQChannelConfigHardwareBias exception: ", 0), 0u);
        EXPECT_NE(log.Texts()[1].find(", for arguments=\"B --descrID=5 --bias=abc\""), std::string::npos);
    }
    const struct {
        // Held as a callable so that the constructor does not run, and throw, while the table is
        // being built.
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {[] { VyraDAQSettings(L"L --channelConfig"); }, "VyraDAQSettings exception: "},
        {[] { VyraDAQCapabilities(L"L --channelCapability"); }, "VyraDAQCapabilities exception: "},
    };
    for (const auto& c : cases) {
        // A fresh capture per case, so a message logged by the previous one cannot satisfy this
        // check.
        test::LogCapture log(-1);
        // An option without its value fails the whole list, and the same prefix is expected in the
        // error and in the log.
        EXPECT_EQ(test::errorOf(c.read).rfind(c.message, 0), 0u);
        EXPECT_TRUE(test::logged(log, c.message));
    }

    std::ostringstream printed;
    printed << VyraDAQSettings::GetOptionDescription() << VyraDAQCapabilities::GetOptionDescription();
    // The settings description is streamed first, so its heading must open the text; the parts
    // below may stand anywhere in it.
    EXPECT_EQ(printed.str().rfind("VyraDAQ Channel Settings:", 0), 0u);
    for (const char* part : {"Add VyraDAQ Channel Configurations (see below)",
                             "VyraDAQ Channel Capabilities:", "--channelCapability"}) {
        EXPECT_NE(printed.str().find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace tavorin
