// The connection dialog's settings controls: a selected port's stored record
// shown on the book page of its kind, and read back through the Connect
// button with the fields' number rules.
#include <gtest/gtest.h>

#include <functional>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>

#include "wx/devices/ConnectionDialogFixture.h"

namespace studio::test {
namespace {

// The tests fill the scripted library's port lists, start the dialog, select a row so that the
// fields show the port's record, and press Connect to have the fields stored. Results are checked
// in the controls, in settings.connectionSettings, which is keyed by port name, and in the
// connectionUpdates the library received. The lists must be filled before StartAndRefresh, and a
// port must be selected before its fields are read. A press leaves the port pending, so repeated
// presses go through ConnectAndReset.
const wxString kSerial = "/dev/ttyUSB0";
const wxString kAdapter = "eth0";
const wxString kBle = "00:1A:7D:DA:71:13";

class ConnectionSettingsPane : public ConnectionDialogTest {
protected:
    void ListOneOfEachKind()
    {
        // The second value of each pair depends on the kind: a device name for serial and
        // Bluetooth ports, the MAC address for an adapter.
        library->serialPorts = {{kSerial.ToStdWstring(), L"Tavorin Gateway"}};
        library->networkAdapters = {{kAdapter.ToStdWstring(), L"00:11:22:33:44:55"}};
        library->bluetoothPorts = {{kBle.ToStdWstring(), L"Tag"}};
        StartAndRefresh();
    }
    void Select(const wxString& port)
    {
        // ASSERT_GE leaves only this helper when the port is not listed; the calling test goes on
        // with the row selected before.
        const long row = RowOf(port);
        ASSERT_GE(row, 0) << port;
        SelectRow(&List(), row);
    }
    template <class Control>
    Control& Find(const char* name)
    {
        // The cast gives null for a missing name as well as for a control of another class, so
        // both are reported under the name. ASSERT_NE cannot be used here because it needs a
        // function returning void.
        auto* control = dynamic_cast<Control*>(Dialog().FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }
    wxTextCtrl& Text(const char* name) { return Find<wxTextCtrl>(name); }
    wxChoice& Choice(const char* name) { return Find<wxChoice>(name); }
    int Page() { return Find<wxSimplebook>("config_serial_advanced_book").GetSelection(); }

    // Connect pressed; the port is then set back to not connected so that
    // the next press stores again.
    void ConnectAndReset(const wxString& port)
    {
        PressButton(&Dialog(), "config_serial_connect");
        settings.portStates[port] = PORT_NOT_CONNECTED;
        // The state was written straight into the map, which the dialog does not notice; until the
        // button is updated it stays disabled, as for a connecting port.
        Dialog().UpdateButtons();
    }
};

TEST_F(ConnectionSettingsPane, SelectingARowShowsThePageOfItsKind)
{
    ListOneOfEachKind();
    // Page 2 and the first entries are set beforehand, so that the values checked next have to
    // come from the selection and not from a leftover.
    Find<wxSimplebook>("config_serial_advanced_book").SetSelection(2);
    Choice("config_serial_flow_control").SetSelection(0);
    Choice("config_serial_rate").SetSelection(0);

    Select(kSerial);
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Choice("config_serial_rate").GetStringSelection(), "460800");
    EXPECT_EQ(Choice("config_serial_flow_control").GetStringSelection(), "hardware");
    EXPECT_EQ(Choice("config_serial_force_pversion").GetSelection(), 0);
    EXPECT_TRUE(Find<wxCheckBox>("config_serial_reliable_unrouted").GetValue());
    EXPECT_EQ(Text("config_serial_keep_alive").GetValue(), "0");
    // Selecting is enough to put the listed name into the record, without Connect. Had the dialog
    // stored nothing, the lookup would add a record with an empty name and the comparison would
    // fail.
    EXPECT_EQ(settings.connectionSettings[kSerial].serialSettings.deviceName, L"Tavorin Gateway");

    Select(kAdapter);
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(Text("config_serial_ethernet_protocol_id").GetValue(), "0xBABE");
    EXPECT_EQ(Text("config_serial_ethernet_gateway_id").GetValue(), "0");
    EXPECT_EQ(settings.connectionSettings[kAdapter].ethernetSettings.macAddress, L"00:11:22:33:44:55");

    Select(kBle);
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(Text("config_serial_ble_payload").GetValue(), "20");
    // This box and the keep-alive field serve several kinds and are refilled on each selection: on
    // and 0 for the serial port, off and 60 for Bluetooth.
    EXPECT_FALSE(Find<wxCheckBox>("config_serial_reliable_unrouted").GetValue());
    EXPECT_EQ(Text("config_serial_keep_alive").GetValue(), "60");
    EXPECT_EQ(settings.connectionSettings[kBle].bleConnSettings.deviceName, L"Tag");

