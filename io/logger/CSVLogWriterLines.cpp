// The sample lines of the CSV writer and the receive path that writes them.
#include <array>
#include <charconv>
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

constexpr unsigned kCSVLogWriterLinesStatusMeasurements = 8;
// The GNSS columns after navValid and velValid.
constexpr unsigned kGPSValueColumns = 20;

// Numbers go straight into the line, as printf's "%g", "%.Nf" and "%u"
// always gave them, without parsing a format string for every cell.
constexpr int kGeneralDigits = 6;

// ",%lg"
void appendGeneralCell(std::string& out, double value)
{
    out.push_back(',');
    AppendGeneral(out, value, kGeneralDigits);
}

// ",%.Nf"
void appendFixedCell(std::string& out, double value, int decimals)
{
    out.push_back(',');
    AppendFixed(out, value, decimals);
}

// ",%u"
void appendUnsignedCell(std::string& out, unsigned value)
{
    std::array<char, std::numeric_limits<unsigned>::digits10 + 2> text;
    const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value);
    out.push_back(',');
    out.append(text.data(), written.ptr);
}

void appendEmpty(std::string& out, std::size_t cells)
{
    out.append(cells, ',');
}

// One fixed-point cell with the given decimals, or an empty cell.
void appendOptionalFixed(std::string& out, bool present, double value, int decimals)
{
    if (present) {
        appendFixedCell(out, value, decimals);
    } else {
        appendEmpty(out, 1);
    }
}

void appendTriple(std::string& out, bool present, const std::array<double, 3>& values)
{
    if (!present) {
        appendEmpty(out, 3);
        return;
    }
    for (const double value : values) {
        appendGeneralCell(out, value);
    }
}

void appendCount(std::string& out, bool present, unsigned value)
{
    if (present) {
        appendUnsignedCell(out, value);
    } else {
        appendEmpty(out, 1);
    }
}

void appendOptional(std::string& out, bool present, double value)
{
    if (present) {
        appendGeneralCell(out, value);
    } else {
        appendEmpty(out, 1);
    }
}

// Nine decimals, then trailing zeros dropped down to one after the point.
void appendTimestamp(std::string& out, double timestamp)
{
    const std::size_t start = out.size();
    AppendFixed(out, timestamp, 9);
    while (out.size() - start > 1 && out.back() == '0' && out[out.size() - 2] != '.') {
        out.pop_back();
    }
}

// Map entries for the keys first .. first + count - 1.
void appendKeyed(std::string& out, const std::map<std::uint32_t, double>& values, std::uint32_t first,
                 std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k) {
        const auto entry = values.find(first + static_cast<std::uint32_t>(k));
        appendOptional(out, entry != values.end(), entry == values.end() ? 0.0 : entry->second);
    }
}

void appendIMA(std::string& out, const std::vector<double>& ima, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k) {
        const auto position = static_cast<std::size_t>(k);
        appendOptional(out, position < ima.size(), position < ima.size() ? ima[position] : 0.0);
    }
}

// The channel map lays the custom values out: each channel takes at least
// its nValues cells, never more than count in all.
void appendCustom(std::string& out, const std::map<std::uint32_t, std::vector<double>>& custom,
                  const std::map<unsigned int, Channel>& channels, std::int32_t count)
{
    const auto limit = static_cast<std::size_t>(count);
    std::size_t written = 0;
    if (!custom.empty()) {
        for (const auto& [number, channel] : channels) {
            std::size_t own = 0;
            const auto values = custom.find(number);
            if (values != custom.end()) {
                for (const double value : values->second) {
                    if (written == limit) {
                        break;
                    }
                    appendGeneralCell(out, value);
                    ++written;
                    ++own;
                }
            }
            for (; own < channel.nValues && written < limit; ++own, ++written) {
                appendEmpty(out, 1);
            }
        }
    }
    appendEmpty(out, limit - written);
}

bool quaternionColumns(std::int32_t quaternionEuler)
{
    return quaternionEuler == 1 || quaternionEuler == 3;
}

bool eulerColumns(std::int32_t quaternionEuler)
{
    return quaternionEuler == 2 || quaternionEuler == 3;
}

std::string lineStart(const DeviceInfo& device, const Sample& sample)
{
    std::string line;
    line.reserve(128);
    appendTimestamp(line, sample.timestamp);
    appendUnsignedCell(line, device.GetNodeID());
    return line;
}

}  // namespace

std::string CSVLogWriter::SampleToCSV(const DeviceInfo& device, const Sample& sample, const LogColumns& columns,
                                      const std::map<unsigned int, Channel>& channels)
{
    std::string line;
    line.reserve(256);
    AppendSampleCSV(line, device, sample, columns, channels);
    return line;
}

