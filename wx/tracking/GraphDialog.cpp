/*
 * Shows named line series in a plot window set up from the application's settings. The plot owns
 * the drawn series, while the dialog keeps copies of their data with pointers to them, so both
 * sides must be changed together. Adding or clearing series, fixing the y range and resizing all
 * end in Refit, which fits the view again.
 */
#include "wx/tracking/GraphDialog.h"

#include <wx/sizer.h>

#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

GraphDialog::GraphDialog(TavorinStudio* studio, wxWindow* parent, const wxString& title, const wxString& yLabel)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLIP_CHILDREN),
      studio(studio), yLabel(yLabel)
{
    // The settings are read here once; the dialog does not follow later changes to them.
    const TavorinStudioConfig& settings = studio->GetConfig();
    // The plot names its render thread after its window name.
    plot = new mpWindow(this, wxID_ANY, title);
    auto* xAxis = new mpScaleX("Time (h:m:s)", settings.xAxisGrid);
    xAxis->SetPlotMode(PLOT_MODE_ELAPSED);
    plot->AddLayer(xAxis);
    plot->AddLayer(new mpScaleY(yLabel, settings.yAxisGrid));
    auto* legend = new mpInfoLegend(wxRect(75, 15, -1, -1));
    legend->name = "Legend";
    plot->AddLayer(legend);

    plot->SetColourTheme(static_cast<Appearance>(settings.plotAppearance));
    plot->SetGraphicsRenderer(static_cast<GraphicsRenderer>(settings.graphicsRenderer), settings.antiAliasing);
    plot->SetRenderInterval(static_cast<int>(settings.plotUpdateInterval));
    plot->UseThread(settings.multithreadRendering);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(plot, 1, wxEXPAND, 0);
    SetSizer(sizer);
    SetSize(TavorinStudio::myFromDIP(this, wxSize(500, 359)));
    Layout();

    // Bound only after the plot exists, since the size and iconize handlers use it.
    Bind(wxEVT_CLOSE_WINDOW, &GraphDialog::OnClose, this);
    Bind(wxEVT_SIZE, &GraphDialog::OnSize, this);
    Bind(wxEVT_MAXIMIZE, &GraphDialog::OnMaximize, this);
    Bind(wxEVT_ICONIZE, &GraphDialog::OnIconize, this);
}

GraphDialog::~GraphDialog()
{
    // The base destructor still has to destroy the child windows; no event may reach these
    // handlers once this part of the object is gone.
    Unbind(wxEVT_CLOSE_WINDOW, &GraphDialog::OnClose, this);
    Unbind(wxEVT_SIZE, &GraphDialog::OnSize, this);
    Unbind(wxEVT_MAXIMIZE, &GraphDialog::OnMaximize, this);
    Unbind(wxEVT_ICONIZE, &GraphDialog::OnIconize, this);
    // Drops only the copies and pointers; the plot deletes the series.
    layers.clear();
}

void GraphDialog::AddLayer(const wxString& name, const std::vector<double>& x, const std::vector<double>& y,
                           const wxPen& pen)
{
    auto* series = new mpFXYVector(name);
    // A render pass that reaches the new series waits until it is complete.
    mpFXYDataLocker lock(series);
    series->ReplaceData(x, y);
    series->pen = pen;
    plot->AddLayer(series);
    layers.push_back({name, x, y, pen, series});
    Refit();
}

void GraphDialog::ClearLayers()
{
    for (const Layer& layer : layers) {
        // Deletes the series as well, leaving the stored pointers dangling until layers is
        // cleared. Axes and legend are not in layers and stay.
        plot->DelLayer(layer.series, true);
    }
    layers.clear();
    Refit();
}

void GraphDialog::FitY(double min, double max)
{
    // The limits are set before the locks that put them to use. ClearLayers does not lift them.
    plot->Locks().yMinValue = min;
    plot->Locks().yMaxValue = max;
    plot->LockYAspectMin(true);
    plot->LockYAspectMax(true);
    Refit();
}

void GraphDialog::Refit()
{
    ++refits;
    plot->Fit();
}

void GraphDialog::OnClose(wxCloseEvent&)
{
    // The owner destroys the window; closing only hides it.
    closed = true;
    Hide();
}

void GraphDialog::OnSize(wxSizeEvent& event)
{
    const bool nowMaximized = IsMaximized();
    // The flag is updated before the deferred call, so that second pass finds no change and does
    // not queue another. One change of state thus refits twice.
    if (nowMaximized != maximized) {
        maximized = nowMaximized;
        // Once more after the toolkit has applied the new size.
        CallAfter([this] {
            wxSizeEvent again;
            OnSize(again);
        });
    }
    plot->SetIconized(false);
    Refit();
    // Lets the default handling go on, which lays out the sizer.
    event.Skip();
}

void GraphDialog::OnMaximize(wxMaximizeEvent&)
{
    wxSizeEvent again;
    OnSize(again);
}

// Runs for minimizing and restoring alike; OnSize also clears the plot's iconized state.
void GraphDialog::OnIconize(wxIconizeEvent& event) { plot->SetIconized(event.IsIconized()); }
