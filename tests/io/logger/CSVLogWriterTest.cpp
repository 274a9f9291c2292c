// The CSV writer's files: headers, per-node and combined files, companions,
// filters, configurations, closing, concurrent feeders and an outside reader.
#include "io/logger/CSVLogWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "data/SampleData.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "dll/RegistryNodeSource.h"
#include "dll/Version.h"
#include "io/ConnectionHandler.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

// A serial number carries the hardware kind from bit 19 up and the node number below it, so node 3
// gets (1 << 19) | 3 = 524291. The gateway value is what turns the label "Node" into "Gateway" and
// adds "(gw)" to a per-node file name.
constexpr std::uint32_t kNodeHardware = 1;
constexpr std::uint32_t kGatewayHardware = 4;
// The serial number AddNode gives node 3.
constexpr std::uint64_t kSerialOfNode3 = (std::uint64_t{kNodeHardware} << 19) | 3;

// Binary mode keeps every '\r' visible, which the tests for plain '\n' line ends rely on. A file
// that cannot be opened reads as empty text, so a missing file shows up as a failed comparison.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at '\n' only: a stray '\r' stays at the end of its line, and a final newline adds no
// empty last line.
std::vector<std::string> fileLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(fileText(path));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Drops the lines starting with '#' wherever they stand, then takes the first line left as the
// legend. Only one legend is removed, so in a file appended to over several runs the later legends
// would count as data.
std::vector<std::string> dataLines(const fs::path& path)
{
    std::vector<std::string> lines = fileLines(path);
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind('#', 0) == 0; }),
                lines.end());
    if (!lines.empty()) {
        lines.erase(lines.begin());  // the legend
    }
    return lines;
}

// The default columns' line of accelSample: 16 empty cells after the acceleration.
std::string accelLine(const std::string& timestamp, unsigned node = 3)
{
    // The acceleration is fixed text, so the result matches accelSample only with its default x of
    // 1. The five commas up to the "3" and the 16 after it make 21, that is 22 cells. The
    // timestamp is passed as text because its printed form ("1.5", "2.0") is part of what is
    // checked.
    return timestamp + "," + std::to_string(node) + ",0,1,2,3" + std::string(16, ',');
}

// Only x can be chosen; y and z stay 2 and 3, as accelLine expects. Tests that need an invalid
// timestamp clear timestampValid on the returned sample.
Sample accelSample(double timestamp, double x = 1.0)
{
    Sample sample;
    SampleData::SetTimestamp(sample, timestamp, 0, true);
    SampleData::SetAccel(sample, x, 2.0, 3.0);
    return sample;
}

// The writer with its lock reachable, to make a feeder find it busy.
class TestCSVWriter : public CSVLogWriter {
public:
    using CSVLogWriter::CSVLogWriter;
    // The lock has to be taken from a thread other than the one feeding the writer: trying a
    // std::mutex its own thread already holds is undefined behaviour.
    std::mutex& FilesMutex() { return filesMutex; }
};

// Gives each test a temporary directory and a decoder registered under a source name. Tests
// describe nodes to the decoder with AddNode, build a writer from Settings and the same source
// name, feed it directly, then close it and read the files back through File.
class CSVLogWriterTest : public testing::Test {
protected:
    // The writer is given only a source name, so the decoder has to be registered under that name
    // before a test builds one. The node source in force is saved here for TearDown.
    void SetUp() override
    {
        transformer = std::make_shared<TransformSample>(kCSVLogWriterSource, CONNECTION_SERIAL);
        ConnectionHandler::AddConnection(kCSVLogWriterSource, transformer);
        LogColumnsNodeSource nodes = RegistryNodeSource();
        // The flag is read at each call and not copied, so a test can still set converting after
        // SetUp. The captured this ties the node source to the fixture's lifetime.
        nodes.conversionRunning = [this](const std::wstring& source) { return converting && source == kCSVLogWriterSource; };
        previousNodes = LogColumns::SetNodeSource(nodes);
    }
    // Connections and node source are shared by the whole process. Left in place, the lambda set
    // in SetUp would point to a destroyed fixture when a later test asked it.
    void TearDown() override
    {
        ConnectionHandler::RemoveConnection(kCSVLogWriterSource);
        LogColumns::SetNodeSource(previousNodes);
    }

    LogColumnsNodeSource previousNodes;

    // Gives the decoder the three things a header says about a node: its configuration, its serial
    // number and its version. It may also be called while a writer is already open, as the test of
    // the larger ADC count does.
    void AddNode(unsigned node, std::uint32_t hardware = kNodeHardware,
                 std::shared_ptr<TavorinConfig> config = test::timedConfig())
    {
        transformer->updateConfig(node, config);
        transformer->setSerialInfo(node, test::serialResponse((std::uint64_t{hardware} << 19) | node));
        transformer->setServiceInfo(node, test::versionResponse(hardware, 1, 2, 3));
    }

