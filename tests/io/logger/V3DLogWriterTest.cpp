// The tab-separated biomechanics export: header rows, column sets, rows per
// timestamp, the rows held back, and the file as generic readers see it.
#include "io/logger/V3DLogWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "support/SourceNodeTable.h"
#include "WrittenText.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "io/CompressStream.h"
#include "io/ConnectionHandler.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::TableNode;

// Feeds hand-built samples to a V3DLogWriter and compares the text file it leaves behind with
// expected lines. A SourceNodeTable registered under this source name supplies the nodes, and the
// writer is given the same name, so the two meet through it. The column set is fixed around the
// first sample, which is why the tables are filled before the writer receives anything. Rows stay
// in the writer's memory for a while, so the tests read the file after Close, after the
// destructor, or after an explicit flush of what was already written.
const std::wstring kV3DLogWriterSource = L"v3d-writer-source";

// Columns not named here keep their LogColumns defaults. Expected headers such as ax_5, ay_5, az_5
// alone hold only while those defaults are off, so a new column that defaults to on has to be
// cleared here too.
LogColumns noColumns()
{
    LogColumns columns;
    columns.nodeID = columns.lostSamples = columns.accelerometer = columns.compass = columns.gyroscope = false;
    columns.rssi = columns.rtc = false;
    columns.quaternionEuler = columns.adc = columns.ima = columns.io = columns.custom = 0;
    return columns;
}

// Only the timestamp is marked valid. The other fields keep their defaults, so a test turns on
// just the values it wants to see in a row.
Sample at(double timestamp)
{
    Sample sample;
    sample.timestampValid = true;
    sample.timestamp = timestamp;
    return sample;
}

Sample accelAt(double timestamp, double x, double y, double z)
{
    Sample sample = at(timestamp);
    sample.accelValid = true;
    sample.accel = {x, y, z};
    return sample;
}

// Counts separators, so empty fields count as well, including one at the end of the line: "1\t\t"
// gives 3. An empty line gives 1.
std::size_t fieldCount(const std::string& line)
{
    return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
}

// GoogleTest builds a new fixture object for each test, so a test gets its own directory and file.
class V3DWriterFile : public testing::Test {
protected:
    // The columns are cleared before configure runs, so a test names only what it needs and may
    // still call SetAllDefaults to undo the clearing. An empty function, as in the cases that pass
    // {}, has to be skipped because calling one throws std::bad_function_call.
    LogWriterSettings Settings(const std::function<void(LogWriterV3DSettings&)>& configure = {}) const
    {
        LogWriterSettings settings = test::WriterSettingsFor(path);
        settings.v3dSettings.columns = noColumns();
        if (configure) {
            configure(settings.v3dSettings);
        }
        return settings;
    }
    // Reads what has reached the file. Rows the writer still holds, or text in its stream buffer,
    // do not show up here.
    std::string Text() const { return test::FileText(path); }
    std::vector<std::string> Lines() const { return test::SplitLines(Text()); }

    // Must stay declared before path: members are initialised in declaration order, and path is
    // built from dir.Path().
    test::TempDir dir;
    fs::path path = dir.Path() / "run.v3d";
};

// One run of the writer: its settings, the nodes known at the start, the samples in the order they
// arrive, and the complete file expected, header included.
struct FileCase {
    std::string name;
    std::function<void(LogWriterV3DSettings&)> configure;
    std::vector<TableNode> nodes;
    // The number is the first field of a TableNode, not the node ID in the column names. A sample
    // for 3 with the node {3, 5, false, 100} lands in the columns ending in _5. At least one
    // sample is needed, since the test reuses the first one's number after closing.
    std::vector<std::pair<unsigned, Sample>> samples;
    std::vector<std::string> expected;
    // Listed by the source only after the first sample.
    std::vector<TableNode> lateNodes = {};
};

class V3DWriterFiles : public V3DWriterFile, public testing::WithParamInterface<FileCase> {};

