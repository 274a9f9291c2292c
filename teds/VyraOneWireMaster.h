// The relay master of one input channel of a data-acquisition node, reached
// over a connection the caller opened: inbound messages travel as TEDS
// write commands, outbound messages are fetched with a TEDS read a pause
// after each acknowledged write. Before the relay is used the channel is
// switched to its TEDS mode and the node to service operating mode 4.
//
// Replies arrive on the library's listener thread and drive every further
// step there; the polling thread only waits and sends one read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "data/command/GccCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/StreamListener.h"
#include "io/TimerQueue.h"
#include "teds/LibraryConnection.h"
#include "teds/RemoteOneWireMaster.h"

class VyraOneWireMaster : public RemoteOneWireMaster {
public:
    static constexpr std::uint8_t kTedsChannelDescriptor = 8;
    static constexpr tavorin::ServiceOperatingMode kRelayOperatingMode = static_cast<tavorin::ServiceOperatingMode>(4);

    struct Timing {
        // Between an acknowledged write and its read.
        std::chrono::milliseconds pollPause{1000};
        // A request left without its reply this long gives up the transfer.
        std::chrono::milliseconds replyTimeout{10000};
    };

    // Hears the node's replies for its master. The master clears the
    // back-pointer before it goes; a reply that finds it cleared is dropped.
    class ResponseListener final : public tavorin::StreamListener {
    public:
        explicit ResponseListener(VyraOneWireMaster& owner) : master(&owner) {}

        void Received(const std::wstring& source, unsigned node,
                      const std::shared_ptr<std::vector<tavorin::TavorinConfig>>& configurations,
                      const std::shared_ptr<std::vector<tavorin::TavorinCommands>>& commands,
                      const std::shared_ptr<std::vector<tavorin::Sample>>& samples) const override;

        // Runs a step of the master unless it has gone; one step at a time.
        template <class Step>
        void WithMaster(Step&& step) const
        {
            const std::lock_guard<std::recursive_mutex> lock(mutex);
            if (master) {
                step(*master);
            }
        }
        void Detach();

    private:
        mutable std::recursive_mutex mutex;
        VyraOneWireMaster* master;
    };

    // Carried by the library's connections; no reply time-out.
    VyraOneWireMaster(const std::wstring& connection, std::uint32_t nodeId, std::uint32_t channel,
                      tavorin::VyraDAQTEDSMode mode);
    // `timers` runs the reply time-out, on the thread that delivers replies;
    // without it the master waits for ever.
    VyraOneWireMaster(const std::wstring& connection, std::uint32_t nodeId, std::uint32_t channel,
                      tavorin::VyraDAQTEDSMode mode, std::shared_ptr<LibraryConnection> library,
                      std::shared_ptr<tavorin::TimerQueue> timers, Timing timing);
    // Sends nothing: the node keeps its operating mode.
    ~VyraOneWireMaster() override;

    void Process() override;
    void Enable(bool on) override;
    void SentInbound() override;
    void SendInbound(const Bytes& message) override;

    void SendSetTEDSMode(tavorin::VyraDAQTEDSMode mode) const;
    void SendSetServiceOperatingMode(tavorin::ServiceOperatingMode mode) const;
    void SendInboundRequest(const Bytes& message) const;
    // The polling thread's body: the pause (cut short when the master goes),
    // then one read request.
    void SendOutboundRequest() const;

    std::uint8_t GetChannelMask() const { return channelMask; }

private:
    void EnableSteps(bool on);
    void Receive(const tavorin::TavorinCommands& reply);
    void Send(const std::shared_ptr<tavorin::TavorinCommand>& command) const;
    // (Re)starts the wait for a reply; a reply that moves on stops it.
    void AwaitReply(std::chrono::milliseconds extra = std::chrono::milliseconds{0});
    void StopAwaiting();
    void JoinPoller();

    std::shared_ptr<std::thread> poller;
    std::shared_ptr<ResponseListener> responseListener;
    std::wstring connection;
    std::uint32_t nodeId;
    std::uint8_t channelMask;
    tavorin::VyraDAQTEDSMode tedsMode;
    bool tedsModeAcknowledged = false;
    bool operatingModeRequested = false;
    bool operatingModeAcknowledged = false;

    std::shared_ptr<LibraryConnection> library;
    std::shared_ptr<tavorin::TimerQueue> timers;
    Timing timing;
    tavorin::TimerQueue::Id replyTimer = 0;
    bool awaiting = false;
    // Cuts the poller's pause short when the master goes, so that its
    // owner (the GUI thread replacing a query) does not wait the pause out.
    mutable std::mutex pauseMutex;
    mutable std::condition_variable pauseEnd;
    bool stopping = false;
};
