// The main window's polling timer, tick by tick on the manual clock and the
// scripted library: the job schedule, the start-up call, the once-per-second
// statistics and views, the sample fetch and the pan-follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/PollingFixture.h"
#include "wx/frame/PollingSchedule.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "support/TempDir.h"
#include "wx/support/ReplayWindowKit.h"

namespace {

using studio::test::JournalEntries;

// ---- The schedule ----

struct ScheduleCase {
    const char* name;
    // The tick length comes first, then the plot, FFT, paint and map periods, all in milliseconds.
    // The row {25, 50, 500, 25, 200} therefore gives 50/25 = 2, 500/25 = 20, 25/25 = 1 and 200/25
    // = 8 ticks.
    polling::Periods periods;
    // The four expected divisors count ticks, not milliseconds; 1 means the job is due on every
    // tick.
    unsigned plotEvery;
    unsigned fftEvery;
    unsigned paintEvery;
    unsigned mapEvery;
};

class Schedule : public testing::TestWithParam<ScheduleCase> {};

// The expectation is a plain modulo test, so a job must be due on the multiples of its divisor and
// on no tick between them.
TEST_P(Schedule, JobsComeOnMultiplesOfTheirIntegerDivisors)
{
    const ScheduleCase& given = GetParam();
    // Tick 200 is the last one tried. In the row with a 1 ms tick the map job is due just there,
    // and the FFT divisor of 500 lies beyond the range, so that row checks that the FFT stays
    // away.
    for (std::uint32_t tick = 1; tick <= 200; ++tick) {
        const polling::DueJobs due = polling::JobsDueAt(tick, given.periods);
        EXPECT_EQ(due.plot, tick % given.plotEvery == 0) << "plot at tick " << tick;
        EXPECT_EQ(due.fft, tick % given.fftEvery == 0) << "FFT at tick " << tick;
        EXPECT_EQ(due.paint, tick % given.paintEvery == 0) << "paint at tick " << tick;
        EXPECT_EQ(due.map, tick % given.mapEvery == 0) << "map at tick " << tick;
    }
}

// The rows differ from the defaults in one period or in the tick. A plot period of 10 is shorter
// than the 25 ms tick: 10/25 would be 0, so the divisor is raised to 1. 60/25 = 2.4 is cut to 2. A
// paint period of 100 would give 4, but it is held to the plot's 2 so that a new plot does not
// wait for its paint.
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    testing::Values(ScheduleCase{"defaults", {25, 50, 500, 25, 200}, 2, 20, 1, 8},
                    ScheduleCase{"plot_10", {25, 10, 500, 25, 200}, 1, 20, 1, 8},
                    ScheduleCase{"plot_60_rounds_down", {25, 60, 500, 25, 200}, 2, 20, 1, 8},
                    ScheduleCase{"paint_never_rarer_than_plot", {25, 50, 500, 100, 200}, 2, 20, 2, 8},
                    ScheduleCase{"tick_1", {1, 50, 500, 25, 200}, 50, 500, 25, 200}),
    [](const testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

// The limit is on ticks times tick length: 9 * 25 = 225 is too little and 10 * 25 = 250 is enough,
// while at 1 ms tick 249 still falls short and tick 250 passes. The plain TEST may share the name
// Schedule with the fixture above, since the instantiated suite is registered as Cases/Schedule.
TEST(Schedule, TheStartUpIsDueOnceTheTicksCoverMoreThan249Milliseconds)
{
    EXPECT_FALSE(polling::StartUpDue(9, 25));
    EXPECT_TRUE(polling::StartUpDue(10, 25));
    EXPECT_FALSE(polling::StartUpDue(249, 1));
    EXPECT_TRUE(polling::StartUpDue(250, 1));
}

struct LossCase {
    const char* name;
    // Lost samples first, then the total including the lost ones: {5, 100} is 5 lost out of 100,
    // or 5 percent. The scripted library's statistics further down pair lost with received
    // instead.
    polling::Counters now;
    polling::Counters base;
    // Matters just when the total has not moved since the base; it then turns "nothing counted"
    // into a full loss.
    bool linkLost;
    double lost;
    double percentage;  // NaN: the fallback stands
};

class Loss : public testing::TestWithParam<LossCase> {};

TEST_P(Loss, FollowsTheCountersSinceTheBase)
{
    const LossCase& given = GetParam();
    // NaN goes in as the fallback percentage, so getting it back shows that the function worked
    // out no percentage of its own.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const polling::Loss loss = polling::LossSince(given.now, given.base, given.linkLost, none);
    EXPECT_EQ(loss.lost, given.lost);
    // NaN compares unequal to itself, so an equality check could never pass for the fallback row.
    if (std::isnan(given.percentage)) {
        EXPECT_TRUE(std::isnan(loss.percentage));
    } else {
        EXPECT_DOUBLE_EQ(loss.percentage, given.percentage);
    }
}

const double kPollingTimerNaN = std::numeric_limits<double>::quiet_NaN();

// {7, 200} since {5, 100} is 2 lost of 100, so 2 percent, even with the link marked lost. {1, 10}
// lies below its base, which means the counters began anew; the base is dropped and the result is
// 1 of 10, or 10 percent, rather than a negative difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, Loss,
    testing::Values(LossCase{"first_reading_absolute", {5, 100}, {0, 0}, false, 5, 5.0},
                    LossCase{"second_reading_difference", {5, 200}, {5, 100}, false, 0, 0.0},
                    LossCase{"lost_link_without_samples", {5, 100}, {5, 100}, true, 0, 100.0},
                    LossCase{"samples_override_lost_link", {7, 200}, {5, 100}, true, 2, 2.0},
                    LossCase{"nothing_counted", {5, 100}, {5, 100}, false, 0, kPollingTimerNaN},
                    LossCase{"counters_reset_count_from_zero", {1, 10}, {5, 100}, false, 1, 10.0}),
    [](const testing::TestParamInfo<LossCase>& info) { return info.param.name; });

// ---- The timer in the window ----

// The journal writes numbers as %g: the invalid RSSI -2147483.648 reads
// -2.14748e+06.
class Timer : public studio::test::PollingFrame {};

TEST_F(Timer, TicksWhileInitialisingOrQuittingDoNothing)
{
    // MakeFrame alone leaves the window in its initialising phase, because the command line is
    // applied later. The 20 ticks would amount to 500 ms and bring the start-up call if they were
    // counted.
    MakeFrame();
    ClearRecords();
    Tick(20);
    Pump();
    EXPECT_EQ(frame->GetTimerTicks(), 0u);
    EXPECT_TRUE(library->calls.empty());
    EXPECT_EQ(Noted("ConnectionDialog::Initialize()"), 0u);

    frame->SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);
    Pump();
    ClearRecords();
    // The count starts from zero here: the 20 ticks from the initialising phase must not shorten
    // the wait, and 9 * 25 = 225 ms stays under the limit.
    Tick(9);
    Pump();
    EXPECT_EQ(Noted("ConnectionDialog::Initialize()"), 0u) << "225 ms are not enough";
    Tick();
    // The tick merely queues the start-up call; it runs when the event queue is pumped, so the
    // journal has to be read after this.
    Pump();
    EXPECT_EQ(Noted("ConnectionDialog::Initialize()"), 1u) << "the 10th working tick queues it";
    EXPECT_EQ(Noted("TavorinStudio::ApplyPlotSettings()"), 1u);
    Tick(30);
    Pump();
    EXPECT_EQ(Noted("ConnectionDialog::Initialize()"), 1u) << "once";

