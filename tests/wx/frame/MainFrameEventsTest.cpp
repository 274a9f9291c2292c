// Connection state and progress handed from the main window to its dialogs:
// one deferred call per recipient, in a fixed order, each dialog fetched
// (and made where the user mode allows) when its call runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "dll/StreamListener.h"
#include "support/LogCapture.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/files/ConvertDialog.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::JournalEntries;
using studio::test::ScriptedMainFrame;

// The recipients of a state change after the frame's own first step, in
// their order; the connection dialog's call also carries the text.
const char* const kStateRecipients[] = {"ConnectionDialog", "LoggingDialog",  "SensorConfigDialog", "IOConfigDialog",
                                        "DownloadDialog",   "UploadDialog",   "FillLossDialog",     "NodeConfirm",
                                        "ServiceDialog",    "SchedulerDialog", "FirmwareDialog",    "ReplayDialog",
                                        "TrackerDialog"};

// One run of the state test: the user mode, whether the IO dialog was made beforehand, the
// direction of the change, and what follows for the dialogs.
struct StateCase {
    int mode;
    bool ioDialogExists;
    bool opened;
    // Names as spelled in kStateRecipients. The call to such a recipient is still expected in its
    // place in the journal, but with " absent" at its end, because no dialog was there to take it.
    std::vector<std::string> absent;
};

// Joins the frame fixture, which brings the test base class with it, to the parameter interface.
// WithParamInterface is used instead of TestWithParam because the latter would bring in a second
// test base.
class StateChange : public ScriptedMainFrame, public testing::WithParamInterface<StateCase> {};

// The whole journal is compared as one list, so a missing, extra or swapped call fails. With 13
// recipients, the frame's own first step and the three calls that follow the logging dialog, a run
// expects 17 entries.
TEST_P(StateChange, ReachesTheFrameThenEveryDialogInItsFixedOrder)
{
    const StateCase& given = GetParam();
    settings.createDialogsOnUse = true;
    MakeFrame();
    frame->SetUserMode(given.mode);
    // The IO dialog is the one recipient whose presence does not follow from the mode here: it
    // exists when this call made it, and the state change must not make it.
    if (given.ioDialogExists) {
        frame->GetIOConfigDialog(true);
    }
    // Gives the frame a cached answer for node 5, so that the lookup near the end can tell whether
    // the state change dropped it or kept it.
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(32), tavorin::ServiceRevisionTypeID(1));
    frame->CacheDeviceInfo("P", tavorin::DeviceInfo(5, tavorin::DEVICE_CONNECTION_ROUTED, version,
                                                    tavorin::ServiceResponseGetSerialNr()));
    // Making the frame, choosing the mode and filling the cache may leave entries of their own.
    // They must go before the call under test, or the full comparison below would include them.
    CallJournal::Get().Clear();

    frame->StatusUpdate("P", given.opened, "feedback");
    EXPECT_TRUE(JournalEntries().empty()) << "the handler only queues";
    Pump();

    const std::string state = given.opened ? "true" : "false";
    // The frame's own step comes before the dialogs and differs by direction: opening drops the
    // cached device information of the port, closing clears a countdown instead.
    std::vector<std::string> expected{given.opened ? "TavorinStudio::RemoveDeviceInfo(P)"
                                                   : "TavorinStudio::ClearStoreConfigCountdown(P, 4294967295)"};
    // The copy into std::string is needed: with the plain character pointers, the comparisons
    // below would compare addresses and the concatenation would not compile.
    for (const std::string recipient : kStateRecipients) {
        std::string entry = recipient + "::OnSerialUpdate(P, " + state + ", true, true" +
                            (recipient == "ConnectionDialog" ? ", feedback)" : ")");
        // The suffix is added after the closing bracket, so an absent recipient reads
        // "UploadDialog::OnSerialUpdate(P, true, true, true) absent" and still holds its position.
        if (std::find(given.absent.begin(), given.absent.end(), recipient) != given.absent.end()) {
            entry += " absent";
        }
        expected.push_back(entry);
        // These three entries belong directly after the logging dialog's own call and before the
        // sensor dialog's, since each deferred call finishes before the next one runs.
        if (recipient == "LoggingDialog") {
            // It reloads its page and refreshes the main window's tools.
            expected.insert(expected.end(), {"TavorinStudio::UpdateToggleButtons()",
                                             "TavorinStudio::OnLogTimerSelect()",
                                             "TavorinStudio::UpdateToggleButtons()"});
        }
    }
    EXPECT_EQ(JournalEntries(), expected);

    // An open port's nodes are asked anew; a close keeps what is known.
    library->calls.clear();
    // Node 5 was cached above. After an opening the entry is gone and the lookup costs one library
    // call; after a closing it is answered from the cache with none.
    frame->GetDeviceInfo("P", 5);
    EXPECT_EQ(library->calls.size(), given.opened ? 1u : 0u);

    // Passing false asks for the dialog without making it. The upload, service and scheduler
    // dialogs exist after the change in mode 2 and stay null in mode 0, which matches their absent
    // entries.
    EXPECT_EQ(frame->GetUploadDialog(false) != nullptr, given.mode == 2);
    EXPECT_EQ(frame->GetServiceDialog(false) != nullptr, given.mode == 2);
    EXPECT_EQ(frame->GetSchedulerDialog(false) != nullptr, given.mode == 2);
    // Checked against the flag and not the mode: the third case runs in mode 2 without this dialog
    // and must still find none.
    EXPECT_EQ(frame->GetIOConfigDialog(false) != nullptr, given.ioDialogExists);
    // The remaining dialogs are made by their calls in both modes tested, so none of them may be
    // null from here on.
    EXPECT_NE(frame->GetConnectionDialog(false), nullptr);
    EXPECT_NE(frame->GetLoggingDialog(false), nullptr);
    EXPECT_NE(frame->GetSensorConfigDialog(false), nullptr);
    EXPECT_NE(frame->GetDownloadDialog(false), nullptr);
    EXPECT_NE(frame->GetFillLossDialog(false), nullptr);
    EXPECT_NE(frame->GetNodeConfirmDialog(false), nullptr);
    EXPECT_NE(frame->GetFirmwareDialog(false), nullptr);
    EXPECT_NE(frame->GetReplayDialog(false), nullptr);
    EXPECT_NE(frame->GetTrackerDialog(false), nullptr);
}

// Mode 0 leaves out four dialogs on opening. Mode 2 with the IO dialog made beforehand reaches all
// of them, and mode 2 without it covers closing, with that dialog as the one absentee.
INSTANTIATE_TEST_SUITE_P(
    Modes, StateChange,
    testing::Values(StateCase{0, false, true, {"IOConfigDialog", "UploadDialog", "ServiceDialog", "SchedulerDialog"}},
                    StateCase{2, true, true, {}}, StateCase{2, false, false, {"IOConfigDialog"}}));

// Both changes are queued before the event loop runs, so the calls of the second must not overtake
// or replace those of the first. One late recipient stands for the others.
TEST_F(ScriptedMainFrame, TwoStateChangesReachEachDialogInTheOrderTheyCame)
{
    MakeFrame();
    frame->StatusUpdate("P", true, "opened");
    frame->StatusUpdate("P", false, "closed");
    Pump();
    std::vector<std::string> replay;
    for (const std::string& entry : JournalEntries()) {
        // A search backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        if (entry.rfind("ReplayDialog::", 0) == 0) {
            replay.push_back(entry);
        }
    }
    const std::vector<std::string> expected{"ReplayDialog::OnSerialUpdate(P, true, true, true)",
                                            "ReplayDialog::OnSerialUpdate(P, false, true, true)"};
    EXPECT_EQ(replay, expected);
}

// One progress type under one user mode, with the full journal entry it should lead to.
struct ProgressCase {
    tavorin::ProgressUpdateType type;
    int mode;
    std::string entry;  // empty: nothing queued
};

class Progress : public ScriptedMainFrame, public testing::WithParamInterface<ProgressCase> {};

// A known type must give exactly one journal entry and no complaint; an unknown type must give no
// entry and exactly one complaint.
TEST_P(Progress, GoesToTheOneDialogOfItsJob)
{
    const ProgressCase& given = GetParam();
    MakeFrame();
    frame->SetUserMode(given.mode);
    CallJournal::Get().Clear();
    tavorin::test::LogCapture log(1);
    frame->ProgressUpdate("P", 3, given.type, 40, "step");
    Pump();
    // Only the frame's own complaint counts: a line left over from an earlier
    // test's worker may land in the capture too.
    std::vector<std::string> complaints;
    // Keeps the lines that name ProgressUpdate, so that the comparisons below can demand an exact
    // list in spite of foreign lines.
    for (const std::string& text : log.Texts()) {
        if (text.find("ProgressUpdate") != std::string::npos) {
            complaints.push_back(text);
        }
    }
    if (given.entry.empty()) {
        EXPECT_TRUE(JournalEntries().empty());
        EXPECT_EQ(complaints,
                  std::vector<std::string>{"Unhandled ProgressUpdate type=" + std::to_string(given.type)});
    } else {
        EXPECT_EQ(JournalEntries(), std::vector<std::string>{given.entry});
        EXPECT_TRUE(complaints.empty()) << testing::PrintToString(complaints);
    }
}

// Where one dialog serves several jobs, the type is passed on: the loss dialog gets 1, 2 or 3 and
// the conversion dialog 4 or 6. Dialogs with a single job get no type. Upload appears twice
// because mode 0 has no upload dialog, and the cast value 8 is the type without a recipient.
INSTANTIATE_TEST_SUITE_P(
    Types, Progress,
    testing::Values(ProgressCase{tavorin::PROGRESS_DOWNLOAD, 0, "DownloadDialog::OnProgressUpdate(P, 3, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_FILL_LOSS_ANALYSIS, 0,
                                 "FillLossDialog::OnProgressUpdate(P, 3, 1, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_FILL_LOSS_REQUEST, 0,
                                 "FillLossDialog::OnProgressUpdate(P, 3, 2, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_FILL_LOSS_MERGE, 0,
                                 "FillLossDialog::OnProgressUpdate(P, 3, 3, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_CONVERT, 0, "ConvertDialog::OnProgressUpdate(P, 3, 4, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_MERGE, 0, "ConvertDialog::OnProgressUpdate(P, 3, 6, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_REPLAY, 0, "ReplayDialog::OnProgressUpdate(P, 3, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_UPLOAD, 2, "UploadDialog::OnProgressUpdate(P, 3, 40, step)"},
                    ProgressCase{tavorin::PROGRESS_UPLOAD, 0,
                                 "UploadDialog::OnProgressUpdate(P, 3, 40, step) absent"},
                    ProgressCase{static_cast<tavorin::ProgressUpdateType>(8), 2, ""}));

// The dialog is made by the progress call itself. The null check beforehand matters, since
// otherwise a dialog made along with the frame would pass as well.
TEST_F(ScriptedMainFrame, ConversionProgressMakesTheConversionDialog)
{
    MakeFrame();
    ASSERT_EQ(frame->GetConvertDialog(false), nullptr);
    frame->ProgressUpdate("log:/tmp/a.tvlog", 0, tavorin::PROGRESS_CONVERT, 5, "");
    Pump();
    EXPECT_NE(frame->GetConvertDialog(false), nullptr);
}

}  // namespace
