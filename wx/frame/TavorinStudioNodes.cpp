// The main window's node registry: which nodes each connection has, their
// cached identities, the node-aware dialogs told of nodes that come and go,
// the nodes' sample intervals and the plot buffer sizes.
#include <algorithm>
#include <limits>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"
#include "wx/app/AboutDialog.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/frame/TavorinStudioDialogCall.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

using studio::QueueDialogCall;

namespace {

// The low two bits of an addressing id number the parts of one device, and the bits above them are
// its group. Id 0x16 is part 2 of group 5 (0x16 & 3 = 2, 0x16 >> 2 = 5), and 0x14 in the same
// group has no part number.
constexpr unsigned kSubAddressBits = 0x3;
// Both floors do double duty in UpdateBufferSizes: they are the lower clamp, and the values used
// outright when there is no sensor dialog to ask for a rate.
constexpr std::uint32_t kMinPlotBuffer = 10000;
constexpr std::uint32_t kMinPlotFetch = 3200;

// Tells the eleven node-aware dialogs, in their fixed order. Without create
// only dialogs that exist hear of it; the IO configuration dialog never
// comes into being here.
void AnnounceNode(TavorinStudio* frame, const wxString& connection, int addressingID, bool removed, bool create)
{
    // Generic in getter and method, since each dialog has its own type. The make flag is passed
    // per call rather than captured, so that one dialog can differ from the others.
    const auto queue = [&](auto getter, bool make, const char* className, auto method) {
        QueueDialogCall(frame, getter, make, className, "OnNodeUpdate", method, connection, addressingID, removed);
    };
    queue(&TavorinStudio::GetSensorConfigDialog, create, "SensorConfigDialog", &SensorConfigDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetIOConfigDialog, false, "IOConfigDialog", &IOConfigDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetDownloadDialog, create, "DownloadDialog", &DownloadDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetUploadDialog, create, "UploadDialog", &UploadDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetLoggingDialog, create, "LoggingDialog", &LoggingDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetNodeConfirmDialog, create, "NodeConfirm", &NodeConfirm::OnNodeUpdate);
    queue(&TavorinStudio::GetServiceDialog, create, "ServiceDialog", &ServiceDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetSchedulerDialog, create, "SchedulerDialog", &SchedulerDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetFirmwareDialog, create, "FirmwareDialog", &FirmwareDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetTrackerDialog, create, "TrackerDialog", &TrackerDialog::OnNodeUpdate);
    queue(&TavorinStudio::GetTOFDialog, create, "TOFDialog", &TOFDialog::OnNodeUpdate);
}

// The transmit type a node's samples need on the link it was seen on.
bool TransmitsOver(const tavorin::GlobalSamplingConfig& global, tavorin::DeviceConnection connection)
{
    // Links not listed pass unchecked, so for them the interval depends on the enable flags and
    // the rate alone.
    switch (connection) {
    case tavorin::DEVICE_CONNECTION_SERIAL:
        return global.CheckTransmitType(tavorin::TRANSMIT_SERIAL);
    case tavorin::DEVICE_CONNECTION_ROUTED:
        return global.CheckTransmitType(tavorin::TRANSMIT_RADIO);
    case tavorin::DEVICE_CONNECTION_BLUETOOTH_SERIAL:
    case tavorin::DEVICE_CONNECTION_BLUETOOTH_LE:
        return global.CheckTransmitType(tavorin::TRANSMIT_BLUETOOTH);
    default:
        return true;
    }
}

}  // namespace

// Lists or unlists one node and then tells the dialogs, creating those that may be created. A node
// already listed is announced again only with force, which AddDeviceInfo uses to make the dialogs
// take up a changed identity.
void TavorinStudio::UpdateNodeID(const wxString& connection, unsigned addressingID, bool removed, bool force)
{
    // Removal does not ask whether the node was listed: its cached state is dropped and the
    // dialogs are told either way.
    if (removed) {
        if (const auto nodes = m_nodeIDs.find(connection); nodes != m_nodeIDs.end()) {
            nodes->second.erase(addressingID);
        }
        if (m_listener) {
            m_listener->ForgetNode(connection, addressingID);
        }
        // The insert runs before force is looked at, so a forced call also lists a node that was
        // not there yet. A duplicate makes second false, and without force that ends the call
        // quietly.
        RemoveNodeID(connection, addressingID);
    } else if (!m_nodeIDs[connection].insert(addressingID).second && !force) {
        return;
    }
    // Passed as int because ClearNodes uses -1 in the same place to mean the whole connection.
    AnnounceNode(this, connection, static_cast<int>(addressingID), removed, true);
}

