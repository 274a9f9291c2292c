// Every persistent setting of the GUI program, held by the one settings
// object that the application object owns. The main frame and the dialogs
// read and change the public values directly; the defaults of the plain
// values live in one table (wx/StudioSettingTables.h), which the reset and
// the settings file share. No lock: the GUI thread owns the object.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "calc/pdr/PDR_API.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "wx/files/BodySettings.h"
#include "wx/frame/NodeInfo.h"
#include "wx/settings/PlotLayoutInfo.h"
#include "wx/tracking/GraphSpec.h"

class wxConfigBase;

enum UserMode : std::uint32_t {
    USER_MODE_DEFAULT = 0,
    USER_MODE_EXPERT = 2,
};

// The remembered state of a connection port.
enum PortState : std::uint32_t {
    PORT_NOT_CONNECTED = 0,
    PORT_CLOSED_BY_USER = 1,
    PORT_OPEN = 2,
    // Opening asked, the library's confirmation awaited.
    PORT_CONNECTING = 3,
};

class TavorinStudioConfig {
public:
    // Outside the projects.
    UserMode userMode = USER_MODE_DEFAULT;
    // major * 10000 + minor * 100 + update of this program.
    std::uint32_t revision = 0;
    bool portable = false;

    // Flags.
    bool antiAliasing{};
    bool autoScaleY{};
    bool autoOpenExportWindow{};
    bool autoStoreSettings{};
    bool autoUpdate{};
    bool connectionSortASC{};
    bool createDialogsOnUse{};
    bool downloadSortASC{};
    bool enableOrientation{};
    bool enableBVHformat{};
    bool enableTofDialog{};
    bool flashTimerEnabled{};
    bool ignoreMaxRate{};
    bool infobarOnTop{};
    bool legendSortASC{};
    bool multithreadRendering{};
    bool plotLossAsGap{};
    bool plotUpdateFFTlogaritmicFreq{};
    bool plotUpdateFFTlogaritmic{};
    bool plotUpdateFFTremoveDC{};
    bool plotXaxisSeconds{};
    bool registerFileExt{};
    bool showAvailableSensorsOnly{};
    bool showFwDetails{};
    bool showNetworkAdapters{};
    bool showProjectManagerOnStartup{};
    bool showSaveSettingsInfoMessage{};
    bool showTrackerAngles{};
    bool showTrackerAxes{};
    bool showTrackerCustomObj{};
    bool showTrackerFrame{};
    bool showTrackerNodes{};
    bool statuslogSortASC{};
    bool toolbarIconText{};
    bool toolbarShowIOButtons{};
    bool toolboxShowLegendAndLog{};
    bool toolboxShowRTC{};
    bool toolboxShowZoom{};
    bool visualizeData{};
    bool windowMax{};
    bool xAxisGrid{};
    bool yAxisGrid{};

    // Numbers.
    std::uint32_t appAppearance{};
    std::uint32_t autoUpdateIgnoredVersion{};
    std::int64_t autoUpdateLastCheck_2{};
    std::uint32_t guiTimerInterval{};
    std::uint32_t connectionSortCol{};
    std::uint32_t downloadSortCol{};
    std::int64_t flashTimerSeconds{};
    std::uint32_t legendBitmapSize{};
    std::uint32_t layoutWizardPage{};
    std::uint32_t legendShowCol{};
    std::uint32_t legendSortCol{};
    std::uint32_t mapUpdateInterval{};
    std::uint32_t minAdcInputs{};
    std::uint32_t paintInterval{};
    std::uint32_t plotAppearance{};
    std::uint32_t plotHistorySeconds{};
    std::uint32_t plotUpdateBuffer{};
    std::uint32_t plotUpdateDownSampling{};
    std::uint32_t plotUpdateFFTaveraging{};
    std::uint32_t plotUpdateFFTinterval{};
    std::uint32_t plotUpdateFFTpower{};
    std::uint32_t plotUpdateInterval{};
    std::uint32_t plotUpdateMaxFetch{};
    std::int64_t splitterPosLogLegend{};
    std::int64_t splitterPosMain{};
    std::int32_t sensorSettingsExHeight{};
    std::int32_t sensorSettingsExWidth{};
    std::int32_t sensorSettingsNvHeight{};
    std::int32_t sensorSettingsNvWidth{};
    std::uint32_t statsPeriod{};
    std::int32_t statusHeight{};
    std::int32_t statusWidth{};
    std::uint32_t statusShowPlots{};
    std::uint32_t syncRTCthreshold{};
    std::uint32_t timeoutStoreConfig{};
    std::uint32_t toolbarBitmapSize{};
    std::uint32_t trackerScaleFactor{};
    std::int32_t trackerWidth{};
    std::int32_t trackerHeight{};
    std::int32_t trackerX{};
    std::int32_t trackerY{};
    std::uint32_t trackerZoom{};
    std::int32_t windowHeight{};
    std::int32_t windowWidth{};
    std::int32_t windowX{};
    std::int32_t windowY{};
    std::uint32_t zoomXms{};
    std::uint32_t zoomXmsMax{};
    std::uint32_t graphicsRenderer{};
    std::uint32_t plotUpdateFFTwindow{};

