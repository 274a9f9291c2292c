/*
 * Builds the preferences window from its layout resource and connects the controls to their
 * handlers. FindControls gathers the controls in one shared struct, which the other methods read
 * and which has to be refreshed whenever a tab is deleted. Construction runs in a fixed order:
 * load, look up, bind, set tooltips, adapt tabs and choices to the user mode, then revert the
 * controls. Apply and revert walk through the same groups of settings, and closing only hides the
 * window after which it is reverted for its next use.
 */
#include "wx/app/FirstShowFit.h"
#include "wx/layouts/PreferencesDialog.h"

#include <algorithm>
#include <iterator>

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/controls/BodySegment.h"
#include "wx/controls/MathPlot.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/PreferencesControls.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Initialize turns the numbers 0 to 14 into body segments, so the segment enumeration must have at
// least this many consecutive values.
constexpr unsigned kPreferencesBodyParts = 15;
const wxSize kPreferencesResetIcon(16, 16);

template <class Control>
wxWindow* FindPreferencesTipped(const wxWindow* dialog, const char* name)
{
    // Returning the common base class gives each instantiation the same signature, so one table
    // can hold lookups for check boxes, sliders, buttons and the rest. The class is still checked
    // through the template argument.
    return FindControl<Control>(dialog, name);
}

// One row of the tooltip table: the control's resource name, the lookup for its class and its
// text.
struct PreferencesTooltip {
    const char* name;
    wxWindow* (*find)(const wxWindow*, const char*);
    // Shown as it stands, except for the store box, whose text is a format string with one
    // unsigned number. A percent sign in another row needs no escaping.
    const char* text;
};

