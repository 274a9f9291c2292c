// The serial link: resynchronising over noise, a simulated device streaming
// as fast as it can over a pseudo-terminal, and a burst of configuration
// writes to all nodes. The line rate of 460800 baud is about 46 KB/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "io/AsyncThread.h"
#include "io/ManualTimerQueue.h"
#include "io/PtyPeer.h"
#include "io/SerialHandler.h"
#include "io/headers/SerialProtocolHeader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#ifdef TAVORIN_BENCH_COUNTS_WRITES
#include "support/LogCapture.h"
#endif

namespace {

using namespace tavorin;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Notes when each payload reached the receive path.
class TimedSerial : public SerialHandler {
public:
    using SerialHandler::SerialHandler;

    // Lets the base class handle the payload and then notes the time, so the measured latency
    // includes that handling. It returns true whatever the base returned.
    bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) override
    {
        SerialHandler::ParseFastMAC4(bytes, start, end);
        // Taken before the lock, so that waiting for a reader of the list does not count as
        // latency.
        const auto now = Clock::now();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            arrivals.push_back(now);
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        changed.notify_all();
        return true;
    }

    // Waits until the total number of arrivals since the link was made, not the number of new
    // ones, reaches the count. It returns at once if they are already there, and false after 30
    // seconds.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrivals.size() >= count; });
    }

    // Returns a copy made under the lock, as the receive path may still append and move the
    // elements.
    std::vector<Clock::time_point> Arrivals()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return arrivals;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Clock::time_point> arrivals;
};

// The device's terminal, noting when each frame was written to the line.
class TimedTerminal final : public sim::SimTransport {
public:
    const std::string& SlavePath() const { return terminal.SlavePath(); }
    void Start(sim::ByteSink received) override { terminal.Start(std::move(received)); }
    void Stop() override { terminal.Stop(); }
    // Notes one time per call, before the bytes go out, so the latency includes the write itself.
    // The lock is held over the write to keep the order of the times the order of the frames on
    // the line.
    void Write(const Bytes& bytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        writes.push_back(Clock::now());
        written += bytes.size();
        terminal.Write(bytes);
    }
    std::vector<Clock::time_point> Writes()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return writes;
    }
    std::size_t Written()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return written;
    }

private:
    sim::PtyTransport terminal;
    std::mutex mutex;
    std::vector<Clock::time_point> writes;
    std::size_t written = 0;
};

// Stops the contexts before killing them. The benchmarks call this last, after their link has been
// released.
void stopThreads()
{
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
}

// 1 MB without a frame start through the frame walk, in 1024-byte reads.
void BM_ResynchroniseOverNoise(benchmark::State& state)
{
    // The link takes its timers from this queue, which the benchmark keeps a hold of so that it
    // can empty it at the end.
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    auto link =
        QDPConnection::Make<SerialHandler>(ConnectionSettings(L"/dev/bench-serial", CONNECTION_SERIAL), environment);
    Bytes noise(SerialHandler::kReadSize);
    for (std::size_t k = 0; k < noise.size(); ++k) {
        // Repeats the 64 values 0x40 to 0x7F: byte 63 is 0x7F and byte 64 is 0x40 again.
        noise[k] = static_cast<std::uint8_t>(0x40 + k % 0x40);
    }
    constexpr std::size_t kMegabyte = 1 << 20;
    for (auto _ : state) {
        // Reads of 1024 bytes make 1024 calls per iteration. The read size has to divide 1 MB
        // evenly, or more bytes would be walked than are reported below.
        for (std::size_t done = 0; done < kMegabyte; done += noise.size()) {
            // The bytes are handed straight to the link, which is never connected here, so no port
            // or system call is part of the time.
            link->HandleIncoming(noise, boost::system::error_code());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMegabyte));
    link->Disconnect(false, false);
    link.reset();
    timers->DropAll();
    stopThreads();
}
BENCHMARK(BM_ResynchroniseOverNoise)->Unit(benchmark::kMillisecond);

