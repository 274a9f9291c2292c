/*
 * Lists the single-value settings of a project once, each as a key, a pointer to a
 * TavorinStudioConfig member and a default, and offers that list in two shapes. fileOrder builds
 * it as one sequence of mixed types, makeTables also sorts copies of the entries into a list per
 * type, and GetStudioSettingTables does this on first use and hands out the same object from then
 * on. The entries refer to members and not to a settings object, so the same tables serve any
 * TavorinStudioConfig. A new setting needs one line in fileOrder, and the type of its member
 * decides which typed list it joins.
 */
#include "wx/settings/StudioSettingTables.h"

#include <type_traits>

#include "wx/settings/TavorinStudioConfig.h"

namespace {

using C = TavorinStudioConfig;

// Writing the default's parameter as Exactly<T>::type keeps it out of template argument deduction,
// so T comes from the member pointer alone. With a plain T in both places, a std::uint32_t member
// and the literal 0 would deduce two different types, std::uint32_t and int, and the call would
// not compile. This is what lets the table use bare literals without a cast on each line.
template <class T>
struct Exactly {
    using type = T;
};

// The literal default takes the member's type.
template <class T>
StudioSettingEntry setting(const char* key, T C::*member, typename Exactly<T>::type byDefault)
{
    // By now the default has already been converted to T at the call, and that conversion is
    // silent: -1 given for a std::uint32_t member would arrive as 4294967295, and 2 given for a
    // bool as true. Check the member's type when choosing a literal. The return also wraps the
    // record in StudioSettingEntry, so T has to be a type that entry can hold, or the line does
    // not compile.
    return StudioSetting<T>{key, member, byDefault};
}

// Texts have their own builder because their default is a wide literal and not a value of the
// member's type, and because they carry the base64 mark, which flags and numbers lack. In the
// table below only "logging/description" and "mapSettings/mapImageSource" set that mark. Pass
// literals for the key and the default: they live as long as the program, so they outlast the
// static tables whether an entry keeps the pointer or copies the text.
StudioSettingEntry text(const char* key, wxString C::*member, const wchar_t* byDefault, bool base64)
{
    return StudioTextSetting{key, member, byDefault, base64};
}

// In the order the settings file is written: the project's flags, its
// numbers, its texts, then the dialog groups.
std::vector<StudioSettingEntry> fileOrder()
{
    // A slash in a key separates group and entry in wxConfig, so "replay/rewrite" is the entry
    // rewrite in the group replay. Keys and members are paired by hand and often differ, as
    // "tofSettings/posX" and tofPosX do, so neither can be derived from the other. Renaming a
    // member is harmless to stored files, but a changed key no longer matches the entries already
    // written. Keep each key unique, because nothing here compares them, and keep the entries of
    // one group together. The numbers graphicsRenderer and plotUpdateFFTwindow stand after the
    // plain texts, so position does not tell an entry's type.
    return {
        setting("antiAliasing", &C::antiAliasing, false),
        setting("autoScaleY", &C::autoScaleY, true),
        setting("autoOpenExportWindow", &C::autoOpenExportWindow, false),
        setting("autoStoreSettings", &C::autoStoreSettings, true),
        setting("autoUpdate", &C::autoUpdate, true),
        setting("connectionSortASC", &C::connectionSortASC, false),
        setting("createDialogsOnUse", &C::createDialogsOnUse, false),
        setting("downloadSortASC", &C::downloadSortASC, true),
        setting("enableOrientation", &C::enableOrientation, true),
        setting("enableBVHformat", &C::enableBVHformat, false),
        setting("enableTofDialog", &C::enableTofDialog, false),
        setting("flashTimerEnabled", &C::flashTimerEnabled, false),
        setting("ignoreMaxRate", &C::ignoreMaxRate, false),
        setting("infobarOnTop", &C::infobarOnTop, false),
        setting("legendSortASC", &C::legendSortASC, true),
        setting("multithreadRendering", &C::multithreadRendering, true),
        setting("plotLossAsGap", &C::plotLossAsGap, true),
        setting("plotUpdateFFTlogaritmicFreq", &C::plotUpdateFFTlogaritmicFreq, false),
        setting("plotUpdateFFTlogaritmic", &C::plotUpdateFFTlogaritmic, false),
        setting("plotUpdateFFTremoveDC", &C::plotUpdateFFTremoveDC, true),
        setting("plotXaxisSeconds", &C::plotXaxisSeconds, false),
        setting("registerFileExt", &C::registerFileExt, true),
        setting("showAvailableSensorsOnly", &C::showAvailableSensorsOnly, false),
        setting("showFwDetails", &C::showFwDetails, false),
        setting("showNetworkAdapters", &C::showNetworkAdapters, true),
        setting("showProjectManagerOnStartup", &C::showProjectManagerOnStartup, false),
        setting("showSaveSettingsInfoMessage", &C::showSaveSettingsInfoMessage, true),
        setting("showTrackerAngles", &C::showTrackerAngles, true),
        setting("showTrackerAxes", &C::showTrackerAxes, false),
        setting("showTrackerCustomObj", &C::showTrackerCustomObj, false),
        setting("showTrackerFrame", &C::showTrackerFrame, false),
        setting("showTrackerNodes", &C::showTrackerNodes, true),
        setting("statuslogSortASC", &C::statuslogSortASC, true),
        setting("toolbarIconText", &C::toolbarIconText, false),
        setting("toolbarShowIOButtons", &C::toolbarShowIOButtons, false),
        setting("toolboxShowLegendAndLog", &C::toolboxShowLegendAndLog, true),
        setting("toolboxShowRTC", &C::toolboxShowRTC, false),
        setting("toolboxShowZoom", &C::toolboxShowZoom, false),
        setting("visualizeData", &C::visualizeData, true),
        setting("windowMax", &C::windowMax, false),
        setting("xAxisGrid", &C::xAxisGrid, false),
        setting("yAxisGrid", &C::yAxisGrid, true),
        setting("appAppearance", &C::appAppearance, 0),
        setting("autoUpdateIgnoredVersion", &C::autoUpdateIgnoredVersion, 0),
        setting("autoUpdateLastCheck_2", &C::autoUpdateLastCheck_2, 0),
        setting("guiTimerInterval", &C::guiTimerInterval, 25),
        setting("connectionSortCol", &C::connectionSortCol, 0),
        setting("downloadSortCol", &C::downloadSortCol, 0),
        setting("flashTimerSeconds", &C::flashTimerSeconds, 300),
        setting("legendBitmapSize", &C::legendBitmapSize, 32),
        setting("layoutWizardPage", &C::layoutWizardPage, 0),
        setting("legendShowCol", &C::legendShowCol, 4294967295U),
        setting("legendSortCol", &C::legendSortCol, 0),
        setting("mapUpdateInterval", &C::mapUpdateInterval, 200),
        setting("minAdcInputs", &C::minAdcInputs, 3),
        setting("paintInterval", &C::paintInterval, 25),
        setting("plotAppearance", &C::plotAppearance, 0),
        setting("plotHistorySeconds", &C::plotHistorySeconds, 120),
        setting("plotUpdateBuffer", &C::plotUpdateBuffer, 10000),
        setting("plotUpdateDownSampling", &C::plotUpdateDownSampling, 1),
        setting("plotUpdateFFTaveraging", &C::plotUpdateFFTaveraging, 1),
        setting("plotUpdateFFTinterval", &C::plotUpdateFFTinterval, 500),
        setting("plotUpdateFFTpower", &C::plotUpdateFFTpower, 12),
        setting("plotUpdateInterval", &C::plotUpdateInterval, 50),
        setting("plotUpdateMaxFetch", &C::plotUpdateMaxFetch, 3200),
        setting("splitterPosLogLegend", &C::splitterPosLogLegend, 600),
        setting("splitterPosMain", &C::splitterPosMain, 470),
        setting("sensorSettingsExHeight", &C::sensorSettingsExHeight, -1),
        setting("sensorSettingsExWidth", &C::sensorSettingsExWidth, -1),
        setting("sensorSettingsNvHeight", &C::sensorSettingsNvHeight, -1),
        setting("sensorSettingsNvWidth", &C::sensorSettingsNvWidth, -1),
        setting("statsPeriod", &C::statsPeriod, 1),
        setting("statusHeight", &C::statusHeight, 400),
        setting("statusWidth", &C::statusWidth, 600),
        setting("statusShowPlots", &C::statusShowPlots, 90),
        setting("syncRTCthreshold", &C::syncRTCthreshold, 5),
        setting("timeoutStoreConfig", &C::timeoutStoreConfig, 15),
        setting("toolbarBitmapSize", &C::toolbarBitmapSize, 32),
        setting("trackerScaleFactor", &C::trackerScaleFactor, 50),
        setting("trackerWidth", &C::trackerWidth, 200),
        setting("trackerHeight", &C::trackerHeight, 200),
        setting("trackerX", &C::trackerX, -1),
        setting("trackerY", &C::trackerY, -1),
        setting("trackerZoom", &C::trackerZoom, 25),
        setting("windowHeight", &C::windowHeight, 768),
        setting("windowWidth", &C::windowWidth, 1024),
        setting("windowX", &C::windowX, -1),
        setting("windowY", &C::windowY, -1),
        setting("zoomXms", &C::zoomXms, 20000),
        setting("zoomXmsMax", &C::zoomXmsMax, 60000),
        text("fwuFile", &C::fwuFile, L"", false),
        text("lastSelectedPort", &C::lastSelectedPort, L"", false),
        text("trackerObjName", &C::trackerObjName, L"ZentaloMini.obj", false),
        text("trackerView", &C::trackerView, L"", false),
        text("updateInformation", &C::updateInformation, L"", false),
        setting("graphicsRenderer", &C::graphicsRenderer, 1),
        setting("plotUpdateFFTwindow", &C::plotUpdateFFTwindow, 0),
        setting("replay/rewrite", &C::replayRewrite, false),
        setting("replay/showRollbacks", &C::replayShowRollbacks, true),
        setting("replay/showDuplicates", &C::replayShowDuplicates, true),
        setting("replay/showGaps", &C::replayShowGaps, true),
        setting("replay/enableAnalysisPlots", &C::replayEnableAnalysisPlots, false),
        text("replay/logfile", &C::replayLogfile, L"logfile.tvlog", false),
        setting("replay/hardwareType", &C::replayHardwareType, 1),
        setting("replay/samplesPerSec", &C::replaySamplesPerSec, 1000),
        setting("replay/nrOfNodes", &C::replayNrOfNodes, 1),
        setting("replay/samplingRate", &C::replaySamplingRate, 200),
        text("logging/dest", &C::loggingDest, L"logfile.tvlog", false),
        text("logging/description", &C::loggingDescription, L"", true),
        setting("logging/compression", &C::loggingCompression, 0),
        setting("logging/exists", &C::loggingExists, 2),
        setting("logging/useTimer", &C::loggingUseTimer, false),
        setting("logging/timerSeconds", &C::loggingTimerSeconds, 5),
        setting("logging/useInterval", &C::loggingUseInterval, false),
        setting("logging/interval", &C::loggingInterval, 300),
        setting("logging/intervalType", &C::loggingIntervalType, 1),
        setting("logging/startFlash", &C::loggingStartFlash, true),
        setting("logging/fillLoss", &C::loggingFillLoss, true),
        setting("logging/convert", &C::loggingConvert, true),
        text("download/dest", &C::downloadDest, L"{id}-{name}.tvlog", false),
        setting("download/exists", &C::downloadExists, 2),
        setting("download/convert", &C::downloadConvert, false),
        setting("download/useFlashDate", &C::downloadUseFlashDate, false),
        text("upload/flashfile", &C::uploadFlashfile, L"", false),
        text("upload/sourcefile", &C::uploadSourcefile, L"", false),
        setting("convert/exists", &C::convertExists, 2),
        setting("convert/compression", &C::convertCompression, 0),
        text("convert/format", &C::convertFormat, L"CSV", false),
        setting("convert/validateHeader", &C::convertValidateHeader, true),
        setting("convert/flashNodeID", &C::convertFlashNodeID, 0),
        setting("convert/flashHardwareType", &C::convertFlashHardwareType, 1),
        setting("fillLoss/convert", &C::fillLossConvert, false),
        setting("fillLoss/requestRetries", &C::fillLossRequestRetries, 10),
        setting("fillLoss/backup", &C::fillLossBackup, false),
        setting("fillLoss/slots", &C::fillLossSlots, 0),
        setting("fillLoss/maxFlashDiff", &C::fillLossMaxFlashDiff, 60),
        setting("merge/enable", &C::mergeEnable, true),
        setting("merge/useSourceName", &C::mergeUseSourceName, true),
        text("merge/fileName", &C::mergeFileName, L"merged.tvlog", false),
        setting("mapSettings/mapShowSettings", &C::mapShowSettings, false),
        setting("mapSettings/mapSelection", &C::mapSelection, 0),
        setting("mapSettings/mapShowPDRtracks", &C::mapShowPDRtracks, true),
        setting("mapSettings/mapShowGPStracks", &C::mapShowGPStracks, true),
        setting("mapSettings/mapShowPDRmarkers", &C::mapShowPDRmarkers, true),
        setting("mapSettings/mapShowGPSmarkers", &C::mapShowGPSmarkers, true),
        setting("mapSettings/mapShowOpenStreetMapHDLayers", &C::mapShowOpenStreetMapHDLayers, false),
        setting("mapSettings/mapShowGoogleMapsLayers", &C::mapShowGoogleMapsLayers, false),
        setting("mapSettings/mapAutoFitTrack", &C::mapAutoFitTrack, true),
        setting("mapSettings/mapPDRstartCoordX", &C::mapPDRstartCoordX, 0.0),
        setting("mapSettings/mapPDRstartCoordY", &C::mapPDRstartCoordY, 0.0),
        setting("mapSettings/mapPDRstartHeading", &C::mapPDRstartHeading, 0.0),
        setting("mapSettings/mapImgPDRstartCoordX", &C::mapImgPDRstartCoordX, 0.0),
        setting("mapSettings/mapImgPDRstartCoordY", &C::mapImgPDRstartCoordY, 0.0),
        setting("mapSettings/mapImgPDRstartHeading", &C::mapImgPDRstartHeading, 0.0),
        setting("mapSettings/mapPDRmarkerHeadingOffset", &C::mapPDRmarkerHeadingOffset, 0.0),
        text("mapSettings/mapImageSource", &C::mapImageSource, L"", true),
        setting("mapSettings/mapImgBoundsX1", &C::mapImgBoundsX1, 0.0),
        setting("mapSettings/mapImgBoundsY1", &C::mapImgBoundsY1, 0.0),
        setting("mapSettings/mapImgBoundsX2", &C::mapImgBoundsX2, 1.0),
        setting("mapSettings/mapImgBoundsY2", &C::mapImgBoundsY2, 1.0),
        setting("mapSettings/mapHeight", &C::mapHeight, 600),
        setting("mapSettings/mapWidth", &C::mapWidth, 800),
        setting("mapSettings/mapX", &C::mapX, -1),
        setting("mapSettings/mapY", &C::mapY, -1),
        setting("mapSettings/mapShowGPSFilter", &C::mapShowGPSFilter, 1),
        setting("mapSettings/mapShowPlots", &C::mapShowPlots, 56),
        setting("mapSettings/mapShowPDRPlots", &C::mapShowPDRPlots, 15),
        setting("tofSettings/rows", &C::tofRows, 2),
        setting("tofSettings/cols", &C::tofCols, 5),
        setting("tofSettings/spacing", &C::tofSpacing, 10),
        setting("tofSettings/border", &C::tofBorder, 0),
        setting("tofSettings/min", &C::tofMin, 100),
        setting("tofSettings/max", &C::tofMax, 2000),
        setting("tofSettings/flipHor", &C::tofFlipHor, false),
        setting("tofSettings/flipVer", &C::tofFlipVer, false),
        setting("tofSettings/rotate", &C::tofRotate, 0),
        setting("tofSettings/showIndexes", &C::tofShowIndexes, false),
        setting("tofSettings/height", &C::tofHeight, 600),
        setting("tofSettings/width", &C::tofWidth, 800),
        setting("tofSettings/posX", &C::tofPosX, -1),
        setting("tofSettings/posY", &C::tofPosY, -1),
    };
}

// Each entry ends up in two places: in inFileOrder, and as a copy in the list for its type. The
// typed lists are filled in one pass from front to back, so each keeps the relative order of the
// file. Code that handles one type can then loop over plain records without visiting a variant.
StudioSettingTables makeTables()
{
    StudioSettingTables tables;
    // Filled before the loop, which reads from it. The loop appends only to the other lists, so
    // the entries it refers to do not move while it runs.
    tables.inFileOrder = fileOrder();
    for (const StudioSettingEntry& entry : tables.inFileOrder) {
        std::visit(
            [&tables](const auto& setting) {
                using Setting = std::decay_t<decltype(setting)>;
                // The lambda is compiled once for each type the entry can hold, and if constexpr
                // drops the branches that do not match. With an ordinary if, every push_back would
                // have to compile for every record type, which a text record in the list of flags
                // would not. The comparison is on exact types, which is why Setting is first
                // stripped of const and reference.
                if constexpr (std::is_same_v<Setting, StudioSetting<bool>>) {
                    tables.flags.push_back(setting);
                } else if constexpr (std::is_same_v<Setting, StudioSetting<std::uint32_t>>) {
                    // Signed and unsigned 32-bit members go to separate lists, as no conversion
                    // takes place here: the sign of the member decides and not that of the literal
                    // in the table.
                    tables.unsignedNumbers.push_back(setting);
                } else if constexpr (std::is_same_v<Setting, StudioSetting<std::int32_t>>) {
                    tables.signedNumbers.push_back(setting);
                } else if constexpr (std::is_same_v<Setting, StudioSetting<std::int64_t>>) {
                    // Kept apart from the 32-bit lists, so values of this width are never handled
                    // through a narrower member pointer.
                    tables.wideNumbers.push_back(setting);
                } else if constexpr (std::is_same_v<Setting, StudioSetting<double>>) {
                    tables.doubles.push_back(setting);
                } else {
                    // Whatever matched no branch above lands here, which is meant for
                    // StudioTextSetting. The first three texts are therefore fwuFile,
                    // lastSelectedPort and trackerObjName, in table order. If the entry gains
                    // another record type, give it a branch of its own before this one.
                    tables.texts.push_back(setting);
                }
            },
            entry);
    }
    return tables;
}

}  // namespace

// The returned reference stays valid until static objects are destroyed at program exit, so
// callers may keep it. It is const because all callers share the one object.
const StudioSettingTables& GetStudioSettingTables()
{
    // Built on the first call and not at program start, so code that runs during static
    // initialisation elsewhere can already use it. The language guarantees that concurrent first
    // calls build it once and that the others wait. Should building throw, the next call tries
    // again.
    static const StudioSettingTables tables = makeTables();
    return tables;
}
