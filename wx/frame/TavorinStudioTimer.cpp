// The main window's polling timer: the library never pushes samples to the
// GUI, so every tick decides which periodic jobs are due and runs them here,
// on the GUI thread: the start-up call, the once-per-second countdowns and
// link statistics, the sample fetch for the live plots, then FFT, painting
// and map tracks at their own periods.
#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/busyinfo.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/PollingSchedule.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/LoggingDialog.h"

namespace {

// Counts each timer event as a tick, works out how long a tick should last under the present
// settings, and lets polling::JobsDueAt say which jobs fall on it. When the clock shows a new
// second, the countdowns, timers and node statistics run first. The sample fetch comes before the
// FFT, painting and map jobs, so these work with the samples just fetched. Sample times, loss
// counters and RSSI sums are kept between ticks under the node number, without the port. With no
// work to do, the timer falls back to a slow rate until WakeTimer is called or a later tick finds
// work.
constexpr unsigned kBroadcast = 0xFFFF;
// What an RSSI without samples is shown as.
constexpr double kInvalidRssi = -2147483.648;
// A node's time running back further than this restarts its traces.
constexpr double kTimeRollback = 3.0;
constexpr int kIdleTimerMilliseconds = 1000;
// The tick while samples are only gathered (plots off, no live view shown).
constexpr std::uint32_t kGatherTimerMilliseconds = 250;

// A tracker, time-of-flight or map view is shown: it moves with every fetch.
bool LiveViewShown(TavorinStudio& frame)
{
    // The dialog getters may hand back an empty pointer, so it is tested before IsShown.
    const auto shown = [](const auto& dialog) { return dialog && dialog->IsShown(); };
    return shown(frame.GetTrackerDialog(false)) || shown(frame.GetTOFDialog(false)) ||
           shown(frame.GetMapDialog(false));
}

}  // namespace

void TavorinStudio::OnTimer(wxTimerEvent&)
{
    // Leaves before the tick is counted, so the tick numbers start at 1 once the window is ready.
    if (m_initialising || m_quiting) {
        return;
    }
    const std::uint32_t tick = ++m_timerTicks;
    // With the plots off nothing is painted or scrolled: the tick then comes
    // at the fetch's period, and every tick it saves was a pass of the event
    // loop over all windows. Unless a view that moves with the fetched samples
    // is shown, the samples are only gathered for later: a few fetches a
    // second hold them as well.
    const std::uint32_t settingMs = GetGuiTimerIntervalSetting();
    // Example with a setting of 25 ms and a plot interval of 100 ms: the tick is 25 ms with plots
    // on, 100 ms with plots off and a live view shown, and 250 ms with plots off and no live view.
    // The max calls only ever lengthen the tick.
    std::uint32_t tickMs = settingMs;
    if (!m_settings.visualizeData) {
        tickMs = std::max<std::uint32_t>(settingMs, m_settings.plotUpdateInterval);
        if (!LiveViewShown(*this)) {
            tickMs = std::max<std::uint32_t>(tickMs, kGatherTimerMilliseconds);
        }
    }
    polling::Periods periods;
    // The schedule must be given the lengthened tick, not the setting, because it works from the
    // tick number and needs the real time between two ticks.
    periods.tick = tickMs;
    periods.plot = m_settings.plotUpdateInterval;
    periods.fft = m_settings.plotUpdateFFTinterval;
    periods.paint = m_settings.paintInterval;
    periods.map = m_settings.mapUpdateInterval;
    const polling::DueJobs due = polling::JobsDueAt(tick, periods);

    // The flag is cleared before the call is queued, so the start-up call is queued once.
    // CallAfter lets this timer event finish first, as the call opens a notice and may take a
    // while.
    if (m_startStep && polling::StartUpDue(tick, tickMs)) {
        m_startStep = false;
        CallAfter([this] { StartUpCall(); });
    }
    // An idle program must not cost a core its 25 ms ticks: once started it
    // looks for work once a second, unless a link's opening wakes it first.
    if (!TimerHasWork()) {
        // Until the start-up call has been queued the timer keeps its rate, or the start step
        // would be reached at the slow idle pace.
        if (!m_startStep) {
            RestartTimer(kIdleTimerMilliseconds);
        }
        return;
    }
    // Does nothing while the interval is unchanged. After an idle phase or a changed setting, the
    // new length applies from the next tick on.
    RestartTimer(static_cast<int>(tickMs));
    ++m_workingTicks;

    const std::int64_t now = GetGuiClock().Seconds();
    // The jobs run when the second differs from that of the last working tick, not once for each
    // second passed: a step from 10 to 13 gives one run. Countdowns that count runs are then late,
    // while timers that compare end times are not.
    const std::int64_t previousSecond = m_lastSecond;
    m_lastSecond = now;
    const wxString port = GetSerial();
    const std::vector<unsigned> nodes = GetAddrIDs(port);
    if (now != previousSecond) {
        RunSecondJobs(port, nodes, now);
    }
    if (due.plot) {
        FetchAndPlot(port, nodes);
    }
    if (due.fft) {
        JournalCall("TavorinStudio", "UpdateFFTPlots");
        UpdateFFTPlots();
    }
    if (due.paint) {
        mpHandler::Paint();
    }
    if (due.map) {
        if (const std::shared_ptr<MapDialog>& map = GetMapDialog(false)) {
            JournalCall("MapDialog", "RenderTracks");
            map->RenderTracks();
        }
    }
}

