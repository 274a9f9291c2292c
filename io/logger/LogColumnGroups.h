// The main columns of the CSV, MAT and V3D exports in their one order: each
// group with the switch that shows it and its names in every format, so that
// the writers cannot come to disagree about where a value stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "dll/LogColumns.h"

namespace tavorin {

enum class LogColumnGroup {
    Timestamp,
    SampleNumber,
    Frame,
    NodeID,
    LostSamples,
    Accel,
    Compass,
    Gyro,
    Rssi,
    Rtc,
    Quat,
    Euler,
    Adc,
    Status,
    AccelHighG,
    Pressure,
    Temperature,
    Ima,
    Io,
    Custom,
};

enum class LogColumnNaming {
    // The CSV legend; the V3D signal names add "_" and the node id.
    Text,
    MAT,
    // The CSV unit line.
    Unit,
};

struct LogColumnNames {
    const char* text;
    const char* mat;
    const char* unit;
};

struct LogColumnGroupInfo {
    LogColumnGroup group;
    // Switch of a fixed group; null for a counted one.
    bool (*shown)(const LogColumns&);
    // Column count of a counted group; null for a fixed one.
    std::int32_t (*count)(const LogColumns&);
    // One entry per column; a counted group's single entry holds name
    // prefixes, numbered from 1.
    std::vector<LogColumnNames> names;
};

// The status group's columns: processor temperature, battery, external input.
constexpr StatusMeasurementID kLogStatusColumns[] = {STATUS_TEMP_INSIDE, STATUS_BAT_VOLTAGE,
                                                     STATUS_POWER_INPUT_PRESENT};

// Every group in column order, the timestamp first.
const std::vector<LogColumnGroupInfo>& LogColumnGroups();

// The group's columns under these switches; 0 when it is off.
std::size_t LogColumnWidth(const LogColumnGroupInfo& group, const LogColumns& columns);

// The name of the group's column at a 0-based position.
std::string LogColumnName(const LogColumnGroupInfo& group, std::size_t index, LogColumnNaming naming);

struct LogColumnSpan {
    const LogColumnGroupInfo* group;
    std::size_t width;
};

// The shown groups of a column setting with their widths, in column order.
// Asking every group's switch cost each row a call per group: the spans are
// made again only when the setting's bytes differ from the last ones seen.
class LogColumnLayout {
public:
    const std::vector<LogColumnSpan>& Of(const LogColumns& columns);
    // The columns of the spans together.
    std::size_t Width(const LogColumns& columns);

private:
    bool built = false;
    unsigned char seen[sizeof(LogColumns)] = {};
    std::vector<LogColumnSpan> spans;
};

// Whether a log's orientation setting (1 quaternion, 2 Euler angles, 3 both)
// gives it quaternion or Euler columns.
bool quaternionColumns(std::int32_t quaternionEuler);
bool eulerColumns(std::int32_t quaternionEuler);

}  // namespace tavorin
