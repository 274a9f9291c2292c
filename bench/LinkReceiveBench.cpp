// A link's receive path in process: payloads of 40 IMU nodes (acceleration,
// rate of turn, field and quaternion per sample), each with one sample block
// of k samples, through ParseFastMAC4 with the real decoder and one counting
// listener; the decoder alone on the same payloads; the delivery latency to
// the Listen thread; rejected payloads at two debug levels; the reading
// thread's cost with a log writer, its calls made there or queued on the
// Logging thread; the same payloads framed and pushed through an external
// link's reader; the first payload of a node on a new serial link; and, as
// the anchor of the decoder, a hand-written unpack of the same bytes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "AllocationCount.h"
#include "data/Bytes.h"
#include "data/DBF.h"
#include "data/DataBuffer.h"
#include "data/Sample.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "io/ManualTimerQueue.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialProtocolHeader.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr unsigned kNodes = 40;
// Nodes of this hardware send the fixed channels: acceleration 0, field 1,
// rate of turn 2 and the quaternion 11.
constexpr std::uint32_t kImuHardware = 6;
constexpr unsigned kChannels[] = {0, 1, 2, 11};
// Where the frame header's sample number lies in a payload.
constexpr std::size_t kSampleNumberAt = 8;

// A link without a device: writes go nowhere.
class BenchLink : public QDPConnection {
public:
    BenchLink(const ConnectionSettings& settings, LinkEnvironment environment)
        : QDPConnection(settings, std::move(environment))
    {
    }
    ~BenchLink() override { QDPConnection::Disconnect(false, false); }
    using QDPConnection::Disconnect;
    void Connect(bool /*first*/) override {}
    void Disconnect(bool /*report*/) override { StopQDPConnection(false, L""); }
    bool UpdateSettings(const ConnectionSettings& /*settings*/) override { return true; }
    bool HandleIncoming(const Bytes& /*bytes*/, const boost::system::error_code& /*error*/) override { return true; }
    bool WriteMessage(const std::shared_ptr<HeaderMap>& /*headers*/, const Bytes& /*payload*/) override { return true; }
};

// Counts the calls and, when asked, stamps each decoded call's arrival.
class CountingListener : public StreamListener {
public:
    using StreamListener::Received;

    void Received(const std::wstring& /*source*/, unsigned /*node*/,
                  const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        arrival = SteadyClock::now();
        decodedSamples += samples->size();
    }
    void Received(const std::wstring& /*source*/, const Bytes& /*bytes*/) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++raw;
        // Only the call a waiter waits for wakes it: the harness's own
        // wake-ups would count as the link's CPU time.
        if (raw == awaited) {
            changed.notify_all();
        }
    }

    // Waits until `count` raw calls have come in all.
    void WaitForRaw(std::uint64_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        awaited = count;
        changed.wait(lock, [&] { return raw >= count; });
    }

    mutable SteadyClock::time_point arrival;
    mutable std::uint64_t decodedSamples = 0;

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::uint64_t raw = 0;
    mutable std::uint64_t awaited = 0;
};

// One sample block of k samples of an IMU node.
Bytes imuPayload(unsigned node, unsigned k)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(0, false, 0, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    Bytes payload = GeneralProtocolHeader::getBytes(headers);
    DBF presence(6);
    for (const unsigned channel : kChannels) {
        presence.Set(channel, true);
    }
    Bytes block;
    presence.Pack(block);
    for (unsigned s = 0; s < k; ++s) {
        // Acceleration, field, rate of turn: three 16-bit words each.
        for (const int word : {120, -40, 16300, 200, 15, -300, 12, -7, 3}) {
            block.push_back(static_cast<std::uint8_t>((word + static_cast<int>(s)) >> 8));
            block.push_back(static_cast<std::uint8_t>(word + static_cast<int>(s)));
        }
        // The quaternion, w x y z at 2^-14.
        for (const int word : {16000, 1000, 2000, 3000}) {
            block.push_back(static_cast<std::uint8_t>(word >> 8));
            block.push_back(static_cast<std::uint8_t>(word));
        }
    }
    // A length beyond one byte is written as 0: the item runs to the end.
    payload.push_back(block.size() + 1 > 255 ? 0 : static_cast<std::uint8_t>(block.size() + 1));
    payload.insert(payload.end(), block.begin(), block.end());
    return payload;
}

std::vector<Bytes> imuPayloads(unsigned k)
{
    std::vector<Bytes> payloads;
    for (unsigned node = 1; node <= kNodes; ++node) {
        payloads.push_back(imuPayload(node, k));
    }
    return payloads;
}

