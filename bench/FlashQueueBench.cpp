// Transfers end to end through the registry and the node's queue: the serial
// link on a pseudo-terminal to the simulated node 5, a download and an upload
// of 1 MB each. A 460800 baud line carries about 46 KB/s; the terminal has
// no line rate of its own, so the figures show what the transfer code
// reaches, to be set against that rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/FlashAPI.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace tavorin {
namespace {

// Both benchmarks share one SimBench, which attaches the simulated node to a pseudo-terminal,
// opens the connection and asks for the listing until BIG.LOG shows up. A transfer is started
// through the API, and its end comes back as progress text that EndCounter parses and counts per
// remote name. Each pass therefore reads the count first, starts the transfer, then waits for the
// count to rise.
constexpr unsigned kNode = 5;
constexpr std::size_t kFileSize = 1000 * 1000;
// Bounds the wait for the listing and each wait for a transfer's end, so a lost answer gives an
// error instead of a hang.
constexpr auto kGuard = std::chrono::seconds(120);

// Counts the ends ("Finished." or "Aborted.") per remote name.
class EndCounter : public StreamListener {
public:
    // Takes the name before the first colon and the state between the first and the second. In
    // "BIG.LOG:Finished.:100" the colons are at 7 and 17, so the state is the 9 characters from 8.
    // Without a second colon the state runs to the end of the text.
    void ProgressUpdate(const std::wstring&, unsigned, ProgressUpdateType, int, const std::wstring& text) const override
    {
        const auto first = text.find(L':');
        const auto second = text.find(L':', first + 1);
        const std::wstring state = text.substr(first + 1, second - first - 1);
        if (state != L"Finished." && state != L"Aborted.") {
            return;
        }
        {
            // Count and result change under one lock, so a waiter sees them together. The lock is
            // released before the notification, so that the woken thread need not wait for it.
            const std::lock_guard<std::mutex> lock(mutex);
            ++ends[text.substr(0, first)];
            finished[text.substr(0, first)] = state == L"Finished.";
        }
        changed.notify_all();
    }
    // Gives 0 for a name that has not ended yet. Call it before starting a transfer, as its result
    // is what WaitForEnd compares with.
    unsigned Ends(const std::wstring& name) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = ends.find(name);
        return found == ends.end() ? 0 : found->second;
    }
    // Waits for the next end of that name; true when it finished.
    bool WaitForEnd(const std::wstring& name, unsigned before) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before sleeping, so an end that came between the start and this
        // call is not missed. With 2 ends before, it waits for a count of 3. After a timeout the
        // count has not risen and the result is false.
        changed.wait_for(lock, kGuard, [&] { return ends[name] > before; });
        return ends[name] > before && finished[name];
    }

private:
    // Mutable because the listener's methods are const, yet have to record what they receive.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::map<std::wstring, unsigned> ends;
    mutable std::map<std::wstring, bool> finished;
};

// The division shifts the pattern, so it does not repeat every 256 bytes: offset 0 gives 0, offset
// 256 gives 1792 + 1 = 1793, whose low byte is 1.
std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<std::uint8_t>(at * 7 + at / 251);
    }
    return bytes;
}

// The node, the terminal and the open link with the node's listing, made once.
struct SimBench {
    SimBench()
        : terminal(std::make_shared<sim::PtyTransport>()),
          folder(std::filesystem::temp_directory_path() / "tavorin-flash-queue-bench")
    {
        std::filesystem::create_directories(folder);
        sim::SimDevice::Options options;
        options.record = false;
        device = std::make_unique<sim::SimDevice>(options);
        sim::SimNodeSpec node;
        node.address = kNode;
        node.identity = sim::NodeIdentity::Node(32, kNode);
        node.files = {{"BIG.LOG", pattern(kFileSize), 100, 110, 120}};
        device->AddNode(node);
        device->Attach(terminal);
        port = utils::str2wstr(terminal->SlavePath());
        ConnectionSettings settings(port, CONNECTION_SERIAL);
        settings.reliableUnrouted = false;
        settings.serialSettings.baudrate = 460800;
        settings.serialSettings.flowControl = FLOW_CONTROL_NONE;
        ConnectionHandler::AddConnection(settings);
        ConnectionHandler::AddListener(L"", counter);
        const auto deadline = std::chrono::steady_clock::now() + kGuard;
        // The request is sent again every 500 ms until the listing is in, so one lost request does
        // not matter. On reaching the deadline the constructor still returns normally, which is
        // why the download benchmark asks Listed() itself.
        while (!Listed() && std::chrono::steady_clock::now() < deadline) {
            SendCommand(port, TavorinCommands(std::make_shared<FlashListExRequest>()), kNode);
            const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (!Listed() && std::chrono::steady_clock::now() < retry) {
                std::this_thread::yield();
            }
        }
        download.fileSettings.enableLogging = true;
        download.fileSettings.logfile = (folder / "big.tvlog").wstring();
        // Each pass writes to the same local path, where the pass before has left its file.
        download.fileSettings.existBehaviour = EXIST_OVERWRITE;
    }
    ~SimBench()
    {
        ConnectionHandler::RemoveListener(L"", counter);
        // Closed before the library's statics go at exit.
        ConnectionHandler::RemoveAll(std::chrono::seconds(5));
        device->Detach();
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // False while the port has no transformer, and until the listed size equals that of the file
    // given to the node.
    bool Listed() const
    {
        const auto transformer = ConnectionHandler::getTransformer(port);
        return transformer && transformer->getFlashItem(kNode, L"BIG.LOG").filesize == kFileSize;
    }

    const std::shared_ptr<sim::PtyTransport> terminal;
    std::unique_ptr<sim::SimDevice> device;
    std::wstring port;
    std::filesystem::path folder;
    LogWriterSettings download;
    const std::shared_ptr<EndCounter> counter = std::make_shared<EndCounter>();
};

SimBench& bench()
{
    // Built by whichever benchmark calls first and destroyed at exit, so the connection and the
    // listing serve both.
    static SimBench instance;
    return instance;
}

void BM_DownloadOverTerminal(benchmark::State& state)
{
    SimBench& setup = bench();
    if (!setup.Listed()) {
        state.SkipWithError("the node's listing did not arrive");
        return;
    }
    for (auto _ : state) {
        const unsigned before = setup.counter->Ends(L"BIG.LOG");
        if (!DownloadFlashStart(setup.port, kNode, L"BIG.LOG", setup.download) ||
            !setup.counter->WaitForEnd(L"BIG.LOG", before)) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_DownloadOverTerminal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UploadOverTerminal(benchmark::State& state)
{
    SimBench& setup = bench();
    // Made before the loop, so generating the content is not timed.
    const auto bytes = pattern(kFileSize);
    for (auto _ : state) {
        const unsigned before = setup.counter->Ends(L"UP.BIN");
        if (!FlashAPI::UploadFileStart(setup.port, kNode, L"", L"UP.BIN", bytes) ||
            !setup.counter->WaitForEnd(L"UP.BIN", before)) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_UploadOverTerminal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tavorin
