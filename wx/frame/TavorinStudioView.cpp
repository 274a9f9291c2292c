// How the 16 plot cells look, as opposed to what they hold: axis titles and
// label modes from the cell's channel, the axis bounds remembered per
// channel, the logarithmic and seconds-only axes, colour scheme, grids and
// rendering, the shown cells and the layout drop-down.
#include <algorithm>
#include <iterator>

#include <wx/control.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "wx/app/CallJournal.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/tracking/MapDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/controls/MathPlot.h"

namespace {

// Status index 5 counts lost samples; GNSS 6, 12 and 13 count satellites and fixes.
constexpr unsigned kViewStatusLostSamples = 5;
constexpr unsigned kViewGnssCounts[] = {6, 12, 13};

// The value function alone decides; value type, index and group function play no part. The answer
// selects frequency or time axes and whether X locks are applied and remembered.
bool IsViewSpectrum(const GraphSpec& channel) { return channel.valueFunction == tavorin::FUNCTION_FFT; }

// The entry of the channel in one of the axis memories, if any.
template <typename Value>
const Value* ViewStored(const std::map<GraphSpec, Value>& memory, const GraphSpec& channel)
{
    // find() rather than operator[], so asking about a channel never adds an entry. The returned
    // pointer refers into the map and is good only while that entry exists.
    const auto found = memory.find(channel);
    return found == memory.end() ? nullptr : &found->second;
}

// A channel without an entry counts as unlocked.
bool ViewLocked(const std::map<GraphSpec, bool>& memory, const GraphSpec& channel)
{
    const bool* locked = ViewStored(memory, channel);
    return locked != nullptr && *locked;
}

}  // namespace

// Restores into the cell's window what StoreAxisBounds remembered for its channel, then refreshes
// titles and modes. Each bound is handled on its own: one without a remembered value leaves both
// the window's value and its lock as they were. A cell outside either the window list or the
// channel list is ignored.
void TavorinStudio::UpdatePlotAxes(unsigned cell, bool eraseData)
{
    if (cell >= m_plotWindows.size() || cell >= m_settings.graphTypes.size()) {
        return;
    }
    mpWindow* window = m_plotWindows[cell];
    const GraphSpec channel = m_settings.graphTypes[cell];
    const bool spectrum = IsViewSpectrum(channel);
    // A reference, so the bounds assigned below land in the window's own record and not in a copy.
    plot::AxisLocks& locks = window->Locks();
    // X locks only mean something on a frequency axis: a time axis moves.
    if (const double* value = ViewStored(m_settings.xMin, channel)) {
        locks.xMinValue = *value;
        window->LockXAspectMin(spectrum && ViewLocked(m_settings.xMinLocked, channel));
    }
    if (const double* value = ViewStored(m_settings.xMax, channel)) {
        locks.xMaxValue = *value;
        window->LockXAspectMax(spectrum && ViewLocked(m_settings.xMaxLocked, channel));
    }
    if (const double* value = ViewStored(m_settings.yMin, channel)) {
        locks.yMinValue = *value;
        window->LockYAspectMin(ViewLocked(m_settings.yMinLocked, channel));
    }
    if (const double* value = ViewStored(m_settings.yMax, channel)) {
        locks.yMaxValue = *value;
        window->LockYAspectMax(ViewLocked(m_settings.yMaxLocked, channel));
    }
    UpdatePlotLabelMode(cell);
    // Callers that keep the same channel can pass false to keep the points already drawn. The
    // locker lives for one pass of the loop, so it covers one series at a time.
    if (eraseData && cell < m_plotSeries.size()) {
        for (mpFXYVector* series : m_plotSeries[cell]) {
            const mpFXYDataLocker lock(series);
            series->EraseData(0);
        }
    }
    // The spectrum state is kept per node and, inside that, per cell. This cell's part is dropped
    // from all three maps even when eraseData is false, so that an average begun for one channel
    // isn't continued with another. The outer entries and the other cells stay.
    for (auto& entry : m_nodeData.fftFrequencies) {
        entry.second.erase(cell);
    }
    for (auto& entry : m_nodeData.fftAveragingCounts) {
        entry.second.erase(cell);
    }
    for (auto& entry : m_nodeData.fftAverages) {
        entry.second.erase(cell);
    }
}

