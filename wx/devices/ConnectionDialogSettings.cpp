// The connection dialog's settings controls: a port's stored record shown in
// the collapsible pane and read back with the fields' number rules.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>

#include "dll/ConnectionSettings.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// These are positions in config_serial_advanced_book, so they must follow the order in which that
// book holds its pages.
enum BookPage { PAGE_SERIAL = 0, PAGE_NETWORK = 1, PAGE_BLE = 2 };

// The pointers are borrowed from the dialog and looked up again by window name on each use, so
// nothing here is freed or kept between events. A control that exists but has another class fails
// its dynamic_cast and counts as missing.
struct SettingsControls {
    wxChoice* rate = nullptr;
    wxChoice* flowControl = nullptr;
    wxChoice* protocolVersion = nullptr;
    wxTextCtrl* protocolID = nullptr;
    wxTextCtrl* gatewayID = nullptr;
    wxTextCtrl* blePayload = nullptr;
    wxCheckBox* logThread = nullptr;
    wxCheckBox* reliableUnrouted = nullptr;
    wxTextCtrl* reconnect = nullptr;
    wxTextCtrl* keepAlive = nullptr;

    // False when one of the ten is missing.
    bool Find(wxWindow& dialog)
    {
        rate = dynamic_cast<wxChoice*>(dialog.FindWindow("config_serial_rate"));
        flowControl = dynamic_cast<wxChoice*>(dialog.FindWindow("config_serial_flow_control"));
        protocolVersion = dynamic_cast<wxChoice*>(dialog.FindWindow("config_serial_force_pversion"));
        protocolID = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_serial_ethernet_protocol_id"));
        gatewayID = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_serial_ethernet_gateway_id"));
        blePayload = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_serial_ble_payload"));
        logThread = dynamic_cast<wxCheckBox*>(dialog.FindWindow("config_serial_use_log_thread"));
        reliableUnrouted = dynamic_cast<wxCheckBox*>(dialog.FindWindow("config_serial_reliable_unrouted"));
        reconnect = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_serial_reconnect"));
        keepAlive = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_serial_keep_alive"));
        return rate != nullptr && flowControl != nullptr && protocolVersion != nullptr && protocolID != nullptr &&
               gatewayID != nullptr && blePayload != nullptr && logThread != nullptr && reliableUnrouted != nullptr &&
               reconnect != nullptr && keepAlive != nullptr;
    }
};

// The cast gives the argument the exact type %lu expects, whatever type uint32_t is on the
// platform.
wxString Unsigned(std::uint32_t value) { return wxString::Format("%lu", static_cast<unsigned long>(value)); }

// The "0x" in front matters when the field is read back: ReadProtocolID then tries hexadecimal
// first, so 4660 is shown as 0x1234 and comes back as 4660.
wxString HexProtocolID(std::uint32_t value) { return wxString::Format("0x%lX", static_cast<unsigned long>(value)); }

}  // namespace

// Loads the selected port's record into the controls, the reverse of StoreSerialSettings. The kind
// reported by GetConnectionInfo picks the page and the fields to fill; the fields of the other
// kinds keep what they last showed. The lookup of the controls comes first, so a missing one
// leaves the record untouched.
void ConnectionDialog::OnListSelected(wxListEvent& event)
{
    event.Skip();
    // A sort that puts the selection back raises this event too. Reloading the fields then would
    // overwrite edits the user has typed but not yet stored, so just the buttons are refreshed.
    if (reselecting) {
        UpdateButtons();
        return;
    }
    SettingsControls controls;
    auto* book = dynamic_cast<wxSimplebook*>(FindWindow("config_serial_advanced_book"));
    if (!controls.Find(*this) || book == nullptr) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "Connection: OnListSelected resource unavailable");
        return;
    }
    // Column 2 holds the port name, which is the key of the record. An event without a valid row
    // gives an empty name and ends below, before a record could be made for it.
    const wxString port = portList != nullptr && event.GetIndex() >= 0
                              ? portList->GetItemText(event.GetIndex(), 2)
                              : wxString();
    if (port.empty()) {
        UpdateButtons();
        return;
    }
    // Selecting a row is enough to create the port's record, since GetConnectionSettings makes a
    // missing one.
    tavorin::ConnectionSettings& record = GetConnectionSettings(port);
    const ConnectionInfo info = GetConnectionInfo(port);
    WriteIdentity(record, info.connectionType, port);
    switch (info.connectionType) {
    case tavorin::CONNECTION_SERIAL:
        book->SetSelection(PAGE_SERIAL);
        // A rate the choice does not offer leaves the selection as it was.
        controls.rate->SetStringSelection(Unsigned(record.serialSettings.baudrate));
        controls.flowControl->SetStringSelection(record.serialSettings.flowControl == tavorin::FLOW_CONTROL_HARDWARE
                                                     ? "hardware"
                                                     : "none");
        // A forced version of 3 selects item 1 and 4 selects item 2; other values select item 0.
        controls.protocolVersion->SetSelection(
            connection_rules::ItemOfForcedVersion(static_cast<int>(record.serialSettings.forcedProtocolVersion)));
        break;
    case tavorin::CONNECTION_ETHERNET:
        book->SetSelection(PAGE_NETWORK);
        // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look
        // like typing.
        controls.protocolID->ChangeValue(HexProtocolID(record.ethernetSettings.protocolID));
        controls.gatewayID->ChangeValue(Unsigned(record.ethernetSettings.gatewayID));
        break;
    case tavorin::CONNECTION_BLE:
        book->SetSelection(PAGE_BLE);
        controls.blePayload->ChangeValue(Unsigned(record.bleConnSettings.payloadSize));
        break;
    // Other kinds have no page of their own: the book stays where it was, and the shared fields
    // below are still filled.
    default:
        break;
    }
    controls.logThread->SetValue(record.logThread);
    controls.reliableUnrouted->SetValue(record.reliableUnrouted);
    controls.reconnect->ChangeValue(Unsigned(record.reconnectInterval));
    controls.keepAlive->ChangeValue(Unsigned(record.keepAliveInterval));
    UpdateButtons();
}

