// A CSV log made by an outside program (pandas) replays to the values it
// wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ProgramRun.h"
#include "tests/io/logger/CSVReplaySupport.h"

namespace tavorin::test {
namespace {

// What the producer printed: its column names, then one row of values per
// line, NaN for an empty cell.
struct Written {
    std::vector<std::string> columns;
    // Cells are matched to columns by position, so a value of rows[r][c] belongs to columns[c].
    std::vector<std::vector<double>> rows;

    // An unknown column fails the test but still yields NaN, which the callers take for an empty
    // cell. A row index past the end, or a row too short for the column, throws std::out_of_range.
    double At(std::size_t row, const std::string& column) const
    {
        const auto at = std::find(columns.begin(), columns.end(), column);
        EXPECT_NE(at, columns.end()) << column;
        return at == columns.end() ? NAN : rows.at(row).at(static_cast<std::size_t>(at - columns.begin()));
    }
};

// The first line gives the names, and each later line becomes one row. Both are split at white
// space, so a name must hold no blank and an empty cell must be printed as "nan" to keep later
// cells in place.
Written parseWritten(const std::string& output)
{
    Written written;
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);
    std::istringstream names(line);
    for (std::string name; names >> name;) {
        written.columns.push_back(name);
    }
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::vector<double> row;
        for (std::string cell; cells >> cell;) {
            // std::stod throws for text that is no number, which ends the test instead of storing
            // a wrong value.
            row.push_back(cell == "nan" ? NAN : std::stod(cell));
        }
        EXPECT_EQ(row.size(), written.columns.size()) << line;
        written.rows.push_back(row);
    }
    return written;
}

// A triple of the row, present when none of its cells is empty.
void expectTriple(const Written& written, std::size_t row, const char* const (&names)[3], bool present,
                  const std::array<double, 3>& values)
{
    bool complete = true;
    for (const char* name : names) {
        // One empty cell is enough: ax=1, ay=nan, az=3 gives false, so the reader must report the
        // whole triple as not valid.
        complete = complete && !std::isnan(written.At(row, name));
    }
    EXPECT_EQ(present, complete) << names[0];
    // Values are compared only for a complete triple, since NaN equals nothing, itself included.
    // The comparison is exact, without tolerance.
    for (std::size_t axis = 0; complete && axis < 3; ++axis) {
        EXPECT_EQ(values[axis], written.At(row, names[axis])) << names[axis];
    }
}

void expectSingle(const Written& written, std::size_t row, const std::string& name, bool present, double value)
{
    const double cell = written.At(row, name);
    EXPECT_EQ(present, !std::isnan(cell)) << name;
    // The value of an absent single is left unchecked, so callers may pass anything for it.
    if (present) {
        EXPECT_EQ(value, cell) << name;
    }
}

void expectKeyed(const Written& written, std::size_t row, const std::string& name,
                 const std::map<std::uint32_t, double>& values, std::uint32_t key)
{
    const auto entry = values.find(key);
    // A missing key passes 0.0 only as a filler; expectSingle ignores it when the value is not
    // present.
    expectSingle(written, row, name, entry != values.end(), entry == values.end() ? 0.0 : entry->second);
}

using CSVOutsideProducer = CSVReplayTest;

TEST_F(CSVOutsideProducer, PandasFileReplaysToTheValuesWritten)
{
    const auto path = dir.Path() / "pandas.csv";
    // The script gets the path of the CSV as its argument, and what it prints is the reference the
    // replay is held against.
    const ProgramResult run =
        RunProgram({"/usr/bin/python3", std::string(TAVORIN_TESTS_DIR) + "/consumers/csv_write.py", path.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Written written = parseWritten(run.output);
    ASSERT_FALSE(written.rows.empty());

    const auto replayed = ReplayAll(OnRequest(path.wstring()));
    // Position of the next unchecked sample per node. The replay groups samples by node while the
    // rows may mix them: rows of nodes 1, 2, 1 are checked against samples 0, 0 and 1 of their
    // node.
    std::map<unsigned, std::size_t> next;
    for (std::size_t row = 0; row < written.rows.size(); ++row) {
        SCOPED_TRACE(row);
        const auto node = static_cast<unsigned>(written.At(row, "node-id"));
        ASSERT_EQ(replayed.count(node), 1u) << node;
        // Must come before the indexing below, which has no bounds check of its own. A node seen
        // for the first time starts at 0.
        ASSERT_LT(next[node], replayed.at(node).size());
        const Sample& sample = replayed.at(node)[next[node]++];
        EXPECT_TRUE(sample.timestampValid);
        EXPECT_EQ(sample.timestamp, written.At(row, "timestamp"));
        EXPECT_EQ(sample.sampleNr, static_cast<std::uint32_t>(written.At(row, "sampleNr")));
        expectTriple(written, row, {"ax", "ay", "az"}, sample.accelValid, sample.accel);
        expectTriple(written, row, {"gx", "gy", "gz"}, sample.gyroValid, sample.gyro);
        // The first component decides for all four; if only a later one were empty, its comparison
        // with NaN below would fail.
        const bool quaternion = !std::isnan(written.At(row, "quat1"));
        EXPECT_EQ(sample.orientationValid, quaternion);
        if (quaternion) {
            EXPECT_EQ(sample.orientation.w, written.At(row, "quat1"));
            EXPECT_EQ(sample.orientation.x, written.At(row, "quat2"));
            EXPECT_EQ(sample.orientation.y, written.At(row, "quat3"));
            EXPECT_EQ(sample.orientation.z, written.At(row, "quat4"));
        }
        expectSingle(written, row, "pressure", sample.pressureValid, sample.pressure);
        expectSingle(written, row, "temp", sample.temperatureValid, sample.temperature);
        expectKeyed(written, row, "adc1", sample.adc, 1);
        expectKeyed(written, row, "adc2", sample.adc, 2);
        // The key differs from the column's number here: io1 is stored under 0, while adc1 and
        // adc2 are stored under 1 and 2.
        expectKeyed(written, row, "io1", sample.io, 0);
        EXPECT_FALSE(sample.compassValid);
    }
    // Catches surplus samples, which the loop over the rows can't see. A node that no row names
    // has a count of 0 here and fails too.
    for (const auto& [node, samples] : replayed) {
        EXPECT_EQ(next[node], samples.size()) << node;
    }
}

}  // namespace
}  // namespace tavorin::test
