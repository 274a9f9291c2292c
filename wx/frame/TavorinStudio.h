// The program's main window: its layout "MainFrame", the log pane and the
// resources (layouts, images, file associations), the dialog registry with
// the menu handlers, the user mode, the window's geometry and its orderly
// close; the toolbars, the live plots, the listener's work, node commands
// and countdowns. The plot views' settings come with a later item; their
// entry points are empty until then.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "wx/frame/ToolState.h"

namespace boost::program_options {
class variables_map;
}  // namespace boost::program_options

namespace tavorin {
class DeviceInfo;
enum ConnectionType : std::uint32_t;
enum LogFileType : std::uint32_t;
enum ExistBehaviour : std::uint32_t;
class ServiceResponse;
class StreamListener;
class TavorinCommand;
class TavorinCommands;
class TavorinConfig;
struct Sample;
enum ProgressUpdateType : std::uint32_t;
enum FilesystemCode : std::uint32_t;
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
class LegendListCtrl;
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
class StatusListCtrl;
class TEDSHandler;
class TOFDialog;
class TavorinStudioConfig;
class TrackerDialog;
class TvlogSettings;
class UploadDialog;
class V3DSettings;
class wxAuiManager;
class wxAuiToolBar;
class wxAuiToolBarEvent;
class wxChoice;
class wxCloseEvent;
class wxCommandEvent;
class wxConfigBase;
class wxDialog;
class wxFileDialog;
class wxMenu;
class wxMenuItem;
class wxDPIChangedEvent;
class wxIconizeEvent;
class wxSizeEvent;
class wxSysColourChangedEvent;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;
class wxTopLevelWindow;
class mpFXYVector;
class mpWindow;
class mpScaleY;
class GraphSpec;
enum GraphicsRenderer : int;
enum NodeConfirmType : std::uint32_t;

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
// The log file type of a file name by its extension, looking through one
// compression suffix (".gz", ".bz2", ".z"); 0 when none is known.
tavorin::LogFileType GetFileTypeFromStr(const wxString& name);
// Selects the dialog's first filter with a pattern for the name's extension
// or for all files; an empty name selects the first filter.
void SetFilterIndexFromName(wxFileDialog& dialog, const wxString& name);
// The filter index SetFilterIndexFromName chooses for a wildcard string;
// `current` when no pattern fits.
int FilterIndexForName(const wxString& wildcard, const wxString& name, int current);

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

    // The toolkit asks the theme again on every call, and every paint of
    // the frame and its panes calls it several times; the answer changes
    // only with the theme or the screen.
    wxVisualAttributes GetDefaultAttributes() const override;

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

    // The polling timer's start-up call, queued once about 250 ms after
    // the first working tick: the plot settings and the connection dialog's
    // start-up pass under a busy notice.
    void StartUpCall();
    bool TimerHasWork();
    void RestartTimer(int milliseconds);

