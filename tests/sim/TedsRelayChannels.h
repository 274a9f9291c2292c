// The TEDS side of a simulated data-acquisition node: a 1-Wire relay on each
// input channel, reached through the channel commands of descriptor 8 (set
// mode, write, read), and the service request that sets the node's operating
// mode. Works on command items as they cross the link (length byte first);
// not guarded, its owner serialises the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/SimulatedRelay.h"

namespace tavorin::test {

class TedsRelayChannels {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Answers, true unless the test says otherwise.
    bool operatingModeResult = true;
    bool tedsModeResult = true;
    bool writeResult = true;

    SimulatedRelay& Relay(unsigned channel) { return relays[channel]; }

    // The reply item to a request item, or nothing when the item is none of
    // the requests served here. An accepted write goes to the channel's
    // relay, whose answer waits for the next read.
    std::optional<Bytes> Serve(const Bytes& item);

    // Reads owed after accepted writes.
    unsigned ReadsDue() const { return readsDue; }

private:
    // The lowest channel of the mask; 8 when none is set.
    static unsigned Channel(std::uint8_t mask);

    std::map<unsigned, SimulatedRelay> relays;
    unsigned readsDue = 0;
};

}  // namespace tavorin::test
