// Transfers with a node's storage against a scripted node that answers
// every command after a fixed 5 ms: uploads (one block of 2033 bytes per
// round trip) and downloads (blocks of 1000 bytes back to back), and the
// download's work on the receive thread for one block.
#include <benchmark/benchmark.h>

#include <boost/thread/thread.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/FlashAPI.h"
#include "data/FlashDownload.h"
#include "data/FlashUpload.h"
#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "dll/LogSettings.h"
#include "io/ConnectionHandler.h"
#include "tests/data/ScriptedStorageNode.h"
#include "tests/io/ManualTimerQueue.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::NodeAction;
using test::NodeAnswer;
using test::SentCommand;

// Drives queue items directly against a scripted node, with one Bench holding the link, the
// transformer and the listing for all three benchmarks. As the node is shared, each benchmark sets
// its own reply delay and script before it starts an item. The order around an item is SetItem,
// Start, finish. The first two benchmarks time whole transfers that way, while the third leaves
// the worker waiting and calls OnFlashResponse itself.
constexpr const wchar_t* kPort = L"BENCH";
constexpr unsigned kNode = 5;
// Has to match the blocks the download script sends: 100 blocks of 1000 bytes.
constexpr std::uint32_t kDownloadSize = 100 * 1000;
constexpr std::uint32_t kReserved = 10 * 1000 * 1000;

