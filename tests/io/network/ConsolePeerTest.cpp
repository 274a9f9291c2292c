// Who may drive the console: a loopback peer of another user is refused by
// what the kernel says of its one socket, at one query per peer even in a
// flood of them; a peer from another host needs the token file's secret
// first (and the any-address option writes that file); what a peer types
// reaches the log only with its control characters escaped.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "LoopbackFlood.h"
#include "RemoteConsoleSupport.h"
#include "io/network/ConsoleToken.h"
#include "io/network/PeerOwner.h"
#include "io/network/StreamReader.h"
#include "io/network/TcpServer.h"
#include "support/LogCapture.h"
#include "support/RecordingConsoleLibrary.h"

namespace tavorin {
namespace {

using boost::asio::ip::make_address;
using boost::asio::ip::tcp;

const std::string kTableV4 =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
    "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
    "   2: 0100007F:D431 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n"
    // Closed by its process, the remainder in FIN_WAIT2 and TIME_WAIT (as
    // the kernel prints those: no inode, uid 0); shut down for sending only,
    // still held.
    "   3: 0100007F:D433 0100007F:1F90 05 00000000:00000000 00:00000000 00000000     0        0 0 1\n"
    "   4: 0100007F:D434 0100007F:1F90 06 00000000:00000000 03:00001770 00000000     0        0 0 3 "
    "0000000000000000\n"
    "   5: 0100007F:D435 0100007F:1F90 05 00000000:00000000 00:00000000 00000000  1000        0 6 1\n";
// An IPv6 address is four such words, each with its bytes swapped on its own, so ::1 ends in
// 01000000. Row 1 is an IPv4 peer of a dual-stack server: FFFF0000 before 0100007F is
// ::ffff:127.0.0.1. Port 9C40 is 40000.
const std::string kTableV6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:9C40 00000000000000000000000001000000:1F90 01 00000000:00000000 "
    "00:00000000 00000000    65534        0 4 1\n"
    "   1: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
    "00:00000000 00000000    77        0 5 1\n";

TEST(PeerOwnerTest, TheRowOfThePeersOwnSocketGivesItsUser)
{
    // `socket` is the end whose user is asked for and `remote` the end it talks to. Swapping the
    // two picks the other row of the same connection, which is why the second case gives 0 where
    // the first gives 1000. Plain and IPv4-mapped forms of an address have to match each other in
    // both tables.
    const struct {
        const std::string* table;
        tcp::endpoint socket;
        tcp::endpoint remote;
        std::optional<unsigned> uid;
    } cases[] = {
        {&kTableV4, {make_address("127.0.0.1"), 0xD431}, {make_address("127.0.0.1"), 8080}, 1000u},
        // The accepted end of the same connection belongs to the server.
        {&kTableV4, {make_address("127.0.0.1"), 8080}, {make_address("127.0.0.1"), 0xD431}, 0u},
        {&kTableV4, {make_address("::ffff:127.0.0.1"), 0xD431}, {make_address("127.0.0.1"), 8080}, 1000u},
        {&kTableV4, {make_address("127.0.0.2"), 0xD431}, {make_address("127.0.0.1"), 8080}, std::nullopt},
        {&kTableV6, {make_address("::1"), 40000}, {make_address("::1"), 8080}, 65534u},
        {&kTableV6, {make_address("127.0.0.1"), 0xD432}, {make_address("::ffff:127.0.0.1"), 8080}, 77u},
        {&kTableV6, {make_address("::1"), 40001}, {make_address("::1"), 8080}, std::nullopt},
        {&kTableV4, {make_address("127.0.0.1"), 0xD433}, {make_address("127.0.0.1"), 8080}, std::nullopt},
        {&kTableV4, {make_address("127.0.0.1"), 0xD434}, {make_address("127.0.0.1"), 8080}, std::nullopt},
        {&kTableV4, {make_address("127.0.0.1"), 0xD435}, {make_address("127.0.0.1"), 8080}, 1000u},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.socket.address().to_string() + " " + std::to_string(row.socket.port()));
        EXPECT_EQ(SocketOwnerInTable(*row.table, row.socket, row.remote), row.uid);
    }
    // The eighth field is the uid. A value of -5 must give no user rather than wrap to a large
    // unsigned number.
    EXPECT_EQ(SocketOwnerInTable("0: 0100007F:D431 0100007F:1F90 01 0:0 0:0 0 -5\n",
                                 {make_address("127.0.0.1"), 0xD431}, {make_address("127.0.0.1"), 8080}),
              std::nullopt);
    // The local address has two hex digits where an IPv4 row has eight, so it must not be read as
    // 127.0.0.1.
    EXPECT_EQ(SocketOwnerInTable("0: 7F:D431 0100007F:1F90 01 0:0 0:0 0 5\n", {make_address("127.0.0.1"), 0xD431},
                                 {make_address("127.0.0.1"), 8080}),
              std::nullopt);
    // No inode column, or not a number: nobody vouches for the row.
    for (const char* rest : {"", " 0", " 0 x", " 0 -1"}) {
        // The text appended stands after the uid, where the timeout and then the inode follow: the
        // first ending lacks both, the second has only the timeout, and the last two have an inode
        // that is no unsigned number. The addresses, ports and uid 1000 fit in all four.
        EXPECT_EQ(SocketOwnerInTable(std::string("0: 0100007F:D431 0100007F:1F90 01 0:0 0:0 0 1000") + rest + "\n",
                                     {make_address("127.0.0.1"), 0xD431}, {make_address("127.0.0.1"), 8080}),
                  std::nullopt)
            << rest;
    }
}

// A reply of the kernel to one sock_diag query, as it comes from the socket.
struct DiagReply {
    // The message follows its header without a gap, 16 and 72 bytes, so the struct can be handed
    // over as the raw 88 bytes of a datagram.
    nlmsghdr header;
    inet_diag_msg message;
};

// Builds a reply with only the fields these cases differ in. The addresses stay zero, so a reply
// is told from that of another connection by its two ports alone.
DiagReply diagReply(std::uint8_t state, std::uint32_t inode, std::uint32_t uid, unsigned short socketPort,
                    unsigned short remotePort)
{
    DiagReply reply{};
    // The netlink length counts the header too. It equals the size of the whole struct, which the
    // test of a cut reply below relies on.
    reply.header.nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_msg));
    reply.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    reply.message.idiag_family = AF_INET;
    reply.message.idiag_state = state;
    reply.message.idiag_inode = inode;
    reply.message.idiag_uid = uid;
    // The ports inside a socket id are in network byte order, unlike the host-order ports that
    // SocketOwnerInReply is given.
    reply.message.id.idiag_sport = htons(socketPort);
    reply.message.id.idiag_dport = htons(remotePort);
    return reply;
}

