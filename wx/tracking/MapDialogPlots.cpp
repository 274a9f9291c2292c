// The map window's two plot columns: one GNSS plot per GNSS value and one
// step plot per value of a detected step, each with a line per node over
// time, fed live and from replayed logs, fitted together, cleared, shown
// and hidden from a menu, the GNSS plots' axis bounds kept in the settings.
#include <cmath>
#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/FindControl.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/NodePlotColumn.h"

namespace {

// The channel number is at once the position in m_gnssPlots, m_gnssLayers, m_gnssGraphs and the
// menu, and the bit in the 32-bit mapShowPlots mask. The count must therefore not exceed 32, and a
// new channel needs the same position in each of them. The step plots follow the same rule with
// mapShowPDRPlots.
constexpr unsigned kMapGnssChannels = 14;
constexpr unsigned kMapPdrChannels = 12;
// A later GNSS time than this after the newest point starts the line afresh.
constexpr double kMapGnssRestartSeconds = 43200.0;
// GNSS dates the receiver reports before it knows the time.
constexpr int kMapGnssFirstYear = 2016;
constexpr int kMapGnssUnsetYear = 2080;

GraphSpec MapGnssChannel(unsigned index)
{
    return GraphSpec(tavorin::VALUE_GPS, index, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
}

GraphSpec MapPdrChannel(unsigned index)
{
    return GraphSpec(tavorin::VALUE_PDR, index, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
}

// The label without a trailing unit in brackets.
wxString MapMenuText(const wxString& label)
{
    if (!label.EndsWith(")")) {
        return label;
    }
    // The search runs from the end, so "Speed (km/h)" becomes "Speed". The cut falls before the
    // bracket as long as the unit itself holds no blank; a label such as "Height(m)" has no blank
    // and stays whole.
    const int blank = label.Find(' ', true);
    return blank == wxNOT_FOUND ? label : label.Left(static_cast<size_t>(blank));
}

// Seconds since 1970 UTC of the fix's date and time.
double MapGnssTime(const tavorin::GPSsample& gps)
{
    // tm counts years from 1900 and months from 0, and timegm reads the fields as UTC whatever the
    // local time zone. tm_sec takes whole seconds, so the fraction is split off and added to the
    // result: 12.25 s gives 12 in tm_sec plus 0.25.
    std::tm utc{};
    utc.tm_year = gps.year - 1900;
    utc.tm_mon = gps.month - 1;
    utc.tm_mday = gps.day;
    utc.tm_hour = gps.hour;
    utc.tm_min = gps.minute;
    const double whole = std::floor(gps.second);
    utc.tm_sec = static_cast<int>(whole);
    return static_cast<double>(timegm(&utc)) + (gps.second - whole);
}

// The node series of plot `index`, or null when the plot, its series or
// that node's series is missing.
mpFXYVector* MapNodeSeries(const std::vector<mpWindow*>& plots, const std::vector<std::vector<mpFXYVector*>>& layers,
                           std::size_t index, std::size_t layer)
{
    if (index >= plots.size() || index >= layers.size() || layer >= layers[index].size()) {
        return nullptr;
    }
    return layers[index][layer];
}

}  // namespace

void MapDialog::InitializePlots()
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_gnssPlotMenu = std::make_unique<wxMenu>();
    for (unsigned index = 0; index < kMapGnssChannels; ++index) {
        const GraphSpec channel = MapGnssChannel(index);
        m_gnssGraphs.push_back(channel);
        settings.SetLabel(channel, settings.GetLabel(channel, false));
        AddGPSGraph(channel, wxString::Format("Plot GNSS %u", index));
        // The shift binds tighter than the mask, so this reads bit number `index`: a setting of 5
        // (binary 101) shows plots 0 and 2 and hides plot 1.
        const bool shown = (settings.mapShowPlots >> index & 1U) != 0;
        // AddGPSGraph adds no plot when its panel is missing, while the channel and its menu item
        // are added regardless. The size check keeps the loop from reaching past the plots that
        // exist.
        if (index < m_gnssPlots.size()) {
            m_gnssPlots[index]->Show(shown);
        }
        wxMenuItem* item = m_gnssPlotMenu->AppendCheckItem(wxID_ANY, MapMenuText(settings.GetLabel(channel, true)));
        item->Check(shown);
        // wxID_ANY gives each item an id of its own, and one handler serves them all; it turns the
        // id back into a menu position to find the plot.
        Bind(wxEVT_MENU, &MapDialog::OnCheckShowGPSPlot, this, item->GetId());
    }
    m_pdrPlotMenu = std::make_unique<wxMenu>();
    for (unsigned index = 0; index < kMapPdrChannels; ++index) {
        const GraphSpec channel = MapPdrChannel(index);
        m_pdrGraphs.push_back(channel);
        settings.SetLabel(channel, settings.GetLabel(channel, false));
        AddPDRGraph(channel, wxString::Format("Plot PDR %u", index));
        const bool shown = (settings.mapShowPDRPlots >> index & 1U) != 0;
        if (index < m_pdrPlots.size()) {
            m_pdrPlots[index]->Show(shown);
        }
        wxMenuItem* item = m_pdrPlotMenu->AppendCheckItem(wxID_ANY, MapMenuText(settings.GetLabel(channel, true)));
        item->Check(shown);
        Bind(wxEVT_MENU, &MapDialog::OnCheckShowPDRPlot, this, item->GetId());
    }
    Bind(wxEVT_BUTTON, &MapDialog::OnButtonGPSPlots, this, XRCID("map_toggle_gps_plots"));
    Bind(wxEVT_BUTTON, &MapDialog::OnButtonPDRPlots, this, XRCID("map_toggle_pdr_plots"));
    Bind(wxEVT_CHECKBOX, &MapDialog::OnCheckAutoUpdatePlot, this, XRCID("map_plots_gps_autoupdate"));
    Bind(wxEVT_CHECKBOX, &MapDialog::OnCheckAutoUpdatePlot, this, XRCID("map_plots_pdr_autoupdate"));
    Bind(wxEVT_BUTTON, &MapDialog::OnClearPlots, this, XRCID("map_clear_gps_plots"));
    Bind(wxEVT_BUTTON, &MapDialog::OnClearPlots, this, XRCID("map_clear_pdr_plots"));
    // Comes last because both columns' plots have to exist by then.
    m_mainFrame->ApplyPlotSettings();
}

void MapDialog::AddGPSGraph(const GraphSpec& channel, const wxString& name)
{
    wxWindow* panel = FindWindow("map_plot_gps_panel");
    if (panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: AddGPSGraph resource unavailable");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    mpWindow* plot = studio::plots::AddTimePlot(panel, name, settings.GetLabel(channel, false), settings.xAxisGrid,
                                                settings.yAxisGrid, 2);
    TavorinStudio::SetIntegerScaling(plot->GetLayerYAxis(), channel);
    studio::plots::RestoreAxisBounds(*plot, settings, channel);
    // A plot and its empty list of node series are added as a pair, and neither is added on the
    // early return above. MapNodeSeries relies on both vectors having the same index for the same
    // channel.
    m_gnssPlots.push_back(plot);
    m_gnssLayers.emplace_back();
}

void MapDialog::AddPDRGraph(const GraphSpec& channel, const wxString& name)
{
    wxWindow* panel = FindWindow("map_plot_pdr_panel");
    if (panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: AddPDRGraph resource unavailable");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_pdrPlots.push_back(studio::plots::AddTimePlot(panel, name, m_mainFrame->GetConfig().GetLabel(channel, false),
                                                    settings.xAxisGrid, settings.yAxisGrid, 0));
    m_pdrLayers.emplace_back();
}