    // ---- Polling timer and live plot grid ----
    // A flash-logging countdown's node and connection (node 0xFFFF: every
    // node of the connection); walked by node, then by connection.
    using FlashTimerKey = std::pair<unsigned, wxString>;
    // The countdown tables the timer walks once per second: end times in
    // seconds since 1970.
    std::map<wxString, std::int64_t>& GetLoggingTimers() { return m_loggingTimers; }
    std::map<FlashTimerKey, std::int64_t>& GetFlashTimers() { return m_flashTimers; }
    std::uint32_t GetTimerTicks() const { return m_timerTicks; }
    // Ticks that did more than return: a link, a replay or a countdown was there.
    std::uint32_t GetWorkingTicks() const { return m_workingTicks; }
    // Back to the polling period at once: a link is opening.
    void WakeTimer();
    // The newest sample time plotted of any node, the pan-follow target.
    double GetLatestSampleTime() const { return m_latestSampleTime; }
    // The grid's 16 windows and, per window, the series by layer index.
    const std::vector<mpWindow*>& GetPlotWindows() const { return m_plotWindows; }
    const std::vector<std::vector<mpFXYVector*>>& GetPlotSeries() const { return m_plotSeries; }
    // The node's layer index, its series made on first use; -1 for a
    // gateway or a node whose hardware type is not yet known.
    int GetLayerIndex(unsigned node);
    void PlotSample(const tavorin::Sample& sample, unsigned node, bool rawWhileAveraging, bool averaged);
    // A whole replay analysis at once.
    void PlotSamples(const wxString& port, const std::map<unsigned, std::vector<tavorin::Sample>>& samplesByNode);
    // Keeps the newest plotUpdateBuffer points of every time series.
    void CleanupLayers();
    struct RssiSum {
        long double sum = 0;
        std::int64_t count = 0;
    };
    const std::map<unsigned, RssiSum>& GetRssiSums() const { return m_rssiSums; }
    // The selected connection's file-logging countdown; below 1 s it goes.
    void AddCountdownToolbar(std::int64_t seconds);
    // Calls into the later items of the main window, empty until they come.
    void UpdatePlotAxes(unsigned cell, bool eraseData);
    void UpdatePlotLabelMode(unsigned cell);
    void UpdateFFTPlots();
    void AddStatusSample(const wxString& port, unsigned node, const tavorin::Sample& sample);
    void ApplyPlotSettings();

    // ---- Entry points of the later items (empty until they come) ----
    void InitDropdownMenus();
    void InitToolbar();
    void UpdateToggleButtons();
    void AddFullScreenToolbarButton();
    void InitPlots();
    void ClearPlots(bool all);
    void RestartFFT();
    void SetPlotAppearance(unsigned appearance);
    void StoreAxisBounds();
    // Whether a flash-logging countdown is pending.
    bool IsFlashCountdownActive() const;
    void OnCheckShowNode(wxCommandEvent& event);
    void OnClearData(wxCommandEvent& event);
    void OnToolbarIconSize(wxCommandEvent& event);
    void OnToolbarToggleIOButtons(wxCommandEvent& event);
    // Adds the node's output ports (numbered from 0) to the output list behind
    // the "Output High" and "Output Low" menus, new ones checked in both.
    void UpdateIOToolbarMenu(unsigned node, const std::vector<unsigned>& ports);
    struct OutputEntry {
        unsigned node = 0;
        unsigned ioPort = 0;  // from 0
    };
    // By node id, then port; entry i is item i of both output menus.
    const std::vector<OutputEntry>& GetOutputList() const { return m_outputList; }
    // Present while a file-logging countdown is shown.
    wxAuiToolBar* GetCountdownToolbar() const { return m_countdownToolbar; }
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
    // The kept images moved out, leaving none, and put back: tests that
    // each copy the same resources into a folder of their own load the
    // images once per run instead of once per test.
    struct IconCache {
        // `sizeFolderOnly`: the name has no image at the base, so that an
        // unspecified size is reported on every request.
        struct Entry {
            wxBitmap bitmap;
            bool sizeFolderOnly = false;
        };
        std::map<wxString, Entry> entries;
    };
    static std::shared_ptr<IconCache> TakeIconCache();
    static void RestoreIconCache(const std::shared_ptr<IconCache>& cache);
    void ToolbarEnableTool(int toolId, bool enabled, const wxString& name, const wxSize& size);
    void RegisterFileExtensions() const;
    static void LoadDialog(wxDialog* dialog, wxWindow* parent, const wxString& name);
    static void ShowOnTop(wxTopLevelWindow* window);
    // The log pane's rows in display order, without their time stamps.
    std::vector<std::pair<LogLevels, wxString>> GetLogLines() const;
    std::vector<LogRow> GetLogRows() const;
    StatusListCtrl* GetStatusList() const { return m_statusList; }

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

