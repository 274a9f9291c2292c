// The raw Ethernet link with the payloads it hands to the receive path
// recorded, frames of the simulated gateway, and a hook that runs on the
// capture thread.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "RecordingLink.h"
#include "io/EthernetHandler.h"
#include "io/headers/EthernetHeader.h"

namespace tavorin::test {

class RecordingEthernet : public RecordingLink<EthernetHandler> {
public:
    using RecordingLink::RecordingLink;

    ~RecordingEthernet() override { destroyed.set_value(); }
    RecordingEthernet(const RecordingEthernet&) = delete;
    RecordingEthernet& operator=(const RecordingEthernet&) = delete;

    // Takes the caller's last reference to the thread of the next payload,
    // which stops the link and drops it there, as a listener may.
    static std::future<void> StopAndReleaseOnNextPayload(std::shared_ptr<RecordingEthernet> link)
    {
        auto destroyed = link->destroyed.get_future();
        RecordingEthernet* raw = link.get();
        raw->OnNextPayload([raw, held = std::make_shared<std::shared_ptr<RecordingEthernet>>(std::move(link))] {
            raw->Disconnect(false, false);
            held->reset();
        });
        return destroyed;
    }

private:
    std::promise<void> destroyed;
};

// A frame: the 16-byte header, then the payload and any filler.
inline std::vector<std::uint8_t> ethernetFrame(const EthernetHeader::MACAddress& destination,
                                               const EthernetHeader::MACAddress& source, unsigned protocolID,
                                               unsigned payloadSize, const std::vector<std::uint8_t>& rest)
{
    std::vector<std::uint8_t> frame;
    EthernetHeader(destination.data(), source.data(), protocolID, payloadSize).getBytes(frame);
    frame.insert(frame.end(), rest.begin(), rest.end());
    return frame;
}

}  // namespace tavorin::test
