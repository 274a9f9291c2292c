// Node commands from the main window and its dialogs: one guarded send
// path, the named command operations, the node clock, the output ports and
// the logging tools.
#include <cstdlib>

#include <wx/menu.h>

#include "data/TavorinCommands.h"
#include "data/TransferGuard.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"

namespace {

// The clock menu commands go to this address. TransferRefusal replaces it with the port's own node
// list, because the transfer registry is asked node by node.
constexpr unsigned kTavorinStudioBroadcastNode = 0xFFFF;
// A pending store is pushed this far out by a flash format, which the node
// is busy with for a while.
constexpr std::uint32_t kStoreDelayAfterFormat = 10;
// Automatic clock sets are further apart than this.
constexpr std::int64_t kRtcSetSpacingSeconds = 2;

// The caller names the request type, and the constructor arguments are deduced and forwarded. It
// suits requests that are complete once constructed; those with fields to fill in afterwards are
// built by hand, as in the two functions below.
template <class Request, class... Arguments>
tavorin::TavorinCommands Envelope(Arguments&&... arguments)
{
    return tavorin::TavorinCommands(std::make_shared<Request>(std::forward<Arguments>(arguments)...));
}

// The time is read while the envelope is built, not when it leaves, so build it directly before
// sending and don't keep it for later. The cast keeps 32 bits: a count above 4294967295 would wrap
// round to a small number.
tavorin::TavorinCommands SetClockEnvelope()
{
    auto request = std::make_shared<tavorin::ServiceSetRTCRequest>();
    request->timestamp = static_cast<std::uint32_t>(GetGuiClock().Seconds());
    return tavorin::TavorinCommands(request);
}

// Three neighbouring flags of the same type are easy to swap unnoticed. SendLoggingFormat passes
// true, false and its file system choice; SendConfigFormat passes false, true, false. Mixing up
// the first two would erase the other area.
tavorin::TavorinCommands FormatEnvelope(bool data, bool config, bool fat16)
{
    auto request = std::make_shared<tavorin::FlashFormatRequest>();
    request->formatData = data;
    request->formatConfig = config;
    request->formatAsFAT16 = fat16;
    return tavorin::TavorinCommands(request);
}

}  // namespace

// An empty result means that no transfer stands in the way. Otherwise the text names the first
// busy node found and starts in lower case, because SendTavorinCommand puts its own "Unable to
// send command: " in front.
wxString TavorinStudio::TransferRefusal(unsigned addressingID, const wxString& port)
{
    const std::wstring source = port.ToStdWstring();
    std::vector<unsigned> nodes{addressingID};
    if (addressingID == kTavorinStudioBroadcastNode) {
        nodes = GetAddrIDs(port);
    }
    for (const unsigned node : nodes) {
        // The library's transfer registry, as the transfer windows see it.
        if (!GetGuiLibrary().UploadFlashGetActive(source, node).empty() ||
            !GetGuiLibrary().DownloadFlashGetActive(source, node).empty()) {
            return "a file transfer of " + NodeToStr(node, port, 0) + " is running; try again when it has ended.";
        }
    }
    return {};
}

// Success is an empty string; anything else is a text for the user. Nothing is logged here, so a
// caller that ignores the result loses the error. The checks run before any state is touched,
// which means that a refused command leaves the store countdowns as they were.
wxString TavorinStudio::SendTavorinCommand(const tavorin::TavorinCommands& command, unsigned addressingID,
                                           const wxString& port)
{
    if (port.empty()) {
        return "Unable to send command: no serial port selected.";
    }
    if (connection_rules::IsReplaySource(port)) {
        return "Unable to send command: replay selected.";
    }
    if (!IsPortOpen(port)) {
        return "Unable to send command: " + port + " is not opened.";
    }
    // Commands that do not end transfers skip this check and go out even while a file is being
    // moved.
    if (tavorin::EndsTransfers(command)) {
        const wxString refusal = TransferRefusal(addressingID, port);
        if (!refusal.empty()) {
            return "Unable to send command: " + refusal;
        }
    }
    // A countdown is raised to the delay but never shortened: one with 3 seconds left goes to 10,
    // one with 15 left stays at 15. Port and node must both match, so stores waiting for other
    // nodes keep their time.
    if (command.GetGroup() == 2 && command.GetType() == tavorin::FlashFormat) {
        for (StoreConfigCountdown& pending : m_storeConfigCountdowns) {
            if (pending.port == port && pending.node == addressingID && pending.seconds < kStoreDelayAfterFormat) {
                pending.seconds = kStoreDelayAfterFormat;
            }
        }
    }
    if (!GetGuiLibrary().SendCommand(port.ToStdWstring(), command, addressingID)) {
        return "Unable to send command to " + port + ".";
    }
    return {};
}

// The error is logged with the operation's name in front and also handed back without it, so that
// a caller can show it itself. SendLoggingFormat passes it on; the void operations below rely on
// the log entry alone.
wxString TavorinStudio::SendLogged(const tavorin::TavorinCommands& command, unsigned node, const wxString& port,
                                   const char* failurePrefix)
{
    const wxString error = SendTavorinCommand(command, node, port);
    if (!error.empty()) {
        AddLog(LOGLEVEL_ERROR, failurePrefix + error);
    }
    return error;
}