TEST(PeerOwnerTest, TheKernelsReplyNamesAnOwnerOnlyForASocketAProcessHolds)
{
    // The kernel's numbers for TCP states, the same that the tables above print in hex as 01, 05,
    // 06 and 0A.
    constexpr std::uint8_t established = 1, finWait2 = 5, timeWait = 6, listening = 10;
    const struct {
        const char* name;
        DiagReply reply;
        std::optional<unsigned> uid;
        // Tells a socket its process has closed from the other replies without a user: the
        // listener and the other connection have no uid either, yet are not closed.
        bool closed;
    } cases[] = {
        {"connected", diagReply(established, 4711, 1000, 40000, 8080), 1000u, false},
        {"shut down for sending, still held", diagReply(finWait2, 4712, 1000, 40000, 8080), 1000u, false},
        {"closed by its process: uid 0 says nothing", diagReply(finWait2, 0, 0, 40000, 8080), std::nullopt, true},
        {"the remainder in TIME_WAIT", diagReply(timeWait, 0, 0, 40000, 8080), std::nullopt, true},
        {"a listener", diagReply(listening, 4713, 0, 40000, 0), std::nullopt, false},
        {"another connection", diagReply(established, 4714, 1000, 40001, 8080), std::nullopt, false},
    };
    // The inode decides, not the state: FIN_WAIT2 with inode 4712 names uid 1000, while the same
    // state with inode 0 names nobody, although its uid field holds a readable 0.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const SocketOwnerQuery owner = SocketOwnerInReply(&row.reply, sizeof row.reply, 40000, 8080);
        EXPECT_TRUE(owner.answered);
        // A reply about the wrong socket still counts as answered and found. Only the uid is
        // withheld, as for local port 40001 where 40000 was asked.
        EXPECT_TRUE(owner.found);
        EXPECT_EQ(owner.uid, row.uid);
        EXPECT_EQ(owner.closed, row.closed);
    }
    const DiagReply whole = diagReply(established, 4711, 1000, 40000, 8080);
    // One byte less than the header announces, 87 of 88. The uid lies within the bytes that are
    // there, but a cut reply counts as no answer at all.
    const SocketOwnerQuery cut = SocketOwnerInReply(&whole, sizeof whole - 1, 40000, 8080);
    EXPECT_FALSE(cut.answered);
    EXPECT_FALSE(cut.uid);

    // A netlink error comes as a header of its own type followed by the error record, in place of
    // a socket message.
    struct {
        nlmsghdr header;
        nlmsgerr error;
    } error{};
    error.header.nlmsg_len = NLMSG_LENGTH(sizeof(nlmsgerr));
    error.header.nlmsg_type = NLMSG_ERROR;
    // ENOENT is an answer, namely that there is no such socket; EPERM says nothing about the
    // socket, so the query counts as unanswered. Neither may yield a user. The kernel sends these
    // codes negated.
    for (const auto& [code, answered] : std::vector<std::pair<int, bool>>{{-ENOENT, true}, {-EPERM, false}}) {
        error.error.error = code;
        const SocketOwnerQuery owner = SocketOwnerInReply(&error, sizeof error, 40000, 8080);
        EXPECT_EQ(owner.answered, answered) << code;
        EXPECT_FALSE(owner.found);
        EXPECT_FALSE(owner.uid);
    }
}

