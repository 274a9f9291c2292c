// The main window's live plot grid: 4 x 4 plot windows whose channels come
// from the current layout, one series per node and cell under the node's
// layer index, and the rules that turn samples into points (loss gaps,
// status steps held for their interval, IMA blocks spread back in time).
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <wx/sizer.h>
#include <wx/slider.h>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"

namespace {

constexpr unsigned kGridSide = 4;
constexpr unsigned kCells = kGridSide * kGridSide;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Status indexes plotted as plain values: RSSI, external input, lost samples.
constexpr unsigned kStatusRssi = 3;
constexpr unsigned kStatusInput = 4;
constexpr unsigned kStatusLost = 5;
// A status value is held this long without a status record; with one, for
// its interval plus the same margin.
constexpr double kHoldMargin = 0.1;
constexpr double kDefaultHold = 10.0 + kHoldMargin;
// Without an IMA record, one block value per second.
constexpr double kDefaultImaInterval = 1.0;
// The sliders' largest value.
constexpr std::uint64_t kLargestZoomMs = 2147483647;

// Spectrum cells are fed by the FFT started for their channel, not by single samples, so the
// sample paths below leave them out.
bool IsSpectrum(const GraphSpec& channel) { return channel.valueFunction == tavorin::FUNCTION_FFT; }

bool IsRssiCell(const GraphSpec& channel)
{
    return channel.valueType == tavorin::VALUE_STATUS && channel.index == kStatusRssi;
}

// Status values other than the plain ones are drawn as steps that hold between status samples,
// which AppendToSeries does for the channels accepted here.
bool IsHeldStatus(const GraphSpec& channel)
{
    return channel.valueType == tavorin::VALUE_STATUS && channel.index != kStatusRssi &&
           channel.index != kStatusInput && channel.index != kStatusLost;
}

// The series' last y; NaN for an empty series.
double LastY(const mpFXYVector& series)
{
    const unsigned long size = series.GetDataSize();
    // The size is unsigned, so without the test an empty series would be read at a wrapped index.
    // Callers hold the series' lock.
    return size == 0 ? kNaN : series.GetY(size - 1);
}

}  // namespace

