/*
 * Turns incoming samples into the double tables of a MAT export, stored column by column and
 * filled one row at a time. ReceivedSample first creates the tables a node needs and then either
 * counts a row or fills one, depending on the pass. Counts from a counting pass stay in the tables
 * and fix their size for the filling pass. Cells are stored at row count, so count may only move
 * on once a row is complete. A large table can keep one block of rows in memory and hand finished
 * blocks to a column file.
 */
#include "io/logger/MATLogWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "dll/DebugLog.h"
#include "io/logger/LogColumnGroups.h"

namespace tavorin {
namespace {

constexpr double kMATLogWriterNaN = std::numeric_limits<double>::quiet_NaN();
constexpr unsigned kGnssSensor = 2;
// One timestamp, two validity flags, six date and time cells and twelve measurements make 1 + 2 +
// 6 + 12 = 21. GetGPSColumnNames and WriteGPSRow must both keep to this number and order.
constexpr std::uint64_t kGPSColumns = 21;
constexpr std::uint64_t kMATLogWriterStatusColumns = 9;
// Column 0 is the timestamp, so nine columns leave room for the measurement ids 0 to 7.
constexpr unsigned kMATLogWriterStatusMeasurements = 8;

// Writes consecutive cells of one row, from a starting column.
class RowCursor {
public:
    RowCursor(MatArrayInfo& table, std::uint64_t column) : table_(table), column_(column) {}

    // The column advances even when SetArrayData refuses the cell, so the cells after it keep
    // their places.
    void Put(double value) { MATLogWriter::SetArrayData(table_, column_++, value); }
    template <std::size_t N>
    void Put(const std::array<double, N>& values)
    {
        for (const double value : values) {
            Put(value);
        }
    }
    // A value the sample lacks leaves its cells NaN.
    template <typename Value>
    void PutIf(bool present, const Value& value)
    {
        present ? Put(value) : Skip(Width(value));
    }
    // A key the map lacks still uses up its column, so that the keys after it are not shifted.
    template <typename Map>
    void PutFound(const Map& values, typename Map::key_type key)
    {
        const auto found = values.find(key);
        found != values.end() ? Put(found->second) : Skip(1);
    }
    // Nothing is written for skipped cells: they keep the NaN they got when the table or its block
    // was filled, which is why a row must start out untouched.
    void Skip(std::uint64_t columns) { column_ += columns; }

private:
    static std::uint64_t Width(double) { return 1; }
    template <std::size_t N>
    static std::uint64_t Width(const std::array<double, N>&)
    {
        return N;
    }

