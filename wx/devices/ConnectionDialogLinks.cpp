// The connection dialog's links: opening and closing a port through the
// library, following its state through the library's status reports, and
// re-opening at start the ports that were open when the settings were saved.
#include <algorithm>

#include <wx/listctrl.h>

#include "data/Times.h"
#include "dll/ConnectionSettings.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/files/ReplayDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

void ConnectionDialog::Initialize()
{
    InitializePortList();
    InitializeOpenedPorts();
}

void ConnectionDialog::InitializeOpenedPorts()
{
    const std::vector<ConnectionInfo> ports = GetSerialPorts(true, false);
    // Adapters are stored and reported under their adapter name, which is
    // their record's port name too, so every kind is found the same way.
    const auto present = [&ports](const wxString& port) {
        return std::any_of(ports.begin(), ports.end(),
                           [&port](const ConnectionInfo& info) { return info.portName == port; });
    };
    // Opening changes the states, so the pass walks a copy.
    const std::map<wxString, PortState> states = mainFrame->GetConfig().portStates;
    GuiLibrary& library = GetGuiLibrary();
    for (const auto& [port, state] : states) {
        // Opened since the program started (an external link, a pseudo-terminal): the library's word stands.
        if ((state == PORT_OPEN || state == PORT_CONNECTING) && library.ConnectionFind(port.ToStdWstring())) {
            continue;
        }
        if (state == PORT_OPEN && present(port)) {
            OpenSerial(port);
        } else if (state != PORT_NOT_CONNECTED) {
            mainFrame->GetConfig().portStates[port] = PORT_NOT_CONNECTED;
            UpdatePortListSymbol(port);
        }
    }
    // Refreshes take effect from here on.
    initializing = false;
}

void ConnectionDialog::OnButtonConnect(wxCommandEvent& /*event*/)
{
    const wxString port = GetPortFromList();
    if (port.empty()) {
        return;
    }
    const int state = PortStateOf(port);
    if (state == PORT_OPEN) {
        CloseSerial(port);
        return;
    }
    if (state != PORT_NOT_CONNECTED || !StoreSerialSettings(port)) {
        return;
    }
    const auto keys = sortKeys.find(port);
    const bool available = keys != sortKeys.end() && !keys->second.empty() && keys->second[0] == 1;
    AddPortToList(port, available, true);
    wxCommandEvent show;
    OnButtonShow(show);
    OpenSerial(port);
}

void ConnectionDialog::OpenSerial(const wxString& port)
{
    tavorin::ConnectionSettings& record = GetConnectionSettings(port);
    const int kind = record.GetConnectionType();
    // External links carry their own identity; any kind but those named is a serial port.
    if (kind != tavorin::CONNECTION_EXTERNAL) {
        const bool namedKind = kind == tavorin::CONNECTION_ETHERNET || kind == tavorin::CONNECTION_BLE;
        WriteIdentity(record, namedKind ? kind : static_cast<int>(tavorin::CONNECTION_SERIAL), port);
    }
    const wxString label = LabelOf(port);
    PortState& state = mainFrame->GetConfig().portStates[port];
    if (state == PORT_CONNECTING || state == PORT_CLOSED_BY_USER) {
        mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Already %s %s",
                                                           state == PORT_CONNECTING ? "connecting to"
                                                                                    : "disconnecting from",
                                                           label));
    } else if (GetGuiLibrary().ConnectionUpdate(record)) {
        state = PORT_CONNECTING;
        mainFrame->WakeTimer();
    } else {
        mainFrame->AddLog(LOGLEVEL_ERROR, wxString::Format("Error connecting to %s.", label));
    }
    // Also when the port was already connecting: the main window starts afresh.
    if (mainFrame->GetConfig().portStates[port] == PORT_CONNECTING) {
        JournalCall("TavorinStudio", "ClearData", true);
        mainFrame->ClearData(true);
    }
    ShowStateOf(port);
}

void ConnectionDialog::CloseSerial(const wxString& port)
{
    if (port.empty()) {
        return;
    }
    GetGuiLibrary().ConnectionRemove(port.ToStdWstring());
    mainFrame->GetConfig().portStates[port] = PORT_CLOSED_BY_USER;
    JournalCall("TavorinStudio", "UpdateToggleButtons");
    mainFrame->UpdateToggleButtons();
    ShowStateOf(port);
}

void ConnectionDialog::OnSerialUpdate(const wxString& port, bool connected, bool /*flagA*/, bool /*flagB*/,
                                      const wxString& text)
{
    if (connection_rules::IsReplaySource(port)) {
        // The replay window says itself whether its replay ended or was stopped.
        const std::shared_ptr<ReplayDialog>& replay = mainFrame->GetReplayDialog(false);
        if (connected || !replay || !replay->TellsEndOf(port)) {
            mainFrame->AddLog(LOGLEVEL_OK, connection_rules::ReplayLine(port, connected));
        }
    } else {
        PortState& state = mainFrame->GetConfig().portStates[port];
        const connection_rules::ReportOutcome outcome =
            connection_rules::OutcomeOfReport(static_cast<int>(state), connected, LabelOf(port), text);
        state = static_cast<PortState>(outcome.state);
        if (outcome.opened) {
            GetConnectionSettings(port).lastOpened =
                tavorin::utils::timeToString(static_cast<time_t>(GetGuiClock().Seconds()), L"%F %T", true);
        }
        mainFrame->AddLog(static_cast<LogLevels>(outcome.logLevel), outcome.line);
        if (outcome.removeLink) {
            GetGuiLibrary().ConnectionRemove(port.ToStdWstring());
        }
    }
    ShowStateOf(port);
}

wxString ConnectionDialog::LabelOf(const wxString& port) const
{
    return TavorinStudio::MenuNameFromConnection(wxString(), port, GetDeviceName(port));
}

void ConnectionDialog::ShowStateOf(const wxString& port)
{
    UpdatePortListSymbol(port);
    if (GetPortFromList() == port) {
        UpdateButtons();
    }
}
