// What the novice dialog reads out of a sensor-tree item's text: the number
// after its last blank and the sensor a motion or single-value page shows.
#pragma once

#include <vector>

#include <wx/string.h>

#include "data/TavorinConfig.h"

namespace novice_pages {

// The whole number after the last blank; 0 when there is none.
inline unsigned TrailingNumber(const wxString& text)
{
    const int blank = text.Find(' ', true);
    unsigned long number = 0;
    if (blank == wxNOT_FOUND || !text.Mid(static_cast<size_t>(blank) + 1).ToULong(&number)) {
        return 0;
    }
    return static_cast<unsigned>(number);
}

// The node's preferred sensor of the quantity, or the n-th (1-based) of its
// sensors when there are that many; "none" lies above every page bound.
inline unsigned ChosenSensorID(const tavorin::TavorinConfig& config, tavorin::ValueType valueType, unsigned n)
{
    const std::vector<unsigned> ids = config.GetSensorIDs(valueType);
    if (n != 0 && ids.size() >= n) {
        return ids[n - 1];
    }
    return config.GetSensorID(valueType);
}

// Motion sensors up to this ID are triple-axis descriptors, barometer and
// temperature sensors up to the next single-axis descriptors.
constexpr unsigned kLastTripleAxisID = 14;
constexpr unsigned kLastSingleAxisID = 7;
// The other-axis sensor that measures the node's power.
constexpr unsigned kPowerSensor = 0;

}  // namespace novice_pages
