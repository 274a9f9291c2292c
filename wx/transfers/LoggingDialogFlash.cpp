// The logging dialog's "Log to Flash" page: one checked row per node of the
// selected connection, logging start and stop through the main window with
// an optional countdown it keeps, and what the nodes answer.
#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

// Tracks per connection which nodes log to their flash and shows it in a list with marker,
// countdown and sensor columns. The start and stop handlers send commands for the ticked rows
// through the main window but do not change the state map; UpdateFlashStatus does that when it is
// told the result. Rows belong to one connection at a time, named by m_listPort, and UpdateNodeID
// saves the ticks before rebuilding them. Updates for a connection that is not selected stay in
// the maps and are not drawn; new rows read their marker and tick from there.
const unsigned kLoggingDialogFlashBroadcastNode = 0xFFFF;
// Column 0 gets no text: rows are inserted with an empty string there, and FitListColumns starts
// at column 1.
const int kMarkerColumn = 1;
const int kNodeColumn = 2;
const int kTimerColumn = 3;
const int kSensorsColumn = 4;

// FromUTF8 is needed because the literal holds raw UTF-8 bytes, which the plain constructor would
// read in the encoding of the current locale.
wxString Marker(bool logging) { return logging ? wxString::FromUTF8("\xE2\x96\xB6 ") : wxString(" "); }

// Whether the map marks the node as logging (true), not logging (false), or not at all.
const bool* FlashState(const std::map<wxString, std::map<unsigned, bool>>& states, const wxString& port,
                       unsigned node)
{
    // Uses find, so asking about an unknown connection or node adds nothing to the map. The
    // returned pointer leads into the map and is valid only until that entry is erased. Callers
    // treat null in their own way: as not logging for a start, as possibly logging for a stop, and
    // as ticked for a remembered check state.
    const auto ofPort = states.find(port);
    if (ofPort == states.end()) {
        return nullptr;
    }
    const auto entry = ofPort->second.find(node);
    return entry == ofPort->second.end() ? nullptr : &entry->second;
}

}  // namespace

// ---- Buttons ----

void LoggingDialog::OnButtonFlashStart(wxCommandEvent& event)
{
    auto* useTimer = FindControl<wxCheckBox>(this, "config_logging_flash_use_timer");
    auto* hours = FindControl<wxSpinCtrl>(this, "config_logging_flash_timer_hour");
    auto* minutes = FindControl<wxSpinCtrl>(this, "config_logging_flash_timer_min");
    auto* seconds = FindControl<wxSpinCtrl>(this, "config_logging_flash_timer_sec");
    if (useTimer == nullptr || hours == nullptr || minutes == nullptr || seconds == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: OnButtonFlashStart resource unavailable");
        return;
    }
    // A start made by file logging never counts down.
    const bool countdown = event.GetId() == XRCID("config_logging_flash_start") && useTimer->IsChecked();
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // Stored on each press, before the duration is checked, so the page's choice is kept even when
    // the start is refused.
    settings.flashTimerEnabled = useTimer->IsChecked();
    settings.flashTimerSeconds =
        logging_rules::JoinSeconds({hours->GetValue(), minutes->GetValue(), seconds->GetValue()});
    if (settings.flashTimerEnabled && settings.flashTimerSeconds < 1) {
        ShowInfoBar("A minimum timer duration of 1 second is required!", wxICON_ERROR);
        return;
    }
    DismissInfoBar();
    const wxString port = m_mainFrame->GetSerial();
    if (port.empty()) {
        return;
    }
    std::vector<unsigned> ids = GetNodeIDs();
    if (ids.empty()) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Unable to start Flash logging: No nodes selected. Check 'File -> "
                                              "Record -> Log to Flash'.");
        return;
    }
    std::vector<unsigned> toStart;
    for (unsigned id : ids) {
        const bool* logging = FlashState(m_flashLogging, port, id);
        // Only a node known to be logging is left out. With node 5 logging, 6 not logging and 7
        // unknown, 6 and 7 are started and 5 gets the warning.
        if (logging != nullptr && *logging) {
            m_mainFrame->AddLog(LOGLEVEL_WARNING, m_mainFrame->NodeToStr(id, port, 0) + " is already logging to flash.");
        } else {
            toStart.push_back(id);
        }
    }
    // May be null, in which case the sensor check is skipped and the start goes on.
    const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
    wxString withoutSensors;
    for (unsigned id : toStart) {
        // Gateways are exempt from the sensor warning. The others are only named in it and are
        // started all the same.
        if (sensors && !m_mainFrame->GetDeviceInfo(port, id).IsGateway(false) &&
            sensors->GetLoggingSensorsString(port, id).empty()) {
            withoutSensors += (withoutSensors.empty() ? "" : ", ") + m_mainFrame->NodeToStr(id, port, 1);
        }
    }
    if (!withoutSensors.empty()) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING,
                            "The following nodes have no sensors configured to log to flash: " + withoutSensors);
    }
    // The order comes from GetNodeIDs, so ticked gateways are started before the other nodes.
    for (unsigned id : toStart) {
        m_mainFrame->SendLoggingStart(id, port);
        if (countdown) {
            // The countdown begins when the command is sent, not when the node answers.
            m_mainFrame->StartFlashTimer(port, id, settings.flashTimerSeconds);
        } else {
            // Ends a countdown still running from an earlier start, so that it does not carry on
            // into a recording meant to have none.
            m_mainFrame->StopFlashTimer(port, static_cast<int>(id));
        }
    }
}

