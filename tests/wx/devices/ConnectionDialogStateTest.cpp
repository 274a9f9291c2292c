// The connection dialog's port states where the library is scripted: a
// refused open, requests while one is pending, labels, replays, closing and
// the start-up pass over saved settings.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/fileconf.h>

#include "data/Times.h"
#include "wx/devices/ConnectionDialogFixture.h"

namespace studio::test {
namespace {

// The scripted library records requests and opens nothing, so a test plays both sides: it presses
// the button or calls the dialog, then hands in the library's answer through OnSerialUpdate. A
// port goes from not connected through connecting to open, and through closed by user back to not
// connected; settings.portStates holds that state, and tests also write it directly to start in
// the middle. Whether anything was asked for shows in library->calls and in the call journal. For
// the start-up pass, saved states and port lists must be in place before Initialize.
const wxString kConnectionDialogStatePlay = wxString::FromUTF8("\xE2\x96\xB6 ");

class ConnectionStates : public ConnectionDialogTest {
protected:
    void SetUp() override
    {
        ConnectionDialogTest::SetUp();
        // The journal is one shared object reached through Get, so it is switched on for these
        // tests and off again in TearDown, where later tests would otherwise go on recording.
        CallJournal::Get().Enable(true);
    }
    void TearDown() override
    {
        CallJournal::Get().Enable(false);
        ConnectionDialogTest::TearDown();
    }

