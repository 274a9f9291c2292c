/*
 * Keeps two stores of node configurations per port, one as received and one as a working copy, and
 * tells the other windows what changed. ConfigUpdate is the centre: a node's first message becomes
 * the reference, a later one goes through CompareWithReceived, which fills the flags and then
 * merges it. Those flags decide on tree updates, warnings and the orientation display. Calls into
 * the tree refresh and the I/O dialog are posted with CallAfter, so they run once the current
 * handler has returned. SerialUpdate empties the stores when a port closes, and AddPanelPage has
 * to run for the pages before FitToPages measures them.
 */
#include "wx/sensors/SensorSettingsBase.h"

#include <algorithm>
#include <exception>

#include <wx/bookctrl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/WindowPlacement.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// UpdateAvailableGroups writes indexes 0 to 13, so a further group needs this raised with it.
constexpr unsigned kGroupCount = 14;
// The loops over record types run up to and including this one; a type numbered above it would not
// be compared.
constexpr unsigned kLastConfigType = tavorin::CONFIG_OTHER_AXIS;
constexpr unsigned kIOSensor = 1;
constexpr unsigned kGNSSSensor = 2;
constexpr unsigned kSensorSettingsBaseDAQSensor = 2;
constexpr unsigned kGyroSensor = 1;
constexpr int kGyroTemperatureDebugMode = 4;

// A record can be off here and still pass Streams: with both switches on and transmitTypes 0, the
// two functions both return true.
bool TransmitOff(const tavorin::GlobalSamplingConfig& global)
{
    return !(global.globalEnable && global.transmitEnable && global.transmitTypes != 0);
}

bool Streams(const tavorin::GlobalSamplingConfig& global) { return global.globalEnable && global.transmitEnable; }

bool Streams(const tavorin::SamplerConfig& sampler) { return sampler.enableSampling && sampler.enableTransmit; }

// A NaN differs from everything, itself included.
bool Differs(float first, float second) { return !(first == second); }

// A record's text form without its leading class word.
std::wstring TextWithoutClass(const tavorin::AbstractConfig& record)
{
    // Dropping the class word lets records of two classes compare equal when the rest of their
    // text agrees.
    const std::wstring text = record.ToString();
    const std::size_t blank = text.find(L' ');
    return blank == std::wstring::npos ? std::wstring() : text.substr(blank + 1);
}

const tavorin::GenericSensorConfig* GenericRecord(const tavorin::TavorinConfig& config, tavorin::ConfigType type)
{
    return dynamic_cast<const tavorin::GenericSensorConfig*>(config.GetConfig(type).get());
}

const tavorin::TripleAxisConfig* FindTripleAxis(const tavorin::TavorinConfig& config, unsigned sensor)
{
    const tavorin::GenericSensorConfig* record = GenericRecord(config, tavorin::CONFIG_TRIPLE_AXIS);
    if (record == nullptr) {
        return nullptr;
    }
    // A sensor can also have a capability descriptor under the same ID, hence the test of the
    // descriptor type.
    for (const auto& descriptor : record->descriptors) {
        auto* triple = dynamic_cast<const tavorin::TripleAxisConfig*>(descriptor.get());
        if (triple != nullptr && triple->GetSensorID() == sensor &&
            triple->GetDescriptorType() == tavorin::AXIS_CONFIGURATION) {
            return triple;
        }
    }
    return nullptr;
}

bool GNSSStreams(const tavorin::TavorinConfig& config)
{
    const tavorin::GPSConfiguration* gnss = sensor_queries::GNSSSettings(config);
    return gnss != nullptr && Streams(*gnss);
}

bool HasMotionRecord(const tavorin::TavorinConfig& config)
{
    return config.HasConfig(tavorin::CONFIG_ACCEL) || config.HasConfig(tavorin::CONFIG_COMPASS) ||
           config.HasConfig(tavorin::CONFIG_GYRO);
}

bool HasDescriptor(const tavorin::TavorinConfig& config, tavorin::ConfigType type, int sensor)
{
    return config.HasConfig(type, sensor, tavorin::AXIS_CONFIGURATION) ||
           config.HasConfig(type, sensor, tavorin::AXIS_CAPABILITY);
}

}  // namespace