    frame->SetQuiting();
    // The count is kept from before the last ticks, because a window that is quitting must freeze
    // it where it stands, not reset it.
    const std::uint32_t counted = frame->GetTimerTicks();
    ClearRecords();
    Tick(5);
    Pump();
    EXPECT_EQ(frame->GetTimerTicks(), counted);
    EXPECT_TRUE(JournalEntries().empty());
}

// Notes, when the connection dialog lists the ports, whether a busy notice
// with the text is on screen.
class NoticeWatch : public studio::test::RecordingGuiLibrary {
public:
    // Wraps the library already in use, so the scripted behaviour stays in place beneath the
    // watch. The text must equal a label exactly to count as the notice.
    NoticeWatch(std::shared_ptr<GuiLibrary> inner, wxString text)
        : RecordingGuiLibrary(std::move(inner)), m_text(std::move(text))
    {
    }
    // The notice is up just while the start-up call runs, so a test that looks after the pump
    // would miss it. Listing the ports happens inside that call, which makes it the place to look
    // from.
    std::map<std::wstring, std::wstring> GetSerialPortList() override
    {
        // Both flags latch: once seen, a notice stays noted even if the ports are listed again
        // without one.
        busy = busy || wxIsBusy();
        // Hidden top-level windows are passed over, so a notice that was made but not shown does
        // not count.
        for (wxWindow* window : wxTopLevelWindows) {
            shown = shown || (window->IsShown() && Shows(window));
        }
        return RecordingGuiLibrary::GetSerialPortList();
    }
    bool busy = false;
    bool shown = false;

private:
    // Searches the window itself and then its children, depth first, since the text may sit inside
    // panels of the notice.
    bool Shows(const wxWindow* window) const
    {
        if (const auto* text = dynamic_cast<const wxStaticText*>(window); text != nullptr && text->GetLabel() == m_text) {
            return true;
        }
        const wxWindowList& children = window->GetChildren();
        return std::any_of(children.begin(), children.end(), [this](const wxWindow* child) { return Shows(child); });
    }
    wxString m_text;
};

