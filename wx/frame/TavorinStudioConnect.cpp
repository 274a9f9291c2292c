// The main window's selected connection: the connect drop-down menu with
// one entry per known connection, what choosing an entry does, the Connect
// tool, the toolbar's drop-down arrows, and the small helpers that the
// device dialogs share with it.
#include <cstdlib>
#include <set>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/control.h>
#include <wx/menu.h>

#include "dll/ConnectionSettings.h"
#include "wx/app/CallJournal.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionWatcher.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

namespace {

// Fixed entries before the connections: "Connect...", "Available...", a separator.
constexpr size_t kFirstConnectionEntry = 3;

// The menu's entries are walked along its list: a look-up by position walks
// the list from its start each time.
wxMenuItemList::compatibility_iterator FirstConnectionNode(wxMenu* menu)
{
    // Steps over positions 0, 1 and 2 and returns the node at position 3. With no connections in
    // the menu the result is a null iterator, which the callers' loops take as their end.
    auto node = menu->GetMenuItems().GetFirst();
    for (size_t position = 0; position < kFirstConnectionEntry && node; ++position) {
        node = node->GetNext();
    }
    return node;
}

// What orders the entries of the connect menu.
struct EntryOrder {
    // The fields are compared in stages by GoesBefore. The number has a meaning only while
    // numbered is true.
    int type = tavorin::CONNECTION_UNKNOWN;
    wxString key;
    wxString device;
    wxString connection;
    bool numbered = false;
    long number = 0;
};

// Splits a device name into a family and a number. "Sensor 12 (Bluetooth)" loses its suffix and
// the blank before it, giving the key "Sensor" and the number 12. The suffixes are those that
// AddConnection appends; change both together, or the number is no longer the last word.
EntryOrder OrderOf(const wxString& connection, const wxString& deviceName, int type)
{
    EntryOrder order;
    order.type = type;
    order.connection = connection;
    order.device = deviceName;
    if (order.device.EndsWith(" (Bluetooth)") || order.device.EndsWith(" (Bluetooth LE)")) {
        order.device = order.device.BeforeLast('(');
        order.device.Trim(true);
    }
    // The first word is the key, or the whole name if it has no blank. Without a device name the
    // connection stands in, so such entries are sorted by port.
    order.key = order.device.BeforeFirst(' ');
    if (order.key.empty()) {
        order.key = connection;
    }
    // The conversion succeeds only if the whole last word is a number, so "Sensor 12b" counts as
    // not numbered.
    order.numbered = order.device.AfterLast(' ').ToLong(&order.number);
    return order;
}

// Whether a new entry goes before an existing one.
bool GoesBefore(const EntryOrder& added, const EntryOrder& entry)
{
    // Connection type outranks everything else, then the key; numbers are compared only within one
    // type and key.
    if (added.type != entry.type) {
        return added.type < entry.type;
    }
    if (added.key != entry.key) {
        return added.key < entry.key;
    }
    if (entry.numbered && !added.numbered) {
        return true;
    }
    // Compared as numbers, so a new 5 goes between 3 and 12, where a text comparison would put 12
    // first. On a tie the new entry goes ahead of the existing one.
    if (entry.numbered && added.numbered) {
        return added.number <= entry.number;
    }
    // If either device name is missing, both sides are compared by connection, so that like is
    // compared with like.
    if (!entry.numbered && !added.numbered) {
        if (added.device.empty() || entry.device.empty()) {
            return added.connection <= entry.connection;
        }
        return added.device <= entry.device;
    }
    // Entries without a number come before those with one.
    return false;
}

// Queues the selection news for one dialog, fetched again when it runs.
template <typename Dialog>
void QueueSerialUpdate(TavorinStudio* frame, std::shared_ptr<Dialog>& (TavorinStudio::*getter)(bool), bool create,
                       const char* className, const wxString& connection, bool open)
{
    // This first call decides whether the dialog may be created; the queued one passes false and
    // so never makes one. If the dialog has gone by then, the update is dropped without a trace.
    if (!(frame->*getter)(create)) {
        JournalAbsent(className, "OnSerialUpdate", connection, open, true, false);
        return;
    }
    // The call runs from the event loop, after the selection handler has returned. The connection
    // is rebuilt from its characters so that the lambda owns its text. className is kept as a bare
    // pointer and must outlive the queue, which the string literals passed below do.
    frame->CallAfter([frame, getter, className, connection = wxString(connection.wc_str()), open] {
        if (const std::shared_ptr<Dialog>& dialog = (frame->*getter)(false)) {
            JournalCall(className, "OnSerialUpdate", connection, open, true, false);
            dialog->OnSerialUpdate(connection, open, true, false);
        }
    });
}

}  // namespace

