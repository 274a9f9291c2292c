// The keyed sections of a project group: plot grid, channel groups,
// connections, body segments, plot layouts and node information, with the
// older forms still read. The configuration's path is the project group.
#pragma once

class TavorinStudioConfig;
class wxConfigBase;

namespace settingsfile {

void WritePlotGrid(wxConfigBase& config, const TavorinStudioConfig& settings);
// Makes a missing locked flag of a stored bound false.
void WriteChannelGroups(wxConfigBase& config, TavorinStudioConfig& settings);
// A port without a state gets state 0.
void WriteConnections(wxConfigBase& config, TavorinStudioConfig& settings);
void WriteBodies(wxConfigBase& config, const TavorinStudioConfig& settings);
void WritePlotLayouts(wxConfigBase& config, const TavorinStudioConfig& settings);
void WriteNodeInfo(wxConfigBase& config, const TavorinStudioConfig& settings);

void ReadOrientation(wxConfigBase& config, TavorinStudioConfig& settings);
// "nodeInfo", then the older "NodeColor" and "NodeDescription".
void ReadNodeInfo(wxConfigBase& config, TavorinStudioConfig& settings);
void ReadPlotGrid(wxConfigBase& config, TavorinStudioConfig& settings);
void ReadChannelGroups(wxConfigBase& config, TavorinStudioConfig& settings);
void ReadBodies(wxConfigBase& config, TavorinStudioConfig& settings);
void ReadPlotLayouts(wxConfigBase& config, TavorinStudioConfig& settings);

}  // namespace settingsfile