// The link, its transformer with the listing, and the node, made once.
struct Bench {
    Bench()
        : timers(std::make_shared<test::ManualTimerQueue>()),
          link(std::make_shared<test::StorageLink>(kPort, node)),
          transformer(std::make_shared<TransformSample>(kPort, CONNECTION_SERIAL)),
          folder(std::filesystem::temp_directory_path() / "tavorin-flash-bench")
    {
        std::filesystem::create_directories(folder);
        transformer->getNodeValidator()->setTimerQueue(timers);
        link->SetTransformer(transformer);
        transformer->Init(link);
        ConnectionHandler::RegisterConnection(link);
        // The header byte, then the empty name that ends the list.
        const std::vector<std::uint8_t> none{0, 0};
        FlashListExResponse listing(none.data(), 2);
        // The response is built from an empty list and the two files are assigned afterwards,
        // which spares encoding them as bytes.
        listing.flashFile = {FlashFileItem(L"BENCH.LOG", kDownloadSize), FlashFileItem(L"BIG.LOG", kReserved)};
        transformer->addFlashItems(kNode, listing);
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (folder / "bench.tvlog").wstring();
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
    }
    ~Bench()
    {
        ConnectionHandler::RemoveConnection(kPort);
        // The constructor handed the link and the transformer to each other; this undoes the
        // link's side.
        link->SetTransformer(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Has to stay ahead of link: members are initialised in the order of declaration, and link is
    // constructed with the node.
    test::ScriptedStorageNode node;
    std::shared_ptr<test::ManualTimerQueue> timers;
    std::shared_ptr<test::StorageLink> link;
    std::shared_ptr<TransformSample> transformer;
    std::filesystem::path folder;
    LogWriterSettings settings;
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

// Acknowledges any command under its own type, so a script needs to handle only the commands that
// want another answer.
NodeAnswer accept(const SentCommand& sent)
{
    return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
}

// Has to run before the item goes out of scope. The worker is joined first, if there is one, then
// the node is drained, and only then does the node lose its pointer to the item.
void finish(FlashQueueItem& item)
{
    if (const auto worker = item.GetWorkerThread()) {
        worker->join();
    }
    bench().node.Drain();
    bench().node.SetItem(nullptr);
}

void BM_UploadWithRoundTripsOf5ms(benchmark::State& state)
{
    Bench& setup = bench();
    setup.node.SetReplyDelay(std::chrono::milliseconds(5));
    const Bytes bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    // The size asked for after the close is the whole upload's.
    setup.node.SetScript([size = static_cast<std::uint32_t>(bytes.size())](const SentCommand& sent) {
        if (sent.Type() == FlashListEx) {
            return NodeAnswer{{NodeAction::Listing(L"UP.BIN", size)}, false};
        }
        return accept(sent);
    });
    for (auto _ : state) {
        UploadQueueItem item(kPort, kNode, L"UP.BIN", L"", bytes);
        setup.node.SetItem(&item);
        item.Start();
        finish(item);
        // Read after finish, when the worker has ended and the progress no longer moves.
        if (item.GetProgress() != 100) {
            state.SkipWithError("upload incomplete");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// 20330 bytes are ten full blocks of 2033, so the blocks alone cost at least 10 * 5 = 50 ms of
// reply delay.
BENCHMARK(BM_UploadWithRoundTripsOf5ms)->Arg(20330)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadBackToBackAfter5ms(benchmark::State& state)
{
    Bench& setup = bench();
    setup.node.SetReplyDelay(std::chrono::milliseconds(5));
    NodeAnswer blocks;
    for (std::uint32_t at = 0; at < kDownloadSize; at += 1000) {
        // Each block is filled with its own number, so the one at offset 7000 holds 7s. All are
        // built before the loop, outside the timing.
        blocks.actions.push_back(NodeAction::Block(at, Bytes(1000, static_cast<std::uint8_t>(at / 1000))));
    }
    // One read command is answered with all 100 blocks; any other command gets a plain
    // acknowledgement.
    setup.node.SetScript([&blocks](const SentCommand& sent) { return sent.Type() == FlashRead ? blocks : accept(sent); });
    for (auto _ : state) {
        DownloadQueueItem item(kPort, kNode, L"BENCH.LOG", setup.settings);
        setup.node.SetItem(&item);
        item.Start();
        finish(item);
        if (item.GetProgress() != 100) {
            state.SkipWithError("download incomplete");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDownloadSize);
}
BENCHMARK(BM_DownloadBackToBackAfter5ms)->Unit(benchmark::kMillisecond)->UseRealTime();

// One data response as the link's receive thread hands it over: one
// positional write into the log, nothing queued.
void BM_DownloadBlockOnReceiveThread(benchmark::State& state)
{
    Bench& setup = bench();
    setup.node.SetReplyDelay(std::chrono::milliseconds(0));
    // Open accepted, the read left unanswered: the worker waits for data.
    setup.node.SetScript([](const SentCommand& sent) {
        return sent.Type() == FlashRead ? NodeAnswer{} : accept(sent);
    });
    FlashTimings patient;
    // Long enough that the worker does not give up waiting while the loop below feeds the item.
    // The timings are set for FlashAPI as a whole, so the defaults are put back at the end.
    patient.stepWait = std::chrono::hours(1);
    FlashAPI::SetTimings(patient);
    DownloadQueueItem item(kPort, kNode, L"BIG.LOG", setup.settings);
    setup.node.SetItem(&item);
    item.Start();
    std::vector<TavorinCommands> responses;
    // The cap of 4096 responses is reached first: the last offset is 4,095,000, well short of the
    // listed 10,000,000 bytes, so the data never completes the file.
    for (std::uint32_t at = 0; at + 2000 < kReserved && responses.size() < 4096; at += 1000) {
        responses.push_back(NodeAction::Block(at, Bytes(1000, 0x33)).response);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        item.OnFlashResponse(responses[next]);
        // After the last response it starts again at the first, so later rounds deliver the same
        // offsets once more.
        next = next + 1 == responses.size() ? 0 : next + 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
    // The abort has to come before finish, which joins the worker; otherwise the join could last
    // as long as the one-hour wait set above.
    item.SetState(FlashItemState::AbortRequested);
    finish(item);
    FlashAPI::SetTimings(FlashTimings());
}
// No real time here, unlike the two above: the measured call runs on this thread, so its CPU time
// is the figure wanted.
BENCHMARK(BM_DownloadBlockOnReceiveThread);

}  // namespace
}  // namespace tavorin