    void ListAndSelect(const wxString& port, const wxString& deviceName = {})
    {
        // With the default empty device name, log lines call the port by its path alone.
        library->serialPorts = {{port.ToStdWstring(), deviceName.ToStdWstring()}};
        StartAndRefresh();
        SelectRow(&List(), RowOf(port));
    }
    int State(const wxString& port) const
    {
        // Uses find because operator[] would add the port, and some tests check that portStates
        // stays empty. A port without an entry gives -1.
        const auto state = settings.portStates.find(port);
        return state == settings.portStates.end() ? -1 : static_cast<int>(state->second);
    }
    // The log pane's lines other than the missing-control ones.
    std::vector<std::pair<LogLevels, wxString>> DialogLines() const
    {
        RunPending();
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (!line.second.StartsWith("Connection: ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    size_t Calls(const wxString& operation) const
    {
        // Matches by prefix: "ConnectionRemove(" counts the removals of all ports, while the form
        // with the quoted port counts those of one.
        return static_cast<size_t>(std::count_if(library->calls.begin(), library->calls.end(),
                                                 [&](const wxString& call) { return call.StartsWith(operation); }));
    }
    size_t Journaled(const std::string& entry) const
    {
        const std::vector<std::string> entries = JournalEntries();
        // Unlike Calls, this compares the whole entry, arguments included.
        return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    std::pair<LogLevels, wxString> LastLine() const
    {
        const auto lines = DialogLines();
        // With no lines at all it returns an empty debug line, so a comparison fails with a
        // readable message instead of reading from an empty vector.
        return lines.empty() ? std::make_pair(LOGLEVEL_DEBUG, wxString()) : lines.back();
    }
    wxButton& ConnectButton() { return *dynamic_cast<wxButton*>(Dialog().FindWindow("config_serial_connect")); }
    wxString ConnectedCell(const wxString& port) { return List().GetItemText(RowOf(port), 1); }

    // Settings saved to a file and read back, as after a restart.
    void RestartWith(TavorinStudioConfig& saved)
    {
        const wxString path = wxString((layoutFolder.Path() / "saved.ini").string());
        {
            // The inner block destroys this object before the file is opened again, which makes
            // sure the settings are written out by then.
            wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
            saved.StoreToConfig(&file, "Default");
        }
        wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        settings.LoadFromConfig(&file, "Default", false);
    }
};

TEST_F(ConnectionStates, RefusedOpenKeepsTheStateAndClosingWaitsForTheLibrary)
{
    ListAndSelect("/dev/pts/9");
    // The scripted library now refuses the request, so the state must stay as it was and the
    // button must offer Connect again.
    library->connectionUpdateResult = false;
    PressButton(&Dialog(), "config_serial_connect");
    EXPECT_EQ(State("/dev/pts/9"), PORT_NOT_CONNECTED);
    EXPECT_EQ(DialogLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                 {LOGLEVEL_ERROR, "Error connecting to /dev/pts/9."}}));
    EXPECT_EQ(ConnectButton().GetLabel(), "Connect");
    // The data is cleared only for an accepted request: no clear after the refusal, one after the
    // second press.
    EXPECT_EQ(Journaled("TavorinStudio::ClearData(true)"), 0U);

    library->connectionUpdateResult = true;
    PressButton(&Dialog(), "config_serial_connect");
    EXPECT_EQ(State("/dev/pts/9"), PORT_CONNECTING);
    EXPECT_EQ(ConnectButton().GetLabel(), "Connecting");
    EXPECT_FALSE(ConnectButton().IsEnabled());
    EXPECT_EQ(Journaled("TavorinStudio::ClearData(true)"), 1U);

    // Stands in for the library's report that the link is up; the scripted one never sends it by
    // itself.
    Dialog().OnSerialUpdate("/dev/pts/9", true, true, true, "opened");
    EXPECT_EQ(ConnectButton().GetLabel(), "Disconnect");
    PressButton(&Dialog(), "config_serial_connect");
    EXPECT_EQ(Calls("ConnectionRemove(\"/dev/pts/9\")"), 1U);
    // The removal has been requested but not yet reported, so the port waits in this state with
    // the button disabled and the play mark still shown.
    EXPECT_EQ(State("/dev/pts/9"), PORT_CLOSED_BY_USER);
    EXPECT_EQ(ConnectButton().GetLabel(), "Disconnecting");
    EXPECT_FALSE(ConnectButton().IsEnabled());
    EXPECT_EQ(ConnectedCell("/dev/pts/9"), kConnectionDialogStatePlay);

    Dialog().OnSerialUpdate("/dev/pts/9", false, true, true, "stopped");
    EXPECT_EQ(State("/dev/pts/9"), PORT_NOT_CONNECTED);
    // The level is OK because the user asked for the close; a link that drops by itself is logged
    // as an error.
    EXPECT_EQ(LastLine(), std::make_pair(LOGLEVEL_OK, wxString("Disconnected from /dev/pts/9.")));
    // The dialog removes the connection once on the press and once more when the end is reported,
    // hence 2.
    EXPECT_EQ(Calls("ConnectionRemove(\"/dev/pts/9\")"), 2U);
    EXPECT_EQ(ConnectedCell("/dev/pts/9"), " ");
    EXPECT_EQ(ConnectButton().GetLabel(), "Connect");
}

TEST_F(ConnectionStates, OpeningWhileARequestIsPendingSendsNothing)
{
    ListAndSelect("/dev/pts/9");
    struct Case {
        PortState state;
        const char* line;
        size_t clears;
    };
    // Both requests are refused with an error line, but a port still connecting has the data
    // cleared once all the same, and a disconnecting one does not.
    const Case cases[] = {
        {PORT_CONNECTING, "Already connecting to /dev/pts/9", 1},
        {PORT_CLOSED_BY_USER, "Already disconnecting from /dev/pts/9", 0},
    };
    for (const Case& c : cases) {
        // The journal starts anew for each case, so its count is that of one call. The library's
        // calls are not cleared, so the checks after the loop cover both cases.
        CallJournal::Get().Clear();
        settings.portStates["/dev/pts/9"] = c.state;
        // Called directly because the button is disabled in these states and would never get this
        // far.
        Dialog().OpenSerial("/dev/pts/9");
        EXPECT_EQ(LastLine(), std::make_pair(LOGLEVEL_ERROR, wxString(c.line)));
        EXPECT_EQ(State("/dev/pts/9"), c.state);
        EXPECT_EQ(Journaled("TavorinStudio::ClearData(true)"), c.clears) << c.line;
        // The button refuses as well.
        PressButton(&Dialog(), "config_serial_connect");
    }
    EXPECT_EQ(Calls("ConnectionUpdate("), 0U);
    EXPECT_EQ(Calls("ConnectionRemove("), 0U);
}

TEST_F(ConnectionStates, LinesNameThePortByItsLabel)
{
    ListAndSelect("/dev/ttyUSB0", "Dev [x]");
    // A fixed clock makes the time of opening predictable. It is needed for the first report only
    // and is put back right after it.
    const auto clock = std::make_shared<ManualGuiClock>(1700000000);
    const std::shared_ptr<GuiClock> previous = SetGuiClock(clock);
    Dialog().OnSerialUpdate("/dev/ttyUSB0", true, false, false, "opened");
    SetGuiClock(previous);
    Dialog().OnSerialUpdate("/dev/ttyUSB0", false, false, false, "Input/output error");
    // This port was never listed and has no device name, so its label is the bare path; the listed
    // one reads "Dev [x] [/dev/ttyUSB0]", with the name's own brackets kept.
    Dialog().OnSerialUpdate("/dev/ttyUSB1", true, false, false, "opened");
    // The state decides the wording of a failure: while connecting it reads "Unable to connect"
    // with the reason, while for an open port it reads "Disconnected" and the reason is dropped.
    settings.portStates["/dev/ttyUSB1"] = PORT_CONNECTING;
    Dialog().OnSerialUpdate("/dev/ttyUSB1", false, false, false, "No such file or directory");
    EXPECT_EQ(DialogLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                 {LOGLEVEL_OK, "Connected to Dev [x] [/dev/ttyUSB0]."},
                                 {LOGLEVEL_ERROR, "Disconnected from Dev [x] [/dev/ttyUSB0]."},
                                 {LOGLEVEL_OK, "Connected to /dev/ttyUSB1."},
                                 {LOGLEVEL_ERROR, "Unable to connect to /dev/ttyUSB1: No such file or directory"},
                             }));
    EXPECT_EQ(settings.connectionSettings["/dev/ttyUSB0"].lastOpened,
              tavorin::utils::timeToString(1700000000, L"%F %T", true));
    // Each of the two failure reports removes its connection, although the user closed neither.
    EXPECT_EQ(Calls("ConnectionRemove("), 2U);
}

TEST_F(ConnectionStates, ReplaysOnlyLogALine)
{
    StartAndRefresh();
    // The "log:" prefix marks a replay; it is cut off, and the rest is shown in quotes.
    Dialog().OnSerialUpdate("log:/tmp/a.tvlog", true, true, true, "");
    Dialog().OnSerialUpdate("log:/tmp/a.tvlog", false, true, true, "stopped");
    EXPECT_EQ(DialogLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                 {LOGLEVEL_OK, "Replay of '/tmp/a.tvlog' started."},
                                 {LOGLEVEL_OK, "Replay of '/tmp/a.tvlog' stopped."},
                             }));
    // A replay is no port: it must leave no entry that the start-up pass could later try to open.
    EXPECT_TRUE(settings.portStates.empty());
    EXPECT_EQ(Calls("ConnectionRemove("), 0U);
}

