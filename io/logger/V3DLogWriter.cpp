/*
 * Merges the samples of several nodes into rows sorted by timestamp and writes them as text below
 * a header. ReceivedSample creates the file when none is open, stores the sample in pendingRows
 * and lets ProcessBuffer write the oldest rows once more than kPendingRows wait. Header and rows
 * must agree on the number and order of columns, so both walk columnNodes and nodeColumns, which
 * CreateFile fills once the file is open. Close flushes the remaining rows before the base class
 * closes the file. ReceivedSample and Close take filesMutex; the private methods rely on it being
 * held.
 */
#include "io/logger/V3DLogWriter.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/logger/DecimalText.h"
#include "io/logger/SourceNodes.h"
#include "io/logger/WriterLock.h"

namespace tavorin {
namespace {

// "%g"
void appendSignal(std::string& line, const std::string& separator, double value)
{
    // The separator goes in front of each field: a row starts with its bare frame number and ends
    // without a trailing separator.
    line += separator;
    AppendGeneral(line, value, 6);
}

// Microseconds: consecutive samples at any node rate stay apart over days,
// which six significant digits do not.
void appendTime(std::string& line, const std::string& separator, double seconds)
{
    line += separator;
    AppendFixed(line, seconds, 6);
}

// Counters and ids keep all their digits here; as a six-digit "%g" value 1234567 would become
// 1.23457e+06.
void appendUnsigned(std::string& line, const std::string& separator, std::uint32_t value)
{
    line += separator;
    line += std::to_string(value);
}

// Leaves value untouched when the group is not valid, and the false result makes the caller write
// the empty text. The index is not checked, so it must be 0 to 2.
bool present(bool valid, const std::array<double, 3>& values, unsigned index, double& value)
{
    if (valid) {
        value = values[index];
    }
    return valid;
}

// Uses find rather than operator[], so a missing key gives an empty field and the sample's map
// stays unchanged.
template <typename Key, typename Map>
bool keyed(const Map& map, Key key, double& value)
{
    const auto entry = map.find(key);
    if (entry == map.end()) {
        return false;
    }
    value = entry->second;
    return true;
}

// The value of a general ("%g") column of a node's present sample.
bool generalValue(const V3DLogWriter::NodeColumn& column, const Sample& sample, double& value)
{
    const unsigned i = column.index;
    switch (column.group) {
    case LogColumnGroup::Accel: return present(sample.accelValid, sample.accel, i, value);
    case LogColumnGroup::Compass: return present(sample.compassValid, sample.compass, i, value);
    case LogColumnGroup::Gyro: return present(sample.gyroValid, sample.gyro, i, value);
    case LogColumnGroup::AccelHighG: return present(sample.accelHighGValid, sample.accelHighG, i, value);
    case LogColumnGroup::Euler: return present(sample.eulerValid, sample.euler, i, value);
    case LogColumnGroup::Quat: {
        // The column order is w, x, y, z. The value is set even for an invalid orientation; the
        // caller ignores it on false.
        const Quaternion& q = sample.orientation;
        value = std::array<double, 4>{q.w, q.x, q.y, q.z}[i];
        return sample.orientationValid;
    }
    case LogColumnGroup::Rssi: value = sample.rssi; return sample.rssiValid;
    case LogColumnGroup::Pressure: value = sample.pressure; return sample.pressureValid;
    case LogColumnGroup::Temperature: value = sample.temperature; return sample.temperatureValid;
    // Analog inputs are keyed from 1, so column index 0 reads key 1; the io map below is read from
    // key 0.
    case LogColumnGroup::Adc: return keyed(sample.adc, i + 1, value);
    case LogColumnGroup::Io: return keyed(sample.io, i, value);
    case LogColumnGroup::Ima:
        // The number of values can differ from sample to sample, while the columns were fixed with
        // the file; columns beyond the data stay empty.
        if (i >= sample.ima.size()) {
            return false;
        }
        value = sample.ima[i];
        return true;
    case LogColumnGroup::Status: {
        const auto entry = sample.status.find(kLogStatusColumns[i]);
        if (entry == sample.status.end()) {
            return false;
        }
        value = entry->second.value;
        return true;
    }
    default: return false;
    }
}

}  // namespace

V3DLogWriter::V3DLogWriter(const LogWriterSettings& settings, const std::wstring& source)
    : LogWriter(settings, source)
{
}

V3DLogWriter::~V3DLogWriter()
{
    // Named with its class because virtual dispatch no longer reaches derived classes in a
    // destructor. It has to run here: pendingRows is gone by the time the base destructor starts.
    V3DLogWriter::Close();
}

bool V3DLogWriter::IsFormatSupported() const
{
    return true;
}

std::vector<V3DLogWriter::NodeColumn> V3DLogWriter::NodeColumns(const LogColumns& on)
{
    std::vector<NodeColumn> columns;
    for (const LogColumnGroupInfo& group : LogColumnGroups()) {
        // The row's own time column stands once, before the nodes.
        if (group.group == LogColumnGroup::Timestamp) {
            continue;
        }
        // A group of width 0 adds no column.
        const std::size_t width = LogColumnWidth(group, on);
        for (std::size_t index = 0; index < width; ++index) {
            columns.push_back(
                {group.group, static_cast<unsigned>(index), LogColumnName(group, index, LogColumnNaming::Text) + "_"});
        }
    }
    return columns;
}

// Appends one column to all five header rows at once, one entry of fields per row; fields must
// therefore have as many entries as HeaderRows.
void V3DLogWriter::AddSignal(HeaderRows& rows, const std::string& name, const std::string& type) const
{
    const std::string fields[] = {utils::wstr2str(v3dSettings.owner), name, type, "ORIGINAL", "0"};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] += fieldSeparator;
        rows[row] += fields[row];
    }
}

