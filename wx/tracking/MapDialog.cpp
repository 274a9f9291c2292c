/*
 * Fills the map window's controls from the configuration, takes edits back into it and keeps the
 * window's geometry there. The constructor loads the dialog, adapts it to the user mode, fills it
 * through OnReset and OnShowSettings, and binds the handlers after that. TavorinStudioConfig is
 * the shared state: OnReset copies it into the controls, while OnApply parses the text fields back
 * and then calls OnMapSelection so that the view follows. InitializePDR brings the step listener
 * in line with the configured switch, and the destructor detaches that listener before the window
 * goes.
 */
#include "wx/tracking/MapDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "calc/pdr/PDR_API.h"
#include "wx/app/FindControl.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/WindowPlacement.h"
#include "wx/app/WindowRules.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapPageText.h"

namespace {

// The controls the constructor needs; without one of them the window stays bare.
const char* const kRequiredControls[] = {
    "map_toggle_settings_panel1", "map_toggle_settings_panel2", "map_toggle_settings_panel3",
    "map_toggle_settings_panel4", "map_view_map", "map_view_image", "map_view_plot_gps", "map_view_plot_pdr",
    "map_show_pdr", "map_show_gps", "map_show_pdr_markers", "map_show_gps_markers", "map_show_gps_auto_fit",
    "map_show_gps_filter", "map_plots_gps_autoupdate", "map_plots_pdr_autoupdate", "map_img_src_browse", "map_apply",
    "map_reset", "map_clear_tracks", "map_fit_tracks", "map_reload", "map_reset_pdr", "map_clear_gps_plots",
    "map_clear_pdr_plots", "map_toggle_gps_plots", "map_toggle_pdr_plots", "map_pdr_settings"};

// The order matters: OnShowSettings treats entry 0 as the toggle that belongs to the open panel
// and entries 1 to 3 as the ones that stand in while it is closed.
const char* const kToggles[] = {"map_toggle_settings_panel1", "map_toggle_settings_panel2",
                                "map_toggle_settings_panel3", "map_toggle_settings_panel4"};
// The index of a view is its mapSelection value: 0 map, 1 image, 2 GNSS plots, 3 PDR plots.
// OnReset relies on this, and OnMapSelection lists the same four in the same order.
const char* const kViews[] = {"map_view_map", "map_view_image", "map_view_plot_gps", "map_view_plot_pdr"};

struct Tooltip {
    const char* control;
    const char* text;
};

// Each name here must exist in the dialog, or InitializeTooltips sets none of the texts.
const Tooltip kTooltips[] = {
    {"map_toggle_settings_panel1", "Hide the settings panel."},
    {"map_toggle_settings_panel2", "Show the settings panel."},
    {"map_toggle_settings_panel3", "Show the settings panel."},
    {"map_toggle_settings_panel4", "Show the settings panel."},
    {"map_view_map", "Show the world map."},
    {"map_view_image", "Show the image."},
    {"map_view_plot_gps", "Show the GNSS plots."},
    {"map_view_plot_pdr", "Show the PDR plots."},
    {"map_show_pdr", "Show the PDR track."},
    {"map_show_gps", "Show the GNSS track."},
    {"map_show_pdr_markers", "Show PDR markers on the track."},
    {"map_show_gps_markers", "Show GNSS markers on the track."},
    {"map_show_gps_auto_fit", "Automatically fit the track(s) on the screen (every 3s)."},
    {"map_show_gps_filter", "Show invalid GNSS data in map and plots.\nNote: GNSS does need a time fix."},
    {"map_plots_gps_autoupdate", "Automatically fit the plots to new data."},
    {"map_plots_pdr_autoupdate", "Automatically fit the plots to new data."},
    {"map_start_coord", "The start-coordinate for the PDR track on the map (format x;y)."},
    {"map_start_heading", "The initial heading for the PDR track on the map (value in degrees)."},
    {"map_img_start_coord", "The start-coordinate for the PDR track on the image (format x;y)."},
    {"map_img_start_heading", "The initial heading for the PDR track on the image (value in degrees)."},
    {"map_pdr_marker_heading", "Offset applied to the heading of the PDR markers (value in degrees)"},
    {"map_img_src", "The source of the image."},
    {"map_img_bounds", "The image boundaries in meters (format x;y;w;h).\nThe first two values are the bottom-left "
                       "coordinates, then the width and height."},
    {"map_img_src_browse", "Browse for an image."},
    {"map_apply", "Apply the PDR settings."},
    {"map_reset", "Revert the changed PDR settings."},
    {"map_clear_tracks", "Clear the track(s)."},
    {"map_fit_tracks", "Fit the track(s) on the screen."},
    {"map_reload", "Reload the map."},
    {"map_toggle_gps_plots", "Show or hide plots."},
    {"map_toggle_pdr_plots", "Show or hide plots."},
};

// OnReset and OnApply address these fields by number, so a change of order here must be carried
// into both.
const char* const kPanelFields[] = {"map_start_coord",        "map_start_heading", "map_img_start_coord",
                                    "map_img_start_heading",  "map_pdr_marker_heading", "map_img_src",
                                    "map_img_bounds"};

// The seven text fields of the panel, in kPanelFields order; false when one is missing.
bool FindPanelFields(wxWindow* window, wxTextCtrl* (&fields)[7])
{
    // The 7 matches kPanelFields and the arrays of the callers; adding a field means changing all
    // of them.
    for (std::size_t index = 0; index < 7; ++index) {
        fields[index] = FindControl<wxTextCtrl>(window, kPanelFields[index]);
        if (fields[index] == nullptr) {
            // Entries before the missing one are already filled by now, so a caller must not use
            // the array after false.
            return false;
        }
    }
    return true;
}

// Takes the field's numbers when they are valid, and marks it either way.
bool ApplyNumbers(wxTextCtrl* field, std::size_t count, std::vector<double>& numbers)
{
    // The callers read the numbers after a true result alone, and then expect exactly count of
    // them, for instance two for a coordinate.
    const bool valid = studio::map::ParseNumbers(field->GetValue(), count, numbers);
    // wxNullColour gives the field its default background back, so a corrected entry loses its red
    // mark on the next apply.
    field->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0));
    // Setting a background colour does not repaint a control by itself.
    field->Refresh();
    return valid;
}

}  // namespace

