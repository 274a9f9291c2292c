/*
 * Builds the application's main window from its XML resource, wires up its menus, sliders and
 * timer, and takes the window down again. The constructor finds the named controls, creates the
 * panes, log, legend and plots and applies the stored settings; SetOptions then applies the user
 * mode and creates dialogs, and ShowGUI puts the window on screen. The methods share m_settings:
 * the toolbox switches, the size handler and the splitter code write into it as the user works,
 * and OnCloseWindow writes it to the settings file. Closing stops the listener and timer before
 * anything is stored, and the destructor releases the dialogs afterwards.
 */
#include "wx/frame/TavorinStudio.h"

#include <boost/program_options/variables_map.hpp>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "calc/FFT.h"
#include "data/DeviceInfo.h"
#include "dll/DebugLog.h"
#include "dll/OrientationSettings.h"
#include "dll/Version.h"
#include "wx/app/AboutDialog.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/app/MessageBox.h"
#include "wx/app/MyDockArtProvider.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/SashPaint.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/devices/CalibrationDialog.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionWatcher.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/devices/SocketDialog.h"
#include "wx/devices/TEDSHandler.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/MATSettings.h"
#include "wx/files/ReplayDialog.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

namespace {

// The controls without which the frame has no panes, bindings or timer.
const char* const kRequiredControls[] = {"panel_container",   "panel_toolbox", "zoom_slider", "pan_slider",
                                         "panel_status_list", "panel_legend",  "splitter_main"};

using MenuHandler = void (TavorinStudio::*)(wxCommandEvent&);

// Pairs the resource name of a menu item with its handler. Names are turned into numeric ids only
// when BindHandlers runs.
struct MenuBinding {
    const char* item;
    MenuHandler handler;
};

// Several items may share one handler, as the three record items do with OnLoggingConfig. A new
// menu item needs a row here under the same name as in the resource, since the name is the only
// link between the two.
const MenuBinding kMenuBindings[] = {
    {"menu_file_connect", &TavorinStudio::OnConnectionDialog},
    {"menu_file_record", &TavorinStudio::OnLoggingConfig},
    {"menu_file_record_file", &TavorinStudio::OnLoggingConfig},
    {"menu_file_record_flash", &TavorinStudio::OnLoggingConfig},
    {"menu_file_download", &TavorinStudio::OnLoggingDownload},
    {"menu_file_upload", &TavorinStudio::OnLoggingUpload},
    {"menu_file_export", &TavorinStudio::OnLoggingConvert},
    {"menu_file_fill_loss", &TavorinStudio::OnLoggingFillLoss},
    {"menu_file_replay", &TavorinStudio::OnReplay},
    {"menu_file_socket", &TavorinStudio::OnSocketDialog},
    {"menu_file_workspace", &TavorinStudio::OnProjectManager},
    {"menu_file_exit", &TavorinStudio::OnQuit},
    {"menu_config_settings", &TavorinStudio::OnSensorConfig},
    {"menu_config_iosettings", &TavorinStudio::OnIOConfig},
    {"menu_config_prefs", &TavorinStudio::OnPreferences},
    {"menu_config_calibrate", &TavorinStudio::OnCalibration},
    {"menu_config_store", &TavorinStudio::OnConfigStore},
    {"menu_config_restore", &TavorinStudio::OnConfigRestore},
    {"menu_config_format", &TavorinStudio::OnConfigFormat},
    {"menu_config_status", &TavorinStudio::OnStatusRequest},
    {"menu_config_power_down", &TavorinStudio::OnPowerDownRequest},
    {"menu_config_enable_mon", &TavorinStudio::OnEnableMonitoringRequest},
    {"menu_config_disable_mon", &TavorinStudio::OnDisableMonitoringRequest},
    {"menu_config_service", &TavorinStudio::OnService},
    {"menu_config_scheduler", &TavorinStudio::OnScheduler},
    {"menu_view_wizard", &TavorinStudio::OnLayoutWizard},
    {"menu_view_tracker", &TavorinStudio::OnTracker},
    {"menu_view_tof", &TavorinStudio::OnTOFDialog},
    {"menu_view_map", &TavorinStudio::OnMapDialog},
    {"menu_view_status", &TavorinStudio::OnDetailedStatus},
    {"menu_view_check_zoom", &TavorinStudio::OnToolboxHideZoom},
    {"menu_view_check_rtc", &TavorinStudio::OnToolboxHideRtc},
    {"menu_view_check_log_legend", &TavorinStudio::OnToolboxHideLegendAndLog},
    {"menu_view_icon_hide", &TavorinStudio::OnToolbarIconSize},
    {"menu_view_icon_small", &TavorinStudio::OnToolbarIconSize},
    {"menu_view_icon_medium", &TavorinStudio::OnToolbarIconSize},
    {"menu_view_icon_large", &TavorinStudio::OnToolbarIconSize},
    {"menu_view_icon_text", &TavorinStudio::OnToolbarIconSize},
    {"menu_view_icon_showIO", &TavorinStudio::OnToolbarToggleIOButtons},
    {"menu_view_show", &TavorinStudio::OnCheckShowNode},
    {"menu_view_clear", &TavorinStudio::OnClearData},
    {"menu_view_fullscreen", &TavorinStudio::OnFullScreen},
    {"menu_help_about", &TavorinStudio::OnAbout},
    {"menu_help_manual", &TavorinStudio::OnManual},
    {"menu_help_firmware", &TavorinStudio::OnFirmware},
    {"menu_help_update", &TavorinStudio::OnCheckUpdates},
    {"menu_help_software", &TavorinStudio::OnSoftwareWebsite},
};

// The content gets proportion 1 and wxEXPAND, so it takes up the free height and the full width of
// the panel.
void FillPanel(wxWindow* panel, wxWindow* content)
{
    // A panel that already has a sizer from the resource keeps it, and the content is added after
    // what is there.
    if (panel->GetSizer() == nullptr) {
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    panel->GetSizer()->Add(content, 1, wxEXPAND);
}

// Makes the event a check item in a menu would send, with 1 or 0 as its integer. The constructor
// uses it to run the toolbox handlers without a click.
wxCommandEvent CheckEvent(bool checked)
{
    wxCommandEvent event(wxEVT_MENU);
    event.SetInt(checked ? 1 : 0);
    return event;
}

}  // namespace

// The order matters: controls are checked before they are used, handlers are bound before the
// timer starts, and the window is positioned before it is fitted to a display and maximised.
TavorinStudio::TavorinStudio(TavorinStudioConfig& settings, wxConfigBase* settingsFile)
    : m_settings(settings), m_settingsFile(settingsFile)
{
    // Created ahead of BindHandlers, which needs the timer's id to bind OnTimer.
    m_timer = std::make_unique<wxTimer>(this);
    if (!wxXmlResource::Get()->LoadFrame(this, nullptr, "MainFrame")) {
        // Without the resource an empty frame is still created, so the object is a real window. It
        // has no child controls, so the check that follows fails and the constructor stops there.
        Create(nullptr, wxID_ANY, "Tavorin Studio");
    }
    if (!FindLayoutControls()) {
        ReportUnavailable("Constructor");
        // Past this point the controls are taken for granted. Leaving here means no handler is
        // bound, the timer never starts and m_auiManager stays null, which is why the destructor
        // tests it.
        return;
    }
    m_auiManager = std::make_shared<wxAuiManager>(this, 0);
    m_auiManager->AddPane(FindWindow("splitter_main"),
                          wxAuiPaneInfo().Name("panel_content").CenterPane().Resizable().PaneBorder(false));
    // The manager takes ownership of the art provider and deletes it, so no pointer is kept here.
    m_auiManager->SetArtProvider(new MyDockArtProvider);
    // Pane and art changes take effect only with Update.
    m_auiManager->Update();
    for (const char* name : {"splitter_main", "splitter_log_legend"}) {
        if (auto* splitter = dynamic_cast<wxSplitterWindow*>(FindWindow(name))) {
            PaintSashOnlyWhereExposed(*splitter);
        }
    }

    BindHandlers();
    InitDropdownMenus();

    // The log pane and the node legend.
    wxWindow* logPanel = FindWindow("panel_status_list");
    m_statusList = new StatusListCtrl(this, logPanel);
    FillPanel(logPanel, m_statusList);
    m_statusList->Initialize();
    wxWindow* legendPanel = FindWindow("panel_legend");
    m_legend = new LegendListCtrl(this, legendPanel);
    FillPanel(legendPanel, m_legend);
    m_legend->Initialize();

    InitPlots();

    GuiLibrary& library = GetGuiLibrary();
    library.FFTInit(m_settings.plotUpdateFFTpower, m_settings.plotUpdateFFTinterval,
                    static_cast<tavorin::FFTWindowFunction>(m_settings.plotUpdateFFTwindow),
                    m_settings.plotUpdateFFTremoveDC);
    library.OrientationEnable(m_settings.enableOrientation);
    library.OrientationUpdateSettings(m_settings.orientationSettings, L"", 0, true);

    ResetZoomToSettings();
    auto* panSlider = static_cast<wxSlider*>(FindWindow("pan_slider"));
    // The slider has 500 positions, 0 to 499, and starts at the right-hand end.
    panSlider->SetMin(0);
    panSlider->SetMax(499);
    panSlider->SetValue(499);

    // The stored rectangle goes in first because FitToDisplay judges the frame by its current
    // position and size. Maximising comes last, so the normal rectangle is already set when the
    // user restores the window.
    SetPosition(wxPoint(m_settings.windowX, m_settings.windowY));
    SetSize(wxSize(m_settings.windowWidth, m_settings.windowHeight));
    FitToDisplay();
    if (m_settings.windowMax) {
        Maximize(true);
    }
    m_timer->Start(static_cast<int>(GetGuiTimerIntervalSetting()), wxTIMER_CONTINUOUS);

    if (const wxBitmap icon = GetBitmap("Tavorin_icon", wxSize(32, 32)); icon.IsOk()) {
        wxIcon windowIcon;
        windowIcon.CopyFromBitmap(icon);
        SetIcon(windowIcon);
    }
    SetPlotAppearance(m_settings.plotAppearance);

    // The stored switches go through the same handlers as a menu click. Each handler writes back
    // the value it was given and calls UpdateSplitters, which reads all three switches; they are
    // already loaded, so the first call does not act on a half-set state.
    wxCommandEvent legendAndLog = CheckEvent(m_settings.toolboxShowLegendAndLog);
    OnToolboxHideLegendAndLog(legendAndLog);
    wxCommandEvent clock = CheckEvent(m_settings.toolboxShowRTC);
    OnToolboxHideRtc(clock);
    wxCommandEvent zoom = CheckEvent(m_settings.toolboxShowZoom);
    OnToolboxHideZoom(zoom);

    FindWindow("panel_toolbox")->Layout();
    FindWindow("panel_container")->Layout();
    Layout();
    InitializeTooltips();
}

TavorinStudio::~TavorinStudio()
{
    // The manager has hooked itself into the frame's event handling and must be detached while the
    // frame still exists.
    if (m_auiManager) {
        m_auiManager->UnInit();
    }
    // Also set here for a frame that is destroyed without passing through OnCloseWindow.
    m_quiting = true;
    ReleaseMembers();
}

// Guards the unchecked uses elsewhere: the constructor's static_cast of the pan slider and the
// direct FindWindow calls in BindHandlers rely on these names and types. The log and legend
// splitter and the clock buttons are not required, so code using them tests for null.
bool TavorinStudio::FindLayoutControls()
{
    for (const char* name : kRequiredControls) {
        if (FindWindow(name) == nullptr) {
            return false;
        }
    }
    return dynamic_cast<wxSlider*>(FindWindow("zoom_slider")) != nullptr &&
           dynamic_cast<wxSlider*>(FindWindow("pan_slider")) != nullptr &&
           dynamic_cast<wxSplitterWindow*>(FindWindow("splitter_main")) != nullptr;
}

void TavorinStudio::BindHandlers()
{
    Bind(wxEVT_CLOSE_WINDOW, &TavorinStudio::OnCloseWindow, this);
    Bind(wxEVT_SIZE, &TavorinStudio::OnSize, this);
    Bind(wxEVT_ICONIZE, &TavorinStudio::OnIconize, this);
    // Bound to this timer's id, so events of another timer sent to the frame do not reach OnTimer
    // through this binding.
    Bind(wxEVT_TIMER, &TavorinStudio::OnTimer, this, m_timer->GetId());
    Bind(wxEVT_DPI_CHANGED, &TavorinStudio::OnDPIChanged, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &TavorinStudio::OnSysColourChanged, this);
    FindWindow("zoom_slider")->Bind(wxEVT_SLIDER, &TavorinStudio::OnSlider, this);
    FindWindow("pan_slider")->Bind(wxEVT_SLIDER, &TavorinStudio::OnSlider, this);
    InstallZoomKeys();
    if (wxWindow* set = FindWindow("button_RTC_set")) {
        set->Bind(wxEVT_BUTTON, &TavorinStudio::OnRTCset, this);
    }
    if (wxWindow* get = FindWindow("button_RTC_get")) {
        get->Bind(wxEVT_BUTTON, &TavorinStudio::OnRTCget, this);
    }
    for (const MenuBinding& binding : kMenuBindings) {
        // XRCID gives the same number for a name as the resource loader does, so the binding works
        // whether or not the item is present; a name without an item simply never fires.
        Bind(wxEVT_MENU, binding.handler, this, XRCID(binding.item));
    }
}

// Brings a stored window position back into view when the displays have changed. For example, a
// frame stored at x = 3000 touches nothing on a single display 1920 wide, so it is centred and
// measured against display 0.
void TavorinStudio::FitToDisplay()
{
    // The toolkit names the nearest display even for a window on none, so
    // the frame's own rectangle decides.
    int display = wxNOT_FOUND;
    // Stops at the first display the frame overlaps, even by a narrow strip, so a frame spanning
    // two displays is measured against the one with the lower index.
    for (unsigned index = 0; index < wxDisplay::GetCount() && display == wxNOT_FOUND; ++index) {
        if (wxDisplay(index).GetGeometry().Intersects(GetRect())) {
            display = static_cast<int>(index);
        }
    }
    if (display == wxNOT_FOUND) {
        CentreOnScreen(wxBOTH);
        display = 0;
    }
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = GetSize();
    // One side being too large is enough to give the frame the whole client area, position
    // included: 2000 x 500 on an area of 1920 x 1040 becomes 1920 x 1040. The client area leaves
    // out task bars.
    if (size.GetHeight() > area.GetHeight() || size.GetWidth() > area.GetWidth()) {
        SetSize(area);
    }
}

// The upper end of the zoom slider, never below 1000: a stored 0 gives 1000, a stored 20000 stays.
unsigned TavorinStudio::GetZoomXmsMaxSetting() const { return std::max<unsigned>(m_settings.zoomXmsMax, 1000); }

// Never 0, so the timer gets a positive interval whatever the settings hold.
unsigned TavorinStudio::GetGuiTimerIntervalSetting() const
{
    return std::max<unsigned>(m_settings.guiTimerInterval, 1);
}

void TavorinStudio::ResetZoomToSettings()
{
    auto* zoomSlider = dynamic_cast<wxSlider*>(FindWindow("zoom_slider"));
    if (zoomSlider == nullptr) {
        return;
    }
    const unsigned zoomMax = GetZoomXmsMaxSetting();
    zoomSlider->SetMax(static_cast<int>(zoomMax));
    zoomSlider->SetMin(1);
    // The comparison is made in 64 bits and the result narrowed only after the cap: a stored zoom
    // of 5000 with a maximum of 1000 sets 1000.
    zoomSlider->SetValue(static_cast<int>(std::min<std::uint64_t>(m_settings.zoomXms, zoomMax)));
    // Read back from the slider rather than from the settings, so the member matches what the
    // control shows.
    m_zoomXms = static_cast<unsigned>(zoomSlider->GetValue());
    m_zoomXmsMax = zoomMax;
}

// Second stage of the start, after the constructor. Modes 0 and 1 count as the default mode and 2
// or more as expert; without the option the mode is 0. The mode is set before the toolbar and the
// dialogs are made, and m_initialising is cleared last, once everything here is in place.
void TavorinStudio::SetOptions(const boost::program_options::variables_map& options)
{
    const int mode = options.count("usermode") != 0 ? options["usermode"].as<int>() : 0;
    GetGuiLibrary().SetAutoUpdateSensorSamplingRate(mode < 2);
    SetUserMode(mode);
    m_settings.SetUserMode(mode > 1 ? USER_MODE_EXPERT : USER_MODE_DEFAULT);
    InitToolbar();
    wxCommandEvent showNodes;
    OnCheckShowNode(showNodes);
    RegisterFileExtensions();
    // The flag keeps a second call from registering the same listener twice.
    if (!m_listenerRegistered) {
        GetGuiLibrary().ConnectionAddListener(GetGuiListener(), L"");
        m_listenerRegistered = true;
    }
    CreateDialogsAtStart(options);
    UpdateToggleButtons();
    m_initialising = false;
}

// The socket dialog, the connection watcher and the connection dialog are requested at every
// start. The long list after them follows createDialogsOnUse: when it is set, the getters are
// called with false here and creation is left for later.
void TavorinStudio::CreateDialogsAtStart(const boost::program_options::variables_map& options)
{
    // The getter may return an empty pointer, so Initialize runs only when there is a dialog.
    if (const std::shared_ptr<SocketDialog>& socket = GetSocketDialog(true)) {
        JournalCall("SocketDialog", "Initialize");
        socket->Initialize(options);
    }
    GetConnectionWatcher(true);
    GetConnectionDialog(true);
    const bool create = !m_settings.createDialogsOnUse;
    GetSensorConfigDialog(create);
    GetNodeConfirmDialog(create);
    GetReplayDialog(create);
    GetDownloadDialog(create);
    GetUploadDialog(create);
    GetConvertDialog(create);
    GetFillLossDialog(create);
    GetAboutDialog(create);
    GetTrackerDialog(create);
    GetTOFDialog(create);
    GetStatusDialog(create);
    GetMapDialog(create);
    GetLoggingDialog(create);
    GetFirmwareDialog(create);
    GetCSVSettingsDialog(create);
    GetBVHSettingsDialog(create);
    GetMATSettingsDialog(create);
    GetV3DSettingsDialog(create);
    GetTvlogSettingsDialog(create);
    GetProjectManager(create);
    GetServiceDialog(create);
    GetSchedulerDialog(create);
    // Only asked: these three are made when first opened.
    GetCalibrationDialog(false);
    GetPreferencesDialog(false);
    GetLayoutWizard(false);
}

void TavorinStudio::ShowGUI()
{
    ShowOnTop(this);
    // Posted rather than called, so both run from the event loop after the frame has been shown.
    // They run in the order posted: sash positions are restored before the plots are cleared.
    CallAfter([this] { UpdateSplitters(true); });
    CallAfter([this] { ClearPlots(true); });
}

void TavorinStudio::SetQuiting() { m_quiting = true; }

// Fits the menus to the mode. Separators are placed by the name of a menu item, so those tied to
// items that the default mode removes, such as menu_file_workspace, are added only in the expert
// branch.
void TavorinStudio::SetUserMode(int mode)
{
    m_userMode = mode;
    MenuAddSeparator("File", "menu_file_exit");
    MenuAddSeparator("File", "menu_file_download");
    MenuAddSeparator("Configuration", "menu_config_prefs");
    MenuAddSeparator("Configuration", "menu_config_power_down");
    MenuAddSeparator("View", "menu_view_toolbox");
    MenuAddSeparator("View", "menu_view_show");
    MenuAddSeparator("Help", "menu_help_software");
    if (mode < 2) {
        for (const char* item : {"menu_file_upload", "menu_file_socket", "menu_file_workspace"}) {
            MenuRemoveItem("File", item);
        }
        for (const char* item : {"menu_config_store", "menu_config_restore", "menu_config_format",
                                 "menu_config_status", "menu_config_enable_mon", "menu_config_disable_mon",
                                 "menu_config_service", "menu_config_scheduler"}) {
            MenuRemoveItem("Configuration", item);
        }
        MenuRemoveItem("View", "menu_view_tof");
    } else {
        MenuAddSeparator("File", "menu_file_workspace");
        MenuAddSeparator("Configuration", "menu_config_store");
        MenuAddSeparator("Configuration", "menu_config_enable_mon");
        MenuAddSeparator("Configuration", "menu_config_scheduler");
    }
    CheckViewMenuItems();
    MenuAddFileTypes("Configuration", "menu_config_filetype");
}

void TavorinStudio::UpdateTitle()
{
    GuiLibrary& library = GetGuiLibrary();
    const bool expert = m_userMode > 1;
    // The condition reads as (suffix present or expert) ? full : short, so a build with a suffix
    // shows the full version in the default mode too.
    const wxString version = !tavorin::version::GetBuildSuffix().empty() || expert ? library.GetLibraryVersionFull()
                                                                                     : library.GetLibraryVersion();
    wxString title = wxString::Format("%s %s", wxString(tavorin::version::GetDescription()), version);
    // Expert mode appends the project path, or "Default" when the frame was created without a
    // settings file.
    if (expert) {
        title += " - " + (m_settingsFile != nullptr ? TavorinStudioConfig::LoadProjectPath(m_settingsFile)
                                                    : wxString("Default"));
    }
    SetTitle(title);
}

// With restore set, only the stored sash positions are applied. Otherwise the main splitter
// follows the three toolbox switches: it is split while at least one is on and unsplit when all
// are off.
void TavorinStudio::UpdateSplitters(bool restore)
{
    auto* mainSplitter = dynamic_cast<wxSplitterWindow*>(FindWindow("splitter_main"));
    auto* logLegend = dynamic_cast<wxSplitterWindow*>(FindWindow("splitter_log_legend"));
    wxWindow* container = FindWindow("panel_container");
    wxWindow* toolbox = FindWindow("panel_toolbox");
    if (mainSplitter == nullptr || logLegend == nullptr || container == nullptr || toolbox == nullptr) {
        ReportUnavailable("UpdateSplitters");
        return;
    }
    if (restore) {
        mainSplitter->SetSashPosition(static_cast<int>(m_settings.splitterPosMain));
        logLegend->SetSashPosition(static_cast<int>(m_settings.splitterPosLogLegend));
    } else {
        const bool panelShown = m_settings.toolboxShowZoom || m_settings.toolboxShowRTC;
        const bool split = mainSplitter->IsSplit();
        if ((panelShown || m_settings.toolboxShowLegendAndLog) && !split) {
            // Plots go on top and the toolbox below, at the position remembered from the last
            // unsplit or from the settings.
            mainSplitter->SplitHorizontally(container, toolbox, static_cast<int>(m_settings.splitterPosMain));
        } else if (!panelShown && !m_settings.toolboxShowLegendAndLog && split) {
            // Must be read before Unsplit, after which there is no sash to ask. The next split and
            // OnCloseWindow both depend on this value.
            m_settings.splitterPosMain = mainSplitter->GetSashPosition();
            mainSplitter->Unsplit(toolbox);
        }
    }
    toolbox->Layout();
    container->Layout();
    if (m_statusList != nullptr) {
        m_statusList->ResizeColumns();
    }
}

// All four conversions return their argument unchanged, so a length of 32 is 32 in both directions
// and the window argument has no effect.
wxSize TavorinStudio::myFromDIP(wxWindow*, const wxSize& size) { return size; }
int TavorinStudio::myFromDIP(wxWindow*, int length) { return length; }
wxSize TavorinStudio::myToDIP(wxWindow*, const wxSize& size) { return size; }
int TavorinStudio::myToDIP(wxWindow*, int length) { return length; }

bool TavorinStudio::IsUsingDarkBackground() { return wxSystemSettings::GetAppearance().IsUsingDarkBackground(); }

void TavorinStudio::OnSize(wxSizeEvent& event)
{
    // Sizes set while the frame is still hidden, as in the constructor, are not recorded.
    if (IsShown()) {
        m_settings.windowMax = IsMaximized();
        // While maximised only the flag is stored. The last normal rectangle stays in the
        // settings, so the next start can restore it and then maximise over it.
        if (!IsMaximized()) {
            const wxPoint position = GetPosition();
            const wxSize size = GetSize();
            m_settings.windowX = position.x;
            m_settings.windowY = position.y;
            m_settings.windowWidth = size.GetWidth();
            m_settings.windowHeight = size.GetHeight();
        }
    }
    // Lets the frame's own size handling, which lays out its children, run as well.
    event.Skip();
}

// Answers from a cache filled on the first call after the native window exists. Changes of DPI or
// system colours clear it, so the next call asks the toolkit again; the early answer without a
// window is not cached.
wxVisualAttributes TavorinStudio::GetDefaultAttributes() const
{
    // Before the window exists the toolkit answers without its theme.
    if (GetHandle() == nullptr) {
        return wxFrame::GetDefaultAttributes();
    }
    if (!m_defaultAttributes) {
        m_defaultAttributes = wxFrame::GetDefaultAttributes();
    }
    return *m_defaultAttributes;
}

void TavorinStudio::OnDPIChanged(wxDPIChangedEvent& event)
{
    m_defaultAttributes.reset();
    // Rebuilt after the DPI event has been fully handled, not in the middle of it.
    CallAfter([this] { InitToolbar(); });
    event.Skip();
}

void TavorinStudio::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    m_defaultAttributes.reset();
    if (m_toolbar != nullptr) {
        // The toolbar is handed a size event directly, so its size handler runs although its size
        // has not changed.
        wxSizeEvent resize(wxSize(0, 0));
        m_toolbar->GetEventHandler()->ProcessEvent(resize);
    }
    event.Skip();
}

