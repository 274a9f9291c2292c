// The TCP stream and client against a server on loopback: options and
// endpoint texts of both ends, a megabyte echoed, end of file, names that
// do not resolve, refused ports, the next address after a refusal, and
// clients stopped before or after their connect.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "ForwardingSupport.h"
#include "TcpTestSupport.h"
#include "io/network/TcpClient.h"
#include "io/network/TcpServer.h"
#include "support/FreePort.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using boost::asio::ip::tcp;
using test::countStartingWith;
using test::kOnConnection;
using test::Network;
using test::RecordingOwner;

// Reads an integer option straight from the native socket, so the result is what the kernel holds.
// The -1 stays in place if getsockopt fails, so a caller comparing with 1 fails as well instead of
// seeing a leftover value.
int socketOption(tcp_AsyncStream& stream, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof(value);
    EXPECT_EQ(getsockopt(stream.socket().native_handle(), level, name, &value, &size), 0);
    return value;
}

class TcpStreamTest : public test::IOContextTest {};

TEST_F(TcpStreamTest, ServerAndClientHandOverOpenStreamsWithNoDelayAndKeepAlive)
{
    RecordingOwner serverOwner;
    RecordingOwner clientOwner;
    tcp_server server(&serverOwner, kOnConnection, Network(), 0);
    const std::wstring port = std::to_wstring(server.port());
    tcp_client client(&clientOwner, kOnConnection, Network(), L"127.0.0.1", server.port());
    ASSERT_TRUE(serverOwner.WaitFor(1));
    ASSERT_TRUE(clientOwner.WaitFor(1));
    // RunOn gives the id of the thread that runs Network(). Comparing each owner's whole thread
    // list with that single id checks two things: the owner was called on that thread, and it was
    // called once.
    const auto networkThread = RunOn(Network());
    EXPECT_EQ(serverOwner.Threads(), std::vector<std::thread::id>{networkThread});
    EXPECT_EQ(clientOwner.Threads(), std::vector<std::thread::id>{networkThread});

    const auto accepted = serverOwner.Tcp(0);
    const auto connected = clientOwner.Tcp(0);
    ASSERT_TRUE(accepted && connected);
    for (const auto& stream : {accepted, connected}) {
        EXPECT_TRUE(stream->isOpen());
        EXPECT_EQ(socketOption(*stream, IPPROTO_TCP, TCP_NODELAY), 1);
        EXPECT_EQ(socketOption(*stream, SOL_SOCKET, SO_KEEPALIVE), 1);
    }
    EXPECT_EQ(connected->peer(), L"127.0.0.1:" + port);
    // The client's own port is picked by the kernel, so it can't be written as a literal. The two
    // ends are checked against each other instead: what one calls local, the other must call peer.
    EXPECT_EQ(accepted->peer(), connected->local());
    EXPECT_EQ(accepted->local(), connected->peer());

    // Copied before the stop, because a closed socket can no longer be asked for its endpoints.
    // The stream has to keep answering with the texts it had while open.
    const std::wstring peer = connected->peer();
    const std::wstring local = connected->local();
    connected->stop();
    EXPECT_FALSE(connected->isOpen());
    EXPECT_EQ(connected->peer(), peer);
    EXPECT_EQ(connected->local(), local);
}

TEST_F(TcpStreamTest, EndpointTextsHaveNoBlanksAndNoBrackets)
{
    // The port is whatever follows the last colon, also for IPv6: "::1:80" is address ::1 with
    // port 80, and "fd00::2:0" shows that port 0 is written out rather than dropped.
    const struct {
        tcp::endpoint endpoint;
        const wchar_t* text;
    } rows[] = {
        {tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 5000), L"127.0.0.1:5000"},
        {tcp::endpoint(boost::asio::ip::make_address("192.168.10.200"), 65535), L"192.168.10.200:65535"},
        {tcp::endpoint(boost::asio::ip::make_address("::1"), 80), L"::1:80"},
        {tcp::endpoint(boost::asio::ip::make_address("fd00::2"), 0), L"fd00::2:0"},
    };
    const auto stream = tcp_AsyncStream::create(Network());
    for (const auto& row : rows) {
        EXPECT_EQ(stream->ep_to_string(row.endpoint), row.text);
    }
    // Never connected: nothing to tell.
    EXPECT_EQ(stream->peer(), L"");
    EXPECT_EQ(stream->local(), L"");
}

