// The forwarding registry, peers and their ids, the check and reconnect on
// the manual clock, the buffer file for absent peers, the peer's console
// reading lines, and tear-down.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ForwardingSupport.h"
#include "data/DataBuffer.h"
#include "data/Strings.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "io/network/StreamReader.h"
#include "io/network/TcpStream.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::countStartingWith;
using test::LogCapture;
using test::Peer;
using namespace std::chrono_literals;

// Reads the whole file byte for byte. A file that can't be opened gives an empty string and no
// error, so a comparison with the expected text simply fails.
std::string socketForwardingReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sample-like lines of many lengths, a megabyte in all.
std::string megabyteOfLines()
{
    std::string lines;
    // The size is checked before each append, so the result is at least 1,000,000 bytes and ends
    // with a complete line.
    for (int line = 0; lines.size() < 1000000; ++line) {
        lines += "sample:s:" + std::to_string(line) + "," + std::string(static_cast<std::size_t>(line % 61), 'v') + "\n";
    }
    return lines;
}

// The descriptors of this process open on the file.
std::vector<std::string> descriptorsOn(const std::string& file)
{
    // The links under /proc/self/fd hold absolute paths, so the relative name has to be resolved
    // first. canonical throws if the file does not exist, so call this only once the file has been
    // written.
    const auto target = std::filesystem::canonical(file);
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor can be closed between listing it and reading its link. The error code
        // overload then returns an empty path, which does not match the target, where the other
        // overload would throw.
        std::error_code gone;
        if (std::filesystem::read_symlink(entry.path(), gone) == target) {
            // The descriptor's number is kept as text, so two results can be compared to see
            // whether the same descriptor is still the one open.
            found.push_back(entry.path().filename());
        }
    }
    return found;
}

class SocketForwardingTest : public test::ForwardingTest {};

TEST_F(SocketForwardingTest, RegistryKeepsOneEndpointPerHostAndPort)
{
    const unsigned short port = test::FreePort();
    const auto first = Server(port);
    // Message type, delay and filter all differ from the first call, but host and port are the
    // same. The existing endpoint is returned and keeps its first settings, as the message type
    // below shows.
    const auto second = Server(port, MESSAGE_BINARY, 3, StreamFilter(SAMPLING_ALL, false, false, false, true));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->Settings().messageType, MESSAGE_TEXT);
    EXPECT_TRUE(SocketHandler::FindSocket(L"", port));
    // The host is compared as written: the server was registered under the empty host, so
    // "localhost" does not find it even with the same port.
    EXPECT_FALSE(SocketHandler::FindSocket(L"localhost", port));
    EXPECT_TRUE(SocketHandler::RemoveSocket(L"", port));
    EXPECT_FALSE(SocketHandler::FindSocket(L"", port));
    // Removing an endpoint that was never registered also reports success, so callers need not
    // look it up first.
    EXPECT_TRUE(SocketHandler::RemoveSocket(L"nobody", 1));
    EXPECT_TRUE(NetworkRemoveConnection(L"nobody", 1));
}

TEST_F(SocketForwardingTest, PortZeroIsRefusedYetRegistered)
{
    LogCapture log(1);
    // This goes through the API function and not the fixture's Server, so no manual clock is
    // passed in. The capture already exists, because the refusal is logged while the endpoint is
    // being set up.
    const auto endpoint = NetworkUpdateConnection(SocketSettings(L"", 0, MESSAGE_TEXT, 0), StreamFilter());
    ASSERT_TRUE(endpoint);
    EXPECT_TRUE(NetworkFindConnection(L"", 0));
    EXPECT_EQ(std::static_pointer_cast<SocketConnection>(endpoint)->ListeningPort(), 0);
    EXPECT_EQ(countStartingWith(log.Texts(), "Refusing to start TCP/IP socket on port 0"), 1u);
}