// Builds the grid once: a second call finds windows and returns. Each cell gets its window, its
// scales and an empty series list; the series themselves come later, when GetLayerIndex meets a
// node.
void TavorinStudio::InitPlots()
{
    wxWindow* panel = FindWindow("panel_container");
    if (panel == nullptr) {
        ReportUnavailable("InitPlots");
        return;
    }
    if (!m_plotWindows.empty()) {
        return;
    }
    auto* grid = new wxFlexGridSizer(kGridSide, kGridSide, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    for (unsigned line = 0; line < kGridSide; ++line) {
        grid->AddGrowableRow(line);
        grid->AddGrowableCol(line);
    }
    // The panel takes ownership of the sizer, and as parent it also destroys the plot windows, so
    // m_plotWindows holds plain pointers.
    panel->SetSizer(grid);
    GuiLibrary& library = GetGuiLibrary();
    for (unsigned row = 0; row < kGridSide; ++row) {
        for (unsigned column = 0; column < kGridSide; ++column) {
            // Cells are numbered row by row: row 2, column 1 is cell 9.
            const unsigned cell = kGridSide * row + column;
            auto* window = new mpWindow(panel, wxID_ANY, wxString::Format("plot %u", cell));
            // Window and series list are appended together, so one cell number indexes both
            // vectors. The other methods here rely on that pairing.
            m_plotWindows.push_back(window);
            m_plotSeries.emplace_back();
            window->SetColourTheme(static_cast<Appearance>(m_settings.plotAppearance));
            window->SetRenderInterval(static_cast<int>(m_settings.plotUpdateInterval));
            window->UseThread(m_settings.multithreadRendering);
            window->AddLayer(new mpScaleX("X-axis", m_settings.xAxisGrid));
            window->AddLayer(new mpScaleY("Y-axis", m_settings.yAxisGrid));
            // The stored bounds, locks and label mode of the cell's channel.
            UpdatePlotAxes(cell, false);
            // The 2 pixel border lies only between cells: cell 0 has none, cell 1 one on its left,
            // cell 5 one above and one on its left.
            const int border = (row > 0 ? wxTOP : 0) | (column > 0 ? wxLEFT : 0);
            grid->Add(window, 1, wxEXPAND | border, 2);
            // A settings list shorter than the grid counts as not hidden for the missing cells.
            const bool hidden = cell < m_settings.graphHidden.size() && m_settings.graphHidden[cell];
            window->Show(!hidden);
            // A hidden spectrum starts no FFT, as nothing would show its result.
            if (!hidden && cell < m_settings.graphTypes.size() && IsSpectrum(m_settings.graphTypes[cell])) {
                library.FFTStart(m_settings.graphTypes[cell]);
            }
        }
    }
}

// Tells whether samples are written straight into this cell. A cell without a channel entry is not
// live, whereas a missing hidden entry means shown.
bool TavorinStudio::IsLiveCell(unsigned cell) const
{
    if (cell >= m_settings.graphTypes.size()) {
        return false;
    }
    const GraphSpec& channel = m_settings.graphTypes[cell];
    const bool hidden = cell < m_settings.graphHidden.size() && m_settings.graphHidden[cell];
    return !hidden && channel.valueType != tavorin::VALUE_DISABLED && !IsSpectrum(channel);
}

// Gives the position of a node's series, the same in every cell and in the status and map dialogs,
// and creates what is needed on first use. Nodes of unknown hardware and gateways get -1; this is
// not stored, so a node is tried again once its identity may have arrived.
int TavorinStudio::GetLayerIndex(unsigned node)
{
    std::map<unsigned, int>& layers = m_nodeData.layerIndexes;
    if (const auto known = layers.find(node); known != layers.end()) {
        return known->second;
    }
    const tavorin::DeviceInfo info = GetDeviceInfo(GetSerial(), node);
    if (info.hardwareID == 0 || info.IsGateway(false)) {
        return -1;
    }
    std::set<int> used;
    for (const auto& entry : layers) {
        used.insert(entry.second);
    }
    // Takes the lowest free index, so gaps are filled before the lists grow: with 0, 1 and 3 in
    // use the node gets 2.
    int index = 0;
    while (used.count(index) != 0) {
        ++index;
    }
    layers[node] = index;

    const wxString name = wxString::Format("%u", node);
    const bool shown = IsNodeShown(node);
    const auto position = static_cast<std::size_t>(index);
    // Hidden and spectrum cells get a series too. That is what lets callers use a returned index
    // in any cell without a bounds check.
    for (std::size_t cell = 0; cell < m_plotSeries.size(); ++cell) {
        std::vector<mpFXYVector*>& cellSeries = m_plotSeries[cell];
        while (cellSeries.size() <= position) {
            auto* series = new mpFXYVector(name);
            series->visible = shown;
            m_plotWindows[cell]->AddLayer(series);
            cellSeries.push_back(series);
        }
        // A reused series carries the new node's name, so colour and
        // show-node choices find it.
        mpFXYVector* series = cellSeries[position];
        series->name = name;
        series->visible = shown;
    }
    // Both dialogs learn the same index and node, keeping their layers in step with the plots.
    // They may be created here.
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true)) {
        JournalCall("StatusDialog", "AddLayer", index, node);
        status->AddLayer(static_cast<unsigned>(index), node);
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        JournalCall("MapDialog", "AddLayer", index, node);
        map->AddLayer(static_cast<unsigned>(index), node);
    }
    // The colour is set by series name, so it follows the naming above.
    mpHandler::SetColour(name, GetNodeColour(node));
    return index;
}

// Takes in one live sample. When averaging, the same data arrives twice: raw samples with
// rawWhileAveraging set, which reach only RSSI cells, and averages with averaged set, which reach
// the others. With neither flag a sample reaches every live cell.
void TavorinStudio::PlotSample(const tavorin::Sample& sample, unsigned node, bool rawWhileAveraging, bool averaged)
{
    AddNode(node);
    // Averages are left out here because the raw samples behind them have already been counted;
    // otherwise RSSI and status would be taken twice.
    if (!averaged) {
        if (sample.rssiValid) {
            RssiSum& sum = m_rssiSums[node];
            sum.sum += sample.rssi;
            ++sum.count;
        }
        if (!sample.status.empty()) {
            // Starts the hold time that AppendToSeries measures for later samples without a
            // status.
            m_lastStatusTimes[node] = sample.timestamp;
            AddStatusSample(GetSerial(), node, sample);
        }
    }
    // Asked after the sums and status are recorded, so those are kept even for a node that has no
    // series, such as a gateway.
    const int layer = GetLayerIndex(node);
    if (layer < 0) {
        return;
    }
    for (unsigned cell = 0; cell < m_plotSeries.size(); ++cell) {
        if (!IsLiveCell(cell)) {
            continue;
        }
        const bool rssiCell = IsRssiCell(m_settings.graphTypes[cell]);
        // RSSI cells take every raw sample and no average; the others only
        // averages while down-sampling.
        if (rawWhileAveraging ? (!rssiCell || averaged) : (averaged && rssiCell)) {
            continue;
        }
        AppendToSeries(*m_plotSeries[cell][static_cast<std::size_t>(layer)], cell, node, sample);
    }
}

