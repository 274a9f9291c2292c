// The connection dialog opening and closing real links: the simulated
// gateway on a pseudo-terminal connected, disconnected, lost and re-plugged;
// a Bluetooth LE device that cannot be found; the start-up re-open.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>

#include <wx/button.h>
#include <wx/aui/auibar.h>
#include <wx/collpane.h>
#include <wx/fileconf.h>
#include <wx/listbox.h>

#include "dll/StreamListener.h"
#include "support/TempDir.h"
#include "wx/devices/ConnectionDialogSim.h"
#include "wx/layouts/ProjectManagerDialog.h"

namespace studio::test {
namespace {

// The dialog is driven by its buttons, its start-up pass or the project manager while the library
// opens actual links. Each port is followed through settings.portStates, the list's second column,
// the button label and the main window's log. StartSim or UseLibraryLinks must come first, so that
// the links are made on the manual clock. Timed waits then move on as RunUntil advances that
// clock, so a state checked right after a press is the pending one and final states are awaited
// with RunUntil.
const wxString kConnectionDialogSimPlay = wxString::FromUTF8("\xE2\x96\xB6 ");

class ConnectionOnSim : public ConnectionDialogOnSim {
protected:
    wxButton& ConnectButton() { return *dynamic_cast<wxButton*>(Dialog().FindWindow("config_serial_connect")); }
    // The row is looked up anew on each call, so the port must be listed. The cell holds the play
    // mark while the port is open or closing, and a single space otherwise.
    wxString ConnectedCell(const wxString& port) { return List().GetItemText(RowOf(port), 1); }
    // Gives failure messages the whole log, each line led by its level number. Pending events are
    // not run first, so it shows what has already reached the window.
    wxString LogText() const
    {
        wxString text;
        for (const auto& line : frame->GetLogLines()) {
            text += wxString::Format("%d %s\n", static_cast<int>(line.first), line.second);
        }
        return text;
    }
    size_t LinesWith(const wxString& text) const
    {
        // Lines still waiting in the event queue are let through first; without this a count of 0
        // could just mean that a line had not arrived yet.
        RunPending();
        const auto lines = frame->GetLogLines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [&](const auto& line) { return line.second.Contains(text); }));
    }
};