    // Columns, filters and source info stay at their defaults. The settings come back by value, so
    // a test changes what it needs before it passes them to a writer. An includeInfo of 0 means no
    // header lines above the legend, and 2 means the full form.
    LogWriterSettings Settings(const std::string& name, bool perNode = false, std::uint32_t includeInfo = 0,
                               ExistBehaviour behaviour = EXIST_OVERWRITE) const
    {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (dir.Path() / name).wstring();
        settings.fileSettings.existBehaviour = behaviour;
        settings.csvSettings.perNode = perNode;
        settings.csvSettings.includeInfo = includeInfo;
        return settings;
    }

    fs::path File(const std::string& name) const { return dir.Path() / name; }

    const std::wstring kCSVLogWriterSource = L"csv-writer-link";
    const test::TempDir dir;
    std::shared_ptr<TransformSample> transformer;
    bool converting = false;
};

TEST_F(CSVLogWriterTest, WithoutInfoAFileIsTheLegendAndTheLines)
{
    AddNode(3);
    LogWriterSettings settings = Settings("run.csv");
    settings.csvSettings.columns.gps = true;
    {
        // The block ends the writer's life before the files are read; while it is open, lines may
        // still sit in the stream's buffer. The same pattern recurs below wherever Close is not
        // called explicitly.
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, accelSample(1.5));
        Sample fix = accelSample(2.0);
        // An empty fix is enough to get a line in the companion file: its cells stay blank, but
        // the line is written. The sample also gets its usual line in the main file, whose columns
        // do not change with the gps setting.
        fix.gps = std::make_shared<GPSsample>();
        writer.ReceivedSample(3, fix);
    }
    EXPECT_EQ(fileLines(File("run.csv")),
              (std::vector<std::string>{CSVLogWriter::CreateLegend(settings.csvSettings),
                                        accelLine("1.5"), accelLine("2.0")}));
    EXPECT_EQ(fileLines(File("run-gps.csv")),
              (std::vector<std::string>{CSVLogWriter::CreateGPSLegend(), "2.0,3,0,0" + std::string(18, ',')}));
}

// Any includeInfo but 0 and 2 gives the brief form.
class BriefHeader : public CSVLogWriterTest, public testing::WithParamInterface<std::uint32_t> {};

// Checks the order of the whole header: three lines of origin, a blank "# ", the node line, its
// record lines, another blank, the units, then the legend and the data.
TEST_P(BriefHeader, OfANode)
{
    AddNode(12);
    {
        CSVLogWriter writer(Settings("run.csv", false, GetParam()), kCSVLogWriterSource);
        writer.ReceivedSample(12, accelSample(1.0));
    }
    const std::vector<std::string> lines = fileLines(File("run.csv"));
    const DeviceInfo info = transformer->getDeviceInfo(12);
    const std::string nodeLine = "# Node 12 (" + utils::wstr2str(info.GetHardwareString()) + " " +
                                 utils::wstr2str(info.GetRevisionString()) + ", " +
                                 utils::wstr2str(info.GetVersionString()) + ")";
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "# Created with Tavorin Studio v" + utils::wstr2str(GetLibraryVersionFull()));
    EXPECT_EQ(lines[1], "# Logged from csv-writer-link");
    // The settings leave the source info untouched, so the line shows whatever version text a
    // default LogWriterSourceInfo holds.
    EXPECT_EQ(lines[2], "# Source file info: " + utils::wstr2str(LogWriterSourceInfo().versionInfo));
    EXPECT_EQ(lines[3], "# ");
    EXPECT_EQ(lines[4], nodeLine);
    // The search starts behind the node line because lines[3] is a "# " line too. The one found
    // here ends the record lines, whose number depends on the configuration and is therefore not
    // fixed.
    const auto blank = std::find(lines.begin() + 5, lines.end(), "# ");
    ASSERT_NE(blank, lines.end());
    EXPECT_GT(blank - lines.begin(), 5) << "the brief record lines";
    for (auto line = lines.begin() + 5; line != blank; ++line) {
        EXPECT_EQ(line->rfind("#   ", 0), 0u) << *line;
    }
    EXPECT_EQ(*(blank + 1), "# Unit of measurement");
    // CreateUnits needs an object, unlike the static legend functions. A throwaway writer with the
    // same default columns gives the same text.
    EXPECT_EQ(*(blank + 2), "# " + CSVLogWriter(Settings("x.csv"), L"").CreateUnits());
    EXPECT_EQ(*(blank + 3), CSVLogWriter::CreateLegend(LogWriterCSVSettings()));
    EXPECT_EQ(*(blank + 4), accelLine("1.0", 12));
    EXPECT_EQ(fileText(File("run.csv")).find('\r'), std::string::npos);
}

// One value on each side of 2, so a writer that chose the full form with "2 or more" would fail on
// 3.
INSTANTIATE_TEST_SUITE_P(IncludeInfo, BriefHeader, testing::Values(1u, 3u));

// The source is known to the node table but has no decoder registered. The listed node 8 still
// gets its file with a legend, while its sample leaves no line.
TEST_F(CSVLogWriterTest, ASourceWithoutDecoderGetsItsFileButNoLines)
{
    const std::wstring undecoded = L"csv-writer-table";
    LogColumnsNodeSource table;
    table.nodeIDs = [&](const std::wstring& source) {
        return source == undecoded ? std::vector<std::uint32_t>{8} : std::vector<std::uint32_t>{};
    };
    table.deviceInfo = [](const std::wstring&, std::uint32_t node) { return DeviceInfo(std::uint64_t{node}); };
    // Replaces the source installed by SetUp. Nothing has to be undone here, since TearDown puts
    // back the one saved before both.
    LogColumns::SetNodeSource(table);
    {
        CSVLogWriter writer(Settings("table.csv", true), undecoded);
        writer.ReceivedSample(8, accelSample(1.0));
    }
    EXPECT_EQ(fileLines(File("table-8.csv")),
              (std::vector<std::string>{CSVLogWriter::CreateLegend(LogWriterCSVSettings())}));
}

