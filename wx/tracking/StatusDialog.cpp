/*
 * Shows a column of status plots over time, one per channel, with a series for each node. The
 * constructor fills m_statusGraphs, m_statusPlots and m_statusLayers in step, so a channel number
 * indexes all three. A node needs its series from AddLayer first, since values for a missing
 * series are dropped. Single values and whole replays from PlotSamples all end in AddSample, which
 * keeps points in time order with at most one per second. Which plots are visible is kept in the
 * settings as a mask, bit n for channel n.
 */
#include "wx/tracking/StatusDialog.h"

#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "data/ChannelSpec.h"
#include "data/Sample.h"
#include "wx/app/WindowPlacement.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/NodePlotColumn.h"

namespace {

// Each channel takes one bit of the 32-bit mask statusShowPlots, so this cannot grow beyond 32.
constexpr unsigned kStatusViewChannels = 12;
constexpr unsigned kStatusViewRssi = 3;
constexpr unsigned kStatusViewLossPercent = 4;
constexpr unsigned kStatusViewLost = 5;
constexpr unsigned kStatusViewBatteryPercent = 6;
// The old battery percentage: the same value as channel 6, never shown.
constexpr unsigned kStatusViewDeprecated = 10;
constexpr unsigned kStatusViewExpertMode = 2;
constexpr unsigned kStatusViewAllNodes = 0xFFFF;
constexpr double kStatusViewNaN = std::numeric_limits<double>::quiet_NaN();

// The channel a position of the plots menu stands for: the deprecated
// channel has no item.
unsigned StatusViewChannelOfItem(std::size_t position)
{
    // Positions 0 to 9 are the channel numbers themselves; position 10 stands for channel 11.
    return static_cast<unsigned>(position < kStatusViewDeprecated ? position : position + 1);
}

// The plot keeps whole seconds as doubles; rounding gives integers that can be compared exactly.
long StatusViewRounded(double x) { return std::lround(x); }

// Steps 1 and 2 of adding a point at `second`: false when the value is
// dropped; a second value in the newest point's second moves that point
// one second back unless that second is taken. Hold the line's lock.
bool StatusViewMakeRoom(mpFXYVector& line, std::int64_t second)
{
    const unsigned long size = line.GetDataSize();
    if (size == 0) {
        return true;
    }
    const long last = StatusViewRounded(line.GetX(size - 1));
    if (second < last) {
        return false;
    }
    if (second == last) {
        // With points at 98 and 100, another value at 100 moves the old one to 99 and takes its
        // place. With points at 99 and 100 there is no room, and the new value is dropped. A lone
        // point has no predecessor, so 0 stands in for it.
        const long previous = size > 1 ? StatusViewRounded(line.GetX(size - 2)) : 0;
        if (last == previous + 1) {
            return false;
        }
        line.AddData(static_cast<double>(second - 1), line.GetY(size - 1), true);
    }
    return true;
}

// Sums of one node's samples within one second of a replay.
struct StatusViewSecond {
    double rssiSum = 0.0;
    // Counted apart from samples, because a sample without a valid RSSI still counts as received
    // when the loss is worked out.
    unsigned rssiCount = 0;
    double lostSum = 0.0;
    unsigned samples = 0;
};

}  // namespace

