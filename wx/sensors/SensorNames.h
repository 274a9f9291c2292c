// The words the sensor dialogs use for sampling channels, sensor chips and
// power-management entries. Free functions of the configuration and the
// channel, so that the novice and expert dialogs and the calibration
// hand-over say the same, and so that they run without a window.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "data/config/ConfigType.h"

namespace tavorin {
class Channel;
class TavorinConfig;
enum class PowerManagementDescriptorID : std::uint8_t;
}  // namespace tavorin

namespace sensor_names {

// The display name of a sampling channel; `samplingChannel` counts for
// analog inputs only. Never throws.
wxString ConfigToSensorName(const tavorin::TavorinConfig& config, unsigned samplingChannel,
                            const tavorin::Channel& channel);

// The chip's name without its family prefix, blanks for underscores.
wxString SensorIdToName(tavorin::ConfigType configType, unsigned sensorID, unsigned kind);

// A power-management entry: its kind and the instance numbers present.
using PowerManagementEntry = std::pair<tavorin::PowerManagementDescriptorID, std::set<unsigned char>>;

// The kind's name and one name per instance item below it.
std::pair<wxString, std::vector<wxString>> PowerManagementDescrToStr(const PowerManagementEntry& entry);

// The entry a tree item stands for, from the item's text, its parent's text
// (empty under the root) and whether it has children; instance -1 is all.
std::pair<tavorin::PowerManagementDescriptorID, int> PowerManagementDescrFromItem(const wxString& itemText,
                                                                                   const wxString& parentText,
                                                                                   bool hasChildren);

}  // namespace sensor_names
