// The firmware dialog's progress reports: what each report of the library
// changes in a device record, which record it lands in, and what the
// device view then shows, the factory reset's result included.
#include <functional>

#include <gtest/gtest.h>

#include "wx/transfers/FirmwareDialogFixture.h"

namespace studio::test {
namespace {

// The user mode at which a demanded reset leaves the reset box free; the other cases run at mode
// 0, where it is locked.
constexpr int kProgressExpert = 2;

// Every field a report may change, in one text, for a readable difference.
wxString DescribeFirmwareRecord(const FirmwareDeviceInfo& record)
{
    // What isn't in this text isn't compared. Ports, for example, are left out and are checked in
    // a test of their own below.
    wxString text;
    text << "busy " << record.busy << " invalid " << record.invalid << " resetLocked " << record.resetLocked
         << " resetDefaults " << record.resetDefaults << " resetSucceeded " << record.resetSucceeded
         << " progress " << record.progressType << "/" << record.lastProgressType << "\n";
    // A text field added to the record needs an entry here and a value in FillFirmwareRecord, or a
    // report could change it unnoticed.
    const wxString FirmwareDeviceInfo::*const texts[] = {
        &FirmwareDeviceInfo::deviceHardware, &FirmwareDeviceInfo::deviceRevision,
        &FirmwareDeviceInfo::deviceVersion, &FirmwareDeviceInfo::deviceVersionDetails,
        &FirmwareDeviceInfo::deviceFwID, &FirmwareDeviceInfo::fileHardware,
        &FirmwareDeviceInfo::fileRevision, &FirmwareDeviceInfo::fileVersion,
        &FirmwareDeviceInfo::fileVersionDetails, &FirmwareDeviceInfo::fileFwID,
        &FirmwareDeviceInfo::fwuVersion, &FirmwareDeviceInfo::targetInfo,
        &FirmwareDeviceInfo::validateText, &FirmwareDeviceInfo::uploadText,
        &FirmwareDeviceInfo::reprogramText};
    // The brackets keep neighbouring texts apart and make an empty text or a trailing blank
    // visible, as in "[Zentalo Node ]".
    for (const auto field : texts) {
        text << "[" << record.*field << "]";
    }
    return text;
}

// Every text set, every flag raised, as after a run that went wrong.
void FillFirmwareRecord(FirmwareDeviceInfo& record)
{
    // Each text has a value of its own, so a report that writes to the wrong field, or fails to
    // clear one, shows up in the comparison.
    record.deviceHardware = "dh";
    record.deviceRevision = "dr";
    record.deviceVersion = "dv";
    record.deviceVersionDetails = "dd";
    record.deviceFwID = "di";
    record.fileHardware = "fh";
    record.fileRevision = "fr";
    record.fileVersion = "fv";
    record.fileVersionDetails = "fd";
    record.fileFwID = "fi";
    record.fwuVersion = "fu";
    record.targetInfo = "ti";
    // The "repeated" case below reports this same text once more.
    record.validateText = "vt";
    record.uploadText = "ut";
    record.reprogramText = "rt";
    // Both flags start raised, so the cases that lower them have something to change.
    record.resetLocked = true;
    record.resetDefaults = true;
    // Stands for the item reported last. Every case therefore expects 13 as lastProgressType, and
    // a report of item 13 counts as a repeat.
    record.progressType = 13;
}

// One report, the busy flag and user mode it meets, and its effect on the record. The move of the
// two progress types is left out of effect, since the test adds it for each case.
struct FirmwareReportCase {
    const char* name;
    unsigned item;
    bool success;
    const char* message;
    bool busy;
    int userMode;
    // What the report changes, applied to the record as it was.
    std::function<void(FirmwareDeviceInfo&)> effect;
};

class FirmwareReport : public FirmwareDialogTest, public testing::WithParamInterface<FirmwareReportCase> {};

// Builds the expected record from a copy: the effect of the case is applied, then the progress
// types move on, and only then is the report sent. An item 14 report, for example, must leave
// "progress 14/13".
TEST_P(FirmwareReport, ChangesItsRecord)
{
    const FirmwareReportCase& c = GetParam();
    Dialog();
    frame->SetUserMode(c.userMode);
    FirmwareDeviceInfo& record = Node5();
    FillFirmwareRecord(record);
    record.busy = c.busy;
    // Copied after the record is filled and marked, so that both start out equal and every
    // difference comes from the report.
    FirmwareDeviceInfo expected = record;
    c.effect(expected);
    // Set after the effect because the "start" cases replace the whole record, which would wipe
    // these two values. The old type is read from the record itself, which the report hasn't
    // reached yet.
    expected.lastProgressType = record.progressType;
    expected.progressType = c.item;
    // Must exist before the report: a successful reset, item 17, opens a message box.
    MessageCapture messages;
    Report(c.item, c.message, c.success);
    EXPECT_EQ(DescribeFirmwareRecord(record), DescribeFirmwareRecord(expected));
}

// The cases are ordered by item number, with "repeated" at the end. Item 18 ends the run whether
// it succeeded or failed and leaves the texts alone. An item that isn't known, such as 19, puts
// its message into validateText behind "Unknown type!".
INSTANTIATE_TEST_SUITE_P(
    FirmwareDialog, FirmwareReport,
    testing::Values(
        FirmwareReportCase{"start_busy", 0, true, "Validating and Reprogramming...", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A start report empties the record. While a run is going on, the busy and
                       // invalid flags and the choice to reset survive, because the run still
                       // depends on them; the texts and the lock do not.
                       FirmwareDeviceInfo blank;
                       blank.busy = r.busy;
                       blank.invalid = r.invalid;
                       blank.resetDefaults = true;
                       r = blank;
                   }},
        FirmwareReportCase{"start", 0, true, "Validating...", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // With no run going on, the choice to reset is emptied too, and the earlier
                       // verdict in invalid is what remains.
                       FirmwareDeviceInfo blank;
                       blank.invalid = r.invalid;
                       r = blank;
                   }},
        FirmwareReportCase{"refused", 1, false, "Reprogramming already in progress!", false, 0,
                   [](FirmwareDeviceInfo& r) { r.validateText = "Reprogramming already in progress!"; }},
        FirmwareReportCase{"format", 2, true, "1.8.0 (1.0.0-1.9.0)", false, 0,
                   [](FirmwareDeviceInfo& r) { r.fwuVersion = "fwu 1.8.0 (1.0.0-1.9.0)"; }},
        FirmwareReportCase{"reset_demanded_novice", 3, true, "2", false, 0,
                   [](FirmwareDeviceInfo& r) { r.resetLocked = r.resetDefaults = true; }},
        FirmwareReportCase{"reset_demanded_expert", 3, true, "2", false, kProgressExpert,
                   [](FirmwareDeviceInfo& r) {
                       // The number "2" demands a reset. The box is ticked in both modes, but an
                       // expert may untick it, so the lock set beforehand must be gone. "0" or a
                       // text that isn't a number lowers both flags, except while busy: then only
                       // the lock goes and the running job keeps its choice.
                       r.resetLocked = false;
                       r.resetDefaults = true;
                   }},
        FirmwareReportCase{"reset_none", 3, true, "0", false, 0,
                   [](FirmwareDeviceInfo& r) { r.resetLocked = r.resetDefaults = false; }},
        FirmwareReportCase{"reset_not_a_number", 3, true, "x", false, 0,
                   [](FirmwareDeviceInfo& r) { r.resetLocked = r.resetDefaults = false; }},
        FirmwareReportCase{"reset_busy", 3, true, "0", true, 0, [](FirmwareDeviceInfo& r) { r.resetLocked = false; }},
        FirmwareReportCase{"hardware", 4, true, "Zentalo Node", false, 0,
                   [](FirmwareDeviceInfo& r) { r.deviceHardware = "Zentalo Node "; }},
        FirmwareReportCase{"fwid_empty", 5, true, "", false, 0, [](FirmwareDeviceInfo& r) { r.deviceFwID = ""; }},
        FirmwareReportCase{"fwid", 5, true, "3", false, 0, [](FirmwareDeviceInfo& r) { r.deviceFwID = "fwID 3"; }},
        FirmwareReportCase{"revision", 6, true, "B", false, 0, [](FirmwareDeviceInfo& r) { r.deviceRevision = "B"; }},
        FirmwareReportCase{"version_plus", 7, true, "1.2.3+abc", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A device version is cut at its first plus sign or blank. The plus stays
                       // with the details, so "1.2.3+abc" becomes "1.2.3" and "+abc".
                       r.deviceVersion = "1.2.3";
                       r.deviceVersionDetails = "+abc";
                   }},
        FirmwareReportCase{"version_blank", 7, true, "1.2.3 beta", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A blank is dropped at the cut, so the details begin with "beta" and not
                       // with a space.
                       r.deviceVersion = "1.2.3";
                       r.deviceVersionDetails = "beta";
                   }},
        FirmwareReportCase{"version_bare", 7, true, "123", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // With neither a plus nor a blank there is no version part: the whole text
                       // goes to the details and the version is emptied.
                       r.deviceVersion = "";
                       r.deviceVersionDetails = "123";
                   }},
        FirmwareReportCase{"version_blank_first", 7, true, "1.2.3 (x+y)", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // The blank comes before the plus, so the cut is made there and the plus
                       // inside the brackets stays untouched.
                       r.deviceVersion = "1.2.3";
                       r.deviceVersionDetails = "(x+y)";
                   }},
        FirmwareReportCase{"version_plus_first", 7, true, "1.2+3 beta", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // The other way round: the plus comes first, and the later blank remains
                       // part of the details.
                       r.deviceVersion = "1.2";
                       r.deviceVersionDetails = "+3 beta";
                   }},
        FirmwareReportCase{"file_hardware", 8, true, "Zentalo Node", false, 0,
                   [](FirmwareDeviceInfo& r) { r.fileHardware = "Zentalo Node "; }},
        FirmwareReportCase{"file_fwid", 9, true, "4", false, 0, [](FirmwareDeviceInfo& r) { r.fileFwID = "fwID 4"; }},
        FirmwareReportCase{"file_revisions", 10, true, "A-C", false, 0, [](FirmwareDeviceInfo& r) { r.fileRevision = "A-C"; }},
        FirmwareReportCase{"file_version_note", 11, true, "2.0.1 (build 7)", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A file version follows another rule than a device version. It is cut in
                       // front of the bracket, and the blank stays at the end of the version.
                       r.fileVersion = "2.0.1 ";
                       r.fileVersionDetails = "(build 7)";
                   }},
        FirmwareReportCase{"file_version", 11, true, "2.0.1", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // Without a note the version still ends in a blank, and the details of the
                       // previous file must be emptied.
                       r.fileVersion = "2.0.1 ";
                       r.fileVersionDetails = "";
                   }},
        FirmwareReportCase{"table", 12, true, "", false, 0, [](FirmwareDeviceInfo& r) { r.targetInfo = ""; }},
        FirmwareReportCase{"mismatch", 13, false, "Hardware ID mismatch.", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // Item 13 is the verdict on the file and the only item in these cases that
                       // changes invalid. The refusal in item 1 writes to the same text but leaves
                       // the flag as it was.
                       r.validateText = "Hardware ID mismatch.";
                       r.invalid = true;
                   }},
        FirmwareReportCase{"passed", 13, true, "OK", false, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A passed validation lowers invalid, which is what lets the reprogram
                       // button be enabled for a chosen file.
                       r.validateText = "OK";
                       r.invalid = false;
                   }},
        FirmwareReportCase{"upload_queued", 14, true, "Queued", true, 0, [](FirmwareDeviceInfo& r) { r.uploadText = "Queued"; }},
        FirmwareReportCase{"upload_failed", 14, false, "Error CRC invalid (10 - 2)", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A failed upload ends the run. A successful report such as "Queued"
                       // changes the text only, and the record stays busy.
                       r.uploadText = "Error CRC invalid (10 - 2)";
                       r.busy = false;
                   }},
        FirmwareReportCase{"reprogrammed", 15, true, "OK", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // For item 15 the exact text "OK" means the end of the run. The device's
                       // hardware and version texts are emptied with it, while its revision and
                       // fwID stay. Any other successful text, such as "main updated", is mere
                       // progress and leaves the record busy.
                       r.reprogramText = "OK";
                       r.busy = false;
                       r.deviceHardware = r.deviceVersion = r.deviceVersionDetails = "";
                   }},
        FirmwareReportCase{"component", 15, true, "main updated", true, 0,
                   [](FirmwareDeviceInfo& r) { r.reprogramText = "main updated"; }},
        FirmwareReportCase{"validating_timeout", 16, false, "Validating timeout (1)", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A failure of item 16 ends the run, and the beginning of its message picks
                       // the line it is written to. "Validating" leads to the validation line.
                       r.validateText = "Validating timeout (1)";
                       r.busy = false;
                   }},
        FirmwareReportCase{"uploading_timeout", 16, false, "Uploading timeout", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // "Uploading" leads to the upload line; the validation line keeps its old
                       // text.
                       r.uploadText = "Uploading timeout";
                       r.busy = false;
                   }},
        FirmwareReportCase{"disconnected", 16, false, "Forcefully disconnected", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // A message with neither beginning goes to the reprogramming line.
                       r.reprogramText = "Forcefully disconnected";
                       r.busy = false;
                   }},
        FirmwareReportCase{"lowercase_prefix", 16, false, "validating", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // The beginning is compared with regard to case, so "validating" doesn't
                       // count and falls through to the reprogramming line.
                       r.reprogramText = "validating";
                       r.busy = false;
                   }},
        FirmwareReportCase{"reset_failed", 17, false, "OK", true, 0,
                   [](FirmwareDeviceInfo& r) {
                       // The success flag decides, not the message: although the text is "OK", a
                       // fixed failure text is written and the run ends.
                       r.validateText = "Unable to reset configuration!";
                       r.busy = false;
                       r.resetSucceeded = false;
                   }},
        FirmwareReportCase{"reset_other", 17, true, "x", false, 0, [](FirmwareDeviceInfo& r) { r.resetSucceeded = true; }},
        // The line it logs is checked below.
        FirmwareReportCase{"outcome_updated", 18, true, "updated from 1.0.0 to 1.1.0", true, 0,
                   [](FirmwareDeviceInfo& r) { r.busy = false; }},
        FirmwareReportCase{"outcome_failed", 18, false, "update from 1.0.0 to 1.1.0 failed: x", true, 0,
                   [](FirmwareDeviceInfo& r) { r.busy = false; }},
        FirmwareReportCase{"unknown", 19, true, "x", false, 0, [](FirmwareDeviceInfo& r) { r.validateText = "Unknown type! x"; }},
        FirmwareReportCase{"repeated", 13, true, "vt", false, 0, [](FirmwareDeviceInfo& r) { r.invalid = false; }}),
    [](const testing::TestParamInfo<FirmwareReportCase>& info) { return std::string(info.param.name); });

