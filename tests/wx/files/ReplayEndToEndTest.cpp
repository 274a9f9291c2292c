// The replay window on the real library: an own log of node 5 made in the
// test's folder, and one recorded from a simulated gateway, played in real
// time, analysed on the window's thread and forwarded to a socket peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "dll/ConvertSettings.h"
#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "support/TempDir.h"
#include "tests/io/logger/ReplaySupport.h"
#include "tests/io/network/ForwardingSupport.h"
#include "wx/controls/MathPlot.h"
#include "wx/devices/SocketDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/MotionNodesSim.h"
#include "wx/support/ReplayWindowKit.h"

namespace studio::test {
namespace {

namespace fs = std::filesystem;

// Plays, analyses and forwards real log files through the replay window and checks the outcome in
// its controls, the main window's log and the port states. One fixture writes a log of node 5
// directly; the other records one from a simulated gateway and loses a frame on the way. Tests
// fill the path field, press start and pump events until the dialog is no longer started, since
// the replay's reports reach the window as events. For the analysis, ReadBack reads the same file
// straight from the library and serves as the reference for the window's numbers.
constexpr unsigned kNode = 5;

// What a request-mode replay of the file hands out, per node.
struct ReadCounts {
    std::uint64_t samples = 0;
    // The sum of lostSamples over the node's samples, so one gap of 4 samples adds 4 here and 1 to
    // withLoss.
    std::uint64_t lost = 0;
    // The number of samples that follow a gap, which is the number of gaps.
    std::uint64_t withLoss = 0;
};

// Opens the file without automatic reading, asks for up to 1000 samples at a time until the
// library no longer calls the replay active, then removes it.
std::map<unsigned, ReadCounts> ReadBack(const std::wstring& path)
{
    std::map<unsigned, ReadCounts> counts;
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(tavorin::ReplayUpdate(tavorin::LogReaderSettings(path, 0, false, tavorin::LOG_FILE_BY_EXTENSION)));
    while (tavorin::ReplayIsActive(path)) {
        for (const auto& [node, samples] : tavorin::ReplayGetSamples(path, 1000)) {
            // Creates the entry even when the node's list is empty, so a node can appear in the
            // result with 0 samples.
            ReadCounts& ofNode = counts[node];
            for (const tavorin::Sample& sample : samples) {
                ++ofNode.samples;
                ofNode.lost += sample.lostSamples;
                ofNode.withLoss += sample.lostSamples > 0 ? 1 : 0;
            }
        }
    }
    tavorin::ReplayRemove(path);
    return counts;
}

// Each node's block of the analysis summary and its gap lines against what
// a request-mode read of the same file hands out.
void ExpectSummaryOfTheRead(const wxString& results, const std::map<unsigned, ReadCounts>& read)
{
    // With no nodes the loop would check nothing and the test would pass for the wrong reason.
    ASSERT_FALSE(read.empty());
    for (const auto& [node, counts] : read) {
        // A node that delivered no samples is not required to have a block in the summary.
        if (counts.samples == 0) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "node " << node);
        // The leading line break and the tab after the colon pick out the block's heading; gap
        // lines have a space after the colon and do not match.
        const int block = results.Find(wxString::Format("\nnode %u:\t", node));
        ASSERT_NE(block, wxNOT_FOUND) << results;
        const wxString expected =
            wxString::Format("\tlost:\t\t%llu\n\tdetected:\t%llu\n\trollbacks:\t0\n\tduplicates:\t0\n\tgaps:\t\t%llu\n",
                             static_cast<unsigned long long>(counts.lost), static_cast<unsigned long long>(counts.samples),
                             static_cast<unsigned long long>(counts.withLoss));
        // The found position is the line break before the heading. The first AfterFirst drops that
        // break, the second drops the heading line, and Left cuts the rest to the length of the
        // expected text, so whatever follows in the block is not compared.
        EXPECT_EQ(results.Mid(static_cast<size_t>(block)).AfterFirst('\n').AfterFirst('\n').Left(expected.size()),
                  expected)
            << results;
        const wxString gapLine = wxString::Format("node %u: gap from ", node);
        std::uint64_t gapLines = 0;
        // Counts the gap lines by searching on from one character past the last hit.
        for (size_t at = results.find(gapLine); at != wxString::npos; at = results.find(gapLine, at + 1)) {
            ++gapLines;
        }
        EXPECT_EQ(gapLines, counts.withLoss);
    }
}

// A main window with its replay dialog, and a folder holding a playable log of 500 samples and a
// file that is no log.
class ReplayOnLibrary : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        // A skip in the base class's SetUp returns from that function alone, so it has to be
        // checked here before the window is used.
        if (IsSkipped()) {
            return;
        }
        tavorin::LogWriterSourceInfo info = tavorin::test::LogFixture::EmptyInfo();
        // Fixed values, because the analysis test looks for the version, file name and description
        // word for word in the summary.
        info.createDate = 1700000000;
        info.description = L"replayed";
        info.versionInfo = L"fixture 1";
        info.originalFilename = L"NODE5.LOG";
        // Node 5 at 100 Hz: 500 samples, a frame of 4 per record, a jump of 3 frames halfway.
        tavorin::test::NodeLog log(info, kNode);
        // Replaces the log's fixture before the node and its configuration are added below.
        log.fixture = tavorin::test::LogFixture(info);
        tavorin::test::LogFixtureNode node;
        node.node = kNode;
        node.version = tavorin::test::versionResponse(11).GetRawData();
        // The fixture's accelerometer node, with a global record of 100 Hz.
        auto config = tavorin::test::timedConfig(40, 100);
        auto triple = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_TRIPLE_AXIS);
        auto accelerometer = std::make_shared<tavorin::TripleAxisConfig>(0, 1, 0);
        accelerometer->samplingChannel = 2;
        triple->descriptors = {accelerometer};
        config->AddConfig(triple);
        node.config = *config;
        log.fixture.Node(node);
        // 62 records of 4 samples make 248, and the 63 after the jump make 252, together the 500
        // that the analysis test expects.
        log.Records(62, 4);
        // Skips three frame numbers without writing records for them, which leaves a gap but does
        // not change the count of 500.
        log.frame += 3;
        log.Records(63, 4);
        log.Write(folder.Path() / "a.tvlog");
        // The file has to exist, so that it is refused for its content and not for being missing.
        std::ofstream((folder.Path() / "x.mat").string()) << "not a log";
        dialog = frame->GetReplayDialog(true).get();
    }

    wxString PathOf(const char* name) const { return wxString((folder.Path() / name).string()); }
    // Handles pending events first, so lines still queued are seen, then looks for one line whose
    // level and text both match exactly.
    bool Logged(LogLevels level, const wxString& text) const
    {
        wxTheApp->ProcessPendingEvents();
        for (const auto& line : frame->GetLogLines()) {
            if (line.first == level && line.second == text) {
                return true;
            }
        }
        return false;
    }
    wxString Results() const
    {
        return dynamic_cast<wxTextCtrl*>(dialog->FindWindow("replay_analysis_results"))->GetValue();
    }
    // Pumps events until the dialog has left its started state; false means it did not happen in
    // time.
    bool WaitStopped()
    {
        return PumpUntil([this] { return !dialog->IsStarted(); });
    }

    tavorin::test::TempDir folder;
    ReplayDialog* dialog = nullptr;
};