void knowImuNodes(TransformSample& transformer)
{
    for (unsigned node = 1; node <= kNodes; ++node) {
        transformer.updateConfig(node, test::timedConfig(kNodes, 2000));
        transformer.setServiceInfo(node, test::versionResponse(kImuHardware));
    }
}

// Frames of every node carry the next sample number.
void nextFrame(std::vector<Bytes>& payloads, std::uint32_t frame)
{
    for (Bytes& payload : payloads) {
        utils::setUnsigned(payload.data() + kSampleNumberAt, frame, 32);
    }
}

// CPU time of every thread of the process.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a polling consumer does: takes every node's buffered samples, which
// leaves each buffer storage sized by what came since the last poll (a
// clean-up instead would make every buffer grow again from nothing).
void takeBuffered(const std::wstring& port)
{
    for (unsigned node = 1; node <= kNodes; ++node) {
        benchmark::DoNotOptimize(DataBuffer::GetSamples(port, node, std::numeric_limits<unsigned>::max(), false));
    }
}

struct LinkUnderTest {
    std::shared_ptr<test::ManualTimerQueue> timers = std::make_shared<test::ManualTimerQueue>();
    std::shared_ptr<BenchLink> link;
    std::shared_ptr<CountingListener> listener = std::make_shared<CountingListener>();

    explicit LinkUnderTest(const wchar_t* name, bool logThread = true)
    {
        LinkEnvironment environment;
        environment.timers = timers;
        environment.transport.retryThread = false;
        ConnectionSettings settings(name, CONNECTION_SERIAL);
        settings.logThread = logThread;
        link = QDPConnection::Make<BenchLink>(settings, environment);
        link->AddListener(listener);
        knowImuNodes(*link->GetTransformer());
    }
    ~LinkUnderTest()
    {
        link->Disconnect(false, false);
        timers->DropAll();
        link.reset();
        AsyncThread::StopIOContexts();
        AsyncThread::KillIOContexts();
    }
    LinkUnderTest(const LinkUnderTest&) = delete;
    LinkUnderTest& operator=(const LinkUnderTest&) = delete;

    bool Feed(const Bytes& payload)
    {
        ++fed;
        return link->ParseFastMAC4(payload, 0, static_cast<unsigned>(payload.size()));
    }

    // Every call queued so far has run once this returns.
    void Drain() const { listener->WaitForRaw(fed); }

    // Frame `frame` of every node, waited for: the first frame of a node
    // asks the system about its port.
    void FeedAll(std::vector<Bytes>& payloads, std::uint32_t frame)
    {
        nextFrame(payloads, frame);
        for (const Bytes& payload : payloads) {
            Feed(payload);
        }
        Drain();
    }

    std::uint64_t fed = 0;
};

// One iteration: the next frame of every node, fed on this thread and
// timed into `reading`. Every 64 frames the other threads are waited for
// (`drain`: their share counts) and the buffers are emptied untimed, as a
// consumer polling them does.
// With `perRead` the frame's payloads come as one read of a gateway's port
// does: under one read batch.
template <class Drain>
void feedFrame(benchmark::State& state, LinkUnderTest& under, std::vector<Bytes>& payloads, std::uint32_t& frame,
               SteadyClock::duration& reading, const Drain& drain, bool perRead = false)
{
    nextFrame(payloads, frame++);
    const auto start = SteadyClock::now();
    {
        std::optional<QDPConnection::ReadBatch> batch;
        if (perRead) {
            batch.emplace(*under.link);
        }
        for (const Bytes& payload : payloads) {
            benchmark::DoNotOptimize(under.Feed(payload));
        }
    }
    reading += SteadyClock::now() - start;
    if (frame % 64 == 0) {
        drain();
        state.PauseTiming();
        takeBuffered(under.link->GetName());
        state.ResumeTiming();
    }
}

