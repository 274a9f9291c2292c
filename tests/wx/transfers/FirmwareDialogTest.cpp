// The firmware dialog's shell and file side: construction, the library
// requests it queues, the validation switches, the control rules, the file
// choice, the details pane and closing.
#include <gtest/gtest.h>

#include <wx/collheaderctrl.h>
#include <wx/file.h>
#include <wx/filedlg.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/transfers/FirmwareDialogFixture.h"

namespace studio::test {
namespace {

using tavorin::DEVICE_CONNECTION_SERIAL;

// Adds nothing to the shared fixture; it gives the tests their suite name and is the base of
// FirmwareControls below.
class FirmwareDialogShell : public FirmwareDialogTest {};

// The file chooser answered with OK and a file: the toolkit's chooser selects
// a file only once it has read its folder, on the event loop.
class ChosenFirmwareFile : public wxExpectModalBase<wxFileDialog> {
public:
    // Keeps its own copy of the path, so a temporary string may be passed in.
    explicit ChosenFirmwareFile(const wxString& path) : m_path(path) {}

protected:
    // Runs in place of the chooser's modal loop, and what it returns is what the dialog under test
    // gets back from ShowModal.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        // Setting the path alone isn't enough. The button handler reads the path as soon as this
        // method returns, so the event loop is pumped until the chooser reports the file as its
        // own. After ten seconds the wait ends with a failed expectation instead of a hang, and OK
        // is still returned.
        dialog->SetPath(m_path);
        EXPECT_TRUE(PumpUntil([&] { return dialog->GetPath() == m_path; }, std::chrono::seconds(10)));
        return wxID_OK;
    }

private:
    wxString m_path;
};

// With one needed control left out of the layout, the constructor logs a single debug line and
// gives up before it has a tree.
TEST_F(FirmwareDialogShell, ConstructorNeedsItsControls)
{
    BuildWithout("firmware_details_button_panel");
    // The whole list is compared, so a second missing-control line would fail the test as well.
    EXPECT_EQ(MissingControlLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                         {LOGLEVEL_DEBUG, "FirmwareDialog: Constructor resource unavailable"}}));
    EXPECT_EQ(dialog->GetTree(), nullptr);
}

// The counterpart of the test above: with nothing left out there is no such line, and both lists
// exist. This ties the line above to the control that was removed.
TEST_F(FirmwareDialogShell, FullLayoutReportsNothingMissing)
{
    Shown();
    EXPECT_TRUE(MissingControlLines().empty());
    EXPECT_NE(dialog->GetTree(), nullptr);
    EXPECT_NE(dialog->GetComponentList(), nullptr);
}

// One control to leave out of the layout, and the exact log line expected from the handler that
// needs it.
struct MissingCase {
    const char* control;
    const char* line;
};

class FirmwareMissingControl : public FirmwareDialogTest, public testing::WithParamInterface<MissingCase> {};

// Each case drives the same handlers, whichever control is missing. None of them may crash, and
// the line of the case must be among those logged.
TEST_P(FirmwareMissingControl, IsReportedByItsHandler)
{
    BuildWithout(GetParam().control);
    Dialog().Show();
    Pump();
    // The event is built by hand and given straight to the handler, so the call doesn't depend on
    // a checkbox being there to click.
    wxCommandEvent event(wxEVT_CHECKBOX, 1);
    dialog->OnValidateEnable(event);
    dialog->UpdateControlsState();
    dialog->UpdatePageTitle(FirmwareDeviceInfo());
    bool found = false;
    // Further lines are tolerated as long as they are at debug level; only the line of the case
    // has to turn up.
    for (const auto& line : MissingControlLines()) {
        EXPECT_EQ(line.first, LOGLEVEL_DEBUG);
        found = found || line.second == GetParam().line;
    }
    EXPECT_TRUE(found) << GetParam().line;
}