// The order of the steps counts. The resource must be loaded before a control can be found, and
// the configured view must be corrected for the user mode before OnReset copies it into the radio
// buttons. A missing control ends construction before BindControls, so no handler can run on a
// half-built window.
MapDialog::MapDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "MapDialog");
    for (const char* name : kRequiredControls) {
        if (FindWindow(name) == nullptr) {
            m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: Constructor resource unavailable");
            return;
        }
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (m_mainFrame->GetUserMode() < 2) {
        HidePDRSettings();
        // Below user mode 2 the image and PDR plot views are hidden, so a stored choice of one of
        // them moves to its neighbour that stays visible: 1 becomes 0 and 3 becomes 2. The
        // corrected value is written to the configuration itself.
        if (settings.mapSelection == 1) {
            settings.mapSelection = 0;
        } else if (settings.mapSelection == 3) {
            settings.mapSelection = 2;
        }
        // With the PDR plot view hidden a single plot view is left, so its label need not say
        // which one it is.
        FindWindow("map_view_plot_gps")->SetLabel("Plot");
        wxWindow* filter = FindWindow("map_show_gps_filter");
        if (wxSizer* holder = filter->GetContainingSizer()) {
            // Puts an empty stretching item at position 1 of the filter's sizer; its proportion of
            // 1 takes up spare room there.
            holder->Insert(1, 0, 0, 1);
        }
    }
    // The address has to be ready before the window is first shown, because OnShow loads it into
    // the web view.
    InitURL();
    InitializeTooltips();
    auto* pdrSettings = FindControl<wxBitmapButton>(this, "map_pdr_settings");
    if (pdrSettings != nullptr) {
        const wxSize iconSize(16, 16);
        // The last argument tells the two pictures apart: false for the normal button, true for
        // the disabled one.
        pdrSettings->SetBitmap(TavorinStudio::GetBitmapBundle("preferences-system-4", iconSize, false));
        pdrSettings->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("preferences-system-4", iconSize, true));
        pdrSettings->SetBitmapPosition(wxLEFT);
    }
    wxCommandEvent noEvent;
    // The handlers can be called directly with an empty event; OnReset ignores its argument.
    OnReset(noEvent);
    wxCommandEvent showSettings;
    // OnShowSettings reads the wanted state from the event's number, as it would from a clicked
    // check box, so the stored state is passed the same way.
    showSettings.SetInt(settings.mapShowSettings ? 1 : 0);
    OnShowSettings(showSettings);
    BindControls();

    // A coordinate of -1 is wxDefaultCoord and leaves that coordinate as it is.
    Move(settings.mapX, settings.mapY);
    // Only the pair -1 and -1 stands for no stored place. With mapX -1 and mapY 40 the window
    // still counts as placed.
    if (settings.mapX != -1 || settings.mapY != -1) {
        KeepOwnPlace(*this);
    }
    // The stored size went through myToDIP in OnSize or StoreWindowParameters, so it has to come
    // back through myFromDIP. FitOnDisplay follows once both place and size are set.
    SetSize(TavorinStudio::myFromDIP(this, wxSize(settings.mapWidth, settings.mapHeight)));
    FitOnDisplay(this);
    // Both auto-update boxes start ticked in each new window; their state is not read from the
    // configuration here.
    FindControl<wxCheckBox>(this, "map_plots_gps_autoupdate")->SetValue(true);
    FindControl<wxCheckBox>(this, "map_plots_pdr_autoupdate")->SetValue(true);
    InitializePlots();
    // Deferred to the event loop, so the listener that gets a pointer to this window is created
    // after the constructor has finished.
    CallAfter([this] { InitializePDR(); });
}

