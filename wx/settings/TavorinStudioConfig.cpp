/*
 * Brings the settings object to its defaults, finds and deletes projects in the settings file,
 * packs texts as Base64 and finds or creates a node's record. The constructor and the removal of
 * the current project both rely on ResetConfig, which walks the setting tables and then sets the
 * remaining members by hand, such as records, lists and maps. A project is a group at the root of
 * the file, and the functions that look for projects leave the config's path there, so bare names
 * used afterwards resolve from the root.
 */
#include "wx/settings/TavorinStudioConfig.h"

#include <wx/confbase.h>
#include <wx/tokenzr.h>

#include "data/DeviceInfo.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "dll/Version.h"
#include "wx/settings/StudioSettingTables.h"

namespace {

tavorin::CalibrationSettings defaultCalibration()
{
    return tavorin::CalibrationSettings(L"", 100, true, false, true, 2.0, 0.1, 50.0, 9.80665, 0.4905, 360.0, false,
                                        false, true);
}

template <class T>
void applyDefaults(TavorinStudioConfig& config, const std::vector<StudioSetting<T>>& table)
{
    for (const auto& setting : table) {
        config.*setting.member = setting.byDefault;
    }
}

// The names of the groups at the root, in the file's order.
wxArrayString rootGroups(wxConfigBase* config)
{
    config->SetPath(wxT("/"));
    wxArrayString groups;
    wxString group;
    long cookie = 0;
    // The cookie carries the enumeration from call to call. All names are collected before
    // returning, because deleting groups during the walk would upset it; callers delete from the
    // finished list.
    for (bool more = config->GetFirstGroup(group, cookie); more; more = config->GetNextGroup(group, cookie)) {
        groups.Add(group);
    }
    return groups;
}

}  // namespace

// Version 1.2.3 gives revision 10203. ResetConfig then replaces the zero values of the in-class
// initialisers; userMode keeps its own.
TavorinStudioConfig::TavorinStudioConfig()
    : revision(static_cast<std::uint32_t>(tavorin::version::GetMajorVersion() * 10000 +
                                          tavorin::version::GetMinorVersion() * 100 +
                                          tavorin::version::GetUpdateVersion())),
      calibrationSettings(defaultCalibration())
{
    ResetConfig();
}

void TavorinStudioConfig::ResetConfig()
{
    const StudioSettingTables& tables = GetStudioSettingTables();
    applyDefaults(*this, tables.flags);
    applyDefaults(*this, tables.unsignedNumbers);
    applyDefaults(*this, tables.signedNumbers);
    applyDefaults(*this, tables.wideNumbers);
    applyDefaults(*this, tables.doubles);
    for (const auto& setting : tables.texts) {
        this->*setting.member = setting.byDefault;
    }
    tofViewNumber = 10;
    portable = false;

    orientationSettings = tavorin::OrientationSettings();
    calibrationSettings = defaultCalibration();
    csvSettings = tavorin::LogWriterCSVSettings();
    bvhSettings = tavorin::LogWriterBVHSettings();
    matSettings = tavorin::LogWriterMATSettings();
    v3dSettings = tavorin::LogWriterV3DSettings();
    tvlogSettings = tavorin::LogWriterSourceInfo();
    tvlogSettings.versionInfo.clear();
    pdrSettings = tavorin::pdr::PDRSettings();
    pdrEnabled = false;
    convertSources = wxArrayString();
    convertSources.Add(wxT("logfile.tvlog"));
    fillLossSources = wxArrayString();

    for (auto* bounds : {&yMin, &yMax, &xMin, &xMax}) {
        bounds->clear();
    }
    for (auto* locks : {&yMinLocked, &yMaxLocked, &xMinLocked, &xMaxLocked}) {
        locks->clear();
    }
    labels.clear();
    nodeInfo.clear();
    portStates.clear();
    connectionSettings.clear();
    bodies.clear();
    graphTypes.clear();
    graphHidden.clear();
    plotLayouts.clear();

    // Comes last, as the clearing above would wipe the grid it builds.
    LoadInitialGraphTypes();
}

wxString TavorinStudioConfig::LoadProjectPath(wxConfigBase* config)
{
    config->SetPath(wxT("/"));
    const wxString project = config->Read(wxT("ProfilePath"), wxString());
    return project.empty() ? wxString(wxT("Default")) : project;
}

