// The expert dialog's apply path against simulated nodes: the global page
// reaches the checked nodes, all nodes or the selected row after one
// question, with the item bytes the nodes received; the broadcast box, the
// answer that refills the page, and the store countdown after a send.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "data/command/ServiceCommands.h"
#include "wx/app/CommandLine.h"
#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"

namespace studio::test {
namespace {

// The global page set as in the record's byte example; the item node 5 gets.
constexpr const char* kApplyGlobalItem = "0C 90 13 00 00 64 00 01 0A 03 07 00";
// The row and column-header menu commands are expected to ask this same question, although they
// send to the selected row alone.
constexpr const char* kApplyToChecked =
    "Are you sure you want to send the (modified) Global configuration to all checked nodes?";

// Helpers for filling the global page and reading back what an apply left in the log and in the
// store message. The tests share one filled page, so one expected item serves them all.
class SensorConfigExpertApplyLive : public SensorConfigExpertSends {
protected:
    // Puts the page into the state that kApplyGlobalItem encodes; a value changed here has to
    // change there too. The Global page must already be showing, because the controls are looked
    // up by name and used without a null check.
    void SetGlobalPage()
    {
        // The first element is spelled out as a pair so that the list's type can be deduced; the
        // braced elements after it convert to that type.
        for (const auto& [name, on] : {std::pair<const char*, bool>{"enable_sampling", true},
                                       {"enable_transmit", true},
                                       {"enable_zero_packets", false},
                                       {"disable_auto_start", false},
                                       {"enable_boot_event", true}}) {
            dynamic_cast<wxCheckBox*>(Control((std::string("sensor_settings_global_") + name).c_str()))->SetValue(on);
        }
        Type("sensor_settings_global_boot_event_channel", "7");
        Type("sensor_settings_global_sampling_rate", "100");
        Type("sensor_settings_global_frame_size", "10");
        for (const auto& [name, item] : {std::pair<const char*, int>{"transmit_type", 3},
                                         {"trigger_source", 1},
                                         {"timer_source", 0}}) {
            // SetValue on a check box and SetSelection on a choice raise no wx event, so these
            // settings reach the item only if the page is read when the configuration is built.
            auto* choice = dynamic_cast<wxChoice*>(Control((std::string("sensor_settings_global_") + name).c_str()));
            choice->SetSelection(item);
        }
    }
    // Joins level and text of the newest line, as in "3 Sending configuration to Node 5.", so one
    // comparison covers both. An empty log gives an empty string.
    std::string LastLog()
    {
        const auto lines = LogLines();
        return lines.empty() ? "" : std::to_string(lines.back().first) + " " + lines.back().second;
    }
    std::string AutoStoreLabel() const
    {
        return dynamic_cast<wxStaticText*>(Control("sensor_settings_autostore_message"))->GetLabel().ToStdString();
    }
};

// Runs one dialog through no checked node, a declined question, an accepted one, a broadcast and a
// refill. The order matters: each step relies on the checks and the sent mark left by the step
// before.
TEST_F(SensorConfigExpertApplyLive, TheGlobalPageReachesCheckedNodesAllNodesOrNone)
{
    liveNodes = {DefaultNode(kLiveNode), DefaultNode(6), DefaultNode(7)};
    StartLive();
    // A fatal assertion inside StartLive returns from that helper alone, so the test has to stop
    // itself before it uses a half-built dialog.
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    ASSERT_EQ(SelectedPath(), "Global");
    SetGlobalPage();
    CheckNodes({});
    // Keeps traffic from the start-up and the selection out of the first Sent() result.
    MarkSent();

    // With no row checked the apply stops before the question, leaving just a hint in the info
    // bar.
    EXPECT_EQ(Apply(), std::vector<std::string>{});
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Check the nodes that should receive the (modified) configuration!");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_INFORMATION);
    EXPECT_EQ(Sent(), Sends{});

    CheckNodes({kLiveNode});
    // The log length is taken before the declined question, to show that answering No adds no line
    // as well as sending nothing.
    const std::size_t logged = LogLines().size();
    EXPECT_EQ(Apply(wxNO), std::vector<std::string>{kApplyToChecked});
    EXPECT_EQ(Sent(), Sends{});
    EXPECT_EQ(LogLines().size(), logged);

    EXPECT_EQ(Apply(), std::vector<std::string>{kApplyToChecked});
    // Reading Sent() also moves the mark: the broadcast further down is expected alone, without
    // this item, though MarkSent is not called in between.
    EXPECT_EQ(Sent(), Sends{To(kLiveNode, kApplyGlobalItem)});
    EXPECT_EQ(LastLog(), "3 Sending configuration to Node 5.");

    // Broadcast leaves the rows' checks as they are, out of reach.
    SetBroadcast(true);
    wxCheckedListCtrl* list = dialog->GetNodeList();
    for (const unsigned node : {kLiveNode, 6u, 7u}) {
        EXPECT_FALSE(list->IsEnabled(Row(node))) << node;
        EXPECT_EQ(list->IsChecked(Row(node)), node == kLiveNode) << node;
    }
    EXPECT_EQ(Apply(), std::vector<std::string>{
                           "Are you sure you want to broadcast the (modified) Global configuration to all nodes?"});
    // A broadcast is one item to address 0xFFFF, not one for each of the three nodes. Its bytes
    // equal those sent to node 5 directly.
    EXPECT_EQ(Sent(), Sends{To(0xFFFF, kApplyGlobalItem)});
    SetBroadcast(false);
    for (const unsigned node : {kLiveNode, 6u, 7u}) {
        EXPECT_TRUE(list->IsEnabled(Row(node))) << node;
        EXPECT_EQ(list->IsChecked(Row(node)), node == kLiveNode) << node;
    }

    // A change made on the node comes back with its answer and fills the page.
    FocusNode(kLiveNode);
    // The page still holds the typed 100, so 250 can come only from the node. Merging into the
    // simulated device leaves the page alone; the request button has to fetch the value.
    tavorin::TavorinConfig changed;
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 250;
    changed.AddConfig(global);
    device->MergeConfig(kLiveNode, changed);
    Press("sensor_settings_node_list_request");
    auto* rate = dynamic_cast<wxComboBox*>(Control("sensor_settings_global_sampling_rate"));
    // The answer arrives through the event loop, so the value is polled; on a timeout the message
    // prints what the box held instead.
    EXPECT_TRUE(PumpUntil([&] { return rate->GetValue() == "250"; })) << rate->GetValue();
}

// Two nodes are checked so that a refusal reported per node would show up as a doubled line in the
// bar.
TEST_F(SensorConfigExpertApplyLive, ARefusedSendIsShownOnceInTheInfoBar)
{
    liveNodes = {DefaultNode(kLiveNode), DefaultNode(6)};
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    SetGlobalPage();
    CheckNodes({kLiveNode, 6});
    MarkSent();
    // The port state is changed only after the nodes are loaded and the page is filled, so nothing
    // but the send meets the closed port.
    settings.portStates[kLiveLinkName] = PORT_NOT_CONNECTED;

    // The question still comes first; the refusal follows the Yes.
    EXPECT_EQ(Apply(), std::vector<std::string>{kApplyToChecked});
    const std::string refused = "Port " + kLiveLinkName.ToStdString() + " is not started.";
    EXPECT_EQ(dialog->GetInfoBarMessage(), refused) << "one line for both nodes";
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_EQ(LastLog(), "0 " + refused);
}

// Time is driven by hand: the test moves the clock and calls the frame's timer handler itself, so
// the countdown does not wait on real seconds.
TEST_F(SensorConfigExpertApplyLive, ASentGlobalPageIsStoredAfterTheCountdown)
{
    settings.autoStoreSettings = true;
    settings.timeoutStoreConfig = 2;
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    // The window's start-up ends as the program's does: its timer runs the countdowns.
    frame->SetOptions(ReadCommandLine({L"-m", L"2"}, 0).options);
    settings.portStates[kLiveLinkName] = PORT_OPEN;
    Idle();
    // Checks the label on its own before a real countdown writes to it: the text is shown as
    // given, and an empty one clears it. The 3s here is unrelated to the timeout of 2.
    dialog->SetStoreConfigMessage("Storing settings permanently in 3s...");
    EXPECT_EQ(AutoStoreLabel(), "Storing settings permanently in 3s...");
    dialog->SetStoreConfigMessage("");
    EXPECT_EQ(AutoStoreLabel(), "");

    FocusNode(kLiveNode);
    SetGlobalPage();
    CheckNodes({kLiveNode});
    MarkSent();
    EXPECT_EQ(Apply(), std::vector<std::string>{kApplyToChecked});
    EXPECT_EQ(Sent(), Sends{To(kLiveNode, kApplyGlobalItem)});
    // This is a reference into the frame, so the entry is inspected now, before the ticks below
    // can change the list.
    const auto& countdowns = frame->GetStoreConfigCountdowns();
    ASSERT_EQ(countdowns.size(), 1u);
    EXPECT_EQ(countdowns[0].node, kLiveNode);
    EXPECT_EQ(countdowns[0].port, kLiveLinkName);

    // Counts the store requests that reached node 5; group and type are both compared so that
    // other commands to the node do not count.
    const auto stores = [this] {
        unsigned count = 0;
        for (const tavorin::sim::FlashRecord& command : device->CommandRecords()) {
            count += command.address == kLiveNode && command.request.GetGroup() == 1 &&
                     command.request.GetType() == tavorin::ServiceStoreConfig;
        }
        return count;
    };
    std::vector<std::string> labels;
    for (int second = 0; second < 3; ++second) {
        // The clock moves before the tick, so the handler finds one more second gone. With a
        // timeout of 2 the first tick leaves 1s, the second ends the countdown and clears the
        // label, and the third shows that it stays clear.
        clock->SetSeconds(clock->Seconds() + 1);
        wxTimer timer;
        wxTimerEvent tick(timer);
        frame->OnTimer(tick);
        Idle();
        labels.push_back(AutoStoreLabel());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Storing settings permanently in 1s...", "", ""}));
    // The label clears on the frame's side, while the command still has to travel to the node, so
    // its arrival is polled.
    EXPECT_TRUE(PumpUntil([&] { return stores() == 1; })) << stores();
}

// Covers which nodes get an item: checked nodes without the record are skipped, the menu commands
// use the selected row, and pages that build nothing end in a log line without a question.
TEST_F(SensorConfigExpertApplyLive, OneQuestionForEveryNodeThatHasTheRecordAndNoneWhenNothingIsBuilt)
{
    // Node 5 holds no global record.
    LiveNode radioOnly{kLiveNode, 1, {}};
    radioOnly.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    liveNodes = {radioOnly, DefaultNode(6), DefaultNode(7)};
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    NotingBeside();
    // Node 6 is focused because node 5 has no global record to fill the page from.
    FocusNode(6);
    Select("Global");
    SetGlobalPage();
    CheckNodes({kLiveNode, 6, 7});
    MarkSent();
    EXPECT_EQ(Apply(), std::vector<std::string>{kApplyToChecked});
    // Three nodes were checked, but node 5 gets nothing and its gap raises no second question.
    EXPECT_EQ(Sent(), (Sends{To(6, kApplyGlobalItem), To(7, kApplyGlobalItem)}));

    // "Apply selected config" from either menu: the selected row alone,
    // whatever the box says.
    SetBroadcast(true);
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "column header" : "row");
        // The menu path does not go through Apply(), which hands back its questions, so the
        // recorded ones are cleared and read directly.
        questions.clear();
        header ? ChooseFromHeaderMenu(kApplySelectedItem) : ChooseFromRowMenu(kApplySelectedItem);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, kApplyToChecked);
        // Neither 0xFFFF nor the checked node 7 appears: the menu command overrides both the
        // broadcast box and the checks.
        EXPECT_EQ(Sent(), Sends{To(6, kApplyGlobalItem)});
    }
    // A broadcast is built from the selected row's node: without one, nothing.
    // (The list left alone keeps the tree and its item.)
    questions.clear();
    own->nodeListActs = false;
    Unfocus();
    ASSERT_EQ(SelectedPath(), "Global");
    EXPECT_EQ(Apply(), std::vector<std::string>{});
    EXPECT_EQ(LastLog(), "1 Unable to create the Global configuration.");
    EXPECT_EQ(Sent(), Sends{});
    SetBroadcast(false);
    own->nodeListActs = true;
    FocusNode(6);

