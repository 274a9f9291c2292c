/*
 * Shows ports in a sortable list and keeps each port's record, stored settings and sort keys in
 * step with its row. Detection asks the GUI library for ports, writes each into connections,
 * passes it to the main window and places its row; sorting and column fitting follow once at the
 * end. The text in the Port column is the key into connections, sortKeys and the configuration's
 * connectionSettings and portStates. Sorting moves rows, so a row number is valid only until the
 * next sort or deletion and must then be looked up again.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/devices/ConnectionDialog.h"

#include <algorithm>
#include <array>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/wupdlock.h>
#include <wx/xrc/xmlres.h>

#include "dll/ConnectionSettings.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/app/WindowPlacement.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

enum Column { COLUMN_AVAILABLE = 0, COLUMN_CONNECTED = 1, COLUMN_PORT = 2, COLUMN_NAME = 3 };
// These slots share their numbers with the first two columns, because SortBy picks a port's key by
// column number. Renumbering a column means moving its key as well.
enum SortKey { KEY_AVAILABLE = 0, KEY_CONNECTED = 1 };

// Cleared for the rest of the run when the user answers the warning with Cancel.
bool showDriverWarning = true;

struct HelpText {
    const char* control;
    const char* text;
};

const std::array<HelpText, 16> kHelpTexts{{
    {"config_serial_available", "Determine which connections are available, and add them to the list."},
    {"config_serial_add", "Manually add a serial connection to the list."},
    {"config_serial_remove", "Remove the selected connection from the list."},
    {"config_serial_connect", "Connect to, and show, the selected connection."},
    {"config_serial_show", "Show the selected connection in the main window."},
    {"config_serial_close", "Close this window."},
    {"config_serial_rate", "Select the baudrate to use."},
    {"config_serial_flow_control", "Select the flow control method to use."},
    {"config_serial_force_pversion", "Select the protocol version to enforce. (The node might require a restart)."},
    {"config_serial_ethernet_protocol_id",
     "The Protocol ID used in the MAC header of the Ethernet frame (hex or decimal), default 0xBABE."},
    {"config_serial_ethernet_gateway_id",
     "The ID of the gateway of which to accept data (0 or empty for first detected gateway)."},
    {"config_serial_ble_payload", "The maximum payload size of the BLE messages."},
    {"config_serial_use_log_thread", "Use a separate thread for writing the logfile."},
    {"config_serial_reliable_unrouted", "Send unrouted messages (for device connected directly to PC) reliable."},
    {"config_serial_reconnect",
     "Interval in seconds after which to automatically try to reconnect after an error, 0 to disable."},
    {"config_serial_keep_alive", "Interval in seconds for broadcasting a ping-message, 0 to disable. If 3 pings "
                                 "have no response, the connection is closed."},
}};

const wxString kDriverWarning =
    "The Tavorin Driver is not installed!\n\nThe Tavorin Driver can be downloaded from our website. Download the "
    "Tavorin Driver, or the Tavorin Studio Installer, and install it. Optionally reboot your PC.";

}  // namespace

ConnectionDialog::ConnectionDialog(TavorinStudio* mainFrame) : mainFrame(mainFrame)
{
    // The named controls exist only after this load, so it must come before the FindWindow
    // lookups.
    TavorinStudio::LoadDialog(this, mainFrame, "Serial");
    auto* listPanel = dynamic_cast<wxPanel*>(FindWindow("config_serial_list_panel"));
    auto* collapse = dynamic_cast<wxCollapsiblePane*>(FindWindow("config_serial_advanced_collapse"));
    // Without these two controls the constructor stops before it creates the list or binds a
    // button. That is why the other methods test portList for null before using it.
    if (listPanel == nullptr || collapse == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "Connection: Constructor resource unavailable");
        return;
    }
    // Detection waits for the first show instead of slowing construction, and passes false so that
    // merely opening the dialog raises no driver warning.
    FitOnFirstShow(*this, FirstFit::FitAsMinimum, [this] { UpdateSerialPorts(false); });
    Bind(wxEVT_BUTTON, &ConnectionDialog::OnButtonAvailable, this, XRCID("config_serial_available"));
    Bind(wxEVT_BUTTON, &ConnectionDialog::OnButtonAdd, this, XRCID("config_serial_add"));
    Bind(wxEVT_BUTTON, &ConnectionDialog::OnButtonRemove, this, XRCID("config_serial_remove"));
    Bind(wxEVT_BUTTON, &ConnectionDialog::OnButtonClose, this, XRCID("config_serial_close"));
    // Escape acts as a press of the close button, which only hides the dialog, so the list and its
    // records are still there at the next show.
    SetEscapeId(XRCID("config_serial_close"));
    Bind(wxEVT_BUTTON, &ConnectionDialog::OnButtonShow, this, XRCID("config_serial_show"));
    Bind(wxEVT_BUTTON, &ConnectionDialog::OnButtonConnect, this, XRCID("config_serial_connect"));

    portList = new wxListCtrl(listPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    if (listPanel->GetSizer() == nullptr) {
        listPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    // Opening the settings pane must not squeeze the list away: a few rows stay.
    portList->SetMinSize(wxSize(-1, portList->GetCharHeight() * 8));
    // Proportion 1 gives the list the panel's spare height as the dialog grows.
    listPanel->GetSizer()->Add(portList, 1, wxEXPAND);

    // Only the minimum height is replaced; the minimum width already set on the dialog is kept.
    SetMinSize(wxSize(GetMinSize().GetWidth(), TavorinStudio::myFromDIP(this, 400)));
    SetSize(TavorinStudio::myFromDIP(this, wxSize(500, 400)));

    portList->Bind(wxEVT_LIST_ITEM_SELECTED, &ConnectionDialog::OnListSelected, this);
    portList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ConnectionDialog::OnListDeselected, this);
    portList->Bind(wxEVT_LIST_COL_CLICK, &ConnectionDialog::OnColumnClicked, this);
    portList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &ConnectionDialog::OnListActivated, this);

    // The dialog keeps its size when the pane opens or closes.
    collapse->SetWindowStyleFlag(collapse->GetWindowStyleFlag() | wxCP_NO_TLW_RESIZE);
    collapse->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &ConnectionDialog::OnCollapse, this);

    // Nothing is selected yet, so this puts the buttons and the settings pane into their disabled
    // state.
    UpdateButtons();
    InitializeTooltips();
}

ConnectionDialog::~ConnectionDialog() = default;

// ---- Port detection and records ----

std::vector<ConnectionInfo> ConnectionDialog::GetSerialPorts(bool includeNetwork, bool warnDriver)
{
    GuiLibrary& library = GetGuiLibrary();
    const connection_rules::PortMap serial = library.GetSerialPortList();
    const connection_rules::PortMap bluetooth = library.GetBluetoothPortList();
    // The adapters are queried only when they are wanted; otherwise an empty map stands in for
    // them.
    const connection_rules::PortMap adapters =
        includeNetwork ? library.GetNetworkAdapterList() : connection_rules::PortMap{};
    std::vector<ConnectionInfo> ports =
        connection_rules::PresentationOrder(serial, bluetooth, adapters, includeNetwork);

    const bool makerDevice = std::any_of(serial.begin(), serial.end(), [](const auto& entry) {
        return connection_rules::NamesMakerDevice(entry.second);
    });
    // The tests run from cheap to costly: the driver version is asked for only when a warning is
    // wanted and no serial port names a maker device. A version of -1 counts as not installed. A
    // recognised device therefore suppresses the warning whatever the driver version is.
    if (warnDriver && !makerDevice && library.GetSerialDriverVersion() == -1 && showDriverWarning) {
        if (ShowMessage(kDriverWarning, "Driver Error", wxOK | wxCANCEL | wxICON_ERROR, nullptr) == wxCANCEL) {
            showDriverWarning = false;
        }
    }
    return ports;
}

std::vector<ConnectionInfo> ConnectionDialog::UpdateSerialPorts(bool warnDriver)
{
    // An empty result here means that detection was skipped, not that no ports were found.
    if (initializing) {
        return {};
    }
    // Every row is first marked unavailable and the loop below marks the detected ones again. A
    // port that has gone thus stays listed, with a blank in place of the dot.
    ClearAvailableSymbols();
    const std::vector<ConnectionInfo> ports = GetSerialPorts(mainFrame->GetConfig().showNetworkAdapters, warnDriver);
    // The rows are found once: a search of the list per port made the
    // refresh grow with the square of the ports.
    std::map<wxString, long> rows = PortRows();
    for (const ConnectionInfo& port : ports) {
        // The record must be stored before PlacePortRow runs, because the row's name cell and the
        // type of newly created settings are both read from connections.
        connections[port.portName] = port;
        mainFrame->AddConnection(port, false);
        const auto known = rows.find(port.portName);
        // The row numbers in the map stay valid during the loop because new rows are appended at
        // the end and sorting waits until afterwards. Saving the returned row means a port that
        // appears twice in the result reuses its first row. With 3 rows listed, a new port gets
        // row 3 and the next new one row 4.
        rows[port.portName] = PlacePortRow(port.portName, true, known == rows.end() ? -1 : known->second);
    }
    mainFrame->CleanConnectDropDownMenu(ports);
    SortList();
    FitListColumns();
    return ports;
}

ConnectionInfo ConnectionDialog::GetConnectionInfo(const wxString& port) const
{
    // Uses find, so asking about an unknown port does not create a record; the caller gets a
    // default ConnectionInfo instead.
    const auto entry = connections.find(port);
    return entry != connections.end() ? entry->second : ConnectionInfo{};
}

// Answers only for serial and BLE ports. An Ethernet record keeps its MAC address in the same
// deviceName field, and GetMacAddress returns that one.
wxString ConnectionDialog::GetDeviceName(const wxString& port) const
{
    const auto entry = connections.find(port);
    if (entry == connections.end() || (entry->second.connectionType != tavorin::CONNECTION_SERIAL &&
                                       entry->second.connectionType != tavorin::CONNECTION_BLE)) {
        return {};
    }
    return entry->second.deviceName;
}

wxString ConnectionDialog::GetMacAddress(const wxString& port) const
{
    const auto entry = connections.find(port);
    if (entry == connections.end() || entry->second.connectionType != tavorin::CONNECTION_ETHERNET) {
        return {};
    }
    return entry->second.deviceName;
}

// Returns a reference into the configuration, so changes made through it alter the stored settings
// directly. A missing entry is created first, with the connection type from the port's record; an
// entry that exists is left as it is.
tavorin::ConnectionSettings& ConnectionDialog::GetConnectionSettings(const wxString& port)
{
    auto& stored = mainFrame->GetConfig().connectionSettings;
    auto entry = stored.find(port);
    if (entry == stored.end()) {
        entry = stored.emplace(port, connection_rules::NewStoredSettings(port, GetConnectionInfo(port).connectionType))
                    .first;
    }
    return entry->second;
}

void ConnectionDialog::OnButtonAvailable(wxCommandEvent& /*event*/)
{
    const std::vector<ConnectionInfo> ports = UpdateSerialPorts(true);
    // The pcap query is passed as a function, so AvailableSummary decides whether it is run at
    // all.
    const wxString message = connection_rules::AvailableSummary(
        ports, mainFrame->GetConfig().showNetworkAdapters, [] {
            connection_rules::PcapState state;
            GetGuiLibrary().GetPcapAvailable(state.found, state.adapters);
            return state;
        });
    ShowMessage(message, "Available Connections", wxOK | wxCENTRE, nullptr);
}