// A connection the listener has not accepted yet, its peer closed (as a
// client that sends a line and closes at once) or shut down for sending.
TEST(PeerOwnerTest, APeerThatClosedItsSocketBeforeTheCheckHasNoOwner)
{
    boost::asio::io_context context;
    // Port 0 lets the system choose a free one, read back below. The acceptor never accepts: the
    // kernel completes the connection in the listen queue, which is enough for the client to
    // connect, write and close.
    tcp::acceptor acceptor(context, {make_address("127.0.0.1"), 0});
    const tcp::endpoint ours = acceptor.local_endpoint();
    // Reads the table anew at each call, since the rows change when the client closes. This file
    // lists IPv4 sockets only, which suits the loopback address used here.
    const auto tables = [] {
        std::ostringstream text;
        text << std::ifstream("/proc/net/tcp").rdbuf();
        return text.str();
    };
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "shut down for sending");
        tcp::socket client(context);
        client.connect(ours);
        boost::asio::write(client, boost::asio::buffer(std::string("help\n")));
        // Has to be read before the close, because a closed socket can no longer tell its
        // endpoint.
        const tcp::endpoint peer = client.local_endpoint();
        if (close) {
            client.close();
        } else {
            client.shutdown(tcp::socket::shutdown_send);
        }
        const SocketOwnerQuery owner = AskSocketOwner(peer, ours);
        // Found even after the close: the kernel still keeps a remainder of the connection, so
        // `closed` and the absent uid are what tell the two cases apart.
        EXPECT_TRUE(owner.found);
        EXPECT_EQ(owner.closed, close);
        const std::optional<unsigned> expected = close ? std::nullopt : std::optional<unsigned>(::geteuid());
        EXPECT_EQ(owner.uid, expected);
        EXPECT_EQ(SocketOwnerInTable(tables(), peer, ours), expected) << "the tables where sock_diag is missing";
        // Whoever runs the server, root included.
        for (const unsigned server : {::geteuid(), 0u}) {
            // Owner needs both a socket still held and a server of the same user. With tests run
            // as uid 1000, the held socket gives Owner for server 1000 and Stranger for server 0;
            // the closed one gives Stranger for both, so the remainder's uid 0 is not taken for
            // root.
            EXPECT_EQ(ClassifyPeer(peer, ours, server), close || server != ::geteuid() ? PeerKind::Stranger : PeerKind::Owner);
        }
    }
}

