// The pages whose controls map one to one onto settings: Global, Graph,
// FFT and Advanced.
#include "wx/layouts/PreferencesDialog.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "calc/FFT.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/MathPlot.h"
#include "wx/files/ExportSettingsDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/PreferencesControls.h"
#include "wx/layouts/PreferencesValues.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"

namespace {

// The two legend sizes the check box can choose between. RevertGlobal ticks the box for sizes up
// to 16, so a stored 24 shows as unticked and ApplyGlobal turns it into 32.
constexpr std::uint32_t kPreferencesSmallLegend = 16;
constexpr std::uint32_t kPreferencesLargeLegend = 32;

}  // namespace

// ---- Global page ----

bool PreferencesDialog::GlobalControlsFound(const char* operation) const
{
    // Shared guard of RevertGlobal and ApplyGlobal: if a control is missing the whole page is
    // skipped, so neither works on half a page.
    const Controls& c = *m_controls;
    return ControlsFound({c.smallLegend, c.autoUpdate, c.storeSensorSettings, c.openExport, c.includeNetwork,
                          c.downSampling, c.statisticsPeriod, c.history, c.appearance},
                         operation);
}

void PreferencesDialog::RevertGlobal()
{
    const Controls& c = *m_controls;
    if (!GlobalControlsFound("RevertGlobal")) {
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    c.smallLegend->SetValue(settings.legendBitmapSize <= kPreferencesSmallLegend);
    c.autoUpdate->SetValue(settings.autoUpdate);
    c.storeSensorSettings->SetValue(settings.autoStoreSettings);
    c.openExport->SetValue(settings.autoOpenExportWindow);
    c.includeNetwork->SetValue(settings.showNetworkAdapters);
    c.downSampling->SetValue(static_cast<int>(settings.plotUpdateDownSampling));
    c.statisticsPeriod->SetValue(static_cast<int>(settings.statsPeriod));
    c.history->SetValue(static_cast<int>(settings.plotHistorySeconds));
    // The appearance choice is held at its first entry and cannot be changed by the user.
    c.appearance->SetSelection(0);
    c.appearance->Enable(false);
    // Setting a slider by code sends no slider event, so the number beside it has to be refreshed
    // by hand.
    ShowDownSampling();
}

void PreferencesDialog::ApplyGlobal()
{
    const Controls& c = *m_controls;
    if (!GlobalControlsFound("ApplyGlobal")) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const std::uint32_t legend = c.smallLegend->GetValue() ? kPreferencesSmallLegend : kPreferencesLargeLegend;
    // Colours are refreshed only when the legend size really changes. The setting is written
    // before the call, since UpdateColours is not handed the new size.
    if (legend != settings.legendBitmapSize) {
        settings.legendBitmapSize = legend;
        JournalCall("TavorinStudio", "UpdateColours", 0U);
        m_mainFrame->UpdateColours(0);
    }
    settings.autoUpdate = c.autoUpdate->GetValue();
    settings.autoOpenExportWindow = c.openExport->GetValue();
    settings.showNetworkAdapters = c.includeNetwork->GetValue();
    settings.autoStoreSettings = c.storeSensorSettings->GetValue();
    // Clamped while still signed: a -1 cast straight to 32 bits unsigned would become 4294967295.
    // Down-sampling needs at least 1, while the period and the history may be 0.
    settings.plotUpdateDownSampling = static_cast<std::uint32_t>(std::max(1, c.downSampling->GetValue()));
    settings.statsPeriod = static_cast<std::uint32_t>(std::max(0, c.statisticsPeriod->GetValue()));
    settings.plotHistorySeconds = static_cast<std::uint32_t>(std::max(0, c.history->GetValue()));
    JournalCall("TavorinStudio", "UpdateBufferSizes");
    // Takes no arguments, so the down-sampling, period and history above must already be in the
    // settings.
    m_mainFrame->UpdateBufferSizes();
    const int appearance = c.appearance->GetSelection();
    // wxNOT_FOUND is tested before the cast, as -1 would turn into a huge unsigned value and be
    // stored as an appearance.
    if (appearance != wxNOT_FOUND && static_cast<std::uint32_t>(appearance) != settings.appAppearance) {
        settings.appAppearance = static_cast<std::uint32_t>(appearance);
    }
}

// Copies the slider's number into its label. RevertGlobal uses it too, so a missing control is
// reported under the slider handler's name in both cases. Returns false if the label could not be
// updated.
bool PreferencesDialog::ShowDownSampling()
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.downSampling, c.downSamplingValue}, "OnSliderDownSampling")) {
        return false;
    }
    c.downSamplingValue->SetLabel(wxString::Format("%d", c.downSampling->GetValue()));
    return true;
}