StatusDialog::StatusDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "Detailed Status Overview", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_FRAME_STYLE),
      m_mainFrame(mainFrame)
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const auto addToRow = [row](wxWindow* control, const char* tooltip) {
        if (tooltip != nullptr) {
            control->SetToolTip(tooltip);
        }
        row->Add(control, 0, wxALIGN_CENTER | wxALL, 6);
    };
    auto* request = new wxButton(this, wxID_ANY, "Send Request");
    addToRow(request, "Request the battery and temperature from the available nodes.");
    m_plotsButton = new wxButton(this, wxID_ANY, "Plots...");
    addToRow(m_plotsButton, "Show or hide specific plots.");
    m_autoUpdate = new wxCheckBox(this, wxID_ANY, "Auto-Update Plots");
    m_autoUpdate->SetValue(true);
    addToRow(m_autoUpdate, nullptr);
    if (m_mainFrame->GetUserMode() == static_cast<int>(kStatusViewExpertMode)) {
        // Created in expert mode only; otherwise m_showRaw stays null, so its users have to test
        // it first.
        m_showRaw = new wxCheckBox(this, wxID_ANY, "Show Raw Data");
        addToRow(m_showRaw, nullptr);
    }
    auto* clear = new wxButton(this, wxID_ANY, "Clear");
    addToRow(clear, "Clear the plots.");
    row->AddStretchSpacer();
    auto* close = new wxButton(this, wxID_CLOSE, "Close");
    // Lets the Escape key act as the Close button, which hides the dialog through OnClose.
    SetEscapeId(wxID_CLOSE);
    addToRow(close, "Close this dialog.");

    m_plotPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    m_plotPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND);
    column->Add(m_plotPanel, 1, wxEXPAND);
    SetSizer(column);

    request->Bind(wxEVT_BUTTON, &StatusDialog::OnRequest, this);
    m_plotsButton->Bind(wxEVT_BUTTON, &StatusDialog::OnPlots, this);
    clear->Bind(wxEVT_BUTTON, &StatusDialog::OnClear, this);
    close->Bind(wxEVT_BUTTON, &StatusDialog::OnClose, this);
    Bind(wxEVT_SIZE, &StatusDialog::OnSize, this);
    Bind(wxEVT_ICONIZE, &StatusDialog::OnIconize, this);
    SetMinSize(GetSize());

    m_plotMenu = std::make_shared<wxMenu>();
    // Moves an old choice to its replacement: a mask of 0x400 (bit 10) becomes 0x40 (bit 6). This
    // has to precede the loop, which reads the mask to show the plots and tick the items.
    if ((settings.statusShowPlots >> kStatusViewDeprecated & 1U) != 0) {
        settings.statusShowPlots &= ~(1U << kStatusViewDeprecated);
        settings.statusShowPlots |= 1U << kStatusViewBatteryPercent;
    }
    for (unsigned channel = 0; channel < kStatusViewChannels; ++channel) {
        const GraphSpec spec(tavorin::VALUE_STATUS, channel, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
        // Must come before AddGraph, which looks up the spec by channel number.
        m_statusGraphs.push_back(spec);
        settings.SetLabel(spec, settings.GetLabel(spec, false));
        AddGraph(channel);
        const bool shown = (settings.statusShowPlots >> channel & 1U) != 0;
        m_statusPlots.back()->Show(shown);
        // This channel still gets a plot, hidden because its bit was cleared above, so that plot
        // indexes remain equal to channel numbers. Only its menu item is left out, which
        // StatusViewChannelOfItem makes up for.
        if (channel != kStatusViewDeprecated) {
            wxMenuItem* item = m_plotMenu->AppendCheckItem(wxID_ANY, settings.GetLabel(spec, true), "");
            item->Check(shown);
            Bind(wxEVT_MENU, &StatusDialog::OnCheckShowPlot, this, item->GetId());
        }
    }
    m_mainFrame->ApplyPlotSettings();
    // The stored size is in device-independent pixels, as OnSize writes it, so it is converted for
    // the present display.
    SetSize(TavorinStudio::myFromDIP(this, wxSize(settings.statusWidth, settings.statusHeight)));
    GrowToBestSize(this);
    Layout();
}

StatusDialog::~StatusDialog()
{
    // The node series go first, while the plots still hold them, and are dropped from
    // m_statusLayers as well. Deleting all layers first would leave m_statusLayers with dead
    // pointers that ClearLayers would then hand to the plots again.
    ClearLayers();
    for (mpWindow* plot : m_statusPlots) {
        plot->DelAllLayers(true);
    }
}

void StatusDialog::AddGraph(unsigned channel)
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const GraphSpec& spec = m_statusGraphs[channel];
    mpWindow* plot =
        studio::plots::AddTimePlot(m_plotPanel, wxString::Format("Plot status %u", channel),
                                   m_mainFrame->GetConfig().GetLabel(spec, false), settings.xAxisGrid,
                                   settings.yAxisGrid, 2);
    TavorinStudio::SetIntegerScaling(plot->GetLayerYAxis(), spec);
    studio::plots::RestoreAxisBounds(*plot, settings, spec);
    // The plot and its empty list of series are appended together, which keeps both tables the
    // same length.
    m_statusPlots.push_back(plot);
    m_statusLayers.emplace_back();
}