    // ---- Toolbars and drop-down menus ----
    // The main toolbar's id of a tool key; wxID_NONE before the first build.
    int GetToolId(unsigned key) const;
    wxAuiToolBar* GetToolbar() const { return m_toolbar; }
    // Present only in full screen.
    wxAuiToolBar* GetFullScreenToolbar() const { return m_fullScreenToolbar; }
    // The look last given to the tool of that key; none before it.
    const ToolLook* GetAppliedToolLook(unsigned key) const;
    enum class DropDown { Connect, Logging, ShowNodes, Layout, OutputHigh, OutputLow };
    wxMenu* GetDropDownMenu(DropDown which) const;
    // The menu of a toolbar tool and where it opens; no menu for other tools.
    struct DropDownPlace {
        wxMenu* menu = nullptr;
        wxPoint position;
    };
    // Refreshes what the menu lists first (ports, layouts).
    DropDownPlace PrepareDropDown(int toolId);
    void OnToolbarDropDown(wxAuiToolBarEvent& event);
    // Handlers of tools and menu entries whose work comes with the node
    // commands, the zoom and the countdowns; empty until then.
    void OnButtonToggleLogging(wxCommandEvent& event);
    void OnButtonPauseLogging(wxCommandEvent& event);
    void OnSetIOHigh(wxCommandEvent& event);
    void OnSetIOLow(wxCommandEvent& event);
    void OnZoomXin(wxCommandEvent& event);
    void OnZoomXout(wxCommandEvent& event);
    void OnLogTimerSelect(wxCommandEvent& event);

    // ---- Connect drop-down menu ----
    int AddConnection(const ConnectionInfo& info, bool select);
    bool SelectConnection(const ConnectionInfo& info, bool force);
    void CleanConnectDropDownMenu(const std::vector<ConnectionInfo>& detected);
    void RemoveDropDownReplays();
    static wxString MenuNameFromConnection(const wxString& prefix, const wxString& port, const wxString& deviceName);
    static wxString ConnectionFromMenuName(const wxString& label);
    static wxString DeviceFromMenuName(const wxString& label);
    // Where an entry with this label goes: by connection type, then by the
    // first word of the device name, then by the device's number.
    size_t GetMenuPosition(const wxString& label);
    // "Connect...", "Available...", a separator, then one radio entry per connection.
    wxMenu* GetConnectDropDownMenu();
    // The connection of a connect menu entry; empty for the fixed items.
    wxString GetConnectEntryConnection(int itemId) const;
    void OnConnectionSelect(wxCommandEvent& event);
    void OnButtonConnect(wxCommandEvent& event);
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
    std::map<wxString, std::set<unsigned>> GetAddrIDs() const;
    // Enters a node quietly, without telling the dialogs.
    void AddKnownNode(const wxString& port, unsigned addressingID) { m_nodeIDs[port].insert(addressingID); }
    // From the cache, else from the library (cached once its hardware type is known).
    tavorin::DeviceInfo GetDeviceInfo(const wxString& port, unsigned addressingID);
    // Puts the identity into the cache as it is, under its own addressing id.
    void CacheDeviceInfo(const wxString& port, const tavorin::DeviceInfo& info);
    // Format 0 puts the kind first ("Node 12", "Gateway 1"), format 1 the
    // number ("12", "1 (Gateway)"). A node without identity adds its
    // addressing id (" (37)"), namesakes what tells them apart.
    wxString NodeToStr(unsigned addressingID, const wxString& port, int format);
    // The connection selected in the main window: a port name, "log:" and
    // a path for a replay, or empty before the first selection.
    wxString GetSerial() const { return m_serial; }