wxArrayString TavorinStudioConfig::LoadProjectPaths(wxConfigBase* config) { return rootGroups(config); }

void TavorinStudioConfig::RemoveConfig(wxConfigBase* config, const wxString& project)
{
    const wxString current = LoadProjectPath(config);
    // Only a group directly at the root is a project; a name with "/" in it
    // must not reach into one.
    if (rootGroups(config).Index(project, true) != wxNOT_FOUND) {
        config->DeleteGroup(project);
    }
    // Compared apart from the deletion, so a current project that was never stored still resets
    // the settings.
    if (project == current) {
        ResetConfig();
    }
}

void TavorinStudioConfig::UpdateRevision(wxConfigBase* config, std::int64_t storedRevision)
{
    if (storedRevision >= TavorinStudioConfig::kFirstKeptRevision) {
        return;
    }
    // With a stored revision of 8319 every root group goes; with 8320 the function has already
    // returned. Root keys such as ProfilePath are no groups and stay.
    for (const wxString& group : rootGroups(config)) {
        config->DeleteGroup(group);
    }
}

wxString TavorinStudioConfig::EncodeBase64(const wxString& text)
{
    return wxString(tavorin::utils::encode64(text.ToStdWstring()));
}

wxString TavorinStudioConfig::DecodeBase64(const wxString& text)
{
    // A character beyond ASCII reaches the decoder as UTF-8 bytes, which it
    // refuses like any other character outside the alphabet.
    return wxString(tavorin::utils::decode64(tavorin::utils::wstr2str(text.ToStdWstring())));
}

wxString TavorinStudioConfig::EncodeBase64Array(const wxArrayString& texts)
{
    wxString encoded;
    // The ";" is outside the Base64 alphabet, so it cannot occur within an element: "a" and "b"
    // become "YQ==;Yg==;".
    for (const wxString& text : texts) {
        encoded += EncodeBase64(text);
        encoded += wxT(';');
    }
    return encoded;
}

wxArrayString TavorinStudioConfig::DecodeBase64Array(const wxString& text)
{
    wxArrayString texts;
    // wxTOKEN_STRTOK skips empty pieces, so the closing ";" yields no extra element.
    wxStringTokenizer pieces(text, wxT(";"), wxTOKEN_STRTOK);
    while (pieces.HasMoreTokens()) {
        texts.Add(DecodeBase64(pieces.GetNextToken()));
    }
    return texts;
}

NodeInfo& TavorinStudioConfig::GetNodeInfo(std::uint32_t nodeID, std::uint64_t serialNumber)
{
    std::uint64_t key = 0;
    if (serialNumber != 0) {
        key = serialNumber;
        // Hardware type 0 makes the serial equal to the node ID: one record.
        if (nodeID != 0 && serialNumber != nodeID) {
            // The record kept under the bare node ID is copied to the serial number unless one is
            // there already, then erased, so the node does not keep both. Inserting into a
            // std::map leaves the iterator valid.
            const auto bare = nodeInfo.find(nodeID);
            if (nodeInfo.count(serialNumber) == 0) {
                nodeInfo[serialNumber] = bare != nodeInfo.end() ? bare->second : NodeInfo();
            }
            if (bare != nodeInfo.end()) {
                nodeInfo.erase(bare);
            }
        }
    } else if (nodeID != 0) {
        key = nodeID;
        // Only the node ID is known: a record already moved to a serial number is found by its
        // nodeID member, so no second one is made. Without a match the ID itself is the key.
        for (const auto& [recordKey, record] : nodeInfo) {
            if (record.nodeID == nodeID) {
                key = recordKey;
                break;
            }
        }
    }
    NodeInfo& record = nodeInfo[key];
    if (nodeID != 0) {
        record.nodeID = nodeID;
    } else if (record.nodeID == 0) {
        record.nodeID = static_cast<std::uint32_t>(key);
    }
    if (!record.colour.IsOk() && key != 0) {
        // Spreads neighbouring keys over distant colours.
        const auto low8 = [](std::uint64_t value) { return static_cast<unsigned char>(value & 0xFF); };
        // The bytes wrap modulo 256: key 1 gives (47, 206, 85), key 2 gives (94, 53, 28).
        record.colour = wxColour(low8(47 * key), low8(103 * (key + 1)), low8(0 - 57 * key - 114), 255);
    }
    record.hardwareID = tavorin::DeviceInfo::ToHardwareID(key);
    return record;
}