// Sets titles and axis modes from the cell's channel and the current settings. It touches no data
// points; a caller that changes between logarithmic and plain must empty the series itself, as
// SetAxisScales does.
void TavorinStudio::UpdatePlotLabelMode(unsigned cell)
{
    if (cell >= m_plotWindows.size() || cell >= m_settings.graphTypes.size()) {
        return;
    }
    mpWindow* window = m_plotWindows[cell];
    mpScaleX* xAxis = window->GetLayerXAxis();
    mpScaleY* yAxis = window->GetLayerYAxis();
    if (xAxis == nullptr || yAxis == nullptr) {
        ReportUnavailable("SetPlotLabelMode");
        return;
    }
    // Stays true for live data; only a replay of the current serial can turn it off. It selects
    // the time format below and, for spectra as well, the smooth autoscaling at the end.
    bool realTime = true;
    if (IsReplayOf(GetSerial(), false)) {
        realTime = GetReplayDialog(false)->IsRealTime();
    }
    const GraphSpec channel = m_settings.graphTypes[cell];
    yAxis->name = m_settings.GetLabel(channel, false);
    if (IsViewSpectrum(channel)) {
        xAxis->name = "Frequency (Hz)";
        // PLOT_MODE_DECIBEL marks a logarithmic axis for frequency as well as amplitude.
        // SetAxisScales reads this mode back to detect a change, so both places must agree on it.
        xAxis->SetPlotMode(m_settings.plotUpdateFFTlogaritmicFreq ? PLOT_MODE_DECIBEL : PLOT_MODE_PLAIN);
        yAxis->SetPlotMode(m_settings.plotUpdateFFTlogaritmic ? PLOT_MODE_DECIBEL : PLOT_MODE_PLAIN);
        // Needed when the cell showed a count before: only the time branch calls
        // SetIntegerScaling, so the flag would otherwise survive into the spectrum.
        yAxis->integerTicks = false;
    } else {
        // The seconds setting comes first, so it also overrides the h:m:s format of a replay that
        // isn't in real time.
        if (m_settings.plotXaxisSeconds) {
            xAxis->name = "Time (s)";
            xAxis->SetPlotMode(PLOT_MODE_SECONDS);
        } else if (realTime) {
            xAxis->name = "Time (m:s)";
            xAxis->SetPlotMode(PLOT_MODE_MINUTES);
        } else {
            xAxis->name = "Time (h:m:s)";
            xAxis->SetPlotMode(PLOT_MODE_ELAPSED);
        }
        yAxis->SetPlotMode(PLOT_MODE_PLAIN);
        SetIntegerScaling(yAxis, channel);
    }
    window->SetSmoothAutoScale(realTime);
}

// Whole-number ticks are for raw counts only, since a value or group function can yield fractions.
// With neither function set, GPS index 12 and status index 5 give true, while GPS index 7 gives
// false. The flag is assigned either way, which clears what an earlier channel left behind.
void TavorinStudio::SetIntegerScaling(mpScaleY* yAxis, const GraphSpec& channel)
{
    if (yAxis == nullptr) {
        return;
    }
    bool counts = false;
    if (channel.valueFunction == tavorin::FUNCTION_NONE && channel.groupFunction == tavorin::GROUP_NONE) {
        if (channel.valueType == tavorin::VALUE_GPS) {
            counts = std::find(std::begin(kViewGnssCounts), std::end(kViewGnssCounts), channel.index) !=
                     std::end(kViewGnssCounts);
        } else if (channel.valueType == tavorin::VALUE_STATUS) {
            counts = channel.index == kViewStatusLostSamples;
        }
    }
    yAxis->integerTicks = counts;
}

// Passes the request on to the status and map dialogs, skipping one that isn't there. The plot
// cells themselves are handled by UpdatePlotLabelMode.
void TavorinStudio::UpdatePlotLabels()
{
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true)) {
        JournalCall("StatusDialog", "UpdateAxisLabels");
        status->UpdateAxisLabels();
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        JournalCall("MapDialog", "UpdateAxisLabels");
        map->UpdateAxisLabels();
    }
}

// The memory is keyed by channel, not by cell. If cells 2 and 9 show the same channel, both write
// the same entries and the bounds of cell 9 remain, because it comes later in the loop.
void TavorinStudio::StoreAxisBounds()
{
    for (unsigned cell = 0; cell < m_plotWindows.size() && cell < m_settings.graphTypes.size(); ++cell) {
        const GraphSpec channel = m_settings.graphTypes[cell];
        const plot::AxisLocks& locks = m_plotWindows[cell]->Locks();
        m_settings.xMin[channel] = locks.xMinValue;
        m_settings.xMax[channel] = locks.xMaxValue;
        // Mirrors UpdatePlotAxes, which honours X locks only for spectra. For a time channel the
        // bounds are stored but the lock entries are left alone.
        if (IsViewSpectrum(channel)) {
            m_settings.xMinLocked[channel] = locks.xMin;
            m_settings.xMaxLocked[channel] = locks.xMax;
        }
        m_settings.yMin[channel] = locks.yMinValue;
        m_settings.yMax[channel] = locks.yMaxValue;
        m_settings.yMinLocked[channel] = locks.yMin;
        m_settings.yMaxLocked[channel] = locks.yMax;
    }
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true)) {
        JournalCall("StatusDialog", "StoreAxisBounds");
        status->StoreAxisBounds();
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        JournalCall("MapDialog", "StoreAxisBounds");
        map->StoreAxisBounds();
    }
}