// One case for each of the three handlers. The control's name becomes the test's name, so it must
// be unique here and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    FirmwareDialog, FirmwareMissingControl,
    testing::Values(MissingCase{"firmware_file_button", "FirmwareDialog: UpdateControlsState resource unavailable"},
                    MissingCase{"firmware_validate_hwrev", "FirmwareDialog: OnValidateEnable resource unavailable"},
                    MissingCase{"firmware_node_id", "FirmwareDialog: UpdatePageTitle resource unavailable"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.control); });

// Nothing may be sent while the dialog is hidden; the show then sends one request that carries the
// settings made before it.
TEST_F(FirmwareDialogShell, ShowingValidatesTheSelectedDevice)
{
    settings.fwuFile = "/tmp/a.fwu";
    Node5(false);
    EXPECT_TRUE(Requests().empty()) << "hidden";
    // With the enabling box off, the single boxes decide. Only the revision box is cleared too, so
    // the request below must have that check off and the other three on.
    Box("firmware_validate_enable").SetValue(false);
    Box("firmware_validate_hwrev").SetValue(false);
    dialog->Show();
    // The show selects the device and refreshes: the library takes one validation at a time.
    ASSERT_EQ(Requests().size(), 1U);
    const FirmwareRequest& request = library->firmwareRequests.back();
    EXPECT_EQ(request.operation, "FirmwareValidate");
    EXPECT_EQ(request.port, kNode5Port.ToStdWstring());
    EXPECT_EQ(request.node, 5U);
    EXPECT_FALSE(request.settings.resetDefaults);
    EXPECT_EQ(request.settings.firmwareFile, L"/tmp/a.fwu");
    EXPECT_TRUE(request.settings.validateHardwareID);
    EXPECT_FALSE(request.settings.validateHardwareRevision);
    EXPECT_TRUE(request.settings.validateFirmwareID);
    EXPECT_TRUE(request.settings.validateComponents);
    EXPECT_TRUE(request.settings.components.empty());
    // Sending the request also marks the record: it takes over the file's path and counts as
    // invalid until a report says that the validation passed.
    EXPECT_EQ(dialog->GetDevices().front().fwuPath, "/tmp/a.fwu");
    EXPECT_TRUE(dialog->GetDevices().front().invalid);
}

// With no device selected the request goes out with an empty port and node 0, which is how a
// validation of the file alone is addressed.
TEST_F(FirmwareDialogShell, WithoutADeviceTheFileIsValidatedAlone)
{
    Dialog().Show();
    ASSERT_EQ(Requests().size(), 1U) << "the constructor's and the show's come as one";
    EXPECT_EQ(library->firmwareRequests.back().port, L"");
    EXPECT_EQ(library->firmwareRequests.back().node, 0U);
    EXPECT_EQ(Title(), "No device selected");
}

// ValidateFile on a busy record still brings the record's texts to the screen but queues nothing,
// so a running job isn't disturbed.
TEST_F(FirmwareDialogShell, ABusyDeviceIsShownButNotValidated)
{
    FirmwareDeviceInfo& record = Node5();
    record.busy = true;
    record.validateText = "Validating...";
    dialog->ValidateFile(record);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Get<wxStaticText>("firmware_progress_validate").GetLabel(), "Validating...");
}

// The file, a check box and the record's port all change after ValidateFile. The request must
// still hold the earlier values, so it may not refer back to the settings, the boxes or the
// record.
TEST_F(FirmwareDialogShell, QueuedRequestsKeepTheValuesOfTheirMoment)
{
    settings.fwuFile = "/tmp/a.fwu";
    FirmwareDeviceInfo& record = Node5();
    dialog->ValidateFile(record);
    settings.fwuFile = "/tmp/b.fwu";
    Box("firmware_validate_hwid").SetValue(false);
    record.ports.front().port = "/dev/pts/9";
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].port, kNode5Port.ToStdWstring());
    EXPECT_EQ(library->firmwareRequests[0].settings.firmwareFile, L"/tmp/a.fwu");
    EXPECT_TRUE(library->firmwareRequests[0].settings.validateHardwareID);
}

