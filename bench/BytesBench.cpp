// Reading and writing big-endian fields, as the decoder does for every value.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "data/Bytes.h"

namespace {

constexpr std::size_t kBlock = 4096;

// The 4 spare bytes cover reads that start inside the block and end behind it: at 24 bits the last
// field starts at offset 4095 and takes bytes 4095 to 4097.
std::array<unsigned char, kBlock + 4> makeBlock()
{
    std::array<unsigned char, kBlock + 4> block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The cast keeps the value modulo 256. As 37 is odd, any 256 bytes in a row hold each byte
        // value once, so signed fields come out both positive and negative.
        block[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    return block;
}

void BM_GetUnsigned(benchmark::State& state)
{
    const auto block = makeBlock();
    const auto width = static_cast<unsigned char>(state.range(0));
    // The width is in bits, the step in bytes: 24 gives 3, so fields lie end to end.
    const std::size_t step = width / 8;
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (std::size_t offset = 0; offset < kBlock; offset += step) {
            sum += tavorin::utils::getUnsigned(block.data() + offset, width);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kBlock / step)));
}
BENCHMARK(BM_GetUnsigned)->Arg(8)->Arg(16)->Arg(24)->Arg(32);

void BM_GetSigned(benchmark::State& state)
{
    const auto block = makeBlock();
    const auto width = static_cast<unsigned char>(state.range(0));
    const std::size_t step = width / 8;
    for (auto _ : state) {
        std::int32_t sum = 0;
        for (std::size_t offset = 0; offset < kBlock; offset += step) {
            sum += tavorin::utils::getSigned(block.data() + offset, width);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kBlock / step)));
}
BENCHMARK(BM_GetSigned)->Arg(8)->Arg(16)->Arg(24)->Arg(32);

// The width arrives from a channel description at run time, never as a
// constant the compiler could fold.
void BM_GetSignedRuntimeWidth(benchmark::State& state)
{
    const auto block = makeBlock();
    unsigned char width = static_cast<unsigned char>(state.range(0));
    for (auto _ : state) {
        // Passed as a variable that may be changed, so the compiler has to assume a new width in
        // each pass.
        benchmark::DoNotOptimize(width);
        std::int32_t sum = 0;
        // The fixed step of 3 fits the 24 bits registered below; another width needs another step.
        for (std::size_t offset = 0; offset < kBlock; offset += 3) {
            sum += tavorin::utils::getSigned(block.data() + offset, width);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Rounds up to the loop's real count: (4096 + 2) / 3 = 1,366 fields.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ((kBlock + 2) / 3)));
}
BENCHMARK(BM_GetSignedRuntimeWidth)->Arg(24);

}  // namespace
