// Arbitrary log bytes through the analysis and the merge of a loss-filling
// job: the frame table, the ranges and the pieces, then a record put in for
// every lost frame and the log written again. Every analysis ends; no node 0
// is ever listed; a merge that succeeds gives back every byte of the log in
// its order with exactly the records put in between, one that fails leaves
// the log as it was.
// An input that begins with "WRAP" is a run of one node's frames across the
// frame counter's wrap instead (see WrapShape): its analysis, merge and
// end-of-fill summaries give what the same run far from the wrap gives,
// frame for frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzFolder.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/TransformSample.h"
#include "dll/StreamListener.h"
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

// "WRAP", the node, the place of the wrap (the first frame past it, modulo
// the node's step), the frames before and after it, a bitmap of the frames
// lost (the first at bit 0 of the first byte), the length and bytes of the
// data items each frame carries, then the log's head: magic, source
// information and the node's records.
struct WrapShape {
    static constexpr std::size_t kFixed = 4 + 4 + 16 + 2;
    unsigned node = 0;
    std::uint32_t place = 0;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    std::vector<bool> lost;
    Bytes items;
    Bytes head;

    static std::optional<WrapShape> Read(const std::uint8_t* data, std::size_t size)
    {
        if (size < kFixed || std::string_view(reinterpret_cast<const char*>(data), 4) != "WRAP") {
            return std::nullopt;
        }
        WrapShape shape;
        shape.node = data[4];
        shape.place = data[5];
        shape.before = 1 + data[6] % 64u;
        shape.after = 1 + data[7] % 64u;
        for (std::uint32_t index = 0; index < shape.before + shape.after; ++index) {
            shape.lost.push_back(((data[8 + index / 8] >> (index % 8)) & 1) != 0);
        }
        const std::size_t length = std::size_t(data[24]) << 8 | data[25];
        if (size < kFixed + length) {
            return std::nullopt;
        }
        shape.items.assign(data + kFixed, data + kFixed + length);
        shape.head.assign(data + kFixed + length, data + size);
        return shape;
    }
};

// The analysis' completeness and loss as shown, per node and piece, and
// the end-of-fill summaries.
class ShownLoss : public tavorin::StreamListener {
public:
    void ProgressUpdate(const std::wstring& source, unsigned node, tavorin::ProgressUpdateType type, int count,
                        const std::wstring& text) const override
    {
        const bool percent = !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
        if (source == file && type == tavorin::PROGRESS_FILL_LOSS_ANALYSIS &&
            (percent || text.rfind(L"TotalLoss", 0) == 0)) {
            shown.push_back(std::to_wstring(node) + L"/" + std::to_wstring(count) + L":" + text);
        }
        if (source == file && type == tavorin::PROGRESS_FILL_LOSS_MERGE &&
            text.find(L" samples filled") != std::wstring::npos) {
            summaries.push_back(text);
        }
    }
    std::wstring file;
    mutable std::vector<std::wstring> shown;
    mutable std::vector<std::wstring> summaries;
};

// A run's fill by the frames' places in the run.
struct WrapOutcome {
    bool ended = false;
    std::vector<std::uint32_t> listed;
    std::wstring mergeFailure;
    std::vector<std::uint32_t> merged;
    std::vector<std::wstring> shown;
    // Before the fetch, then after the merge.
    std::vector<std::wstring> summaries;
};

// The run by the node's timing, which the records of the head give.
struct WrapRun {
    std::uint32_t step = 0;
    std::uint32_t first = 0;
    // Far from the wrap, by whole cycles and whole samples.
    std::uint32_t far = 0;
    // Each record carries the samples the node's timing gives its frame.
    // Otherwise the decoder reckons a loss by times that the frames do not
    // keep, which the loss shown at the wrap cannot follow.
    bool framesAsTimed = false;
};

