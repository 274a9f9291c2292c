// The connection dialog's port list: start-up fill, columns, sorting, the
// buttons' states, add, remove, show and the missing-control lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include "support/TempDir.h"
#include "wx/devices/ConnectionDialogFixture.h"

namespace studio::test {
namespace {

// Cell text of the state column while a port is open or closing; the other states show a single
// space. The bytes are not ASCII, so they go through FromUTF8 and do not depend on the locale.
const wxString kConnectionDialogListPlay = wxString::FromUTF8("\xE2\x96\xB6 ");

// Adds stored ports and access to named controls to the dialog fixture. The helpers go through
// Dialog(), so the first call of one of them may also build the dialog.
class ConnectionList : public ConnectionDialogTest {
protected:
    // Puts a port into the settings as if an earlier run had saved it. Call it before Initialize,
    // because the start-up fill reads the stored ports from there.
    void StoreSerialPort(const wxString& port)
    {
        settings.connectionSettings[port] = tavorin::ConnectionSettings(port.ToStdWstring(), tavorin::CONNECTION_SERIAL);
    }

    // The cast result is dereferenced unchecked, so the name must belong to a wxButton that exists
    // in the loaded layout.
    wxButton& Button(const wxString& name) { return *dynamic_cast<wxButton*>(Dialog().FindWindow(name)); }
    wxWindow& SettingsPane()
    {
        // The inner pane is what gets enabled and disabled, not the collapsible control around it.
        return *dynamic_cast<wxCollapsiblePane*>(Dialog().FindWindow("config_serial_advanced_collapse"))->GetPane();
    }
};

// Follows the list through its two stages: Initialize shows the stored ports only, and the refresh
// queued by the first Show adds the detected ones.
TEST_F(ConnectionList, StartUpFillListsStoredPortsThenTheFirstShowAddsDetectedOnes)
{
    StoreSerialPort("/dev/ttyUSB3");
    StoreSerialPort("/dev/ttyUSB1");
    settings.lastSelectedPort = "/dev/ttyUSB1";
    // Detected and stored ports do not overlap, so the full list must have 2 + 2 = 4 rows.
    library->serialPorts = {{L"/dev/ttyUSB0", L"Tavorin Gateway"}, {L"/dev/ttyUSB2", L""}};
    Dialog().Initialize();
    ASSERT_EQ(List().GetItemCount(), 2);
    // Image 0 marks a port that is stored but not detected; after the refresh the detected ones
    // carry image 1.
    EXPECT_EQ(RowImage(List(), 0), 0);
    EXPECT_EQ(RowImage(List(), 1), 0);
    // The last selected port is chosen again at start-up, before anything has been detected.
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB1");

    Dialog().Show();
    // Show only queues the refresh, so events must run until the new rows appear.
    ASSERT_TRUE(PumpUntil([this] { return List().GetItemCount() == 4; }));
    // Default sort: column 0, descending: the available ports first.
    EXPECT_EQ(settings.connectionSortCol, 0U);
    EXPECT_FALSE(settings.connectionSortASC);
    EXPECT_EQ(RowImage(List(), 0), 1);
    EXPECT_EQ(RowImage(List(), 1), 1);
    EXPECT_EQ(RowImage(List(), 2), 0);
    EXPECT_EQ(RowImage(List(), 3), 0);
    // Neither the new rows nor the sorting may change the port chosen in the main window.
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB1");
}

TEST_F(ConnectionList, NameColumnShowsTheKind)
{
    // The two Bluetooth entries differ in the form of their port: a device path is shown as
    // Bluetooth, an address as Bluetooth LE.
    library->bluetoothPorts = {{L"/dev/rfcomm0", L"Zentalo Node"}, {L"00:1A:7D:DA:71:13", L"Tag"}};
    library->networkAdapters = {{L"eth0", L"00:11:22:33:44:55"}};
    StartAndRefresh();
    EXPECT_EQ(List().GetItemText(RowOf("/dev/rfcomm0"), 3), "Zentalo Node (Bluetooth)");
    EXPECT_EQ(List().GetItemText(RowOf("00:1A:7D:DA:71:13"), 3), "Tag (Bluetooth LE)");
    // A network adapter has no device name, so its hardware address fills the column, without a
    // kind in brackets.
    EXPECT_EQ(List().GetItemText(RowOf("eth0"), 3), "00:11:22:33:44:55");
    // Column 1 stays empty until a state is set.
    EXPECT_EQ(List().GetItemText(RowOf("eth0"), 1), "");
}

TEST_F(ConnectionList, HeaderClicksSortAndTheChoiceIsStored)
{
    for (const char* port : {"/dev/ttyUSB1", "/dev/ttyUSB10", "/dev/ttyACM0"}) {
        StoreSerialPort(port);
    }
    StartAndRefresh();
    // The first click on another column sorts it descending, and each further click on the same
    // column turns the order round.
    ClickColumn(&List(), 2);
    EXPECT_EQ(settings.connectionSortCol, 2U);
    EXPECT_FALSE(settings.connectionSortASC);
    const std::vector<wxString> descending{"/dev/ttyUSB10", "/dev/ttyUSB1", "/dev/ttyACM0"};
    EXPECT_EQ(ColumnTexts(List(), 2), descending);
    ClickColumn(&List(), 2);
    EXPECT_TRUE(settings.connectionSortASC);
    EXPECT_EQ(ColumnTexts(List(), 2), (std::vector<wxString>{"/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyUSB10"}));
    // A third click returns to descending, so that the flag saved below is false and the loaded
    // order can be compared with the first one.
    ClickColumn(&List(), 2);

    // Stored and loaded again: the same order.
    tavorin::test::TempDir folder;
    const wxString path = wxString((folder.Path() / "config.ini").string());
    {
        // The block matters: wxFileConfig writes its changes to disk at the latest when it is
        // destroyed, and the second object must read the finished file.
        wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        settings.StoreToConfig(&file, "Default");
    }
    TavorinStudioConfig loaded;
    {
        wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        loaded.LoadFromConfig(&file, "Default", false);
    }
    EXPECT_EQ(loaded.connectionSortCol, 2U);
    EXPECT_FALSE(loaded.connectionSortASC);
    // The loaded settings replace the live ones, and the dialog starts again from them; no click
    // sets the order this time.
    settings = loaded;
    StartAndRefresh();
    EXPECT_EQ(ColumnTexts(List(), 2), descending);
}

TEST_F(ConnectionList, StoredColumnOutOfRangeSortsByPort)
{
    for (const char* port : {"/dev/ttyUSB1", "/dev/ttyUSB10", "/dev/ttyACM0"}) {
        StoreSerialPort(port);
    }
    // Column 7 does not exist. The dialog falls back to column 2, the port, and writes that back
    // into the settings, while the stored ascending direction stays in force.
    settings.connectionSortCol = 7;
    settings.connectionSortASC = true;
    StartAndRefresh();
    EXPECT_EQ(settings.connectionSortCol, 2U);
    EXPECT_EQ(ColumnTexts(List(), 2), (std::vector<wxString>{"/dev/ttyACM0", "/dev/ttyUSB1", "/dev/ttyUSB10"}));
}

// Walks one selected port through its four states and compares the cell, the buttons and the
// settings pane at each.
TEST_F(ConnectionList, PortStateShowsInTheRowAndTheButtons)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L""}};
    StartAndRefresh();
    const long row = RowOf("/dev/ttyUSB0");
    SelectRow(&List(), row);
    struct Case {
        PortState state;
        wxString cell;
        wxString label;
        bool connectEnabled;
        wxString help;
    };
    // The two passing states, 1 and 3, disable the connect button while its label tells what is
    // going on. The help text follows the direction: states 1 and 2 speak of disconnecting, 0 and
    // 3 of connecting.
    const Case cases[] = {
        {PortState(0), " ", "Connect", true, "Connect to, and show, the selected connection."},
        {PortState(1), kConnectionDialogListPlay, "Disconnecting", false, "Disconnect from the selected connection."},
        {PortState(2), kConnectionDialogListPlay, "Disconnect", true, "Disconnect from the selected connection."},
        {PortState(3), " ", "Connecting", false, "Connect to, and show, the selected connection."},
    };
    for (const Case& c : cases) {
        // Storing the state alone changes nothing on screen. The two calls after it redraw the
        // row's cell and then the buttons of the selected port.
        settings.portStates["/dev/ttyUSB0"] = c.state;
        Dialog().UpdatePortListSymbol("/dev/ttyUSB0");
        Dialog().UpdateButtons();
        EXPECT_EQ(List().GetItemText(RowOf("/dev/ttyUSB0"), 1), c.cell) << c.state;
        EXPECT_EQ(Button("config_serial_connect").GetLabel(), c.label);
        EXPECT_EQ(Button("config_serial_connect").IsEnabled(), c.connectEnabled) << c.state;
        EXPECT_EQ(Button("config_serial_connect").GetToolTipText(), c.help);
        // A port can be removed, and its settings edited, only in state 0; the Show button stays
        // usable in all four.
        EXPECT_EQ(Button("config_serial_remove").IsEnabled(), c.state == 0) << c.state;
        EXPECT_EQ(SettingsPane().IsEnabled(), c.state == 0) << c.state;
        EXPECT_TRUE(Button("config_serial_show").IsEnabled());
    }
    // Clearing the selection is enough: the buttons switch off without a call to UpdateButtons.
    List().SetItemState(RowOf("/dev/ttyUSB0"), 0, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(Button("config_serial_show").IsEnabled());
    EXPECT_FALSE(Button("config_serial_connect").IsEnabled());
}

