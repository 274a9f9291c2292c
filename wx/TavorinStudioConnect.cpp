// The main window's connect drop-down menu and the small helpers that the
// device dialogs share with it.
#include <cstdlib>
#include <string>

#include <wx/menu.h>

#include "dll/ConnectionSettings.h"
#include "wx/ConnectionDialog.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

namespace {

// Fixed entries before the connections: "Connect...", "Available...", a separator.
constexpr size_t kFirstConnectionEntry = 3;

// Ends in a space, as does the plain " " prefix of a port that isn't open: ConnectionFromMenuName
// drops everything up to the first space, so a prefix with an earlier space or none would break
// the way back to the port.
const wxString kOpenPrefix = wxString::FromUTF8("\xE2\x96\xB6 ");

}  // namespace

// Scans backwards from the end, so "COM12" gives 12, "a1b22c" gives 22 and "usb-3" gives -3.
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
    // wcstol clamps a number too long for long to its limits instead of wrapping.
    return std::wcstol(name.substr(begin, end - begin).c_str(), nullptr, 10);
}

// Compares rather than subtracts, so distant values can't overflow. A direction other than 1 sorts
// descending.
int IntCompareFunction(long first, long second, long direction)
{
    if (first == second) {
        return 0;
    }
    const int ascending = first < second ? -1 : 1;
    return direction == 1 ? ascending : -ascending;
}

// Must stay the inverse of ConnectionFromMenuName, which finds menu entries again by the port in
// their label. "log:/tmp/a" becomes "/tmp/a [replay]"; port "COM3" with device name "X" becomes "X
// [COM3]".
wxString TavorinStudio::MenuNameFromConnection(const wxString& prefix, const wxString& port,
                                               const wxString& deviceName)
{
    if (port.StartsWith("log:")) {
        return prefix + port.Mid(4) + " [replay]";
    }
    if (!deviceName.empty()) {
        return prefix + deviceName + " [" + port + "]";
    }
    return prefix + port;
}

wxString TavorinStudio::ConnectionFromMenuName(const wxString& label)
{
    const wxString body = label.AfterFirst(' ');
    // For "X [COM3]" this yields "COM3". Without brackets AfterLast returns the whole text and
    // BeforeLast an empty one, so the body itself is taken as the port below.
    const wxString bracket = body.AfterLast('[').BeforeLast(']');
    if (bracket == "replay") {
        // The 8 characters cut are "[replay]"; the space left before it goes with the trim.
        return ("log:" + body.Left(body.length() - 8)).Trim(true).Trim(false);
    }
    wxString name = bracket.empty() ? body : bracket;
    return name.Trim(true).Trim(false);
}

// Built on first use and owned by m_connectMenu. The items appended here must match
// kFirstConnectionEntry, from which the loops over connections start.
wxMenu* TavorinStudio::GetConnectDropDownMenu()
{
    if (!m_connectMenu) {
        m_connectMenu = std::make_shared<wxMenu>();
        m_connectMenu->Append(wxID_ANY, "Connect...");
        m_connectMenu->Append(wxID_ANY, "Available...");
        m_connectMenu->AppendSeparator();
    }
    return m_connectMenu.get();
}

