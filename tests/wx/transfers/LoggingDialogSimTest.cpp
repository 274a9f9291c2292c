// File and flash logging of a simulated gateway with nodes 5, 7 and 9 on a
// pseudo-terminal, through the real library: the started and stopped lines,
// the file the link writes, a lost connection, a refused stop, and the
// nodes' flash logging started and stopped with the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <wx/button.h>
#include <wx/timer.h>

#include "wx/transfers/LoggingOnSimFixture.h"
#include "data/TransformSampleNodes.h"
#include "dll/ConnectionSettings.h"
#include "io/logger/ProgramRun.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/support/BuildPaths.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {
namespace {

using LoggingDialogSimLines = std::vector<std::pair<LogLevels, std::string>>;

// Every wait for "all nodes" runs over this list; with the gateway it makes the four rows that
// SetUp expects.
const std::vector<unsigned> kLoggingDialogSimNodes{5, 7, 9};

// Each test starts with the link open, the gateway selected and the three nodes known to both the
// window and the library.
class LoggingOnSim : public LoggingSimLinkTest {
protected:
    void SetUp() override
    {
        LoggingSimLinkTest::SetUp();
        // A skip in the base class only ends the base's SetUp, so it has to be asked for here
        // before anything is opened.
        if (IsSkipped()) {
            return;
        }
        // Must exist before StartOnSimLink, which attaches it to the terminal.
        device = MakeStreamingGateway(kGateway, kLoggingDialogSimNodes, 32, NodeConfig());
        StartOnSimLink();
        // A failed ASSERT inside StartOnSimLink returns from that method only; this check stops
        // the set-up as well.
        ASSERT_FALSE(HasFatalFailure());
        // The nodes' names in the lines and files need their identities.
        ASSERT_TRUE(StreamUntil([this] {
            return Rows().size() == 4 && std::all_of(kLoggingDialogSimNodes.begin(), kLoggingDialogSimNodes.end(), [this](unsigned node) {
                       // The window and the library each keep their own record of a node, and both
                       // must be filled before names can be relied on.
                       return frame->GetDeviceInfo(simPort, node).hardwareID != 0 &&
                              tavorin::GetDeviceInfo(simPort.ToStdWstring(), node).GetNodeID() != 0;
                   });
        })) << "the gateway and its three nodes";
    }
    void TearDown() override
    {
        // The link goes first, while the window that listens to it still exists.
        StopOnSimLink();
        LoggingSimLinkTest::TearDown();
    }
    // The qualified name is needed, since the plain one would find this method instead of the free
    // function.
    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }
    // The nodes' configuration; empty: the gateway's, whose samples carry no time.
    virtual std::shared_ptr<const tavorin::TavorinConfig> NodeConfig() const { return nullptr; }
    // One second on the clock and the window's tick that notices it.
    void TickSecond()
    {
        // The clock moves before the tick, since the handler reads it to see how much time has
        // passed. The timer is never started and only serves to build the event, so a countdown
        // runs without real waiting.
        clock->SetSeconds(clock->Seconds() + 1);
        wxTimer timer;
        wxTimerEvent event(timer);
        frame->OnTimer(event);
        Pump();
    }
    // Looks for an exact match of level and text among the lines since the last MarkLog, whatever
    // else was written between them.
    bool Logged(LogLevels level, const std::string& text)
    {
        for (const auto& line : NewLines()) {
            if (line.first == level && line.second == text) {
                return true;
            }
        }
        return false;
    }
    // Returns at most count bytes. A missing or unreadable file gives an empty string and a short
    // one fewer bytes, so a comparison just fails and can be repeated while waiting.
    static std::string Head(const wxString& file, size_t count)
    {
        std::ifstream in(file.ToStdString(), std::ios::binary);
        std::string head(count, '\0');
        in.read(head.data(), static_cast<std::streamsize>(count));
        head.resize(static_cast<size_t>(in.gcount()));
        return head;
    }
    // Takes the file name from the last update sent to the library, so call it after a start and
    // before the stop, whose own update would then be the last. Without an update it is empty.
    wxString CheckedFile()
    {
        const auto& updates = recording->loggingUpdates;
        return updates.empty() ? wxString()
                               : wxString(tavorin::LoggingCheckFileName(simPort.ToStdWstring(), updates.back().second));
    }

};

