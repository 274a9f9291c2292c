// The GUI's channel maps: look-ups in a map keyed by selectors (each
// comparison reads two cached text forms and must not build a string) and
// the label of a new channel among many labels, beside one pass over them.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "AllocationCount.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

GraphSpec Channel(unsigned type, unsigned index)
{
    return GraphSpec(static_cast<tavorin::ValueType>(type), index, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
}

// 300 channels: 100 inputs each of ADC, status and GPS items.
std::vector<GraphSpec> Channels()
{
    std::vector<GraphSpec> channels;
    for (unsigned type : {8U, 10U, 11U}) {
        for (unsigned index = 0; index < 100; ++index) {
            channels.push_back(Channel(type, index));
        }
    }
    return channels;
}

void BM_GraphSpecMapLookup(benchmark::State& state)
{
    const std::vector<GraphSpec> channels = Channels();
    std::map<GraphSpec, int> map;
    for (const GraphSpec& channel : channels) {
        map.emplace(channel, static_cast<int>(map.size()));
    }
    // The queries are copies, whose cached text came along.
    std::vector<GraphSpec> queries(channels.rbegin(), channels.rend());
    for (const GraphSpec& query : queries) {
        benchmark::DoNotOptimize(query.ToString());
    }
    constexpr std::size_t kLookups = 1000000;
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        long sum = 0;
        for (std::size_t i = 0; i < kLookups; ++i) {
            sum += map.find(queries[i % queries.size()])->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs/lookup"] = benchmark::Counter(
        static_cast<double>(tavorin::bench::Allocations() - before) / static_cast<double>(state.iterations() * kLookups));
    state.counters["ns/lookup"] = benchmark::Counter(static_cast<double>(state.iterations() * kLookups),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GraphSpecMapLookup)->Unit(benchmark::kMillisecond);

// 500 labels in the map; the new channel's built-in label collides with
// state.range(0) of them, held by other channels.
void BM_GetLabelNewChannel(benchmark::State& state)
{
    const auto collisions = static_cast<unsigned>(state.range(0));
    TavorinStudioConfig config;
    const GraphSpec fresh = Channel(8, 0);
    const wxString label = wxT("ADC 1");
    for (unsigned i = 0; i < 500; ++i) {
        const GraphSpec holder = Channel(10, 100 + i);
        const wxString text = i >= collisions ? wxString::Format(wxT("Item %u"), i)
                              : i == 0        ? label
                                              : label + wxString::Format(wxT(" -%u"), i + 1);
        config.labels[holder] = text;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(config.GetLabel(fresh));
        config.labels.erase(fresh);
    }
}
BENCHMARK(BM_GetLabelNewChannel)->Arg(0)->Arg(10)->Arg(250)->Arg(500)->Unit(benchmark::kMicrosecond);

// The anchor of the label: one pass over the same 500 labels comparing each
// text with the label, as little as any search for a free label must do.
void BM_GetLabelAnchorOnePass(benchmark::State& state)
{
    TavorinStudioConfig config;
    const wxString label = wxT("ADC 1");
    for (unsigned i = 0; i < 500; ++i) {
        config.labels[Channel(10, 100 + i)] = wxString::Format(wxT("Item %u"), i);
    }
    for (auto _ : state) {
        std::size_t equal = 0;
        for (const auto& entry : config.labels) {
            equal += entry.second == label ? 1 : 0;
        }
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_GetLabelAnchorOnePass)->Unit(benchmark::kMicrosecond);

}  // namespace