// The new samples look up their series by the main frame's layer index of the node, so the layer
// passed here has to agree with that index. Both columns get the node together, with the same
// visibility.
void MapDialog::AddLayer(unsigned layer, unsigned node)
{
    const bool shown = m_mainFrame->IsNodeShown(node);
    studio::plots::AddNodeSeries(m_gnssPlots, m_gnssLayers, layer, node, shown);
    studio::plots::AddNodeSeries(m_pdrPlots, m_pdrLayers, layer, node, shown);
}

void MapDialog::ClearLayers()
{
    studio::plots::DeleteNodeSeries(m_gnssPlots, m_gnssLayers);
    studio::plots::DeleteNodeSeries(m_pdrPlots, m_pdrLayers);
    FitLayers();
}

void MapDialog::FitLayers()
{
    // Nothing is remembered when the window is hidden or iconized: the fit is skipped, and the
    // view catches up with the next call made while the window can be seen.
    if (!IsShown() || m_iconized) {
        return;
    }
    auto* gnssBox = FindControl<wxCheckBox>(this, "map_plots_gps_autoupdate");
    auto* pdrBox = FindControl<wxCheckBox>(this, "map_plots_pdr_autoupdate");
    if (gnssBox == nullptr || pdrBox == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: FitLayers resource unavailable");
        return;
    }
    const std::int32_t selection = m_mainFrame->GetConfig().mapSelection;
    // Only the column on display is fitted: 2 is the GNSS plots, 3 the step plots. With any other
    // selection this does nothing, so callers need not check which view is active.
    if (selection == 2) {
        studio::plots::FitTogether(m_gnssPlots, gnssBox->GetValue());
    } else if (selection == 3) {
        studio::plots::FitTogether(m_pdrPlots, pdrBox->GetValue());
    }
}