TEST_F(CSVLogWriterTest, FullHeaderHasTextFormsAndTheBiasTable)
{
    AddNode(12);
    // The line break inside the table has to give two comment lines. If it were copied as it is,
    // the second row would stand in the file without '#' and be read as data.
    transformer->setBiasTable(12, "T  x  y  z\n20 0.1 0.2 0.3");
    {
        CSVLogWriter writer(Settings("run.csv", false, 2), kCSVLogWriterSource);
        writer.ReceivedSample(12, accelSample(1.0));
    }
    const std::vector<std::string> lines = fileLines(File("run.csv"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("#   GlobalSamplingConfig", 0) == 0 && l.find("--freq=200") != std::string::npos;
    }));
    // The table forms a block of its own between two "# " lines, after the node's records and
    // before the units. Its heading has one space after the '#', its rows have three.
    const auto table = std::find(lines.begin(), lines.end(), "# Gyroscope Bias Table:");
    ASSERT_NE(table, lines.end());
    EXPECT_EQ(*(table - 1), "# ");
    EXPECT_EQ(*(table + 1), "#   T  x  y  z");
    EXPECT_EQ(*(table + 2), "#   20 0.1 0.2 0.3");
    EXPECT_EQ(*(table + 3), "# ");
    EXPECT_EQ(*(table + 4), "# Unit of measurement");
}

// One case of source info and the lines it must give. The info function edits the default values,
// so a case that wants no version text has to clear versionInfo itself.
struct InfoCase {
    std::string name;
    std::function<void(LogWriterSourceInfo&)> info;
    bool converting;
    std::vector<std::string> lines;  // after the "Created with" line
};

// Formats in the local time zone, as the expected header does, so the case passes on machines in
// different zones. For 1700000000 a machine on UTC gives "2023-11-14 22:13:20".
std::string localDate(std::time_t when)
{
    char text[32];
    std::tm parts{};
    localtime_r(&when, &parts);
    std::strftime(text, sizeof text, "%F %T", &parts);
    return text;
}

class ProvenanceBlock : public CSVLogWriterTest, public testing::WithParamInterface<InfoCase> {};