void LoggingDialog::OnButtonFlashStop(wxCommandEvent& /*event*/)
{
    const wxString port = m_mainFrame->GetSerial();
    for (unsigned id : GetNodeIDs()) {
        const bool* logging = FlashState(m_flashLogging, port, id);
        // Skips only nodes known not to be logging; an unknown one gets the stop too. With 5
        // logging, 6 not logging and 7 unknown, the stop goes to 5 and 7.
        if (logging != nullptr && !*logging) {
            continue;
        }
        m_mainFrame->SendLoggingStop(id, port);
        m_mainFrame->StopFlashTimer(port, static_cast<int>(id));
    }
}

void LoggingDialog::OnNodeListEvent(wxListEvent& event)
{
    event.Skip();
    // The buttons depend on the ticked rows, so they are worked out again after list events.
    UpdateFlashStartStopButtons();
}

void LoggingDialog::OnPageChange(wxBookCtrlEvent& event)
{
    event.Skip();
    const wxString port = m_mainFrame->GetSerial();
    // Page 1 is the flash page. A replay source or a closed port is not asked for its state.
    if (event.GetSelection() != 1 || port.empty() || connection_rules::IsReplaySource(port) || !IsPortOpen(port)) {
        return;
    }
    if (m_nodeList != nullptr) {
        wxWindowUpdateLocker frozen(m_nodeList);
        // Id 0 touches at most the row with that id, but both calls also refit the columns, and
        // the second updates the buttons.
        UpdateLoggingFromColumn(port, 0);
        UpdateLoggingEnabledColumn(port, 0);
    }
    // Sent after the page change has been handled. The port is captured by value, so the request
    // goes to the connection that was selected at the time, even if the selection changes
    // meanwhile.
    CallAfter([this, port] {
        JournalCall("TavorinStudio", "SendLoggingState", kLoggingDialogFlashBroadcastNode, port);
        m_mainFrame->SendLoggingState(kLoggingDialogFlashBroadcastNode, port);
    });
}

void LoggingDialog::UpdateFlashStartStopButtons()
{
    auto* start = FindControl<wxButton>(this, "config_logging_flash_start");
    auto* stop = FindControl<wxButton>(this, "config_logging_flash_stop");
    if (start == nullptr || stop == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "Logging: UpdateFlashStartStopButtons resource unavailable");
        return;
    }
    // An unknown node counts as idle. One logging and one unknown row ticked enable both buttons;
    // no ticked row disables both.
    const wxString port = m_mainFrame->GetSerial();
    bool anyIdle = false;
    bool anyLogging = false;
    for (unsigned id : GetNodeIDs()) {
        const bool* logging = FlashState(m_flashLogging, port, id);
        if (logging != nullptr && *logging) {
            anyLogging = true;
        } else {
            anyIdle = true;
        }
    }
    start->Enable(anyIdle);
    stop->Enable(anyLogging);
}

