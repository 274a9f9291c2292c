// The download path of a node's flash: a 250-byte read response item through
// the envelope, its bytes written back, and what its text form costs (texts
// are for the log and the console: build them only when the log level asks).
// Heap allocations are counted per item.
#include <benchmark/benchmark.h>

#include <boost/program_options.hpp>

#include <string>
#include <vector>

#include "AllocationCount.h"
#include "data/TavorinCommands.h"
#include "data/command/FlashCommands.h"

namespace {

using tavorin::TavorinCommands;

constexpr std::size_t kItemSize = 250;

// A read response item: header, file pointer, 243 bytes of the file.
std::vector<std::uint8_t> readResponseItem()
{
    std::vector<std::uint8_t> item{static_cast<std::uint8_t>(kItemSize), 0xE2, tavorin::FlashRead, 0x00, 0x01, 0x00, 0x00};
    for (std::size_t i = item.size(); i < kItemSize; ++i) {
        item.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return item;
}

void countPerItem(benchmark::State& state, std::uint64_t before)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_item"] =
        benchmark::Counter(static_cast<double>(tavorin::bench::Allocations() - before) / static_cast<double>(state.iterations()));
}

void BM_ReadResponseFromItem(benchmark::State& state)
{
    const auto item = readResponseItem();
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        const TavorinCommands envelope(item);
        benchmark::DoNotOptimize(envelope.GetCommand().get());
    }
    countPerItem(state, before);
}
BENCHMARK(BM_ReadResponseFromItem);

void BM_ReadResponseGetBytes(benchmark::State& state)
{
    const TavorinCommands envelope(readResponseItem());
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(envelope.GetBytes());
    }
    countPerItem(state, before);
}
BENCHMARK(BM_ReadResponseGetBytes);

// Items gathered into one buffer, as a link writes them.
void BM_ReadResponseAppendBytes(benchmark::State& state)
{
    const TavorinCommands envelope(readResponseItem());
    std::vector<std::uint8_t> out;
    out.reserve(kItemSize);
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        out.clear();
        envelope.AppendBytes(out);
        benchmark::DoNotOptimize(out.data());
    }
    countPerItem(state, before);
}
BENCHMARK(BM_ReadResponseAppendBytes);

void BM_ReadResponseToString(benchmark::State& state)
{
    const TavorinCommands envelope(readResponseItem());
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(envelope.ToString());
    }
    countPerItem(state, before);
}
BENCHMARK(BM_ReadResponseToString);

// Envelope text to message and back to text; the parser's options are built once.
void BM_ReadResponseTextRoundTrip(benchmark::State& state)
{
    const std::wstring text = TavorinCommands(readResponseItem()).ToString();
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TavorinCommands(text).ToString());
    }
    countPerItem(state, before);
}
BENCHMARK(BM_ReadResponseTextRoundTrip);

// What a parse would cost more if the description were built for each text.
void BM_ReadResponseDescriptionPerCall(benchmark::State& state)
{
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavorin::FlashReadResponse::GetOptionDescription());
        benchmark::DoNotOptimize(TavorinCommands::GetOptionDescription());
    }
    countPerItem(state, before);
}
BENCHMARK(BM_ReadResponseDescriptionPerCall);

}  // namespace