// One iteration: one frame of each of the 40 nodes, fed on this thread; the
// Listen thread works meanwhile and is waited for every 64 frames, so the
// rate is what both sustain. Allocations count both threads, once every
// queued call has run. perRead 0 hands each payload over as a read of its
// own, 1 the 40 payloads of a frame as one read.
void BM_LinkReceive(benchmark::State& state)
{
    const auto k = static_cast<unsigned>(state.range(0));
    const bool perRead = state.range(1) == 1;
    LinkUnderTest under(L"bench-receive");
    auto payloads = imuPayloads(k);
    std::uint32_t frame = 1;
    under.FeedAll(payloads, frame++);
    SteadyClock::duration reading{};
    const auto before = bench::Allocations();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        feedFrame(state, under, payloads, frame, reading, [&] { under.Drain(); }, perRead);
    }
    under.Drain();
    // Includes the untimed buffer polls: a little pessimistic.
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    const auto allocations = bench::Allocations() - before;
    const auto payloadCount = static_cast<double>(state.iterations()) * kNodes;
    state.counters["payloads/s"] = benchmark::Counter(payloadCount, benchmark::Counter::kIsRate);
    state.counters["samples/s"] = benchmark::Counter(payloadCount * k, benchmark::Counter::kIsRate);
    // Per CPU-second of all threads: reading, Listen and Logging together.
    state.counters["samples/cpu_s"] = payloadCount * k / cpuSeconds;
    state.counters["allocs/payload"] = static_cast<double>(allocations) / payloadCount;
    // The reading thread's own time, without the Listen thread's.
    state.counters["reading_ns/payload"] =
        std::chrono::duration<double, std::nano>(reading).count() / payloadCount;
    // k when every block decodes.
    state.counters["samples/payload"] =
        static_cast<double>(under.listener->decodedSamples) / static_cast<double>(under.fed);
    DataBuffer::CleanUp(L"bench-receive");
}
BENCHMARK(BM_LinkReceive)
    ->ArgNames({"k", "perRead"})
    ->ArgsProduct({{1, 4, 20}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The decoder alone on the same payloads: the header walk is done before,
// the result vectors are reused.
void BM_DecodeAlone(benchmark::State& state)
{
    const auto k = static_cast<unsigned>(state.range(0));
    TransformSample transformer(L"bench-decode", CONNECTION_SERIAL);
    knowImuNodes(transformer);
    auto payloads = imuPayloads(k);
    std::vector<std::shared_ptr<HeaderMap>> maps;
    std::vector<unsigned> starts;
    for (const Bytes& payload : payloads) {
        maps.push_back(std::make_shared<HeaderMap>());
        starts.push_back(GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()),
                                                      maps.back()));
    }
    std::vector<Sample> samples;
    std::vector<TavorinConfig> configurations;
    std::vector<TavorinCommands> commands;
    std::uint32_t frame = 1;
    std::uint64_t decoded = 0;
    const auto decodeAll = [&] {
        ++frame;
        for (unsigned n = 0; n < kNodes; ++n) {
            // The walk read the sample number into the map.
            std::static_pointer_cast<FrameEncapsulationHeader>((*maps[n])[FEP])->sn = frame;
            samples.clear();
            DataProtocolHeader::parse(payloads[n], starts[n], static_cast<unsigned>(payloads[n].size()), *maps[n],
                                      transformer, samples, configurations, commands);
            decoded += samples.size();
        }
    };
    // The first frame of a node asks the system about its port.
    decodeAll();
    decoded = 0;
    const auto before = bench::Allocations();
    for (auto _ : state) {
        decodeAll();
    }
    const auto payloadCount = static_cast<double>(state.iterations()) * kNodes;
    state.counters["payloads/s"] = benchmark::Counter(payloadCount, benchmark::Counter::kIsRate);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
    state.counters["samples/payload"] = static_cast<double>(decoded) / payloadCount;
    state.counters["allocs/payload"] = static_cast<double>(bench::Allocations() - before) / payloadCount;
}
BENCHMARK(BM_DecodeAlone)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);

// The decoder's anchor: the same payloads unpacked by a loop written for
// their one layout, with the factors at hand and no checks.
void BM_HandUnpack(benchmark::State& state)
{
    const auto k = static_cast<unsigned>(state.range(0));
    const auto payloads = imuPayloads(k);
    // The samples end the payload, 26 bytes each.
    const std::size_t blockAt = payloads.front().size() - k * 26;
    struct Plain {
        double accel[3];
        double field[3];
        double turn[3];
        double quaternion[4];
    };
    std::vector<Plain> out(k);
    std::uint64_t decoded = 0;
    for (auto _ : state) {
        for (const Bytes& payload : payloads) {
            const std::uint8_t* p = payload.data() + blockAt;
            for (unsigned s = 0; s < k; ++s, p += 26) {
                const auto word = [p](unsigned i) {
                    return static_cast<std::int16_t>((p[2 * i] << 8) | p[2 * i + 1]);
                };
                Plain& plain = out[s];
                for (unsigned i = 0; i < 3; ++i) {
                    plain.accel[i] = word(i) * 0.0095;
                    plain.field[i] = word(3 + i) * 0.00092;
                    plain.turn[i] = word(6 + i) * 0.0175;
                }
                for (unsigned i = 0; i < 4; ++i) {
                    plain.quaternion[i] = word(9 + i) / 16384.0;
                }
            }
            benchmark::DoNotOptimize(out.data());
            decoded += k;
        }
    }
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandUnpack)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);