// Turns one sample into points of one series, in one of three ways: held status values become
// steps, IMA blocks are spread back in time, and other channels add a single point if the sample
// has a value.
void TavorinStudio::AppendToSeries(mpFXYVector& series, unsigned cell, unsigned node, const tavorin::Sample& sample)
{
    const GraphSpec& channel = m_settings.graphTypes[cell];
    const double x = sample.timestamp;
    double y = kNaN;
    const bool present = tavorin::DataGetValue(sample, channel, y);
    // One map serves two uses, by cell: for a held status the longest hold, margin included, and
    // for IMA the spacing of block values. It saves asking for the configuration at each sample,
    // and RemoveNodeID drops it with the node.
    std::map<unsigned, double>& limits = m_nodeData.plotHoldLimits[node];
    // The plot may draw in a thread of its own, so the lock is held for the whole method. The size
    // read below stays true and a step's two points appear together.
    const mpFXYDataLocker lock(&series);
    // A NaN point breaks the drawn line. It goes in before the value and at the same time, so the
    // line resumes at this sample.
    if (sample.lostSamples != 0 && m_settings.plotLossAsGap) {
        series.AddData(x, kNaN, false);
    }
    // Read after the gap point, which therefore counts as the last point in the tests below.
    const unsigned long size = series.GetDataSize();
    if (IsHeldStatus(channel)) {
        if (present) {
            // Only a limit found in a status record is kept. Without one the configuration is
            // asked for again at the next status value.
            if (limits.count(cell) == 0) {
                const tavorin::TavorinConfig config =
                    GetGuiLibrary().GetConfiguration(GetSerial().ToStdWstring(), node);
                if (config.HasConfig(tavorin::CONFIG_STATUS)) {
                    limits[cell] = config.GetStatusConfig().interval + kHoldMargin;
                }
            }
            // A step: the previous value runs up to this sample's time.
            if (const double last = LastY(series); size > 0 && !std::isnan(last)) {
                // With 3 plotted at 10 s and 5 arriving at 20 s, the points are (10, 3), (20, 3),
                // (20, 5). After a gap the last y is NaN, so no step is drawn across it.
                series.AddData(x, last, false);
            }
            series.AddData(x, y, false);
            return;
        }
        const auto limit = limits.find(cell);
        const auto lastStatus = m_lastStatusTimes.find(node);
        // No status in this sample: the line is extended only while the node's last status is
        // recent enough. An interval of 5 s allows less than 5.1 s, so a sample 5 s later extends
        // it and one 6 s later does not. Written as a negated less-than, the test also stops on a
        // NaN time.
        if (lastStatus == m_lastStatusTimes.end() || size == 0 ||
            !(x - lastStatus->second < (limit != limits.end() ? limit->second : kDefaultHold))) {
            return;
        }
        // If the last point is a gap, the value before it is taken, so the held line goes on after
        // the loss instead of staying NaN.
        double held = series.GetY(size - 1);
        if (std::isnan(held) && size >= 2) {
            held = series.GetY(size - 2);
        }
        series.AddData(x, held, false);
        return;
    }
    if (!present) {
        return;
    }
    if (channel.valueType != tavorin::VALUE_IMA) {
        series.AddData(x, y, false);
        return;
    }

    // The one second default is used but not stored, so a configuration that arrives later still
    // takes effect.
    double interval = kDefaultImaInterval;
    if (const auto stored = limits.find(cell); stored != limits.end()) {
        interval = stored->second;
    } else {
        const tavorin::TavorinConfig config = GetGuiLibrary().GetConfiguration(GetSerial().ToStdWstring(), node);
        if (config.HasConfig(tavorin::CONFIG_IMA)) {
            interval = config.GetIMAConfig().interval;
            limits[cell] = interval;
        }
    }
    // For 4 values 1 s apart the reach is 4.1 s. A loss point added above lies at x itself, later
    // than the block's first values, and replacing it keeps the times ascending.
    const std::size_t count = sample.ima.size();
    // A gap point close enough before the block is replaced by its first value.
    const bool replace = size > 0 && std::isnan(series.GetY(size - 1)) &&
                         static_cast<double>(count) * interval + kHoldMargin > x - series.GetX(size - 1);
    // The max keeps an empty block from wrapping below zero; the loop then runs once, at x.
    const std::size_t blockEnd = std::max<std::size_t>(count, 1) - 1;
    for (std::size_t offset = 0; offset <= blockEnd; ++offset) {
        tavorin::ChannelSpec element = channel;
        element.index = channel.index + static_cast<std::uint32_t>(offset);
        double value = kNaN;
        // A missing element adds no point, and the others keep their times because these follow
        // from the offset.
        if (!tavorin::DataGetValue(sample, element, value)) {
            continue;
        }
        // The last value lies at the sample's time and the earlier ones one interval apart before
        // it: 4 values at 0.5 s with x = 20 land at 18.5, 19, 19.5 and 20.
        const double at = x - static_cast<double>(blockEnd - offset) * interval;
        series.AddData(at, value, offset == 0 && replace);
    }
}