TEST_F(ReplayOnLibrary, ARealTimeReplayRunsToItsEndAndStopsByItself)
{
    // A rate of 0 means a read interval of 0, so the 500 samples run through without pacing.
    settings.replaySamplesPerSec = 0;
    const wxString path = PathOf("a.tvlog");
    StartReplay(*dialog, path);
    EXPECT_EQ(settings.portStates["log:" + path], PORT_OPEN);
    SaveScreenshot(dialog, "replay-realtime");
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(dynamic_cast<wxGauge*>(dialog->FindWindow("replay_progress"))->GetValue(), 100);
    EXPECT_EQ(settings.portStates["log:" + path], PORT_NOT_CONNECTED);
    // The ended replay stays the selected connection although its port state is now not connected.
    EXPECT_EQ(frame->GetSerial(), "log:" + path);
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Replay of '" + path + "' finished."));
    EXPECT_FALSE(Logged(LOGLEVEL_OK, "Replay of '" + path + "' stopped."));
}

// Stopped by the user halfway through: the bar stays where the replay was
// and the log says where it stopped, though the closing reader reports 100%.
TEST_F(ReplayOnLibrary, AReplayStoppedHalfwayKeepsItsBarAndSaysWhereItStopped)
{
    // 500 samples at 20 a second: 25 s to the end.
    settings.replaySamplesPerSec = 20;
    const wxString path = PathOf("a.tvlog");
    // Switches the journal off when the test is left, also when a failed ASSERT returns early, so
    // that it does not stay on for later tests.
    struct Journal {
        Journal() { CallJournal::Get().Enable(true); }
        ~Journal() { CallJournal::Get().Enable(false); }
    } journal;
    // Old entries could otherwise satisfy the wait for the closing update at once.
    CallJournal::Get().Clear();
    StartReplay(*dialog, path);
    auto* bar = dynamic_cast<wxGauge*>(dialog->FindWindow("replay_progress"));
    // Waits for visible progress, so that the stop falls inside the replay and not before its
    // first report.
    ASSERT_TRUE(PumpUntil([&] { return bar->GetValue() > 0; }));
    StopReplay(*dialog);
    // Taken right after the stop, as the value that the reader's late 100% must not change.
    const int at = bar->GetValue();
    // The reader's last progress, then its close, have reached the window.
    ASSERT_TRUE(PumpUntil([&] {
        // The dialog is already stopped at this point, so waiting for its state would end at once.
        // The journal entry shows that the reader's close has really arrived.
        return !JournalEntriesStartingWith("ReplayDialog::OnSerialUpdate(log:" + path.ToStdString() + ", false")
                    .empty();
    })) << testing::PrintToString(JournalEntries());
    // If the replay had already reached its end, an unchanged bar would prove nothing.
    EXPECT_LT(at, 100);
    EXPECT_EQ(bar->GetValue(), at);
    EXPECT_FALSE(dialog->IsStarted());
    EXPECT_TRUE(Logged(LOGLEVEL_OK, wxString::Format("Replay of '%s' stopped at %d%%.", path, at)));
    EXPECT_FALSE(Logged(LOGLEVEL_OK, "Replay of '" + path + "' stopped."));
    EXPECT_FALSE(Logged(LOGLEVEL_OK, "Replay of '" + path + "' finished."));
}