// Late nodes join the table right after the first sample, when the columns are already settled.
// The closed file is then compared twice: by lines with the expected ones, and as whole text with
// itself after more calls, so that even a stray line feed would be noticed.
TEST_P(V3DWriterFiles, WritesHeaderAndRows)
{
    const FileCase& c = GetParam();
    test::SourceNodeTable nodes(kV3DLogWriterSource, c.nodes);
    // Held by pointer so that the destructor can run before the last look at the file.
    auto writer = std::make_unique<V3DLogWriter>(Settings(c.configure), kV3DLogWriterSource);
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        writer->ReceivedSample(c.samples[i].first, c.samples[i].second);
        if (i == 0) {
            for (const TableNode& late : c.lateNodes) {
                nodes.Add(late);
            }
        }
    }
    writer->Close();
    const std::string written = Text();
    EXPECT_EQ(test::SplitLines(written), c.expected);

    // Closed: a further sample, Close and the destructor add nothing.
    writer->ReceivedSample(c.samples.front().first, at(99));
    writer->Close();
    writer.reset();
    EXPECT_EQ(Text(), written);
}

// Five header rows with three fields each: the frame number's column, which is blank except for
// ITEM, then TIME and timestamp. Data rows start at index 5 of the split file, an offset the other
// tests rely on.
const std::vector<std::string> kTimeOnlyHeader = {"\tGLOBAL\tGLOBAL", "\tTIME\ttimestamp", "\tFRAME_NUMBERS\tANALOG",
                                                  "\tORIGINAL\tORIGINAL", "ITEM\t0\t0"};