namespace {

// A page holds its layout's panel and scrolls when the page area is smaller
// than the panel, instead of squeezing or cutting its controls. It carries
// the panel's name, so the book's pages read as the layouts they show.
class SensorPageScroller : public wxScrolledWindow {
public:
    SensorPageScroller(wxWindow* parent, const wxString& name)
        : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL | wxNO_BORDER, name)
    {
        // AddPanelPage adds the panel to this sizer and ContentSize measures it, so it has to
        // exist from the start.
        SetSizer(new wxBoxSizer(wxVERTICAL));
        SetScrollRate(FromDIP(8), FromDIP(8));
    }

    // Controls shown or hidden on the panel change how far the page scrolls.
    bool Layout() override
    {
        // A new scroll area lays the page out again from within.
        if (m_layingOut) {
            return wxScrolledWindow::Layout();
        }
        m_layingOut = true;
        // FitInside sets the scrollable area from the sizer before the page is laid out in it. The
        // children follow, because the page's sizer places the panel as a whole, while hiding a
        // control changes the layout inside the panel.
        FitInside();
        const bool laidOut = wxScrolledWindow::Layout();
        for (wxWindow* content : GetChildren()) {
            content->Layout();
        }
        m_layingOut = false;
        return laidOut;
    }

    wxSize ContentSize() const { return GetSizer()->GetMinSize(); }

private:
    bool m_layingOut = false;
};

}  // namespace

SensorConfigDialog::SensorConfigDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame) {}

wxPanel* SensorConfigDialog::AddPanelPage(wxBookCtrlBase& book, const wxString& panel)
{
    auto* page = new SensorPageScroller(&book, panel);
    wxPanel* loaded = nullptr;
    {
        // A missing panel is reported by the caller, not in a toolkit box.
        wxLogNull quiet;
        loaded = wxXmlResource::Get()->LoadPanel(page, panel);
    }
    if (loaded == nullptr) {
        // The empty page is already a child of the book and would stay there; m_panelPages has no
        // entry for it yet.
        page->Destroy();
        return nullptr;
    }
    page->GetSizer()->Add(loaded, wxSizerFlags(1).Expand());
    // Taken before AddPage, the page count is the index the new page will get. Inserting or
    // removing pages ahead of it later would make the stored index stale.
    m_panelPages[panel] = book.GetPageCount();
    book.AddPage(page, wxEmptyString, false);
    return loaded;
}

void SensorConfigDialog::FitToPages(wxBookCtrlBase& book)
{
    // The pages scroll, so the fitted book may be smaller than its largest page:
    // it gets what its pages lack beyond the least size the layout gives it.
    wxSize content;
    for (std::size_t index = 0; index < book.GetPageCount(); ++index) {
        if (const auto* page = dynamic_cast<const SensorPageScroller*>(book.GetPage(index))) {
            // Width and height grow separately: pages of 400x300 and 300x500 ask for 400x500.
            content.IncTo(page->ContentSize());
        }
    }
    // Content of 600x500 against a book minimum of 400x520 leaves 200 and -20: the dialog grows by
    // 200 in width and, with the negative part cut to 0, not in height.
    const wxSize shortfall = content - book.GetEffectiveMinSize();
    SetSize(GetBestSize() + wxSize(std::max(0, shortfall.x), std::max(0, shortfall.y)));
    FitOnDisplay(this);
}

SensorConfigDialog::~SensorConfigDialog() = default;

wxString SensorConfigDialog::CurrentPort() const { return m_mainFrame->GetSerial(); }

void SensorConfigDialog::OnTEDSResult(const wxString& port, unsigned nodeID, unsigned channel, TEDSResultType type,
                                      const wxString& text)
{
    // The index operators create missing levels, and repeated results of one type are appended,
    // each ended by a line break.
    m_tedsResults[port][nodeID][channel][type] += text + "\n";
}

// ---- Receive path ----

