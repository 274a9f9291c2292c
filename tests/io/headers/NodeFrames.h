// Data frames of one node as a link receives them: a configuration (the
// accelerometer one of TransformSampleNodes.h), then blocks of its samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin::test {

// The addressing, frame and data headers of the node's frame sn, then the items.
inline std::vector<std::uint8_t> nodeDataFrame(unsigned node, unsigned sn, const std::vector<std::uint8_t>& items)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(sn, false, 0, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    std::vector<std::uint8_t> bytes = GeneralProtocolHeader::getBytes(headers);
    bytes.insert(bytes.end(), items.begin(), items.end());
    return bytes;
}

// A data item of count samples of channel `number` (below 6: the presence
// field has one byte) with `size` bytes each, sample k's odd bytes 0x40 + k.
inline std::vector<std::uint8_t> channelBlock(unsigned number, unsigned size, unsigned count)
{
    std::vector<std::uint8_t> block = {static_cast<std::uint8_t>(2u << number)};
    for (unsigned k = 0; k < count; ++k) {
        for (unsigned i = 0; i < size; ++i) {
            block.push_back(static_cast<std::uint8_t>(i % 2 == 1 ? 0x40 + k : 0));
        }
    }
    block.insert(block.begin(), static_cast<std::uint8_t>(block.size() + 1));
    return block;
}

}  // namespace tavorin::test