TEST_F(SocketForwardingTest, BusyPortThrowsAndRegistersNothing)
{
    boost::asio::io_context context;
    // Port 0 lets the system pick a free port, and the open acceptor then holds it for the whole
    // test, so no other process can take or release it in between.
    boost::asio::ip::tcp::acceptor holder(context, {boost::asio::ip::address_v4::loopback(), 0});
    const unsigned short port = holder.local_endpoint().port();
    // The server listens on both loopback addresses where it can.
    boost::asio::ip::tcp::acceptor holder6(context);
    // Each IPv6 step reports through the error code and is skipped after a failure. On a machine
    // without IPv6 the IPv4 acceptor alone keeps the port busy.
    boost::system::error_code noIPv6;
    holder6.open(boost::asio::ip::tcp::v6(), noIPv6);
    if (!noIPv6) {
        holder6.bind({boost::asio::ip::address_v6::loopback(), port}, noIPv6);
    }
    if (!noIPv6) {
        holder6.listen(boost::asio::socket_base::max_listen_connections, noIPv6);
    }
    LogCapture log(-2);
    EXPECT_THROW(Server(port), std::exception);
    // The failed start must not leave an entry behind, or a later request for this port would be
    // handed an endpoint that does not listen.
    EXPECT_FALSE(SocketHandler::FindSocket(L"", port));
    SocketHandler::RemoveAll();
}

TEST_F(SocketForwardingTest, APortAboveTheRangeStartsNothing)
{
    LogCapture log(0);
    const auto endpoint = Server(0);
    // 65536 + 80 is 65616, which cut down to 16 bits would be 80. The range has to be checked on
    // the wide value, before any narrowing, or the server would open port 80.
    const auto wide = SocketHandler::UpdateSocket(SocketSettings(L"", 65536 + 80, MESSAGE_TEXT, 0), {}, clock);
    EXPECT_EQ(wide->ListeningPort(), 0) << "not port 80";
    // The refusal for port 0 above has a different wording ("on port 0"), so only the wide port
    // counts here.
    EXPECT_EQ(countStartingWith(log.Texts(), "Refusing to start TCP/IP socket: port=65616 out of range[1,65535]"), 1u);
}

TEST_F(SocketForwardingTest, PeersAreBoundedAndEachLeavesNothingBehind)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    std::vector<std::unique_ptr<Peer>> peers;
    for (std::uint32_t id = 0; id < SocketConnection::kMaxPeers; ++id) {
        peers.push_back(std::make_unique<Peer>(port));
        // Waiting for each peer before connecting the next makes the ids follow the order of
        // connection, from 0 to kMaxPeers - 1.
        ASSERT_TRUE(HasPeer(*endpoint, id));
    }
    // The name is copied while the reader exists, since it is still needed after the peer and its
    // reader are gone.
    const std::wstring name = endpoint->GetReader(0)->GetName();
    EXPECT_TRUE(DataBuffer::HasBufferSize(name));
    Peer extra(port);
    // A peer over the limit is still accepted at the TCP level, is told the reason in one line and
    // is then disconnected, so it sees text followed by the end of the stream.
    EXPECT_EQ(extra.ReadLine(), "Refused: too many peers at once\n");
    EXPECT_TRUE(extra.ReadsEnd());
    for (const auto& peer : peers) {
        peer->Close();
    }
    for (std::uint32_t id = 0; id < SocketConnection::kMaxPeers; ++id) {
        ASSERT_TRUE(PeerClosed(*endpoint, id));
    }
    // Closing alone does not release what is noted under the peer's name; the check does. The
    // manual clock makes it due without real waiting.
    clock->Advance(SocketConnection::kCheckDelay);
    EXPECT_TRUE(test::WaitUntil([&] { return !DataBuffer::HasBufferSize(name); }))
        << "the size noted for the peer's name is freed with it";
    Peer again(port);
    // The check found no peer left, so numbering starts again and the new peer gets id 0.
    EXPECT_TRUE(HasPeer(*endpoint, 0));
}

TEST_F(SocketForwardingTest, AClosedPeerFreesItsPlaceAtOnce)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    // The check never comes: the clock stands still.
    for (int cycle = 0; cycle < 300; ++cycle) {
        Peer peer(port);
        peer.Write("help help\n");
        // The answer proves that the peer was let in. If closed peers kept their places until a
        // check, the cycles beyond kMaxPeers would read the refusal line here instead.
        ASSERT_EQ(peer.ReadLine(), "Use \"help\", or \"help <command>\" for more help:\n") << "cycle " << cycle;
    }
}