TEST_F(TcpStreamTest, AMegabyteComesBackIntactAndAClosingPeerEndsTheReadWithEndOfFile)
{
    RecordingOwner serverOwner;
    RecordingOwner clientOwner;
    tcp_server server(&serverOwner, kOnConnection, Network(), 0);
    tcp_client client(&clientOwner, kOnConnection, Network(), L"127.0.0.1", server.port());
    ASSERT_TRUE(serverOwner.WaitFor(1));
    ASSERT_TRUE(clientOwner.WaitFor(1));
    // The flag makes the server's end send back what it reads, while the client's end only
    // collects. Both must be reading before the first write: a megabyte can exceed the socket
    // buffers, and with nobody draining the echo the writes would stall and the loop below would
    // not finish.
    const auto echo = std::make_shared<test::StreamEnd>(L"tcp-echo", true);
    const auto reader = std::make_shared<test::StreamEnd>(L"tcp-reader", false);
    echo->StartReading(serverOwner.Streams()[0]);
    const auto connected = clientOwner.Streams()[0];
    reader->StartReading(connected);

    std::vector<std::uint8_t> sent(1 << 20);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(29);
    std::generate(sent.begin(), sent.end(), [&] { return static_cast<std::uint8_t>(random()); });
    // Does not divide the total evenly: 1048576 bytes make 104 chunks of 10000 and a last one of
    // 8576, which std::min cuts to the end of the vector.
    constexpr std::size_t kChunk = 10000;
    for (std::size_t at = 0; at < sent.size(); at += kChunk) {
        const std::vector<std::uint8_t> chunk(sent.begin() + at, sent.begin() + std::min(sent.size(), at + kChunk));
        // One write in flight: the stream refuses the next until it is done.
        while (!connected->write(reader, &QDPConnection::HandleIncoming, chunk)) {
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(reader->WaitForBytes(sent.size()));
    EXPECT_TRUE(reader->Received() == sent);
    // Checked before the stop, so that the end of file expected below can only come from the
    // client's closing.
    EXPECT_TRUE(echo->Errors().empty());

    connected->stop();
    ASSERT_TRUE(echo->WaitForError());
    EXPECT_EQ(echo->Errors(), std::vector<boost::system::error_code>{boost::asio::error::eof});
    // The error arrives with no bytes, so no data is mixed into the end of file.
    EXPECT_EQ(echo->BytesWithError(), std::vector<std::size_t>{0});
    serverOwner.Streams()[0]->stop();
}

// The socket closes on the Network thread, after the handler running there:
// that handler may be starting the next write on it.
TEST_F(TcpStreamTest, AStopFromAnotherThreadClosesTheSocketOnlyAfterTheNetworkThreadsHandler)
{
    RecordingOwner owner;
    tcp_server server(&owner, kOnConnection, Network(), 0);
    test::Peer peer(server.port());
    ASSERT_TRUE(owner.WaitFor(1));
    const auto stream = owner.Tcp(0);
    // Two promises order the threads: running tells the test that the handler holds the Network
    // thread, and stopped tells the handler that stop() has returned. Between the two, the closing
    // of the socket can only be waiting its turn.
    std::promise<void> running;
    std::promise<void> stopped;
    bool openWhileRunning = false;
    boost::asio::post(Network(), [&, stoppedThere = stopped.get_future()] {
        running.set_value();
        // The wait is bounded, so a test that fails before setting the promise does not block the
        // Network thread for ever.
        stoppedThere.wait_for(test::kHangGuard);
        openWhileRunning = stream->socket().is_open();
    });
    ASSERT_EQ(running.get_future().wait_for(test::kHangGuard), std::future_status::ready);
    stream->stop();
    EXPECT_FALSE(stream->isOpen()) << "no write starts once stopped";
    stopped.set_value();
    // Waits until the Network thread has got past the handler. Only then may openWhileRunning, a
    // plain bool written over there, be read here.
    RunOn(Network());
    EXPECT_TRUE(openWhileRunning);
    // The other half of the check: the close was put off, not lost, since the peer does see the
    // connection end.
    EXPECT_TRUE(peer.ReadsEnd());
}

// Writes follow each other on the Network thread while the test thread
// stops the stream, at another moment of the chain each round: a close on
// the test thread pulled the socket from under a write starting there now
// and then (a crash in the reactor).
TEST_F(TcpStreamTest, StreamsStoppedFromAnotherThreadDuringAChainOfWritesEndTheChainAndClose)
{
    RecordingOwner owner;
    tcp_server server(&owner, kOnConnection, Network(), 0);
    const auto writer = std::make_shared<test::StreamEnd>(L"tcp-writer", false);
    const std::vector<std::uint8_t> piece(16, 'w');
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        // Drops the previous round's stream, so that WaitFor(1) and Tcp(0) below mean this round's
        // connection.
        owner.Clear();
        test::Peer peer(server.port());
        ASSERT_TRUE(owner.WaitFor(1));
        const auto stream = owner.Tcp(0);
        // Shared with the handler rather than captured by reference, because these are locals of
        // one round and the handler runs on another thread.
        auto starts = std::make_shared<std::atomic<int>>(0);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // Each write, once done, starts the next; a stopped stream refuses it.
        auto next = std::make_shared<std::function<void()>>();
        *next = [stream, writer, &piece, starts, ended, weakNext = std::weak_ptr<std::function<void()>>(next)] {
            ++*starts;
            try {
                // The result is not looked at, since the next write is started only after this one
                // is done. The chain ends through the exception a stopped stream throws, and
                // nothing else sets ended.
                stream->write(writer, &QDPConnection::HandleIncoming, piece);
            } catch (const std::exception&) {
                *ended = true;
                return;
            }
            // The function holds only a weak pointer to itself; a shared one would form a cycle
            // and never be freed. The round's own next keeps it alive, so next has to outlast the
            // chain.
            if (const auto again = weakNext.lock()) {
                stream->AfterWrite(*again);
            }
        };
        boost::asio::post(Network(), *next);
        // Two starts show that the chain feeds itself: the first comes from the post, the second
        // can only come through AfterWrite.
        ASSERT_TRUE(test::eventually([&] { return *starts >= 2; }, test::kHangGuard));
        const int seen = *starts;
        ASSERT_TRUE(test::eventually([&] { return *starts != seen; }, test::kHangGuard));
        // A write has just begun: the stop comes a little later each round.
        for (volatile int spin = 0; spin < round * 7 % 400; spin = spin + 1) {
        }
        // The pause before this grows by 7 steps a round and wraps below 400: round 1 spins 7
        // steps, round 57 spins 399, round 58 starts over at 6. No two of the 300 rounds share a
        // length, as 7 and 400 have no common factor.
        stream->stop();
        ASSERT_TRUE(peer.ReadsEnd()) << "round " << round;
        // Must be waited for before the round ends. Once next is gone the weak pointer no longer
        // locks, and the chain would stop without ever setting ended; the handler also refers to
        // piece, a local of this test.
        ASSERT_TRUE(test::eventually([&] { return ended->load(); }, test::kHangGuard)) << "round " << round;
    }
}

TEST_F(TcpStreamTest, ANameThatDoesNotResolveGivesTheOwnerNothingBeforeTheConstructorReturns)
{
    RecordingOwner owner;
    test::LogCapture log(0);
    // The host is a numeric address, so it is the service name that fails to resolve. With no
    // address to try there is no stream either, and the owner gets a null pointer.
    tcp_client client(&owner, kOnConnection, Network(), L"127.0.0.1", L"no-such-service");
    // Called on this thread, before the constructor returned.
    ASSERT_EQ(owner.Streams().size(), 1u);
    EXPECT_EQ(owner.Streams()[0], nullptr);
    EXPECT_EQ(owner.Threads()[0], std::this_thread::get_id());
    EXPECT_EQ(client.stream(), nullptr);
    const auto texts = log.Texts();
    EXPECT_EQ(countStartingWith(texts, "tcp_AsyncStream: exception: "), 1u);
    EXPECT_EQ(countStartingWith(texts, "tcp_client: not connected: "), 1u);
}

TEST_F(TcpStreamTest, ARefusedPortGivesTheOwnerAStoppedStreamAfterOneFailureLine)
{
    const unsigned short port = test::FreePort();  // nothing listens there
    RecordingOwner owner;
    test::LogCapture log(0);
    tcp_client client(&owner, kOnConnection, Network(), L"127.0.0.1", port);
    ASSERT_TRUE(owner.WaitFor(1));
    // Lets handlers already queued on the Network thread run, so that a second call to the owner
    // would show up in the count below.
    RunOn(Network());
    ASSERT_EQ(owner.Streams().size(), 1u);
    const auto stream = owner.Streams()[0];
    // Unlike a name that does not resolve, a refused connect still hands over a stream object; the
    // owner has to ask isOpen() and not just test for null.
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_TRUE(stream->isStopped());
    EXPECT_EQ(countStartingWith(log.Texts(), "tcp_AsyncStream: handle_connect failed: "), 1u);
}

TEST_F(TcpStreamTest, WhenTheFirstAddressRefusesTheNextIsTried)
{
    // No host resolves to ::1 and 127.0.0.1 in that order.
    boost::asio::io_context context;
    // The order is taken from the resolver itself, because the client is given the same name and
    // should meet the addresses in the same order: the first must refuse, the second must answer.
    tcp::resolver resolver(context);
    const auto results = resolver.resolve("", "0", boost::asio::ip::resolver_base::flags());
    std::vector<tcp::endpoint> addresses;
    for (const auto& entry : results) {
        addresses.push_back(entry.endpoint());
    }
    if (addresses.size() < 2) {
        GTEST_SKIP() << "the host resolves the empty name to one address only";
    }
    // Only the second address listens, on a port nothing holds on the first.
    tcp::endpoint listening = addresses[1];
    listening.port(test::FreePort());
    tcp::acceptor second(context);
    boost::system::error_code error;
    // The calls that take an error code are used so that a host unable to listen on this address
    // skips the test instead of failing it with an exception.
    second.open(listening.protocol(), error);
    if (!error) {
        second.bind(listening, error);
    }
    if (!error) {
        second.listen(boost::asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        GTEST_SKIP() << "the second address cannot listen: " << error.message();
    }
    const unsigned short port = second.local_endpoint().port();

    RecordingOwner owner;
    test::LogCapture log(0);
    // Nothing ever accepts on the listening socket. The kernel completes the connection from the
    // backlog, which is enough for the client's connect to succeed.
    tcp_client client(&owner, kOnConnection, Network(), L"", port);
    ASSERT_TRUE(owner.WaitFor(1));
    RunOn(Network());
    ASSERT_EQ(owner.Streams().size(), 1u);
    const auto stream = owner.Tcp(0);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isOpen());
    EXPECT_EQ(stream->peer(), AsyncStream::EndpointText(tcp::endpoint(addresses[1].address(), port)));
    // A refusal followed by a successful address is not logged as a failed connect; the line
    // appears once in the test where the only address refuses.
    EXPECT_EQ(countStartingWith(log.Texts(), "tcp_AsyncStream: handle_connect failed: "), 0u);
}

TEST_F(TcpStreamTest, StoppingAClientStopsItsStreamAndSaysSoOnlyWhenItHasOne)
{
    RecordingOwner owner;
    {
        tcp_client unresolved(&owner, kOnConnection, Network(), L"127.0.0.1", L"no-such-service");
        // Captured only after construction, so the lines about the failed resolve are not counted
        // against stop().
        test::LogCapture log(2);
        unresolved.stop();
        EXPECT_TRUE(log.Texts().empty());
    }
    RecordingOwner serverOwner;
    tcp_server server(&serverOwner, kOnConnection, Network(), 0);
    tcp_client connected(&owner, kOnConnection, Network(), L"127.0.0.1", server.port());
    // The owner serves both clients: entry 0 is the null stream of the unresolved one, so the
    // connected stream is the second entry, Tcp(1).
    ASSERT_TRUE(owner.WaitFor(2));
    const auto stream = owner.Tcp(1);
    ASSERT_NE(stream, nullptr);
    test::LogCapture log(0);
    connected.stop();
    EXPECT_TRUE(stream->isStopped());
    EXPECT_FALSE(stream->isOpen());
    // The client lets go of its stream when stopped. The test's own pointer, taken before, is what
    // allows the stream to be examined afterwards.
    EXPECT_EQ(connected.stream(), nullptr);
    EXPECT_EQ(countStartingWith(log.Texts(), "tcp_client: client stopped"), 1u);
}

TEST_F(TcpStreamTest, AConnectEndingAfterItsClientStoppedCallsNothing)
{
    // A context of its own, run only once the client is gone.
    boost::asio::io_context context;
    const unsigned short port = test::FreePort();  // nothing listens there
    RecordingOwner owner;
    test::LogCapture log(0);
    {
        tcp_client client(&owner, kOnConnection, context, L"127.0.0.1", port);
        // The stream exists as soon as the constructor returns, with the connect still pending
        // because nobody has run the context yet.
        ASSERT_NE(client.stream(), nullptr);
    }
    // Returns once no work is left, so the connect has ended by the time of the checks. The owner
    // and the log are still alive here, and a late call or failure line would be recorded.
    context.run();
    EXPECT_TRUE(owner.Streams().empty());
    EXPECT_EQ(countStartingWith(log.Texts(), "tcp_AsyncStream: handle_connect failed: "), 0u);
}

}  // namespace
}  // namespace tavorin