class FirmwareProgress : public FirmwareDialogTest {};

// Sends a response of another service, one of the right service with another type, and a null one.
// Each must be ignored without touching the record or the screen.
TEST_F(FirmwareProgress, OtherGroupsAndTypesChangeNothing)
{
    FirmwareDeviceInfo& record = Node5();
    Report(13, "OK");
    // A redraw would show it.
    record.validateText = "not shown";
    // Taken after the text was changed by hand, so the comparison at the end shows only what the
    // three responses did.
    const wxString before = DescribeFirmwareRecord(record);
    auto version = std::make_shared<tavorin::ServiceResponse>(tavorin::SERVICE_DEVICE, 1);
    dialog->OnServiceResponse(kNode5Port, 5, version);
    auto otherType = std::make_shared<tavorin::ServiceResponse>(tavorin::SERVICE_REPROGRAMMING, 2);
    dialog->OnServiceResponse(kNode5Port, 5, otherType);
    dialog->OnServiceResponse(kNode5Port, 5, nullptr);
    EXPECT_EQ(Label("firmware_progress_validate"), "OK");
    EXPECT_EQ(DescribeFirmwareRecord(record), before);
}

// Node 9 isn't in the device list, so its report goes to the record for the file alone. The
// selected device's record and the label on screen must not pick it up.
TEST_F(FirmwareProgress, ReportsOfNodesWithoutRecordLandInTheFileOnlyRecord)
{
    FirmwareDeviceInfo& record = Node5();
    Report(13, "Hardware ID mismatch.", false, 9);
    EXPECT_EQ(dialog->GetNoDevice().validateText, "Hardware ID mismatch.");
    EXPECT_EQ(record.validateText, "");
    EXPECT_NE(Label("firmware_progress_validate"), "Hardware ID mismatch.");
}

