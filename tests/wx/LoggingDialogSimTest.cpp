// File and flash logging of a simulated gateway with nodes 5, 7 and 9 on a
// pseudo-terminal, through the real library: the started and stopped lines,
// the file the link writes, a lost connection, a refused stop, and the
// nodes' flash logging started and stopped with the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <wx/button.h>

#include "LoggingRecordingFixture.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/GuiListener.h"
#include "wx/SimGatewayKit.h"

namespace studio::test {
namespace {

using Lines = std::vector<std::pair<LogLevels, std::string>>;

// Runs the logging dialog against the real library and judges each step by the frame's log lines
// since MarkLog, by the settings the recording library noted, and by the simulated device or the
// file on disk. SetUp installs the library first, then makes the device, the frame, the listener
// and the link, and at last selects the port, which makes the dialog. The slave path of the
// terminal is the port name throughout: the key of the port states, the name of the link and part
// of the expected lines. TearDown undoes this while the frame still exists.
class LoggingOnSim : public LoggingRecordingTest {
protected:
    void SetUp() override
    {
        LoggingRecordingTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.autoUpdate = false;
        device = MakeStreamingGateway(kGateway, {5, 7, 9});
        device->Attach(terminal);
        simPort = wxString::FromUTF8(terminal->SlavePath());
        settings.portStates[simPort] = PORT_OPEN;
        MakeFrame();
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
        // A failed assertion leaves SetUp here, so opened stays false and TearDown does not close
        // a link that never came up.
        ASSERT_TRUE(OpenSimLink(simPort));
        opened = true;
        Select(simPort, true);
        ASSERT_TRUE(StreamUntil([this] { return Rows().size() == 4; })) << "the gateway and its three nodes";
    }
    // The frame is null after a skipped SetUp, and then the device and listener were never made
    // either. Otherwise the link is closed before the listener and the device go, and the last
    // Pump delivers what is still queued while the frame can take it.
    void TearDown() override
    {
        if (frame != nullptr) {
            if (opened) {
                CloseSimLink(simPort);
            }
            tavorin::ConnectionRemoveListener(listener, L"");
            device->Detach();
            Pump();
        }
        install.reset();
        LoggingRecordingTest::TearDown();
    }
    // The free function needs its full name, because a plain StreamUntil would find this member
    // and hide it.
    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }
    bool Logged(LogLevels level, const std::string& text)
    {
        for (const auto& line : NewLines()) {
            if (line.first == level && line.second == text) {
                return true;
            }
        }
        return false;
    }
    // Returns fewer than count bytes when the file is shorter, and an empty string when it cannot
    // be opened. A file holding 3 bytes therefore compares unequal to a five-letter mark, and a
    // wait on it simply goes on.
    static std::string Head(const wxString& file, size_t count)
    {
        std::ifstream in(file.ToStdString(), std::ios::binary);
        std::string head(count, '\0');
        in.read(head.data(), static_cast<std::streamsize>(count));
        head.resize(static_cast<size_t>(in.gcount()));
        return head;
    }
    // Resolves the name from the settings last handed to the library, not from the log line, so
    // the two can be compared. Call it between start and stop, since a later update would take the
    // place of the start's settings.
    wxString CheckedFile()
    {
        const auto& updates = recording->loggingUpdates;
        return updates.empty() ? wxString()
                               : wxString(tavorin::LoggingCheckFileName(simPort.ToStdWstring(), updates.back().second));
    }

    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<GuiListener> listener;
    wxString simPort;
    // True only while TearDown still has a link to close; the unplugging test resets it.
    bool opened = false;
};

TEST_F(LoggingOnSim, StartWithCountdownAndUserStopWriteTheLinesAndTheFile)
{
    settings.loggingUseTimer = true;
    settings.loggingTimerSeconds = 600;
    // SetUp has already made the dialog, so settings changed in a test have to be loaded into it
    // again.
    Dialog().LoadLoggingSettings();
    MarkLog();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    const wxString file = CheckedFile();
    EXPECT_TRUE(file.StartsWith(Tmp() + "/run")) << file;
    // The 600 seconds set above are 10 minutes, hence 00:10:00.
    const std::string started = "Logging to file started for " + simPort.ToStdString() +
                                ", using logfile: " + file.ToStdString() + ", timer started with 00:10:00.";
    EXPECT_TRUE(Logged(LOGLEVEL_OK, started)) << started;
    EXPECT_TRUE(Dialog().IsLogging(simPort));
    EXPECT_TRUE(Dialog().IsLoggingTimerEnabled(simPort));
    auto& start = Get<wxButton>("config_logging_file_start");
    EXPECT_EQ(start.GetLabel(), "Stop");
    EXPECT_EQ(start.GetToolTipText(), "Stop logging to file.");
    // The start returns before the file need exist; it is the streamed data that lets the wait
    // end, and the existence check keeps Head from opening a missing file.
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
    settings.loggingTimerSeconds = 2;
    Dialog().LoadLoggingSettings();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    const wxString file = CheckedFile();
    ASSERT_TRUE(StreamUntil([&] { return wxFileExists(file); }));
    // What the main window's once-a-second walk does when the countdown is over.
    clock->SetSeconds(frame->GetLoggingTimers()[simPort]);
    MarkLog();
    // The test moves the clock to the stored end instead of waiting 2 seconds. The reason passed
    // here makes the line end in "timer finished", where a user's stop gives "timer canceled".
    ASSERT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_TIMER));
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Logging to file stopped for " + simPort.ToStdString() + ", timer finished."));
    // Empty settings remove a writer, and the call fails when there is none, so false shows that
    // the stop reached the link.
    EXPECT_FALSE(tavorin::LoggingUpdate(simPort.ToStdWstring(), tavorin::LogWriterSettings()))
        << "the link has no writer left";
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
    // Comparing the whole list also fails on an extra line, which Logged would let pass.
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_OK, "Logging to file stopped for " + simPort.ToStdString() + "."}}));
}

