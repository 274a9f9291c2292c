// Joins a fake link to a simulated device's unframed payload transport both
// ways, so that unit tests reach simulated nodes without a terminal: what
// is written to the link reaches the device as the link would send it, from
// a thread of the join's own (as a wire would carry it), and what the device
// sends is received by the link.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
          seen(this->link->Writes().size())
    {
        device.Attach(transport);
        forwarder = std::thread([this] { Forward(); });
    }
    ~SimNodeLink()
    {
        done = true;
        forwarder.join();
        device.Detach();
    }
    SimNodeLink(const SimNodeLink&) = delete;
    SimNodeLink& operator=(const SimNodeLink&) = delete;

    // How many of the link's writes (counted from its first) reached the
    // device; the device's answers to them have reached the link by then.
    std::size_t Delivered() const { return seen; }

private:
    void Forward()
    {
        while (!done) {
            const auto writes = link->Writes();
            for (; seen < writes.size(); ++seen) {
                Deliver(writes[seen]);
            }
            std::this_thread::yield();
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
    std::atomic<std::size_t> seen;
    std::atomic<bool> done{false};
    std::thread forwarder;
};

}  // namespace tavorin::test
