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
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/TavorinCommands.h"
#include "dll/StreamListener.h"
#include "sim/SimulatedRelay.h"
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

    // Answers, true unless the test says otherwise.
    bool operatingModeResult = true;
    bool tedsModeResult = true;
    bool writeResult = true;

    SimulatedRelay& Relay(unsigned channel) { return relays[channel]; }

    bool SendCommand(const std::wstring& name, const TavorinCommands& envelope, unsigned addressed) override
    {
        const Bytes item = envelope.GetBytes();
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(item);
        if (name == connection && addressed == node) {
            Serve(item);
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
            changed.wait_for(lock, std::chrono::seconds(5), [this] { return !replies.empty() || readsDue == 0; });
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

    // The reply item to a request item: the response bit set, the same
    // header and sub-header, then the payload.
    static Bytes ReplyTo(const Bytes& request, std::size_t headerSize, const Bytes& payload)
    {
        Bytes item(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(headerSize));
        item[1] = static_cast<std::uint8_t>(item[1] | 0x20);
        item.insert(item.end(), payload.begin(), payload.end());
        item[0] = static_cast<std::uint8_t>(item.size());
        return item;
    }

private:
    static constexpr std::size_t kServiceHeader = 3;
    static constexpr std::size_t kChannelHeader = 7;

    void Serve(const Bytes& item)
    {
        if (item.size() >= kServiceHeader && item[1] == 0xC1 && item[2] == 11) {
            Answer(ReplyTo(item, kServiceHeader, {operatingModeResult ? std::uint8_t{1} : std::uint8_t{0}}));
            return;
        }
        if (item.size() < kChannelHeader || item[1] != 0xC7 || item[2] != 2 || item[3] != 0x0E || item[5] != 8) {
            return;
        }
        const unsigned channel = Channel(item[4]);
        const Bytes payload(item.begin() + kChannelHeader, item.end());
        switch (item[6]) {
        case 0:
            Answer(ReplyTo(item, kChannelHeader, {tedsModeResult ? std::uint8_t{1} : std::uint8_t{0}}));
            break;
        case 1:
            if (writeResult) {
                relays[channel].Write(payload);
                ++readsDue;
            }
            Answer(ReplyTo(item, kChannelHeader, {writeResult ? std::uint8_t{1} : std::uint8_t{0}}));
            break;
        case 2:
            if (readsDue > 0) {
                --readsDue;
            }
            Answer(ReplyTo(item, kChannelHeader, relays[channel].Read()));
            break;
        default:
            break;
        }
    }
    void Answer(Bytes item) { replies.push_back({connection, node, std::move(item)}); }
    static unsigned Channel(std::uint8_t mask)
    {
        unsigned channel = 0;
        while (channel < 8 && (mask & (1u << channel)) == 0) {
            ++channel;
        }
        return channel;
    }

    const std::wstring connection;
    const unsigned node;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<unsigned, SimulatedRelay> relays;
    std::vector<std::pair<std::wstring, std::shared_ptr<StreamListener>>> listeners;
    std::deque<Reply> replies;
    std::vector<Bytes> sent;
    unsigned readsDue = 0;
};

}  // namespace tavorin::test
