// Shared pieces of the MAT export tests: node answers installed through the
// node-data seam, a writer whose tables and matio write can be reached, and
// the files read back by the outside consumers.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramRun.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/LogColumns.h"
#include "io/logger/MATLogWriter.h"

namespace tavorin::test {

// These helpers surround a MAT writer with known input and make its results readable. Node answers
// go in through the static source of LogColumns, which a MatNodes object replaces and later
// restores, so nested objects must end in reverse order of creation. Small builders supply
// settings, configurations and samples, and the derived writer opens its tables to Cell. A
// finished file is instead read by a Python script, whose JSON the last functions search.
const std::wstring kMatSource = L"/dev/ttyMat";

struct FakeMatNode {
    DeviceInfo device{0UL};
    TavorinConfig config;
    std::map<unsigned, Channel> channels;
};

// Installs answers for kMatSource while it lives.
class MatNodes {
public:
    // The callbacks share ownership of the node map and do not refer to this object, so copies of
    // the source remain usable on their own.
    explicit MatNodes(std::map<std::uint32_t, FakeMatNode> nodes) : nodes_(std::make_shared<decltype(nodes)>(nodes))
    {
        LogColumnsNodeSource source;
        auto table = nodes_;
        // Gives null for another source name or an unknown node, which the callbacks below turn
        // into an empty answer. The pointer leads into the shared map and stays valid as long as
        // that map does.
        auto find = [table](const std::wstring& name, std::uint32_t node) -> const FakeMatNode* {
            const auto entry = table->find(node);
            return name == kMatSource && entry != table->end() ? &entry->second : nullptr;
        };
        // Does not look at the source name; the IDs come out in ascending order because the map is
        // sorted.
        source.nodeIDs = [table](const std::wstring&) {
            std::vector<std::uint32_t> ids;
            for (const auto& entry : *table) {
                ids.push_back(entry.first);
            }
            return ids;
        };
        source.configuration = [find](const std::wstring& name, std::uint32_t node) {
            const FakeMatNode* found = find(name, node);
            return found ? found->config : TavorinConfig();
        };
        source.deviceInfo = [find](const std::wstring& name, std::uint32_t node) {
            const FakeMatNode* found = find(name, node);
            return found ? found->device : DeviceInfo(0UL);
        };
        source.channelMap = [find](const std::wstring& name, std::uint32_t node) {
            const FakeMatNode* found = find(name, node);
            return found ? found->channels : std::map<unsigned, Channel>();
        };
        // Setting a source hands back the one it displaces, which the destructor needs.
        previous_ = LogColumns::SetNodeSource(std::move(source));
    }
    ~MatNodes() { LogColumns::SetNodeSource(previous_); }
    // A copy would put the previous source back a second time, possibly over one installed in
    // between.
    MatNodes(const MatNodes&) = delete;
    MatNodes& operator=(const MatNodes&) = delete;

private:
    std::shared_ptr<std::map<std::uint32_t, FakeMatNode>> nodes_;
    LogColumnsNodeSource previous_;
};

// Node ID 7, not a gateway.
inline DeviceInfo NodeDevice(unsigned long id) { return DeviceInfo(id); }
// Hardware type 4 is a gateway.
inline DeviceInfo GatewayDevice(unsigned long id) { return DeviceInfo((4UL << 19) | id); }

// The using declarations give the writer's tables and spill limits public access, so tests can
// inspect or change them between calls.
class ReachableMATWriter : public MATLogWriter {
public:
    using MATLogWriter::configInfo;
    using MATLogWriter::MATLogWriter;
    using MATLogWriter::nodeData;
    using MATLogWriter::gpsData;
    using MATLogWriter::sensorData;
    using MATLogWriter::statusData;
    using MATLogWriter::spillBlockBytes;
    using MATLogWriter::spillFromBytes;

    // Replaces matio's write when set.
    std::function<int(const std::function<int()>&)> write;

protected:
    // The replacement receives the real write as an argument, so it can run it, observe it or
    // return a result of its own without calling it.
    int WriteVariable(const std::function<int()>& realWrite) override
    {
        return write ? write(realWrite) : realWrite();
    }
};

// The columns keep their defaults; a test that needs others must change them before it constructs
// the writer.
inline LogWriterSettings MatSettings(const std::wstring& logfile, std::uint64_t sampleCount,
                                     std::uint32_t version = 1)
{
    LogWriterSettings settings;
    settings.fileSettings.logfile = logfile;
    settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
    settings.fileSettings.logFileType = LOG_FILE_MAT;
    settings.matSettings.sampleCount = sampleCount;
    settings.matSettings.matFileVersion = version;
    return settings;
}

// A global sampling record, and with a modulus a GNSS descriptor.
inline TavorinConfig SamplingAt(std::uint16_t hertz, std::uint32_t gnssModulus = 0)
{
    TavorinConfig config;
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    sampling->freq = hertz;
    config.AddConfig(sampling);
    // A modulus of 0 leaves only the sampling record. Otherwise the settings are nested: the
    // record holds a descriptor, and the descriptor holds the GNSS settings.
    if (gnssModulus != 0) {
        auto gnss = std::make_shared<GPSConfiguration>();
        gnss->mod = gnssModulus;
        auto descriptor = std::make_shared<OtherAxisConfig>(2, 0, 0);
        descriptor->specificSensorSettings = gnss;
        auto record = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
        record->descriptors = {descriptor};
        config.AddConfig(record);
    }
    return config;
}

inline Sample Timed(double timestamp)
{
    Sample sample;
    sample.timestampValid = true;
    sample.timestamp = timestamp;
    return sample;
}

// Row r, column c (both from 0) of a table.
inline double Cell(const MatArrayInfo& table, std::uint64_t row, std::uint64_t column)
{
    // Tables are stored column by column: in one of 100 rows, row 39 of column 1 is element 139.
    // The bounds check covers the whole storage only, so a row that is too large reads from the
    // next column.
    return table.data.at(column * table.rows + row);
}

// The file's variables as the consumer script prints them.
inline nlohmann::json ReadMat(const std::string& path)
{
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", std::string(TAVORIN_TESTS_DIR) + "/consumers/mat_read.py", path});
    // A script that fails or cannot be started gives a JSON null, which Field and FieldNames treat
    // as having no fields.
    if (result.exitCode != 0) {
        return nullptr;
    }
    // Output that is not valid JSON gives a discarded value instead of an exception.
    return nlohmann::json::parse(result.output, nullptr, false);
}

// A struct's value by field name; null when absent.
inline nlohmann::json Field(const nlohmann::json& value, const std::string& name)
{
    if (!value.is_object() || !value.contains("struct")) {
        return nullptr;
    }
    // A struct arrives as an array of name and value pairs, which keeps the order of its fields;
    // the first match wins.
    for (const auto& field : value["struct"]) {
        if (field[0] == name) {
            return field[1];
        }
    }
    return nullptr;
}

// Anything that is not a struct gives an empty list.
inline std::vector<std::string> FieldNames(const nlohmann::json& value)
{
    std::vector<std::string> names;
    if (value.is_object() && value.contains("struct")) {
        for (const auto& field : value["struct"]) {
            names.push_back(field[0]);
        }
    }
    return names;
}

}  // namespace tavorin::test
