// MAT export: the column layout and how samples and configurations fill the
// in-memory tables, in one pass and in two.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MATTestSupport.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/TransformSample.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::Cell;
using test::MatNodes;
using test::MatSettings;
using test::SamplingAt;
using test::ReachableMATWriter;
using test::Timed;
using test::kMatSource;
namespace fs = std::filesystem;

// The tests feed samples and configurations straight into a MAT writer and compare the tables it
// holds in memory with expected cells. The parameterised layout cases need only settings, while
// the table tests build on a fixture that installs node answers before a writer exists. A writer
// is driven either in one pass, or with SetPass(0) to count and SetPass(1) to fill from the same
// input. Expected values are chosen so that a shifted row or column gives a different number.
struct LayoutCase {
    std::string name;
    std::wstring columns;
    std::vector<std::string> names;
};

class MATColumnLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MATColumnLayout, NamesFollowTheSwitches)
{
    LogWriterSettings settings;
    settings.matSettings.columns = LogColumns(GetParam().columns);
    EXPECT_EQ(MATLogWriter(settings, kMatSource).GetColumnNames(), GetParam().names);
}

// Every switch off but the counted groups, which each case sets.
const std::wstring kSwitchesOff =
    L"LogColumns --nodeID=false --lostSamples=false --accelerometer=false --compass=false --gyroscope=false "
    L"--rssi=false --rtc=false";
// Quaternions and ADC are the counted groups that the default layout includes, so both need an
// explicit 0 to leave the timestamp alone.
const std::wstring kAllOff = kSwitchesOff + L" --quaternionEuler=0 --adc=0";