// AddPDRSampleToPlot adds points without fitting, unlike its GNSS counterpart, so the step plots
// need this separate call. The check on the selection stops it from refitting the GNSS column when
// that is the one shown.
void MapDialog::FitPDRLayers()
{
    if (m_mainFrame->GetConfig().mapSelection == 3) {
        FitLayers();
    }
}

void MapDialog::AddGPSSampleToPlot(unsigned node, const tavorin::Sample& sample)
{
    const int layer = m_mainFrame->GetLayerIndex(node);
    // The point's x comes from the UTC date and time, so a sample without a valid time cannot be
    // plotted even if its other values are good. A negative layer means the node has no series.
    if (layer < 0 || !sample.gps || !sample.gps->utcValid) {
        return;
    }
    const tavorin::GPSsample& gps = *sample.gps;
    // The lower bound excludes every earlier year, whereas the unset year is matched exactly: 2015
    // and 2080 are dropped, 2016 and 2081 pass.
    if (gps.year < kMapGnssFirstYear || gps.year == kMapGnssUnsetYear) {
        return;
    }
    const double x = MapGnssTime(gps);
    for (unsigned index = 0; index < kMapGnssChannels; ++index) {
        double value = 0.0;
        if (!tavorin::DataGetValue(sample, MapGnssChannel(index), value)) {
            continue;
        }
        mpFXYVector* series = MapNodeSeries(m_gnssPlots, m_gnssLayers, index, static_cast<std::size_t>(layer));
        if (series == nullptr) {
            return;
        }
        // Held from reading the newest point to adding the next one, so that the size, the erase
        // and the append all see the same data. It is released at the end of each pass, before
        // FitLayers runs.
        const mpFXYDataLocker lock(series);
        const unsigned long size = series->GetDataSize();
        const double last = size == 0 ? 0.0 : series->GetX(size - 1);
        // With the newest point at 1700000000, a sample at 1700043200 is exactly 43200 s later and
        // is appended; one at 1700043201 erases the line and becomes its first point. A sample
        // older than the newest point is dropped, which keeps x ascending, while an equal time is
        // added. An empty series counts as time 0, so its first sample takes the erase branch too,
        // with nothing to lose.
        if (x - last > kMapGnssRestartSeconds) {
            series->EraseData(0);
        }
        if (x >= last) {
            series->AddData(x, value, false);
        }
    }
    FitLayers();
}

void MapDialog::AddPDRSampleToPlot(unsigned node, const std::shared_ptr<tavorin::pdr::PDRStep>& step)
{
    const int layer = m_mainFrame->GetLayerIndex(node);
    if (layer < 0 || !step) {
        return;
    }
    for (unsigned index = 0; index < kMapPdrChannels; ++index) {
        double value = 0.0;
        if (!tavorin::pdr::DataGetValue(*step, MapPdrChannel(index), value)) {
            continue;
        }
        mpFXYVector* series = MapNodeSeries(m_pdrPlots, m_pdrLayers, index, static_cast<std::size_t>(layer));
        if (series == nullptr) {
            return;
        }
        const mpFXYDataLocker lock(series);
        // The x value is the step's own timestamp, not UTC as in the GNSS plots, and points are
        // added in the order of arrival without a check on time.
        series->AddData(step->timestamp, value, false);
    }
}

void MapDialog::PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>& samples)
{
    for (const auto& [node, nodeSamples] : samples) {
        for (const tavorin::Sample& sample : nodeSamples) {
            // TakeGnssSample dereferences sample.gps, so the check has to stay here. Its result is
            // ignored because ParseGPS below sends the points directly instead of leaving them to
            // RenderTracks.
            if (sample.gps) {
                TakeGnssSample(node, sample);
            }
        }
    }
    FitLayers();
    ParseGPS();
}

void MapDialog::StoreAxisBounds()
{
    studio::plots::StoreAxisBounds(m_gnssPlots, m_gnssGraphs, m_mainFrame->GetConfig());
}

void MapDialog::UpdateAxisLabels()
{
    studio::plots::UpdateAxisLabels(*m_mainFrame, m_gnssPlots, m_gnssGraphs,
                                    "MapDialog: UpdateAxisLabels resource unavailable");
}