// The header comes in by value, so appending the data changes a copy and leaves kTimeOnlyHeader as
// it is.
std::vector<std::string> withHeader(std::vector<std::string> header, const std::vector<std::string>& data)
{
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

// Header rows for "TIME", "timestamp" and these node columns.
std::vector<std::string> header(const std::vector<std::string>& names)
{
    // Starts from the same rows as kTimeOnlyHeader and lengthens all five together, so that they
    // keep equal field counts. With the single name ax_5, the second row becomes
    // "\tTIME\ttimestamp\tax_5" and the last "ITEM\t0\t0\t0".
    std::vector<std::string> rows = {"\tGLOBAL\tGLOBAL", "\tTIME\ttimestamp", "\tFRAME_NUMBERS\tANALOG",
                                     "\tORIGINAL\tORIGINAL", "ITEM\t0\t0"};
    for (const std::string& name : names) {
        rows[0] += "\tGLOBAL";
        rows[1] += "\t" + name;
        rows[2] += "\tANALOG";
        rows[3] += "\tORIGINAL";
        rows[4] += "\t0";
    }
    return rows;
}

// The seven values all differ, so a swapped component would show up in the expected row.
Sample withOrientation()
{
    Sample sample = at(1);
    sample.orientationValid = true;
    sample.orientation = Quaternion(0.5, -0.5, 0.25, 1);
    sample.eulerValid = true;
    sample.euler = {10, -20, 30.5};
    return sample;
}

// The keys have gaps and run past the configured columns on purpose. With three ADC columns, keys
// 1 and 3 fill adc1 and adc3, adc2 stays empty and key 4 is left out. IO counts from 0: key 0
// fills io1, and key 2 lies beyond the two columns. The single IMA value fills ima1 only, and the
// status value behind extIn is not set, so that field stays empty.
Sample withMaps()
{
    Sample sample = at(1);
    sample.adc = {{1, 0.5}, {3, 1.5}, {4, 9}};
    sample.io = {{0, 7}, {2, 8}};
    sample.ima = {0.25};
    sample.status[STATUS_TEMP_INSIDE].value = 31.5;
    sample.status[STATUS_BAT_VOLTAGE].value = 3.7;
    return sample;
}

// 4000000000 is above the largest signed 32-bit value, 2147483647, so a signed conversion on the
// way to the file would print a negative number. The seven digits of 1234567 also show that rtc is
// not shortened to six significant digits, as the floating-point values are.
Sample withCounters()
{
    Sample sample = at(2);
    sample.sampleNr = 4000000000u;
    sample.seqNr = 12;
    sample.slot = 3;
    sample.index = 1;
    sample.lostSamples = 2;
    sample.rtcValid = true;
    sample.rtc = 1234567;
    sample.pressureValid = true;
    sample.pressure = 1013.25;
    return sample;
}

// The timestamp stays flagged as valid, so only its value can be the reason for leaving the sample
// out.
Sample nanTimestamp()
{
    Sample sample = at(0);
    sample.timestamp = std::numeric_limits<double>::quiet_NaN();
    return sample;
}

// A data row starts with the frame number, the time computed from it and the sample's own
// timestamp. With a 100 Hz node, frame 1 gives 0.010000; without a node the rate is taken as 1,
// which gives 1.000000. Node columns follow in table order, and samples with equal timestamps
// share a row.
INSTANTIATE_TEST_SUITE_P(
    Cases, V3DWriterFiles,
    testing::Values(
        FileCase{"OnlyTimeColumns", {}, {}, {{3, at(0.5)}}, withHeader(kTimeOnlyHeader, {"1\t1.000000\t0.500000"})},
        FileCase{"AccelerometerOfOneNode",
                 [](LogWriterV3DSettings& s) { s.columns.accelerometer = true; },
                 {{3, 5, false, 100}},
                 {{3, accelAt(0.5, 1, 2.5, -3)}},
                 withHeader(header({"ax_5", "ay_5", "az_5"}), {"1\t0.010000\t0.500000\t1\t2.5\t-3"})},
        FileCase{"GatewayGetsNoColumns",
                 [](LogWriterV3DSettings& s) { s.columns.accelerometer = true; },
                 {{1, 9, true, 100}, {3, 5, false, 100}},
                 {{3, accelAt(0.5, 1, 2, 3)}, {1, accelAt(0.5, 7, 7, 7)}},
                 withHeader(header({"ax_5", "ay_5", "az_5"}), {"1\t0.010000\t0.500000\t1\t2\t3"})},
        FileCase{"QuaternionAndEuler",
                 [](LogWriterV3DSettings& s) { s.columns.quaternionEuler = 3; },
                 {{3, 5, false, 100}},
                 {{3, withOrientation()}},
                 withHeader(header({"quat1_5", "quat2_5", "quat3_5", "quat4_5", "roll_5", "pitch_5", "yaw_5"}),
                            {"1\t0.010000\t1.000000\t0.5\t-0.5\t0.25\t1\t10\t-20\t30.5"})},
        FileCase{"CountedColumnsByKey",
                 [](LogWriterV3DSettings& s) {
                     s.columns.adc = 3;
                     // This one flag adds three columns per node: cpuTemp, bat and extIn.
                     s.columns.status = true;
                     s.columns.ima = 2;
                     s.columns.io = 2;
                 },
                 {{3, 5, false, 100}},
                 {{3, withMaps()}},
                 withHeader(header({"adc1_5", "adc2_5", "adc3_5", "cpuTemp_5", "bat_5", "extIn_5", "ima1_5",
                                    "ima2_5", "io1_5", "io2_5"}),
                            {"1\t0.010000\t1.000000\t0.5\t\t1.5\t31.5\t3.7\t\t0.25\t\t7\t"})},
        FileCase{"CountersAndUnsignedValues",
                 [](LogWriterV3DSettings& s) {
                     // seqNrSlotIndex is a single flag for the three columns seqNr, slot and
                     // index, so these five flags give seven columns.
                     s.columns.sampleNumber = s.columns.seqNrSlotIndex = s.columns.lostSamples = true;
                     s.columns.rtc = s.columns.pressure = true;
                 },
                 {{3, 5, false, 100}},
                 {{3, withCounters()}},
                 withHeader(header({"sampleNr_5", "seqNr_5", "slot_5", "index_5", "lostSamples_5", "rtc_5",
                                    "pressure_5"}),
                            {"1\t0.010000\t2.000000\t4000000000\t12\t3\t1\t2\t1234567\t1013.25"})},
        FileCase{"EmptyValueForEveryMissingValue",
                 [](LogWriterV3DSettings& s) {
                     s.columns.accelerometer = s.columns.rssi = true;
                     // The text stands in for a missing value inside a node that has a sample
                     // (rssi_5) as well as for a node without one (all four columns of node 6),
                     // hence five times in the row.
                     s.emptyValue = L"NaN";
                 },
                 {{3, 5, false, 100}, {4, 6, false, 100}},
                 {{3, accelAt(1, 1, 2, 3)}},
                 withHeader(header({"ax_5", "ay_5", "az_5", "rssi_5", "ax_6", "ay_6", "az_6", "rssi_6"}),
                            {"1\t0.010000\t1.000000\t1\t2\t3\tNaN\tNaN\tNaN\tNaN\tNaN"})},
        FileCase{"NodeIdShownWithoutSample",
                 [](LogWriterV3DSettings& s) { s.columns.nodeID = s.columns.accelerometer = true; },
                 {{3, 5, false, 100}, {4, 6, false, 100}},
                 {{3, accelAt(1, 1, 2, 3)}},
                 withHeader(header({"node-id_5", "ax_5", "ay_5", "az_5", "node-id_6", "ax_6", "ay_6", "az_6"}),
                            {"1\t0.010000\t1.000000\t5\t1\t2\t3\t6\t\t\t"})},
        FileCase{"UsePreviousRepeatsLastWrittenSample",
                 [](LogWriterV3DSettings& s) {
                     s.columns.accelerometer = true;
                     // Node 6 has nothing to repeat in row 1, so its fields are empty there. Row 2
                     // takes its sample with 4, 4, 4, and row 3, where only node 5 sends, shows
                     // those values again.
                     s.usePrevious = true;
                 },
                 {{3, 5, false, 100}, {4, 6, false, 100}},
                 {{3, accelAt(1, 1, 1, 1)}, {3, accelAt(2, 2, 2, 2)}, {4, accelAt(2, 4, 4, 4)},
                  {3, accelAt(3, 3, 3, 3)}},
                 withHeader(header({"ax_5", "ay_5", "az_5", "ax_6", "ay_6", "az_6"}),
                            {"1\t0.010000\t1.000000\t1\t1\t1\t\t\t", "2\t0.020000\t2.000000\t2\t2\t2\t4\t4\t4",
                             "3\t0.030000\t3.000000\t3\t3\t3\t4\t4\t4"})},
        FileCase{"LateNodeGetsNoColumns",
                 [](LogWriterV3DSettings& s) { s.columns.nodeID = s.columns.accelerometer = true; },
                 {{3, 5, false, 100}},
                 {{3, accelAt(1, 1, 2, 3)}, {4, accelAt(2, 9, 9, 9)}},
                 withHeader(header({"node-id_5", "ax_5", "ay_5", "az_5"}),
                            {"1\t0.010000\t1.000000\t5\t1\t2\t3", "2\t0.020000\t2.000000\t5\t\t\t"}),
                 {{4, 6, false, 100}}},
        FileCase{"FirstSampleWithoutTimestampWritesHeaderOnly", {}, {}, {{3, Sample()}}, kTimeOnlyHeader},
        // A NaN cannot order the rows; such a sample is left out.
        FileCase{"NaNTimestampLeftOut", {}, {}, {{3, nanTimestamp()}, {3, at(1)}},
                 withHeader(kTimeOnlyHeader, {"1\t1.000000\t1.000000"})}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// The node rates put in the table, and the time columns expected for frames 1 to 3.
struct TimeCase {
    std::string name;
    std::vector<double> rates;
    bool analog;
    // "TIME" and, with analog, "ANALOGTIME" of lines 1 to 3.
    std::vector<std::string> lines;
};

class V3DWriterTimes : public V3DWriterFile, public testing::WithParamInterface<TimeCase> {};

// The samples lie a quarter of a second apart, yet the expected times step by one frame period:
// the time columns follow from frame number and rate, not from the timestamps.
TEST_P(V3DWriterTimes, TurnFrameNumbersIntoTimes)
{
    const TimeCase& c = GetParam();
    std::vector<TableNode> table;
    // The table's current size numbers the nodes from 1, both for the sample source and for the
    // node ID. Samples are sent for 1 only; with an empty rate list that number is unknown to the
    // table, and rows are still written.
    for (const double rate : c.rates) {
        table.push_back({static_cast<std::uint32_t>(table.size() + 1), static_cast<std::uint32_t>(table.size() + 1),
                         false, rate});
    }
    test::SourceNodeTable nodes(kV3DLogWriterSource, table);
    V3DLogWriter writer(Settings([&c](LogWriterV3DSettings& s) {
                            s.enableAnalogRate = c.analog;
                            // Offset of the analog time alone: at 100 Hz, frame 1 gives 5 + 1/100
                            // = 5.010000 while TIME stays 0.010000.
                            s.analogRateStartTime = 5;
                            s.columns.nodeID = false;
                        }),
                        kV3DLogWriterSource);
    for (const double t : {0.25, 0.5, 0.75}) {
        writer.ReceivedSample(1, at(t));
    }
    writer.Close();
    const std::vector<std::string> lines = Lines();
    // Five header rows and three data rows.
    ASSERT_EQ(lines.size(), 8u);
    std::vector<std::string> times;
    for (std::size_t i = 5; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string frame;
        std::string time;
        std::getline(fields, frame, '\t');
        std::getline(fields, time, '\t');
        // The analog time sits between TIME and the timestamp, so the third field is read only
        // when it is enabled; otherwise that field would be the timestamp.
        if (c.analog) {
            std::string analog;
            std::getline(fields, analog, '\t');
            time += " " + analog;
        }
        times.push_back(time);
    }
    EXPECT_EQ(times, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, V3DWriterTimes,
    testing::Values(TimeCase{"At100Hz", {100}, false, {"0.010000", "0.020000", "0.030000"}},
                    TimeCase{"AnalogFromStart5",
                             {100},
                             true,
                             {"0.010000 5.010000", "0.020000 5.020000", "0.030000 5.030000"}},
                    TimeCase{"FirstRateAbove1Wins", {0.5, 100, 50}, false, {"0.010000", "0.020000", "0.030000"}},
                    TimeCase{"UnknownAndZeroRatesLeaveOne", {-1, 0}, false, {"1.000000", "2.000000", "3.000000"}},
                    TimeCase{"RateBelowOneTaken", {0.5}, false, {"2.000000", "4.000000", "6.000000"}},
                    TimeCase{"NoNode", {}, false, {"1.000000", "2.000000", "3.000000"}}),
    [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

// The timestamps run from 86399.998 to 86400 in steps of 0.0005. Printed with six significant
// digits they would all read 86400; six decimals keep them apart.
TEST_F(V3DWriterFile, DayLongTimesAt2kHzStayDistinctAndReadBack)
{
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{3, 5, false, 2000}});
    // The last samples of a day's recording, every half millisecond.
    const double start = 86400.0 - 0.002;
    std::vector<double> written;
    {
        // No Close here: the destructor at the end of the block has to write the held rows before
        // the file is read.
        V3DLogWriter writer(Settings(), kV3DLogWriterSource);
        for (int i = 0; i < 5; ++i) {
            written.push_back(start + i * 0.0005);
            writer.ReceivedSample(3, at(written.back()));
        }
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u + written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        std::istringstream fields(lines[5 + i]);
        std::string frame;
        std::string time;
        std::string timestamp;
        std::getline(fields, frame, '\t');
        std::getline(fields, time, '\t');
        std::getline(fields, timestamp, '\t');
        EXPECT_NEAR(std::stod(timestamp), written[i], 1e-6) << lines[5 + i];
        // Row i holds frame i + 1, so at 2000 Hz the first row reads 0.0005.
        EXPECT_NEAR(std::stod(time), (i + 1) / 2000.0, 1e-6) << lines[5 + i];
    }
}

// Reaches the base's lock, and pushes what was written so far to the disk.
class LockableWriter : public V3DLogWriter {
public:
    using V3DLogWriter::V3DLogWriter;
    // Hands out the base's own mutex, so a test can hold the very lock that ReceivedSample meets.
    std::mutex& FilesMutex() { return filesMutex; }
    void Flush()
    {
        const std::lock_guard<std::mutex> lock(filesMutex);
        // Flushes the stream only. Rows the writer still holds back are not written by this. at(0)
        // throws when no file is open, so a sample has to come first.
        files.at(0)->flush();
    }
};

// Rows wait in memory so that late samples can still be sorted in, and a frame number is given
// only when a row is written. Of 1500 timestamps the oldest 500 are in the file and 1000 are held.
// A sample at 0.5 then sorts before every held row and becomes row 501, although rows with later
// timestamps precede it in the file.
TEST_F(V3DWriterFile, HoldsBackThousandRowsAndNumbersInFlushOrder)
{
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{3, 5, false, 200}, {4, 6, false, 200}});
    LockableWriter writer(Settings([](LogWriterV3DSettings& s) { s.columns.accelerometer = true; }), kV3DLogWriterSource);
    for (int i = 1; i <= 1500; ++i) {
        writer.ReceivedSample(3, accelAt(i, i, 0, 0));
        writer.ReceivedSample(4, accelAt(i, 0, i, 0));
    }
    writer.Flush();
    // Two nodes send at every timestamp, yet there is one row per timestamp: 500 rows, not 1000.
    EXPECT_EQ(Lines().size(), 5u + 500u);
    // Older than every written row: a row of its own, numbered next.
    writer.ReceivedSample(3, accelAt(0.5, 7, 7, 7));
    writer.Close();

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u + 1501u);
    for (std::size_t i = 5; i < lines.size(); ++i) {
        EXPECT_EQ(fieldCount(lines[i]), fieldCount(lines[1])) << lines[i];
    }
    EXPECT_EQ(lines[5], "1\t0.005000\t1.000000\t1\t0\t0\t0\t1\t0");
    EXPECT_EQ(lines[5 + 499].substr(0, 4), "500\t");
    // Frame 501 at 200 Hz gives 501 / 200 = 2.505. Node 6 sent nothing at 0.5, so its three fields
    // are empty.
    EXPECT_EQ(lines[5 + 500], "501\t2.505000\t0.500000\t7\t7\t7\t\t\t");
    EXPECT_EQ(lines.back().substr(0, 5), "1501\t");
}

// Fills nearly every column of two nodes with a long value and checks that the single data row is
// neither cut nor split.
TEST_F(V3DWriterFile, LongLinesStayWhole)
{
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{3, 5, false, 100}, {4, 6, false, 100}});
    V3DLogWriter writer(Settings([](LogWriterV3DSettings& s) {
                            s.columns.SetAllDefaults();
                            // Set after SetAllDefaults so that the counts are the ones tested. The
                            // custom map of the sample stays empty, so the custom columns add no
                            // values to the total below.
                            s.columns.adc = s.columns.ima = s.columns.io = s.columns.custom = 8;
                        }),
                        kV3DLogWriterSource);
    // Printed with six significant digits as -1.23457e+06, which is 12 characters and a tab per
    // value. The 92 values make 1196 characters, well above the limit of 800 checked below.
    constexpr double kValue = -1234567.8;
    Sample sample = accelAt(1, kValue, kValue, kValue);
    sample.compassValid = sample.gyroValid = sample.accelHighGValid = true;
    sample.compass = sample.gyro = sample.accelHighG = sample.accel;
    sample.rssiValid = sample.pressureValid = sample.temperatureValid = true;
    sample.rssi = sample.pressure = sample.temperature = kValue;
    sample.orientationValid = sample.eulerValid = true;
    sample.orientation = Quaternion(kValue, kValue, kValue, kValue);
    sample.euler = sample.accel;
    // Keys 0 to 8 cover both ways of counting: ADC columns take keys 1 to 8, IO columns 0 to 7.
    // IMA gets nine values for eight columns. The surplus must not appear, or the count would
    // exceed 46 per node.
    for (std::uint32_t key = 0; key <= 8; ++key) {
        sample.adc[key] = sample.io[key] = kValue;
        sample.ima.push_back(kValue);
    }
    writer.ReceivedSample(3, sample);
    writer.ReceivedSample(4, sample);
    writer.Close();

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(fieldCount(lines[5]), fieldCount(lines[1]));
    EXPECT_GT(lines[5].size(), 2u * 400u);
    std::size_t values = 0;
    for (auto at = lines[5].find("\t-1.23457e+06"); at != std::string::npos; at = lines[5].find("\t-1.23457e+06", at + 1)) {
        ++values;
    }
    // Per node: three each of accelerometer, compass, gyroscope, Euler
    // angles and high-g; four quaternion values; rssi, pressure and
    // temperature; eight each of ADC, IMA and IO.
    EXPECT_EQ(values, 2u * 46u);
}