    // Items whose page builds nothing for these nodes: no question, one line.
    wxTreeCtrl* tree = Tree();
    // The branches are added by hand so that their paths can be selected. Only "Custom Channels"
    // is looked up, as it is already in the tree.
    const wxTreeItemId root = tree->GetRootItem();
    const wxTreeItemId sensors = tree->AppendItem(root, "Sensors");
    tree->AppendItem(sensors, "Accelerometer");
    tree->AppendItem(tree->AppendItem(root, "vyraDAQ"), "Channel 1");
    tree->AppendItem(tree->AppendItem(root, "Analog Inputs (All)"), "Input 2");
    tree->AppendItem(tree->AppendItem(tree->AppendItem(root, "Power Management"), "Bipolar"), "PH1");
    tree->AppendItem(Item("Custom Channels"), "Channel 3");
    // Each pair holds the path to select and the name expected in the log line. The name follows
    // the kind of page, not the leaf: "Power Management/Bipolar/PH1" is reported as "Power
    // Management".
    const std::pair<const char*, const char*> nothing[] = {
        {"Sensors/Accelerometer", "Accelerometer"},
        {"vyraDAQ/Channel 1", "vyraDAQ"},
        {"Analog Inputs (All)/Input 2", "Analog Input"},
        {"Power Management/Bipolar/PH1", "Power Management"},
        {"Custom Channels/Channel 3", "Custom Channel"},
        {"Sensors", "Sensors"},
    };
    for (const auto& [item, name] : nothing) {
        SCOPED_TRACE(item);
        Select(item);
        EXPECT_EQ(Apply(), std::vector<std::string>{});
        EXPECT_EQ(LastLog(), std::string("1 Unable to create the ") + name + " configuration.");
    }
    // One check after the loop is enough, since Sent() covers everything since its last call and
    // so all six items.
    EXPECT_EQ(Sent(), Sends{});
}

