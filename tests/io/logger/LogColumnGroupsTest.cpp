// The CSV, MAT and V3D exports side by side: with every group switched on,
// they name their columns in the same order and put the same value under
// each of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MATTestSupport.h"
#include "WrittenText.h"
#include "data/DeviceInfo.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/LogColumnGroups.h"
#include "io/logger/V3DLogWriter.h"
#include "support/SourceNodeTable.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

// Sends one sample through the CSV, MAT and V3D exports and checks that the same value stands
// under the same column in all three. Each export has a helper that boils its output down to a
// list of name and number pairs, and the first test walks the three lists in step against one
// table of expected cells. The MAT and V3D writers receive only a source and a node number, so the
// node table that gives the node its ID has to exist before they run. The second test compares a
// reused column layout with widths worked out afresh while the switches change under it.
const std::wstring kColumnGroupsSource = L"column-groups-source";
// Differs from the node ID on purpose: a writer that put the node number into the ID column would
// show 3 where 5 is expected.
constexpr std::uint32_t kColumnGroupsNode = 3;
constexpr std::uint32_t kColumnGroupsNodeID = 5;

// A column's name and the number under it, in file order.
using NamedCells = std::vector<std::pair<std::string, double>>;

// An empty line gives no cells, and a separator at the very end adds none: "a,b," gives two cells,
// while "a,,b" gives three with an empty one in the middle.
std::vector<std::string> splitAt(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, separator);) {
        cells.push_back(cell);
    }
    return cells;
}

// Sets only what the comparison needs on top of the defaults; node ID, lost samples, the three
// main sensors, RSSI and RTC are not mentioned here, yet they are among the expected cells.
LogColumns everyGroupButCustom()
{
    LogColumns columns;
    columns.sampleNumber = columns.seqNrSlotIndex = columns.status = columns.accelerometerHighG = true;
    columns.pressure = columns.temperature = true;
    // Asks for both forms of the orientation, the four quaternion parts followed by roll, pitch
    // and yaw. The layout test below uses 2 for the angles alone.
    columns.quaternionEuler = 3;
    // For the counted groups the number is a count of columns, and it matches the two values that
    // distinctSample fills in for each of them.
    columns.adc = 2;
    columns.ima = 2;
    columns.io = 2;
    columns.custom = 0;
    return columns;
}

// Every value apart from every other, so that a value under a wrong name shows.
Sample distinctSample()
{
    Sample sample;
    sample.timestampValid = true;
    sample.timestamp = 1.5;
    sample.sampleNr = 11;
    sample.seqNr = 12;
    sample.slot = 13;
    sample.index = 14;
    sample.lostSamples = 15;
    sample.accelValid = sample.compassValid = sample.gyroValid = sample.accelHighGValid = true;
    sample.accel = {21, 22, 23};
    sample.compass = {31, 32, 33};
    sample.gyro = {41, 42, 43};
    sample.accelHighG = {101, 102, 103};
    sample.rssiValid = true;
    sample.rssi = -51;
    sample.rtcValid = true;
    sample.rtc = 61;
    sample.orientationValid = sample.eulerValid = true;
    // Powers of two with few digits survive the way through decimal text unchanged, so the cells
    // can be compared for exact equality.
    sample.orientation = Quaternion(0.5, 0.25, 0.125, 0.0625);
    sample.euler = {71, 72, 73};
    sample.adc = {{1, 81}, {2, 82}};
    // The three status entries come out as columns of their own: 91 under "cpuTemp", 92 under
    // "bat" and 93 under "extIn".
    sample.status[STATUS_TEMP_INSIDE] = StatusValue{false, 91, 0};
    sample.status[STATUS_BAT_VOLTAGE] = StatusValue{false, 92, 0};
    sample.status[STATUS_POWER_INPUT_PRESENT] = StatusValue{false, 93, 0};
    sample.pressureValid = sample.temperatureValid = true;
    sample.pressure = 111;
    sample.temperature = 121;
    sample.ima = {131, 132};
    // The keys start at 0 but the column names at 1, so 141 under key 0 is expected as "io1". The
    // ADC keys above start at 1, like their names.
    sample.io = {{0, 141}, {1, 142}};
    return sample;
}