// None when the head holds a frame, which would not move with the run.
std::optional<WrapRun> TimingOf(const WrapShape& shape, const std::filesystem::path& path)
{
    using namespace tavorin;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(shape.head.data()), static_cast<std::streamsize>(shape.head.size()));
    }
    TransformSample decoder(path.wstring(), CONNECTION_UNKNOWN);
    try {
        BinaryReader reader(path.wstring(), true);
        Bytes record;
        std::uint64_t start = 0;
        while (reader.ReadWholeRecord(record, start)) {
            const FlashFile decoded(record, 4, decoder, 0);
            if (decoded.sn != 0 || !decoded.samples->empty()) {
                return std::nullopt;
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Whole cycles and whole seconds of slots.
    const TimingInfo timing = decoder.getTimingInfo(shape.node);
    const auto slotRate = static_cast<std::uint32_t>(timing.frameRate);
    const std::uint64_t unit = std::uint64_t(timing.nSlots) * slotRate;
    if (unit == 0 || slotRate != timing.frameRate || unit > 100000000u ||
        timing.sampleRate != std::floor(timing.sampleRate)) {
        return std::nullopt;
    }
    WrapRun run;
    run.step = timing.nSlots;
    run.first = shape.place % run.step - shape.before * run.step;
    run.far = static_cast<std::uint32_t>(1000000000u - 1000000000u % unit);
    std::size_t carried = 0;
    try {
        const Bytes record = ConnectionHandler::CreateFlashDumpStr(shape.node, run.first, false, QDP, shape.items);
        const FlashFile decoded(record, 4, decoder, 0);
        carried = decoded.samples->size();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Unless 2^32 slots hold whole samples, the decoder's sample grid
    // moves at the wrap: where a frame's samples then differ from its
    // samples far from the wrap, the runs are not the same.
    run.framesAsTimed = true;
    for (std::uint32_t index = 0; index < shape.lost.size(); ++index) {
        std::uint32_t near = 0;
        std::uint32_t far = 0;
        decoder.getTimestampFromFrameNumber(run.first + index * run.step, timing, near);
        decoder.getTimestampFromFrameNumber(run.first + run.far + index * run.step, timing, far);
        if (near != far) {
            return std::nullopt;
        }
        run.framesAsTimed = run.framesAsTimed && near == carried;
    }
    return run;
}

WrapOutcome FillRun(const WrapShape& shape, std::uint32_t step, std::uint32_t first, const std::filesystem::path& path)
{
    using namespace tavorin;
    const auto frame = [&](std::uint32_t index) { return first + index * step; };
    const auto record = [&](std::uint32_t index) {
        Bytes items = shape.items;
        items.back() = static_cast<std::uint8_t>(items.back() + index);
        return ConnectionHandler::CreateFlashDumpStr(shape.node, frame(index), false, QDP, items);
    };
    Bytes log = shape.head;
    for (std::uint32_t index = 0; index < shape.lost.size(); ++index) {
        if (!shape.lost[index]) {
            const Bytes bytes = record(index);
            log.insert(log.end(), bytes.begin(), bytes.end());
        }
    }
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
    }
    const auto listener = std::make_shared<ShownLoss>();
    listener->file = path.wstring();
    ConnectionHandler::AddListener(L"", listener);
    const auto job = test::FillerPeer::Idle(path.wstring(), L"COM1");
    test::FillerPeer peer(*job);
    peer.AnalyzeFile();
    peer.DetermineMissingRanges(true);
    WrapOutcome outcome;
    outcome.shown = listener->shown;
    outcome.ended = peer.StopRequested();
    if (outcome.ended) {
        ConnectionHandler::RemoveListener(L"", listener);
        return outcome;
    }
    // Every lost sample still missing, its flash not asked.
    peer.ReportSummary(false);
    const auto indexOf = [&](std::uint32_t sn) { return static_cast<std::uint32_t>(frameDistance(first, sn)) / step; };
    for (const auto& range : peer.Info().missingRanges[shape.node]) {
        for (std::uint32_t sn = range.firstSn; frameDistance(sn, range.lastSn) >= 0; sn += step) {
            outcome.listed.push_back(indexOf(sn));
            peer.StoreFetchedFrame(shape.node, sn, record(indexOf(sn)));
        }
    }
    outcome.mergeFailure = peer.MergeData(true);
    peer.ReportSummary(outcome.mergeFailure.empty());
    ConnectionHandler::RemoveListener(L"", listener);
    outcome.summaries = listener->summaries;
    TransformSample decoder(path.wstring(), CONNECTION_UNKNOWN);
    BinaryReader reader(path.wstring(), true);
    Bytes bytes;
    std::uint64_t start = 0;
    while (reader.ReadWholeRecord(bytes, start)) {
        const FlashFile decoded(bytes, 4, decoder, 0);
        if (decoded.nodeID == shape.node && !decoded.samples->empty()) {
            outcome.merged.push_back(indexOf(decoded.sn));
        }
    }
    return outcome;
}

// The run across the wrap ends as the same run far from the wrap ends.
void CheckAcrossTheWrap(const WrapShape& shape, const std::filesystem::path& path)
{
    if (shape.node == 0 || shape.items.empty()) {
        return;
    }
    const auto run = TimingOf(shape, path);
    if (!run) {
        return;
    }
    const WrapOutcome wrapped = FillRun(shape, run->step, run->first, path);
    const WrapOutcome far = FillRun(shape, run->step, run->first + run->far, path);
    // Far from the wrap the decoder finds just the frames lost between
    // recorded ones: its records keep their frames' timing.
    std::vector<std::uint32_t> between;
    std::optional<std::uint32_t> recorded;
    for (std::uint32_t index = 0; index < shape.lost.size(); ++index) {
        if (!shape.lost[index]) {
            for (std::uint32_t gap = recorded ? *recorded + 1 : index; gap < index; ++gap) {
                between.push_back(gap);
            }
            recorded = index;
        }
    }
    const bool timed = run->framesAsTimed && far.listed == between;
    if (wrapped.ended != far.ended || wrapped.listed != far.listed || wrapped.mergeFailure != far.mergeFailure ||
        wrapped.merged != far.merged || (timed && (wrapped.shown != far.shown || wrapped.summaries != far.summaries))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (const auto shape = WrapShape::Read(data, size)) {
        CheckAcrossTheWrap(*shape, std::filesystem::path(fuzz::folder()) / "wrap.tvlog");
        return 0;
    }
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