void SensorConfigDialog::ConfigUpdate(const wxString& port, unsigned nodeID,
                                      const std::shared_ptr<tavorin::TavorinConfig>& config)
{
    const tavorin::TavorinConfig& received = *config;
    UpdateFlags flags;
    NodeConfigs& working = m_workingConfigs[port];
    NodeConfigs& stored = m_receivedConfigs[port];
    if (nodeID != 0) {
        try {
            const auto known = stored.find(nodeID);
            if (known == stored.end()) {
                // Shares the library's records: the reference of all change
                // marking. The container is our own, as later merges into it
                // must not change the configuration the library handed over.
                stored.emplace(nodeID, received.GetContainerCopy());
                if (received.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
                    flags.transmitOff = TransmitOff(received.GetGlobalSamplingConfig());
                }
            } else {
                // Compares first and then merges into the stored entry, so the flags describe the
                // difference from the state before this message.
                CompareWithReceived(port, nodeID, received, known->second, flags);
            }
            // The working copy gets records of its own. Sharing them would let an edit there
            // change the reference store and the library's configuration too, and the change
            // marking would find no difference.
            tavorin::TavorinConfig copy = received.GetDeepCopy();
            const auto edited = working.find(nodeID);
            if (edited != working.end()) {
                edited->second.Merge(copy);
            } else {
                working.emplace(nodeID, copy);
            }
        } catch (const std::exception& error) {
            // A throw skips the rest of the storing only; the steps below still run on the
            // received configuration.
            TAVORIN_LOG(0, L"Invalid configuration received, error=" << error.what());
        }
    }

    // The gyroscope's temperature-compensation debug stream needs its own channel layout.
    if (const tavorin::TripleAxisConfig* gyro = FindTripleAxis(received, kGyroSensor)) {
        // A message without the gyroscope's configuration leaves the custom channels alone. With
        // it, mode 4 sets the channel's layout and any other mode removes it.
        if (auto settings = std::dynamic_pointer_cast<tavorin::GyroSpecificSettings>(gyro->specificSensorSettings)) {
            if (settings->gSensorMode == kGyroTemperatureDebugMode) {
                AddCustomChannel(port, nodeID, gyro->samplingChannel, gyro->GetChannel().second);
            } else {
                RemoveCustomChannel(port, nodeID, gyro->samplingChannel);
            }
        }
    }

    if (HasDescriptor(received, tavorin::CONFIG_OTHER_AXIS, kIOSensor)) {
        ForwardToIODialog(port, nodeID, config);
        const auto request = std::find(m_ioCapabilityRequests.begin(), m_ioCapabilityRequests.end(), nodeID);
        if (request != m_ioCapabilityRequests.end()) {
            // Removed before the follow-up is posted, so that one request leads to one
            // GetIOCapabilities call.
            m_ioCapabilityRequests.erase(request);
            // The call runs after this function has returned, when the port reference may be dead,
            // so it takes a string of its own.
            CallAfter([this, port = wxString(port.wc_str()), nodeID] { GetIOCapabilities(port, nodeID); });
        }
    }
    if (HasDescriptor(received, tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsBaseDAQSensor)) {
        ForwardToIODialog(port, nodeID, config);
    }

    bool anySelected = false;
    for (unsigned type = 0; type <= kLastConfigType && !anySelected; ++type) {
        const auto kind = static_cast<tavorin::ConfigType>(type);
        if (received.GetConfig(kind)) {
            anySelected = IsConfigSelected(kind);
        }
    }

    // Has to follow the storing above, as it reads the received store.
    UpdateAvailableGroups(port);

    // Node 0 is no node of the list: it gets neither a row nor a store entry.
    if (port == CurrentPort() && nodeID != 0) {
        m_mainFrame->ResetFFTfreq(nodeID);
        UpdateNodeID(static_cast<int>(nodeID), false);
        unsigned focused = kAllNodes;
        if (IsShown() && GetDestID(focused) && focused == nodeID) {
            // A received type that is selected leads to a posted full refresh. Without one, rows
            // are added from the working store, and only if the message had no type in common with
            // the received store.
            if (anySelected) {
                CallAfter([this] { OnTreeUpdate(kMarkerFullRefresh); });
            } else if (!flags.overlap) {
                AddSensorsToTree(working[nodeID], nodeID);
            }
        }
        if (!flags.unchanged &&
            (received.HasConfig(tavorin::CONFIG_RADIO) || received.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING))) {
            m_mainFrame->UpdateBufferSizes();
        }
        // Types new to the store leave the unchanged flag alone, so a first global record with
        // transmission off has to get past this return to reach its warning.
        if (flags.unchanged && !flags.transmitOff) {
            return;
        }
    }
    if (flags.transmitOff && !port.StartsWith("log:")) {
        m_mainFrame->AddTransmitDisabledWarning(port, nodeID);
    }
    if (!flags.unchanged && flags.orientationChange && GetGuiLibrary().OrientationIsEnabled()) {
        GetGuiLibrary().OrientationUpdate(port.ToStdWstring(), nodeID);
    }
}