// Takes the last run of digits, wherever it stands: "COM12" gives 12, and text after the digits is
// ignored. A sign directly before them is included, so "usb-3" gives -3. A name without digits
// gives -1, which "usb-1" gives too, so -1 alone does not prove that there was no number.
long GetNumberFromPort(const wxString& port)
{
    const std::wstring name = port.ToStdWstring();
    size_t end = name.size();
    while (end > 0 && !iswdigit(name[end - 1])) {
        --end;
    }
    if (end == 0) {
        return -1;
    }
    size_t begin = end;
    while (begin > 0 && iswdigit(name[begin - 1])) {
        --begin;
    }
    if (begin > 0 && (name[begin - 1] == L'+' || name[begin - 1] == L'-')) {
        --begin;
    }
    return std::wcstol(name.substr(begin, end - begin).c_str(), nullptr, 10);
}

// A direction of 1 sorts upwards and any other value downwards. Comparing instead of subtracting
// avoids overflow with values far apart.
int IntCompareFunction(long first, long second, long direction)
{
    if (first == second) {
        return 0;
    }
    const int ascending = first < second ? -1 : 1;
    return direction == 1 ? ascending : -ascending;
}

// ---- Labels ----

wxString TavorinStudio::MenuNameFromConnection(const wxString& prefix, const wxString& port,
                                               const wxString& deviceName)
{
    // The label is read back by the two functions below, so the formats must change together. They
    // drop everything up to the first blank, which means that the prefix must end with its first
    // blank. A prefix of one blank gives " Sensor 4 [COM3]" or " run.bin [replay]".
    if (port.StartsWith("log:")) {
        return prefix + port.Mid(4) + " [replay]";
    }
    if (!deviceName.empty()) {
        return prefix + deviceName + " [" + port + "]";
    }
    return prefix + port;
}

// Recovers the connection from a label: " Sensor 4 [COM3]" gives "COM3", and " run.bin [replay]"
// gives "log:run.bin".
wxString TavorinStudio::ConnectionFromMenuName(const wxString& label)
{
    const wxString body = label.AfterFirst(' ');
    const wxString bracket = body.AfterLast('[').BeforeLast(']');
    if (bracket == "replay") {
        // The 8 characters cut off are "[replay]"; the blank before it goes with the trimming.
        return ("log:" + body.Left(body.length() - 8)).Trim(true).Trim(false);
    }
    // Without brackets, as in " COM3", AfterLast returns the whole text but BeforeLast finds no
    // closing bracket and returns nothing. The empty result then selects the body itself.
    wxString name = bracket.empty() ? body : bracket;
    return name.Trim(true).Trim(false);
}

// The counterpart for the device part: " Sensor 4 [COM3]" gives "Sensor 4". Replays and labels
// with a bare port have no device and give an empty string.
wxString TavorinStudio::DeviceFromMenuName(const wxString& label)
{
    const wxString body = label.AfterFirst(' ');
    if (body.AfterLast('[').BeforeLast(']') == "replay" || body.Find('[') == wxNOT_FOUND) {
        return {};
    }
    wxString device = body.BeforeLast('[');
    return device.Trim(true).Trim(false);
}

// ---- Entries ----

wxMenu* TavorinStudio::GetConnectDropDownMenu()
{
    // The menu is made on first use. The frame keeps ownership; callers get a borrowed pointer.
    if (!m_connectMenu) {
        InitDropdownMenus();
    }
    return m_connectMenu.get();
}

