// The settings object moved to and from the settings file: root keys,
// revision handling, the plain settings and the dialog groups, in the
// file's write order; the keyed sections are in SettingsFileSections.
#include <type_traits>

#include <wx/confbase.h>

#include "wx/settings/SettingsFileSections.h"
#include "wx/settings/SettingsFileValues.h"
#include "wx/settings/StudioSettingTables.h"
#include "wx/settings/TavorinStudioConfig.h"

using namespace settingsfile;

namespace {

const wxString kRoot = wxT("/");

wxString keyOf(const StudioSettingEntry& entry)
{
    return std::visit([](const auto& setting) { return wxString(setting.key); }, entry);
}

// Keys without "/" lie in the project group itself.
bool inGroup(const StudioSettingEntry& entry, const wxString& prefix)
{
    // The slash in the prefix matters: "convert/" takes "convert/exists" but no key of a group
    // whose name merely begins with "convert". An empty prefix is handled apart, since every key
    // starts with the empty string.
    const wxString key = keyOf(entry);
    return prefix.empty() ? !key.Contains(wxT("/")) : key.StartsWith(prefix);
}

// std::visit hands over the entry's real type, and if constexpr keeps just the branch for it; a
// plain if would not compile, as only text entries have base64. The last branch takes the three
// integer types.
void writeSetting(wxConfigBase& config, const TavorinStudioConfig& settings, const StudioSettingEntry& entry)
{
    std::visit(
        [&config, &settings](const auto& setting) {
            using Setting = std::decay_t<decltype(setting)>;
            const wxString key(setting.key);
            if constexpr (std::is_same_v<Setting, StudioTextSetting>) {
                const wxString& text = settings.*setting.member;
                config.Write(key, setting.base64 ? TavorinStudioConfig::EncodeBase64(text) : text);
            } else if constexpr (std::is_same_v<Setting, StudioSetting<bool>>) {
                config.Write(key, settings.*setting.member);
            } else if constexpr (std::is_same_v<Setting, StudioSetting<double>>) {
                WriteDouble(config, key, settings.*setting.member);
            } else {
                WriteNumber(config, key, settings.*setting.member);
            }
        },
        entry);
}

// Mirrors writeSetting branch by branch. The two must choose the same form for each type and
// follow the same base64 flag, or a stored value could not be read back.
void readSetting(const wxConfigBase& config, TavorinStudioConfig& settings, const StudioSettingEntry& entry)
{
    std::visit(
        [&config, &settings](const auto& setting) {
            using Setting = std::decay_t<decltype(setting)>;
            const wxString key(setting.key);
            if constexpr (std::is_same_v<Setting, StudioTextSetting>) {
                if (setting.base64) {
                    ReadBase64(config, key, settings.*setting.member);
                } else {
                    ReadText(config, key, settings.*setting.member);
                }
            } else if constexpr (std::is_same_v<Setting, StudioSetting<bool>>) {
                ReadFlag(config, key, settings.*setting.member);
            } else if constexpr (std::is_same_v<Setting, StudioSetting<double>>) {
                ReadDouble(config, key, settings.*setting.member);
            } else {
                ReadNumber(config, key, settings.*setting.member);
            }
        },
        entry);
}

// The plain settings of one group ("" for the project group itself, else
// "replay/" and so on) in the file's order.
void writeGroup(wxConfigBase& config, const TavorinStudioConfig& settings, const wxString& prefix)
{
    for (const StudioSettingEntry& entry : GetStudioSettingTables().inFileOrder) {
        if (inGroup(entry, prefix)) {
            // The lists are no table entries, as the variant has no alternative for wxArrayString,
            // so each is written just before the entry named here. Should that entry leave the
            // table or change its key, the list would no longer be stored.
            const wxString key = keyOf(entry);
            // The two file lists have their places inside their groups.
            if (key == wxT("convert/exists")) {
                config.Write(wxT("convert/sources"), TavorinStudioConfig::EncodeBase64Array(settings.convertSources));
            } else if (key == wxT("fillLoss/requestRetries")) {
                config.Write(wxT("fillLoss/sources"), TavorinStudioConfig::EncodeBase64Array(settings.fillLossSources));
            }
            writeSetting(config, settings, entry);
        }
    }
}

void readGroup(const wxConfigBase& config, TavorinStudioConfig& settings, const wxString& prefix)
{
    // The two file lists are not read here; readDialogGroups gets them through readSourceList.
    for (const StudioSettingEntry& entry : GetStudioSettingTables().inFileOrder) {
        if (inGroup(entry, prefix)) {
            readSetting(config, settings, entry);
        }
    }
}

// Older keys of the project group, each read around the key replacing it.
void readProjectSettings(const wxConfigBase& config, TavorinStudioConfig& settings)
{
    // Read ahead of the group, so what the group then reads into the same member takes precedence.
    ReadNumber(config, wxT("plotUpdateMaxSamples"), settings.plotUpdateMaxFetch);
    readGroup(config, settings, wxString());
    // This older key and zoomX are read after the group and override what it set. StoreToConfig
    // deletes the group before writing, which clears older keys out.
    if (config.HasEntry(wxT("plotBackgroundWhite"))) {
        bool white = true;
        ReadFlag(config, wxT("plotBackgroundWhite"), white);
        settings.plotAppearance = white ? 1 : 2;
    }
    if (config.HasEntry(wxT("zoomX"))) {
        std::uint32_t seconds = 0;
        ReadNumber(config, wxT("zoomX"), seconds);
        settings.zoomXms = seconds * 1000;
    }
}

// The file list, or the older single name when the list is empty.
wxArrayString readSourceList(const wxConfigBase& config, const wxString& group, const wxString& olderDefault)
{
    const wxString single = config.Read(group + wxT("/source"), olderDefault);
    wxArrayString list = ReadBase64List(config, group + wxT("/sources"));
    // The result has at least one element. For fillLoss that can be one empty name, which is
    // stored as ";" and reads back as an empty list, so the fallback restores it.
    if (list.empty()) {
        list.Add(single);
    }
    return list;
}

void readDialogGroups(const wxConfigBase& config, TavorinStudioConfig& settings)
{
    readGroup(config, settings, wxT("replay/"));
    if (config.HasEntry(wxT("replay/interval"))) {
        std::int64_t microseconds = -1;
        ReadNumber(config, wxT("replay/interval"), microseconds);
        // Microseconds per sample become samples per second by whole division: 10000 gives 100,
        // 3000 gives 333, anything above 1000000 gives 0. The test keeps zero from dividing and
        // negatives from wrapping.
        settings.replaySamplesPerSec = microseconds > 0 ? static_cast<std::uint32_t>(1000000 / microseconds) : 0;
    }
    readGroup(config, settings, wxT("logging/"));
    readGroup(config, settings, wxT("download/"));
    readGroup(config, settings, wxT("upload/"));
    settings.convertSources = readSourceList(config, wxT("convert"), wxT("logfile.tvlog"));
    readGroup(config, settings, wxT("convert/"));
    settings.fillLossSources = readSourceList(config, wxT("fillLoss"), wxString());
    readGroup(config, settings, wxT("fillLoss/"));
    readGroup(config, settings, wxT("merge/"));
}

void readExportRecords(const wxConfigBase& config, TavorinStudioConfig& settings, const wxString& project)
{
    // Asked before ReadRecord and used with its result: column defaults go in only where no entry
    // was stored, so a stored record keeps its own columns. The mat and v3d records follow the
    // same pattern.
    const bool hasCsv = config.HasEntry(wxT("csvSettings"));
    if (ReadRecord(config, wxT("csvSettings"), settings.csvSettings, L"csvSettings") && !hasCsv) {
        // The project's name picks the columns, in any letter case: "Rask 1" gets the analog set,
        // "Default" the IMU set.
        if (project.Lower().Contains(wxT("rask"))) {
            settings.csvSettings.columns.SetAnalogDefaults();
        } else {
            settings.csvSettings.columns.SetIMUDefaults();
        }
    }
    ReadRecord(config, wxT("bvhSettings"), settings.bvhSettings, L"bvhSettings");
    const bool hasMat = config.HasEntry(wxT("matSettings"));
    if (ReadRecord(config, wxT("matSettings"), settings.matSettings, L"matSettings") && !hasMat) {
        settings.matSettings.columns.SetAllDefaults();
    }
    const bool hasV3d = config.HasEntry(wxT("v3dSettings"));
    if (ReadRecord(config, wxT("v3dSettings"), settings.v3dSettings, L"v3dSettings") && !hasV3d) {
        settings.v3dSettings.columns.SetAllDefaults();
    }
    ReadRecord(config, wxT("tvlogSettings"), settings.tvlogSettings, L"tvlogSettings");
}

// Stored texts are taken as written: a "$" in a file name is no variable.
class LiteralTexts {
public:
    // Remembers the config's expansion state and turns it off while the object lives. It holds a
    // reference, so the config must outlive it.
    explicit LiteralTexts(wxConfigBase& config)
        : config_(config),
          expanding_(config.IsExpandingEnvVars())
    {
        config_.SetExpandEnvVars(false);
    }
    // Puts the earlier state back on every way out of the scope, an exception included.
    ~LiteralTexts() { config_.SetExpandEnvVars(expanding_); }
    LiteralTexts(const LiteralTexts&) = delete;
    LiteralTexts& operator=(const LiteralTexts&) = delete;

private:
    wxConfigBase& config_;
    bool expanding_;
};

}  // namespace