// The first payload of a new node on a new serial link, on the reading
// thread, asking the system about the real ports; first_us beside later_us,
// a payload of a node already seen. Each iteration is a fresh link.
void BM_FirstPayload(benchmark::State& state)
{
    std::vector<double> first;
    std::vector<double> later;
    for (auto _ : state) {
        state.PauseTiming();
        {
            LinkUnderTest under(L"bench-first");
            auto payloads = imuPayloads(1);
            nextFrame(payloads, 1);
            state.ResumeTiming();
            auto start = SteadyClock::now();
            under.Feed(payloads[0]);
            first.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
            nextFrame(payloads, 2);
            start = SteadyClock::now();
            under.Feed(payloads[0]);
            later.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
            state.PauseTiming();
            under.Drain();
            DataBuffer::CleanUp(L"bench-first");
        }
        state.ResumeTiming();
    }
    std::sort(first.begin(), first.end());
    std::sort(later.begin(), later.end());
    if (!first.empty()) {
        state.counters["first_us"] = first[first.size() / 2];
        state.counters["first_max_us"] = first.back();
        state.counters["later_us"] = later[later.size() / 2];
    }
}
BENCHMARK(BM_FirstPayload)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One payload at a time: from the call of ParseFastMAC4 to the decoded call
// on the Listen thread, with the queue empty before each.
void BM_DeliveryLatency(benchmark::State& state)
{
    const auto k = static_cast<unsigned>(state.range(0));
    LinkUnderTest under(L"bench-latency");
    auto payloads = imuPayloads(k);
    std::uint32_t frame = 1;
    under.FeedAll(payloads, frame++);
    std::vector<double> latencies;
    unsigned node = 0;
    for (auto _ : state) {
        if (node == 0) {
            nextFrame(payloads, frame++);
        }
        const auto start = SteadyClock::now();
        under.Feed(payloads[node]);
        under.Drain();
        latencies.push_back(std::chrono::duration<double, std::micro>(under.listener->arrival - start).count());
        node = (node + 1) % kNodes;
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    DataBuffer::CleanUp(L"bench-latency");
}
BENCHMARK(BM_DeliveryLatency)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// BM_LinkReceive with a log writer: the own binary log (0) or CSV (1),
// its calls made on the reading thread (logThread 0) or queued on the
// Logging thread (1). reading_ns/payload is the reading thread's share;
// the Logging thread is drained every 64 frames and at the end;
// file_bytes/payload shows that every payload was logged.
void BM_LinkReceiveLogging(benchmark::State& state)
{
    const bool csv = state.range(0) == 1;
    const bool logThread = state.range(1) == 1;
    const auto k = static_cast<unsigned>(state.range(2));
    const test::TempDir dir;
    LinkUnderTest under(L"bench-logging", logThread);
    // The CSV writer finds the nodes' decoder through the registry: an
    // unregistered link logs the header alone.
    ConnectionHandler::RegisterConnection(under.link);
    LogWriterSettings logging;
    logging.fileSettings.enableLogging = true;
    logging.fileSettings.logfile = (dir.Path() / (csv ? "bench.csv" : "bench.tvlog")).wstring();
    if (!under.link->SetLoggingSettings(logging)) {
        state.SkipWithError("logging refused");
        return;
    }
    const std::filesystem::path file = under.link->LoggingCheckFileName(logging);
    const auto drainLogging = [] {
        std::promise<void> done;
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging), [&done] { done.set_value(); });
        done.get_future().wait();
    };
    auto payloads = imuPayloads(k);
    std::uint32_t frame = 1;
    under.FeedAll(payloads, frame++);
    drainLogging();
    SteadyClock::duration reading{};
    for (auto _ : state) {
        feedFrame(state, under, payloads, frame, reading, [&] {
            under.Drain();
            drainLogging();
        });
    }
    under.Drain();
    drainLogging();
    const auto payloadCount = static_cast<double>(state.iterations()) * kNodes;
    state.counters["payloads/s"] = benchmark::Counter(payloadCount, benchmark::Counter::kIsRate);
    state.counters["reading_ns/payload"] =
        std::chrono::duration<double, std::nano>(reading).count() / payloadCount;
    under.link->SetLoggingSettings(LogWriterSettings());
    drainLogging();
    state.counters["file_bytes/payload"] =
        static_cast<double>(std::filesystem::file_size(file)) /
        (payloadCount + kNodes);
    ConnectionHandler::RemoveConnection(under.link->GetName());
    DataBuffer::CleanUp(L"bench-logging");
}
BENCHMARK(BM_LinkReceiveLogging)
    ->ArgNames({"csv", "logThread", "k"})
    ->Args({0, 0, 4})
    ->Args({0, 1, 4})
    ->Args({1, 0, 4})
    ->Args({1, 1, 4})
    ->Unit(benchmark::kMicrosecond);

