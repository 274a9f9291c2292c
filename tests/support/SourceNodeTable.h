// Node data for the writers that lay out their files by node: a table of
// nodes installed as the library's answers while it lives, to which a test
// can add nodes later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "dll/LogColumns.h"

namespace tavorin::test {

struct TableNode {
    std::uint32_t number = 0;
    std::uint32_t nodeID = 0;
    bool gateway = false;
    // What the node's global sampling record tells; -1 unknown.
    double rate = -1.0;
};

class SourceNodeTable {
public:
    // Answers for the one source name given; other names know no nodes.
    SourceNodeTable(std::wstring source, std::vector<TableNode> nodes)
        : nodes_(std::make_shared<std::vector<TableNode>>(std::move(nodes)))
    {
        LogColumnsNodeSource answers;
        auto table = nodes_;
        answers.nodeIDs = [table, source](const std::wstring& name) {
            std::vector<std::uint32_t> numbers;
            for (const TableNode& node : *table) {
                if (name == source) {
                    numbers.push_back(node.number);
                }
            }
            return numbers;
        };
        answers.deviceInfo = [table](const std::wstring&, std::uint32_t number) {
            for (const TableNode& node : *table) {
                if (node.number == number) {
                    // Hardware type 4 is a gateway, 1 a node.
                    const auto type = static_cast<ServiceHardwareTypeID>(node.gateway ? 4 : 1);
                    return DeviceInfo(DeviceInfo::ToSerialNr(type, node.nodeID));
                }
            }
            return DeviceInfo(0UL);
        };
        answers.samplingFrequency = [table](const std::wstring&, std::uint32_t number, ConfigType, std::uint32_t,
                                            std::int32_t) {
            for (const TableNode& node : *table) {
                if (node.number == number) {
                    return node.rate;
                }
            }
            return -1.0;
        };
        previous_ = LogColumns::SetNodeSource(std::move(answers));
    }
    ~SourceNodeTable() { LogColumns::SetNodeSource(previous_); }
    SourceNodeTable(const SourceNodeTable&) = delete;
    SourceNodeTable& operator=(const SourceNodeTable&) = delete;

    void Add(const TableNode& node) { nodes_->push_back(node); }

private:
    std::shared_ptr<std::vector<TableNode>> nodes_;
    LogColumnsNodeSource previous_;
};

}  // namespace tavorin::test