MapDialog::~MapDialog()
{
    // A core thread may be delivering a step right now: once detached, the
    // listener posts nothing more to this window.
    if (m_pdrListener) {
        // Detaching comes before the removal: according to its contract, no call of StepDetected
        // reaches the window once Detach has returned, whatever the library still does with the
        // listener.
        m_pdrListener->Detach();
    }
    // Step tracking itself stays on: the library's shut-down switches it off.
    GetGuiLibrary().PDRRemoveListener(m_pdrListener);
    m_pdrListener.reset();
    ClearLayers();
}

// Command events travel up from a control to the dialog, so binding here with the control's XRC id
// is enough and the controls themselves need no handlers. The constructor calls this once; a
// second call would make each handler run twice per event.
void MapDialog::BindControls()
{
    // Must be bound before the window is first shown, since OnShow creates the web view on that
    // occasion.
    Bind(wxEVT_SHOW, &MapDialog::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &MapDialog::OnClose, this);
    Bind(wxEVT_SIZE, &MapDialog::OnSize, this);
    Bind(wxEVT_ICONIZE, &MapDialog::OnIconize, this);
    Bind(wxEVT_DPI_CHANGED, &MapDialog::OnDPIChanged, this);
    for (const char* toggle : kToggles) {
        // All four toggles share one handler, which tells the wanted state from the event and not
        // from the toggle that sent it.
        Bind(wxEVT_CHECKBOX, &MapDialog::OnShowSettings, this, XRCID(toggle));
    }
    for (const char* view : kViews) {
        Bind(wxEVT_RADIOBUTTON, &MapDialog::OnMapSelection, this, XRCID(view));
    }
    for (const char* track : {"map_show_pdr", "map_show_gps", "map_show_pdr_markers", "map_show_gps_markers"}) {
        Bind(wxEVT_CHECKBOX, &MapDialog::OnPdrGpsCheckBox, this, XRCID(track));
    }
    Bind(wxEVT_CHECKBOX, &MapDialog::OnAutoFitGPSTrack, this, XRCID("map_show_gps_auto_fit"));
    Bind(wxEVT_CHOICE, &MapDialog::OnGPSFilter, this, XRCID("map_show_gps_filter"));
    Bind(wxEVT_BUTTON, &MapDialog::OnBrowseImage, this, XRCID("map_img_src_browse"));
    Bind(wxEVT_BUTTON, &MapDialog::OnApply, this, XRCID("map_apply"));
    Bind(wxEVT_BUTTON, &MapDialog::OnReset, this, XRCID("map_reset"));
    Bind(wxEVT_BUTTON, &MapDialog::OnFitTracks, this, XRCID("map_fit_tracks"));
    Bind(wxEVT_BUTTON, &MapDialog::OnReload, this, XRCID("map_reload"));
    Bind(wxEVT_BUTTON, &MapDialog::OnResetPDR, this, XRCID("map_reset_pdr"));
    Bind(wxEVT_BUTTON, &MapDialog::OnPDRSettings, this, XRCID("map_pdr_settings"));
    Bind(wxEVT_BUTTON, &MapDialog::OnClearTracks, this, XRCID("map_clear_tracks"));
}

