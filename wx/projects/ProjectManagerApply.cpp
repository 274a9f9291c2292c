// The project manager's last step after a project was opened or created:
// the settings in memory applied to the main window.
#include <wx/panel.h>

#include "wx/app/CallJournal.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Cells are numbered from 0, so the loop below covers 0 to 15.
constexpr unsigned kPlotCells = 16;

// A menu handler of the main window given the setting as the event's integer.
void SendToolboxSwitch(TavorinStudio& frame, void (TavorinStudio::*handler)(wxCommandEvent&), const char* name,
                       bool shown)
{
    // The name is passed as separate text, so it has to be kept in step with the handler by hand.
    // The entry is written before the call, so it is already there if the handler fails.
    JournalCall("TavorinStudio", name, shown);
    wxCommandEvent event(wxEVT_MENU);
    // The handler is called directly and not through event dispatch, so no menu item fills in the
    // integer; it must be set here.
    event.SetInt(shown ? 1 : 0);
    (frame.*handler)(event);
}

}  // namespace

// Works only from the settings already in memory, so the project must have been loaded before the
// call. The plots come first, then the dialogs that hold copies of settings, then the toolbar,
// colours, toolbox switches, axes and renderer; clearing the data, the layout and the title come
// last. Each step is journalled with its arguments just before it runs.
void ProjectManagerDialog::ApplyProjectSettings()
{
    TavorinStudio& frame = *m_mainFrame;
    wxWindow* container = frame.FindWindow("panel_container");
    wxWindow* toolbox = frame.FindWindow("panel_toolbox");
    // Both panels are needed only for the layout at the end, but are looked up first: if either is
    // missing, the method leaves before changing anything instead of stopping halfway.
    if (container == nullptr || toolbox == nullptr) {
        LogUnavailable("ApplyProjectSettings");
        return;
    }
    TavorinStudioConfig& settings = frame.GetConfig();
    for (unsigned cell = 0; cell < kPlotCells; ++cell) {
        JournalCall("TavorinStudio", "UpdatePlotAxes", cell, true);
        frame.UpdatePlotAxes(cell, true);
        // The list may be shorter than the number of cells, and a cell without an entry counts as
        // shown: with 4 entries, cells 4 to 15 are shown. The size test must come first, as
        // indexing past the end is undefined.
        const bool hidden = cell < settings.graphHidden.size() && settings.graphHidden[cell];
        JournalCall("TavorinStudio", "ShowPlot", cell, !hidden);
        frame.ShowPlot(cell, !hidden);
    }

    // Kept for the parameter dialogs further down, which are reached through it; when it is null,
    // both places are skipped and the rest still runs.
    const std::shared_ptr<PreferencesDialog>& preferences = frame.GetPreferencesDialog(true);
    if (preferences) {
        JournalCall("PreferencesDialog", "RevertAll");
        preferences->RevertAll();
    }
    // The wizard and the layout drop-down list the loaded project's layouts:
    // a name left from the previous project would apply an unknown layout.
    if (const std::shared_ptr<LayoutWizardDialog>& wizard = frame.GetLayoutWizard(false)) {
        JournalCall("LayoutWizardDialog", "UpdateChoices");
        wizard->UpdateChoices();
    }
    // Values left from the previous project would be written into this one
    // by the next Apply there.
    if (preferences) {
        if (const auto& orientation = preferences->GetOrientationParameters()) {
            JournalCall("OrientationParametersDialog", "LoadSettings");
            orientation->LoadSettings(settings.orientationSettings);
        }
        if (const auto& steps = preferences->GetPDRParameters()) {
            JournalCall("PDRParametersDialog", "LoadSettings");
            steps->LoadSettings(settings.pdrSettings);
        }
    }
    if (const std::shared_ptr<ConnectionDialog>& connections = frame.GetConnectionDialog(true)) {
        JournalCall("ConnectionDialog", "Initialize");
        connections->Initialize();
    }

    JournalCall("TavorinStudio", "InitToolbar");
    frame.InitToolbar();
    JournalCall("TavorinStudio", "UpdateColours", 0U);
    frame.UpdateColours(0);

    // Despite "Hide" in the handlers' names, the integer carries the show setting: toolboxShowRTC
    // true arrives as 1, false as 0.
    SendToolboxSwitch(frame, &TavorinStudio::OnToolboxHideLegendAndLog, "OnToolboxHideLegendAndLog",
                      settings.toolboxShowLegendAndLog);
    SendToolboxSwitch(frame, &TavorinStudio::OnToolboxHideRtc, "OnToolboxHideRtc", settings.toolboxShowRTC);
    SendToolboxSwitch(frame, &TavorinStudio::OnToolboxHideZoom, "OnToolboxHideZoom", settings.toolboxShowZoom);

    // Here and below the journal repeats the arguments of the call that follows, in the same
    // order; a change to one list needs the same change in the other.
    JournalCall("TavorinStudio", "SetAxisGrid", settings.xAxisGrid, settings.yAxisGrid);
    frame.SetAxisGrid(settings.xAxisGrid, settings.yAxisGrid);
    JournalCall("TavorinStudio", "SetAxisScales", settings.plotUpdateFFTlogaritmicFreq,
                settings.plotUpdateFFTlogaritmic, settings.plotXaxisSeconds);
    frame.SetAxisScales(settings.plotUpdateFFTlogaritmicFreq, settings.plotUpdateFFTlogaritmic,
                        settings.plotXaxisSeconds);
    // The call takes the setting as a GraphicsRenderer, while the journal records it in the form
    // the settings hold.
    const auto renderer = static_cast<GraphicsRenderer>(settings.graphicsRenderer);
    JournalCall("TavorinStudio", "SetHardwareAcceleration", settings.graphicsRenderer, settings.antiAliasing);
    frame.SetHardwareAcceleration(renderer, settings.antiAliasing);
    JournalCall("TavorinStudio", "SetPlotAppearance", settings.plotAppearance);
    frame.SetPlotAppearance(settings.plotAppearance);
    JournalCall("TavorinStudio", "SetAutoScaleY", settings.autoScaleY);
    frame.SetAutoScaleY(settings.autoScaleY);

    JournalCall("TavorinStudio", "ClearData", true);
    frame.ClearData(true);
    // Sizers leave out hidden windows, so the layout is computed only after the steps that change
    // what is shown; done earlier, it would still reflect the previous project's visibility.
    toolbox->Layout();
    container->Layout();
    frame.Layout();
    JournalCall("TavorinStudio", "UpdateTitle");
    frame.UpdateTitle();
}