void PreferencesDialog::OnSliderDownSampling(wxCommandEvent&) { ShowDownSampling(); }

void PreferencesDialog::OnRegisterFileExt(wxCommandEvent&)
{
    // Registers once without changing the stored preference.
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // RegisterFileExtensions takes no argument, so the flag is raised in the settings for the
    // length of the call and then put back to the user's choice.
    const bool preference = settings.registerFileExt;
    settings.registerFileExt = true;
    JournalCall("TavorinStudio", "RegisterFileExtensions");
    m_mainFrame->RegisterFileExtensions();
    settings.registerFileExt = preference;
}

// ---- Graph page ----

bool PreferencesDialog::GraphControlsFound(const char* operation) const
{
    // Shared guard of RevertGraph and ApplyGraph, with the same rule as on the Global page: all
    // controls or no change.
    const Controls& c = *m_controls;
    return ControlsFound({c.autoScaling, c.minutesX, c.gridX, c.gridY, c.antiAliasing, c.gaps, c.multithread,
                          c.renderer, c.background, c.updateSpeed},
                         operation);
}

void PreferencesDialog::RevertGraph()
{
    const Controls& c = *m_controls;
    if (!GraphControlsFound("RevertGraph")) {
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    c.autoScaling->SetValue(settings.autoScaleY);
    // The box means minutes while the setting means seconds, so the value is inverted here and
    // again in ApplyGraph.
    c.minutesX->SetValue(!settings.plotXaxisSeconds);
    c.gridX->SetValue(settings.xAxisGrid);
    c.gridY->SetValue(settings.yAxisGrid);
    c.gaps->SetValue(settings.plotLossAsGap);
    c.antiAliasing->SetValue(settings.antiAliasing);
    // Without support for threaded rendering the box is disabled and unticked whatever the setting
    // says. ApplyGraph then keeps the stored value instead of reading the box, so the preference
    // survives.
    const bool threads = mpWindow::IsThreadRenderingSupported();
    c.multithread->Enable(threads);
    c.multithread->SetValue(threads && settings.multithreadRendering);
    // The renderer is matched by its name, case-sensitively, not by its number, so the order of
    // the entries does not matter. An unknown name leaves the selection as it was.
    const int renderer = c.renderer->FindString(
        mpWindow::GetRendererStringFromEmum(static_cast<GraphicsRenderer>(settings.graphicsRenderer)), true);
    if (renderer != wxNOT_FOUND) {
        c.renderer->SetSelection(renderer);
    }
    c.background->SetSelection(static_cast<int>(settings.plotAppearance));
    // An interval between two steps shows as the next shorter one: with enough slider range, 150
    // ms gives position 2, which stands for 100 ms, and ApplyGraph would then store 100. The
    // result is also raised to the slider's minimum.
    const int position = UpdateSpeedPosition(settings.plotUpdateInterval, c.updateSpeed->GetMax());
    c.updateSpeed->SetValue(std::max(position, c.updateSpeed->GetMin()));
    ShowUpdateSpeed();
}

// Hands most values to the frame's setters and writes directly only the gap setting, which has no
// setter here. Each setter call is journalled just before it is made, with the same arguments.
void PreferencesDialog::ApplyGraph()
{
    const Controls& c = *m_controls;
    if (!GraphControlsFound("ApplyGraph")) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const bool autoScale = c.autoScaling->GetValue();
    JournalCall("TavorinStudio", "SetAutoScaleY", autoScale);
    m_mainFrame->SetAutoScaleY(autoScale);
    // SetAxisScales takes three flags at once, but this page owns only the time unit. The two FFT
    // flags are passed through as stored; ApplyFFT does the reverse.
    const bool logFrequency = settings.plotUpdateFFTlogaritmicFreq;
    const bool logPower = settings.plotUpdateFFTlogaritmic;
    const bool seconds = !c.minutesX->GetValue();
    JournalCall("TavorinStudio", "SetAxisScales", logFrequency, logPower, seconds);
    m_mainFrame->SetAxisScales(logFrequency, logPower, seconds);
    // No selection is -1 and falls back to the first entry; the cast to unsigned below relies on
    // this.
    const int background = std::max(0, c.background->GetSelection());
    JournalCall("TavorinStudio", "SetPlotAppearance", background);
    m_mainFrame->SetPlotAppearance(static_cast<unsigned>(background));
    const bool gridX = c.gridX->GetValue();
    const bool gridY = c.gridY->GetValue();
    JournalCall("TavorinStudio", "SetAxisGrid", gridX, gridY);
    m_mainFrame->SetAxisGrid(gridX, gridY);
    const std::uint32_t interval = UpdateSpeedInterval(c.updateSpeed->GetValue());
    // Where threads are unsupported the box was forced off, so its state says nothing about the
    // user's wish and the stored value is used.
    const bool threads =
        mpWindow::IsThreadRenderingSupported() ? c.multithread->GetValue() : settings.multithreadRendering;
    JournalCall("TavorinStudio", "SetRendering", interval, threads);
    m_mainFrame->SetRendering(interval, threads);
    settings.plotLossAsGap = c.gaps->GetValue();
    const GraphicsRenderer renderer = mpWindow::GetRendererEnumFromString(c.renderer->GetStringSelection());
    const bool antiAliasing = c.antiAliasing->GetValue();
    // The renderer is set again only if it or the anti-aliasing differs from the stored values; an
    // Apply that touches neither leaves the hardware acceleration alone.
    if (static_cast<std::uint32_t>(renderer) != settings.graphicsRenderer || antiAliasing != settings.antiAliasing) {
        JournalCall("TavorinStudio", "SetHardwareAcceleration", renderer, antiAliasing);
        m_mainFrame->SetHardwareAcceleration(renderer, antiAliasing);
    }
}

// Shows the interval, not the raw position: position 3 reads "200ms". RevertGraph calls it as
// well, because setting the slider by code sends no event.
bool PreferencesDialog::ShowUpdateSpeed()
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.updateSpeed, c.updateSpeedValue}, "OnSliderUpdateSpeed")) {
        return false;
    }
    c.updateSpeedValue->SetLabel(wxString::Format("%ums", UpdateSpeedInterval(c.updateSpeed->GetValue())));
    return true;
}

