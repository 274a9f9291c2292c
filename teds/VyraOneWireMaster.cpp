/*
 * Drives a one-wire relay behind a node's input channel by turning each transfer into a chain of
 * requests and replies. Enabling asks for the TEDS mode, then for the relay operating mode, and
 * only when both are acknowledged does the base class get to work. From then on a write goes out,
 * its acknowledgement starts the poller, and the poller's read brings the answer back to the base.
 * Replies, time-outs and Enable run through the listener's WithMaster, so its mutex serialises
 * them and its back-pointer tells whether the master still exists.
 */
#include "teds/VyraOneWireMaster.h"

#include <utility>

#include "data/TavorinCommands.h"

namespace {

// Channel 3 gives 0x08. A channel above 7 gives 0, and a zero mask matches no reply in TedsReply.
std::uint8_t MaskOf(std::uint32_t channel)
{
    return channel < 8 ? static_cast<std::uint8_t>(1u << channel) : 0;
}

// A TEDS channel reply for one of the channels in `mask`, or null.
std::shared_ptr<tavorin::GCCCommandVyra> TedsReply(const std::shared_ptr<tavorin::TavorinCommand>& command,
                                                   std::uint8_t mask)
{
    auto reply = std::dynamic_pointer_cast<tavorin::GCCCommandVyra>(command);
    if (!reply || reply->gccDescriptorTypeID != tavorin::GCCCommandVyra::kChannelDescriptorType ||
        reply->gccConfigTypeID != tavorin::CONFIG_SINGLE_AXIS ||
        reply->channelDescriptorID != VyraOneWireMaster::kTedsChannelDescriptor ||
        (reply->channelMask & mask) == 0) {
        return nullptr;
    }
    return reply;
}

}  // namespace

// ---- replies -------------------------------------------------------------------

void VyraOneWireMaster::ResponseListener::Received(
    const std::wstring& source, unsigned node,
    const std::shared_ptr<std::vector<tavorin::TavorinConfig>>& /*configurations*/,
    const std::shared_ptr<std::vector<tavorin::TavorinCommands>>& commands,
    const std::shared_ptr<std::vector<tavorin::Sample>>& /*samples*/) const
{
    if (!commands) {
        return;
    }
    // One step per reply: a listener called on the way may end the master.
    for (const auto& reply : *commands) {
        WithMaster([&](VyraOneWireMaster& owner) {
            // The listener is registered for a connection, which may carry other nodes' replies as
            // well.
            if (source == owner.connection && node == owner.nodeId) {
                owner.Receive(reply);
            }
        });
    }
}

void VyraOneWireMaster::ResponseListener::Detach()
{
    // Waits for a step that runs on another thread. The mutex is recursive, so a step that ends
    // the master on its own thread gets through instead of blocking itself.
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    master = nullptr;
}

// ---- the master ----------------------------------------------------------------

VyraOneWireMaster::VyraOneWireMaster(const std::wstring& connectionName, std::uint32_t node, std::uint32_t channel,
                                     tavorin::VyraDAQTEDSMode mode)
    : VyraOneWireMaster(connectionName, node, channel, mode, LibraryConnection::Library(), nullptr, Timing{})
{
}

VyraOneWireMaster::VyraOneWireMaster(const std::wstring& connectionName, std::uint32_t node, std::uint32_t channel,
                                     tavorin::VyraDAQTEDSMode mode, std::shared_ptr<LibraryConnection> carrier,
                                     std::shared_ptr<tavorin::TimerQueue> timerQueue, Timing waits)
    : responseListener(std::make_shared<ResponseListener>(*this)),
      connection(connectionName),
      nodeId(node),
      channelMask(MaskOf(channel)),
      tedsMode(mode),
      library(std::move(carrier)),
      timers(std::move(timerQueue)),
      timing(waits)
{
    // Comes last, since a reply may arrive as soon as the listener is registered and needs the
    // members set.
    library->AddListener(responseListener, connection);
}

VyraOneWireMaster::~VyraOneWireMaster()
{
    // The order matters: once detached, no reply or time-out can start a new poller or timer. Only
    // then is the pending wait cancelled and the poller woken and joined, because its thread still
    // uses the pause members and the library.
    responseListener->Detach();
    StopAwaiting();
    {
        const std::lock_guard<std::mutex> lock(pauseMutex);
        stopping = true;
    }
    pauseEnd.notify_all();
    JoinPoller();
    library->RemoveListener(responseListener, connection);
}

void VyraOneWireMaster::Process()
{
    switch (state) {
    case kEnabling:
        // The operating mode is requested only after the channel has confirmed its TEDS mode.
        if (!tedsModeAcknowledged) {
            return;
        }
        if (operatingModeAcknowledged) {
            RemoteOneWireMaster::Process();
        } else if (!operatingModeRequested) {
            // Set before sending, so that a further Process call while the reply is outstanding
            // does not send the request twice.
            operatingModeRequested = true;
            SendSetServiceOperatingMode(kRelayOperatingMode);
            AwaitReply();
        }
        break;
    case kReady:
    case kSearching:
        // While searching, only further search transfers go out.
        RemoteOneWireMaster::Process();
        break;
    default:
        break;
    }
}

void VyraOneWireMaster::Enable(bool on)
{
    // The first request's reply may come before this returns.
    responseListener->WithMaster([on](VyraOneWireMaster& owner) { owner.EnableSteps(on); });
}

void VyraOneWireMaster::EnableSteps(bool on)
{
    if (state == kDisabled && on) {
        // Acknowledgements left from an earlier run would let Process skip the handshake. Enable
        // holds the listener's mutex throughout, so a reply on another thread waits until the base
        // is enabled too.
        tedsModeAcknowledged = operatingModeRequested = operatingModeAcknowledged = false;
        SendSetTEDSMode(tedsMode);
        AwaitReply();
        RemoteOneWireMaster::Enable(true);
    } else if ((state == kEnabling || state == kReady) && !on) {
        SendSetServiceOperatingMode(tavorin::ServiceOperatingModeActive);
        tedsModeAcknowledged = operatingModeRequested = operatingModeAcknowledged = false;
        // No reply is awaited for the request that puts the node back to active.
        StopAwaiting();
        RemoteOneWireMaster::Enable(false);
    } else if (state == kSearching) {
        RemoteOneWireMaster::Enable(on);
    }
}

void VyraOneWireMaster::SentInbound()
{
    RemoteOneWireMaster::SentInbound();
    // Waits for the previous poller, at most its pause.
    JoinPoller();
    // The pause runs on a thread of its own, so the thread that delivers replies is not held up by
    // it.
    poller = std::make_shared<std::thread>([this] { SendOutboundRequest(); });
    // The read leaves only after the pause, so the wait is longer by it: 1000 ms + 10000 ms with
    // the default timing.
    AwaitReply(timing.pollPause);
}

void VyraOneWireMaster::SendInbound(const Bytes& message)
{
    RemoteOneWireMaster::SendInbound(message);
    SendInboundRequest(message);
    AwaitReply();
}

void VyraOneWireMaster::SendSetTEDSMode(tavorin::VyraDAQTEDSMode mode) const
{
    Send(std::make_shared<tavorin::GCCCommandVyraTEDSSetModeRequest>(channelMask, mode));
}

void VyraOneWireMaster::SendSetServiceOperatingMode(tavorin::ServiceOperatingMode mode) const
{
    Send(std::make_shared<tavorin::ServiceSetOperatingModeRequest>(mode));
}

void VyraOneWireMaster::SendInboundRequest(const Bytes& message) const
{
    Send(std::make_shared<tavorin::GCCCommandVyraTEDSWriteRequest>(channelMask, message));
}

void VyraOneWireMaster::SendOutboundRequest() const
{
    {
        std::unique_lock<std::mutex> lock(pauseMutex);
        // The predicate catches a stop set before the wait began and ignores spurious wake-ups.
        // The lock is released before the read is sent.
        pauseEnd.wait_for(lock, timing.pollPause, [this] { return stopping; });
    }
    Send(std::make_shared<tavorin::GCCCommandVyraTEDSReadRequest>(channelMask));
}

void VyraOneWireMaster::Send(const std::shared_ptr<tavorin::TavorinCommand>& command) const
{
    // A failed send is not noticed here; the reply time-out tells.
    library->SendCommand(connection, tavorin::TavorinCommands(command), nodeId);
}

void VyraOneWireMaster::Receive(const tavorin::TavorinCommands& reply)
{
    const auto command = reply.GetCommand();
    if (!reply.GetIsResponse() || !command) {
        return;
    }
    // Looked at before TedsReply, which lets only channel descriptor replies through.
    if (const auto mode = std::dynamic_pointer_cast<tavorin::ServiceSetOperatingModeResponse>(command)) {
        if (mode->result) {
            operatingModeAcknowledged = true;
            StopAwaiting();
        }
        Process();
        return;
    }
    const auto teds = TedsReply(command, channelMask);
    if (!teds) {
        return;
    }
    if (const auto setMode = std::dynamic_pointer_cast<tavorin::GCCCommandVyraTEDSSetModeResponse>(teds)) {
        // A refused mode leaves the time-out running, so the wait still comes to an end when there
        // are timers.
        if (setMode->result) {
            tedsModeAcknowledged = true;
            StopAwaiting();
        }
        Process();
    } else if (const auto write = std::dynamic_pointer_cast<tavorin::GCCCommandVyraTEDSWriteResponse>(teds)) {
        // A refused write is left to the reply time-out.
        if (write->result) {
            SentInbound();
        }
    } else if (const auto read = std::dynamic_pointer_cast<tavorin::GCCCommandVyraTEDSReadResponse>(teds)) {
        // Stopped before the message is passed on: handling it may start the next request, whose
        // wait must not be cancelled here.
        StopAwaiting();
        ReceiveOutbound(read->outbound);
    }
}

void VyraOneWireMaster::AwaitReply(std::chrono::milliseconds extra)
{
    if (!timers) {
        return;
    }
    // Keeps at most one time-out pending; a new request replaces the wait of the one before.
    StopAwaiting();
    awaiting = true;
    // The scheduled call holds no master and does not keep the listener alive, so it may fire late
    // and then does nothing.
    const std::weak_ptr<ResponseListener> listener = responseListener;
    replyTimer = timers->Schedule(extra + timing.replyTimeout, [listener] {
        if (const auto alive = listener.lock()) {
            alive->WithMaster([](VyraOneWireMaster& owner) {
                // The timer has fired, so its id must not be cancelled any more, and ReplyTimedOut
                // is free to start a new wait.
                owner.awaiting = false;
                owner.ReplyTimedOut();
            });
        }
    });
}

void VyraOneWireMaster::StopAwaiting()
{
    if (timers && awaiting) {
        timers->Cancel(replyTimer);
    }
    awaiting = false;
}

void VyraOneWireMaster::JoinPoller()
{
    // There is no poller before the first acknowledged write. Joining comes before the reset
    // because destroying a joinable std::thread terminates the program.
    if (poller && poller->joinable()) {
        poller->join();
    }
    poller.reset();
}