void SensorConfigDialog::CompareWithReceived(const wxString& port, unsigned nodeID,
                                             const tavorin::TavorinConfig& received, tavorin::TavorinConfig& stored,
                                             UpdateFlags& flags)
{
    // The comparisons need the state before the message, so the stored configuration must stay
    // untouched until the Merge near the end.
    for (unsigned type = 0; type <= kLastConfigType; ++type) {
        const auto kind = static_cast<tavorin::ConfigType>(type);
        const std::shared_ptr<tavorin::AbstractConfig> incoming = received.GetConfig(kind);
        if (!incoming) {
            continue;
        }
        const std::shared_ptr<tavorin::AbstractConfig> known = stored.GetConfig(kind);
        if (!known) {
            // Judged at a node's first global record alone, like the first message in
            // ConfigUpdate, so later ones do not bring the transmit warning again until the port's
            // stores are erased.
            if (kind == tavorin::CONFIG_GLOBAL_SAMPLING) {
                flags.transmitOff = TransmitOff(received.GetGlobalSamplingConfig());
            }
            continue;
        }
        flags.overlap = true;
        const tavorin::GenericSensorConfig* triple =
            kind == tavorin::CONFIG_TRIPLE_AXIS ? GenericRecord(received, kind) : nullptr;
        if (triple != nullptr && triple->descriptors.size() == 1) {
            // A node reports one sensor alone: compare it with that sensor only.
            const unsigned sensor = triple->descriptors.front()->GetSensorID();
            try {
                if (received.GetTripleAxisConfig(sensor).ToString() != stored.GetTripleAxisConfig(sensor).ToString()) {
                    flags.unchanged = false;
                }
            } catch (const std::runtime_error& error) {
                TAVORIN_LOG(0, L"TripleAxisConfig sensorID not available, error=" << error.what());
                // A sensor that the store does not hold yet counts as a change.
                flags.unchanged = false;
            }
        } else if (TextWithoutClass(*incoming) != TextWithoutClass(*known)) {
            flags.unchanged = false;
        }
    }

    // The first flag is the node's state after the message, the second whether this message turned
    // streaming on.
    bool streams = false;
    bool startedStreaming = false;
    const bool storedGlobal = stored.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING);
    const bool receivedGlobal = received.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING);
    // Without a global record in the message the stored one decides. If the store has none,
    // streams stays false even when the message brings one, and the slot and sensor comparisons
    // are skipped.
    if (storedGlobal && receivedGlobal) {
        const tavorin::GlobalSamplingConfig& before = stored.GetGlobalSamplingConfig();
        const tavorin::GlobalSamplingConfig& after = received.GetGlobalSamplingConfig();
        if (Streams(after)) {
            streams = true;
            flags.orientationChange = after.freq != before.freq || !Streams(before);
            startedStreaming = !Streams(before);
        }
    } else if (storedGlobal) {
        streams = Streams(stored.GetGlobalSamplingConfig());
    }

    if (streams) {
        if (stored.HasConfig(tavorin::CONFIG_RADIO) && received.HasConfig(tavorin::CONFIG_RADIO)) {
            const tavorin::RadioConfig& before = stored.GetRadioConfig();
            const tavorin::RadioConfig& after = received.GetRadioConfig();
            if (before.nSlots != after.nSlots || before.slotFrequency != after.slotFrequency) {
                flags.orientationChange = true;
            }
        }
        if (const tavorin::GenericSensorConfig* incoming = GenericRecord(received, tavorin::CONFIG_TRIPLE_AXIS)) {
            for (const auto& descriptor : incoming->descriptors) {
                auto* after = dynamic_cast<const tavorin::TripleAxisConfig*>(descriptor.get());
                const tavorin::TripleAxisConfig* before =
                    after != nullptr ? FindTripleAxis(stored, after->GetSensorID()) : nullptr;
                // A sensor new to the store, or one that does not stream after the message, brings
                // no orientation change here.
                if (before == nullptr || !Streams(*after)) {
                    continue;
                }
                if (!Streams(*before) || before->mod != after->mod || before->sensitivity != after->sensitivity ||
                    Differs(before->scale1, after->scale1) || Differs(before->scale2, after->scale2) ||
                    Differs(before->scale3, after->scale3) || before->offset1 != after->offset1 ||
                    before->offset2 != after->offset2 || before->offset3 != after->offset3) {
                    flags.orientationChange = true;
                }
            }
        }
    }

    const bool gnssBefore = GNSSStreams(stored);
    const bool gnssAfter = GNSSStreams(received);
    // An empty sample is added when the receiver starts streaming, or when the node as a whole
    // starts while the receiver's old or new record streams. Testing both matters: a message with
    // just the global record has no GNSS settings, so gnssAfter is false.
    if ((gnssAfter && !gnssBefore) || (startedStreaming && (gnssAfter || gnssBefore))) {
        m_mainFrame->AddGNSSSample(port, nodeID, tavorin::Sample());
    }

    // These records are not compared field by field: receiving one is taken as a change, whether
    // or not the node streams.
    if (HasMotionRecord(received)) {
        flags.orientationChange = true;
    }
    stored.Merge(received);
    // Tested on the merged store, so a message with just a radio record still counts for a node
    // that has a motion sensor. A sensor ID above 14 is taken as the node having none of that
    // kind.
    const bool motionSensor = HasMotionRecord(stored) || stored.GetSensorID(tavorin::VALUE_ACCELERATION) <= 14 ||
                              stored.GetSensorID(tavorin::VALUE_GYROSCOPE) <= 14 ||
                              stored.GetSensorID(tavorin::VALUE_COMPASS) <= 14;
    if (!motionSensor) {
        flags.orientationChange = false;
    }
}

