#include "io/QDPConnection.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <iterator>
#include <type_traits>

#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/FlashAPI.h"
#include "data/Strings.h"
#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogWriter.h"

namespace tavorin {
namespace {

std::shared_ptr<TimerQueue> serialTimers(std::shared_ptr<TimerQueue> given)
{
    if (given) {
        return given;
    }
    return std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Serial));
}

std::wstring messageOf(const boost::system::error_code& error) { return utils::str2wstr(error.message()); }

}  // namespace

QDPConnection::QDPConnection(const ConnectionSettings& settings, LinkEnvironment environment)
    : settings(settings),
      name(settings.GetName()),
      joinedRegistry(environment.joinRegistry),
      heldFramesPerNode(environment.heldFramesPerNode != 0 ? environment.heldFramesPerNode : kHeldFramesPerNode),
      transportOptions(std::move(environment.transport)),
      timers(serialTimers(std::move(environment.timers))),
      connectTimer(timers),
      keepAliveTimer(timers),
      transformer(std::make_shared<TransformSample>(name, settings.GetConnectionType())),
      logOnLoggingThread(settings.logThread)
{
    // No other thread sees the link yet: its listener lock is not taken
    // here, where the registry's locks are held.
    if (joinedRegistry) {
        ConnectionHandler::HandOverListeners(
            name, [this](const std::shared_ptr<StreamListener>& listener) { listeners.insert(listener); });
    }
    if (const auto& own = transformer->getListener()) {
        listeners.insert(own);
    }
    SnapshotListeners();
    // One clock for the link's timers and its validator's.
    if (const auto& validator = transformer->getNodeValidator()) {
        validator->setTimerQueue(timers);
    }
    DataBuffer::UpdateBufferSize(name, settings.maxDataBuffer);
}

QDPConnection::~QDPConnection()
{
    transformer.reset();
    if (joinedRegistry) {
        ConnectionHandler::ConnectionClosed(name);
    }
}

void QDPConnection::Start()
{
    transformer->learnPortIdentity();
    const std::weak_ptr<StreamListener> weak = weak_from_this();
    connectTimer.Wait(kConnectDelay, [weak](const boost::system::error_code& error) {
        if (const auto link = std::static_pointer_cast<QDPConnection>(weak.lock())) {
            link->AsyncConnect(true, error);
        }
    });
    ArmKeepAlive();
}

std::wstring QDPConnection::GetName() const { return name; }

ConnectionSettings QDPConnection::GetSettings() const
{
    const std::lock_guard<std::mutex> lock(settingsMutex);
    return settings;
}

void QDPConnection::SetSettings(const ConnectionSettings& changed)
{
    bool keepAliveTurnedOn = false;
    {
        const std::lock_guard<std::mutex> lock(settingsMutex);
        keepAliveTurnedOn = settings.keepAliveInterval == 0 && changed.keepAliveInterval != 0;
        settings = changed;
        logOnLoggingThread = changed.logThread;
    }
    if (keepAliveTurnedOn && !keepAliveTimer.Pending()) {
        ArmKeepAlive();
    }
}

std::shared_ptr<TransformSample> QDPConnection::GetTransformer() const { return transformer; }

void QDPConnection::AddListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    listeners.insert(listener);
    SnapshotListeners();
}

void QDPConnection::RemoveListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    listeners.erase(listener);
    SnapshotListeners();
}

void QDPConnection::SnapshotListeners()
{
    listenerSnapshot = std::make_shared<const ListenerList>(listeners.begin(), listeners.end());
}

void QDPConnection::AsyncConnect(bool first, const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"TimedReOpen: canceled, " << messageOf(error));
        return;
    }
    // The attempt was already on its way when the user's stop cancelled it.
    if (IsStoppedByUser()) {
        return;
    }
    keepAliveSent = 0;
    keepAliveMissed = 0;
    // Each attempt restarts the keep-alive, so that a link recovered once
    // is still watched.
    if (!keepAliveTimer.Pending()) {
        ArmKeepAlive();
    }
    Connect(first);
}

void QDPConnection::ReconnectOrRemove(const std::function<void()>& beforeRemoval)
{
    if (IsStoppedByUser()) {
        return;
    }
    if (GetSettings().reconnectInterval != 0) {
        Reconnect();
        return;
    }
    if (beforeRemoval) {
        beforeRemoval();
    }
    ConnectionHandler::RemoveConnection(GetName());
}

void QDPConnection::Reconnect()
{
    // A failed attempt after the user's stop: the link stays stopped, and
    // the user's own timed stop keeps its timer.
    if (IsStoppedByUser()) {
        return;
    }
    Disconnect(false);
    // Told once per loss, not once per failed attempt.
    if (reportedOpen.exchange(false)) {
        SendStatusUpdate(false, kStatusReconnecting);
    }
    const auto interval = std::chrono::seconds(GetSettings().reconnectInterval);
    connectTimer.Wait(interval, [self = shared()](const boost::system::error_code& error) {
        self->AsyncConnect(false, error);
    });
}

void QDPConnection::Disconnect(bool async, bool report)
{
    stoppedByUser = true;
    if (!async) {
        Disconnect(report);
        return;
    }
    connectTimer.Wait(kConnectDelay,
                      [self = shared()](const boost::system::error_code& error) { self->AsyncDisconnect(error); });
}

void QDPConnection::AsyncDisconnect(const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(2, L"error=" << messageOf(error));
        return;
    }
    Disconnect(false, true);
}

void QDPConnection::ArmKeepAlive()
{
    const std::uint32_t interval = GetSettings().keepAliveInterval;
    if (interval == 0) {
        return;
    }
    const std::weak_ptr<StreamListener> weak = weak_from_this();
    keepAliveTimer.Wait(std::chrono::seconds(interval), [weak](const boost::system::error_code& error) {
        if (const auto link = std::static_pointer_cast<QDPConnection>(weak.lock())) {
            link->KeepAlive(error);
        }
    });
}

void QDPConnection::KeepAlive(const boost::system::error_code& error)
{
    if (error) {
        return;
    }
    if (keepAliveSent != 0) {
        const std::uint32_t missed = ++keepAliveMissed;
        TAVORIN_LOG(-2, L"KeepAlive missed " << missed << L" times");
        if (missed > 2) {
            TAVORIN_LOG(-2, L"KeepAlive reconnect");
            Reconnect();
            return;
        }
    }
    WriteServiceRequest(ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), kAllNodes);
    // Only whether an echo is outstanding matters; never 0 once sent.
    keepAliveSent = std::max<std::int64_t>(1, std::time(nullptr));
    ArmKeepAlive();
}

void QDPConnection::StopQDPConnection(bool sendStatus, const std::wstring& text)
{
    std::map<unsigned, std::shared_ptr<TransportHandler>> endpoints;
    {
        const std::lock_guard<std::mutex> lock(transportMutex);
        endpoints.swap(transportHandlers);
    }
    // Joined outside the lock, which their threads may need meanwhile.
    endpoints.clear();
    FlashAPI::RemoveAll(name);
    OrientationAlgorithmImpl::remove(name, 0);
    {
        const std::lock_guard<std::mutex> lock(serviceRequestsMutex);
        serviceRequests.clear();
    }
    if (IsStoppedByUser()) {
        transformer->stop();
    } else if (const auto& validator = transformer->getNodeValidator()) {
        // The same devices come back: what is known of them stays, so the
        // rest of the recording decodes as the live data did.
        validator->Stop();
    }
    connectTimer.Cancel();
    keepAliveTimer.Cancel();
    if (sendStatus) {
        SendStatusUpdate(false, text.empty() ? L"stopped" : text);
    }
    // A stop the user did not ask for is a reconnect: the statistics go on
    // counting, and the recording goes on in the same file, where the gap
    // shows as the samples lost meanwhile.
    if (!IsStoppedByUser()) {
        return;
    }
    DataBuffer::CleanUp(name);
    std::shared_ptr<LogWriter> dropped;
    {
        const std::lock_guard<std::mutex> lock(logMutex);
        dropped.swap(logWriter);
    }
    // The file closes here unless calls queued on the Logging thread still
    // hold the writer; then after the last of them.
    dropped.reset();
}

