// The IO port dialog's action buttons: apply after a confirmation through
// the sensor-configuration dialog, request again, store with the nodes'
// answers collected on the info bar, and the factory-default reset.
#include <gtest/gtest.h>

#include <wx/choice.h>

#include "wx/devices/IOConfigFixture.h"
#include "wx/sensors/SensorSettingsBase.h"

namespace studio::test {
namespace {

using tavorin::IOCapabilityDescriptor;

// Describes the port with ioID 1, the one whose tool reads "Port 2". The id must match the
// PortEntry it is paired with in the configuration.
IOCapabilityDescriptor ApplyOutputCapabilities()
{
    IOCapabilityDescriptor capability;
    capability.ioID = 1;
    capability.capOutput5v = true;
    capability.capTriggerOutputLevel = true;
    capability.capADC = true;
    // Every page of the port loads without a warning, so that only store results reach the bar.
    capability.capSyncOutput = true;
    return capability;
}

// Builds the message that the Request and Restore buttons are expected to send. The two differ
// only in the default flag, so comparing bytes tells a plain request from a factory reset.
tavorin::TavorinConfig OtherAxisRequest(bool factoryDefault)
{
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.SetIsDefault(factoryDefault);
    request.AddConfig(tavorin::CONFIG_OTHER_AXIS, -1, tavorin::AXIS_CONFIGURATION);
    return request;
}

class IOConfigActions : public IOConfigTest {
protected:
    // Node 5's configuration reaches both dialogs, as from the node; "Port 2" toggled.
    void ShowPort2(int userMode = 0)
    {
        Make(userMode);
        auto config = IOConfig({{PortEntry(1, {IOModeID::Output, IOModeID::TriggerOutput})}, {ApplyOutputCapabilities()}, {}});
        // Apply sends through the sensor-configuration dialog, so that dialog needs the node's
        // configuration as well.
        frame->GetSensorConfigDialog(true)->ConfigUpdate("COM1", 5, config);
        Pump();
        SelectNode(5);
        ClickTool("Port 2");
        // Clearing comes last because the steps above may themselves send, ask or log. The tests
        // rely on it when they count from zero and read questions[0].
        library->sentConfigurations.clear();
        questions.clear();
        CallJournal::Get().Clear();
        // Called only for its effect: the lines logged so far are consumed, and the next call
        // returns just what came after.
        NewLog();
    }
    // Selects the item whose first word equals the mode, whatever follows the blank. If no item
    // matches, the selection silently stays as it was. SetSelection sends no event, so handlers of
    // the choice do not run.
    void ChooseMode(const wxString& mode)
    {
        auto& choice = Get<wxChoice>("ioconfig_specific_iomode_choice");
        for (unsigned item = 0; item < choice.GetCount(); ++item) {
            if (choice.GetString(item).BeforeFirst(' ') == mode) {
                choice.SetSelection(static_cast<int>(item));
            }
        }
    }
};

// Neither mode has anything to send, so pressing Apply must leave no question, message or log
// line. Nothing is cleared between the two passes, so a trace left by the first would fail the
// second too.
TEST_F(IOConfigActions, AnalogAndCapabilitiesSendAndAskNothing)
{
    ShowPort2(2);
    for (const char* mode : {"Analog", "Capabilities"}) {
        ChooseMode(mode);
        Press("ioconfig_apply");
        EXPECT_TRUE(questions.empty()) << mode;
        EXPECT_TRUE(library->sentConfigurations.empty()) << mode;
        EXPECT_TRUE(NewLog().empty()) << mode;
    }
}

TEST_F(IOConfigActions, ApplyAsksThenSendsTheTriggerPagesConfiguration)
{
    ShowPort2();
    ChooseMode("Trigger");
    // The answer has to be set before the press, since the question is answered while the button's
    // handler runs.
    answer = wxNO;
    Press("ioconfig_apply");
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].text, "Are you sure you want to send the I/O configuration to Node 5?");
    EXPECT_EQ(questions[0].caption, "Confirm");
    // The mask checks that both buttons are offered and lets other style bits, such as an icon,
    // pass.
    EXPECT_EQ(questions[0].style & (wxYES_NO), wxYES_NO);
    EXPECT_EQ(questions[0].parent, dialog);
    EXPECT_TRUE(library->sentConfigurations.empty());
    EXPECT_TRUE(NewLog().empty());