// Payloads from node 0 to all nodes, dropped after the walk: at level -2
// no line is built, at level 2 the walk's and the drop's lines are (and
// written nowhere).
void BM_RejectedPayload(benchmark::State& state)
{
    LinkUnderTest under(L"bench-rejected");
    const Bytes rejected = {0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x06};
    const int savedLevel = debug::GetLevel();
    const bool toCout = debug::GetDebugToCout();
    const bool toFile = debug::GetDebugToFile();
    const bool toDebugger = debug::GetDebugToDebugger();
    debug::SetDest(false, false, false);
    debug::SetLevel(static_cast<int>(state.range(0)));
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(under.Feed(rejected));
    }
    state.counters["allocs/payload"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    debug::SetLevel(savedLevel);
    debug::SetDest(toCout, toFile, toDebugger);
}
BENCHMARK(BM_RejectedPayload)->Arg(-2)->Arg(2);

}  // namespace
}  // namespace tavorin

namespace tavorin {
namespace {

// The external link's receive side: each IMU payload framed as the program
// would push it, pushed through the link's reader, which finds the frame
// and hands the payload to the same receive path as above. Set next to
// BM_LinkReceive/4, the difference is the framing and the walk.
void BM_ExternalLinkReceive(benchmark::State& state)
{
    constexpr unsigned k = 4;
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    environment.transport.retryThread = false;
    const auto link = QDPConnection::Make<ExternalConnHandler>(ConnectionSettings(L"bench-external", CONNECTION_EXTERNAL),
                                                               environment);
    const auto listener = std::make_shared<CountingListener>();
    link->AddListener(listener);
    knowImuNodes(*link->GetTransformer());
    const auto reader = link->GetSettings().externalConnSettings.reader;
    auto payloads = imuPayloads(k);
    std::vector<Bytes> frames(payloads.size());
    const auto frameAll = [&](std::uint32_t frame) {
        nextFrame(payloads, frame);
        for (std::size_t n = 0; n < payloads.size(); ++n) {
            // The frame of the bare payload: its headers are in the payload.
            frames[n] = SerialHeader::Create(std::make_shared<HeaderMap>(), payloads[n], 4, PROTOCOL_VERSION_4);
        }
    };
    std::uint64_t pushed = 0;
    std::uint32_t frame = 1;
    frameAll(frame++);
    for (const Bytes& bytes : frames) {
        reader->Receive(bytes);
        ++pushed;
    }
    listener->WaitForRaw(pushed);
    const std::uint64_t samplesBefore = listener->decodedSamples;
    for (auto _ : state) {
        state.PauseTiming();
        frameAll(frame++);
        state.ResumeTiming();
        for (const Bytes& bytes : frames) {
            reader->Receive(bytes);
        }
        pushed += frames.size();
        if (frame % 64 == 0) {
            listener->WaitForRaw(pushed);
            state.PauseTiming();
            DataBuffer::CleanUp(L"bench-external");
            state.ResumeTiming();
        }
    }
    listener->WaitForRaw(pushed);
    const auto frameCount = static_cast<double>(state.iterations()) * kNodes;
    state.counters["frames/s"] = benchmark::Counter(frameCount, benchmark::Counter::kIsRate);
    state.counters["samples/s"] = benchmark::Counter(frameCount * k, benchmark::Counter::kIsRate);
    state.counters["samples/frame"] = static_cast<double>(listener->decodedSamples - samplesBefore) / frameCount;
    link->Disconnect(false, false);
    timers->DropAll();
    DataBuffer::CleanUp(L"bench-external");
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
}
BENCHMARK(BM_ExternalLinkReceive)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavorin
