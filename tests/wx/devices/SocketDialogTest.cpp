// The TCP forwarding dialog on the scripted library: the start button's
// state, a start and a stop from the dialog, port texts, a start the library
// refuses or fails, and the forwarding the command line starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "dll/SocketSettings.h"
#include "wx/app/CommandLine.h"
#include "wx/devices/SocketDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::PressButton;

// The positions of the two roles in the radio box, used both as its selection and as the value in
// its event.
constexpr int kClient = 0;
constexpr int kServer = 1;

class SocketForwarding : public studio::test::ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        // A skip in the base's SetUp only returns from that function, so it has to be asked for
        // here before a frame is made.
        if (IsSkipped()) {
            return;
        }
        MakeFrame();
        frame->SetUserMode(2);
        dialog = frame->GetSocketDialog(true).get();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
        // without checking it.
        ASSERT_NE(dialog, nullptr);
    }

    // The controls are looked up on each call instead of being kept, so they stay right when a
    // test points `dialog` at a new one.
    wxRadioBox* Role() const { return dynamic_cast<wxRadioBox*>(dialog->FindWindow("socket_client_server")); }
    wxTextCtrl* Host() const { return dynamic_cast<wxTextCtrl*>(dialog->FindWindow("socket_host")); }
    wxTextCtrl* Port() const { return dynamic_cast<wxTextCtrl*>(dialog->FindWindow("socket_port")); }
    wxButton* Start() const { return dynamic_cast<wxButton*>(dialog->FindWindow("socket_start")); }

    // The user's input, each raising the toolkit's event.
    void Enter(int role, const wxString& host, const wxString& port) const
    {
        // Setting the selection from code raises no event, so the radio box event is built by
        // hand. SetValue on the text fields raises its own, and with the port set last, the final
        // event finds all three inputs in place.
        Role()->SetSelection(role);
        wxCommandEvent event(wxEVT_RADIOBOX, Role()->GetId());
        event.SetEventObject(Role());
        event.SetInt(role);
        Role()->ProcessWindowEvent(event);
        Host()->SetValue(host);
        Port()->SetValue(port);
    }
    void Press()
    {
        // Cleared before the press, so Calls() afterwards holds just what this press caused.
        library->calls.clear();
        PressButton(dialog, "socket_start");
    }
    // "Start" or "Stop", and whether the inputs take input.
    void ExpectState(const char* label, bool inputsEnabled) const
    {
        EXPECT_EQ(Start()->GetLabel(), label);
        // The button is expected to be enabled under both labels, so this check suits only states
        // with enough input; the greyed-out cases are tested separately.
        EXPECT_TRUE(Start()->IsEnabled());
        EXPECT_EQ(Role()->IsEnabled(), inputsEnabled);
        EXPECT_EQ(Host()->IsEnabled(), inputsEnabled);
        EXPECT_EQ(Port()->IsEnabled(), inputsEnabled);
    }
    std::vector<wxString> Calls() const { return library->calls; }

    SocketDialog* dialog = nullptr;
};

TEST_F(SocketForwarding, TheStartButtonWantsEnoughInput)
{
    struct Case {
        int role;
        const char* host;
        const char* port;
        bool enabled;
    };
    // A port text is needed in both roles, a host only for a client. The inputs stay editable in
    // every row, even when the button is disabled.
    const Case cases[] = {
        {kServer, "", "5000", true},
        {kClient, "", "5000", false},
        {kClient, "h", "5000", true},
        {kServer, "", "", false},
        {kClient, "h", "", false},
    };
    for (const Case& c : cases) {
        Enter(c.role, c.host, c.port);
        EXPECT_EQ(Start()->IsEnabled(), c.enabled) << c.role << " '" << c.host << "' '" << c.port << "'";
        EXPECT_EQ(Start()->GetLabel(), "Start");
        EXPECT_TRUE(Port()->IsEnabled());
    }
}