// A report is stored in the record of its own node, selected or not, but only the selected node's
// record is drawn.
TEST_F(FirmwareProgress, ARecordOfAnotherDeviceIsNotShown)
{
    Shown();
    Place({Record(5, {Entry(kNode5Port, tavorin::DEVICE_CONNECTION_SERIAL, true)}),
           Record(7, {Entry("/dev/pts/7", tavorin::DEVICE_CONNECTION_SERIAL, true)})});
    Select(kNode5Port, 5);
    Report(4, "Zentalo Node");
    Report(4, "Other Node", true, 7);
    EXPECT_EQ(Label("firmware_device_hardware"), "Zentalo Node ");
    EXPECT_EQ(dialog->GetDevice(7).deviceHardware, "Other Node ");
}

// When an item repeats the one before, only the progress lines are drawn again. The hardware text
// is planted between two reports of item 13 to show that the second one leaves its label alone.
TEST_F(FirmwareProgress, ARepeatedItemRedrawsOnlyTheProgressLines)
{
    FirmwareDeviceInfo& record = Node5();
    Report(13, "Requesting device info...");
    record.fileHardware = "not yet shown";
    Report(13, "OK");
    EXPECT_EQ(Label("firmware_progress_validate"), "OK");
    EXPECT_EQ(Label("firmware_file_hardware"), "");
    // Both are 13 now; two equal values are the mark of a repeat.
    EXPECT_EQ(record.progressType, record.lastProgressType);
    // Item 8 after 13 is a change of item, so the hardware label is brought up to date again.
    Report(8, "Zentalo Node");
    EXPECT_EQ(Label("firmware_file_hardware"), "Zentalo Node ");
}