// Null means that the channel or the node's series does not exist; AddSample relies on this to
// ignore early or unknown data.
mpFXYVector* StatusDialog::Line(unsigned channel, unsigned layerIndex) const
{
    if (channel >= m_statusPlots.size() || channel >= m_statusLayers.size() ||
        layerIndex >= m_statusLayers[channel].size()) {
        return nullptr;
    }
    return m_statusLayers[channel][layerIndex];
}

void StatusDialog::AddSample(unsigned channel, unsigned layerIndex, std::int64_t second, double value, bool live)
{
    mpFXYVector* line = Line(channel, layerIndex);
    if (line == nullptr) {
        return;
    }
    // Held for the whole step, since making room, adding and trimming all depend on the same
    // newest point and size.
    const mpFXYDataLocker lock(line);
    if (StatusViewMakeRoom(*line, second)) {
        line->AddData(static_cast<double>(second), value, false);
    }
    // A point a second for as long as the program runs must not grow
    // without end.
    if (live && line->GetDataSize() > kLiveSeconds + kLiveSlack) {
        // EraseData takes the number of points to keep. Trimming starts only when the slack is
        // used up, so old points go in batches and not with every new one. Replayed data is not
        // trimmed here, which keeps a long recording whole.
        line->EraseData(kLiveSeconds);
    }
}

void StatusDialog::AddStatusSample(unsigned node, std::int64_t second, const tavorin::Sample& sample)
{
    AddStatusValues(node, second, sample, true);
}

void StatusDialog::AddStatusValues(unsigned node, std::int64_t second, const tavorin::Sample& sample, bool live)
{
    const int layer = m_mainFrame->GetLayerIndex(node);
    // A negative index means that the node has no layer, so there is nowhere to draw its values.
    if (layer < 0) {
        return;
    }
    const bool raw = m_showRaw != nullptr && m_showRaw->GetValue();
    for (unsigned channel = 0; channel < m_statusPlots.size() && channel < m_statusGraphs.size(); ++channel) {
        // Works on a copy, so choosing raw data does not alter the channel's stored spec. The
        // choice affects values added from now on; points already drawn stay as they are.
        tavorin::ChannelSpec selector = m_statusGraphs[channel];
        if (raw) {
            selector.subIndex = 1;
        }
        double value = 0.0;
        // A sample that does not carry this channel's value adds no point, and the series simply
        // goes on from its last one.
        if (tavorin::DataGetValue(sample, selector, value)) {
            AddSample(channel, static_cast<unsigned>(layer), second, value, live);
        }
    }
}

void StatusDialog::AddRSSISample(unsigned node, std::int64_t second, double rssi)
{
    const int layer = m_mainFrame->GetLayerIndex(node);
    if (layer >= 0) {
        AddSample(kStatusViewRssi, static_cast<unsigned>(layer), second, rssi);
    }
}

void StatusDialog::AddLossSample(unsigned node, std::int64_t second, double lost, double percent)
{
    const int layer = m_mainFrame->GetLayerIndex(node);
    if (layer < 0) {
        return;
    }
    // An unknown percentage (NaN) does not move the node's last loss second, although the points
    // are still added below.
    if (!std::isnan(percent)) {
        m_lastLossSecond[node] = second;
    }
    AddSample(kStatusViewLost, static_cast<unsigned>(layer), second, lost);
    AddSample(kStatusViewLossPercent, static_cast<unsigned>(layer), second, percent);
}

void StatusDialog::AddGap(unsigned node, std::int64_t second)
{
    const int layer = m_mainFrame->GetLayerIndex(node);
    if (layer < 0) {
        return;
    }
    for (unsigned channel = 0; channel < m_statusLayers.size(); ++channel) {
        // NaN marks the second in every channel as a time without a value. The ordering rules of
        // AddSample hold here too, so a gap older than the newest point is dropped.
        AddSample(channel, static_cast<unsigned>(layer), second, kStatusViewNaN);
    }
}