wxString TavorinStudio::GetConnectEntryConnection(int itemId) const
{
    // The fixed entries are not in the map, so for them, as for an unknown id, the result is
    // empty.
    const auto entry = m_connectEntries.find(itemId);
    return entry != m_connectEntries.end() ? entry->second.connection : wxString();
}

// The map is keyed by menu id, so a search by connection has to go through it. Null means that the
// connection has no entry yet.
wxMenuItem* TavorinStudio::FindConnectEntry(const wxString& connection) const
{
    for (const auto& [id, entry] : m_connectEntries) {
        if (entry.connection == connection) {
            return m_connectMenu->FindChildItem(id);
        }
    }
    return nullptr;
}

// Undoes the three steps of AddConnection: map entry, event binding and menu item. The id is read
// first because Destroy deletes the item, and the caller's pointer is invalid afterwards.
void TavorinStudio::DestroyConnectEntry(wxMenuItem* item)
{
    const int id = item->GetId();
    m_connectEntries.erase(id);
    m_connectMenu->Unbind(wxEVT_MENU, &TavorinStudio::OnConnectionSelect, this, id);
    m_connectMenu->Destroy(item);
}

size_t TavorinStudio::GetMenuPosition(const wxString& label)
{
    return MenuPositionFor(ConnectionFromMenuName(label), DeviceFromMenuName(label));
}

// Finds where a new entry belongs: before the first known one that it should precede, or at the
// end, where the result equals the item count. Positions include the fixed entries, so the result
// can go straight to InsertRadioItem.
size_t TavorinStudio::MenuPositionFor(const wxString& connection, const wxString& device)
{
    wxMenu* menu = GetConnectDropDownMenu();
    const std::shared_ptr<ConnectionDialog>& dialog = GetConnectionDialog(true);
    // Types are asked from the connection dialog each time, not stored with the entries. Without
    // the dialog all of them are unknown, and the order rests on key and number alone.
    const auto typeOf = [&dialog](const wxString& name) {
        return dialog ? dialog->GetConnectionInfo(name).connectionType : int(tavorin::CONNECTION_UNKNOWN);
    };
    const EntryOrder added = OrderOf(connection, device, typeOf(connection));
    const size_t count = menu->GetMenuItemCount();
    for (size_t position = kFirstConnectionEntry; position < count; ++position) {
        const auto entry = m_connectEntries.find(menu->FindItemByPosition(position)->GetId());
        if (entry == m_connectEntries.end()) {
            continue;
        }
        const ConnectEntry& known = entry->second;
        if (GoesBefore(added, OrderOf(known.connection, known.device, typeOf(known.connection)))) {
            return position;
        }
    }
    return count;
}