// Puts node 5 into the main window's list first, then reports the start of the update and expects
// the node to be gone from there and its port to count as not connected.
TEST_F(FirmwareProgress, UpdatingTakesTheNodeOutOfTheMainWindowsLists)
{
    Shown();
    // The emplace leaves a state that is already stored for this port as it is.
    settings.portStates.emplace(kNode5Port, PORT_OPEN);
    // The library has to know the node before UpdateNodeID is called, so the identity is stored
    // under the port and node number first.
    library->deviceInfos.insert_or_assign({kNode5Port.ToStdWstring(), 5},
                                          Identity(5, 11, 5, tavorin::DEVICE_CONNECTION_SERIAL));
    frame->UpdateNodeID(kNode5Port, 5, false, false);
    Pump();
    // Guards the point of the test: if the node were not listed here, its absence below would
    // prove nothing.
    ASSERT_EQ(frame->GetAddrIDs(kNode5Port), (std::vector<unsigned>{5}));
    FirmwareDeviceInfo& record = dialog->GetDevice(5);
    ASSERT_TRUE(record.ports.front().connected);
    record.busy = true;
    // While it restarts the library no longer knows it either.
    library->deviceInfos.erase({kNode5Port.ToStdWstring(), 5});
    // "Updating..." isn't "OK", so the run goes on and the record must still be busy at the end.
    Report(15, "Updating...");
    Pump();
    // The main window's list and the port entry in the dialog's record are separate, and both have
    // to let go of the node.
    EXPECT_TRUE(frame->GetAddrIDs(kNode5Port).empty());
    EXPECT_FALSE(record.ports.front().connected);
    EXPECT_EQ(record.reprogramText, "Updating...");
    EXPECT_TRUE(record.busy);
}