void SensorConfigDialog::ForwardToIODialog(const wxString& port, unsigned nodeID,
                                           const std::shared_ptr<tavorin::TavorinConfig>& config)
{
    m_mainFrame->GetIOConfigDialog(true);
    // The shared pointer held by the posted call keeps the configuration alive until it runs.
    CallAfter([this, port = wxString(port.wc_str()), nodeID, config] {
        // Looked up again: the dialog may be gone by now.
        const wxString pointer = wxString::Format("%p", static_cast<const void*>(config.get()));
        if (const std::shared_ptr<IOConfigDialog>& io = m_mainFrame->GetIOConfigDialog(false)) {
            JournalCall("IOConfigDialog", "OnConfigUpdate", port, nodeID, pointer);
            io->OnConfigUpdate(port, nodeID, config);
        } else {
            JournalAbsent("IOConfigDialog", "OnConfigUpdate", port, nodeID, pointer);
        }
    });
}

void SensorConfigDialog::SerialUpdate(const wxString& port, bool connected, bool refill)
{
    if (!port.empty()) {
        std::vector<bool>& groups = m_availableGroups[port];
        if (groups.empty()) {
            groups.assign(kGroupCount, false);
        }
        if (!connected) {
            TAVORIN_LOG(1, L"removing configs for closed port=\"" << port.ToStdWstring() << L"\"");
            m_shownNodes[port] = 0;
            // Dropping both stores together makes the next message of each node a first one again,
            // with nothing to compare against.
            m_workingConfigs.erase(port);
            m_receivedConfigs.erase(port);
            // UpdateAvailableGroups turns flags on and none off, so closing the port is what
            // clears them.
            groups.assign(kGroupCount, false);
            m_checkedNodes.erase(port);
        }
    }
    if (refill) {
        UpdateNodeID(-1, false);
        // For a port closed just above there is no entry left, so no node is listed again.
        const auto nodes = m_receivedConfigs.find(port);
        if (nodes != m_receivedConfigs.end()) {
            // The IDs are copied first, so that no iterator into the store is held while
            // UpdateNodeID runs.
            std::vector<unsigned> ids;
            for (const auto& entry : nodes->second) {
                ids.push_back(entry.first);
            }
            for (const unsigned id : ids) {
                UpdateNodeID(static_cast<int>(id), false);
            }
        }
    }
    CallAfter([this] { OnNodeListUpdate(kMarkerFullRefresh); });
}