// ---- Responses and countdowns ----

void LoggingDialog::UpdateFlashStatus(const wxString& port, unsigned node, bool ok, bool on, bool stateResponse)
{
    std::map<unsigned, bool>& states = m_flashLogging[port];
    // The old state is copied out before the assignment below overwrites it; the messages depend
    // on the difference.
    const auto entry = states.find(node);
    const bool known = entry != states.end();
    const bool previous = known && entry->second;
    states[node] = on;
    const wxString label = m_mainFrame->NodeToStr(node, port, 0);
    // A state answer is logged only when it brings news. Unknown to on says the node is logging,
    // off to on says started and on to off says stopped, while on to on and unknown to off stay
    // silent.
    if (stateResponse) {
        if (!known && on) {
            m_mainFrame->AddLog(LOGLEVEL_OK, label + " is logging to flash.");
        } else if (on && !previous) {
            m_mainFrame->AddLog(LOGLEVEL_OK, label + ": Logging to flash started.");
        } else if (!on) {
            if (previous) {
                m_mainFrame->AddLog(LOGLEVEL_OK, label + ": Logging to flash stopped.");
            }
            // Runs for every answer of not logging, even without a message, so no countdown is
            // left for an idle node.
            m_mainFrame->StopFlashTimer(port, static_cast<int>(node));
        }
    } else if (on) {
        m_mainFrame->AddLog(ok ? LOGLEVEL_OK : LOGLEVEL_ERROR,
                            label + (ok ? ": Logging to flash started." : ": Error starting logging to flash."));
    } else {
        m_mainFrame->AddLog(ok ? LOGLEVEL_OK : LOGLEVEL_ERROR,
                            label + (ok ? ": Logging to flash stopped." : ": Error stopping logging to flash."));
        m_mainFrame->StopFlashTimer(port, static_cast<int>(node));
    }
    // For another connection the map entry is enough, since its rows are built from the map when
    // it is selected.
    if (port == m_mainFrame->GetSerial()) {
        // Deferred, so the captures are copies: the port reference may be gone by then. Both
        // column methods compare the port with the selection again, which may have changed in
        // between.
        CallAfter([this, port, node] {
            if (m_nodeList == nullptr) {
                return;
            }
            wxWindowUpdateLocker frozen(m_nodeList);
            UpdateLoggingFromColumn(port, node);
            UpdateLoggingEnabledColumn(port, node);
        });
    }
}

void LoggingDialog::UpdateFlashTimer(const wxString& port, unsigned node, std::int64_t secondsLeft)
{
    if (m_nodeList == nullptr || port != m_mainFrame->GetSerial()) {
        return;
    }
    const long row = FindRow(node);
    if (row < 0) {
        if (secondsLeft == 0) {
            FitListColumns();
        }
        return;
    }
    // Read before the cell is overwritten. The columns are refitted only when the text appears or
    // goes away: from empty to 10 and from 1 to 0, but not from 10 to 9, which spares the list a
    // resize on each tick.
    const bool wasEmpty = m_nodeList->GetItemText(row, kTimerColumn).empty();
    m_nodeList->SetItem(row, kTimerColumn, secondsLeft == 0 ? wxString() : logging_rules::CountdownText(secondsLeft));
    if (secondsLeft == 0 || wasEmpty) {
        FitListColumns();
    }
}

// A node that has not reported yet counts as not logging.
bool LoggingDialog::IsLoggingToFlash(const wxString& port, unsigned node) const
{
    const bool* logging = FlashState(m_flashLogging, port, node);
    return logging != nullptr && *logging;
}

// ---- Rows ----