std::string V3DLogWriter::CreateHeader() const
{
    HeaderRows rows;
    // Only the last row has text in the first column, above the frame numbers; the other four
    // begin with a separator and leave that cell blank.
    rows[4] = "ITEM";
    // The optional time columns and the timestamp must come in the same order as in ProcessBuffer,
    // or the values shift under the wrong names.
    if (v3dSettings.enablePointRate) {
        AddSignal(rows, "TIME", "FRAME_NUMBERS");
    }
    if (v3dSettings.enableAnalogRate) {
        AddSignal(rows, "ANALOGTIME", "FRAME_NUMBERS");
    }
    AddSignal(rows, "timestamp", "ANALOG");
    for (const auto& [number, nodeID] : columnNodes) {
        for (const NodeColumn& column : nodeColumns) {
            // The stem "ax_" and node id 7 give the column "ax_7".
            AddSignal(rows, column.stem + std::to_string(nodeID), "ANALOG");
        }
    }
    return rows[0] + '\n' + rows[1] + '\n' + rows[2] + '\n' + rows[3] + '\n' + rows[4];
}

void V3DLogWriter::CreateFile()
{
    Create(0, L"");
    if (!HasOpenFile(files, 0)) {
        // Nothing has been added to columnNodes yet, so the next sample can try again without
        // listing the nodes twice.
        return;
    }
    nodeColumns = NodeColumns(v3dSettings.columns);
    // A negative setting counts as no custom columns; converted directly to size_t it would become
    // a huge count.
    customColumns = v3dSettings.columns.custom > 0 ? static_cast<std::size_t>(v3dSettings.columns.custom) : 0;
    emptyText = utils::wstr2str(v3dSettings.emptyValue);
    for (const SourceNode& node : ListSourceNodes(sourceName)) {
        columnNodes.emplace_back(node.number, node.nodeID);
        // A node that cannot tell its rate (-1, 0) must not turn the times
        // into negative or infinite values.
        if (pointRate <= 1.0 && node.rate > 0) {
            // The first rate above 1 stays: nodes with rates 0, 100 and 50 give 100. With no
            // usable rate pointRate keeps its default of 1.
            pointRate = node.rate;
        }
    }
    *files[0] << CreateHeader() << '\n';
}

void V3DLogWriter::ReceivedSample(unsigned node, const Sample& sample)
{
    if (!fileSettings.enableLogging || fileSettings.logfile.empty()) {
        return;
    }
    const std::unique_lock<std::mutex> lock = TryWriterLock(filesMutex, TAVORIN_HERE);
    if (!lock.owns_lock() || closed) {
        return;
    }
    if (!HasOpenFile(files, 0)) {
        CreateFile();
    }
    // A NaN timestamp cannot order the rows.
    if (!sample.timestampValid || std::isnan(sample.timestamp)) {
        return;
    }
    // Samples share a row only if their timestamps are exactly equal. A second sample of the same
    // node for the same timestamp replaces the first.
    pendingRows[sample.timestamp][node] = sample;
    ProcessBuffer(false);
}

void V3DLogWriter::AppendEmpty(std::string& line) const
{
    line += fieldSeparator;
    line += emptyText;
}

// Writes exactly customColumns fields, whatever the sample holds, so that the columns after them
// stay in place. Without custom values, a transformer or a channel map, all of them are empty.
void V3DLogWriter::AppendCustomFields(std::string& line, std::uint32_t number, const Sample& sample)
{
    std::size_t written = 0;
    if (!sample.custom.empty()) {
        const auto transformer = TransformSample::FindTransformer(sourceName);
        const auto channels = transformer ? transformer->getChannelMap(number) : nullptr;
        if (channels) {
            for (const auto& [channelNumber, channel] : *channels) {
                std::size_t ofChannel = 0;
                const auto values = sample.custom.find(channelNumber);
                if (values != sample.custom.end()) {
                    for (const double value : values->second) {
                        // The limit is tested before each field: with 4 custom columns and two
                        // channels of 3 values, the second channel gets only its first value in.
                        if (written == customColumns) {
                            return;
                        }
                        appendSignal(line, fieldSeparator, value);
                        ++written;
                        ++ofChannel;
                    }
                }
                // A channel that delivered fewer values than nValues is padded, so the next
                // channel keeps its columns: 1 value of 3 is followed by two empty fields.
                for (; ofChannel < channel.nValues; ++ofChannel) {
                    if (written == customColumns) {
                        return;
                    }
                    AppendEmpty(line);
                    ++written;
                }
            }
        }
    }
    for (; written < customColumns; ++written) {
        AppendEmpty(line);
    }
}