// ---- The port list ----

void ConnectionDialog::InitializePortList()
{
    if (portList == nullptr) {
        return;
    }
    // ClearAll drops the columns as well as the rows, so the columns are inserted again, in the
    // order of the Column values.
    portList->ClearAll();
    portList->InsertColumn(COLUMN_AVAILABLE, "Available", wxLIST_FORMAT_CENTRE, wxLIST_AUTOSIZE);
    portList->InsertColumn(COLUMN_CONNECTED, "Connected", wxLIST_FORMAT_CENTRE, wxLIST_AUTOSIZE);
    portList->InsertColumn(COLUMN_PORT, "Port", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    portList->InsertColumn(COLUMN_NAME, "Name", wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    // The keys are emptied with the rows; PlacePortRow then creates them afresh for each port it
    // appends.
    sortKeys.clear();
    CreateImageList();

    TavorinStudioConfig& settings = mainFrame->GetConfig();
    // Stored ports are listed first, as unavailable, and the detection after the loop marks those
    // that are present. PlacePortRow may add stored settings, but each port here is already a key
    // of the map being walked, so nothing is inserted during the loop.
    for (const auto& [port, stored] : settings.connectionSettings) {
        const int kind = stored.GetConnectionType();
        wxString name;
        if (kind == tavorin::CONNECTION_SERIAL) {
            name = stored.serialSettings.deviceName;
        } else if (kind == tavorin::CONNECTION_ETHERNET) {
            // The MAC address goes into the record's device name, where GetMacAddress looks for
            // it.
            name = stored.ethernetSettings.macAddress;
        } else if (kind == tavorin::CONNECTION_BLE) {
            name = stored.bleConnSettings.deviceName;
        }
        connections[port] = ConnectionInfo{port, name, kind, 0};
        // The list was just cleared and each stored port is listed once.
        PlacePortRow(port, false, -1);
    }
    UpdateSerialPorts(false);
    // This follows the detection so that the record of the last selected port is the refreshed
    // one. If that port is unknown, a default record is passed on.
    mainFrame->AddConnection(GetConnectionInfo(settings.lastSelectedPort), true);
}

// Returns the port's row, or -1 when there is no list. After a sort the row is searched for again,
// because the number from PlacePortRow may by then belong to another port.
long ConnectionDialog::AddPortToList(const wxString& port, bool available, bool sort)
{
    long row = PlacePortRow(port, available, FindPortRow(port));
    if (sort && row >= 0) {
        SortList();
        FitListColumns();
        row = FindPortRow(port);
    }
    return row;
}

// Updates the given row, or appends one when row is negative. It neither searches nor sorts: the
// caller must pass the port's present row, as a -1 for a listed port would add a second row for
// it.
long ConnectionDialog::PlacePortRow(const wxString& port, bool available, long row)
{
    // Called for its side effect of creating missing stored settings. It stands before the null
    // test so that the port gets them even without a list.
    GetConnectionSettings(port);
    if (portList == nullptr) {
        return -1;
    }
    if (row < 0) {
        row = portList->InsertItem(portList->GetItemCount(), " ");
        portList->SetItem(row, COLUMN_PORT, port);
        // One key per column. New ones start at 0, so a fresh port counts as unavailable until the
        // lines below set its key.
        sortKeys[port].resize(4, 0);
    }
    portList->SetItem(row, COLUMN_NAME, connection_rules::NameCell(GetConnectionInfo(port)));
    // Image 0 is the blank and image 1 the green dot, in the order CreateImageList adds them.
    portList->SetItemImage(row, available ? 1 : 0);
    sortKeys[port][KEY_AVAILABLE] = available ? 1 : 0;
    return row;
}

// Brings the Connected cell in line with the port state in the configuration, so that state must
// be updated before this call. A port without a row is ignored.
void ConnectionDialog::UpdatePortListSymbol(const wxString& port)
{
    const long row = FindPortRow(port);
    if (row < 0) {
        return;
    }
    const connection_rules::ConnectedCell cell = connection_rules::ConnectedCellOf(PortStateOf(port));
    portList->SetItem(row, COLUMN_CONNECTED, cell.text);
    std::vector<int>& keys = sortKeys[port];
    keys.resize(4, 0);
    // The list is sorted again only when the key differs, so repeated reports of the same state do
    // not reorder it. The comparison must come before the new key is stored.
    const bool changed = keys[KEY_CONNECTED] != cell.key;
    keys[KEY_CONNECTED] = cell.key;
    if (changed) {
        SortList();
    }
}

// Refreshes the rank keys for the whole list before SortBy copies them into the rows; in the other
// order the rows would be sorted by outdated keys. The sort column comes from the configuration
// and the call is marked as not made by the user.
void ConnectionDialog::SortList()
{
    connection_rules::AssignRankKeys(sortKeys,
                                     [this](const wxString& port) { return GetConnectionInfo(port).deviceName; });
    SortBy(static_cast<int>(mainFrame->GetConfig().connectionSortCol), false);
}

void ConnectionDialog::OnColumnClicked(wxListEvent& event)
{
    SortBy(event.GetColumn(), event.GetEventObject() == portList);
}

// Settles the column and direction, saves them in the configuration, gives each row its key and
// sorts. byUser lets NextSortState tell a click on a header from a refresh.
void ConnectionDialog::SortBy(int column, bool byUser)
{
    if (portList == nullptr || column < 0) {
        return;
    }
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    const connection_rules::SortState stored{static_cast<int>(settings.connectionSortCol), settings.connectionSortASC};
    const connection_rules::SortState next = connection_rules::NextSortState(stored, column, byUser);
    settings.connectionSortCol = static_cast<std::uint32_t>(next.column);
    settings.connectionSortASC = next.ascending;
    for (long row = 0; row < portList->GetItemCount(); ++row) {
        std::vector<int>& keys = sortKeys[portList->GetItemText(row, COLUMN_PORT)];
        keys.resize(4, 0);
        // The list's sort callback receives only the item data of two rows, not their texts, so
        // each row must carry the key of the chosen column. When sorting by Available, a detected
        // port carries 1 and the others 0.
        portList->SetItemData(row, keys[next.column]);
    }
    wxCheckedListCtrl::DrawHeaderSortIcons(portList, next.column, next.ascending);
    // The toolkit's own list forgets the selection when it sorts.
    const wxString selected = GetPortFromList();
    portList->SortItems(IntCompareFunction, next.ascending ? 1 : 0);
    // The selection is remembered as a port name because its row number may change in the sort. It
    // is set again only when the control has lost it, which avoids a needless selection event.
    const long row = selected.empty() ? -1 : FindPortRow(selected);
    if (row >= 0 && GetPortFromList() != selected) {
        // Not the user's choice: what the settings controls hold stays.
        reselecting = true;
        portList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        reselecting = false;
    }
}

void ConnectionDialog::FitListColumns()
{
    if (portList == nullptr || !IsShown()) {
        return;
    }
    // Holds back repainting until the method returns, so the trial widths set below do not
    // flicker.
    wxWindowUpdateLocker frozen(portList);
    for (int column = 0; column < portList->GetColumnCount(); ++column) {
        portList->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int contents = portList->GetColumnWidth(column);
        portList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        // Each column is measured by its contents and then by its header, and the wider one wins.
        // Contents of 180 and a header of 60 give 180; for the Port column, a character width of 7
        // then caps that at 105.
        int width = std::max(contents, portList->GetColumnWidth(column));
        if (column == COLUMN_PORT) {
            width = std::min(width, 15 * portList->GetCharWidth());
        }
        portList->SetColumnWidth(column, width);
    }
}

// Returns the selected row's port name, or an empty string without a list or a selection. The list
// allows a single selection, so the first selected row is the only one.
wxString ConnectionDialog::GetPortFromList() const
{
    if (portList == nullptr) {
        return {};
    }
    const long row = portList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row < 0 ? wxString() : portList->GetItemText(row, COLUMN_PORT);
}

void ConnectionDialog::ClearAvailableSymbols()
{
    if (portList != nullptr) {
        for (long row = 0; row < portList->GetItemCount(); ++row) {
            portList->SetItemImage(row, 0);
        }
    }
    // The keys are reset along with the images; otherwise sorting by Available would still group
    // ports by the previous detection.
    for (auto& entry : sortKeys) {
        entry.second.resize(4, 0);
        entry.second[KEY_AVAILABLE] = 0;
    }
}

void ConnectionDialog::CreateImageList()
{
    if (portList == nullptr) {
        return;
    }
    const wxSize size(16, 16);
    wxVector<wxBitmapBundle> images;
    images.push_back(TavorinStudio::GetTransparentBitmapBundle(size, wxNullColour));
    const wxBitmapBundle dot = TavorinStudio::GetBitmapBundle("green-dot", size, false);
    // Without its image the list still draws: a blank in its place.
    images.push_back(dot.GetBitmap(size).IsOk() ? dot : images.front());
    portList->SetSmallImages(images);
}

void ConnectionDialog::InitializeTooltips()
{
    std::vector<wxWindow*> controls;
    for (const HelpText& help : kHelpTexts) {
        controls.push_back(FindWindow(help.control));
    }
    // All controls are looked up before a tooltip is set, so one missing control leaves every
    // tooltip unset.
    if (std::find(controls.begin(), controls.end(), nullptr) != controls.end()) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "Connection: InitializeTooltips resource unavailable");
        return;
    }
    for (size_t index = 0; index < kHelpTexts.size(); ++index) {
        controls[index]->SetToolTip(kHelpTexts[index].text);
    }
}