// Every control with a tooltip; the one of the store box takes the delay.
const char* const kPreferencesStoreTip = "config_global_store_sensor_settings";
// Names must be unique. FindControls files the controls by name, so a doubled row would make the
// map smaller than the table, and InitializeTooltips would then set no tooltip at all. A row whose
// control is absent from the layout has the same effect.
const PreferencesTooltip kPreferencesTooltips[] = {
    {"config_global_small_legend", FindPreferencesTipped<wxCheckBox>, "Show small or large icons in the legend."},
    {"config_global_auto_update", FindPreferencesTipped<wxCheckBox>, "Automatically check for updates on startup."},
    {kPreferencesStoreTip, FindPreferencesTipped<wxCheckBox>,
     "Automatically store sensor configurations on the device (%us after applying)."},
    {"config_global_open_export", FindPreferencesTipped<wxCheckBox>, "Open the 'Export' window when exporting starts."},
    {"config_global_include_network", FindPreferencesTipped<wxCheckBox>,
     "Show available network adapters, to connect to Advanced Tavorin Gateway via Ethernet."},
    {"config_global_down_sampling", FindPreferencesTipped<wxSlider>,
     "Averages a number of samples before showing them in the plot (increase to improve performance)."},
    {"config_global_statistics_period", FindPreferencesTipped<wxSpinCtrl>,
     "The number of seconds to collect data for the sample loss percentage in the legend."},
    {"config_global_history", FindPreferencesTipped<wxSpinCtrl>, "The number of seconds of data to show in the plot."},
    {"config_global_appearance", FindPreferencesTipped<wxChoice>,
     "Set the appearance of the app: follow the system appearance, light mode, or dark mode."},
    {"config_global_register_ext", FindPreferencesTipped<wxButton>,
     "Register the .tvlog and .fwu file extensions to Tavorin Studio."},
    {"config_graph_auto_scaling", FindPreferencesTipped<wxCheckBox>, "Automatically scale the Y-axis of the plots."},
    {"config_graph_minutes_x", FindPreferencesTipped<wxCheckBox>,
     "Show minutes (mm::ss.ms) on the X-axis, instead of only seconds (ss.ms)."},
    {"config_graph_grid_x", FindPreferencesTipped<wxCheckBox>, "Show the X-axis grid on the plots."},
    {"config_graph_grid_y", FindPreferencesTipped<wxCheckBox>, "Show the Y-axis grid on the plots."},
    {"config_graph_antialiasing", FindPreferencesTipped<wxCheckBox>,
     "Enable Anti-aliasing (if the renderer supports it)."},
    {"config_graph_gaps", FindPreferencesTipped<wxCheckBox>, "Show gaps in the plots when sample loss occurs."},
    {"config_graph_multithread", FindPreferencesTipped<wxCheckBox>, "Use multiple threads to render the plots."},
    {"config_graph_hardware_acceleration", FindPreferencesTipped<wxChoice>,
     "Enable hardware acceleration for creating plots."},
    {"config_graph_background", FindPreferencesTipped<wxChoice>,
     "Set the background colour of the plots: default matches the app appearance, or use a light or dark "
     "background."},
    {"config_graph_update_speed", FindPreferencesTipped<wxSlider>,
     "The speed at which the plots are being updated (reduce to improve performance)."},
    {"config_node_id", FindPreferencesTipped<wxChoice>, "The node number of which to change settings."},
    {"config_node_description", FindPreferencesTipped<wxTextCtrl>,
     "A description of the node that will be added to the legend."},
    {"config_node_colour", FindPreferencesTipped<wxColourPickerCtrl>, "The colour used for the selected node."},
    {"config_node_description_reset", FindPreferencesTipped<wxBitmapButton>,
     "Clear the description of the selected node."},
    {"config_node_colour_reset", FindPreferencesTipped<wxBitmapButton>,
     "Reset the colour of the selected node to its default colour."},
    {"config_node_colour_reset_all", FindPreferencesTipped<wxButton>,
     "Reset all node colours and descriptions to their default value."},
    {"config_orientation_enable", FindPreferencesTipped<wxCheckBox>, "Enable orientation calculation."},
    {"config_orientation_use_compass", FindPreferencesTipped<wxCheckBox>,
     "Use data from the compass for orientation calculation."},
    {"config_orientation_reset_in_rest", FindPreferencesTipped<wxCheckBox>,
     "Reset the orientation when the node stops rotating."},
    {"config_orientation_default_yaw", FindPreferencesTipped<wxTextCtrl>,
     "The initial yaw angle (irrelevant when compass is enabled)."},
    {"config_orientation_algorithm", FindPreferencesTipped<wxChoice>, "Choose the orientation algorithm."},
    {"config_orientation_algorithm_parameters", FindPreferencesTipped<wxButton>,
     "Configure the orientation algorithm parameters."},
    {"config_orientation_bias_parameters", FindPreferencesTipped<wxButton>,
     "Configure the gyroscope bias estimation parameters."},
    {"config_tracker_show_nodes", FindPreferencesTipped<wxCheckBox>, "Show node numbers in the tracker."},
    {"config_tracker_show_angles", FindPreferencesTipped<wxCheckBox>,
     "Show angles of the last drawn node in the tracker."},
    {"config_tracker_show_frame", FindPreferencesTipped<wxCheckBox>, "Only show the wireframe of the model."},
    {"config_tracker_show_axes", FindPreferencesTipped<wxCheckBox>, "Show the axes of the ground plane."},
    {"config_tracker_custom_enable", FindPreferencesTipped<wxCheckBox>, "Enable loading of a custom model."},
    {"config_tracker_custom_file_textbox", FindPreferencesTipped<wxTextCtrl>, "The custom model used in the tracker."},
    {"config_tracker_scale_factor", FindPreferencesTipped<wxSlider>, "Change the size of the model."},
    {"config_body_part", FindPreferencesTipped<wxChoice>, "Select a body part to modify its settings."},
    {"config_body_node", FindPreferencesTipped<wxComboBox>, "The node ID for the selected body part."},
    {"config_body_length", FindPreferencesTipped<wxSlider>, "The length of the body part in the tracker."},
    {"config_body_width", FindPreferencesTipped<wxSlider>, "The width of the body part in the tracker."},
    {"config_body_depth", FindPreferencesTipped<wxSlider>, "The depth of the body part in the tracker."},
    {"config_body_offset", FindPreferencesTipped<wxChoice>, "The offset applied to the orientation."},
    {"config_body_default", FindPreferencesTipped<wxButton>,
     "Load the default length, width, depth and orientation offset settings for the selected body part."},
    {"config_fft_window", FindPreferencesTipped<wxChoice>, "The window function used by the FFT algorithm."},
    {"config_fft_power", FindPreferencesTipped<wxSpinCtrl>, "The FFT will take 2^[value] samples as input."},
    {"config_fft_scale_x", FindPreferencesTipped<wxChoice>,
     "Use a linear or logarithmic scale on the X-axis of FFT plots."},
    {"config_fft_scale_y", FindPreferencesTipped<wxChoice>,
     "Use a linear or logarithmic scale on the Y-axis of FFT plots."},
    {"config_fft_interval", FindPreferencesTipped<wxTextCtrl>,
     "The number of seconds between FFT calculations (minimum 0.1)."},
    {"config_fft_remove_dc", FindPreferencesTipped<wxCheckBox>,
     "Reduce the 0-component by removing the mean DC signal."},
    {"config_fft_averaging", FindPreferencesTipped<wxTextCtrl>, "Number of FFTs to average when plotting (1 to 100)."},
    {"config_advanced_debug_level", FindPreferencesTipped<wxChoice>, "The level used for debug messages."},
    {"config_pdr_enable", FindPreferencesTipped<wxCheckBox>, "Enable the PDR algorithm."},
    {"config_pdr_parameters", FindPreferencesTipped<wxButton>, "Configure the PDR algorithm parameters."},
};

}  // namespace