    answer = wxYES;
    Press("ioconfig_apply");
    ASSERT_EQ(library->sentConfigurations.size(), 1U);
    EXPECT_EQ(library->sentConfigurations[0].node, 5U);
    const std::vector<unsigned char> item(library->sentConfigurations[0].bytes.begin(),
                                          library->sentConfigurations[0].bytes.end());
    // The sent bytes are parsed back into a configuration, so the check covers what the node would
    // receive and not only the dialog's own objects.
    const tavorin::TavorinConfig sent(item, 5);
    // The cast gives null if port 1 carries another kind of settings, and the assertion then stops
    // the test before the pointer is used.
    const auto io = std::dynamic_pointer_cast<tavorin::IOConfiguration>(sent.GetOtherAxisConfig(1).specificSensorSettings);
    ASSERT_TRUE(io);
    EXPECT_EQ(io->ToString(), dialog->GetIOModeTrigger()->ToString());
    const auto log = NewLog();
    // At least two lines are needed: with fewer, size() - 2 would wrap around and index far
    // outside the list.
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[log.size() - 2].second, "Sending configuration to Node 5.");
    EXPECT_EQ(log.back(), (std::pair<LogLevels, std::string>{LOGLEVEL_INFO, "I/O Configuration sent successfully."}));

    // The user still agrees, but now the library refuses the message, and the last log line must
    // turn from success into an error.
    library->sendConfigurationResult = false;
    Press("ioconfig_apply");
    const auto refused = NewLog();
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), (std::pair<LogLevels, std::string>{LOGLEVEL_ERROR, "Error sending I/O Configuration."}));
}

// A replayed file's node takes nothing: the sensor-configuration dialog
// refuses the send without a word, and only the failure is logged.
TEST_F(IOConfigActions, ApplyOnAReplayLogsOnlyTheFailure)
{
    // The "log:" prefix is what makes this source a replay. ShowPort2 is not used here because it
    // delivers its configuration for COM1.
    const wxString replay = "log:/d/a.tvlog";
    Make(0, false);
    settings.portStates[replay] = PORT_OPEN;
    ConnectionInfo source;
    source.portName = replay;
    frame->SelectConnection(source, true);
    // The key is the port name with the node number. The low bits of the value hold the node, 5,
    // with 11 placed from bit 19 upward, giving 5767173.
    library->deviceInfos.insert_or_assign({replay.ToStdWstring(), 5},
                                          tavorin::DeviceInfo((std::uint64_t{11} << 19) | 5));
    frame->AddKnownNode(replay, 5);
    frame->GetSensorConfigDialog(true)->ConfigUpdate(
        replay, 5,
        IOConfig({{PortEntry(1, {IOModeID::Output, IOModeID::TriggerOutput})}, {ApplyOutputCapabilities()}, {}}));
    Pump();
    SelectNode(5);
    ClickTool("Port 2");
    ChooseMode("Trigger");
    library->sentConfigurations.clear();
    NewLog();
    answer = wxYES;
    Press("ioconfig_apply");
    // The question is still asked, so the refusal comes after the confirmation. As the questions
    // are not cleared above, the count also shows that the set-up asked none.
    EXPECT_EQ(questions.size(), 1U);
    EXPECT_TRUE(library->sentConfigurations.empty());
    // The whole log is compared, which rules out the "Sending configuration to Node 5." line of a
    // normal apply.
    EXPECT_EQ(NewLog(),
              (std::vector<std::pair<LogLevels, std::string>>{{LOGLEVEL_ERROR, "Error sending I/O Configuration."}}));
}

// One configuration message is expected, equal byte for byte to the plain request without the
// default flag, and nothing is logged.
TEST_F(IOConfigActions, RequestAsksForTheConfigurationAndThenTheCapabilities)
{
    ShowPort2();
    Press("ioconfig_request");
    ASSERT_EQ(library->sentConfigurations.size(), 1U);
    EXPECT_EQ(library->sentConfigurations[0].node, 5U);
    EXPECT_EQ(library->sentConfigurations[0].bytes, OtherAxisRequest(false).GetBytes());
    EXPECT_TRUE(NewLog().empty());
}