TEST(PeerOwnerTest, OnlyLoopbackPeersAreLookedUp)
{
    // These addresses are reserved for documentation and no connection exists between them, so
    // Remote must follow from the peer's address alone.
    const tcp::endpoint ours(make_address("192.0.2.1"), 8080);
    EXPECT_EQ(ClassifyPeer({make_address("192.0.2.7"), 5000}, ours, ::geteuid()), PeerKind::Remote);
    // The form in which a dual-stack server sees an IPv4 peer; it must be judged by the IPv4
    // address inside.
    EXPECT_EQ(ClassifyPeer({make_address("::ffff:192.0.2.7"), 5000}, ours, ::geteuid()), PeerKind::Remote);
    // No such connection: nobody can vouch for it.
    EXPECT_EQ(ClassifyPeer({make_address("127.0.0.1"), 1}, {make_address("127.0.0.1"), 2}, ::geteuid()),
              PeerKind::Stranger);
}

TEST(PeerOwnerTest, TheKernelNamesTheUserOfOneConnection)
{
    boost::asio::io_context context;
    const struct {
        const char* name;
        tcp::endpoint listen;
        // Used for IPv6 listeners only. The dual-stack case needs it off, or the IPv4 client could
        // not reach the listener.
        bool v6Only;
        boost::asio::ip::address connectTo;
    } cases[] = {
        {"IPv4", {make_address("127.0.0.1"), 0}, true, make_address("127.0.0.1")},
        {"IPv6", {make_address("::1"), 0}, true, make_address("::1")},
        {"IPv4 to a dual-stack server", {make_address("::"), 0}, false, make_address("127.0.0.1")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        tcp::acceptor acceptor(context);
        boost::system::error_code missing;
        acceptor.open(row.listen.protocol(), missing);
        // The option exists on IPv6 sockets only and has to be set before the bind.
        if (!missing && row.listen.protocol() == tcp::v6()) {
            acceptor.set_option(boost::asio::ip::v6_only(row.v6Only));
        }
        // `missing` carries the first failure along: a failed open skips the bind, and either
        // failure skips the case.
        if (!missing) {
            acceptor.bind(row.listen, missing);
        }
        if (missing) {
            continue;  // the host lacks the family
        }
        acceptor.listen();
        tcp::socket client(context);
        // One thread can connect first and accept afterwards, because the kernel completes the
        // connection from the listen queue.
        client.connect({row.connectTo, acceptor.local_endpoint().port()});
        tcp::socket accepted(context);
        acceptor.accept(accepted);

        // Both endpoints are taken from the accepted socket, as a server sees them. In the
        // dual-stack case they are IPv4-mapped IPv6 addresses although the client connected by
        // IPv4.
        const auto peer = accepted.remote_endpoint();
        const auto ours = accepted.local_endpoint();
        const SocketOwnerQuery owner = AskSocketOwner(peer, ours);
        EXPECT_TRUE(owner.answered);
        EXPECT_EQ(owner.uid, std::optional<unsigned>(::geteuid()));
        // This process holds both ends, so asking with the ends swapped must name the same user.
        EXPECT_EQ(AskSocketOwner(ours, peer).uid, std::optional<unsigned>(::geteuid())) << "our own end";
        EXPECT_EQ(ClassifyPeer(peer, ours, ::geteuid()), PeerKind::Owner);
        EXPECT_EQ(ClassifyPeer(peer, ours, ::geteuid() + 1), PeerKind::Stranger);

        // Another port of the peer: no such connection.
        const SocketOwnerQuery none = AskSocketOwner({peer.address(), static_cast<unsigned short>(peer.port() ^ 1)}, ours);
        // Flipping the lowest bit of the port gives its neighbour, 40000 becoming 40001 and 40001
        // becoming 40000. The kernel does answer; the answer is that nobody holds such a socket.
        EXPECT_TRUE(none.answered);
        EXPECT_FALSE(none.uid);
    }
}

// In a forked child as another user: connects, expects the refusal line and
// then the end of the stream. Only system calls, as fits a child of a
// threaded process; the exit code says what went wrong.
int ConnectAsAnotherUser(unsigned short port)
{
    // Comes before the connect, since a socket belongs to the user who creates it.
    if (!test::BecomeNobody()) {
        return 10;
    }
    const int fd = test::ConnectToLoopback(port);
    if (fd < 0) {
        return 11;
    }
    // After 30 seconds without data a read fails instead of waiting on; otherwise the parent,
    // which waits for this child without a limit, would hang too.
    const timeval guard{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    const char line[] = "help\n";
    if (::write(fd, line, sizeof line - 1) < 0) {
        return 12;
    }
    char got[512];
    std::size_t size = 0;
    for (;;) {
        // Loops because a stream may deliver the line in parts. One byte is kept back for the
        // terminator set after the loop.
        const ssize_t read = ::read(fd, got + size, sizeof got - 1 - size);
        // A reset also ends it: the server closes with our line unread.
        if (read == 0 || (read < 0 && errno == ECONNRESET)) {
            break;
        }
        if (read < 0) {
            return 13;  // no end within the guard
        }
        size += static_cast<std::size_t>(read);
        // A full buffer has to end the loop here: the next read would ask for 0 bytes, get 0 and
        // pass for the end of the stream.
        if (size == sizeof got - 1) {
            return 14;
        }
    }
    got[size] = '\0';
    const char expected[] = "Refused: this program serves only the user who runs it\n";
    // Compares everything received, so text before or after the refusal fails as well as a
    // different line.
    return std::strcmp(got, expected) == 0 ? 0 : 15;
}

class ConsolePeerTest : public test::RemoteConsoleTest {};

TEST_F(ConsolePeerTest, APeerOfAnotherUserIsRefusedAndTheOwnersStillServed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit, so that it neither returns into the test runner nor runs the exit
    // handlers and destructors that belong to the parent.
    if (child == 0) {
        ::_exit(ConnectAsAnotherUser(port));
    }
    int status = 0;
    // Also sets the order: the child has seen its refusal and ended before the owner's peer
    // connects, so the id 0 below shows that the refused peer used none up.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refused stream was never given an id: the owner's peer gets 0.
    const auto peer = Connect(0);
    EXPECT_EQ(test::Reply(*peer, "use -s"), "Current serial=\nCurrent nodeID=65535\n\n");
}

TEST_F(ConsolePeerTest, AFloodByAnotherUserCostsOneSocketQueryPerPeerAndTheOwnerIsServed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to flood as another user";
    }
    // The owner's peer is connected and answered before the first counts are taken, so that its
    // own lookup stays out of the difference. Its help text also serves as the reference for the
    // later replies.
    const auto peer = Connect(0);
    const std::string help = test::Reply(*peer, "help");
    const auto before = PeerOwnerLookupCounts();
    test::LoopbackFlood flood(port);
    ASSERT_TRUE(flood.Started());
    ASSERT_TRUE(flood.WaitHalfway());
    // Half the flood's connections are held open and refused meanwhile.
    EXPECT_EQ(test::Reply(*peer, "help"), help);
    ASSERT_TRUE(flood.Continue());
    EXPECT_TRUE(flood.WaitDone());
    EXPECT_EQ(flood.Finish(), test::kFloodOk);
    const auto after = PeerOwnerLookupCounts();
    // Exact on purpose: a second query for a peer would show here as well as a peer that was never
    // looked up.
    EXPECT_EQ(after.socketQueries - before.socketQueries, static_cast<std::uint64_t>(test::kFloodConnections));
    EXPECT_EQ(after.tableReads, before.tableReads) << "no peer costs a read of the whole socket tables";
    EXPECT_EQ(test::Reply(*peer, "help"), help);
}

TEST_F(ConsolePeerTest, PeerTextIsLoggedWithControlCharactersEscaped)
{
    const auto peer = Connect(0);
    test::LogCapture log(1);
    // The peer types an escape character, "[2J", a bell, a backslash and an x.
    test::Reply(*peer, "use \x1b[2J\x07\\x");
    bool seen = false;
    // Looks at all captured lines, not just the one that logs the input, since the peer's text may
    // turn up in others.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
        // The escape character becomes the four characters \x1b. The typed backslash is doubled,
        // so a typed \x cannot be mistaken in the log for an escape.
        seen = seen || line.find("Remote input line: use \\x1b[2J\\x07\\\\x") != std::string::npos;
    }
    EXPECT_TRUE(seen);
}