TEST_F(LoggingOnSim, LostConnectionEndsTheRecordingWithoutAskingTheLibrary)
{
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    MarkLog();
    // Forgets the update made by the start, so that an empty list at the end proves the lost
    // connection caused no further one.
    recording->loggingUpdates.clear();
    terminal->Unplug();
    ASSERT_TRUE(PumpUntil([this] { return !Dialog().IsLogging(simPort); }));
    opened = false;
    const Lines lines = NewLines();
    // Searched for rather than compared as a whole, since losing the link may write other lines
    // too.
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
    // Removes the writer behind the dialog's back, so the dialog still believes it is logging. Its
    // own stop is then refused by the library, yet the port must not stay marked as logging.
    ASSERT_TRUE(tavorin::LoggingUpdate(simPort.ToStdWstring(), tavorin::LogWriterSettings()));
    MarkLog();
    EXPECT_FALSE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
    EXPECT_EQ(NewLines(),
              (Lines{{LOGLEVEL_ERROR, "Unable to modify logging settings for " + simPort.ToStdString() + "."}}));
    EXPECT_FALSE(Dialog().IsLogging(simPort));
}

TEST_F(LoggingOnSim, FillLossOnAnOwnLogStartsAndStopsTheNodesFlashLogging)
{
    settings.loggingFillLoss = true;
    settings.loggingStartFlash = false;
    Dialog().LoadLoggingSettings();
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    ASSERT_TRUE(StreamUntil([this] { return device->Logging(5) && device->Logging(7) && device->Logging(9); }));
    // The wait above sees the devices change; this one sees the answer arrive in the dialog, which
    // happens later.
    ASSERT_TRUE(StreamUntil([this] { return Dialog().IsLoggingToFlash(simPort, 7); })) << "the answers come back";
    EXPECT_EQ(Cell(7, 1), wxString::FromUTF8("\xE2\x96\xB6 "));

    ASSERT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
    ASSERT_TRUE(StreamUntil([this] { return !device->Logging(5) && !device->Logging(7) && !device->Logging(9); }));
    Pump();
    ASSERT_EQ(FillLoss().fillLossRequests.size(), 1u);
    EXPECT_EQ(FillLoss().fillLossRequests[0].port, simPort);
}

TEST_F(LoggingOnSim, PageChangeAsksTheNodesForTheirState)
{
    // Set on the device directly, so the dialog can learn of it only from the node's answer.
    device->SetLogging(7, true);
    MarkLog();
    Dialog().ShowTab(1);
    ASSERT_TRUE(StreamUntil([&] { return Dialog().IsLoggingToFlash(simPort, 7); }));
    Pump();
    EXPECT_EQ(Cell(7, 1), wxString::FromUTF8("\xE2\x96\xB6 "));
    EXPECT_EQ(Cell(5, 1), " ");
    // The library's own polling may have told the page that node 7 was idle before.
    const bool firstSeen = Logged(LOGLEVEL_OK, "Node 7 is logging to flash.");
    const bool seenIdle = Logged(LOGLEVEL_OK, "Node 7: Logging to flash started.");
    // Exactly one of the two lines may appear; both or neither fails.
    EXPECT_TRUE(firstSeen != seenIdle) << testing::PrintToString(NewLines());

    // The same answer again writes nothing.
    MarkLog();
    Dialog().ShowTab(0);
    Dialog().ShowTab(1);
    // A line that must not come cannot be waited for, so a fixed 20 rounds give the repeated
    // answer time to arrive.
    for (int round = 0; round < 20; ++round) {
        device->Step(1);
        Pump();
    }
    for (const auto& entry : NewLines()) {
        EXPECT_EQ(entry.second.find("Node 7"), std::string::npos) << entry.second;
    }
}

}  // namespace
}  // namespace studio::test
