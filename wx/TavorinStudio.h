// The program's main window: its layout "MainFrame", the log pane and the
// resources (layouts, images, file associations), the dialog registry with
// the menu handlers, the user mode, the window's geometry and its orderly
// close. Toolbars, plots, the listener's work and node commands come with
// the main window's later items; their entry points are empty until then.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/frame.h>
#include <wx/string.h>

namespace boost::program_options {
class variables_map;
}  // namespace boost::program_options

namespace tavorin {
struct Sample;
class DeviceInfo;
enum ConnectionType : std::uint32_t;
enum ExistBehaviour : std::uint32_t;
}  // namespace tavorin

class AboutDialog;
class BVHSettings;
class CSVSettings;
class CalibrationDialog;
class ConnectionDialog;
class ConnectionWatcher;
class ConvertDialog;
class DownloadDialog;
class FillLossDialog;
class FirmwareDialog;
class GuiListener;
class IOConfigDialog;
class LayoutWizardDialog;
class LoggingDialog;
class MATSettings;
class MapDialog;
class NodeConfirm;
class PreferencesDialog;
class ProjectManagerDialog;
class ReplayDialog;
class SchedulerDialog;
class SensorConfigDialog;
class ServiceDialog;
class SocketDialog;
class StatusDialog;
class TEDSHandler;
class TOFDialog;
class TavorinStudioConfig;
class TrackerDialog;
class TvlogSettings;
class UploadDialog;
class V3DSettings;
class wxAuiManager;
class wxAuiToolBar;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxConfigBase;
class wxDialog;
class wxMenu;
class wxDPIChangedEvent;
class wxIconizeEvent;
class wxSizeEvent;
class wxSysColourChangedEvent;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;
class wxTopLevelWindow;

enum LogLevels : int {
    LOGLEVEL_ERROR = 0,
    LOGLEVEL_WARNING = 1,
    LOGLEVEL_OK = 2,
    LOGLEVEL_INFO = 3,
    LOGLEVEL_DEBUG = 4,
};

// One port as the connection dialog, the replay dialog and the connect
// drop-down exchange it.
struct ConnectionInfo {
    wxString portName;  // "log:" and the file's path for a replay
    // For a network adapter: its MAC address text.
    wxString deviceName;
    // tavorin::ConnectionType: 0 serial, 1 Ethernet, 2 external, 3 Bluetooth LE, 4 unknown.
    int connectionType = 4;
    // 1 plain serial or USB port, 2 Bluetooth serial port, 0 otherwise.
    int portKind = 0;
};

// The number of the last run of digits in a port name (a sign directly
// before it counts); -1 when the name holds no digit.
long GetNumberFromPort(const wxString& port);
// The list controls' sort callback; direction 1 is ascending.
int IntCompareFunction(long first, long second, long direction);

// One row of the log pane.
struct LogRow {
    LogLevels level;
    wxString time;
    wxString text;
};

// The resource directory, ending in "/", or empty when none is found (the
// next call searches again). Any thread.
wxString GetResourceDir();
// The search behind it: "resource/" of the working directory when it holds
// the archive or the main layout, else the executable's directory, else the
// installed data directory, each only when it holds the archive.
wxString FindResourceDir(const wxString& workingDir, const wxString& executableDir, const wxString& installedDir);
// Forgets the found directory (tests).
void ResetResourceDirCache();

class TavorinStudio : public wxFrame {
public:
    // Neither the settings nor the settings file are owned.
    TavorinStudio(TavorinStudioConfig& settings, wxConfigBase* settingsFile);
    ~TavorinStudio() override;

