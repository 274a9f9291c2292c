// The CSV replay's reading of a file: numbers in comment lines, the header
// scan for nodes and sampling rates, legends and sample lines.
#include <gtest/gtest.h>

#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/logger/CSVLogWriter.h"
#include "tests/io/logger/CSVReplaySupport.h"

namespace tavorin::test {
namespace {

// One call of GetNumberFromString: the text, the marker to look for, and the expected result and
// number.
struct NumberCase {
    std::string text;
    std::string marker;
    bool found;
    unsigned number;
};

TEST(CSVLogReaderNumber, AfterTheMarkerUpToABlank)
{
    // The digits must be followed by a further character, a blank in the cases that succeed: "Node
    // 12 (x" gives 12, but "Node 12" ends with its digits and counts as not found. An empty marker
    // reads from the start of the text, so "42 rest" gives 42 and "abc 1" gives nothing.
    const NumberCase cases[] = {
        {"Node 12 (x", "Node ", true, 12},
        {"Node 12", "Node ", false, 0},
        {"", "Node ", false, 0},
        {"42 rest", "", true, 42},
        {"abc 1", "", false, 0},
        {"x Sampling Rate: 100 Hz", "Sampling Rate: ", true, 100},
        {"Sampling Rate: 100", "Sampling Rate: ", false, 0},
        {"no marker here ", "Node ", false, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("'" + c.text + "' after '" + c.marker + "'");
        // Reset for each case, because a failed search is expected to leave 0 and must not show
        // the number of the case before.
        unsigned number = 0;
        EXPECT_EQ(CSVLogReader::GetNumberFromString(c.text, c.marker, number), c.found);
        EXPECT_EQ(number, c.number);
    }
}

using CSVHeaderScan = CSVReplayTest;

struct ScanCase {
    std::string name;
    std::vector<std::string> lines;
    // Expected FoundInfo(): in the cases below 0 when no configuration precedes the legend, 1 for
    // the brief form and 2 for the full one.
    unsigned found;
    // The global sampling rate node 12 is given; 0: none.
    unsigned freq;
};

TEST_F(CSVHeaderScan, NodesAndSamplingRatesOfTheConfigurationBlocks)
{
    const std::string node12 = "# Node 12 (Node revA, 1.2.3)";
    const std::string brief100 = "#   Global: Transmit Data: Yes, Sampling Rate: 100 Hz, Frame Size: 4";
    const std::string legend = "timestamp,node-id,ax,ay,az";
    // The scan works line by line and stops at the legend, so blocks after it count for nothing. A
    // rate goes to the last node named before it: the gateway line names no new node, so its 50 Hz
    // replaces the 100 Hz of node 12. A rate with no node before it, or with no blank after its
    // digits, sets no rate but still counts as found information.
    const ScanCase cases[] = {
        {"brief", {node12, brief100, "# ", legend}, 1, 100},
        {"full", {node12, "#   GlobalSamplingConfig --globalEnable=1 --freq=100 --frameSize=4", "# ", legend}, 2, 100},
        {"gateway block counts for the node before it",
         {node12, brief100, "# ", "# Gateway 1 (Gateway revB, 2.0.0)",
          "#   Global: Transmit Data: Yes, Sampling Rate: 50 Hz, Frame Size: 4", "# ", legend},
         1,
         50},
        {"rate at the end of the line", {node12, "#   Global: Transmit Data: Yes, Sampling Rate: 100", legend}, 1, 0},
        {"rate before any node", {brief100, node12, legend}, 1, 0},
        {"blocks after the legend", {legend, node12, brief100}, 0, 0},
        {"carriage returns", {node12 + "\r", brief100 + "\r", legend + "\r"}, 1, 100},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring file = WriteLines("scan.csv", c.lines);
        const auto reader = std::make_shared<OpenCSVReader>(OnRequest(file), ReplayEnvironment{clock, nullptr});
        EXPECT_EQ(reader->FoundInfo(), c.found);
        // Holds for each case, whatever its comment lines say. With carriage returns it also shows
        // that the last name, "az\r", is read as az, as an incomplete acceleration would be
        // refused.
        EXPECT_TRUE(reader->Columns().accelerometer && reader->Columns().nodeID);
        const TavorinConfig config = reader->Decoder()->getLastConfig(12);
        // Zero stands for a missing sampling configuration and not for a rate of 0, so presence is
        // checked before the rate is read.
        ASSERT_EQ(config.HasConfig(CONFIG_GLOBAL_SAMPLING), c.freq != 0);
        if (c.freq != 0) {
            EXPECT_EQ(config.GetGlobalSamplingConfig().freq, c.freq);
        }
    }
}

// One legend line with the expected result, the one warning it logs (empty for none) and the
// columns afterwards.
struct LegendCase {
    std::string line;
    bool valid;
    std::string warning;
    LogColumns columns;
};

// Names only the columns that the legend cases vary and leaves the others off. LogColumns takes
// its arguments by position, so the order here must follow its constructor. In the cases below
// quaternionEuler is 1 for the quaternion, 2 for the Euler angles and 3 for both.
LogColumns legendColumns(std::int32_t quaternionEuler, std::int32_t adc, std::int32_t ima, std::int32_t io,
                         std::int32_t custom, bool nodeID = false)
{
    return LogColumns(false, false, nodeID, false, false, false, false, false, false, quaternionEuler, adc, false,
                      false, false, false, ima, io, custom, false);
}

TEST_F(CSVHeaderScan, LegendGroupsAllOrNothing)
{
    // Every column the writer knows, switched on.
    LogWriterCSVSettings every;
    every.columns = LogColumns(true, true, true, true, true, true, true, true, true, 3, 2, true, true, true, true, 3,
                               2, 1, false);
    // What a refused legend leaves: the columns as they were.
    LogColumns untouched;
    untouched.sampleNumber = true;
    // A group with only some of its names refuses the whole legend, even when another group is
    // complete, as roll, pitch and yaw are beside three quaternion names. A line starting with "#"
    // is refused without a warning. For the counted columns, adcX with adc1 gives 2, io with io1
    // gives 1, custom with custom1 gives 1, and a lone ima gives 0. The last case is a round trip:
    // the writer's own legend must bring back the columns it was made from.
    const LegendCase cases[] = {
        {"timestamp,ax,ay", false, "Sample::parseLegend invalid header (missing acceleration item).", untouched},
        {"timestamp,seqNr,slot", false, "Sample::parseLegend invalid header (missing seqNr/index item).", untouched},
        {"timestamp,quat1,quat2,quat3,roll,pitch,yaw", false,
         "Sample::parseLegend invalid header (missing quaternion item).", untouched},
        {"timestamp,cpuTemp,extIn", false, "Sample::parseLegend invalid header (missing status item).", untouched},
        {"timestamp,ax-hg,ay-hg", false, "Sample::parseLegend invalid header (missing high-G acceleration item).",
         untouched},
        {"# timestamp,ax,ay,az", false, "", untouched},
        {"timestamp,io,io1,adcX,adc1,custom,custom1,ima", true, "", legendColumns(0, 2, 0, 1, 1)},
        {"timestamp,quat1,quat2,quat3,quat4", true, "", legendColumns(1, 0, 0, 0, 0)},
        {"timestamp,roll,pitch,yaw", true, "", legendColumns(2, 0, 0, 0, 0)},
        {"timestamp,quat1,quat2,quat3,quat4,roll,pitch,yaw", true, "", legendColumns(3, 0, 0, 0, 0)},
        {"timestamp,node-id\r\n", true, "", legendColumns(0, 0, 0, 0, 0, true)},
        {CSVLogWriter::CreateLegend(every), true, "", every.columns},
    };
    // The file only serves to open a reader; the legends under test are passed to parseCSVHeader
    // directly.
    const std::wstring file = WriteLines("legend.csv", {"timestamp"});
    const auto reader = std::make_shared<OpenCSVReader>(OnRequest(file), ReplayEnvironment{clock, nullptr});
    for (const LegendCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh copy for each case keeps the columns of one legend out of the next and shows
        // whether a refused legend changed anything.
        LogColumns parsed = untouched;
        LogCapture log(-1);
        EXPECT_EQ(reader->parseCSVHeader(c.line, parsed), c.valid);
        EXPECT_EQ(parsed.ToString(), c.columns.ToString());
        const auto texts = log.Texts();
        // The whole list is compared, so a second message fails a case just as a missing one does.
        EXPECT_EQ(texts, c.warning.empty() ? std::vector<std::string>() : std::vector<std::string>{c.warning});
    }
}

TEST_F(CSVHeaderScan, AnInvalidLegendLeavesTheDefaultColumns)
{
    LogCapture log(-1);
    // The line has more cells than the refused legend has names. By that legend ax would be 3; by
    // the default layout 3 is the node, 0 the lost samples and 1, 2, 3 the acceleration.
    const std::wstring file = WriteLines("partial.csv", {"timestamp,ax,ay", "1.5,3,0,1,2,3,4,5,6"});
    const auto samples = ReplayAll(OnRequest(file));
    // The default layout: node, lost samples, then the acceleration.
    ASSERT_EQ(samples.count(3), 1u);
    ASSERT_EQ(samples.at(3).size(), 1u);
    const Sample& sample = samples.at(3).front();
    EXPECT_TRUE(sample.accelValid);
    EXPECT_EQ(sample.accel, (std::array<double, 3>{1, 2, 3}));
    EXPECT_TRUE(sample.compassValid);
    // The warning must appear exactly once for the whole replay.
    EXPECT_EQ(Containing(log.Texts(), "invalid header").size(), 1u);
}

using CSVLines = CSVReplayTest;

TEST_F(CSVLines, CellsGroupsAndDroppedLinesAlikeForEitherLineEnd)
{
    // Two lines after the legend give no sample besides the comment: the one with an empty node-id
    // and the empty one. Rows with a missing or unreadable acceleration cell are kept without an
    // acceleration, so four samples remain, with the timestamps 1.5, 3.5, 4.5 and 5.5.
    const std::vector<std::string> lines = {
        "timestamp,seqNr,slot,index,node-id,ax,ay,az",
        "# a comment",
        "1.5,7,300,2,4,1,2,3",
        "2.5,8,1,0,,1,2,3",
        "3.5,9,1,0,4,1",
        "4.5,10,1,0,4,x,2,3",
        "",
        "5.5,11,1,0,4, 1e1,+2,-3.5e-1trailing",
    };
    // Indexed by variant, 0 for LF and 1 for CR LF, so that both runs can be compared after the
    // loop.
    std::vector<std::string> described[2];
    std::vector<std::string> skipped[2];
    for (const int variant : {0, 1}) {
        SCOPED_TRACE(variant == 0 ? "LF" : "CR LF");
        LogCapture log(0);
        const std::wstring file = WriteLines(variant == 0 ? "lf.csv" : "crlf.csv", lines, variant == 0 ? "\n" : "\r\n");
        const auto samples = ReplayAll(OnRequest(file));
        skipped[variant] = Containing(log.Texts(), "skipping line");
        // All samples belong to node 4; the row with the empty node-id must not turn up under
        // another node.
        ASSERT_EQ(samples.size(), 1u);
        const std::vector<Sample>& node = samples.at(4);
        ASSERT_EQ(node.size(), 4u);
        // The slot keeps only the low eight bits of the cell: 300 - 256 = 44.
        EXPECT_EQ(node[0].slot, 44u);
        EXPECT_EQ(node[0].seqNr, 7u);
        EXPECT_EQ(node[0].index, 2u);
        EXPECT_TRUE(node[0].accelValid);
        EXPECT_DOUBLE_EQ(node[1].timestamp, 3.5);
        // This row ends after ax, and the next one has "x" for ax; either way the whole triple is
        // invalid, not just the one cell.
        EXPECT_FALSE(node[1].accelValid);
        EXPECT_FALSE(node[2].accelValid);
        EXPECT_TRUE(node[3].accelValid);
        // Leading blanks, a plus sign and exponents are accepted, and text after the number is
        // ignored: " 1e1" is 10, "+2" is 2 and "-3.5e-1trailing" is -0.35.
        EXPECT_EQ(node[3].accel, (std::array<double, 3>{10, 2, -0.35}));
        for (const Sample& sample : node) {
            described[variant].push_back(Describe(sample));
        }
    }
    // Comparing the full descriptions covers the fields not checked one by one above.
    EXPECT_EQ(described[0], described[1]);
    EXPECT_EQ(skipped[0], skipped[1]);
    ASSERT_FALSE(skipped[0].empty());
    EXPECT_EQ(skipped[0][0], "skipping line'# a comment'");
    // Each message after the first quotes an empty line, for CR LF too, so no carriage return may
    // be left in the text. The row without a node is therefore dropped without being quoted.
    EXPECT_EQ(Containing(skipped[0], "skipping line''").size(), skipped[0].size() - 1);
}

TEST_F(CSVLines, WithoutANodeColumnTheGivenNodeTakesTheLegendLineToo)
{
    const std::wstring file = WriteLines("bare.csv", {"timestamp,ax,ay,az", "1.0,1,2,3"});
    LogReaderSettings settings = OnRequest(file);
    // The file names no node, so this setting decides which node the samples are filed under.
    settings.validateSettings.nodeID = 5;
    const auto samples = ReplayAll(settings);
    ASSERT_EQ(samples.size(), 1u);
    const std::vector<Sample>& node = samples.at(5);
    // The replay passes over the legend line as well. With a node column its cell there is no
    // number and the line gives no sample; here nothing rules it out, so two lines give two
    // samples.
    ASSERT_EQ(node.size(), 2u);
    EXPECT_FALSE(node[0].timestampValid);
    EXPECT_FALSE(node[0].accelValid);
    // None of the legend's words reads as a number, so the first sample must look just like a
    // newly made one.
    EXPECT_EQ(Describe(node[0]), Describe(Sample()));
    EXPECT_TRUE(node[1].timestampValid);
    EXPECT_TRUE(node[1].accelValid);
}

}  // namespace
}  // namespace tavorin::test
