/*
 * Checks a variable-length record: a two-byte header followed by typed entries, boards as type 0
 * and the supply voltage as type 1. Reading keeps each whole entry, logs one that is cut by the
 * record's end, and throws on a revision or type it does not know. Writing puts the boards first
 * and then one supply entry, even if none was read, so the bytes may differ from the input while
 * the meaning stays. The text form nests the same way, board within record and channel within
 * board, and each level has its own way of handling a bad part.
 */
#include "data/config/RaskBoardConfig.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"
#include "data/TavorinConfig.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

RaskBoardConfig readRaskBoard(const Bytes& bytes) { return test::readEntry<RaskBoardConfig>(bytes); }

Bytes record(std::initializer_list<Bytes> entries)
{
    // The header goes in before the length is taken, because the length counts its own two bytes.
    // The top four bits of the first byte hold the revision, so these records must stay below 4096
    // bytes to keep it at 0.
    Bytes bytes = test::concat(entries);
    bytes.insert(bytes.begin(), {0x00, 0x00});
    bytes[0] = static_cast<unsigned char>(bytes.size() >> 8);
    bytes[1] = static_cast<unsigned char>(bytes.size());
    return bytes;
}

// 0x3F sets all six enable flags. 0x39 is 11 10 01 in binary, which gives capacitiveFeedback 3,
// resistiveFeedback 2 and inputSelect 1. The last two bytes are the cutoff, high byte first:
// 0x03E8 is 1000.
const Bytes kChannel{0x3F, 0x39, 0x65, 0x2D, 0x03, 0xE8};
const Bytes kDefaultChannel{0x00, 0x00, 0x00, 0x00, 0x00, 0x64};
// Type 0, stack position 3 and four channels of six bytes make 2 + 4 × 6 = 26 bytes. The channels
// must be defined above this line, as constants in one file are initialized in the order they are
// written.
const Bytes kBoard = test::concat({{0x00, 0x03}, kChannel, kDefaultChannel, kDefaultChannel, kDefaultChannel});
// Type 1, both flags set, voltage 245 (0xF5) and reserved 7.
const Bytes kIEPE{0x01, 0x03, 0xF5, 0x07};
const Bytes kDefaultIEPE{0x01, 0x00, 0x00, 0x00};