// Drops what is cached about a node but leaves m_nodeIDs alone; UpdateNodeID has erased the id
// there before it calls this.
void TavorinStudio::RemoveNodeID(const wxString& connection, unsigned addressingID)
{
    // Keyed by addressing id alone: the node's plot and FFT state goes for every connection.
    m_nodeData.fftFrequencies.erase(addressingID);
    m_nodeData.fftAveragingCounts.erase(addressingID);
    m_nodeData.fftAverages.erase(addressingID);
    m_nodeData.plotHoldLimits.erase(addressingID);
    // Looked up with find, because operator[] would leave an empty entry for a connection that has
    // none.
    if (const auto infos = m_deviceInfos.find(connection); infos != m_deviceInfos.end()) {
        infos->second.erase(addressingID);
    }
    JournalCall("TavorinStudio", "ClearStoreConfigCountdown", connection, addressingID);
    ClearStoreConfigCountdown(connection, addressingID);
}

// Empties a connection's node list, on request keeping its directly linked gateway. Cached
// identities in m_deviceInfos stay, so nodes that return need not be asked for them again.
void TavorinStudio::ClearNodes(const wxString& connection, bool keepGateway)
{
    bool keep = false;
    unsigned gateway = 0;
    if (keepGateway) {
        if (const auto nodes = m_nodeIDs.find(connection); nodes != m_nodeIDs.end()) {
            // A copy: asking for an identity may announce nodes anew.
            const std::set<unsigned> known = nodes->second;
            for (const unsigned addressingID : known) {
                const tavorin::DeviceInfo info = GetDeviceInfo(connection, addressingID);
                // A gateway reached by routing through another one does not count. Should several
                // qualify, the highest addressing id wins, since the set is walked in ascending
                // order and later matches overwrite earlier ones.
                if (info.IsGateway(true) && info.GetConnectionType() != tavorin::DEVICE_CONNECTION_ROUTED) {
                    keep = true;
                    gateway = addressingID;
                }
            }
        }
    }
    // Erased only after the search above, whose identity lookups can list nodes again through
    // UpdateNodeID. Erasing first would let those entries survive.
    m_nodeIDs.erase(connection);
    if (m_listener) {
        m_listener->ForgetNodes(connection);
    }
    if (keep) {
        m_nodeIDs[connection].insert(gateway);
    }
    // One announcement with id -1 covers all nodes of the connection. Nothing is created for it,
    // as a dialog that does not exist has no nodes to forget.
    AnnounceNode(this, connection, -1, true, false);
}

// Clears the selected connection's nodes and the plots, and with all also batteries, statistics
// and the layers of the status and map dialogs. Without all, this method leaves the layer indexes,
// so a returning node can find its old series.
void TavorinStudio::ClearData(bool all)
{
    const wxString selected = GetSerial();
    JournalCall("TavorinStudio", "ClearNodes", selected, true);
    ClearNodes(selected, true);
    if (all) {
        // The plot grid's series go with the plots' own clearing below.
        m_nodeData.batInfos.clear();
        GetGuiLibrary().DataClearStats(selected.ToStdWstring(), 0);
        m_nodeData.nodeStats.clear();
        if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(false)) {
            JournalCall("StatusDialog", "ClearLayers");
            status->ClearLayers();
        }
        if (const std::shared_ptr<MapDialog>& map = GetMapDialog(false)) {
            JournalCall("MapDialog", "ClearLayers");
            map->ClearLayers();
        }
        // Cleared together with the dialogs' layers, because GetLayerIndex hands both the same
        // numbers. The next node then starts at index 0 again and takes over the series already in
        // the plots.
        m_nodeData.layerIndexes.clear();
    }
    JournalCall("TavorinStudio", "ClearPlots", true);
    ClearPlots(true);
    JournalCall("TavorinStudio", "UpdateToggleButtons");
    UpdateToggleButtons();
}