TEST_F(ConnectionOnSim, ConnectAndDisconnect)
{
    StartSim();
    StartAndRefresh();
    // AddAndConnect returns without waiting, unlike ConnectToSim, so the connecting state can
    // still be seen.
    AddAndConnect(simPort);
    EXPECT_EQ(State(simPort), PORT_CONNECTING);
    EXPECT_EQ(ConnectButton().GetLabel(), "Connecting");
    EXPECT_FALSE(ConnectButton().IsEnabled());
    EXPECT_EQ(ConnectedCell(simPort), " ");

    ASSERT_TRUE(RunUntil([this] { return State(simPort) == PORT_OPEN; }));
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Connected to " + simPort + "."));
    EXPECT_EQ(ConnectedCell(simPort), kConnectionDialogSimPlay);
    EXPECT_EQ(ConnectButton().GetLabel(), "Disconnect");
    // regex_match needs the whole text to fit, as "2024-01-31 09:05:00" does; an empty time or one
    // with a trailing part fails.
    EXPECT_TRUE(std::regex_match(wxString(settings.connectionSettings[simPort].lastOpened).ToStdString(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << settings.connectionSettings[simPort].lastOpened;
    EXPECT_EQ(frame->GetSerial(), simPort);
    // The link carries the sim's gateway and its node.
    ASSERT_TRUE(RunUntil([this] { return frame->GetAddrIDs(simPort).size() == 2; }));

    // From here to the screenshot only the picture matters: the pane is opened and the dialog
    // sized and laid out by hand before it is taken.
    auto* pane = dynamic_cast<wxCollapsiblePane*>(Dialog().FindWindow("config_serial_advanced_collapse"));
    Dialog().Show();
    pane->Expand();
    Dialog().SetSize(wxSize(520, 640));
    Dialog().Layout();
    Dialog().FitListColumns();
    SaveScreenshot(&Dialog(), "ConnectionDialogConnected");

    // The same button now closes the link. The press only asks for it: the state and label change
    // at once, while the play mark stays until the library reports the link gone.
    PressButton(&Dialog(), "config_serial_connect");
    EXPECT_EQ(State(simPort), PORT_CLOSED_BY_USER);
    EXPECT_EQ(ConnectButton().GetLabel(), "Disconnecting");
    EXPECT_EQ(ConnectedCell(simPort), kConnectionDialogSimPlay);
    ASSERT_TRUE(RunUntil([this] { return State(simPort) == PORT_NOT_CONNECTED; }));
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Disconnected from " + simPort + "."));
    EXPECT_EQ(ConnectedCell(simPort), " ");
    EXPECT_EQ(ConnectButton().GetLabel(), "Connect");
    EXPECT_FALSE(tavorin::ConnectionFind(simPort.ToStdWstring()));
}

TEST_F(ConnectionOnSim, LostLinkIsRemoved)
{
    StartSim();
    StartAndRefresh();
    // The default reconnect interval of 0 means no new attempt, so losing the terminal ends the
    // link and the library forgets it.
    ASSERT_TRUE(ConnectToSim());
    terminal->Unplug();
    ASSERT_TRUE(RunUntil([this] { return State(simPort) == PORT_NOT_CONNECTED; }));
    // The text is the same as after a disconnect by the user; only the error level tells the two
    // apart.
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Disconnected from " + simPort + "."));
    EXPECT_EQ(ConnectedCell(simPort), " ");
    EXPECT_FALSE(tavorin::ConnectionFind(simPort.ToStdWstring()));
}

// Counts the library's open reports, before the main window's listener
// drops those of a port it already knows open.
class OpenReports : public tavorin::StreamListener {
public:
    void StatusUpdate(const std::wstring& /*source*/, bool connected, const std::wstring& /*text*/) const override
    {
        if (connected) {
            ++opened;
        }
    }
    // Mutable because StatusUpdate is const, and atomic because reports can come from another
    // thread than the one polling the count.
    mutable std::atomic<int> opened{0};
};

TEST_F(ConnectionOnSim, ReconnectBehindASymlinkKeepsTheConnection)
{
    tavorin::test::TempDir folder;
    // The port is known by the symlink's path, which stays the same when the terminal behind it is
    // replaced.
    StartSim((folder.Path() / "sim-link").string());
    const auto reports = std::make_shared<OpenReports>();
    // Registered before connecting, so that the first open counts as 1 and the re-open makes it 2.
    tavorin::ConnectionAddListener(reports, L"");
    StartAndRefresh();
    ASSERT_TRUE(ConnectToSim(1));
    EXPECT_EQ(settings.connectionSettings[simPort].reconnectInterval, 1U);
    const std::string firstTerminal = terminal->SlavePath();
    terminal->Replug();
    // Makes sure the replug really gave another terminal; with the same path the symlink would not
    // be put to use.
    ASSERT_NE(terminal->SlavePath(), firstTerminal);
    // The result is kept so that the listener is removed before the assertion can leave the test.
    const bool reopened = RunUntil([&] { return reports->opened == 2; });
    tavorin::ConnectionRemoveListener(reports, L"");
    ASSERT_TRUE(reopened) << LogText();
    // The main window hears of an open port once: the re-open changes nothing here.
    EXPECT_EQ(LinesWith("Connected to " + simPort + "."), 1U) << LogText();
    EXPECT_EQ(LinesWith("Disconnected"), 0U) << LogText();
    EXPECT_EQ(State(simPort), PORT_OPEN);
    EXPECT_TRUE(tavorin::ConnectionFind(simPort.ToStdWstring()));
}

TEST_F(ConnectionOnSim, BluetoothLEDeviceThatIsNotFound)
{
    // No gateway is needed here, so the links are set up without StartSim and RunUntil has no sim
    // to step.
    UseLibraryLinks();
    library->bluetoothPorts = {{L"00:1A:7D:DA:71:13", L"Tag"}};
    StartAndRefresh();
    SelectRow(&List(), RowOf("00:1A:7D:DA:71:13"));
    PressButton(&Dialog(), "config_serial_connect");
    EXPECT_EQ(State("00:1A:7D:DA:71:13"), PORT_CONNECTING);
    ASSERT_TRUE(RunUntil([this] { return State("00:1A:7D:DA:71:13") == PORT_NOT_CONNECTED; }));
    RunPending();
    const auto lines = frame->GetLogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        // Only the start is compared: the label with name and address is fixed, while the reason
        // after the colon is left open.
        return line.first == LOGLEVEL_ERROR && line.second.StartsWith("Unable to connect to Tag [00:1A:7D:DA:71:13]: ");
    }));
    EXPECT_FALSE(tavorin::ConnectionFind(L"00:1A:7D:DA:71:13"));
}

