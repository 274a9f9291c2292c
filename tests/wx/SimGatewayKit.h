// A simulated gateway with routed radio nodes that stream as soon as they
// are asked to, as the GUI tests on the real library use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/SimDevice.h"

namespace studio::test {

// Every node (gateway included) holds a radio and a sampling record with
// two samples per frame; the radio nodes are of the given hardware type.
// Such samples carry no valid time: a node configuration with a sampling
// rate (`nodeConfig`) makes timed samples. The nodes' clocks read `clock`
// (milliseconds since 1970) when one is given.
inline std::unique_ptr<tavorin::sim::SimDevice> MakeStreamingGateway(
    unsigned gateway, const std::vector<unsigned>& nodes, unsigned nodeHardware = 32,
    const std::shared_ptr<const tavorin::TavorinConfig>& nodeConfig = nullptr,
    const std::function<std::uint64_t()>& clock = {})
{
    tavorin::TavorinConfig config;
    config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
    sampling->frameSize = 2;
    config.AddConfig(sampling);
    tavorin::sim::SimDevice::Options options;
    options.streamAtOnce = true;
    options.clock = clock;
    auto device = std::make_unique<tavorin::sim::SimDevice>(options);
    tavorin::sim::SimNodeSpec gatewaySpec;
    gatewaySpec.address = gateway;
    gatewaySpec.identity = tavorin::sim::NodeIdentity::Gateway(1);
    gatewaySpec.config = config;
    device->AddNode(gatewaySpec);
    for (const unsigned address : nodes) {
        tavorin::sim::SimNodeSpec node;
        node.address = address;
        node.identity = tavorin::sim::NodeIdentity::Node(nodeHardware, address);
        node.config = nodeConfig ? *nodeConfig : config;
        node.routed = true;
        device->AddNode(node);
    }
    return device;
}

}  // namespace studio::test