TEST_F(LoggingOnSim, StartWithCountdownAndUserStopWriteTheLinesAndTheFile)
{
    settings.loggingUseTimer = true;
    settings.loggingTimerSeconds = 600;
    // Carries the settings into the dialog's controls, from which the recording is started.
    Dialog().LoadLoggingSettings();
    MarkLog();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    const wxString file = CheckedFile();
    EXPECT_TRUE(file.StartsWith(Tmp() + "/run")) << file;
    // The timer part is the 600 seconds of the setting written as hh:mm:ss, so 00:10:00.
    const std::string started = "Logging to file started for " + simPort.ToStdString() +
                                ", using logfile: " + file.ToStdString() + ", timer started with 00:10:00.";
    EXPECT_TRUE(Logged(LOGLEVEL_OK, started)) << started;
    EXPECT_TRUE(Dialog().IsLogging(simPort));
    EXPECT_TRUE(Dialog().IsLoggingTimerEnabled(simPort));
    auto& start = Get<wxButton>("config_logging_file_start");
    EXPECT_EQ(start.GetLabel(), "Stop");
    EXPECT_EQ(start.GetToolTipText(), "Stop logging to file.");
    // The file is written while the link streams and may exist before its first bytes do, so both
    // are waited for together.
    ASSERT_TRUE(StreamUntil([&] { return wxFileExists(file) && Head(file, 5) == "TVLOG"; }));

    MarkLog();
    ASSERT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Logging to file stopped for " + simPort.ToStdString() + ", timer canceled."));
    EXPECT_FALSE(Dialog().IsLogging(simPort));
    EXPECT_EQ(Head(file, 5), "TVLOG");
}

TEST_F(LoggingOnSim, RunOutCountdownClosesTheFile)
{
    settings.loggingUseTimer = true;
    // Two seconds, so that the first tick must leave the recording running and the second must end
    // it.
    settings.loggingTimerSeconds = 2;
    Dialog().LoadLoggingSettings();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    const wxString file = CheckedFile();
    ASSERT_TRUE(StreamUntil([&] { return wxFileExists(file); }));

    MarkLog();
    TickSecond();
    EXPECT_TRUE(Dialog().IsLogging(simPort)) << "one second of two";
    TickSecond();
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Logging to file stopped for " + simPort.ToStdString() + ", timer finished."));
    EXPECT_FALSE(Dialog().IsLogging(simPort));
    // The finished countdown must be removed as well, or later ticks would still find it.
    EXPECT_TRUE(frame->GetLoggingTimers().empty());
    // Default settings ask the library to end the writer. The refusal proves that the countdown
    // already ended it, as the same call succeeds while a writer is there.
    EXPECT_FALSE(tavorin::LoggingUpdate(simPort.ToStdWstring(), tavorin::LogWriterSettings()))
        << "the link has no writer left";
    EXPECT_EQ(Head(file, 5), "TVLOG");
}