TEST_F(SocketForwardingTest, PeerIdsRestartOnlyWhenACheckFindsNoPeer)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    LogCapture log(0);
    {
        Peer first(port);
        ASSERT_TRUE(HasPeer(*endpoint, 0));
        Peer second(port);
        ASSERT_TRUE(HasPeer(*endpoint, 1));
        first.Close();
        second.Close();
        ASSERT_TRUE(PeerClosed(*endpoint, 0));
        ASSERT_TRUE(PeerClosed(*endpoint, 1));
    }
    Peer third(port);
    // Ids 0 and 1 are closed, but no check has run since, so the count goes on and the third peer
    // gets 2. An id is not reused just because its peer has left.
    ASSERT_TRUE(HasPeer(*endpoint, 2));
    third.Close();
    ASSERT_TRUE(PeerClosed(*endpoint, 2));
    clock->Advance(SocketConnection::kCheckDelay);
    Peer fourth(port);
    EXPECT_TRUE(HasPeer(*endpoint, 0));
    const auto texts = log.Texts();
    // One message for each of the three closed peers; the fourth is still connected when the texts
    // are taken.
    EXPECT_EQ(countStartingWith(texts, "StreamReader:HandleIncoming error="), 3u);
    EXPECT_EQ(countStartingWith(texts, "Closed peer=127.0.0.1:"), 3u);
    EXPECT_TRUE(SocketHandler::FindSocket(L"", port)) << "a server keeps listening";
}

TEST_F(SocketForwardingTest, ClientWithoutDelayLeavesAtTheCheck)
{
    // The two hosts fail in different ways: nothing listens on the free loopback port, so the
    // connect fails, while "bad host" yields no connection at all. Both must end the same way.
    for (const std::wstring host : {L"127.0.0.1", L"bad host"}) {
        SCOPED_TRACE(utils::wstr2str(host));
        const unsigned short port = test::FreePort();
        LogCapture log(0);
        SocketHandler::UpdateSocket(SocketSettings(host, port, MESSAGE_TEXT, 0), StreamFilter(), clock);
        // A pending timer shows that the check has been scheduled. Advancing the clock earlier
        // would use up the time before there was anything to fall due.
        ASSERT_TRUE(test::WaitUntil([&] { return clock->PendingCount() > 0; }));
        EXPECT_TRUE(SocketHandler::FindSocket(host, port));
        // One millisecond short of the delay the client must still be registered; the next
        // millisecond makes the check due, and with a delay of 0 it removes the client instead of
        // retrying.
        clock->Advance(SocketConnection::kCheckDelay - 1ms);
        EXPECT_TRUE(SocketHandler::FindSocket(host, port));
        clock->Advance(1ms);
        EXPECT_FALSE(SocketHandler::FindSocket(host, port));
        if (host == L"127.0.0.1") {
            EXPECT_EQ(countStartingWith(log.Texts(), "Cannot connect to 127.0.0.1:" + std::to_string(port)), 1u);
        } else {
            EXPECT_EQ(countStartingWith(log.Texts(), "OnConnection connection is nullptr"), 1u);
        }
    }
}

TEST_F(SocketForwardingTest, ClientWithDelayRetriesAfterEachFailure)
{
    for (const std::wstring host : {L"127.0.0.1", L"bad host"}) {
        SCOPED_TRACE(utils::wstr2str(host));
        const unsigned short port = test::FreePort();
        const std::string restart = "Restarting client connection to host=\"" + utils::wstr2str(host) +
                                    "\", port=" + std::to_string(port);
        LogCapture log(0);
        SocketHandler::UpdateSocket(SocketSettings(host, port, MESSAGE_TEXT, 5), StreamFilter(), clock);
        for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
            ASSERT_TRUE(test::WaitUntil([&] { return clock->PendingCount() > 0; }));
            // Each round takes two delays in turn: the check notices the failure after
            // kCheckDelay, and the restart follows 5 seconds later, the delay given in the
            // settings. Two rounds therefore log two restarts.
            clock->Advance(SocketConnection::kCheckDelay);
            clock->Advance(5s - 1ms);
            clock->Advance(1ms);
        }
        // Unlike a client without delay, this one stays registered through its failures and has to
        // be removed explicitly.
        EXPECT_TRUE(SocketHandler::FindSocket(host, port));
        SocketHandler::RemoveSocket(host, port);
        EXPECT_EQ(countStartingWith(log.Texts(), restart), 2u);
    }
}