// The only node is a gateway, so it gets no columns even with the defaults on, and its 100 Hz is
// not used for the times: frame 1 reads 1.000000. Its sample still makes a row.
TEST_F(V3DWriterFile, WithoutColumnNodesLinesHoldFrameTimeAndTimestamp)
{
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{1, 9, true, 100}});
    V3DLogWriter writer(Settings([](LogWriterV3DSettings& s) {
                            s.columns.SetAllDefaults();
                            s.enableAnalogRate = true;
                        }),
                        kV3DLogWriterSource);
    writer.ReceivedSample(1, accelAt(2.5, 1, 1, 1));
    writer.Close();
    EXPECT_EQ(Lines().back(), "1\t1.000000\t1.000000\t2.500000");
}

// ReceivedSample gives up when the lock is taken instead of waiting. If it waited, this test would
// hang, because the lock is released only after the call returns.
TEST_F(V3DWriterFile, SampleMeetingTheLockIsDropped)
{
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{3, 5, false, 100}});
    LockableWriter writer(Settings(), kV3DLogWriterSource);
    writer.ReceivedSample(3, at(1));
    test::LogCapture log(0);
    std::promise<void> locked;
    std::promise<void> release;
    // The lock is held by another thread because trying a std::mutex the calling thread already
    // owns is undefined behaviour.
    std::thread holder([&] {
        const std::lock_guard<std::mutex> lock(writer.FilesMutex());
        locked.set_value();
        release.get_future().wait();
    });
    // Without this wait the sample could arrive before the lock is held and would be written.
    locked.get_future().wait();
    writer.ReceivedSample(3, at(2));
    release.set_value();
    holder.join();
    writer.Close();

    const std::vector<std::string> texts = log.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "mutex already locked"), texts.end());
    // Five header rows and the row of timestamp 1; the sample at 2 left none.
    EXPECT_EQ(Lines().size(), 6u);
}