// The same page over a serial link: the simulated node on a pseudo-terminal.
class SensorConfigExpertApplyLiveOnTerminal : public SensorConfigExpertApplyLive {
protected:
    // The link is released before the base teardown, while the frame is still there. The condition
    // covers a test that stopped before either object existed, and the opened flag tells the
    // release whether the link had come up.
    void TearDown() override
    {
        if (frame != nullptr && onTerminal) {
            ReleaseSimLink(terminalPort, opened, listener, *onTerminal);
        }
        SensorConfigExpertApplyLive::TearDown();
    }

    // Declared before the device attached to it, so it is destroyed after that device.
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> onTerminal;
    wxString terminalPort;
    bool opened = false;
};

// Builds frame, link and dialog step by step instead of calling StartLive, because the port name
// is known only once the pseudo-terminal exists.
TEST_F(SensorConfigExpertApplyLiveOnTerminal, TheGlobalPageReachesTheNodeOverASerialLink)
{
    onTerminal = std::make_unique<tavorin::sim::SimDevice>(tavorin::sim::SimDevice::Options{});
    tavorin::sim::SimNodeSpec node;
    node.address = kLiveNode;
    node.identity = tavorin::sim::NodeIdentity::Node(1, kLiveNode);
    node.config = DefaultNode().config;
    onTerminal->AddNode(node);
    onTerminal->Attach(terminal);
    terminalPort = wxString::FromUTF8(terminal->SlavePath());
    settings.portStates[terminalPort] = PORT_OPEN;
    MakeFrame();
    frame->SetUserMode(2);
    listener = frame->GetGuiListener();
    // The listener is registered before the link opens, so that nothing reported during opening is
    // missed.
    tavorin::ConnectionAddListener(listener, L"");
    ASSERT_TRUE(OpenSimLink(terminalPort));
    opened = true;
    frame->SelectConnection({terminalPort, "", 0, 1}, false);
    Idle();
    MakeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    // Uses find because the port may have no entry yet while the dialog waits for the node's first
    // answer.
    const auto known = [this] {
        const auto& ports = dialog->GetWorkingConfigs();
        const auto port = ports.find(terminalPort);
        return port != ports.end() && port->second.count(kLiveNode) != 0;
    };
    ASSERT_TRUE(PumpUntil(known));
    Idle();
    FocusNode(kLiveNode);
    ASSERT_EQ(SelectedPath(), "Global");
    SetGlobalPage();
    CheckNodes({kLiveNode});
    EXPECT_EQ(Apply(), std::vector<std::string>{kApplyToChecked});
    const std::vector<std::uint8_t> expected = Bytes(kApplyGlobalItem);
    // Looks for a configuration write to node 5 with exactly the expected bytes. Read requests are
    // skipped, and other records may come before it.
    const auto received = [&] {
        for (const tavorin::sim::ConfigRecord& record : onTerminal->ConfigRecords()) {
            if (record.address == kLiveNode && !record.request && record.item == expected) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(PumpUntil(received));
}

// Calls each operation on a layout where a control it needs goes by another name. Each must return
// after a single debug line, in call order, rather than use a missing control.
TEST_F(SensorConfigExpert, RequestApplyAndRadioWithoutTheirControlsNameTheOperation)
{
    UseLayoutVariant([](std::string& text) {
        for (const std::string name : {"sensor_settings_node_list_broadcast", "sensor_settings_autostore_message",
                                       "sensor_settings_radio_wor_channel"}) {
            // Rename returns a function, which is applied to the layout text at once; the controls
            // stay in the layout but can no longer be found by their expected names.
            Rename(name, name + "_elsewhere")(text);
        }
    });
    ASSERT_NE(MakeDialog(), nullptr);
    wxCommandEvent none;
    dialog->OnSetConfig(true);
    dialog->OnGetConfig(false, true);
    dialog->OnButtonGetAll(none);
    dialog->OnCheckBroadcast(none);
    dialog->SetStoreConfigMessage("Storing settings permanently in 3s...");
    tavorin::TavorinConfig radio;
    radio.AddConfig(std::make_shared<tavorin::RadioConfig>());
    // The two radio calls also report through their results: false when the page could not be
    // filled, null when no record could be read from it.
    EXPECT_FALSE(dialog->UseRadioConfig(radio));
    EXPECT_EQ(dialog->GetRadioConfig(5), nullptr);
    std::vector<std::string> reported;
    for (const auto& [level, text] : LogLines()) {
        EXPECT_EQ(level, LOGLEVEL_DEBUG) << text;
        reported.push_back(text);
    }
    const std::vector<std::string> expected{
        "SensorConfig: OnSetConfig resource unavailable",
        "SensorConfig: OnGetConfig resource unavailable",
        "SensorConfig: OnButtonGetAll resource unavailable",
        "SensorConfig: OnCheckBroadcast resource unavailable",
        "SensorConfig: SetStoreConfigMessage resource unavailable",
        "SensorConfig: UseRadioConfig resource unavailable",
        "SensorConfig: GetRadioConfig resource unavailable",
    };
    EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace studio::test
