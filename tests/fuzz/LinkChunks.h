// The chunked receive of the link targets: a link of one kind on manual
// timers gets the input after its first byte in chunks whose size that byte
// picks, and must never keep more than the unconsumed tail plus one chunk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ManualTimerQueue.h"
#include "io/QDPConnection.h"

namespace tavorin::fuzz {

template <class Link>
class ChunkedLink {
public:
    explicit ChunkedLink(const ConnectionSettings& settings)
    {
        LinkEnvironment environment;
        environment.timers = timers;
        link = QDPConnection::Make<Link>(settings, std::move(environment));
    }
    // The link is stopped and gone, and nothing queued holds it any more.
    ~ChunkedLink()
    {
        link->Disconnect(false, false);
        link.reset();
        timers->DropAll();
        AsyncThread::StopIOContexts();
        AsyncThread::KillIOContexts();
    }
    ChunkedLink(const ChunkedLink&) = delete;
    ChunkedLink& operator=(const ChunkedLink&) = delete;

    Link& Get() { return *link; }

    // `receive` hands one chunk to the link; `size` is at least 1.
    template <class Receive>
    void Feed(const std::uint8_t* data, std::size_t size, Receive receive)
    {
        const std::size_t chunk = data[0] % 64 + 1;
        for (std::size_t offset = 1; offset < size; offset += chunk) {
            // An exact copy, so that a read past the chunk is seen.
            const std::vector<std::uint8_t> bytes(data + offset, data + std::min(size, offset + chunk));
            const std::size_t before = link->PendingReceived();
            receive(bytes);
            if (link->PendingReceived() > before + bytes.size()) {
                __builtin_trap();
            }
        }
    }

private:
    // Waits and listener calls still queued hold the link.
    const std::shared_ptr<test::ManualTimerQueue> timers = std::make_shared<test::ManualTimerQueue>();
    std::shared_ptr<Link> link;
};

}  // namespace tavorin::fuzz