    // ---- Library events: the listener's handlers (GUI thread, listener lock held) ----
    // Hands a state change to the frame and, one deferred call each, to the dialogs.
    void StatusUpdate(const wxString& port, bool opened, const wxString& text);
    // Routes a job's progress to the one dialog that shows that kind of job.
    void ProgressUpdate(const wxString& port, unsigned node, tavorin::ProgressUpdateType type, int percent,
                        const wxString& text);
    void ReceivedConfig(const wxString& port, unsigned node,
                        const std::shared_ptr<tavorin::TavorinConfig>& configuration);
    void ReceivedCommand(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommands>& command);
    void ReceivedServiceResponse(const wxString& port, unsigned node,
                                 const std::shared_ptr<tavorin::ServiceResponse>& response);
    // Sets the node's clock when it is off by `syncRTCthreshold` or more, at
    // most once per 3 s over all nodes.
    void SyncRTC(const wxString& port, unsigned node, std::int64_t rtc);
    // When the user last asked the nodes for their clocks (seconds since 1970).
    std::int64_t GetRTCRequestTime() const { return m_rtcRequestTime; }
    void AddGNSSSample(const wxString& port, unsigned node, const tavorin::Sample& sample);
    // Node 0xFFFFFFFF: every node of the port.
    void ClearStoreConfigCountdown(const wxString& port, unsigned node);
    // Node 0: every node.
    void UpdateColours(unsigned addressingID);
    // The socket dialog's listener for a replay; made only in user mode 2.
    std::shared_ptr<tavorin::StreamListener> GetTcpListener();

    // ---- Node and device bookkeeping ----
    // Per-node state keyed by addressing id alone, filled by the plots, the
    // FFT, the status samples and the statistics, cleared here.
    struct BatInfo {
        double battery = std::numeric_limits<double>::quiet_NaN();
        int inputKind = -1;
        bool charging = false;
        std::uint32_t chargerFlags = 0;
        bool below15Armed = true;
        bool emptyArmed = true;
        bool chargedArmed = true;
    };
    struct NodeStats {
        std::uint64_t lost = 0;
        std::uint64_t total = 0;
        std::uint64_t lostSecondAgo = 0;
        std::uint64_t totalSecondAgo = 0;
        std::uint64_t lostAtPeriodStart = 0;
        std::uint64_t totalAtPeriodStart = 0;
    };
    struct NodeDataMaps {
        std::map<unsigned, int> layerIndexes;
        // Node, then plot cell.
        std::map<unsigned, std::map<unsigned, double>> fftFrequencies;
        std::map<unsigned, std::map<unsigned, int>> fftAveragingCounts;
        std::map<unsigned, std::map<unsigned, std::vector<double>>> fftAverages;
        std::map<unsigned, std::map<unsigned, double>> plotHoldLimits;
        std::map<unsigned, BatInfo> batInfos;
        std::map<unsigned, NodeStats> nodeStats;
    };
    NodeDataMaps& GetNodeDataMaps() { return m_nodeData; }

    // A node's appearance (or removal) on a connection, told to the node-aware dialogs.
    void UpdateNodeID(const wxString& connection, unsigned addressingID, bool removed, bool force);
    void RemoveNodeID(const wxString& connection, unsigned addressingID);
    // With keepGateway the highest gateway not reached over radio stays.
    void ClearNodes(const wxString& connection, bool keepGateway);
    void ClearData(bool all);
    // Refreshes the node's cached identity from the library; true when it is cached.
    bool AddDeviceInfo(const wxString& connection, unsigned addressingID);
    void RemoveDeviceInfo(const wxString& connection);
    // The other nodes of the connection showing the same node id; `suffix`
    // gets what tells this one apart.
    std::vector<unsigned> GetSameNodes(const tavorin::DeviceInfo& info, unsigned addressingID,
                                       const wxString& connection, wxString& suffix);
    // Ascending; empty for a connection never seen.
    std::vector<unsigned> GetAddrIDs(const wxString& connection) const;
    void AddTransmitDisabledWarning(const wxString& connection, unsigned addressingID);
    std::map<wxString, std::set<unsigned>>& GetTransmitDisabledWarnings() { return m_transmitDisabledWarnings; }
    const std::map<wxString, std::set<unsigned>>& GetTransmitDisabledWarnings() const
    {
        return m_transmitDisabledWarnings;
    }
    void UpdateSecBetweenSamplesMap(const wxString& connection, unsigned addressingID);
    // 0 for a node without an entry.
    double GetSecBetweenSamples(const wxString& connection, unsigned addressingID) const;
    void UpdateBufferSizes();