// Adds an entry or refreshes the existing one and returns its menu id, or 0 for an empty port
// name. It may also change the selection, even when select is false.
int TavorinStudio::AddConnection(const ConnectionInfo& info, bool select)
{
    if (info.portName.empty()) {
        return 0;
    }
    wxMenu* menu = GetConnectDropDownMenu();
    wxString deviceName;
    // Only serial and Bluetooth LE connections get a device name in their label; others show the
    // bare connection.
    if (info.connectionType == tavorin::CONNECTION_SERIAL || info.connectionType == tavorin::CONNECTION_BLE) {
        const std::shared_ptr<ConnectionDialog>& dialog = GetConnectionDialog(true);
        deviceName = dialog ? dialog->GetDeviceName(info.portName) : info.deviceName;
        if (info.connectionType == tavorin::CONNECTION_BLE) {
            deviceName += " (Bluetooth LE)";
        } else if (info.portKind == 2) {
            deviceName += " (Bluetooth)";
        }
    }
    // Indexing creates a default state for a port not seen before, where IsConnectionOpen uses
    // find and leaves the map alone.
    const bool open = m_settings.portStates[info.portName] == PORT_OPEN;
    const wxString label = MenuNameFromConnection(open ? OpenConnectionPrefix() : wxString(" "), info.portName,
                                                  deviceName);

    wxMenuItem* entry = FindConnectEntry(info.portName);
    bool anyChecked = false;
    // This has to be known before the insertion, since a new radio item can come up checked by
    // itself and hide that nothing was selected.
    for (auto node = FirstConnectionNode(menu); node && !anyChecked; node = node->GetNext()) {
        anyChecked = node->GetData()->IsChecked();
    }
    const size_t countBefore = menu->GetMenuItemCount();
    // Port and device names come from outside: shown as they are, never as mnemonics.
    const wxString shown = wxControl::EscapeMnemonics(label);
    if (entry == nullptr) {
        // The map entry must exist before OnConnectionSelect is called further down, because that
        // handler looks the connection up by id and returns if it finds none.
        entry = menu->InsertRadioItem(MenuPositionFor(info.portName, deviceName), wxID_ANY, shown);
        m_connectEntries[entry->GetId()] = {info.portName, deviceName};
        menu->Bind(wxEVT_MENU, &TavorinStudio::OnConnectionSelect, this, entry->GetId());
        if (select) {
            entry->Check(true);
        }
    } else {
        // An existing entry keeps its id and its position, even if the new device name would sort
        // elsewhere.
        entry->SetItemLabel(shown);
        m_connectEntries[entry->GetId()].device = deviceName;
    }
    const size_t countAfter = menu->GetMenuItemCount();
    // With three fixed entries, a count that goes from 3 to 4 means the first connection. An entry
    // that was merely refreshed leaves both counts equal and does not qualify.
    const bool firstEntry = countAfter == kFirstConnectionEntry + 1 && countBefore != countAfter;
    if (select || firstEntry || !anyChecked) {
        // Check sends no menu event, so the handler is called directly. The integer 0 leaves the
        // choice unforced: if this connection is already selected, the handler stops early.
        entry->Check(true);
        wxCommandEvent choose(wxEVT_MENU, entry->GetId());
        choose.SetInt(0);
        OnConnectionSelect(choose);
    }
    return entry->GetId();
}

// When AddConnection has to make the entry, it already runs the selection once. The call at the
// end then does nothing more unless force is set, in which case the selection steps run again. The
// result is true on every path and says nothing about success.
bool TavorinStudio::SelectConnection(const ConnectionInfo& info, bool force)
{
    int id = 0;
    wxMenuItem* entry = info.portName.empty() ? nullptr : FindConnectEntry(info.portName);
    if (entry != nullptr) {
        entry->Check(true);
        id = entry->GetId();
    } else {
        id = AddConnection(info, true);
    }
    wxCommandEvent choose(wxEVT_MENU, id);
    choose.SetInt(force ? 1 : 0);
    OnConnectionSelect(choose);
    return true;
}

// Removes entries whose port was not detected. Replays stay, and so does the checked entry, unless
// it is the only connection left.
void TavorinStudio::CleanConnectDropDownMenu(const std::vector<ConnectionInfo>& detected)
{
    wxMenu* menu = GetConnectDropDownMenu();
    std::set<wxString> detectedPorts;
    for (const ConnectionInfo& info : detected) {
        detectedPorts.insert(info.portName);
    }
    auto node = FirstConnectionNode(menu);
    while (node) {
        wxMenuItem* item = node->GetData();
        // Move on before the item can be destroyed, because destroying it also removes its list
        // node.
        node = node->GetNext();
        const wxString connection = GetConnectEntryConnection(item->GetId());
        const bool present = connection.StartsWith("log:") || detectedPorts.count(connection) != 0;
        // Counted afresh on each pass, as earlier removals shrink the menu: a checked entry that
        // had company at the start may be alone when its turn comes.
        const bool onlyEntry = menu->GetMenuItemCount() == kFirstConnectionEntry + 1;
        if (!present && (!item->IsChecked() || onlyEntry)) {
            DestroyConnectEntry(item);
        }
    }
}

void TavorinStudio::RemoveDropDownReplays()
{
    wxMenu* menu = GetConnectDropDownMenu();
    const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(true);
    size_t position = kFirstConnectionEntry;
    while (position < menu->GetMenuItemCount()) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        const wxString connection = GetConnectEntryConnection(item->GetId());
        // A replay is kept only while it is running; one that is merely loaded loses its entry.
        const bool replayed = replay && replay->GetLogFile() == connection && replay->IsStarted();
        if (!connection.StartsWith("log:") || replayed) {
            ++position;
            continue;
        }
        // The position is not advanced here, because the next item moves up into the freed place.
        // The connection is a copy and can still be used after its entry has gone.
        DestroyConnectEntry(item);
        RemoveDeviceInfo(connection);
    }
}

