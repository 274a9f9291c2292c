// The CSV replay's reading of legend and sample lines, and of numbers in the
// header's comment lines.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "data/SampleData.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/LogColumnGroups.h"

namespace tavorin {
namespace {

using Cells = std::vector<std::string_view>;

// One carriage return and one line feed go, wherever they stand.
void removeLineEnd(std::string& text)
{
    for (const char end : {'\r', '\n'}) {
        const std::size_t at = text.find(end);
        if (at != std::string::npos) {
            text.erase(at, 1);
        }
    }
}

// Empty cells count: "a,,b" is three cells, "" one.
Cells splitCells(std::string_view text)
{
    // The cells are views into the caller's text, which must outlive them; both parsers keep a
    // local copy for this. There is at least one cell even for empty text, so the first may be
    // read without a check.
    Cells cells;
    cells.reserve(32);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            cells.push_back(text.substr(start));
            return cells;
        }
        cells.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// What stream extraction accepts: leading blanks and a sign, trailing
// characters ignored.
std::string_view numberStart(std::string_view cell)
{
    // std::from_chars accepts neither leading white space nor a plus sign, so both are cut off
    // here: " +1.5" becomes "1.5".
    std::size_t at = 0;
    while (at < cell.size() && std::isspace(static_cast<unsigned char>(cell[at])) != 0) {
        ++at;
    }
    cell.remove_prefix(at);
    if (!cell.empty() && cell[0] == '+') {
        cell.remove_prefix(1);
    }
    return cell;
}

bool startsLikeNumber(std::string_view text)
{
    // A minus sign is skipped before the test, so "-.5" passes while "-inf", a lone "-" and an
    // empty cell do not.
    const std::size_t digit = !text.empty() && text[0] == '-' ? 1 : 0;
    return digit < text.size() && (std::isdigit(static_cast<unsigned char>(text[digit])) != 0 || text[digit] == '.');
}

bool readDouble(std::string_view cell, double& value)
{
    const std::string_view text = numberStart(cell);
    // Words such as "inf" or "nan" are no numbers to a stream.
    if (!startsLikeNumber(text)) {
        return false;
    }
    // Parsing does not depend on the locale: the decimal sign is a point. The caller's value
    // changes on success alone, "12.5abc" gives 12.5, and a number outside the range of double is
    // refused.
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

bool readUnsigned(std::string_view cell, std::uint32_t& value)
{
    const std::string_view text = numberStart(cell);
    // A minus sign and numbers above 32 bits, such as 4294967296, are refused and leave value as
    // it was. "7.9" gives 7, because reading ends at the first character that is not a digit.
    std::uint32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

// Walks a line's cells group by group; a group that does not fit takes its
// cells all the same, so later groups find none either.
class CellReader {
public:
    // Keeps a reference, so the cells must outlive the reader.
    explicit CellReader(const Cells& cells) : cells(cells) {}

    // Three values of a fixed group, present when all parse.
    bool Triple(std::array<double, 3>& values)
    {
        std::array<double, 3> read{};
        // Fits stands first because it guards the three index accesses. The values go through a
        // local array so that a half-read group leaves the caller's array untouched.
        const bool complete = Fits(3) && readDouble(cells[next], read[0]) && readDouble(cells[next + 1], read[1]) &&
                              readDouble(cells[next + 2], read[2]);
        // Moves on even after a failure. If the first group of a line is "0.1,,0.3", it is
        // refused, yet the next group still starts at cell 4.
        next += 3;
        if (complete) {
            values = read;
        }
        return complete;
    }
    // One cell, present when it is in the line and parses.
    bool Single(double& value)
    {
        // The cell is used up whether or not it parses, which keeps the following columns aligned
        // when a value was left empty.
        const std::size_t at = next++;
        return at < cells.size() && readDouble(cells[at], value);
    }
    bool Single(std::uint32_t& value)
    {
        const std::size_t at = next++;
        return at < cells.size() && readUnsigned(cells[at], value);
    }
    // The cells of a fixed group, or none when the line is too short.
    bool Take(std::size_t count, std::size_t& first)
    {
        // Checks just that the cells exist; parsing them is left to the caller. first is set in
        // both cases but may be used as an index only after true.
        first = next;
        next += count;
        return first + count <= cells.size();
    }
private:
    bool Fits(std::size_t count) const { return next + count <= cells.size(); }

    const Cells& cells;
    // Cell 0 is the timestamp, which parseCSVLine reads directly.
    std::size_t next = 1;
};

struct LegendGroup {
    std::vector<const char*> names;
    const char* missing;
};

const LegendGroup kFrameGroup{{"seqNr", "slot", "index"}, "seqNr/index"};
const LegendGroup kAccelGroup{{"ax", "ay", "az"}, "acceleration"};
const LegendGroup kCompassGroup{{"cx", "cy", "cz"}, "compass"};
const LegendGroup kGyroGroup{{"gx", "gy", "gz"}, "gyroscope"};
const LegendGroup kQuaternionGroup{{"quat1", "quat2", "quat3", "quat4"}, "quaternion"};
const LegendGroup kEulerGroup{{"roll", "pitch", "yaw"}, "euler angles"};
const LegendGroup kStatusGroup{{"cpuTemp", "bat", "extIn"}, "status"};
const LegendGroup kHighGGroup{{"ax-hg", "ay-hg", "az-hg"}, "high-G acceleration"};

bool hasName(const Cells& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool countedName(std::string_view name, std::string_view prefix, std::size_t longerThan)
{
    // The name must be longer than its prefix: "adc1" is counted, a bare "adc" is not.
    return name.size() > longerThan && name.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool CSVLogReader::GetNumberFromString(const std::string& text, const std::string& marker, unsigned& number)
{
    if (text.empty()) {
        return false;
    }
    std::size_t start = 0;
    // With the marker "Node ", the text "Node 12 x" is read from position 5 to the blank at 7 and
    // gives 12. A second blank right after the marker leaves an empty piece and gives false. On
    // failure number keeps its old value.
    if (!marker.empty()) {
        const std::size_t at = text.find(marker);
        if (at == std::string::npos) {
            return false;
        }
        start = at + marker.size();
    }
    // A number at the very end of the text is not taken.
    const std::size_t blank = text.find(' ', start);
    if (blank == std::string::npos) {
        return false;
    }
    std::uint32_t parsed = 0;
    if (!readUnsigned(std::string_view(text).substr(start, blank - start), parsed)) {
        return false;
    }
    number = parsed;
    return true;
}

bool CSVLogReader::parseCSVHeader(const std::string& text, LogColumns& legend) const
{
    // Lets the scan offer each line until a legend is accepted: comments and data lines fail here
    // before any splitting.
    if (!utils::hasPrefix(text, std::string("timestamp"))) {
        return false;
    }
    std::string stripped = text;
    removeLineEnd(stripped);
    // Records which names occur, not where they stand. parseCSVLine walks the columns in a fixed
    // order of its own, so a column added or moved there must match the order in which the file is
    // written.
    const Cells names = splitCells(stripped);
    // A group is all there or all absent.
    const auto groupPresent = [&names](const LegendGroup& group, bool& present) {
        // Counts how many of the group's names occur. For the acceleration, 0 means absent and 3
        // present, while "ax" and "ay" without "az" give 2 and refuse the legend.
        const auto found = std::count_if(group.names.begin(), group.names.end(),
                                         [&names](const char* name) { return hasName(names, name); });
        present = found != 0;
        if (found != 0 && static_cast<std::size_t>(found) != group.names.size()) {
            TAVORIN_LOG(-1, L"Sample::parseLegend invalid header (missing " << group.missing << L" item).");
            return false;
        }
        return true;
    };
    bool frame = false;
    bool accel = false;
    bool compass = false;
    bool gyro = false;
    bool quaternion = false;
    bool euler = false;
    bool status = false;
    bool highG = false;
    // The first incomplete group ends the check. The legend is not assigned until all eight have
    // passed, so the caller's columns cannot end up half updated.
    if (!groupPresent(kFrameGroup, frame) || !groupPresent(kAccelGroup, accel) ||
        !groupPresent(kCompassGroup, compass) || !groupPresent(kGyroGroup, gyro) ||
        !groupPresent(kQuaternionGroup, quaternion) || !groupPresent(kEulerGroup, euler) ||
        !groupPresent(kStatusGroup, status) || !groupPresent(kHighGGroup, highG)) {
        return false;
    }
    std::int32_t adc = 0;
    std::int32_t ima = 0;
    std::int32_t io = 0;
    std::int32_t custom = 0;
    // These columns are counted, and the digits in their names are not evaluated: "adc1", "adc2"
    // and "adc3" give 3, which parseCSVLine turns into channels 1 to 3.
    for (const std::string_view name : names) {
        adc += countedName(name, "adc", 3) ? 1 : 0;
        ima += countedName(name, "ima", 3) ? 1 : 0;
        io += countedName(name, "io", 2) ? 1 : 0;
        custom += countedName(name, "custom", 6) ? 1 : 0;
    }
    // One bit for each form: 1 is quaternion alone, 2 Euler angles alone, 3 both, and 0 neither.
    const std::int32_t quaternionEuler = (quaternion ? 1 : 0) + (euler ? 2 : 0);
    legend = LogColumns(hasName(names, "sampleNr"), frame, hasName(names, "node-id"), hasName(names, "lostSamples"),
                        accel, compass, gyro, hasName(names, "rssi"), hasName(names, "rtc"), quaternionEuler, adc,
                        status, highG, hasName(names, "pressure"), hasName(names, "temp"), ima, io, custom, false);
    return true;
}

unsigned CSVLogReader::parseCSVLine(const std::string& text, Sample& sample) const
{
    // The line end goes first, so that a file with carriage returns reads
    // the same, its blank lines included.
    std::string stripped = text;
    removeLineEnd(stripped);
    if (stripped.empty() || stripped[0] == '#') {
        TAVORIN_LOG(0, L"skipping line'" << utils::str2wstr(stripped) << L"'");
        return 0;
    }
    // From here on each column named in the legend must be consumed once and in file order, even
    // when its value is unusable; a skipped read would shift the values of the columns behind it.
    const Cells cells = splitCells(stripped);
    const LogColumns& c = columns;
    double timestamp = 0.0;
    // An unreadable timestamp does not drop the line: the sample goes on with time 0 and the flag
    // cleared.
    sample.timestampValid = readDouble(cells[0], timestamp);
    sample.timestamp = sample.timestampValid ? timestamp : 0.0;
    CellReader read(cells);
    std::uint32_t counter = 0;
    if (c.sampleNumber) {
        sample.sampleNr = read.Single(counter) ? counter : 0;
    }
    std::size_t first = 0;
    // The column flag is tested first, so a file without this group gives up no cells for it. The
    // three numbers are parsed one by one, and an unreadable one becomes 0 without affecting the
    // others.
    if (c.seqNrSlotIndex && read.Take(3, first)) {
        std::uint32_t value = 0;
        sample.seqNr = readUnsigned(cells[first], value) ? value : 0;
        // The slot is a byte on the wire.
        sample.slot = readUnsigned(cells[first + 1], value) ? (value & 0xFFu) : 0;
        sample.index = readUnsigned(cells[first + 2], value) ? value : 0;
    }
    // Without a node-id column the line belongs to the node from the settings. With one, an
    // unreadable id gives 0, and NextSample drops the line.
    unsigned node = validateSettings.nodeID;
    if (c.nodeID) {
        std::uint32_t value = 0;
        node = read.Single(value) ? value : 0;
    }
    if (c.lostSamples) {
        sample.lostSamples = read.Single(counter) ? counter : 0;
    }
    if (c.accelerometer) {
        sample.accelValid = read.Triple(sample.accel);
    }
    if (c.compass) {
        sample.compassValid = read.Triple(sample.compass);
    }
    if (c.gyroscope) {
        sample.gyroValid = read.Triple(sample.gyro);
    }
    double value = 0.0;
    // The setter runs only for a value that was read, so an empty cell leaves the sample without a
    // signal strength instead of giving it a zero. Pressure and temperature are handled alike.
    if (c.rssi && read.Single(value)) {
        SampleData::SetRSSI(sample, value);
    }
    if (c.rtc && read.Single(counter)) {
        SampleData::SetRTC(sample, counter);
    }
    if (quaternionColumns(c.quaternionEuler) && read.Take(4, first)) {
        std::array<double, 4> wxyz{};
        bool complete = true;
        for (std::size_t k = 0; k < wxyz.size(); ++k) {
            // The four components stand in the order w, x, y, z and count only together. After the
            // first failure the rest are not parsed, but Take has already moved past all four
            // cells.
            complete = complete && readDouble(cells[first + k], wxyz[k]);
        }
        if (complete) {
            sample.orientation = Quaternion(wxyz[0], wxyz[1], wxyz[2], wxyz[3]);
            sample.orientationValid = true;
        }
    }
    if (eulerColumns(c.quaternionEuler)) {
        sample.eulerValid = read.Triple(sample.euler);
    }
    // Channels are numbered from 1. An empty cell leaves its channel out of the map, and the later
    // ones keep their numbers.
    for (std::int32_t k = 1; k <= c.adc; ++k) {
        if (read.Single(value)) {
            sample.adc[static_cast<std::uint32_t>(k)] = value;
        }
    }
    if (c.status && read.Take(3, first)) {
        // Unlike the vector groups, each status value stands alone: one empty cell leaves out its
        // own entry and keeps the other two.
        for (std::size_t k = 0; k < 3; ++k) {
            if (readDouble(cells[first + k], value)) {
                sample.status[kLogStatusColumns[k]] = StatusValue{false, value, 0};
            }
        }
    }
    if (c.accelerometerHighG) {
        sample.accelHighGValid = read.Triple(sample.accelHighG);
    }
    if (c.pressure && read.Single(value)) {
        SampleData::SetPressure(sample, value);
    }
    if (c.temperature && read.Single(value)) {
        SampleData::SetTemperature(sample, value);
    }
    for (std::int32_t k = 0; k < c.ima; ++k) {
        if (read.Single(value)) {
            sample.ima.push_back(value);
        }
    }
    // Keys start at 0 here, not at 1 as for the adc channels. An unreadable cell leaves its key
    // out without renumbering those behind it.
    for (std::int32_t k = 0; k < c.io; ++k) {
        if (read.Single(value)) {
            sample.io[static_cast<std::uint32_t>(k)] = value;
        }
    }
    // Custom columns are not read back.
    return node;
}

}  // namespace tavorin