void MapDialog::PopUpPlotMenu(const char* buttonName, const char* handler, wxMenu& menu, std::uint32_t shown)
{
    wxWindow* button = FindWindow(buttonName);
    if (button == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString::Format("MapDialog: %s resource unavailable", handler));
        return;
    }
    // The ticks are set from the stored mask each time the menu opens, so they also follow a
    // change of the setting made elsewhere.
    for (std::size_t index = 0; index < menu.GetMenuItemCount(); ++index) {
        menu.FindItemByPosition(index)->Check((shown >> index & 1U) != 0);
    }
    // Opens just below the button: a button 24 pixels high at client position (10, 5) puts the
    // menu at (10, 29). If m_menuPopUp is set, it receives the menu in place of PopupMenu.
    const wxPoint position = ScreenToClient(button->GetScreenPosition()) + wxPoint(0, button->GetSize().y);
    if (m_menuPopUp) {
        m_menuPopUp(menu, position);
    } else {
        PopupMenu(&menu, position);
    }
}

void MapDialog::OnButtonGPSPlots(wxCommandEvent&)
{
    if (m_gnssPlotMenu) {
        PopUpPlotMenu("map_toggle_gps_plots", "OnButtonGPSPlots", *m_gnssPlotMenu,
                      m_mainFrame->GetConfig().mapShowPlots);
    }
}

void MapDialog::OnButtonPDRPlots(wxCommandEvent&)
{
    if (m_pdrPlotMenu) {
        PopUpPlotMenu("map_toggle_pdr_plots", "OnButtonPDRPlots", *m_pdrPlotMenu,
                      m_mainFrame->GetConfig().mapShowPDRPlots);
    }
}

void MapDialog::ShowPlotOfItem(wxCommandEvent& event, const char* panelName, const char* handler, wxMenu& menu,
                               const std::vector<mpWindow*>& plots, std::uint32_t& shown)
{
    wxWindow* panel = FindWindow(panelName);
    if (panel == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString::Format("MapDialog: %s resource unavailable", handler));
        return;
    }
    std::size_t position = 0;
    wxMenuItem* item = menu.FindChildItem(event.GetId(), &position);
    if (item == nullptr || position >= plots.size()) {
        return;
    }
    // wxWidgets toggles a check item before sending its event, so this is already the new state.
    const bool show = item->IsChecked();
    plots[position]->Show(show);
    // `shown` refers to the mask in the settings, so the change is stored at once. Ticking the
    // third item (position 2, bit value 4) turns a mask of 1 into 5; unticking it gives 1 again.
    // The other bits are kept.
    const std::uint32_t bit = 1U << position;
    shown = show ? (shown | bit) : (shown & ~bit);
    // Showing or hiding a window does not move its neighbours; the panel must be laid out again
    // before the plots are fitted to their new sizes.
    panel->Layout();
    FitLayers();
}

void MapDialog::OnCheckShowGPSPlot(wxCommandEvent& event)
{
    ShowPlotOfItem(event, "map_plot_gps_panel", "OnCheckShowGPSPlot", *m_gnssPlotMenu, m_gnssPlots,
                   m_mainFrame->GetConfig().mapShowPlots);
}

void MapDialog::OnCheckShowPDRPlot(wxCommandEvent& event)
{
    ShowPlotOfItem(event, "map_plot_pdr_panel", "OnCheckShowPDRPlot", *m_pdrPlotMenu, m_pdrPlots,
                   m_mainFrame->GetConfig().mapShowPDRPlots);
}

void MapDialog::OnCheckAutoUpdatePlot(wxCommandEvent& event)
{
    auto* gnssBox = FindControl<wxCheckBox>(this, "map_plots_gps_autoupdate");
    auto* pdrBox = FindControl<wxCheckBox>(this, "map_plots_pdr_autoupdate");
    if (gnssBox == nullptr || pdrBox == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnCheckAutoUpdatePlot resource unavailable");
        return;
    }
    const bool ticked = event.IsChecked();
    // The two boxes act as one switch, so the one not clicked is brought into line. SetValue sends
    // no checkbox event, hence this handler does not call itself again.
    gnssBox->SetValue(ticked);
    pdrBox->SetValue(ticked);
    if (ticked) {
        FitLayers();
    }
}

void MapDialog::OnClearPlots(wxCommandEvent& event)
{
    wxWindow* gnssClear = FindWindow("map_clear_gps_plots");
    wxWindow* pdrClear = FindWindow("map_clear_pdr_plots");
    if (gnssClear == nullptr || pdrClear == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnClearPlots resource unavailable");
        return;
    }
    if (event.GetId() == gnssClear->GetId()) {
        // Removes the points but keeps each node's series, so live samples go on filling them.
        // ClearLayers, by contrast, deletes the series themselves.
        studio::plots::ErasePoints(m_gnssLayers);
    } else if (event.GetId() == pdrClear->GetId()) {
        studio::plots::ErasePoints(m_pdrLayers);
    }
    FitLayers();
}