TEST_F(Timer, TheStartUpCallRunsUnderABusyNotice)
{
    const auto watch = std::make_shared<NoticeWatch>(library, "Initializing connections");
    const studio::test::GuiLibraryInstall installed(watch);
    Start();
    // The flag latches, so it must still be false here; otherwise the check after the ticks would
    // prove nothing about the start-up call.
    ASSERT_FALSE(watch->shown);
    Tick(10);
    Pump();
    ASSERT_EQ(Noted("ConnectionDialog::Initialize()"), 1u);
    EXPECT_TRUE(watch->shown);
    EXPECT_TRUE(watch->busy);
    EXPECT_FALSE(wxIsBusy()) << "the busy cursor ends with the call";
}

TEST_F(Timer, ATickOfZeroMillisecondsWorksAsOne)
{
    // Taken as it is, a zero interval would be the divisor of every period. Treated as 1 ms it
    // makes the 50 ms plot period come every 50th tick, so 100 ticks hold exactly two fetches.
    // They also stay below the 250 ticks the start-up call would need at this length.
    settings.guiTimerInterval = 0;
    Start();
    OpenNode();
    ClearRecords();
    std::vector<std::uint32_t> plotTicks;
    for (unsigned index = 0; index < 100; ++index) {
        // A fetch shows itself by a growing number of recorded calls; comparing before and after a
        // single tick tells which tick made it.
        const std::size_t before = LibraryCalls("DataGetSamples");
        Tick();
        if (LibraryCalls("DataGetSamples") != before) {
            plotTicks.push_back(frame->GetTimerTicks());
        }
    }
    ASSERT_EQ(plotTicks.size(), 2u);
    EXPECT_EQ(plotTicks[0] % 50, 0u);
    EXPECT_EQ(plotTicks[1] - plotTicks[0], 50u);
}

TEST_F(Timer, WithoutAConnectionOnlyTheViewsAndTheTrimRun)
{
    Start();
    // A link is open, yet none is selected.
    settings.portStates["/dev/ttyUSB9"] = PORT_OPEN;
    ASSERT_TRUE(frame->GetStatusDialog(false));
    ASSERT_TRUE(frame->GetMapDialog(false));
    ASSERT_TRUE(frame->GetDownloadDialog(false));
    ClearRecords();
    // The manual clock stands at 36001 for all four ticks, so the once-per-second work comes once,
    // however many ticks pass.
    Tick(4);
    EXPECT_EQ(LibraryCalls("DataGetStats"), 0u);
    EXPECT_EQ(LibraryCalls("DataGetSamples"), 0u);
    EXPECT_EQ(Noted("StatusDialog::FitLayers()"), 1u) << "once per second";
    EXPECT_EQ(Noted("MapDialog::FitPDRLayers()"), 1u);
    EXPECT_EQ(Noted("DownloadDialog::RefreshFileList()"), 1u);
    EXPECT_EQ(Noted("TavorinStudio::CleanupLayers()"), 0u) << "36001 is no multiple of 5";

    // A new second that is also a multiple of 5, so the trim joins the once-per-second views.
    clock->SetSeconds(36005);
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("TavorinStudio::CleanupLayers()"), 1u);
    EXPECT_EQ(Noted("StatusDialog::FitLayers()"), 1u);
}

// The idle program: no link, no replay and no countdown. A minute of ticks
// on the running clock reaches neither the library nor a view nor the plots.
TEST_F(Timer, WithoutALinkAReplayOrACountdownATickDoesNoWork)
{
    Start();
    ASSERT_TRUE(frame->GetStatusDialog(false) && frame->GetMapDialog(false) && frame->GetDownloadDialog(false));
    // Gets the start-up call out of the way first; left pending, it would come due during the idle
    // minute and fill the journal.
    Tick(10);
    Pump();
    ASSERT_EQ(Noted("ConnectionDialog::Initialize()"), 1u) << "the start-up call is no idle work";
    // The paint count of each plot window, so that a comparison of two readings shows whether a
    // tick reached the plots.
    const auto renders = [this] {
        std::vector<unsigned long> ticks;
        for (mpWindow* window : frame->GetPlotWindows()) {
            ticks.push_back(window->GetRenderStats().ticks);
        }
        return ticks;
    };
    const std::vector<unsigned long> painted = renders();
    const std::uint32_t working = frame->GetWorkingTicks();
    ClearRecords();
    // 40 ticks of 25 ms make one second of clock time, so the loop runs 2400 ticks over 60
    // seconds, each of which would bring the once-per-second work if the tick were not idle.
    for (std::int64_t second = 36001; second < 36061; ++second) {
        clock->SetSeconds(second);
        Tick(40);
    }
    Pump();
    EXPECT_EQ(frame->GetWorkingTicks(), working);
    EXPECT_TRUE(library->calls.empty());
    EXPECT_TRUE(JournalEntries().empty());
    EXPECT_EQ(renders(), painted);
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 1000) << "idle, it looks for work once a second";

    // Each of these wakes the tick up, and its end puts it to rest again.
    struct Waking {
        const char* what;
        std::function<void()> begin;
        std::function<void()> end;
    };
    const std::shared_ptr<ReplayDialog>& replay = frame->GetReplayDialog(true);
    tavorin::test::TempDir replayFolder;
    const wxString replayed = wxString(replayFolder.Path().string()) + "/run.tvlog";
    const Waking cases[] = {
        {"connecting", [this] { settings.portStates["/dev/pts/3"] = PORT_CONNECTING; },
         [this] { settings.portStates["/dev/pts/3"] = PORT_NOT_CONNECTED; }},
        {"open", [this] { settings.portStates["/dev/pts/3"] = PORT_OPEN; },
         [this] { settings.portStates["/dev/pts/3"] = PORT_NOT_CONNECTED; }},
        {"closing", [this] { settings.portStates["/dev/pts/3"] = PORT_CLOSED_BY_USER; },
         [this] { settings.portStates.erase("/dev/pts/3"); }},
        {"replay", [&] { studio::test::StartReplay(*replay, replayed); },
         [&replay] { studio::test::StopReplay(*replay); }},
    };
    for (const Waking& waking : cases) {
        SCOPED_TRACE(waking.what);
        // Read anew for each case: the tick after begin adds one working tick, and the tick after
        // end adds none, so the count stands at before + 1 both times.
        const std::uint32_t before = frame->GetWorkingTicks();
        waking.begin();
        Tick();
        EXPECT_EQ(frame->GetWorkingTicks(), before + 1);
        EXPECT_EQ(frame->GetTimer()->GetInterval(), 25);
        waking.end();
        Tick();
        EXPECT_EQ(frame->GetWorkingTicks(), before + 1);
        EXPECT_EQ(frame->GetTimer()->GetInterval(), 1000);
    }

    // A store countdown runs out even after its link went.
    frame->AddStoreConfigCountdown("/dev/pts/3", kNode, 1, false);
    const std::uint32_t before = frame->GetWorkingTicks();
    clock->SetSeconds(36100);
    Tick();
    clock->SetSeconds(36101);
    Tick();
    EXPECT_EQ(frame->GetWorkingTicks(), before + 2);
    Tick();
    EXPECT_EQ(frame->GetWorkingTicks(), before + 2) << "the countdown is done";

    // Opening a link does not wait for the next look.
    ASSERT_EQ(frame->GetTimer()->GetInterval(), 1000);
    // No tick runs between the two interval checks, so opening the port must itself set the fast
    // interval; otherwise the link could go unnoticed for up to a second.
    frame->GetConnectionDialog(true)->OpenSerial("/dev/pts/4");
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 25);
}

TEST_F(Timer, StatisticsGiveLossAndLegend)
{
    Start();
    OpenNode();
    // 5 lost and 95 received make a total of 100, so the first reading gives 5 percent.
    library->stats[{port.ToStdWstring(), kNode}] = {5, 95};
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("StatusDialog::AddLossSample(7, 36001, 5, 5)"), 1u) << "absolute counters at first";
    EXPECT_EQ(Noted("LegendListCtrl::SetLoss(7, 5)"), 1u);
    ASSERT_NE(frame->GetLegend()->FindLegendInfo(kNode), nullptr);
    EXPECT_DOUBLE_EQ(frame->GetLegend()->FindLegendInfo(kNode)->values[LegendListCtrl::COL_LOSS], 5.0);

    // The total grows from 100 to 200 while the lost count stays at 5: 0 lost of 100 new samples,
    // so the loss falls to 0 rather than to 5/200 = 2.5 percent.
    library->stats[{port.ToStdWstring(), kNode}] = {5, 195};
    clock->SetSeconds(36002);
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("StatusDialog::AddLossSample(7, 36002, 0, 0)"), 1u);
    EXPECT_EQ(Noted("LegendListCtrl::SetLoss(7, 0)"), 1u);
    ClearRecords();
    Tick();
    EXPECT_EQ(LibraryCalls("DataGetStats"), 0u) << "once per second only";
}

TEST_F(Timer, ANodeSilentLongerThanItsIntervalCountsAsLost)
{
    Start();
    OpenNode();
    // One sample every 2 s: 1 Hz at modulo 2, over radio.
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 1;
    global->transmitTypes = tavorin::TRANSMIT_RADIO;
    auto accel = std::make_shared<tavorin::AccelConfig>();
    accel->mod = 2;
    accel->enableSampling = true;
    accel->enableTransmit = true;
    tavorin::TavorinConfig config;
    config.AddConfig(global);
    config.AddConfig(accel);
    library->configurations[{port.ToStdWstring(), kNode}] = config;
    // The interval has to be worked out again, because the node was opened before this
    // configuration was scripted.
    frame->UpdateSecBetweenSamplesMap(port, kNode);
    ASSERT_DOUBLE_EQ(frame->GetSecBetweenSamples(port, kNode), 2.0);
    // The last entry lies at 35998 and the clock at 36001. Those 3 s exceed the 2 s interval and
    // no counter has moved, so the second is booked as 0 lost but 100 percent.
    frame->GetStatusDialog(true)->AddLossSample(kNode, 35998, 0, 0);  // 3 s back
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("LegendListCtrl::SetConnection(7, false, -2.14748e+06, true)"), 1u);
    EXPECT_EQ(Noted("StatusDialog::AddLossSample(7, 36001, 0, 100)"), 1u);
    EXPECT_EQ(Noted("LegendListCtrl::SetLoss(7, 100)"), 1u);
}

TEST_F(Timer, RadioNodesAverageTheirRssiOverTheSecond)
{
    Start();
    OpenNode();
    Know(9, tavorin::DEVICE_CONNECTION_SERIAL);
    // Both nodes get the same two readings, so any difference in what follows comes from the kind
    // of link. The mean for node 7 is (-50 - 70) / 2 = -60.
    for (const double rssi : {-50.0, -70.0}) {
        tavorin::Sample sample = Motion(1.0, 0.0);
        sample.rssiValid = true;
        sample.rssi = rssi;
        frame->PlotSample(sample, kNode, false, false);
        frame->PlotSample(sample, 9, false, false);
    }
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("StatusDialog::AddRSSISample(7, 36001, -60)"), 1u);
    EXPECT_EQ(Noted("LegendListCtrl::SetConnection(7, true, -60, false)"), 1u);
    EXPECT_EQ(Noted("LegendListCtrl::SetConnection(9, false, -2.14748e+06, false)"), 1u) << "USB has no RSSI";
    // The sum is emptied once reported, so a second's average does not carry readings over from
    // the one before. The entry itself stays in the map.
    EXPECT_EQ(frame->GetRssiSums().at(kNode).count, 0);

    clock->SetSeconds(36002);
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("StatusDialog::AddRSSISample(7, 36002, nan)"), 1u) << "no samples break the line";
    EXPECT_EQ(Noted("LegendListCtrl::SetConnection(7, false, -2.14748e+06, false)"), 1u);
    for (const std::string& entry : JournalEntries()) {
        EXPECT_EQ(entry.find("AddRSSISample(9"), std::string::npos);
    }
}

TEST_F(Timer, APortThatIsNotOpenHasOnlyItsCountersRead)
{
    Start();
    OpenNode();
    // The node stays known and selected; it is the port's state alone that holds back the fetch
    // and the views.
    settings.portStates[port] = PORT_CONNECTING;
    library->stats[{port.ToStdWstring(), kNode}] = {1, 9};
    ClearRecords();
    // With plots due every 2nd tick, two ticks are sure to include a plot tick, so the missing
    // fetch is not just a matter of timing.
    Tick(2);
    EXPECT_EQ(LibraryCalls("DataGetStats"), 1u);
    EXPECT_EQ(LibraryCalls("DataGetSamples"), 0u);
    for (const std::string& entry : JournalEntries()) {
        EXPECT_EQ(entry.find("(7"), std::string::npos) << entry;
    }
    EXPECT_EQ(frame->GetNodeDataMaps().nodeStats[kNode].total, 10u);
}

TEST_F(Timer, APausedRealTimeReplayGivesGapsInstead)
{
    tavorin::test::TempDir replayFolder;
    settings.replayLogfile = wxString(replayFolder.Path().string()) + "/run.tvlog";
    // Must be set before OpenNode, which selects this port and files the node under it. The prefix
    // makes it the same name the replay dialog gives for its log.
    port = "log:" + settings.replayLogfile;
    Start();
    const std::shared_ptr<ReplayDialog>& replay = frame->GetReplayDialog(true);
    ASSERT_EQ(replay->GetLogFile(), port);
    // A paused real-time replay; its start empties what was known of the
    // replay's nodes, so node 7 is heard of after it.
    studio::test::StartReplay(*replay, settings.replayLogfile);
    studio::test::PressReplayStart(*replay);
    OpenNode();
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("StatusDialog::AddGap(7, 36001)"), 1u);
    EXPECT_EQ(Noted("LegendListCtrl::SetLoss(7, 0)"), 0u);

    // Leaving real-time mode ends the gaps although the replay is still paused; the node is then
    // shown as an ordinary one without a connection.
    studio::test::SelectReplayMode(*replay, false);
    clock->SetSeconds(36002);
    ClearRecords();
    Tick();
    EXPECT_EQ(Noted("StatusDialog::AddGap(7, 36002)"), 0u);
    EXPECT_EQ(Noted("LegendListCtrl::SetConnection(7, false, -2.14748e+06, false)"), 1u);
}

TEST_F(Timer, PaintAndMapComeAtTheirPeriods)
{
    Start();
    // An open port keeps the ticks working even though no connection is selected, so paint and map
    // run without a fetch.
    settings.portStates[port] = PORT_OPEN;
    frame->GetMapDialog(true);
    std::vector<unsigned long> before;
    for (mpWindow* window : frame->GetPlotWindows()) {
        before.push_back(window->GetRenderStats().ticks);
    }
    ClearRecords();
    // Eight ticks are one map period of 200 ms, so one map rendering falls among them whatever the
    // count was before, while the plots are painted on every tick.
    Tick(8);
    Pump();
    EXPECT_EQ(Noted("MapDialog::RenderTracks()"), 1u);
    const std::vector<mpWindow*>& windows = frame->GetPlotWindows();
    ASSERT_EQ(windows.size(), 16u);
    for (std::size_t cell = 0; cell < windows.size(); ++cell) {
        EXPECT_EQ(windows[cell]->GetRenderStats().ticks - before[cell], 8u) << "cell " << cell;
    }
}

TEST_F(Timer, WithThePlotsOffTheTickComesAtTheFetchPeriodOrSlowerWhenNoLiveViewIsShown)
{
    Start();
    // The start-up call lists the ports anew, which closes this test's port:
    // it is due once the ticks pass 249 ms, here before the port opens.
    Tick(10);
    Pump();
    OpenNode();
    settings.visualizeData = false;
    std::vector<unsigned long> before;
    for (mpWindow* window : frame->GetPlotWindows()) {
        before.push_back(window->GetRenderStats().ticks);
    }
    ClearRecords();
    // With nothing live to draw, the timer slows to 250 ms and fetches on each tick, unlike the
    // default of a 25 ms tick with a fetch on every 2nd.
    Tick(4);
    Pump();
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 250) << "the samples are only gathered";
    EXPECT_EQ(LibraryCalls("DataGetSamples"), 4u) << "a fetch every tick";
    const std::vector<mpWindow*>& windows = frame->GetPlotWindows();
    for (std::size_t cell = 0; cell < windows.size(); ++cell) {
        EXPECT_EQ(windows[cell]->GetRenderStats().ticks - before[cell], 4u) << "cell " << cell;
    }

    // A view that moves with every fetch keeps it at the fetch's period while shown.
    settings.enableTofDialog = true;
    const std::shared_ptr<TOFDialog>& view = frame->GetTOFDialog(true);
    ASSERT_NE(view, nullptr);
    view->Show();
    ClearRecords();
    Tick(2);
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 50);
    EXPECT_EQ(LibraryCalls("DataGetSamples"), 2u) << "a fetch every tick";
    view->Hide();
    Tick();
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 250);

    settings.visualizeData = true;
    ClearRecords();
    Tick(4);
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 25);
    EXPECT_EQ(LibraryCalls("DataGetSamples"), 2u) << "a fetch every 2nd tick";
}

// ---- The fetch ----

class Fetch : public studio::test::OpenPollingFrame {
protected:
    void SetUp() override
    {
        OpenPollingFrame::SetUp();
        // Buffer sizes are worked out on every clear; the test's own come after.
        settings.plotUpdateMaxFetch = 20000;
        settings.plotUpdateBuffer = 10000;
    }
    // Replaces what was scripted for node 7, so a test calls it ahead of each PlotTick that should
    // see a new batch.
    void Queue(std::vector<tavorin::Sample> samples)
    {
        library->samples[{port.ToStdWstring(), kNode}] = std::move(samples);
    }
};

TEST_F(Fetch, ABatchEndingWithoutATimePlotsNothing)
{
    // The batch is judged by its last sample: the default one carries no valid time, so the two
    // timed samples before it are not plotted either.
    std::vector<tavorin::Sample> samples{Motion(1.0, 1.0), Motion(2.0, 2.0), tavorin::Sample()};
    Queue(samples);
    ClearRecords();
    PlotTick();
    EXPECT_EQ(LibraryCalls("DataGetSamples"), 1u);
    EXPECT_TRUE(Points(Series(0, 0)).empty());
    EXPECT_EQ(frame->GetLatestSampleTime(), 0.0);
    EXPECT_EQ(Noted("TrackerDialog::AddSample(7, 0)"), 0u);
}

TEST_F(Fetch, OnlyTheNewestBufferIsPlottedAndIOSamplesAreNot)
{
    settings.plotUpdateBuffer = 10000;
    std::vector<tavorin::Sample> samples;
    // Times and values equal the index. The fetch limit of 20000 lets all 12000 in, and the buffer
    // of 10000 then drops the first 2000, so plotting starts at 2000. Leaving out the IO sample at
    // 5000 gives 9999 points.
    for (unsigned index = 0; index < 12000; ++index) {
        samples.push_back(Motion(index, index));
    }
    samples[5000].io[1] = 1.0;
    Queue(samples);
    ClearRecords();
    PlotTick();
    EXPECT_EQ(Noted("TrackerDialog::AddSample(7, 11999)"), 1u) << "the batch's last sample";
    const auto points = Points(Series(0, 0));
    ASSERT_EQ(points.size(), 9999u);
    EXPECT_EQ(points.front(), std::make_pair(2000.0, 2000.0));
    EXPECT_EQ(points.back(), std::make_pair(11999.0, 11999.0));
    EXPECT_EQ(points[2999].first, 4999.0);
    EXPECT_EQ(points[3000].first, 5001.0) << "the IO sample is skipped";
    EXPECT_EQ(frame->GetLatestSampleTime(), 11999.0);
}

TEST_F(Fetch, DownSamplingPlotsAveragesAndKeepsRawRssi)
{
    settings.plotUpdateBuffer = 10000;
    settings.plotUpdateDownSampling = 4;
    // Turns cell 3 into a status graph and shows it, to have a trace that is not averaged next to
    // the acceleration in cell 0.
    settings.graphTypes[3] = GraphSpec(tavorin::VALUE_STATUS, 3, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
    settings.graphHidden[3] = false;
    std::vector<tavorin::Sample> samples;
    for (unsigned index = 0; index < 12000; ++index) {
        tavorin::Sample sample = Motion(index, index);
        sample.rssiValid = true;
        sample.rssi = -40.0;
        samples.push_back(sample);
    }
    Queue(samples);
    PlotTick();
    const auto averaged = Points(Series(0, 0));
    // The newest 10000 samples in groups of 4 give 2500 points. Time and value are both averaged:
    // (2000 + 2001 + 2002 + 2003) / 4 = 2001.5.
    ASSERT_EQ(averaged.size(), 2500u);
    EXPECT_EQ(averaged.front(), std::make_pair(2001.5, 2001.5)) << "samples 2000 to 2003";
    EXPECT_EQ(averaged[1], std::make_pair(2005.5, 2005.5));
    EXPECT_EQ(averaged.back(), std::make_pair(11997.5, 11997.5));
    EXPECT_EQ(Points(Series(3, 0)).size(), 10000u) << "RSSI gets every raw sample";
}

TEST_F(Fetch, ANodesTimeRunningBackByMoreThanThreeSecondsRestartsItsOwnTracesOnce)
{
    Queue({Motion(100.0, 1.0)});
    PlotTick();
    ASSERT_EQ(frame->GetLatestSampleTime(), 100.0);

    Queue({Motion(97.0, 1.0)});
    ClearRecords();
    PlotTick();
    Pump();
    EXPECT_EQ(Noted("TavorinStudio::RestartNodeTraces(7)"), 0u) << "3 s back is not more than 3";
    EXPECT_EQ(Points(Series(0, 0)).size(), 2u);

    // 3.5 s behind the newest time of 100, so far enough back for a restart; the status value is
    // what exempts it.
    tavorin::Sample status = Motion(96.5, 1.0);
    status.status[tavorin::STATUS_SOC_VOLTAGE].value = 80;
    Queue({status});
    PlotTick();
    Pump();
    EXPECT_EQ(Noted("TavorinStudio::RestartNodeTraces(7)"), 0u) << "a status sample may lag";

    // The same time without a status value restarts the traces. The step is measured from the
    // node's newest time, 100, not from the 97 plotted since, which would make it just 0.5 s.
    Queue({Motion(96.5, 2.0)});
    PlotTick();
    Pump();
    EXPECT_EQ(Noted("TavorinStudio::RestartNodeTraces(7)"), 1u);
    EXPECT_EQ(Points(Series(0, 0)), (std::vector<std::pair<double, double>>{{96.5, 2.0}}))
        << "the batch that ran back starts the trace";
    EXPECT_EQ(Noted("TavorinStudio::ClearPlots(true)"), 0u) << "the legend and the other nodes stay";
    EXPECT_EQ(frame->GetLatestSampleTime(), 96.5);
}

// A node that resumes far behind the others (one a fill paused, whose frame
// counter stood still) is judged by its own time: neither it nor the nodes
// ahead of it are ever cleared, and the view follows the newest.
TEST_F(Fetch, ANodeResumingFarBehindTheOthersClearsNothing)
{
    constexpr unsigned kBehind = 8;
    Know(kBehind);
    Pump();
    ClearRecords();
    for (int tick = 0; tick < 4; ++tick) {
        const double time = 200.0 + tick * 0.05;
        Queue({Motion(time, 1.0)});
        // Node 8 runs 85 s behind node 7, far past the 3 s limit, yet its own time moves forward
        // from 115.0 to 115.15. Measured against the newest time of all nodes, it would be
        // restarted on every batch.
        library->samples[{port.ToStdWstring(), kBehind}] = {Motion(time - 85.0, 2.0)};
        PlotTick();
        Pump();
    }
    EXPECT_EQ(Noted("TavorinStudio::ClearPlots(true)"), 0u);
    EXPECT_EQ(Noted("TavorinStudio::RestartNodeTraces(7)"), 0u);
    EXPECT_EQ(Noted("TavorinStudio::RestartNodeTraces(8)"), 0u);
    const std::vector<std::pair<double, double>> ahead = Points(Series(0, 0));
    // The second node has its own layer in the same cell, so each trace can be checked for having
    // kept all four points.
    const std::vector<std::pair<double, double>> behind = Points(Series(0, 1));
    ASSERT_EQ(ahead.size(), 4u);
    ASSERT_EQ(behind.size(), 4u);
    EXPECT_DOUBLE_EQ(ahead.back().first, 200.15);
    EXPECT_DOUBLE_EQ(behind.back().first, 115.15);
    EXPECT_NE(frame->GetLegend()->FindLegendInfo(kNode), nullptr);
    EXPECT_NE(frame->GetLegend()->FindLegendInfo(kBehind), nullptr);
    EXPECT_DOUBLE_EQ(frame->GetLatestSampleTime(), 200.15);
}

TEST_F(Fetch, ThePlotsFollowTheNewestDataOnlyAtThePanSlidersEnd)
{
    settings.graphHidden[3] = false;  // shown, yet without a channel
    const auto positions = [this] {
        std::vector<double> centres;
        for (mpWindow* window : frame->GetPlotWindows()) {
            centres.push_back(window->GetView().posX);
        }
        return centres;
    };
    auto* pan = dynamic_cast<wxSlider*>(frame->FindWindow("pan_slider"));
    ASSERT_NE(pan, nullptr);
    // The one reference for all three steps; the first two must leave every centre exactly here,
    // so movement in the last step is due to that step alone.
    const std::vector<double> start = positions();

    // A single step short of the end already counts as panned away.
    pan->SetValue(pan->GetMax() - 1);
    Queue({Motion(50.0, 1.0)});
    PlotTick();
    EXPECT_EQ(positions(), start) << "the user panned away";

    pan->SetValue(pan->GetMax());
    settings.visualizeData = false;
    Queue({Motion(60.0, 1.0)});
    PlotTick();
    EXPECT_EQ(positions(), start) << "plotting is off";

    settings.visualizeData = true;
    Queue({Motion(70.0, 1.0)});
    PlotTick();
    const std::vector<double> followed = positions();
    // Cell 3 is missing although it is shown, because it has no channel. The comparison below
    // works both ways: the listed cells must move and the others must stay.
    const std::set<std::size_t> moved{0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (std::size_t cell = 0; cell < followed.size(); ++cell) {
        EXPECT_EQ(followed[cell] != start[cell], moved.count(cell) == 1) << "cell " << cell;
    }
}

}  // namespace