// Changes the interval of a running timer and leaves a stopped one stopped. Starting a timer again
// begins its wait anew, so the call is skipped when the interval already fits; OnTimer can
// therefore call this on each working tick.
void TavorinStudio::RestartTimer(int milliseconds)
{
    if (m_timer->IsRunning() && m_timer->GetInterval() != milliseconds) {
        m_timer->Start(milliseconds, wxTIMER_CONTINUOUS);
    }
}

// Ends the idle wait of up to a second when work arrives. It uses the plain setting; the next tick
// works out the proper length, or goes back to idle if TimerHasWork still finds nothing.
void TavorinStudio::WakeTimer() { RestartTimer(static_cast<int>(GetGuiTimerIntervalSetting())); }

// Decides between the working and the idle rate. A port in a state other than PORT_NOT_CONNECTED
// counts, open or not, and so do pending store countdowns, logging and flash timers, and a started
// replay. A new kind of periodic job must be added here, or it runs only while something else
// keeps the timer awake.
bool TavorinStudio::TimerHasWork()
{
    const auto& states = m_settings.portStates;
    if (std::any_of(states.begin(), states.end(), [](const auto& entry) { return entry.second != PORT_NOT_CONNECTED; })) {
        return true;
    }
    if (!m_storeConfigCountdowns.empty() || !m_loggingTimers.empty() || !m_flashTimers.empty()) {
        return true;
    }
    const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(false);
    return replay && replay->IsStarted();
}

void TavorinStudio::StartUpCall()
{
    // The busy cursor and the notice last until the end of this method, where their destructors
    // take them away.
    wxBusyCursor busyCursor;
    const wxBusyInfo notice("Initializing connections", this);
    // This runs later than the tick that queued it, so the flag is tested again. The connection
    // dialog is initialised either way.
    if (!m_initialising) {
        JournalCall("TavorinStudio", "ApplyPlotSettings");
        ApplyPlotSettings();
    }
    if (const std::shared_ptr<ConnectionDialog>& dialog = GetConnectionDialog(true)) {
        JournalCall("ConnectionDialog", "Initialize");
        dialog->Initialize();
    }
}

