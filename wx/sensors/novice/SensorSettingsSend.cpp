// The one door through which the GUI sends node configurations, and the IO
// operations of the IO port dialog built on it.
#include "wx/sensors/SensorSettingsBase.h"

#include <algorithm>

#include "data/TransferGuard.h"
#include "data/config/ADC2Config.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// The sensor index under which the axis record is looked up, copied and requested.
constexpr unsigned kIOSensor = 1;

}  // namespace

// A failed call leaves its reason in m_sendError, whether or not it was logged. The checks come
// before the library call, so a refused configuration reaches neither the library nor the store
// countdown.
bool SensorConfigDialog::SendConfig(const wxString& port, const tavorin::TavorinConfig& config, unsigned nodeID,
                                    bool logMessages, bool autoStore)
{
    m_sendError.clear();
    // Returns false so that a check can end with "return refuse(...)".
    const auto refuse = [this, logMessages](const wxString& reason) {
        m_sendError = reason;
        if (logMessages) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, reason);
        }
        return false;
    };
    // A replayed log file takes nothing.
    if (port.StartsWith("log:")) {
        m_sendError = "A replayed log takes no configuration.";
        return false;
    }
    if (port.empty()) {
        return refuse("Port is empty.");
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // find leaves portStates as it is; a port with no entry is refused like one that is not open.
    const auto state = settings.portStates.find(port);
    if (state == settings.portStates.end() || state->second != PORT_OPEN) {
        return refuse("Port " + port + " is not started.");
    }

    // A reset wins over a request: with both flags set the call is treated as a reset, so it may
    // be logged and may start the store countdown.
    const bool reset = config.GetIsDefault();
    const bool request = !reset && config.GetIsRequest();
    if (tavorin::EndsTransfers(config)) {
        // Empty text means that nothing stands in the way; other text becomes part of the reason.
        const wxString refusal = m_mainFrame->TransferRefusal(nodeID, port);
        if (!refusal.empty()) {
            return refuse("The configuration was not sent: " + refusal);
        }
    }
    if (!request && config.HasConfig(tavorin::CONFIG_ADC2)) {
        // The record's length field cannot describe more; the library would drop it.
        const std::size_t length = config.GetADC2Config().GetTotalLength();
        // A length equal to kMaxTotalLength still passes.
        if (length > tavorin::GenericConfig::kMaxTotalLength) {
            return refuse(wxString::Format("The analog input configuration takes %zu bytes, more than the %u bytes "
                                           "a configuration record can hold. Use fewer analog inputs or groups.",
                                           length, tavorin::GenericConfig::kMaxTotalLength));
        }
    }
    // Requests go out quietly: neither an announcement nor a library failure is logged for them,
    // though m_sendError is still set. The refusals above go by logMessages alone.
    const bool logged = logMessages && !request;
    if (logged) {
        const bool all = nodeID == kAllNodes;
        const wxString name = all ? wxString() : m_mainFrame->NodeToStr(nodeID, port, 0);
        if (reset) {
            m_mainFrame->AddLog(LOGLEVEL_INFO, all ? wxString("Resetting the configuration of all nodes.")
                                                   : wxString::Format("Resetting the configuration of %s.", name));
        } else {
            m_mainFrame->AddLog(LOGLEVEL_INFO, all ? wxString("Broadcasting the configuration to all nodes.")
                                                   : wxString::Format("Sending configuration to %s.", name));
        }
    }
    const bool sent = GetGuiLibrary().SendConfiguration(port.ToStdWstring(), config, nodeID);
    if (!sent) {
        m_sendError = "Not able to write config to port " + port;
        if (logged) {
            m_mainFrame->AddLog(LOGLEVEL_ERROR, m_sendError);
        }
        return false;
    }
    // Only a configuration the library took starts the countdown, and a request leaves nothing to
    // store.
    if (autoStore && !request && settings.autoStoreSettings) {
        m_mainFrame->AddStoreConfigCountdown(port, nodeID, settings.timeoutStoreConfig, logged);
    }
    return true;
}

// Sends one axis descriptor, built from the received one with the new settings put in. Without a
// received descriptor for the node there is nothing to build on, and it returns false before
// SendConfig is reached.
bool SensorConfigDialog::SendIOConfig(const wxString& port, unsigned nodeID,
                                      const std::shared_ptr<tavorin::SpecificSensorSettings>& ioSettings)
{
    const auto nodes = m_receivedConfigs.find(port);
    if (nodes == m_receivedConfigs.end()) {
        return false;
    }
    const auto node = nodes->second.find(nodeID);
    if (node == nodes->second.end() ||
        !node->second.HasConfig(tavorin::CONFIG_OTHER_AXIS, kIOSensor, tavorin::AXIS_CONFIGURATION)) {
        return false;
    }
    const tavorin::TavorinConfig& received = node->second;
    // A copy, so the received configuration stays as it came; the settings object itself is shared
    // with the caller.
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(received.GetOtherAxisConfig(kIOSensor));
    descriptor->specificSensorSettings = ioSettings;
    // The new record carries this one descriptor, not the whole received list, but keeps the
    // revision of the received record.
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_OTHER_AXIS);
    record->configRevision = received.GetGenericSensorConfig(tavorin::CONFIG_OTHER_AXIS).configRevision;
    record->descriptors.push_back(descriptor);
    tavorin::TavorinConfig apply;
    apply.SetIsRequest(false);
    apply.AddConfig(record);
    return SendConfig(port, apply, nodeID, true, true);
}

// Node 0 stands for all nodes here. Both flags passed are true, but as this is a request
// SendConfig logs only refusals and starts no countdown.
void SensorConfigDialog::GetIOCapabilities(const wxString& port, unsigned nodeID)
{
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(tavorin::CONFIG_OTHER_AXIS, kIOSensor, tavorin::AXIS_CAPABILITY);
    SendConfig(port, request, nodeID == 0 ? kAllNodes : nodeID, true, true);
}

// Keeps each node id once: asking twice for node 7 leaves one entry.
void SensorConfigDialog::EnableRequestIOCapabilitiesOnConfig(unsigned nodeID)
{
    if (std::find(m_ioCapabilityRequests.begin(), m_ioCapabilityRequests.end(), nodeID) ==
        m_ioCapabilityRequests.end()) {
        m_ioCapabilityRequests.push_back(nodeID);
    }
}