    // Texts.
    wxString fwuFile;
    wxString lastSelectedPort;
    wxString trackerObjName;
    wxString trackerView;
    wxString updateInformation;

    // Settings records of the core library, stored as their text forms.
    tavorin::OrientationSettings orientationSettings;
    tavorin::CalibrationSettings calibrationSettings;
    tavorin::LogWriterCSVSettings csvSettings;
    tavorin::LogWriterBVHSettings bvhSettings;
    tavorin::LogWriterMATSettings matSettings;
    tavorin::LogWriterV3DSettings v3dSettings;
    tavorin::LogWriterSourceInfo tvlogSettings;
    tavorin::pdr::PDRSettings pdrSettings;
    bool pdrEnabled{};

    // Dialog groups: replay.
    bool replayRewrite{};
    bool replayShowRollbacks{};
    bool replayShowDuplicates{};
    bool replayShowGaps{};
    bool replayEnableAnalysisPlots{};
    wxString replayLogfile;
    std::uint32_t replayHardwareType{};
    std::uint32_t replaySamplesPerSec{};
    std::uint32_t replayNrOfNodes{};
    std::uint32_t replaySamplingRate{};
    // Logging.
    wxString loggingDest;
    wxString loggingDescription;
    std::uint32_t loggingCompression{};
    std::uint32_t loggingExists{};
    bool loggingUseTimer{};
    std::int64_t loggingTimerSeconds{};
    bool loggingUseInterval{};
    std::int64_t loggingInterval{};
    std::int32_t loggingIntervalType{};
    bool loggingStartFlash{};
    bool loggingFillLoss{};
    bool loggingConvert{};
    // Download.
    wxString downloadDest;
    std::uint32_t downloadExists{};
    bool downloadConvert{};
    bool downloadUseFlashDate{};
    // Upload.
    wxString uploadFlashfile;
    wxString uploadSourcefile;
    // Conversion.
    wxArrayString convertSources;
    std::uint32_t convertExists{};
    std::uint32_t convertCompression{};
    wxString convertFormat;
    bool convertValidateHeader{};
    std::uint32_t convertFlashNodeID{};
    std::uint32_t convertFlashHardwareType{};
    // Loss filling.
    bool fillLossConvert{};
    wxArrayString fillLossSources;
    std::uint32_t fillLossRequestRetries{};
    bool fillLossBackup{};
    std::uint32_t fillLossSlots{};
    std::uint32_t fillLossMaxFlashDiff{};
    // Merging.
    bool mergeEnable{};
    bool mergeUseSourceName{};
    wxString mergeFileName;
    // Map view.
    bool mapShowSettings{};
    std::int32_t mapSelection{};
    bool mapShowPDRtracks{};
    bool mapShowGPStracks{};
    bool mapShowPDRmarkers{};
    bool mapShowGPSmarkers{};
    bool mapShowOpenStreetMapHDLayers{};
    bool mapShowGoogleMapsLayers{};
    bool mapAutoFitTrack{};
    double mapPDRstartCoordX{};
    double mapPDRstartCoordY{};
    double mapPDRstartHeading{};
    double mapImgPDRstartCoordX{};
    double mapImgPDRstartCoordY{};
    double mapImgPDRstartHeading{};
    double mapPDRmarkerHeadingOffset{};
    wxString mapImageSource;
    double mapImgBoundsX1{};
    double mapImgBoundsY1{};
    double mapImgBoundsX2{};
    double mapImgBoundsY2{};
    std::int32_t mapHeight{};
    std::int32_t mapWidth{};
    std::int32_t mapX{};
    std::int32_t mapY{};
    std::uint32_t mapShowGPSFilter{};
    std::uint32_t mapShowPlots{};
    std::uint32_t mapShowPDRPlots{};
    // Time-of-flight view.
    std::uint32_t tofRows{};
    std::uint32_t tofCols{};
    std::uint32_t tofSpacing{};
    std::uint32_t tofBorder{};
    std::int32_t tofMin{};
    std::int32_t tofMax{};
    bool tofFlipHor{};
    bool tofFlipVer{};
    std::int32_t tofRotate{};
    bool tofShowIndexes{};
    std::int32_t tofHeight{};
    std::int32_t tofWidth{};
    std::int32_t tofPosX{};
    std::int32_t tofPosY{};
    // The view's own number, never stored in the file.
    std::uint32_t tofViewNumber{};