// Derives what the user may do from the selection and the port's state, so it has to run after
// either changes. If one control is missing, none is changed.
void ConnectionDialog::UpdateButtons()
{
    auto* remove = dynamic_cast<wxButton*>(FindWindow("config_serial_remove"));
    auto* connect = dynamic_cast<wxButton*>(FindWindow("config_serial_connect"));
    auto* show = dynamic_cast<wxButton*>(FindWindow("config_serial_show"));
    auto* collapse = dynamic_cast<wxCollapsiblePane*>(FindWindow("config_serial_advanced_collapse"));
    if (remove == nullptr || connect == nullptr || show == nullptr || collapse == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "Connection: UpdateButtons resource unavailable");
        return;
    }
    const wxString port = GetPortFromList();
    const int state = PortStateOf(port);
    // PortStateOf reports an empty port name as not connected, so the state alone cannot show that
    // nothing is selected. This flag keeps Remove and the settings pane disabled in that case.
    const bool selected = portList != nullptr && portList->GetSelectedItemCount() > 0;
    const connection_rules::ConnectButton button = connection_rules::ConnectButtonOf(state, selected);
    connect->Enable(button.enabled);
    connect->SetLabel(button.label);
    connect->SetToolTip(button.help);
    show->Enable(selected);
    remove->Enable(selected && state == PORT_NOT_CONNECTED);
    collapse->GetPane()->Enable(selected && state == PORT_NOT_CONNECTED);
    Refresh();
}