// Refusing must send nothing. Agreeing sends the same request with the default flag set, and the
// reset is the first thing logged.
TEST_F(IOConfigActions, RestoreAsksThenSendsTheResetRequest)
{
    ShowPort2();
    answer = wxNO;
    Press("ioconfig_restore");
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].text,
              "Are you sure you want to reset the I/O configuration of Node 5 to the factory-default settings?");
    EXPECT_TRUE(library->sentConfigurations.empty());
    answer = wxYES;
    Press("ioconfig_restore");
    ASSERT_EQ(library->sentConfigurations.size(), 1U);
    EXPECT_EQ(library->sentConfigurations[0].bytes, OtherAxisRequest(true).GetBytes());
    const auto log = NewLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().second, "Resetting the configuration of Node 5.");
}

// One run of the store test: the nodes' answers in order of arrival as node and success, then the
// complete bar text and the icon it must show.
struct StoreCase {
    std::vector<std::pair<unsigned, bool>> answers;
    const char* text;
    int icon;
};

class IOConfigStore : public IOConfigActions, public testing::WithParamInterface<StoreCase> {};

TEST_P(IOConfigStore, AnswersAreCollectedIntoTwoLines)
{
    ShowPort2();
    // The dialog must be visible, because store answers are ignored while it is hidden.
    dialog->Show();
    Press("ioconfig_store");
    // ShowPort2 emptied the journal, so these two calls, in this order, are all that the press may
    // cause.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"TavorinStudio::SendConfigStore(5, COM1)",
                                                   "TavorinStudio::ClearStoreConfigCountdown(COM1, 5)"}));
    for (const auto& [node, success] : GetParam().answers) {
        Know(3);
        dialog->OnStoreConfigResponse("COM1", node, success);
    }
    EXPECT_EQ(dialog->GetInfoBarText(), GetParam().text);
    EXPECT_EQ(dialog->GetInfoBarFlags(), GetParam().icon);
    dialog->Hide();
}

// Successes fill the first line and failures the second. With failures only, the first line stays
// empty and the text begins with a line break. A single failure is enough for the error icon.
INSTANTIATE_TEST_SUITE_P(
    Answers, IOConfigStore,
    testing::Values(StoreCase{{{3, true}, {5, true}}, "Configuration successfully saved for: Node 3, Node 5", wxICON_INFORMATION},
                    StoreCase{{{3, true}, {5, false}},
                              "Configuration successfully saved for: Node 3\nFailed to save configuration for: Node 5",
                              wxICON_ERROR},
                    StoreCase{{{5, false}}, "\nFailed to save configuration for: Node 5", wxICON_ERROR}));

// An answer counts only if a store was pressed, the dialog is shown and the connection is the
// selected one. Each condition is missing in turn before one answer meets all three.
TEST_F(IOConfigActions, StoreAnswersCountOnlyWhileCollectingForTheSelectedConnection)
{
    ShowPort2();
    dialog->OnStoreConfigResponse("COM1", 5, true);
    EXPECT_EQ(dialog->GetInfoBarText(), "") << "before any store";
    // Pressed while the dialog is still hidden. The collection starts anyway, so after Show() an
    // answer counts without a second press.
    Press("ioconfig_store");
    dialog->OnStoreConfigResponse("COM1", 5, true);
    EXPECT_EQ(dialog->GetInfoBarText(), "") << "dialog hidden";
    dialog->Show();
    dialog->OnStoreConfigResponse("COM2", 5, true);
    EXPECT_EQ(dialog->GetInfoBarText(), "") << "another connection";
    dialog->OnStoreConfigResponse("COM1", 5, true);
    EXPECT_EQ(dialog->GetInfoBarText(), "Configuration successfully saved for: Node 5");

    // Another port keeps the result; the bar's Hide button ends the collection.
    ClickTool("Port 2");
    EXPECT_EQ(dialog->GetInfoBarText(), "Configuration successfully saved for: Node 5");
    wxCommandEvent hide(wxEVT_BUTTON, IOConfigDialog::kInfoBarHideId);
    // The handler is called directly with a hand-made event. The later answer from node 5 must
    // then leave the bar text empty.
    dialog->OnHideInfoBar(hide);
    dialog->OnStoreConfigResponse("COM1", 5, true);
    EXPECT_EQ(dialog->GetInfoBarText(), "");
    dialog->Hide();
}

}  // namespace
}  // namespace studio::test