TEST_F(ConnectionStates, StartUpReopensOnlyPortsSavedOpenAndPresent)
{
    // Kept apart from the fixture's settings, so that the states have to pass through the file to
    // get there.
    TavorinStudioConfig saved;
    for (const char* port : {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}) {
        saved.connectionSettings[port] = tavorin::ConnectionSettings(wxString(port).ToStdWstring(),
                                                                     tavorin::CONNECTION_SERIAL);
    }
    saved.connectionSettings["eth9"] = tavorin::ConnectionSettings(L"eth9", tavorin::CONNECTION_ETHERNET);
    saved.connectionSettings["eth9"].ethernetSettings.macAddress = L"00:11:22:33:44:55";
    // The four ports cover the cases: ttyUSB0 and eth9 are saved open and present, ttyUSB1 is
    // saved open but absent, and ttyUSB2 is present but was not saved open.
    saved.portStates["/dev/ttyUSB0"] = PORT_OPEN;
    saved.portStates["/dev/ttyUSB1"] = PORT_OPEN;
    saved.portStates["eth9"] = PORT_OPEN;
    RestartWith(saved);
    // Proves that the open state survived the file; otherwise finding ttyUSB1 not connected after
    // the pass would show nothing.
    ASSERT_EQ(State("/dev/ttyUSB1"), PORT_OPEN);
    library->serialPorts = {{L"/dev/ttyUSB0", L""}, {L"/dev/ttyUSB2", L""}};
    library->networkAdapters = {{L"eth9", L"00:11:22:33:44:55"}};
    // Hides adapters from the list, yet eth9 is opened below: the pass does not depend on what the
    // list shows.
    settings.showNetworkAdapters = false;

    Dialog().Initialize();
    EXPECT_FALSE(Dialog().IsInitializing());
    // Two requests, ttyUSB0 first and then eth9; the assertion also guards the indexing that
    // follows.
    ASSERT_EQ(library->connectionUpdates.size(), 2U);
    EXPECT_EQ(library->connectionUpdates[0].serialSettings.device, L"/dev/ttyUSB0");
    // Adapters are known by their adapter name, as they were stored.
    EXPECT_EQ(library->connectionUpdates[1].ethernetSettings.adapterName, L"eth9");
    EXPECT_EQ(library->connectionUpdates[1].ethernetSettings.macAddress, L"00:11:22:33:44:55");
    EXPECT_EQ(State("/dev/ttyUSB0"), PORT_CONNECTING);
    EXPECT_EQ(State("eth9"), PORT_CONNECTING);
    EXPECT_EQ(State("/dev/ttyUSB1"), PORT_NOT_CONNECTED);

    // The refresh after the pass fills the list; an absent port that comes
    // back is listed, not opened.
    library->serialPorts[L"/dev/ttyUSB1"] = L"";
    Dialog().UpdateSerialPorts(false);
    EXPECT_EQ(RowImage(List(), RowOf("/dev/ttyUSB1")), 1);
    EXPECT_EQ(RowImage(List(), RowOf("/dev/ttyUSB2")), 1);
    // Still the two requests of the pass: the refresh opened nothing.
    EXPECT_EQ(library->connectionUpdates.size(), 2U);
    EXPECT_EQ(State("/dev/ttyUSB1"), PORT_NOT_CONNECTED);
}