TEST_F(ReplayOnLibrary, AFileOfAnotherKindIsRefused)
{
    const wxString path = PathOf("x.mat");
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("replay_logfile_textbox"));
    field->ChangeValue(path);
    PressButton(dialog, "replay_button_start");
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Unable to replay logfile (correct file type?): " + path));
    EXPECT_FALSE(dialog->IsStarted());
    EXPECT_NE(settings.portStates["log:" + path], PORT_OPEN);

    // The same file in analysis mode: the refusal now appears in the results field instead of the
    // main window's log.
    SelectReplayMode(*dialog, false);
    PressButton(dialog, "replay_button_start");
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(Results(), "Unable to analyse logfile (correct file type?): " + path + "\n");
}

TEST_F(ReplayOnLibrary, TheAnalysisCountsWhatAReadOfTheFileHandsOut)
{
    settings.replayLogfile = PathOf("a.tvlog");
    settings.replayEnableAnalysisPlots = false;
    SelectReplayMode(*dialog, false);
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("replay_logfile_textbox"));
    field->ChangeValue(settings.replayLogfile);
    PressButton(dialog, "replay_button_start");
    ASSERT_TRUE(WaitStopped());
    const wxString results = Results();
    // Read after the analysis has ended, so the two do not use the file at the same time.
    const std::map<unsigned, ReadCounts> counts = ReadBack(settings.replayLogfile.ToStdWstring());
    ASSERT_EQ(counts.size(), 1U);
    ASSERT_EQ(counts.begin()->second.samples, 500U);
    // This fixture's records carry no time of their own, so only the count is compared.
    EXPECT_NE(results.Find("\tdetected:\t500\n"), wxNOT_FOUND) << results;
    // The rate comes from the configuration record written in SetUp, not from the samples' times.
    EXPECT_NE(results.Find("\tconfig rate:\t100Hz\n"), wxNOT_FOUND) << results;
    EXPECT_NE(results.Find("\tversionInfo: fixture 1\n\toriginalFilename: NODE5.LOG\n\tdescription: replayed\n"),
              wxNOT_FOUND)
        << results;
    SaveScreenshot(dialog, "replay-analysis");
}