// Custom columns follow the channel map of the node's decoding state.
TEST_F(V3DWriterFile, CustomValuesLaidOutByChannelMap)
{
    // The serial number ties the pieces together: the transformer learns it for node 3, and the
    // channels are registered under it.
    constexpr std::uint64_t kSerial = 0x5A5A0342;
    auto transformer = std::make_shared<TransformSample>(kV3DLogWriterSource, CONNECTION_SERIAL);
    transformer->setSerialInfo(3, test::serialResponse(kSerial));
    // Channel 1 declares two values and channel 2 three, so channel 1 owns custom1 and custom2,
    // channel 2 starts at custom3, and custom6 belongs to neither.
    TransformSample::CustomChannelAdd(kSerial, 1, Channel(16, 2));
    TransformSample::CustomChannelAdd(kSerial, 2, Channel(16, 3));
    // Registered under the name the writer is given, before the first sample settles the layout.
    ConnectionHandler::AddConnection(kV3DLogWriterSource, transformer);
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{3, 5, false, 100}});
    {
        V3DLogWriter writer(Settings([](LogWriterV3DSettings& s) { s.columns.custom = 6; }), kV3DLogWriterSource);
        Sample overlong = at(1);
        // Channel 2 gives more values than it declares: all are written
        // until the columns are full.
        overlong.custom = {{1, {1.5}}, {2, {2, 3, 4, 5}}};
        Sample shortOne = at(2);
        shortOne.custom = {{2, {6}}};
        writer.ReceivedSample(3, overlong);
        writer.ReceivedSample(3, shortOne);
        writer.ReceivedSample(3, at(3));
        writer.Close();
    }
    // Connections and channels are kept behind static functions and would outlast this test. They
    // are removed before the assertions, since a failing ASSERT returns at once.
    ConnectionHandler::RemoveConnection(kV3DLogWriterSource);
    TransformSample::CustomChannelRemove(kSerial, -1);

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "\tTIME\ttimestamp\tcustom1_5\tcustom2_5\tcustom3_5\tcustom4_5\tcustom5_5\tcustom6_5");
    EXPECT_EQ(lines[5], "1\t0.010000\t1.000000\t1.5\t\t2\t3\t4\t5");
    EXPECT_EQ(lines[6], "2\t0.020000\t2.000000\t\t\t6\t\t\t");
    EXPECT_EQ(lines[7], "3\t0.030000\t3.000000\t\t\t\t\t\t");
}

