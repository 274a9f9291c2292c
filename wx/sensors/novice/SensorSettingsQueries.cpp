// What other windows ask the sensor dialog about the nodes, and the names it
// gives sensors and channels. Each query reads one fixed store on a fixed
// port and has a fixed answer where there is no configuration.
#include "wx/sensors/SensorSettingsBase.h"

#include <algorithm>

#include <wx/treectrl.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/frame/TavorinStudio.h"

namespace {

// The answer when no node on the port has a global sampling record, or when every recorded rate is
// 0.
constexpr unsigned kDefaultMaxGlobalRate = 10240;
// The answer for a node without a configuration or without a global sampling record. A recorded
// rate of 0 is still returned as 0.
constexpr unsigned kDefaultGlobalRate = 1;

}  // namespace

// ---- On the received store of the current port ----

bool SensorConfigDialog::HasConfig(unsigned nodeID, tavorin::ConfigType type, unsigned instance) const
{
    // A node without a received configuration and one that lacks the record both give false, so
    // the caller cannot tell them apart.
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_receivedConfigs, CurrentPort(), nodeID);
    return config != nullptr && config->HasConfig(type, static_cast<int>(instance), tavorin::AXIS_CONFIGURATION);
}

int SensorConfigDialog::GetSensorID(unsigned nodeID, tavorin::ValueType v) const
{
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_receivedConfigs, CurrentPort(), nodeID);
    // The result is signed so that -1 can stand for a node without a received configuration.
    return config == nullptr ? -1 : static_cast<int>(config->GetSensorID(v));
}

std::vector<unsigned> SensorConfigDialog::GetSensorIDs(unsigned nodeID, tavorin::ValueType v) const
{
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_receivedConfigs, CurrentPort(), nodeID);
    // An empty vector can mean that the node has no received configuration, not only that no
    // sensor matches.
    return config == nullptr ? std::vector<unsigned>() : config->GetSensorIDs(v);
}

// ---- On the working store of the given port ----

unsigned SensorConfigDialog::GetMaxGlobalSamplingRate(const wxString& port) const
{
    // The 0 also marks that nothing was found. Rates of 256 and 1024 give 1024, while a port
    // without any recorded rate gives 10240.
    unsigned highest = 0;
    if (const NodeConfigs* nodes = sensor_queries::FindPort(m_workingConfigs, port)) {
        for (const auto& entry : *nodes) {
            if (entry.second.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
                highest = std::max<unsigned>(highest, entry.second.GetGlobalSamplingConfig().freq);
            }
        }
    }
    return highest == 0 ? kDefaultMaxGlobalRate : highest;
}

unsigned SensorConfigDialog::GetGlobalSamplingRate(const wxString& port, const unsigned& nodeID) const
{
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_workingConfigs, port, nodeID);
    // The record is checked before it is read, here and in GetMaxGlobalSamplingRate, so a node
    // without one gets the default rate.
    if (config == nullptr || !config->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
        return kDefaultGlobalRate;
    }
    return config->GetGlobalSamplingConfig().freq;
}

bool SensorConfigDialog::GetTOFConfig(const wxString& port, const unsigned& nodeID,
                                      tavorin::TOFConfiguration& out) const
{
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_workingConfigs, port, nodeID);
    // When the node has no working configuration, CopyTOFSettings is not called and `out` keeps
    // what the caller put there.
    return config != nullptr && sensor_queries::CopyTOFSettings(*config, out);
}

bool SensorConfigDialog::GetGNSSEnabled(const wxString& port, const unsigned& nodeID) const
{
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_workingConfigs, port, nodeID);
    // False covers both a node without a working configuration and one whose GNSS is off.
    return config != nullptr && sensor_queries::GNSSEnabled(*config);
}

// Gateways are left out of the map instead of being listed as false, so a missing node must not be
// read as a disabled one. A port without working configurations gives an empty map.
std::map<unsigned, bool> SensorConfigDialog::GetGlobalEnabled(const wxString& port) const
{
    std::map<unsigned, bool> enabled;
    if (const NodeConfigs* nodes = sensor_queries::FindPort(m_workingConfigs, port)) {
        for (const auto& [nodeID, config] : *nodes) {
            if (!m_mainFrame->GetDeviceInfo(port, nodeID).IsGateway(false)) {
                enabled[nodeID] = sensor_queries::GlobalStreams(config);
            }
        }
    }
    return enabled;
}