// The three timer runs come first and do not need a selected connection; node statistics do. The
// views are refitted after the statistics, which may have added samples to them.
void TavorinStudio::RunSecondJobs(const wxString& port, const std::vector<unsigned>& nodes, std::int64_t now)
{
    RunStoreCountdowns();
    RunLoggingTimers(port, now);
    RunFlashTimers(now);
    if (!port.empty()) {
        for (const unsigned node : nodes) {
            UpdateNodeStatistics(port, node, now);
        }
    }
    // Tied to the clock, not to a count of runs: it falls on seconds divisible by 5, and is left
    // out if no tick lands in such a second.
    if (now % 5 == 0) {
        JournalCall("TavorinStudio", "CleanupLayers");
        CleanupLayers();
    }
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(false)) {
        JournalCall("StatusDialog", "FitLayers");
        status->FitLayers();
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(false)) {
        JournalCall("MapDialog", "FitPDRLayers");
        map->FitPDRLayers();
    }
    if (const std::shared_ptr<DownloadDialog>& download = GetDownloadDialog(false)) {
        JournalCall("DownloadDialog", "RefreshFileList");
        download->RefreshFileList();
    }
}

// Counts each pending store request down by one per run and queues the store one run after the
// count reaches 0. With 2 seconds, the first run shows 1, the second clears the message, and the
// third stores. The message shows the longest wait: entries of 3 and 5 become 2 and 4, and 4 is
// shown.
void TavorinStudio::RunStoreCountdowns()
{
    std::uint32_t largest = 0;
    for (std::size_t index = 0; index < m_storeConfigCountdowns.size();) {
        StoreConfigCountdown& entry = m_storeConfigCountdowns[index];
        if (entry.seconds != 0) {
            --entry.seconds;
            largest = std::max(largest, entry.seconds);
            ++index;
            continue;
        }
        // Due: stored once the node's transfers have ended, which it would end.
        if (!TransferRefusal(entry.node, entry.port).empty()) {
            ++index;
            continue;
        }
        // Port and node are copied into the call, since the entry is erased before the call runs.
        CallAfter([this, port = entry.port, node = entry.node] {
            JournalCall("TavorinStudio", "SendConfigStore", node, port);
            SendConfigStore(node, port);
        });
        // The next entry moves into this index, so the index is not advanced here.
        m_storeConfigCountdowns.erase(m_storeConfigCountdowns.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // The empty text is sent as well: it removes the message of the run before once nothing is
    // counting down.
    const wxString message =
        largest != 0 ? wxString::Format("Storing settings permanently in %us...", largest) : wxString();
    if (const std::shared_ptr<SensorConfigDialog>& sensors = GetSensorConfigDialog(true)) {
        JournalCall("SensorConfigDialog", "SetStoreConfigMessage", message);
        sensors->SetStoreConfigMessage(message);
    }
}

// Timers hold their end time, so a late run does not lengthen them. An end of 100 leaves 1 at
// second 99 and finishes at second 100. All ports are served, but the countdown toolbar follows
// the selected one and is given -1 when that has no timer.
void TavorinStudio::RunLoggingTimers(const wxString& port, std::int64_t now)
{
    if (m_loggingTimers.count(port) == 0) {
        JournalCall("TavorinStudio", "AddCountdownToolbar", -1);
        AddCountdownToolbar(-1);
    }
    std::vector<wxString> finished;
    for (const auto& [timerPort, end] : m_loggingTimers) {
        const std::int64_t remaining = end - now;
        if (timerPort == port) {
            JournalCall("TavorinStudio", "AddCountdownToolbar", remaining);
            AddCountdownToolbar(remaining);
        }
        if (remaining < 1) {
            if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
                JournalCall("LoggingDialog", "SetLogging", timerPort, false, LOGGING_UPDATE_TIMER);
                logging->SetLogging(timerPort, false, LOGGING_UPDATE_TIMER);
            }
            finished.push_back(timerPort);
        }
    }
    // Removed after the loop, because erasing the current entry inside it would invalidate the
    // loop's iterator.
    for (const wxString& timerPort : finished) {
        m_loggingTimers.erase(timerPort);
    }
}

// Passes the remaining time to the logging dialog and stops the recording when it falls below 1.
// While a transfer holds the stop back, the remaining time goes on to 0 and below, and the stop is
// tried again in the next run.
void TavorinStudio::RunFlashTimers(std::int64_t now)
{
    std::vector<FlashTimerKey> finished;
    // A copy: the calls below may change the table.
    const std::map<FlashTimerKey, std::int64_t> timers = m_flashTimers;
    for (const auto& [key, end] : timers) {
        const auto& [node, port] = key;
        const std::int64_t remaining = end - now;
        if (const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true)) {
            JournalCall("LoggingDialog", "UpdateFlashTimer", port, node, remaining);
            logging->UpdateFlashTimer(port, node, remaining);
        }
        // A stop ends the node's running transfer: the timer runs on until it has ended.
        if (remaining < 1 && TransferRefusal(node, port).empty()) {
            JournalCall("TavorinStudio", "SendLoggingStop", node, port);
            SendLoggingStop(node, port);
            // The broadcast number stands for no single node, so it gets a fixed word instead of a
            // node name.
            AddLog(LOGLEVEL_INFO, "Flash log timer finished for " +
                                      (node == kBroadcast ? wxString("broadcast.") : NodeToStr(node, port, 0)));
            finished.push_back(key);
        }
    }
    // Erased by key from the real table, as the loop ran over the copy. A key that is already gone
    // does no harm.
    for (const FlashTimerKey& key : finished) {
        m_flashTimers.erase(key);
    }
}

// A port without an entry counts as not open. find is used because the subscript operator would
// add an entry, which a const method cannot do.
bool TavorinStudio::IsPortOpen(const wxString& port) const
{
    const auto state = m_settings.portStates.find(port);
    return state != m_settings.portStates.end() && state->second == PORT_OPEN;
}

// Takes the library's running counters for one node and derives the loss of the last run, the loss
// of the statistics period and the lost-link mark for the status view and the legend. It expects
// one call per node and run: it moves the counters on and empties the RSSI sum.
void TavorinStudio::UpdateNodeStatistics(const wxString& port, unsigned node, std::int64_t now)
{
    std::uint64_t lost = 0;
    std::uint64_t received = 0;
    GetGuiLibrary().DataGetStats(port.ToStdWstring(), node, lost, received);
    NodeStats& stats = m_nodeData.nodeStats[node];
    // The old values are moved over before the new ones replace them, and this happens for a
    // closed port too, so the difference spans one run. With 3 lost and 97 received the total is
    // 100.
    stats.lostSecondAgo = stats.lost;
    stats.totalSecondAgo = stats.total;
    stats.lost = lost;
    stats.total = lost + received;
    if (!IsPortOpen(port)) {
        return;
    }

    const std::shared_ptr<ReplayDialog>& replay = GetReplayDialog(true);
    // A paused real-time replay sends nothing, which would look like a lost link. The status view
    // gets a gap instead, and the legend is left as it is.
    if (replay && replay->GetLogFile() == port && replay->IsPaused() && replay->IsRealTime()) {
        if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true)) {
            JournalCall("StatusDialog", "AddGap", node, now);
            status->AddGap(node, now);
        }
        return;
    }

    const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true);
    const std::int64_t elapsed = status ? now - status->GetLastSecond(node) : now;
    const double interval = m_secBetweenSamples[port][node];
    // Seconds are whole and a node sends many samples in one: a node whose
    // counters moved in this second is there, however short its interval.
    const bool counted = stats.total != stats.totalSecondAgo;
    // All three conditions are needed. With an interval of 2.5 s and unmoved counters, 2 elapsed
    // seconds are still fine and 3 mark the link as lost. An interval of 0 means no rate to judge
    // by, so the link is not marked.
    const bool linkLost = interval > 0 && !counted && static_cast<double>(elapsed) > interval;

    bool rssiValid = false;
    double rssi = kInvalidRssi;
    RssiSum& sum = m_rssiSums[node];
    if (GetDeviceInfo(port, node).GetConnectionType() == tavorin::DEVICE_CONNECTION_ROUTED) {
        // A second without RSSI samples reaches the status view as not-a-number, while the legend
        // gets kInvalidRssi together with a false rssiValid.
        double average = std::numeric_limits<double>::quiet_NaN();
        if (sum.count > 0) {
            average = static_cast<double>(sum.sum / static_cast<long double>(sum.count));
            rssiValid = true;
            rssi = average;
        }
        if (status) {
            JournalCall("StatusDialog", "AddRSSISample", node, now, average);
            status->AddRSSISample(node, now, average);
        }
    }
    // Emptied for other connection types too, so the next average starts from fresh samples.
    sum = RssiSum();

    const polling::Counters present{stats.lost, stats.total};
    const polling::Loss second = polling::LossSince(present, {stats.lostSecondAgo, stats.totalSecondAgo}, linkLost,
                                                    std::numeric_limits<double>::quiet_NaN());
    if (status) {
        JournalCall("StatusDialog", "AddLossSample", node, now, second.lost, second.percentage);
        status->AddLossSample(node, now, second.lost, second.percentage);
    }

    if (m_legend != nullptr) {
        JournalCall("LegendListCtrl", "SetConnection", node, rssiValid, rssi, linkLost);
        m_legend->SetConnection(node, rssiValid, rssi, linkLost);
        const std::shared_ptr<LoggingDialog>& logging = GetLoggingDialog(true);
        const bool flash = logging && logging->IsLoggingToFlash(port, node);
        m_legend->SetFlash(node, flash);
    }

    // At least 1, because a remainder by 0 is undefined. Periods end on multiples of the clock:
    // with 10, at seconds 120, 130 and so on.
    const std::uint32_t period = std::max<std::uint32_t>(m_settings.statsPeriod, 1);
    if (now % static_cast<std::int64_t>(period) == 0) {
        const polling::Loss periodLoss =
            polling::LossSince(present, {stats.lostAtPeriodStart, stats.totalAtPeriodStart}, linkLost, 0.0);
        // Moved on only after the period's loss has been worked out, and also without a legend, so
        // the next period starts here.
        stats.lostAtPeriodStart = stats.lost;
        stats.totalAtPeriodStart = stats.total;
        if (m_legend != nullptr) {
            JournalCall("LegendListCtrl", "SetLoss", node, periodLoss.percentage);
            m_legend->SetLoss(node, periodLoss.percentage);
        }
    }
}