// ---- The factory reset's result ----

class FirmwareResetReport : public FirmwareDialogTest {
protected:
    // Gives the library an identity for node 5 before the record is set up. An identity already
    // stored under that port and number is replaced.
    FirmwareDeviceInfo& Node5Known()
    {
        library->deviceInfos.insert_or_assign({kNode5Port.ToStdWstring(), 5},
                                              Identity(5, 11, 5, tavorin::DEVICE_CONNECTION_SERIAL));
        return Node5();
    }
    // Pumps first so that pending log lines have arrived, then picks them by words which the
    // success line and the failure line share.
    std::vector<std::pair<LogLevels, wxString>> ResetLines()
    {
        Pump();
        return LogLinesWith(*frame, "Factory Defaults");
    }
};

TEST_F(FirmwareResetReport, SuccessAsksForARestart)
{
    // The text "OK" ends the busy state, and the restart notice follows from that. Compare the
    // test with "done" below, where the record stays busy and no notice comes.
    Node5Known().busy = true;
    MessageCapture messages;
    Report(17, "OK");
    EXPECT_EQ(ResetLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                {LOGLEVEL_OK, "Resetting Node 5 to Factory Defaults successful."}}));
    EXPECT_EQ(Label("firmware_progress_validate"), "Restart the device!");
    ASSERT_EQ(messages.shown.size(), 1U);
    EXPECT_EQ(messages.shown[0].text, "Please restart the device for the changes to take effect!");
    EXPECT_EQ(messages.shown[0].caption, wxMessageBoxCaptionStr);
    EXPECT_TRUE(messages.shown[0].style & wxOK);
    EXPECT_FALSE(messages.shown[0].withParent);

    // The same report again logs again.
    Report(17, "OK");
    // A repeated item shortens the redraw but not the log: the second report adds its own line,
    // which makes two in all.
    EXPECT_EQ(ResetLines().size(), 2U);
}

