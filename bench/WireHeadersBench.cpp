// The wire road of every message: the frame checksums, finding frames in a
// receive buffer, the receive walk and the header-map writer, with the heap
// allocations they cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "AllocationCount.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialProtocolHeader.h"

namespace {

using namespace tavorin;
using Bytes = std::vector<std::uint8_t>;

// Sets the debug level for one benchmark, with every destination off so
// that admitted lines are built but not written.
class QuietLevel {
public:
    // The initialisers read the current level and destinations before the body changes them; the
    // destructor depends on these saved values.
    explicit QuietLevel(int level)
        : level_(debug::GetLevel()),
          cout_(debug::GetDebugToCout()),
          file_(debug::GetDebugToFile()),
          debugger_(debug::GetDebugToDebugger())
    {
        debug::SetDest(false, false, false);
        debug::SetLevel(level);
    }
    // Restores the settings when the benchmark function returns, so the level of one benchmark
    // does not leak into the next.
    ~QuietLevel()
    {
        debug::SetLevel(level_);
        debug::SetDest(cout_, file_, debugger_);
    }
    // Not copyable: a copy would restore the saved settings a second time, at the end of its own
    // lifetime.
    QuietLevel(const QuietLevel&) = delete;
    QuietLevel& operator=(const QuietLevel&) = delete;

private:
    int level_;
    bool cout_;
    bool file_;
    bool debugger_;
};

constexpr int kDefaultLevel = -2;

// Spreads the allocations since `before` over the iterations. `before` has to be taken after the
// setup, directly ahead of the loop.
void countPerIteration(benchmark::State& state, std::uint64_t before)
{
    const auto allocated = static_cast<double>(bench::Allocations() - before);
    state.counters["allocs/msg"] = benchmark::Counter(allocated / static_cast<double>(state.iterations()));
}

// The fixed seed gives the same bytes on every run, so timings of different runs cover the same
// input. Each byte is the low eight bits of one draw.
Bytes randomBytes(std::size_t size)
{
    std::mt19937 random(17);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// A frame of the largest payload of its version.
void BM_CalcFCSsum(benchmark::State& state)
{
    const QuietLevel level(kDefaultLevel);
    const auto version = static_cast<ProtocolVersion>(state.range(0));
    // 255 and 65535 are the largest values that one and two bytes can hold.
    const std::size_t payload = version == PROTOCOL_VERSION_3 ? 255 : 65535;
    const Bytes frame = SerialHeader::Create(std::make_shared<HeaderMap>(), randomBytes(payload), 0, version);
    for (auto _ : state) {
        // calcFCSsum gets only a pointer, so it takes the extent of the sum from the frame itself.
        // That is why a complete frame is built first.
        benchmark::DoNotOptimize(SerialHeader::calcFCSsum(frame.data()));
    }
    // The rate counts payload bytes only; the framing around them is left out.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload));
}
BENCHMARK(BM_CalcFCSsum)->Arg(PROTOCOL_VERSION_3)->Arg(PROTOCOL_VERSION_4);

// 64 KiB of noise with a false frame start every 256 bytes (no ETX where its
// length puts it), searched as a serial link does, at a given level.
void BM_ParseGarbage(benchmark::State& state)
{
    const QuietLevel level(static_cast<int>(state.range(0)));
    Bytes buffer = randomBytes(64 * 1024);
    // Removes the 0x01 bytes that chance put into the noise. The ones left are those planted
    // below, so the number of false starts does not depend on the random data.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (buffer[i] == 0x01) {
            buffer[i] = 0x00;
        }
    }
    // Starts at 0, 256 and so on up to 65280, which is 256 in all. The margin of 16 leaves room
    // for the eleven bytes copied.
    for (std::size_t i = 0; i + 16 < buffer.size(); i += 256) {
        const std::uint8_t falseStart[] = {0x01, 0x2F, 0x03, 0x05, 1, 2, 3, 4, 5, 0, 0x7F};
        std::copy(std::begin(falseStart), std::end(falseStart), buffer.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto _ : state) {
        unsigned pos = 0;
        // Parse returns the position to go on from. An unchanged position means no progress with
        // the bytes at hand, so the loop must stop there or it would never end.
        while (pos < buffer.size()) {
            unsigned payloadStart = 0;
            unsigned payloadEnd = 0;
            auto version = PROTOCOL_VERSION_UNSET;
            const unsigned next = SerialHeader::Parse(buffer, pos, payloadStart, payloadEnd, version);
            if (next == pos) {
                break;
            }
            pos = next;
        }
        benchmark::DoNotOptimize(pos);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
// The same search at two debug levels. The difference between the runs is the cost of building the
// lines that the higher level admits.
BENCHMARK(BM_ParseGarbage)->Arg(kDefaultLevel)->Arg(2)->Unit(benchmark::kMicrosecond);

// AP, FEP and QDP of one node followed by two item bytes.
const Bytes& examplePayload()
{
    // Built on the first call and shared afterwards, so its allocation stays out of the counted
    // loop as long as the payload is fetched before counting starts.
    static const Bytes payload{0x02, 0x00, 0x12, 0x34, 0x00, 0x05, 0x08, 0x00,
                               0x00, 0x00, 0x03, 0xE8, 0x06, 0x02, 0x92};
    return payload;
}

void BM_ReceiveWalk(benchmark::State& state)
{
    const QuietLevel level(kDefaultLevel);
    const Bytes& payload = examplePayload();
    const auto end = static_cast<unsigned>(payload.size());
    const auto before = bench::Allocations();
    for (auto _ : state) {
        // parse fills the map it is handed, so each message needs an empty one. The allocation of
        // the map is therefore part of allocs/msg.
        auto headers = std::make_shared<HeaderMap>();
        benchmark::DoNotOptimize(GeneralProtocolHeader::parse(nullptr, payload, 0, end, headers));
    }
    countPerIteration(state, before);
}
BENCHMARK(BM_ReceiveWalk);

void BM_HeaderMapWriter(benchmark::State& state)
{
    // The headers are made once, before counting, so the loop measures only turning them into
    // bytes.
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(5, 0x1234, false, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(1000, false, 0, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GeneralProtocolHeader::getBytes(headers));
    }
    countPerIteration(state, before);
}
BENCHMARK(BM_HeaderMapWriter);

void BM_SerialFrameCreate(benchmark::State& state)
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(5, 0x1234, false, 0);
    (*headers)[FEP] = std::make_shared<FrameEncapsulationHeader>(1000, false, 0, 0);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    // Two item bytes behind three headers: a small message, where fixed costs per frame weigh more
    // than copying the payload.
    const Bytes items{0x02, 0x92};
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SerialHeader::Create(headers, items, 4, PROTOCOL_VERSION_4));
    }
    countPerIteration(state, before);
}
BENCHMARK(BM_SerialFrameCreate);

}  // namespace