// The three settings are written first because UpdatePlotLabelMode reads them for each cell in the
// loop.
void TavorinStudio::SetAxisScales(bool logFrequency, bool logAmplitude, bool secondsAxis)
{
    m_settings.plotUpdateFFTlogaritmicFreq = logFrequency;
    m_settings.plotUpdateFFTlogaritmic = logAmplitude;
    m_settings.plotXaxisSeconds = secondsAxis;
    bool emptied = false;
    for (unsigned cell = 0; cell < m_plotWindows.size(); ++cell) {
        mpWindow* window = m_plotWindows[cell];
        const mpScaleX* xAxis = window->GetLayerXAxis();
        const mpScaleY* yAxis = window->GetLayerYAxis();
        if (xAxis == nullptr || yAxis == nullptr) {
            continue;
        }
        // Only a change to or from the logarithmic modes makes the old points wrong.
        const bool xWasLog = xAxis->GetPlotMode() == PLOT_MODE_DECIBEL;
        // Both old modes must be read before the next call, which overwrites them on the same axis
        // objects.
        const bool yWasLog = yAxis->GetPlotMode() == PLOT_MODE_DECIBEL;
        UpdatePlotLabelMode(cell);
        // Going from m:s to seconds leaves both comparisons equal, so the points stay. Switching
        // logarithmic frequency on turns a spectrum's X from false to true, so its series are
        // emptied.
        if (xWasLog == (xAxis->GetPlotMode() == PLOT_MODE_DECIBEL) &&
            yWasLog == (yAxis->GetPlotMode() == PLOT_MODE_DECIBEL)) {
            continue;
        }
        if (cell < m_plotSeries.size()) {
            for (mpFXYVector* series : m_plotSeries[cell]) {
                const mpFXYDataLocker lock(series);
                series->EraseData(0);
            }
        }
        emptied = true;
    }
    // One call after the loop serves all changed cells, and none is made if no mode flipped.
    if (emptied) {
        UpdateFFTPlots();
    }
}

// Hands the stored settings to the plot library in one go. It does nothing while m_initialising is
// set, so it has to be called again once that flag is cleared.
void TavorinStudio::ApplyPlotSettings()
{
    if (m_initialising) {
        return;
    }
    JournalCall("mpHandler", "SetColourTheme", m_settings.plotAppearance);
    mpHandler::SetColourTheme(static_cast<Appearance>(m_settings.plotAppearance));
    JournalCall("mpHandler", "EnableGridLines", m_settings.xAxisGrid, m_settings.yAxisGrid);
    mpHandler::EnableGridLines(m_settings.xAxisGrid, m_settings.yAxisGrid);
    JournalCall("mpHandler", "SetRendering", m_settings.plotUpdateInterval, m_settings.multithreadRendering);
    mpHandler::SetRendering(m_settings.plotUpdateInterval, m_settings.multithreadRendering);
    JournalCall("mpHandler", "SetHardwareAcceleration", m_settings.graphicsRenderer, m_settings.antiAliasing);
    mpHandler::SetHardwareAcceleration(static_cast<GraphicsRenderer>(m_settings.graphicsRenderer),
                                       m_settings.antiAliasing);
}

void TavorinStudio::SetPlotAppearance(unsigned appearance)
{
    m_settings.plotAppearance = appearance;
    mpHandler::SetColourTheme(static_cast<Appearance>(appearance));
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // Three outcomes: the system value keeps the system colours fetched above, light gives black
    // on white, and every other value gives white on black.
    if (appearance == APPEARANCE_LIGHT) {
        background = *wxWHITE;
        text = *wxBLACK;
    } else if (appearance != APPEARANCE_SYSTEM) {
        background = *wxBLACK;
        text = *wxWHITE;
    }
    // The casts give both controls one common pointer type, which the braced list needs. Either
    // pane may be null and is then skipped.
    for (wxWindow* pane : {static_cast<wxWindow*>(m_statusList), static_cast<wxWindow*>(m_legend)}) {
        if (pane != nullptr) {
            pane->SetBackgroundColour(background);
            pane->SetForegroundColour(text);
        }
    }
    Refresh();
}