    // ---- Lifetime, user mode, geometry ----
    // "usermode" holds the validated user mode.
    void SetOptions(const boost::program_options::variables_map& options);
    void ShowGUI();
    void SetQuiting();
    bool IsQuiting() const { return m_quiting; }
    bool IsInitialising() const { return m_initialising; }
    int GetUserMode() const { return m_userMode; }
    wxConfigBase* GetConfigBase() const { return m_settingsFile; }
    TavorinStudioConfig& GetConfig() { return m_settings; }
    void SetUserMode(int mode);
    void UpdateTitle();
    void UpdateSplitters(bool restore);
    // `zoomXmsMax` read as at least 1000 ms and `guiTimerInterval` as at
    // least 1 ms: every reader of the two settings goes through these.
    unsigned GetZoomXmsMaxSetting() const;
    unsigned GetGuiTimerIntervalSetting() const;
    unsigned GetZoomXms() const { return m_zoomXms; }
    unsigned GetZoomXmsMax() const { return m_zoomXmsMax; }
    const wxTimer* GetTimer() const { return m_timer.get(); }
    const std::shared_ptr<wxAuiManager>& GetAuiManager() const { return m_auiManager; }

    static wxSize myFromDIP(wxWindow* window, const wxSize& size);
    static int myFromDIP(wxWindow* window, int length);
    static wxSize myToDIP(wxWindow* window, const wxSize& size);
    static int myToDIP(wxWindow* window, int length);
    static bool IsUsingDarkBackground();

