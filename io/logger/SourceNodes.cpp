/*
 * Asks the callbacks from LogColumns for the nodes of a source and, where that callback exists,
 * their sampling rates.
 */
#include "io/logger/SourceNodes.h"

#include "data/DeviceInfo.h"
#include "dll/LogColumns.h"

namespace tavorin {

std::vector<SourceNode> ListSourceNodes(const std::wstring& source)
{
    const LogColumnsNodeSource answers = LogColumns::GetNodeSource();
    std::vector<SourceNode> nodes;
    // Node ids and device information are both required, so without either one the list is empty.
    if (!answers.nodeIDs || !answers.deviceInfo) {
        return nodes;
    }
    for (const std::uint32_t number : answers.nodeIDs(source)) {
        const DeviceInfo info = answers.deviceInfo(source, number);
        if (info.IsGateway(true)) {
            continue;
        }
        SourceNode node;
        node.number = number;
        node.nodeID = info.GetNodeID();
        // Without this callback the rate stays at -1.
        if (answers.samplingFrequency) {
            node.rate = answers.samplingFrequency(source, number, CONFIG_GLOBAL_SAMPLING, 0, -1);
        }
        nodes.push_back(node);
    }
    return nodes;
}

}  // namespace tavorin