// By the CSV legend's names.
const std::map<std::string, double> kExpectedCells = {
    {"timestamp", 1.5}, {"sampleNr", 11},    {"seqNr", 12},     {"slot", 13},       {"index", 14},
    {"node-id", 5},     {"lostSamples", 15}, {"ax", 21},        {"ay", 22},         {"az", 23},
    {"cx", 31},         {"cy", 32},          {"cz", 33},        {"gx", 41},         {"gy", 42},
    {"gz", 43},         {"rssi", -51},       {"rtc", 61},       {"quat1", 0.5},     {"quat2", 0.25},
    {"quat3", 0.125},   {"quat4", 0.0625},   {"roll", 71},      {"pitch", 72},      {"yaw", 73},
    {"adc1", 81},       {"adc2", 82},        {"cpuTemp", 91},   {"bat", 92},        {"extIn", 93},
    {"ax-hg", 101},     {"ay-hg", 102},      {"az-hg", 103},    {"pressure", 111},  {"temp", 121},
    {"ima1", 131},      {"ima2", 132},       {"io1", 141},      {"io2", 142},
};

// The MAT names that differ from the CSV legend's.
const std::map<std::string, std::string> kMATNameOf = {
    {"node-id", "nodeID"}, {"ax-hg", "axhg"}, {"ay-hg", "ayhg"}, {"az-hg", "azhg"}};

NamedCells csvCells(const Sample& sample)
{
    LogWriterCSVSettings settings;
    settings.columns = everyGroupButCustom();
    // The CSV line gets its node from this device and not from the node table. The serial number
    // combines hardware type 1 with ID 5, and the "node-id" column has to show the 5 alone.
    const DeviceInfo device(DeviceInfo::ToSerialNr(static_cast<ServiceHardwareTypeID>(1), kColumnGroupsNodeID));
    const std::vector<std::string> names = splitAt(CSVLogWriter::CreateLegend(settings), ',');
    const std::vector<std::string> values =
        splitAt(CSVLogWriter::SampleToCSV(device, sample, settings.columns, {}), ',');
    // Legend and line come from two separate calls and are paired by position alone. A difference
    // in length is reported here, and the loop then stops at the shorter one.
    EXPECT_EQ(names.size(), values.size());
    NamedCells cells;
    for (std::size_t k = 0; k < names.size() && k < values.size(); ++k) {
        // std::stod throws on a cell without a number, so a value left blank fails the test
        // instead of passing as 0.
        cells.emplace_back(names[k], std::stod(values[k]));
    }
    return cells;
}

NamedCells matCells(const fs::path& path, const Sample& sample)
{
    LogWriterSettings settings = test::MatSettings(path.wstring(), 1);
    settings.matSettings.columns = everyGroupButCustom();
    test::ReachableMATWriter writer(settings, kColumnGroupsSource);
    writer.ReceivedSample(kColumnGroupsNode, sample);
    const std::vector<std::string> names = writer.GetColumnNames();
    // The values are read from the table the writer holds in memory, not from the finished file.
    // This is a reference into the writer, so the cells are copied out before Close.
    const MatArrayInfo& table = writer.nodeData.at(kColumnGroupsNode);
    EXPECT_EQ(table.count, 1u);
    NamedCells cells;
    for (std::size_t k = 0; k < names.size() && k < table.cols; ++k) {
        cells.emplace_back(names[k], test::Cell(table, 0, k));
    }
    writer.Close();
    return cells;
}

// From the timestamp on, the node suffix "_5" taken off the names.
NamedCells v3dCells(const fs::path& path, const Sample& sample)
{
    LogWriterSettings settings = test::WriterSettingsFor(path);
    settings.v3dSettings.columns = everyGroupButCustom();
    {
        // The inner block destroys the writer before the file is read back; rows still held in a
        // buffer could otherwise be missing from the text.
        V3DLogWriter writer(settings, kColumnGroupsSource);
        writer.ReceivedSample(kColumnGroupsNode, sample);
    }
    const std::vector<std::string> lines = test::SplitLines(test::FileText(path));
    // Five header rows, the second of them with the column names, and one sample row. The indexes
    // 1 and 5 below depend on that, so any other count is reported and an empty list returned,
    // which the size check in the test then refuses.
    if (lines.size() != 6) {
        ADD_FAILURE() << "header rows and one line expected, got " << lines.size() << " lines";
        return {};
    }
    const std::vector<std::string> names = splitAt(lines[1], '\t');
    const std::vector<std::string> values = splitAt(lines[5], '\t');
    EXPECT_EQ(names.size(), values.size());
    const std::string suffix = "_" + std::to_string(kColumnGroupsNodeID);
    NamedCells cells;
    bool started = false;
    for (std::size_t k = 0; k < names.size() && k < values.size(); ++k) {
        std::string name = names[k];
        // Stays true once the timestamp has been met: columns before it have no counterpart in the
        // other two lists and are passed over.
        started = started || name == "timestamp";
        if (!started) {
            continue;
        }
        // The timestamp is the one kept name without a suffix; "ax_5", for example, becomes "ax"
        // and can then be compared with the CSV legend.
        if (name != "timestamp") {
            EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
            name.erase(name.size() - suffix.size());
        }
        cells.emplace_back(name, std::stod(values[k]));
    }
    return cells;
}

