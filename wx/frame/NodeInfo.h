// The GUI's record of one sensor node: its colour in plots, legends and
// views, the user's description and per-channel settings of the analog and
// data-acquisition products and of custom channels.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <wx/colour.h>

#include "data/config/ConfigChannel.h"

struct NodeInfo {
    std::uint32_t nodeID = 0;
    // The hardware type taken from the record's key.
    std::uint32_t hardwareID = 0;
    // Not Ok() until one is given.
    wxColour colour;
    std::wstring description;
    // Analog sensor capacity per channel of a vibration-monitoring node.
    std::map<std::uint32_t, std::uint32_t> capacities;
    // Conversion factor per channel of a data-acquisition node.
    std::map<std::uint32_t, double> conversions;
    std::map<std::uint32_t, tavorin::Channel> customChannels;
};