TEST_F(SocketForwarding, AServerStartedFromTheDialogForwardsAllSamplesAndStops)
{
    // The start ends with a lookup of this same endpoint, empty host and port 5000, so it is
    // entered before the press.
    library->networkConnections.insert({L"", 5000});
    // A typed host does not make a server a client.
    Enter(kServer, "h", "5000");
    Press();
    // The order counts: the forwarding is set up first, then its listener is attached, then the
    // connection is looked up. The settings and filter texts come from the library's own ToString,
    // so a change of their format needs no change here.
    const std::vector<wxString> started{
        "NetworkUpdateConnection(" + wxString(tavorin::SocketSettings(L"", 5000, tavorin::MESSAGE_TEXT, 0).ToString()) +
            ", " + wxString(tavorin::StreamFilter(tavorin::SAMPLING_ALL, false, false, false, false).ToString()) + ")",
        "ConnectionAddListener(listener, \"\")", "NetworkFindConnection(\"\", 5000)"};
    EXPECT_EQ(Calls(), started);
    ASSERT_EQ(library->networkUpdates.size(), 1u);
    // The typed "h" stays in the field but must not reach the settings, where an empty host name
    // stands for the server.
    EXPECT_EQ(library->networkUpdates[0].first.hostname, L"");
    EXPECT_EQ(library->networkUpdates[0].second.forwardSamples, tavorin::SAMPLING_ALL);
    ASSERT_EQ(library->listeners.size(), 1u);
    // The listener attached to the library and the one the dialog keeps must be the same object,
    // as the stop removes it again.
    EXPECT_EQ(library->listeners[0], library->networkListener);
    EXPECT_EQ(dialog->GetTcpListener(), library->networkListener);
    ExpectState("Stop", false);

    // The same button now stops the forwarding.
    Press();
    // The forwarding goes first and its listener after it. The closing lookup asks for port 0
    // because the dialog has no connection left.
    const std::vector<wxString> stopped{"NetworkRemoveConnection(\"\", 5000)",
                                        "ConnectionRemoveListener(listener, \"\")", "NetworkFindConnection(\"\", 0)"};
    EXPECT_EQ(Calls(), stopped);
    EXPECT_TRUE(library->listeners.empty());
    EXPECT_EQ(dialog->GetTcpListener(), nullptr);
    ExpectState("Start", true);
    // Stopping keeps the typed texts, so another press could start the same forwarding again.
    EXPECT_EQ(Host()->GetValue(), "h");
    EXPECT_EQ(Port()->GetValue(), "5000");
}

TEST_F(SocketForwarding, AClientGoesToItsHost)
{
    library->networkConnections.insert({L"example.org", 7000});
    Enter(kClient, "example.org", "7000");
    Press();
    ASSERT_EQ(library->networkUpdates.size(), 1u);
    // In contrast to the server, the typed host has to arrive in the settings.
    EXPECT_EQ(library->networkUpdates[0].first.hostname, L"example.org");
    EXPECT_EQ(library->networkUpdates[0].first.port, 7000u);
    ExpectState("Stop", false);
}