void TavorinStudio::OnClearData(wxCommandEvent&)
{
    JournalCall("TavorinStudio", "ClearData", false);
    ClearData(false);
}

// Returns a copy of the cached identity, or asks for it through AddDeviceInfo on a miss. A miss
// can therefore announce nodes and create dialogs, so callers must not hold iterators into the
// node lists across this call. An empty port or an unanswered request gives a blank identity.
tavorin::DeviceInfo TavorinStudio::GetDeviceInfo(const wxString& port, unsigned addressingID)
{
    if (port.empty()) {
        return tavorin::DeviceInfo(0UL);
    }
    {
        // The reference lives only in this block: AddDeviceInfo below may change the cache, so the
        // entry is looked up afresh afterwards.
        const auto& nodes = m_deviceInfos[port];
        if (const auto cached = nodes.find(addressingID); cached != nodes.end()) {
            return *cached->second;
        }
    }
    if (AddDeviceInfo(port, addressingID)) {
        const auto& nodes = m_deviceInfos[port];
        if (const auto cached = nodes.find(addressingID); cached != nodes.end()) {
            return *cached->second;
        }
    }
    return tavorin::DeviceInfo(0UL);
}

// Stores a copy under the identity's own addressing id, replacing any entry. Unlike AddDeviceInfo
// it announces nothing, so the dialogs do not hear of the change from here.
void TavorinStudio::CacheDeviceInfo(const wxString& port, const tavorin::DeviceInfo& info)
{
    m_deviceInfos[port][info.GetAddressingID()] = std::make_shared<tavorin::DeviceInfo>(info);
}

// Fetches a node's identity, merges it into the cache and announces what changed. The result tells
// whether a usable identity is cached afterwards. The steps depend on their order: the old entry
// is judged and compared before it is overwritten, and announcements come last, when lookups
// already find the new data.
bool TavorinStudio::AddDeviceInfo(const wxString& connection, unsigned addressingID)
{
    if (connection.empty()) {
        return false;
    }
    tavorin::DeviceInfo info = GetGuiLibrary().GetDeviceInfo(connection.ToStdWstring(), addressingID);
    const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(false);
    // A replayed log goes by its file name as connection. Its own record is used only where the
    // library has no hardware id for the node.
    const bool replayed = replay && replay->GetLogFile() == connection;
    if (replayed && info.hardwareID == 0) {
        JournalCall("ReplayDialog", "GetDeviceInfo", addressingID);
        info = replay->GetDeviceInfo(addressingID);
    }
    auto& nodes = m_deviceInfos[connection];
    auto cached = nodes.find(addressingID);
    // On a live link an identity is complete only with hardware id and serial number; a replayed
    // log may lack the serial. Taken before the entry is overwritten, since the firmware check
    // below needs the earlier state.
    const bool known = cached != nodes.end() && cached->second->hardwareID != 0 &&
                       (cached->second->serialNr != 0 || replayed);
    // No answer leaves the cache untouched, and an identity that was already complete still counts
    // as success.
    if (info.hardwareID == 0) {
        return known;
    }
    // A new node starts from a blank entry, so the comparison below sees its first real identity
    // as a change.
    if (cached == nodes.end()) {
        cached = nodes.emplace(addressingID, std::make_shared<tavorin::DeviceInfo>(0UL)).first;
    }
    // Held: the calls below may add to the cache.
    const std::shared_ptr<tavorin::DeviceInfo> entry = cached->second;
    // An answer without a serial number must not wipe one learned earlier. The serial number part
    // is carried over before the comparison, so such an answer alone does not count as a change
    // either.
    if (info.serialNr == 0 && entry->serialNr != 0) {
        static_cast<tavorin::ServiceResponseGetSerialNr&>(info) =
            static_cast<const tavorin::ServiceResponseGetSerialNr&>(*entry);
    }
    const bool changed = entry->hardwareID != info.hardwareID || entry->serialNr != info.serialNr;
    *entry = info;

    // Runs when the serial number first completes the identity; from then on known is true and
    // later refreshes do not repeat the advice.
    if (entry->serialNr != 0 && !known && !replayed) {
        if (const std::shared_ptr<AboutDialog>& about = GetAboutDialog(true)) {
            const wxString advice = about->CheckFirmwareUpdate(*entry);
            if (!advice.empty()) {
                AddLog(LOGLEVEL_INFO, wxString::Format("New firmware available for %s", advice));
            }
        }
    }
    // Sub-addresses of these hardware types are parts of one device.
    const bool subDevice = (entry->hardwareID == 4 || entry->hardwareID == 6) && (addressingID & kSubAddressBits) != 0;
    // Force is needed because the node may be listed already, and UpdateNodeID would then return
    // before telling the dialogs. A changed part that is not listed falls through both branches
    // and stays unlisted.
    if (changed && !subDevice) {
        JournalCall("TavorinStudio", "UpdateColours", addressingID);
        UpdateColours(addressingID);
        JournalCall("TavorinStudio", "UpdateNodeID", connection, addressingID, false, true);
        UpdateNodeID(connection, addressingID, false, true);
    } else if (changed && m_nodeIDs[connection].count(addressingID) != 0) {
        // A listed part keeps its device's colour, but the dialogs' choices learn its name.
        JournalCall("TavorinStudio", "UpdateNodeID", connection, addressingID, false, true);
        UpdateNodeID(connection, addressingID, false, true);
    }
    wxString suffix;
    // Nodes sharing this node id are announced again, as a newcomer can make their names
    // ambiguous. The loop walks a returned vector, so changes to the cache during the calls do not
    // disturb it.
    for (const unsigned same : GetSameNodes(*entry, addressingID, connection, suffix)) {
        JournalCall("TavorinStudio", "UpdateNodeID", connection, same, false, true);
        UpdateNodeID(connection, same, false, true);
    }
    return true;
}

// Forgets the identities only, not the node list, so the next GetDeviceInfo for the connection
// asks the library again.
void TavorinStudio::RemoveDeviceInfo(const wxString& connection)
{
    if (!connection.empty()) {
        m_deviceInfos.erase(connection);
    }
}

// Finds cached nodes with the same node id as info under another address: those of another
// hardware type, and for a part those in its own group of four. The suffix describes info, not the
// nodes found; it is written only on a match, and the last match decides it.
std::vector<unsigned> TavorinStudio::GetSameNodes(const tavorin::DeviceInfo& info, unsigned addressingID,
                                                  const wxString& connection, wxString& suffix)
{
    std::vector<unsigned> same;
    if (info.IsGateway(true)) {
        return same;
    }
    const unsigned nodeID = info.GetNodeID();
    const unsigned ownAddress = info.GetAddressingID();
    for (const auto& [otherAddress, cached] : m_deviceInfos[connection]) {
        // Passes over the node itself and entries whose hardware or node id is still 0, which
        // would otherwise match each other by being unknown.
        if (otherAddress == addressingID || cached->hardwareID == 0 || cached->GetNodeID() == 0 ||
            cached->GetNodeID() != nodeID) {
            continue;
        }
        if (cached->hardwareID != info.hardwareID) {
            same.push_back(otherAddress);
            suffix = wxString::Format(" (0x%02x)", static_cast<unsigned>(info.hardwareID));
        } else if ((otherAddress >> 2) == (ownAddress >> 2) && (ownAddress & kSubAddressBits) != 0) {
            // With own address 0x16 and another at 0x14, both shift to 5 and the own low bits are
            // 2, giving " (sub 2)". Seen from 0x14 the low bits are 0, so same-type nodes of the
            // group do not match.
            same.push_back(otherAddress);
            suffix = wxString::Format(" (sub %u)", ownAddress & kSubAddressBits);
        }
    }
    return same;
}

// A copy, so a caller can walk it while announcements change the registry.
std::map<wxString, std::set<unsigned>> TavorinStudio::GetAddrIDs() const { return m_nodeIDs; }

