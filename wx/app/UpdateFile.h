// The update document: the newest program, driver and firmware releases the
// update server names, and its JSON form (texts are UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct UpdateFile {
    struct SoftwareItem {
        std::string name;
        std::string version;
        std::string url;
    };
    struct FirmwareItem {
        std::uint32_t hwID = 0;
        // Bit r set: hardware revision r fits.
        std::uint32_t hwRev = 0;
        std::uint32_t fwID = 0;
        std::string name;
        std::string fwVersion;
        std::string url;
    };

    std::vector<SoftwareItem> software;
    std::vector<FirmwareItem> firmware;
};

bool operator==(const UpdateFile& a, const UpdateFile& b);

void to_json(nlohmann::json& json, const UpdateFile& file);
void to_json(nlohmann::json& json, const UpdateFile::SoftwareItem& item);
void to_json(nlohmann::json& json, const UpdateFile::FirmwareItem& item);
// A wrong type anywhere throws and refuses the whole document; a root that
// is not an object reads as an empty document.
void from_json(const nlohmann::json& json, UpdateFile& file);
void from_json(const nlohmann::json& json, UpdateFile::SoftwareItem& item);
void from_json(const nlohmann::json& json, UpdateFile::FirmwareItem& item);

// Parses and reads a document; false with the reason in `error` when the
// text is no JSON or a value has the wrong type (`file` is then untouched).
bool ReadUpdateFile(const std::string& text, UpdateFile& file, std::string& error);
// Compact, keys in ascending order.
std::string WriteUpdateFile(const UpdateFile& file);