void PreferencesDialog::OnSliderUpdateSpeed(wxCommandEvent&) { ShowUpdateSpeed(); }

// ---- FFT page ----

bool PreferencesDialog::FFTControlsFound(const char* operation) const
{
    // Shared guard of RevertFFT and ApplyFFT.
    const Controls& c = *m_controls;
    return ControlsFound(
        {c.fftWindow, c.fftPower, c.fftScaleX, c.fftScaleY, c.fftInterval, c.fftRemoveDC, c.fftAveraging}, operation);
}

// Loads the page from the settings and may also correct them, which is why the reference is not
// const.
void PreferencesDialog::RevertFFT()
{
    const Controls& c = *m_controls;
    if (!FFTControlsFound("RevertFFT")) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    c.fftWindow->SetSelection(static_cast<int>(settings.plotUpdateFFTwindow));
    c.fftPower->SetValue(static_cast<int>(settings.plotUpdateFFTpower));
    // Entry 1 is logarithmic and entry 0 linear. ApplyFFT tests for exactly 1, so no selection
    // counts as linear.
    c.fftScaleX->SetSelection(settings.plotUpdateFFTlogaritmicFreq ? 1 : 0);
    c.fftScaleY->SetSelection(settings.plotUpdateFFTlogaritmic ? 1 : 0);
    // A stored interval below the minimum is raised in the settings themselves. Otherwise 50 ms
    // would appear as "0.05", which ParseFFTInterval refuses, and an untouched page could not be
    // applied.
    if (settings.plotUpdateFFTinterval < kFFTIntervalMinMs) {
        settings.plotUpdateFFTinterval = kFFTIntervalMinMs;
    }
    // ChangeValue, unlike SetValue, sends no text event, so loading the field is not taken for
    // typing.
    c.fftInterval->ChangeValue(FormatFFTInterval(settings.plotUpdateFFTinterval));
    // Removes the mark a refused Apply may have left on this field.
    MarkField(c.fftInterval, true);
    c.fftRemoveDC->SetValue(settings.plotUpdateFFTremoveDC);
    c.fftAveraging->ChangeValue(wxString::Format("%u", settings.plotUpdateFFTaveraging));
    MarkField(c.fftAveraging, true);
    Refresh();
}

