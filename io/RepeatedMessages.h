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

    // True when `message` equals one of the node's remembered messages.
    bool Repeats(unsigned node, const std::vector<std::uint8_t>& message) const
    {
        const auto found = nodes.find(node);
        return found != nodes.end() &&
               std::find(found->second.messages.begin(), found->second.messages.end(), message) !=
                   found->second.messages.end();
    }
    // Remembers `message` in place of the node's oldest.
    void Remember(unsigned node, const std::vector<std::uint8_t>& message)
    {
        Ring& ring = nodes[node];
        ring.messages[ring.next] = message;
        ring.next = (ring.next + 1) % kRemembered;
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
