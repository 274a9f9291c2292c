// A link without a device for tests: records what is written to it and what
// it delivers, answers with scripted results, keeps the request-id table of
// a real link and runs the receive walk on payloads handed to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "io/QDPConnection.h"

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
    };

    // Links live in shared pointers: the receive walk is handed this one.
    static std::shared_ptr<FakeLink> Create(const std::wstring& name = L"fake");

    explicit FakeLink(std::wstring name);

    // The clock that stamps writes; the steady clock by default.
    void SetClock(Clock clock);
    // Results of the next writes, in order; true once they are used up.
    void ScriptResults(const std::vector<bool>& results);
    // Records a request id as WriteServiceRequest does, without a write.
    void RecordServiceRequest(std::uint8_t requestID, ServiceGroup group, std::uint8_t type);

    std::vector<Write> Writes() const;
    std::vector<Delivery> Deliveries() const;
    std::vector<Payload> Payloads() const;
    std::vector<unsigned> Aborted() const;
    std::vector<std::shared_ptr<StreamListener>> Listeners() const;

    std::wstring GetName() const override;
    void AddListener(const std::shared_ptr<StreamListener>& listener) override;
    std::shared_ptr<TransformSample> GetTransformer() const override;
    bool WriteConfig(const TavorinConfig& config, unsigned node) override;
    bool WriteCommand(const TavorinCommands& envelope, unsigned node) override;
    bool WriteServiceRequest(const ServiceRequest& request, unsigned node) override;
    std::pair<ServiceGroup, std::uint8_t> GetServiceRequest(std::uint8_t requestID) override;
    void ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response) override;
    std::shared_ptr<TransportHandler> getTransportHandler(const AddressingProtocolHeader& ap) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;
    bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) override;
    // Records the payload; true when the map holds a data or service header.
    bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& bytes,
                              unsigned start, unsigned end) override;
    void AbortTransmission(unsigned node) override;

private:
    // Stamps, scripts and stores one write; returns its result.
    bool record(Write write);

    const std::wstring name_;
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
};

}  // namespace tavorin::test