// All or nothing: both typed fields are parsed and marked before either result is acted on, so the
// user sees both errors at once, and a single bad field leaves every setting of the page
// unchanged.
void PreferencesDialog::ApplyFFT()
{
    const Controls& c = *m_controls;
    if (!FFTControlsFound("ApplyFFT")) {
        return;
    }
    const std::optional<std::uint32_t> interval = ParseFFTInterval(c.fftInterval->GetValue());
    MarkField(c.fftInterval, interval.has_value());
    const std::optional<std::uint32_t> averaging = ParseFFTAveraging(c.fftAveraging->GetValue());
    MarkField(c.fftAveraging, averaging.has_value());
    // Redraws before the possible return, so that the marks show even when the input is refused.
    Refresh();
    if (!interval || !averaging) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // The old values are taken before anything is overwritten; the comparison at the end decides
    // whether the FFT must be set up again.
    const std::uint32_t oldWindow = settings.plotUpdateFFTwindow;
    const std::uint32_t oldPower = settings.plotUpdateFFTpower;
    const std::uint32_t oldInterval = settings.plotUpdateFFTinterval;
    const bool oldRemoveDC = settings.plotUpdateFFTremoveDC;
    settings.plotUpdateFFTwindow = static_cast<std::uint32_t>(std::max(0, c.fftWindow->GetSelection()));
    settings.plotUpdateFFTpower = static_cast<std::uint32_t>(c.fftPower->GetValue());
    const bool logFrequency = c.fftScaleX->GetSelection() == 1;
    const bool logPower = c.fftScaleY->GetSelection() == 1;
    // The time unit belongs to the Graph page and is passed through unchanged.
    JournalCall("TavorinStudio", "SetAxisScales", logFrequency, logPower, settings.plotXaxisSeconds);
    m_mainFrame->SetAxisScales(logFrequency, logPower, settings.plotXaxisSeconds);
    settings.plotUpdateFFTinterval = *interval;
    settings.plotUpdateFFTremoveDC = c.fftRemoveDC->GetValue();
    settings.plotUpdateFFTaveraging = *averaging;
    // Only the four values handed to FFTInit count. A change of the averaging or of the axis
    // scales alone is stored without setting up the FFT again.
    if (settings.plotUpdateFFTwindow != oldWindow || settings.plotUpdateFFTpower != oldPower ||
        settings.plotUpdateFFTinterval != oldInterval || settings.plotUpdateFFTremoveDC != oldRemoveDC) {
        GetGuiLibrary().FFTInit(settings.plotUpdateFFTpower, settings.plotUpdateFFTinterval,
                                static_cast<tavorin::FFTWindowFunction>(settings.plotUpdateFFTwindow),
                                settings.plotUpdateFFTremoveDC);
    }
}

// ---- Advanced page ----

void PreferencesDialog::RevertAdvanced()
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.debugLevel, c.pdrEnable}, "RevertAdvanced")) {
        return;
    }
    // The level is read from the library, not from the settings, and looked up by its decimal
    // text. A level the box does not list shows as the first entry.
    const int entry = c.debugLevel->FindString(wxString::Format("%d", GetGuiLibrary().DebugGetLevel()), true);
    c.debugLevel->SetSelection(entry == wxNOT_FOUND ? 0 : entry);
    c.pdrEnable->SetValue(m_mainFrame->GetConfig().pdrEnabled);
}

void PreferencesDialog::ApplyAdvanced()
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.debugLevel, c.pdrEnable}, "ApplyAdvanced")) {
        return;
    }
    long level = 0;
    // An empty or non-numeric entry fails to convert and leaves the library's level as it is.
    if (c.debugLevel->GetStringSelection().ToLong(&level, 10)) {
        GetGuiLibrary().DebugSetLevel(static_cast<int>(level));
    }
    // Stored before InitializePDR, which takes no argument and so cannot be handed the new state.
    m_mainFrame->GetConfig().pdrEnabled = c.pdrEnable->GetValue();
    if (const std::shared_ptr<MapDialog>& map = m_mainFrame->GetMapDialog(true)) {
        JournalCall("MapDialog", "InitializePDR");
        map->InitializePDR();
    } else {
        JournalAbsent("MapDialog", "InitializePDR");
    }
}
