// The replay window on the real library: an own log of node 5 made in the
// test's folder, played in real time and analysed on the window's thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "support/TempDir.h"
#include "tests/io/logger/ReplaySupport.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/ReplayWindowKit.h"

namespace studio::test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kNode = 5;

// What a request-mode replay of the file hands out.
struct ReadCounts {
    std::uint64_t samples = 0;
    std::uint64_t lost = 0;
    std::uint64_t withLoss = 0;
};

ReadCounts ReadBack(const std::wstring& path)
{
    ReadCounts counts;
    EXPECT_TRUE(tavorin::ReplayUpdate(tavorin::LogReaderSettings(path, 0, false, tavorin::LOG_FILE_BY_EXTENSION)));
    while (tavorin::ReplayIsActive(path)) {
        for (const auto& [node, samples] : tavorin::ReplayGetSamples(path, 1000)) {
            for (const tavorin::Sample& sample : samples) {
                ++counts.samples;
                counts.lost += sample.lostSamples;
                counts.withLoss += sample.lostSamples > 0 ? 1 : 0;
            }
        }
    }
    tavorin::ReplayRemove(path);
    return counts;
}

class ReplayOnLibrary : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        tavorin::LogWriterSourceInfo info = tavorin::test::LogFixture::EmptyInfo();
        info.createDate = 1700000000;
        info.description = L"replayed";
        info.versionInfo = L"fixture 1";
        info.originalFilename = L"NODE5.LOG";
        // Node 5 at 100 Hz: 500 samples, a frame of 4 per record, a jump of 3 frames halfway.
        tavorin::test::NodeLog log(info, kNode);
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
        log.Records(62, 4);
        log.frame += 3;
        log.Records(63, 4);
        log.Write(folder.Path() / "a.tvlog");
        std::ofstream((folder.Path() / "x.mat").string()) << "not a log";
        dialog = frame->GetReplayDialog(true).get();
    }

    wxString PathOf(const char* name) const { return wxString((folder.Path() / name).string()); }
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
    bool WaitStopped()
    {
        return PumpUntil([this] { return !dialog->IsStarted(); });
    }

    tavorin::test::TempDir folder;
    ReplayDialog* dialog = nullptr;
};

TEST_F(ReplayOnLibrary, ARealTimeReplayRunsToItsEndAndStopsByItself)
{
    settings.replaySamplesPerSec = 0;
    const wxString path = PathOf("a.tvlog");
    StartReplay(*dialog, path);
    EXPECT_EQ(settings.portStates["log:" + path], PORT_OPEN);
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(dynamic_cast<wxGauge*>(dialog->FindWindow("replay_progress"))->GetValue(), 100);
    EXPECT_EQ(settings.portStates["log:" + path], PORT_NOT_CONNECTED);
    EXPECT_EQ(frame->GetSerial(), "log:" + path);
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
    const ReadCounts counts = ReadBack(settings.replayLogfile.ToStdWstring());
    ASSERT_EQ(counts.samples, 500U);
    EXPECT_NE(results.Find(wxString::Format("\tdetected:\t%llu\n", static_cast<unsigned long long>(counts.samples))),
              wxNOT_FOUND)
        << results;
    EXPECT_NE(results.Find(wxString::Format("\tlost:\t\t%llu\n", static_cast<unsigned long long>(counts.lost))),
              wxNOT_FOUND)
        << results;
    EXPECT_NE(results.Find(wxString::Format("\tgaps:\t\t%llu\n", static_cast<unsigned long long>(counts.withLoss))),
              wxNOT_FOUND)
        << results;
    std::uint64_t gapLines = 0;
    for (size_t at = results.find(" gap from "); at != wxString::npos; at = results.find(" gap from ", at + 1)) {
        ++gapLines;
    }
    EXPECT_EQ(gapLines, counts.withLoss);
    EXPECT_NE(results.Find("\tconfig rate:\t100Hz\n"), wxNOT_FOUND) << results;
    EXPECT_NE(results.Find("\tversionInfo: fixture 1\n\toriginalFilename: NODE5.LOG\n\tdescription: replayed\n"),
              wxNOT_FOUND)
        << results;
    SaveScreenshot(dialog, "replay-analysis");
}

}  // namespace
}  // namespace studio::test
