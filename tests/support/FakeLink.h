// A link without a device for tests, built on the link base but replacing
// its send, delivery and transport operations: records what is written to
// it and what it delivers, answers with scripted results, keeps the request-id table of
// a real link and runs the receive walk on payloads handed to it. With
// transport enabled it keeps reliable transport endpoints as a real link
// does; two links can be joined back to back through an impaired wire.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/Sample.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "io/QDPConnection.h"
#include "io/TransportHandler.h"

namespace tavorin::test {

class FakeLink : public QDPConnection {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    enum class WriteKind { Config, Command, ServiceRequest, Message };

    // One write, as the link would have sent it.
    struct Write {
        std::chrono::steady_clock::time_point time;
        WriteKind kind;
        unsigned node = 0;
        // Set for a configuration.
        std::shared_ptr<const TavorinConfig> config;
        // Set for a service request.
        std::shared_ptr<const ServiceRequest> request;
        // Set for a command.
        std::shared_ptr<const TavorinCommands> command;
        std::uint8_t requestID = 0;
        // The header map of a service request or a message.
        std::shared_ptr<HeaderMap> headers;
        // Tags and sub-headers followed by the payload (service requests and
        // messages).
        std::vector<std::uint8_t> wire;
        bool result = true;
    };

    struct Delivery {
        unsigned node = 0;
        std::shared_ptr<ServiceResponse> response;
    };

    struct Payload {
        std::shared_ptr<HeaderMap> headers;
        std::vector<std::uint8_t> bytes;
        unsigned start = 0;
        unsigned end = 0;
        // What the data header decoded, with a transformer set.
        std::vector<Sample> samples;
        std::vector<TavorinConfig> configs;
        std::vector<TavorinCommands> commands;
    };

    // Links live in shared pointers: the receive walk is handed this one.
    static std::shared_ptr<FakeLink> Create(const std::wstring& name = L"fake");

    explicit FakeLink(std::wstring name);

    // The clock that stamps writes; the steady clock by default.
    void SetClock(Clock clock);
    // The transformer that decodes received data items; none by default.
    void SetTransformer(std::shared_ptr<TransformSample> transformer);
    // Results of the next writes, in order; true once they are used up.
    void ScriptResults(const std::vector<bool>& results);
    // Records a request id as WriteServiceRequest does, without a write.
    void RecordServiceRequest(std::uint8_t requestID, ServiceGroup group, std::uint8_t type);

    std::vector<Write> Writes() const;
    std::vector<Delivery> Deliveries() const;
    std::vector<Payload> Payloads() const;
    std::size_t PayloadCount() const;
    std::vector<unsigned> Aborted() const;
    std::vector<std::shared_ptr<StreamListener>> Listeners() const;

    // From now on getTransportHandler creates endpoints with these options,
    // keyed by the AP source, or its dest when the source is 0; with
    // `everyFrameTo` every header reaches the one endpoint of that address.
    void EnableTransport(TransportHandlerOptions options = {}, std::optional<unsigned> everyFrameTo = std::nullopt);
    // Drops the endpoints, which hold the link; their threads are joined.
    void StopTransport();
    // The endpoint of an address; empty when there is none.
    std::shared_ptr<TransportHandler> Endpoint(unsigned addrID) const;
    // Every frame written (tags, sub-headers, payload) is also handed to
    // the sink; an empty sink ends that.
    void SetPeer(std::function<void(const std::vector<std::uint8_t>&)> sink);
    // Every write recorded from now on is also handed to the watcher, in
    // order, under the link's lock (the watcher must not call the link);
    // an empty watcher ends that, and once it returns none runs any more.
    // Returns how many writes were recorded before.
    std::size_t SetWriteWatcher(std::function<void(const Write&)> watcher);

    // Nothing to open: the link is never started.
    void Connect(bool /*first*/) override {}
    using QDPConnection::Disconnect;
    void Disconnect(bool /*report*/) override {}
    bool UpdateSettings(const ConnectionSettings& settings) override;
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;

    void AddListener(const std::shared_ptr<StreamListener>& listener) override;
    std::shared_ptr<TransformSample> GetTransformer() const override;
    bool WriteConfig(const TavorinConfig& config, unsigned node) override;
    bool WriteCommand(const TavorinCommands& envelope, unsigned node) override;
    bool WriteServiceRequest(const ServiceRequest& request, unsigned node) override;
    std::pair<ServiceGroup, std::uint8_t> GetServiceRequest(std::uint8_t requestID) override;
    void ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response) override;
    std::shared_ptr<TransportHandler> getTransportHandler(const AddressingProtocolHeader& ap) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;
    // Records the payload, decoding its data items with the transformer;
    // true when the map holds a data or service header.
    bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& bytes,
                              unsigned start, unsigned end) override;
    void AbortTransmission(unsigned node) override;

private:
    // Stamps, scripts and stores one write; returns its result.
    bool record(Write write);

    mutable std::mutex mutex_;
    Clock clock_;
    std::deque<bool> results_;
    std::uint8_t lastRequestID_ = 0;
    std::map<std::uint8_t, std::pair<ServiceGroup, std::uint8_t>> requests_;
    std::vector<Write> writes_;
    std::vector<Delivery> deliveries_;
    std::vector<Payload> payloads_;
    std::vector<unsigned> aborted_;
    std::vector<std::shared_ptr<StreamListener>> listeners_;
    std::function<void(const std::vector<std::uint8_t>&)> peer_;
    std::function<void(const Write&)> writeWatcher_;
    std::shared_ptr<TransformSample> transformer_;

    mutable std::mutex transportMutex_;
    std::optional<TransportHandlerOptions> transportOptions_;
    std::optional<unsigned> everyFrameTo_;
    std::map<unsigned, std::shared_ptr<TransportHandler>> endpoints_;
};

// What the wire between two joined links does to frames, drawn from a
// seeded generator.
struct WireImpairment {
    unsigned seed = 1;
    unsigned dropPercent = 0;
    unsigned duplicatePercent = 0;
    // A reordered frame is held back behind later ones.
    unsigned reorderPercent = 0;
    // Each frame is delayed by 0 up to this.
    std::chrono::milliseconds maxDelay{0};
};

// Two links back to back: whatever one writes reaches the other's
// ParseFastMAC4 when DeliverDue runs at or after the frame's time. Frames
// are not delivered inside the write: an endpoint writes under its locks.
class JoinedFakeLinks {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    JoinedFakeLinks(std::shared_ptr<FakeLink> first, std::shared_ptr<FakeLink> second, WireImpairment impairment,
                    Clock clock);
    ~JoinedFakeLinks();
    JoinedFakeLinks(const JoinedFakeLinks&) = delete;
    JoinedFakeLinks& operator=(const JoinedFakeLinks&) = delete;

    // Delivers every frame that is due, also those written meanwhile;
    // returns how many.
    std::size_t DeliverDue();
    // Waits until a frame is in flight, at most `timeout`.
    void WaitForFrames(std::chrono::milliseconds timeout);
    std::size_t InFlight() const;

    struct Counts {
        std::size_t written = 0;
        std::size_t dropped = 0;
        std::size_t duplicated = 0;
        std::size_t reordered = 0;
    };
    Counts Impaired() const;

private:
    struct Frame {
        std::chrono::system_clock::time_point due;
        std::uint64_t order = 0;
        FakeLink* to = nullptr;
        std::vector<std::uint8_t> bytes;
    };

    void send(FakeLink& to, const std::vector<std::uint8_t>& bytes);
    unsigned percent();

    const std::shared_ptr<FakeLink> first_;
    const std::shared_ptr<FakeLink> second_;
    const WireImpairment impairment_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::mt19937 random_;
    std::uint64_t sent_ = 0;
    Counts counts_;
    std::vector<Frame> inFlight_;
};

}  // namespace tavorin::test
