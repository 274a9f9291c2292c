// The reliable transport with its real retry threads: delivery of the
// largest message over two fake links joined back to back without loss,
// and the CPU that idle endpoints cost while their threads tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "support/FakeLink.h"

namespace {

using namespace tavorin;
using namespace std::chrono_literals;

std::shared_ptr<HeaderMap> addressed(unsigned source, unsigned dest)
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(source, dest, false, 0);
    return headers;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A 2047-byte reliable message from the node side until the computer's link
// has it and the sender has every acknowledgement. Real time per message,
// and the CPU of the whole process (both retry threads and the wire).
void BM_ReliableMessageOverJoinedLinks(benchmark::State& state)
{
    const auto computer = test::FakeLink::Create(L"computer");
    const auto node = test::FakeLink::Create(L"node");
    computer->EnableTransport();
    node->EnableTransport({}, 0u);
    {
        test::JoinedFakeLinks wire(computer, node, {}, [] { return std::chrono::system_clock::now(); });
        const auto sender = node->getTransportHandler(AddressingProtocolHeader(5, 0, false, 0));
        const std::vector<std::uint8_t> body(2047, 0x5A);
        const double cpuBefore = processCpuSeconds();
        for (auto _ : state) {
            sender->Transmit(addressed(5, 0), body, true);
            // Every window acknowledged: the computer's link has the message.
            for (;;) {
                wire.DeliverDue();
                if (sender->PendingOutput() == 0) {
                    break;
                }
                wire.WaitForFrames(1ms);
            }
        }
        state.counters["cpu_us_per_message"] =
            (processCpuSeconds() - cpuBefore) * 1e6 / static_cast<double>(state.iterations());
        computer->StopTransport();
        node->StopTransport();
    }
}
BENCHMARK(BM_ReliableMessageOverJoinedLinks)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// 40 endpoints whose threads wake every 10 ms with nothing to do: process
// CPU per second of real time.
void BM_IdleEndpoints(benchmark::State& state)
{
    const auto link = test::FakeLink::Create(L"idle");
    std::vector<std::unique_ptr<TransportHandler>> endpoints;
    for (unsigned address = 1; address <= 40; ++address) {
        endpoints.push_back(std::make_unique<TransportHandler>(link, address));
    }
    double cpu = 0;
    double real = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(1s);
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuBefore;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1e3 / real;
}
BENCHMARK(BM_IdleEndpoints)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
