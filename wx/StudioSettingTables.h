// The plain settings of TavorinStudioConfig listed once: key in the
// settings file, member and default. The reset and the settings file walk
// the same lists.
#pragma once

#include <cstdint>
#include <vector>

class TavorinStudioConfig;
class wxString;

template <class T>
struct StudioSetting {
    const char* key;
    T TavorinStudioConfig::*member;
    T byDefault;
};

struct StudioTextSetting {
    const char* key;
    wxString TavorinStudioConfig::*member;
    const wchar_t* byDefault;
    // Free texts are stored in Base64.
    bool base64;
};

// Each list in the order of the settings tables: the project keys, then
// the dialog groups ("replay/...", "mapSettings/...").
struct StudioSettingTables {
    std::vector<StudioSetting<bool>> flags;
    std::vector<StudioSetting<std::uint32_t>> unsignedNumbers;
    std::vector<StudioSetting<std::int32_t>> signedNumbers;
    std::vector<StudioSetting<std::int64_t>> wideNumbers;
    std::vector<StudioSetting<double>> doubles;
    std::vector<StudioTextSetting> texts;
};

const StudioSettingTables& GetStudioSettingTables();
