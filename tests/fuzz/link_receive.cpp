// Fuzz target for a link's receive path: the real link base on a scripted
// variant takes one payload through ParseFastMAC4, from the header walk to
// the listener calls on the Listen thread. The first byte picks whether
// requests 1 to 4 are awaiting replies (bit 0) and whether nodes 1 to 8
// have an accelerometer on sampling channel 2 (bit 1); the rest is the payload,
// copied to a buffer of its exact size so that a read past it is seen.
// Listener calls must come as decoded-then-raw pairs of the same node, each
// record framed as a protocol message, with every shared vector present.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/post.hpp>

#include "data/Bytes.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "io/AsyncThread.h"
#include "io/ManualTimerQueue.h"
#include "support/ScriptedVariant.h"
#include "tests/data/TransformSampleNodes.h"

namespace {

using namespace tavorin;

class PairChecker : public StreamListener {
public:
    using StreamListener::Received;

    void Received(const std::wstring& /*source*/, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        if (!configurations || !commands || !samples || pendingNode >= 0) {
            __builtin_trap();
        }
        pendingNode = static_cast<long>(node);
    }
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& record) const override
    {
        constexpr std::size_t kSourceAt = 9;
        if (pendingNode < 0 || record.size() < kSourceAt + 2 || utils::getUnsigned(record.data(), 32) != record.size() ||
            record[4] != 2 || record[5] != 0x02 ||
            utils::getUnsigned(record.data() + kSourceAt, 16) != static_cast<unsigned long>(pendingNode)) {
            __builtin_trap();
        }
        pendingNode = -1;
    }

    // The decoded call of a message is never the last one.
    void CheckComplete() const
    {
        if (pendingNode >= 0) {
            __builtin_trap();
        }
    }

private:
    // Only the Listen thread calls in.
    mutable long pendingNode = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    environment.transport.clock = [] { return TransportTime(std::chrono::seconds(1000)); };
    environment.transport.retryThread = false;
    ConnectionSettings settings(L"fuzz", CONNECTION_SERIAL);
    settings.reliableUnrouted = false;
    {
        const auto link = QDPConnection::Make<test::ScriptedVariant>(settings, environment);
        const auto checker = std::make_shared<PairChecker>();
        link->AddListener(checker);
        if ((data[0] & 1) != 0) {
            for (unsigned type = 0; type < 4; ++type) {
                link->WriteServiceRequest(
                    ServiceRequest(static_cast<ServiceGroup>(type % 2), static_cast<unsigned char>(type * 3 % 5),
                                   SERVICE_VERSION_1, {}),
                    0xFFFF);
            }
        }
        if ((data[0] & 2) != 0) {
            for (unsigned node = 1; node <= 8; ++node) {
                link->GetTransformer()->updateConfig(node, test::accelerometerConfig());
            }
        }
        const std::vector<std::uint8_t> payload(data + 1, data + size);
        link->ParseFastMAC4(payload, 0, static_cast<unsigned>(payload.size()));
        // Every call queued for the payload has run once this has.
        std::promise<void> drained;
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Listen), [&drained] { drained.set_value(); });
        drained.get_future().wait();
        checker->CheckComplete();
        link->Disconnect(false, false);
        // Waits never run hold the link.
        timers->DropAll();
    }
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
    return 0;
}
