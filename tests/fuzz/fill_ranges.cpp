// The range loop of a loss-filling job against a node whose flash and
// answers the input shapes: which of 64 frames the log lost, which the flash
// holds, how many ranges of a request the node serves, how many bytes one
// answer carries and which answers the line loses. The node answers by the
// simulated flash's rules. The loop ends within a bound of reads; it never
// marks a frame the flash holds as unavailable nor fills one it lacks; and
// when no answer is lost and the loop succeeds, every lost frame is filled
// or marked unavailable.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/LibraryServices.h"
#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "sim/SimFlashLog.h"
#include "support/FillerPeer.h"

namespace {

using namespace tavorin;

constexpr unsigned kNode = 12;
constexpr std::uint32_t kFrames = 64;
constexpr std::uint32_t kBase = 10012;
constexpr std::uint32_t kStep = 40;
const std::wstring kPort = L"fuzz-port";

std::uint32_t frameOf(std::uint32_t index) { return kBase + index * kStep; }

// Answers each read request at once, as the flash's reader would.
class FlashNode : public LibraryServices {
public:
    FlashNode(std::vector<sim::FlashLogRecord> flash, std::size_t served, std::size_t answerLimit,
              unsigned dropEvery, std::size_t readBound)
        : flash(std::move(flash)), served(served), answerLimit(answerLimit), dropEvery(dropEvery), readBound(readBound)
    {
    }
    bool SendCommand(const std::wstring&, const TavorinCommands& command, unsigned) const override
    {
        const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(command.GetCommand());
        if (!request) {
            return true;
        }
        std::vector<std::vector<std::uint8_t>> answers;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Past the bound the node falls silent: a loop that would ask on
            // and on ends by its time-outs, and the reads tell.
            if (++reads > readBound) {
                return true;
            }
            auto asked = request->frameRanges;
            if (asked.size() > served) {
                asked.resize(served);
            }
            answers = sim::ReadRangeAnswers(flash, asked, answerLimit);
        }
        for (const auto& answer : answers) {
            if (dropEvery != 0 && ++sent % dropEvery == 0) {
                continue;
            }
            BinaryFiller::OnLoggingResponse(kPort, kNode,
                                            TavorinCommands(std::make_shared<LoggingReadRangeResponse>(
                                                answer.data(), static_cast<std::uint32_t>(answer.size()))));
        }
        return true;
    }
    std::size_t Reads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return reads;
    }

private:
    const std::vector<sim::FlashLogRecord> flash;
    const std::size_t served;
    const std::size_t answerLimit;
    const unsigned dropEvery;
    const std::size_t readBound;
    mutable std::mutex mutex;
    mutable std::size_t reads = 0;
    mutable std::size_t sent = 0;
};

std::uint64_t bits(const std::uint8_t* data)
{
    std::uint64_t value = 0;
    for (int k = 0; k < 8; ++k) {
        value = value << 8 | data[k];
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 19) {
        return 0;
    }
    const std::size_t served = 1 + data[0] % 9;
    const std::size_t answerLimit = 20 + data[1];
    const unsigned dropEvery = data[2] % 5 == 0 ? 0 : 1 + data[2] % 5;
    const std::uint64_t lostBits = bits(data + 3);
    const std::uint64_t flashBits = bits(data + 11);
    // The first frame is never lost: it anchors the reads.
    const auto lost = [lostBits](std::uint32_t k) { return k != 0 && (lostBits >> k & 1) != 0; };
    const auto inFlash = [flashBits](std::uint32_t k) { return (flashBits >> k & 1) != 0; };

    std::vector<sim::FlashLogRecord> flash;
    for (std::uint32_t k = 0; k < kFrames; ++k) {
        if (inFlash(k)) {
            flash.push_back({frameOf(k), frameOf(k), sim::FlashRecordBytes(false, frameOf(k), {0xAA, 0xBB})});
        }
    }
    // A loop that asks for each range a few times at most stays well below.
    const std::size_t readBound = 6 * kFrames;
    const auto node = std::make_shared<FlashNode>(flash, served, answerLimit, dropEvery, readBound);
    const auto previousServices = LibraryServices::Set(node);
    const auto previousClock = BinaryFiller::SetClock(std::make_shared<test::ManualFillClock>());
    {
        const auto job = test::FillerPeer::Idle(L"fuzz.tvlog", kPort);
        test::FillerPeer peer(*job);
        RequestInfo& info = peer.Requests()[kNode];
        info.nodeName = std::to_wstring(kNode);
        info.flashInfo = FlashInfo{L"LOG0001.LOG", kPort, kNode};
        info.sampleNumbers = false;
        auto& table = peer.Info();
        table.firstSn[kNode] = frameOf(0);
        std::vector<std::uint32_t> run;
        // The last frame closes the last run; a run at the end is no range.
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            const bool missing = lost(k) && k + 1 < kFrames;
            table.frames[{frameOf(k), kNode}] =
                SeqNrInfo{frameOf(k), missing ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{1}, missing,
                          false, kNode};
            if (missing) {
                run.push_back(k);
            } else if (!run.empty()) {
                table.missingRanges[kNode].push_back({frameOf(run.front()), frameOf(run.back()), frameOf(k)});
                run.clear();
            }
        }
        const auto registered = test::FillerPeer::Register(L"fuzz.tvlog", job);
        const bool ended = peer.ReadRanges(kNode, L"12");
        if (node->Reads() > readBound) {
            __builtin_trap();
        }
        for (std::uint32_t k = 1; k + 1 < kFrames; ++k) {
            if (!lost(k)) {
                continue;
            }
            const SeqNrInfo& frame = table.frames.at({frameOf(k), kNode});
            if ((frame.unavailable && inFlash(k)) || (!frame.missing && !inFlash(k))) {
                __builtin_trap();
            }
            if (ended && dropEvery == 0 && frame.missing && !frame.unavailable) {
                __builtin_trap();
            }
        }
    }
    BinaryFiller::SetClock(previousClock);
    LibraryServices::Set(previousServices);
    return 0;
}
