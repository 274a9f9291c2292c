// Received command items through the envelope: the loss filling reads the
// recorded frames of a node as range-read answers of 250 bytes each.
#include <benchmark/benchmark.h>

#include <boost/program_options.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"

#include "AllocationCount.h"

namespace {

constexpr std::size_t kItemSize = 250;

// Length, header (response, group 3), type, status OK, then recorded bytes.
std::vector<std::uint8_t> rangeAnswer()
{
    std::vector<std::uint8_t> item{static_cast<std::uint8_t>(kItemSize), 0xE3, tavorin::LoggingReadRange, 0x00};
    for (std::size_t i = item.size(); i < kItemSize; ++i) {
        item.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return item;
}

void BM_RangeAnswerItem(benchmark::State& state)
{
    const std::vector<std::uint8_t> item = rangeAnswer();
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        const tavorin::TavorinCommands envelope(item);
        const auto answer = std::static_pointer_cast<tavorin::LoggingReadRangeResponse>(envelope.GetCommand());
        benchmark::DoNotOptimize(answer->rawdata.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kItemSize));
    state.counters["allocs_per_item"] =
        benchmark::Counter(static_cast<double>(tavorin::bench::Allocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RangeAnswerItem);

}  // namespace
