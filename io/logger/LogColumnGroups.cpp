// This file is UTF-8: the unit symbols are written as they stand.
#include "io/logger/LogColumnGroups.h"

#include <cstring>
#include <type_traits>

namespace tavorin {
namespace {

// Turns a set of column switches into an ordered run of log columns with widths and names. One
// table fixes the order and gives each group either an on/off switch or a count function, and
// LogColumnWidth reads whichever is set. LogColumnLayout keeps the groups of nonzero width as
// spans that point into the table, and LogColumnName then names a column by its position within
// its group.
bool quaternionGroupShown(const LogColumns& c) { return c.quaternionEuler == 1 || c.quaternionEuler == 3; }
bool eulerGroupShown(const LogColumns& c) { return c.quaternionEuler == 2 || c.quaternionEuler == 3; }

}  // namespace

const std::vector<LogColumnGroupInfo>& LogColumnGroups()
{
    using G = LogColumnGroup;
    using C = const LogColumns&;
    // Built on the first call and kept until the program ends, so the group pointers held in spans
    // stay valid. Row order is column order, and each row sets exactly one of the two functions.
    static const std::vector<LogColumnGroupInfo> kGroups = {
        {G::Timestamp, [](C) { return true; }, nullptr, {{"timestamp", "timestamp", "s"}}},
        {G::SampleNumber, [](C c) { return c.sampleNumber; }, nullptr, {{"sampleNr", "sampleNr", "-"}}},
        {G::Frame,
         [](C c) { return c.seqNrSlotIndex; },
         nullptr,
         {{"seqNr", "seqNr", "-"}, {"slot", "slot", "-"}, {"index", "index", "-"}}},
        {G::NodeID, [](C c) { return c.nodeID; }, nullptr, {{"node-id", "nodeID", "-"}}},
        {G::LostSamples, [](C c) { return c.lostSamples; }, nullptr, {{"lostSamples", "lostSamples", "-"}}},
        {G::Accel,
         [](C c) { return c.accelerometer; },
         nullptr,
         {{"ax", "ax", "m/s²"}, {"ay", "ay", "m/s²"}, {"az", "az", "m/s²"}}},
        {G::Compass,
         [](C c) { return c.compass; },
         nullptr,
         {{"cx", "cx", "µT"}, {"cy", "cy", "µT"}, {"cz", "cz", "µT"}}},
        {G::Gyro,
         [](C c) { return c.gyroscope; },
         nullptr,
         {{"gx", "gx", "°/s"}, {"gy", "gy", "°/s"}, {"gz", "gz", "°/s"}}},
        {G::Rssi, [](C c) { return c.rssi; }, nullptr, {{"rssi", "rssi", "dBm"}}},
        {G::Rtc, [](C c) { return c.rtc; }, nullptr, {{"rtc", "rtc", "s"}}},
        {G::Quat,
         quaternionGroupShown,
         nullptr,
         {{"quat1", "quat1", "-"}, {"quat2", "quat2", "-"}, {"quat3", "quat3", "-"}, {"quat4", "quat4", "-"}}},
        {G::Euler,
         eulerGroupShown,
         nullptr,
         {{"roll", "roll", "°"}, {"pitch", "pitch", "°"}, {"yaw", "yaw", "°"}}},
        {G::Adc, nullptr, [](C c) { return c.adc; }, {{"adc", "adc", "-"}}},
        {G::Status,
         [](C c) { return c.status; },
         nullptr,
         {{"cpuTemp", "cpuTemp", "°C"}, {"bat", "bat", "V"}, {"extIn", "extIn", "V"}}},
        {G::AccelHighG,
         [](C c) { return c.accelerometerHighG; },
         nullptr,
         {{"ax-hg", "axhg", "m/s²"}, {"ay-hg", "ayhg", "m/s²"}, {"az-hg", "azhg", "m/s²"}}},
        {G::Pressure, [](C c) { return c.pressure; }, nullptr, {{"pressure", "pressure", "hPa"}}},
        {G::Temperature, [](C c) { return c.temperature; }, nullptr, {{"temp", "temp", "°C"}}},
        {G::Ima, nullptr, [](C c) { return c.ima; }, {{"ima", "ima", "-"}}},
        {G::Io, nullptr, [](C c) { return c.io; }, {{"io", "io", "-"}}},
        {G::Custom, nullptr, [](C c) { return c.custom; }, {{"custom", "custom", "-"}}},
    };
    return kGroups;
}

std::size_t LogColumnWidth(const LogColumnGroupInfo& group, const LogColumns& columns)
{
    // Tested first because a counted group has a null switch that must not be called.
    if (group.count) {
        const std::int32_t count = group.count(columns);
        // A negative count becomes 0; cast directly, -1 would turn into a huge width.
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    return group.shown(columns) ? group.names.size() : 0;
}

// The returned reference is to the member itself, so a later call with another setting changes
// what an earlier caller still holds.
const std::vector<LogColumnSpan>& LogColumnLayout::Of(const LogColumns& columns)
{
    static_assert(std::is_trivially_copyable<LogColumns>::value, "compared and kept as bytes");
    // Equal bytes mean equal switches; unequal padding only makes the spans again.
    if (built && std::memcmp(seen, &columns, sizeof(LogColumns)) == 0) {
        return spans;
    }
    spans.clear();
    for (const LogColumnGroupInfo& group : LogColumnGroups()) {
        const std::size_t width = LogColumnWidth(group, columns);
        // Groups that are off leave no span, so a span's width is at least 1.
        if (width > 0) {
            spans.push_back({&group, width});
        }
    }
    std::memcpy(seen, &columns, sizeof(LogColumns));
    // Until this is set the bytes in `seen` stand for no setting, and a setting of zero bytes
    // would otherwise match them and get empty spans without the timestamp.
    built = true;
    return spans;
}

// With only accelerometer on and adc at 2, the spans give 1 + 3 + 2 = 6, timestamp included.
std::size_t LogColumnLayout::Width(const LogColumns& columns)
{
    std::size_t width = 0;
    for (const LogColumnSpan& span : Of(columns)) {
        width += span.width;
    }
    return width;
}

std::string LogColumnName(const LogColumnGroupInfo& group, std::size_t index, LogColumnNaming naming)
{
    // A counted group has one entry, whatever the index. For a fixed group the index is not
    // checked and must be below names.size().
    const LogColumnNames& names = group.names[group.count ? 0 : index];
    const char* name = naming == LogColumnNaming::Text ? names.text : naming == LogColumnNaming::MAT ? names.mat
                                                                                                   : names.unit;
    if (!group.count || naming == LogColumnNaming::Unit) {
        return name;
    }
    // Positions start at 0 but names at 1: index 0 of the adc group gives "adc1".
    return name + std::to_string(index + 1);
}

// Repeats the test of quaternionGroupShown on the bare number; the two must change together, as
// must the Euler pair.
bool quaternionColumns(std::int32_t quaternionEuler) { return quaternionEuler == 1 || quaternionEuler == 3; }

bool eulerColumns(std::int32_t quaternionEuler) { return quaternionEuler == 2 || quaternionEuler == 3; }

}  // namespace tavorin
