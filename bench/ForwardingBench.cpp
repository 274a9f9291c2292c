// TCP forwarding: sample lines to loopback peers (caller's time per sample,
// which is the Listen thread's in the program, and lines per second reaching
// the peers), status lines to 1, 4 and 16 reading peers beside a plain
// loopback copy of the same bytes, raw bytes in binary mode, the buffer
// file's append, the
// Network thread's load while one peer reads slowly, the lines a reader
// loses through pauses of the Network thread and while a peer joins onto a
// large buffer file, and the owner's console answer while another local user
// floods the server with connections.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>

#include "dll/SocketSettings.h"
#include "io/AsyncThread.h"
#include "io/network/FileBuffer.h"
#include "io/network/PeerOwner.h"
#include "io/network/SocketConnection.h"
#include "LoopbackFlood.h"

namespace tavorin {
namespace {

using boost::asio::ip::tcp;

unsigned short freePort()
{
    boost::asio::io_context context;
    tcp::acceptor probe(context, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

// A peer that reads and counts line feeds on its own thread.
class CountingPeer {
public:
    explicit CountingPeer(unsigned short port) : socket(context)
    {
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
        reader = std::thread([this] {
            std::vector<char> chunk(65536);
            boost::system::error_code error;
            for (;;) {
                const std::size_t got = socket.read_some(boost::asio::buffer(chunk), error);
                if (error) {
                    return;
                }
                bytes += got;
                std::size_t feeds = 0;
                for (std::size_t i = 0; i < got; ++i) {
                    feeds += chunk[i] == '\n' ? 1 : 0;
                }
                lines += feeds;
            }
        });
    }
    ~CountingPeer()
    {
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        reader.join();
    }
    std::atomic<std::uint64_t> lines{0};
    std::atomic<std::uint64_t> bytes{0};

private:
    boost::asio::io_context context;
    tcp::socket socket;
    std::thread reader;
};

std::shared_ptr<SocketConnection> serverWithPeers(unsigned short port, MessageType type, std::size_t count,
                                                  std::vector<std::unique_ptr<CountingPeer>>& peers)
{
    auto endpoint = SocketHandler::UpdateSocket(SocketSettings(L"", port, type, 0),
                                                StreamFilter(SAMPLING_ALL, false, false, false, false));
    for (std::size_t i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<CountingPeer>(port));
    }
    // Every peer accepted.
    for (std::uint32_t id = 0; id < count; ++id) {
        for (;;) {
            try {
                if (endpoint->GetConnection(id)) {
                    break;
                }
            } catch (const std::exception&) {
            }
            std::this_thread::yield();
        }
    }
    return endpoint;
}

// Samples 1 ms apart with acceleration and angular rate.
std::shared_ptr<std::vector<Sample>> inertialSamples(std::size_t count)
{
    auto samples = std::make_shared<std::vector<Sample>>(count);
    for (std::size_t i = 0; i < count; ++i) {
        Sample& sample = (*samples)[i];
        sample.timestampValid = true;
        sample.timestamp = 0.001 * static_cast<double>(i);
        sample.accelValid = true;
        sample.accel = {0.1, 0.2, 9.81};
        sample.gyroValid = true;
        sample.gyro = {1.0, 2.0, 3.0};
    }
    return samples;
}

// 10 nodes, 100 samples each per iteration: a tenth of a second of 10
// nodes at 1000 samples/s.
void BM_ForwardSampleLines(benchmark::State& state)
{
    const std::size_t peerCount = static_cast<std::size_t>(state.range(0));
    const unsigned short port = freePort();
    std::vector<std::unique_ptr<CountingPeer>> peers;
    const auto endpoint = serverWithPeers(port, MESSAGE_TEXT, peerCount, peers);
    const auto samples = inertialSamples(100);
    std::uint64_t sent = 0;
    for (auto _ : state) {
        for (unsigned node = 1; node <= 10; ++node) {
            endpoint->Received(L"bench", node, nullptr, nullptr, samples);
        }
        sent += 10 * samples->size();
    }
    const auto started = std::chrono::steady_clock::now();
    for (const auto& peer : peers) {
        while (peer->lines < sent && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
            std::this_thread::yield();
        }
    }
    std::uint64_t received = 0;
    for (const auto& peer : peers) {
        received += peer->lines;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.counters["peerLines"] = benchmark::Counter(static_cast<double>(received), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(sent * peerCount - received);
    SocketHandler::RemoveAll();
}
BENCHMARK(BM_ForwardSampleLines)->Arg(1)->Arg(4)->UseRealTime();

// The lines of the 40-node stream: status lines of 80 to 100 bytes.
std::wstring statusFeedback(std::uint64_t number)
{
    return std::to_wstring(number) + L"," + std::wstring(number % 21 + 50, L's');
}

std::string statusLine(std::uint64_t number)
{
    return "node:state=open,feedback=" + std::to_string(number) + "," + std::string(number % 21 + 50, 's') + "\n";
}

// Waits until the peer has `expected` lines or got none for a second (lines
// were lost).
void drain(const CountingPeer& peer, std::uint64_t expected)
{
    std::uint64_t last = peer.lines;
    auto quietSince = std::chrono::steady_clock::now();
    while (peer.lines < expected && std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (peer.lines != last) {
            last = peer.lines;
            quietSince = std::chrono::steady_clock::now();
        }
    }
}

void drain(const std::vector<std::unique_ptr<CountingPeer>>& peers, std::uint64_t expected)
{
    for (const auto& peer : peers) {
        drain(*peer, expected);
    }
}

// The anchor: the same bytes written by one thread to loopback sockets, each
// read and counted by a peer of its own.
class LoopbackCopy {
public:
    explicit LoopbackCopy(std::size_t count) : acceptor(context, {boost::asio::ip::address_v4::loopback(), 0})
    {
        for (std::size_t i = 0; i < count; ++i) {
            peers.push_back(std::make_unique<CountingPeer>(acceptor.local_endpoint().port()));
            sockets.emplace_back(context);
            acceptor.accept(sockets.back());
        }
    }
    ~LoopbackCopy()
    {
        for (auto& socket : sockets) {
            boost::system::error_code ignored;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
        }
    }
    void Write(const std::string& bytes)
    {
        for (auto& socket : sockets) {
            boost::asio::write(socket, boost::asio::buffer(bytes));
        }
    }
    std::vector<std::unique_ptr<CountingPeer>> peers;

private:
    boost::asio::io_context context;
    tcp::acceptor acceptor;
    std::vector<tcp::socket> sockets;
};

// A second of the 40-node stream (20 000 status lines) forwarded per
// iteration to the argument's number of peers that read at once, until
// every peer has every line: lines per second, beside the same bytes copied
// to as many loopback sockets (the anchor).
void BM_ForwardLinesToReaders(benchmark::State& state)
{
    constexpr std::uint64_t kLines = 20000;
    const std::size_t peerCount = static_cast<std::size_t>(state.range(0));
    const unsigned short port = freePort();
    std::vector<std::unique_ptr<CountingPeer>> peers;
    const auto endpoint = serverWithPeers(port, MESSAGE_TEXT, peerCount, peers);
    endpoint->SetForwardState(true);
    LoopbackCopy anchor(peerCount);
    std::vector<std::wstring> feedbacks;
    std::string bytes;
    for (std::uint64_t number = 0; number < kLines; ++number) {
        feedbacks.push_back(statusFeedback(number));
        bytes += statusLine(number);
    }
    std::uint64_t sent = 0;
    double forwardSeconds = 0;
    double anchorSeconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (const auto& feedback : feedbacks) {
            endpoint->StatusUpdate(L"node", true, feedback);
        }
        sent += kLines;
        drain(peers, sent);
        const auto forwarded = std::chrono::steady_clock::now();
        anchor.Write(bytes);
        drain(anchor.peers, sent);
        const auto copied = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(forwarded - started).count();
        forwardSeconds += seconds;
        anchorSeconds += std::chrono::duration<double>(copied - forwarded).count();
        state.SetIterationTime(seconds);
    }
    std::uint64_t received = 0;
    for (const auto& peer : peers) {
        received += peer->lines;
    }
    state.counters["linesPerSecond"] = static_cast<double>(sent) / forwardSeconds;
    state.counters["anchorLinesPerSecond"] = static_cast<double>(sent) / anchorSeconds;
    state.counters["ofAnchor"] = anchorSeconds / forwardSeconds;
    state.counters["lost"] = static_cast<double>(sent * peerCount - received);
    SocketHandler::RemoveAll();
}
BENCHMARK(BM_ForwardLinesToReaders)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ForwardBinary(benchmark::State& state)
{
    const unsigned short port = freePort();
    std::vector<std::unique_ptr<CountingPeer>> peers;
    const auto endpoint = serverWithPeers(port, MESSAGE_BINARY, 1, peers);
    const std::vector<std::uint8_t> bytes(4096, 0x5A);
    std::uint64_t sent = 0;
    for (auto _ : state) {
        endpoint->Received(L"bench", bytes);
        sent += bytes.size();
        // Paced by the peer, so that nothing is discarded as pending.
        while (peers[0]->bytes + 65536 < sent) {
            std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(sent));
    SocketHandler::RemoveAll();
}
BENCHMARK(BM_ForwardBinary)->UseRealTime();

void BM_FileBufferAppendLine(benchmark::State& state)
{
    const auto directory = std::filesystem::temp_directory_path() / ("forwarding-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    {
        FileBuffer buffer(L"", 1);
        const std::wstring line = L"/dev/ttyUSB0,node=5: type=3, msg=downloading block 1234, count=42\n";
        for (auto _ : state) {
            buffer.Append(line);
        }
        buffer.Clear();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FileBufferAppendLine);

// A peer that reads at most `bytesPerSecond`, in tenths of a second.
class SlowPeer {
public:
    SlowPeer(unsigned short port, std::size_t bytesPerSecond) : socket(context)
    {
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
        socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
        reader = std::thread([this, bytesPerSecond] {
            std::vector<char> chunk(bytesPerSecond / 10);
            boost::system::error_code error;
            while (!done) {
                const std::size_t got = socket.read_some(boost::asio::buffer(chunk), error);
                if (error) {
                    return;
                }
                for (std::size_t i = 0; i < got; ++i) {
                    lines += chunk[i] == '\n' ? 1 : 0;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~SlowPeer()
    {
        done = true;
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        reader.join();
    }
    std::atomic<std::uint64_t> lines{0};

private:
    std::atomic<bool> done{false};
    boost::asio::io_context context;
    tcp::socket socket;
    std::thread reader;
};

double threadSeconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// 10 nodes at 1000 samples/s for two seconds to one peer that reads 10 kB/s:
// the Network thread's CPU time per wall second, and the lines the peer got.
void BM_SlowPeerNetworkLoad(benchmark::State& state)
{
    const unsigned short port = freePort();
    const auto endpoint = SocketHandler::UpdateSocket(SocketSettings(L"", port, MESSAGE_TEXT, 0),
                                                      StreamFilter(SAMPLING_ALL, false, false, false, false));
    SlowPeer peer(port, 10000);
    while (!endpoint->GetConnection(0)) {
        std::this_thread::yield();
    }
    std::promise<clockid_t> networkClock;
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Network), [&networkClock] {
        clockid_t clock{};
        ::pthread_getcpuclockid(::pthread_self(), &clock);
        networkClock.set_value(clock);
    });
    const clockid_t clock = networkClock.get_future().get();
    const auto samples = inertialSamples(10);
    for (auto _ : state) {
        const double cpuBefore = threadSeconds(clock);
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t linesBefore = peer.lines;
        // Every 10 ms, 10 samples of each of 10 nodes.
        for (int tick = 0; tick < 200; ++tick) {
            for (unsigned node = 1; node <= 10; ++node) {
                endpoint->Received(L"bench", node, nullptr, nullptr, samples);
            }
            std::this_thread::sleep_until(started + std::chrono::milliseconds(10 * (tick + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["networkCpu"] = (threadSeconds(clock) - cpuBefore) / wall;
        state.counters["peerLinesPerSecond"] = static_cast<double>(peer.lines - linesBefore) / wall;
    }
    SocketHandler::RemoveAll();
}
BENCHMARK(BM_SlowPeerNetworkLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Status lines of 80 to 100 bytes, the stream of a 40-node set-up at 20 000
// a second, sent in 1 ms ticks for `duration`; `each` runs after every tick.
void statusStream(const SocketConnection& endpoint, std::chrono::milliseconds duration,
                  const std::function<void(std::chrono::milliseconds)>& each, std::uint64_t& sent)
{
    const auto started = std::chrono::steady_clock::now();
    for (std::chrono::milliseconds tick{0}; tick < duration; ++tick) {
        for (int line = 0; line < 20; ++line, ++sent) {
            endpoint.StatusUpdate(L"node", true, statusFeedback(sent));
        }
        each(tick);
        std::this_thread::sleep_until(started + tick + std::chrono::milliseconds(1));
    }
}

// The longest a job posted to the Network thread waited for it, probed every
// millisecond while it lives.
class NetworkHoldProbe {
public:
    NetworkHoldProbe()
        : prober([this] {
              auto& network = AsyncThread::GetIOContext(ContextType::Network);
              while (!done) {
                  std::promise<void> ran;
                  const auto posted = std::chrono::steady_clock::now();
                  boost::asio::post(network, [&ran] { ran.set_value(); });
                  ran.get_future().wait();
                  const double waited =
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count();
                  double seen = longest.load();
                  while (waited > seen && !longest.compare_exchange_weak(seen, waited)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~NetworkHoldProbe()
    {
        done = true;
        prober.join();
    }
    // The longest wait so far, and a new start.
    double TakeLongestMs() { return longest.exchange(0); }

private:
    std::atomic<bool> done{false};
    std::atomic<double> longest{0};
    std::thread prober;
};

// One reader of 20 000 status lines a second for 40 s while the Network
// thread is kept busy for the argument's milliseconds every 5 s; 0 is the
// anchor.
void BM_ReaderThroughNetworkHolds(benchmark::State& state)
{
    const auto hold = std::chrono::milliseconds(state.range(0));
    const unsigned short port = freePort();
    std::vector<std::unique_ptr<CountingPeer>> peers;
    const auto endpoint = serverWithPeers(port, MESSAGE_TEXT, 1, peers);
    endpoint->SetForwardState(true);
    for (auto _ : state) {
        std::uint64_t sent = 0;
        statusStream(*endpoint, std::chrono::seconds(40),
                     [hold](std::chrono::milliseconds tick) {
                         if (hold.count() > 0 && tick.count() % 5000 == 2500) {
                             boost::asio::post(AsyncThread::GetIOContext(ContextType::Network),
                                               [hold] { std::this_thread::sleep_for(hold); });
                         }
                     },
                     sent);
        drain(*peers[0], sent);
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["received"] = static_cast<double>(peers[0]->lines);
        state.counters["lost"] = static_cast<double>(sent - peers[0]->lines);
    }
    SocketHandler::RemoveAll();
}
BENCHMARK(BM_ReaderThroughNetworkHolds)->Arg(0)->Arg(40)->Arg(100)->Arg(250)->Iterations(1)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// A peer J joins onto a 32 MB buffer file (kept while S, who never reads, is
// there) 5 s into a 20 s stream of 20 000 status lines a second that R reads:
// the lines R and J lose, and the longest wait for the Network thread after
// the join beside the one in the second before it, the plain stream (the
// anchor). The file passes its bound near the end, and is trimmed.
void BM_JoinOntoKeptFile(benchmark::State& state)
{
    const auto directory = std::filesystem::temp_directory_path() / ("forwarding-join-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    const unsigned short port = freePort();
    std::uint64_t keptLines = 0;
    {
        std::ofstream kept("." + std::to_string(port) + ".buf", std::ios::binary);
        for (std::uint64_t written = 0; written < (32ULL << 20); ++keptLines) {
            const std::string line =
                "kept:state=open,feedback=" + std::to_string(keptLines) + "," + std::string(keptLines % 21 + 50, 'k') + "\n";
            kept << line;
            written += line.size();
        }
    }
    const auto endpoint = SocketHandler::UpdateSocket(SocketSettings(L"", port, MESSAGE_TEXT, 1), StreamFilter());
    boost::asio::io_context context;
    tcp::socket neverReads(context);
    neverReads.open(tcp::v4());
    neverReads.set_option(boost::asio::socket_base::receive_buffer_size(4096));
    neverReads.connect({boost::asio::ip::address_v4::loopback(), port});
    CountingPeer reader(port);
    std::unique_ptr<CountingPeer> joiner;
    NetworkHoldProbe probe;
    for (auto _ : state) {
        std::uint64_t sent = 0;
        double before = 0;
        statusStream(*endpoint, std::chrono::seconds(20),
                     [&](std::chrono::milliseconds tick) {
                         if (tick == std::chrono::seconds(4)) {
                             probe.TakeLongestMs();  // R's own replay of the file
                         }
                         if (tick == std::chrono::seconds(5)) {
                             before = probe.TakeLongestMs();
                             joiner = std::make_unique<CountingPeer>(port);
                         }
                     },
                     sent);
        drain(reader, keptLines + sent);
        drain(*joiner, keptLines + sent);
        state.counters["sent"] = static_cast<double>(sent);
        state.counters["readerLost"] = static_cast<double>(keptLines + sent) - static_cast<double>(reader.lines);
        state.counters["joinerLost"] = static_cast<double>(keptLines + sent) - static_cast<double>(joiner->lines);
        state.counters["holdBeforeJoinMs"] = before;
        state.counters["holdAfterJoinMs"] = probe.TakeLongestMs();
    }
    joiner.reset();
    SocketHandler::RemoveAll();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_JoinOntoKeptFile)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The owner's console peer: the time from sending "help" to the reply's end.
class ConsoleOwner {
public:
    explicit ConsoleOwner(unsigned short port) : socket(context)
    {
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
    }
    double HelpMilliseconds()
    {
        const auto started = std::chrono::steady_clock::now();
        boost::asio::write(socket, boost::asio::buffer(std::string("help\n")));
        // The reply ends with an empty line.
        const std::size_t length = boost::asio::read_until(socket, reply, "\n\n");
        reply.consume(length);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }

private:
    boost::asio::io_context context;
    tcp::socket socket;
    boost::asio::streambuf reply;
};

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The owner's "help" answer time while "nobody" opens 3000 loopback
// connections to the server and holds them (each refused), beside the same
// answer without a flood. Root only: the flood changes user.
void BM_OwnerHelpDuringFlood(benchmark::State& state)
{
    if (::geteuid() != 0) {
        state.SkipWithError("needs root to flood as another user");
        return;
    }
    const unsigned short port = freePort();
    const auto endpoint = SocketHandler::UpdateSocket(SocketSettings(L"", port, MESSAGE_TEXT, 0), StreamFilter());
    ConsoleOwner owner(port);
    for (auto _ : state) {
        std::vector<double> quiet;
        for (int turn = 0; turn < 50; ++turn) {
            quiet.push_back(owner.HelpMilliseconds());
        }
        const auto queriesBefore = PeerOwnerLookupCounts();
        const auto started = std::chrono::steady_clock::now();
        test::LoopbackFlood flood(port);
        std::atomic<bool> done{false};
        bool refusedAll = false;
        std::thread waiter([&] {
            refusedAll = flood.Started() && flood.WaitHalfway() && flood.Continue() && flood.WaitDone();
            done = true;
        });
        std::vector<double> flooded;
        while (!done) {
            flooded.push_back(owner.HelpMilliseconds());
        }
        waiter.join();
        const double floodMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const int exitCode = flood.Finish();
        const auto queriesAfter = PeerOwnerLookupCounts();
        if (!refusedAll || exitCode != test::kFloodOk) {
            state.SkipWithError("the flood did not run to its end");
            break;
        }
        state.counters["quietMedianMs"] = percentile(quiet, 0.5);
        state.counters["quietMaxMs"] = percentile(quiet, 1.0);
        state.counters["floodMedianMs"] = percentile(flooded, 0.5);
        state.counters["floodMaxMs"] = percentile(flooded, 1.0);
        state.counters["floodAnswers"] = static_cast<double>(flooded.size());
        state.counters["floodMs"] = floodMs;
        state.counters["queriesPerPeer"] =
            static_cast<double>(queriesAfter.socketQueries - queriesBefore.socketQueries) / test::kFloodConnections;
        state.counters["tableReads"] = static_cast<double>(queriesAfter.tableReads - queriesBefore.tableReads);
    }
    SocketHandler::RemoveAll();
}
BENCHMARK(BM_OwnerHelpDuringFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavorin
