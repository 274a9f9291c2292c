#include "support/FakeLink.h"

#include <exception>
#include <stdexcept>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin::test {
namespace {

constexpr unsigned kAllNodes = 0xFFFF;
constexpr std::uint8_t kLastRequestID = 254;

}  // namespace

std::shared_ptr<FakeLink> FakeLink::Create(const std::wstring& name) { return std::make_shared<FakeLink>(name); }

FakeLink::FakeLink(std::wstring name) : name_(std::move(name)), clock_([] { return std::chrono::steady_clock::now(); })
{
}

void FakeLink::SetClock(Clock clock)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

void FakeLink::ScriptResults(const std::vector<bool>& results)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    results_.assign(results.begin(), results.end());
}

void FakeLink::RecordServiceRequest(std::uint8_t requestID, ServiceGroup group, std::uint8_t type)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    requests_[requestID] = {group, type};
}

std::vector<FakeLink::Write> FakeLink::Writes() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

std::vector<FakeLink::Delivery> FakeLink::Deliveries() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return deliveries_;
}

std::vector<FakeLink::Payload> FakeLink::Payloads() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return payloads_;
}

std::vector<unsigned> FakeLink::Aborted() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return aborted_;
}

std::vector<std::shared_ptr<StreamListener>> FakeLink::Listeners() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return listeners_;
}

std::wstring FakeLink::GetName() const { return name_; }

void FakeLink::AddListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(listener);
}

std::shared_ptr<TransformSample> FakeLink::GetTransformer() const { return nullptr; }

bool FakeLink::record(Write write)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    write.time = clock_();
    if (!results_.empty()) {
        write.result = results_.front();
        results_.pop_front();
    }
    writes_.push_back(std::move(write));
    return writes_.back().result;
}

bool FakeLink::WriteConfig(const TavorinConfig& config, unsigned node)
{
    Write write;
    write.kind = WriteKind::Config;
    write.node = node;
    write.config = std::make_shared<TavorinConfig>(config);
    return record(std::move(write));
}

bool FakeLink::WriteCommand(const TavorinCommands& /*envelope*/, unsigned node)
{
    Write write;
    write.kind = WriteKind::Command;
    write.node = node;
    return record(std::move(write));
}

bool FakeLink::WriteServiceRequest(const ServiceRequest& request, unsigned node)
{
    Write write;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lastRequestID_ = lastRequestID_ == kLastRequestID ? 0 : lastRequestID_ + 1;
        requests_[lastRequestID_] = {request.GetGroup(), request.GetType()};
        write.requestID = lastRequestID_;
    }
    write.kind = WriteKind::ServiceRequest;
    write.node = node;
    write.request = std::make_shared<ServiceRequest>(request);
    write.headers = std::make_shared<HeaderMap>();
    (*write.headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, node, false, 0);
    (*write.headers)[SACP] =
        std::make_shared<ServiceProtocolHeader>(request.GetGroup(), request.GetType(), request.GetPayload(),
                                                write.requestID, static_cast<std::uint8_t>(request.GetVersion()));
    write.wire = GeneralProtocolHeader::getBytes(*write.headers);
    return record(std::move(write));
}

std::pair<ServiceGroup, std::uint8_t> FakeLink::GetServiceRequest(std::uint8_t requestID)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = requests_.find(requestID);
    if (found == requests_.end()) {
        throw std::runtime_error("QDPConnection: ServiceRequestID not found");
    }
    return found->second;
}

void FakeLink::ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    deliveries_.push_back({node, response});
}

std::shared_ptr<TransportHandler> FakeLink::getTransportHandler(const AddressingProtocolHeader& /*ap*/)
{
    return nullptr;
}

bool FakeLink::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    Write write;
    write.kind = WriteKind::Message;
    write.node = kAllNodes;
    write.headers = headers;
    if (headers) {
        if (const auto ap = AddressingProtocolHeader::getHeader(*headers)) {
            write.node = ap->dest;
        }
        write.wire = GeneralProtocolHeader::getBytes(*headers);
    }
    write.wire.insert(write.wire.end(), payload.begin(), payload.end());
    return record(std::move(write));
}

bool FakeLink::ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end)
{
    try {
        auto headers = std::make_shared<HeaderMap>();
        const auto self = std::static_pointer_cast<QDPConnection>(shared_from_this());
        const unsigned position = GeneralProtocolHeader::parse(self, bytes, start, end, headers);
        const auto ap = AddressingProtocolHeader::getHeader(*headers);
        if (!ap) {
            return false;
        }
        if (ap->source == 0 && ap->dest == kAllNodes) {
            TAVORIN_LOG(2, L"srcID=0. destID=broadcast");
            return false;
        }
        return ParseFastMAC4Payload(headers, bytes, position, end);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Exception parsing fastmac4 message " << utils::str2wstr(error.what()) << L", buffer "
                                                               << utils::toHex(bytes, 0, 0));
        return false;
    }
}

bool FakeLink::ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& bytes,
                                    unsigned start, unsigned end)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    payloads_.push_back({headers, bytes, start, end});
    return headers && (headers->count(QDP) != 0 || headers->count(QDP2) != 0 || headers->count(SACP) != 0);
}

void FakeLink::AbortTransmission(unsigned node)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    aborted_.push_back(node);
}

}  // namespace tavorin::test