// Unlike GetGlobalEnabled, this lists gateways too: each node with a working configuration on the
// port has an entry.
std::map<unsigned, bool> SensorConfigDialog::GetRadioStandAloneSampling(const wxString& port) const
{
    std::map<unsigned, bool> standAlone;
    if (const NodeConfigs* nodes = sensor_queries::FindPort(m_workingConfigs, port)) {
        for (const auto& [nodeID, config] : *nodes) {
            // The connection type comes from the main window's device info, not from the
            // configuration, so both are needed to judge one node.
            const bool overRadio =
                m_mainFrame->GetDeviceInfo(port, nodeID).GetConnectionType() == tavorin::DEVICE_CONNECTION_ROUTED;
            // The helper answers the opposite question, hence the negation: true here means that
            // the node is not synchronised by radio.
            standAlone[nodeID] = !sensor_queries::RadioSynchronised(config, overRadio);
        }
    }
    return standAlone;
}

// ---- On the received store of the given port ----

unsigned SensorConfigDialog::GetNrAnalogInputs(const wxString& port) const
{
    // This is the highest number on any single node, not a sum: nodes with 2 and 4 inputs give 4.
    // A port without received configurations gives 0.
    unsigned highest = 0;
    if (const NodeConfigs* nodes = sensor_queries::FindPort(m_receivedConfigs, port)) {
        for (const auto& entry : *nodes) {
            highest = std::max(highest, sensor_queries::NrAnalogInputs(entry.second));
        }
    }
    return highest;
}

wxString SensorConfigDialog::GetLoggingSensorsString(const wxString& port, const unsigned& nodeID) const
{
    const tavorin::TavorinConfig* config = sensor_queries::FindNode(m_receivedConfigs, port, nodeID);
    if (config == nullptr) {
        return {};
    }
    // The text depends on the device's version as well as on its configuration, so the version is
    // fetched for the same port and node.
    return sensor_queries::LoggingSensorsString(*config, m_mainFrame->GetDeviceInfo(port, nodeID).version);
}

// ---- Names ----

wxString SensorConfigDialog::ConfigToSensorName(const tavorin::TavorinConfig& config, unsigned samplingChannel,
                                                const tavorin::Channel& channel) const
{
    return sensor_names::ConfigToSensorName(config, samplingChannel, channel);
}

wxString SensorConfigDialog::SensorIdToName(tavorin::ConfigType configType, unsigned sensorID, unsigned kind)
{
    return sensor_names::SensorIdToName(configType, sensorID, kind);
}

std::pair<wxString, std::vector<wxString>> SensorConfigDialog::PowerManagementDescrToStr(
    const sensor_names::PowerManagementEntry& entry) const
{
    return sensor_names::PowerManagementDescrToStr(entry);
}

// Works out the descriptor from the tree's selection. A null tree or an empty selection gives
// NotGiven with 0.
std::pair<tavorin::PowerManagementDescriptorID, int> SensorConfigDialog::PowerManagementDescrFromTree(
    wxTreeCtrl* tree) const
{
    // A default wxTreeItemId is not valid, so a null tree takes the same early return as a missing
    // selection, and `tree` is not used below it.
    const wxTreeItemId item = tree == nullptr ? wxTreeItemId() : tree->GetSelection();
    if (!item.IsOk()) {
        return {tavorin::PowerManagementDescriptorID::NotGiven, 0};
    }
    const wxTreeItemId parent = tree->GetItemParent(item);
    // An item directly under the root, or the root itself, counts as having no parent, so the
    // root's own text is never passed on as a parent name.
    const bool underRoot = !parent.IsOk() || parent == tree->GetRootItem();
    // The lookup gets only labels and whether the item has children. Changing the texts in the
    // tree therefore changes what is found here.
    return sensor_names::PowerManagementDescrFromItem(tree->GetItemText(item),
                                                      underRoot ? wxString() : tree->GetItemText(parent),
                                                      tree->ItemHasChildren(item));
}
