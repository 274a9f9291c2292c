// The plot channel picker's tree as plain values: which items it holds, and
// the two translations between an item (its text and its ancestors' texts)
// and a channel. The picker only copies the tree into its tree control and
// walks the control with the same texts, so all of this runs without a
// display.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "wx/frame/NodeInfo.h"
#include "wx/tracking/GraphSpec.h"

namespace channeltree {

// The text of the root, which never stands for a channel.
inline const std::wstring rootText = L"Root";

struct Item {
    std::wstring text;
    std::vector<Item> children;
};

struct TreeSource {
    // One flag per GraphGroup: what the selected connection delivers.
    std::vector<bool> availableGroups;
    bool onlyAvailable = false;
    // The larger of the connection's analog inputs and the least offered.
    unsigned adcInputs = 0;
    bool expert = false;
    // Custom channel number to its largest number of values.
    std::map<std::uint32_t, std::uint32_t> customValues;
};

// Every custom channel of every node with the most values any node gives it.
std::map<std::uint32_t, std::uint32_t> CollectCustomChannels(const std::map<std::uint64_t, NodeInfo>& nodes);

// The root item "Root" with the groups below it.
Item BuildTree(const TreeSource& source);

// `path` holds the item's text and its ancestors' texts, outermost first,
// without the root. A "Root" or empty text ends the walk up as the root does.
std::vector<std::wstring> TokensOfPath(const std::vector<std::wstring>& path);
GraphSpec ChannelOfPath(const std::vector<std::wstring>& path);

// The texts that lead from the root down to the channel's item, in walking
// order; texts without an item are left out. Empty for the disabled channel.
std::vector<std::wstring> SearchTexts(const GraphSpec& channel);
// The deepest item the search texts reach, as a path without the root;
// empty for the root itself.
std::vector<std::wstring> PathOfChannel(const Item& root, const GraphSpec& channel);

}  // namespace channeltree