TEST(LogColumnGroups, CSVMATAndV3DPutEachValueUnderTheSameColumn)
{
    const test::TempDir dir;
    const test::SourceNodeTable nodes(kColumnGroupsSource, {{kColumnGroupsNode, kColumnGroupsNodeID, false, 100}});
    const Sample sample = distinctSample();
    const NamedCells csv = csvCells(sample);
    const NamedCells mat = matCells(dir.Path() / "run.mat", sample);
    const NamedCells v3d = v3dCells(dir.Path() / "run.v3d", sample);

    // The loop uses one index for all three lists, so their lengths must agree before it starts.
    // Pairing by index is also what checks the order of the columns.
    ASSERT_EQ(csv.size(), kExpectedCells.size());
    ASSERT_EQ(mat.size(), csv.size());
    ASSERT_EQ(v3d.size(), csv.size());
    for (std::size_t k = 0; k < csv.size(); ++k) {
        const std::string& name = csv[k].first;
        SCOPED_TRACE(name);
        const auto expected = kExpectedCells.find(name);
        // Has to stop the test, because the entry found is dereferenced below.
        ASSERT_NE(expected, kExpectedCells.end());
        const auto renamed = kMATNameOf.find(name);
        EXPECT_EQ(mat[k].first, renamed == kMATNameOf.end() ? name : renamed->second);
        EXPECT_EQ(v3d[k].first, name);
        EXPECT_EQ(csv[k].second, expected->second);
        EXPECT_EQ(mat[k].second, expected->second);
        EXPECT_EQ(v3d[k].second, expected->second);
    }
}

// A layout kept across rows follows every change of the switches it was
// made from, as a layout made afresh does.
TEST(LogColumnLayout, FollowsChangedSwitches)
{
    // The reference answer: walks all groups in table order and leaves out those whose width is 0.
    const auto fresh = [](const LogColumns& columns) {
        std::vector<std::pair<LogColumnGroup, std::size_t>> shown;
        for (const LogColumnGroupInfo& group : LogColumnGroups()) {
            if (const std::size_t width = LogColumnWidth(group, columns)) {
                shown.emplace_back(group.group, width);
            }
        }
        return shown;
    };
    const auto kept = [](LogColumnLayout& layout, const LogColumns& columns) {
        std::vector<std::pair<LogColumnGroup, std::size_t>> shown;
        for (const LogColumnSpan& span : layout.Of(columns)) {
            shown.emplace_back(span.group->group, span.width);
        }
        return shown;
    };
    // The lambdas capture nothing, so they convert to plain function pointers and work on the
    // columns handed to them.
    const struct {
        const char* name;
        void (*change)(LogColumns&);
    } changes[] = {
        {"counted group grows", [](LogColumns& c) { c.adc = 7; }},
        {"counted group switched off", [](LogColumns& c) { c.adc = -4; }},
        {"fixed groups switched on", [](LogColumns& c) {
             c.pressure = true;
             c.temperature = true;
         }},
        {"first fixed group switched off", [](LogColumns& c) { c.nodeID = false; }},
        {"orientation as Euler angles", [](LogColumns& c) { c.quaternionEuler = 2; }},
        {"everything off", [](LogColumns& c) { c = LogColumns(L"--nodeID=false --lostSamples=false "
                                                              L"--accelerometer=false --compass=false "
                                                              L"--gyroscope=false --rssi=false --rtc=false "
                                                              L"--quaternionEuler=0 --adc=0"); }},
    };
    LogColumns columns;
    LogColumnLayout layout;
    EXPECT_EQ(kept(layout, columns), fresh(columns));
    std::size_t width = 0;
    for (const auto& [group, groupWidth] : fresh(columns)) {
        width += groupWidth;
    }
    EXPECT_EQ(layout.Width(columns), width);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // The changes add up, as columns and layout both live outside the loop: the ADC count goes
        // to 7 and then to -4 in the same object. The last case replaces the whole struct, which
        // also drops the pressure and temperature switched on earlier.
        change.change(columns);
        EXPECT_EQ(kept(layout, columns), fresh(columns));
        EXPECT_EQ(kept(layout, columns), fresh(columns)) << "asked again unchanged";
    }
    EXPECT_EQ(layout.Width(columns), 1U) << "the timestamp alone";
}

}  // namespace
}  // namespace tavorin