void CSVLogWriter::AppendSampleCSV(std::string& line, const DeviceInfo& device, const Sample& sample,
                                   const LogColumns& columns, const std::map<unsigned int, Channel>& channels)
{
    for (const LogColumnGroupInfo& group : LogColumnGroups()) {
        const std::size_t width = LogColumnWidth(group, columns);
        if (width == 0) {
            continue;
        }
        const auto count = static_cast<std::int32_t>(width);
        switch (group.group) {
        case LogColumnGroup::Timestamp:
            appendTimestamp(line, sample.timestamp);
            break;
        case LogColumnGroup::SampleNumber:
            appendUnsignedCell(line, sample.sampleNr);
            break;
        case LogColumnGroup::Frame:
            appendUnsignedCell(line, sample.seqNr);
            appendUnsignedCell(line, sample.slot);
            appendUnsignedCell(line, sample.index);
            break;
        case LogColumnGroup::NodeID:
            appendUnsignedCell(line, device.GetNodeID());
            break;
        case LogColumnGroup::LostSamples:
            appendUnsignedCell(line, sample.lostSamples);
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
                for (const double value : {q.w, q.x, q.y, q.z}) {
                    appendGeneralCell(line, value);
                }
            } else {
                appendEmpty(line, 4);
            }
            break;
        case LogColumnGroup::Euler:
            appendTriple(line, sample.eulerValid, sample.euler);
            break;
        case LogColumnGroup::Adc:
            appendKeyed(line, sample.adc, 1, count);
            break;
        case LogColumnGroup::Status:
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

std::string CSVLogWriter::GPSSampleToCSV(const DeviceInfo& device, const Sample& sample)
{
    std::string line = lineStart(device, sample);
    if (!sample.gps) {
        appendEmpty(line, kGPSValueColumns);
        return line;
    }
    const GPSsample& gps = *sample.gps;
    appendUnsignedCell(line, gps.navigationValid ? 1 : 0);
    appendUnsignedCell(line, gps.velocityValid ? 1 : 0);
    if (gps.utcValid) {
        for (const unsigned part : {static_cast<unsigned>(gps.year), static_cast<unsigned>(gps.month),
                                    static_cast<unsigned>(gps.day), static_cast<unsigned>(gps.hour),
                                    static_cast<unsigned>(gps.minute)}) {
            appendUnsignedCell(line, part);
        }
        appendFixedCell(line, gps.second, 3);
    } else {
        appendEmpty(line, 6);
    }
    if (gps.positionValid) {
        appendFixedCell(line, gps.latitude, 7);
        appendFixedCell(line, gps.longitude, 7);
    } else {
        appendEmpty(line, 2);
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
    return line;
}

std::string CSVLogWriter::StatusSampleToCSV(const DeviceInfo& device, const Sample& sample)
{
    std::string line = lineStart(device, sample);
    for (std::uint32_t id = 0; id < kCSVLogWriterLinesStatusMeasurements; ++id) {
        const auto entry = sample.status.find(static_cast<StatusMeasurementID>(id));
        appendCount(line, entry != sample.status.end(), entry != sample.status.end() ? entry->second.raw : 0);
    }
    return line;
}

bool CSVLogWriter::HasSamplesToPrint(const Sample& sample) const
{
    const LogColumns& c = csvSettings.columns;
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
    const std::unique_lock<std::mutex> lock(filesMutex, std::try_to_lock);
    if (!ReadyToWrite(lock)) {
        return;
    }
    InitializeFiles(true, node);
    if ((csvSettings.onlyValidTimestamps && !sample.timestampValid) ||
        (csvSettings.onlyWithSamples && !HasSamplesToPrint(sample))) {
        return;
    }
    const std::shared_ptr<TransformSample> nodeDecoder = FindDecoder();
    if (!nodeDecoder) {
        return;
    }
    const DeviceInfo device = nodeDecoder->getDeviceInfo(node);
    const std::shared_ptr<const TransformSample::Channels> channelMap = nodeDecoder->getChannelMap(node);
    static const TransformSample::Channels kNoChannels;
    const TransformSample::Channels& channels = channelMap ? *channelMap : kNoChannels;
    const unsigned index = FileIndexOf(node);

    const auto main = files.find(index);
    if (main != files.end() && main->second) {
        const Sample* shown = &sample;
        if (csvSettings.usePrevious) {
            Sample& merged = previousSamples[node];
            SampleData::Update(merged, sample);
            shown = &merged;
        }
        // One buffer for every line: no allocation per sample once it has grown.
        lineBuffer.clear();
        AppendSampleCSV(lineBuffer, device, *shown, csvSettings.columns, channels);
        lineBuffer.push_back('\n');
        main->second->write(lineBuffer.data(), static_cast<std::streamsize>(lineBuffer.size()));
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

void CSVLogWriter::WriteCompanionLine(CompanionFiles& companions, unsigned fileIndex,
                                      bool (CSVLogWriter::*create)(unsigned), std::string (*units)(),
                                      std::string (*legend)(), const std::string& line, const Sample& sample,
                                      unsigned node)
{
    auto entry = companions.find(fileIndex);
    if (entry == companions.end() || !entry->second) {
        (this->*create)(fileIndex);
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
    if (!csvSettings.usePrevious) {
        *main->second << line << '\n';
    }
    if (!CheckWritten(*main->second)) {
        TAVORIN_LOG(0, L"Problem logging string, nodeID=" << node);
    }
}

}  // namespace tavorin