void MapDialog::InitializeTooltips()
{
    // The first pass only checks, so the dialog gets either all tooltips or none. The table also
    // names text fields that the constructor does not require, which is why the check is repeated
    // here.
    for (const Tooltip& tooltip : kTooltips) {
        if (FindWindow(tooltip.control) == nullptr) {
            m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: InitializeTooltips resource unavailable");
            return;
        }
    }
    for (const Tooltip& tooltip : kTooltips) {
        FindWindow(tooltip.control)->SetToolTip(tooltip.text);
    }
}

void MapDialog::HidePDRSettings()
{
    const char* const hidden[] = {"map_view_image", "map_settings_pdr_panel", "map_show_pdr",
                                  "map_show_pdr_markers", "map_reset_pdr", "map_view_plot_pdr"};
    // As with the tooltips, everything is looked up before anything changes: if one control is
    // missing, none is hidden.
    for (const char* name : hidden) {
        if (FindWindow(name) == nullptr) {
            m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: HidePDRSettings resource unavailable");
            return;
        }
    }
    for (const char* name : hidden) {
        FindWindow(name)->Hide();
    }
}

// The panel and toggle 0 are visible together, and the other three toggles are visible when they
// are not. The constructor uses this to restore the stored state, the check boxes to change it.
void MapDialog::OnShowSettings(wxCommandEvent& event)
{
    wxWindow* panel = FindWindow("map_settings_panel");
    wxCheckBox* toggles[4] = {};
    for (std::size_t index = 0; index < 4; ++index) {
        toggles[index] = FindControl<wxCheckBox>(this, kToggles[index]);
    }
    if (panel == nullptr || toggles[0] == nullptr || toggles[1] == nullptr || toggles[2] == nullptr ||
        toggles[3] == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnShowSettings resource unavailable");
        return;
    }
    const bool shown = event.GetInt() != 0;
    panel->Show(shown);
    toggles[0]->Show(shown);
    for (std::size_t index = 1; index < 4; ++index) {
        toggles[index]->Show(!shown);
    }
    // All four get the same value, so the next click on a visible one asks for the opposite. With
    // the panel open toggle 0 is ticked; clicking it unticks it, the event carries 0 and the panel
    // closes. Toggles 1 to 3 then appear unticked, and a click on one carries 1. SetValue sends no
    // event, so this does not call the handler again.
    for (wxCheckBox* toggle : toggles) {
        toggle->SetValue(shown);
    }
    m_mainFrame->GetConfig().mapShowSettings = shown;
    // Showing and hiding does not move the neighbours; the sizers have to be run again to hand out
    // the room.
    Layout();
}