void TavorinStudio::SendLoggingStart(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::LoggingStartRequest>(), node, port, "Start Flash Logging: ");
}

void TavorinStudio::SendLoggingStop(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::LoggingStopRequest>(), node, port, "Stop Flash Logging: ");
}

void TavorinStudio::SendLoggingState(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::LoggingStateRequest>(), node, port, "Flash Logging state request: ");
}

// Unlike its neighbours this one returns the error text, empty on success. Any file system code
// other than FAT16 simply clears the FAT16 flag.
wxString TavorinStudio::SendLoggingFormat(unsigned node, const wxString& port, tavorin::FilesystemCode filesystem)
{
    return SendLogged(FormatEnvelope(true, false, filesystem == tavorin::FilesystemFAT16), node, port,
                      "Format Flash: ");
}

void TavorinStudio::SendConfigFormat(unsigned node, const wxString& port)
{
    SendLogged(FormatEnvelope(false, true, false), node, port, "Format Sensor Configuration: ");
}

void TavorinStudio::SendConfigStore(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::ServiceStoreConfigRequest>(), node, port, "Store Sensor Configuration: ");
}

void TavorinStudio::SendConfigRestore(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::ServiceRestoreConfigRequest>(), node, port, "Restore Sensor Configuration: ");
}

void TavorinStudio::SendRequestStatus(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::ServiceStatusRequest>(tavorin::ServiceStatus), node, port, "Request Status: ");
}

void TavorinStudio::SendPowerDown(unsigned node, const wxString& port)
{
    SendLogged(Envelope<tavorin::ServicePowerDownRequest>(), node, port, "Power Down: ");
}

// Switching off uses the same request with forceEnable false; there is no separate command for it.
void TavorinStudio::SendMonitoringMode(unsigned node, const wxString& port, bool on)
{
    auto request = std::make_shared<tavorin::LoggingMonitoringModeRequest>();
    request->forceEnable = on;
    // One prefix for both directions: the confirmation dialog's users read it so.
    SendLogged(tavorin::TavorinCommands(request), node, port, "Enable Monitoring: ");
}

// ---- The node clock ----

void TavorinStudio::OnRTCset(wxCommandEvent&)
{
    // The clock handlers write their errors to the debug log instead of going through SendLogged,
    // so the user's log shows nothing of a failure.
    const wxString error = SendTavorinCommand(SetClockEnvelope(), kTavorinStudioBroadcastNode, GetSerial());
    if (!error.empty()) {
        TAVORIN_LOG(0, L"OnRTCset: output=" << error.ToStdWstring());
    }
}

void TavorinStudio::OnRTCget(wxCommandEvent&)
{
    const wxString error =
        SendTavorinCommand(Envelope<tavorin::ServiceGetRTCRequest>(), kTavorinStudioBroadcastNode, GetSerial());
    if (!error.empty()) {
        TAVORIN_LOG(0, L"OnRTCget: output=" << error.ToStdWstring());
        return;
    }
    // Recorded only after a successful send; a failed request leaves the time of the previous one
    // in place.
    m_rtcRequestTime = GetGuiClock().Seconds();
}

// Sets a node's clock when the reported value rtc is too far from the GUI clock; both are in
// seconds. A threshold of 5 with now at 100 accepts an rtc of 97, which is 3 off, but corrects one
// of 90, which is 10 off.
void TavorinStudio::SyncRTC(const wxString& port, unsigned node, std::int64_t rtc)
{
    const std::int64_t threshold = m_settings.syncRTCthreshold;
    const std::int64_t now = GetGuiClock().Seconds();
    // A threshold of 0 turns the automatic setting off. The spacing test is inclusive: after a set
    // at 100, a value arriving at 102 is still ignored and one at 103 may act. The time of the
    // last set is shared by all ports and nodes, so setting one node also holds back the next.
    if (threshold == 0 || now - m_lastRtcSet <= kRtcSetSpacingSeconds || std::llabs(rtc - now) < threshold) {
        return;
    }
    // A failure is dropped: the next clock value that differs enough tries again.
    SendTavorinCommand(SetClockEnvelope(), node, port);
    // Stored whether or not the send worked, so a retry after a failure waits for the same
    // spacing.
    m_lastRtcSet = now;
}

// ---- Output ports ----

void TavorinStudio::SendIOTriggerCommand(bool high, unsigned node, unsigned ioPort)
{
    // The command leaves through the I/O dialog and not through SendTavorinCommand here, so the
    // port checks are made in this place, before the dialog is created for nothing.
    const wxString port = GetSerial();
    wxString error;
    if (port.empty()) {
        error = "Unable to send command: no serial port selected.";
    } else if (connection_rules::IsReplaySource(port)) {
        error = "Unable to send command: replay selected.";
    } else if (!IsPortOpen(port)) {
        error = "Unable to send command: " + port + " is not opened.";
    }
    if (!error.empty()) {
        AddLog(LOGLEVEL_ERROR, error);
        return;
    }
    const std::shared_ptr<IOConfigDialog>& io = GetIOConfigDialog(true);
    if (!io) {
        ReportUnavailable("SendIOTriggerCommand");
        return;
    }
    JournalCall("IOConfigDialog", "SendIOTriggerForceCommand", port, node, ioPort, high);
    io->SendIOTriggerForceCommand(port, node, ioPort, high);
    JournalCall("IOConfigDialog", "UpdateIOToggleButton", true, high);
    io->UpdateIOToggleButton(true, high);
}

