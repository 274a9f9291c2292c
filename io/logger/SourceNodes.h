// The nodes of a link, conversion or replay as the writers that lay out
// their files by node see them, asked once when a file is created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin {

struct SourceNode {
    // The number under which the source delivers the node's samples.
    std::uint32_t number = 0;
    // The node id of its device information.
    std::uint32_t nodeID = 0;
    // Hz of the node's global sampling record; 0 or below when unknown.
    double rate = -1.0;
};

// The nodes the source lists now, in its order, gateways left out.
std::vector<SourceNode> ListSourceNodes(const std::wstring& source);

}  // namespace tavorin