void SensorConfigDialog::UpdateAvailableGroups(const wxString& port)
{
    if (port.empty()) {
        return;
    }
    std::vector<bool>& groups = m_availableGroups[port];
    if (groups.size() < kGroupCount) {
        groups.resize(kGroupCount, false);
    }
    const auto nodes = m_receivedConfigs.find(port);
    if (nodes == m_receivedConfigs.end()) {
        return;
    }
    for (const auto& node : nodes->second) {
        // A gateway is passed over, so a port with nothing but a gateway keeps its groups off,
        // even the last three, which any other node turns on.
        if (m_mainFrame->GetDeviceInfo(port, node.first).IsGateway(false)) {
            continue;
        }
        const auto& config = node.second;
        // An ID up to 14, or up to 7 for pressure and temperature, counts below as the sensor
        // being there.
        const auto id = [&config](tavorin::ValueType type) { return config.GetSensorID(type); };
        // Turns a flag on or leaves it, so the flags add up over the port's nodes. Group 8 reads
        // groups 0 and 3 and must be set after them.
        auto set = [&groups](unsigned group, bool condition) {
            if (condition) {
                groups[group] = true;
            }
        };
        set(0, config.HasConfig(tavorin::CONFIG_ACCEL) || config.HasConfig(tavorin::CONFIG_ACCEL_EXT) ||
                   id(tavorin::VALUE_ACCELERATION) <= 14);
        set(1, id(tavorin::VALUE_ACCELERATION_HIGH_G) <= 14);
        set(2, config.HasConfig(tavorin::CONFIG_COMPASS) || id(tavorin::VALUE_COMPASS) <= 14);
        set(3, config.HasConfig(tavorin::CONFIG_GYRO) || id(tavorin::VALUE_GYROSCOPE) <= 14);
        set(4, id(tavorin::VALUE_PRESSURE) <= 7);
        set(5, id(tavorin::VALUE_TEMPERATURE) <= 7);
        set(6, config.HasConfig(tavorin::CONFIG_ADC) || config.HasConfig(tavorin::CONFIG_ADC2) ||
                   config.HasConfig(tavorin::CONFIG_SINGLE_AXIS, kSensorSettingsBaseDAQSensor));
        set(7, config.HasConfig(tavorin::CONFIG_IMA));
        set(8, groups[0] || groups[3]);
        set(9, config.HasConfig(tavorin::CONFIG_STATUS) || config.HasConfig(tavorin::CONFIG_RADIO));
        set(10, config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kGNSSSensor));
        set(11, true);
        set(12, true);
        set(13, true);
    }
}

std::vector<bool> SensorConfigDialog::GetAvailableGroups(const wxString& port) const
{
    const auto found = m_availableGroups.find(port);
    return found == m_availableGroups.end() ? std::vector<bool>(kGroupCount, false) : found->second;
}

// ---- Custom channels ----

void SensorConfigDialog::AddCustomChannel(const wxString& port, unsigned nodeID, int channelNumber,
                                          const tavorin::Channel& channel)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
    NodeInfo& record = m_mainFrame->GetConfig().GetNodeInfo(nodeID, info.serialNr);
    // The cast turns a negative number into a huge one, so one test refuses both ends. The library
    // call below gets the number as it came, in range or not.
    if (static_cast<unsigned>(channelNumber) <= 255) {
        record.customChannels[static_cast<unsigned>(channelNumber)] = channel;
    }
    GetGuiLibrary().CustomChannelAdd(info.serialNr, channelNumber, channel);
}

void SensorConfigDialog::RemoveCustomChannel(const wxString& port, unsigned nodeID, int channelNumber)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
    NodeInfo& record = m_mainFrame->GetConfig().GetNodeInfo(nodeID, info.serialNr);
    // The value -1 clears all custom channels in the node's record; other numbers outside 0 to 255
    // leave the record alone but are still passed to the library.
    if (channelNumber == -1) {
        record.customChannels.clear();
    } else if (static_cast<unsigned>(channelNumber) <= 255) {
        record.customChannels.erase(static_cast<unsigned>(channelNumber));
    }
    GetGuiLibrary().CustomChannelRemove(info.serialNr, channelNumber);
}