// ---- Event handlers ----

void ConnectionDialog::OnButtonClose(wxCommandEvent& /*event*/) { Hide(); }

void ConnectionDialog::OnCollapse(wxCollapsiblePaneEvent& /*event*/)
{
    // The opened pane's controls and the list's rows both show.
    GrowToBestSize(this);
    Layout();
}

void ConnectionDialog::OnButtonShow(wxCommandEvent& /*event*/)
{
    const wxString port = GetPortFromList();
    if (!port.empty()) {
        mainFrame->SelectConnection(GetConnectionInfo(port), false);
    }
}

void ConnectionDialog::OnListActivated(wxListEvent& /*event*/)
{
    // OnButtonShow ignores its event and reads the port from the list, so an empty event is
    // enough.
    wxCommandEvent show;
    OnButtonShow(show);
}

void ConnectionDialog::OnButtonAdd(wxCommandEvent& /*event*/)
{
    wxTextEntryDialog ask(nullptr, "Fill in the port name that should be added to the list.", "Add a port...", "",
                          wxOK | wxCANCEL | wxCENTRE);
    if (ask.ShowModal() != wxID_OK || ask.GetValue().empty()) {
        return;
    }
    const wxString port = ask.GetValue();
    // A detected port added by hand loses its device name.
    connections[port] = ConnectionInfo{port, wxString(), tavorin::CONNECTION_SERIAL, 0};
    // A name that is already listed reuses its row, which is then shown as unavailable until the
    // next detection. The row returned is the one after sorting, so it can be selected directly.
    const long row = AddPortToList(port, false, true);
    if (portList != nullptr && row >= 0) {
        portList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        portList->EnsureVisible(row);
    }
    mainFrame->SelectConnection(GetConnectionInfo(port), false);
}