    MatArrayInfo& table_;
    std::uint64_t column_;
};

// Custom columns: the node's channels in ascending number, each taking as
// many columns as it has values, whether the sample carries it or not.
void putCustom(RowCursor& row, const Sample& sample, const std::map<unsigned, Channel>& channels, std::uint64_t n)
{
    // Counts the cells used of the n the group has, so that the custom values cannot run into the
    // columns of the next group.
    std::uint64_t used = 0;
    for (const auto& [number, channel] : channels) {
        std::uint64_t written = 0;
        const auto entry = sample.custom.find(number);
        if (entry != sample.custom.end()) {
            for (const double value : entry->second) {
                if (used >= n) {
                    break;
                }
                row.Put(value);
                ++used;
                ++written;
            }
        }
        // Pads a channel up to its declared width. With nValues 3 and two values in the sample,
        // one cell is skipped; with no entry at all, three are, so the next channel starts at the
        // same column either way. The second bound keeps the padding inside n.
        if (written < channel.nValues) {
            const std::uint64_t skipped = std::min<std::uint64_t>(channel.nValues - written, n - used);
            row.Skip(skipped);
            used += skipped;
        }
        if (used >= n) {
            return;
        }
    }
}

bool hasCustomValue(const Sample& sample)
{
    // An entry without values does not count, which spares WriteMainRow the request for the
    // channel map when there is nothing to place.
    return std::any_of(sample.custom.begin(), sample.custom.end(),
                       [](const auto& entry) { return !entry.second.empty(); });
}

// The companion tables grow at their first row.
bool hasRoom(MatArrayInfo& table)
{
    // Allocation comes first because a table sized by counting has rows but no data yet. A full
    // table gives false and the row is dropped. PrepareRow has to run before the first cell is
    // stored, or a spilled table would refuse a row past its block.
    table.Allocate();
    if (table.count >= table.rows) {
        return false;
    }
    table.PrepareRow();
    return true;
}

// The name is the key of the sensor tables. An entry with an empty name is passed over alike when
// tables are created, counted and filled.
std::wstring sensorNameOf(const AxisData& entry)
{
    return SpecificSensorSettings::SensorIdToName(entry.configType, entry.sensorID, 0);
}

}  // namespace

MatArrayInfo::MatArrayInfo(std::uint64_t rows, std::uint64_t cols) : rows(rows), cols(cols)
{
    Allocate();
}

void MatArrayInfo::Allocate()
{
    // Refilling wipes what was there, so the size may only change before the first row. Widening
    // 100 rows from 4 to 6 columns turns 400 values into 600, all NaN again.
    if (!spill && data.size() != rows * cols) {
        data.assign(rows * cols, kMATLogWriterNaN);
    }
}

void MatArrayInfo::Spill(std::shared_ptr<MatColumnFile> file, std::uint64_t block)
{
    spill = std::move(file);
    // The block replaces the whole of data, and rows stored earlier are not copied to the file.
    // MaybeSpill therefore calls this only while count is 0.
    first = count;
    // The block has at least one row and otherwise no more than the table: a block of 6000 for a
    // table of 4000 rows becomes 4000.
    blockRows = std::max<std::uint64_t>(1, std::min(block, rows));
    data.assign(blockRows * cols, kMATLogWriterNaN);
}

void MatArrayInfo::PrepareRow()
{
    // With blocks of 4 rows, row 4 does not fit into rows 0 to 3: they are written, first becomes
    // 4 and the block is NaN again. Without the refill, cells skipped in the new rows would show
    // values of the old ones.
    while (spill && count >= first + blockRows) {
        WriteBlock();
        first += blockRows;
        std::fill(data.begin(), data.end(), kMATLogWriterNaN);
    }
}

void MatArrayInfo::FinishSpill()
{
    // Goes on to the end of the table and not just to count, so that rows never reached are in the
    // file as NaN. Afterwards first is at or past rows, and a second call writes nothing.
    while (spill && first < rows) {
        WriteBlock();
        first += blockRows;
        std::fill(data.begin(), data.end(), kMATLogWriterNaN);
    }
}

void MatArrayInfo::WriteBlock()
{
    // The last block may reach past the table: with 10 rows and blocks of 4, the block at row 8
    // has only 2 rows to write.
    const std::uint64_t filled = std::min(blockRows, rows - first);
    for (std::uint64_t column = 0; column < cols; ++column) {
        // The file holds whole columns while the block holds short ones, so each column is a
        // separate write. For 10 rows, first 4 and column 2, the file offset is (2 * 10 + 4) * 8 =
        // 192 bytes, and with blocks of 4 the source starts at value 8.
        spill->Write((column * rows + first) * sizeof(double), data.data() + column * blockRows,
                     filled * sizeof(double));
    }
}

// A sampleCount of 0 means that the number of rows is unknown, so the writer starts by counting.
// With any other count the tables get that many rows at once and are filled from the first sample
// on.
MATLogWriter::MATLogWriter(const LogWriterSettings& settings, const std::wstring& source)
    : LogWriter(settings, source), countOnly(matSettings.sampleCount == 0), nodes(LogColumns::GetNodeSource())
{
}

void MATLogWriter::SetPass(unsigned pass)
{
    // The tables are kept when the pass changes, since their row counts are what the filling pass
    // relies on.
    countOnly = pass == 0;
}

bool MATLogWriter::ReadsOrientation(unsigned pass) const
{
    if (pass == 0) {
        return false;
    }
    const auto& groups = LogColumnGroups();
    return std::any_of(groups.begin(), groups.end(), [this](const LogColumnGroupInfo& group) {
        return (group.group == LogColumnGroup::Quat || group.group == LogColumnGroup::Euler) &&
               LogColumnWidth(group, matSettings.columns) > 0;
    });
}

bool MATLogWriter::IsFormatSupported() const
{
    // A derived writer that answers false makes ReceivedSample ignore its samples and Close return
    // without writing.
    return true;
}

std::vector<std::string> MATLogWriter::GetColumnNames() const
{
    std::vector<std::string> names;
    for (const LogColumnGroupInfo& group : LogColumnGroups()) {
        const std::size_t width = LogColumnWidth(group, matSettings.columns);
        for (std::size_t index = 0; index < width; ++index) {
            names.push_back(LogColumnName(group, index, LogColumnNaming::MAT));
        }
    }
    return names;
}

std::vector<std::string> MATLogWriter::GetGPSColumnNames()
{
    // The order is that in which WriteGPSRow puts its cells; a name moved here without its value
    // would label the wrong column.
    return {"timestamp",       "navigationValid",  "velocityValid",          "year",
            "month",           "day",              "hour",                   "minute",
            "second",          "latitude",         "longitude",              "altitudeEllipsoid",
            "altitudeMSL",     "speedOverGround",  "courseOverGround",       "numberSvsInFix",
            "horDilutionOfPrecision", "horPosError", "vertPosError",         "timeError",
            "horVelocityError"};
}

std::vector<std::string> MATLogWriter::GetStatusColumnNames()
{
    // After the timestamp, the name at position id + 1 belongs to measurement id, as
    // WriteStatusRow stores it.
    return {"timestamp",         "batVoltage",        "socVoltage",       "tempInside",   "tempAmbient",
            "powerInputPresent", "powerInputVoltage", "powerConsumption", "chargeCurrent"};
}

double MATLogWriter::GetColPos(const std::string& name) const
{
    const std::vector<std::string> names = GetColumnNames();
    const auto found = std::find(names.begin(), names.end(), name);
    // The first name gives 1, as MATLAB counts, which leaves 0 free for a name that is not there.
    return found == names.end() ? 0.0 : static_cast<double>(found - names.begin() + 1);
}

bool MATLogWriter::SetArrayData(MatArrayInfo& table, std::uint64_t column, double value)
{
    if (table.spill) {
        // Beyond the table's own bounds, the row must lie in the block now in memory; rows before
        // first are in the file already and cannot be changed here.
        if (column >= table.cols || table.count >= table.rows || table.count < table.first ||
            table.count - table.first >= table.blockRows) {
            return false;
        }
        // With blocks of 4 rows, first 8, count 9 and column 2, the value goes to 2 * 4 + 1 = 9.
        table.data[column * table.blockRows + (table.count - table.first)] = value;
        return true;
    }
    // The size check refuses a table that has been counted but not yet allocated, where the index
    // below would lie outside data.
    if (column >= table.cols || table.count >= table.rows || table.data.size() != table.rows * table.cols) {
        return false;
    }
    table.data[column * table.rows + table.count] = value;
    return true;
}

void MATLogWriter::OpenPlaceholder()
{
    // Open, the file stays so until the writer closes, when nothing is opened
    // any more: its lock is not asked for on every row.
    if (placeholderOpen) {
        return;
    }
    // The feeder does not wait for the lock. If it is held elsewhere, this sample goes on without
    // the file and the next one tries again.
    std::unique_lock<std::mutex> lock(filesMutex, std::try_to_lock);
    if (!lock.owns_lock() || closed) {
        return;
    }
    const auto entry = files.find(0);
    if (entry != files.end() && entry->second) {
        placeholderOpen = true;
        return;
    }
    // The flag stays false here: the next sample looks for the entry in files and sets it only
    // when the file is really there.
    Create(0, L"");
    matSettings.columns.UpdateCount(sourceName);
}

void MATLogWriter::ReceivedSample(unsigned node, const Sample& sample)
{
    if (!IsFormatSupported()) {
        return;
    }
    OpenPlaceholder();
    const LogColumns& columns = matSettings.columns;
    const std::uint64_t rows = matSettings.sampleCount;
    // The lookup spares working out the row width for samples of a node that already has its
    // table.
    if (nodeData.count(node) == 0) {
        nodeData.try_emplace(node, rows, rowLayout.Width(columns));
    }
    if (columns.gps) {
        gpsData.try_emplace(node, rows, kGPSColumns);
    }
    if (columns.statusRaw) {
        statusData.try_emplace(node, rows, kMATLogWriterStatusColumns);
    }
    if (columns.sensors) {
        auto& sensors = sensorData[node];
        for (const AxisData& entry : sample.axisData) {
            const std::wstring name = sensorNameOf(entry);
            if (!name.empty()) {
                // One column more than values, for the timestamp. The first sample with this
                // sensor settles the width; WriteSensorRow deals with later ones that bring more.
                sensors.try_emplace(name, rows, entry.values.size() + 1);
            }
        }
    }
    // Such a sample has created its tables but adds no row, neither when counting nor when
    // filling.
    if (!sample.timestampValid) {
        return;
    }
    if (countOnly) {
        CountRow(node, sample);
    } else {
        FillRow(node, sample);
    }
}

// The conditions have to match those of FillRow. If fewer rows were counted than are filled, the
// surplus would be dropped; if more, the table would end in NaN rows.
void MATLogWriter::CountRow(unsigned node, const Sample& sample)
{
    const LogColumns& columns = matSettings.columns;
    ++nodeData[node].rows;
    if (columns.gps && sample.gps) {
        ++gpsData[node].rows;
    }
    if (columns.statusRaw && !sample.status.empty()) {
        ++statusData[node].rows;
    }
    if (columns.sensors) {
        for (const AxisData& entry : sample.axisData) {
            const std::wstring name = sensorNameOf(entry);
            if (!name.empty()) {
                ++sensorData[node][name].rows;
            }
        }
    }
}

void MATLogWriter::FillRow(unsigned node, const Sample& sample)
{
    const LogColumns& columns = matSettings.columns;
    MatArrayInfo& main = nodeData[node];
    if (main.count == 0) {
        // The counts are settled once the file exists; a table made before is widened here.
        main.cols = rowLayout.Width(columns);
        MaybeSpill(main);
        main.Allocate();
        // This has to come before WriteMainRow, whose CachedNodeID also creates the entry:
        // ReceivedConfig derives the sampling rates only when it creates the entry itself.
        if (configInfo.count(node) == 0) {
            ReceivedConfig(node, nodes.configuration ? nodes.configuration(sourceName, node) : TavorinConfig());
        }
    }
    // Samples beyond the table's rows are left out of the main table, while the companion tables
    // below have their own limits.
    if (main.count < main.rows) {
        main.PrepareRow();
        WriteMainRow(node, main, sample);
        ++main.count;
    }
    if (columns.gps && sample.gps) {
        MatArrayInfo& gps = gpsData[node];
        // Has to precede the row, because hasRoom allocates the table and one that holds data is
        // no longer spilled. The same goes for the status and sensor tables.
        MaybeSpill(gps);
        WriteGPSRow(gps, sample);
    }
    if (columns.statusRaw && !sample.status.empty()) {
        MatArrayInfo& status = statusData[node];
        MaybeSpill(status);
        WriteStatusRow(status, sample);
    }
    if (columns.sensors) {
        for (const AxisData& entry : sample.axisData) {
            const std::wstring name = sensorNameOf(entry);
            if (!name.empty()) {
                MatArrayInfo& table = sensorData[node][name];
                MaybeSpill(table);
                WriteSensorRow(node, name, table, sample, entry.values);
            }
        }
    }
}

void MATLogWriter::MaybeSpill(MatArrayInfo& table)
{
    // Only a table not yet filled, whose rows are counted: a live
    // recording's tables were made whole at once. matio writes version 7.3
    // files itself, so their tables stay in memory.
    if (table.spill || table.count != 0 || !table.data.empty() || matSettings.matFileVersion == 2 ||
        table.rows * table.cols * sizeof(double) < spillFromBytes || !MatSpillFits(table.rows, table.cols)) {
        return;
    }
    // The column file is named after the active file; without one the table stays in memory.
    const std::wstring name = GetActiveFileName(0);
    if (name.empty()) {
        return;
    }
    try {
        // A table of 20 columns takes 160 bytes a row, so with the default sizes it spills from
        // 52429 rows on and has blocks of 1048576 / 160 = 6553 rows. A failure to create the file
        // is only logged, and the table is then allocated whole.
        table.Spill(std::make_shared<MatColumnFile>(name),
                    std::max<std::uint64_t>(1, spillBlockBytes / (table.cols * sizeof(double))));
    } catch (const std::exception& error) {
        TAVORIN_LOG(-1, L"the MAT table stays in memory: " << error.what());
    }
}

std::uint32_t MATLogWriter::CachedNodeID(unsigned node)
{
    MatConfigInfo& info = configInfo[node];
    if (info.nodeID != 0 || !nodes.deviceInfo) {
        return info.nodeID;
    }
    // A node without a serial number answers 0 on every row; its identity
    // can only change with the decoder's generation, read before asking so
    // that a change meanwhile is asked about again.
    const std::shared_ptr<TransformSample> nodeDecoder = FindDecoder();
    if (nodeDecoder) {
        const std::uint64_t generation = nodeDecoder->getDecodeGeneration();
        if (generation == info.nodeIDGeneration) {
            return 0;
        }
        info.nodeIDGeneration = generation;
    }
    info.nodeID = nodes.deviceInfo(sourceName, node).GetNodeID();
    return info.nodeID;
}

void MATLogWriter::WriteMainRow(unsigned node, MatArrayInfo& table, const Sample& sample)
{
    const LogColumns& columns = matSettings.columns;
    std::uint64_t start = 0;
    for (const LogColumnSpan& span : rowLayout.Of(columns)) {
        const std::size_t width = span.width;
        // Each group gets its own cursor at its own start, so a group that writes fewer cells than
        // its width, or none, does not shift the groups after it.
        RowCursor row(table, start);
        start += width;
        switch (span.group->group) {
        case LogColumnGroup::Timestamp:
            row.Put(sample.timestamp);
            break;
        case LogColumnGroup::SampleNumber:
            row.Put(sample.sampleNr);
            break;
        case LogColumnGroup::Frame:
            row.Put(sample.seqNr);
            row.Put(sample.slot);
            row.Put(sample.index);
            break;
        case LogColumnGroup::NodeID:
            row.Put(CachedNodeID(node));
            break;
        case LogColumnGroup::LostSamples:
            row.Put(sample.lostSamples);
            break;
        case LogColumnGroup::Accel:
            row.PutIf(sample.accelValid, sample.accel);
            break;
        case LogColumnGroup::Compass:
            row.PutIf(sample.compassValid, sample.compass);
            break;
        case LogColumnGroup::Gyro:
            row.PutIf(sample.gyroValid, sample.gyro);
            break;
        case LogColumnGroup::Rssi:
            row.PutIf(sample.rssiValid, sample.rssi);
            break;
        case LogColumnGroup::Rtc:
            row.PutIf(sample.rtcValid, sample.rtc);
            break;
        case LogColumnGroup::Quat: {
            const Quaternion& q = sample.orientation;
            row.PutIf(sample.orientationValid, std::array<double, 4>{q.w, q.x, q.y, q.z});
            break;
        }
        case LogColumnGroup::Euler:
            row.PutIf(sample.eulerValid, sample.euler);
            break;
        case LogColumnGroup::Adc:
            // ADC channels are numbered from 1, while the io keys further down start at 0.
            for (std::uint32_t key = 1; key <= width; ++key) {
                row.PutFound(sample.adc, key);
            }
            break;
        case LogColumnGroup::Status:
            for (const StatusMeasurementID id : kLogStatusColumns) {
                const auto found = sample.status.find(id);
                // Both arguments are evaluated whether or not the value is present, so the end
                // iterator has to be kept from being dereferenced here too.
                row.PutIf(found != sample.status.end(), found != sample.status.end() ? found->second.value : 0.0);
            }
            break;
        case LogColumnGroup::AccelHighG:
            row.PutIf(sample.accelHighGValid, sample.accelHighG);
            break;
        case LogColumnGroup::Pressure:
            row.PutIf(sample.pressureValid, sample.pressure);
            break;
        case LogColumnGroup::Temperature:
            row.PutIf(sample.temperatureValid, sample.temperature);
            break;
        case LogColumnGroup::Ima:
            // Values the sample is short of leave the last cells of the group NaN.
            for (std::uint64_t k = 0; k < width && k < sample.ima.size(); ++k) {
                row.Put(sample.ima[k]);
            }
            break;
        case LogColumnGroup::Io:
            for (std::uint32_t key = 0; key < width; ++key) {
                row.PutFound(sample.io, key);
            }
            break;
        case LogColumnGroup::Custom:
            if (hasCustomValue(sample)) {
                const auto channels =
                    nodes.channelMap ? nodes.channelMap(sourceName, node) : std::map<unsigned, Channel>();
                putCustom(row, sample, channels, width);
            }
            break;
        }
    }
}

void MATLogWriter::WriteGPSRow(MatArrayInfo& table, const Sample& sample)
{
    if (!hasRoom(table)) {
        return;
    }
    const GPSsample& fix = *sample.gps;
    RowCursor row(table, 0);
    row.Put(sample.timestamp);
    row.Put(fix.navigationValid ? 1.0 : 0.0);
    row.Put(fix.velocityValid ? 1.0 : 0.0);
    if (fix.utcValid) {
        row.Put(std::array<double, 6>{static_cast<double>(fix.year), static_cast<double>(fix.month),
                                      static_cast<double>(fix.day), static_cast<double>(fix.hour),
                                      static_cast<double>(fix.minute), fix.second});
    } else {
        row.Skip(6);
    }
    // Each value has its own validity flag, except that latitude and longitude share one. An
    // invalid value leaves its cell NaN instead of a number that looks measured.
    const std::pair<bool, double> rest[] = {
        {fix.positionValid, fix.latitude},
        {fix.positionValid, fix.longitude},
        {fix.altitudeEllipsoidValid, fix.altitudeEllipsoid},
        {fix.altitudeMSLValid, fix.altitudeMSL},
        {fix.speedOverGroundValid, fix.speedOverGround},
        {fix.courseOverGroundValid, fix.courseOverGround},
        {fix.numberSvsInFixValid, static_cast<double>(fix.numberSvsInFix)},
        {fix.horDilutionOfPrecisionValid, fix.horDilutionOfPrecision},
        {fix.horPosErrorValid, fix.horPosError},
        {fix.vertPosErrorValid, fix.vertPosError},
        {fix.timeErrorValid, fix.timeError},
        {fix.horVelocityErrorValid, fix.horVelocityError},
    };
    for (const auto& [present, value] : rest) {
        present ? row.Put(value) : row.Skip(1);
    }
    ++table.count;
}

void MATLogWriter::WriteStatusRow(MatArrayInfo& table, const Sample& sample)
{
    if (!hasRoom(table)) {
        return;
    }
    SetArrayData(table, 0, sample.timestamp);
    for (const auto& [id, value] : sample.status) {
        // Ids from 8 on have no column in this table and are passed over.
        if (id < kMATLogWriterStatusMeasurements) {
            SetArrayData(table, id + 1, value.raw);
        }
    }
    ++table.count;
}

void MATLogWriter::WriteSensorRow(unsigned node, const std::wstring& sensor, MatArrayInfo& table,
                                  const Sample& sample, const std::vector<double>& values)
{
    if (!hasRoom(table)) {
        return;
    }
    SetArrayData(table, 0, sample.timestamp);
    for (std::size_t k = 0; k < values.size(); ++k) {
        // A table made for 3 values has 4 columns, so a fourth value would need column 4 and is
        // refused. The pair is entered only after a refusal, and only its first entry logs, so a
        // long recording does not repeat the message.
        if (!SetArrayData(table, k + 1, values[k]) && reportedSurplus.emplace(node, sensor).second) {
            TAVORIN_LOG(-1, L"node " << node << L" sensor " << sensor << L": " << values.size()
                                     << L" values for " << table.cols - 1 << L" columns, the rest dropped");
        }
    }
    ++table.count;
}

void MATLogWriter::ReceivedConfig(unsigned node, const TavorinConfig& config)
{
    if (countOnly) {
        return;
    }
    const auto main = nodeData.find(node);
    // The number of main rows filled so far, which is the index of the first row the configuration
    // applies to; 0 before any row.
    const std::uint64_t row = main == nodeData.end() ? 0 : main->second.count;
    auto [entry, created] = configInfo.try_emplace(node);
    MatConfigInfo& info = entry->second;
    // The rates come from the node's first configuration; later ones only add their text. NaN
    // stands for a rate the configuration does not give.
    if (created) {
        info.samplingRate = kMATLogWriterNaN;
        info.gpsSamplingRate = kMATLogWriterNaN;
        if (config.HasConfig(CONFIG_GLOBAL_SAMPLING)) {
            info.samplingRate = config.GetGlobalSamplingConfig().freq;
        }
        if (config.HasConfig(CONFIG_OTHER_AXIS, kGnssSensor, AXIS_CONFIGURATION)) {
            const auto gnss = std::dynamic_pointer_cast<GPSConfiguration>(
                config.GetOtherAxisConfig(kGnssSensor).specificSensorSettings);
            // A modulus of 0 gives no rate rather than an infinite one.
            if (gnss && gnss->mod != 0) {
                // A sampling rate of 200 with a modulus of 4 gives 50. An unknown sampling rate is
                // NaN and makes this one NaN as well.
                info.gpsSamplingRate = info.samplingRate / gnss->mod;
            }
        }
    }
    // Two configurations without a main row between them share a key, and the later text replaces
    // the earlier.
    info.configs[row] = config.ToString();
}

}  // namespace tavorin