// The order of the columns is the writer's own, not that of the switches: EveryGroup passes --adc
// after --temperature, yet adc1 comes before cpuTemp. One switch may yield several columns, as
// --seqNrSlotIndex gives seqNr, slot and index. Negative counts act as 0, and --gps adds nothing
// here because GPS values have a table of their own.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MATColumnLayout,
    testing::Values(
        LayoutCase{"Defaults", L"",
                   {"timestamp", "nodeID", "lostSamples", "ax", "ay", "az", "cx", "cy", "cz", "gx", "gy", "gz", "rssi",
                    "rtc", "quat1", "quat2", "quat3", "quat4", "adc1", "adc2", "adc3", "adc4"}},
        LayoutCase{"AllOff", kAllOff, {"timestamp"}},
        LayoutCase{"QuaternionAndEuler", kSwitchesOff + L" --quaternionEuler=3 --adc=0",
                   {"timestamp", "quat1", "quat2", "quat3", "quat4", "roll", "pitch", "yaw"}},
        LayoutCase{"NegativeCounts", kSwitchesOff + L" --quaternionEuler=0 --adc=-3 --ima=-2 --io=-2 --custom=-4",
                   {"timestamp"}},
        LayoutCase{"EveryGroup",
                   kSwitchesOff + L" --quaternionEuler=0 --sampleNumber=true --seqNrSlotIndex=true --status=true "
                                  L"--accelerometerHighG=true --pressure=true --temperature=true --adc=1 --ima=2 "
                                  L"--io=1 --custom=2 --gps=true",
                   {"timestamp", "sampleNr", "seqNr", "slot", "index", "adc1", "cpuTemp", "bat", "extIn", "axhg",
                    "ayhg", "azhg", "pressure", "temp", "ima1", "ima2", "io1", "custom1", "custom2"}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(MATColumns, PositionsAreOneBasedAndCompanionTablesHaveFixedNames)
{
    const MATLogWriter writer(LogWriterSettings(), kMatSource);
    // Counted through the default layout: timestamp is 1, nodeID 2, lostSamples 3, ax to az 4 to
    // 6, cx to cz 7 to 9, and so gx is 10.
    EXPECT_EQ(writer.GetColPos("gx"), 10.0);
    EXPECT_EQ(writer.GetColPos("adc1"), 19.0);
    // An unknown name answers 0, which cannot be mistaken for a column because positions start at
    // 1.
    EXPECT_EQ(writer.GetColPos("x"), 0.0);
    const std::vector<std::string> gps = MATLogWriter::GetGPSColumnNames();
    // Fatal on a mismatch, since index 20 below is the last one that 21 names allow.
    ASSERT_EQ(gps.size(), 21U);
    EXPECT_EQ(gps[1], "navigationValid");
    EXPECT_EQ(gps[8], "second");
    EXPECT_EQ(gps[20], "horVelocityError");
    // The timestamp comes first, so a status value with index n is found in column n + 1 of its
    // table.
    EXPECT_EQ(MATLogWriter::GetStatusColumnNames(),
              (std::vector<std::string>{"timestamp", "batVoltage", "socVoltage", "tempInside", "tempAmbient",
                                        "powerInputPresent", "powerInputVoltage", "powerConsumption",
                                        "chargeCurrent"}));
}

// Node 4 answers with device ID 7, a 100 Hz configuration and no channels. The answers belong to
// the fixture, so they are still installed when a writer local to a test body is destroyed.
class MATTables : public testing::Test {
protected:
    test::TempDir dir{true};
    MatNodes nodes{{{4, {test::NodeDevice(7), SamplingAt(100), {}}}}};
};

// The expected fill is the smaller of the samples sent and the 100 rows of the table.
struct OnePassCase {
    std::string name;
    unsigned samples;
    std::uint64_t filled;
};

class MATOnePass : public MATTables, public testing::WithParamInterface<OnePassCase> {};

TEST_P(MATOnePass, FillsTheFirstSampleCountRowsAndLeavesTheRestNaN)
{
    ReachableMATWriter writer(MatSettings(L"log.mat", 100), kMatSource);
    // Each timestamp equals the index of the row it should land in, so a skipped or repeated row
    // shows up as a wrong number.
    for (unsigned k = 0; k < GetParam().samples; ++k) {
        writer.ReceivedSample(4, Timed(k));
    }
    const MatArrayInfo& main = writer.nodeData.at(4);
    EXPECT_EQ(main.rows, 100U);
    EXPECT_EQ(main.count, GetParam().filled);
    // With 150 samples, row 99 still holds 99.0: the 50 later samples neither overwrite a row nor
    // extend the table. With 40 samples the last filled row is 39.
    EXPECT_EQ(Cell(main, GetParam().filled - 1, 0), static_cast<double>(GetParam().filled - 1));
    // The node ID column holds the device ID 7, not the address 4 under which the samples arrive.
    EXPECT_EQ(Cell(main, GetParam().filled - 1, 1), 7.0);
    // A full table has no row left to check. Cell(main, 100, 0) would not fail but read element
    // 100, which is the first cell of the node ID column.
    if (GetParam().filled < 100) {
        EXPECT_TRUE(std::isnan(Cell(main, GetParam().filled, 0)));
        EXPECT_TRUE(std::isnan(Cell(main, 99, 0)));
    }
    // The library's configuration is recorded before the first row.
    EXPECT_EQ(writer.configInfo.at(4).configs.at(0), SamplingAt(100).ToString());
    EXPECT_EQ(writer.configInfo.at(4).samplingRate, 100.0);
    writer.Close();
    EXPECT_TRUE(fs::exists("log.mat"));
}

INSTANTIATE_TEST_SUITE_P(Counts, MATOnePass,
                         testing::Values(OnePassCase{"MoreThanRows", 150, 100}, OnePassCase{"FewerThanRows", 40, 40}),
                         [](const testing::TestParamInfo<OnePassCase>& info) { return info.param.name; });

TEST_F(MATTables, UntimedSamplesMakeTablesButNoRow)
{
    LogWriterSettings settings = MatSettings(L"log.mat", 10);
    // GPS values go to a separate table, so this shows that the companion table is made and left
    // empty in the same way.
    settings.matSettings.columns.gps = true;
    ReachableMATWriter writer(settings, kMatSource);
    Sample untimed;
    untimed.gps = std::make_shared<GPSsample>();
    writer.ReceivedSample(4, untimed);
    EXPECT_EQ(writer.nodeData.at(4).count, 0U);
    EXPECT_EQ(writer.nodeData.at(4).rows, 10U);
    EXPECT_EQ(writer.gpsData.at(4).count, 0U);
    // The configuration is recorded together with the first row, so without a row there is no
    // entry for the node.
    EXPECT_EQ(writer.configInfo.count(4), 0U);
}

TEST_F(MATTables, LiveRecordingWithoutSampleCountLeavesNoFile)
{
    // With a sample count of 0 and no counting pass, nothing tells the writer how many rows to
    // reserve.
    ReachableMATWriter writer(MatSettings(L"log.mat", 0), kMatSource);
    writer.ReceivedSample(4, Timed(1));
    EXPECT_TRUE(fs::exists("log.mat"));
    EXPECT_NO_THROW(writer.Close());
    // The file was there while the writer was open, so it is Close that takes it away, and it does
    // so without throwing.
    EXPECT_FALSE(fs::exists("log.mat"));
}

class MATTwoPasses : public MATTables, public testing::WithParamInterface<std::uint64_t> {};

TEST_P(MATTwoPasses, CountThenFill)
{
    const std::uint64_t sampleCount = GetParam();
    ReachableMATWriter writer(MatSettings(L"log.mat", sampleCount), kMatSource);
    // Both passes must get the same input, because the counts from pass 0 size the tables that
    // pass 1 fills.
    const auto deliver = [&writer] {
        writer.ReceivedConfig(4, SamplingAt(50));
        writer.ReceivedSample(4, Timed(1));
        // Node 9 has no installed answers and its sample has no timestamp, so it never gets a row.
        writer.ReceivedSample(9, Sample());
        writer.ReceivedSample(4, Timed(2));
        // No sample lies between these two configurations, so both apply from row 2 and the later
        // one, 70 Hz, replaces the 60 Hz one.
        writer.ReceivedConfig(4, SamplingAt(60));
        writer.ReceivedConfig(4, SamplingAt(70));
        writer.ReceivedSample(4, Timed(3));
    };
    writer.SetPass(0);
    deliver();
    // Pass 0 only counts; a configuration kept here would be recorded a second time in pass 1.
    EXPECT_TRUE(writer.configInfo.empty());
    // The three timestamped samples of node 4 are added to the configured count, giving 3 rows for
    // a count of 0 and 5 rows for a count of 2.
    EXPECT_EQ(writer.nodeData.at(4).rows, sampleCount + 3);
    writer.SetPass(1);
    deliver();
    const MatArrayInfo& main = writer.nodeData.at(4);
    EXPECT_EQ(main.count, 3U);
    // The storage covers the unfilled rows too, so a count of 2 leaves two spare rows behind the
    // three filled ones.
    EXPECT_EQ(main.data.size(), (sampleCount + 3) * main.cols);
    EXPECT_EQ(Cell(main, 2, 0), 3.0);
    const MatConfigInfo& info = writer.configInfo.at(4);
    // The rate comes from the first delivered configuration. It is neither the later 70 Hz nor the
    // 100 Hz that the fixture's node would answer.
    EXPECT_EQ(info.samplingRate, 50.0);
    // Entries are keyed by the first row they apply to, here 0 and 2.
    ASSERT_EQ(info.configs.size(), 2U);
    EXPECT_EQ(info.configs.at(0), SamplingAt(50).ToString());
    EXPECT_EQ(info.configs.at(2), SamplingAt(70).ToString());
    writer.Close();
    // A node without any timestamped sample keeps a table only when rows were given.
    EXPECT_EQ(writer.nodeData.count(9), sampleCount == 0 ? 0U : 1U);
}

INSTANTIATE_TEST_SUITE_P(SampleCounts, MATTwoPasses, testing::Values(0U, 2U));

TEST_F(MATTables, GroupValuesLandInTheirColumns)
{
    Channel three;
    three.nValues = 2;
    Channel five;
    five.nValues = 1;
    // Custom columns are laid out from the channel map: channel 3 takes custom1 and custom2 with
    // its two values, channel 5 takes custom3. These answers replace the fixture's until the end
    // of the test, so they must be in place before the writer.
    MatNodes custom{{{4, {test::NodeDevice(7), TavorinConfig(), {{3, three}, {5, five}}}}}};
    LogWriterSettings settings = MatSettings(L"log.mat", 3);
    settings.matSettings.columns =
        LogColumns(kSwitchesOff + L" --quaternionEuler=0 --adc=2 --io=2 --custom=3 --gps=true --statusRaw=true");
    ReachableMATWriter writer(settings, kMatSource);
    Sample sample = Timed(1.5);
    // Three values for two columns: ADC columns start at key 1, so key 0 is left out and adc1 gets
    // 11.0. The io columns start at key 0, so there key 2 is left out.
    sample.adc = {{0, 10.0}, {1, 11.0}, {2, 12.0}};
    sample.io = {{0, 20.0}, {1, 21.0}, {2, 22.0}};
    sample.custom = {{5, {55.0}}};
    sample.gps = std::make_shared<GPSsample>();
    sample.gps->navigationValid = true;
    sample.gps->positionValid = true;
    sample.gps->latitude = 52.5;
    // The scaled value 21.5 and the raw value 215 differ, so the table shows which one --statusRaw
    // selects.
    sample.status[STATUS_TEMP_INSIDE] = StatusValue{true, 21.5, 215};
    writer.ReceivedSample(4, sample);

    const MatArrayInfo& main = writer.nodeData.at(4);
    ASSERT_EQ(main.cols, 8U);  // timestamp adc1 adc2 io1 io2 custom1-3
    const std::vector<double> row = {Cell(main, 0, 0), Cell(main, 0, 1), Cell(main, 0, 2), Cell(main, 0, 3),
                                     Cell(main, 0, 4), Cell(main, 0, 5), Cell(main, 0, 6), Cell(main, 0, 7)};
    EXPECT_EQ(std::vector<double>(row.begin(), row.begin() + 5), (std::vector<double>{1.5, 11.0, 12.0, 20.0, 21.0}));
    // Channel 3 sent nothing. Its two columns stay NaN instead of being closed up, which keeps
    // channel 5 in custom3.
    EXPECT_TRUE(std::isnan(row[5]) && std::isnan(row[6]));
    EXPECT_EQ(row[7], 55.0);

    const MatArrayInfo& gps = writer.gpsData.at(4);
    EXPECT_EQ(Cell(gps, 0, 1), 1.0);
    // An unset validity flag is written as 0, whereas the values that no flag covers, checked
    // next, stay NaN.
    EXPECT_EQ(Cell(gps, 0, 2), 0.0);
    for (std::uint64_t column = 3; column <= 8; ++column) {
        EXPECT_TRUE(std::isnan(Cell(gps, 0, column))) << column;
    }
    EXPECT_EQ(Cell(gps, 0, 9), 52.5);
    EXPECT_TRUE(std::isnan(Cell(gps, 0, 11)));

    const MatArrayInfo& status = writer.statusData.at(4);
    EXPECT_EQ(Cell(status, 0, 0), 1.5);
    EXPECT_EQ(Cell(status, 0, STATUS_TEMP_INSIDE + 1), 215.0);
    EXPECT_TRUE(std::isnan(Cell(status, 0, STATUS_BAT_VOLTAGE + 1)));
}

TEST_F(MATTables, SurplusSensorValuesAreDroppedWithOneLine)
{
    LogWriterSettings settings = MatSettings(L"log.mat", 3);
    settings.matSettings.columns.sensors = true;
    ReachableMATWriter writer(settings, kMatSource);
    Sample first = Timed(1);
    // The first sample fixes the width of the sensor table: one timestamp and two values make 3
    // columns.
    first.axisData = {AxisData{CONFIG_QUAD_AXIS, 3, {1.0, 2.0}}};
    Sample wider = Timed(2);
    // Only 3.0 and 4.0 fit into the two value columns; 5.0 and 6.0 are dropped, but the row itself
    // is kept.
    wider.axisData = {AxisData{CONFIG_QUAD_AXIS, 3, {3.0, 4.0, 5.0, 6.0}}};
    test::LogCapture capture(-1);
    writer.ReceivedSample(4, first);
    writer.ReceivedSample(4, wider);
    writer.ReceivedSample(4, wider);
    const auto lines = capture.Texts();

    ASSERT_EQ(writer.sensorData.at(4).size(), 1U);
    const MatArrayInfo& sensor = writer.sensorData.at(4).begin()->second;
    EXPECT_EQ(sensor.cols, 3U);
    EXPECT_EQ(sensor.count, 3U);
    EXPECT_EQ((std::vector<double>{Cell(sensor, 1, 0), Cell(sensor, 1, 1), Cell(sensor, 1, 2)}),
              (std::vector<double>{2.0, 3.0, 4.0}));
    EXPECT_EQ(Cell(sensor, 2, 0), 2.0);
    std::size_t surplusLines = 0;
    for (const std::string& line : lines) {
        surplusLines += line.find("rest dropped") != std::string::npos ? 1 : 0;
    }
    // Two samples were too wide, yet the message appears once, so a long recording does not repeat
    // it for each sample.
    EXPECT_EQ(surplusLines, 1U);
}

TEST_F(MATTables, TableMadeBeforeTheCountsSettledIsWidenedAtItsFirstRow)
{
    MatNodes adcNodes{{{4, {test::NodeDevice(7), TavorinConfig(), {}}}}};
    LogWriterSettings settings = MatSettings(L"log.mat", 2);
    settings.matSettings.columns = LogColumns(kSwitchesOff + L" --quaternionEuler=0 --adc=1");
    ReachableMATWriter writer(settings, kMatSource);
    writer.SetPass(0);
    writer.ReceivedSample(4, Timed(1));
    // Pass 0 made the table with timestamp and adc1. Cutting it to one column imitates a table
    // whose counts were not known yet.
    writer.nodeData.at(4).cols = 1;  // as if made while another thread held the files
    writer.SetPass(1);
    Sample sample = Timed(1);
    sample.adc = {{1, 3.0}};
    writer.ReceivedSample(4, sample);
    const MatArrayInfo& main = writer.nodeData.at(4);
    EXPECT_EQ(main.cols, 2U);
    // The storage has to grow along with the column count, or the cells of adc1 would lie outside
    // it.
    EXPECT_EQ(main.data.size(), main.rows * 2);
    EXPECT_EQ(Cell(main, 0, 1), 3.0);
    EXPECT_TRUE(std::isnan(Cell(main, 1, 0)));
}

// A node without a serial number answers 0 on every row: its id is asked
// for again only once the decoder's tables moved, and the id it gets then
// reaches the rows from there on.
TEST_F(MATTables, NodeIDOfANodeWithoutSerialIsAskedAgainOnlyWhenItsDecoderMoves)
{
    // Shared between the callback and the test body, so the test can count the questions and
    // change the answer while the writer is in use.
    struct Answers {
        unsigned asked = 0;
        unsigned long device = 0;
    };
    const auto answers = std::make_shared<Answers>();
    LogColumnsNodeSource source;
    source.deviceInfo = [answers](const std::wstring&, std::uint32_t) {
        ++answers->asked;
        return DeviceInfo(answers->device);
    };
    // Puts the fixture's answers back at the end of the scope, also when an assertion leaves the
    // test early. The writer is declared later and so is destroyed while this source is still
    // installed.
    struct Installed {
        LogColumnsNodeSource previous;
        ~Installed() { LogColumns::SetNodeSource(previous); }
    } installed{LogColumns::SetNodeSource(source)};

    LogWriterSettings settings = MatSettings(L"log.mat", 5);
    settings.matSettings.columns = LogColumns(kAllOff);
    settings.matSettings.columns.nodeID = true;
    ReachableMATWriter writer(settings, kMatSource);
    const auto decoder = std::make_shared<TransformSample>(L"node-id-decoder", CONNECTION_UNKNOWN);
    writer.SetDecoder(decoder);

    writer.ReceivedSample(4, Timed(1));
    writer.ReceivedSample(4, Timed(2));
    EXPECT_EQ(answers->asked, 1U) << "the decoder did not move";
    answers->device = 7;
    // The device would now answer 7, but the decoder has not changed, so this row keeps the 0
    // already known.
    writer.ReceivedSample(4, Timed(3));
    EXPECT_EQ(answers->asked, 1U);
    // Storing a serial response changes the decoder's tables, which makes the writer ask again at
    // the next sample.
    decoder->setSerialInfo(4, ServiceResponseGetSerialNr());
    writer.ReceivedSample(4, Timed(4));
    writer.ReceivedSample(4, Timed(5));
    EXPECT_EQ(answers->asked, 2U) << "an id once known is kept";

    const MatArrayInfo& main = writer.nodeData.at(4);
    ASSERT_EQ(main.cols, 2U);
    const std::vector<double> ids = {Cell(main, 0, 1), Cell(main, 1, 1), Cell(main, 2, 1), Cell(main, 3, 1),
                                     Cell(main, 4, 1)};
    // Rows already written are not corrected: the first three keep 0 and only the last two carry
    // 7.
    EXPECT_EQ(ids, (std::vector<double>{0, 0, 0, 7, 7}));
}

}  // namespace
}  // namespace tavorin
