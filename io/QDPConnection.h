// The link to one gateway or node behind one port. The base owns everything
// above the byte transport: the settings, the transformer, the listeners,
// the connect, reconnect and keep-alive timers, the reliable transport
// endpoints, the request-id table and the whole send side. The serial,
// Ethernet, external and Bluetooth LE variants frame and unframe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/ServiceMessage.h"
#include "dll/ConnectionSettings.h"
#include "dll/StreamListener.h"
#include "io/RepeatedMessages.h"
#include "io/TimerQueue.h"
#include "io/TransportHandler.h"
#include "io/headers/SubProtocolHeader.h"

namespace boost::system {
class error_code;
}

namespace tavorin {

class AddressingProtocolHeader;
class LogWriter;
class LogWriterSettings;
class RemoteReprogrammingProtocolHeader;
class TavorinCommands;
class TavorinConfig;
class TransformSample;
enum LogFileType : std::uint32_t;

// What a link is made with besides its settings; production leaves both
// at their defaults, tests put a manual clock in.
struct LinkEnvironment {
    // Carries the first connect, reconnects, delayed disconnects and the
    // keep-alive ticks; the Serial context's steady clock when empty.
    std::shared_ptr<TimerQueue> timers;
    // Options of the reliable transport endpoints the link creates.
    TransportHandlerOptions transport;
    // False for a link base that is no link of the registry (a forwarding
    // peer's console): it takes no registered listeners.
    bool joinRegistry = true;
    // Messages of one node kept while they wait for its identity; 0:
    // QDPConnection::kHeldFramesPerNode.
    std::size_t heldFramesPerNode = 0;
};

class QDPConnection : public StreamListener {
public:
    static constexpr unsigned kAllNodes = 0xFFFF;
    // Longest item list one frame carries; longer lists to one node go
    // through its endpoint, to all nodes they are refused.
    static constexpr std::size_t kMaxDirectItemBytes = 229;
    static constexpr std::chrono::milliseconds kConnectDelay{50};
    // Sample messages of a configured node wait for the identity that maps
    // their channels this long from the node's configuration; later they are
    // decoded without it, and what they cannot give counts as lost.
    static constexpr std::chrono::seconds kIdentityWait{5};
    // At most this many messages of one node wait meanwhile: a node sending
    // in every slot of a 2000 Hz radio cycle fills 10 000 in the wait, with
    // room left for what it sent before the link opened.
    static constexpr std::size_t kHeldFramesPerNode = 16384;

    // Constructs the variant and starts it (the first connect attempt is
    // due 50 ms later): the only way to make a link.
    template <class Link, class... Args>
    static std::shared_ptr<Link> Make(Args&&... args)
    {
        auto link = std::make_shared<Link>(std::forward<Args>(args)...);
        static_cast<QDPConnection&>(*link).Start();
        return link;
    }

    // Variants call Disconnect(false, false) in their destructors first.
    ~QDPConnection() override;
    QDPConnection(const QDPConnection&) = delete;
    QDPConnection& operator=(const QDPConnection&) = delete;

    // ---- The variant's operations ----
    // Opens the port and starts reading; first is true on the attempt the
    // link schedules itself when made.
    virtual void Connect(bool first) = 0;
    // Stops reading, closes the port and calls StopQDPConnection.
    virtual void Disconnect(bool report) = 0;
    virtual bool UpdateSettings(const ConnectionSettings& settings) = 0;
    virtual bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) = 0;
    // Writes the header map and the payload as one frame; true when handed
    // to the device. Called from several threads at once.
    virtual bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) = 0;

    // ---- Identity, settings and listeners ----
    virtual std::wstring GetName() const;
    bool IsStoppedByUser() const { return stoppedByUser; }
    ConnectionSettings GetSettings() const;
    virtual std::shared_ptr<TransformSample> GetTransformer() const;
    // A listener is held once however often it is added.
    virtual void AddListener(const std::shared_ptr<StreamListener>& listener);
    void RemoveListener(const std::shared_ptr<StreamListener>& listener);

    // ---- Lifecycle ----
    // Marks the link stopped by the user; async stops it 50 ms later on the
    // timer thread, always reporting, else at once on this thread.
    void Disconnect(bool async, bool report);
    // Stops and connects again after reconnectInterval seconds; the
    // recording, the statistics and the external program's channel stay.
    // An open link tells its listeners "reconnecting" (closed) first.
    void Reconnect();
    // After a failed read, unless the user stopped the link: a reconnect
    // when the settings ask for one, else beforeRemoval() and the link's
    // removal from the registry.
    void ReconnectOrRemove(const std::function<void()>& beforeRemoval = {});
    // Tells every listener, on the Listen thread; the text is trimmed.
    void SendStatusUpdate(bool isOpen, const std::wstring& text);
    // Tells the listeners of an open link that a frame to the node, written
    // by a call that had returned true, never reached the device.
    void ReportNotSent(unsigned node, const std::wstring& failure);
    // The common part of every variant's Disconnect. Only a stop by the
    // user (or the link's removal) ends the recording.
    void StopQDPConnection(bool sendStatus, const std::wstring& text);

    // ---- Send path (node 0xFFFF addresses all nodes; false when nothing
    // could be sent or queued) ----
    virtual bool WriteConfig(const TavorinConfig& config, unsigned node);
    virtual bool WriteCommand(const TavorinCommands& envelope, unsigned node);
    // Gives the request the next request id (1 to 254, then 0) and records
    // its group and type under it.
    virtual bool WriteServiceRequest(const ServiceRequest& request, unsigned node);
    bool WriteRRP(const RemoteReprogrammingProtocolHeader& header, const std::vector<std::uint8_t>& payload,
                  unsigned node);
    // The (group, type) recorded under a request id; throws
    // std::runtime_error "QDPConnection: ServiceRequestID not found".
    virtual std::pair<ServiceGroup, std::uint8_t> GetServiceRequest(std::uint8_t requestID);
    // The endpoint of the header's source, or of its dest when the source
    // is 0, created on first use.
    virtual std::shared_ptr<TransportHandler> getTransportHandler(const AddressingProtocolHeader& ap);
    // Aborts the message the node's endpoint is receiving.
    virtual void AbortTransmission(unsigned node);

    // ---- Receive path ----
    // The listener slot with the link's name stays visible beside the
    // link's own delivery below.
    using StreamListener::ReceivedServiceResponse;
    // Delivers a decoded reply of a node (empty ones too) to the listeners;
    // an echo reply counts as the keep-alive's answer.
    virtual void ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response);
    // Handles one received payload, bytes[start, end): runs the receive
    // walk and hands the message data on. True when processed as data or
    // service.
    virtual bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end);
    // Decodes the message data bytes[start, end) behind the sub-headers.
    virtual bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& bytes,
                                      unsigned start, unsigned end);

    // Held over the handling of one read: the messages it decodes reach the
    // Listen thread together when the last batch of the link is released, so
    // that thread wakes once per read rather than once per message. Any
    // other call to the listeners sends the held messages ahead of itself.
    class ReadBatch {
    public:
        explicit ReadBatch(QDPConnection& link);
        ~ReadBatch();
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        QDPConnection& link;
    };

    // ---- Logging ----
    // Enabled: drops the running writer and creates the one of the
    // settings' file type; disabled: drops it. False on an empty file name,
    // an unknown type, a file that cannot be created, a refused format, and
    // when disabling a link that does not log.
    bool SetLoggingSettings(const LogWriterSettings& settings);
    // The file the running writer has open, else the name these settings
    // would give; creates nothing.
    std::wstring LoggingCheckFileName(const LogWriterSettings& settings);
    // A writer that failed to write stops the recording, and the listeners
    // get "Error: recording stopped: " and the failure (the link stays open);
    // nothing happens when that writer was replaced or stopped meanwhile.
    void StopFailedLogging(const std::shared_ptr<LogWriter>& failed, const std::wstring& failure);

    // ---- Forwarding to every listener ----
    void StatusUpdate(const std::wstring& source, bool isOpen, const std::wstring& text) const override;
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    void Received(const std::wstring& source, const std::vector<std::uint8_t>& bytes) const override;
    void SendConfig(const std::wstring& source, unsigned node,
                    const std::shared_ptr<TavorinConfig>& configuration) const override;
    void SendCommand(const std::wstring& source, unsigned node,
                     const std::shared_ptr<TavorinCommands>& commands) const override;
    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int percentage,
                        const std::wstring& text) const override;
    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override;

