// A simulated node for the fill tests: its configuration and identity from
// the fill node's facts.
#pragma once

#include "sim/SimDevice.h"
#include "tests/data/FillerSupport.h"

namespace tavorin::test {

// A mini node whose firmware fills in but has no sample counter: the link
// leaves it logging by frame numbers, as its flash does.
inline sim::SimNodeSpec SimFillNode(const FillNode& node, std::uint32_t slot)
{
    sim::SimNodeSpec spec;
    spec.address = node.addr;
    spec.slot = slot;
    spec.config = fillConfig(node)->GetDeepCopy();
    sim::FirmwareIdentity firmware;
    firmware.hardwareID = node.hardware;
    firmware.version = {0, 10, 5};
    spec.identity = sim::NodeIdentity::Firmware(firmware, node.addr);
    return spec;
}

}  // namespace tavorin::test