// Reads the block straight from CreateInfoString, without feeding a sample. The first line carries
// the library version, so only its beginning is compared; the rest must match exactly.
TEST_P(ProvenanceBlock, Lines)
{
    LogWriterSettings settings = Settings("run.csv");
    GetParam().info(settings.sourceInfo);
    // Set before the writer is built, so the answer is already right whenever the writer asks
    // whether a conversion is running.
    converting = GetParam().converting;
    std::vector<std::string> lines;
    std::istringstream in(CSVLogWriter(settings, kCSVLogWriterSource).CreateInfoString());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("# Created with ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProvenanceBlock,
    testing::Values(
        InfoCase{"VersionOnly", [](LogWriterSourceInfo& i) { i.versionInfo = L"tool 1.0"; }, false,
                 {"# Logged from csv-writer-link", "# Source file info: tool 1.0", "# "}},
        InfoCase{"AllEmpty", [](LogWriterSourceInfo& i) { i.versionInfo.clear(); }, false,
                 {"# Logged from csv-writer-link", "# Source file info: ", "# "}},
        InfoCase{"AllThreeJoined",
                 [](LogWriterSourceInfo& i) {
                     // File name, date and version are joined in this order with ", ". Parts that
                     // are missing leave no separator behind, and with all of them empty the line
                     // still stands, ending in a space after the colon.
                     i.originalFilename = L"NODE0001.LOG";
                     i.createDate = 1700000000;
                     i.versionInfo = L"tool 1.0";
                 },
                 false,
                 {"# Logged from csv-writer-link",
                  "# Source file info: NODE0001.LOG, " + localDate(1700000000) + ", tool 1.0", "# "}},
        InfoCase{"TwoLineDescription",
                 [](LogWriterSourceInfo& i) {
                     i.versionInfo.clear();
                     // The Windows line end must split the text without leaving a '\r', and the
                     // degree sign must come out as the UTF-8 bytes C2 B0. The expected literal is
                     // split before its "C" because that letter is a hex digit and would otherwise
                     // join the escape.
                     i.description = L"first run\r\nsecond line \u00b0C";
                 },
                 false,
                 {"# Logged from csv-writer-link", "# Source file info: ", "# ", "# Description:", "# first run",
                  "# second line \xC2\xB0" "C", "# "}},
        InfoCase{"WhileConverting", [](LogWriterSourceInfo& i) { i.versionInfo.clear(); }, true,
                 {"# Converted from csv-writer-link", "# Source file info: ", "# "}}),
    [](const testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

// The node part comes before the automatic number, giving "run-4_1.csv", and numbering starts at 1
// even in an empty directory. Node 5 never sends a sample but is listed by the source, so it still
// gets a file with header and legend. Node 9 is not listed and gets none.
TEST_F(CSVLogWriterTest, PerNodeFilesForListedNodesWithGatewayLabel)
{
    AddNode(4);
    AddNode(5, kGatewayHardware);
    {
        CSVLogWriter writer(Settings("run.csv", true, 1, EXIST_AUTO_NUMBER), kCSVLogWriterSource);
        writer.ReceivedSample(4, accelSample(1.0));
        writer.ReceivedSample(9, accelSample(1.0));  // not listed by the source
    }
    EXPECT_TRUE(fs::exists(File("run-4_1.csv")));
    EXPECT_FALSE(fs::exists(File("run-9_1.csv")));
    const std::vector<std::string> gateway = fileLines(File("run-5(gw)_1.csv"));
    ASSERT_GE(gateway.size(), 5u);
    // Index 4 is the node line, as in the brief header: three lines of origin and a blank come
    // first.
    EXPECT_EQ(gateway[4].rfind("# Gateway 5 (", 0), 0u);
    EXPECT_TRUE(dataLines(File("run-5(gw)_1.csv")).empty());
    EXPECT_EQ(dataLines(File("run-4_1.csv")).size(), 1u);
}

// The companion must not exist until a sample brings a fix, so a run without GPS leaves no empty
// file. Its header holds only the units and the legend, without origin or node lines.
TEST_F(CSVLogWriterTest, GPSCompanionOpensAtTheFirstFix)
{
    AddNode(3);
    LogWriterSettings settings = Settings("run.csv", false, 1);
    settings.csvSettings.columns.gps = true;
    CSVLogWriter writer(settings, kCSVLogWriterSource);
    writer.ReceivedSample(3, accelSample(1.0));
    EXPECT_FALSE(fs::exists(File("run-gps.csv")));
    Sample fix = accelSample(2.0);
    fix.gps = std::make_shared<GPSsample>();
    // Latitude and longitude are integers in units of 1e-7 degrees: 10000000 is written as
    // 1.0000000 and 20000000 as 2.0000000.
    GPSSampleData::SetLatLon(*fix.gps, 10000000, 20000000);
    writer.ReceivedSample(3, fix);
    writer.Close();
    EXPECT_EQ(fileLines(File("run-gps.csv")),
              (std::vector<std::string>{"# Unit of measurement", "# " + CSVLogWriter::CreateGPSUnits(),
                                        CSVLogWriter::CreateGPSLegend(),
                                        "2.0,3,0,0,,,,,,,1.0000000,2.0000000,,,,,,,,,,"}));
}

// Two writers append to the same file one after the other. Each writes units and legend again
// before its own line, so the four expected lines must appear twice in full.
TEST_F(CSVLogWriterTest, StatusCompanionHeaderOnEveryOpening)
{
    AddNode(3);
    LogWriterSettings settings = Settings("run.csv", false, 1, EXIST_APPEND);
    settings.csvSettings.columns.statusRaw = true;
    Sample status = accelSample(1.0);
    // The scaled value and the raw one differ on purpose: the statusRaw column must show 3700, not
    // 3.7.
    SampleData::SetStatus(status, STATUS_BAT_VOLTAGE, StatusValue{true, 3.7, 3700});
    for (int run = 0; run < 2; ++run) {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, status);
    }
    const std::vector<std::string> header = {"# Unit of measurement", "# " + CSVLogWriter::CreateStatusUnits(),
                                             CSVLogWriter::CreateStatusLegend(), "1.0,3,3700" + std::string(7, ',')};
    std::vector<std::string> twice = header;
    twice.insert(twice.end(), header.begin(), header.end());
    EXPECT_EQ(fileLines(File("run-status.csv")), twice);
}

TEST_F(CSVLogWriterTest, ANodeWithOnlyAConfigurationGetsItsFileAtClose)
{
    AddNode(6);
    CSVLogWriter writer(Settings("run.csv", true, 1), kCSVLogWriterSource);
    // A configuration alone does not open the file. The writer puts that off until a line needs it
    // or, as here, until Close.
    writer.ReceivedConfig(6, *test::timedConfig());
    EXPECT_FALSE(fs::exists(File("run-6.csv")));
    writer.Close();
    // Closing again must do no harm: the file still has to end with the legend.
    writer.Close();
    const std::vector<std::string> lines = fileLines(File("run-6.csv"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), CSVLogWriter::CreateLegend(LogWriterCSVSettings()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "# Unit of measurement"), lines.end());
}

// Describes a change to the default filter settings, the single sample to feed, and the data lines
// that must remain; an empty list means the sample is dropped.
struct FilterCase {
    std::string name;
    std::function<void(LogWriterCSVSettings&)> settings;
    std::function<Sample()> sample;
    std::vector<std::string> lines;
};

// The timestamp is valid, so the only filter that can drop this sample is onlyWithSamples, for
// which a signal strength does not count as a sample value.
Sample rssiOnly()
{
    Sample sample;
    SampleData::SetTimestamp(sample, 1.0, 0, true);
    SampleData::SetRSSI(sample, -70);
    return sample;
}

class SampleFilter : public CSVLogWriterTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(SampleFilter, Lines)
{
    AddNode(3);
    LogWriterSettings settings = Settings("run.csv", false, 1);
    GetParam().settings(settings.csvSettings);
    {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, GetParam().sample());
    }
    // The legend must be there even when the sample was dropped: a filter removes lines, not the
    // file or its header.
    EXPECT_NE(fileText(File("run.csv")).find(CSVLogWriter::CreateLegend(settings.csvSettings) + "\n"),
              std::string::npos);
    EXPECT_EQ(dataLines(File("run.csv")), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleFilter,
    testing::Values(
        FilterCase{"InvalidTimestampDropped", [](LogWriterCSVSettings&) {},
                   [] {
                       // Only the flag is cleared and the time stays 1.0, which is why the
                       // matching case that keeps the sample expects a line starting with "1.0".
                       Sample s = accelSample(1.0);
                       s.timestampValid = false;
                       return s;
                   },
                   {}},
        FilterCase{"InvalidTimestampKept", [](LogWriterCSVSettings& c) { c.onlyValidTimestamps = false; },
                   [] {
                       Sample s = accelSample(1.0);
                       s.timestampValid = false;
                       return s;
                   },
                   {accelLine("1.0")}},
        FilterCase{"OnlyRSSIDropped", [](LogWriterCSVSettings&) {}, rssiOnly, {}},
        FilterCase{"OnlyRSSIKept", [](LogWriterCSVSettings& c) { c.onlyWithSamples = false; }, rssiOnly,
                   {"1.0,3,0" + std::string(9, ',') + ",-70.00" + std::string(9, ',')}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The second sample has only compass values. Its line must repeat 1,2,3 from the first sample in
// front of its own 4,5,6, so the result is "2.0,3,0,1,2,3,4,5,6" and 13 empty cells.
TEST_F(CSVLogWriterTest, UsePreviousHoldsEarlierValues)
{
    AddNode(3);
    LogWriterSettings settings = Settings("run.csv");
    settings.csvSettings.usePrevious = true;
    {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, accelSample(1.0));
        Sample compass;
        SampleData::SetTimestamp(compass, 2.0, 0, true);
        SampleData::SetCompass(compass, 4, 5, 6);
        writer.ReceivedSample(3, compass);
        // With usePrevious set, ready-made lines are left out of the file, so the expected result
        // has two lines and not three.
        writer.ReceivedString(3, "not written while holding values");
    }
    EXPECT_EQ(dataLines(File("run.csv")),
              (std::vector<std::string>{accelLine("1.0"), "2.0,3,0,1,2,3,4,5,6" + std::string(13, ',')}));
}

// The first string opens the node's file just as a sample would. The usual legend is written first
// even though the strings have columns of their own, and the strings follow unchanged.
TEST_F(CSVLogWriterTest, ReadyMadeLinesFollowTheHeader)
{
    AddNode(3);
    {
        CSVLogWriter writer(Settings("steps.csv", true), kCSVLogWriterSource);
        writer.ReceivedString(3, "stepLength,duration");
        writer.ReceivedString(3, "0.7,0.5");
    }
    EXPECT_EQ(fileLines(File("steps-3.csv")),
              (std::vector<std::string>{CSVLogWriter::CreateLegend(LogWriterCSVSettings()), "stepLength,duration",
                                        "0.7,0.5"}));
}

// Checks what a configuration arriving during the run writes: the node line and its records, but
// neither "# " lines nor the bias table, although the full form is chosen and a table is set.
TEST_F(CSVLogWriterTest, LaterConfigurationStandsBetweenTheLines)
{
    AddNode(3);
    transformer->setBiasTable(3, "bias");
    LogWriterSettings settings = Settings("run.csv", false, 2);
    settings.csvSettings.includeAllConfigurations = true;
    {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, accelSample(1.0));
        // The 100 differs from the header's frequency and reappears as "--freq=100", which proves
        // that the block describes the new configuration.
        writer.ReceivedConfig(3, *test::timedConfig(40, 100));
        writer.ReceivedSample(3, accelSample(2.0));
    }
    const std::vector<std::string> lines = fileLines(File("run.csv"));
    const auto first = std::find(lines.begin(), lines.end(), accelLine("1.0"));
    const auto second = std::find(lines.begin(), lines.end(), accelLine("2.0"));
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    // Takes the lines strictly between the two samples, leaving both out.
    const std::vector<std::string> block(first + 1, second);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.front().rfind("# Node 3 (", 0), 0u);
    EXPECT_TRUE(std::any_of(block.begin(), block.end(),
                            [](const std::string& l) { return l.find("--freq=100") != std::string::npos; }));
    EXPECT_EQ(std::count(block.begin(), block.end(), "# "), 0);
    EXPECT_EQ(std::find(block.begin(), block.end(), "# Gyroscope Bias Table:"), block.end());
}

// The legend of node 1 is already written when node 2 brings six ADC inputs, so that file keeps
// its narrower columns. Only the file opened afterwards gets adc5 and adc6, which means per-node
// files of one run can differ in width.
TEST_F(CSVLogWriterTest, ALaterNodeFileGetsTheLargerADCCount)
{
    AddNode(1);
    CSVLogWriter writer(Settings("run.csv", true), kCSVLogWriterSource);
    writer.ReceivedSample(1, accelSample(1.0));
    auto adc = std::make_shared<ADC2Config>();
    adc->inputs.resize(6);
    auto config = test::timedConfig();
    config->AddConfig(adc);
    AddNode(2, kNodeHardware, config);
    writer.ReceivedSample(2, accelSample(2.0));
    writer.Close();
    EXPECT_EQ(fileLines(File("run-1.csv")).front().find(",adc5"), std::string::npos);
    EXPECT_NE(fileLines(File("run-2.csv")).front().find(",adc5,adc6"), std::string::npos);
}

// What the lines take from the node's decoder is kept between lines: each
// change of it shows from the next line on.
struct NodeChangeCase {
    std::string name;
    std::function<void(CSVLogWriter& writer, TransformSample& decoder)> change;
    std::string secondLine;
};

// GoogleTest finds this by argument lookup and prints the case name in its messages; without it,
// it would dump the raw bytes of the struct.
void PrintTo(const NodeChangeCase& row, std::ostream* out) { *out << row.name; }

class NodeChange : public CSVLogWriterTest, public testing::WithParamInterface<NodeChangeCase> {};

// Feeds the same values twice with one change in between. The first line has four empty custom
// cells because the node is not yet known to send custom values on channel 2; the second shows
// whether the change reached the writer.
TEST_P(NodeChange, ShowsInTheNextLine)
{
    AddNode(3);
    LogWriterSettings settings = Settings("run.csv");
    // The node id and four custom cells, for values of sampling channel 2.
    settings.csvSettings.columns = LogColumns(false, false, true, false, false, false, false, false, false, 0, 0,
                                              false, false, false, false, 0, 0, 4, false);
    Sample custom = accelSample(1.0);
    SampleData::SetCustom(custom, 2, {1.5, 2.5});
    {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, custom);
        GetParam().change(writer, *transformer);
        custom.timestamp = 2.0;
        writer.ReceivedSample(3, custom);
    }
    // Custom channels are kept per serial number by static functions, so an added one would
    // outlive this test's decoder and show up in later cases that use node 3.
    TransformSample::CustomChannelRemove(kSerialOfNode3, -1);
    EXPECT_EQ(dataLines(File("run.csv")), (std::vector<std::string>{"1.0,3,,,,", GetParam().secondLine}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeChange,
    testing::Values(
        NodeChangeCase{"Configuration",
                       [](CSVLogWriter&, TransformSample& decoder) {
                           decoder.updateConfig(3, test::accelerometerConfig());
                       },
                       "2.0,3,1.5,2.5,,"},
        NodeChangeCase{"CustomChannel",
                       [](CSVLogWriter&, TransformSample&) {
                           // The serial number must be the one AddNode gave node 3; for another
                           // one the channel would never be applied to this sample.
                           TransformSample::CustomChannelAdd(kSerialOfNode3, 2, Channel(16, 2));
                       },
                       "2.0,3,1.5,2.5,,"},
        NodeChangeCase{"SerialNumber",
                       [](CSVLogWriter&, TransformSample& decoder) {
                           // The sample still arrives as node 3, but the node cell is taken from
                           // the serial number: (1 << 19) | 9 makes the line read 9.
                           decoder.setSerialInfo(3, test::serialResponse((std::uint64_t{kNodeHardware} << 19) | 9));
                       },
                       "2.0,9,,,,"},
        NodeChangeCase{"Decoder",
                       [](CSVLogWriter& writer, TransformSample&) {
                           // This decoder is never registered as a connection, so the writer can
                           // know it only through SetDecoder. It has a serial number for node 3
                           // but no configuration, hence the 9 with empty custom cells.
                           auto replay = std::make_shared<TransformSample>(L"csv-writer-replay", CONNECTION_SERIAL);
                           replay->setSerialInfo(3, test::serialResponse((std::uint64_t{kNodeHardware} << 19) | 9));
                           writer.SetDecoder(replay);
                       },
                       "2.0,9,,,,"}),
    [](const testing::TestParamInfo<NodeChangeCase>& info) { return info.param.name; });

// Feeding must not wait for the lock. While another thread holds it, a sample and a string are
// both dropped with one message each, and the next sample after the release is written as usual.
TEST_F(CSVLogWriterTest, ABusyWriterDropsAndSaysSo)
{
    AddNode(3);
    TestCSVWriter writer(Settings("run.csv"), kCSVLogWriterSource);
    test::LogCapture capture(0);
    {
        // Another thread holds the lock, as a second feeder would.
        std::promise<void> locked;
        std::promise<void> release;
        std::thread holder([&] {
            const std::lock_guard<std::mutex> busy(writer.FilesMutex());
            locked.set_value();
            // Keeps the lock until both calls below have returned. A writer that waited for the
            // lock would hang here, because release is set only after them.
            release.get_future().wait();
        });
        locked.get_future().wait();
        writer.ReceivedSample(3, accelSample(1.0));
        writer.ReceivedString(3, "dropped");
        release.set_value();
        holder.join();
    }
    writer.ReceivedSample(3, accelSample(2.0));
    writer.Close();
    const std::vector<std::string> texts = capture.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "mutex already locked"), 2);
    EXPECT_EQ(dataLines(File("run.csv")), (std::vector<std::string>{accelLine("2.0")}));
}

// A device that refuses every byte: the stream fails once its buffer is written.
TEST_F(CSVLogWriterTest, AFailedStreamIsReportedAndLaterLinesTried)
{
    AddNode(3);
    LogWriterSettings settings = Settings("x.csv", false, 1);
    // Replaces the path in the temporary directory. On Linux this device opens normally but
    // answers every write with "no space left".
    settings.fileSettings.logfile = L"/dev/full";
    // The many columns make the header and lines long enough to fill the stream's buffer, so the
    // error appears while feeding. Short lines would stay in the buffer and fail only at closing.
    settings.csvSettings.columns.io = 1000;
    settings.csvSettings.includeAllConfigurations = true;
    test::LogCapture capture(0);
    {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        writer.ReceivedSample(3, accelSample(1.5));
        writer.ReceivedSample(3, accelSample(2.5));
        writer.ReceivedString(3, "step");
        writer.ReceivedConfig(3, *test::timedConfig());
    }
    const std::vector<std::string> texts = capture.Texts();
    // Exactly one message per call: the first failure must neither silence the later calls nor be
    // reported again for them. The different timestamps tell the two samples apart.
    for (const std::string expected : {"Problem logging sample with timestamp=1.5, nodeID=3",
                                       "Problem logging sample with timestamp=2.5, nodeID=3",
                                       "Problem logging string, nodeID=3", "Problem logging config, nodeID=3"}) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(), expected), 1) << expected;
    }
}

TEST_F(CSVLogWriterTest, TwoFeedersNeverInterleaveLines)
{
    AddNode(3);
    AddNode(4);
    constexpr int kPerThread = 2000;
    test::LogCapture capture(0);
    {
        CSVLogWriter writer(Settings("run.csv"), kCSVLogWriterSource);
        std::atomic<bool> go{false};
        auto feed = [&](unsigned node) {
            // Both threads spin until go is set, so that they start together and really compete
            // for the lock.
            while (!go.load()) {
            }
            for (int k = 0; k < kPerThread; ++k) {
                writer.ReceivedSample(node, accelSample(k, 123456.789));
            }
        };
        std::thread a(feed, 3);
        std::thread b(feed, 4);
        go = true;
        a.join();
        b.join();
    }
    const std::vector<std::string> texts = capture.Texts();
    const auto dropped = std::count(texts.begin(), texts.end(), "mutex already locked");
    const std::vector<std::string> lines = dataLines(File("run.csv"));
    // Each of the 4000 samples is either a line or a reported drop. How many are dropped depends
    // on timing, so only the sum is checked.
    EXPECT_EQ(static_cast<long>(lines.size()) + dropped, 2 * kPerThread);
    for (const std::string& line : lines) {
        // Two lines run together or torn apart would change the count of 21 commas, the same as in
        // accelLine. The x value 123456.789 is printed with six significant digits, as 123457, and
        // a mixed-up line would break that run of cells.
        ASSERT_EQ(std::count(line.begin(), line.end(), ','), 21) << line;
        ASSERT_NE(line.find(",123457,2,3,"), std::string::npos) << line;
    }
}