TEST_F(SocketForwardingTest, PeerThatStopsReadingLosesItsPendingText)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    Peer peer(port, 4096);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    LogCapture log(0);
    const std::wstring chunk(9999, L'z');
    // 1500 lines of 10,000 characters, newline included, make 15 million characters that the peer
    // never reads, so the pending text must reach its limit.
    for (int i = 0; i < 1500; ++i) {
        endpoint->SendString(L"s", chunk + L"\n");
    }
    // RunOn also serves as a barrier: it returns once the Network thread has had its turn after
    // the lines queued above. A default thread id means that this did not happen in time.
    const bool taken = RunOn(test::Network()) != std::thread::id();
    // Ends the capture, which would swallow the message of a failed wait.
    const auto texts = log.Texts();
    ASSERT_TRUE(taken) << "the Network thread did not take the lines in time";
    EXPECT_GE(countStartingWith(texts, "Size="), 1u);
    for (const auto& text : texts) {
        // rfind with position 0 is a prefix test. Each size message must be about a reset of peer
        // 0, not some other size complaint.
        if (text.rfind("Size=", 0) == 0) {
            EXPECT_NE(text.find(" high, resetting: ConnectionID=0"), std::string::npos) << text;
        }
    }
}

TEST_F(SocketForwardingTest, TextForAbsentPeersWaitsInTheBufferFile)
{
    const unsigned short port = test::FreePort();
    const std::string file = "." + std::to_string(port) + ".buf";
    // The last argument is the delay. A value above 0 makes the server keep text for absent peers
    // in a file named after the port; with 0 the text is dropped.
    const auto endpoint = Server(port, MESSAGE_TEXT, 1);
    endpoint->StatusUpdate(L"a", true, L"");
    endpoint->StatusUpdate(L"b", true, L"");
    endpoint->StatusUpdate(L"c", true, L"");
    // Appended in one batch at the Network thread's next turn.
    RunOn(test::Network());
    EXPECT_EQ(socketForwardingReadFile(file), "a:state=open,feedback=\nb:state=open,feedback=\nc:state=open,feedback=\n");
    Peer peer(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    // Sent while the kept text may still be on its way to the peer, so this line must queue behind
    // a, b and c and not overtake them.
    endpoint->StatusUpdate(L"d", false, L"");
    EXPECT_EQ(peer.ReadLine(), "a:state=open,feedback=\n");
    EXPECT_EQ(peer.ReadLine(), "b:state=open,feedback=\n");
    EXPECT_EQ(peer.ReadLine(), "c:state=open,feedback=\n");
    EXPECT_EQ(peer.ReadLine(), "d:state=closed,feedback=\n");
    EXPECT_TRUE(test::WaitUntil([&] { return !std::filesystem::exists(file); }))
        << "deleted once its last byte was written";
}

// Each append of kept text is a write to the file opened for the first one,
// not an open, checks and a close.
TEST_F(SocketForwardingTest, KeptTextGoesToTheFileKeptOpenBetweenAppends)
{
    const unsigned short port = test::FreePort();
    const std::string file = "." + std::to_string(port) + ".buf";
    const auto endpoint = Server(port, MESSAGE_TEXT, 1);
    endpoint->StatusUpdate(L"first", true, L"");
    RunOn(test::Network());
    const auto open = descriptorsOn(file);
    ASSERT_EQ(open.size(), 1u) << "the kept file is not open between appends";
    std::string expected = "first:state=open,feedback=\n";
    for (int line = 0; line < 2000; ++line) {
        endpoint->StatusUpdate(L"more", true, std::to_wstring(line));
        expected += "more:state=open,feedback=" + std::to_string(line) + "\n";
    }
    RunOn(test::Network());
    // After 2000 more lines the same single descriptor is open. A second open of the file would
    // show up as an extra entry.
    EXPECT_EQ(descriptorsOn(file), open);
    // With the comparison inside EXPECT_TRUE, a mismatch prints the short message and not both
    // long strings.
    EXPECT_TRUE(socketForwardingReadFile(file) == expected) << "not every line, in order";
}

TEST_F(SocketForwardingTest, AReturningPeerGetsAMegabyteBufferWholeAndThenNewLines)
{
    const unsigned short port = test::FreePort();
    const std::string file = "." + std::to_string(port) + ".buf";
    const std::string buffered = megabyteOfLines();
    // Written before the server exists, as if left by an earlier run. The temporary stream is
    // closed at the end of this statement, so the whole text is on disk when the server starts.
    std::ofstream(file, std::ios::binary) << buffered;
    LogCapture log(0);
    const auto endpoint = Server(port, MESSAGE_TEXT, 1);
    Peer peer(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    endpoint->StatusUpdate(L"late", true, L"");
    const std::string got = peer.ReadBytes(buffered.size());
    EXPECT_EQ(got.size(), buffered.size());
    EXPECT_TRUE(got == buffered) << "not byte for byte";
    EXPECT_EQ(peer.ReadLine(), "late:state=open,feedback=\n");
    EXPECT_TRUE(test::WaitUntil([&] { return !std::filesystem::exists(file); }));
    // Replaying a megabyte must not trip the limit on pending text, which would reset the peer and
    // lose part of the replay.
    EXPECT_EQ(countStartingWith(log.Texts(), "Size="), 0u);
}

// Peers that read nothing for now keep the replay going: one present when it
// starts leaves, and others join during it and after the first left. Every
// open peer gets all the kept text once, from its start, before its live
// lines; with none open, what the leaving one did not take stays for the next.
TEST_F(SocketForwardingTest, KeptTextStaysUntilEveryOpenPeerTookItAll)
{
    const struct {
        const char* name;
        bool anotherAtTheStart;
        bool joinsDuringTheReplay;
    } cases[] = {
        {"one joins during the replay", false, true},
        {"another present at the start, one joins during the replay", true, true},
        {"none open when the first leaves", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const unsigned short port = test::FreePort();
        const std::string file = "." + std::to_string(port) + ".buf";
        const std::string buffered = megabyteOfLines();
        std::ofstream(file, std::ios::binary) << buffered;
        const auto endpoint = Server(port, MESSAGE_TEXT, 1);
        // Mirrors the server's numbering: join waits for each peer before counting on, so the
        // leaving peer is always id 0, which the wait for its closing relies on.
        std::uint32_t id = 0;
        // A slow peer's replay, once begun, waits for it in its first piece.
        std::vector<std::shared_ptr<tcp_AsyncStream>> slowStreams;
        const auto join = [&](bool slow) {
            auto peer = std::make_unique<Peer>(port, slow ? 4096 : 0);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
            // return the peer.
            EXPECT_TRUE(HasPeer(*endpoint, id));
            if (slow) {
                slowStreams.push_back(SlowSending(*endpoint, id));
                EXPECT_TRUE(slowStreams.back());
            }
            ++id;
            return peer;
        };
        const auto replaysBegan = [&] {
            for (const auto& stream : slowStreams) {
                // A failed ASSERT here leaves only this lambda, not the test. The null check
                // covers a stream that join could not get.
                ASSERT_TRUE(test::WaitUntil([&] { return stream && stream->isWriting(); }));
            }
        };
        std::vector<std::unique_ptr<Peer>> readers;
        auto leaving = join(true);
        if (row.anotherAtTheStart) {
            readers.push_back(join(true));
        }
        endpoint->StatusUpdate(L"first", true, L"");
        // The replay has to be under way before the next peer joins, or that peer would count as
        // present at the start and the row would not test its case.
        replaysBegan();
        if (row.joinsDuringTheReplay) {
            readers.push_back(join(true));
        }
        endpoint->StatusUpdate(L"second", true, L"");
        replaysBegan();
        leaving->Close();
        ASSERT_TRUE(PeerClosed(*endpoint, 0));
        EXPECT_TRUE(std::filesystem::exists(file)) << "kept for the peers that did not take it all";
        // Joins after the first peer has left. In the last row it is the only reader, so it must
        // get the whole file again, including what the leaving peer had already been sent.
        readers.push_back(join(false));
        endpoint->StatusUpdate(L"third", false, L"");
        endpoint->StatusUpdate(L"end", false, L"");
        // The readers are emptied one after another, so each must receive everything while the
        // later ones have not begun to read. The replay can't depend on all peers moving at the
        // same pace.
        for (const auto& reader : readers) {
            EXPECT_TRUE(reader->ReadBytes(buffered.size()) == buffered) << "not byte for byte";
            EXPECT_EQ(reader->ReadLine(), "first:state=open,feedback=\n");
            EXPECT_EQ(reader->ReadLine(), "second:state=open,feedback=\n");
            EXPECT_EQ(reader->ReadLine(), "third:state=closed,feedback=\n");
            EXPECT_EQ(reader->ReadLine(), "end:state=closed,feedback=\n");
        }
        EXPECT_TRUE(test::WaitUntil([&] { return !std::filesystem::exists(file); }))
            << "deleted once every open peer took its last byte";
        SocketHandler::RemoveAll();
    }
}

TEST_F(SocketForwardingTest, APartialLineLeftByAnEarlierRunIsEndedBeforeTheNextLine)
{
    for (const bool textBeforeThePeer : {false, true}) {
        SCOPED_TRACE(textBeforeThePeer ? "text kept before the peer came" : "the peer came first");
        const unsigned short port = test::FreePort();
        const std::string file = "." + std::to_string(port) + ".buf";
        // "b" has no newline. If the next line were put straight after it, the peer would read
        // "blate:state=open,feedback=" as one line.
        std::ofstream(file, std::ios::binary) << "a\nb";
        LogCapture log(0);
        const auto endpoint = Server(port, MESSAGE_TEXT, 1);
        // The two orders take different paths: either new text is appended to the old file before
        // any peer exists, or the peer is there first and the new text follows the replay. The
        // missing newline must be added once in both.
        if (textBeforeThePeer) {
            endpoint->StatusUpdate(L"early", true, L"");
        }
        Peer peer(port);
        ASSERT_TRUE(HasPeer(*endpoint, 0));
        endpoint->StatusUpdate(L"late", true, L"");
        EXPECT_EQ(peer.ReadLine(), "a\n");
        EXPECT_EQ(peer.ReadLine(), "b\n");
        if (textBeforeThePeer) {
            EXPECT_EQ(peer.ReadLine(), "early:state=open,feedback=\n");
        }
        EXPECT_EQ(peer.ReadLine(), "late:state=open,feedback=\n");
        EXPECT_EQ(countStartingWith(log.Texts(), "FileBuffer " + file + " ended in a partial line"), 1u);
        SocketHandler::RemoveAll();
    }
}

TEST_F(SocketForwardingTest, APeerThatStopsReadingDuringAReplayLeavesItWaiting)
{
    const unsigned short port = test::FreePort();
    const std::string file = "." + std::to_string(port) + ".buf";
    const std::string buffered = megabyteOfLines();
    std::ofstream(file, std::ios::binary) << buffered;
    const auto endpoint = Server(port, MESSAGE_TEXT, 1);
    Peer peer(port, 4096);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    const auto stream = SlowSending(*endpoint, 0);
    ASSERT_TRUE(stream);
    endpoint->StatusUpdate(L"late", true, L"");
    ASSERT_TRUE(test::WaitUntil([&] { return stream->isWriting(); }));
    const std::uint64_t before = endpoint->ReplaySteps();
    for (int turn = 0; turn < 1000; ++turn) {
        RunOn(test::Network());
    }
    // While the peer's write is blocked, the replay has to wait for it to finish. One that tried
    // again at every turn of the Network thread would add up to 1000 steps; one step is allowed
    // for work already in progress.
    EXPECT_LE(endpoint->ReplaySteps() - before, 1u) << "the replay ran while the peer read nothing";
    // Reading is all it takes to get the replay going again; no further update or clock step is
    // needed.
    EXPECT_TRUE(peer.ReadBytes(buffered.size()) == buffered) << "not byte for byte";
    EXPECT_EQ(peer.ReadLine(), "late:state=open,feedback=\n");
    EXPECT_TRUE(test::WaitUntil([&] { return !std::filesystem::exists(file); }));
}

TEST_F(SocketForwardingTest, WithoutDelayTextForAbsentPeersIsLost)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    endpoint->StatusUpdate(L"a", true, L"");
    EXPECT_FALSE(std::filesystem::exists("." + std::to_string(port) + ".buf"));
    Peer peer(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    endpoint->StatusUpdate(L"b", true, L"");
    // That b is the first line read shows that a was dropped, not merely delayed.
    EXPECT_EQ(peer.ReadLine(), "b:state=open,feedback=\n");
}

TEST_F(SocketForwardingTest, RemoveAllClosesPeersAndDeletesBufferFiles)
{
    const unsigned short port = test::FreePort();
    const std::string file = "." + std::to_string(port) + ".buf";
    const auto endpoint = Server(port, MESSAGE_TEXT, 1);
    endpoint->StatusUpdate(L"kept", true, L"");
    RunOn(test::Network());
    ASSERT_TRUE(std::filesystem::exists(file));
    Peer first(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    Peer second(port);
    ASSERT_TRUE(HasPeer(*endpoint, 1));
    SocketHandler::RemoveAll();
    EXPECT_FALSE(SocketHandler::FindSocket(L"", port));
    EXPECT_TRUE(first.ReadsEnd());
    EXPECT_TRUE(second.ReadsEnd());
    // The test's pointer keeps the endpoint alive after it leaves the registry, but its readers
    // are gone, so asking for one throws.
    EXPECT_THROW(endpoint->GetReader(0), std::runtime_error);
    // An update that arrives after the tear-down must do nothing; above all it must not create the
    // buffer file again.
    endpoint->StatusUpdate(L"late", true, L"");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Listener events keep coming while a check falls due and the registry is
// emptied: nothing waits for ever, nothing is touched after it is freed.
TEST_F(SocketForwardingTest, RemoveAllDuringWritesAndADueCheck)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port, MESSAGE_TEXT, 1);
    Peer staying(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    {
        Peer leaving(port);
        ASSERT_TRUE(HasPeer(*endpoint, 1));
    }
    ASSERT_TRUE(PeerClosed(*endpoint, 1));
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; writing && i < 100000; ++i) {
            endpoint->StatusUpdate(L"w", true, std::to_wstring(i));
        }
    });
    clock->Advance(SocketConnection::kCheckDelay);
    SocketHandler::RemoveAll();
    // The writer uses the endpoint and the flag by reference, so it must be stopped and joined
    // before either goes out of scope.
    writing = false;
    writer.join();
    EXPECT_FALSE(SocketHandler::FindSocket(L"", port));
    EXPECT_TRUE(staying.ReadsEnd());
    EXPECT_FALSE(std::filesystem::exists("." + std::to_string(port) + ".buf"));
}

TEST_F(SocketForwardingTest, ConsoleCutsLinesAndKeepsBytesAsCharacters)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    Peer peer(port);
    ASSERT_TRUE(HasPeer(*endpoint, 0));
    LogCapture log(1);
    // "\r" and "\n" each end a line, so "\r\n" yields an extra empty line. The bytes E9 and FF
    // become the characters with those values and appear in the log as UTF-8: C3 A9 and C3 BF.
    peer.Write("abc\r\nx\xE9\xFF\n");
    peer.Close();
    // Waiting for the close makes sure the input has been handled before the log is read.
    ASSERT_TRUE(PeerClosed(*endpoint, 0));
    std::vector<std::string> lines;
    for (const auto& text : log.Texts()) {
        if (text.rfind("Remote input line: ", 0) == 0) {
            lines.push_back(text);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Remote input line: abc", "Remote input line: ",
                                               "Remote input line: x\xC3\xA9\xC3\xBF"}));
}

