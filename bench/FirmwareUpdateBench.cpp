// A firmware update of a 64 KB image over a serial link on a
// pseudo-terminal to the simulated node, whose answers wait 5 ms: from the
// start of the run to the loader's start, the checksum accepted. The handler's ticks run on a
// manual clock, advanced as fast as the answers come.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/post.hpp>

#include "data/FirmwareUpdateFile.h"
#include "data/Strings.h"
#include "dll/FirmwareSettings.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "io/ManualTimerQueue.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace tavorin {
namespace {

// Runs the whole update in each of three passes: a new simulated node on its own pseudo-terminal,
// a connection to it, then FirmwareReprogram with an image file written once before the loop. The
// loop drives the run itself by ticking the device and, while the handler counts down or is
// queued, advancing the manual timer queue. Only the stretch between ResumeTiming and the next
// PauseTiming counts, so set-up, the 300 ms sleep and tear-down stay out of the figure.
constexpr unsigned kNode = 5;

std::filesystem::path WriteImage(const std::filesystem::path& folder)
{
    FirmwareUpdateFile file;
    file.fileVersion = 0x10800;
    file.layoutVersion = 0x10800;
    file.hardwareType = 11;
    file.firmwareID = 2;
    file.hardwareRevisions = 0xFFFFFFFF;
    auto target = std::make_shared<TargetComponent>();
    target->version = 0x000B03;
    target->pcaNumber = 0x123456;
    target->bootTime = 2;
    target->name = "main";
    // Only the image gets data. The loader and the binary are empty objects rather than null
    // pointers.
    target->loaderFile = std::make_shared<HexFile>();
    target->imageFile = std::make_shared<HexFile>();
    std::vector<unsigned char> image(64 * 1024);
    for (std::size_t at = 0; at < image.size(); ++at) {
        // The second term keeps the pattern from repeating every 256 bytes: offset 0 gives 0,
        // while offset 256 gives 7936 + 1 = 7937, whose low byte is 1.
        image[at] = static_cast<unsigned char>(at * 31 + at / 253);
    }
    target->imageFile->AddSegment(0x08000000, HexData, image);
    target->binaryFile = std::make_shared<BinaryFile>();
    file.targets.push_back(target);
    std::vector<unsigned char> bytes(FirmwareUpdateFile::magic.begin(), FirmwareUpdateFile::magic.end());
    file.GetBytes(bytes);
    const auto path = folder / "image.fwu";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Says why a run ended early.
class Failures : public StreamListener {
public:
    void ReceivedServiceResponse(const std::wstring& /*source*/, unsigned /*node*/,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        // The cast gives null for a response of another type, which is skipped, as is progress
        // that reports success.
        const auto report = std::dynamic_pointer_cast<RRPProgress>(response);
        if (report && !report->success) {
            std::fprintf(stderr, "%s\n", utils::wstr2str(report->message).c_str());
        }
    }
};

void BM_FirmwareUpdate64KB(benchmark::State& state)
{
    const auto failures = std::make_shared<Failures>();
    ConnectionHandler::AddListener(L"", failures);
    const auto folder = std::filesystem::temp_directory_path() / "tavorin-firmware-bench";
    std::filesystem::create_directories(folder);
    FirmwareSettings settings;
    settings.firmwareFile = WriteImage(folder).wstring();
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    RRPHandler::SetTimerQueue(timers);

    for (auto _ : state) {
        state.PauseTiming();
        auto terminal = std::make_shared<sim::PtyTransport>();
        sim::SimDevice::Options options;
        options.replyDelayMs = 5;
        options.record = false;
        sim::SimDevice device(options);
        sim::SimNodeSpec node;
        node.address = kNode;
        sim::FirmwareIdentity firmware;
        // These repeat the values WriteImage puts into the file (11, 2 and 0x123456). Change them
        // together, so that the file and the node keep describing the same hardware.
        firmware.hardwareID = 11;
        firmware.firmwareID = 2;
        firmware.revision = 0;
        firmware.pcaNumber = 0x123456;
        node.identity = sim::NodeIdentity::Firmware(firmware, kNode);
        device.AddNode(node);
        device.Attach(terminal);
        const std::wstring port = utils::str2wstr(terminal->SlavePath());
        ConnectionSettings link(port, CONNECTION_SERIAL);
        link.reliableUnrouted = false;
        link.serialSettings.flowControl = FLOW_CONTROL_NONE;
        ConnectionHandler::AddConnection(link);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();

        FirmwareReprogram(port, kNode, settings);
        const auto handler = RRPHandler::Find(port, kNode);
        // Measured on the real clock, not the manual one, so an update that stops moving ends the
        // loop after 60 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (handler && handler->state < RRPHandler::StateLoading && std::chrono::steady_clock::now() < deadline) {
            device.Tick();
            // Ticks only where the run waits for them, not for an answer.
            if (handler->stepCountdown > 0 || handler->state == RRPHandler::StateQueued) {
                // The clock is advanced by a job on the Serial context, not on this thread. The
                // wait is needed because the job holds done by reference, and it also keeps the
                // loop from posting a second advance before the first has run.
                std::promise<void> done;
                boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
                    timers->Advance(std::chrono::milliseconds(200));
                    done.set_value();
                });
                done.get_future().wait();
            }
            std::this_thread::yield();
        }
        state.PauseTiming();
        // The loop above ends at any state from StateLoading up, so both a lower state, after the
        // deadline, and a higher one count as a failure here. The extra 400 ms, two of the loop's
        // steps, pass before the state is printed; 99 stands for no handler at all.
        if (!handler || handler->state < RRPHandler::StateLoading || handler->state > RRPHandler::StateLoading) {
            std::promise<void> done;
            boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
                timers->Advance(std::chrono::milliseconds(400));
                done.set_value();
            });
            done.get_future().wait();
            std::fprintf(stderr, "stopped in state %u\n", handler ? handler->state.load() : 99u);
            state.SkipWithError("the update did not reach the loader");
        }
        // Taken down in the reverse order of the set-up: the handler, the connection it uses, then
        // the device at the far end.
        RRPHandler::RemoveAll();
        ConnectionHandler::RemoveAll(std::chrono::seconds(5));
        device.Detach();
        state.ResumeTiming();
    }
    RRPHandler::SetTimerQueue(nullptr);
    ConnectionHandler::RemoveListener(L"", failures);
    std::filesystem::remove_all(folder);
}
// Real time is reported because the update runs largely on other threads and in waits, which this
// thread's CPU time would not show.
BENCHMARK(BM_FirmwareUpdate64KB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace tavorin