// A check for existence that follows links calls run-gps_1.csv free, since its target is missing,
// and opening that name would then create elsewhere.csv. The writer must treat the link itself as
// taken and go on to number 2.
TEST_F(CSVLogWriterTest, NumberedCompanionGoesPastADanglingLink)
{
    AddNode(3);
    fs::create_symlink(File("elsewhere.csv"), File("run-gps_1.csv"));
    LogWriterSettings settings = Settings("run.csv", false, 0, EXIST_AUTO_NUMBER);
    settings.csvSettings.columns.gps = true;
    {
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        Sample fix = accelSample(1.0);
        fix.gps = std::make_shared<GPSsample>();
        writer.ReceivedSample(3, fix);
        // Asks for another companion while the first is open; automatic numbering must find one
        // more free name.
        EXPECT_TRUE(writer.CreateGPSFile(0)) << "a fresh name";
    }
    EXPECT_FALSE(fs::exists(File("elsewhere.csv")));
    EXPECT_EQ(fileLines(File("run-gps_2.csv")).front(), CSVLogWriter::CreateGPSLegend());
}

// Every number of a data line as the consumer must read it back.
std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    // getline gives no cell for an empty end, so "1," would count as one cell. With the extra
    // comma the text is "1,," and yields both "1" and the empty cell.
    std::istringstream in(line + ",");
    for (std::string cell; std::getline(in, cell, ',');) {
        cells.push_back(cell);
    }
    return cells;
}