// Fetches new samples for the nodes of the selected port while it is open, passes them to the
// tracker, the plots and the time-of-flight view, and then scrolls the plots. The newest time per
// node is kept to notice a clock that runs back.
void TavorinStudio::FetchAndPlot(const wxString& port, const std::vector<unsigned>& nodes)
{
    bool anySamples = false;
    if (!port.empty() && IsPortOpen(port)) {
        GuiLibrary& library = GetGuiLibrary();
        for (const unsigned node : nodes) {
            const std::vector<tavorin::Sample> samples =
                library.DataGetSamples(port.ToStdWstring(), node, m_settings.plotUpdateMaxFetch, false);
            // A batch that ends without a time cannot be placed.
            if (samples.empty() || !samples.back().timestampValid) {
                continue;
            }
            anySamples = true;
            const tavorin::Sample& last = samples.back();
            // A node seen for the first time enters with its own newest time, so the difference is
            // 0 and neither branch below is taken.
            const auto known = m_nodeSampleTimes.try_emplace(node, last.timestamp).first;
            const double difference = last.timestamp - known->second;
            if (difference > 0) {
                // Example with a known time of 100: a batch ending at 101 moves it on, one ending
                // at 98 leaves it at 100, and one ending at 96 sets it back and restarts the
                // traces, unless its last sample carries status values.
                known->second = last.timestamp;
            } else if (difference < -kTimeRollback && last.status.empty()) {
                known->second = last.timestamp;
                JournalCall("TavorinStudio", "RestartNodeTraces", node);
                RestartNodeTraces(node);
            }
            if (const std::shared_ptr<TrackerDialog>& tracker = GetTrackerDialog(true)) {
                JournalCall("TrackerDialog", "AddSample", node, last.timestamp);
                tracker->AddSample(node, last);
            }
            PlotBatch(port, node, samples);
        }
    }
    if (anySamples) {
        // Taken over the whole table, so a node that sent nothing in this fetch can still hold the
        // newest time. The result may be dereferenced because anySamples is set only where the
        // table receives an entry.
        m_latestSampleTime = std::max_element(m_nodeSampleTimes.begin(), m_nodeSampleTimes.end(),
                                              [](const auto& a, const auto& b) { return a.second < b.second; })
                                 ->second;
        FollowNewestData();
    }
    // Updated on each fetch, with or without new samples or an open port.
    if (const std::shared_ptr<TrackerDialog>& tracker = GetTrackerDialog(false)) {
        tracker->Update();
    }
    if (const std::shared_ptr<TOFDialog>& tof = GetTOFDialog(false)) {
        tof->Update();
    }
}