void TavorinStudio::OnFullScreen(wxCommandEvent&)
{
    ShowFullScreen(!IsFullScreen(),
                   wxFULLSCREEN_NOMENUBAR | wxFULLSCREEN_NOSTATUSBAR | wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    CallAfter([this] { AddFullScreenToolbarButton(); });
}

// Forcing the close makes the event impossible to veto, but OnCloseWindow still asks about running
// work, and a No still leaves the window open.
void TavorinStudio::OnQuit(wxCommandEvent&) { Close(true); }

// Asks at most one question, for the first running job in the order tested. With logging and a
// download both active only logging is mentioned, and a Yes goes on to close regardless of the
// other.
void TavorinStudio::OnCloseWindow(wxCloseEvent& event)
{
    wxString question;
    if (m_loggingDialog && m_loggingDialog->IsLogging("")) {
        question = "Logging to file is active!\nContinue?";
    } else if (m_fillLossDialog && m_fillLossDialog->IsFillLossInProgress("")) {
        question = "Fill-loss is active!\nContinue?";
    } else if (m_downloadDialog && m_downloadDialog->IsDownloadActive()) {
        question = "Download is active!\nContinue?";
    } else if (m_uploadDialog && m_uploadDialog->IsUploadActive()) {
        question = "Upload is active!\nContinue?";
    } else if (m_convertDialog && m_convertDialog->IsConvertActive()) {
        question = "Convert is active!\nContinue?";
    } else if (IsFlashCountdownActive()) {
        question = "Flash logging countdown timer is active!\nContinue?";
    }
    if (!question.empty() &&
        ShowMessage(question, "Closing TavorinStudio...", wxYES_NO | wxICON_WARNING, nullptr) != wxYES) {
        // Calling Veto on an event that does not allow it is an error in the toolkit. Returning
        // before Destroy is what keeps the window in that case.
        if (event.CanVeto()) {
            event.Veto();
        }
        return;
    }
    TAVORIN_LOG(1, L"TavorinStudio: OnCloseWindow");
    // Set before anything is stopped, so code that checks the flag sees the shutdown from here on.
    // Listener and timer stop next, ahead of the storing below.
    m_quiting = true;
    if (m_listener) {
        JournalCall("GuiListener", "StopListening");
        m_listener->StopListening();
    }
    JournalCall("wxTimer", "Stop");
    m_timer->Stop();
    // These dialogs store their window parameters before StoreToConfig runs further down. A dialog
    // that was never created is skipped.
    if (m_trackerDialog) {
        JournalCall("TrackerDialog", "StoreWindowParameters");
        m_trackerDialog->StoreWindowParameters();
    }
    if (m_mapDialog) {
        JournalCall("MapDialog", "StoreWindowParameters");
        m_mapDialog->StoreWindowParameters();
    }
    if (m_tofDialog) {
        JournalCall("TOFDialog", "StoreWindowParameters");
        m_tofDialog->StoreWindowParameters();
    }
    // Moving a window sends no size event, so the handler is run once more by hand to record the
    // final position.
    wxSizeEvent geometry;
    OnSize(geometry);
    auto* mainSplitter = dynamic_cast<wxSplitterWindow*>(FindWindow("splitter_main"));
    auto* logLegend = dynamic_cast<wxSplitterWindow*>(FindWindow("splitter_log_legend"));
    if (mainSplitter != nullptr && logLegend != nullptr) {
        JournalCall("wxSplitterWindow", "GetSashPosition", "splitter_main", "splitter_log_legend");
        // An unsplit splitter has no sash; the position stored when it was
        // unsplit stays.
        if (mainSplitter->IsSplit()) {
            m_settings.splitterPosMain = mainSplitter->GetSashPosition();
        }
        if (logLegend->IsSplit()) {
            m_settings.splitterPosLogLegend = logLegend->GetSashPosition();
        }
    }
    StoreAxisBounds();
    // Without a settings file the values gathered above are not written.
    if (m_settingsFile != nullptr) {
        JournalCall("TavorinStudioConfig", "StoreToConfig", "");
        m_settings.StoreToConfig(m_settingsFile, "");
    }
    JournalCall("TavorinStudio", "Destroy");
    // A top-level window is not deleted on the spot but once pending events are done, so it is
    // still valid when this handler returns. The destructor then releases the dialogs.
    Destroy();
}

void TavorinStudio::ReleaseMembers()
{
    // The listener goes before the dialogs. After a normal close this is the second StopListening
    // call on it, the first being in OnCloseWindow.
    if (m_listener) {
        m_listener->StopListening();
        m_listener.reset();
    }
    // The last declared goes first.
    const auto release = [](auto& member, const char* className) {
        // Members that were never created are skipped and leave no journal entry. The parameter is
        // generic because each member has its own type.
        if (member) {
            JournalCall(className, "Release");
            member.reset();
        }
    };
    release(m_tedsHandler, "TEDSHandler");
    release(m_connectionWatcher, "ConnectionWatcher");
    release(m_tvlogSettingsDialog, "TvlogSettings");
    release(m_v3dSettingsDialog, "V3DSettings");
    release(m_matSettingsDialog, "MATSettings");
    release(m_bvhSettingsDialog, "BVHSettings");
    release(m_csvSettingsDialog, "CSVSettings");
    release(m_firmwareDialog, "FirmwareDialog");
    release(m_schedulerDialog, "SchedulerDialog");
    release(m_serviceDialog, "ServiceDialog");
    release(m_mapDialog, "MapDialog");
    release(m_statusDialog, "StatusDialog");
    release(m_nodeConfirmDialog, "NodeConfirm");
    release(m_tofDialog, "TOFDialog");
    release(m_trackerDialog, "TrackerDialog");
    release(m_aboutDialog, "AboutDialog");
    release(m_projectManager, "ProjectManagerDialog");
    release(m_calibrationDialog, "CalibrationDialog");
    release(m_fillLossDialog, "FillLossDialog");
    release(m_convertDialog, "ConvertDialog");
    release(m_uploadDialog, "UploadDialog");
    release(m_downloadDialog, "DownloadDialog");
    release(m_socketDialog, "SocketDialog");
    release(m_replayDialog, "ReplayDialog");
    release(m_layoutWizard, "LayoutWizardDialog");
    release(m_preferencesDialog, "PreferencesDialog");
    release(m_ioConfigDialog, "IOConfigDialog");
    release(m_sensorConfigDialog, "SensorConfigDialog");
    release(m_loggingDialog, "LoggingDialog");
    release(m_connectionDialog, "ConnectionDialog");
    // Kept until after the dialogs; the destructor has already detached it from the frame by then.
    m_auiManager.reset();
}

// ---- Toolbox and tooltips ----

namespace {

// Shows or hides one toolbox window after its menu switch.
bool SwitchToolboxWindow(wxWindow* window, bool& setting, const wxCommandEvent& event)
{
    // The setting is left as it was when the window is missing, and the caller reports it.
    if (window == nullptr) {
        return false;
    }
    setting = event.GetInt() != 0;
    window->Show(setting);
    window->Layout();
    return true;
}

}  // namespace

// The switch is stored before UpdateSplitters reads it. Turning off the last of the three switches
// therefore removes the toolbox from the main splitter, and turning one on again brings it back.
void TavorinStudio::OnToolboxHideZoom(wxCommandEvent& event)
{
    if (!SwitchToolboxWindow(FindWindow("panel_toolbox_zoom"), m_settings.toolboxShowZoom, event)) {
        ReportUnavailable("OnToolboxHideZoom");
        return;
    }
    UpdateSplitters(false);
}

void TavorinStudio::OnToolboxHideRtc(wxCommandEvent& event)
{
    if (!SwitchToolboxWindow(FindWindow("panel_toolbox_rtc"), m_settings.toolboxShowRTC, event)) {
        ReportUnavailable("OnToolboxHideRtc");
        return;
    }
    UpdateSplitters(false);
}

void TavorinStudio::OnToolboxHideLegendAndLog(wxCommandEvent& event)
{
    // A window of that name with another type counts as missing, as the cast then gives null. Log
    // and legend are shown or hidden together through their common splitter.
    wxWindow* splitter = dynamic_cast<wxSplitterWindow*>(FindWindow("splitter_log_legend"));
    if (!SwitchToolboxWindow(splitter, m_settings.toolboxShowLegendAndLog, event)) {
        ReportUnavailable("OnToolboxHideLegendAndLog");
        return;
    }
    UpdateSplitters(false);
}

void TavorinStudio::InitializeTooltips()
{
    wxWindow* zoom = FindWindow("zoom_slider");
    wxWindow* pan = FindWindow("pan_slider");
    wxWindow* clockSet = FindWindow("button_RTC_set");
    wxWindow* clockGet = FindWindow("button_RTC_get");
    // All four controls are needed here, though BindHandlers treats the clock buttons as optional:
    // if one is missing, none of them gets a tooltip.
    if (zoom == nullptr || pan == nullptr || clockSet == nullptr || clockGet == nullptr) {
        ReportUnavailable("InitializeTooltips");
        return;
    }
    zoom->SetToolTip("Zoom the X-axis of the plots in or out.");
    pan->SetToolTip("Pan the X-axis of the plots.");
    clockSet->SetToolTip("Set the RTC time of the node to the computer time.\nNote: This is also done automatically.");
    clockGet->SetToolTip("Get the RTC time of the node.");
}

// Goes to the log at debug level and shows no message box; the method name tells which step gave
// up.
void TavorinStudio::ReportUnavailable(const char* method)
{
    AddLog(LOGLEVEL_DEBUG, wxString("TavorinStudio: ") + method + " resource unavailable");
}

// ---- Hand-over of files and node bookkeeping ----

void TavorinStudio::LoadFile(const wxString& path)
{
    // Made now, handed the path on the next pass of the event loop.
    GetConvertDialog(true);
    // The lambda keeps its own copy of the characters, because the caller's string may be gone
    // when it runs. The dialog is asked for again instead of being captured, and if there is none
    // the call is journalled as absent.
    CallAfter([this, path = wxString(path.wc_str())] {
        if (const std::shared_ptr<ConvertDialog>& convert = GetConvertDialog(true)) {
            JournalCall("ConvertDialog", "LoadFile", path);
            convert->LoadFile(path);
        } else {
            JournalAbsent("ConvertDialog", "LoadFile", path);
        }
    });
}

// Same two steps as LoadFile, with the firmware dialog: create it now, pass the path once the
// event loop gets to it.
void TavorinStudio::LoadFWU(const wxString& path)
{
    GetFirmwareDialog(true);
    CallAfter([this, path = wxString(path.wc_str())] {
        if (const std::shared_ptr<FirmwareDialog>& firmware = GetFirmwareDialog(true)) {
            JournalCall("FirmwareDialog", "LoadFile", path);
            firmware->LoadFile(path);
        } else {
            JournalAbsent("FirmwareDialog", "LoadFile", path);
        }
    });
}