    // ---- Services of the sensor dialogs (least forms; the main window's later items complete them) ----
    // Forgets the node's noted FFT frequencies.
    void ResetFFTfreq(unsigned addressingID);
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

    // ---- Node commands ----
    // Empty when no upload or download of the node (of any node of the port
    // for node 0xFFFF) is queued or running, else the words that say so.
    wxString TransferRefusal(unsigned addressingID, const wxString& port);
    // Refuses no port, a replay, a port not open and, while the node's
    // transfers run, a command that would end them; empty when sent, else why not.
    wxString SendTavorinCommand(const tavorin::TavorinCommands& command, unsigned addressingID, const wxString& port);
    // Each writes its failure to the log pane; node 0xFFFF addresses every node.
    void SendLoggingStart(unsigned node, const wxString& port);
    void SendLoggingStop(unsigned node, const wxString& port);
    void SendLoggingState(unsigned node, const wxString& port);
    // Also returns the failure: empty when sent.
    wxString SendLoggingFormat(unsigned node, const wxString& port, tavorin::FilesystemCode filesystem);
    void SendConfigFormat(unsigned node, const wxString& port);
    void SendConfigStore(unsigned node, const wxString& port);
    void SendConfigRestore(unsigned node, const wxString& port);
    void SendRequestStatus(unsigned node, const wxString& port);
    void SendPowerDown(unsigned node, const wxString& port);
    void SendMonitoringMode(unsigned node, const wxString& port, bool on);
    // Forces an output port of a node of the selected connection, through
    // the IO configuration dialog.
    void SendIOTriggerCommand(bool high, unsigned node, unsigned ioPort);
    // A logging-group response of a node, for the logging dialog and the legend.
    void OnLoggingCommand(const wxString& port, unsigned node, const std::shared_ptr<tavorin::TavorinCommand>& command);
    void StartLoggingTimer(const wxString& port, std::int64_t seconds);
    // False when the connection has no file-logging countdown.
    bool StopLoggingTimer(const wxString& port, bool remove);
    void StartFlashTimer(const wxString& port, unsigned node, std::int64_t seconds);
    // Node -1: every countdown of the port; an empty port: of every port.
    void StopFlashTimer(const wxString& port, int node);

    // ---- Node colours, shown nodes and node choice boxes ----
    // The colour of a node of the selected connection; asking makes its record.
    wxColour GetNodeColour(unsigned addressingID);
    // A node plotted on the selected connection: its legend row, and once
    // its identity is known its show-nodes entry and colour.
    void AddNode(unsigned addressingID);
    // Of the selected connection; a node never seen is shown.
    bool IsNodeShown(unsigned addressingID);
    // Keeps a dialog's node choice and its parallel addressing ids in step
    // with the connection (empty: the selected one): node -1 refills from
    // the known nodes, another negative one rebuilds, 0xFFFF changes
    // nothing. True when the selected node changed.
    bool UpdateNodeList(wxChoice* choice, std::vector<unsigned>& addressingIDs, int node, const wxString& connection);
    // The plots were cleared whole: the nodes set up by AddNode, their
    // show-nodes entries and the legend's rows go.
    void ForgetPlottedNodes();
    LegendListCtrl* GetLegend() const { return m_legend; }