protected:
    // Runs under the registry's listener lock: takes the listeners for all
    // ports and those waiting for this name.
    explicit QDPConnection(const ConnectionSettings& settings, LinkEnvironment environment = {});

    // Takes changed settings; a keep-alive turned on from 0 starts ticking.
    void SetSettings(const ConnectionSettings& settings);
    // The writer of an effective file type, its file opened or not as the
    // format does; empty for a type without a writer.
    virtual std::shared_ptr<LogWriter> CreateLogWriter(const LogWriterSettings& settings, LogFileType type);
    std::shared_ptr<QDPConnection> shared() { return std::static_pointer_cast<QDPConnection>(shared_from_this()); }

private:
    friend class ConnectionHandler;

    // Arms the first connect and the keep-alive wait; they hold the link
    // weakly, so they never run on a destroyed one.
    void Start();
    void AsyncConnect(bool first, const boost::system::error_code& error);
    void AsyncDisconnect(const boost::system::error_code& error);
    void KeepAlive(const boost::system::error_code& error);
    void ArmKeepAlive();
    // Queues a call on the Listen thread, holding the link.
    void PostToListeners(std::function<void(const QDPConnection&)> call);
    // One decoded message on its way to the listeners.
    struct Delivery {
        unsigned node = 0;
        std::shared_ptr<std::vector<TavorinConfig>> configurations;
        std::shared_ptr<std::vector<TavorinCommands>> commands;
        std::shared_ptr<std::vector<Sample>> samples;
        std::vector<std::uint8_t> record;
        // The listener that heard of the message already.
        const StreamListener* told = nullptr;
    };
    using Deliveries = std::vector<Delivery>;
    // Messages join the batch a queued Listen call has not taken yet, so the
    // Listen thread wakes once per batch rather than once per message.
    void QueueDelivery(Delivery delivery);
    // Queues the open batch on the Listen thread unless it is queued already;
    // listenQueueMutex held.
    void PostOpenBatch();
    void ReleaseReadBatch();
    void Deliver(std::shared_ptr<Deliveries> batch);
    // A delivery with empty vectors for the next message, made of a spent
    // one where no listener kept its parts.
    Delivery SpareDelivery();
    // Keeps a delivered batch and its messages for reuse, up to a bound.
    void Recycle(std::shared_ptr<Deliveries> batch);
    // Calls every listener (but skipped) in the order of the set, the lock
    // held; a listener added or removed meanwhile counts from the next call.
    void ForEachListener(const char* errorPrefix, const std::function<void(const StreamListener&)>& call,
                         const StreamListener* skipped = nullptr) const;
    // The transformer decodes the next message with what this one changed,
    // as a replay of the link's log does: its own listener hears of a
    // message on the receive thread, before the next one is parsed. Returns
    // the listener the later dispatch skips.
    const StreamListener* TellTransformer(const std::function<void(const StreamListener&)>& call) const;
    // True on a thread inside TellTransformer: what the transformer writes
    // while it takes in a message it hears of after that message.
    static thread_local bool tellingTransformer;
    // Hands the message's record to an own-binary-log writer.
    void RecordMessage(const std::vector<std::uint8_t>& record, bool onLoggingThread);
    // Keeps a sample message of a configured node whose blocks need its
    // identity, not known yet, and every message with samples or a
    // configuration behind it (true), so that each is decoded with the
    // configuration it was sent under; decodes the kept ones first once the
    // identity is known.
    bool HoldUntilIdentified(TransformSample& decoder, unsigned node, const std::shared_ptr<HeaderMap>& headers,
                             const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                             std::vector<std::uint8_t>& record);
    // Decodes the node's kept messages in order, and those that join them
    // meanwhile; with a reason, later ones are no longer kept until the
    // identity comes.
    void ReleaseHeld(TransformSample& decoder, unsigned node, const std::wstring& givenUp);
    // Starts the node's wait for its identity, unless it runs or the
    // identity is known.
    void StartIdentityWait(const TransformSample& decoder, unsigned node);
    void IdentityWaitOver(unsigned node, std::uint64_t wait);
    // Decodes one recorded message, buffers its samples and queues it for
    // the listeners.
    void DecodeMessage(TransformSample& decoder, unsigned node, HeaderMap& headers,
                       const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end,
                       std::vector<std::uint8_t> record, bool onLoggingThread);
    bool Write(const std::vector<std::uint8_t>& bytes, unsigned node);
    bool isReliable(unsigned node) const;
    // The endpoint of an address, created on first use.
    std::shared_ptr<TransportHandler> endpoint(unsigned address);
    std::shared_ptr<HeaderMap> addressedTo(unsigned node) const;

    mutable std::mutex settingsMutex;
    ConnectionSettings settings;
    const std::wstring name;
    const bool joinedRegistry;
    const std::size_t heldFramesPerNode;
    std::mutex transportMutex;
    // Recursive: a listener may add or remove listeners of this link from
    // inside a call.
    mutable std::recursive_mutex listenerMutex;
    // Guards openBatch and orders every post to the Listen thread: any other
    // call closes the batch, so no message overtakes it.
    std::mutex listenQueueMutex;
    std::shared_ptr<Deliveries> openBatch;
    // Guarded by listenQueueMutex: whether openBatch is queued already, and
    // how many read batches hold it back.
    bool openBatchPosted = false;
    unsigned heldReads = 0;
    // Delivered batches and messages handed back by the Listen thread: the
    // reading thread fills them again, so their memory is freed where it
    // was allocated instead of contending for that thread's allocator.
    std::mutex spareMutex;
    std::vector<std::shared_ptr<Deliveries>> spareBatches;
    Deliveries spareDeliveries;
    const TransportHandlerOptions transportOptions;
    std::shared_ptr<TimerQueue> timers;
    OneShotTimer connectTimer;
    OneShotTimer keepAliveTimer;
    std::map<unsigned, std::shared_ptr<TransportHandler>> transportHandlers;
    std::set<std::shared_ptr<StreamListener>> listeners;
    // The set as it stands, rebuilt at each change under listenerMutex: a
    // call to the listeners takes it without copying the set.
    using ListenerList = std::vector<std::shared_ptr<StreamListener>>;
    std::shared_ptr<const ListenerList> listenerSnapshot = std::make_shared<const ListenerList>();
    void SnapshotListeners();
    std::shared_ptr<TransformSample> transformer;
    std::mutex serviceRequestsMutex;
    std::map<std::uint8_t, std::pair<ServiceGroup, std::uint8_t>> serviceRequests;
    std::uint8_t serviceRequestID = 0;
    // Held while a message is recorded and from buffering its samples to
    // queuing its listener calls: the log writer changes between messages.
    std::mutex logMutex;
    // Guarded by logMutex; the type is the writer's effective file type.
    std::shared_ptr<LogWriter> logWriter;
    std::uint32_t logWriterType = 0;
    // Guarded by logMutex.
    RepeatedMessages recentSampleMessages;
    // The settings' logThread, read once per message without settingsMutex.
    std::atomic<bool> logOnLoggingThread{true};
    struct HeldMessage {
        std::shared_ptr<HeaderMap> headers;
        // The message's item list alone.
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> record;
    };
    // A node's wait for its identity, from its configuration until the
    // identity or the bound.
    struct HeldFrames {
        std::deque<HeldMessage> messages;
        // A thread decodes the kept messages; messages that come meanwhile
        // join them.
        bool releasing = false;
        // Past the bound: why, and whether the log said so.
        std::wstring givenUp;
        bool givenUpTold = false;
        TimerQueue::Id timer = 0;
        std::uint64_t wait = 0;
    };
    std::mutex heldMutex;
    std::map<unsigned, HeldFrames> heldFrames;
    std::uint64_t identityWaits = 0;
    // heldMutex held.
    void ArmIdentityWait(unsigned node, HeldFrames& held);
    std::atomic<bool> stoppedByUser{false};
    // Whether the last status the listeners were sent was "open".
    std::atomic<bool> reportedOpen{false};
    std::atomic<std::int64_t> keepAliveSent{0};
    std::atomic<std::uint32_t> keepAliveMissed{0};
};

}  // namespace tavorin