// The console's link base takes no listener of the link registry: neither
// those for all links nor one waiting for a link named like the peer.
TEST_F(SocketForwardingTest, PeerGoneAtOnceLeavesTheRegistryListenersAlone)
{
    const unsigned short port = test::FreePort();
    const auto endpoint = Server(port);
    // The peer's local port is chosen in advance, so its name is known and a listener can be
    // waiting under that name before it connects.
    const unsigned short peerPort = test::FreePort();
    const std::wstring peerName = L"127.0.0.1:" + std::to_wstring(peerPort);
    const auto waiting = std::make_shared<StreamListener>();
    const auto forAll = std::make_shared<StreamListener>();
    ConnectionHandler::AddListener(peerName, waiting);
    ConnectionHandler::AddListener(L"", forAll);
    // The counts include the registry's own references. If the peer's console took or dropped one
    // of these listeners, the count would change.
    const long waitingHeld = waiting.use_count();
    const long forAllHeld = forAll.use_count();
    {
        Peer peer(port, 0, peerPort);
        ASSERT_TRUE(HasPeer(*endpoint, 0));
        EXPECT_EQ(endpoint->GetReader(0)->GetName(), peerName);
        EXPECT_EQ(waiting.use_count(), waitingHeld);
        EXPECT_EQ(forAll.use_count(), forAllHeld);
    }
    ASSERT_TRUE(PeerClosed(*endpoint, 0));
    clock->Advance(SocketConnection::kCheckDelay);
    EXPECT_THROW(endpoint->GetReader(0), std::runtime_error);
    EXPECT_EQ(waiting.use_count(), waitingHeld);
    // With no peer left, the check does not schedule another one, so an idle server leaves no
    // timer on the clock.
    EXPECT_EQ(clock->PendingCount(), 0u);
    // The registry is reached through static calls, so listeners left in it would carry over into
    // later tests.
    ConnectionHandler::RemoveListener(peerName, waiting);
    ConnectionHandler::RemoveListener(L"", forAll);
}

}  // namespace
}  // namespace tavorin
