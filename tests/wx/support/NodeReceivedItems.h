// What a simulated node received, found by what it is: a configuration
// item by its node, write or request, record kind and sensor; a command
// item by its node and bytes. A wait names the item it waits for and, when
// that never comes, every item that did. There is deliberately no "the
// next item since the mark": on a busy machine an earlier send, repeated by
// the library or held back while it polls the nodes, arrives after the
// mark and would pass for it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/Encoding.h"
#include "data/TavorinConfig.h"
#include "data/config/ConfigType.h"
#include "data/config/GenericSensorConfig.h"
#include "sim/SimDevice.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

// A configuration item by what it is. `sensor` -1 takes any sensor of a
// per-sensor kind.
struct ConfigItemOf {
    unsigned node = 0;
    tavorin::ConfigType kind = tavorin::CONFIG_NONE;
    int sensor = -1;
    bool request = false;

    bool Matches(const tavorin::sim::ConfigRecord& record) const
    {
        if (record.address != node || record.request != request) {
            return false;
        }
        const tavorin::TavorinConfig decoded(record.item, 5);
        return request ? decoded.GetDBF().Get(kind + 2) : decoded.HasConfig(kind, sensor);
    }
    std::string Name() const
    {
        return std::string(request ? "request" : "write") + " of kind " + std::to_string(kind) +
               (sensor < 0 ? std::string() : " sensor " + std::to_string(sensor)) + " to node " +
               std::to_string(node);
    }
};

inline ConfigItemOf WriteOf(unsigned node, tavorin::ConfigType kind, int sensor = -1)
{
    return {node, kind, sensor, false};
}
// The write of what the record is: its kind, and its sensor when it holds
// the descriptors of one sensor only.
inline ConfigItemOf WriteOf(unsigned node, const tavorin::AbstractConfig& record)
{
    int sensor = -1;
    if (const auto* generic = dynamic_cast<const tavorin::GenericSensorConfig*>(&record)) {
        for (const auto& descriptor : generic->descriptors) {
            const int id = descriptor->GetSensorID();
            sensor = sensor == -1 || sensor == id ? id : -2;
        }
    }
    return WriteOf(node, record.GetConfigType(), std::max(sensor, -1));
}
inline ConfigItemOf RequestOf(unsigned node, tavorin::ConfigType kind) { return {node, kind, -1, true}; }

inline std::string ItemHex(const std::vector<std::uint8_t>& item)
{
    const std::wstring hex = tavorin::utils::toHex(item, 0, item.size());
    return std::string(hex.begin(), hex.end());
}

// "write to 5, kinds 22 (sensors 2 10): 2E 81 ...", as the node read it.
inline std::string Described(const tavorin::sim::ConfigRecord& record)
{
    const tavorin::TavorinConfig decoded(record.item, 5);
    std::string kinds;
    for (unsigned kind = tavorin::CONFIG_RADIO; kind <= tavorin::CONFIG_OTHER_AXIS; ++kind) {
        if (!decoded.GetDBF().Get(kind + 2)) {
            continue;
        }
        kinds += " " + std::to_string(kind);
        const auto* generic = record.request ? nullptr
                                             : dynamic_cast<const tavorin::GenericSensorConfig*>(
                                                   decoded.GetConfig(static_cast<tavorin::ConfigType>(kind)).get());
        if (generic != nullptr) {
            kinds += " (sensors";
            for (const auto& descriptor : generic->descriptors) {
                kinds += " " + std::to_string(descriptor->GetSensorID());
            }
            kinds += ")";
        }
    }
    return std::string(record.request ? "request" : "write") + " to " + std::to_string(record.address) + ", kinds" +
           kinds + ": " + ItemHex(record.item);
}

// Every configuration item from the `from`-th on, one a line.
inline std::string ConfigItemsFrom(const std::vector<tavorin::sim::ConfigRecord>& records, std::size_t from)
{
    std::string listed;
    for (std::size_t index = from; index < records.size(); ++index) {
        listed += "\n  " + Described(records[index]);
    }
    return listed.empty() ? " none" : listed;
}

// Runs the event loop until the device's nodes received the item after the
// first `mark` configuration items; its bytes. When it never comes, the
// test fails naming what did arrive, and the bytes are empty. The limit
// only guards against a hang.
inline std::vector<std::uint8_t> AwaitConfigItem(const tavorin::sim::SimDevice& device, std::size_t mark,
                                                 const ConfigItemOf& wanted,
                                                 std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::vector<std::uint8_t> found;
    const bool came = PumpUntil([&] {
        const std::vector<tavorin::sim::ConfigRecord> records = device.ConfigRecords();
        for (std::size_t index = mark; index < records.size(); ++index) {
            if (wanted.Matches(records[index])) {
                found = records[index].item;
                return true;
            }
        }
        return false;
    }, limit);
    if (!came) {
        ADD_FAILURE() << "no " << wanted.Name() << " came; the nodes received:"
                      << ConfigItemsFrom(device.ConfigRecords(), mark);
    }
    return found;
}

// Runs the event loop until node `node` received a command item of these
// bytes after the first `mark` commands. When it never comes, the test
// fails naming the commands that did arrive.
inline bool AwaitCommandItem(const tavorin::sim::SimDevice& device, std::size_t mark, unsigned node,
                             const std::vector<std::uint8_t>& bytes,
                             std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto came = [&] {
        const std::vector<tavorin::sim::FlashRecord> records = device.CommandRecords();
        for (std::size_t index = mark; index < records.size(); ++index) {
            if (records[index].address == node && records[index].request.GetBytes() == bytes) {
                return true;
            }
        }
        return false;
    };
    if (PumpUntil(came, limit)) {
        return true;
    }
    std::string listed;
    const std::vector<tavorin::sim::FlashRecord> records = device.CommandRecords();
    for (std::size_t index = mark; index < records.size(); ++index) {
        listed += "\n  to " + std::to_string(records[index].address) + ": " + ItemHex(records[index].request.GetBytes());
    }
    ADD_FAILURE() << "node " << node << " never received the command " << ItemHex(bytes) << "; the nodes received:"
                  << (listed.empty() ? " none" : listed);
    return false;
}

}  // namespace studio::test