TEST_F(ConsolePeerTest, APeerFromAnotherHostGetsForwardedLinesButMustSendTheTokenBeforeCommands)
{
    // Stands in for another host: a client that connects to a non-loopback address of this machine
    // also has that address as its source, so the server sees a peer that is not loopback.
    std::optional<boost::asio::ip::address> outside;
    for (const auto& address : test::OtherLocalAddresses()) {
        if (!IsLoopback(address) && address.is_v4()) {
            outside = address;
        }
    }
    if (!outside) {
        GTEST_SKIP() << "no address but loopback";
    }
    const test::TempDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string savedRuntime = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    const test::AnyAddressOption any(true);
    const unsigned short anyPort = test::FreePort();
    // The server has to start while the variable names the temporary folder, as the token file is
    // expected there; the variable is put back right after.
    const auto server = SocketHandler::UpdateSocket(SocketSettings(L"", anyPort, MESSAGE_TEXT, 0), StreamFilter());
    saved != nullptr ? ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");

    const std::string place = (runtime.Path() / "tavorin-console-token").string();
    struct stat status {};
    ASSERT_EQ(::stat(place.c_str(), &status), 0) << "written when the server started";
    // The mask drops the file type bits, leaving the permissions: read and write for the user
    // alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::string token;
    std::getline(std::ifstream(place), token);

    boost::asio::io_context context;
    tcp::socket socket(context);
    socket.connect({*outside, anyPort});
    // Shared by all reads on this socket: read_until may take in more than one line, and what
    // follows the line feed must stay here for the next call. readLine therefore removes just
    // `length` bytes.
    boost::asio::streambuf buffer;
    const auto readLine = [&] {
        const std::size_t length = boost::asio::read_until(socket, buffer, '\n');
        std::string got(length, '\0');
        buffer.sgetn(&got[0], static_cast<std::streamsize>(length));
        return got;
    };
    // Returns the first line of an answer only; further lines stay unread and would come first at
    // the next call.
    const auto reply = [&](const std::string& line) {
        boost::asio::write(socket, boost::asio::buffer(line + "\n"));
        return readLine();
    };
    // By design the token guards the console only: forwarded lines reach
    // such a peer without it.
    ASSERT_TRUE(HasPeer(*server, 0));
    // Sent only after the peer is known to have joined, or the line could go out before there is
    // anyone to receive it and readLine would wait.
    server->StatusUpdate(L"src", true, L"");
    EXPECT_EQ(readLine(), "src:state=open,feedback=\n");
    EXPECT_EQ(reply("use -s"), "Console locked: send the token first\n");
    // The whole line has to equal the token; beginning with it is not enough.
    EXPECT_EQ(reply(token + "x"), "Console locked: send the token first\n");
    // Written without waiting for a reply, because an accepted token gets none: the next line read
    // is already the answer to the command after it.
    boost::asio::write(socket, boost::asio::buffer(token + "\n"));
    EXPECT_EQ(reply("use -s"), "Current serial=\n");
}