TEST_F(LoggingOnSim, FlashCountdownRunsOutThroughTheMainWindowsTick)
{
    // The link asks new nodes for their logging state; an idle answer that
    // came after the start would rightly cancel the countdown. The page
    // stays hidden, as turning to it asks again.
    ASSERT_TRUE(StreamUntil([this] {
        // Read anew on each round, because the journal grows while the link streams; the wait ends
        // when all three nodes have answered.
        const std::vector<std::string> entries = JournalEntries();
        return std::all_of(kLoggingDialogSimNodes.begin(), kLoggingDialogSimNodes.end(), [&](unsigned node) {
            const std::string answer = "LoggingDialog::UpdateFlashStatus(" + simPort.ToStdString() + ", " +
                                       std::to_string(node) + ", true, false, true)";
            return std::find(entries.begin(), entries.end(), answer) != entries.end();
        });
    }));
    // Node 7 stays unchecked and shows that the start reaches just the chosen nodes.
    SetChecked({5, 9});
    Box("config_logging_flash_use_timer").SetValue(true);
    SetTime("flash", 0, 0, 2);
    PressButton(&Dialog(), "config_logging_flash_start");
    ASSERT_TRUE(StreamUntil([this] { return device->Logging(5) && device->Logging(9); }));
    EXPECT_FALSE(device->Logging(7));
    // Column 3 is the one headed Timer; it starts with the full time and follows each tick.
    EXPECT_EQ(Cell(5, 3), "00:00:02");

    TickSecond();
    EXPECT_EQ(Cell(5, 3), "00:00:01");
    TickSecond();
    // The stop has to travel over the link to the nodes, so their state is waited for and not
    // checked at once.
    ASSERT_TRUE(StreamUntil([this] { return !device->Logging(5) && !device->Logging(9); }));
    EXPECT_TRUE(frame->GetFlashTimers().empty());
    EXPECT_EQ(Cell(5, 3), "");
    EXPECT_EQ(Cell(9, 3), "");
}

TEST_F(LoggingOnSim, WithoutCountdownTheLinesEndInAFullStop)
{
    MarkLog();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    const wxString file = CheckedFile();
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Logging to file started for " + simPort.ToStdString() +
                                        ", using logfile: " + file.ToStdString() + "."));
    MarkLog();
    ASSERT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
    // Compares the complete list: the stop writes this one line and nothing about a timer.
    EXPECT_EQ(NewLines(), (LoggingDialogSimLines{{LOGLEVEL_OK, "Logging to file stopped for " + simPort.ToStdString() + "."}}));
}

TEST_F(LoggingOnSim, LostConnectionEndsTheRecordingWithoutAskingTheLibrary)
{
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    MarkLog();
    // Forgets the update of the start, so that the list stays empty unless the lost link causes a
    // new one.
    recording->loggingUpdates.clear();
    terminal->Unplug();
    // Only the window's events are pumped, since the unplugged device has nothing more to deliver.
    ASSERT_TRUE(PumpUntil([this] { return !Dialog().IsLogging(simPort); }));
    opened = false;
    const LoggingDialogSimLines lines = NewLines();
    // Searched for and not compared as a whole, because the lost connection may write lines of its
    // own.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_OK, "Logging to file stopped for " + simPort.ToStdString() + ".")),
              lines.end());
    for (const auto& line : lines) {
        EXPECT_EQ(line.second.find("Unable to modify"), std::string::npos) << line.second;
    }
    EXPECT_TRUE(recording->loggingUpdates.empty());
}

TEST_F(LoggingOnSim, StopOfADroppedWriterIsRefusedAndForgotten)
{
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    // Ends the writer behind the dialog's back: the library has none left while the dialog still
    // believes it is recording.
    ASSERT_TRUE(tavorin::LoggingUpdate(simPort.ToStdWstring(), tavorin::LogWriterSettings()));
    MarkLog();
    EXPECT_FALSE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
    EXPECT_EQ(NewLines(),
              (LoggingDialogSimLines{{LOGLEVEL_ERROR, "Unable to modify logging settings for " + simPort.ToStdString() + "."}}));
    // Though the stop was refused, the recording is forgotten; otherwise the dialog would keep
    // offering a stop that cannot succeed.
    EXPECT_FALSE(Dialog().IsLogging(simPort));
}