// The order of the steps matters: controls exist only once the layout is loaded, and later steps
// read them through m_controls.
PreferencesDialog::PreferencesDialog(TavorinStudio* mainFrame)
    : m_mainFrame(mainFrame), m_controls(std::make_unique<Controls>())
{
    TavorinStudio::LoadDialog(this, mainFrame, "Preferences");
    FindControls();
    wxBitmapButton* descriptionReset = m_controls->nodeDescriptionReset;
    wxBitmapButton* colourReset = m_controls->nodeColourReset;
    // These two are dereferenced further down, so the constructor gives up without them. The
    // window then exists, but with no handler of this class bound and no settings filled in.
    if (descriptionReset == nullptr || colourReset == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "PreferencesDialog: Constructor resource unavailable");
        return;
    }
    FitOnFirstShow(*this);
    Bind(wxEVT_SIZE, &PreferencesDialog::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &PreferencesDialog::OnClose, this);
    // Button, slider, choice and text events travel up from the control to the dialog, so binding
    // here by resource id is enough. A control missing from the layout needs no check: its event
    // just never comes.
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnButtonApply, this, XRCID("config_button_apply"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnButtonClose, this, XRCID("config_button_close"));
    Bind(wxEVT_SLIDER, &PreferencesDialog::OnSliderUpdateSpeed, this, XRCID("config_graph_update_speed"));
    Bind(wxEVT_SLIDER, &PreferencesDialog::OnSliderDownSampling, this, XRCID("config_global_down_sampling"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnRegisterFileExt, this, XRCID("config_global_register_ext"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnChoiceNode, this, XRCID("config_node_id"));
    Bind(wxEVT_TEXT, &PreferencesDialog::OnNodeDescription, this, XRCID("config_node_description"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnResetDescription, this, XRCID("config_node_description_reset"));
    Bind(wxEVT_COLOURPICKER_CHANGED, &PreferencesDialog::OnSelectColour, this, XRCID("config_node_colour"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnResetColour, this, XRCID("config_node_colour_reset"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnResetAll, this, XRCID("config_node_colour_reset_all"));
    Bind(wxEVT_CHOICE, &PreferencesDialog::OnChoiceBodyPart, this, XRCID("config_body_part"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnDefaultBodyPart, this, XRCID("config_body_default"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnButtonSelectFile, this, XRCID("config_tracker_custom_file_button"));
    Bind(wxEVT_CHECKBOX, &PreferencesDialog::OnCheckCustomObj, this, XRCID("config_tracker_custom_enable"));
    // The algorithm and bias buttons share one handler, which can tell them apart only by the
    // event it receives.
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnOrientationParameters, this,
         XRCID("config_orientation_algorithm_parameters"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnOrientationParameters, this, XRCID("config_orientation_bias_parameters"));
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnPDRParameters, this, XRCID("config_pdr_parameters"));

    for (wxBitmapButton* button : {descriptionReset, colourReset}) {
        button->SetBitmap(wxBitmapBundle(), wxLEFT);
        button->SetBitmap(TavorinStudio::GetBitmapBundle("edit-undo-5", kPreferencesResetIcon, false), wxLEFT);
        button->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("edit-undo-5", kPreferencesResetIcon, true));
    }
    // Tooltips come before Initialize, which may delete tabs. Once a page is gone the tooltip map
    // is shorter than the table, and InitializeTooltips would refuse to set anything. RevertAll
    // comes last, when the choices have their entries.
    InitializeTooltips();
    Initialize();
    RevertAll();
}

// Changes that were still pending are dropped here, not applied. The parameter objects are
// released in the body, while the other members of the dialog still exist.
PreferencesDialog::~PreferencesDialog()
{
    m_pendingBodySettings.clear();
    m_nodeKeys.clear();
    m_pendingDescriptions.clear();
    m_pendingColours.clear();
    m_pdrParameters.reset();
    m_orientationParameters.reset();
}

// Can be called repeatedly: the constructor runs it once, and RemoveTab again after deleting a
// page.
void PreferencesDialog::FindControls()
{
    Controls& c = *m_controls;
    // Everything is set to null first, the tooltip map included, so no pointer to a destroyed
    // control can outlive a new lookup.
    c = Controls();
    c.tabs = FindControl<wxNotebook>(this, "config_tabs");
    c.smallLegend = FindControl<wxCheckBox>(this, "config_global_small_legend");
    c.autoUpdate = FindControl<wxCheckBox>(this, "config_global_auto_update");
    c.storeSensorSettings = FindControl<wxCheckBox>(this, "config_global_store_sensor_settings");
    c.openExport = FindControl<wxCheckBox>(this, "config_global_open_export");
    c.includeNetwork = FindControl<wxCheckBox>(this, "config_global_include_network");
    c.downSampling = FindControl<wxSlider>(this, "config_global_down_sampling");
    c.downSamplingValue = FindControl<wxStaticText>(this, "config_global_down_sampling_val");
    c.statisticsPeriod = FindControl<wxSpinCtrl>(this, "config_global_statistics_period");
    c.history = FindControl<wxSpinCtrl>(this, "config_global_history");
    c.appearance = FindControl<wxChoice>(this, "config_global_appearance");
    c.autoScaling = FindControl<wxCheckBox>(this, "config_graph_auto_scaling");
    c.minutesX = FindControl<wxCheckBox>(this, "config_graph_minutes_x");
    c.gridX = FindControl<wxCheckBox>(this, "config_graph_grid_x");
    c.gridY = FindControl<wxCheckBox>(this, "config_graph_grid_y");
    c.antiAliasing = FindControl<wxCheckBox>(this, "config_graph_antialiasing");
    c.gaps = FindControl<wxCheckBox>(this, "config_graph_gaps");
    c.multithread = FindControl<wxCheckBox>(this, "config_graph_multithread");
    c.renderer = FindControl<wxChoice>(this, "config_graph_hardware_acceleration");
    c.background = FindControl<wxChoice>(this, "config_graph_background");
    c.updateSpeed = FindControl<wxSlider>(this, "config_graph_update_speed");
    c.updateSpeedValue = FindControl<wxStaticText>(this, "config_graph_update_speed_val");
    c.nodeID = FindControl<wxChoice>(this, "config_node_id");
    c.nodeDescription = FindControl<wxTextCtrl>(this, "config_node_description");
    c.nodeColour = FindControl<wxColourPickerCtrl>(this, "config_node_colour");
    c.nodeDescriptionReset = FindControl<wxBitmapButton>(this, "config_node_description_reset");
    c.nodeColourReset = FindControl<wxBitmapButton>(this, "config_node_colour_reset");
    c.orientationEnable = FindControl<wxCheckBox>(this, "config_orientation_enable");
    c.orientationCompass = FindControl<wxCheckBox>(this, "config_orientation_use_compass");
    c.orientationResetInRest = FindControl<wxCheckBox>(this, "config_orientation_reset_in_rest");
    c.orientationYaw = FindControl<wxTextCtrl>(this, "config_orientation_default_yaw");
    c.orientationAlgorithm = FindControl<wxChoice>(this, "config_orientation_algorithm");
    c.trackerNodes = FindControl<wxCheckBox>(this, "config_tracker_show_nodes");
    c.trackerAngles = FindControl<wxCheckBox>(this, "config_tracker_show_angles");
    c.trackerFrame = FindControl<wxCheckBox>(this, "config_tracker_show_frame");
    c.trackerAxes = FindControl<wxCheckBox>(this, "config_tracker_show_axes");
    c.trackerCustom = FindControl<wxCheckBox>(this, "config_tracker_custom_enable");
    c.trackerCustomFile = FindControl<wxTextCtrl>(this, "config_tracker_custom_file_textbox");
    c.trackerCustomFileButton = FindControl<wxButton>(this, "config_tracker_custom_file_button");
    c.trackerScale = FindControl<wxSlider>(this, "config_tracker_scale_factor");
    c.bodyPart = FindControl<wxChoice>(this, "config_body_part");
    c.bodyNode = FindControl<wxComboBox>(this, "config_body_node");
    c.bodyLength = FindControl<wxSlider>(this, "config_body_length");
    c.bodyWidth = FindControl<wxSlider>(this, "config_body_width");
    c.bodyDepth = FindControl<wxSlider>(this, "config_body_depth");
    c.bodyOffset = FindControl<wxChoice>(this, "config_body_offset");
    c.fftWindow = FindControl<wxChoice>(this, "config_fft_window");
    c.fftPower = FindControl<wxSpinCtrl>(this, "config_fft_power");
    c.fftScaleX = FindControl<wxChoice>(this, "config_fft_scale_x");
    c.fftScaleY = FindControl<wxChoice>(this, "config_fft_scale_y");
    c.fftInterval = FindControl<wxTextCtrl>(this, "config_fft_interval");
    c.fftRemoveDC = FindControl<wxCheckBox>(this, "config_fft_remove_dc");
    c.fftAveraging = FindControl<wxTextCtrl>(this, "config_fft_averaging");
    c.debugLevel = FindControl<wxChoice>(this, "config_advanced_debug_level");
    c.pdrEnable = FindControl<wxCheckBox>(this, "config_pdr_enable");
    for (const PreferencesTooltip& tip : kPreferencesTooltips) {
        // Only controls that were found enter the map; its size therefore tells InitializeTooltips
        // whether the table is complete.
        if (wxWindow* control = tip.find(this, tip.name)) {
            c.tipped[tip.name] = control;
        }
    }
}

void PreferencesDialog::LogUnavailable(const char* operation) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("Preferences: ") + operation + " resource unavailable");
}

// Takes the pointers an operation needs and reports whether none is null. However many are
// missing, a call writes a single log line, which names the operation and not the control. Callers
// return at once on false, before they dereference anything.
bool PreferencesDialog::ControlsFound(std::initializer_list<const wxWindow*> controls, const char* operation) const
{
    const bool found = std::find(controls.begin(), controls.end(), nullptr) == controls.end();
    if (!found) {
        LogUnavailable(operation);
    }
    return found;
}

// Sets all tooltips or none: one missing control leaves the whole dialog without them and writes a
// log line.
void PreferencesDialog::InitializeTooltips()
{
    const auto& tipped = m_controls->tipped;
    if (tipped.size() != std::size(kPreferencesTooltips)) {
        LogUnavailable("InitializeTooltips");
        return;
    }
    for (const PreferencesTooltip& tip : kPreferencesTooltips) {
        // Only the store box has a number to fill in: with timeoutStoreConfig at 5 its text ends
        // in "(5s after applying)".
        const wxString text = wxString(tip.name) == kPreferencesStoreTip
                                  ? wxString::Format(tip.text, m_mainFrame->GetConfig().timeoutStoreConfig)
                                  : wxString(tip.text);
        // at() finds each name, since the map's keys come from this same table and the sizes were
        // found equal.
        tipped.at(tip.name)->SetToolTip(text);
    }
}

// Adapts the freshly loaded dialog to the user mode and the system. It also acts on the main
// window: the renderer chosen here is applied at once, before the user presses anything.
void PreferencesDialog::Initialize()
{
    wxChoice* renderers = m_controls->renderer;
    if (!ControlsFound({m_controls->bodyPart, renderers}, "Initialize")) {
        return;
    }
    // In user modes 0 and 1 these tabs are deleted, not hidden, so their controls no longer exist.
    // RevertAll and OnButtonApply test the same mode and must stay in step with this condition.
    if (m_mainFrame->GetUserMode() <= 1) {
        RemoveTab("Body");
        RemoveTab("Advanced");
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // The stored renderer is compared by its display name, as the choice holds texts and not
    // enumeration values.
    const wxString stored =
        mpWindow::GetRendererStringFromEmum(static_cast<GraphicsRenderer>(settings.graphicsRenderer));
    renderers->Clear();
    int selected = wxNOT_FOUND;
    for (const GraphicsRenderer renderer : mpWindow::GetGraphicsRenderers()) {
        const wxString name = mpWindow::GetRendererStringFromEmum(renderer);
        // Each name is listed once, even if several renderers share it. The search respects letter
        // case.
        if (renderers->FindString(name, true) == wxNOT_FOUND) {
            const int index = renderers->Append(name);
            if (name == stored) {
                selected = index;
            }
        }
    }
    // With three renderers offered and no match, index 2 is selected. With none offered the result
    // is -1, which equals wxNOT_FOUND and leaves the choice without a selection.
    if (selected == wxNOT_FOUND) {
        // A renderer of another system gives way to the last one offered here.
        selected = static_cast<int>(renderers->GetCount()) - 1;
    }
    renderers->SetSelection(selected);
    // Read back from the selected text, so the main window gets the renderer the user sees, also
    // when the stored one was replaced. The stored setting itself is not changed here.
    const GraphicsRenderer applied = mpWindow::GetRendererEnumFromString(renderers->GetStringSelection());
    JournalCall("TavorinStudio", "SetHardwareAcceleration", applied, settings.antiAliasing);
    m_mainFrame->SetHardwareAcceleration(applied, settings.antiAliasing);

    if (m_mainFrame->GetUserMode() > 1) {
        // Fetched from m_controls only now and only in modes that keep the tab; in the lower modes
        // the control may have gone with its page.
        wxChoice* parts = m_controls->bodyPart;
        parts->Clear();
        // Parts are added in the order of their numbers, so an entry's position equals its segment
        // value as long as the choice is not sorted.
        for (unsigned part = 0; part < kPreferencesBodyParts; ++part) {
            parts->Append(BodySegment::GetSegmentName(static_cast<BodySegments_t>(part)));
        }
        parts->SetSelection(0);
    }
}

// Deletes each page with this label and then renews the control pointers. A label that matches no
// page changes nothing. Pointers fetched from m_controls before the call must not be used
// afterwards if they belong to the deleted page.
void PreferencesDialog::RemoveTab(const wxString& label)
{
    wxNotebook* tabs = m_controls->tabs;
    if (!ControlsFound({tabs}, "RemoveTab")) {
        return;
    }
    bool removed = false;
    // Runs from the last page to the first, because a deletion moves the later pages down. After
    // page 3 of five is deleted, the old page 4 becomes 3, but it was already checked and page 2
    // is next. The test comes before the decrement, so the unsigned counter stops cleanly at 0,
    // also for a notebook without pages.
    for (size_t page = tabs->GetPageCount(); page-- > 0;) {
        if (tabs->GetPageText(page) == label) {
            tabs->DeletePage(page);
            removed = true;
        }
    }
    if (removed) {
        // The page's controls went with it.
        FindControls();
    }
}

// Opens the dialog on the page with this label. A label that is not found, such as one of a
// removed tab, leaves the current page selected and the dialog is still shown.
void PreferencesDialog::ShowTab(const wxString& label)
{
    wxNotebook* tabs = m_controls->tabs;
    if (!ControlsFound({tabs}, "ShowTab")) {
        return;
    }
    for (size_t page = 0; page < tabs->GetPageCount(); ++page) {
        if (tabs->GetPageText(page) == label) {
            tabs->SetSelection(page);
        }
    }
    JournalCall("TavorinStudio", "ShowOnTop", "PreferencesDialog");
    TavorinStudio::ShowOnTop(this);
}

// Runs at the end of construction and after each close. The groups match those of OnButtonApply,
// so a new group of settings belongs in both methods. The last two are skipped in the modes where
// Initialize removed their tabs.
void PreferencesDialog::RevertAll()
{
    RevertGlobal();
    RevertGraph();
    RevertNodes();
    RevertOrientation();
    RevertTracker();
    RevertFFT();
    if (m_mainFrame->GetUserMode() > 1) {
        RevertBody();
        RevertAdvanced();
    }
}

// Applies the groups one after the other and leaves the dialog open. No result is checked between
// them, so one group does not hold back the next.
void PreferencesDialog::OnButtonApply(wxCommandEvent&)
{
    ApplyGlobal();
    ApplyGraph();
    ApplyNodes();
    ApplyOrientation();
    ApplyTracker();
    ApplyFFT();
    if (m_mainFrame->GetUserMode() > 1) {
        ApplyBody();
        ApplyAdvanced();
    }
}

void PreferencesDialog::OnButtonClose(wxCommandEvent&)
{
    // Hidden first, so the user does not see the fields change back while the window closes.
    Show(false);
    RevertAll();
}

void PreferencesDialog::OnClose(wxCloseEvent&)
{
    // Not passed on: the main window keeps the one instance.
    Show(false);
    RevertAll();
}

void PreferencesDialog::OnSize(wxSizeEvent& event)
{
    Refresh();
    // Passing the event on lets the toolkit lay out the controls for the new size; without it they
    // would stay where they were.
    event.Skip();
}