// Adds the port's entry or relabels the existing one, and returns its menu id, or 0 for an empty
// port name.
int TavorinStudio::AddConnection(const ConnectionInfo& info, bool select)
{
    if (info.portName.empty()) {
        return 0;
    }
    wxMenu* menu = GetConnectDropDownMenu();
    wxString deviceName;
    // Other connection types leave the name empty, so their label shows the port alone.
    if (info.connectionType == tavorin::CONNECTION_SERIAL || info.connectionType == tavorin::CONNECTION_BLE) {
        const auto& dialog = GetConnectionDialog(true);
        deviceName = dialog ? dialog->GetDeviceName(info.portName) : info.deviceName;
        if (info.connectionType == tavorin::CONNECTION_BLE) {
            deviceName += " (Bluetooth LE)";
        } else if (info.portKind == 2) {
            deviceName += " (Bluetooth)";
        }
    }
    const bool open = m_settings.portStates[info.portName] == PORT_OPEN;
    const wxString label = MenuNameFromConnection(open ? kOpenPrefix : wxString(" "), info.portName, deviceName);

    wxMenuItem* entry = nullptr;
    bool anyChecked = false;
    for (size_t position = kFirstConnectionEntry; position < menu->GetMenuItemCount(); ++position) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        // Matches by port, not by whole label, since the open mark and the device name may have
        // changed since the entry was made.
        if (entry == nullptr && ConnectionFromMenuName(item->GetItemLabelText()) == info.portName) {
            entry = item;
        }
        // Read before a new entry is appended, so it tells whether a connection was already
        // chosen.
        anyChecked = anyChecked || (item->IsCheckable() && item->IsChecked());
    }
    const size_t countBefore = menu->GetMenuItemCount();
    if (entry == nullptr) {
        entry = menu->AppendRadioItem(wxID_ANY, label);
        if (select) {
            entry->Check(true);
        }
    } else {
        entry->SetItemLabel(label);
    }
    const bool firstEntry = menu->GetMenuItemCount() == kFirstConnectionEntry + 1 && countBefore != menu->GetMenuItemCount();
    // Even without select, an entry is chosen when no other is checked, so the menu doesn't stay
    // without a selection.
    if (select || firstEntry || !anyChecked) {
        entry->Check(true);
        SelectConnectionEntry(entry->GetId(), false);
    }
    return entry->GetId();
}

bool TavorinStudio::SelectConnection(const ConnectionInfo& info, bool force)
{
    wxMenu* menu = GetConnectDropDownMenu();
    int id = 0;
    if (!info.portName.empty()) {
        for (size_t position = kFirstConnectionEntry; position < menu->GetMenuItemCount(); ++position) {
            wxMenuItem* item = menu->FindItemByPosition(position);
            if (ConnectionFromMenuName(item->GetItemLabelText()) == info.portName) {
                item->Check(true);
                id = item->GetId();
                break;
            }
        }
    }
    // Menu ids made by the toolkit are negative; 0 means no entry.
    if (id == 0) {
        id = AddConnection(info, true);
    }
    if (id != 0 && id != wxID_ANY) {
        SelectConnectionEntry(id, force);
    }
    return true;
}

void TavorinStudio::SelectConnectionEntry(int id, bool force)
{
    wxMenuItem* item = GetConnectDropDownMenu()->FindItem(id);
    if (item == nullptr) {
        return;
    }
    const wxString connection = ConnectionFromMenuName(item->GetItemLabelText());
    if (!connection.StartsWith("log:")) {
        // Stored before the early return below, so choosing the current port again still records
        // it; replays are left out.
        m_settings.lastSelectedPort = connection;
    }
    if (connection == m_serial && !force) {
        return;
    }
    m_serial = connection;
}

void TavorinStudio::CleanConnectDropDownMenu(const std::vector<ConnectionInfo>& detected)
{
    wxMenu* menu = GetConnectDropDownMenu();
    size_t position = kFirstConnectionEntry;
    while (position < menu->GetMenuItemCount()) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        const wxString connection = ConnectionFromMenuName(item->GetItemLabelText());
        bool present = connection.StartsWith("log:");
        for (const ConnectionInfo& info : detected) {
            present = present || info.portName == connection;
        }
        const bool onlyEntry = menu->GetMenuItemCount() == kFirstConnectionEntry + 1;
        // A checked entry outlives its port's absence from the detected list unless it is the only
        // connection left.
        if (!present && (!item->IsChecked() || onlyEntry)) {
            // The next item moves into this position, so the index advances only when an entry is
            // kept.
            menu->Destroy(item);
        } else {
            ++position;
        }
    }
}