void QDPConnection::SendStatusUpdate(bool isOpen, const std::wstring& text)
{
    reportedOpen = isOpen;
    std::wstring trimmed = text;
    utils::trim(trimmed);
    PostToListeners([isOpen, trimmed](const QDPConnection& link) { link.StatusUpdate(link.name, isOpen, trimmed); });
}

void QDPConnection::ReportNotSent(unsigned node, const std::wstring& failure)
{
    // A closed link's listeners know already that nothing goes out.
    if (reportedOpen) {
        SendStatusUpdate(true, kStatusNotSent + (L"a frame to addrID=" + std::to_wstring(node) + L": " + failure));
    }
}

void QDPConnection::PostToListeners(std::function<void(const QDPConnection&)> call)
{
    // One thread runs the Listen context, so calls keep the order queued,
    // and a stopping link drops none of them.
    const std::lock_guard<std::mutex> lock(listenQueueMutex);
    PostOpenBatch();
    openBatch.reset();
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Listen),
                      [self = shared(), call = std::move(call)] { call(*self); });
}

void QDPConnection::QueueDelivery(Delivery delivery)
{
    const std::lock_guard<std::mutex> lock(listenQueueMutex);
    if (!openBatch) {
        {
            const std::lock_guard<std::mutex> spareLock(spareMutex);
            if (!spareBatches.empty()) {
                openBatch = std::move(spareBatches.back());
                spareBatches.pop_back();
            }
        }
        if (!openBatch) {
            openBatch = std::make_shared<Deliveries>();
        }
        openBatchPosted = false;
    }
    openBatch->push_back(std::move(delivery));
    if (heldReads == 0) {
        PostOpenBatch();
    }
}

void QDPConnection::PostOpenBatch()
{
    if (!openBatch || openBatchPosted) {
        return;
    }
    openBatchPosted = true;
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Listen),
                      [self = shared(), batch = openBatch]() mutable { self->Deliver(std::move(batch)); });
}

QDPConnection::ReadBatch::ReadBatch(QDPConnection& link) : link(link)
{
    const std::lock_guard<std::mutex> lock(link.listenQueueMutex);
    ++link.heldReads;
}

QDPConnection::ReadBatch::~ReadBatch() { link.ReleaseReadBatch(); }

void QDPConnection::ReleaseReadBatch()
{
    const std::lock_guard<std::mutex> lock(listenQueueMutex);
    if (--heldReads == 0) {
        PostOpenBatch();
    }
}

void QDPConnection::Deliver(std::shared_ptr<Deliveries> batch)
{
    {
        const std::lock_guard<std::mutex> lock(listenQueueMutex);
        if (openBatch == batch) {
            openBatch.reset();
        }
    }
    // Each message's two calls stay together and in order; each listener's
    // failure is caught inside its call.
    for (const Delivery& message : *batch) {
        ForEachListener(
            "QDPConnection:Received error=",
            [&](const StreamListener& listener) {
                listener.Received(name, message.node, message.configurations, message.commands, message.samples);
            },
            message.told);
        Received(name, message.record);
    }
    Recycle(std::move(batch));
}

void QDPConnection::Recycle(std::shared_ptr<Deliveries> batch)
{
    // A few reads of a busy gateway: enough that the reading thread rarely
    // allocates, little enough that what idle spares hold stays small.
    constexpr std::size_t kSpareDeliveries = 128;
    constexpr std::size_t kSpareBatches = 4;
    if (!batch || batch.use_count() != 1) {
        return;
    }
    const std::lock_guard<std::mutex> lock(spareMutex);
    const std::size_t kept = std::min(batch->size(), kSpareDeliveries - spareDeliveries.size());
    std::move(batch->begin(), batch->begin() + static_cast<std::ptrdiff_t>(kept), std::back_inserter(spareDeliveries));
    // What is not kept is freed once the lock is released.
    if (kept == batch->size() && spareBatches.size() < kSpareBatches) {
        batch->clear();
        spareBatches.push_back(std::move(batch));
    }
}

QDPConnection::Delivery QDPConnection::SpareDelivery()
{
    Delivery delivery;
    {
        const std::lock_guard<std::mutex> lock(spareMutex);
        if (!spareDeliveries.empty()) {
            delivery = std::move(spareDeliveries.back());
            spareDeliveries.pop_back();
        }
    }
    // A part some listener still holds stays with it; an own one is emptied
    // here, on the thread that filled it.
    const auto renew = [](auto& part) {
        using Part = typename std::decay_t<decltype(part)>::element_type;
        if (part && part.use_count() == 1) {
            // The last other holder's release happens before the reuse.
            std::atomic_thread_fence(std::memory_order_acquire);
            part->clear();
        } else {
            part = std::make_shared<Part>();
        }
    };
    renew(delivery.configurations);
    renew(delivery.commands);
    renew(delivery.samples);
    delivery.record.clear();
    delivery.node = 0;
    delivery.told = nullptr;
    return delivery;
}

void QDPConnection::ForEachListener(const char* errorPrefix, const std::function<void(const StreamListener&)>& call,
                                    const StreamListener* skipped) const
{
    // Held while the listeners run, so that a listener removed on another
    // thread is no longer called once RemoveListener has returned.
    const std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    const std::shared_ptr<const ListenerList> current = listenerSnapshot;
    for (const auto& listener : *current) {
        if (!listener || listener.get() == skipped) {
            continue;
        }
        try {
            call(*listener);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, errorPrefix << error.what());
        }
    }
}

thread_local bool QDPConnection::tellingTransformer = false;

const StreamListener* QDPConnection::TellTransformer(const std::function<void(const StreamListener&)>& call) const
{
    const auto decoder = GetTransformer();
    const StreamListener* const own = decoder ? decoder->getListener().get() : nullptr;
    if (own == nullptr) {
        return nullptr;
    }
    const bool outer = tellingTransformer;
    tellingTransformer = true;
    try {
        call(*own);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"QDPConnection: transformer listener error=" << utils::str2wstr(error.what()));
    }
    tellingTransformer = outer;
    return own;
}

void QDPConnection::StatusUpdate(const std::wstring& source, bool isOpen, const std::wstring& text) const
{
    TAVORIN_LOG(1, L"QDPConnection::StatusUpdate: source=" << source << L", isOpen=" << (isOpen ? 1 : 0)
                                                           << L", feedback=" << text);
    ForEachListener("QDPConnection:StatusUpdate error=",
                    [&](const StreamListener& listener) { listener.StatusUpdate(source, isOpen, text); });
}

void QDPConnection::Received(const std::wstring& source, unsigned node,
                             const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                             const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                             const std::shared_ptr<std::vector<Sample>>& samples) const
{
    ForEachListener("QDPConnection:Received error=", [&](const StreamListener& listener) {
        listener.Received(source, node, configurations, commands, samples);
    });
}

void QDPConnection::Received(const std::wstring& source, const std::vector<std::uint8_t>& bytes) const
{
    ForEachListener("QDPConnection:Received error=",
                    [&](const StreamListener& listener) { listener.Received(source, bytes); });
}

void QDPConnection::SendConfig(const std::wstring& source, unsigned node,
                               const std::shared_ptr<TavorinConfig>& configuration) const
{
    ForEachListener("QDPConnection:SendConfig error=",
                    [&](const StreamListener& listener) { listener.SendConfig(source, node, configuration); });
}

void QDPConnection::SendCommand(const std::wstring& source, unsigned node,
                                const std::shared_ptr<TavorinCommands>& commands) const
{
    ForEachListener("QDPConnection:SendCommand error=",
                    [&](const StreamListener& listener) { listener.SendCommand(source, node, commands); });
}

void QDPConnection::ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type,
                                   int percentage, const std::wstring& text) const
{
    ForEachListener("QDPConnection:ProgressUpdate error=", [&](const StreamListener& listener) {
        listener.ProgressUpdate(source, node, type, percentage, text);
    });
}

void QDPConnection::ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                            const std::shared_ptr<ServiceResponse>& response) const
{
    ForEachListener("QDPConnection:ServiceResponse error=", [&](const StreamListener& listener) {
        listener.ReceivedServiceResponse(source, node, response);
    });
}

}  // namespace tavorin
