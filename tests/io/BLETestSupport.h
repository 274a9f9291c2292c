// The Bluetooth LE layer without a radio: a platform with a device list and
// a module transport the test controls, and a link that records what
// reaches it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/system/error_code.hpp>

#include "RecordingLink.h"
#include "io/BLEHandler.h"
#include "io/BLEWrapper.h"

namespace tavorin::test {

// Installed while it lives; the platform it replaced comes back after.
class FakeBLEPlatform {
public:
    using Bytes = std::vector<std::uint8_t>;
    enum class Module {
        // Initialises and takes every piece.
        Accepting,
        // Initialises, then refuses every piece.
        Failing,
        // Does not initialise.
        Refusing,
    };

private:
    static Bytes joined(const std::vector<Bytes>& pieces)
    {
        Bytes all;
        for (const auto& piece : pieces) {
            all.insert(all.end(), piece.begin(), piece.end());
        }
        return all;
    }

    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::vector<BLE_Device> devices;
        Module module = Module::Accepting;
        int lookups = 0;
        std::vector<BLE_Device::Chip> initialised;
        std::weak_ptr<BLEWrapper> wrapper;
        std::vector<Bytes> pieces;
        int failures = 0;
        int sendIdles = 0;
        int receiveIdles = 0;
    };

    class Transport : public BLEModuleTransport {
    public:
        explicit Transport(std::shared_ptr<State> state) : state(std::move(state)) {}

        bool Initialize(const BLE_Device& device, const std::weak_ptr<BLEWrapper>& wrapper) override
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            if (state->module == Module::Refusing) {
                return false;
            }
            state->initialised.push_back(device.chip);
            state->wrapper = wrapper;
            state->changed.notify_all();
            return true;
        }

        bool Send(const std::vector<std::uint8_t>& piece) override
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            const bool accepted = state->module == Module::Accepting;
            if (accepted) {
                state->pieces.push_back(piece);
            } else {
                ++state->failures;
            }
            state->changed.notify_all();
            return accepted;
        }

    private:
        const std::shared_ptr<State> state;
    };

    template <class Read>
    auto read(Read reader) const
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        return reader(*state);
    }

    template <class Done>
    bool waitFor(std::chrono::seconds limit, Done done) const
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        return state->changed.wait_for(lock, limit, [&] { return done(*state); });
    }

public:
    FakeBLEPlatform() : state(std::make_shared<State>())
    {
        BLEPlatform platform;
        platform.devices = [state = state] {
            const std::lock_guard<std::mutex> lock(state->mutex);
            ++state->lookups;
            return state->devices;
        };
        platform.transport = [state = state](const BLE_Device& /*device*/) -> std::shared_ptr<BLEModuleTransport> {
            return std::make_shared<Transport>(state);
        };
        platform.idle = [state = state](const BLEWrapper& /*wrapper*/, bool sender) {
            const std::lock_guard<std::mutex> lock(state->mutex);
            ++(sender ? state->sendIdles : state->receiveIdles);
            state->changed.notify_all();
        };
        previous = BLEWrapper::SetPlatform(std::move(platform));
    }
    ~FakeBLEPlatform() { BLEWrapper::SetPlatform(std::move(previous)); }
    FakeBLEPlatform(const FakeBLEPlatform&) = delete;
    FakeBLEPlatform& operator=(const FakeBLEPlatform&) = delete;

    void SetDevices(std::vector<BLE_Device> devices)
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->devices = std::move(devices);
    }
    void SetModule(Module module)
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->module = module;
    }

    int Lookups() const { return read([](const State& s) { return s.lookups; }); }
    // Modules initialised, with the device each was for.
    std::vector<BLE_Device::Chip> Initialised() const { return read([](const State& s) { return s.initialised; }); }
    // The wrapper of the module initialised last.
    std::shared_ptr<BLEWrapper> LastWrapper() const { return read([](const State& s) { return s.wrapper.lock(); }); }
    std::vector<Bytes> Pieces() const { return read([](const State& s) { return s.pieces; }); }
    int Failures() const { return read([](const State& s) { return s.failures; }); }
    int SendIdles() const { return read([](const State& s) { return s.sendIdles; }); }

    // The waits below answer false when the limit passed first.
    bool WaitForPieces(std::size_t count, std::chrono::seconds limit) const
    {
        return waitFor(limit, [count](const State& s) { return s.pieces.size() >= count; });
    }
    bool WaitForFailures(int count, std::chrono::seconds limit) const
    {
        return waitFor(limit, [count](const State& s) { return s.failures >= count; });
    }
    bool WaitForSendIdles(int count, std::chrono::seconds limit) const
    {
        return waitFor(limit, [count](const State& s) { return s.sendIdles >= count; });
    }
    // Until the bytes taken so far, in order, satisfy the check.
    bool WaitUntilSent(const std::function<bool(const Bytes&)>& check, std::chrono::seconds limit) const
    {
        return waitFor(limit, [&check](const State& s) { return check(joined(s.pieces)); });
    }

    // All bytes taken so far, in order.
    Bytes Sent() const { return joined(Pieces()); }

private:
    const std::shared_ptr<State> state;
    BLEPlatform previous;
};

// The link with the payloads it hands to the receive path and the pieces
// and errors reported to it counted.
class RecordingBLE : public RecordingLink<BLEHandler> {
public:
    using RecordingLink::RecordingLink;

    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override
    {
        const bool handled = BLEHandler::HandleIncoming(bytes, error);
        const std::lock_guard<std::mutex> lock(mutex);
        ++(error ? errors : deliveries);
        changed.notify_all();
        return handled;
    }

    // Both answer false when the limit passed first; a call counts once
    // the link has dealt with it.
    bool WaitForErrors(int count, std::chrono::seconds limit) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return errors >= count; });
    }
    bool WaitForDeliveries(int count, std::chrono::seconds limit) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return deliveries >= count; });
    }

private:
    int errors = 0;
    int deliveries = 0;
};

}  // namespace tavorin::test
