// Which values of a sample the text-like log writers (CSV, MAT, V3D) put into
// their columns. Each flag switches a group of columns on or off; each count
// says how many columns a multi-valued group gets, where 0 or a negative
// number switches the group off and a negative number keeps the count for
// when the group is switched on again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigType.h"

namespace tavorin {

class Channel;
class DeviceInfo;
class TavorinConfig;

// What the library's items learn about the nodes of a link, conversion or
// replay, by its name; LogColumns::UpdateCount is one of them. The library
// interface's answers are installed by default; an empty function knows
// nothing (no nodes, an unknown frequency, no conversion), so nothing
// changes.
struct LogColumnsNodeSource {
    std::function<std::vector<std::uint32_t>(const std::wstring& source)> nodeIDs;
    // The last configuration received from the node.
    std::function<TavorinConfig(const std::wstring& source, std::uint32_t node)> configuration;
    std::function<DeviceInfo(const std::wstring& source, std::uint32_t node)> deviceInfo;
    // The custom channels defined for a node serial number, by channel number.
    std::function<std::map<unsigned, Channel>(std::uint64_t serial)> customChannels;
    // The node's sampling channels: its configuration's with its custom
    // channels over them, by channel number.
    std::function<std::map<unsigned, Channel>(const std::wstring& source, std::uint32_t node)> channelMap;
    // Hz of one sensor of the node's configuration; -1 when unknown.
    std::function<double(const std::wstring& source, std::uint32_t node, ConfigType type, std::uint32_t sensorID,
                         std::int32_t instance)>
        samplingFrequency;
    std::function<bool(const std::wstring& source)> conversionRunning;
};

class LogColumns {
public:
    bool sampleNumber = false;
    // Sequence (frame) number and slot index.
    bool seqNrSlotIndex = false;
    bool nodeID = true;
    bool lostSamples = true;
    bool accelerometer = true;
    bool compass = true;
    bool gyroscope = true;
    bool rssi = true;
    bool rtc = true;
    // 1 quaternions, 2 Euler angles, 3 both; 0 or negative: none.
    std::int32_t quaternionEuler = 1;
    std::int32_t adc = 4;
    // Battery, processor temperature and external input.
    bool status = false;
    bool accelerometerHighG = false;
    bool pressure = false;
    bool temperature = false;
    std::int32_t ima = -1;
    std::int32_t io = -2;
    std::int32_t custom = -1;
    bool gps = false;
    bool statusRaw = false;
    // Sensor data per sensor id.
    bool sensors = false;

    LogColumns() = default;
    // Every field but the last two, which are always off.
    LogColumns(bool sampleNumber, bool seqNrSlotIndex, bool nodeID, bool lostSamples, bool accelerometer,
               bool compass, bool gyroscope, bool rssi, bool rtc, std::int32_t quaternionEuler, std::int32_t adc,
               bool status, bool accelerometerHighG, bool pressure, bool temperature, std::int32_t ima,
               std::int32_t io, std::int32_t custom, bool gps);
    // Throws std::runtime_error on a text the parser refuses.
    explicit LogColumns(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    // Presets the settings dialogs start from; each overwrites every field.
    void SetIMUDefaults();
    void SetAnalogDefaults();
    void SetAllDefaults();

    // Sizes adc, ima, io and custom from the configurations and custom
    // channels of the nodes of a link or replay: the largest count any node
    // needs replaces the magnitude of the field, whose sign stays (a group
    // switched off stays off, its new count remembered). A count no node
    // gives leaves its field alone.
    void UpdateCount(const std::wstring& source);

    // Replaces the answers UpdateCount asks for; returns the previous ones.
    static LogColumnsNodeSource SetNodeSource(LogColumnsNodeSource nodeSource);
    // A copy of the answers installed now, for other items that ask about nodes.
    static LogColumnsNodeSource GetNodeSource();
};

}  // namespace tavorin