// A failed reset shows in the log and on the validation line but opens no message box. The message
// "OK" plays no part, as the success flag is false.
TEST_F(FirmwareResetReport, FailureSaysSo)
{
    Node5Known().busy = true;
    MessageCapture messages;
    Report(17, "OK", false);
    EXPECT_EQ(ResetLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                {LOGLEVEL_WARNING, "Unable to reset Node 5 to Factory Defaults."}}));
    EXPECT_EQ(Label("firmware_progress_validate"), "Unable to reset configuration!");
    EXPECT_TRUE(messages.shown.empty());
}

// The text "done" doesn't end the run, so the success is logged while the label and the message
// box are held back.
TEST_F(FirmwareResetReport, WhileBusyOnlyTheLogLine)
{
    FirmwareDeviceInfo& record = Node5Known();
    record.busy = true;
    // Puts a known text on the label, so that a change by the reset report would be seen.
    Report(13, "OK");
    MessageCapture messages;
    Report(17, "done");
    EXPECT_EQ(ResetLines().size(), 1U);
    EXPECT_EQ(Label("firmware_progress_validate"), "OK");
    EXPECT_TRUE(messages.shown.empty());
}

// Sets up the record as it is after a successful reset, then draws it with the second argument
// true. Drawing in this way must not log the result or ask for a restart once more.
TEST_F(FirmwareResetReport, AForcedDisplayNeverReports)
{
    FirmwareDeviceInfo& record = Node5Known();
    record.progressType = 17;
    record.resetSucceeded = true;
    MessageCapture messages;
    dialog->ShowDeviceInfo(record, true);
    EXPECT_TRUE(ResetLines().empty());
    EXPECT_TRUE(messages.shown.empty());
}

// ---- The outcome of an update run ----

class FirmwareOutcomeReport : public FirmwareDialogTest {
protected:
    // The words searched for begin with the colon that follows the node's name, so only lines of
    // the form "Node 5: firmware ..." are picked.
    std::vector<std::pair<LogLevels, wxString>> FirmwareLines()
    {
        Pump();
        return LogLinesWith(*frame, ": firmware ");
    }
};