// Discards what was typed but not applied by writing the configuration back into the controls. The
// constructor uses it for the first filling too. Nothing changes unless every control is found.
void MapDialog::OnReset(wxCommandEvent&)
{
    wxRadioButton* views[4] = {};
    for (std::size_t index = 0; index < 4; ++index) {
        views[index] = FindControl<wxRadioButton>(this, kViews[index]);
    }
    auto* showPdr = FindControl<wxCheckBox>(this, "map_show_pdr");
    auto* showGps = FindControl<wxCheckBox>(this, "map_show_gps");
    auto* showPdrMarkers = FindControl<wxCheckBox>(this, "map_show_pdr_markers");
    auto* showGpsMarkers = FindControl<wxCheckBox>(this, "map_show_gps_markers");
    auto* autoFit = FindControl<wxCheckBox>(this, "map_show_gps_auto_fit");
    auto* filter = FindControl<wxChoice>(this, "map_show_gps_filter");
    wxTextCtrl* fields[7] = {};
    if (views[0] == nullptr || views[1] == nullptr || views[2] == nullptr || views[3] == nullptr ||
        showPdr == nullptr || showGps == nullptr || showPdrMarkers == nullptr || showGpsMarkers == nullptr ||
        autoFit == nullptr || filter == nullptr || !FindPanelFields(this, fields)) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnReset resource unavailable");
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    for (std::size_t index = 0; index < 4; ++index) {
        views[index]->SetValue(static_cast<int>(index) == settings.mapSelection);
    }
    showPdr->SetValue(settings.mapShowPDRtracks);
    showGps->SetValue(settings.mapShowGPStracks);
    showPdrMarkers->SetValue(settings.mapShowPDRmarkers);
    showGpsMarkers->SetValue(settings.mapShowGPSmarkers);
    autoFit->SetValue(settings.mapAutoFitTrack);
    filter->SetSelection(static_cast<int>(settings.mapShowGPSFilter));

    using studio::map::ScriptNumber;
    // ChangeValue sets the text without sending a text event, unlike SetValue. Pairs are joined
    // with a semicolon, the separator the tooltips ask the user for.
    fields[0]->ChangeValue(ScriptNumber(settings.mapPDRstartCoordX) + ";" + ScriptNumber(settings.mapPDRstartCoordY));
    fields[1]->ChangeValue(ScriptNumber(settings.mapPDRstartHeading));
    fields[2]->ChangeValue(ScriptNumber(settings.mapImgPDRstartCoordX) + ";" +
                           ScriptNumber(settings.mapImgPDRstartCoordY));
    fields[3]->ChangeValue(ScriptNumber(settings.mapImgPDRstartHeading));
    fields[4]->ChangeValue(ScriptNumber(settings.mapPDRmarkerHeadingOffset));
    fields[5]->ChangeValue(settings.mapImageSource);
    fields[6]->ChangeValue(ScriptNumber(settings.mapImgBoundsX1) + ";" + ScriptNumber(settings.mapImgBoundsY1) + ";" +
                           ScriptNumber(settings.mapImgBoundsX2) + ";" + ScriptNumber(settings.mapImgBoundsY2));
    // The marker offset and the image source keep their marks.
    for (const std::size_t index : {0, 1, 2, 3, 6}) {
        fields[index]->SetBackgroundColour(wxNullColour);
    }
    Refresh();
}

// Each field is judged on its own: a bad one turns red and its setting keeps the old value, while
// the valid ones are still stored. Besides the button, OnSetStartCoord calls this after a position
// has come from the page.
void MapDialog::OnApply(wxCommandEvent&)
{
    wxTextCtrl* fields[7] = {};
    if (!FindPanelFields(this, fields)) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: OnApply resource unavailable");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // One vector serves all fields in turn, so its numbers must be copied into the settings before
    // the next ApplyNumbers call.
    std::vector<double> numbers;
    if (ApplyNumbers(fields[0], 2, numbers)) {
        settings.mapPDRstartCoordX = numbers[0];
        settings.mapPDRstartCoordY = numbers[1];
    }
    if (ApplyNumbers(fields[1], 1, numbers)) {
        settings.mapPDRstartHeading = numbers[0];
    }
    if (ApplyNumbers(fields[2], 2, numbers)) {
        settings.mapImgPDRstartCoordX = numbers[0];
        settings.mapImgPDRstartCoordY = numbers[1];
    }
    if (ApplyNumbers(fields[3], 1, numbers)) {
        settings.mapImgPDRstartHeading = numbers[0];
    }
    if (ApplyNumbers(fields[4], 1, numbers)) {
        settings.mapPDRmarkerHeadingOffset = numbers[0];
    }
    // The source is stored as typed, with no check here; OnMapSelection later decides whether it
    // names an existing file.
    settings.mapImageSource = fields[5]->GetValue();
    if (ApplyNumbers(fields[6], 4, numbers)) {
        settings.mapImgBoundsX1 = numbers[0];
        settings.mapImgBoundsY1 = numbers[1];
        settings.mapImgBoundsX2 = numbers[2];
        settings.mapImgBoundsY2 = numbers[3];
    }
    Refresh();
    wxCommandEvent selection;
    selection.SetInt(settings.mapSelection);
    // Runs the view choice again so that new settings take effect at once. The view itself comes
    // from the radio buttons, which OnMapSelection reads in preference to the stored value.
    OnMapSelection(selection);
}

