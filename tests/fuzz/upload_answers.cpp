// A real upload against a node that appends every write that lands, each
// command and answer befallen as the input says: the command lands or not,
// in part for a write, its answer is given, lost, late by some commands or
// refused, a block of a read is lost; a late listing is an old one. The
// first two bytes choose the upload's size and the node's read block.
// Oracle: an upload that reports Finished left exactly its bytes on the
// node; one that does not finish said why.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/FlashAPI.h"
#include "data/FlashUpload.h"
#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "tests/data/ScriptedStorageNode.h"
#include "tests/io/ManualTimerQueue.h"

namespace {

using namespace tavorin;

constexpr const wchar_t* kPort = L"FUZZ-STORAGE";
constexpr const wchar_t* kName = L"FW.BIN";

// Whether an upload said that it failed.
class FailureSeen : public StreamListener {
public:
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType /*type*/,
                        int /*percentage*/, const std::wstring& text) const override
    {
        if (text.rfind(std::wstring(kName) + L":Error", 0) == 0) {
            seen = true;
        }
    }
    mutable std::atomic<bool> seen{false};
};

// The link and its node, set up once; the waits on a clock that each
// command moves past them.
struct Storage {
    Storage()
        : link(std::make_shared<test::StorageLink>(kPort, node)),
          transformer(std::make_shared<TransformSample>(kPort, CONNECTION_SERIAL)),
          progress(std::make_shared<FailureSeen>())
    {
        FlashTimings timings;
        timings.stepSlice = std::chrono::milliseconds(1);
        timings.stepWait = std::chrono::milliseconds(25);
        timings.stepClock = [clock = clock] { return clock->Now(); };
        FlashAPI::SetTimings(timings);
        transformer->getNodeValidator()->setTimerQueue(std::make_shared<test::ManualTimerQueue>());
        link->SetTransformer(transformer);
        transformer->Init(link);
        ConnectionHandler::RegisterConnection(link);
        ConnectionHandler::AddListener(L"", progress);
    }

    test::ScriptedStorageNode node;
    const std::shared_ptr<test::StepClock> clock = std::make_shared<test::StepClock>();
    std::shared_ptr<test::StorageLink> link;
    std::shared_ptr<TransformSample> transformer;
    std::shared_ptr<FailureSeen> progress;
};

// One input byte: bits 0-1 the answer (given, lost, late, refused), bit 2
// a command that never lands, bits 3-5 how many commands late, bits 6-7 a
// write landing in quarters or the read block lost.
test::Fault faultOf(std::uint8_t byte, unsigned type)
{
    test::Fault fault;
    fault.answer = static_cast<test::Fault::Answer>(byte & 0x03);
    fault.lands = (byte & 0x04) == 0;
    fault.lateBy = 1 + ((byte >> 3) & 0x07);
    const unsigned high = byte >> 6;
    if (high != 0 && type == FlashWrite) {
        fault.landing = high * UploadQueueItem::kBlockSize / 4;
    } else if (high != 0 && type == FlashRead) {
        fault.dropAnswer = high - 1;
    }
    return fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    static Storage storage;
    const std::size_t total = 1 + (static_cast<std::size_t>(data[0]) * 31) % 7000;
    // Blocks of one byte could not tell where the file ends.
    const std::size_t block = 2 + static_cast<std::size_t>(data[1]) * 16;
    std::vector<unsigned char> bytes(total);
    for (std::size_t at = 0; at < total; ++at) {
        bytes[at] = static_cast<unsigned char>((at * 13 + at / 256 + total) & 0xFF);
    }
    test::StorageModel model(kName, block);
    std::size_t next = 2;
    test::FaultyStorage faulty(
        model,
        [&](const test::SentCommand& sent) {
            return next < size ? faultOf(data[next++], sent.Type()) : test::Fault{};
        },
        [clock = storage.clock] { clock->Advance(std::chrono::milliseconds(26)); });
    storage.node.SetScript([&faulty](const test::SentCommand& sent) { return faulty(sent); });
    storage.progress->seen = false;
    UploadQueueItem item(kPort, test::kStorageNode, kName, L"", bytes);
    storage.node.SetItem(&item);
    item.SetState(FlashItemState::Uploading);
    item.StartUpload();
    storage.node.Drain();
    storage.node.SetItem(nullptr);
    storage.node.SetScript(nullptr);
    const bool finished = item.GetProgress() == 100;
    if (finished ? model.File() != bytes : !storage.progress->seen) {
        // Finished while the node holds something else, or failed silently.
        std::abort();
    }
    return 0;
}