// An own log the library recorded from the simulated gateway's two motion
// nodes, with one frame of node 5 lost on the line halfway.
class ReplayOnSim : public MotionNodesOnSim {
protected:
    // Recorded in two halves of 30 with the loss set up between them, so it must be even.
    static constexpr unsigned kFrames = 60;

    void SetUp() override
    {
        MotionNodesOnSim::SetUp();
        if (IsSkipped()) {
            return;
        }
        OpenAndSelect();
        // A failed ASSERT inside OpenAndSelect leaves just that function, so SetUp has to stop
        // here itself.
        if (HasFatalFailure()) {
            return;
        }
        tavorin::LogWriterSettings logging;
        logging.fileSettings.enableLogging = true;
        logging.fileSettings.logfile = (folder.Path() / "a.tvlog").wstring();
        // Keeps the name the library returns for these settings, which need not be the one asked
        // for; the tests open the file under this name.
        logfile = tavorin::LoggingCheckFileName(port.ToStdWstring(), logging);
        ASSERT_TRUE(tavorin::LoggingUpdate(port.ToStdWstring(), logging));
        device->Step(kFrames / 2);
        // Drops the next data frame the device sends, and just that one, so the second half starts
        // with a gap.
        device->Faults().At(tavorin::sim::Direction::Send, tavorin::sim::FrameKind::Data).dropNext = 1;
        device->Step(kFrames / 2);
        // The samples must have arrived before logging is switched off, or the end of the
        // recording would be missing from the file.
        ASSERT_TRUE(PollUntilDelivered(kFrames * kFrameSize));
        logging.fileSettings.enableLogging = false;
        // Ends the recording, so that the tests replay a file that is no longer being written.
        ASSERT_TRUE(tavorin::LoggingUpdate(port.ToStdWstring(), logging));
        replayPort = "log:" + logfile;
        dialog = frame->GetReplayDialog(true).get();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        // Removes a replay that a test ended early may have left behind, before the base class
        // takes down the rest. It uses the current logfile, which the CSV test changes.
        tavorin::ReplayRemove(logfile.ToStdWstring());
        MotionNodesOnSim::TearDown();
    }

    // Picks the mode, fills in the current logfile and presses start. The ASSERT leaves this
    // helper alone, so a test runs on after it fails.
    void Start(bool realTime)
    {
        SelectReplayMode(*dialog, realTime);
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow("replay_logfile_textbox"))->ChangeValue(logfile);
        PressButton(dialog, "replay_button_start");
        ASSERT_TRUE(dialog->IsStarted());
    }
    bool WaitStopped()
    {
        return PumpUntil([this] { return !dialog->IsStarted(); });
    }
    // The values node 5's shown cells plotted, gaps left out.
    std::vector<std::size_t> PlottedValues()
    {
        std::vector<std::size_t> counts;
        // Negative as long as node 5 has no layer in the plots.
        const int layer = frame->GetLayerIndex(5);
        const auto& cells = frame->GetPlotSeries();
        for (const unsigned cell : kShownCells) {
            // Checked before any indexing. One shown cell without its series empties the whole
            // result, so callers can poll until the plots are complete.
            if (layer < 0 || cell >= cells.size() || static_cast<std::size_t>(layer) >= cells[cell].size()) {
                return {};
            }
            const mpFXYVector& series = *cells[cell][static_cast<std::size_t>(layer)];
            std::size_t values = 0;
            for (unsigned long index = 0; index < series.GetDataSize(); ++index) {
                // A gap is stored as NaN and counts 0, so the sum is the number of real values.
                values += std::isnan(series.GetY(index)) ? 0 : 1;
            }
            counts.push_back(values);
        }
        return counts;
    }

    tavorin::test::TempDir folder;
    wxString logfile;
    wxString replayPort;
    ReplayDialog* dialog = nullptr;
};