std::vector<unsigned> TavorinStudio::GetAddrIDs(const wxString& connection) const
{
    // An unknown connection gives an empty list, and find keeps the lookup from adding it. The ids
    // come out in ascending order, as the set holds them.
    const auto nodes = m_nodeIDs.find(connection);
    return nodes == m_nodeIDs.end() ? std::vector<unsigned>() : std::vector<unsigned>(nodes->second.begin(),
                                                                                         nodes->second.end());
}

void TavorinStudio::AddTransmitDisabledWarning(const wxString& connection, unsigned addressingID)
{
    // A set, so repeated warnings for one node are kept once.
    m_transmitDisabledWarnings[connection].insert(addressingID);
}

// Works out the seconds between a node's samples from its configuration. The result stays 0 when
// sampling or transmitting is off, the rate is 0, or the node's link is not among the enabled
// transmit types.
void TavorinStudio::UpdateSecBetweenSamplesMap(const wxString& connection, unsigned addressingID)
{
    GuiLibrary& library = GetGuiLibrary();
    const tavorin::TavorinConfig config = library.GetConfiguration(connection.ToStdWstring(), addressingID);
    const tavorin::DeviceInfo info = GetDeviceInfo(connection, addressingID);
    double seconds = 0.0;
    if (config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
        const tavorin::GlobalSamplingConfig& global = config.GetGlobalSamplingConfig();
        if (global.globalEnable && global.transmitEnable && global.freq != 0 &&
            TransmitsOver(global, info.GetConnectionType())) {
            unsigned lowest = config.GetLowestModulo();
            // A custom channel can be sent more often than the configured ones, so the smallest
            // modulo of both decides. A lowest modulo of 4 at a rate of 100 gives 4 / 100 = 0.04
            // s.
            for (const auto& [number, channel] : library.CustomChannelGet(info.serialNr)) {
                lowest = std::min<unsigned>(lowest, channel.modulo);
            }
            seconds = static_cast<double>(lowest) / global.freq;
        }
    }
    // Stored even when 0, so that switching sampling off replaces the earlier interval.
    m_secBetweenSamples[connection][addressingID] = seconds;
    // The plot history was sized when the link opened, before any node had
    // told its rate, at the highest rate there is: the series then grew for
    // hours. Every node's configuration sizes it again.
    if (connection == GetSerial()) {
        JournalCall("TavorinStudio", "UpdateBufferSizes");
        UpdateBufferSizes();
    }
}

// Gives 0.0 both for a node without an entry and for one stored as not sending; callers cannot
// tell the two apart.
double TavorinStudio::GetSecBetweenSamples(const wxString& connection, unsigned addressingID) const
{
    const auto nodes = m_secBetweenSamples.find(connection);
    if (nodes == m_secBetweenSamples.end()) {
        return 0.0;
    }
    const auto entry = nodes->second.find(addressingID);
    return entry == nodes->second.end() ? 0.0 : entry->second;
}

// Sizes the plot history from the highest sampling rate on the selected connection. It asks for
// the sensor dialog with creation allowed, which is why ClearPlots checks before calling it.
void TavorinStudio::UpdateBufferSizes()
{
    const std::shared_ptr<SensorConfigDialog>& sensors = GetSensorConfigDialog(true);
    if (!sensors) {
        m_settings.plotUpdateBuffer = kMinPlotBuffer;
        m_settings.plotUpdateMaxFetch = kMinPlotFetch;
        return;
    }
    // In 64 bits: a long history at a high rate would wrap and shrink the buffer.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t rate = sensors->GetMaxGlobalSamplingRate(GetSerial());
    const std::uint64_t buffer = rate * m_settings.plotHistorySeconds;
    // At rate 1000 and 60 s of history the buffer is 60000 points; at rate 100 the product 6000 is
    // raised to 10000.
    m_settings.plotUpdateBuffer =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(buffer, kMinPlotBuffer, kLargest));
    // A fetch covers two seconds' worth of samples: rate 2000 gives 4000, while rate 1000 gives
    // 2000 and is raised to 3200.
    m_settings.plotUpdateMaxFetch =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(2 * rate, kMinPlotFetch, kLargest));
}