// Indexing creates an entry with 0 for a node not yet seen, so 0 means that no loss has been
// recorded. For the same reason the lookup changes the map.
std::int64_t StatusDialog::GetLastSecond(unsigned node) { return m_lastLossSecond[node]; }

void StatusDialog::PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>& samples)
{
    for (const auto& [node, nodeSamples] : samples) {
        StatusViewSecond sums;
        bool hasPrevious = false;
        std::int64_t previousSecond = 0;
        for (const tavorin::Sample& sample : nodeSamples) {
            // Drops the fraction, so samples at 12.1 and 12.9 both count for second 12.
            const auto second = static_cast<std::int64_t>(std::trunc(sample.timestamp));
            AddStatusValues(node, second, sample, false);
            // A change of second closes the one before: its sums are drawn at previousSecond, and
            // only then does the current sample start the new sums. The status values above need
            // no sums and are added sample by sample.
            if (hasPrevious && second != previousSecond) {
                // Without a valid reading the mean is NaN and not 0, which would look like a real
                // signal level.
                const double rssi = sums.rssiCount > 0 ? sums.rssiSum / sums.rssiCount : kStatusViewNaN;
                const double total = static_cast<double>(sums.samples) + sums.lostSum;
                // Lost samples are measured against all that were expected: 90 received and 10
                // lost give 100 * 10 / 100 = 10 percent.
                const double percent = total > 0 ? 100.0 * sums.lostSum / total : 0.0;
                const int layer = m_mainFrame->GetLayerIndex(node);
                if (layer >= 0) {
                    const auto index = static_cast<unsigned>(layer);
                    AddSample(kStatusViewRssi, index, previousSecond, rssi, false);
                    if (!std::isnan(percent)) {
                        m_lastLossSecond[node] = previousSecond;
                    }
                    AddSample(kStatusViewLost, index, previousSecond, sums.lostSum, false);
                    AddSample(kStatusViewLossPercent, index, previousSecond, percent, false);
                }
                // Starts the next second from zero; the current sample is added to it below.
                sums = StatusViewSecond();
            }
            if (sample.rssiValid) {
                sums.rssiSum += sample.rssi;
                ++sums.rssiCount;
            }
            sums.lostSum += sample.lostSamples;
            ++sums.samples;
            hasPrevious = true;
            previousSecond = second;
        }
    }
    // Fitting once after all nodes are in avoids a refit for every point.
    FitLayers();
}

void StatusDialog::AddLayer(unsigned layerIndex, unsigned node)
{
    // The series are named by node number, and UpdateShownNodes reads the number back from that
    // name.
    studio::plots::AddNodeSeries(m_statusPlots, m_statusLayers, layerIndex, node, m_mainFrame->IsNodeShown(node));
}

void StatusDialog::UpdateShownNodes()
{
    for (std::size_t channel = 0; channel < m_statusPlots.size() && channel < m_statusLayers.size(); ++channel) {
        for (mpFXYVector* line : m_statusLayers[channel]) {
            unsigned long node = 0;
            // A name that is not a number leaves the line's visibility as it is.
            if (line->name.ToULong(&node)) {
                line->visible = m_mainFrame->IsNodeShown(static_cast<unsigned>(node));
            }
        }
        m_statusPlots[channel]->RefreshPlot();
    }
}

void StatusDialog::ClearLayers()
{
    studio::plots::DeleteNodeSeries(m_statusPlots, m_statusLayers);
    FitLayers();
    // Forgotten along with the series, so GetLastSecond starts again from 0 for every node.
    m_lastLossSecond.clear();
}

void StatusDialog::FitLayers()
{
    // A hidden or iconized dialog is not refitted. Its points are still collected, and the next
    // call while it is visible takes them all in.
    if (IsShown() && !m_iconized) {
        studio::plots::FitTogether(m_statusPlots, m_autoUpdate->GetValue());
    }
}

void StatusDialog::StoreAxisBounds()
{
    studio::plots::StoreAxisBounds(m_statusPlots, m_statusGraphs, m_mainFrame->GetConfig());
}

