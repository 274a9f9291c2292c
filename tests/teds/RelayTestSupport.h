// A relay master whose inbound messages reach a simulated relay (or are only
// recorded), and listeners that write what they hear into one event list.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "sim/SimulatedRelay.h"
#include "teds/DS2430AMemory.h"
#include "teds/RemoteOneWireMaster.h"

namespace tavorin::test {

using Bytes = AbstractOneWireMaster::Bytes;

inline Bytes Hex(const std::wstring& text)
{
    return utils::fromHex(text);
}

// With a relay, every inbound message is delivered and answered at once;
// without one, the test hands the outbound messages itself.
class RelayTestMaster : public RemoteOneWireMaster {
public:
    explicit RelayTestMaster(SimulatedRelay* simulated = nullptr) : relay(simulated) {}

    // The message is recorded before the relay answers it, because ReceiveOutbound may send the
    // next queued transfer from inside this call, and that nested call would otherwise put its
    // message in front of this one. With a relay, the steps keep the order of an exchange: write,
    // report the message as sent, then hand over the answer.
    void SendInbound(const Bytes& message) override
    {
        RemoteOneWireMaster::SendInbound(message);
        sent.push_back(message);
        if (relay) {
            relay->Write(message);
            SentInbound();
            ReceiveOutbound(relay->Read());
        }
    }

    std::vector<Bytes> sent;

private:
    // Not owned and may be null; a relay given here has to outlive the master's last send.
    SimulatedRelay* relay;
};

// One log shared by several recorders, so lines shows how the callbacks of different listeners
// interleave. Payloads go into the other vectors in order of arrival, while lines keeps only a
// marker such as "otp".
struct Events {
    std::vector<std::string> lines;
    std::vector<std::vector<AbstractOneWireMaster::Device>> results;
    std::vector<std::uint8_t> statuses;
    std::vector<Bytes> otp;
    std::vector<Bytes> memory;

    // Matches whole lines, so a text has to be given with its prefix, such as "transaction: ".
    std::size_t Count(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

class BusRecorder : public AbstractOneWireMaster::Listener {
public:
    // Keeps a reference to the log, which has to outlive the recorder.
    explicit BusRecorder(Events& log, std::function<void()> onReady = {}) : events(log), ready(std::move(onReady))
    {
    }
    void Ready() const override
    {
        // Logged ahead of the callback, so that events the callback sets off come after "ready".
        events.lines.push_back("ready");
        if (ready) {
            ready();
        }
    }
    void Error(const std::string& message) const override { events.lines.push_back("bus: " + message); }

private:
    Events& events;
    std::function<void()> ready;
};

class DiscoveryRecorder : public AbstractOneWireMaster::DiscoveryListener {
public:
    // The tag starts each line, which tells apart two discoveries that write into the same log.
    DiscoveryRecorder(Events& log, std::string tag = "discovery") : events(log), name(std::move(tag)) {}
    void Result(const std::vector<AbstractOneWireMaster::Device>& devices) const override
    {
        events.lines.push_back(name + " result");
        events.results.push_back(devices);
    }
    void DiscoveryError(const std::string& message) const override
    {
        events.lines.push_back(name + ": " + message);
    }

private:
    Events& events;
    std::string name;
};

class TransactionRecorder : public AbstractOneWireMaster::Transaction::Listener {
public:
    explicit TransactionRecorder(Events& log) : events(log) {}
    void Finished() const override { events.lines.push_back("finished"); }
    void Error(const std::string& message) const override { events.lines.push_back("transaction: " + message); }

private:
    Events& events;
};

class MemoryRecorder : public OneWireMemory::Listener {
public:
    explicit MemoryRecorder(Events& log) : events(log) {}
    void StatusResult(std::uint8_t status) override
    {
        events.lines.push_back("status");
        events.statuses.push_back(status);
    }
    void OTPMemoryResult(const Bytes& data) override
    {
        events.lines.push_back("otp");
        events.otp.push_back(data);
    }
    void MemoryResult(const Bytes& data) override
    {
        events.lines.push_back("memory");
        events.memory.push_back(data);
    }

private:
    Events& events;
};

inline AbstractOneWireMaster::Device DeviceOf(const DS2430AImage& image)
{
    return AbstractOneWireMaster::Device(image.rom);
}

}  // namespace tavorin::test
