// The expert dialog's data-acquisition channel page: its TEDS tool, which
// starts and stops the reading of a channel's transducer data sheet and
// shows the texts stored per connection, node and channel.
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/devices/TEDSHandler.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

// Null means that the control is missing or has another class; callers test for both at once.
template <class Control>
Control* TedsControl(const wxWindow& dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

}  // namespace

// Does nothing when the main window returns no handler. `channel` counts from 0 here, unlike the
// numbers in the tree.
void SensorConfigExpertDialog::QueryTEDS(const wxString& port, unsigned nodeID, unsigned channel, unsigned mode)
{
    if (const std::shared_ptr<TEDSHandler>& handler = m_mainFrame->GetTEDSHandler(true)) {
        handler->Query(port, nodeID, channel, mode);
    }
}

// The stop names only the connection and the node, not a channel.
void SensorConfigExpertDialog::StopTEDS(const wxString& port, unsigned nodeID)
{
    if (const std::shared_ptr<TEDSHandler>& handler = m_mainFrame->GetTEDSHandler(true)) {
        handler->Stop(port, nodeID);
    }
}

// Serves the start, stop and clear buttons, told apart by the event's id. The text fields are
// checked here although only FillTEDSResults() writes to them, so no button acts on a page that
// could not show its result.
void SensorConfigExpertDialog::OnVyraTEDSCommand(wxCommandEvent& event)
{
    if (TedsControl<wxTreeCtrl>(*this, "sensor_settings_tree") == nullptr ||
        TedsControl<wxTextCtrl>(*this, "sensor_settings_vyra_channel_teds_errors") == nullptr ||
        TedsControl<wxTextCtrl>(*this, "sensor_settings_vyra_channel_teds_result") == nullptr) {
        ReportUnavailable("OnVyraTEDSCommand");
        return;
    }
    auto* mode = TedsControl<wxChoice>(*this, "sensor_settings_vyra_channel_teds_mode");
    if (mode == nullptr) {
        ReportUnavailable("OnVyraTEDSCommand");
        return;
    }
    unsigned nodeID = 0;
    const unsigned channel = SelectedDaqChannel();
    // Also protects the subtraction below: with channel 0, `channel - 1` would wrap to the largest
    // unsigned value.
    if (!GetDestID(nodeID) || channel == 0) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    if (event.GetId() == XRCID("sensor_settings_vyra_channel_teds_start")) {
        // The tree numbers channels from 1, the query from 0, so the item for channel 3 asks for
        // 2.
        QueryTEDS(port, nodeID, channel - 1, static_cast<unsigned>(mode->GetSelection()));
    } else if (event.GetId() == XRCID("sensor_settings_vyra_channel_teds_stop")) {
        StopTEDS(port, nodeID);
    } else if (event.GetId() == XRCID("sensor_settings_vyra_channel_teds_clear")) {
        FillTEDSResults(true);
    }
}

// Shows what is stored for the selected node and channel, and leaves both fields as they are when
// either is not selected.
void SensorConfigExpertDialog::FillTEDSResults(bool clear)
{
    auto* errors = TedsControl<wxTextCtrl>(*this, "sensor_settings_vyra_channel_teds_errors");
    auto* result = TedsControl<wxTextCtrl>(*this, "sensor_settings_vyra_channel_teds_result");
    if (TedsControl<wxTreeCtrl>(*this, "sensor_settings_tree") == nullptr || errors == nullptr || result == nullptr) {
        ReportUnavailable("FillTEDSResults");
        return;
    }
    unsigned nodeID = 0;
    const unsigned channel = SelectedDaqChannel();
    if (!GetDestID(nodeID) || channel == 0) {
        return;
    }
    // Uses the same zero-based channel as the query. These are references into the store, so
    // clearing them below empties the stored texts and not just the fields.
    auto& stored = m_tedsResults[m_mainFrame->GetSerial()][nodeID][channel - 1];
    wxString& messages = stored[TEDS_RESULT_MESSAGES];
    wxString& data = stored[TEDS_RESULT_TRANSDUCER_DATA];
    if (clear) {
        messages.clear();
        data.clear();
    }
    // ChangeValue() sets the text without sending a text event, which SetValue() would do.
    errors->ChangeValue(messages);
    result->ChangeValue(data);
}

// The base class handles the result first, then the fields are refilled. The refill goes by the
// current selection and not by the arguments, so a result for another channel does not replace the
// texts on show.
void SensorConfigExpertDialog::OnTEDSResult(const wxString& port, unsigned nodeID, unsigned channel,
                                            TEDSResultType type, const wxString& text)
{
    SensorConfigDialog::OnTEDSResult(port, nodeID, channel, type, text);
    FillTEDSResults(false);
}