TEST(RaskBoardConfig, DefaultRecord)
{
    const RaskBoardConfig config;
    EXPECT_EQ(test::bytesOf(config), (Bytes{0x00, 0x06, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(config.GetConfigType(), CONFIG_RASK_BOARD);
    EXPECT_EQ(narrow(TavorinConfig::GetName(config.GetConfigType())), "RaskBoardConfig");
    EXPECT_EQ(narrow(config.ToString()),
              "RaskBoardConfig --configRevision=0 --voltageIEPE=\"IEPEVoltage --enable=false --potEnable=false "
              "--voltage=0 --reserved=0\"");
    // A header alone is a valid record of length 2. It grows to six bytes when written, since the
    // default supply is added.
    const RaskBoardConfig empty = readRaskBoard({0x00, 0x02});
    EXPECT_TRUE(empty.nonDiffBoard.empty());
    EXPECT_EQ(test::bytesOf(empty), test::bytesOf(config));
}

TEST(RaskBoardConfig, Records)
{
    // A cut entry ends the reading without an exception, and what was read before it stays. In the
    // cut board case the second board starts at 2 + 26 = 28 and needs 26 bytes, but the record
    // ends at 53, one short. The written column is the normal form: boards, then a single supply.
    const struct {
        const char* name;
        Bytes bytes;
        std::size_t boards;
        std::vector<std::string> lines;
        Bytes written;
    } cases[] = {
        {"board and supply", record({kBoard, kIEPE}), 1, {}, record({kBoard, kIEPE})},
        {"supply written last", record({kIEPE, kBoard, kBoard}), 2, {}, record({kBoard, kBoard, kIEPE})},
        {"the later supply wins", record({kIEPE, kDefaultIEPE}), 0, {}, record({kDefaultIEPE})},
        {"cut board", record({kBoard, Bytes(kBoard.begin(), kBoard.end() - 1)}), 1,
         {"RaskBoardConfig entry cut by the record's end: type=0, size=26, offset=28, totalLength=53"},
         record({kBoard, kDefaultIEPE})},
        {"cut supply", record({kIEPE, {0x01, 0x01}}), 0,
         {"RaskBoardConfig entry cut by the record's end: type=1, size=4, offset=6, totalLength=8"}, record({kIEPE})},
    };
    for (const auto& c : cases) {
        // The capture must exist before the record is read, or the lines about cut entries would
        // be missed.
        test::LogCapture log(0);
        const RaskBoardConfig config = readRaskBoard(c.bytes);
        EXPECT_EQ(log.Texts(), c.lines) << c.name;
        EXPECT_EQ(config.nonDiffBoard.size(), c.boards) << c.name;
        EXPECT_EQ(test::hex(test::bytesOf(config)), test::hex(c.written)) << c.name;
        // What is written reads back with the same boards.
        EXPECT_EQ(readRaskBoard(test::bytesOf(config)).ToString(), config.ToString()) << c.name;
    }
    const RaskBoardConfig config = readRaskBoard(record({kBoard, kIEPE}));
    EXPECT_EQ(config.nonDiffBoard[0].stackPosition, 3);
    const ChannelConfig& channel = config.nonDiffBoard[0].channelConfig[0];
    EXPECT_TRUE(channel.inputSelectEnable && channel.currentInjectPotEnable);
    EXPECT_EQ(channel.inputSelect, 1u);
    EXPECT_EQ(channel.resistiveFeedback, 2u);
    EXPECT_EQ(channel.capacitiveFeedback, 3u);
    EXPECT_EQ(channel.lowPassCutoffFrequency, 1000);
    EXPECT_TRUE(config.voltageIEPE.enable && config.voltageIEPE.potEnable);
    EXPECT_EQ(config.voltageIEPE.voltage, 245);
    EXPECT_EQ(config.voltageIEPE.reserved, 7);
}

TEST(RaskBoardConfig, UnreadableRecords)
{
    Bytes newerBoard = kBoard;
    // Adding 0x20 to the stack position byte is read as board revision 1, and the position bits
    // stay 3.
    newerBoard[1] = 0x23;
    // Here the whole record is refused, unlike a cut entry. The exception carries a fixed message,
    // and the log line adds the numbers where there are some. In the entry type case a good supply
    // comes first and does not save the record.
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
        const char* line;
    } cases[] = {
        {"record revision", {0x10, 0x02}, "Unsupported RaskBoard configuration version",
         "Unsupported RaskBoard configuration version: 1, max=0"},
        {"entry type", record({kIEPE, {0x07, 0x00}}), "Unknown board type for Rask", "Unknown Rask board type=7"},
        {"board revision", record({newerBoard}), "Unsupported non-differential industrial board revision",
         "Unsupported non-differential industrial board revision: 1, max=0"},
        {"beyond the input", {0x00, 0x07, 0x01, 0x00, 0x00, 0x00}, "RaskBoardConfig totalLength > input",
         "RaskBoardConfig totalLength > input: 7 > 6"},
        {"no header", {0x00}, "RaskBoardConfig too short for header", "RaskBoardConfig too short for header"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf([&] { readRaskBoard(c.bytes); }), c.error) << c.name;
        EXPECT_TRUE(test::logged(log, c.line)) << c.name;
    }
}

TEST(RaskBoardConfig, RecordsTooLongAreRefused)
{
    RaskBoardConfig config;
    config.nonDiffBoard.resize(157);  // 2 + 157 × 26 + 4 = 4088 bytes
    EXPECT_EQ(test::bytesOf(config).size(), 4088u);
    // 2 + 158 × 26 + 4 = 4114 is 0x1012, which no longer fits the twelve length bits and would
    // spill into the revision.
    config.nonDiffBoard.resize(158);
    test::LogCapture log(0);
    // A byte already in the buffer shows that a refused write leaves the caller's bytes as they
    // were.
    Bytes bytes{0xAA};
    EXPECT_EQ(test::errorOf([&] { config.GetBytes(bytes); }), "RaskBoardConfig too long for the generic header");
    EXPECT_EQ(bytes, Bytes{0xAA});
}

TEST(RaskBoardConfig, ChannelReadableForms)
{
    // The four flags together choose the mode, and combinations that match none of the known ones
    // read Custom without any settings. In these rows RF goes with AC coupling and its absence
    // with DC. The shown gain depends on more than the gain byte: 0x57 reads 7 with inputSelect 1
    // and 70 with inputSelect 0.
    enum Flags : unsigned { RF = 1, CF = 2, CI = 4, CP = 8 };
    const struct {
        unsigned flags;
        unsigned inputSelect;
        unsigned feedback;
        unsigned gain;
        unsigned current;
        const char* readable;
    } cases[] = {
        {RF | CI | CP, 1, 0, 0x65, 45, ", Mode: IEPE, Current Inject: 4 mA, Coupling: AC, Gain: 50, Low Pass Filter: 1000 Hz"},
        {RF | CI | CP, 1, 0, 0x05, 45, ", Mode: IEPE, Current Inject: 4 mA, Coupling: AC, Gain: 0.5, Low Pass Filter: 1000 Hz"},
        {RF, 1, 2, 0x53, 0, ", Mode: Voltage, Coupling: AC, Gain: 1200, Low Pass Filter: 1000 Hz"},
        {RF, 1, 0, 0x57, 0, ", Mode: Voltage, Coupling: AC, Gain: 7, Low Pass Filter: 1000 Hz"},
        {RF, 0, 0, 0x57, 0, ", Mode: Voltage, Coupling: AC, Gain: 70, Low Pass Filter: 1000 Hz"},
        {CP, 1, 0, 0x65, 0, ", Mode: Voltage, Coupling: DC, Gain: 500, Low Pass Filter: 1000 Hz"},
        {CI | CP, 1, 0, 0x09, 19, ", Mode: Resistive, Current Inject: 1, Coupling: DC, Gain: 9, Low Pass Filter: 1000 Hz"},
        {CI, 0, 0, 0, 0, ", Mode: Custom"},
        {CF | CI | CP, 0, 0, 0, 0, ", Mode: Custom"},
        {RF | CI, 0, 0, 0, 0, ", Mode: Custom"},
        {RF | CF | CP, 0, 0, 0, 0, ", Mode: Charge, <Unable to show settings>"},
        {RF | CF | CI, 0, 0, 0, 0, ", Mode: Custom"},
    };
    for (const auto& c : cases) {
        ChannelConfig channel;
        channel.resistiveFeedbackSelectEnable = (c.flags & RF) != 0;
        channel.capacitiveFeedbackSelectEnable = (c.flags & CF) != 0;
        channel.currentInjectEnable = (c.flags & CI) != 0;
        channel.currentInjectPotEnable = (c.flags & CP) != 0;
        channel.inputSelectEnable = channel.gainPotEnable = true;
        channel.inputSelect = c.inputSelect;
        channel.resistiveFeedback = c.feedback;
        channel.amplifierGain = static_cast<std::uint8_t>(c.gain);
        // The current is kept in tenths and cut, not rounded: 45 shows as 4 and 19 as 1. The
        // supply's 245 shows as 24 in the same way.
        channel.injectCurrent = static_cast<std::uint8_t>(c.current);
        channel.lowPassCutoffFrequency = 1000;
        EXPECT_EQ(narrow(channel.ToSimpleString()), c.readable);
    }
    IEPE_voltage supply;
    supply.enable = true;
    supply.voltage = 245;
    EXPECT_EQ(narrow(supply.ToSimpleString()), "  IEPE Voltage: Enabled: yes, Voltage: 24 V");
}

TEST(RaskBoardConfig, TextForms)
{
    const RaskBoardConfig config = readRaskBoard(record({kBoard, kBoard, kIEPE}));
    const RaskBoardConfig readBack(config.ToString());
    EXPECT_EQ(readBack.ToString(), config.ToString());
    // Comparing the bytes as well catches a field that the text form leaves out, which equal texts
    // alone would hide.
    EXPECT_EQ(test::bytesOf(readBack), test::bytesOf(config));
    EXPECT_EQ(narrow(config.nonDiffBoard[0].channelConfig[1].ToString()),
              "ChannelConfig --inputSelectEnable=false --resistiveFeedbackSelectEnable=false "
              "--capacitiveFeedbackSelectEnable=false --currentInjectEnable=false --gainPotEnable=false "
              "--currentInjectPotEnable=false --inputSelect=0 --resistiveFeedback=0 --capacitiveFeedback=0 "
              "--amplifierGain=0 --injectCurrent=0 --lowPassCutoffFrequency=100");

    // The text's cutoff default is 0; a channel not given keeps the object's.
    const IndustrialBoardNonDiff three(L"IndustrialBoardNonDiff --stackPosition=2 --channelConfig=ChannelConfig "
                                       L"--channelConfig=\"C --amplifierGain=5\" --channelConfig=C");
    EXPECT_EQ(three.channelConfig[0].lowPassCutoffFrequency, 0);
    // The options fill the channels by position: the second one lands in index 1, and three
    // options never reach index 3.
    EXPECT_EQ(three.channelConfig[1].amplifierGain, 5);
    EXPECT_EQ(three.channelConfig[3].lowPassCutoffFrequency, 100);
    {
        test::LogCapture log(0);
        // A bad channel does not make the board fail. It uses up its place and keeps the default,
        // cutoff 100, so the fifth option finds all four places taken and is ignored with a log
        // line.
        const IndustrialBoardNonDiff odd(L"B --channelConfig=\"C --inputSelect=x\" --channelConfig=C --channelConfig=C "
                                         L"--channelConfig=C --channelConfig=\"C --amplifierGain=9\"");
        const auto texts = log.Texts();
        EXPECT_EQ(odd.channelConfig[0].lowPassCutoffFrequency, 100);
        ASSERT_EQ(texts.size(), 3u);
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with the prefix.
        EXPECT_EQ(texts[0].rfind("ChannelConfig exception: ", 0), 0u);
        EXPECT_EQ(texts[1].rfind("ChannelConfig descriptor exception=ChannelConfig exception: ", 0), 0u);
        EXPECT_NE(texts[1].find(", for arguments=\"C --inputSelect=x\""), std::string::npos);
        EXPECT_EQ(texts[2], "IndustrialBoardNonDiff has 4 channels, ignored channelConfig=\"C --amplifierGain=9\"");
    }
    {
        // Failing boards and supply are left out, and their messages thrown together.
        test::LogCapture log(0);
        const std::string error = test::errorOf([] {
            RaskBoardConfig(L"R --nonDiffBoard=\"B --stackPosition=x\" --nonDiffBoard=B --voltageIEPE=\"V --voltage=x\"");
        });
        // The board's message comes first and the supply's follows, so one failure does not stop
        // the other from being reported.
        EXPECT_EQ(error.rfind("IndustrialBoardNonDiff exception: ", 0), 0u) << error;
        EXPECT_NE(error.find("IEPE_voltage exception: "), std::string::npos) << error;
        EXPECT_TRUE(test::logged(log, "exception=IndustrialBoardNonDiff exception: "));
        EXPECT_TRUE(test::logged(log, ", for arguments=\"V --voltage=x\""));
    }
    test::LogCapture log(-1);
    // An option without its value is a parser error and gets the class's prefix. A value out of
    // bounds, as in the next check, keeps the bare message. The limit of 15 is what the header's
    // four revision bits can hold.
    EXPECT_EQ(test::errorOf([] { RaskBoardConfig(L"R --voltageIEPE"); }).rfind("RaskBoardConfig exception: ", 0), 0u);
    EXPECT_EQ(test::errorOf([] { RaskBoardConfig(L"R --configRevision=16"); }), "number=16 out of range[0,15]");
    std::ostringstream printed;
    printed << RaskBoardConfig::GetOptionDescription() << IndustrialBoardNonDiff::GetOptionDescription()
            << ChannelConfig::GetOptionDescription() << IEPE_voltage::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("RaskBoardConfig allowed options:", 0), 0u);
    for (const char* caption : {"GenericConfig allowed options:", "IndustrialBoardNonDiff allowed options:",
                                "ChannelConfig options:", "voltageIEPE allowed options:"}) {
        EXPECT_NE(printed.str().find(caption), std::string::npos) << caption;
    }
}

}  // namespace
}  // namespace tavorin
