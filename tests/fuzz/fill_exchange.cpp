// Arbitrary answers of a node's logging service through the flash request
// exchange of a loss-filling job. The first byte chooses sample or frame
// numbers and either a read answer (status, then payload) decoded by
// CheckReadResponse or a whole logging envelope handed to
// OnLoggingResponse; the second is the frame offset. Nothing crashes or
// reads past its input; every queued answer is consumed; by frame numbers
// every counter is its frame number plus the offset, across the wrap.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "support/FillerPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 2) {
        return 0;
    }
    constexpr unsigned kNode = 5;
    const std::wstring port = L"fuzz-port";
    const auto job = test::FillerPeer::Idle(L"fuzz.tvlog", port);
    test::FillerPeer peer(*job);
    RequestInfo& node = peer.Requests()[kNode];
    node.flashInfo = FlashInfo{L"LOG0001.LOG", port, kNode};
    node.sampleNumbers = (data[0] & 0x02) != 0;
    node.frameOffset = static_cast<std::int32_t>(data[1]) - 128;
    const auto registered = test::FillerPeer::Register(L"fuzz.tvlog", job);
    try {
        if ((data[0] & 0x01) == 0) {
            const std::vector<std::uint8_t> payload(data + 2, data + size);
            BinaryFiller::OnLoggingResponse(port, kNode,
                                            TavorinCommands(std::make_shared<LoggingReadRangeResponse>(
                                                payload.data(), static_cast<std::uint32_t>(payload.size()))));
        } else {
            BinaryFiller::OnLoggingResponse(port, kNode,
                                            TavorinCommands(std::vector<std::uint8_t>(data + 2, data + size)));
        }
    } catch (const std::exception&) {
        // An envelope or answer the codec refuses never reaches the job.
    }
    std::vector<RequestRangeResponse> out;
    while (peer.CheckReadResponse(kNode, out) != -1) {
    }
    // By frame numbers a counter maps to its frame across the counter's wrap.
    for (const RequestRangeResponse& entry : out) {
        if (!node.sampleNumbers && entry.sn != entry.counter - static_cast<std::uint32_t>(node.frameOffset)) {
            __builtin_trap();
        }
    }
    bool result = false;
    peer.CheckOpenResponse(kNode, result);
    return 0;
}