void TavorinStudioConfig::StoreToConfig(wxConfigBase* config, const wxString& project)
{
    config->SetPath(kRoot);
    const wxString name = project.empty() ? LoadProjectPath(config) : project;
    const wxString group = kRoot + name;
    // Both must be asked before the group is deleted below; afterwards the answer would be no.
    const bool hadBodies = config->HasGroup(group + wxT("/body"));
    const bool hadPdrSettings = config->HasEntry(group + wxT("/pdrSettings"));
    const bool expert = userMode > 1;

    config->SetPath(kRoot);
    // The three root keys are written while the path is the root; after SetPath(group) they would
    // land in the project.
    config->Write(wxT("ProfilePath"), name);
    WriteNumber(*config, wxT("rev"), revision);
    config->Write(wxT("portable"), portable);
    // Clears keys that this store does not write again, such as older names.
    config->DeleteGroup(name);
    config->SetPath(group);

    writeGroup(*config, *this, wxString());
    config->Write(wxT("orientationSettings"), wxString(orientationSettings.ToString()));
    WritePlotGrid(*config, *this);
    WriteChannelGroups(*config, *this);
    WriteConnections(*config, *this);
    // Outside expert mode the bodies are written only if the file already had them, so storing in
    // default mode neither adds the section nor loses it to the deletion above. The PDR entries
    // below are treated alike.
    if (expert || hadBodies) {
        WriteBodies(*config, *this);
    }
    WritePlotLayouts(*config, *this);
    config->Write(wxT("calibrationSettings"), wxString(calibrationSettings.ToString()));
    // The prefixes keep the order of the file's groups; mapSettings and tofSettings follow further
    // down, among the records.
    for (const wxChar* dialog : {wxT("replay/"), wxT("logging/"), wxT("download/"), wxT("upload/"), wxT("convert/"),
                                 wxT("fillLoss/"), wxT("merge/")}) {
        writeGroup(*config, *this, dialog);
    }
    config->Write(wxT("csvSettings"), wxString(csvSettings.ToString()));
    config->Write(wxT("bvhSettings"), wxString(bvhSettings.ToString()));
    config->Write(wxT("matSettings"), wxString(matSettings.ToString()));
    config->Write(wxT("v3dSettings"), wxString(v3dSettings.ToString()));
    config->Write(wxT("tvlogSettings"), wxString(tvlogSettings.ToString()));
    writeGroup(*config, *this, wxT("mapSettings/"));
    if (expert || hadPdrSettings) {
        config->Write(wxT("pdrEnabled"), pdrEnabled);
        config->Write(wxT("pdrSettings"), wxString(pdrSettings.ToString()));
    }
    writeGroup(*config, *this, wxT("tofSettings/"));
    WriteNodeInfo(*config, *this);
    config->Flush();
}

