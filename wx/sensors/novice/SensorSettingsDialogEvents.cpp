// What the novice dialog adds to the base's handling of the main window's
// events: the title and the port-wide buttons, the bold marks, the refresh
// of the global page on a version answer, and Close dropping unsent edits.
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/ServiceMessage.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

constexpr unsigned kDeviceGroup = 1;
constexpr unsigned kSerialNumberResponse = 2;
constexpr unsigned kVersionResponse = 3;

}  // namespace

void SensorConfigNoviceDialog::OnSerialUpdate(const wxString& port, bool connected, bool refill, bool)
{
    SerialUpdate(port, connected, refill);
    wxString title = "Sensor Settings";
    wxString current = CurrentPort();
    if (!current.empty()) {
        if (current.StartsWith("log:")) {
            current = current.AfterFirst(':');
        }
        title += " (" + current + ")";
    }
    SetTitle(title);
    const bool enable = connected && !port.empty() && !port.StartsWith("log:");
    for (const char* name : {"sensor_settings_novice_request_all", "sensor_settings_novice_restore_all",
                             "sensor_settings_novice_store_all"}) {
        if (wxWindow* button = FindWindow(XRCID(name))) {
            button->Enable(enable);
        }
    }
}

void SensorConfigNoviceDialog::OnConfigUpdate(const wxString& port, unsigned nodeID,
                                              const std::shared_ptr<tavorin::TavorinConfig>& config)
{
    if (config == nullptr) {
        return;
    }
    ConfigUpdate(port, nodeID, config);
    UpdateBoldTreeItems(*config, port, nodeID);
    UpdateVyraConversion(port, nodeID);
}

void SensorConfigNoviceDialog::OnServiceResponse(const wxString& port, unsigned nodeID,
                                                 const std::shared_ptr<tavorin::ServiceResponse>& response)
{
    if (response == nullptr || static_cast<unsigned>(response->GetGroup()) != kDeviceGroup) {
        return;
    }
    if (response->GetType() == kVersionResponse) {
        // The global page's choices depend on the node's model.
        auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("sensor_settings_novice_tree")));
        if (tree == nullptr) {
            return;
        }
        const wxTreeItemId selected = SelectedItem(*tree);
        unsigned shown = kAllNodes;
        if (selected.IsOk() && tree->GetItemText(selected) == "Global" && GetDestID(shown) && shown == nodeID &&
            port == CurrentPort()) {
            OnNodeListUpdate(kMarkerFullRefresh);
        }
    } else if (response->GetType() == kSerialNumberResponse) {
        // The conversion factors are kept under the node's serial number.
        UpdateVyraConversion(port, nodeID);
    }
}

void SensorConfigNoviceDialog::OnButtonClose(wxCommandEvent&)
{
    for (const auto& [port, nodes] : m_modifiedTypes) {
        for (const auto& [node, types] : nodes) {
            if (!types.empty()) {
                m_workingConfigs[port][node] = m_receivedConfigs[port][node].GetDeepCopy();
            }
        }
    }
    m_modifiedPages.clear();
    m_modifiedTypes.clear();
    SensorConfigDialog::OnButtonClose();
}
