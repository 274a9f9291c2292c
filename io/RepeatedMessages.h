// The last few sample messages of each node, to tell a repeat (a radio
// retry the gateway forwarded twice) from a new message. Whole messages are
// compared, headers and sample number included, so a node that sends the
// same values again is never taken for a repeat.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tavorin {

class RepeatedMessages {
public:
    static constexpr std::size_t kRemembered = 8;

    // True when `message` equals one of the node's remembered messages;
    // otherwise it is remembered in place of the oldest.
    bool Repeats(unsigned node, const std::vector<std::uint8_t>& message)
    {
        Ring& ring = nodes[node];
        if (std::find(ring.messages.begin(), ring.messages.end(), message) != ring.messages.end()) {
            return true;
        }
        ring.messages[ring.next] = message;
        ring.next = (ring.next + 1) % kRemembered;
        return false;
    }
    void Clear() { nodes.clear(); }

private:
    struct Ring {
        std::array<std::vector<std::uint8_t>, kRemembered> messages;
        std::size_t next = 0;
    };
    std::map<unsigned, Ring> nodes;
};

}  // namespace tavorin
