// The plain settings of TavorinStudioConfig listed once: key in the
// settings file, member and default. The reset and the settings file walk
// the same lists.
#pragma once

#include <cstdint>
#include <variant>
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

using StudioSettingEntry = std::variant<StudioSetting<bool>, StudioSetting<std::uint32_t>, StudioSetting<std::int32_t>,
                                        StudioSetting<std::int64_t>, StudioSetting<double>, StudioTextSetting>;

// Every setting once, in the order the settings file is written (the
// project's flags, numbers and texts, then the dialog groups "replay/" to
// "tofSettings/"), and the same settings sorted by type in that order.
struct StudioSettingTables {
    std::vector<StudioSettingEntry> inFileOrder;
    std::vector<StudioSetting<bool>> flags;
    std::vector<StudioSetting<std::uint32_t>> unsignedNumbers;
    std::vector<StudioSetting<std::int32_t>> signedNumbers;
    std::vector<StudioSetting<std::int64_t>> wideNumbers;
    std::vector<StudioSetting<double>> doubles;
    std::vector<StudioTextSetting> texts;
};

const StudioSettingTables& GetStudioSettingTables();
