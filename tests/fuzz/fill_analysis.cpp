// Arbitrary log bytes through the analysis and the merge of a loss-filling
// job: the frame table, the ranges and the pieces, then a record put in for
// every lost frame and the log written again. Every analysis ends; no node 0
// is ever listed; a merge that succeeds gives back every byte of the log in
// its order with exactly the records put in between, one that fails leaves
// the log as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzFolder.h"
#include "io/ConnectionHandler.h"
#include "support/FillerPeer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Taking each put-in record out of the merged bytes (each is there once)
// must give the log's bytes.
bool keptWith(const Bytes& log, const Bytes& merged, const std::vector<Bytes>& put)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const Bytes& record : put) {
        const auto found = std::search(merged.begin(), merged.end(), record.begin(), record.end());
        if (found == merged.end() || std::search(found + 1, merged.end(), record.begin(), record.end()) != merged.end()) {
            return false;
        }
        spans.emplace_back(static_cast<std::size_t>(found - merged.begin()), record.size());
    }
    std::sort(spans.begin(), spans.end());
    Bytes rest;
    std::size_t from = 0;
    for (const auto& [at, length] : spans) {
        if (at < from) {
            return false;
        }
        rest.insert(rest.end(), merged.begin() + static_cast<std::ptrdiff_t>(from),
                    merged.begin() + static_cast<std::ptrdiff_t>(at));
        from = at + length;
    }
    rest.insert(rest.end(), merged.begin() + static_cast<std::ptrdiff_t>(from), merged.end());
    return rest == log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    static const std::filesystem::path path = std::filesystem::path(fuzz::folder()) / "walk.tvlog";
    const Bytes log(data, data + size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto job = test::FillerPeer::Idle(path.wstring(), L"COM1");
    test::FillerPeer peer(*job);
    // A few damaged frame numbers list few frames: each is put in below.
    peer.SetMostListedFrames(4096);
    peer.AnalyzeFile();
    peer.DetermineMissingRanges(true);
    if (peer.Info().firstSn.count(0) != 0 || peer.Info().missingRanges.count(0) != 0) {
        __builtin_trap();
    }
    if (!peer.StopRequested()) {
        // Marked with bytes of the input's hash, which no input can hold by design.
        const std::size_t seed = std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(data), size));
        std::vector<Bytes> put;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lost;
        for (const auto& entry : peer.Info().frames) {
            if (entry.second.missing && entry.second.data.empty()) {
                lost.emplace_back(entry.second.addrID, entry.first.sn);
            }
        }
        for (const auto& [addrID, sn] : lost) {
            Bytes items(16);
            for (std::size_t k = 0; k < items.size(); ++k) {
                items[k] = static_cast<std::uint8_t>((seed >> (8 * (k % sizeof seed))) + k);
            }
            for (int shift = 24; shift >= 0; shift -= 8) {
                items.push_back(static_cast<std::uint8_t>(sn >> shift));
            }
            put.push_back(ConnectionHandler::CreateFlashDumpStr(addrID, sn, false, QDP, items));
            if (!peer.StoreFetchedFrame(addrID, sn, put.back())) {
                __builtin_trap();
            }
        }
        const std::wstring failure = peer.MergeData(true);
        const Bytes merged = fileBytes(path);
        if (failure.empty() ? !keptWith(log, merged, put) : merged != log) {
            __builtin_trap();
        }
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