// A replay's state comes from the replay dialog, a port's from the stored states. A port that was
// never recorded counts as closed.
bool TavorinStudio::IsConnectionOpen(const wxString& connection)
{
    if (connection.StartsWith("log:")) {
        return IsReplayOf(connection, true);
    }
    const auto state = m_settings.portStates.find(connection);
    return state != m_settings.portStates.end() && state->second == PORT_OPEN;
}

// Passing false keeps a mere question from creating the dialog; without one the answer is no.
bool TavorinStudio::IsReplayOf(const wxString& connection, bool requireStarted)
{
    const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(false);
    return replay && replay->GetLogFile() == connection && (!requireStarted || replay->IsStarted());
}

// ---- Choosing an entry ----

void TavorinStudio::OnConnectionSelect(wxCommandEvent& event)
{
    if (event.GetId() == m_connectDialogItem) {
        OnConnectionDialog(event);
        return;
    }
    if (event.GetId() == m_availableItem) {
        // Entries of idle replays are cleared before the search for available connections starts.
        RemoveDropDownReplays();
        if (const std::shared_ptr<ConnectionDialog>& dialog = GetConnectionDialog(true)) {
            JournalCall("ConnectionDialog", "OnButtonAvailable");
            dialog->OnButtonAvailable(event);
        }
        return;
    }
    const auto entry = m_connectEntries.find(event.GetId());
    if (entry == m_connectEntries.end()) {
        return;
    }
    // The event may outlive the entry: the connection is copied.
    const wxString connection = entry->second.connection;
    // A menu event carries the radio item's check state in its integer;
    // only the frame's own calls force the selection steps.
    const bool force = event.GetInt() == 1 && event.GetEventObject() != m_connectMenu.get();
    // Remembered ahead of the early return below, so choosing the current connection again still
    // stores it. Replays and selections made during start-up do not replace the remembered port.
    if (!connection.StartsWith("log:") && !m_initialising) {
        m_settings.lastSelectedPort = connection;
    }
    if (connection == m_serial && !force) {
        return;
    }
    m_serial = connection;
    // The plots' label modes follow the selection once the plot grid has them.
    const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(false);
    // The zoom is kept only for a replay of this connection that does not run in real time. The
    // order of the tests matters: a true IsReplayOf implies that the dialog exists, so the pointer
    // is not used when null.
    if (!(IsReplayOf(connection, false) && !replay->IsRealTime())) {
        ResetZoomToSettings();
    }
    ClearData(true);
    ForgetOutputList();
    QueueSelectionUpdates(connection, m_settings.portStates[connection] == PORT_OPEN);
}

// The open flag doubles as permission to create a dialog. An open connection brings up the missing
// ones, a closed one only informs those that exist. The I/O dialog is the exception and is never
// created here.
void TavorinStudio::QueueSelectionUpdates(const wxString& connection, bool open)
{
    QueueSerialUpdate(this, &TavorinStudio::GetSensorConfigDialog, open, "SensorConfigDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetIOConfigDialog, false, "IOConfigDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetDownloadDialog, open, "DownloadDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetUploadDialog, open, "UploadDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetLoggingDialog, open, "LoggingDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetNodeConfirmDialog, open, "NodeConfirm", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetServiceDialog, open, "ServiceDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetSchedulerDialog, open, "SchedulerDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetFirmwareDialog, open, "FirmwareDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetFillLossDialog, open, "FillLossDialog", connection, open);
    QueueSerialUpdate(this, &TavorinStudio::GetTrackerDialog, open, "TrackerDialog", connection, open);
}

// ---- The Connect tool and the drop-down arrows ----