// Runs over the current values without calling ResetConfig, so a caller who wants defaults
// underneath the project must reset beforehand.
void TavorinStudioConfig::LoadFromConfig(wxConfigBase* config, const wxString& project, bool portableOnly)
{
    const wxString name = project.empty() ? LoadProjectPath(config) : project;
    config->SetPath(kRoot);
    ReadFlag(*config, wxT("portable"), portable);
    if (portableOnly) {
        return;
    }
    wxLongLong_t storedRevision = 0;
    // A file at 8310 opened by a program at 8400 loses its projects; one at 8330 only gets the new
    // number. Without a "rev" entry nothing is deleted.
    if (config->Read(wxT("rev"), &storedRevision) && static_cast<std::int64_t>(revision) > storedRevision) {
        UpdateRevision(config, storedRevision);
    }
    config->SetPath(kRoot);
    WriteNumber(*config, wxT("rev"), revision);
    config->Write(wxT("ProfilePath"), name);

    // Lives until the function returns, so it covers every project read below.
    const LiteralTexts literal(*config);
    // Must be asked before SetPath enters the group.
    const bool stored = config->HasGroup(name);
    config->SetPath(kRoot + name);
    readProjectSettings(*config, *this);
    ReadOrientation(*config, *this);
    ReadNodeInfo(*config, *this);
    ReadPlotGrid(*config, *this);
    ReadChannelGroups(*config, *this);
    LoadConnections(config);
    ReadBodies(*config, *this);
    ReadPlotLayouts(*config, *this);
    ReadRecord(*config, wxT("calibrationSettings"), calibrationSettings, L"calibrationSettings");
    readDialogGroups(*config, *this);
    readExportRecords(*config, *this, name);
    readGroup(*config, *this, wxT("mapSettings/"));
    // Older files keep this flag in the map group; the newer key wins when present.
    if (config->HasEntry(wxT("pdrEnabled"))) {
        ReadFlag(*config, wxT("pdrEnabled"), pdrEnabled);
    } else {
        ReadFlag(*config, wxT("mapSettings/mapEnablePDR"), pdrEnabled);
    }
    ReadRecord(*config, wxT("pdrSettings"), pdrSettings, L"pdrSettings");
    readGroup(*config, *this, wxT("tofSettings/"));
    // Otherwise the empty group would show up in LoadProjectPaths as a project. The path goes back
    // to the root first, so the name resolves there.
    if (!stored) {
        // Entering the group made it; a project never stored has none.
        config->SetPath(kRoot);
        config->DeleteGroup(name);
    }
}