// Shows a finished set of samples under the given port: it derives the zoom from their time span,
// selects the port, fills the series and passes the set to the status and map dialogs. Points go
// in directly, without the holding and spreading of AppendToSeries. Each node's samples must be in
// time order, as the first and last are taken for its span.
void TavorinStudio::PlotSamples(const wxString& port,
                                const std::map<unsigned, std::vector<tavorin::Sample>>& samplesByNode)
{
    // Starting from opposite infinities leaves first above last when there are no samples, and the
    // span then stays at 1000 ms.
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    for (const auto& [node, samples] : samplesByNode) {
        if (!samples.empty()) {
            first = std::min(first, samples.front().timestamp);
            last = std::max(last, samples.back().timestamp);
        }
    }
    std::uint64_t spanMs = 1000;
    if (first <= last) {
        // Bounded before the product: a corrupt timestamp must not wrap the zoom.
        const double seconds = std::max(1.0, std::ceil(last - first));
        // A span of 12.3 s is rounded up to 13000 ms and a single sample gives 1000 ms. The upper
        // limit also fits the int casts made for the sliders in ClearPlots.
        spanMs = seconds * 1000.0 >= static_cast<double>(kLargestZoomMs) ? kLargestZoomMs
                                                                          : static_cast<std::uint64_t>(seconds) * 1000;
    }

    ConnectionInfo info;
    info.portName = port;
    info.connectionType = 4;
    SelectConnection(info, false);
    // After the selection, whose zoom reset would undo it.
    m_zoomXms = static_cast<unsigned>(spanMs);
    m_zoomXmsMax = static_cast<unsigned>(spanMs);
    m_settings.portStates[port] = PORT_NOT_CONNECTED;

    for (const auto& [node, samples] : samplesByNode) {
        AddNode(node);
        // Asked before the visualizeData test, so the node gets its layer in the status and map
        // dialogs even when nothing is drawn here.
        const int layer = GetLayerIndex(node);
        if (layer < 0 || !m_settings.visualizeData) {
            continue;
        }
        for (unsigned cell = 0; cell < m_plotSeries.size(); ++cell) {
            if (!IsLiveCell(cell)) {
                continue;
            }
            const GraphSpec& channel = m_settings.graphTypes[cell];
            mpFXYVector& series = *m_plotSeries[cell][static_cast<std::size_t>(layer)];
            // Held over all of the node's samples, so a drawing thread cannot catch the series
            // half filled.
            const mpFXYDataLocker lock(&series);
            for (const tavorin::Sample& sample : samples) {
                if (sample.lostSamples != 0 && m_settings.plotLossAsGap) {
                    series.AddData(sample.timestamp, kNaN, false);
                }
                double value = kNaN;
                if (tavorin::DataGetValue(sample, channel, value)) {
                    series.AddData(sample.timestamp, value, false);
                }
            }
        }
    }
    // Fitted after the last node, so that the view takes in the points of all of them.
    if (m_settings.visualizeData) {
        for (std::size_t cell = 0; cell < m_plotWindows.size(); ++cell) {
            if (m_plotWindows[cell]->IsShown() && cell < m_settings.graphTypes.size() &&
                m_settings.graphTypes[cell].valueType != tavorin::VALUE_DISABLED) {
                m_plotWindows[cell]->Fit();
            }
        }
    }
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(true)) {
        JournalCall("StatusDialog", "PlotSamples", samplesByNode.size());
        status->PlotSamples(samplesByNode);
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        // Old tracks go first, so the map shows only this set.
        JournalCall("MapDialog", "ClearTracks");
        map->ClearTracks();
        JournalCall("MapDialog", "PlotSamples", samplesByNode.size());
        map->PlotSamples(samplesByNode);
    }
}