long LoggingDialog::FindRow(unsigned addressingID) const
{
    if (m_nodeList == nullptr) {
        return -1;
    }
    // Searched afresh on each call, because sorting, adding and deleting move rows; a row number
    // must not be kept across those.
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        if (m_nodeList->GetNodeID(row) == addressingID) {
            return row;
        }
    }
    return -1;
}

void LoggingDialog::SetRowNode(long row, const wxString& port, unsigned addressingID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, addressingID);
    // FindRow and GetNodeIDs recognise a row by the addressing id recorded here, so a freshly
    // appended row must pass through this before any lookup by id.
    m_nodeList->SetNodeData(row, addressingID, info.GetNodeID(), info.IsGateway(true));
    m_nodeList->SetItem(row, kNodeColumn, m_mainFrame->NodeToStr(addressingID, port, 1));
}

void LoggingDialog::RememberCheckStates()
{
    // Under the connection the rows were built for: another connection's
    // node with the same addressing id must not inherit the state.
    if (m_listPort.empty() || m_nodeList->GetItemCount() == 0) {
        return;
    }
    std::map<unsigned, bool>& remembered = m_nodeChecked[m_listPort];
    // Entries of nodes without a row are left as they are, so their tick returns when they are
    // listed again, unless RemoveNodeID has dropped it.
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        remembered[m_nodeList->GetNodeID(row)] = m_nodeList->IsChecked(row);
    }
}

void LoggingDialog::UpdateNodeID(int addressingID)
{
    if (m_nodeList == nullptr) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    // A replay source shows no nodes. m_listPort is still set, so that going back to a live
    // connection counts as a change and rebuilds the rows.
    if (connection_rules::IsReplaySource(port)) {
        m_nodeList->DeleteAllItems();
        m_listPort = port;
        UpdateFlashStartStopButtons();
        return;
    }
    // Must come before the rows are deleted and before m_listPort changes, as it reads both.
    RememberCheckStates();
    if (m_listPort != port) {
        // Rows of another connection are never mixed with this one's.
        addressingID = -1;
    }
    const auto rememberedOf = [this, &port](unsigned id) {
        const bool* checked = FlashState(m_nodeChecked, port, id);
        // A node seen for the first time is ticked.
        return checked == nullptr || *checked;
    };
    // Adds an unfinished row: it has a tick and a marker but no id yet, so the caller must pass
    // the returned row straight to SetRowNode.
    const auto appendRow = [this, &port, &rememberedOf](unsigned id) {
        const long row = m_nodeList->InsertItem(m_nodeList->GetItemCount(), wxEmptyString);
        m_nodeList->Check(row, rememberedOf(id));
        m_nodeList->SetItem(row, kMarkerColumn, Marker(IsLoggingToFlash(port, id)));
        return row;
    };
    if (addressingID == -1) {
        m_nodeList->DeleteAllItems();
        m_listPort = port;
        // The columns are fitted once below, not once per row.
        m_fitDeferred = true;
        for (unsigned id : m_mainFrame->GetAddrIDs(port)) {
            SetRowNode(appendRow(id), port, id);
            UpdateLoggingFromColumn(port, id);
        }
        // Has to be cleared before the common part below, because FitListColumns returns at once
        // while it is set.
        m_fitDeferred = false;
    } else if (addressingID >= 0 && static_cast<unsigned>(addressingID) != kLoggingDialogFlashBroadcastNode) {
        const unsigned id = static_cast<unsigned>(addressingID);
        long row = FindRow(id);
        if (row < 0) {
            row = appendRow(id);
        }
        SetRowNode(row, port, id);
        m_listPort = port;
    }
    // A rebuild drops the selection together with the rows. GetNextItem then returns -1 and the
    // last row is selected and focused; an existing selection is kept.
    if (m_nodeList->GetItemCount() > 0 && m_nodeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) < 0) {
        const long last = m_nodeList->GetItemCount() - 1;
        m_nodeList->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    FitListColumns();
    // Comes after the work on single rows, whose numbers are no longer valid once the order
    // changes.
    m_nodeList->SortItems();
    UpdateFlashStartStopButtons();
}

