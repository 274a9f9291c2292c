// A data-acquisition node behind a library connection, as the relay
// master's carriage reaches it: it answers the TEDS set-mode, write and
// read commands of its channels and the service set-operating-mode request,
// and hands the write payloads to one simulated relay per channel. Replies
// wait until the test delivers them on its own thread, which stands for the
// library's listener thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "data/TavorinCommands.h"
#include "dll/StreamListener.h"
#include "sim/TedsRelayChannels.h"
#include "teds/LibraryConnection.h"

namespace tavorin::test {

class SimulatedTedsNode final : public LibraryConnection {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Reply {
        std::wstring connection;
        unsigned node = 0;
        Bytes item;
    };

    SimulatedTedsNode(std::wstring connectionName, unsigned nodeId)
        : connection(std::move(connectionName)), node(nodeId)
    {
    }

    // The node's relays and its answers to the TEDS requests; not guarded:
    // set them before traffic flows.
    TedsRelayChannels& Channels() { return channels; }
    SimulatedRelay& Relay(unsigned channel) { return channels.Relay(channel); }

    bool SendCommand(const std::wstring& name, const TavorinCommands& envelope, unsigned addressed) override
    {
        const Bytes item = envelope.GetBytes();
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(item);
        if (name == connection && addressed == node) {
            if (auto reply = channels.Serve(item)) {
                replies.push_back({connection, node, std::move(*reply)});
            }
        }
        changed.notify_all();
        return true;
    }
    bool AddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        listeners.emplace_back(name, listener);
        return true;
    }
    bool RemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto entry = listeners.begin(); entry != listeners.end(); ++entry) {
            if (entry->first == name && entry->second == listener) {
                listeners.erase(entry);
                return true;
            }
        }
        return false;
    }

    // A reply of the test's making, delivered before the node's own.
    void Inject(Reply reply)
    {
        std::lock_guard<std::mutex> lock(mutex);
        replies.push_front(std::move(reply));
    }

    // Delivers the next reply; waits for the poller's read when one is due.
    // False when nothing came.
    bool DeliverOne()
    {
        Reply reply;
        std::vector<std::shared_ptr<StreamListener>> targets;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(5),
                             [this] { return !replies.empty() || channels.ReadsDue() == 0; });
            if (replies.empty()) {
                return false;
            }
            reply = std::move(replies.front());
            replies.pop_front();
            // Every listener hears it, as one registered for all links
            // would: the master tells its own connection apart.
            for (const auto& entry : listeners) {
                targets.push_back(entry.second);
            }
        }
        auto commands = std::make_shared<std::vector<TavorinCommands>>();
        commands->emplace_back(reply.item);
        for (const auto& listener : targets) {
            listener->Received(reply.connection, reply.node, nullptr, commands, nullptr);
        }
        return true;
    }
    // Delivers until the node has nothing more to say; the count delivered.
    std::size_t DeliverAll()
    {
        std::size_t count = 0;
        while (DeliverOne()) {
            ++count;
        }
        return count;
    }

    std::vector<Bytes> Sent() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent.clear();
    }
    std::vector<std::shared_ptr<StreamListener>> Listeners() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::shared_ptr<StreamListener>> registered;
        for (const auto& entry : listeners) {
            registered.push_back(entry.second);
        }
        return registered;
    }

private:
    const std::wstring connection;
    const unsigned node;
    mutable std::mutex mutex;
    std::condition_variable changed;
    TedsRelayChannels channels;
    std::vector<std::pair<std::wstring, std::shared_ptr<StreamListener>>> listeners;
    std::deque<Reply> replies;
    std::vector<Bytes> sent;
};

}  // namespace tavorin::test