TEST_F(LoggingOnSim, FillLossOnAnOwnLogStartsAndStopsTheNodesFlashLogging)
{
    settings.loggingFillLoss = true;
    // Switched off so that the nodes' flash logging can come only from the fill-loss setting.
    settings.loggingStartFlash = false;
    Dialog().LoadLoggingSettings();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    ASSERT_TRUE(StreamUntil([this] { return device->Logging(5) && device->Logging(7) && device->Logging(9); }));
    // Every node's answer back first: the stop skips a node the page still takes for idle.
    ASSERT_TRUE(StreamUntil([this] {
        return Dialog().IsLoggingToFlash(simPort, 5) && Dialog().IsLoggingToFlash(simPort, 7) &&
               Dialog().IsLoggingToFlash(simPort, 9);
    })) << "the answers come back";
    EXPECT_EQ(Cell(7, 1), wxString::FromUTF8("\xE2\x96\xB6 "));

    FillLoss().SetManualTicks(true);
    {
        // The hand-over's question may come while the nodes are still stopping.
        ModalAnswers answers;
        // Registered before the stop, because the popup is modal and would otherwise wait for an
        // answer nobody gives.
        answers.Expect(ModalLoop<FillLossPopup>(
            [](FillLossPopup& popup) { PressButton(&popup, "fill_loss_popup_continue"); }));
        ASSERT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
        ASSERT_TRUE(
            StreamUntil([this] { return !device->Logging(5) && !device->Logging(7) && !device->Logging(9); }));
        // Still inside the block, so that a question arriving late finds the prepared answer
        // alive.
        Pump();
    }
    // One recording gives one entry for the port, not one for each node. ASSERT keeps the next
    // line from reading an empty queue.
    ASSERT_EQ(FillLoss().GetQueue().size(), 1u);
    EXPECT_EQ(FillLoss().GetQueue()[0].port, simPort);
}

TEST_F(LoggingOnSim, PageChangeAsksTheNodesForTheirState)
{
    // Set on the device itself, so the page can learn of it only by asking or by being told over
    // the link.
    device->SetLogging(7, true);
    MarkLog();
    Dialog().ShowTab(1);
    ASSERT_TRUE(StreamUntil([&] { return Dialog().IsLoggingToFlash(simPort, 7); }));
    Pump();
    EXPECT_EQ(Cell(7, 1), wxString::FromUTF8("\xE2\x96\xB6 "));
    // An idle node that has answered shows a single space, not an empty cell.
    EXPECT_EQ(Cell(5, 1), " ");
    // The library's own polling may have told the page that node 7 was idle before.
    const bool firstSeen = Logged(LOGLEVEL_OK, "Node 7 is logging to flash.");
    const bool seenIdle = Logged(LOGLEVEL_OK, "Node 7: Logging to flash started.");
    // For two bools this means exactly one: neither line missing altogether nor both written for
    // the same change.
    EXPECT_TRUE(firstSeen != seenIdle) << testing::PrintToString(NewLines());

    // The same answer again writes nothing: until the page has node 7's answer.
    MarkLog();
    // Emptied so that the wait below cannot be met by an answer from before.
    CallJournal::Get().Clear();
    // Leaves the flash page and returns, since it is the turn to the page that sends the question.
    Dialog().ShowTab(0);
    Dialog().ShowTab(1);
    // Ends after the node number and its comma, so any answer of node 7 matches whatever its
    // flags, and another node's does not.
    const std::string again = "LoggingDialog::UpdateFlashStatus(" + simPort.ToStdString() + ", 7, ";
    ASSERT_TRUE(StreamUntil([&] {
        const std::vector<std::string> entries = JournalEntries();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const std::string& entry) { return entry.rfind(again, 0) == 0; });
    })) << testing::PrintToString(JournalEntries());
    // Lets the handling of the answer finish, so that a wrongly repeated line would already be in
    // the log.
    Pump();
    for (const auto& entry : NewLines()) {
        EXPECT_EQ(entry.second.find("Node 7"), std::string::npos) << entry.second;
    }
}

// Recordings into the export formats, read back by the tools their users
// read them with: outside expert mode the dialog switches the custom,
// raw-status and per-sensor columns off, whatever the export settings ask.
struct ColumnsCase {
    // Becomes the last part of the test's name, so it must be unique within the suite.
    const char* name;
    // The ending selects the export format and, in the test, the script that reads the file back.
    const char* file;
    int mode;
};