// Traces four clicks, each followed by exactly one new validation: checks off, on, off again, then
// the revision box alone. The warning comes with the first click only.
TEST_F(FirmwareDialogShell, UncheckingTheChecksWarnsANoviceOnce)
{
    Node5();
    MessageCapture messages;
    Click("firmware_validate_enable");
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].caption, " Warning");
    EXPECT_EQ(messages.shown[0].text, "Only disable these checks if you are instructed to do so.");
    EXPECT_TRUE(messages.shown[0].style & wxICON_WARNING);
    EXPECT_FALSE(messages.shown[0].withParent);
    EXPECT_EQ(Requests().size(), 1U);
    // The single boxes can be used only while the enabling box is off.
    EXPECT_TRUE(Box("firmware_validate_hwid").IsEnabled());

    Click("firmware_validate_enable");
    // Turning the checks back on ticks all three boxes and locks them, so an earlier choice among
    // them doesn't survive.
    EXPECT_TRUE(Box("firmware_validate_hwid").IsChecked() && Box("firmware_validate_hwrev").IsChecked() &&
                Box("firmware_validate_fwid").IsChecked());
    EXPECT_EQ(Requests().size(), 2U);
    EXPECT_FALSE(Box("firmware_validate_hwid").IsEnabled());
    Click("firmware_validate_enable");
    // The second unchecking leaves the message count at one but still sends its validation, the
    // third.
    EXPECT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(Requests().size(), 3U);
    Click("firmware_validate_hwrev");
    EXPECT_EQ(Requests().size(), 4U);
    EXPECT_FALSE(library->firmwareRequests.back().settings.validateHardwareRevision);
}

// The first unchecking uses up the warning even when the user mode keeps it from being shown. The
// clicks go off and on as an expert, then off at mode 0, and no message appears at any of them.
TEST_F(FirmwareDialogShell, AnExpertsUncheckingSpendsTheWarning)
{
    Node5();
    MessageCapture messages;
    frame->SetUserMode(2);
    Click("firmware_validate_enable");
    Click("firmware_validate_enable");
    frame->SetUserMode(0);
    Click("firmware_validate_enable");
    EXPECT_TRUE(messages.shown.empty());
}

// The state of a record and of the reset box, followed by the label and enabled state that the
// reprogram button must then have.
struct ControlCase {
    const char* name;
    bool busy;
    bool invalid;
    const char* fwuPath;
    const char* port;  // its remembered state: open unless it is "/dev/pts/closed"
    bool resetBox;
    const char* label;
    bool enabled;
};

class FirmwareControls : public FirmwareDialogShell, public testing::WithParamInterface<ControlCase> {};

// The fields are written straight into the record, so UpdateControlsState has to be called by hand
// before the controls are read.
TEST_P(FirmwareControls, FollowTheSelectedRecord)
{
    const ControlCase& c = GetParam();
    Shown();
    // Makes this one port count as closed; cases with another port aren't touched by it.
    settings.portStates["/dev/pts/closed"] = PORT_NOT_CONNECTED;
    Place({Record(5, {Entry(c.port, DEVICE_CONNECTION_SERIAL, true)})});
    // Taken after Place, which sets the device list that this reference points into.
    FirmwareDeviceInfo& record = dialog->GetDevices().front();
    record.busy = c.busy;
    record.invalid = c.invalid;
    record.fwuPath = c.fwuPath;
    Box("firmware_reset_factory_defautls").SetValue(c.resetBox);
    dialog->UpdateControlsState();
    EXPECT_EQ(ReprogramButton().GetLabel(), c.label);
    EXPECT_EQ(ReprogramButton().IsEnabled(), c.enabled);
    // These four follow the busy flag alone. In the "invalid" case, for example, the reprogram
    // button is off but they stay usable, so another file can be chosen.
    for (const char* control : {"firmware_file_button", "firmware_file_clear", "firmware_validate_enable",
                                "firmware_reset_factory_defautls"}) {
        EXPECT_EQ(Dialog().FindWindow(control)->IsEnabled(), !c.busy) << control;
    }
}

