// The connect drop-down menu on the scripted library: entry labels and
// their order, what choosing an entry does, and cleaning the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "data/DeviceInfo.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/MainToolbarKit.h"
#include "support/TempDir.h"
#include "wx/support/ReplayWindowKit.h"

namespace {

using studio::test::ChooseEntry;
using studio::test::ConnectEntry;
using studio::test::JournalEntries;
using studio::test::MenuLabels;
using studio::test::ScriptedMainFrame;
using studio::test::SelectReplayMode;
using studio::test::StartReplay;
using studio::test::UserModeOptions;
using Labels = std::vector<wxString>;
using ConnectMenuLines = std::vector<std::string>;

// Drives the connect drop-down menu and the connect tool of the main window and checks labels,
// order, selection and removal of entries. Ports are scripted into the library first, Start()
// builds the window, and Enumerate() lets the connection dialog read the ports and fill the menu.
// Results are read from the menu, the selected serial, the settings and the call journal, which
// tests clear just before the step they examine. Some calls to dialogs are queued, so events must
// be pumped before the journal shows them. This prefix starts the label of an open connection;
// other labels start with a single space.
const wxString kOpen = wxString::FromUTF8("\xE2\x96\xB6 ");

class ConnectMenu : public ScriptedMainFrame {
protected:
    // Settings such as zoom, port states and createDialogsOnUse are assigned before this call so
    // that the window starts with them.
    TavorinStudio* Start(int mode = 0)
    {
        MakeFrame();
        frame->SetOptions(UserModeOptions(mode));
        return frame;
    }
    // The connection dialog lists the scripted ports, as after its first show.
    void Enumerate()
    {
        ConnectionDialog& dialog = *frame->GetConnectionDialog(true);
        // Initialize() runs only while the dialog still reports that it is initializing, so a
        // second Enumerate() does not repeat it.
        if (dialog.IsInitializing()) {
            dialog.Initialize();
        }
        dialog.UpdateSerialPorts(false);
    }
    // The first three menu positions are fixed items, among them "Connect..." at 0 and the search
    // for available ports at 1, so connections start at position 3.
    Labels Entries() { return MenuLabels(frame->GetConnectDropDownMenu(), 3); }
    // The selection news the dialogs received, after the queued calls ran.
    ConnectMenuLines SerialUpdates()
    {
        // The news is delivered by queued calls; without pumping, the journal would look empty
        // even after a change of selection.
        Pump();
        ConnectMenuLines updates;
        for (const std::string& entry : JournalEntries()) {
            // Matches entries for dialogs that do not exist as well; those carry the same call
            // text with "absent" at the end.
            if (entry.find("::OnSerialUpdate(") != std::string::npos) {
                updates.push_back(entry);
            }
        }
        return updates;
    }
};

TEST_F(ConnectMenu, LabelsShowStateAndDeviceAndReadBack)
{
    settings.showNetworkAdapters = true;
    library->serialPorts = {{L"/dev/ttyUSB0", L"Gateway 7"}, {L"/dev/ttyUSB1", L"Gw [A]"}, {L"/dev/ttyS0", L""}};
    library->bluetoothPorts = {{L"/dev/rfcomm0", L""}};
    library->networkAdapters = {{L"eth0", L"GW"}};
    Start();
    Enumerate();
    frame->AddConnection({"log:/home/a b/x.tvlog", "", 4, 0}, false);
    // Percent signs in a path must come out unchanged, which would fail if the label were used as
    // a format string.
    frame->AddConnection({"/tmp/a%s%n", "", 0, 1}, false);
    // In wxWidgets menu labels an ampersand marks the mnemonic, so a path containing one has to be
    // kept as plain text.
    frame->AddConnection({"/tmp/a&b", "", 0, 1}, false);

    struct Case {
        const char* connection;
        unsigned state;
        wxString label;
        const char* device;
        // The device name the label is made of, when it is not the one read back.
        const char* built = nullptr;
    };
    // A label is the prefix, the device name and the connection in brackets. The Bluetooth port
    // has an empty name, so its device part is " (Bluetooth)" with a leading space; after the
    // prefix this gives two spaces, and reading it back drops them. Without a device name the
    // connection stands alone, and a replay shows its path with [replay].
    const Case cases[] = {
        {"/dev/ttyUSB0", 2, kOpen + "Gateway 7 [/dev/ttyUSB0]", "Gateway 7"},
        {"/dev/ttyUSB0", 1, " Gateway 7 [/dev/ttyUSB0]", "Gateway 7"},
        {"log:/home/a b/x.tvlog", 0, " /home/a b/x.tvlog [replay]", ""},
        {"/dev/ttyS0", 0, " /dev/ttyS0", ""},
        {"/dev/rfcomm0", 0, "  (Bluetooth) [/dev/rfcomm0]", "(Bluetooth)", " (Bluetooth)"},
        {"/dev/ttyUSB1", 0, " Gw [A] [/dev/ttyUSB1]", "Gw [A]"},
        {"eth0", 0, " eth0", ""},
        {"/tmp/a%s%n", 0, " /tmp/a%s%n", ""},
        {"/tmp/a&b", 0, " /tmp/a&b", ""},
    };
    ConnectionDialog& dialog = *frame->GetConnectionDialog(false);
    for (const Case& c : cases) {
        if (!wxString(c.connection).StartsWith("log:")) {
            // Adding a known connection again renews its label, so the first port appears once
            // with the open prefix for state 2 and then with the plain one for state 1.
            settings.portStates[c.connection] = static_cast<PortState>(c.state);
            frame->AddConnection(dialog.GetConnectionInfo(c.connection), false);
        }
        wxMenuItem* entry = ConnectEntry(*frame, c.connection);
        ASSERT_NE(entry, nullptr) << c.connection;
        const wxString label = entry->GetItemLabelText();
        EXPECT_EQ(label, c.label) << c.connection;
        // Building the label from its parts must give the same text as the menu, since entries are
        // also identified by reading the label back.
        EXPECT_EQ(TavorinStudio::MenuNameFromConnection(c.state == 2 ? kOpen : wxString(" "), c.connection,
                                                        c.built != nullptr ? c.built : c.device),
                  c.label);
        if (wxString(c.connection).Find('&') == wxNOT_FOUND) {
            EXPECT_EQ(TavorinStudio::ConnectionFromMenuName(label), c.connection);
            EXPECT_EQ(TavorinStudio::DeviceFromMenuName(label), c.device) << c.connection;
        }
        // Radio items form a group in which checking one entry unchecks the others.
        EXPECT_EQ(entry->GetKind(), wxITEM_RADIO);
    }
}

TEST_F(ConnectMenu, EntriesAreOrderedByTypeThenNameThenNumber)
{
    settings.showNetworkAdapters = true;
    // Scripted out of order on purpose: names sort alphabetically, a name without a number comes
    // first, and numbers compare by value, so Node 2 stands before Node 10.
    library->serialPorts = {{L"/dev/ttyUSB0", L"Node 10"}, {L"/dev/ttyUSB1", L"Node 2"}, {L"/dev/ttyUSB2", L"Node"},
                            {L"/dev/ttyUSB3", L"Alpha"}};
    library->bluetoothPorts = {{L"AA:BB:CC:DD:EE:FF", L"Sensor"}};
    library->networkAdapters = {{L"eth0", L"00:11:22:33:44:55"}};
    Start();
    Enumerate();
    EXPECT_EQ(Entries(), (Labels{" Alpha [/dev/ttyUSB3]", " Node [/dev/ttyUSB2]", " Node 2 [/dev/ttyUSB1]",
                                 " Node 10 [/dev/ttyUSB0]", " eth0", " Sensor (Bluetooth LE) [AA:BB:CC:DD:EE:FF]"}));

    // Unknown to the dialog: after every known type.
    frame->AddConnection({"/dev/pts/7", "", 4, 0}, false);
    EXPECT_EQ(Entries().back(), " /dev/pts/7");
    // The position counts the fixed items too: three of them, then Alpha, Node and Node 2 at 3 to
    // 5, which puts Node 3 at 6.
    EXPECT_EQ(frame->GetMenuPosition(" Node 3 [/dev/ttyUSB1]"), 6U) << "between Node 2 and Node 10";
    // A name that sorts behind all entries gets the item count, which means appending at the end.
    EXPECT_EQ(frame->GetMenuPosition(" /dev/zzz"), frame->GetConnectDropDownMenu()->GetMenuItemCount());
}

TEST_F(ConnectMenu, FirstEntrySelectsItselfAndLaterOnesOnlyWhenAsked)
{
    // The open state shows up as the first true in the expected updates; the port chosen later has
    // no state and gets false there.
    settings.portStates["/dev/ttyUSB0"] = PORT_OPEN;
    Start(2);
    frame->GetIOConfigDialog(true);
    // Drops what starting the window and creating the dialog recorded, so only the news of the new
    // entry is compared.
    CallJournal::Get().Clear();
    const int first = frame->AddConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    EXPECT_NE(first, 0);
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB0");
    EXPECT_TRUE(ConnectEntry(*frame, "/dev/ttyUSB0")->IsChecked());
    const std::string arguments = "(/dev/ttyUSB0, true, true, false)";
    ConnectMenuLines expected;
    // The whole list is compared, so the order in which the dialogs are told is part of the check.
    for (const char* dialog : {"SensorConfigDialog", "IOConfigDialog", "DownloadDialog", "UploadDialog",
                               "LoggingDialog", "NodeConfirm", "ServiceDialog", "SchedulerDialog", "FirmwareDialog",
                               "FillLossDialog", "TrackerDialog"}) {
        expected.push_back(std::string(dialog) + "::OnSerialUpdate" + arguments);
    }
    EXPECT_EQ(SerialUpdates(), expected);
    EXPECT_EQ(settings.lastSelectedPort, "/dev/ttyUSB0");

    CallJournal::Get().Clear();
    frame->AddConnection({"/dev/ttyUSB1", "", 0, 1}, false);
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB0");
    EXPECT_TRUE(ConnectEntry(*frame, "/dev/ttyUSB0")->IsChecked());
    EXPECT_FALSE(ConnectEntry(*frame, "/dev/ttyUSB1")->IsChecked());
    EXPECT_TRUE(SerialUpdates().empty());

    // Choosing the selected entry again changes nothing; forcing runs every step.
    ChooseEntry(*frame, ConnectEntry(*frame, "/dev/ttyUSB0"));
    EXPECT_TRUE(SerialUpdates().empty());
    frame->SelectConnection({"/dev/ttyUSB0", "", 0, 1}, true);
    EXPECT_EQ(SerialUpdates(), expected);

    // The user's choice of another entry.
    CallJournal::Get().Clear();
    ChooseEntry(*frame, ConnectEntry(*frame, "/dev/ttyUSB1"));
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB1");
    EXPECT_EQ(settings.lastSelectedPort, "/dev/ttyUSB1");
    EXPECT_EQ(SerialUpdates().front(), "SensorConfigDialog::OnSerialUpdate(/dev/ttyUSB1, false, true, false)");
}

TEST_F(ConnectMenu, ClosedPortCreatesNoDialogWhenTheyAreMadeOnUse)
{
    // Must be set before Start(), or the dialogs would already exist.
    settings.createDialogsOnUse = true;
    Start(2);
    CallJournal::Get().Clear();
    frame->SelectConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    ConnectMenuLines expected;
    for (const char* dialog : {"SensorConfigDialog", "IOConfigDialog", "DownloadDialog", "UploadDialog",
                               "LoggingDialog", "NodeConfirm", "ServiceDialog", "SchedulerDialog", "FirmwareDialog",
                               "FillLossDialog", "TrackerDialog"}) {
        // The news is recorded for each dialog although none is there to receive it, and sending
        // it must not create one.
        expected.push_back(std::string(dialog) + "::OnSerialUpdate(/dev/ttyUSB0, false, true, false) absent");
    }
    EXPECT_EQ(SerialUpdates(), expected);
    EXPECT_EQ(frame->GetSensorConfigDialog(false), nullptr);
    EXPECT_EQ(frame->GetLoggingDialog(false), nullptr);
    EXPECT_EQ(frame->GetTrackerDialog(false), nullptr);
}

TEST_F(ConnectMenu, SelectionResetsTheZoomExceptForASlowReplay)
{
    settings.zoomXms = 3000;
    settings.zoomXmsMax = 4000;
    Start();
    ASSERT_EQ(frame->GetZoomXms(), 3000U);
    // The window keeps its own zoom, still 3000 from the start, until a selection takes over the
    // changed settings.
    settings.zoomXms = 7000;
    settings.zoomXmsMax = 9000;
    frame->SelectConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    EXPECT_EQ(frame->GetZoomXms(), 7000U);
    EXPECT_EQ(frame->GetZoomXmsMax(), 9000U);

    settings.zoomXms = 5000;
    settings.zoomXmsMax = 0;
    settings.replayLogfile = "/data/run.tvlog";
    // Not real-time, so the 5000 and 0 just stored are ignored and 7000 and 9000 stay.
    SelectReplayMode(*frame->GetReplayDialog(false), false);
    frame->SelectConnection({"log:/data/run.tvlog", "", 4, 0}, false);
    EXPECT_EQ(frame->GetZoomXms(), 7000U) << "a replay that is not real-time keeps its zoom";
    EXPECT_EQ(frame->GetZoomXmsMax(), 9000U);
    EXPECT_EQ(settings.lastSelectedPort, "/dev/ttyUSB0") << "replays are not remembered";

    SelectReplayMode(*frame->GetReplayDialog(false), true);
    // Forced, because this replay is already selected and choosing it again would change nothing.
    frame->SelectConnection({"log:/data/run.tvlog", "", 4, 0}, true);
    // The stored maximum of 0 is raised to 1000, and the stored zoom of 5000 is then limited to
    // that maximum.
    EXPECT_EQ(frame->GetZoomXmsMax(), 1000U) << "the floored maximum";
    EXPECT_EQ(frame->GetZoomXms(), 1000U);
}

TEST_F(ConnectMenu, StartUpDoesNotOverwriteTheRememberedPort)
{
    settings.lastSelectedPort = "/dev/ttyACM1";
    MakeFrame();
    frame->AddConnection({"/dev/ttyUSB0", "", 0, 1}, true);
    // The only entry still selects itself, but the remembered port stays, so a device that is
    // absent at start is not forgotten in favour of the one that is found.
    EXPECT_EQ(frame->GetSerial(), "/dev/ttyUSB0");
    EXPECT_EQ(settings.lastSelectedPort, "/dev/ttyACM1");
}

TEST_F(ConnectMenu, VanishedPortsGoExceptTheSelectedAmongOthersAndReplays)
{
    Start();
    frame->AddConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    frame->AddConnection({"/dev/ttyUSB1", "", 0, 1}, false);
    frame->AddConnection({"log:/a.tvlog", "", 4, 0}, false);
    ASSERT_EQ(frame->GetSerial(), "/dev/ttyUSB0");

    // The list names the ports that still exist. ttyUSB0 is not in it but survives as the selected
    // entry among others.
    frame->CleanConnectDropDownMenu({{"/dev/ttyUSB1", "", 0, 1}});
    EXPECT_EQ(Entries(), (Labels{" /dev/ttyUSB0", " /dev/ttyUSB1", " /a.tvlog [replay]"}));
    // Now ttyUSB1 is gone as well and is removed, being neither selected nor a replay.
    frame->CleanConnectDropDownMenu({});
    EXPECT_EQ(Entries(), (Labels{" /dev/ttyUSB0", " /a.tvlog [replay]"}));

    // Without the replay, the selected port is the only entry and goes too.
    frame->RemoveDropDownReplays();
    EXPECT_EQ(Entries(), (Labels{" /dev/ttyUSB0"}));
    frame->CleanConnectDropDownMenu({});
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ConnectMenu, AvailableRemovesFinishedReplaysAndForgetsTheirNodes)
{
    Start();
    tavorin::test::TempDir replayFolder;
    const wxString replayed = wxString(replayFolder.Path().string()) + "/a.tvlog";
    // Only this replay is running; the one for /b.tvlog counts as finished and is what the search
    // has to remove.
    StartReplay(*frame->GetReplayDialog(false), replayed);
    frame->AddConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    frame->AddConnection({"log:" + replayed, "", 4, 0}, false);
    frame->AddConnection({"log:/b.tvlog", "", 4, 0}, false);
    const tavorin::DeviceInfo known(77UL);
    // A node ID of 0 later means that the node is forgotten, so the known one must differ from it.
    ASSERT_NE(known.GetNodeID(), 0U);
    frame->CacheDeviceInfo("log:/b.tvlog", known);
    ASSERT_EQ(frame->GetDeviceInfo("log:/b.tvlog", known.GetAddressingID()).GetNodeID(), known.GetNodeID());

    CallJournal::Get().Clear();
    wxMenu* menu = frame->GetConnectDropDownMenu();
    // Position 1 starts the search for available ports, which also clears finished replays and the
    // nodes cached for them.
    ChooseEntry(*frame, menu->FindItemByPosition(1));
    // The running replay is open, so its entry shows the open mark.
    EXPECT_EQ(Entries(), (Labels{" /dev/ttyUSB0", kOpen + replayed + " [replay]"}));
    EXPECT_EQ(frame->GetDeviceInfo("log:/b.tvlog", known.GetAddressingID()).GetNodeID(), 0U);
    EXPECT_EQ(JournalEntries(), ConnectMenuLines{"ConnectionDialog::OnButtonAvailable()"});
    ASSERT_EQ(questions.size(), 1U) << "the dialog's summary of what it found";

    // "Connect..." shows the connection dialog.
    CallJournal::Get().Clear();
    ChooseEntry(*frame, menu->FindItemByPosition(0));
    EXPECT_EQ(JournalEntries(), ConnectMenuLines{"ConnectionDialog::ShowOnTop()"});
    // ShowOnTop() leaves the dialog open, so it is hidden again before the test ends.
    frame->GetConnectionDialog(false)->Hide();
}

TEST_F(ConnectMenu, NamesWithBracketsAreSelectedByTheirEntry)
{
    // Both the name and the port contain brackets: in " Gw [A] [/dev/ttyS[2]]" the connection is
    // the last outer pair with the inner pair kept, not the text after the last opening bracket.
    library->serialPorts = {{L"/dev/ttyS[2]", L"Gw [A]"}};
    Start();
    Enumerate();
    frame->AddConnection({"/dev/ttyS[1]", "", 0, 1}, false);
    frame->AddConnection({"/dev/ttyS[1]", "", 0, 1}, false);
    EXPECT_EQ(Entries(), (Labels{" Gw [A] [/dev/ttyS[2]]", " /dev/ttyS[1]"})) << "one entry per connection";
    for (const char* connection : {"/dev/ttyS[1]", "/dev/ttyS[2]"}) {
        ChooseEntry(*frame, ConnectEntry(*frame, connection));
        EXPECT_EQ(frame->GetSerial(), connection);
    }
    // ttyS[2] is selected and would stay anyway; ttyS[1] stays only if its label is read back as
    // exactly the listed port.
    frame->CleanConnectDropDownMenu({{"/dev/ttyS[1]", "", 0, 1}, {"/dev/ttyS[2]", "", 0, 1}});
    EXPECT_EQ(Entries().size(), 2U);
}

TEST_F(ConnectMenu, ConnectToolActsOnTheCheckedSelection)
{
    Start();
    wxAuiToolBar* toolbar = frame->GetToolbar();
    // Sends the tool's menu event straight to the toolbar and returns the calls it caused. The
    // dialog is hidden afterwards so that each press starts from the same state.
    const auto press = [&] {
        CallJournal::Get().Clear();
        wxCommandEvent click(wxEVT_MENU, frame->GetToolId(TOOL_CONNECT));
        toolbar->ProcessWindowEvent(click);
        frame->GetConnectionDialog(false)->Hide();
        return JournalEntries();
    };
    EXPECT_EQ(press(), ConnectMenuLines{"ConnectionDialog::ShowOnTop()"}) << "no connection yet";

    frame->AddConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    frame->AddConnection({"/dev/ttyUSB1", "", 0, 1}, false);
    // Opening accepted by the library: the main window starts afresh.
    EXPECT_EQ(press(), (ConnectMenuLines{"ConnectionDialog::OpenSerial(/dev/ttyUSB0)", "TavorinStudio::ClearData(true)",
                              "TavorinStudio::ClearNodes(/dev/ttyUSB0, true)", "StatusDialog::ClearLayers()",
                              "MapDialog::ClearLayers()", "TavorinStudio::ClearPlots(true)",
                              "TavorinStudio::UpdateToggleButtons()"}));
    // The test sets the port state itself; the tool closes a port that is open and opens one that
    // is not.
    settings.portStates["/dev/ttyUSB0"] = PORT_OPEN;
    EXPECT_EQ(press(), (ConnectMenuLines{"ConnectionDialog::CloseSerial(/dev/ttyUSB0)", "TavorinStudio::UpdateToggleButtons()"}));
    // Check() moves the mark without sending a menu event, so the selected serial is still
    // ttyUSB0. With mark and selection apart, the tool opens and closes nothing and shows the
    // dialog.
    ConnectEntry(*frame, "/dev/ttyUSB1")->Check(true);
    EXPECT_EQ(press(), ConnectMenuLines{"ConnectionDialog::ShowOnTop()"}) << "checked, not selected";

    frame->SelectConnection({"log:/home/a b/x.tvlog", "", 4, 0}, false);
    // For a replay the tool works through the replay dialog, which gets the path without the
    // "log:" prefix.
    EXPECT_EQ(press(), ConnectMenuLines{"ReplayDialog::OnButtonStart(/home/a b/x.tvlog)"});
    settings.portStates["log:/home/a b/x.tvlog"] = PORT_OPEN;
    EXPECT_EQ(press(), ConnectMenuLines{"ReplayDialog::OnButtonStop()"});
}

TEST_F(ConnectMenu, FilesAreHandedToTheirDialogs)
{
    settings.createDialogsOnUse = true;
    Start();
    ASSERT_EQ(frame->GetConvertDialog(false), nullptr);
    frame->LoadFile("/tmp/a.tvlog");
    frame->LoadFWU("/tmp/b.fwu");
    EXPECT_NE(frame->GetConvertDialog(false), nullptr);
    EXPECT_NE(frame->GetFirmwareDialog(false), nullptr);
    // LoadFile() and LoadFWU() create their dialogs at once but queue the handing over, so
    // clearing here loses neither file and the entries come from the pump that follows.
    CallJournal::Get().Clear();
    Pump();
    EXPECT_EQ(JournalEntries(), (ConnectMenuLines{"ConvertDialog::LoadFile(/tmp/a.tvlog)", "FirmwareDialog::LoadFile(/tmp/b.fwu)"}));
    const std::shared_ptr<ConvertDialog>& convert = frame->GetConvertDialog(false);
    EXPECT_EQ(convert->GetSourceFiles(), wxArrayString(1, "/tmp/a.tvlog"));
    EXPECT_TRUE(convert->IsShown());
}

}  // namespace
