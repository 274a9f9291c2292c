// What the sensor dialogs' stores say about a node, for the other windows:
// plain functions of one node configuration (or of one port's nodes), so
// that they run without a window. None of them changes a store.
#pragma once

#include <map>

#include <wx/string.h>

#include "data/TavorinConfig.h"

namespace tavorin {
class GPSConfiguration;
class TOFConfiguration;
struct ServiceVersionNumber;
}  // namespace tavorin

namespace sensor_queries {

using NodeConfigs = std::map<unsigned, tavorin::TavorinConfig>;
using PortConfigs = std::map<wxString, NodeConfigs>;

// The node's entry of the store, or null; never creates one.
const tavorin::TavorinConfig* FindNode(const PortConfigs& store, const wxString& port, unsigned nodeID);
// The port's nodes, or null.
const NodeConfigs* FindPort(const PortConfigs& store, const wxString& port);

// The settings of the GNSS receiver held as configuration, or null.
const tavorin::GPSConfiguration* GNSSSettings(const tavorin::TavorinConfig& config);
// The global record samples and transmits.
bool GlobalStreams(const tavorin::TavorinConfig& config);
// A streaming global record and a streaming GNSS receiver.
bool GNSSEnabled(const tavorin::TavorinConfig& config);
// Copies the time-of-flight settings held as configuration into `out`;
// false, `out` untouched, without them.
bool CopyTOFSettings(const tavorin::TavorinConfig& config, tavorin::TOFConfiguration& out);
// The analog inputs the node's records describe.
unsigned NrAnalogInputs(const tavorin::TavorinConfig& config);
// The node samples on its radio network's trigger rather than on its own.
bool RadioSynchronised(const tavorin::TavorinConfig& config, bool reachedOverRadio);
// "Accelerometer, Status." and the like: what the node logs to its flash.
wxString LoggingSensorsString(const tavorin::TavorinConfig& config, const tavorin::ServiceVersionNumber& firmware);

}  // namespace sensor_queries