    // The main window's 4 x 4 plot grid, cell 4 * row + column.
    std::vector<GraphSpec> graphTypes;
    std::vector<bool> graphHidden;
    // Labels handed out or set by the user.
    std::map<GraphSpec, wxString> labels;
    // A channel's own axis bounds and whether each is locked.
    std::map<GraphSpec, double> yMin;
    std::map<GraphSpec, double> yMax;
    std::map<GraphSpec, double> xMin;
    std::map<GraphSpec, double> xMax;
    std::map<GraphSpec, bool> yMinLocked;
    std::map<GraphSpec, bool> yMaxLocked;
    std::map<GraphSpec, bool> xMinLocked;
    std::map<GraphSpec, bool> xMaxLocked;
    // By serial number when known, else by node ID.
    std::map<std::uint64_t, NodeInfo> nodeInfo;
    std::map<wxString, PortState> portStates;
    std::map<wxString, tavorin::ConnectionSettings> connectionSettings;
    // By body part number.
    std::map<std::uint32_t, BodySettings> bodies;
    // In the order added.
    std::vector<PlotLayoutInfo> plotLayouts;

    TavorinStudioConfig();

    // Every project setting back to its default; the user mode and the
    // revision stay, the portable flag is cleared.
    void ResetConfig();
    void SetUserMode(UserMode mode) { userMode = mode; }

    // Writes every setting into the project's group (empty: the current
    // project), which is deleted first and becomes the current project;
    // flushes the file. Makes missing locked flags of stored bounds and
    // missing port states.
    void StoreToConfig(wxConfigBase* config, const wxString& project);
    // Reads the project (empty: the current project) over the current
    // values, migrating older keys; with portableOnly only the portable
    // flag. Writes "rev" and "ProfilePath" without flushing.
    void LoadFromConfig(wxConfigBase* config, const wxString& project, bool portableOnly);
    // The "connection" groups of the project group (the current path).
    void LoadConnections(wxConfigBase* config);

    // The current project of the file ("Default" when none is named); the
    // file is left at its root.
    static wxString LoadProjectPath(wxConfigBase* config);
    // The groups at the file's root: every one is a project.
    static wxArrayString LoadProjectPaths(wxConfigBase* config);
    // Deletes the project's group; deleting the current project also
    // resets the settings. Root keys stay and nothing is flushed.
    void RemoveConfig(wxConfigBase* config, const wxString& project);
    // Projects stored by older programs are not read: files stored before
    // this revision lose every project.
    static constexpr std::int64_t kFirstKeptRevision = 8320;
    static void UpdateRevision(wxConfigBase* config, std::int64_t storedRevision);

    // Base64 of the UTF-8 form.
    static wxString EncodeBase64(const wxString& text);
    // A character outside the Base64 alphabet throws the decoder's
    // exception (of the std::exception family), passed on unchanged.
    static wxString DecodeBase64(const wxString& text);
    // Every element followed by ";", so empty elements are lost on reading.
    static wxString EncodeBase64Array(const wxArrayString& texts);
    static wxArrayString DecodeBase64Array(const wxString& text);
    wxString MaskBackSlashPercent(const wxString& text) const { return text; }

    // The initial plot grid: X, Y and Z of acceleration, compass and
    // gyroscope in rows 0 to 2, every other cell disabled and hidden.
    void LoadInitialGraphTypes();
    // The channel's label, unique among all channels and kept in the label
    // map; builtIn replaces a user's label by the built-in one.
    wxString GetLabel(const GraphSpec& spec, bool builtIn = false);
    // False when refused: "Disabled" belongs to the disabled selector only,
    // and a label held by another channel is not given twice.
    bool SetLabel(const GraphSpec& spec, const wxString& label);
    // The channel carrying the label, else the label read as a text form.
    GraphSpec GetGraphSpecFromLabel(const wxString& label) const;

    // The node's record, created when missing and moved from the node ID to
    // the serial number once that is known; a new node gets its own colour.
    NodeInfo& GetNodeInfo(std::uint32_t nodeID, std::uint64_t serialNumber);
};
