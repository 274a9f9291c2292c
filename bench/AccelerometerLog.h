// The log the conversion and replay benchmarks read: one node identified and
// configured for its accelerometer, then data records of its samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "data/TransformSample.h"
#include "support/LogFixture.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/headers/NodeFrames.h"

namespace tavorin::bench {

// Writes the node's identification and configuration into `log` and returns
// the items of one data record of `perRecord` accelerometer samples, cut into
// blocks that each fit a block's one-byte length.
inline std::vector<std::uint8_t> startAccelerometerLog(test::LogFixture& log, unsigned node, unsigned perRecord)
{
    test::LogFixtureNode identity;
    identity.node = node;
    identity.version = test::versionResponse(11).GetRawData();
    identity.config = *test::accelerometerConfig();
    log.Node(identity);
    TransformSample scratch(L"scratch", CONNECTION_UNKNOWN);
    scratch.updateConfig(node, test::accelerometerConfig());
    const auto& [channel, spec] = *scratch.getChannelMap(node)->begin();
    const unsigned perBlock = (255 - 2) / spec.Size();
    std::vector<std::uint8_t> items;
    for (unsigned left = perRecord; left > 0;) {
        const unsigned now = std::min(left, perBlock);
        const auto block = test::channelBlock(channel, spec.Size(), now);
        items.insert(items.end(), block.begin(), block.end());
        left -= now;
    }
    return items;
}

}  // namespace tavorin::bench
