// Joins a fake link to a simulated device's unframed payload transport both
// ways, so that unit tests reach simulated nodes without a terminal: what
// is written to the link reaches the device as the link would send it, from
// a thread of the join's own (as a wire would carry it), and what the device
// sends is received by the link.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/system/error_code.hpp>

#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/FakeLink.h"

namespace tavorin::test {

class SimNodeLink {
public:
    SimNodeLink(std::shared_ptr<FakeLink> link, sim::SimDevice& device)
        : link(std::move(link)),
          device(device),
          transport(std::make_shared<sim::PayloadTransport>(
              [weak = std::weak_ptr<FakeLink>(this->link)](const std::vector<std::uint8_t>& payload) {
                  if (const auto target = weak.lock()) {
                      target->HandleIncoming(payload, boost::system::error_code());
                  }
              })),
          forwarder([this] { Forward(); })
    {
        device.Attach(transport);
        // Only what is written from now on, in the order it was written;
        // what was written before counts as delivered.
        delivered += this->link->SetWriteWatcher([this](const FakeLink::Write& write) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                pending.push_back(write);
            }
            changed.notify_one();
        });
    }
    ~SimNodeLink()
    {
        link->SetWriteWatcher(nullptr);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_one();
        forwarder.join();
        device.Detach();
    }
    SimNodeLink(const SimNodeLink&) = delete;
    SimNodeLink& operator=(const SimNodeLink&) = delete;

    // How many of the link's writes (counted from its first, those before
    // the join included) are done with: the device's answers to those it
    // was handed have reached the link by then.
    std::size_t Delivered() const { return delivered; }

private:
    // Asleep until a write or the end; delivers outside the lock, since
    // the device answers into the link, which may write again.
    void Forward()
    {
        for (;;) {
            std::deque<FakeLink::Write> batch;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return done || !pending.empty(); });
                if (done) {
                    return;
                }
                batch.swap(pending);
            }
            for (const FakeLink::Write& write : batch) {
                Deliver(write);
                ++delivered;
            }
        }
    }
    // Commands and configurations go as one data item behind addressing
    // from the host; messages as written.
    void Deliver(const FakeLink::Write& write)
    {
        std::vector<std::uint8_t> body;
        if (write.kind == FakeLink::WriteKind::Command && write.command) {
            body = write.command->GetBytes();
        } else if (write.kind == FakeLink::WriteKind::Config && write.config) {
            body = write.config->GetBytes();
        } else if (write.kind == FakeLink::WriteKind::Message) {
            transport->Deliver(write.wire);
            return;
        } else {
            return;
        }
        HeaderMap headers;
        headers[AP] = std::make_shared<AddressingProtocolHeader>(0, write.node, false, 0);
        headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, 0);
        auto payload = GeneralProtocolHeader::getBytes(headers);
        payload.insert(payload.end(), body.begin(), body.end());
        transport->Deliver(payload);
    }

    const std::shared_ptr<FakeLink> link;
    sim::SimDevice& device;
    const std::shared_ptr<sim::PayloadTransport> transport;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<FakeLink::Write> pending;
    bool done = false;
    std::atomic<std::size_t> delivered{0};
    // Last: started once everything it uses exists.
    std::thread forwarder;
};

}  // namespace tavorin::test