TEST_F(ReplayOnSim, TheAnalysisFindsTheLostFrameAndPlotsEverySample)
{
    settings.replayEnableAnalysisPlots = true;
    Start(false);
    ASSERT_TRUE(WaitStopped());
    const wxString results = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("replay_analysis_results"))->GetValue();
    const std::map<unsigned, ReadCounts> counts = ReadBack(logfile.ToStdWstring());
    // at(5) below throws if the node is absent, so its presence is settled first.
    ASSERT_EQ(counts.count(5), 1U);
    EXPECT_EQ(counts.at(5).withLoss, 1U);
    // One dropped frame takes all its samples with it: a single gap, kFrameSize samples long.
    EXPECT_EQ(counts.at(5).lost, kFrameSize);
    EXPECT_EQ(counts.at(6).lost, 0U);
    ExpectSummaryOfTheRead(results, counts);
    SaveScreenshot(dialog, "replay-analysis-sim");

    PressButton(dialog, "replay_analysis_button_plot");
    // The plots are filled after the press, so the test waits both for the log's connection to be
    // selected and for every shown cell to have its series.
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSerial() == replayPort && !PlottedValues().empty(); }));
    for (const std::size_t values : PlottedValues()) {
        // The samples handed out do not include the lost ones, and neither do the plotted values,
        // so both counts must agree.
        EXPECT_EQ(values, counts.at(5).samples);
    }
}

TEST_F(ReplayOnSim, ARealTimeReplayListsItsNodesAndPlotsThem)
{
    // Paced, so that the window's timer sees the replay's nodes while it runs.
    settings.replaySamplesPerSec = 400;
    Start(true);
    const auto listed = [&] {
        const std::vector<unsigned> nodes = frame->GetAddrIDs(replayPort);
        return std::find(nodes.begin(), nodes.end(), 5U) != nodes.end();
    };
    EXPECT_TRUE(PumpUntil(listed));
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(settings.portStates[replayPort], PORT_NOT_CONNECTED);
    EXPECT_EQ(frame->GetSerial(), replayPort);
    const std::vector<std::size_t> plotted = PlottedValues();
    ASSERT_FALSE(plotted.empty()) << "node 5 has no plot layer";
    for (const std::size_t values : plotted) {
        // A live replay is only asked to have plotted something in each cell, unlike the analysis,
        // where the number must match.
        EXPECT_GT(values, 0U);
    }
}

// A CSV log without its head names no hardware: the replay's nodes take the
// type chosen in the window, and the rewrite box leaves the "-replay" copy
// beside the file.
TEST_F(ReplayOnSim, ACsvReplayTakesTheChosenHardwareAndLeavesItsCopy)
{
    frame->SetUserMode(2);
    const std::wstring csv = (folder.Path() / "b.csv").wstring();
    tavorin::ConvertFileSettings convert;
    convert.writerSettings.fileSettings =
        tavorin::LogWriterFileSettings(true, csv, tavorin::EXIST_OVERWRITE, L"", tavorin::LOG_FILE_CSV);
    // Leaves out the head, so the file itself cannot tell the hardware and the window's choice has
    // to decide.
    convert.writerSettings.csvSettings.includeInfo = 0;
    std::wstring written;
    ASSERT_TRUE(tavorin::ConvertFileStart(logfile.ToStdWstring(), convert, written));
    // The conversion goes on after the start call has returned, and it is tracked under the source
    // file's name, not the CSV's.
    ASSERT_TRUE(PumpUntil([&] { return !tavorin::ConvertFileIsActive(logfile.ToStdWstring()); }));
    ASSERT_TRUE(fs::exists(csv)) << fs::path(written);

    // Start, the device lookups and TearDown read these two members, so from here on they work on
    // the CSV file.
    logfile = wxString(csv);
    replayPort = "log:" + logfile;
    // The choice takes input once the field names a CSV file.
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("replay_logfile_textbox"));
    // SetValue sends a text event and so tells the window about the CSV name; the ChangeValue used
    // in Start would not.
    field->SetValue(logfile);
    auto* hardware = dynamic_cast<wxChoice*>(dialog->FindWindow("replay_hardware"));
    ASSERT_NE(hardware, nullptr);
    hardware->SetSelection(4);
    // SetSelection sends no event, so the one a user's choice would cause is built by hand with
    // the same index. The checkbox below needs the same.
    wxCommandEvent chosen(wxEVT_CHOICE, hardware->GetId());
    chosen.SetEventObject(hardware);
    chosen.SetInt(4);
    hardware->ProcessWindowEvent(chosen);
    auto* rewrite = dynamic_cast<wxCheckBox*>(dialog->FindWindow("replay_rewrite_log"));
    ASSERT_NE(rewrite, nullptr);
    rewrite->SetValue(true);
    wxCommandEvent ticked(wxEVT_CHECKBOX, rewrite->GetId());
    ticked.SetEventObject(rewrite);
    ticked.SetInt(1);
    rewrite->ProcessWindowEvent(ticked);

    settings.replaySamplesPerSec = 400;
    Start(true);
    // Entry 4 of the choice must reach the node as hardware 64. It is polled while the replay
    // runs, as the node's information arrives during it.
    EXPECT_TRUE(PumpUntil([&] { return frame->GetDeviceInfo(replayPort, 5).hardwareID == 64; }))
        << frame->GetDeviceInfo(replayPort, 5).hardwareID;
    ASSERT_TRUE(WaitStopped());
    std::vector<std::string> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        // Matches the start of the name and the extension, so anything between "-replay" and
        // ".csv" is accepted, while b.csv itself is not counted.
        if (name.rfind("b-replay", 0) == 0 && entry.path().extension() == ".csv") {
            copies.push_back(name);
        }
    }
    EXPECT_EQ(copies.size(), 1U);
}