// Every run's outcome is one line of the main window's log, with the node,
// the versions and what happened, whichever device the dialog shows.
TEST_F(FirmwareOutcomeReport, EveryRunWritesOneLineWithTheNodeTheVersionsAndTheOutcome)
{
    Shown();
    Place({Record(5, {Entry(kNode5Port, tavorin::DEVICE_CONNECTION_SERIAL, true)}),
           Record(7, {Entry("/dev/pts/7", tavorin::DEVICE_CONNECTION_SERIAL, true)})});
    // Node 7 is on screen while the reports below are for node 5, so the log line can't depend on
    // the selection.
    Select("/dev/pts/7", 7);
    dialog->GetDevice(5).busy = true;
    Report(15, "OK");
    Report(7, "0.11.3");
    EXPECT_TRUE(FirmwareLines().empty()) << "the outcome ends a run, no progress report does";
    // The line is the node's name, the word "firmware", the message as it came and a full stop.
    // Success is logged at level OK, failure as an error.
    Report(18, "updated from 0.11.1 to 0.11.3");
    Report(18,
           "update from 0.11.1 to 0.11.3 failed: Error (9 - 3): the node answered code 3 to image chunk 1 of 1",
           false);
    EXPECT_EQ(FirmwareLines(), (std::vector<std::pair<LogLevels, wxString>>{
                                   {LOGLEVEL_OK, "Node 5: firmware updated from 0.11.1 to 0.11.3."},
                                   {LOGLEVEL_ERROR, "Node 5: firmware update from 0.11.1 to 0.11.3 failed: Error (9 - "
                                                    "3): the node answered code 3 to image chunk 1 of 1."}}));
    EXPECT_FALSE(dialog->GetDevice(5).busy);
    EXPECT_EQ(Title(), "Node 7") << "the shown device stays";
}

// ---- Reports without a node ----

TEST_F(FirmwareProgress, FileOnlyReportsLeaveTheSelectedDeviceAlone)
{
    // Brings the selected device to a failed validation with one component row, then sends reports
    // for node 0 that would overturn all of it if they reached the wrong record.
    FirmwareDeviceInfo& record = Node5();
    Report(0, "Validating...");
    Report(4, "Zentalo Node");
    // Rows are separated by line breaks and fields by tabs. This table has one row and the one
    // sent for node 0 has two, so a mix-up would change the row count.
    Report(12, "0\tmain\t\t1.0\tmain\t\t1.1\t");
    Report(13, "Hardware ID mismatch.", false);
    const wxString shown = DescribeFirmwareRecord(record);
    const long rows = dialog->GetComponentList()->GetItemCount();
    // The three items that could do the most harm here: 0 empties a record, 12 fills the component
    // list and 13 lowers invalid.
    for (const unsigned item : {0U, 12U, 13U}) {
        Report(item, item == 12 ? "1\tsensor\t\t2.0\tsensor\t\t2.1\t\n2\tx\t\t1\tx\t\t2\t" : "OK", true, 0);
    }
    EXPECT_EQ(DescribeFirmwareRecord(record), shown);
    // The device's failed verdict outlives the "OK" for the file alone, so the reprogram button
    // must stay off.
    EXPECT_TRUE(record.invalid);
    EXPECT_FALSE(ReprogramButton().IsEnabled());
    EXPECT_EQ(Label("firmware_device_hardware"), "Zentalo Node ");
    EXPECT_EQ(Label("firmware_progress_validate"), "Hardware ID mismatch.");
    EXPECT_EQ(dialog->GetComponentList()->GetItemCount(), rows);
    EXPECT_EQ(dialog->GetNoDevice().validateText, "OK");
    EXPECT_FALSE(dialog->GetNoDevice().invalid);
}

// With no device selected, the record for the file alone is the one on screen, so reports for node
// 0 do reach the labels.
TEST_F(FirmwareProgress, FileOnlyReportsShowWithoutASelectedDevice)
{
    Shown();
    Report(8, "Zentalo Node", true, 0);
    Report(13, "OK", true, 0);
    EXPECT_EQ(Label("firmware_file_hardware"), "Zentalo Node ");
    EXPECT_EQ(Label("firmware_progress_validate"), "OK");
    // Item 8 came first and then 13, so 13 is the current type and 8 the last one; this record
    // keeps its own history, as a device's record does.
    EXPECT_EQ(dialog->GetNoDevice().progressType, 13U);
    EXPECT_EQ(dialog->GetNoDevice().lastProgressType, 8U);
}

}  // namespace
}  // namespace studio::test
