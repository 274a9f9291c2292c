// The IO port dialog's four action buttons: apply the selected port's mode
// after a confirmation, request the IO configuration again, store it on the
// node and collect the answers, and reset it to factory defaults.
#include <wx/choice.h>
#include <wx/msgdlg.h>

#include "data/TavorinConfig.h"
#include "wx/app/CallJournal.h"
#include "wx/app/MessageBox.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"

namespace {

// A record request for the other-axis records of every sensor.
tavorin::TavorinConfig OtherAxisRequest(bool factoryDefault)
{
    // Built afresh for each button press, as the default flag is the one thing that differs:
    // refresh passes false and the factory reset passes true.
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.SetIsDefault(factoryDefault);
    request.AddConfig(tavorin::CONFIG_OTHER_AXIS, -1, tavorin::AXIS_CONFIGURATION);
    return request;
}

}  // namespace

void IOConfigDialog::OnButtonApply(wxCommandEvent&)
{
    if (FindWindow("ioconfig_specific_iomode_choice") == nullptr) {
        LogMissing("OnButtonApply");
        return;
    }
    // The page is read and checked before the question is asked, so a page with rejected fields,
    // which yields a null pointer, ends here with nothing asked or sent.
    const Settings settings = GetIOModeSelected();
    if (!settings) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    const wxString question = wxString::Format("Are you sure you want to send the I/O configuration to %s?",
                                               m_mainFrame->NodeToStr(node, port, 0));
    if (ShowMessage(question, "Confirm", wxYES_NO, this) != wxYES) {
        return;
    }
    const std::shared_ptr<SensorConfigDialog>& sensor = m_mainFrame->GetSensorConfigDialog(true);
    // A missing sensor dialog and a failed send end in the same error line; the success line needs
    // both the dialog and a true result.
    if (sensor && sensor->SendIOConfig(port, node, settings)) {
        m_mainFrame->AddLog(LOGLEVEL_INFO, "I/O Configuration sent successfully.");
    } else {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Error sending I/O Configuration.");
    }
}

void IOConfigDialog::OnButtonRefresh(wxCommandEvent&)
{
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    if (const std::shared_ptr<SensorConfigDialog>& sensor = m_mainFrame->GetSensorConfigDialog(true)) {
        // The node is announced to the sensor dialog before the request goes out; keep the two
        // calls in this order.
        sensor->EnableRequestIOCapabilitiesOnConfig(node);
        sensor->SendConfig(port, OtherAxisRequest(false), node, true, true);
    }
}

void IOConfigDialog::OnButtonStore(wxCommandEvent& event)
{
    OnHideInfoBar(event);
    // Both lists are emptied and the flag is raised before the store is sent, because
    // OnStoreConfigResponse appends to these lists and ignores answers while the flag is down.
    m_storeSucceededText.clear();
    m_storeFailedText.clear();
    m_storePending = true;
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    JournalCall("TavorinStudio", "SendConfigStore", node, port);
    m_mainFrame->SendConfigStore(node, port);
    JournalCall("TavorinStudio", "ClearStoreConfigCountdown", port, node);
    m_mainFrame->ClearStoreConfigCountdown(port, node);
}

void IOConfigDialog::OnButtonRestore(wxCommandEvent&)
{
    const wxString port = m_mainFrame->GetSerial();
    const unsigned node = GetSelectedNodeID();
    const wxString question = "Are you sure you want to reset the I/O configuration of " +
                              m_mainFrame->NodeToStr(node, port, 0) + " to the factory-default settings?";
    // Any result other than wxYES ends here, before a request is built.
    if (ShowMessage(question, "Confirm", wxYES_NO, this) != wxYES) {
        return;
    }
    if (const std::shared_ptr<SensorConfigDialog>& sensor = m_mainFrame->GetSensorConfigDialog(true)) {
        sensor->SendConfig(port, OtherAxisRequest(true), node, true, true);
    }
}

// Adds one node to the line of its outcome and shows both lines again. Successes of nodes A and B
// read "Configuration successfully saved for: A, B"; a failure of C then fills the second line and
// changes the icon to an error.
void IOConfigDialog::OnStoreConfigResponse(const wxString& port, unsigned node, bool success)
{
    // Answers are dropped while the dialog is hidden, before a store was requested here, or when
    // they come from a connection other than the selected one.
    if (!IsShown() || !m_storePending || port != m_mainFrame->GetSerial()) {
        return;
    }
    const wxString name = m_mainFrame->NodeToStr(node, port, 0);
    // A reference, so that the name is appended to the member itself and is still there when the
    // next node answers.
    wxString& line = success ? m_storeSucceededText : m_storeFailedText;
    if (line.empty()) {
        line = (success ? "Configuration successfully saved for: " : "Failed to save configuration for: ") + name;
    } else {
        line += ", " + name;
    }
    m_keepInfoBar = true;
    ShowInfoBar(m_storeSucceededText + "\n" + m_storeFailedText,
                m_storeFailedText.empty() ? wxICON_INFORMATION : wxICON_ERROR);
}