// Forgets the tick and the flash state even when the node has no row. If it comes back, it starts
// ticked and with an unknown state.
void LoggingDialog::RemoveNodeID(unsigned addressingID)
{
    const wxString port = m_mainFrame->GetSerial();
    const auto checked = m_nodeChecked.find(port);
    if (checked != m_nodeChecked.end()) {
        checked->second.erase(addressingID);
    }
    const auto logging = m_flashLogging.find(port);
    if (logging != m_flashLogging.end()) {
        logging->second.erase(addressingID);
    }
    const long row = FindRow(addressingID);
    // FindRow also returns -1 when there is no list, so this test covers the null pointer as well.
    if (row >= 0) {
        m_nodeList->DeleteItem(row);
    }
}

void LoggingDialog::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

std::vector<unsigned> LoggingDialog::GetNodeIDs()
{
    // Two lists keep the row order within each group: ticked rows 7, 1 and 9 with 1 as the gateway
    // come out as 1, 7, 9.
    std::vector<unsigned> gateways;
    std::vector<unsigned> nodes;
    if (m_nodeList == nullptr) {
        return nodes;
    }
    const wxString port = m_mainFrame->GetSerial();
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        if (!m_nodeList->IsChecked(row)) {
            continue;
        }
        const unsigned id = m_nodeList->GetNodeID(row);
        (m_mainFrame->GetDeviceInfo(port, id).IsGateway(true) ? gateways : nodes).push_back(id);
    }
    gateways.insert(gateways.end(), nodes.begin(), nodes.end());
    return gateways;
}

// ---- Columns ----

void LoggingDialog::UpdateLoggingEnabledColumn(const wxString& port, unsigned node)
{
    // Addressing ids repeat between connections, so an update for another port must not reach a
    // row that merely has the same id.
    if (m_nodeList == nullptr || port != m_mainFrame->GetSerial()) {
        return;
    }
    const long row = FindRow(node);
    if (row >= 0) {
        m_nodeList->SetItem(row, kMarkerColumn, Marker(IsLoggingToFlash(port, node)));
    }
    FitListColumns();
    UpdateFlashStartStopButtons();
}

void LoggingDialog::UpdateLoggingFromColumn(const wxString& port, unsigned node)
{
    if (m_nodeList == nullptr || port != m_mainFrame->GetSerial()) {
        return;
    }
    // The sensor dialog is asked (and made) only for a node that has a row.
    if (FindRow(node) >= 0) {
        const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
        // Without a sensor dialog the cell is emptied instead of keeping old text.
        const wxString text = sensors ? sensors->GetLoggingSensorsString(port, node) : wxString();
        for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
            if (m_nodeList->GetNodeID(row) == node) {
                m_nodeList->SetItem(row, kSensorsColumn, text);
            }
        }
    }
    FitListColumns();
}

void LoggingDialog::OnConfigUpdate(const wxString& port, unsigned node)
{
    if (m_nodeList == nullptr) {
        return;
    }
    // Both calls below refit the columns; freezing the list holds back the repaints until the
    // locker goes out of scope. Freezes nest, so the locker inside FitListColumns does no harm.
    wxWindowUpdateLocker frozen(m_nodeList);
    UpdateLoggingFromColumn(port, node);
    UpdateLoggingEnabledColumn(port, node);
}

void LoggingDialog::FitListColumns()
{
    // Measuring is skipped while the dialog is hidden or UpdateNodeID is filling rows, so widths
    // may be out of date until a later call.
    if (m_nodeList == nullptr || !IsShown() || m_fitDeferred) {
        return;
    }
    wxWindowUpdateLocker frozen(m_nodeList);
    for (int column = 1; column < m_nodeList->GetColumnCount(); ++column) {
        // Each column is sized twice, to its content and to its header, because either alone could
        // cut off the other. A content width of 40 and a header width of 60 give 60.
        m_nodeList->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int content = m_nodeList->GetColumnWidth(column);
        m_nodeList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        const int header = m_nodeList->GetColumnWidth(column);
        m_nodeList->SetColumnWidth(column, std::max(content, header));
    }
}