void ConnectionDialog::OnButtonRemove(wxCommandEvent& /*event*/)
{
    const wxString port = GetPortFromList();
    // Only a port that is not connected may be removed. The name is also empty when there is no
    // list, so portList can be used without a further test below.
    if (port.empty() || PortStateOf(port) != PORT_NOT_CONNECTED) {
        return;
    }
    portList->DeleteItem(FindPortRow(port));
    FitListColumns();
    sortKeys.erase(port);
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    // With its stored settings gone, the port is no longer listed from the configuration, but a
    // later detection that finds it adds it again with new settings.
    settings.connectionSettings.erase(port);
    settings.portStates.erase(port);
}

void ConnectionDialog::OnListDeselected(wxListEvent& event)
{
    // Skip lets other handlers see the event too.
    event.Skip();
    UpdateButtons();
}

// ---- Helpers ----

long ConnectionDialog::FindPortRow(const wxString& port) const
{
    if (portList == nullptr) {
        return -1;
    }
    for (long row = 0; row < portList->GetItemCount(); ++row) {
        if (portList->GetItemText(row, COLUMN_PORT) == port) {
            return row;
        }
    }
    return -1;
}

std::map<wxString, long> ConnectionDialog::PortRows() const
{
    std::map<wxString, long> rows;
    if (portList != nullptr) {
        for (long row = 0; row < portList->GetItemCount(); ++row) {
            // The first row of a port, as a search from the top finds it.
            rows.emplace(portList->GetItemText(row, COLUMN_PORT), row);
        }
    }
    return rows;
}

// A port without an entry counts as not connected. The lookup uses find so that asking does not
// add an entry to the configuration.
int ConnectionDialog::PortStateOf(const wxString& port) const
{
    const auto& states = mainFrame->GetConfig().portStates;
    const auto entry = states.find(port);
    return static_cast<int>(entry != states.end() ? entry->second : PORT_NOT_CONNECTED);
}