// The cases after "reset_mode" each break one of its conditions: the box is off, the port is a
// replay, or the port is closed. Each time the label falls back to "Reprogram" and the button is
// off, since the record is invalid. In "busy" the file has passed and the busy flag alone disables
// the button.
INSTANTIATE_TEST_SUITE_P(
    FirmwareDialog, FirmwareControls,
    testing::Values(ControlCase{"passed", false, false, "/tmp/a.fwu", "/dev/pts/5", false, "Reprogram", true},
                    ControlCase{"invalid", false, true, "/tmp/a.fwu", "/dev/pts/5", false, "Reprogram", false},
                    ControlCase{"reset_mode", false, true, "", "/dev/pts/5", true, "Reset", true},
                    ControlCase{"reset_box_off", false, true, "", "/dev/pts/5", false, "Reprogram", false},
                    ControlCase{"replay", false, true, "", "log:/tmp/a.tvlog", true, "Reprogram", false},
                    ControlCase{"closed_port", false, true, "", "/dev/pts/closed", true, "Reprogram", false},
                    ControlCase{"busy", true, false, "/tmp/a.fwu", "/dev/pts/5", true, "Reprogram", false}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// The lock affects the reset box only. The file button stays enabled, unlike with a busy record,
// so the user can still move to a file without that demand.
TEST_F(FirmwareDialogShell, AFileDemandingTheResetLocksItsBox)
{
    FirmwareDeviceInfo& record = Node5();
    record.resetLocked = true;
    dialog->UpdateControlsState();
    EXPECT_FALSE(Box("firmware_reset_factory_defautls").IsEnabled());
    EXPECT_TRUE(Get<wxButton>("firmware_file_button").IsEnabled());
}

// Goes through the reset mode from start to end: no file, the box ticked, the button renamed, and
// a press that sends a request for a reset and nothing else.
TEST_F(FirmwareDialogShell, ResetModeSendsAResetOnly)
{
    FirmwareDeviceInfo& record = Node5();
    settings.fwuFile.clear();
    // Carries the empty path over into the record, whose fwuPath is what the button's rules look
    // at.
    dialog->ValidateFile(record);
    Click("firmware_reset_factory_defautls");
    EXPECT_TRUE(record.resetDefaults);
    ASSERT_EQ(ReprogramButton().GetLabel(), "Reset");
    // Drops the validations sent so far, so that the count below is that of the press alone.
    Requests().clear();
    PressButton(dialog, "firmware_reprogram_button");
    ASSERT_EQ(Requests().size(), 1U);
    const FirmwareRequest& request = library->firmwareRequests[0];
    EXPECT_EQ(request.operation, "FirmwareReprogram");
    EXPECT_EQ(request.port, kNode5Port.ToStdWstring());
    EXPECT_EQ(request.node, 5U);
    EXPECT_TRUE(request.settings.resetDefaults);
    EXPECT_EQ(request.settings.firmwareFile, L"");
    EXPECT_TRUE(request.settings.components.empty());
    // The press itself marks the record busy and invalid. The button is therefore off at once,
    // before any report arrives, and a second press can't send a second reset.
    EXPECT_TRUE(record.busy && record.invalid);
    EXPECT_FALSE(ReprogramButton().IsEnabled());
}

// The press is refused with a message, and the record keeps its state, so the user can choose a
// component and press again.
TEST_F(FirmwareDialogShell, ReprogrammingWithNoChosenComponentSendsNothing)
{
    FirmwareDeviceInfo& record = Node5();
    record.fwuPath = "/tmp/a.fwu";
    record.invalid = false;
    // With {true, false} the press is refused; with {false, false}, as in the next test, the whole
    // file goes out.
    record.components[0] = {true, false};
    MessageCapture messages;
    PressButton(dialog, "firmware_reprogram_button");
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(record.busy);
    EXPECT_FALSE(record.invalid);
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].text, "No component is selected for programming; nothing was sent to the device.");
    EXPECT_EQ(messages.shown[0].caption, "Reprogram");
    EXPECT_TRUE(messages.shown[0].style & wxICON_WARNING);
    EXPECT_TRUE(messages.shown[0].style & wxOK);
}