void V3DLogWriter::AppendNodeFields(std::string& line, std::uint32_t number, std::uint32_t nodeID,
                                    const Sample* sample)
{
    // Each column must yield one field even without a value, since a skipped field would shift all
    // later ones. The node id is known without a sample and is written in any case.
    for (const NodeColumn& column : nodeColumns) {
        if (column.group == LogColumnGroup::NodeID) {
            appendUnsigned(line, fieldSeparator, nodeID);
            continue;
        }
        if (!sample) {
            AppendEmpty(line);
            continue;
        }
        switch (column.group) {
        case LogColumnGroup::SampleNumber: appendUnsigned(line, fieldSeparator, sample->sampleNr); break;
        case LogColumnGroup::Frame: {
            const std::uint32_t frame[] = {sample->seqNr, sample->slot, sample->index};
            appendUnsigned(line, fieldSeparator, frame[column.index]);
            break;
        }
        case LogColumnGroup::LostSamples: appendUnsigned(line, fieldSeparator, sample->lostSamples); break;
        case LogColumnGroup::Rtc:
            if (sample->rtcValid) {
                appendUnsigned(line, fieldSeparator, sample->rtc);
            } else {
                AppendEmpty(line);
            }
            break;
        case LogColumnGroup::Custom:
            // The whole group at its first column.
            if (column.index == 0) {
                // This call fills the columns of the whole group, so the group's later indexes
                // write nothing. Without a sample the check above has already written one empty
                // field per column.
                AppendCustomFields(line, number, *sample);
            }
            break;
        default: {
            double value = 0;
            if (generalValue(column, *sample, value)) {
                appendSignal(line, fieldSeparator, value);
            } else {
                AppendEmpty(line);
            }
        }
        }
    }
}

// Writes rows from the smallest timestamp on: all of them with flush, otherwise only those beyond
// kPendingRows. The 1001st distinct timestamp thus pushes out the oldest row, while a sample
// joining an existing row writes nothing.
void V3DLogWriter::ProcessBuffer(bool flush)
{
    // operator[] adds an empty entry if no file was ever created, which is why an entry alone does
    // not count as an open file.
    const std::shared_ptr<CompressedWriter>& file = files[0];
    if (!file) {
        return;
    }
    std::string output;
    while (pendingRows.size() > kPendingRows || (flush && !pendingRows.empty())) {
        const auto row = pendingRows.begin();
        output += std::to_string(frameNumber);
        if (v3dSettings.enablePointRate) {
            // Derived from the row number, not from the sample: frameNumber starts at 1, so at a
            // rate of 100 and a start time of 0 the first row gets 0.010000.
            appendTime(output, fieldSeparator, frameNumber / pointRate + v3dSettings.pointRateStartTime);
        }
        if (v3dSettings.enableAnalogRate) {
            appendTime(output, fieldSeparator, frameNumber / pointRate + v3dSettings.analogRateStartTime);
        }
        appendTime(output, fieldSeparator, row->first);
        // Follows the header's node order. Samples of nodes that were not listed when the file was
        // created have no columns and are left out.
        for (const auto& [number, nodeID] : columnNodes) {
            const Sample* sample = nullptr;
            const auto own = row->second.find(number);
            if (own != row->second.end()) {
                sample = &own->second;
                if (v3dSettings.usePrevious) {
                    // Remembered when the row is written, not when the sample arrives, so a gap is
                    // filled from an earlier row in the file and not from a newer sample still
                    // pending.
                    lastSamples[number] = own->second;
                }
            } else if (v3dSettings.usePrevious) {
                const auto previous = lastSamples.find(number);
                if (previous != lastSamples.end()) {
                    sample = &previous->second;
                }
            }
            AppendNodeFields(output, number, nodeID, sample);
        }
        output += '\n';
        ++frameNumber;
        // Erased last, because row->first and the sample pointer refer into this entry.
        pendingRows.erase(row);
    }
    // The rows are collected and handed over in one write; calls that complete no row leave the
    // file alone.
    if (!output.empty()) {
        *file << output;
        CheckWritten(*file);
    }
}

void V3DLogWriter::Close()
{
    {
        // Waiting here is short: a feeder only tries the mutex and holds it
        // for one sample, and the pending rows must not be lost.
        const std::lock_guard<std::mutex> lock(filesMutex);
        if (closed) {
            return;
        }
        ProcessBuffer(true);
    }
    // Called after the block has released filesMutex: std::mutex is not recursive, and locking it
    // again in the same thread would be undefined.
    LogWriter::Close();
}

}  // namespace tavorin