// May be called repeatedly: the listener is created or removed only when the switch and the
// listener disagree, and otherwise just the parameters are passed on. Below user mode 2 it leaves
// the library and the label alone.
void MapDialog::InitializePDR()
{
    auto* info = FindControl<wxStaticText>(this, "map_pdr_info");
    if (info == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "MapDialog: InitializePDR resource unavailable");
        return;
    }
    if (m_mainFrame->GetUserMode() < 2) {
        return;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    info->SetLabel(wxString::Format("PDR %s", settings.pdrEnabled ? "Enabled" : "Disabled"));
    // The new text can differ in width, so the parent has to arrange its children again.
    info->GetParent()->Layout();
    GuiLibrary& library = GetGuiLibrary();
    if (settings.pdrEnabled && !m_pdrListener) {
        // Kept as a shared pointer because the same object is handed to the library and needed
        // again for its removal.
        m_pdrListener = std::make_shared<MyPDRListener>(this);
        library.PDREnable(true);
        library.PDRAddListener(m_pdrListener);
    } else if (!settings.pdrEnabled && m_pdrListener) {
        // Switching off starts by detaching, so a step that arrives during the removal no longer
        // reaches the window.
        m_pdrListener->Detach();
        library.PDRRemoveListener(m_pdrListener);
        library.PDREnable(false);
        m_pdrListener.reset();
    }
    // Reached with tracking on or off, so changed parameters are passed on even when the switch
    // stayed the same.
    library.PDRSetSettings(settings.pdrSettings, L"", 0);
}

void MapDialog::OnResetPDR(wxCommandEvent&) { GetGuiLibrary().PDRReset(m_mainFrame->GetSerial().ToStdWstring(), 0); }

void MapDialog::OnPDRSettings(wxCommandEvent& event)
{
    event.SetString("Advanced");
    m_mainFrame->OnPreferences(event);
}

void MapDialog::OnSize(wxSizeEvent& event)
{
    // The size of a maximized window is not stored, which keeps the last normal size for the next
    // start.
    if (!IsMaximized()) {
        const wxSize size = TavorinStudio::myToDIP(this, GetSize());
        TavorinStudioConfig& settings = m_mainFrame->GetConfig();
        settings.mapWidth = size.x;
        settings.mapHeight = size.y;
    }
    m_iconized = false;
    // Deferred until this size event has been dealt with. The skipped event lets the dialog lay
    // out its children first, so the plots are fitted to their new size and not to the old one.
    CallAfter([this] { FitLayers(); });
    event.Skip();
}

void MapDialog::OnIconize(wxIconizeEvent& event) { m_iconized = event.IsIconized(); }

void MapDialog::OnDPIChanged(wxDPIChangedEvent& event) { event.Skip(); }

// Writes the position as well as the size, while OnSize writes the size alone. OnClose calls it
// before hiding the window.
void MapDialog::StoreWindowParameters()
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const wxPoint position = GetPosition();
    const wxSize size = TavorinStudio::myToDIP(this, GetSize());
    settings.mapX = position.x;
    settings.mapY = position.y;
    settings.mapWidth = size.x;
    settings.mapHeight = size.y;
}

// The close event is not skipped, so wxDialog's own close handling does not follow.
void MapDialog::OnClose(wxCloseEvent&)
{
    // Closing only hides: tracks, plots and the page stay.
    StoreWindowParameters();
    // Hiding sends a show event too, which OnShow leaves alone because IsShown is false.
    // m_firstShow stays false, so showing the window again reuses the web view.
    Hide();
}