void TavorinStudio::OnButtonConnect(wxCommandEvent& event)
{
    // Opens or closes the checked connection. If nothing is checked, or the check mark and
    // m_serial disagree, the connection dialog is shown instead, so that the click does not act on
    // a connection other than the selected one.
    wxMenu* menu = GetConnectDropDownMenu();
    wxString checked;
    for (size_t position = kFirstConnectionEntry; position < menu->GetMenuItemCount() && checked.empty();
         ++position) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        if (item->IsChecked()) {
            checked = GetConnectEntryConnection(item->GetId());
        }
    }
    if (menu->GetMenuItemCount() <= kFirstConnectionEntry || checked.empty() || checked != m_serial) {
        OnConnectionDialog(event);
        return;
    }
    const bool open = m_settings.portStates[checked] == PORT_OPEN;
    if (checked.StartsWith("log:")) {
        const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(true);
        if (!replay) {
            return;
        }
        if (open) {
            JournalCall("ReplayDialog", "OnButtonStop");
            wxCommandEvent stop(wxEVT_BUTTON);
            replay->OnButtonStop(stop);
        } else {
            wxCommandEvent start(wxEVT_BUTTON);
            // Only the first colon is cut at, so "log:C:/run.bin" gives "C:/run.bin" with its
            // drive intact.
            start.SetString(checked.AfterFirst(':'));
            JournalCall("ReplayDialog", "OnButtonStart", start.GetString());
            replay->OnButtonStart(start);
        }
        return;
    }
    const std::shared_ptr<ConnectionDialog>& dialog = GetConnectionDialog(true);
    if (!dialog) {
        return;
    }
    if (open) {
        JournalCall("ConnectionDialog", "CloseSerial", checked);
        dialog->CloseSerial(checked);
    } else {
        JournalCall("ConnectionDialog", "OpenSerial", checked);
        dialog->OpenSerial(checked);
    }
}

// Picks the menu for a tool and brings it up to date where needed. A null menu in the result means
// that there is nothing to pop up, as for an unknown tool or a menu not yet made.
TavorinStudio::DropDownPlace TavorinStudio::PrepareDropDown(int toolId)
{
    DropDownPlace place;
    if (m_toolbar == nullptr || toolId == wxID_NONE) {
        return place;
    }
    if (toolId == GetToolId(TOOL_CONNECT)) {
        // A running watcher is taken to keep the list current; without one the ports are refreshed
        // now, before the menu opens.
        const std::shared_ptr<ConnectionWatcher>& watcher = GetConnectionWatcher(true);
        if (!watcher || !watcher->IsWatching()) {
            if (const std::shared_ptr<ConnectionDialog>& dialog = GetConnectionDialog(true)) {
                JournalCall("ConnectionDialog", "UpdateSerialPorts", false);
                dialog->UpdateSerialPorts(false);
            }
        }
        place.menu = m_connectMenu.get();
    } else if (toolId == GetToolId(TOOL_RECORD)) {
        place.menu = m_loggingMenu.get();
    } else if (toolId == GetToolId(TOOL_SHOW)) {
        place.menu = m_showNodesMenu.get();
    } else if (toolId == GetToolId(TOOL_OUTPUT_HIGH)) {
        place.menu = m_outputHighMenu.get();
    } else if (toolId == GetToolId(TOOL_OUTPUT_LOW)) {
        place.menu = m_outputLowMenu.get();
    } else if (toolId == GetToolId(TOOL_LAYOUT)) {
        if (m_layoutMenu && m_layoutMenu->GetMenuItemCount() == 0) {
            // The wizard lists the layouts when it is made.
            GetLayoutWizard(true);
        }
        place.menu = m_layoutMenu.get();
    }
    if (place.menu != nullptr) {
        const wxRect tool = m_toolbar->GetToolRect(toolId);
        // Places the menu at the tool's left edge on its lowest pixel row: a top of 2 and a height
        // of 24 give 25.
        place.position = wxPoint(tool.GetLeft(), tool.GetTop() + tool.GetHeight() - 1);
    }
    return place;
}

void TavorinStudio::OnToolbarDropDown(wxAuiToolBarEvent& event)
{
    // A click on the tool itself, not its arrow, is passed on with Skip so that the normal tool
    // handling still takes place.
    if (!event.IsDropDownClicked()) {
        event.Skip();
        return;
    }
    const DropDownPlace place = PrepareDropDown(event.GetId());
    if (place.menu != nullptr) {
        PopupMenu(place.menu, place.position);
    }
}