void TavorinStudio::PlotBatch(const wxString& port, unsigned node, const std::vector<tavorin::Sample>& samples)
{
    const std::size_t count = samples.size();
    const std::size_t buffer = m_settings.plotUpdateBuffer;
    // Plots just the newest samples when the batch exceeds the buffer: 500 samples with a buffer
    // of 200 start at index 300. The comparison comes first because the unsigned subtraction would
    // wrap for a shorter batch.
    const std::size_t first = count < buffer ? 0 : count - buffer;
    const unsigned factor = m_settings.plotUpdateDownSampling;
    const std::shared_ptr<TOFDialog>& tof = GetTOFDialog(true);
    for (std::size_t index = first; index < count; ++index) {
        const tavorin::Sample& sample = samples[index];
        if (!sample.timestampValid || !sample.io.empty()) {
            continue;
        }
        PlotSample(sample, node, factor > 1, false);
        if (tof) {
            tof->AddSample(port, node, sample);
        }
        // Besides the single samples, an average is plotted at each index divisible by the factor:
        // with 4, index 8 asks for the average from 8 to 11. Testing the factor first also keeps a
        // factor of 0 away from the remainder.
        if (factor > 1 && index % factor == 0) {
            const auto start = static_cast<unsigned>(index);
            PlotSample(tavorin::Sample::Average(samples, start, start + factor - 1), node, false, true);
        }
    }
}

// Moves the time plots to the newest sample, but only while the pan slider stands at its maximum.
// A user who has panned back keeps the view.
void TavorinStudio::FollowNewestData()
{
    if (!m_settings.visualizeData) {
        return;
    }
    auto* pan = dynamic_cast<wxSlider*>(FindWindow("pan_slider"));
    // The constructor reports a missing slider; the view then stays put.
    if (pan == nullptr || pan->GetValue() != pan->GetMax()) {
        return;
    }
    for (std::size_t cell = 0; cell < m_plotWindows.size(); ++cell) {
        mpWindow* window = m_plotWindows[cell];
        const mpScaleX* axis = window->GetLayerXAxis();
        // Window and graph type share one index, so the size is tested before graphTypes is read.
        // Hidden windows, disabled graphs and windows without an X axis are passed over.
        if (!window->IsShown() || cell >= m_settings.graphTypes.size() ||
            m_settings.graphTypes[cell].valueType == tavorin::VALUE_DISABLED || axis == nullptr) {
            continue;
        }
        const mpPlotMode mode = axis->GetPlotMode();
        // The position set is a time, so windows in other plot modes stay where they are.
        if (mode == PLOT_MODE_SECONDS || mode == PLOT_MODE_MINUTES) {
            window->SetPosX(m_latestSampleTime);
        }
    }
}