TEST_F(ConnectionList, ConnectingMovesTheRowWhenSortedByConnected)
{
    for (const char* port : {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3"}) {
        StoreSerialPort(port);
        // All three ports start with an equal state, so nothing but the later change can bring
        // /dev/ttyUSB3 to the top.
        settings.portStates[port] = PortState(0);
    }
    StartAndRefresh();
    for (const char* port : {"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3"}) {
        Dialog().UpdatePortListSymbol(port);
    }
    ClickColumn(&List(), 1);  // descending: connected first
    ASSERT_EQ(settings.connectionSortCol, 1U);
    // The state is stored before the update is announced, as in the state test above, and the row
    // then moves without another click on the header.
    settings.portStates["/dev/ttyUSB3"] = PORT_OPEN;
    Dialog().OnSerialUpdate("/dev/ttyUSB3", true, true, true, "");
    EXPECT_EQ(List().GetItemText(0, 2), "/dev/ttyUSB3");
    EXPECT_EQ(List().GetItemText(0, 1), kConnectionDialogListPlay);
}

// Goes through the answers to the name prompt: a new port, a port already listed, an empty name
// and a cancelled prompt.
TEST_F(ConnectionList, AddAsksForAPortName)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L"Tavorin Gateway"}};
    StartAndRefresh();
    {
        // The scripted answer stands in for the user; without it the modal prompt would wait for
        // input.
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>("/dev/pts/99"));
        PressButton(&Dialog(), "config_serial_add");
    }
    ASSERT_EQ(List().GetItemCount(), 2);
    const long added = RowOf("/dev/pts/99");
    ASSERT_GE(added, 0);
    // A typed name comes without a device name, unlike a detected port.
    EXPECT_EQ(List().GetItemText(added, 3), "");
    // The new row is both selected and focused, and the main window follows to the same port.
    EXPECT_EQ(List().GetItemState(added, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED),
              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EXPECT_EQ(frame->GetSerial(), "/dev/pts/99");
    // The typed port gets a record of its own: type 0, where an unknown port would answer 4.
    EXPECT_EQ(Dialog().GetConnectionInfo("/dev/pts/99").connectionType, 0);

    // A listed port added again: no new row, and it loses its device name.
    {
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>("/dev/ttyUSB0"));
        PressButton(&Dialog(), "config_serial_add");
    }
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(RowOf("/dev/ttyUSB0"), 3), "");
    EXPECT_EQ(Dialog().GetPortFromList(), "/dev/ttyUSB0");

    // An empty name confirmed with OK and a good name dismissed with Cancel must both leave the
    // two rows as they are.
    for (const auto& [answer, button] : {std::make_pair("", wxID_OK), std::make_pair("/dev/x", wxID_CANCEL)}) {
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>(answer, button));
        PressButton(&Dialog(), "config_serial_add");
    }
    EXPECT_EQ(List().GetItemCount(), 2);
}