TEST(ConsoleTokenTest, TheEnvironmentAndThePlaceOfTheToken)
{
    for (const auto& [value, any] : std::vector<std::pair<const char*, bool>>{
             {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}}) {
        // Streaming a null pointer as text is not allowed, so the unset case gets a word of its
        // own.
        EXPECT_EQ(tcp_server::AnyAddressRequested(value), any) << (value != nullptr ? value : "unset");
    }
    const test::TempDir root;
    const std::string tmpRoot = root.Path().string();
    const unsigned uid = ::geteuid();
    const std::string privateRuntime = tmpRoot + "/run";
    const std::string openRuntime = tmpRoot + "/open";
    ASSERT_EQ(::mkdir(privateRuntime.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(openRuntime.c_str(), 0755), 0);
    // The fallback folder carries the uid in its name, for uid 1000 "tavorin-1000", so that each
    // user has a separate one under the shared root.
    const std::string fallback = tmpRoot + "/tavorin-" + std::to_string(uid) + "/console-token";
    EXPECT_EQ(ConsoleToken::DefaultPlace(privateRuntime.c_str(), uid, tmpRoot),
              privateRuntime + "/tavorin-console-token");
    // The runtime folder is used only if it is an absolute path and closed to others. This call
    // also makes the fallback folder: the test never creates it, yet the chmod below needs it to
    // exist.
    EXPECT_EQ(ConsoleToken::DefaultPlace(openRuntime.c_str(), uid, tmpRoot), fallback);
    EXPECT_EQ(ConsoleToken::DefaultPlace("relative", uid, tmpRoot), fallback);
    EXPECT_EQ(ConsoleToken::DefaultPlace(nullptr, uid, tmpRoot), fallback);
    // A folder someone else could enter is no place for a secret.
    ASSERT_EQ(::chmod((tmpRoot + "/tavorin-" + std::to_string(uid)).c_str(), 0755), 0);
    // An existing fallback folder with mode 0755 is not used, and no other place is tried.
    EXPECT_EQ(ConsoleToken::DefaultPlace(nullptr, uid, tmpRoot), "");
}

TEST(ConsoleTokenTest, ALockedConsoleRunsNothingBeforeTheToken)
{
    const test::TempDir folder;
    const std::string path = (folder.Path() / "console-token").string();
    // Create both writes the file and sets the token that consoles compare with, so the file has
    // to be read after it.
    ASSERT_TRUE(ConsoleToken::Create(path));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::string token;
    std::getline(std::ifstream(path), token);
    EXPECT_EQ(token.size(), 64u);

    // Records the calls the console makes, so an empty list shows that a line ran nothing.
    const auto library = std::make_shared<test::RecordingConsoleLibrary>();
    // Built without a connection; the test feeds it lines directly through ParseLine.
    const auto console = std::make_shared<StreamReader>(nullptr, nullptr, L"", library);
    console->RequireToken();
    console->ParseLine(L"debug 3");
    // The first 63 characters of the token and then an x: the right length and a long common start
    // must not unlock the console.
    console->ParseLine(std::wstring(token.begin(), token.end() - 1) + L"x");
    EXPECT_TRUE(library->calls.empty());
    EXPECT_TRUE(console->Locked());
    console->ParseLine(std::wstring(token.begin(), token.end()));
    EXPECT_FALSE(console->Locked());
    console->ParseLine(L"debug 3");
    // One call and not two: the "debug 3" sent while the console was locked is dropped, not kept
    // to run after unlocking.
    EXPECT_EQ(library->calls, std::vector<std::string>{"SetDebugLevel 3"});

    // A new token replaces the old one.
    ASSERT_TRUE(ConsoleToken::Create(path));
    // Create and Matches work on one token for the whole process, so each Create ends the validity
    // of the one before, for consoles that are still locked too.
    EXPECT_FALSE(ConsoleToken::Matches(std::wstring(token.begin(), token.end())));
}

}  // namespace
}  // namespace tavorin