TEST_F(SocketForwarding, PortTextsAreReadAsLeadingDigits)
{
    struct Case {
        const char* text;
        unsigned started;  // 0: nothing happens
    };
    // The leading blank of " 42abc" is skipped and reading ends at the first letter, which gives
    // 42. A text without a leading number, a zero or a negative one starts nothing, nor does
    // 70000, which is above the largest port, 65535.
    const Case cases[] = {{" 42abc", 42}, {"0", 0}, {"-5", 0}, {"abc", 0}, {"70000", 0}, {"65535", 65535}};
    for (const Case& c : cases) {
        Enter(kServer, "", c.text);
        library->networkUpdates.clear();
        Press();
        if (c.started == 0) {
            // Not a single library call may follow, not even a lookup.
            EXPECT_TRUE(Calls().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(library->networkUpdates.size(), 1u) << c.text;
        EXPECT_EQ(library->networkUpdates[0].first.port, c.started);
        // Without it the dialog would still be forwarding, and the next row's press would stop
        // instead of start.
        Press();  // the stop
    }
}

TEST_F(SocketForwarding, ARefusedOrFailedStartShowsStartAndTheNextPressOnlyClears)
{
    struct Case {
        const char* what;
        bool throws;
    };
    for (const Case c : {Case{"refused", false}, Case{"failed", true}}) {
        SCOPED_TRACE(c.what);
        // Without a listener to return, the library refuses the start; this holds for both rows,
        // and the second one also throws.
        library->networkListener = nullptr;
        if (c.throws) {
            // Keyed by the name of the call; the text comes back in the log line checked below.
            library->failures["NetworkUpdateConnection"] = "bind: address in use";
        }
        // Pending log lines are delivered first, so the mark counts everything older than this
        // row's start.
        Pump();
        const std::size_t mark = frame->GetLogLines().size();
        Enter(kServer, "", "5000");
        Press();
        EXPECT_TRUE(library->listeners.empty());
        EXPECT_EQ(dialog->GetTcpListener(), nullptr);
        ExpectState("Start", true);
        Pump();
        const auto lines = frame->GetLogLines();
        if (c.throws) {
            ASSERT_EQ(lines.size(), mark + 1);
            EXPECT_EQ(lines.back(), std::make_pair(LOGLEVEL_ERROR, wxString("SocketDialog: bind: address in use")));
        } else {
            // A refusal without an exception leaves no line in the log.
            EXPECT_EQ(lines.size(), mark);
        }
        // The inputs are still valid and the button says "Start", yet this press only makes the
        // lookup with port 0 and no new start. It also leaves the dialog ready for the next row,
        // whose first press has to be a real start.
        Press();
        EXPECT_EQ(Calls(), std::vector<wxString>{"NetworkFindConnection(\"\", 0)"});
        ExpectState("Start", true);
    }
}

TEST_F(SocketForwarding, TheCommandLineStartsWithItsOwnFilter)
{
    struct Case {
        std::vector<std::wstring> arguments;
        int role;
        const char* host;
        const char* port;
        bool started;
        const char* label;
        const char* logged;
    };
    // A port alone makes a server and starts it. A server name makes a client, but the port stays
    // "0" and nothing starts. The port 70000 is shown in the field as given, though it is refused
    // with a log line.
    const Case cases[] = {
        {{L"--port", L"5000"}, kServer, "", "5000", true, "Stop", nullptr},
        {{L"--server", L"h"}, kClient, "h", "0", false, "Start", nullptr},
        {{L"--port", L"70000"}, kServer, "", "70000", false, "Start", "SocketDialog: TCP port out of range: 70000"},
    };
    library->networkConnections.insert({L"", 5000});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // The old dialog is dropped so that each row's options meet a new one.
        frame->GetSocketDialog(false).reset();
        library->networkUpdates.clear();
        Pump();
        const std::size_t mark = frame->GetLogLines().size();
        std::vector<std::wstring> arguments{L"-m", L"2"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        frame->SetOptions(studio::ReadCommandLine(arguments, 0).options);
        // Fetched without asking for its creation, so a dialog found here was made by SetOptions.
        dialog = frame->GetSocketDialog(false).get();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Role()->GetSelection(), c.role);
        EXPECT_EQ(Host()->GetValue(), c.host);
        EXPECT_EQ(Port()->GetValue(), c.port);
        // The inputs are locked only while forwarding. The button is expected to be enabled for
        // the ports "0" and "70000" too.
        ExpectState(c.label, !c.started);
        ASSERT_EQ(library->networkUpdates.size(), c.started ? 1u : 0u);
        if (c.started) {
            // The opposite of a start from the dialog, which forwards all samples and has the four
            // other flags off.
            const tavorin::StreamFilter& filter = library->networkUpdates[0].second;
            EXPECT_EQ(filter.forwardSamples, tavorin::SAMPLING_NONE);
            EXPECT_TRUE(filter.forwardConfig);
            EXPECT_TRUE(filter.forwardCommand);
            EXPECT_TRUE(filter.forwardState);
            EXPECT_FALSE(filter.forwardProgress);
        }
        Pump();
        const auto lines = frame->GetLogLines();
        // The search begins at the mark, so a message from an earlier row can't count for this
        // one.
        const bool logged = std::find(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                                      std::make_pair(LOGLEVEL_ERROR, wxString(c.logged != nullptr ? c.logged : ""))) !=
                            lines.end();
        EXPECT_EQ(logged, c.logged != nullptr);
    }
}

}  // namespace