// Runs the Python reader on the file and returns what it printed. A failing exit code marks the
// test as failed but does not stop it, so the output can still appear in later messages.
std::string consumerOutput(const fs::path& file)
{
    const test::ProgramResult result =
        test::RunProgram({"/usr/bin/python3", std::string(TAVORIN_TESTS_DIR) + "/consumers/csv_read.py", file.string()});
    EXPECT_EQ(result.exitCode, 0) << file;
    return result.output;
}

// The consumer's "values" rows as text cells, "null" for NaN.
std::vector<std::vector<std::string>> consumerValues(const std::string& json)
{
    std::vector<std::vector<std::string>> rows;
    const std::size_t start = json.find("\"values\": [");
    if (start == std::string::npos) {
        return rows;
    }
    // 11 is the length of the searched text "values": [ with its quotes, which puts the position
    // on the bracket of the first row.
    std::size_t at = start + 11;
    while (at < json.size() && json[at] == '[') {
        const std::size_t end = json.find(']', at);
        rows.push_back({});
        std::istringstream in(json.substr(at + 1, end - at - 1));
        for (std::string cell; std::getline(in, cell, ',');) {
            rows.back().push_back(cell.substr(cell.find_first_not_of(' ')));
        }
        // Skips the ", " between rows. After the last row it lands on the closing bracket of the
        // list, or at npos if nothing follows, and either one ends the loop. This relies on rows
        // that contain no brackets of their own.
        at = json.find_first_not_of(", ", end + 1);
    }
    return rows;
}

// Reads the written files with a separate program and compares its column names, cell counts and
// values with the text of the files, for the main files and both companions, per node and
// combined.
TEST_F(CSVLogWriterTest, OutsideReadersSeeTheLegendsColumns)
{
    AddNode(3);
    AddNode(4);
    transformer->setBiasTable(3, "T x y z\n20 0.1 0.2 0.3");
    for (const bool perNode : {true, false}) {
        LogWriterSettings settings = Settings(perNode ? "nodes.csv" : "all.csv", perNode, 2);
        settings.csvSettings.columns.gps = true;
        settings.csvSettings.columns.statusRaw = true;
        settings.sourceInfo.description = L"two\nlines";
        // Lives inside the loop body, so each writer is closed before the next one starts and
        // before any file is read.
        CSVLogWriter writer(settings, kCSVLogWriterSource);
        for (int k = 0; k < 3; ++k) {
            for (const unsigned node : {3u, 4u}) {
                Sample sample = accelSample(0.01 * k, -9.81 + k);
                SampleData::SetRSSI(sample, -60.5);
                SampleData::SetADC(sample, 2, 1234567.8);
                SampleData::SetStatus(sample, STATUS_CHARGE_CURRENT, StatusValue{true, 0.2, 20});
                sample.gps = std::make_shared<GPSsample>();
                // The negative longitude and the growing negative x make sure that signs survive
                // the way to the reader.
                GPSSampleData::SetLatLon(*sample.gps, 473977420, -85455940);
                GPSSampleData::SetHDOP(*sample.gps, 7);
                writer.ReceivedSample(node, sample);
            }
        }
    }
    for (const char* name : {"nodes-3.csv", "nodes-4.csv", "all.csv", "nodes-3-gps.csv", "all-gps.csv",
                             "nodes-4-status.csv", "all-status.csv"}) {
        SCOPED_TRACE(name);
        const fs::path file = File(name);
        const std::string text = fileText(file);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        const std::vector<std::string> lines = dataLines(file);
        // Three rounds give a per-node file three lines; a combined file holds both nodes and has
        // six.
        EXPECT_EQ(lines.size(), std::string(name).rfind("nodes", 0) == 0 ? 3u : 6u);
        const std::vector<std::string> all = fileLines(file);
        // In these files all '#' lines stand above the legend, so their number is its index. A
        // configuration block between the lines would break this.
        const std::string legend =
            all.at(std::count_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind('#', 0) == 0; }));
        const std::vector<std::string> names = cellsOf(legend);
        const std::size_t columns = names.size();
        const std::string json = consumerOutput(file);
        EXPECT_NE(json.find("\"rows\": " + std::to_string(lines.size())), std::string::npos) << json;
        // The reader reports the legend's cell count first and then one per data line, so a file
        // of three lines with 22 columns must give [22, 22, 22, 22].
        std::string cellCounts = "\"cells\": [" + std::to_string(columns);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            cellCounts += ", " + std::to_string(columns);
        }
        EXPECT_NE(json.find(cellCounts + "]"), std::string::npos) << json;
        std::string legendNames = "\"columns\": [";
        for (const std::string& name : names) {
            // Comparing addresses finds the first element, which gets no comma in front. It works
            // because the loop runs over references into names and not over copies.
            legendNames += (&name == &names.front() ? "\"" : ", \"") + name + "\"";
        }
        EXPECT_NE(json.find(legendNames + "]"), std::string::npos) << json;
        const auto values = consumerValues(json);
        ASSERT_EQ(values.size(), lines.size()) << json;
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const std::vector<std::string> cells = cellsOf(lines[row]);
            ASSERT_EQ(values[row].size(), columns);
            for (std::size_t column = 0; column < columns; ++column) {
                // An empty cell means no value and must reach the reader as such, not as 0.
                if (cells[column].empty()) {
                    EXPECT_EQ(values[row][column], "null");
                } else {
                    // Both sides are parsed as numbers because the reader may print the same value
                    // differently, for example 20 as 20.0.
                    EXPECT_DOUBLE_EQ(std::stod(values[row][column]), std::stod(cells[column])) << cells[column];
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavorin
