/*
 * Converts update documents between JSON text and UpdateFile through nlohmann's from_json and
 * to_json hooks, which the library picks by argument type for the list elements. An absent key
 * leaves its field as it was, but a value of the wrong type throws. ReadUpdateFile turns such
 * exceptions into a false result and a message; a direct call of from_json lets them through.
 */
#include "wx/app/UpdateFile.h"

#include <cmath>
#include <tuple>

#include <nlohmann/json.hpp>

namespace {

// Booleans read as 0 or 1, fractions lose their fraction, and the value
// keeps its low 32 bits; any other type refuses the document.
std::uint32_t ReadNumber(const nlohmann::json& value, const char* key)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1U : 0U;
    }
    if (value.is_number_unsigned()) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        // The cast to unsigned wraps negative numbers: -1 becomes 4294967295.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.get<std::int64_t>()));
    }
    if (value.is_number_float()) {
        const double whole = std::trunc(value.get<double>());
        if (!std::isfinite(whole)) {
            return 0;
        }
        // fmod keeps the sign, so a negative remainder is moved up by 4294967296 to agree with the
        // integer branch: -1.5 is cut to -1 and gives 4294967295.
        const double low = std::fmod(whole, 4294967296.0);
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(low < 0 ? low + 4294967296.0 : low));
    }
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" is not a number", &value);
}

void ReadText(const nlohmann::json& object, const char* key, std::string& field)
{
    const auto found = object.find(key);
    if (found != object.end()) {
        // A key that is present must hold a string; an explicit null throws, unlike an absent key.
        field = found->get<std::string>();
    }
}

void ReadNumberField(const nlohmann::json& object, const char* key, std::uint32_t& field)
{
    const auto found = object.find(key);
    if (found != object.end()) {
        field = ReadNumber(*found, key);
    }
}

template <typename Item>
void ReadList(const nlohmann::json& object, const char* key, std::vector<Item>& items)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return;
    }
    if (!found->is_array()) {
        throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" is not an array", &*found);
    }
    for (const auto& element : *found) {
        // get builds a default Item and fills it through from_json, so an element that is not an
        // object still adds an item with default fields.
        items.push_back(element.get<Item>());
    }
}

}  // namespace

bool operator==(const UpdateFile& a, const UpdateFile& b)
{
    const auto software = [](const UpdateFile::SoftwareItem& item) { return std::tie(item.name, item.version, item.url); };
    const auto firmware = [](const UpdateFile::FirmwareItem& item) {
        return std::tie(item.hwID, item.hwRev, item.fwID, item.name, item.fwVersion, item.url);
    };
    // Sizes are compared first because the loops index both lists by the same i. Order counts: the
    // same items in another order make the documents unequal.
    if (a.software.size() != b.software.size() || a.firmware.size() != b.firmware.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.software.size(); ++i) {
        if (software(a.software[i]) != software(b.software[i])) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.firmware.size(); ++i) {
        if (firmware(a.firmware[i]) != firmware(b.firmware[i])) {
            return false;
        }
    }
    return true;
}

void to_json(nlohmann::json& json, const UpdateFile& file)
{
    // Each inner pair starts with a string, so nlohmann builds an object here and not an array of
    // arrays.
    json = nlohmann::json{{"software", file.software}, {"firmware", file.firmware}};
}

void to_json(nlohmann::json& json, const UpdateFile::SoftwareItem& item)
{
    json = nlohmann::json{{"name", item.name}, {"version", item.version}, {"url", item.url}};
}

void to_json(nlohmann::json& json, const UpdateFile::FirmwareItem& item)
{
    json = nlohmann::json{{"hwID", item.hwID},   {"hwRev", item.hwRev},         {"fwID", item.fwID},
                          {"name", item.name}, {"fwVersion", item.fwVersion}, {"url", item.url}};
}

void from_json(const nlohmann::json& json, UpdateFile& file)
{
    // Valid JSON that is not an object, such as [] or 5, adds nothing, so ReadUpdateFile succeeds
    // with empty lists.
    if (!json.is_object()) {
        return;
    }
    ReadList(json, "software", file.software);
    ReadList(json, "firmware", file.firmware);
}

void from_json(const nlohmann::json& json, UpdateFile::SoftwareItem& item)
{
    if (!json.is_object()) {
        return;
    }
    ReadText(json, "name", item.name);
    ReadText(json, "version", item.version);
    ReadText(json, "url", item.url);
}

void from_json(const nlohmann::json& json, UpdateFile::FirmwareItem& item)
{
    if (!json.is_object()) {
        return;
    }
    ReadNumberField(json, "hwID", item.hwID);
    ReadNumberField(json, "hwRev", item.hwRev);
    ReadNumberField(json, "fwID", item.fwID);
    ReadText(json, "name", item.name);
    ReadText(json, "fwVersion", item.fwVersion);
    ReadText(json, "url", item.url);
}

bool ReadUpdateFile(const std::string& text, UpdateFile& file, std::string& error)
{
    try {
        // Filled apart from file, so that a fault in a late entry leaves the caller's lists
        // untouched.
        UpdateFile read;
        from_json(nlohmann::json::parse(text), read);
        file = std::move(read);
        return true;
    } catch (const nlohmann::json::exception& fault) {
        error = fault.what();
        return false;
    }
}

std::string WriteUpdateFile(const UpdateFile& file)
{
    // Strings must be UTF-8, since dump throws on other bytes; the text is one line without
    // indentation.
    return nlohmann::json(file).dump();
}