TEST_F(ConnectionStates, StatesOfAnAppliedProjectThatArePendingAreForgotten)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L""}, {L"/dev/ttyUSB1", L""}};
    Dialog().Initialize();
    // Written after a first pass, as if a project saved in the middle of a request had been
    // applied.
    settings.portStates["/dev/ttyUSB0"] = PORT_CLOSED_BY_USER;
    settings.portStates["/dev/ttyUSB1"] = PORT_CONNECTING;
    Dialog().Initialize();
    // No link exists for either port, so no report would ever end these states; the pass resets
    // them and opens nothing.
    EXPECT_EQ(State("/dev/ttyUSB0"), PORT_NOT_CONNECTED);
    EXPECT_EQ(State("/dev/ttyUSB1"), PORT_NOT_CONNECTED);
    EXPECT_TRUE(library->connectionUpdates.empty());
}

// Links opened before the pass (an external link, a pseudo-terminal) are no
// detected serial ports; while the library has them they stay as they are.
TEST_F(ConnectionStates, ThePassKeepsThePortsTheLibraryHas)
{
    library->serialPorts = {{L"/dev/ttyUSB0", L""}};
    settings.portStates["external"] = PORT_OPEN;
    settings.portStates["/dev/pts/7"] = PORT_CONNECTING;
    settings.portStates["/dev/pts/8"] = PORT_OPEN;
    // Only two of the three ports have a link. Open and connecting are both kept for those, while
    // /dev/pts/8 is neither linked nor listed and falls back to not connected.
    library->existingLinks = {L"external", L"/dev/pts/7"};
    Dialog().Initialize();
    EXPECT_EQ(State("external"), PORT_OPEN);
    EXPECT_EQ(State("/dev/pts/7"), PORT_CONNECTING);
    EXPECT_EQ(State("/dev/pts/8"), PORT_NOT_CONNECTED) << "saved open, but no link";
    EXPECT_TRUE(library->connectionUpdates.empty()) << "nothing is opened again";
}

TEST_F(ConnectionStates, TheMainFramesStartUpCallRunsThePass)
{
    // Only the state is set here, with no connection record for the port; the pass opens it all
    // the same.
    settings.portStates["/dev/ttyUSB0"] = PORT_OPEN;
    library->serialPorts = {{L"/dev/ttyUSB0", L""}};
    frame->StartUpCall();
    EXPECT_EQ(Journaled("ConnectionDialog::Initialize()"), 1U);
    EXPECT_FALSE(Dialog().IsInitializing());
    EXPECT_EQ(State("/dev/ttyUSB0"), PORT_CONNECTING);
}

TEST_F(ConnectionStates, EmptyPortsAreRefused)
{
    StartAndRefresh();
    EXPECT_FALSE(Dialog().StoreSerialSettings(""));
    Dialog().CloseSerial("");
    EXPECT_EQ(Calls("ConnectionRemove("), 0U);
    // An empty name must not slip into the map as a port of its own.
    EXPECT_TRUE(settings.portStates.empty());
}

}  // namespace
}  // namespace studio::test