// Trims each series to the buffer size worked out by UpdateBufferSizes, which bounds the memory of
// a long session. Spectrum cells are passed over, since their points are not a history in time.
void TavorinStudio::CleanupLayers()
{
    const unsigned long keep = m_settings.plotUpdateBuffer;
    for (std::size_t cell = 0; cell < m_plotSeries.size(); ++cell) {
        if (cell < m_settings.graphTypes.size() && IsSpectrum(m_settings.graphTypes[cell])) {
            continue;
        }
        for (mpFXYVector* series : m_plotSeries[cell]) {
            const mpFXYDataLocker lock(series);
            series->EraseData(keep);
        }
    }
}

// Empties one node's traces in the time plots, leaving other nodes, spectra and the node's layer
// index as they are.
void TavorinStudio::RestartNodeTraces(unsigned node)
{
    const auto layer = m_nodeData.layerIndexes.find(node);
    // Forgotten even for a node without a layer, so a status from before the restart is not held
    // into the new trace.
    m_lastStatusTimes.erase(node);
    if (layer == m_nodeData.layerIndexes.end() || layer->second < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(layer->second);
    for (std::size_t cell = 0; cell < m_plotSeries.size(); ++cell) {
        if ((cell < m_settings.graphTypes.size() && IsSpectrum(m_settings.graphTypes[cell])) ||
            index >= m_plotSeries[cell].size()) {
            continue;
        }
        mpFXYVector* series = m_plotSeries[cell][index];
        {
            const mpFXYDataLocker lock(series);
            series->EraseData(0);
        }
        // The block above has released the lock by now, so drawing can take the series.
        m_plotWindows[cell]->RefreshPlot();
    }
}

// Resets sliders, buffer sizes and FFT, and with all also empties every series. Both sliders are
// needed: if either is missing, the call ends before any data is touched.
void TavorinStudio::ClearPlots(bool all)
{
    auto* zoom = dynamic_cast<wxSlider*>(FindWindow("zoom_slider"));
    auto* pan = dynamic_cast<wxSlider*>(FindWindow("pan_slider"));
    if (zoom == nullptr || pan == nullptr) {
        ReportUnavailable("ClearPlots");
        return;
    }
    if (all) {
        for (std::size_t cell = 0; cell < m_plotSeries.size(); ++cell) {
            for (mpFXYVector* series : m_plotSeries[cell]) {
                const mpFXYDataLocker lock(series);
                series->EraseData(0);
            }
            m_plotWindows[cell]->RefreshPlot();
        }
        // These sums and times were built from the points just erased and go with them.
        m_rssiSums.clear();
        m_lastStatusTimes.clear();
        ForgetPlottedNodes();
        m_latestSampleTime = 0.0;
        m_nodeSampleTimes.clear();
    }
    // The range is set before the value, because a zoom beyond the old maximum would be cut to it.
    zoom->SetRange(zoom->GetMin(), static_cast<int>(m_zoomXmsMax));
    zoom->SetValue(static_cast<int>(m_zoomXms));
    pan->SetValue(pan->GetMax());
    // Setting a slider from code sends no event, so the handler is called by hand to apply the new
    // zoom and position.
    wxCommandEvent empty;
    OnSlider(empty);
    // The sizes come from the sensor dialog; one made on use is not made
    // just for them.
    if (!m_settings.createDialogsOnUse || GetSensorConfigDialog(false)) {
        UpdateBufferSizes();
    }
    // Done whether or not the series were emptied.
    RestartFFT();
}

// Passes a sample's position state on. The legend lists only the selected connection's nodes, so
// it is updated for that port alone, while the map gets samples from every port.
void TavorinStudio::AddGNSSSample(const wxString& port, unsigned node, const tavorin::Sample& sample)
{
    if (port == GetSerial()) {
        AddNode(node);
        if (m_legend != nullptr) {
            // The gps part is tested before it is read. A sample without one shows as no samples,
            // one without valid navigation as no fix.
            const GNSSColumnStatus fix =
                sample.gps ? (sample.gps->navigationValid ? GNSS_COLUMN_FIX : GNSS_COLUMN_NO_FIX)
                           : GNSS_COLUMN_NO_SAMPLES;
            JournalCall("LegendListCtrl", "SetGNSSFix", node, fix);
            m_legend->SetGNSSFix(node, fix);
        }
    }
    const wxString kind = sample.gps ? "gnss" : "no gnss";
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        JournalCall("MapDialog", "AddSample", port, node, kind);
        map->AddSample(port, node, sample);
    } else {
        JournalAbsent("MapDialog", "AddSample", port, node, kind);
    }
}

// Tells every plot window whether the frame is minimised.
void TavorinStudio::OnIconize(wxIconizeEvent& event)
{
    for (mpWindow* window : m_plotWindows) {
        window->SetIconized(event.IsIconized());
    }
    // Skipping the event lets wxWidgets go on with its own handling.
    event.Skip();
}
