// A firmware update file with a 4 MB image opened, checked and cut into
// transfer chunks, as the validation step of an update does once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "dll/FirmwareSettings.h"
#include "io/RRPHandler.h"

namespace {

using namespace tavorin;

// Writes a firmware file with a single target once, then lets a new RRPHandler open it in each
// pass, so building and writing stay outside the timing. The chunk count of target 0 from the last
// pass goes out as a counter, and it is 0 when the handler holds no such target.
std::filesystem::path WriteLargeFile()
{
    FirmwareUpdateFile file;
    file.fileVersion = 0x10800;
    file.firmwareID = 2;
    auto target = std::make_shared<TargetComponent>();
    target->imageFile = std::make_shared<HexFile>();
    target->imageFile->AddSegment(0x08000000, HexData, std::vector<unsigned char>(4 << 20, 0x5A));
    file.targets.push_back(target);
    // The magic bytes enter the vector before GetBytes is called on it, and the single write below
    // puts out whatever the vector then holds.
    std::vector<unsigned char> bytes(FirmwareUpdateFile::magic.begin(), FirmwareUpdateFile::magic.end());
    file.GetBytes(bytes);
    const auto path = std::filesystem::temp_directory_path() / "tavorin_bench_4mb.fwu";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream is flushed and closed on return, so the caller can open the path at once.
    return path;
}

void BM_OpenFourMegabyteImage(benchmark::State& state)
{
    const auto path = WriteLargeFile();
    FirmwareSettings settings;
    settings.firmwareFile = path.wstring();
    std::size_t chunks = 0;
    for (auto _ : state) {
        RRPHandler handler(L"bench", 1, settings);
        FirmwareUpdateFile file;
        benchmark::DoNotOptimize(handler.OpenFWUFile(file));
        const auto first = handler.GetTargets().find(0);
        chunks = first == handler.GetTargets().end() ? 0 : first->second.chunks.size();
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenFourMegabyteImage)->Unit(benchmark::kMillisecond);

}  // namespace