// An empty component list in the request stands for the whole file. The reset request has an empty
// list too, but it comes with no file and with resetDefaults set.
TEST_F(FirmwareDialogShell, ADeviceOfferingNoComponentGetsTheWholeFile)
{
    FirmwareDeviceInfo& record = Node5();
    record.fwuPath = "/tmp/a.fwu";
    record.invalid = false;
    // Remembered, but not to be chosen: no choice was offered.
    record.components[-1] = {false, false};
    PressButton(dialog, "firmware_reprogram_button");
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].settings.firmwareFile, L"/tmp/a.fwu");
    EXPECT_FALSE(library->firmwareRequests[0].settings.resetDefaults);
    EXPECT_TRUE(library->firmwareRequests[0].settings.components.empty());
    EXPECT_TRUE(record.busy);
}

// The record for the file alone follows other rules than a device. Its {true, false} component
// doesn't stop the press, and the request goes out with an empty port and node 0.
TEST_F(FirmwareDialogShell, TheFileOnlyRecordCanBeReprogrammed)
{
    Shown();
    FirmwareDeviceInfo& fileOnly = dialog->GetNoDevice();
    fileOnly.fwuPath = "/tmp/a.fwu";
    fileOnly.invalid = false;
    fileOnly.components[0] = {true, false};
    // The record was changed behind the dialog's back, so the button must be brought up to date
    // before it can be pressed.
    dialog->UpdateControlsState();
    EXPECT_TRUE(ReprogramButton().IsEnabled());
    PressButton(dialog, "firmware_reprogram_button");
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].port, L"");
    EXPECT_EQ(library->firmwareRequests[0].node, 0U);
    EXPECT_TRUE(fileOnly.busy);
}

// Both actions end in a validation: cancelling sends the old file again, clearing sends an empty
// path.
TEST_F(FirmwareDialogShell, CancellingTheFileChoiceOrClearingTheFileValidates)
{
    settings.fwuFile = "/tmp/a.fwu";
    FirmwareDeviceInfo& record = Node5();
    {
        ModalAnswers modal;
        // The answer names another file but returns cancel, so that path must not reach the
        // settings or the request.
        modal.Expect(wxExpectModal<wxFileDialog>("/tmp/other.fwu", wxID_CANCEL));
        PressButton(dialog, "firmware_file_button");
    }
    EXPECT_EQ(settings.fwuFile, "/tmp/a.fwu");
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].settings.firmwareFile, L"/tmp/a.fwu");
    EXPECT_EQ(record.fwuPath, "/tmp/a.fwu");

    // The requests add up within the test, so the one sent by clearing is at index 1.
    PressButton(dialog, "firmware_file_clear");
    EXPECT_EQ(settings.fwuFile, "");
    EXPECT_EQ(Get<wxTextCtrl>("firmware_file_textbox").GetValue(), "");
    ASSERT_EQ(Requests().size(), 2U);
    EXPECT_EQ(library->firmwareRequests[1].settings.firmwareFile, L"");
}

// A newly chosen file replaces the old path in the settings, the text box and the record, and the
// component choices made for the old file are dropped.
TEST_F(FirmwareDialogShell, ChoosingAFileValidatesItAfresh)
{
    settings.fwuFile = "/tmp/a.fwu";
    FirmwareDeviceInfo& record = Node5();
    record.fwuPath = "/tmp/a.fwu";
    record.components[0] = {true, false};
    // Same file name as before but in another folder: only the full path tells the two files
    // apart.
    const wxString chosen = wxString(layoutFolder.Path().string()) + "/a.fwu";
    // The toolkit's file chooser only takes a file that exists.
    wxFile(chosen, wxFile::write).Write("fwu");
    {
        ModalAnswers modal;
        modal.Expect(ChosenFirmwareFile(chosen));
        PressButton(dialog, "firmware_file_button");
    }
    EXPECT_EQ(settings.fwuFile, chosen);
    EXPECT_EQ(Get<wxTextCtrl>("firmware_file_textbox").GetValue(), chosen);
    EXPECT_TRUE(record.components.empty());
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].settings.firmwareFile, chosen.ToStdWstring());
    EXPECT_EQ(record.fwuPath, chosen);
}