// Reads the controls into the port's record and writes the cleaned numbers back, so the user sees
// what was stored: "15 s" in the reconnect field becomes 15. OnButtonConnect calls this before
// OpenSerial and gives up when it returns false. It changes the record in memory and does not
// itself open or update a link.
bool ConnectionDialog::StoreSerialSettings(const wxString& port)
{
    SettingsControls controls;
    if (!controls.Find(*this)) {
        mainFrame->AddLog(LOGLEVEL_DEBUG, "Connection: StoreSerialSettings resource unavailable");
        return false;
    }
    if (port.empty()) {
        return false;
    }
    tavorin::ConnectionSettings& record = GetConnectionSettings(port);
    // The record's own kind decides which fields are read, so no port detection is needed here.
    const int kind = record.GetConnectionType();
    WriteIdentity(record, kind, port);
    switch (kind) {
    case tavorin::CONNECTION_ETHERNET: {
        const std::uint32_t protocolID = connection_rules::ReadProtocolID(controls.protocolID->GetValue());
        const std::uint32_t gatewayID = connection_rules::ReadLeadingDecimal(controls.gatewayID->GetValue(), 0);
        controls.protocolID->ChangeValue(HexProtocolID(protocolID));
        controls.gatewayID->ChangeValue(Unsigned(gatewayID));
        record.ethernetSettings.protocolID = protocolID;
        record.ethernetSettings.gatewayID = gatewayID;
        break;
    }
    // The stored size is the fallback: "abc" leaves it unchanged, while "20x" stores 20.
    case tavorin::CONNECTION_BLE:
        // The payload field keeps what the user typed.
        record.bleConnSettings.payloadSize =
            connection_rules::ReadLeadingDecimal(controls.blePayload->GetValue(), record.bleConnSettings.payloadSize);
        break;
    case tavorin::CONNECTION_SERIAL:
        // With nothing selected the item text is empty, and RateOfItem then returns 460800.
        record.serialSettings.baudrate = connection_rules::RateOfItem(controls.rate->GetStringSelection());
        // The item's index is stored directly as the enum value, so the choice must list its items
        // in the enum's order. No selection is reported as -1, which max turns into 0.
        record.serialSettings.flowControl = static_cast<tavorin::FlowControl>(std::max(0, controls.flowControl->GetSelection()));
        record.serialSettings.forcedProtocolVersion = static_cast<tavorin::ProtocolVersion>(
            connection_rules::ForcedVersionOfItem(controls.protocolVersion->GetSelection()));
        break;
    default:
        break;
    }
    // Unlike the payload size, an empty or non-numeric interval becomes 0 instead of keeping the
    // stored value.
    const std::uint32_t reconnect = connection_rules::ReadLeadingDecimal(controls.reconnect->GetValue(), 0);
    const std::uint32_t keepAlive = connection_rules::ReadLeadingDecimal(controls.keepAlive->GetValue(), 0);
    controls.reconnect->ChangeValue(Unsigned(reconnect));
    controls.keepAlive->ChangeValue(Unsigned(keepAlive));
    record.logThread = controls.logThread->GetValue();
    record.reliableUnrouted = controls.reliableUnrouted->GetValue();
    record.reconnectInterval = reconnect;
    record.keepAliveInterval = keepAlive;
    // This is derived from the GUI's plotUpdateBuffer, so a changed buffer size reaches the record
    // at the next store: 1000 there gives 2000 here.
    record.maxDataBuffer = 2 * mainFrame->GetConfig().plotUpdateBuffer;
    Refresh();
    return true;
}

// The port name plays a different part in each kind: device for serial, adapter name for Ethernet,
// MAC address for Bluetooth LE. Selecting, storing and opening a port all pass through here, which
// refreshes the device name or adapter address looked up for it.
void ConnectionDialog::WriteIdentity(tavorin::ConnectionSettings& record, int kind, const wxString& port) const
{
    switch (kind) {
    case tavorin::CONNECTION_SERIAL:
        record.serialSettings.device = port.ToStdWstring();
        record.serialSettings.deviceName = GetDeviceName(port).ToStdWstring();
        break;
    case tavorin::CONNECTION_ETHERNET:
        record.ethernetSettings.adapterName = port.ToStdWstring();
        record.ethernetSettings.macAddress = GetMacAddress(port).ToStdWstring();
        break;
    case tavorin::CONNECTION_BLE:
        record.bleConnSettings.macAddress = port.ToStdWstring();
        record.bleConnSettings.deviceName = GetDeviceName(port).ToStdWstring();
        break;
    default:
        break;
    }
}