TEST_F(ConnectionOnSim, StartUpReopensTheSavedPort)
{
    StartSim();
    tavorin::ConnectionSettings saved(simPort.ToStdWstring(), tavorin::CONNECTION_SERIAL);
    // The same line settings AddAndConnect picks by hand for a pseudo-terminal; here they have to
    // come from the saved record.
    saved.serialSettings.flowControl = tavorin::FLOW_CONTROL_NONE;
    saved.reliableUnrouted = false;
    settings.connectionSettings[simPort] = saved;
    settings.portStates[simPort] = PORT_OPEN;
    library->serialPorts = {{simPort.ToStdWstring(), L""}};
    Dialog().Initialize();
    EXPECT_EQ(State(simPort), PORT_CONNECTING);
    ASSERT_TRUE(RunUntil([this] { return State(simPort) == PORT_OPEN; }));
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Connected to " + simPort + "."));
}

// A port saved open in a project is opened again when the user opens that
// project from the manager, and the node's configuration arrives.
TEST_F(ConnectionOnSim, OpeningAProjectReopensItsSavedPort)
{
    StartSim();
    library->serialPorts = {{simPort.ToStdWstring(), L""}};
    // Declared before the store, so that it is destroyed after it: wxFileConfig may still write
    // its file when it goes.
    const tavorin::test::TempDir folder;
    wxFileConfig store("TavorinStudio", wxString(), (folder.Path() / "TavorinStudio.ini").string(), wxString(),
                       wxCONFIG_USE_LOCAL_FILE);
    settings.SetUserMode(USER_MODE_EXPERT);
    tavorin::ConnectionSettings saved(simPort.ToStdWstring(), tavorin::CONNECTION_SERIAL);
    saved.serialSettings.flowControl = tavorin::FLOW_CONTROL_NONE;
    saved.reliableUnrouted = false;
    settings.connectionSettings[simPort] = saved;
    settings.portStates[simPort] = PORT_OPEN;
    settings.StoreToConfig(&store, "Lab A");
    // "Lab A" now holds the open port. The reset makes "Default" a project without it, and since
    // the window starts on "Default", the port can only be opened by switching projects.
    settings.ResetConfig();
    settings.StoreToConfig(&store, "Default");
    store.Write("/ProfilePath", "Default");
    RemakeFrame(&store);
    frame->SetUserMode(2);

    ProjectManagerDialog& manager = *frame->GetProjectManager(true);
    auto& list = *dynamic_cast<wxListBox*>(manager.FindWindow("project_list"));
    list.SetSelection(list.FindString("Lab A"));
    wxAuiToolBar* toolbar = manager.GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    // The tool is found by its label, and the click is sent as the menu event the toolbar would
    // raise for that tool's id.
    for (size_t index = 0; index < toolbar->GetToolCount(); ++index) {
        wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(index));
        if (tool->GetLabel() == "Open") {
            wxCommandEvent click(wxEVT_MENU, tool->GetId());
            click.SetEventObject(toolbar);
            toolbar->ProcessWindowEvent(click);
        }
    }
    ASSERT_TRUE(RunUntil([this] { return State(simPort) == PORT_OPEN; })) << "state " << State(simPort);
    // EXPECT and not ASSERT, so that the window is still taken down below if the configuration
    // never arrives.
    EXPECT_TRUE(RunUntil([this] {
        return tavorin::GetConfiguration(simPort.ToStdWstring(), kNode).HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING);
    }));
    // The window goes while its settings file is still there.
    RemakeFrame(nullptr);
}

}  // namespace
}  // namespace studio::test
