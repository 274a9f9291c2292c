// The raw Ethernet link's receive side: frames the filter turns away, on the
// scripted capture library, and frames of a simulated gateway accepted on a
// veth pair (run through tests/io/RunInVethNamespace.sh as root).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "io/EthernetHandler.h"
#include "io/ManualTimerQueue.h"
#include "io/VethGateway.h"
#include "support/FakePcap.h"

namespace {

using namespace tavorin;
using Bytes = std::vector<std::uint8_t>;

// The first byte, 2, marks a locally administered unicast address, so none of these can belong to
// real hardware. kGateway ends in 1, 2 to match the gatewayID 0x0102 set in openLink, and kOther
// differs from it only in its last byte.
const EthernetHeader::MACAddress kOwn{2, 0, 0, 0, 0, 1};
const EthernetHeader::MACAddress kGateway{2, 0, 0, 0, 1, 2};
const EthernetHeader::MACAddress kOther{2, 0, 0, 0, 1, 3};
const Bytes kPayload = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06};

// Builds a frame addressed to kOwn: header, payload, then zeros up to 64 bytes. The header is
// given the payload size before padding, 7, so the zeros are not counted in it.
Bytes frameFrom(const EthernetHeader::MACAddress& source, unsigned protocolID)
{
    Bytes frame;
    EthernetHeader(kOwn.data(), source.data(), protocolID, static_cast<unsigned>(kPayload.size())).getBytes(frame);
    frame.insert(frame.end(), kPayload.begin(), kPayload.end());
    frame.resize(64, 0);
    return frame;
}

// Counts the payloads handed to the receive path.
class CountingEthernet : public EthernetHandler {
public:
    using EthernetHandler::EthernetHandler;

    // The base class parses first and without the lock, so a payload is counted only once its
    // parsing is over. The base result is dropped.
    bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) override
    {
        EthernetHandler::ParseFastMAC4(bytes, start, end);
        const std::lock_guard<std::mutex> lock(mutex);
        ++count;
        changed.notify_all();
        return true;
    }

    // The total is cumulative since the link was made, not per call. A count already reached
    // returns at once; false means that five seconds passed without it.
    bool WaitFor(std::uint64_t total)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return count >= total; });
    }

    std::uint64_t Count()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return count;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t count = 0;
};

// The timers are handed in through the environment, so the caller controls them and has to drop
// them after disconnecting the link.
std::shared_ptr<CountingEthernet> openLink(const std::wstring& adapter,
                                           const std::shared_ptr<test::ManualTimerQueue>& timers)
{
    ConnectionSettings settings(adapter, CONNECTION_ETHERNET);
    settings.ethernetSettings.gatewayID = 0x0102;
    LinkEnvironment environment;
    environment.timers = timers;
    auto link = QDPConnection::Make<CountingEthernet>(settings, environment);
    link->Connect(true);
    return link;
}

// arg 0: another protocol id; 1: another sender once the gateway is chosen.
void BM_ForeignFrame(benchmark::State& state)
{
    const test::FakePcap pcap({{"tveth0", {{kOwn.begin(), kOwn.end()}}}});
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    const auto link = openLink(L"tveth0", timers);
    // This accepted frame comes before the loop so that the gateway is already chosen when the
    // foreign frames arrive.
    link->HandleIncoming(frameFrom(kGateway, 0xBABE), {});
    const Bytes foreign = state.range(0) == 0 ? frameFrom(kGateway, 0x1234) : frameFrom(kOther, 0xBABE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(link->HandleIncoming(foreign, {}));
    }
    state.SetItemsProcessed(state.iterations());
    link->Disconnect(false, false);
    timers->DropAll();
}
BENCHMARK(BM_ForeignFrame)->Arg(0)->Arg(1);

void BM_VethAcceptedFrames(benchmark::State& state)
{
    const auto pair = test::VethPair::FromEnvironment();
    // Without a pair the capture library is not even initialised, as the first test
    // short-circuits.
    if (!pair || !PcapWrapper::PcapInit()) {
        state.SkipWithError("needs the veth pair of tests/io/RunInVethNamespace.sh and libpcap");
        return;
    }
    test::VethGateway gateway(pair->gatewayEnd, 0xBABE);
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    const auto link = openLink(utils::str2wstr(pair->linkEnd), timers);
    timers->Advance(std::chrono::milliseconds(0));
    const Bytes frame = frameFrom(kGateway, 0xBABE);
    constexpr std::uint64_t kBurst = 5000;
    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < kBurst; ++i) {
            gateway.Send(frame);
        }
        // A running total, to match WaitFor: 5000 after the first burst, 10000 after the second.
        sent += kBurst;
        // Frames the kernel dropped under load do not count.
        link->WaitFor(sent);
    }
    // As a rate this is divided by the elapsed time, while "sent" below stays a plain total.
    state.counters["accepted"] = benchmark::Counter(static_cast<double>(link->Count()), benchmark::Counter::kIsRate);
    state.counters["sent"] = benchmark::Counter(static_cast<double>(sent));
    link->Disconnect(false, false);
    timers->DropAll();
}
// Wall time is needed because this thread sleeps in WaitFor, which CPU time would not show.
BENCHMARK(BM_VethAcceptedFrames)->UseRealTime();

}  // namespace
