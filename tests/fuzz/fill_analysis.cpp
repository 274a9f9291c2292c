// Arbitrary log bytes through the analysis of a loss-filling job that fetches
// nothing: the frame table, the ranges and the pieces; every analysis ends,
// nothing crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/FillerPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavorin-fill-analysis-" + std::to_string(getpid()) + ".tvlog");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto job = test::FillerPeer::Idle(path.wstring(), L"COM1");
    test::FillerPeer peer(*job);
    peer.AnalyzeFile();
    peer.DetermineMissingRanges(true);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