    // ---- Live spectra and the plot views' settings ----
    // Turns one spectrum (N complex values, re and im in turn) into the
    // node's series in the cell, averaged with the ones before; false when
    // the node has no series.
    bool PlotFFT(unsigned cell, unsigned node, const std::vector<double>& spectrum);
    void UpdatePlotLabels();
    void SetAxisScales(bool logFrequency, bool logAmplitude, bool secondsAxis);
    // Whole-number ticks for the counting channels; the status and map views use it too.
    static void SetIntegerScaling(mpScaleY* yAxis, const GraphSpec& channel);
    void SetAxisGrid(bool x, bool y);
    void SetRendering(unsigned intervalMs, bool threaded);
    void SetAutoScaleY(bool autoScale);
    void SetHardwareAcceleration(GraphicsRenderer renderer, bool antiAliasing);
    // Cells outside the grid are ignored.
    void ShowPlot(unsigned cell, bool show);
    void UpdateLayoutDropdown(const wxArrayString& builtIn, const wxArrayString& user, const wxString& current);
    void OnCheckLayout(wxCommandEvent& event);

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
    // Received commands of the service and IO configuration groups.
    void ReceivedServiceCommand(const wxString& port, unsigned node, const wxString& nodeText,
                                const std::shared_ptr<tavorin::TavorinCommands>& commands);
    void ReceivedIOCommand(const wxString& nodeText, const std::shared_ptr<tavorin::TavorinCommands>& commands);
    void WriteInputTriggerLine(std::uint8_t ioID, const wxString& nodeText, const wxString& portText);
    // The guarded send, its failure logged behind the prefix.
    wxString SendLogged(const tavorin::TavorinCommands& command, unsigned node, const wxString& port,
                        const char* failurePrefix);
    void SendCheckedOutputs(const wxMenu* menu, bool high);
    void AskNodeConfirmation(NodeConfirmType action, const char* handler);
    void ForgetOutputList();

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
    // Per-connection bookkeeping, keyed by connection name, then addressing id.
    std::map<wxString, std::set<unsigned>> m_nodeIDs;
    // Only nodes whose hardware type is known.
    std::map<wxString, std::map<unsigned, std::shared_ptr<tavorin::DeviceInfo>>> m_deviceInfos;
    // Seconds between two samples; 0 when the node sends none over its link.
    std::map<wxString, std::map<unsigned, double>> m_secBetweenSamples;
    // Nodes whose "Transmitting data is disabled" warning is still due.
    std::map<wxString, std::set<unsigned>> m_transmitDisabledWarnings;
    NodeDataMaps m_nodeData;
    // Panes.
    StatusListCtrl* m_statusList = nullptr;
    // The lines of a frame without a log pane.
    std::vector<std::pair<LogLevels, wxString>> m_logLines;
    std::vector<LogRow> m_logRows;
    std::shared_ptr<wxAuiManager> m_auiManager;
    mutable std::optional<wxVisualAttributes> m_defaultAttributes;
    wxAuiToolBar* m_toolbar = nullptr;
    // Toolbars and the connect drop-down.
    struct ConnectEntry {
        wxString connection;
        wxString device;
    };
    void AddToolbarTools(const wxSize& imageSize);
    void CheckViewMenuItems();
    ToolStateInput GatherToolStateInput();
    void ApplyToolLook(unsigned key, const ToolLook& look, bool labelled);
    bool IsConnectionOpen(const wxString& connection);
    bool IsReplayOf(const wxString& connection, bool requireStarted);
    size_t MenuPositionFor(const wxString& connection, const wxString& device);
    wxMenuItem* FindConnectEntry(const wxString& connection) const;
    void DestroyConnectEntry(wxMenuItem* item);
    void QueueSelectionUpdates(const wxString& connection, bool open);
    void ResetZoomToSettings();
    std::map<unsigned, int> m_toolIds;
    std::map<unsigned, ToolLook> m_appliedLooks;
    wxAuiToolBar* m_fullScreenToolbar = nullptr;
    std::map<int, ConnectEntry> m_connectEntries;
    int m_connectDialogItem = wxID_NONE;
    int m_availableItem = wxID_NONE;
    std::shared_ptr<wxMenu> m_loggingMenu;
    std::shared_ptr<wxMenu> m_showNodesMenu;
    std::shared_ptr<wxMenu> m_layoutMenu;
    std::shared_ptr<wxMenu> m_outputHighMenu;
    std::shared_ptr<wxMenu> m_outputLowMenu;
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
    std::vector<StoreConfigCountdown> m_storeConfigCountdowns;
    // Node commands and countdowns.
    std::int64_t m_rtcRequestTime = 0;
    std::int64_t m_lastRtcSet = 0;
    // Per IO port id, of every node and connection: when its last
    // input-trigger line was written (ns since 1970) and the events since.
    std::map<std::uint8_t, std::int64_t> m_lastIOEvent;
    std::map<std::uint8_t, std::uint32_t> m_skippedIOEvents;
    std::vector<OutputEntry> m_outputList;
    wxAuiToolBar* m_countdownToolbar = nullptr;
    wxTextCtrl* m_countdownText = nullptr;
    // Polling timer and live plot grid.
    void RunSecondJobs(const wxString& port, const std::vector<unsigned>& nodes, std::int64_t now);
    void RunStoreCountdowns();
    void RunLoggingTimers(const wxString& port, std::int64_t now);
    void RunFlashTimers(std::int64_t now);
    void UpdateNodeStatistics(const wxString& port, unsigned node, std::int64_t now);
    void FetchAndPlot(const wxString& port, const std::vector<unsigned>& nodes);
    void PlotBatch(const wxString& port, unsigned node, const std::vector<tavorin::Sample>& samples);
    // The node's time ran back: its own traces start again, the other
    // nodes' stay.
    void RestartNodeTraces(unsigned node);
    void FollowNewestData();
    bool IsPortOpen(const wxString& port) const;
    // Not hidden, with a channel, and no spectrum.
    bool IsLiveCell(unsigned cell) const;
    void AppendToSeries(mpFXYVector& series, unsigned cell, unsigned node, const tavorin::Sample& sample);
    std::uint32_t m_timerTicks = 0;
    std::uint32_t m_workingTicks = 0;
    std::int64_t m_lastSecond = 0;
    double m_latestSampleTime = 0.0;
    // Each plotted node's newest sample time: a node is judged by its own
    // clock, as nodes resume at times of their own (one paused by a fill
    // may run far behind the others).
    std::map<unsigned, double> m_nodeSampleTimes;
    std::map<wxString, std::int64_t> m_loggingTimers;
    std::map<FlashTimerKey, std::int64_t> m_flashTimers;
    std::map<unsigned, RssiSum> m_rssiSums;
    std::map<unsigned, double> m_lastStatusTimes;
    std::vector<mpWindow*> m_plotWindows;
    std::vector<std::vector<mpFXYVector*>> m_plotSeries;
    // Node colours and shown nodes.
    bool AnyNodeHidden();
    void ApplyShownNodesToPlots();
    void InsertNodeEntry(wxChoice* choice, std::vector<unsigned>& addressingIDs, unsigned node,
                         const wxString& connection);
    LegendListCtrl* m_legend = nullptr;
    // Connection, then addressing id: whether the node's series are shown.
    std::map<wxString, std::map<unsigned, bool>> m_shownNodes;
    // Keyed by addressing id alone: whether AddNode has set the node up.
    std::map<unsigned, bool> m_nodesAdded;
    // The node entries of the show-nodes menu, from its fourth entry on.
    std::vector<unsigned> m_showNodeIDs;
    // Live spectra and zoom.
    double FFTSamplingFrequency(const wxString& port, unsigned node, const GraphSpec& channel);
    void InstallZoomKeys();
    // Whole seconds per zoom step above one second.
    int ZoomSecondsStep() const;
    void StepZoom(bool in);
};
