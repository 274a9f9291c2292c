// The sample lines of the CSV writer and the receive path that writes them.
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>

#include "data/DeviceInfo.h"
#include "data/SampleData.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/DecimalText.h"
#include "io/logger/LogColumnGroups.h"

namespace tavorin {
namespace {

// Status ids 0 to 7, one cell each, to match the eight names after node-id in the status legend.
constexpr unsigned kCSVLogWriterLinesStatusMeasurements = 8;
// The GNSS columns after navValid and velValid.
constexpr unsigned kGPSValueColumns = 20;

// Numbers go straight into the line, as printf's "%g", "%.Nf" and "%u"
// always gave them, without parsing a format string for every cell.
constexpr int kGeneralDigits = 6;
// How much further the line grows when a cell needs room: as much as the
// widest request (a quaternion's four numbers), so that a line is grown
// once, not once per cell.
constexpr std::size_t kLineGrowth = 4 * (kDecimalTextRoom + 1);

// The line being written: cells write into room made ahead of them, and
// the text is cut to what was written when the line is done.
class LineText {
public:
    // Text already in the string stays, and cells are added after it. Until the destructor runs,
    // the string may be longer than its text, so it must not be read while the LineText lives.
    explicit LineText(std::string& out) : out_(out), used_(out.size()), cut_(true) {}
    // Written from the start of `room`, which is left at its size: growing
    // a cleared string again fills it with zeros, for every line.
    struct KeepRoom {};
    // The string's size says nothing about the text in this mode. Old bytes remain after it, and
    // Used() alone tells where the line ends.
    LineText(std::string& room, KeepRoom) : out_(room), used_(0), cut_(false) {}
    ~LineText()
    {
        if (cut_) {
            out_.resize(used_);
        }
    }
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    // ",%lg"
    void General(double value)
    {
        // One character more than the number needs, for the comma. Six significant digits follow,
        // so 0.1234567 becomes ",0.123457".
        char* at = Room(kDecimalTextRoom + 1);
        *at++ = ',';
        Done(WriteGeneral(at, value, kGeneralDigits));
    }
    // ",%lg" for each value.
    void Generals(const double* values, std::size_t count)
    {
        // Each value gets room for its own comma, and the room for the whole list is made at once,
        // so the string cannot move between two values.
        Done(WriteGeneralList(Room(count * (kDecimalTextRoom + 1)), values, count, kGeneralDigits, ','));
    }
    // ",%.Nf"
    void Fixed(double value, int decimals)
    {
        char* at = Room(kDecimalTextRoom + 1);
        *at++ = ',';
        Done(WriteFixed(at, value, decimals));
    }
    // "%.9f" without the separator, the line's first cell, with trailing
    // zeros dropped down to one after the point.
    void Timestamp(double value)
    {
        char* const start = Room(kDecimalTextRoom);
        char* end = WriteFixed(start, value, 9);
        // 12.500000000 is cut to 12.5 and 3.000000000 to 3.0: the test on end[-2] keeps the zero
        // right after the point, so the cell still reads as a decimal number.
        while (end - start > 1 && end[-1] == '0' && end[-2] != '.') {
            --end;
        }
        Done(end);
    }
    // ",%u"
    void Unsigned(unsigned value)
    {
        // digits10 is one less than the longest value can need: 9 for a 32-bit unsigned, whose
        // largest value has 10 digits. The room of 11 is therefore enough, and the error code of
        // to_chars needs no test.
        constexpr std::size_t kRoom = std::numeric_limits<unsigned>::digits10 + 2;
        char* at = Room(kRoom + 1);
        *at++ = ',';
        Done(std::to_chars(at, at + kRoom, value).ptr);
    }
    void Empty(std::size_t cells)
    {
        // An empty cell is just its comma, so three cells give ",,,". A count of 0 writes nothing.
        std::memset(Room(cells), ',', cells);
        used_ += cells;
    }
    void LineFeed() { *Room(1) = '\n'; ++used_; }
    std::size_t Used() const { return used_; }

private:
    char* Room(std::size_t count)
    {
        // Growing may move the string's storage, so a pointer from Room holds only until the next
        // call. The size is compared with used_ and not with the text's end in the string, which
        // may lie well before it.
        if (out_.size() < used_ + count) {
            out_.resize(used_ + count + kLineGrowth);
        }
        return &out_[used_];
    }
    // The pointer must come from the last Room call, as the new length is its distance from the
    // string's current start.
    void Done(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

    std::string& out_;
    std::size_t used_;
    // Tells the two constructors apart at the end: true cuts the string to its text, false leaves
    // the size for the next line.
    const bool cut_;
};

// One fixed-point cell with the given decimals, or an empty cell.
void appendOptionalFixed(LineText& out, bool present, double value, int decimals)
{
    if (present) {
        out.Fixed(value, decimals);
    } else {
        out.Empty(1);
    }
}

void appendTriple(LineText& out, bool present, const std::array<double, 3>& values)
{
    // Like the other helpers here, it writes the same number of cells whether the value is present
    // or not. One comma too few would shift the columns that follow under the wrong names.
    if (present) {
        out.Generals(values.data(), values.size());
    } else {
        out.Empty(3);
    }
}

void appendCount(LineText& out, bool present, unsigned value)
{
    if (present) {
        out.Unsigned(value);
    } else {
        out.Empty(1);
    }
}

void appendOptional(LineText& out, bool present, double value)
{
    if (present) {
        out.General(value);
    } else {
        out.Empty(1);
    }
}

// Map entries for the keys first .. first + count - 1.
void appendKeyed(LineText& out, const std::map<std::uint32_t, double>& values, std::uint32_t first,
                 std::int32_t count)
{
    // The column number sets the key, not the position in the map. With first 1, count 3 and
    // values 0.5 under key 1 and 2 under key 3, the cells are ",0.5,,2". Keys outside the range
    // are not written.
    for (std::int32_t k = 0; k < count; ++k) {
        const auto entry = values.find(first + static_cast<std::uint32_t>(k));
        appendOptional(out, entry != values.end(), entry == values.end() ? 0.0 : entry->second);
    }
}

void appendIMA(LineText& out, const std::vector<double>& ima, std::int32_t count)
{
    // A short vector is filled up with empty cells and a long one is cut at count, so the width
    // stays that of the legend.
    for (std::int32_t k = 0; k < count; ++k) {
        const auto position = static_cast<std::size_t>(k);
        appendOptional(out, position < ima.size(), position < ima.size() ? ima[position] : 0.0);
    }
}

// The channel map lays the custom values out: each channel takes at least
// its nValues cells, never more than count in all.
void appendCustom(LineText& out, const std::map<std::uint32_t, std::vector<double>>& custom,
                  const std::map<unsigned int, Channel>& channels, std::int32_t count)
{
    const auto limit = static_cast<std::size_t>(count);
    std::size_t written = 0;
    if (!custom.empty()) {
        // With count 5, channel 1 of two values, channel 2 of three, and only 7 and 8 received for
        // channel 2, the result is ",,,7,8,": two empty cells, the two values and one more empty
        // cell. Values under a number missing from the channel map are not written.
        for (const auto& [number, channel] : channels) {
            std::size_t own = 0;
            const auto values = custom.find(number);
            if (values != custom.end()) {
                for (const double value : values->second) {
                    if (written == limit) {
                        break;
                    }
                    out.General(value);
                    ++written;
                    ++own;
                }
            }
            // Fills the channel up to nValues so that the next one starts in its own column. A
            // channel that brought more values than nValues skips this and pushes the next one to
            // the right.
            for (; own < channel.nValues && written < limit; ++own, ++written) {
                out.Empty(1);
            }
        }
    }
    // Covers the columns no channel claimed, and the full width when the sample has no custom
    // values.
    out.Empty(limit - written);
}

void appendLineStart(LineText& out, const DeviceInfo& device, const Sample& sample)
{
    // The timestamp brings no comma, so it has to come first; the other cells start with theirs.
    out.Timestamp(sample.timestamp);
    out.Unsigned(device.GetNodeID());
}

void appendGPS(LineText& line, const GPSsample& gps)
{
    // The two flags are written as 0 or 1 even when the values they speak of are missing, so a
    // reader can tell an invalid fix from a sample without GNSS data, whose flag cells are empty.
    line.Unsigned(gps.navigationValid ? 1 : 0);
    line.Unsigned(gps.velocityValid ? 1 : 0);
    // One flag governs six cells: five whole numbers and the seconds with three decimals. The else
    // branch has to leave exactly six empty ones.
    if (gps.utcValid) {
        for (const unsigned part : {static_cast<unsigned>(gps.year), static_cast<unsigned>(gps.month),
                                    static_cast<unsigned>(gps.day), static_cast<unsigned>(gps.hour),
                                    static_cast<unsigned>(gps.minute)}) {
            line.Unsigned(part);
        }
        line.Fixed(gps.second, 3);
    } else {
        line.Empty(6);
    }
    if (gps.positionValid) {
        // Seven decimals of a degree of latitude are about one centimetre on the ground; two, as
        // used for the altitudes, would be about a kilometre.
        line.Fixed(gps.latitude, 7);
        line.Fixed(gps.longitude, 7);
    } else {
        line.Empty(2);
    }
    appendOptionalFixed(line, gps.altitudeEllipsoidValid, gps.altitudeEllipsoid, 2);
    appendOptionalFixed(line, gps.altitudeMSLValid, gps.altitudeMSL, 2);
    appendOptionalFixed(line, gps.speedOverGroundValid, gps.speedOverGround, 2);
    appendOptionalFixed(line, gps.courseOverGroundValid, gps.courseOverGround, 2);
    appendCount(line, gps.numberSvsInFixValid, static_cast<unsigned>(gps.numberSvsInFix));
    appendOptionalFixed(line, gps.horDilutionOfPrecisionValid, gps.horDilutionOfPrecision, 1);
    appendOptionalFixed(line, gps.horPosErrorValid, gps.horPosError, 2);
    appendOptionalFixed(line, gps.vertPosErrorValid, gps.vertPosError, 2);
    appendOptionalFixed(line, gps.timeErrorValid, gps.timeError, 2);
    appendOptionalFixed(line, gps.horVelocityErrorValid, gps.horVelocityError, 2);
}

// The sample's cells in the columns' order.
void appendSampleCells(LineText& line, const DeviceInfo& device, const Sample& sample,
                       const std::vector<LogColumnSpan>& spans, const std::map<unsigned int, Channel>& channels)
{
    for (const LogColumnSpan& span : spans) {
        // Only the groups of variable width use this count: adc, ima, io and custom. The others
        // write a fixed number of cells, which must equal the width their group has in the legend.
        const auto count = static_cast<std::int32_t>(span.width);
        // There is no default branch, so a group added without a case here would write no cells
        // while its names still stood in the legend.
        switch (span.group->group) {
        case LogColumnGroup::Timestamp:
            // Written without a comma, so this group has to be the first span of the line.
            line.Timestamp(sample.timestamp);
            break;
        case LogColumnGroup::SampleNumber:
            line.Unsigned(sample.sampleNr);
            break;
        case LogColumnGroup::Frame:
            line.Unsigned(sample.seqNr);
            line.Unsigned(sample.slot);
            line.Unsigned(sample.index);
            break;
        case LogColumnGroup::NodeID:
            line.Unsigned(device.GetNodeID());
            break;
        case LogColumnGroup::LostSamples:
            line.Unsigned(sample.lostSamples);
            break;
        case LogColumnGroup::Accel:
            appendTriple(line, sample.accelValid, sample.accel);
            break;
        case LogColumnGroup::Compass:
            appendTriple(line, sample.compassValid, sample.compass);
            break;
        case LogColumnGroup::Gyro:
            appendTriple(line, sample.gyroValid, sample.gyro);
            break;
        case LogColumnGroup::Rssi:
            appendOptionalFixed(line, sample.rssiValid, sample.rssi, 2);
            break;
        case LogColumnGroup::Rtc:
            appendCount(line, sample.rtcValid, sample.rtc);
            break;
        case LogColumnGroup::Quat:
            if (sample.orientationValid) {
                const Quaternion& q = sample.orientation;
                const std::array<double, 4> parts = {q.w, q.x, q.y, q.z};
                line.Generals(parts.data(), parts.size());
            } else {
                line.Empty(4);
            }
            break;
        case LogColumnGroup::Euler:
            appendTriple(line, sample.eulerValid, sample.euler);
            break;
        case LogColumnGroup::Adc:
            // The adc columns start at key 1, while the io columns below start at key 0.
            appendKeyed(line, sample.adc, 1, count);
            break;
        case LogColumnGroup::Status:
            // These are the values with two decimals for the main file. The raw numbers go to the
            // status companion through StatusSampleToCSV, which walks the ids itself.
            for (const StatusMeasurementID id : kLogStatusColumns) {
                const auto entry = sample.status.find(id);
                appendOptionalFixed(line, entry != sample.status.end(),
                                entry != sample.status.end() ? entry->second.value : 0.0, 2);
            }
            break;
        case LogColumnGroup::AccelHighG:
            appendTriple(line, sample.accelHighGValid, sample.accelHighG);
            break;
        case LogColumnGroup::Pressure:
            appendOptional(line, sample.pressureValid, sample.pressure);
            break;
        case LogColumnGroup::Temperature:
            appendOptional(line, sample.temperatureValid, sample.temperature);
            break;
        case LogColumnGroup::Ima:
            appendIMA(line, sample.ima, count);
            break;
        case LogColumnGroup::Io:
            appendKeyed(line, sample.io, 0, count);
            break;
        case LogColumnGroup::Custom:
            appendCustom(line, sample.custom, channels, count);
            break;
        }
    }
}

}  // namespace

std::string CSVLogWriter::SampleToCSV(const DeviceInfo& device, const Sample& sample, const LogColumns& columns,
                                      const std::map<unsigned int, Channel>& channels)
{
    std::string line;
    AppendSampleCSV(line, device, sample, columns, channels);
    return line;
}

void CSVLogWriter::AppendSampleCSV(std::string& text, const DeviceInfo& device, const Sample& sample,
                                   const LogColumns& columns, const std::map<unsigned int, Channel>& channels)
{
    LineText line(text);
    // Worked out anew for each call, since a static method has no writer to keep it in.
    // ReceivedSample uses the member lineLayout instead.
    LogColumnLayout layout;
    appendSampleCells(line, device, sample, layout.Of(columns), channels);
}

std::string CSVLogWriter::GPSSampleToCSV(const DeviceInfo& device, const Sample& sample)
{
    std::string text;
    {
        // The line is cut to its text when it goes.
        LineText line(text);
        appendLineStart(line, device, sample);
        if (sample.gps) {
            appendGPS(line, *sample.gps);
        } else {
            // Fills the two flags and the 18 cells that follow them, so a line without GNSS data
            // still has the 22 cells of its legend.
            line.Empty(kGPSValueColumns);
        }
    }
    return text;
}

std::string CSVLogWriter::StatusSampleToCSV(const DeviceInfo& device, const Sample& sample)
{
    std::string text;
    {
        LineText line(text);
        appendLineStart(line, device, sample);
        for (std::uint32_t id = 0; id < kCSVLogWriterLinesStatusMeasurements; ++id) {
            // A measurement that is absent gives an empty cell and not 0, which could be a real
            // raw value.
            const auto entry = sample.status.find(static_cast<StatusMeasurementID>(id));
            appendCount(line, entry != sample.status.end(), entry != sample.status.end() ? entry->second.raw : 0);
        }
    }
    return text;
}

bool CSVLogWriter::HasSamplesToPrint(const Sample& sample) const
{
    const LogColumns& c = csvSettings.columns;
    // Each test needs both the column switched on and a value in the sample. Rssi, sample number,
    // frame and lost samples do not count, so a sample with only these is left out under
    // onlyWithSamples. GNSS and raw status do count, because otherwise their companion lines would
    // be lost with the sample.
    return (c.accelerometer && sample.accelValid) || (c.compass && sample.compassValid) ||
           (c.gyroscope && sample.gyroValid) || (c.adc > 0 && !sample.adc.empty()) ||
           (c.status && !sample.status.empty()) || (c.accelerometerHighG && sample.accelHighGValid) ||
           (c.pressure && sample.pressureValid) || (c.temperature && sample.temperatureValid) ||
           (c.rtc && sample.rtcValid) || (quaternionColumns(c.quaternionEuler) && sample.orientationValid) ||
           (eulerColumns(c.quaternionEuler) && sample.eulerValid) || (c.ima > 0 && !sample.ima.empty()) ||
           (c.io > 0 && !sample.io.empty()) || (c.custom > 0 && !sample.custom.empty()) ||
           (c.gps && sample.gps) || (c.statusRaw && !sample.status.empty());
}

void CSVLogWriter::ReceivedSample(unsigned node, const Sample& sample)
{
    // The producer does not wait: if another thread holds the files, the sample is dropped and
    // ReadyToWrite logs it.
    const std::unique_lock<std::mutex> lock(filesMutex, std::try_to_lock);
    if (!ReadyToWrite(lock)) {
        return;
    }
    // Comes before the filters, so even a sample that is then rejected gets the files and their
    // headers created.
    InitializeFiles(true, node);
    if ((csvSettings.onlyValidTimestamps && !sample.timestampValid) ||
        (csvSettings.onlyWithSamples && !HasSamplesToPrint(sample))) {
        return;
    }
    const std::shared_ptr<TransformSample> nodeDecoder = FindDecoder();
    // Without a decoder there is no device information or channel map for the cells, so the sample
    // is left out of the main file and the companions alike.
    if (!nodeDecoder) {
        return;
    }
    const NodeLineInfo& nodeInfo = LineInfoOf(node, nodeDecoder);
    const DeviceInfo& device = nodeInfo.device;
    // Static, so that the reference below stays valid when the decoder has given no channel map.
    // Custom columns are then left empty.
    static const TransformSample::Channels kNoChannels;
    const TransformSample::Channels& channels = nodeInfo.channels ? *nodeInfo.channels : kNoChannels;
    const unsigned index = FileIndexOf(node);

    const auto main = files.find(index);
    if (main != files.end() && main->second) {
        const Sample* shown = &sample;
        if (csvSettings.usePrevious) {
            // One merged sample is kept per node, so the nodes of a combined file do not mix. A
            // sample rejected by the filters above never reaches it. The companion lines further
            // down use the sample as received, not the merged one.
            Sample& merged = previousSamples[node];
            SampleData::Update(merged, sample);
            shown = &merged;
        }
        // One buffer for every line: no allocation per sample once it has grown.
        LineText line(lineBuffer, LineText::KeepRoom());
        appendSampleCells(line, device, *shown, lineLayout.Of(csvSettings.columns), channels);
        line.LineFeed();
        // The length comes from Used(), because lineBuffer keeps its largest size and may still
        // hold the end of a longer, earlier line.
        main->second->write(lineBuffer.data(), static_cast<std::streamsize>(line.Used()));
        if (!CheckWritten(*main->second)) {
            TAVORIN_LOG(0, L"Problem logging sample with timestamp=" << sample.timestamp << L", nodeID=" << node);
        }
    }
    if (csvSettings.columns.gps && sample.gps) {
        WriteCompanionLine(gpsFiles, index, &CSVLogWriter::CreateGPSFile, CreateGPSUnits, CreateGPSLegend,
                           GPSSampleToCSV(device, sample), sample, node);
    }
    if (csvSettings.columns.statusRaw && !sample.status.empty()) {
        WriteCompanionLine(statusFiles, index, &CSVLogWriter::CreateStatusFile, CreateStatusUnits,
                           CreateStatusLegend, StatusSampleToCSV(device, sample), sample, node);
    }
}

const CSVLogWriter::NodeLineInfo& CSVLogWriter::LineInfoOf(unsigned node,
                                                            const std::shared_ptr<TransformSample>& nodeDecoder)
{
    // Read before the answers: a change while they are read leaves the
    // entry behind its decoder, and the next line asks again.
    const std::uint64_t generation = nodeDecoder->getDecodeGeneration();
    // The new entry starts with generation 0, which a decoder might also report, so added is
    // tested on its own below.
    const auto [entry, added] = lineInfo.try_emplace(node);
    NodeLineInfo& info = entry->second;
    // Neither pointer sorting before the other means that both share one control block. This
    // compares the decoders without having to lock the weak pointer.
    const bool sameDecoder = !info.decoder.owner_before(nodeDecoder) && !nodeDecoder.owner_before(info.decoder);
    if (!added && sameDecoder && info.generation == generation) {
        return info;
    }
    // The lines read the node id alone from the device information, and it
    // follows the version and serial answers, which move the generation;
    // its attachment kind may still be settling, which does not.
    info.device = nodeDecoder->getDeviceInfo(node);
    info.channels = nodeDecoder->getChannelMap(node);
    // Decoder and generation are stored after the two answers. If one of the calls above throws,
    // the entry keeps its old key, does not match, and the next line asks again.
    info.decoder = nodeDecoder;
    info.generation = generation;
    // The reference points into a std::map and survives the adding of other nodes, but the next
    // refresh for this node changes what it refers to. The caller holds filesMutex while using it.
    return info;
}

void CSVLogWriter::WriteCompanionLine(CompanionFiles& companions, unsigned fileIndex,
                                      bool (CSVLogWriter::*create)(unsigned), std::string (*units)(),
                                      std::string (*legend)(), const std::string& line, const Sample& sample,
                                      unsigned node)
{
    auto entry = companions.find(fileIndex);
    // Companions are opened by their first line, so a source that never sends such data leaves no
    // empty file behind.
    if (entry == companions.end() || !entry->second) {
        (this->*create)(fileIndex);
        // Looked up again because create adds the entry. Its return value only tells whether the
        // name is new, so the pointer decides here: when it is empty the line is dropped, and the
        // next one tries to open the file again.
        entry = companions.find(fileIndex);
        if (entry == companions.end() || !entry->second) {
            return;
        }
        // Also when appending to an existing file: each opening starts a header.
        if (csvSettings.includeInfo != 0) {
            *entry->second << "# Unit of measurement\n# " << units() << '\n';
        }
        *entry->second << legend() << '\n';
    }
    *entry->second << line << '\n';
    if (!CheckWritten(*entry->second)) {
        TAVORIN_LOG(0, L"Problem logging sample with timestamp=" << sample.timestamp << L", nodeID=" << node);
    }
}

void CSVLogWriter::ReceivedString(unsigned node, const std::string& line)
{
    const std::unique_lock<std::mutex> lock(filesMutex, std::try_to_lock);
    if (!ReadyToWrite(lock)) {
        return;
    }
    InitializeFiles(true, node);
    const auto main = files.find(FileIndexOf(node));
    if (main == files.end() || !main->second) {
        return;
    }
    // With usePrevious the ready-made line is not written, so in that mode the file holds just its
    // headers and the merged sample lines. The header is still created and the stream still
    // checked.
    if (!csvSettings.usePrevious) {
        *main->second << line << '\n';
    }
    if (!CheckWritten(*main->second)) {
        TAVORIN_LOG(0, L"Problem logging string, nodeID=" << node);
    }
}

}  // namespace tavorin
