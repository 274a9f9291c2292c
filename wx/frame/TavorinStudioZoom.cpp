// Zoom and pan of the time plots: the two sliders, the zoom tools with their
// steps (fine below one second, whole seconds above) and the F3 and F4 keys
// the tools' tooltips name.
#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "wx/controls/MathPlot.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr int kZoomSecond = 1000;
// Below one second the zoom goes through these widths (ms), widest first.
constexpr int kZoomFineSteps[] = {500, 250, 100, 50, 25, 10, 5};
// Below one second zooming out goes to the next wider width.
struct ZoomOutStep {
    int from;
    int to;
};
constexpr ZoomOutStep kZoomOutSteps[] = {{500, 1000}, {250, 500}, {100, 250}, {50, 100},
                                         {25, 50},    {10, 25},   {5, 10},    {2, 5}};
constexpr int kZoomDefaultToolSize = 16;

}  // namespace

void TavorinStudio::InstallZoomKeys()
{
    // A hook rather than an accelerator table: on this toolkit a table of
    // the frame's own would shadow the menu bar's accelerators.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (event.GetModifiers() != wxMOD_NONE || (key != WXK_F3 && key != WXK_F4)) {
            event.Skip();
            return;
        }
        StepZoom(key == WXK_F3);
    });
}

void TavorinStudio::OnSlider(wxCommandEvent& event)
{
    auto* zoom = dynamic_cast<wxSlider*>(FindWindow("zoom_slider"));
    auto* pan = dynamic_cast<wxSlider*>(FindWindow("pan_slider"));
    auto* zoomText = dynamic_cast<wxStaticText*>(FindWindow("zoom_slider_text"));
    auto* panText = dynamic_cast<wxStaticText*>(FindWindow("pan_slider_text"));
    if (zoom == nullptr || pan == nullptr || zoomText == nullptr || panText == nullptr) {
        ReportUnavailable("OnSlider");
        return;
    }
    const int panMax = pan->GetMax();
    const int panValue = pan->GetValue();
    const int zoomMin = zoom->GetMin();
    const int zoomMax = zoom->GetMax();
    const int zoomValue = zoom->GetValue();
    m_zoomXms = static_cast<unsigned>(zoomValue);
    // A replay viewed faster than real time zooms over its own span, which
    // is not the user's choice.
    if (!(IsReplayOf(GetSerial(), false) && !GetReplayDialog(false)->IsRealTime())) {
        m_settings.zoomXms = static_cast<std::uint32_t>(zoomValue);
    }
    zoomText->SetLabel(wxString::Format("Zoom: %.1fs", zoomValue / 1000.0));
    panText->SetLabel(wxString::Format("Pan: %ds", panValue - panMax));

    const int id = event.GetId();
    const bool zoomed = id == zoom->GetId() || id == 0;
    const bool panned = panValue != panMax || id == 0 || id == pan->GetId();
    for (unsigned cell = 0; cell < m_plotWindows.size() && cell < m_settings.graphTypes.size(); ++cell) {
        mpWindow* window = m_plotWindows[cell];
        if (m_settings.graphTypes[cell].valueFunction == tavorin::FUNCTION_FFT || !window->IsShown()) {
            continue;
        }
        if (zoomed) {
            window->SetZoomX(zoomValue / 1000.0);
        }
        if (panned) {
            window->SetPanX(static_cast<double>(panValue) / static_cast<double>(panMax));
        }
    }

    if (m_toolIds.empty() || m_toolbar == nullptr) {
        return;
    }
    const int edge =
        m_settings.toolbarBitmapSize == 0 ? kZoomDefaultToolSize : static_cast<int>(m_settings.toolbarBitmapSize);
    ToolbarEnableTool(GetToolId(TOOL_ZOOM_IN), zoomValue != zoomMin, "zoom-in", wxSize(edge, edge));
    ToolbarEnableTool(GetToolId(TOOL_ZOOM_OUT), zoomValue != zoomMax, "zoom-out", wxSize(edge, edge));
    m_toolbar->Refresh();
}

int TavorinStudio::ZoomSecondsStep() const
{
    // zoomXmsMax is read as at least one second, so the step stays finite.
    const double half = static_cast<double>(GetZoomXmsMaxSetting()) * 0.5;
    return std::max(1, static_cast<int>(static_cast<double>(m_zoomXmsMax) / half));
}

void TavorinStudio::StepZoom(bool in)
{
    auto* zoom = dynamic_cast<wxSlider*>(FindWindow("zoom_slider"));
    if (zoom == nullptr) {
        ReportUnavailable(in ? "OnZoomXin" : "OnZoomXout");
        return;
    }
    const long long value = zoom->GetValue();
    const long long step = static_cast<long long>(ZoomSecondsStep()) * kZoomSecond;
    long long next = value;
    if (in) {
        if (value > kZoomSecond) {
            next = std::max<long long>(kZoomSecond, value - step);
        } else if (value <= 5) {
            next = value >= 3 ? 2 : 1;
        } else {
            next = *std::find_if(std::begin(kZoomFineSteps), std::end(kZoomFineSteps),
                                 [&](int width) { return width < value; });
        }
    } else if (value > kZoomSecond) {
        next = value + step;
    } else if (value == kZoomSecond) {
        next = 2 * kZoomSecond;
    } else {
        next = 2;
        const auto wider = std::find_if(std::begin(kZoomOutSteps), std::end(kZoomOutSteps),
                                        [&](const ZoomOutStep& candidate) { return value >= candidate.from; });
        if (wider != std::end(kZoomOutSteps)) {
            next = wider->to;
        }
    }
    zoom->SetValue(static_cast<int>(std::clamp<long long>(next, zoom->GetMin(), zoom->GetMax())));
    wxCommandEvent changed(wxEVT_SLIDER, zoom->GetId());
    OnSlider(changed);
}

void TavorinStudio::OnZoomXin(wxCommandEvent&) { StepZoom(true); }

void TavorinStudio::OnZoomXout(wxCommandEvent&) { StepZoom(false); }