// A forwarding server the user started hands the replay's samples to a
// plain socket peer, as text lines.
TEST_F(ReplayOnSim, AForwardingServerSendsTheReplaysSampleLinesToAPeer)
{
    frame->SetUserMode(2);
    SocketDialog* sockets = frame->GetSocketDialog(true).get();
    ASSERT_NE(sockets, nullptr);
    auto* role = dynamic_cast<wxRadioBox*>(sockets->FindWindow("socket_client_server"));
    role->SetSelection(1);
    wxCommandEvent server(wxEVT_RADIOBOX, role->GetId());
    // Setting the selection alone sends no event, so the dialog is told of the change of role by
    // this one.
    server.SetEventObject(role);
    server.SetInt(1);
    role->ProcessWindowEvent(server);
    // Takes a port that is free now, so the test does not depend on a fixed number.
    const unsigned short tcpPort = tavorin::test::FreePort();
    dynamic_cast<wxTextCtrl*>(sockets->FindWindow("socket_port"))->SetValue(wxString::Format("%u", tcpPort));
    PressButton(sockets, "socket_start");
    ASSERT_NE(sockets->GetTcpListener(), nullptr);
    tavorin::test::Peer peer(tcpPort);
    // The server takes the peer on a thread of its own; a replay that ran
    // before would have handed its lines to no one.
    const auto endpoint = std::dynamic_pointer_cast<tavorin::SocketConnection>(sockets->GetTcpListener());
    ASSERT_NE(endpoint, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        try {
            // Asking for the first connection may throw while no peer is held; the catch turns
            // that into "not yet" and the polling goes on.
            return endpoint->GetConnection(0) != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    })) << "the server never held the peer";

    settings.replaySamplesPerSec = 0;
    Start(true);
    ASSERT_TRUE(WaitStopped());
    // A sample line starts with the connection's name, which already contains "log:", so the text
    // reads "sample:log:", then the path and a colon.
    const std::string prefix = "sample:" + replayPort.ToStdString() + ":";
    std::string line;
    // Skips other lines until the first sample line, and gives up after 1000 so that the test
    // cannot loop without end.
    for (int read = 0; read < 1000 && line.rfind(prefix, 0) != 0; ++read) {
        line = peer.ReadLine();
        // An empty line ends the search, and the check below then fails because it lacks the
        // prefix.
        if (line.empty()) {
            break;
        }
    }
    EXPECT_EQ(line.rfind(prefix, 0), 0U) << line;
    PressButton(sockets, "socket_start");
}

}  // namespace
}  // namespace studio::test
