// Two real uploads of the same bytes under one name in a row, as a user who
// uploads a file again, against a node that appends every write that lands,
// each command and answer befallen as the input says: the command lands or
// not, in part for a write (also when answered written), its answer is
// given, lost, late by some commands or refused, a block of a read is lost;
// a late listing is an old one, and an answer the first upload still owes
// may come during the second. The first two bytes choose the uploads' size
// and the node's read block.
// Oracle, for each upload: one that reports Finished left exactly its bytes
// on the node; one that does not finish said why; every size of the node's
// file a text states is the size the node's file has.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <regex>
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

// What an upload said.
class UploadTexts : public StreamListener {
public:
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType /*type*/,
                        int /*percentage*/, const std::wstring& text) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        texts.push_back(text);
    }
    std::vector<std::wstring> Take() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::wstring> taken;
        taken.swap(texts);
        return taken;
    }

private:
    mutable std::mutex mutex;
    mutable std::vector<std::wstring> texts;
};

// Whether the texts say the upload failed, and state only the size the
// node's file has.
bool TextsHold(const std::vector<std::wstring>& texts, bool finished, std::size_t held)
{
    static const std::wregex size(L"(?:the node lists|A partial copy of) ([0-9]+) bytes");
    bool failure = false;
    for (const std::wstring& text : texts) {
        failure = failure || text.rfind(std::wstring(kName) + L":Error", 0) == 0;
        std::wsmatch found;
        if (std::regex_search(text, found, size) && std::stoull(found[1].str()) != held) {
            return false;
        }
    }
    return finished || failure;
}

// The link and its node, set up once; the waits on a clock that each
// command moves past them.
struct Storage {
    Storage()
        : link(std::make_shared<test::StorageLink>(kPort, node)),
          transformer(std::make_shared<TransformSample>(kPort, CONNECTION_SERIAL)),
          progress(std::make_shared<UploadTexts>())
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
    std::shared_ptr<UploadTexts> progress;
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
    storage.progress->Take();
    // The node's counts of owed answers, for this input alone.
    const auto answers = std::make_shared<FlashAnswerCounts>();
    for (int upload = 0; upload < 2; ++upload) {
        UploadQueueItem item(kPort, test::kStorageNode, kName, L"", bytes, answers);
        storage.node.SetItem(&item);
        item.SetState(FlashItemState::Uploading);
        item.StartUpload();
        storage.node.Drain();
        storage.node.SetItem(nullptr);
        const bool finished = item.GetProgress() == 100;
        if ((finished && model.File() != bytes) ||
            !TextsHold(storage.progress->Take(), finished, model.File().size())) {
            // Finished while the node holds something else, failed silently
            // or told a size the node's file does not have.
            std::abort();
        }
    }
    storage.node.SetScript(nullptr);
    return 0;
}
