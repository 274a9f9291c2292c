// The raw Ethernet link with the payloads it hands to the receive path
// recorded, frames of the simulated gateway, and a hook that runs on the
// capture thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "io/EthernetHandler.h"
#include "io/headers/EthernetHeader.h"

namespace tavorin::test {

class RecordingEthernet : public EthernetHandler {
public:
    using Payload = std::vector<std::uint8_t>;
    using EthernetHandler::EthernetHandler;

    ~RecordingEthernet() override { destroyed.set_value(); }
    RecordingEthernet(const RecordingEthernet&) = delete;
    RecordingEthernet& operator=(const RecordingEthernet&) = delete;

    bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) override
    {
        std::function<void()> hook;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            payloads.emplace_back(bytes.begin() + start, bytes.begin() + end);
            hook = std::move(onPayload);
            changed.notify_all();
        }
        const bool parsed = EthernetHandler::ParseFastMAC4(bytes, start, end);
        if (hook) {
            hook();
        }
        return parsed;
    }

    // Runs once, after the next payload, on the thread that handed it over.
    void OnNextPayload(std::function<void()> hook)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        onPayload = std::move(hook);
    }

    std::vector<Payload> Payloads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return payloads;
    }

    // False when fewer payloads arrived within the limit.
    bool WaitForPayloads(std::size_t count, std::chrono::seconds limit) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return payloads.size() >= count; });
    }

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
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Payload> payloads;
    std::function<void()> onPayload;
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