// Menu position and list index are the same number, so the output menus must be filled in the
// order of m_outputList. If the second item alone is checked, outputs[1] supplies the node and
// port. The loop stops at the shorter of the two.
void TavorinStudio::SendCheckedOutputs(const wxMenu* menu, bool high)
{
    if (menu == nullptr) {
        return;
    }
    // A copy: a send may change the list.
    const std::vector<OutputEntry> outputs = m_outputList;
    for (size_t position = 0; position < menu->GetMenuItemCount() && position < outputs.size(); ++position) {
        if (menu->FindItemByPosition(position)->IsChecked()) {
            SendIOTriggerCommand(high, outputs[position].node, outputs[position].ioPort);
        }
    }
}

// The high and low menus hold separate check marks, so an output can be ticked in one and not in
// the other.
void TavorinStudio::OnSetIOHigh(wxCommandEvent&) { SendCheckedOutputs(m_outputHighMenu.get(), true); }

void TavorinStudio::OnSetIOLow(wxCommandEvent&) { SendCheckedOutputs(m_outputLowMenu.get(), false); }

// ---- Logging tools ----

void TavorinStudio::OnButtonToggleLogging(wxCommandEvent&)
{
    const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true);
    if (!logging) {
        return;
    }
    const wxString port = GetSerial();
    // A selected port that is closed ends the click silently. With no port selected the call still
    // goes on, and the dialog decides what to do with the empty name.
    if (!port.empty() && !IsPortOpen(port)) {
        return;
    }
    const bool start = !logging->IsLogging(port);
    JournalCall("LoggingDialog", "SetLogging", port, start, LOGGING_UPDATE_USER);
    // When the dialog reports that it could not switch, its first tab is brought up so that the
    // user can act there.
    if (!logging->SetLogging(port, start, LOGGING_UPDATE_USER)) {
        JournalCall("LoggingDialog", "ShowTab", 0);
        logging->ShowTab(0);
    }
}

void TavorinStudio::OnButtonPauseLogging(wxCommandEvent&)
{
    // Pausing acts on replays only. For a live connection the handler does no more than refresh
    // the toggle buttons.
    if (connection_rules::IsReplaySource(GetSerial())) {
        if (const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(true)) {
            JournalCall("ReplayDialog", "OnButtonStart");
            // The handler wants an event, and this one carries no file name, unlike the start
            // event in OnButtonConnect.
            wxCommandEvent none;
            replay->OnButtonStart(none);
        }
    }
    JournalCall("TavorinStudio", "UpdateToggleButtons");
    UpdateToggleButtons();
}

// ---- Confirmation menu handlers ----

void TavorinStudio::AskNodeConfirmation(NodeConfirmType action, const char* handler)
{
    // Nothing is sent from here: the dialog is only prepared and shown. The action is set first,
    // so that the dialog does not appear with the previous one. The handler name serves the report
    // when there is no dialog.
    const std::shared_ptr<NodeConfirm>& confirm = GetNodeConfirmDialog(true);
    if (!confirm) {
        ReportUnavailable(handler);
        return;
    }
    JournalCall("NodeConfirm", "SetConfirmAction", action);
    confirm->SetConfirmAction(action);
    JournalCall("TavorinStudio", "ShowOnTop", "NodeConfirm");
    ShowOnTop(confirm.get());
}

void TavorinStudio::OnConfigFormat(wxCommandEvent&) { AskNodeConfirmation(NODE_CONFIRM_FORMAT, "OnConfigFormat"); }
void TavorinStudio::OnConfigStore(wxCommandEvent&) { AskNodeConfirmation(NODE_CONFIRM_STORE, "OnConfigStore"); }
void TavorinStudio::OnConfigRestore(wxCommandEvent&) { AskNodeConfirmation(NODE_CONFIRM_RESTORE, "OnConfigRestore"); }
void TavorinStudio::OnStatusRequest(wxCommandEvent&) { AskNodeConfirmation(NODE_CONFIRM_STATUS, "OnStatusRequest"); }
void TavorinStudio::OnPowerDownRequest(wxCommandEvent&)
{
    AskNodeConfirmation(NODE_CONFIRM_POWER_DOWN, "OnPowerDownRequest");
}
void TavorinStudio::OnEnableMonitoringRequest(wxCommandEvent&)
{
    AskNodeConfirmation(NODE_CONFIRM_MONITORING_ON, "OnEnableMonitoringRequest");
}
void TavorinStudio::OnDisableMonitoringRequest(wxCommandEvent&)
{
    AskNodeConfirmation(NODE_CONFIRM_MONITORING_OFF, "OnDisableMonitoringRequest");
}