TEST_F(ConnectionList, RemoveOnlyWhenNotConnected)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L"Tavorin Gateway"}};
    StartAndRefresh();
    // A value other than the default, so that the end of the test can tell fresh settings (0) from
    // kept ones (9).
    settings.connectionSettings["/dev/ttyUSB0"].reconnectInterval = 9;
    settings.portStates["/dev/ttyUSB0"] = PORT_OPEN;
    SelectRow(&List(), RowOf("/dev/ttyUSB0"));
    // While the port is open the press has no effect and the row stays.
    PressButton(&Dialog(), "config_serial_remove");
    EXPECT_EQ(List().GetItemCount(), 1);

    settings.portStates["/dev/ttyUSB0"] = PORT_NOT_CONNECTED;
    PressButton(&Dialog(), "config_serial_remove");
    EXPECT_EQ(List().GetItemCount(), 0);
    // count is used because operator[] would create the very entry whose absence is checked.
    EXPECT_EQ(settings.connectionSettings.count("/dev/ttyUSB0"), 0U);
    EXPECT_EQ(settings.portStates.count("/dev/ttyUSB0"), 0U);
    EXPECT_EQ(Dialog().GetSortKeys().count("/dev/ttyUSB0"), 0U);
    // Removal clears the settings, the state and the sort key, but not the record of the detected
    // device, so its name can still be looked up.
    EXPECT_EQ(Dialog().GetConnectionInfo("/dev/ttyUSB0").deviceName, "Tavorin Gateway");
    EXPECT_EQ(MenuLabels().size(), 1U);

    // Still attached: back at the next refresh, with default settings.
    Dialog().UpdateSerialPorts(false);
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(settings.connectionSettings["/dev/ttyUSB0"].reconnectInterval, 0U);
}