// Three nodes streaming as fast as the line takes them; the latency runs
// from the device's write on the master to the hand-over to the receive
// path (the listener hand-over follows on the Listen thread).
void BM_PtyEndToEnd(benchmark::State& state)
{
    constexpr unsigned kFrameSize = 2;
    constexpr std::size_t kFrames = 20000;
    for (auto _ : state) {
        sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.record = false;
        sim::SimDevice device(options);
        for (const unsigned address : {3u, 5u, 7u}) {
            sim::SimNodeSpec node;
            node.address = address;
            auto sampling = std::make_shared<GlobalSamplingConfig>();
            sampling->frameSize = kFrameSize;
            node.config.AddConfig(sampling);
            node.config.AddConfig(std::make_shared<RadioConfig>());
            node.identity = sim::NodeIdentity::Node(32, address);
            node.channels = {{0, Channel(16, 3, CONFIG_ACCEL)},
                             {1, Channel(16, 3, CONFIG_GYRO)},
                             {2, Channel(16, 1, CONFIG_STATUS)}};
            device.AddNode(node);
        }
        // Shared with the device, so that the benchmark can still read the write times while the
        // device uses the terminal.
        const auto terminal = std::make_shared<TimedTerminal>();
        device.Attach(terminal);
        const auto timers = std::make_shared<test::ManualTimerQueue>();
        LinkEnvironment environment;
        environment.timers = timers;
        ConnectionSettings settings(utils::str2wstr(terminal->SlavePath()), CONNECTION_SERIAL);
        settings.serialSettings.flowControl = FLOW_CONTROL_NONE;
        auto link = QDPConnection::Make<TimedSerial>(settings, environment);
        link->Connect(true);

        // Warm up: the link is open and the first exchange is over.
        device.Step(10);
        // The writes up to here belong to the opening. Their number is also the index of the first
        // measured frame in both lists of times.
        const std::size_t warm = terminal->Writes().size();
        link->WaitFor(warm);
        const std::size_t warmBytes = terminal->Written();

        const auto start = Clock::now();
        // 20 000 / 3 gives 6666 steps, which is 19 998 frames when each of the three nodes sends
        // one frame per step.
        const unsigned steps = static_cast<unsigned>(kFrames / 3);
        device.Step(steps);
        const std::size_t written = terminal->Writes().size();
        // The count includes the warm-up frames, as WaitFor counts from the start of the link.
        const bool complete = link->WaitFor(written);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The time is given by hand, from the first step to the last arrival, so setting up and
        // closing the link are left out.
        state.SetIterationTime(seconds);
        if (!complete) {
            // The iteration still runs to its end after this, so the link, the device and the
            // threads are closed as usual.
            state.SkipWithError("not every frame reached the link");
        }
        const std::size_t frames = written - warm;
        const auto writes = terminal->Writes();
        const auto arrivals = link->Arrivals();
        std::vector<double> latencies;
        // Pairs the k-th write with the k-th arrival, which holds only while each write leads to
        // exactly one payload, in order. The smaller size is the limit because arrivals may be
        // missing after a timeout.
        for (std::size_t k = warm; k < std::min(writes.size(), arrivals.size()); ++k) {
            latencies.push_back(std::chrono::duration<double, std::micro>(arrivals[k] - writes[k]).count());
        }
        std::sort(latencies.begin(), latencies.end());
        state.counters["frames/s"] = static_cast<double>(frames) / seconds;
        // Steps times three nodes times two samples per frame: 6666 steps are 39 996 samples.
        state.counters["samples/s"] = static_cast<double>(steps) * 3 * kFrameSize / seconds;
        state.counters["line bytes/s"] = static_cast<double>(terminal->Written() - warmBytes) / seconds;
        // Needs the sorted list: of 19 998 latencies it takes index 19 798, with 199 larger ones
        // behind it. The counters are set anew in each iteration, so the last one's figures are
        // reported.
        state.counters["P99 us"] = latencies.empty() ? 0.0 : latencies[latencies.size() * 99 / 100];
        // The link goes first, while the device's terminal is still there, then the device, the
        // timers and the threads.
        link->Disconnect(false, false);
        link.reset();
        device.Detach();
        timers->DropAll();
        stopThreads();
    }
}
BENCHMARK(BM_PtyEndToEnd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 10 000 configuration writes to all nodes in a burst, while the version is
// unknown (each goes out as version 4 and as version 3), on the real clock
// so that refused writes are retried. Arg 1 counts the stream writes from
// the level-1 log lines.
void BM_WriteConfigBurst(benchmark::State& state)
{
    constexpr std::size_t kWrites = 10000;
    TavorinConfig config;
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    for (auto _ : state) {
        test::PtyPeer peer;
        ConnectionSettings settings(utils::str2wstr(peer.SlavePath()), CONNECTION_SERIAL);
        settings.serialSettings.flowControl = FLOW_CONTROL_NONE;
        auto link = QDPConnection::Make<SerialHandler>(settings);
        link->Connect(true);
        // The request of every configuration sent on opening.
        peer.Read(40);
#ifdef TAVORIN_BENCH_COUNTS_WRITES
        std::unique_ptr<test::LogCapture> log;
        if (state.range(0) == 1) {
            // Starts after the link has opened, so the log lines of the opening are not counted.
            log = std::make_unique<test::LogCapture>(1);
        }
#endif
        std::size_t received = 0;
        Clock::time_point lastByte;
        // Atomic because the reading thread tests it during the burst. The byte count and the last
        // time are plain variables, as this thread looks at them only after the join.
        std::atomic<bool> burstDone{false};
        const auto start = Clock::now();
        // Reads until the burst is over and the line has been quiet for a
        // while: the queue is then empty.
        std::thread drain([&] {
            for (;;) {
                const std::size_t got = peer.ReadUntilQuiet(std::chrono::milliseconds(500)).size();
                if (got > 0) {
                    received += got;
                    lastByte = Clock::now();
                } else if (burstDone) {
                    // Reached only when a read brought nothing and the burst was already over. A
                    // pause during the burst just leads to another read.
                    return;
                }
            }
        });
        // The other thread has to read meanwhile: a pseudo-terminal holds only a limited amount,
        // and writes are refused once it is full.
        for (std::size_t k = 0; k < kWrites; ++k) {
            link->WriteConfig(config, QDPConnection::kAllNodes);
        }
        burstDone = true;
        drain.join();
        const double seconds = std::chrono::duration<double>(lastByte - start).count();
        state.SetIterationTime(seconds);
        state.counters["bytes"] = static_cast<double>(received);
        // Covers both versions of a write together, and the bytes of retried writes only as often
        // as they arrived.
        state.counters["bytes per write"] = static_cast<double>(received) / kWrites;
#ifdef TAVORIN_BENCH_COUNTS_WRITES
        if (log) {
            std::size_t streamWrites = 0;
            std::size_t retries = 0;
            for (const auto& text : log->Texts()) {
                // A line that ends with the colon names no written bytes and is not counted. The
                // search comes first, so back() is never called on an empty text.
                if (text.find(", written:") != std::string::npos && text.back() != ':') {
                    ++streamWrites;
                }
                if (text.find("retrying later") != std::string::npos) {
                    ++retries;
                }
            }
            state.counters["stream writes"] = static_cast<double>(streamWrites);
            state.counters["exception retries"] = static_cast<double>(retries);
        }
#endif
        link->Disconnect(false, false);
        link.reset();
        stopThreads();
    }
}
// Capturing the log costs time, so it has a run of its own: argument 0 gives the time without it.
BENCHMARK(BM_WriteConfigBurst)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