void TavorinStudio::SetAxisGrid(bool x, bool y)
{
    // Stored as well as applied, so a later ApplyPlotSettings sends the same grid state.
    m_settings.xAxisGrid = x;
    m_settings.yAxisGrid = y;
    mpHandler::EnableGridLines(x, y);
}

void TavorinStudio::SetRendering(unsigned intervalMs, bool threaded)
{
    m_settings.plotUpdateInterval = intervalMs;
    // Keeps the maximum fetch at or above the interval, and only ever raises it. With a maximum of
    // 50, an interval of 100 lifts it to 100; going back to 20 leaves it at 100.
    if (m_settings.plotUpdateMaxFetch < intervalMs) {
        m_settings.plotUpdateMaxFetch = intervalMs;
    }
    m_settings.multithreadRendering = threaded;
    mpHandler::SetRendering(intervalMs, threaded);
}

void TavorinStudio::SetAutoScaleY(bool autoScale)
{
    m_settings.autoScaleY = autoScale;
    // Hidden windows are included, so a cell shown later already has the right mode.
    for (mpWindow* window : m_plotWindows) {
        window->SetAutoScaleY(autoScale);
    }
}

void TavorinStudio::SetHardwareAcceleration(GraphicsRenderer renderer, bool antiAliasing)
{
    m_settings.graphicsRenderer = static_cast<std::uint32_t>(renderer);
    m_settings.antiAliasing = antiAliasing;
    // The choice is stored before this check, so one made during start-up isn't lost:
    // ApplyPlotSettings passes it on later.
    if (m_initialising) {
        return;
    }
    JournalCall("mpHandler", "SetHardwareAcceleration", m_settings.graphicsRenderer, antiAliasing);
    mpHandler::SetHardwareAcceleration(renderer, antiAliasing);
    if (const std::shared_ptr<TOFDialog>& tof = GetTOFDialog(false)) {
        JournalCall("TOFDialog", "SetHardwareAcceleration", m_settings.graphicsRenderer);
        // This dialog takes the stored number rather than the enum, and isn't given the
        // anti-aliasing flag.
        tof->SetHardwareAcceleration(m_settings.graphicsRenderer);
    }
}

// Visibility isn't written to m_settings here. OnSlider passes over hidden windows, so a time plot
// gets no zoom or pan from it until it is shown again.
void TavorinStudio::ShowPlot(unsigned cell, bool show)
{
    if (cell < m_plotWindows.size()) {
        m_plotWindows[cell]->Show(show);
    }
}

// Rebuilds the whole menu, built-in names before the user's. The items are appended without a
// separator and so form one radio group, in which checking one clears the others.
void TavorinStudio::UpdateLayoutDropdown(const wxArrayString& builtIn, const wxArrayString& user,
                                         const wxString& current)
{
    if (!m_layoutMenu) {
        return;
    }
    // Destroy deletes the item, where Remove would only detach it. Taking position 0 each time
    // avoids indexes that shift as the menu shrinks.
    while (m_layoutMenu->GetMenuItemCount() > 0) {
        m_layoutMenu->Destroy(m_layoutMenu->FindItemByPosition(0));
    }
    for (const wxArrayString* names : {&builtIn, &user}) {
        for (const wxString& name : *names) {
            // A menu reads "&" as a mnemonic: "R&D" would show, and come back, as "RD".
            wxMenuItem* item = m_layoutMenu->AppendRadioItem(wxID_ANY, wxControl::EscapeMnemonics(name), wxEmptyString);
            if (name == current) {
                item->Check(true);
            }
            // wxID_ANY gives each item a generated id, so the handler is bound item by item and
            // OnCheckLayout looks the item up by that id.
            m_layoutMenu->Bind(wxEVT_MENU, &TavorinStudio::OnCheckLayout, this, item->GetId());
        }
    }
}

void TavorinStudio::OnCheckLayout(wxCommandEvent& event)
{
    if (!m_layoutMenu) {
        return;
    }
    const wxMenuItem* item = m_layoutMenu->FindItem(event.GetId());
    if (item == nullptr) {
        return;
    }
    // Undoes the escaping from UpdateLayoutDropdown: "R&D" sits in the menu as "R&&D" and comes
    // back as "R&D". The wizard is given this name, not a position, so the label has to survive
    // the round trip unchanged.
    const wxString name = item->GetItemLabelText();
    if (const std::shared_ptr<LayoutWizardDialog>& wizard = GetLayoutWizard(true)) {
        JournalCall("LayoutWizardDialog", "ApplyLayout", name);
        wizard->ApplyLayout(name);
    }
}