// LoadFile shows the dialog itself. Only the last request is checked, so how many came before it
// is left open.
TEST_F(FirmwareDialogShell, AFileLoadedWhileHiddenIsValidatedByTheShow)
{
    Node5(false);
    dialog->LoadFile("/tmp/b.fwu");
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(settings.fwuFile, "/tmp/b.fwu");
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(library->firmwareRequests.back().settings.firmwareFile, L"/tmp/b.fwu");
    EXPECT_EQ(library->firmwareRequests.back().node, 5U);
}

// Collapses the pane, then opens it again, and checks after each step the labels, the component
// list, the remembered setting and the width.
TEST_F(FirmwareDialogShell, TheDetailsPaneHidesTheDetailsAndNeverNarrowsTheDialog)
{
    settings.showFwDetails = true;
    Node5();
    // Needed for firmware_fwu_version, which an open pane shows in expert mode only.
    frame->SetUserMode(2);
    wxCollapsibleHeaderCtrl& header = *dialog->GetDetailsHeader();
    const int width = dialog->GetSize().GetWidth();

    for (const bool collapsed : {true, false}) {
        header.SetCollapsed(collapsed);
        // The event is processed by hand right after the state is set, so the handler has finished
        // before the checks below.
        wxCommandEvent changed(wxEVT_COLLAPSIBLEHEADER_CHANGED, header.GetId());
        changed.SetEventObject(&header);
        header.ProcessWindowEvent(changed);
        for (const char* label : {"firmware_device_rev", "firmware_device_fwid", "firmware_file_rev",
                                  "firmware_file_fwid", "firmware_fwu_version"}) {
            EXPECT_EQ(dialog->FindWindow(label)->IsShown(), !collapsed) << label;
        }
        EXPECT_EQ(dialog->GetComponentList()->IsShown(), !collapsed);
        EXPECT_EQ(settings.showFwDetails, !collapsed);
        // The dialog may get wider when the layout changes, but not narrower than it was before
        // the first collapse.
        EXPECT_GE(dialog->GetSize().GetWidth(), width);
    }
    // Both changes came before the event loop ran: one validation, the last.
    EXPECT_EQ(Requests().size(), 1U);
    SaveScreenshot(dialog, "FirmwareDialogDetails");

    // Below expert mode the file format version stays hidden.
    frame->SetUserMode(0);
    // The loop ended with the pane open, so the user mode is the only thing that can hide the
    // label here.
    wxCommandEvent again(wxEVT_COLLAPSIBLEHEADER_CHANGED, header.GetId());
    dialog->OnComponentDetails(again);
    EXPECT_FALSE(dialog->FindWindow("firmware_fwu_version")->IsShown());
}

// The fixture replies to the question with the value of answer. On no, the dialog stays open and
// the record stays busy; on yes, the dialog closes and the busy flag is dropped.
TEST_F(FirmwareDialogShell, ClosingDuringAnUpdateAsks)
{
    FirmwareDeviceInfo& record = Node5();
    record.busy = true;
    answer = wxNO;
    PressButton(dialog, "firmware_close_button");
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].caption, "Confirm");
    EXPECT_EQ(questions[0].text, "Firmware Update is in progress!\nContinue? ");
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(record.busy);

    answer = wxYES;
    PressButton(dialog, "firmware_close_button");
    EXPECT_EQ(questions.size(), 2U);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(record.busy);
}

// The question depends on the devices in the list. A busy record for the file alone has no device
// that could be interrupted, so the dialog closes straight away.
TEST_F(FirmwareDialogShell, ClosingWithOnlyTheFileOnlyRecordBusyDoesNotAsk)
{
    Shown();
    dialog->GetNoDevice().busy = true;
    PressButton(dialog, "firmware_close_button");
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(dialog->IsShown());
}

}  // namespace
}  // namespace studio::test
