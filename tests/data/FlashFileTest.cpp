// Decoding one record of the flash record stream.
#include "data/FlashFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../io/headers/WireBytes.h"
#include "data/Bytes.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;

// A part of a line is enough, so expected texts may leave out how the line begins or goes on.
bool logged(const std::vector<std::string>& log, const std::string& text)
{
    for (const std::string& line : log) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class Parser : public testing::Test {
protected:
    // The transformer keeps state per node, such as the sample count switch and the bias table.
    // Each test gets a fresh one, and its name turns up as the port name of the parsed record.
    TransformSample ts{L"file.tvlog", CONNECTION_UNKNOWN};
};

TEST_F(Parser, MessageRecordBehindItsLengthPrefix)
{
    // The prefix 0x12 is 18, the size of the whole record including the prefix itself. Offset 4
    // therefore starts parsing at the type byte. Node 5 comes from the record and replaces the 0
    // passed in.
    const Bytes record = hex("00 00 00 12 02 02 00 00 00 00 05 08 00 00 00 00 07 06");
    const FlashFile parsed(record, 4, ts, 0);
    EXPECT_EQ(parsed.fileType, 2u);
    EXPECT_EQ(parsed.protocol, QDP);
    EXPECT_EQ(parsed.nodeID, 5u);
    EXPECT_EQ(parsed.sn, 7u);
    EXPECT_EQ(parsed.portName, L"file.tvlog");
    EXPECT_TRUE(parsed.samples->empty());
    EXPECT_TRUE(parsed.configs->empty());
    EXPECT_TRUE(parsed.commands->empty());
    EXPECT_FALSE(parsed.serviceResponse);
    EXPECT_FALSE(parsed.sourceInfo);
}

struct ShortCase {
    const char* name;
    std::string record;
    std::uint32_t fileType;
    std::uint32_t sn;
    std::string logLine;
};

class ShortRecord : public testing::TestWithParam<ShortCase> {};

// A record that is too short must not throw; the fields read up to then keep their values and the
// node stays the 3 passed in. The sample number takes four bytes behind the type: "00 00 07" has
// only two and leaves it 0, while five bytes give 7 and then lack a payload.
TEST_P(ShortRecord, KeepsWhatWasReadAndSaysWhy)
{
    TransformSample ts(L"file.tvlog", CONNECTION_UNKNOWN);
    test::LogCapture log(0);
    const FlashFile parsed(hex(GetParam().record), 0, ts, 3);
    EXPECT_EQ(parsed.fileType, GetParam().fileType);
    EXPECT_EQ(parsed.sn, GetParam().sn);
    EXPECT_EQ(parsed.nodeID, 3u);
    EXPECT_TRUE(logged(log.Texts(), GetParam().logLine)) << GetParam().logLine;
}

// The last two rows parse the same record, because it has to log two lines: the type that is not
// supported, and the byte left over after the type was read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortRecord,
    testing::Values(ShortCase{"Empty", "", FlashFile::kNoType, 0,
                              "FlashFile not enough header bytes for format, size=0, buffer="},
                    ShortCase{"NoSampleNumber", "00 00 07", 0, 0, "FlashFile not enough header bytes for sn, size=3"},
                    ShortCase{"NoPayload", "00 00 00 00 07", 0, 7, "FlashFile no payload, size=5, sn=7"},
                    ShortCase{"UnsupportedType", "07 AA", 7, 0, "Unsupported fileType: 7"},
                    ShortCase{"LeftOverBytes", "07 AA", 7, 0, "reading left some bytes, offset=1, size=2"}),
    [](const testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

TEST_F(Parser, SampleCountRecordSwitchesTheNodeFirst)
{
    // The switch has to be off beforehand, or the check at the end would prove nothing. The type
    // byte 0x85 is 0x80 + 5: it reads as type 5 and comes with the protocol QDP2.
    ASSERT_FALSE(ts.getUseSampleCount(4));
    const FlashFile parsed(hex("85 00 00 00 09 00 03 02"), 0, ts, 4);
    EXPECT_EQ(parsed.fileType, 5u);
    EXPECT_EQ(parsed.protocol, QDP2);
    EXPECT_EQ(parsed.sn, 9u);
    EXPECT_TRUE(ts.getUseSampleCount(4));
}

TEST_F(Parser, GeneralVersionRequestIsAnsweredAsVersion)
{
    // AP from node 5, then the service header: version 1, type 1, group 0;
    // then a layout-0 version answer of hardware type 6.
    const FlashFile parsed(hex("02 02 00 00 00 00 05 01 10 41 00 05 00 30 01 02 03"), 0, ts, 0);
    EXPECT_EQ(parsed.nodeID, 5u);
    // The cast gives null for another kind of answer, and the ASSERT then stops the test before
    // the pointer is used.
    const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(parsed.serviceResponse);
    ASSERT_TRUE(version);
    EXPECT_EQ(static_cast<unsigned>(version->hardwareID), 6u);
}

struct StoredReplyCase {
    const char* name;
    std::string payload;
    // Empty: nothing decoded, and a line says so.
    std::string response;
};

class StoredReply : public testing::TestWithParam<StoredReplyCase> {};

TEST_P(StoredReply, IsReadAsTheAnswerItIs)
{
    TransformSample ts(L"file.tvlog", CONNECTION_UNKNOWN);
    test::LogCapture log(0);
    // The bytes up to the payload are the same for each row, so the kind of answer can only be
    // told from the payload.
    const FlashFile parsed(hex("02 02 00 00 00 00 05 01 10 41 00 05 " + GetParam().payload), 0, ts, 0);
    if (GetParam().response.empty()) {
        EXPECT_FALSE(parsed.serviceResponse);
        EXPECT_TRUE(logged(log.Texts(), "stored reply of an unknown request skipped"));
        return;
    }
    ASSERT_TRUE(parsed.serviceResponse);
    // Searching backwards from position 0 finds the text only at the very start, which makes this
    // a test for a prefix; the rest of the text is left open.
    EXPECT_EQ(utils::wstr2str(parsed.serviceResponse->ToString()).rfind(GetParam().response, 0), 0u)
        << utils::wstr2str(parsed.serviceResponse->ToString());
}

// The serial number joins two 32-bit halves, high one first: 1 * 4294967296 + 2 = 4294967298. In
// the version row 0x0B gives hardware type 11.
INSTANTIATE_TEST_SUITE_P(
    Answers, StoredReply,
    testing::Values(StoredReplyCase{"Echo", "00 00 01 00", "ServiceResponseEcho version=1 mtuLength=256"},
                    StoredReplyCase{"SerialNumber", "00 00 00 01 00 00 00 02", "ServiceResponseGetSerialNr serialNr=4294967298"},
                    StoredReplyCase{"VersionLayoutOne", "40 00 00 00 0B 00 01 00 00 00 01 02 03", "ServiceResponseGetVersion hardwareID=11,"},
                    StoredReplyCase{"Unknown", "01 02", ""}),
    [](const testing::TestParamInfo<StoredReplyCase>& info) { return std::string(info.param.name); });

TEST_F(Parser, LastInputEventSetsTheSampleNumber)
{
    // The record starts with its address and carries no sample number, so the number can only come
    // from the events appended below. Of the frames 10 and 20 the later one has to remain.
    Bytes record = hex("02 02 00 00 00 00 05 06");
    for (const char* frame : {"10", "20"}) {
        const TavorinCommands event(
            std::wstring(L"TavorinCommands --group=5 --type=0 --response=true --command=\"IOConfigTriggerInputEvent "
                         L"--modeID=3 --messageID=1 --ioID=0 --frameNumber=") +
            std::wstring(frame, frame + 2) + L" --phaseShift=0.5\"");
        const Bytes item = event.GetBytes();
        record.insert(record.end(), item.begin(), item.end());
    }
    const FlashFile parsed(record, 0, ts, 0);
    ASSERT_EQ(parsed.commands->size(), 2u);
    EXPECT_EQ(parsed.sn, 20u);
}

struct AddressCase {
    const char* name;
    std::string record;
    unsigned nodeBefore;
    unsigned nodeAfter;
    std::string logLine;
};

class ConfigAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ConfigAddress, AddressOfTheFileWins)
{
    TransformSample ts(L"file.tvlog", CONNECTION_UNKNOWN);
    test::LogCapture log(1);
    const FlashFile parsed(hex(GetParam().record), 0, ts, GetParam().nodeBefore);
    EXPECT_EQ(parsed.fileType, 4u);
    EXPECT_EQ(parsed.nodeID, GetParam().nodeAfter);
    if (!GetParam().logLine.empty()) {
        EXPECT_TRUE(logged(log.Texts(), GetParam().logLine)) << GetParam().logLine;
    } else {
        // Rows without an expected line also check the opposite: an address that is not given must
        // not be logged as a mismatch.
        EXPECT_FALSE(logged(log.Texts(), "addrID mismatch"));
    }
}

// In the short form the length byte counts itself: 02 covers itself and one more byte, and the
// address follows, FF FF meaning none. In the long form four length bytes count only what follows
// them, and another byte stands before the address. That is why the cut rows report different
// remainders for similar records: 4 with the length byte included, 3 without it. In both the
// trailing 07 must not be taken as an address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigAddress,
    testing::Values(AddressCase{"ShortFormNotGiven", "04 02 00 FF FF", 3, 3, ""},
                    AddressCase{"ShortFormOther", "04 02 00 00 07", 3, 7,
                                "addrID mismatch: addressingHeader=3, cfgFile=7"},
                    AddressCase{"LongFormOther", "04 00 00 00 01 00 00 00 07", 3, 7,
                                "addrID mismatch: addressingHeader=3, cfgFile=7"},
                    // Items claiming more than the record holds: cut, nothing read after.
                    AddressCase{"ShortFormBeyondTheRecord", "04 10 00 00 07", 3, 3,
                                "configuration file claims 16 bytes, record holds 4"},
                    AddressCase{"LongFormBeyondTheRecord", "04 00 00 00 20 00 00 07", 3, 3,
                                "configuration file claims 32 bytes, record holds 3"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

struct Entry {
    float x, y, z, variance;
    std::int16_t temp;
};

// Eight header bytes are followed by 18 bytes per entry: four floats and a 16-bit temperature. A
// negative first value is stored as its low byte, -2 as 0xFE. The entries are not checked against
// the header, so a table can claim more than it holds.
Bytes biasTable(std::uint32_t signature, std::uint8_t revision, int first, int last, unsigned inc,
                const std::vector<Entry>& entries)
{
    Bytes table(8);
    utils::setUnsigned(table.data(), signature, 32);
    table[4] = revision;
    table[5] = static_cast<std::uint8_t>(first);
    table[6] = static_cast<std::uint8_t>(last);
    table[7] = static_cast<std::uint8_t>(inc);
    for (const Entry& entry : entries) {
        std::uint8_t bytes[18];
        utils::setFloat(bytes, entry.x);
        utils::setFloat(bytes + 4, entry.y);
        utils::setFloat(bytes + 8, entry.z);
        utils::setFloat(bytes + 12, entry.variance);
        utils::setSigned(bytes + 16, entry.temp, 16);
        table.insert(table.end(), bytes, bytes + 18);
    }
    return table;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // The final newline produces no extra empty line, so the size of the result is the number of
    // rendered rows.
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// From the third entry on, all values of an entry are equal, so a rendered row shows at once which
// entry it was taken from.
const std::vector<Entry> kEntries = {{1.5F, -2.25F, 0.25F, 0.5F, 25},  {-0.5F, 0.75F, 10.0F, 0.0625F, -3},
                                     {3, 3, 3, 3, 3},                  {4, 4, 4, 4, 4},
                                     {5, 5, 5, 5, 5},                  {6, 6, 6, 6, 6}};
constexpr std::uint32_t kSignature = 0x479C2AC5;
const std::string kEmptyRow = ":    0.00,    0.00,    0.00, 3.40e+38,   -1";

struct BiasCase {
    const char* name;
    Bytes table;
    // Includes the title line, which has index 0; row n of the table is not always line n, as some
    // tables skip every other row.
    std::size_t lineCount;
    // Line number to its text.
    std::map<std::size_t, std::string> expected;
};

class BiasTable : public testing::TestWithParam<BiasCase> {};

TEST_P(BiasTable, RendersRows)
{
    TransformSample ts(L"file.tvlog", CONNECTION_UNKNOWN);
    // An empty record is enough to get a parser, since the table is passed to the method directly.
    const FlashFile parsed(Bytes{}, 0, ts, 0);
    const std::vector<std::string> text = lines(parsed.parseGyroBiasTable(GetParam().table.data(), GetParam().table.size()));
    EXPECT_EQ(text.size(), GetParam().lineCount);
    for (const auto& line : GetParam().expected) {
        ASSERT_LT(line.first, text.size());
        EXPECT_EQ(text[line.first], line.second) << line.first;
    }
}

// An increment of 2 gives 130 rows and the title, 131 lines. With 1 only the odd rows 1 to 129
// appear, 65 and the title. With 4 every second entry is used, so row 2 shows the third entry. A
// first value of -2 with two entries per unit skips 2 * 2 = 4 entries, and row 1 shows the fifth.
// A header that is not accepted leaves a single line with the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, BiasTable,
    testing::Values(
        BiasCase{"TwoEntriesTwoPerUnit",
                 biasTable(kSignature, 0, 0, 1, 2, {kEntries[0], kEntries[1]}),
                 131,
                 {{0, "idx: offsetX, offsetY, offsetZ, variance, temp"},
                  {1, "  1:    1.50,   -2.25,    0.25,   0.5000,   25"},
                  {2, "  2:   -0.50,    0.75,   10.00,   0.0625,   -3"},
                  {3, "  3" + kEmptyRow},
                  {130, "130" + kEmptyRow}}},
        BiasCase{"OnePerUnitEveryOtherRow",
                 biasTable(kSignature, 0, 0, 1, 1, {kEntries[0]}),
                 66,
                 {{1, "  1:    1.50,   -2.25,    0.25,   0.5000,   25"}, {2, "  3" + kEmptyRow}, {65, "129" + kEmptyRow}}},
        BiasCase{"FourPerUnitEverySecondEntry",
                 biasTable(kSignature, 0, 0, 1, 4, {kEntries[0], kEntries[1], kEntries[2]}),
                 131,
                 {{1, "  1:    1.50,   -2.25,    0.25,   0.5000,   25"},
                  {2, "  2:    3.00,    3.00,    3.00,   3.0000,    3"}}},
        BiasCase{"NegativeFirstSkipsEntries",
                 biasTable(kSignature, 0, -2, 1, 2, kEntries),
                 131,
                 {{1, "  1:    5.00,    5.00,    5.00,   5.0000,    5"},
                  {2, "  2:    6.00,    6.00,    6.00,   6.0000,    6"},
                  {3, "  3" + kEmptyRow}}},
        // Entries beyond the table's bytes are rendered empty.
        BiasCase{"EntriesBeyondTheTable",
                 biasTable(kSignature, 0, 0, 65, 2, {kEntries[0]}),
                 131,
                 {{1, "  1:    1.50,   -2.25,    0.25,   0.5000,   25"}, {2, "  2" + kEmptyRow}, {130, "130" + kEmptyRow}}},
        BiasCase{"WrongSignature", biasTable(0x12, 0, 0, 1, 2, {}), 1, {{0, "Invalid signature: 0x0012"}}},
        BiasCase{"WrongRevision", biasTable(kSignature, 1, 0, 1, 2, {}), 1, {{0, "Unsupported revision: 1"}}},
        BiasCase{"OddIncrement", biasTable(kSignature, 0, 0, 1, 3, {}), 1, {{0, "ldInc error"}}},
        BiasCase{"ZeroIncrement", biasTable(kSignature, 0, 0, 1, 0, {}), 1, {{0, "stInc error"}}}),
    [](const testing::TestParamInfo<BiasCase>& info) { return std::string(info.param.name); });

TEST_F(Parser, BiasBlocksOfALongFormFileAreAppendedInOrder)
{
    const Bytes first = biasTable(kSignature, 0, 0, 1, 2, {kEntries[0]});
    const Bytes second = biasTable(0x12, 0, 0, 1, 2, {});
    // Text already stored for the node must stay in front of what the record adds.
    ts.setBiasTable(9, "earlier\n");
    // Configuration of one presence byte, content 3, no address.
    Bytes record = hex("04 00 00 00 01 00 03 FF FF");
    for (const Bytes* table : {&first, &second}) {
        // The block length counts its own two bytes: the first table has 8 + 18 = 26 bytes and
        // gets 28, the second has 8 and gets 10.
        const auto length = static_cast<std::uint8_t>(table->size() + 2);
        record.insert(record.end(), {0x00, length});
        record.insert(record.end(), table->begin(), table->end());
    }
    // A block length of 0 ends the blocks.
    Bytes ended = record;
    ended.insert(ended.end(), {0x00, 0x00});
    // A valid table behind the end mark must not be rendered; if it were, its rows would appear a
    // second time in the compared text.
    ended.insert(ended.end(), first.begin(), first.end());
    const FlashFile parsed(ended, 0, ts, 9);
    const FlashFile renderer(Bytes{}, 0, ts, 0);
    // The second block's error line is appended like any other text. As the file gives no address,
    // everything is stored under node 9, which was passed in.
    EXPECT_EQ(ts.getBiasTable(9), "earlier\n" + renderer.parseGyroBiasTable(first.data(), first.size()) +
                                      "Invalid signature: 0x0012\n");
}

}  // namespace
}  // namespace tavorin