    void OnCloseWindow(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnDPIChanged(wxDPIChangedEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    void OnSlider(wxCommandEvent& event);
    void OnRTCset(wxCommandEvent& event);
    void OnRTCget(wxCommandEvent& event);
    void OnFullScreen(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);

    // ---- Toolbox and tooltips ----
    void OnToolboxHideZoom(wxCommandEvent& event);
    void OnToolboxHideRtc(wxCommandEvent& event);
    void OnToolboxHideLegendAndLog(wxCommandEvent& event);
    void InitializeTooltips();

    // ---- Entry points of the later items (empty until they come) ----
    void InitDropdownMenus();
    void InitToolbar();
    void UpdateToggleButtons();
    void AddFullScreenToolbarButton();
    void InitPlots();
    void ClearPlots(bool all);
    void SetPlotAppearance(unsigned appearance);
    void StoreAxisBounds();
    // Whether a flash-logging countdown is pending.
    bool IsFlashCountdownActive() const;
    void OnCheckShowNode(wxCommandEvent& event);
    void OnClearData(wxCommandEvent& event);
    void OnToolbarIconSize(wxCommandEvent& event);
    void OnToolbarToggleIOButtons(wxCommandEvent& event);
    void OnConfigStore(wxCommandEvent& event);
    void OnConfigRestore(wxCommandEvent& event);
    void OnConfigFormat(wxCommandEvent& event);
    void OnStatusRequest(wxCommandEvent& event);
    void OnPowerDownRequest(wxCommandEvent& event);
    void OnEnableMonitoringRequest(wxCommandEvent& event);
    void OnDisableMonitoringRequest(wxCommandEvent& event);

    // ---- Log pane and resources ----
    // May be called from any thread; the line reaches the pane on the GUI thread.
    void AddLog(LogLevels level, const wxString& text);
    // GUI thread; with clear the pane is emptied and nothing added.
    void HandleLogMessage(LogLevels level, const wxString& text, const wxString& time, bool clear);
    static wxString GetResourceDir() { return ::GetResourceDir(); }
    // "<name>.png" of the archive (else of "images/"), else of its size
    // folder; kept for the run under the name and the width.
    static wxBitmap GetBitmap(const wxString& name, const wxSize& size);
    static const std::vector<double>& GetBitmapBundleScales();
    static wxBitmapBundle GetBitmapBundle(const wxString& name, const wxSize& size, bool disabled);
    // Transparent, with a short stroke of the colour through the middle.
    static wxBitmapBundle GetTransparentBitmapBundle(const wxSize& size, const wxColour& colour);
    // Forgets every kept image (tests).
    static void ClearIconCache();
    void ToolbarEnableTool(int toolId, bool enabled, const wxString& name, const wxSize& size);
    void RegisterFileExtensions() const;
    static void LoadDialog(wxDialog* dialog, wxWindow* parent, const wxString& name);
    static void ShowOnTop(wxTopLevelWindow* window);
    // The lines that reached the log pane, without their time stamps.
    const std::vector<std::pair<LogLevels, wxString>>& GetLogLines() const { return m_logLines; }
    const std::vector<LogRow>& GetLogRows() const { return m_logRows; }

    // ---- Dialog registry ----
    std::shared_ptr<SocketDialog>& GetSocketDialog(bool create);
    std::shared_ptr<ConnectionWatcher>& GetConnectionWatcher(bool create);
    std::shared_ptr<ConnectionDialog>& GetConnectionDialog(bool create);
    std::shared_ptr<SensorConfigDialog>& GetSensorConfigDialog(bool create);
    std::shared_ptr<CalibrationDialog>& GetCalibrationDialog(bool create);
    std::shared_ptr<NodeConfirm>& GetNodeConfirmDialog(bool create);
    std::shared_ptr<ReplayDialog>& GetReplayDialog(bool create);
    std::shared_ptr<DownloadDialog>& GetDownloadDialog(bool create);
    std::shared_ptr<UploadDialog>& GetUploadDialog(bool create);
    std::shared_ptr<ConvertDialog>& GetConvertDialog(bool create);
    std::shared_ptr<FillLossDialog>& GetFillLossDialog(bool create);
    std::shared_ptr<PreferencesDialog>& GetPreferencesDialog(bool create);
    std::shared_ptr<LayoutWizardDialog>& GetLayoutWizard(bool create);
    std::shared_ptr<AboutDialog>& GetAboutDialog(bool create);
    std::shared_ptr<TrackerDialog>& GetTrackerDialog(bool create);
    std::shared_ptr<TOFDialog>& GetTOFDialog(bool create);
    std::shared_ptr<StatusDialog>& GetStatusDialog(bool create);
    std::shared_ptr<MapDialog>& GetMapDialog(bool create);
    std::shared_ptr<LoggingDialog>& GetLoggingDialog(bool create);
    std::shared_ptr<FirmwareDialog>& GetFirmwareDialog(bool create);
    std::shared_ptr<CSVSettings>& GetCSVSettingsDialog(bool create);
    std::shared_ptr<BVHSettings>& GetBVHSettingsDialog(bool create);
    std::shared_ptr<MATSettings>& GetMATSettingsDialog(bool create);
    std::shared_ptr<V3DSettings>& GetV3DSettingsDialog(bool create);
    std::shared_ptr<TvlogSettings>& GetTvlogSettingsDialog(bool create);
    std::shared_ptr<ProjectManagerDialog>& GetProjectManager(bool create);
    std::shared_ptr<ServiceDialog>& GetServiceDialog(bool create);
    std::shared_ptr<SchedulerDialog>& GetSchedulerDialog(bool create);
    std::shared_ptr<IOConfigDialog>& GetIOConfigDialog(bool create);
    std::shared_ptr<TEDSHandler>& GetTEDSHandler(bool create);

    // ---- Connect drop-down menu ----
    int AddConnection(const ConnectionInfo& info, bool select);
    bool SelectConnection(const ConnectionInfo& info, bool force);
    void CleanConnectDropDownMenu(const std::vector<ConnectionInfo>& detected);
    static wxString MenuNameFromConnection(const wxString& prefix, const wxString& port, const wxString& deviceName);
    static wxString ConnectionFromMenuName(const wxString& label);
    // "Connect...", "Available...", a separator, then one radio entry per connection.
    wxMenu* GetConnectDropDownMenu();
    // The chosen entry's connection becomes the selected one.
    void SelectConnectionEntry(int id, bool force);
    // The frame's listener, made on the first request.
    const std::shared_ptr<GuiListener>& GetGuiListener();

    // ---- Menu handlers ----
    void OnConnectionDialog(wxCommandEvent& event);
    void OnLoggingConfig(wxCommandEvent& event);
    void OnLoggingDownload(wxCommandEvent& event);
    void OnLoggingUpload(wxCommandEvent& event);
    void OnLoggingConvert(wxCommandEvent& event);
    void OnLoggingFillLoss(wxCommandEvent& event);
    void OnReplay(wxCommandEvent& event);
    void OnSocketDialog(wxCommandEvent& event);
    void OnProjectManager(wxCommandEvent& event);
    void OnSensorConfig(wxCommandEvent& event);
    void OnIOConfig(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnCalibration(wxCommandEvent& event);
    void OnService(wxCommandEvent& event);
    void OnScheduler(wxCommandEvent& event);
    void OnLayoutWizard(wxCommandEvent& event);
    void OnTracker(wxCommandEvent& event);
    void OnTOFDialog(wxCommandEvent& event);
    void OnMapDialog(wxCommandEvent& event);
    void OnDetailedStatus(wxCommandEvent& event);
    void OnCSVSettings(wxCommandEvent& event);
    void OnBVHSettings(wxCommandEvent& event);
    void OnMATSettings(wxCommandEvent& event);
    void OnV3DSettings(wxCommandEvent& event);
    void OnTvlogSettings(wxCommandEvent& event);
    void OnFirmware(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnCheckUpdates(wxCommandEvent& event);
    void OnSoftwareWebsite(wxCommandEvent& event);
    void OnManual(wxCommandEvent& event);

    // ---- Menu editing and the name-clash choice ----
    void MenuRemoveItem(const wxString& title, const wxString& name) const;
    void MenuCheckSubItem(const wxString& title, const wxString& submenu, const wxString& name,
                          const bool& check) const;
    void MenuAddSeparator(const wxString& title, const wxString& name) const;
    void MenuAddFileTypes(const wxString& title, const wxString& submenu);
    static tavorin::ExistBehaviour GetExistSelection(wxChoice* choice);
    static void SetExistSelection(wxChoice* choice, tavorin::ExistBehaviour value);

    // ---- Hand-over of files and node bookkeeping (least forms) ----
    void LoadFile(const wxString& path);
    void LoadFWU(const wxString& path);
    // Port name to the addressing ids of the nodes known on it.
    std::map<wxString, std::set<unsigned>> GetAddrIDs() const { return m_addrIDs; }
    void AddKnownNode(const wxString& port, unsigned addressingID) { m_addrIDs[port].insert(addressingID); }
    // From the cache, else from the library.
    tavorin::DeviceInfo GetDeviceInfo(const wxString& port, unsigned addressingID) const;
    void CacheDeviceInfo(const wxString& port, const tavorin::DeviceInfo& info);
    // Format 0: "Node <id>" or "Gateway <id>".
    wxString NodeToStr(unsigned addressingID, const wxString& port, int format) const;
    // The connection selected in the main window; none until it has its list.
    wxString GetSerial() const { return m_serial; }

    // ---- Services of the sensor dialogs (least forms; the main window's later items complete them) ----
    // Forgets the node's noted FFT frequencies.
    void ResetFFTfreq(unsigned addressingID);
    // Sizes the plot buffers from the highest global sampling rate of the selected connection.
    void UpdateBufferSizes();
    // Passes the sample on to the map view.
    void AddGNSSSample(const wxString& port, unsigned addressingID, const tavorin::Sample& sample);
    // Nodes whose "transmission disabled" warning is due, per port.
    void AddTransmitDisabledWarning(const wxString& port, unsigned addressingID);
    std::map<wxString, std::set<unsigned>>& GetTransmitDisabledWarnings() { return m_transmitDisabledWarnings; }
    // One pending automatic store of a node's configuration.
    struct StoreConfigCountdown {
        wxString port;
        unsigned node = 0;
        std::uint32_t seconds = 0;
        bool warn = false;
    };
    // A pending entry of the node gets the new time and the flag OR-ed in.
    void AddStoreConfigCountdown(const wxString& port, unsigned addressingID, std::uint32_t seconds, bool warn);
    const std::vector<StoreConfigCountdown>& GetStoreConfigCountdowns() const { return m_storeConfigCountdowns; }

private:
    bool FindLayoutControls();
    void BindHandlers();
    void FitToDisplay();
    void CreateDialogsAtStart(const boost::program_options::variables_map& options);
    // The common rule of the menu handlers: show the dialog on top, or log
    // "TavorinStudio: <handler> resource unavailable".
    void ShowOrReport(wxTopLevelWindow* dialog, const char* className, const char* handler);
    void ReportUnavailable(const char* method);
    void AppendLogRow(LogLevels level, const wxString& time, const wxString& text);
    void ReleaseMembers();

    // Settings and state.
    TavorinStudioConfig& m_settings;
    wxConfigBase* m_settingsFile;
    bool m_initialising = true;
    bool m_startStep = true;
    bool m_quiting = false;
    int m_userMode = 0;
    // Selected connection.
    wxString m_serial;
    // Polling timer.
    std::unique_ptr<wxTimer> m_timer;
    // Zoom.
    unsigned m_zoomXms = 10000;
    unsigned m_zoomXmsMax = 30000;
    // Per-connection bookkeeping.
    std::map<wxString, std::set<unsigned>> m_addrIDs;
    std::map<std::pair<wxString, unsigned>, std::shared_ptr<tavorin::DeviceInfo>> m_deviceInfos;
    // Panes.
    wxTextCtrl* m_logPane = nullptr;
    std::vector<std::pair<LogLevels, wxString>> m_logLines;
    std::vector<LogRow> m_logRows;
    std::shared_ptr<wxAuiManager> m_auiManager;
    wxAuiToolBar* m_toolbar = nullptr;
    // Dialogs, released last to first.
    std::shared_ptr<ConnectionDialog> m_connectionDialog;
    std::shared_ptr<wxMenu> m_connectMenu;
    std::shared_ptr<LoggingDialog> m_loggingDialog;
    std::shared_ptr<SensorConfigDialog> m_sensorConfigDialog;
    std::shared_ptr<IOConfigDialog> m_ioConfigDialog;
    std::shared_ptr<PreferencesDialog> m_preferencesDialog;
    std::shared_ptr<LayoutWizardDialog> m_layoutWizard;
    std::shared_ptr<ReplayDialog> m_replayDialog;
    std::shared_ptr<SocketDialog> m_socketDialog;
    std::shared_ptr<DownloadDialog> m_downloadDialog;
    std::shared_ptr<UploadDialog> m_uploadDialog;
    std::shared_ptr<ConvertDialog> m_convertDialog;
    std::shared_ptr<FillLossDialog> m_fillLossDialog;
    std::shared_ptr<CalibrationDialog> m_calibrationDialog;
    std::shared_ptr<ProjectManagerDialog> m_projectManager;
    std::shared_ptr<AboutDialog> m_aboutDialog;
    std::shared_ptr<TrackerDialog> m_trackerDialog;
    std::shared_ptr<TOFDialog> m_tofDialog;
    std::shared_ptr<NodeConfirm> m_nodeConfirmDialog;
    std::shared_ptr<StatusDialog> m_statusDialog;
    std::shared_ptr<MapDialog> m_mapDialog;
    std::shared_ptr<ServiceDialog> m_serviceDialog;
    std::shared_ptr<SchedulerDialog> m_schedulerDialog;
    std::shared_ptr<FirmwareDialog> m_firmwareDialog;
    std::shared_ptr<CSVSettings> m_csvSettingsDialog;
    std::shared_ptr<BVHSettings> m_bvhSettingsDialog;
    std::shared_ptr<MATSettings> m_matSettingsDialog;
    std::shared_ptr<V3DSettings> m_v3dSettingsDialog;
    std::shared_ptr<TvlogSettings> m_tvlogSettingsDialog;
    std::shared_ptr<ConnectionWatcher> m_connectionWatcher;
    std::shared_ptr<TEDSHandler> m_tedsHandler;
    // Listener.
    std::shared_ptr<GuiListener> m_listener;
    bool m_listenerRegistered = false;
    // Sensor dialogs' services.
    std::map<wxString, std::set<unsigned>> m_transmitDisabledWarnings;
    std::vector<StoreConfigCountdown> m_storeConfigCountdowns;
};
