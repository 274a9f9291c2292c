// A link variant with the payloads it hands to the receive path recorded,
// and a hook that runs once on the thread of the next payload.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tavorin::test {

template <class Link>
class RecordingLink : public Link {
public:
    using Payload = std::vector<std::uint8_t>;
    using Link::Link;

    bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) override
    {
        std::function<void()> hook;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            payloads.emplace_back(bytes.begin() + start, bytes.begin() + end);
            hook = std::move(onPayload);
            changed.notify_all();
        }
        const bool parsed = Link::ParseFastMAC4(bytes, start, end);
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

protected:
    // Notified with every payload; a derived recorder may note more under it.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;

private:
    std::vector<Payload> payloads;
    std::function<void()> onPayload;
};

}  // namespace tavorin::test