class LoggingColumnsOnSim : public LoggingOnSim, public testing::WithParamInterface<ColumnsCase> {
protected:
    // Called from SetUp and not from a constructor, so this override is already in force when the
    // gateway is made.
    std::shared_ptr<const tavorin::TavorinConfig> NodeConfig() const override
    {
        return tavorin::test::accelerometerConfig();
    }
    // Records the link for a while in the given user mode and returns the file.
    wxString Record(const ColumnsCase& given)
    {
        frame->SetUserMode(given.mode);
        // Pointers, so that the settings themselves are changed. All three formats ask for every
        // extra column; if one is missing from the file, the dialog took it out.
        for (tavorin::LogColumns* columns :
             {&settings.csvSettings.columns, &settings.matSettings.columns, &settings.v3dSettings.columns}) {
            columns->status = true;
            columns->custom = 3;
            columns->statusRaw = true;
            columns->sensors = true;
        }
        settings.matSettings.sampleCount = 1000;
        settings.loggingDest = Tmp() + "/" + given.file;
        Dialog().LoadLoggingSettings();
        // EXPECT and not ASSERT, as ASSERT returns without a value and cannot be used in a method
        // that returns one.
        EXPECT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
        const wxString file = CheckedFile();
        // Timed samples of every node went the receive road the writer is on.
        recording->returnedSamples.clear();
        EXPECT_TRUE(StreamUntil([&] {
            return wxFileExists(file) && std::all_of(kLoggingDialogSimNodes.begin(), kLoggingDialogSimNodes.end(), [&](unsigned node) {
                       // A node not heard yet gets an empty list here, which counts as 0 of the 20
                       // timed samples needed.
                       const std::vector<tavorin::Sample>& samples = recording->returnedSamples[node];
                       return std::count_if(samples.begin(), samples.end(), [](const tavorin::Sample& sample) {
                                  return sample.timestampValid;
                              }) >= 20;
                   });
        }));
        // The recording is ended before the name is handed back, so the outside reader does not
        // meet a file still being written.
        EXPECT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
        return file;
    }
};

TEST_P(LoggingColumnsOnSim, ReadBackByTheOutsideTools)
{
    const ColumnsCase& given = GetParam();
    const wxString file = Record(given);
    const std::string reader = wxString(given.file).EndsWith(".csv") ? "csv_read.py" : "mat_read.py";
    const tavorin::test::ProgramResult read = tavorin::test::RunProgram(
        {"/usr/bin/python3", SourcePath("/tests/consumers/") + reader, file.ToStdString()});
    // Nothing below makes sense if the script failed, so the test ends here and shows the script's
    // output.
    ASSERT_EQ(read.exitCode, 0) << read.output;
    const bool expert = given.mode == USER_MODE_EXPERT;
    // Covers both modes at once: the custom column must be found in expert mode and must be absent
    // otherwise.
    EXPECT_EQ(read.output.find("\"custom1\"") != std::string::npos, expert) << read.output.substr(0, 2000);
    // Expected in both modes, so a missing custom column cannot be explained by a file without any
    // sensor data.
    EXPECT_NE(read.output.find("\"ax\""), std::string::npos);
    if (reader == "csv_read.py") {
        EXPECT_EQ(read.output.find("\"rows\": 0,"), std::string::npos) << "the nodes' samples are in the file";
    } else {
        // The MAT file is checked for an entry of each node, where the CSV branch asks only for a
        // row count other than zero.
        for (const char* node : {"\"node_5\"", "\"node_7\"", "\"node_9\""}) {
            EXPECT_NE(read.output.find(node), std::string::npos) << node << "\n" << read.output.substr(0, 400);
        }
    }
}

// Both formats in both modes; the function at the end names each test after its case instead of a
// number.
INSTANTIATE_TEST_SUITE_P(FormatsAndModes, LoggingColumnsOnSim,
                         testing::Values(ColumnsCase{"csv_novice", "run.csv", USER_MODE_DEFAULT},
                                         ColumnsCase{"csv_expert", "run.csv", USER_MODE_EXPERT},
                                         ColumnsCase{"mat_novice", "run.mat", USER_MODE_DEFAULT},
                                         ColumnsCase{"mat_expert", "run.mat", USER_MODE_EXPERT}),
                         [](const testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace studio::test