TEST_F(ConnectionList, ShowAndDoubleClickSelectThePortInTheMainWindow)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L""}, {L"/dev/ttyUSB1", L""}};
    StartAndRefresh();
    SelectRow(&List(), RowOf("/dev/ttyUSB1"));
    // Selecting a row only changes the port of the list; the main window follows when Show is
    // pressed.
    ASSERT_EQ(Dialog().GetPortFromList(), "/dev/ttyUSB1");
    PressButton(&Dialog(), "config_serial_show");
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB1");
    // Activating a row, as a double click does, takes that port to the main window in one step.
    ActivateRow(&List(), RowOf("/dev/ttyUSB0"));
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB0");
}

// The dialog built from a copy of its layout in which one name is changed.
class ConnectionLayoutCopy : public ConnectionList {};

// Without the panel the constructor gives up early, so the log holds its one line and no list
// exists. List() must not be used here, since it dereferences the null pointer.
TEST_F(ConnectionLayoutCopy, MissingListPanelStopsTheConstructor)
{
    BuildWithout("config_serial_list_panel");
    EXPECT_EQ(MissingControlLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                         {LOGLEVEL_DEBUG, "Connection: Constructor resource unavailable"}}));
    EXPECT_EQ(Dialog().GetPortList(), nullptr);
}

// The help texts are set all or none: one missing control leaves even the Close button, which is
// present, without its text.
TEST_F(ConnectionLayoutCopy, MissingKeepAliveLeavesTheHelpTexts)
{
    BuildWithout("config_serial_keep_alive");
    EXPECT_EQ(MissingControlLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                         {LOGLEVEL_DEBUG, "Connection: InitializeTooltips resource unavailable"}}));
    EXPECT_EQ(Dialog().FindWindow("config_serial_close")->GetToolTipText(), "");
}

TEST_F(ConnectionLayoutCopy, MissingShowButtonLeavesTheButtons)
{
    BuildWithout("config_serial_show");
    const auto lines = MissingControlLines();
    // The two lines are searched for instead of comparing the whole log, so repeats and other
    // lines do not matter.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("Connection: UpdateButtons resource unavailable"))),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG,
                                       wxString("Connection: InitializeTooltips resource unavailable"))),
              lines.end());
}

// Counterpart to the layout tests: with nothing missing, a tour through the list and its buttons
// must log no line about a control.
TEST_F(ConnectionList, FullLayoutWritesNoMissingControlLine)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L"Tavorin Gateway"}, {L"/dev/ttyUSB1", L""}};
    Dialog().Initialize();
    Dialog().Show();
    ASSERT_TRUE(PumpUntil([this] { return List().GetItemCount() == 2; }));
    EXPECT_EQ(Dialog().FindWindow("config_serial_close")->GetToolTipText(), "Close this window.");
    SelectRow(&List(), 0);
    ClickColumn(&List(), 3);
    {
        ModalAnswers answers;
        // The added port becomes the selected one, so the Show and Remove presses that follow act
        // on /dev/pts/7.
        answers.Expect(wxExpectModal<wxTextEntryDialog>("/dev/pts/7"));
        PressButton(&Dialog(), "config_serial_add");
    }
    PressButton(&Dialog(), "config_serial_show");
    PressButton(&Dialog(), "config_serial_remove");
    {
        MessageCapture boxes;
        PressButton(&Dialog(), "config_serial_available");
    }
    PressButton(&Dialog(), "config_serial_close");
    EXPECT_FALSE(Dialog().IsShown());
    // The helper runs pending events before it reads the log, so lines written late are counted
    // too.
    EXPECT_TRUE(MissingControlLines().empty());
}

TEST_F(ConnectionList, Screenshot)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L"Tavorin Gateway"}, {L"/dev/ttyACM0", L""}};
    library->bluetoothPorts = {{L"/dev/rfcomm0", L"Zentalo Node"}};
    library->networkAdapters = {{L"eth0", L"00:11:22:33:44:55"}};
    Dialog().Initialize();
    Dialog().Show();
    // Two serial ports, one Bluetooth port and one adapter make four rows; the picture must wait
    // for them.
    ASSERT_TRUE(PumpUntil([this] { return List().GetItemCount() == 4; }));
    SelectRow(&List(), 0);
    auto* pane = dynamic_cast<wxCollapsiblePane*>(Dialog().FindWindow("config_serial_advanced_collapse"));
    pane->Expand();
    // The dialog keeps its size when the pane opens: make room for the rows.
    Dialog().SetSize(wxSize(520, 640));
    // The new size has to reach the list through the layout before the columns are fitted to it.
    Dialog().Layout();
    Dialog().FitListColumns();
    const wxString path = SaveScreenshot(&Dialog(), "ConnectionDialog");
    // Only the existence of the picture is checked, not its content.
    EXPECT_TRUE(wxFileExists(path)) << path;
}

}  // namespace
}  // namespace studio::test