void StatusDialog::UpdateAxisLabels()
{
    studio::plots::UpdateAxisLabels(*m_mainFrame, m_statusPlots, m_statusGraphs,
                                    "StatusDialog: UpdateAxisLabels resource unavailable");
}

void StatusDialog::OnRequest(wxCommandEvent&)
{
    const wxString port = m_mainFrame->GetSerial();
    // Nothing is sent without a port, or when the source is one whose name starts with "log:".
    if (port.empty() || port.StartsWith("log:")) {
        return;
    }
    const std::map<wxString, PortState>& states = m_mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    // A port without an entry in portStates counts as not open.
    if (state != states.end() && state->second == PORT_OPEN) {
        m_mainFrame->SendRequestStatus(kStatusViewAllNodes, port);
    }
}

void StatusDialog::OnPlots(wxCommandEvent&)
{
    const std::uint32_t shown = m_mainFrame->GetConfig().statusShowPlots;
    for (std::size_t position = 0; position < m_plotMenu->GetMenuItemCount(); ++position) {
        // The ticks are set again from the mask at each opening, so they also follow changes made
        // to the settings elsewhere.
        m_plotMenu->FindItemByPosition(position)->Check((shown >> StatusViewChannelOfItem(position) & 1U) != 0);
    }
    // The lower left corner of the button in the dialog's client coordinates, so the menu opens
    // right below it.
    const wxPoint position = ScreenToClient(m_plotsButton->GetScreenPosition()) +
                             wxPoint(0, m_plotsButton->GetSize().y);
    // When set, this callback receives the menu in place of the real pop-up.
    if (m_menuPopUp) {
        m_menuPopUp(*m_plotMenu, position);
    } else {
        PopupMenu(m_plotMenu.get(), position);
    }
}

void StatusDialog::OnCheckShowPlot(wxCommandEvent& event)
{
    std::size_t position = 0;
    wxMenuItem* item = m_plotMenu->FindChildItem(event.GetId(), &position);
    const unsigned channel = StatusViewChannelOfItem(position);
    // When the item is not found, position says nothing about it, so the channel worked out above
    // must not be used.
    if (item == nullptr || channel >= m_statusPlots.size()) {
        return;
    }
    const bool show = item->IsChecked();
    m_statusPlots[channel]->Show(show);
    std::uint32_t& shown = m_mainFrame->GetConfig().statusShowPlots;
    // For channel 3 the bit is 8: a mask of 0x05 becomes 0x0D when the plot is shown and returns
    // to 0x05 when it is hidden.
    shown = show ? (shown | 1U << channel) : (shown & ~(1U << channel));
    Layout();
    // The plots sit in the panel's own sizer, which has to share out the height anew among those
    // still shown.
    m_plotPanel->Layout();
    FitLayers();
}

void StatusDialog::OnClear(wxCommandEvent&)
{
    // Removes the points only. Unlike ClearLayers, it keeps the nodes' series and their last loss
    // seconds, so new samples can be drawn at once.
    studio::plots::ErasePoints(m_statusLayers);
    FitLayers();
}

// The dialog is hidden and not destroyed, so its series remain and go on taking samples.
void StatusDialog::OnClose(wxCommandEvent&) { Hide(); }

void StatusDialog::OnSize(wxSizeEvent& event)
{
    // A maximized size is not stored, so the settings keep the last normal size for the next
    // start.
    if (!IsMaximized()) {
        const wxSize size = TavorinStudio::myToDIP(this, GetSize());
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        settings.statusWidth = size.x;
        settings.statusHeight = size.y;
    }
    // A size event is taken as a sign that the window is back from being iconized, which lets
    // FitLayers work again.
    m_iconized = false;
    for (mpWindow* plot : m_statusPlots) {
        plot->SetIconized(false);
    }
    // Passes the event on so that the dialog's default handling still lays out its controls.
    event.Skip();
}

void StatusDialog::OnIconize(wxIconizeEvent& event)
{
    // Kept here for FitLayers and passed to each plot, so that both know the window is out of
    // sight.
    m_iconized = event.IsIconized();
    for (mpWindow* plot : m_statusPlots) {
        plot->SetIconized(m_iconized);
    }
}