    // A stored serial record shows its own choices.
    tavorin::SerialSettings& serial = settings.connectionSettings[kSerial].serialSettings;
    // The reference points into the settings map, so these writes change the stored record itself;
    // the fields follow only when the row is selected again.
    serial.baudrate = 115200;
    serial.flowControl = tavorin::FLOW_CONTROL_NONE;
    serial.forcedProtocolVersion = tavorin::PROTOCOL_VERSION_4;
    Select(kSerial);
    EXPECT_EQ(Choice("config_serial_rate").GetStringSelection(), "115200");
    EXPECT_EQ(Choice("config_serial_flow_control").GetStringSelection(), "none");
    EXPECT_EQ(Choice("config_serial_force_pversion").GetSelection(), 2);
}

TEST_F(ConnectionSettingsPane, TypedNumbersAreStoredAndWrittenBack)
{
    ListOneOfEachKind();
    // Set explicitly because the last case types something that is no number and expects this
    // value to survive.
    settings.connectionSettings[kBle].bleConnSettings.payloadSize = 20;
    using Stored = std::function<std::uint32_t(const tavorin::ConnectionSettings&)>;
    // Each accessor widens its field to 32 bits, so one table can check fields of different
    // records.
    const Stored protocolID = [](const auto& record) { return record.ethernetSettings.protocolID; };
    const Stored gatewayID = [](const auto& record) { return record.ethernetSettings.gatewayID; };
    const Stored reconnect = [](const auto& record) { return record.reconnectInterval; };
    const Stored keepAlive = [](const auto& record) { return record.keepAliveInterval; };
    const Stored payload = [](const auto& record) { return record.bleConnSettings.payloadSize; };
    struct Case {
        wxString port;
        const char* field;
        wxString typed;
        Stored stored;
        std::uint32_t value;
        wxString readsAfterwards;
    };
    // Protocol IDs take hex with or without 0x, but digits alone are decimal: "BABE" and "47806"
    // both give 47806, and "12abc" gives 76476. Empty restores 47806, not the 31 stored just
    // before. The interval fields take leading digits, so "12abc" gives 12 and "x" gives 0. A
    // payload that is no number keeps the stored 20 and leaves the typed text standing.
    const Case cases[] = {
        {kAdapter, "config_serial_ethernet_protocol_id", "BABE", protocolID, 47806, "0xBABE"},
        {kAdapter, "config_serial_ethernet_protocol_id", "0x1f", protocolID, 31, "0x1F"},
        {kAdapter, "config_serial_ethernet_protocol_id", "", protocolID, 47806, "0xBABE"},
        {kAdapter, "config_serial_ethernet_protocol_id", "47806", protocolID, 47806, "0xBABE"},
        {kAdapter, "config_serial_ethernet_protocol_id", "12abc", protocolID, 76476, "0x12ABC"},
        {kAdapter, "config_serial_ethernet_gateway_id", "", gatewayID, 0, "0"},
        {kSerial, "config_serial_reconnect", "12abc", reconnect, 12, "12"},
        {kSerial, "config_serial_keep_alive", "x", keepAlive, 0, "0"},
        {kBle, "config_serial_ble_payload", "abc", payload, 20, "abc"},
    };
    for (const Case& c : cases) {
        Select(c.port);
        // ChangeValue sends no text event, so the typed text is first read when Connect stores it.
        Text(c.field).ChangeValue(c.typed);
        ConnectAndReset(c.port);
        EXPECT_EQ(c.stored(settings.connectionSettings[c.port]), c.value) << c.field << " " << c.typed;
        EXPECT_EQ(Text(c.field).GetValue(), c.readsAfterwards) << c.field << " " << c.typed;
    }
}

TEST_F(ConnectionSettingsPane, StoringTakesTheChoicesAndTheDataBuffer)
{
    ListOneOfEachKind();
    Select(kSerial);
    Choice("config_serial_rate").SetStringSelection("115200");
    Choice("config_serial_flow_control").SetStringSelection("none");
    Choice("config_serial_force_pversion").SetSelection(2);
    Find<wxCheckBox>("config_serial_use_log_thread").SetValue(false);
    ConnectAndReset(kSerial);
    ASSERT_EQ(library->connectionUpdates.size(), 1U);
    // Use this reference only before the next Connect, which adds an entry and may move the
    // existing ones; the second half therefore reads the settings map.
    const tavorin::ConnectionSettings& sent = library->connectionUpdates[0];
    EXPECT_EQ(sent.serialSettings.device, kSerial.ToStdWstring());
    EXPECT_EQ(sent.serialSettings.deviceName, L"Tavorin Gateway");
    EXPECT_EQ(sent.serialSettings.baudrate, 115200U);
    EXPECT_EQ(sent.serialSettings.flowControl, tavorin::FLOW_CONTROL_NONE);
    EXPECT_EQ(sent.serialSettings.forcedProtocolVersion, tavorin::PROTOCOL_VERSION_4);
    EXPECT_FALSE(sent.logThread);
    // The buffer has no control of its own: it is twice the plot buffer at the time of storing, so
    // 300 below gives 600.
    EXPECT_EQ(sent.maxDataBuffer, 2 * settings.plotUpdateBuffer);

    // Going back to the first entry must clear the forced version stored by the first press.
    Choice("config_serial_force_pversion").SetSelection(0);
    settings.plotUpdateBuffer = 300;
    ConnectAndReset(kSerial);
    EXPECT_EQ(settings.connectionSettings[kSerial].serialSettings.forcedProtocolVersion,
              tavorin::PROTOCOL_VERSION_UNSET);
    EXPECT_EQ(settings.connectionSettings[kSerial].maxDataBuffer, 600U);
}

TEST_F(ConnectionSettingsPane, MissingControlStoresAndOpensNothing)
{
    library->serialPorts = {{kSerial.ToStdWstring(), L""}};
    // The control has to be gone before the dialog is started and a row selected, since both
    // selecting and storing look for it.
    BuildWithout("config_serial_reconnect");
    StartAndRefresh();
    Select(kSerial);
    PressButton(&Dialog(), "config_serial_connect");
    const auto lines = MissingControlLines();
    // One missing control stops the whole step, not just its own field. The selection and the
    // press each log a line, and their order is left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("Connection: StoreSerialSettings resource unavailable"))),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("Connection: OnListSelected resource unavailable"))),
              lines.end());
    EXPECT_TRUE(library->connectionUpdates.empty());
    EXPECT_EQ(settings.portStates[kSerial], PORT_NOT_CONNECTED);
    // A direct call reports the failure to its caller as well, without the button in between.
    EXPECT_FALSE(Dialog().StoreSerialSettings(kSerial));
}

}  // namespace
}  // namespace studio::test