// Node 6 sends at every second timestamp only, so the readers meet rows with empty fields in the
// middle and at the end.
TEST_F(V3DWriterFile, GenericReadersSeeEveryRowWithTheSameFields)
{
    test::SourceNodeTable nodes(kV3DLogWriterSource, {{3, 5, false, 100}, {4, 6, false, 100}});
    {
        V3DLogWriter writer(Settings([](LogWriterV3DSettings& s) {
                                s.columns.nodeID = s.columns.accelerometer = s.columns.rssi = true;
                            }),
                            kV3DLogWriterSource);
        for (int i = 1; i <= 20; ++i) {
            writer.ReceivedSample(3, accelAt(i * 0.01, i, -i * 0.5, 1e-3 * i));
            if (i % 2 == 0) {
                writer.ReceivedSample(4, accelAt(i * 0.01, 100 + i, 2, 3));
            }
        }
    }
    // Runs after the block above has destroyed the writer, so the script finds the finished file.
    const test::ProgramResult result =
        test::RunProgram({"/usr/bin/python3", TAVORIN_TESTS_DIR "/consumers/v3d_read.py", path.string()});
    ASSERT_EQ(result.exitCode, 0) << "the readers need python3-pandas (scripts/install-deps.sh)";
    const nlohmann::json seen = nlohmann::json::parse(result.output);

    const std::vector<std::string> lines = Lines();
    const std::size_t fields = fieldCount(lines[1]);
    // Both readers count the five header rows along with the 20 data rows.
    EXPECT_EQ(seen["csv"]["rows"], 25);
    // The list holds the distinct field counts, so a single entry means that no row differs. It is
    // 13 here: three leading fields and five for each of two nodes.
    EXPECT_EQ(seen["csv"]["fieldCounts"], nlohmann::json::array({fields}));
    EXPECT_EQ(seen["csv"]["header"][1][4], "ax_5");
    EXPECT_EQ(seen["pandas"]["rows"], 25);
    EXPECT_EQ(seen["pandas"]["columns"], fields);
    for (const char* reader : {"csv", "pandas"}) {
        const nlohmann::json& data = seen[reader]["data"];
        ASSERT_EQ(data.size(), 20u) << reader;
        for (std::size_t row = 0; row < 20; ++row) {
            const double i = static_cast<double>(row + 1);
            // row counts from 0 and i from 1, so an odd row is an even i, where node 6 sent as
            // well.
            const bool both = row % 2 == 1;
            // In file order: frame, time, timestamp, then node ID, three accelerations and rssi
            // for each node. rssi is never sent, and the ID 6 appears even where the node has no
            // sample.
            const std::vector<std::optional<double>> expected = {
                i, i / 100, i * 0.01, 5, i, -i * 0.5, 1e-3 * i, std::nullopt, 6,
                both ? std::optional<double>(100 + i) : std::nullopt, both ? std::optional<double>(2) : std::nullopt,
                both ? std::optional<double>(3) : std::nullopt, std::nullopt};
            ASSERT_EQ(data[row].size(), expected.size()) << reader << " row " << row;
            for (std::size_t cell = 0; cell < expected.size(); ++cell) {
                // An empty field has to arrive as null, not as 0 or an empty string.
                if (!expected[cell]) {
                    EXPECT_TRUE(data[row][cell].is_null()) << reader << " row " << row << " cell " << cell;
                } else {
                    EXPECT_DOUBLE_EQ(data[row][cell].get<double>(), *expected[cell])
                        << reader << " row " << row << " cell " << cell;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavorin
