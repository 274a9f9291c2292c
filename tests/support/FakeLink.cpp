/*
 * Replaces a real connection in tests: writes are kept in a list with a time and a scripted result
 * instead of being sent, and parsed payloads, service responses and aborted nodes are stored for
 * the test to read. The write methods build a Write and pass it to record(), which stamps, stores
 * and announces it. Message frames also go to a peer function if one is set, and two links can be
 * joined that way through a queue that drops, duplicates, delays and reorders frames until
 * DeliverDue() hands them over. The recorded state is guarded by mutex_, while the transport
 * endpoints have a mutex of their own because their threads may need it during destruction.
 */
#include "support/FakeLink.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin::test {
namespace {

// WriteServiceRequest() counts up to this ID and then starts again at 0, so it does not hand out
// 255.
constexpr std::uint8_t kLastRequestID = 254;

// The fake is never started and never waits: a wait is dropped at once,
// so that nothing it holds outlives it.
class NoTimers : public TimerQueue {
public:
    // IDs count up from 1, and the counter is atomic because threads may schedule concurrently.
    // The callback is not run.
    Id Schedule(std::chrono::milliseconds /*delay*/, Callback /*callback*/) override { return ++last; }
    // Nothing is ever pending here, so there is nothing to cancel.
    bool Cancel(Id /*id*/) override { return false; }

private:
    std::atomic<Id> last{0};
};

}  // namespace

// The link has to be owned by a shared_ptr, because getTransportHandler() calls
// shared_from_this().
std::shared_ptr<FakeLink> FakeLink::Create(const std::wstring& name) { return std::make_shared<FakeLink>(name); }

FakeLink::FakeLink(std::wstring name)
    : QDPConnection(ConnectionSettings(name, CONNECTION_EXTERNAL), {std::make_shared<NoTimers>(), {}}),
      clock_([] { return std::chrono::steady_clock::now(); })
{
}

bool FakeLink::UpdateSettings(const ConnectionSettings& settings)
{
    SetSettings(settings);
    return true;
}

// The error code is ignored and the whole buffer is parsed as one frame. The result is true
// whatever the parser made of it.
bool FakeLink::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& /*error*/)
{
    ParseFastMAC4(bytes, 0, static_cast<unsigned>(bytes.size()));
    return true;
}

// The clock is called by record() with mutex_ held, so it must not call back into methods of this
// link that take that mutex.
void FakeLink::SetClock(Clock clock)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

// Replaces results not yet used. Each recorded write takes one from the front: after {false, true}
// the first write returns false, the second true, and later ones keep the result a Write starts
// with.
void FakeLink::ScriptResults(const std::vector<bool>& results)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    results_.assign(results.begin(), results.end());
}

// Makes an ID known to GetServiceRequest() without writing anything. An existing entry is
// replaced, and the counter for new IDs does not move.
void FakeLink::RecordServiceRequest(std::uint8_t requestID, ServiceGroup group, std::uint8_t type)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    requests_[requestID] = {group, type};
}

// Returns a copy taken under the lock, so writes recorded later do not change a list the caller
// already holds.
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

std::size_t FakeLink::PayloadCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return payloads_.size();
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

void FakeLink::AddListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(listener);
}

std::shared_ptr<TransformSample> FakeLink::GetTransformer() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return transformer_;
}

void FakeLink::SetTransformer(std::shared_ptr<TransformSample> transformer)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    transformer_ = std::move(transformer);
}

// Stamping and storing happen under one lock, so the list order is also the order in which the
// clock was read. The watcher runs on the writing thread with mutex_ still held: it must work from
// the Write it is given, as calling Writes() or another locking method from it would deadlock.
bool FakeLink::record(Write write)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    write.time = clock_();
    if (!results_.empty()) {
        write.result = results_.front();
        results_.pop_front();
    }
    writes_.push_back(std::move(write));
    if (writeWatcher_) {
        writeWatcher_(writes_.back());
    }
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

bool FakeLink::WriteCommand(const TavorinCommands& envelope, unsigned node)
{
    Write write;
    write.kind = WriteKind::Command;
    write.command = std::make_shared<const TavorinCommands>(envelope);
    write.node = node;
    return record(std::move(write));
}

bool FakeLink::WriteServiceRequest(const ServiceRequest& request, unsigned node)
{
    Write write;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // After 254 comes 0. Once the IDs wrap, a new request overwrites the older one stored
        // under the same ID.
        lastRequestID_ = lastRequestID_ == kLastRequestID ? 0 : lastRequestID_ + 1;
        // Stored before record() runs, so whoever sees the write can already have its ID resolved.
        // The entry stays even if the scripted result is false.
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

// The entry is not removed, so several responses to one request can be matched. An ID that was not
// stored throws.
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

// Applies to endpoints created from now on; those already in the map stay. With everyFrameTo set,
// one endpoint serves all addresses.
void FakeLink::EnableTransport(TransportHandlerOptions options, std::optional<unsigned> everyFrameTo)
{
    const std::lock_guard<std::mutex> lock(transportMutex_);
    transportOptions_ = std::move(options);
    everyFrameTo_ = everyFrameTo;
}

void FakeLink::StopTransport()
{
    std::map<unsigned, std::shared_ptr<TransportHandler>> dropped;
    {
        const std::lock_guard<std::mutex> lock(transportMutex_);
        // Cleared under the same lock as the swap, so that getTransportHandler() cannot create a
        // fresh endpoint once the old ones are taken out.
        transportOptions_.reset();
        dropped.swap(endpoints_);
    }
    // Destroyed here, outside the lock that their threads may need.
    dropped.clear();
}

std::shared_ptr<TransportHandler> FakeLink::Endpoint(unsigned addrID) const
{
    const std::lock_guard<std::mutex> lock(transportMutex_);
    const auto found = endpoints_.find(addrID);
    return found == endpoints_.end() ? nullptr : found->second;
}

void FakeLink::SetPeer(std::function<void(const std::vector<std::uint8_t>&)> sink)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    peer_ = std::move(sink);
}

// The count and the watcher are set under one lock, so no write is missed or seen twice. If 3 is
// returned, the watcher's first write will be Writes()[3].
std::size_t FakeLink::SetWriteWatcher(std::function<void(const Write&)> watcher)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    writeWatcher_ = std::move(watcher);
    return writes_.size();
}

std::shared_ptr<TransportHandler> FakeLink::getTransportHandler(const AddressingProtocolHeader& ap)
{
    const std::lock_guard<std::mutex> lock(transportMutex_);
    if (!transportOptions_) {
        return nullptr;
    }
    // Without a fixed address, the source is used unless it is 0, then the destination: source 7
    // gives 7, while source 0 with destination 5 gives 5. Frames to and from one node thus share
    // an endpoint.
    const unsigned address = everyFrameTo_ ? *everyFrameTo_ : (ap.source != 0 ? ap.source : ap.dest);
    auto& endpoint = endpoints_[address];
    if (!endpoint) {
        TAVORIN_LOG(1, L"getTransportHandler: creating new transportHandler for addrID=" << address);
        const auto self = std::static_pointer_cast<QDPConnection>(shared_from_this());
        endpoint = std::make_shared<TransportHandler>(self, address, *transportOptions_);
    }
    return endpoint;
}

bool FakeLink::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    Write write;
    write.kind = WriteKind::Message;
    // Kept only when the headers are null or hold no addressing header.
    write.node = kAllNodes;
    write.headers = headers;
    if (headers) {
        if (const auto ap = AddressingProtocolHeader::getHeader(*headers)) {
            write.node = ap->dest;
        }
        write.wire = GeneralProtocolHeader::getBytes(*headers);
    }
    write.wire.insert(write.wire.end(), payload.begin(), payload.end());
    // The peer is copied out and called without mutex_, so it may use this link. It gets the frame
    // before the write is recorded, and a scripted false result does not hold the frame back.
    std::function<void(const std::vector<std::uint8_t>&)> peer;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        peer = peer_;
    }
    if (peer) {
        peer(write.wire);
    }
    return record(std::move(write));
}

// Stores the payload whether or not its protocol is recognised; the result is true only for QDP,
// QDP2 or SACP headers. Samples, configurations and commands are decoded only for the two data
// protocols and only when a transformer is set.
bool FakeLink::ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& bytes,
                                    unsigned start, unsigned end)
{
    const bool data = headers && (headers->count(QDP) != 0 || headers->count(QDP2) != 0);
    Payload payload{headers, bytes, start, end, {}, {}, {}};
    const auto transformer = GetTransformer();
    if (data && transformer) {
        DataProtocolHeader::parse(bytes, start, end, *headers, *transformer, payload.samples, payload.configs,
                                  payload.commands);
        // As the transformer's listener does with the configurations a link delivers.
        const auto addressing = AddressingProtocolHeader::getHeader(*headers);
        for (const TavorinConfig& config : payload.configs) {
            if (addressing) {
                transformer->updateConfig(addressing->source, std::make_shared<TavorinConfig>(config));
            }
        }
    }
    // Taken only after parsing, so a payload that PayloadCount() counts already has its decoded
    // contents.
    const std::lock_guard<std::mutex> lock(mutex_);
    payloads_.push_back(std::move(payload));
    return data || (headers && headers->count(SACP) != 0);
}

// The node is recorded even when transport is off. When it is on, an endpoint is created if the
// address has none yet, and it is aborted with neither lock held.
void FakeLink::AbortTransmission(unsigned node)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        aborted_.push_back(node);
    }
    const AddressingProtocolHeader ap(0, node, false, 0);
    if (const auto endpoint = getTransportHandler(ap)) {
        endpoint->AbortTransmission();
    }
}

// The random generator is seeded from the impairment, so the same seed and the same sequence of
// sends repeat the same drops, copies and delays.
JoinedFakeLinks::JoinedFakeLinks(std::shared_ptr<FakeLink> first, std::shared_ptr<FakeLink> second,
                                 WireImpairment impairment, Clock clock)
    : first_(std::move(first)),
      second_(std::move(second)),
      impairment_(impairment),
      clock_(std::move(clock)),
      random_(impairment.seed)
{
    first_->SetPeer([this](const std::vector<std::uint8_t>& bytes) { send(*second_, bytes); });
    second_->SetPeer([this](const std::vector<std::uint8_t>& bytes) { send(*first_, bytes); });
}

JoinedFakeLinks::~JoinedFakeLinks()
{
    first_->SetPeer(nullptr);
    second_->SetPeer(nullptr);
}

// Draws 0 to 99, so "percent() < p" is never true for 0 and always true for 100. Callers hold
// mutex_, which guards the generator.
unsigned JoinedFakeLinks::percent() { return std::uniform_int_distribution<unsigned>(0, 99)(random_); }

void JoinedFakeLinks::send(FakeLink& to, const std::vector<std::uint8_t>& bytes)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++counts_.written;
        if (percent() < impairment_.dropPercent) {
            ++counts_.dropped;
            return;
        }
        const unsigned copies = percent() < impairment_.duplicatePercent ? 2 : 1;
        counts_.duplicated += copies - 1;
        // Each copy draws its own delay and its own chance of reordering, so a duplicate may
        // overtake the first copy.
        for (unsigned copy = 0; copy < copies; ++copy) {
            auto delay = std::chrono::milliseconds(
                std::uniform_int_distribution<std::int64_t>(0, impairment_.maxDelay.count())(random_));
            if (percent() < impairment_.reorderPercent) {
                ++counts_.reordered;
                // Puts the frame behind any undisturbed one sent at the same moment: with a
                // maximum of 10 ms, a drawn 4 becomes 15, and the range 0 to 10 becomes 11 to 21.
                delay += impairment_.maxDelay + std::chrono::milliseconds(1);
            }
            inFlight_.push_back({clock_() + delay, sent_++, &to, bytes});
        }
    }
    arrived_.notify_all();
}

// Repeats until a round finds nothing due, so answers queued during delivery are delivered too if
// they are already due. Returns the number of frames handed over, copies included.
std::size_t JoinedFakeLinks::DeliverDue()
{
    std::size_t delivered = 0;
    for (;;) {
        std::vector<Frame> due;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto now = clock_();
            // Moves the frames still waiting to the front and leaves the due ones as the tail to
            // take. A frame due exactly now counts as due.
            const auto notDue = std::stable_partition(inFlight_.begin(), inFlight_.end(),
                                                      [&](const Frame& frame) { return frame.due > now; });
            due.assign(std::make_move_iterator(notDue), std::make_move_iterator(inFlight_.end()));
            inFlight_.erase(notDue, inFlight_.end());
        }
        if (due.empty()) {
            return delivered;
        }
        // Equal due times fall back to the sending order: frames 0, 1 and 2 due at 5, 3 and 3
        // arrive as 1, 2, 0.
        std::sort(due.begin(), due.end(), [](const Frame& a, const Frame& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        // Delivered without the lock, because a receiver that answers at once comes back through
        // send(), which takes it.
        for (const Frame& frame : due) {
            frame.to->ParseFastMAC4(frame.bytes, 0, static_cast<unsigned>(frame.bytes.size()));
        }
        delivered += due.size();
    }
}

// Returns as soon as a frame is queued, even if it is not due yet, so DeliverDue() may still
// deliver nothing. The timeout runs in real time, not by the clock given to the constructor.
void JoinedFakeLinks::WaitForFrames(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return !inFlight_.empty(); });
}

JoinedFakeLinks::Counts JoinedFakeLinks::Impaired() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

// Frames DeliverDue() has already taken out are not counted, even while they are still being
// parsed.
std::size_t JoinedFakeLinks::InFlight() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_.size();
}

}  // namespace tavorin::test
